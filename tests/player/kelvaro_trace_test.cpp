// kelvaro in simulation: the trace shows the chip set-up, the applied
// output options and the HDMI update passes every 50 ms.
#include <csignal>
#include <thread>

#include "kelvaro_harness.h"
#include "sdk_test_support.h"

namespace {

using namespace std::chrono_literals;

size_t UpdatePasses(const std::string& trace) {
  size_t n = 0;
  for (const std::string& line : sdktest::ReadLines(trace)) {
    if (line.find("\"call\":\"rmdisplay_update\"") != std::string::npos) ++n;
  }
  return n;
}

// Waits until the trace holds `count` update passes.
bool UpdatePassesSeen(const std::string& trace, size_t count, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (UpdatePasses(trace) < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(KelvaroTrace, ChipSetupOptionsAndUpdatePasses) {
  DeviceTree tree;
  const std::string trace = tree.Root() + "/sim-trace.jsonl";
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"SIM_TRACE", trace}, {"SIM_TIME_SCALE", "1"}});
  ASSERT_NE(run.WaitFor("DiscType : ISO 9660", 60s), std::string::npos) << run.Output();
  ASSERT_TRUE(UpdatePassesSeen(trace, 6, 60s)) << "fewer than 6 update passes after 60 s\n" << run.Output();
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
  ASSERT_GE(passes.size(), 6u);
  // The thread sleeps 50 ms after each pass, so the median gap is not
  // shorter (1 us for the rounding of the stamps); a loaded machine or a slow
  // emulator only makes it longer.
  std::vector<double> gaps;
  for (size_t i = 1; i < passes.size(); ++i) gaps.push_back(passes[i] - passes[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const double median = gaps[gaps.size() / 2];
  EXPECT_GE(median, 49999.0);
  EXPECT_LE(median, 2000000.0);
  // The update thread was stopped at the shutdown.
  EXPECT_GE(at("RUADestroyInstance"), 0);
}

}  // namespace
