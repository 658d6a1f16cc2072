// The DCC family of the simulated chip: the clock, sources and their
// decoder states, closed handles and the playback context.
#include <gtest/gtest.h>

#include "dcc.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"

namespace {

// Each test drives the calls through handles and then reads the outcome from the other side:
// decoder states and the displayed time through RUA properties, volumes and route aspects through
// the sim_ queries. The simulator's state is shared by the whole process, so the fixture resets
// it, then opens one RUA instance and one DCC on top of it. Time moves by explicit advances of the
// virtual clock, which makes the expected tick counts exact. The counters of stale uses and open
// objects show whether closed handles are noticed and nothing stays open.
class Dcc : public testing::Test {
 protected:
  void SetUp() override {
    sim_rua_reset();
    sim_dcc_reset();
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
    ASSERT_EQ(DCCOpen(rua_, &dcc_), RM_OK);
  }
  void TearDown() override {
    // Null when a test has closed the DCC itself. The DCC goes before the RUA instance it was
    // opened on.
    if (dcc_) DCCClose(dcc_);
    RUADestroyInstance(rua_);
  }
  RMuint32 State(RMuint32 module, RMuint32 property) {
    // A failed read leaves 0, which matches none of the states the tests expect, so the caller's
    // comparison fails as well.
    RMuint32 s = 0;
    EXPECT_EQ(RUAGetProperty(rua_, module, property, &s, 4), RM_OK);
    return s;
  }
  sdktest::SimReset reset_;
  RUA* rua_ = nullptr;
  DCC* dcc_ = nullptr;
};

TEST_F(Dcc, ClockRunsOnTheVirtualClockAtAnySpeedAndResolution) {
  DCCSTCSource* stc = nullptr;
  ASSERT_EQ(DCCSTCOpen(dcc_, 0, &stc), RM_OK);
  RMuint64 t = 0;
  // 45000 ticks at 45000 per second is 1 s, which reads back as 90000 at 90 kHz and as 1000 in
  // milliseconds.
  ASSERT_EQ(DCCSTCSetTime(stc, 45000, 45000), RM_OK);  // 1 s
  EXPECT_EQ(DCCSTCGetTime(stc, &t, 90000), RM_OK);
  EXPECT_EQ(t, 90000u);
  sim_clock_advance(1000000);
  EXPECT_EQ(DCCSTCGetTime(stc, &t, 1000), RM_OK);
  EXPECT_EQ(t, 1000u);  // stopped: no move
  struct Step {
    RMint32 num;
    RMuint32 den;
    RMuint64 advanceUs;
    RMuint64 expect90k;
  };
  // The steps chain, each starting where the last one ended, from 90000. 1x for 1 s gives 180000;
  // 512/256 is 2x and adds 180000; -2x for 0.5 s takes 90000 off; -32x for 1 s would pass zero and
  // stops there; 3/7 of 7 s is 3 s, or 270000. The last 1 us is 0.09 tick and must not show.
  const Step steps[] = {{1, 1, 1000000, 180000},       {512, 256, 1000000, 360000}, {-512, 256, 500000, 270000},
                        {-8192, 256, 1000000, 0},      {3, 7, 7000000, 270000},     {1, 1, 1, 270000}};
  ASSERT_EQ(DCCSTCPlay(stc), RM_OK);
  for (const Step& s : steps) {
    ASSERT_EQ(DCCSTCSetSpeed(stc, s.num, s.den), RM_OK);
    sim_clock_advance(s.advanceUs);
    EXPECT_EQ(DCCSTCGetTime(stc, &t, 90000), RM_OK);
    EXPECT_EQ(t, s.expect90k) << s.num << "/" << s.den;
    if (s.expect90k == 0) { ASSERT_EQ(DCCSTCSetTime(stc, 0, 90000), RM_OK); }  // backward past 0 stays at 0
  }
  EXPECT_EQ(DCCSTCSetSpeed(stc, 1, 0), RM_INVALID_PARAMETER);
  EXPECT_EQ(DCCSTCGetTime(stc, &t, 0), RM_INVALID_PARAMETER);
  RMuint32 res = 0;
  EXPECT_EQ(DCCSTCGetTimeResolution(stc, 1, &res), RM_OK);
  EXPECT_EQ(res, 90000u);
  EXPECT_EQ(DCCSTCClose(stc), RM_OK);
  EXPECT_EQ(DCCSTCPlay(stc), RM_INVALID_PARAMETER);
  // One stale use, from the play on the closed clock. The zero denominator and zero resolution
  // above were refused without counting as stale.
  EXPECT_EQ(sim_dcc_stale_uses(), 1u);
}

// The states are read after each command: 1 when opened or stopped, 5 playing, 7 after the I-frame
// command and 9 after a step. Module 42 answers 5 from the start.
TEST_F(Dcc, SourcesDriveTheDecoderStatesAndTheDisplayedTime) {
  DCCContextInfo info{};
  ASSERT_EQ(sim_dcc_open_playback(dcc_, nullptr, &info), RM_OK);
  EXPECT_EQ(info.displayModuleID, 6u);
  EXPECT_EQ(info.videoDecoderModuleID, 40u);
  EXPECT_EQ(State(40, 4109), 1u);
  EXPECT_EQ(State(41, 4194), 1u);
  EXPECT_EQ(State(42, 4351), 5u);
  ASSERT_EQ(DCCSTCPlay(info.pStcSource), RM_OK);
  ASSERT_EQ(DCCPlayVideoSource(info.pVideoSource, DCCVideoPlayCommand_Play), RM_OK);
  ASSERT_EQ(DCCPlayAudioSource(info.pAudioSource), RM_OK);
  EXPECT_EQ(State(40, 4109), 5u);
  EXPECT_EQ(State(41, 4194), 5u);
  sim_clock_advance(2000000);
  RMuint64 shown = 0;
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_OK);
  // The displayed time counts 45000 per second: 2 s of clock give 90000.
  EXPECT_EQ(shown, 90000u);
  ASSERT_EQ(DCCPlayVideoSource(info.pVideoSource, DCCVideoPlayCommand_IFrame), RM_OK);
  EXPECT_EQ(State(40, 4109), 7u);
  ASSERT_EQ(DCCPauseVideoSource(info.pVideoSource), RM_OK);
  sim_clock_advance(2000000);
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_OK);
  EXPECT_EQ(shown, 90000u);  // frozen
  ASSERT_EQ(DCCPlayVideoSource(info.pVideoSource, DCCVideoPlayCommand_Step), RM_OK);
  EXPECT_EQ(State(40, 4109), 9u);
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_OK);
  // One step moves the paused picture by 1800 ticks, which is 40 ms at 45000 per second.
  EXPECT_EQ(shown, 91800u);
  ASSERT_EQ(DCCStopVideoSource(info.pVideoSource, 1), RM_OK);
  EXPECT_EQ(State(40, 4109), 1u);
  sim_dcc_close_playback(&info);
  RMuint32 s = 0;
  // Once playback is closed, the properties fail instead of answering their last value.
  EXPECT_EQ(RUAGetProperty(rua_, 40, 4109, &s, 4), RM_ERROR);
  EXPECT_EQ(RUAGetProperty(rua_, 6, 6060, &shown, 8), RM_ERROR);
}

