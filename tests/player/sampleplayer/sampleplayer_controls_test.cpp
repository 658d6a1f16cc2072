// The sample player's test controls, the display helpers and the traces.
#include <thread>

#include "sampleplayer_fixture.h"

namespace sptest {
namespace {

// A forced loop answers its set value without starting a run or calling a hook. Lifting the force
// from main_video alone lets it play again, and the counters tell the two kinds of call apart.
TEST_F(SamplePlayerTest, ForcedResultAnswersWithoutRunning) {
  sim_sampleplayer_force_result("main_video", -1);
  sim_sampleplayer_force_result("main_audio", 3);
  sim_sampleplayer_force_result("rfp_play", 7);
  mono_info& app = rig.Record(MediaPath("es.m2v"));
  EXPECT_EQ(main_video(&app), -1);
  EXPECT_EQ(main_audio(&app), 3);
  EXPECT_EQ(rfp_play(&app, RFP_APP_PICTURE), 7);
  EXPECT_TRUE(Events().empty());
  sim_sampleplayer_counters c{};
  sim_sampleplayer_counters_get(&c);
  // One for each forced call above, which answered -1, 3 and 7.
  EXPECT_EQ(c.forced, 3u);
  EXPECT_EQ(c.runsStarted, 0u);
  sim_sampleplayer_clear_forced("main_video");
  EXPECT_EQ(main_video(&app), 0);
  sim_sampleplayer_counters_get(&c);
  EXPECT_EQ(c.runsStarted, 1u);
  EXPECT_EQ(c.runsEnded, 1u);
  // The null name lifts what is still forced: main_audio answered 3 before and now plays to 0.
  sim_sampleplayer_force_result(nullptr, 0);
  EXPECT_EQ(main_audio(&rig.Record(MediaPath("audio.mp3"))), 0);
}

class SlowQuit : public SamplePlayerTest {
 protected:
  // At scale 0.1 a simulated second takes 100 ms, which keeps the wait short but still measurable.
  SlowQuit() : SamplePlayerTest("0.1") {}
};

TEST_F(SlowQuit, QuitTakesEffectOnlyAfterTheIgnoreTime) {
  sdktest::TraceCapture trace;
  sim_sampleplayer_ignore_quit_ms(1000);  // 100 ms of wall time
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  // 60000 ms is 6 s at this scale, longer than the 5 s join below, so a run that ends in time was
  // ended by the letter and not by its length.
  app.play_opt->duration_ms = 60000;
  // The letter is queued before the run starts, so it is read within the ignore time and has to be
  // held back.
  QueueLetters("q");
  AsyncRun run([&] { return main_psfdemux(&app); });
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
  EXPECT_GE(run.ElapsedMs(), 100.0);  // never before the ignore time
  ExpectHookOrder(false);
  std::vector<std::string> actions;
  for (const auto& line : trace.Calls("sampleplayer_key")) actions.push_back(line.at("action"));
  // One letter leaves two traces: it is put off first and acted on once the ignore time is over.
  EXPECT_EQ(actions, (std::vector<std::string>{"deferred", "quit"}));
}

TEST_F(SamplePlayerTest, TraceNamesTheRunLettersAndModuleHashes) {
  sdktest::TraceCapture trace;
  const std::string path = MediaPath("es.m2v");
  mono_info& app = rig.Record(path);
  QueueLetters("x");
  EXPECT_EQ(main_video(&app), 0);
  auto runs = trace.Calls("sampleplayer_run");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].at("loop"), "main_video");
  EXPECT_EQ(runs[0].at("path"), path);
  auto keys = trace.Calls("sampleplayer_key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].at("letter"), "x");
  EXPECT_EQ(keys[0].at("action"), "ignored");
  auto ends = trace.Calls("sampleplayer_end");
  ASSERT_EQ(ends.size(), 1u);
  // The hash and size equal those of the whole file, so the elementary stream reached the module
  // complete, in order and with nothing repeated.
  EXPECT_EQ(ends[0].at("video_sha256"), Sha256Hex(ReadFile(path)));
  EXPECT_EQ(ends[0].at("video_bytes"), std::to_string(ReadFile(path).size()));
  EXPECT_EQ(ends[0].at("result"), "0");
  EXPECT_EQ(ends[0].at("eos"), "1");
}

TEST_F(SamplePlayerTest, DisplayHelpers) {
  DCCContextInfo display{};
  // The zeroed context has no pDCC and is refused just as a null pointer is; setting pDCC is
  // enough to be accepted.
  EXPECT_EQ(apply_playback_options(&display), RM_ERROR);
  EXPECT_EQ(apply_playback_options(nullptr), RM_ERROR);
  display.pDCC = rig.dcc;
  EXPECT_EQ(apply_playback_options(&display), RM_OK);

  // The first four values differ from the expected ones, so each check proves that the field was
  // written.
  rfp_window w{1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(set_default_out_window(&w), RM_OK);
  EXPECT_EQ(w.x, 0u);
  EXPECT_EQ(w.y, 0u);
  EXPECT_EQ(w.width, 4096u);
  EXPECT_EQ(w.height, 4096u);
  EXPECT_EQ(set_default_out_window(nullptr), RM_ERROR);

  QueueLetters("xqs");
  // Three letters but four calls: the last finds the queue empty and must still answer RM_OK with
  // no command.
  const RMuint32 expected[] = {RFP_COMMAND_NONE, RFP_COMMAND_QUIT, RFP_COMMAND_STOP, RFP_COMMAND_NONE};
  for (RMuint32 want : expected) {
    // 99 is none of the expected commands, so a call that left the value alone would be noticed.
    RMuint32 command = 99;
    EXPECT_EQ(process_key(&display, &command, 18), RM_OK);
    EXPECT_EQ(command, want);
  }
  EXPECT_EQ(process_key(&display, nullptr, 18), RM_ERROR);
}

TEST_F(SamplePlayerTest, ContainerLoopsPlayToTheirEnd) {
  struct Case {
    RMint32 (*loop)(mono_info*);
    const char* file;
  } cases[] = {{main_mp4, "mp4.mp4"},
               {main_avi_push, "avi.avi"},
               {main_asf, "asf.asf"},
               {main_asf, "asf_piped.asf"}};  // written to a pipe: broadcast, no sizes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Hooks and chip start afresh for each file; otherwise events and module bytes from the
    // previous one could satisfy the checks below.
    HooksReset();
    sim_rua_reset();
    mono_info& app = rig.Record(MediaPath(c.file));
    const RMint32 r = c.loop(&app);
    EXPECT_EQ(r, 0);
    ExpectHookOrder(true);
    EXPECT_GT(rig.Module(kVideoModule).bytes, 0u);
    EXPECT_GT(rig.Module(kAudioModule).bytes, 0u);
    // Checked after every loop, not just main_asf: no handle may stay behind in the record.
    EXPECT_EQ(app.asf_handle, nullptr);
  }
}

}  // namespace
}  // namespace sptest
