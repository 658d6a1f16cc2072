// What the decoder modules receive from a system stream equals ffmpeg's
// stream copy of the same streams.
#include "sampleplayer_fixture.h"

namespace sptest {
namespace {

// One system stream with the ffmpeg arguments that produce the expected bytes for each module.
// audioMap uses ffmpeg's notation: 0:a:1 is the second audio stream of the first input.
struct PeerCase {
  const char* label;
  const char* file;
  RMuint32 streamType;
  const char* videoFormat;  // ffmpeg muxer of the first video stream's copy
  const char* audioMap;
  // The data muxer, used for the AAC clip, writes the packets' bytes without adding a container.
  const char* audioFormat;
  const char* letters;      // queued before the run
  const char* audioCodec = "copy";
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.label; }

// The last three rows step through two audio tracks, starting at track 0. S goes to 1, D wraps
// backwards from 0 to 1, and SS goes to 1 and wraps to 0, so the expected audio is 0:a:1, 0:a:1
// and 0:a:0.
const PeerCase kPeers[] = {
    {"ts_mpeg2", "ts_mpeg2.ts", RM_STREAM_TS, "mpeg2video", "0:a:0", "mp2", ""},
    {"ts_mpeg4", "ts_mpeg4.ts", RM_STREAM_TS, "m4v", "0:a:0", "mp2", ""},
    {"ts_h264_aac", "ts_h264.ts", RM_STREAM_TS, "h264", "0:a:0", "data", ""},
    {"ts_dts", "ts_dts.ts", RM_STREAM_TS, "mpeg2video", "0:a:0", "dts", ""},
    {"m2ts", "m2ts.m2ts", RM_STREAM_TS192, "h264", "0:a:0", "ac3", ""},
    {"ps_mp2", "ps_mp2.mpg", RM_STREAM_PS, "mpeg2video", "0:a:0", "mp2", ""},
    {"ps_ac3", "ps_ac3.mpg", RM_STREAM_PS, "mpeg2video", "0:a:0", "ac3", ""},
    // LPCM: the module gets the samples without the sub-stream header, which
    // is what ffmpeg's 16-bit big-endian decode of them gives.
    {"ps_lpcm", "ps_pcm_s16be.mpg", RM_STREAM_PS, "mpeg2video", "0:a:0", "s16be", "", "pcm_s16be"},
    {"vob_lpcm", "vob_pcm_s16be.vob", RM_STREAM_VOB, "mpeg2video", "0:a:0", "s16be", "", "pcm_s16be"},
    {"vob_ac3", "vob_ac3.vob", RM_STREAM_VOB, "mpeg2video", "0:a:0", "ac3", ""},
    {"vob_dts", "vob_dca.vob", RM_STREAM_VOB, "mpeg2video", "0:a:0", "dts", ""},
    {"m1s", "m1s.mpg", RM_STREAM_M1S, "mpeg1video", "0:a:0", "mp2", ""},
    {"two_audio_first", "ts_two_audio.ts", RM_STREAM_TS, "mpeg2video", "0:a:0", "mp2", ""},
    {"two_audio_next", "ts_two_audio.ts", RM_STREAM_TS, "mpeg2video", "0:a:1", "ac3", "S"},
    {"two_audio_previous_wraps", "ts_two_audio.ts", RM_STREAM_TS, "mpeg2video", "0:a:1", "ac3", "D"},
    {"two_audio_next_twice_wraps", "ts_two_audio.ts", RM_STREAM_TS, "mpeg2video", "0:a:0", "mp2", "SS"},
};

class PeerHashes : public SamplePlayerTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerHashes, ModulesGetWhatFfmpegCopies) {
  const PeerCase& c = GetParam();
  const std::string path = MediaPath(c.file);
  const std::string video = FfmpegCopy(path, "0:v:0", c.videoFormat);
  const std::string audio = FfmpegCopy(path, c.audioMap, c.audioFormat, c.audioCodec);
  // FfmpegCopy returns an empty string when ffmpeg fails, so the test stops here rather than
  // compare the modules with nothing.
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  mono_info& app = rig.Record(path, c.streamType);
  // The letters must be waiting before the loop starts. The hash covers the whole audio stream, so
  // bytes of the first track sent before a later switch would break the match.
  QueueLetters(c.letters);
  EXPECT_EQ(main_psfdemux(&app), 0);
  const sim_rua_module_info v = rig.Module(kVideoModule);
  const sim_rua_module_info a = rig.Module(kAudioModule);
  // The size is compared beside the hash so that a failure tells missing or extra bytes from
  // changed ones.
  EXPECT_EQ(v.bytes, video.size());
  EXPECT_EQ(v.sha256, Sha256Hex(video));
  EXPECT_EQ(a.bytes, audio.size());
  EXPECT_EQ(a.sha256, Sha256Hex(audio));
}

INSTANTIATE_TEST_SUITE_P(Streams, PeerHashes, ::testing::ValuesIn(kPeers),
                         [](const ::testing::TestParamInfo<PeerCase>& i) { return std::string(i.param.label); });

// WavSendsTheDataChunkAndTakesItsDuration locates the payload by its own parsing; here ffmpeg does
// the locating, so a mistake shared by the test's parsing and the player would still show.
TEST_F(SamplePlayerTest, WavDataChunkEqualsFfmpegRawCopy) {
  const std::string path = MediaPath("audio.wav");
  const std::string raw = FfmpegCopy(path, "0:a:0", "s16le");
  ASSERT_FALSE(raw.empty());
  mono_info& app = rig.Record(path);
  EXPECT_EQ(main_audio(&app), 0);
  EXPECT_EQ(rig.Module(kAudioModule).sha256, Sha256Hex(raw));
}

}  // namespace
}  // namespace sptest
