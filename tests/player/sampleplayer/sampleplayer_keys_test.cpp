// Key letters while a run plays: quit, pause and play, speeds (with the
// number arriving late), seeks, and letters that are ignored.
#include <thread>

#include "sampleplayer_fixture.h"

namespace sptest {
namespace {

sim_sampleplayer_state State() {
  sim_sampleplayer_state s{};
  sim_sampleplayer_state_get(&s);
  return s;
}

struct StcState {
  RMint32 numerator = 0;
  RMuint32 denominator = 0;
  RMbool running = 0;
};

StcState Stc() {
  StcState s;
  DCCContextInfo* c = LiveContext();
  if (c) sim_dcc_stc_state(c->pStcSource, &s.numerator, &s.denominator, &s.running);
  return s;
}

// Real time, for the tests that measure how fast a letter acts.
class RealTimeKeys : public SamplePlayerTest {
 protected:
  RealTimeKeys() : SamplePlayerTest("1") {}
};

struct QuitCase {
  const char* label;
  RMint32 (*loop)(mono_info*);
  const char* file;
  RMuint32 streamType;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.label; }

RMint32 Picture(mono_info* app) { return rfp_play(app, RFP_APP_PICTURE); }

const QuitCase kQuits[] = {
    {"psfdemux", main_psfdemux, "ts_mpeg2.ts", RM_STREAM_TS},
    {"demux_ps", main_demux, "ps_mp2.mpg", RM_STREAM_PS},
    {"video", main_video, "es.m2v", 0},
    {"audio", main_audio, "audio.wav", 0},
    {"picture", Picture, "picture.png", 0},
};

class QuitEnds : public RealTimeKeys, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitEnds, QuitEndsALongPlayQuickly) {
  const QuitCase& c = GetParam();
  mono_info& app = rig.Record(MediaPath(c.file), c.streamType);
  app.play_opt->duration_ms = 3600000;  // an hour
  AsyncRun run([&] { return c.loop(&app); });
  ASSERT_TRUE(WaitFor([] { return LiveContext() != nullptr; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  QueueLetters("q");
  // An hour's play ends at the next poll of the keys; the bound leaves room
  // for a loaded machine and a slow emulator.
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
  ExpectHookOrder(false);
}

INSTANTIATE_TEST_SUITE_P(Loops, QuitEnds, ::testing::ValuesIn(kQuits),
                         [](const ::testing::TestParamInfo<QuitCase>& i) { return std::string(i.param.label); });

// Slowed down: the 100 ms nominal wait for a letter's number lasts 1 s.
class PatientKeys : public SamplePlayerTest {
 protected:
  PatientKeys() : SamplePlayerTest("10") {}
};

TEST_F(PatientKeys, SpeedNumberArrivingLateStillApplies) {
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  app.play_opt->duration_ms = 3600000;
  AsyncRun run([&] { return main_psfdemux(&app); });
  ASSERT_TRUE(WaitFor([] { return LiveContext() != nullptr; }, 5000));
  QueueLetters("]=");
  // The number comes once both letters were taken, while the loop waits.
  ASSERT_TRUE(WaitFor([] { return LettersLeft() == 0; }, 5000));
  QueueNumber(512);
  ASSERT_TRUE(WaitFor([] { return State().speed == 512; }, 5000));
  StcState stc = Stc();
  EXPECT_EQ(stc.numerator, 512);
  EXPECT_EQ(stc.denominator, 256u);
  EXPECT_TRUE(stc.running);
  // The play position runs at twice the run's own clock, both read by the
  // player at the same instant (each rounded down to the millisecond).
  const sim_sampleplayer_state s0 = State();
  ASSERT_TRUE(WaitFor([&] { return State().clockMs >= s0.clockMs + 40; }, 20000));
  const sim_sampleplayer_state s1 = State();
  EXPECT_NEAR(static_cast<double>(s1.positionMs - s0.positionMs), 2.0 * static_cast<double>(s1.clockMs - s0.clockMs),
              4.0);
  // Backwards: the STC runs backwards, the position holds.
  QueueLetters("[");
  QueueLetters("=");
  QueueNumber(-1024);
  ASSERT_TRUE(WaitFor([] { return State().speed == -1024; }, 5000));
  EXPECT_EQ(Stc().numerator, -1024);
  const RMuint64 held = State().positionMs;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(State().positionMs, held);
  QueueLetters("q");
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
}

TEST_F(RealTimeKeys, LetterWithoutItsNumberIsIgnored) {
  sdktest::TraceCapture trace;
  mono_info& app = rig.Record(MediaPath("es.m2v"));
  app.play_opt->duration_ms = 3600000;
  AsyncRun run([&] { return main_video(&app); });
  ASSERT_TRUE(WaitFor([] { return LiveContext() != nullptr; }, 5000));
  auto ignored = [&] {
    int n = 0;
    for (const auto& line : trace.Calls("sampleplayer_key"))
      if (line.at("letter") == "=" && line.at("action") == "ignored") ++n;
    return n;
  };
  QueueLetters("]=");
  // The 100 ms wait for the number ends: the letter is traced as ignored.
  ASSERT_TRUE(WaitFor([&] { return ignored() == 1; }, 5000));
  QueueNumber(1024);  // too late: nothing takes it
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(State().speed, 256);
  QueueLetters("fq");  // the stray number waits for the next letter that takes one
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
  EXPECT_EQ(ignored(), 1);
}

class PausedKeys : public SamplePlayerTest {
 protected:
  PausedKeys() : SamplePlayerTest("0.05") {}
};

TEST_F(PausedKeys, PauseHoldsClockAndStcAndPlayResumes) {
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  app.play_opt->duration_ms = 600000;  // 30 s of wall time: it ends on 'q'
  AsyncRun run([&] { return main_psfdemux(&app); });
  ASSERT_TRUE(WaitFor([] { return State().positionMs > 200; }, 5000));
  const int pollsBefore = KeyPolls();
  QueueLetters(" ");
  ASSERT_TRUE(WaitFor([] { return State().paused != 0; }, 2000));
  EXPECT_FALSE(Stc().running);
  const RMuint64 held = State().positionMs;
  const RMuint64 bytes = rig.Module(kVideoModule).bytes + rig.Module(kAudioModule).bytes;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // 2 s nominal
  EXPECT_EQ(State().positionMs, held);
  EXPECT_EQ(rig.Module(kVideoModule).bytes + rig.Module(kAudioModule).bytes, bytes);
  // No spinning: a poll every 10 ms nominal (0.5 ms here) at most.
  EXPECT_LT(KeyPolls() - pollsBefore, 1000);
  QueueLetters(" ");  // pausing again keeps the pause
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(State().paused);
  QueueLetters("p");
  ASSERT_TRUE(WaitFor([] { return State().paused == 0; }, 2000));
  StcState stc = Stc();
  EXPECT_TRUE(stc.running);
  EXPECT_EQ(stc.numerator, 256);
  ASSERT_TRUE(WaitFor([held] { return State().positionMs > held + 200; }, 5000));
  QueueLetters("q");
  ASSERT_TRUE(run.Join(5000));
  EXPECT_EQ(run.Result(), 0);
}

TEST_F(PausedKeys, SeekMovesThePlayAndRefusesBeyondTheEnd) {
  mono_info& app = rig.Record(MediaPath("ts_mpeg2.ts"), RM_STREAM_TS);
  app.play_opt->duration_ms = 3600000;  // three minutes of wall time
  AsyncRun run([&] { return main_psfdemux(&app); });
  ASSERT_TRUE(WaitFor([] { return LiveContext() != nullptr; }, 5000));
  // An hour long and paused, the play cannot reach its end while the seeks
  // are tried, however slow the machine.
  QueueLetters(" ");
  ASSERT_TRUE(WaitFor([] { return State().paused != 0; }, 10000));
  QueueNumber(3601);  // beyond the end
  QueueLetters("f");
  ASSERT_TRUE(WaitFor([] { return LettersLeft() == 0; }, 10000));
  QueueNumber(1800);  // key 56 queues the number before the letter
  QueueLetters("f");
  ASSERT_TRUE(WaitFor([] { return State().seeks == 1; }, 10000));
  const RMuint64 at = State().positionMs;
  EXPECT_GE(at, 1800000u);
  EXPECT_LT(at, 3600000u);  // not where the refused seek pointed
  // The play goes on from there.
  QueueLetters("p");
  ASSERT_TRUE(WaitFor([at] { return State().positionMs > at + 200; }, 10000));
  EXPECT_EQ(State().seeks, 1u);
  QueueLetters("q");
  ASSERT_TRUE(run.Join(10000));
  EXPECT_EQ(run.Result(), 0);
  ExpectHookOrder(false);
}

TEST_F(SamplePlayerTest, UnknownLettersAndSingleTrackStepsChangeNothing) {
  const std::string path = MediaPath("es.m2v");
  mono_info& app = rig.Record(path);
  QueueLetters("xzDS?\n");
  EXPECT_EQ(main_video(&app), 0);
  EXPECT_EQ(rig.Module(kVideoModule).sha256, Sha256Hex(ReadFile(path)));
  EXPECT_EQ(LettersLeft(), 0u);
  ExpectHookOrder(true);
}

}  // namespace
}  // namespace sptest
