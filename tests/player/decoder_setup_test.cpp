// The decoder's chip set-up and teardown, and its failures.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

#include "base/video_output.h"
#include "decoder_fixture.h"
#include "sdk_test_support.h"

namespace {

using sdktest::JsonObject;

// Index of the first trace object from `from` on with this call (and
// module/property when given); -1 when none.
long Find(const std::vector<JsonObject>& t, const std::string& call, long from = 0, const char* module = nullptr,
          const char* property = nullptr) {
  for (size_t i = static_cast<size_t>(from); i < t.size(); ++i) {
    auto c = t[i].find("call");
    if (c == t[i].end() || c->second != call) continue;
    if (module && t[i].at("module") != module) continue;
    if (property && t[i].at("property") != property) continue;
    return static_cast<long>(i);
  }
  return -1;
}

TEST_F(DecoderTest, ConstructorOpensTheChipInOrder) {
  sdktest::TraceCapture trace;
  MakeDecoder();
  const auto t = trace.Objects();
  const long create = Find(t, "RUACreateInstance");
  const long open = Find(t, "DCCOpen", create);
  const long microcode = Find(t, "DCCInitMicroCodeEx", open);
  const long aspect = Find(t, "DCCSetRouteDisplayAspectRatio", microcode);
  const long apply = Find(t, "rmdisplay_apply_options", aspect);
  const long routing = Find(t, "RUASetProperty", apply, "12", "6066");
  const long validate = Find(t, "RUASetProperty", routing, "12", "6018");
  ASSERT_GE(create, 0);
  EXPECT_EQ(t[create].at("board"), "0");
  EXPECT_GT(open, create);
  EXPECT_GT(microcode, open);
  EXPECT_EQ(t[microcode].at("mode"), "0");
  EXPECT_GT(aspect, microcode);
  EXPECT_EQ(t[aspect].at("x"), "4");
  EXPECT_EQ(t[aspect].at("y"), "3");
  EXPECT_GT(apply, aspect);
  ASSERT_GT(routing, apply);
  EXPECT_EQ(t[routing].at("size"), "28");
  EXPECT_EQ(t[routing].at("value"), "11000000040000000a00000007000000060000000800000009000000");
  ASSERT_GT(validate, routing);
  EXPECT_EQ(t[validate].at("size"), "0");
  // The routing took effect with the validation.
  RMuint32 routingBack[7] = {};
  EXPECT_EQ(RUAGetProperty(Rua(), 12, 6066, routingBack, sizeof routingBack), RM_OK);
  EXPECT_EQ(routingBack[0], 17u);
  EXPECT_EQ(routingBack[6], 9u);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 1), 1);
}

TEST_F(DecoderTest, BoardComesFromTheContext) {
  sdktest::ScopedEnv boards("SIM_BOARDS", "3");
  ctx_.boardNumber = 2;
  sdktest::TraceCapture trace;
  MakeDecoder();
  auto creates = trace.Calls("RUACreateInstance");
  ASSERT_FALSE(creates.empty());
  EXPECT_EQ(creates.front().at("board"), "2");
  EXPECT_EQ(creates.front().at("status"), "RM_OK");
}

TEST_F(DecoderTest, PendingPropertiesAreRetriedThenGivenUp) {
  // Three pending answers are waited out; a property that stays pending is
  // given up after about a second and the constructor goes on.
  sim_rua_property_pending(12, 6066, 3);
  MakeDecoder();
  RMuint32 routing[7] = {};
  EXPECT_EQ(RUAGetProperty(Rua(), 12, 6066, routing, sizeof routing), RM_OK);
  CloseDecoder();

  sim_rua_reset();
  sim_rua_property_pending(12, 6066, -1);
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  out = playertest::Stdout([&] { decoder_ = new RMem86xxDecoder(&ctx_, 1); });
  const auto took = std::chrono::steady_clock::now() - start;
  sim_rua_property_pending(12, 6066, 0);
  EXPECT_NE(out.find("RUASetProperty: property 6066 of module 12 still pending after 1 s, giving up"),
            std::string::npos)
      << out;
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_NE(decoder_->GetRUAInstance(), nullptr);
  EXPECT_EQ(RUAGetProperty(Rua(), 12, 6066, routing, sizeof routing), RM_ERROR);  // never applied
}

