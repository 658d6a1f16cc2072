// kelvaro beside a real media server: minidlna in a namespace of its own,
// kelvaro in another, linked by a veth pair. The UPnP thread finds the
// server, and a SIGTERM removes it before a clean exit.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../support/netns_lab.h"
#include "common/process_runner.h"
#include "kelvaro_harness.h"

using namespace std::chrono_literals;

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string d = dirs.substr(start, colon - start);
    if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

bool RunQuiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  o.timeoutMs = 60000;
  return kv::Run(argv, o).status.Ok();
}

TEST(KelvaroUpnp, FindsMiniDlnaAndLetsItGoAtTheEnd) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  if (std::string(KV_EMULATOR_PREFIX).size() > 0) {
    GTEST_SKIP() << "under qemu-user IP_MULTICAST_IF is not emulated, so no M-SEARCH can be sent";
  }
  for (const char* p : {"ip", "ffmpeg", "minidlnad"}) {
    if (!OnPath(p)) GTEST_SKIP() << p << " missing";
  }
  DeviceTree tree;
  kv_test::NetnsLab lab;
  std::string kv = lab.Add("kv");
  std::string md = lab.Add("md");
  ASSERT_TRUE(lab.ok());
  ASSERT_TRUE(lab.Link(kv, "198.18.5.2/24", md, "198.18.5.1/24"));
  const std::string media = tree.Path("/tmp/served");
  ASSERT_TRUE(RunQuiet({"mkdir", "-p", media, tree.Path("/tmp/mddb")}));
  ASSERT_TRUE(RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=1", media + "/tone.mp3"}));
  const std::string conf = tree.Path("/tmp/minidlna.conf");
  {
    std::ofstream f(conf);
    f << "media_dir=" << media << "\ndb_dir=" << tree.Path("/tmp/mddb") << "\nlog_dir="
      << tree.Path("/tmp/mddb") << "\nport=8200\nnetwork_interface=" << lab.DeviceIn(md)
      << "\nfriendly_name=kvpeer\ninotify=no\n";
  }
  kv::RunOptions po;
  po.stdoutPath = tree.Path("/tmp/minidlna.out");
  po.stderrToStdout = true;
  pid_t server = kv::Start(lab.In(md, {"timeout", "120", "minidlnad", "-d", "-f", conf, "-P",
                                       tree.Path("/tmp/minidlna.pid")}),
                           po);
  ASSERT_GT(server, 0);
  {
    KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"KV_TEST_NETNS", kv}});
    EXPECT_NE(run.WaitFor("MSCP Device Added: kvpeer", 30s), std::string::npos) << run.Output();
    EXPECT_NE(run.WaitFor("server: kvpeer was ADDED", 5s), std::string::npos) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_NE(run.WaitFor("server: kvpeer was REMOVED", 30s), std::string::npos) << run.Output();
    EXPECT_NE(run.WaitFor("exiting upnp thread", 30s), std::string::npos) << run.Output();
    EXPECT_EQ(run.WaitExit(60s), 0) << run.Output();
  }
  kv::Stop(server, 3000, 5000);
}

}  // namespace
