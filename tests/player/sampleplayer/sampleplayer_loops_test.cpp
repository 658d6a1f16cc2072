// Every loop plays its clips to the end by itself: result 0, the hooks in
// order, the modules fed, everything released.
#include <cstdio>

#include "sampleplayer_fixture.h"

namespace sptest {
namespace {

// Names the modules that must receive bytes; the test also requires a module left out to have
// received none.
enum class Expect { kVideoOnly, kAudioOnly, kBoth };

// One clip and the loop that plays it. The label also becomes part of the test's name, so it must
// be unique and hold just letters, digits and underscores. An empty file selects the handmade clip
// instead of one from the media directory.
struct LoopCase {
  const char* label;
  RMint32 (*loop)(mono_info*);
  const char* file;
  RMuint32 streamType;
  Expect modules;
  bool wholeFile;  // the module gets exactly the file's bytes
};

// wholeFile is true just for elementary streams passed through untouched. The system streams are
// split between two modules, and a WAV file loses its header on the way, so their hashes cannot
// equal the file's.
const LoopCase kLoops[] = {
    {"psfdemux_ts_mpeg2", main_psfdemux, "ts_mpeg2.ts", RM_STREAM_TS, Expect::kBoth, false},
    {"psfdemux_ts_h264", main_psfdemux, "ts_h264.ts", RM_STREAM_TS, Expect::kBoth, false},
    {"psfdemux_m2ts", main_psfdemux, "m2ts.m2ts", RM_STREAM_TS192, Expect::kBoth, false},
    {"psfdemux_ps", main_psfdemux, "ps_mp2.mpg", RM_STREAM_PS, Expect::kBoth, false},
    {"psfdemux_ps_lpcm", main_psfdemux, "ps_pcm_s16be.mpg", RM_STREAM_PS, Expect::kBoth, false},
    {"psfdemux_vob", main_psfdemux, "vob_ac3.vob", RM_STREAM_VOB, Expect::kBoth, false},
    {"psfdemux_m1s", main_psfdemux, "m1s.mpg", RM_STREAM_M1S, Expect::kBoth, false},
    {"psfdemux_ts_no_pts", main_psfdemux, "", RM_STREAM_TS, Expect::kBoth, false},
    {"demux_ts", main_demux, "ts_mpeg4.ts", RM_STREAM_TS, Expect::kBoth, false},
    {"demux_ps_mpeg4", main_demux, "ps_mpeg4.mpg", RM_STREAM_PS, Expect::kBoth, false},
    {"video_m2v", main_video, "es.m2v", 0, Expect::kVideoOnly, true},
    {"video_m4v", main_video, "es.m4v", 0, Expect::kVideoOnly, true},
    {"video_h264", main_video, "es.h264", 0, Expect::kVideoOnly, true},
    {"audio_mp3", main_audio, "audio.mp3", 0, Expect::kAudioOnly, true},
    {"audio_aac", main_audio, "audio.aac", 0, Expect::kAudioOnly, true},
    {"audio_wav", main_audio, "audio.wav", 0, Expect::kAudioOnly, false},
    {"audio_wav_piped", main_audio, "audio_piped.wav", 0, Expect::kAudioOnly, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the
// structure's raw bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.label; }

class LoopEnds : public SamplePlayerTest, public ::testing::WithParamInterface<LoopCase> {};

// The loop runs on the test's own thread with no letters queued, so it has to end by itself or the
// test hangs. The release check is not in this body: the fixture's TearDown makes it after the
// body returns.
TEST_P(LoopEnds, PlaysToTheEndAndReleasesEverything) {
  const LoopCase& c = GetParam();
  const std::string path = *c.file ? MediaPath(c.file) : HandmadePath("ts_no_pts.ts");
  mono_info& app = rig.Record(path, c.streamType);
  EXPECT_EQ(c.loop(&app), 0);
  ExpectHookOrder(true);
  const sim_rua_module_info v = rig.Module(kVideoModule);
  const sim_rua_module_info a = rig.Module(kAudioModule);
  // Comparing two truth values checks both directions. For kVideoOnly the right side is true here
  // and false on the next line, so video must have bytes and audio must have exactly 0.
  EXPECT_EQ(v.bytes > 0, c.modules != Expect::kAudioOnly) << v.bytes;
  EXPECT_EQ(a.bytes > 0, c.modules != Expect::kVideoOnly) << a.bytes;
  if (c.wholeFile) {
    const std::string bytes = ReadFile(path);
    // wholeFile cases feed a single module, so the choice is between the video hash and the audio
    // hash. The hash catches lost, repeated or reordered bytes that a byte count alone could miss.
    EXPECT_EQ(c.modules == Expect::kVideoOnly ? v.sha256 : a.sha256, Sha256Hex(bytes));
  }
  const RMFileStreamInfo info = FirstStreamInfo();
  EXPECT_EQ(info.kind, 1u);
  EXPECT_EQ(info.body[16], 0u);
  // The clip with two audio tracks gives 1 at this offset in
  // SystemStreamReportsStreamsAndTotalTime.
  EXPECT_EQ(info.body[17], 0u);  // one audio track at most
}

INSTANTIATE_TEST_SUITE_P(Clips, LoopEnds, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.label); });

TEST_F(SamplePlayerTest, RunLastsAboutTheDurationScaled) {
  // 2 s nominal at 0.05 is at least 100 ms of wall time; the run never ends
  // before its time, and a loaded machine may make it end later.
  sdktest::ScopedEnv slower("SIM_TIME_SCALE", "0.05");
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  app.play_opt->duration_ms = 2000;
  // run is declared after the slower scale, so it is destroyed first: its thread is joined before
  // the environment variable is put back, even when an assertion leaves the test early.
  AsyncRun run([&] { return main_psfdemux(&app); });
  ASSERT_TRUE(run.Join(20000));
  EXPECT_EQ(run.Result(), 0);
  // At the fixture's own scale of 0.01 the same run would take about 20 ms, so this bound also
  // shows that the 0.05 setting was used.
  EXPECT_GE(run.ElapsedMs(), 100.0);
}

TEST_F(SamplePlayerTest, WavSendsTheDataChunkAndTakesItsDuration) {
  const std::string path = MediaPath("audio.wav");
  const std::string file = ReadFile(path);
  // A RIFF chunk is a 4-byte name, a 4-byte little-endian size and then the payload, so the size
  // is read at data + 4 and the samples begin at data + 8. The search takes the first match, which
  // relies on no earlier chunk containing these letters.
  const size_t data = file.find("data");
  ASSERT_NE(data, std::string::npos);
  const RMuint32 size = Le32(reinterpret_cast<const RMuint8*>(file.data() + data + 4));
  // Without this bound substr would quietly shorten the expected payload when the header's size
  // runs past the end of the file.
  ASSERT_LE(data + 8 + size, file.size());
  mono_info& app = rig.Record(path);
  EXPECT_EQ(main_audio(&app), 0);
  EXPECT_EQ(rig.Module(kAudioModule).sha256, Sha256Hex(file.substr(data + 8, size)));
  // The test sets no duration, so the value has to come from the clip: 2 x 48000 samples x 2 bytes
  // is 192000 bytes, reported as 2000 ms.
  EXPECT_EQ(Le32(FirstStreamInfo().body + 536), 2000u);  // 2 s of 48 kHz mono 16-bit
}

TEST_F(SamplePlayerTest, JpegThroughTheVideoDecoderStaysUntilQuit) {
  const std::string path = MediaPath("jpeg_420.jpg");
  mono_info& app = rig.Record(path);
  app.picture_kind = RM_PICTURE_JPEG;
  app.video_opt->picture_codec = 8;
  app.video_opt->jpeg_sampling = 2211;
  AsyncRun run([&] { return main_video(&app); });
  // 100 ms of wall time is 10 s nominal: the picture still stays.
  EXPECT_FALSE(run.Join(100));
  // Read while the run is still alive: the picture has been sent whole by now, and the loop is
  // just keeping it up.
  EXPECT_EQ(rig.Module(kVideoModule).sha256, Sha256Hex(ReadFile(path)));
  QueueLetters("q");
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
  // Ending by a letter reports no end of stream, hence false.
  ExpectHookOrder(false);
}

TEST_F(SamplePlayerTest, PictureApplicationSendsAnyPictureWhole) {
  for (const char* name : {"picture.png", "picture.bmp", "jpeg_444.jpg"}) {
    SCOPED_TRACE(name);
    // Each picture is judged as a run of its own. With the events of the previous one kept, the
    // second pass would count two RMDCCInfo calls where ExpectHookOrder wants exactly one.
    HooksReset();
    sim_rua_reset();
    const std::string path = MediaPath(name);
    mono_info& app = rig.Record(path);
    app.play_opt->duration_ms = 1000;  // a slide of 1 s ends by itself
    EXPECT_EQ(rfp_play(&app, RFP_APP_PICTURE), 0);
    EXPECT_EQ(rig.Module(kVideoModule).sha256, Sha256Hex(ReadFile(path)));
    EXPECT_EQ(rig.Module(kAudioModule).bytes, 0u);
    ExpectHookOrder(true);
  }
}

TEST_F(SamplePlayerTest, RfpPlayRoutesEachApplication) {
  struct Route {
    rfp_application application;
    const char* file;
    RMuint32 streamType;
    RMint32 expected;
  };
  // The last three routes must be refused with -1, though their files exist: the application value
  // decides, not the clip. 42 checks a number outside the named applications used here.
  const Route routes[] = {
      {RFP_APP_SYSTEM, "ts_mpeg2.ts", RM_STREAM_TS, 0}, {RFP_APP_DEMUX, "ps_mp2.mpg", RM_STREAM_PS, 0},
      {RFP_APP_VIDEO, "es.m2v", 0, 0},                  {RFP_APP_AUDIO, "audio.mp3", 0, 0},
      {RFP_APP_NONE, "es.m2v", 0, -1},                  {RFP_APP_AVI_PULL, "avi.avi", 0, -1},
      {42, "es.m2v", 0, -1},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.application);
    HooksReset();
    mono_info& app = rig.Record(MediaPath(r.file), r.streamType);
    EXPECT_EQ(rfp_play(&app, r.application), r.expected);
    // HooksReset ran for this route, so the count is its own: one end of stream for a route that
    // played, none for a refused one.
    EXPECT_EQ(CountOf(HookEvent::kEos), r.expected == 0 ? 1 : 0);
  }
}

TEST_F(SamplePlayerTest, SystemStreamReportsStreamsAndTotalTime) {
  mono_info& app = rig.Record(MediaPath("ts_two_audio.ts"), RM_STREAM_TS);
  app.play_opt->duration_ms = 2040;
  // The two codecs get different numbers so that a report with them swapped would fail.
  app.video_opt->codec = 3;
  app.audio_opt[0].codec = 2;
  EXPECT_EQ(main_psfdemux(&app), 0);
  const RMFileStreamInfo info = FirstStreamInfo();
  EXPECT_EQ(info.kind, 1u);
  // The body is read as little-endian 32-bit words at byte offsets: stream type at 0, video codec
  // at 4, audio codec at 8, track count at 12 and total milliseconds at 536. Offsets 16 to 18 are
  // read as single bytes.
  EXPECT_EQ(Le32(info.body + 0), RM_STREAM_TS);
  EXPECT_EQ(Le32(info.body + 4), 3u);
  EXPECT_EQ(Le32(info.body + 8), 2u);
  EXPECT_EQ(Le32(info.body + 12), 3u);  // one video, two audio tracks
  EXPECT_EQ(info.body[17], 1u);         // audio tracks to step through
  EXPECT_EQ(Le32(info.body + 536), 2040u);
}

TEST_F(SamplePlayerTest, DemuxOptionsSelectTheStreams) {
  // PIDs as detection writes them: the second audio track by its PID.
  mono_info& app = rig.Record(MediaPath("ts_two_audio.ts"), RM_STREAM_TS);
  app.demux_opt->video_pid = 0x100;
  app.demux_opt->audio_pid = 0x102;
  EXPECT_EQ(main_psfdemux(&app), 0);
  sim_sampleplayer_state s{};
  const std::vector<HookEvent> e = Events();
  // Tracks count from 0 here, so 1 is the second.
  EXPECT_EQ(FirstStreamInfo().body[18], 1u);  // the second audio track plays
  EXPECT_GT(rig.Module(kAudioModule).bytes, 0u);
  // No audio wanted: only the video module is fed.
  HooksReset();
  // The first half left audio bytes on the module, and the check below needs that count back at 0.
  sim_rua_reset();
  // This refers to the same rig member as app. Record rebuilds its options, so the PIDs chosen
  // above no longer apply.
  mono_info& quiet = rig.Record(MediaPath("ts_two_audio.ts"), RM_STREAM_TS);
  quiet.play_opt->audio_enabled = 0;
  EXPECT_EQ(main_psfdemux(&quiet), 0);
  EXPECT_GT(rig.Module(kVideoModule).bytes, 0u);
  EXPECT_EQ(rig.Module(kAudioModule).bytes, 0u);
  (void)s;
}

}  // namespace
}  // namespace sptest
