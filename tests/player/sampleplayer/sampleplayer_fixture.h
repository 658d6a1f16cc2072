// The fixture of the sample player's tests: a fast time scale, the chip
// rig, controls reset, and the check that a run released everything.
#pragma once

#include <gtest/gtest.h>

#include "rmvdemux.h"
#include "sampleplayer_test_support.h"
#include "sdk_test_support.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_detector.h"
#include "sim/sim_sampleplayer.h"
#include "sim/sim_vdemux.h"

namespace sptest {

class SamplePlayerTest : public ::testing::Test {
 protected:
  explicit SamplePlayerTest(const char* scale = "0.01") : scale_("SIM_TIME_SCALE", scale) {}
  void SetUp() override {
    HooksReset();
    sim_sampleplayer_reset();
    sim_detector_reset();
    sim_vdemux_reset();
    sim_fail_set(nullptr);
    dccBaseline_ = sim_dcc_open_count();
  }
  void TearDown() override {
    ExpectReleased();
    HooksReset();
    sim_fail_set(nullptr);
    sim_sampleplayer_reset();
    sim_detector_reset();
    sim_vdemux_reset();
  }
  // Everything a run holds is back: counters, pools, file, demultiplexers.
  void ExpectReleased() {
    sim_sampleplayer_counters c{};
    sim_sampleplayer_counters_get(&c);
    EXPECT_EQ(c.runsLive, 0u);
    EXPECT_EQ(c.filesOpen, 0u);
    EXPECT_EQ(c.poolsOpen, 0u);
    EXPECT_EQ(c.contextsOpen, 0u);
    EXPECT_EQ(c.runsStarted, c.runsEnded);
    EXPECT_EQ(sim_rua_pool_count(rig.rua), 0u);
    EXPECT_EQ(rig.app.file, nullptr);
    EXPECT_EQ(sim_dcc_open_count(), dccBaseline_);
    SimVdemuxCounters v{};
    sim_vdemux_counters(&v);
    EXPECT_EQ(v.created, v.deleted);
    EXPECT_EQ(LiveContext(), nullptr);
  }
  // A played run's hooks: RMDCCInfo first, stream information, then (when
  // it ended by itself) RMEOSCallback, and RMDCCInfo(null) last.
  void ExpectHookOrder(bool endOfStream) {
    std::vector<HookEvent> e = Events();
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().kind, HookEvent::kDccInfo);
    EXPECT_EQ(e.back().kind, HookEvent::kDccInfoNull);
    EXPECT_EQ(CountOf(HookEvent::kDccInfo), 1);
    EXPECT_EQ(CountOf(HookEvent::kDccInfoNull), 1);
    EXPECT_GE(CountOf(HookEvent::kStreamInfo), 1);
    EXPECT_EQ(CountOf(HookEvent::kEos), endOfStream ? 1 : 0);
    if (endOfStream) {
      EXPECT_EQ(e[e.size() - 2].kind, HookEvent::kEos);
    }
  }
  // The first kind-1 stream information reported.
  RMFileStreamInfo FirstStreamInfo() {
    for (const HookEvent& e : Events())
      if (e.kind == HookEvent::kStreamInfo) return e.info;
    ADD_FAILURE() << "no stream information";
    return RMFileStreamInfo{};
  }
  static RMuint32 Le32(const RMuint8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<RMuint32>(p[3]) << 24);
  }

  sdktest::ScopedEnv scale_;
  sdktest::SimReset simReset_;
  Rig rig;
  RMuint32 dccBaseline_ = 0;
};

}  // namespace sptest
