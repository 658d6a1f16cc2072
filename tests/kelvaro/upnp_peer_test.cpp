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

#include "kelvaro_harness.h"
#include "minidlna_peer.h"

using namespace std::chrono_literals;

namespace {

TEST(KelvaroUpnp, FindsMiniDlnaAndLetsItGoAtTheEnd) {
  const std::string skip = kelvarotest::MiniDlnaSkipReason();
  if (!skip.empty()) GTEST_SKIP() << skip;
  DeviceTree tree;
  const std::string media = tree.Path("/tmp/served");
  ASSERT_TRUE(kelvarotest::RunQuiet({"mkdir", "-p", media}));
  ASSERT_TRUE(kelvarotest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=1", media + "/tone.mp3"}));
  kelvarotest::MiniDlnaPeer peer(tree, "kvpeer", media);
  ASSERT_TRUE(peer.ok());
  {
    KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"KV_TEST_NETNS", peer.KelvaroNamespace()}});
    EXPECT_NE(run.WaitFor("MSCP Device Added: kvpeer", 30s), std::string::npos) << run.Output();
    EXPECT_NE(run.WaitFor("server: kvpeer was ADDED", 5s), std::string::npos) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_NE(run.WaitFor("server: kvpeer was REMOVED", 30s), std::string::npos) << run.Output();
    EXPECT_NE(run.WaitFor("exiting upnp thread", 30s), std::string::npos) << run.Output();
    EXPECT_EQ(run.WaitExit(60s), 0) << run.Output();
  }
}

}  // namespace
