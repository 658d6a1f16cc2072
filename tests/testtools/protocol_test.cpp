// The retrying property set and the decoder commands against the
// simulated chip: writes, waits and results counted from the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "sdk_test_support.h"
#include "sdkutil/property_set.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"
#include "testtools/protocol.h"

namespace {

// Waits of the simulated chip shortened for the whole test program.
const int kScaled = setenv("SIM_TIME_SCALE", "0.001", 1);

// Gives each test a freshly reset simulator with one open instance. reset_ is a member, so it is
// built before SetUp and destroyed after TearDown, enclosing both resets.
class Chip : public testing::Test {
 protected:
  void SetUp() override {
    (void)kScaled;
    sim_rua_reset();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
  }
  void TearDown() override {
    RUADestroyInstance(rua_);
    sim_rua_reset();
  }
  // Counts the traced calls of one name. The module is compared as text because trace fields are
  // strings, and a null module counts every call of that name.
  size_t Count(const sdktest::TraceCapture& t, const char* call, const char* module = nullptr) {
    size_t n = 0;
    for (const auto& o : t.Calls(call)) {
      if (!module || o.at("module") == module) ++n;
    }
    return n;
  }
  sdktest::SimReset reset_;
  struct RUA* rua_ = nullptr;
};

struct RetryCase {
  const char* name;
  RMuint32 module;
  RMint32 pending;  // writes answering 7 (-1: all)
  size_t writes;
  size_t waits;
  RMstatus result;
};
// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

// Chip is already a testing::Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class Retry : public Chip, public testing::WithParamInterface<RetryCase> {};

TEST_P(Retry, WritesAndWaitsAsTheProtocolSays) {
  const RetryCase& c = GetParam();
  constexpr RMuint32 kProperty = 4999;
  sim_rua_property_pending(c.module, kProperty, c.pending);
  // The capture starts after the pending answers are scripted and sees only what follows.
  sdktest::TraceCapture trace;
  const RMuint32 value = 1;
  EXPECT_EQ(SetPropertyRetry(rua_, c.module, kProperty, &value, sizeof value), c.result);
  EXPECT_EQ(Count(trace, "RUASetProperty"), c.writes);
  EXPECT_EQ(Count(trace, "RUAWaitForMultipleEvents"), c.waits);
  // A masked module resets its display event before each attempt.
  const size_t attempts = c.module == 6 ? (c.writes + 1) / 2 : 0;
  // The +1 rounds up, so an attempt that ends on its first write still counts: 10 writes give 5
  // resets, 2 give 1. Module 6 is the one masked module in the table; the rest expect no reset.
  EXPECT_EQ(Count(trace, "RUAResetEvent"), attempts);
  sim_rua_property_pending(c.module, kProperty, 0);
}

// A masked attempt is a write, a wait and a second write. With three pending answers, the first
// attempt uses two writes and one wait, and the second is refused once, waits and succeeds: 4
// writes, 2 waits. Without a mask an attempt is one write, so five attempts make 5 writes.
INSTANTIATE_TEST_SUITE_P(
    Protocol, Retry,
    testing::Values(RetryCase{"UnmaskedPendingFiveTimes", 26, -1, 5, 0, RM_PENDING},
                    RetryCase{"UnmaskedPendingTwice", 26, 2, 3, 0, RM_OK},
                    RetryCase{"UnmaskedAtOnce", 26, 0, 1, 0, RM_OK},
                    RetryCase{"MaskedPendingAlways", 6, -1, 10, 5, RM_PENDING},
                    // the wait times out (7) and the set goes on with the second write
                    RetryCase{"MaskedPendingOnce", 6, 1, 2, 1, RM_OK},
                    RetryCase{"MaskedPendingThrice", 6, 3, 4, 2, RM_OK},
                    RetryCase{"SecondInstanceOfKind45HasNoMask", 301, -1, 5, 0, RM_PENDING}),
    [](const testing::TestParamInfo<RetryCase>& tp) { return std::string(tp.param.name); });

// The plain repeat while pending: at most `attempts` writes, never fewer
// than one, no waits.
struct RepeatCase {
  const char* name;
  RMint32 pending;  // writes answering pending (-1: all)
  int attempts;
  size_t writes;
  RMstatus result;
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class Repeat : public Chip, public testing::WithParamInterface<RepeatCase> {};

// Expects one write more than the pending answers, capped by the attempts: 49 pending of 50
// succeeds on write 50, while 50 pending uses up all 50 and returns RM_PENDING. Module 6 has a
// display mask, yet no wait may appear here.
TEST_P(Repeat, WritesUntilTheModuleTakesIt) {
  const RepeatCase& c = GetParam();
  constexpr RMuint32 kModule = 6, kProperty = 4999;
  sim_rua_property_pending(kModule, kProperty, c.pending);
  sdktest::TraceCapture trace;
  const RMuint32 value = 1;
  EXPECT_EQ(sdkutil::SetPropertyWhilePending(rua_, kModule, kProperty, &value, sizeof value, c.attempts), c.result);
  EXPECT_EQ(Count(trace, "RUASetProperty"), c.writes);
  EXPECT_EQ(Count(trace, "RUAWaitForMultipleEvents"), 0u);
  sim_rua_property_pending(kModule, kProperty, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, Repeat,
    testing::Values(RepeatCase{"AtOnce", 0, 50, 1, RM_OK}, RepeatCase{"PendingThrice", 3, 50, 4, RM_OK},
                    RepeatCase{"TakenAtTheLastAttempt", 49, 50, 50, RM_OK},
                    RepeatCase{"PendingThroughEveryAttempt", 50, 50, 50, RM_PENDING},
                    RepeatCase{"PendingAlways", -1, 100, 100, RM_PENDING},
                    RepeatCase{"OneAttempt", -1, 1, 1, RM_PENDING},
                    RepeatCase{"NoAttemptsStillWritesOnce", 0, 0, 1, RM_OK}),
    [](const testing::TestParamInfo<RepeatCase>& tp) { return std::string(tp.param.name); });

TEST(Protocol, MasksComeFromTheLowByte) {
  // 301 is 256 + 45, so its low byte is 45, which has no mask.
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID(301), 0u);
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID((5u << 16) + 12), 0x40u);
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID(6), 0x400u);
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID(15), 0x20u);
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID(19), 0x2u);
  EXPECT_EQ(EMHWLIB_DISPLAY_EVENT_ID(26), 0u);
}

