// Detection of every media fixture, in-process: result, application,
// stream information and option blocks, with the texts on standard error.
#include <gtest/gtest.h>

#include "detection_test_support.h"
#include "sim/sim_detector.h"
#include "sim/sim_vdemux.h"

namespace {

using dettest::Detect;
using dettest::MediaDir;

// What one fixture must give. The result is matched against RawResult, and the other expectations
// against one Detect run.
struct Row {
  const char* file;
  RMuint32 result;
  // In the table, 1 goes with system streams, 2 with bare video streams, 4 with pictures, 6 with
  // ASF and 7 with MP4. 0 marks files whose type is known but which get no application, such as
  // AVI, MKV and plain audio.
  rfp_application application;
  // 4779 is shared by bare video streams and pictures, so there the format tells them apart: 1, 2
  // or 4 for video, 11 to 15 for pictures. 4753 goes with application 0.
  RMuint32 streamType;
  RMuint32 format;
  RMuint32 audioType;      // 0: not looked at
  // Numbered differently from audioType: AC-3 is type 3 but codec 1, and PCM is type 4 but codec
  // 5. The two AAC types, 18 and 20, share codec 3, so both fields need checking.
  RMuint32 audioCodec;     // codec word of the first audio block
  bool duration;           // a non-zero duration is expected
  const char* printed;     // a line detection must print
};

class MediaTable : public testing::TestWithParam<Row> {};

TEST_P(MediaTable, DetectsAsExpected) {
  const Row& row = GetParam();
  const std::string path = MediaDir() + "/" + row.file;
  EXPECT_EQ(dettest::RawResult(path), row.result);
  dettest::Run r = Detect(path);
  // Stops here on failure, because the blocks compared below mean nothing unless detection
  // succeeded.
  ASSERT_EQ(r.status, RM_OK) << r.err;
  EXPECT_EQ(r.application, row.application) << r.err;
  EXPECT_EQ(r.info.stream_type, row.streamType);
  EXPECT_EQ(r.info.format, row.format);
  if (row.audioType) {
    EXPECT_EQ(r.info.audio_type, row.audioType) << r.err;
    EXPECT_EQ(r.audio[0].codec, row.audioCodec);
    EXPECT_EQ(r.play.audio_enabled, 1);
  }
  if (row.duration) {
    // The bounds are wide enough for clips of different lengths but still catch a wrong unit: two
    // seconds reported as 2 or as 2000000 falls outside.
    EXPECT_GT(r.play.duration_ms, 1800u);
    EXPECT_LT(r.play.duration_ms, 6200u);
  } else {
    EXPECT_EQ(r.play.duration_ms, 0u);
  }
  EXPECT_NE(r.err.find(row.printed), std::string::npos) << r.err;
  // Closing the file is not enough. The pointer in the record must be cleared as well, or later
  // code could use or close a dead handle.
  EXPECT_EQ(r.app.file, nullptr) << "closed file left in the record";
  EXPECT_EQ(dettest::Leaks(), "");
}

// The result depends on the video as well as the container: a transport stream gives 615 with
// MPEG-2 video but 617 with MPEG-4 or H.264, while its stream type stays 4755. A new row needs
// both values right.
const Row kRows[] = {
    {"m1s.mpg", 613, 1, 4754, 1, 1, 2, true, "m1s\n"},
    {"ps_mp2.mpg", 614, 1, 4756, 1, 1, 2, true, "system audio mpeg1\n"},
    {"ps_ac3.mpg", 614, 1, 4756, 1, 3, 1, true, "system audio ac3\n"},
    {"ps_pcm_s16be.mpg", 614, 1, 4756, 1, 4, 5, true, "audio type is pcm\n"},
    {"ps_dca.mpg", 614, 1, 4756, 1, 5, 6, true, "system audio dts\n"},
    {"ps_mpeg4.mpg", 618, 1, 4756, 2, 1, 2, true, "m4p\n"},
    {"vob_mp2.vob", 620, 1, 4757, 1, 1, 2, true, "vob\n"},
    {"vob_ac3.vob", 620, 1, 4757, 1, 3, 1, true, "audio type is ac3\n"},
    {"vob_pcm_s16be.vob", 620, 1, 4757, 1, 4, 5, true, "system audio pcm\n"},
    {"vob_dca.vob", 620, 1, 4757, 1, 5, 6, true, "audio type is dts\n"},
    {"ts_mpeg2.ts", 615, 1, 4755, 1, 1, 2, true, "system video mpeg12\n"},
    {"ts_mpeg4.ts", 617, 1, 4755, 2, 1, 2, true, "system video mpeg4\n"},
    {"ts_h264.ts", 617, 1, 4755, 4, 18, 3, true, "system audio aac_adts\n"},
    {"ts_latm.ts", 617, 1, 4755, 4, 20, 3, true, "audio type is aac_latm\n"},
    {"ts_two_audio.ts", 615, 1, 4755, 1, 1, 2, true,
     "ignore this audio stream, another one was already found\n"},
    // a later LATM track replaces the first audio
    {"ts_mp2_latm.ts", 615, 1, 4755, 1, 20, 3, true, "system audio latm\n"},
    {"ts_dts.ts", 615, 1, 4755, 1, 5, 6, true, "system audio dts\n"},
    {"m2ts.m2ts", 616, 1, 4777, 4, 3, 1, true, "m2t_192\n"},
    {"big.ts", 615, 1, 4755, 1, 1, 2, true, "audio type is mpeg1\n"},
    {"mp4.mp4", 619, 7, 4759, 0, 0, 0, false, "mp4\n"},
    {"asf.asf", 636, 6, 4776, 0, 0, 0, true, "asf\n"},
    {"asf_piped.asf", 636, 6, 4776, 0, 0, 0, false, "asf\n"},  // no duration, as for ffprobe
    {"avi.avi", 621, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"mkv.mkv", 623, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"es.m2v", 602, 2, 4779, 1, 0, 0, false, "video type is mpeg2 HD\n"},
    {"es.m4v", 604, 2, 4779, 2, 0, 0, false, "video type is mpeg4 HD\n"},
    {"es.h264", 607, 2, 4779, 4, 0, 0, false, "video type is h264 HD\n"},
    {"audio.mp3", 625, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"audio.wav", 624, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"audio_piped.wav", 624, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"audio.aac", 626, 0, 4753, 0, 0, 0, false, "unknown type 1!\n"},
    {"jpeg_420.jpg", 609, 4, 4779, 11, 0, 0, false, "jpg\n"},
    {"jpeg_progressive.jpg", 609, 4, 4779, 11, 0, 0, false, "jpg\n"},
    {"picture.bmp", 608, 4, 4779, 12, 0, 0, false, "bmp\n"},
    {"picture.tiff", 610, 4, 4779, 13, 0, 0, false, "tiff\n"},
    {"picture.gif", 611, 4, 4779, 14, 0, 0, false, "gif\n"},
    {"picture.png", 612, 4, 4779, 15, 0, 0, false, "png\n"},
};

// Makes the file name fit for a gtest name, so one fixture can be picked with a filter such as
// Fixtures/MediaTable.DetectsAsExpected/ts_mpeg2_ts.
std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MediaTable, testing::ValuesIn(kRows), RowName);

