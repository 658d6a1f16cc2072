#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "kelvaro_harness.h"
#include "remote_writer.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;
using kelvarotest::RemoteWriter;

// One traced remote wait: its nominal time-out and its answer.
struct Wait {
  long long timeout;
  long long key;
};

long long Field(const std::string& line, const std::string& name) {
  size_t at = line.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::atoll(line.c_str() + at + name.size() + 3);
}

std::vector<Wait> RemoteWaits(const DeviceTree& tree) {
  std::vector<Wait> out;
  std::istringstream lines(tree.ReadFile("/tmp/trace.jsonl"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\"call\":\"RMFremoteWaitSymbol\"") == std::string::npos) continue;
    out.push_back({Field(line, "timeout"), Field(line, "key")});
  }
  return out;
}

// The traced waits once at least `count` have ended.
bool WaitsSeen(const DeviceTree& tree, size_t count) {
  return Eventually([&] { return RemoteWaits(tree).size() >= count; });
}

size_t AfterKey(const DeviceTree& tree, long long key) {
  std::vector<Wait> waits = RemoteWaits(tree);
  for (size_t i = 0; i < waits.size(); ++i) {
    if (waits[i].key == key) return i + 1;
  }
  return 0;
}

TEST(KelvaroRemote, KeysRepeatsStandbyAndPacing) {
  DeviceTree tree;
  const std::string fifo = tree.Path("/tmp/ir");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  KelvaroRun run(tree, {"/media/sample", "/tmp/ir"}, KelvaroRun::Input::Pipe,
                 {{"SIM_TRACE", tree.Path("/tmp/trace.jsonl")}, {"SIM_TIME_SCALE", "0.25"}});
  ASSERT_NE(run.WaitFor("remote device /tmp/ir successfully opened"), std::string::npos) << run.Output();
  size_t at = run.WaitFor("DiscType : ISO 9660");
  ASSERT_NE(at, std::string::npos);
  {
    RemoteWriter remote(fifo);
    ASSERT_TRUE(WaitsSeen(tree, 2)) << "idle: the wait grows";
    remote.Send(0x23);  // PLAY
    remote.Send(0x23);  // a repeat: dropped
    remote.Send(0);     // release
    remote.Send(0x23);  // PLAY again
    remote.Send(0x24);  // STOP
    // Three idle waits after the STOP show the pacing.
    ASSERT_TRUE(Eventually([&] { return AfterKey(tree, 0x24) != 0; }));
    ASSERT_TRUE(WaitsSeen(tree, AfterKey(tree, 0x24) + 3));
    remote.Send(10);  // POWER
    at = run.WaitFor("Standby Mode: press POWER to restart", 30s, at);
    ASSERT_NE(at, std::string::npos) << run.Output();
    // Asleep, the box swallows other keys and wakes on POWER.
    remote.Send(0x23);
    EXPECT_EQ(run.WaitFor("/upgrade/suspend.sh returned", 1s, at), std::string::npos) << run.Output();
    remote.Send(10);
    ASSERT_NE(run.WaitFor("Just killed the old player", 30s, at), std::string::npos);
  }  // the writer leaves: kelvaro waits for the next one without spinning
  std::this_thread::sleep_for(500ms);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0) << run.Output();

  std::vector<Wait> waits = RemoteWaits(tree);
  std::vector<long long> keys;
  for (const auto& w : waits) {
    if (w.key > 0) keys.push_back(w.key);
  }
  EXPECT_EQ(keys, (std::vector<long long>{0x23, 0x23, 0x24, 10}));
  ASSERT_GE(waits.size(), 4u);
  // With the file player made on the first pass: 200 ms, then 400 ms idle.
  EXPECT_EQ(waits[0].timeout, 200000);
  EXPECT_EQ(waits[1].timeout, 400000);
  // After each key: 100 ms, then doubling up to 400 ms.
  for (size_t i = 0; i + 3 < waits.size(); ++i) {
    if (waits[i].key != 0x24) continue;
    EXPECT_EQ(waits[i + 1].timeout, 100000);
    EXPECT_EQ(waits[i + 2].timeout, 200000);
    EXPECT_EQ(waits[i + 3].timeout, 400000);
  }
  // Between the writer leaving and the stop the loop waits, not spins.
  EXPECT_LT(waits.size(), 200u);
}

}  // namespace
