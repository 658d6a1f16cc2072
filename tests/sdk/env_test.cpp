// The simulation controls taken from the environment of a fresh program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "sdk_test_support.h"

namespace {

// The emulator setting is split at white space, so several words become separate arguments and an
// empty setting adds none, which runs the probe directly. The board comes last.
std::vector<std::string> ProbeArgv(const std::string& board) {
  std::vector<std::string> argv;
  std::istringstream emulator(KV_TEST_EMULATOR);
  for (std::string word; emulator >> word;) argv.push_back(word);
  argv.push_back(KV_SDK_PROBE);
  argv.push_back(board);
  return argv;
}

// One run of the probe: fail and boards go into the environment, null where the case sets nothing,
// and board is the probe's argument.
struct EnvCase {
  const char* name;
  const char* fail;
  const char* boards;
  const char* board;
  const char* expect;  // the probe's line up to "spent="
};
// Found by GoogleTest through the argument's type, so a failing case is shown by its name.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class SimEnvironment : public testing::TestWithParam<EnvCase> {};

// The variables must be set before Run, because the probe is a new program that takes its controls
// from the environment it inherits.
TEST_P(SimEnvironment, ControlsTheCallsAndTheTrace) {
  sdktest::TempDir dir;
  const std::string tracePath = dir.Path() + "/trace.jsonl";
  sdktest::ScopedEnv root("DEVICE_ROOT", nullptr);
  sdktest::ScopedEnv trace("SIM_TRACE", tracePath.c_str());
  sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");
  sdktest::ScopedEnv fail("SIM_FAIL", GetParam().fail);
  sdktest::ScopedEnv boards("SIM_BOARDS", GetParam().boards);

  kv::RunOptions options;
  options.captureFirstLine = true;
  kv::RunResult r = kv::Run(ProbeArgv(GetParam().board), options);
  ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  const std::string line = r.firstLine;
  std::size_t at = line.find(" spent=");
  ASSERT_NE(at, std::string::npos) << line;
  EXPECT_EQ(line.substr(0, at), GetParam().expect);
  if (line.find("remote=ok") != std::string::npos) {
    // 200 ms nominal at a scale of 0.01 (qemu may be slow, never 200 ms).
    EXPECT_LT(std::strtoull(line.c_str() + at + 7, nullptr, 10), 150000u) << line;
  }

  bool sawWait = false;
  for (const std::string& l : sdktest::ReadLines(tracePath)) {
    sdktest::JsonObject o;
    ASSERT_TRUE(sdktest::ParseJsonObject(l, &o)) << l;
    if (o["call"] == "RMFremoteWaitSymbol") {
      // The trace keeps the nominal 200 ms; the scale shortens the wait, not the recorded
      // argument.
      EXPECT_EQ(o["timeout"], "200000");
      sawWait = true;
    }
    if (o["call"] == "RUACreateInstance") {
      EXPECT_EQ(o["board"], GetParam().board);
    }
  }
  // The wait must appear exactly when the remote was opened. After a failed open there is nothing
  // to wait on.
  EXPECT_EQ(sawWait, std::string(GetParam().expect).find("remote=ok") != std::string::npos);
}

// Failures are separated by commas and hit only the calls named: ChipAndThread changes rua and
// thread but leaves zone and remote ok. The name becomes part of the test's name, so it must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimEnvironment,
    testing::Values(
        EnvCase{"NothingFails", nullptr, nullptr, "0", "zone=ok rua=6 thread=ok remote=ok key=0"},
        EnvCase{"AbsentBoard", nullptr, nullptr, "1", "zone=ok rua=9 thread=ok remote=ok key=0"},
        EnvCase{"SecondBoard", nullptr, "2", "1", "zone=ok rua=6 thread=ok remote=ok key=0"},
        EnvCase{"ChipAndThread", "RUACreateInstance,RMCreateThread:upnpThread", nullptr, "0",
                "zone=ok rua=9 thread=failed remote=ok key=0"},
        EnvCase{"ZoneAndRemote", "RMCreateZone,RMFremoteOpenEx", nullptr, "0",
                "zone=failed rua=6 thread=ok remote=failed key=-1"}),
    [](const testing::TestParamInfo<EnvCase>& tp) { return std::string(tp.param.name); });

}  // namespace