TEST(MediaDetection, PicturesSetThePictureKindAndJpegHeader) {
  dettest::Run jpeg = Detect(MediaDir() + "/jpeg_420.jpg");
  EXPECT_EQ(jpeg.app.picture_kind, RM_PICTURE_JPEG);
  EXPECT_EQ(jpeg.video.picture_codec, 8u);
  EXPECT_EQ(jpeg.video.jpeg_width, 160u);
  EXPECT_EQ(jpeg.video.jpeg_height, 120u);
  // The digits are the horizontal and vertical sampling factors of luma, then of chroma: 2x2 and
  // 1x1 give 2211, which is 4:2:0.
  EXPECT_EQ(jpeg.video.jpeg_sampling, 2211u);
  EXPECT_EQ(jpeg.video.jpeg_orientation, 1u);
  EXPECT_EQ(jpeg.video.jpeg_scaling, -2);
  dettest::Run png = Detect(MediaDir() + "/picture.png");
  EXPECT_EQ(png.app.picture_kind, RM_PICTURE_BITMAP);
  dettest::Run ts = Detect(MediaDir() + "/ts_mpeg2.ts");
  // A file that is no picture must report no picture kind, which shows the two values above come
  // from the pictures themselves.
  EXPECT_EQ(ts.app.picture_kind, RM_PICTURE_NONE);
}