TEST_F(Dcc, VolumeRecordsOfTheDccAndOfTheCaller) {
  sim_playback_options o{};
  o.multipleAudio = TRUE;
  DCCContextInfo info{};
  ASSERT_EQ(sim_dcc_open_playback(dcc_, &o, &info), RM_OK);
  DCCAudioSource* single = nullptr;
  ASSERT_EQ(DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(info.pMultipleAudioSource, 0, &single), RM_OK);
  // The refused lookup must leave the handle from instance 0 in place, since the volume call below
  // still uses it and has to reach engine 27.
  EXPECT_EQ(DCCMultipleAudioSourceGetSingleDecoderHandleForInstance(info.pMultipleAudioSource, 1, &single),
            RM_INVALID_PARAMETER);
  EXPECT_EQ(DCCSetAudioSourceVolume(single, 11), RM_OK);
  RMuint32 v = 0;
  EXPECT_EQ(sim_dcc_engine_volume(0, 27, &v), RM_OK);
  EXPECT_EQ(v, 11u);
  // A record filled in by the caller, not opened through the DCC. The volume call finds its way by
  // the RUA pointer and the engine number alone.
  DCCAudioSource own{};
  own.pRUA = rua_;
  own.audioEngineModuleID = 30;
  EXPECT_EQ(DCCSetAudioSourceVolume(&own, 12), RM_OK);
  EXPECT_EQ(sim_dcc_engine_volume(0, 30, &v), RM_OK);
  EXPECT_EQ(v, 12u);
  EXPECT_EQ(DCCPlayAudioSource(&own), RM_INVALID_PARAMETER);  // only the volume takes a caller's record
  sim_dcc_close_playback(&info);
  EXPECT_EQ(DCCSetAudioSourceVolume(single, 13), RM_INVALID_PARAMETER);
  // Just the closed handle counts as stale; the refused play of the caller's own record does not.
  EXPECT_EQ(sim_dcc_stale_uses(), 1u);
}