TEST_F(DecoderTest, TeardownLeavesNothingBehind) {
  const RMuint32 before = sim_rua_instance_count();
  MakeDecoder();
  Lend();
  EXPECT_EQ(decoder_->SetVolume(100), RM_OK);
  EXPECT_GE(sim_rua_instance_count(), before + 2);  // the decoder's and the display's
  CloseDecoder();
  EXPECT_EQ(sim_rua_instance_count(), before);
  EXPECT_EQ(sim_dcc_open_count(), 0u);
  EXPECT_EQ(playertest::ThreadsNamed("HDMIUpdateThr", 0), 0);
}

TEST_F(DecoderTest, CloseStopsAndClosesTheBorrowedSources) {
  MakeDecoder();
  Lend();
  ASSERT_EQ(decoder_->Play(), RM_OK);
  EXPECT_EQ(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2) != nullptr, true);
  EXPECT_NE(DecoderTestAccess::Pool2(*decoder_), nullptr);
  EXPECT_EQ(decoder_->Close(), RM_OK);
  EXPECT_EQ(DecoderTestAccess::Pool2(*decoder_), nullptr);
  EXPECT_EQ(DecoderTestAccess::Video(*decoder_), nullptr);
  EXPECT_EQ(sim_rua_pool_count(Rua()), 0u);
  EXPECT_EQ(sim_dcc_stale_uses(), 0u);
  // The sample player closes its sources itself; the decoder already did.
  info_ = DCCContextInfo{};
}

// A failing step is the answer even when later steps succeed, and every
// clean-up step still runs.
TEST_F(DecoderTest, CloseAnswersTheFirstFailureAndFinishes) {
  const char* failures[] = {"DCCStopAudioSource", "DCCStopVideoSource", "DCCCloseVideoSource"};
  for (const char* failure : failures) {
    SCOPED_TRACE(failure);
    MakeDecoder();
    Lend();
    ASSERT_EQ(decoder_->Play(), RM_OK);
    ASSERT_NE(decoder_->GetBuffer(RM_SAMPLE_VIDEO_POOL2), nullptr);
    sim_fail_set(failure);
    EXPECT_EQ(decoder_->Close(), RM_ERROR);
    sim_fail_set(nullptr);
    EXPECT_EQ(DecoderTestAccess::Pool2(*decoder_), nullptr);
    EXPECT_EQ(DecoderTestAccess::Video(*decoder_), nullptr);
    info_ = DCCContextInfo{};
    CloseDecoder();
  }
}

TEST_F(DecoderTest, MicrocodeReloadKeepsTheDisplay) {
  MakeDecoder();
  const RMuint32 reloads = sim_dcc_microcode_loads(1);
  EXPECT_EQ(decoder_->ResetDCCLeaveDisplay(), RM_OK);
  EXPECT_EQ(sim_dcc_microcode_loads(1), reloads + 1);
}

// Chip failures while the decoder is made end the program with status 1;
// what was opened is released first.
struct FailureCase {
  const char* name;
  const char* fail;
  std::vector<std::string> after;  // calls traced after the failure
};

class DecoderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DecoderFailure, ExitsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "fast");
  playertest::DeviceTree tree("0.2");
  sdktest::TraceCapture trace;
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  const FailureCase& c = GetParam();
  EXPECT_EXIT(
      {
        sim_fail_set(c.fail);
        RMem86xxDecoder d(&ctx, 1);
        (void)d;
        _exit(0);
      },
      testing::ExitedWithCode(1), "");
  const auto t = trace.Objects();
  long failed = -1;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].count("status") && t[i].at("status") != "RM_OK" && failed < 0) failed = static_cast<long>(i);
  }
  ASSERT_GE(failed, 0);
  for (const std::string& call : c.after) { EXPECT_GT(Find(t, call, failed), failed) << call; }
  EXPECT_LT(Find(t, "rmdisplay_apply_options"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderFailure,
    testing::Values(FailureCase{"NoChip", "RUACreateInstance", {}},
                    FailureCase{"NoDcc", "DCCOpen", {"RUADestroyInstance"}},
                    FailureCase{"NoMicrocode", "DCCInitMicroCodeEx:0", {"DCCClose", "RUADestroyInstance"}}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(DecoderTest, FatalFailureLaterClearsTheContextFirst) {
  GTEST_FLAG_SET(death_test_style, "fast");
  MakeDecoder();
  Lend();
  // Forked with the update thread running, the child could inherit a lock
  // that thread held: fork with this thread alone.
  uninit_video_command();
  EXPECT_EXIT(
      {
        sim_fail_set("DCCPlayVideoSource");
        decoder_->Play();
        _exit(0);
      },
      testing::ExitedWithCode(1), "DCCPlayVideoSource failed");
}

}  // namespace