TEST(MediaDetection, JpegSamplingByFactors) {
  // 4:4:4 (all factors 1) goes through the picture path: 255
  EXPECT_EQ(Detect(MediaDir() + "/jpeg_444.jpg").video.jpeg_sampling, 255u);
  EXPECT_EQ(Detect(MediaDir() + "/jpeg_422.jpg").video.jpeg_sampling, 2212u);  // ffmpeg's 2x2 / 1x2
  // Gray has a single component and so no chroma factors to write out. It shares 255 with 4:4:4.
  EXPECT_EQ(Detect(MediaDir() + "/jpeg_gray.jpg").video.jpeg_sampling, 255u);
}

TEST(MediaDetection, SystemStreamsSetDemuxOptionsAndStartTime) {
  dettest::Run ts = Detect(MediaDir() + "/ts_mpeg2.ts");
  EXPECT_EQ(ts.demux.stream_type, 4755u);
  EXPECT_EQ(ts.demux.transport, 1);
  EXPECT_EQ(ts.demux.video_pid, 0x100u);
  EXPECT_EQ(ts.demux.audio_pid, 0x101u);
  // Only non-zero is asked here. The peer test compares the exact time with ffprobe's.
  EXPECT_GT(ts.video.start_time_ms, 0u);
  EXPECT_EQ(ts.video.codec, 3u);  // mpeg2 HD
  EXPECT_EQ(ts.audio[0].bitstream_enable, 1u);
  dettest::Run ps = Detect(MediaDir() + "/ps_pcm_s16be.mpg");
  EXPECT_EQ(ps.demux.transport, 0);
  // DVD PCM substreams are numbered from 0xA0 and the low three bits hold the track, so the first
  // track gives 0 and 0xA1 would give 1.
  EXPECT_EQ(ps.demux.audio_substream, 0xA0u & 7);
  EXPECT_EQ(ps.audio[0].sample_rate, 48000u);
  EXPECT_EQ(ps.audio[0].pcm_bits, 16u);
  EXPECT_EQ(ps.audio[0].pcm_enable, 1);
  EXPECT_EQ(ps.audio[0].pcm_signed, 1u);
  EXPECT_EQ(ps.audio[0].pcm_mono_mode, 3u);  // the fixture is mono
  EXPECT_EQ(ps.audio[0].pcm_stereo, 0u);
}

TEST(MediaDetection, StreamLineUsesTheStreamTableValues) {
  dettest::Run ts = Detect(MediaDir() + "/ts_two_audio.ts");
  // Three streams on pids 256 to 258 are numbered 0 to 2, so the figure after the slash is the
  // last index, not the count. The padding is part of the expected text.
  EXPECT_NE(ts.err.find("stream 0/2 (pid 256 [0x100] subId   0 [0x00] type   2 [0x02])\n"), std::string::npos)
      << ts.err;
  EXPECT_NE(ts.err.find("stream 2/2 (pid 258 [0x102] subId   0 [0x00] type 129 [0x81])\n"), std::string::npos)
      << ts.err;
}

TEST(MediaDetection, CompressedOutputByteSetsOutputModeForAc3) {
  // The callback sets one byte in the application record. The second run leaves it alone and gets
  // 0, so 165 comes from that byte and not from the AC-3 stream.
  dettest::Run r = Detect(MediaDir() + "/ps_ac3.mpg", [](mono_info* app) { app->compressed_audio_out = 1; });
  EXPECT_EQ(r.audio[0].output_mode, 165u);
  EXPECT_EQ(Detect(MediaDir() + "/ps_ac3.mpg").audio[0].output_mode, 0u);
}