TEST_F(Dcc, FailuresRoutesAndTraces) {
  sdktest::TraceCapture trace;
  EXPECT_EQ(DCCSetRouteDisplayAspectRatio(dcc_, 0, 16, 9), RM_OK);
  RMuint8 x = 0, y = 0;
  EXPECT_EQ(sim_dcc_route_aspect(dcc_, 0, &x, &y), RM_OK);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 9);
  EXPECT_EQ(sim_dcc_route_aspect(dcc_, 1, &x, &y), RM_NOT_FOUND);
  EXPECT_EQ(DCCInitMicroCodeEx(dcc_, 0), RM_OK);
  // A number after the colon limits the failure to calls with that argument, so 0 still works and
  // 1 fails. A bare name, as below, fails the call outright.
  sim_fail_set("DCCInitMicroCodeEx:1");
  EXPECT_EQ(DCCInitMicroCodeEx(dcc_, 0), RM_OK);
  EXPECT_EQ(DCCInitMicroCodeEx(dcc_, 1), RM_ERROR);
  sim_fail_set("DCCOpen");
  DCC* other = nullptr;
  EXPECT_EQ(DCCOpen(rua_, &other), RM_ERROR);
  EXPECT_EQ(other, nullptr);
  RMuint32 scaler = 0;
  EXPECT_EQ(DCCGetScalerModuleID(dcc_, 0, 1, 0, &scaler), RM_OK);
  EXPECT_EQ(scaler, 6u);
  const auto aspects = trace.Calls("DCCSetRouteDisplayAspectRatio");
  ASSERT_EQ(aspects.size(), 1u);
  EXPECT_EQ(aspects[0].at("x"), "16");
  // Failed calls are traced too: two that worked and one that was made to fail.
  EXPECT_EQ(trace.Calls("DCCInitMicroCodeEx").size(), 3u);
  // Closing the DCC closes what was left open.
  DCCContextInfo info{};
  ASSERT_EQ(sim_dcc_open_playback(dcc_, nullptr, &info), RM_OK);
  EXPECT_GT(sim_dcc_open_count(), 1u);
  EXPECT_EQ(DCCClose(dcc_), RM_OK);
  // Keeps TearDown from closing the DCC a second time.
  dcc_ = nullptr;
  EXPECT_EQ(sim_dcc_open_count(), 0u);
}

}  // namespace
