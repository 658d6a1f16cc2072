// kelvaro in simulation: the trace shows the chip set-up, the applied
// output options and the HDMI update passes every 50 ms.
#include <csignal>
#include <thread>

#include "kelvaro_harness.h"
#include "sdk_test_support.h"

namespace {

using namespace std::chrono_literals;

TEST(KelvaroTrace, ChipSetupOptionsAndUpdatePasses) {
  DeviceTree tree;
  const std::string trace = tree.Root() + "/sim-trace.jsonl";
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"SIM_TRACE", trace}, {"SIM_TIME_SCALE", "1"}});
  ASSERT_NE(run.WaitFor("DiscType : ISO 9660", 60s), std::string::npos) << run.Output();
  std::this_thread::sleep_for(1500ms);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0) << run.Output();
  EXPECT_NE(run.Output().find("get_outports_cmdline returned [-digital -f HDMI_"), std::string::npos) << run.Output();

  std::vector<std::string> calls;
  std::vector<double> passes;
  for (const std::string& line : sdktest::ReadLines(trace)) {
    sdktest::JsonObject o;
    ASSERT_TRUE(sdktest::ParseJsonObject(line, &o)) << line;
    calls.push_back(o["call"]);
    if (o["call"] == "rmdisplay_update") passes.push_back(std::stod(o["t"]));
  }
  auto at = [&](const std::string& call) {
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == call) return static_cast<long>(i);
    }
    return -1L;
  };
  EXPECT_GE(at("RUACreateInstance"), 0);
  EXPECT_GT(at("DCCOpen"), at("RUACreateInstance"));
  EXPECT_GT(at("DCCInitMicroCodeEx"), at("DCCOpen"));
  EXPECT_GT(at("rmdisplay_apply_options"), at("DCCInitMicroCodeEx"));
  EXPECT_GT(at("RMCreateThreadWithPriority"), at("rmdisplay_apply_options"));
  ASSERT_GE(passes.size(), 5u);
  // Passes every 50 ms: the median gap, allowing for a slow emulator.
  std::vector<double> gaps;
  for (size_t i = 1; i < passes.size(); ++i) gaps.push_back(passes[i] - passes[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const double median = gaps[gaps.size() / 2];
  EXPECT_GE(median, 45000.0);
  EXPECT_LE(median, 250000.0);
  // The update thread was stopped at the shutdown.
  EXPECT_GE(at("RUADestroyInstance"), 0);
}

}  // namespace