TEST_F(Chip, AFailedResetEndsTheSetBeforeAnyWrite) {
  sdktest::TraceCapture trace;
  const RMuint32 value = 1;
  // Module 6 has a mask, so the event reset comes before the first write and is what meets the
  // null instance.
  EXPECT_EQ(SetPropertyRetry(nullptr, 6, 6019, &value, sizeof value), RM_INVALID_PARAMETER);
  EXPECT_EQ(Count(trace, "RUASetProperty"), 0u);
}

TEST_F(Chip, AFailingWriteIsNotRetried) {
  // The pattern names call, module and property, matching the write below. The status is an error
  // and not pending, so a single write must end the set.
  sim_fail_set("RUASetProperty:12.6066");
  sdktest::TraceCapture trace;
  const RMuint32 value = 1;
  EXPECT_EQ(SetPropertyRetry(rua_, 12, 6066, &value, sizeof value), RM_ERROR);
  EXPECT_EQ(Count(trace, "RUASetProperty"), 1u);
}

TEST_F(Chip, CommandsWaitForTheirEvent) {
  EXPECT_EQ(VideoDecoderCommand(rua_, 0), RM_OK);
  EXPECT_EQ(AudioDecoderCommand(rua_, 7), RM_OK);
  EXPECT_EQ(DemuxCommand(rua_, 0), RM_OK);
  // With its event held back, the command's wait runs out and the command reports RM_PENDING. The
  // capture below starts after the three successful commands, so their waits are not counted.
  sim_rua_command_withhold(28, TRUE);
  sdktest::TraceCapture trace;
  EXPECT_EQ(AudioDecoderCommand(rua_, 6), RM_PENDING);
  const auto waits = trace.Calls("RUAWaitForMultipleEvents");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].at("timeout"), "1000000");
  EXPECT_EQ(waits[0].at("events"), "[[28,1]]");
  sim_rua_command_withhold(28, FALSE);
  sim_fail_set("RUASetProperty:26.4108");
  EXPECT_EQ(VideoDecoderCommand(rua_, 1), RM_ERROR);
}

}  // namespace