TEST(MediaDetection, AacInformationFailureFailsDetection) {
  sim_detector_fail_audio_info(RM_ERROR);
  dettest::Run r = Detect(MediaDir() + "/ts_h264.ts");
  // The failure switch belongs to the simulator, not to this run, so it is put back before any
  // check. An early return from the test would otherwise leave it on for the tests that follow.
  sim_detector_fail_audio_info(RM_OK);
  EXPECT_EQ(r.status, RM_ERROR);
  EXPECT_EQ(r.application, 0xFFFFFFFFu) << "application written on failure";
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(MediaDetection, DetectorCreationFailureGives9) {
  sim_detector_fail_create(1);
  dettest::Run r = Detect(MediaDir() + "/ts_mpeg2.ts");
  sim_detector_fail_create(0);
  EXPECT_EQ(r.status, RM_ERROR);
  EXPECT_EQ(dettest::Leaks(), "");
}

// The detector already exists when the demultiplexer cannot be made, so the Leaks() check is the
// heart of this test: the error path has to free what came before.
TEST(MediaDetection, DemuxCreationFailureReleasesTheDetector) {
  sim_vdemux_fail_create(RM_ERROR);
  dettest::Run r = Detect(MediaDir() + "/ps_mp2.mpg");
  sim_vdemux_fail_create(RM_OK);
  EXPECT_EQ(r.status, RM_ERROR);
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(MediaDetection, OpenFailureGives9WithoutAFile) {
  sim_detector_fail_open_stream(1);
  dettest::Run r = Detect(MediaDir() + "/ts_mpeg2.ts");
  sim_detector_fail_open_stream(0);
  EXPECT_EQ(r.status, RM_ERROR);
  // The information block is checked although the run failed: it must hold these starting values
  // and not leftovers.
  EXPECT_EQ(r.info.stream_type, 4753u);
  EXPECT_EQ(r.info.audio_type, 15u);
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(MediaDetection, AsfStepFailuresPrintAndKeepDetection) {
  sim_detector_fail_asf_create(1);
  dettest::Run r = Detect(MediaDir() + "/asf.asf");
  sim_detector_fail_asf_create(0);
  // A failure in the ASF step costs only the duration. The same file has a non-zero one in the
  // table above, but here it is 0 while status and application stay good.
  EXPECT_EQ(r.status, RM_OK);
  EXPECT_EQ(r.application, 6u);
  EXPECT_EQ(r.play.duration_ms, 0u);
  EXPECT_NE(r.err.find("error creating demux\n"), std::string::npos);
  EXPECT_EQ(dettest::Leaks(), "");
}

TEST(MediaDetection, ShortFileWindowStartsAtZero) {
  // under 256 KiB: the end window is clamped to the file's start, so the
  // duration spans the whole clip, not just its first blocks
  dettest::Run r = Detect(MediaDir() + "/ps_ac3.mpg");
  // Guards the fixture itself: at 262144 bytes or more it would no longer reach the clamped
  // window, and the test would prove nothing.
  ASSERT_LT(dettest::ReadAll(MediaDir() + "/ps_ac3.mpg").size(), 262144u);
  EXPECT_GT(r.play.duration_ms, 1800u);
}

TEST(MediaDetection, LpcmReportEndsTheStartScan) {
  // The LPCM header names the audio, so the start scan ends after its 16
  // blocks instead of feeding the audio detector 64 KiB of PCM first; what
  // the demultiplexer delivers is then about the 256 KiB end window alone.
  const std::string path = MediaDir() + "/vob_pcm_s16be.vob";
  // Clears the simulator's counters first, so that the bytes read back below belong to this run
  // alone.
  sim_vdemux_reset();
  dettest::Run r = Detect(path);
  SimVdemuxCounters c{};
  sim_vdemux_counters(&c);
  // The limit is 327680 bytes: on top of a full end window, the start scan may add less than 64
  // KiB before the check fails.
  EXPECT_LT(c.bytes, 262144u + 65536u);
  EXPECT_EQ(r.info.audio_type, RM_AUDIO_PCM) << r.err;
  EXPECT_EQ(r.audio[0].sample_rate, 48000u);
  EXPECT_EQ(r.audio[0].pcm_bits, 16u);
  EXPECT_GT(r.play.duration_ms, 1800u);
}

}  // namespace
