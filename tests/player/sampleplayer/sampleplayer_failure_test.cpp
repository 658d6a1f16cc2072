// Files and chips that cannot be played: every loop answers < 0 and
// releases what it took; a failure after RMDCCInfo still ends with
// RMDCCInfo(null) and no end of stream.
#include <unistd.h>

#include <thread>

#include "sampleplayer_fixture.h"

namespace sptest {
namespace {

// Gives rfp_play the one-argument form of the other loops so that it fits the table below.
RMint32 Picture(mono_info* app) { return rfp_play(app, RFP_APP_PICTURE); }

struct BadFile {
  const char* label;
  RMint32 (*loop)(mono_info*);
  RMuint32 streamType;
  // Null and Empty are different cases: with null the path does not exist, with Empty it names a
  // file of zero bytes.
  std::string (*make)();  // contents of the file; null: no file at all
};

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

std::string Empty() { return ""; }
// The seed is fixed, so the same 64 KiB come out on every run and a failure can be repeated. The
// top byte is taken because the low bits of such a generator repeat after short periods.
std::string Noise() {
  std::string s(64 * 1024, '\0');
  RMuint32 x = 0x12345678;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}
// A transport stream packet has 188 bytes, so this keeps the first three, 564 bytes: a proper
// start with almost nothing after it.
std::string TsHead() { return ReadFile(MediaPath("ts_mpeg2.ts")).substr(0, 188 * 3); }
std::string WavTruncated() {
  std::string s = ReadFile(MediaPath("audio.wav"));
  return s.substr(0, s.size() / 2);  // RIFF and data sizes beyond the file
}
std::string WavWithoutFormat() {
  std::string s = "RIFF____WAVEdata\x04\0\0\0abcd";
  const RMuint32 riff = static_cast<RMuint32>(s.size() - 8);
  for (int i = 0; i < 4; i++) s[4 + i] = static_cast<char>(riff >> (8 * i));
  return s;
}
// Only the last 40 bytes are cut, so the file still starts as a proper JPEG and the damage shows
// at its end.
std::string JpegTruncated() {
  std::string s = ReadFile(MediaPath("jpeg_420.jpg"));
  return s.substr(0, s.size() - 40);
}

const BadFile kBad[] = {
    {"psfdemux_missing", main_psfdemux, RM_STREAM_TS, nullptr},
    {"psfdemux_empty", main_psfdemux, RM_STREAM_TS, Empty},
    {"psfdemux_noise", main_psfdemux, RM_STREAM_TS, Noise},
    {"psfdemux_tables_only", main_psfdemux, RM_STREAM_TS, TsHead},
    {"demux_ps_noise", main_demux, RM_STREAM_PS, Noise},
    {"psfdemux_not_a_system_type", main_psfdemux, RM_STREAM_MP4, Noise},
    {"video_missing", main_video, 0, nullptr},
    {"video_empty", main_video, 0, Empty},
    {"audio_empty", main_audio, 0, Empty},
    {"audio_wav_truncated", main_audio, 0, WavTruncated},
    {"audio_wav_without_format", main_audio, 0, WavWithoutFormat},
    {"picture_empty", Picture, 0, Empty},
    {"mp4_noise", main_mp4, 0, Noise},
    {"asf_noise", main_asf, 0, Noise},
    {"avi_noise", main_avi_push, 0, Noise},
    {"mp4_empty", main_mp4, 0, Empty},
};

// Each row of kBad becomes a test of its own with a fresh fixture, so one bad file cannot affect
// the next.
class BadFiles : public SamplePlayerTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AnswerFailureAndReleaseEverything) {
  const BadFile& c = GetParam();
  sdktest::TempDir dir;
  const std::string path = dir.Path() + "/input";
  // Without a maker nothing is written, and the path in the new folder stays missing.
  if (c.make) WriteFile(path, c.make());
  mono_info& app = rig.Record(path, c.streamType);
  EXPECT_LT(c.loop(&app), 0);
  EXPECT_EQ(CountOf(HookEvent::kEos), 0);
  // The counts are compared with each other because a file may be refused before or after
  // RMDCCInfo: 0 and 0 passes as well as 1 and 1, but an announced context that is never withdrawn
  // does not.
  EXPECT_EQ(CountOf(HookEvent::kDccInfo), CountOf(HookEvent::kDccInfoNull));
  EXPECT_EQ(app.asf_handle, nullptr);
}

// The label becomes part of the test name, so labels must be unique and consist of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, BadFiles, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadFile>& i) { return std::string(i.param.label); });

TEST_F(SamplePlayerTest, JpegTheDecoderCannotTakeIsRefused) {
  sdktest::TempDir dir;
  const std::string cut = dir.Path() + "/cut.jpg";
  WriteFile(cut, JpegTruncated());
  struct Case {
    std::string path;
    // One case is a whole file and the other the cut one; each must give exactly -1 and no end of
    // stream.
    RMuint32 sampling;
  } cases[] = {{MediaPath("jpeg_444.jpg"), 255}, {cut, 2211}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HooksReset();
    mono_info& app = rig.Record(c.path);
    app.picture_kind = RM_PICTURE_JPEG;
    app.video_opt->picture_codec = 8;
    app.video_opt->jpeg_sampling = c.sampling;
    EXPECT_EQ(main_video(&app), -1);
    EXPECT_EQ(CountOf(HookEvent::kEos), 0);
  }
}

// Takes away one thing at a time: the record, its dcc, its path and, for main_psfdemux alone, the
// demux options.
TEST_F(SamplePlayerTest, RecordsWithoutWhatALoopNeedsAreRefused) {
  for (RMint32 (*loop)(mono_info*) : {main_psfdemux, main_demux, main_video, main_audio, main_mp4, main_asf,
                                      main_avi_push}) {
    EXPECT_LT(loop(nullptr), 0);
    mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
    app.dcc = nullptr;
    EXPECT_LT(loop(&app), 0);
    mono_info& nopath = rig.Record("", RM_STREAM_TS);
    nopath.play_opt->path = nullptr;
    EXPECT_LT(loop(&nopath), 0);
  }
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  app.demux_opt = nullptr;
  EXPECT_LT(main_psfdemux(&app), 0);
  // Puts the rig's own options back after the check with none.
  app.demux_opt = &rig.demux;
  EXPECT_LT(rfp_play(nullptr, RFP_APP_PICTURE), 0);
  // The hooks are not reset in between, so this covers every call above: a refusal has to come
  // before any hook is called.
  EXPECT_TRUE(Events().empty());
}

struct Injection {
  const char* label;
  void (*arm)();
  // Decides the expected counts: one RMDCCInfo and one RMDCCInfo(null) when true, none of either
  // when false.
  bool reported;  // RMDCCInfo came before the failure
};

void PrintTo(const Injection& c, std::ostream* os) { *os << c.label; }

// The first four faults strike while the run is being set up, before RMDCCInfo. The two send
// faults strike once data flows, when the context has been announced and must be withdrawn again.
const Injection kInjections[] = {
    {"open_stream", [] { sim_detector_fail_open_stream(TRUE); }, false},
    {"open_stream_sim_fail", [] { sim_fail_set("open_stream"); }, false},
    {"demux_create", [] { sim_vdemux_fail_create(RM_ERROR); }, false},
    {"pool", [] { sim_fail_set("RUAOpenPool"); }, false},
    {"video_send", [] { sim_fail_set("RUASendData:40"); }, true},
    {"audio_send", [] { sim_fail_set("RUASendData:41"); }, true},
};

class Injected : public SamplePlayerTest, public ::testing::WithParamInterface<Injection> {};

TEST_P(Injected, FailureAnswersMinusOneAndReleases) {
  const Injection& c = GetParam();
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  // Armed after the record is made and just before the run, so that the fault meets the loop and
  // not the preparation.
  c.arm();
  EXPECT_EQ(main_psfdemux(&app), -1);
  EXPECT_EQ(CountOf(HookEvent::kDccInfo), c.reported ? 1 : 0);
  EXPECT_EQ(CountOf(HookEvent::kDccInfoNull), c.reported ? 1 : 0);
  EXPECT_EQ(CountOf(HookEvent::kEos), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, Injected, ::testing::ValuesIn(kInjections),
                         [](const ::testing::TestParamInfo<Injection>& i) { return std::string(i.param.label); });

// Two runs against a stalled module: the first gets room again and must finish, the second never
// does and must still obey the letter.
TEST_F(SamplePlayerTest, StalledModuleWaitsForRoomAndStillQuits) {
  // The video module keeps everything and has room for 4 KiB only: the run
  // waits for room, and 'q' still ends it.
  sim_rua_module_capacity(rig.rua, kVideoModule, 4096);
  sim_rua_module_stall(rig.rua, kVideoModule, TRUE);
  mono_info& app = rig.Record(MediaPath("es.m2v"));
  AsyncRun run([&] { return main_video(&app); });
  // Waits until the module has taken or refused data, so that the next check looks at a run
  // already sending and not at one still starting.
  ASSERT_TRUE(WaitFor([&] { return rig.Module(kVideoModule).refused > 0 || rig.Module(kVideoModule).bytes > 0; },
                      5000));
  // Still running after another 50 ms: the full module holds the loop back without making it fail.
  EXPECT_FALSE(run.Join(50));
  // Room again: the play goes on to its end.
  sim_rua_module_stall(rig.rua, kVideoModule, FALSE);
  ASSERT_TRUE(run.Join(10000));
  EXPECT_EQ(run.Result(), 0);
  // The hash of the whole file shows that waiting for room neither lost a byte nor sent one twice.
  EXPECT_EQ(rig.Module(kVideoModule).sha256, Sha256Hex(ReadFile(MediaPath("es.m2v"))));
  sim_rua_reset();
  // The stall and the 4 KiB limit are set again after the reset, so the second run meets the same
  // full module.
  sim_rua_module_stall(rig.rua, kVideoModule, TRUE);
  sim_rua_module_capacity(rig.rua, kVideoModule, 4096);
  HooksReset();
  mono_info& again = rig.Record(MediaPath("es.m2v"));
  AsyncRun stuck([&] { return main_video(&again); });
  ASSERT_TRUE(WaitFor([] { return LiveContext() != nullptr; }, 5000));
  // The context is live by now; the pause gives the run time to fill the module, so the letter
  // arrives while it waits for room.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  QueueLetters("q");
  ASSERT_TRUE(stuck.Join(5000));
  // Quitting is a normal end, so the answer is 0 although the file was not played through.
  EXPECT_EQ(stuck.Result(), 0);
  sim_rua_module_stall(rig.rua, kVideoModule, FALSE);
}

}  // namespace
}  // namespace sptest
