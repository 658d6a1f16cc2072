// The linkwarden program on the host: its command line, and whole runs on
// the loopback interface with the stand-ins logging only.
#include <gtest/gtest.h>

#include <string>

#include "linkwarden_harness.h"

namespace {

using Kind = kv::ExitStatus::Kind;

const char kUsage[] = "Usage: linkwarden <interface_name> [-dhcp]\n";

// The complaint about the name comes only when a name was given; without arguments the usage
// stands alone. Both go to stderr, and stdout stays empty.
TEST(LinkwardenProgramTest, BadCommandLinesGetUsageAndExitOneStartingNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, kUsage},
      {{"1234567890123456"}, std::string("Invalid interface name\n") + kUsage},
      {{""}, std::string("Invalid interface name\n") + kUsage},
      {{".."}, std::string("Invalid interface name\n") + kUsage},
      {{"a/b"}, std::string("Invalid interface name\n") + kUsage},
      {{"a b"}, std::string("Invalid interface name\n") + kUsage},
      {{"-dhcp"}, std::string("Invalid interface name\n") + kUsage},
      {{"-dhcp", "eth0"}, std::string("Invalid interface name\n") + kUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : "\"" + c.args[0] + "\"");
    LinkwardenTree tree;
    kv::RunOptions o;
    o.stdoutPath = "/lw.out";
    o.stderrPath = "/lw.err";
    // A bad command line ends at once. The limit keeps a run that entered the state loop by
    // mistake from hanging the test.
    o.timeoutMs = 30000;
    kv::RunResult r = kv::Run(tree.Argv(c.args), o);
    EXPECT_EQ(r.status.kind, Kind::Exited);
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(tree.Err(), c.err);
    EXPECT_EQ(tree.Out(), "");
    // Entering the first state starts ifconfig, so a missing log shows that the machine never
    // began.
    EXPECT_FALSE(kvtest::Exists(tree / "standin/ifconfig.log"));
  }
}

// lo is up and has an address, so the run passes through states 0, 1, 2 and 4 without help and
// then alternates between 3 and 4.
TEST(LinkwardenProgramTest, LoopbackRunsToIdleAndRemountsEveryScaledMinute) {
  LinkwardenTree tree("0.02");  // the idle minute lasts 1.2 s
  ASSERT_GT(tree.Start({"lo"}), 0);
  ASSERT_TRUE(tree.WaitOut("Entering state:  rescanning", 2)) << tree.Out();
  EXPECT_EQ(tree.Log("ifconfig"), "start [lo] [0.0.0.0]\nexit 0\n");
  EXPECT_EQ(tree.Log("samba_do_scan.sh"), "start [lo]\nexit 0\n");
  // A second start shows that the idle minute begins anew after a remount.
  EXPECT_TRUE(kvtest::WaitFor([&] { return tree.Starts("mount_history_samba.sh") >= 2; },
                              std::chrono::seconds(10)));
  EXPECT_TRUE(kvtest::Exists(tree / "tmp/upnp_trigger"));
  EXPECT_FALSE(kvtest::Exists(tree / "standin/udhcpc.log")) << "static mode";
  const std::string out = tree.Out();
  EXPECT_NE(out.find("Entering state:  notconn\n"), std::string::npos);
  EXPECT_NE(out.find("connected\nState has changed from 0 to 1\nEntering state:  noip\n"),
            std::string::npos);
  EXPECT_NE(out.find("ip retrieved=[127.0.0.1]\nState has changed from 1 to 2\n"), std::string::npos);
  // A child that just ended is reaped on the next pass; none stays a zombie.
  EXPECT_TRUE(kvtest::WaitFor([&] { return tree.Zombies() == 0; }, std::chrono::seconds(5)));
  // TERM is a normal way to end: the program exits with 0 and does not die of the signal.
  kv::ExitStatus st = tree.Stop();
  EXPECT_EQ(st.kind, Kind::Exited);
  EXPECT_EQ(st.code, 0);
}

TEST(LinkwardenProgramTest, MissingScriptGivesStatus127AndTheMachineGoesOn) {
  LinkwardenTree tree;
  std::filesystem::remove(tree / "upgrade/samba_do_scan.sh");
  ASSERT_GT(tree.Start({"lo"}), 0);
  ASSERT_TRUE(tree.WaitOut("Entering state:  idle")) << tree.Out();
  const std::string out = tree.Out();
  EXPECT_NE(out.find("run program called for /upgrade/samba_do_scan.sh\n"), std::string::npos);
  // The scan's status is only reported. Any end of the script, even 127, leads from scanning (2)
  // to idle (4).
  EXPECT_NE(out.find("exited with status 127\nState has changed from 2 to 4\n"), std::string::npos);
  EXPECT_EQ(tree.Stop().code, 0);
}

TEST(LinkwardenProgramTest, TermStopsEveryChildEvenOneThatIgnoresTerm) {
  LinkwardenTree tree;
  tree.Control("samba_do_scan.sh", "sleep=60\nignore_term=1\n");
  ASSERT_GT(tree.Start({"lo"}), 0);
  ASSERT_TRUE(kvtest::WaitFor([&] { return tree.Starts("samba_do_scan.sh") == 1; },
                              std::chrono::seconds(30)));
  // A short pause, so that TERM comes with the scan under way and not just at its first line.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  kv::ExitStatus st = tree.Stop();
  EXPECT_EQ(st.kind, Kind::Exited);
  EXPECT_EQ(st.code, 0);
  // Nominal 5 s grace, scaled.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  const std::string out = tree.Out();
  EXPECT_NE(out.find("call to terminate pid"), std::string::npos);
  EXPECT_NE(out.find("waiting for death of process..."), std::string::npos);
  // No "term" line because the script ignores the signal, and no "exit" line because the kill gave
  // it no chance to write one.
  EXPECT_EQ(tree.Log("samba_do_scan.sh"), "start [lo]\n") << "killed, never ended by itself";
  EXPECT_TRUE(kvtest::WaitFor([&] { return LinkwardenTree::Live(tree.root()) == 0; },
                              std::chrono::seconds(5)));
}

// The flags of an unknown interface cannot be read, which notconn treats like a link that is down.
TEST(LinkwardenProgramTest, UnknownInterfaceStaysNotconn) {
  LinkwardenTree tree;
  ASSERT_GT(tree.Start({"kvnosuch0", "-dhcp"}), 0);
  ASSERT_TRUE(kvtest::WaitFor([&] { return tree.Starts("ifconfig") == 1; }, std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // 30 nominal seconds of passes
  EXPECT_EQ(tree.Stop().code, 0);
  // Exactly one entry: a pass that changes nothing must not run the enter action again, or
  // ifconfig would start on every pass.
  EXPECT_EQ(tree.Entered("notconn"), 1);
  EXPECT_EQ(tree.Entered("noip"), 0);
  // The state name "notconn" does not contain this word, so the search finds only the message
  // about a link that came up.
  EXPECT_EQ(tree.Out().find("connected"), std::string::npos);
  // The DHCP client belongs to noip, so even with -dhcp it must not start here.
  EXPECT_FALSE(kvtest::Exists(tree / "standin/udhcpc.log"));
}

}  // namespace

namespace {

// While SIGCHLD is ignored, the system discards the status of ended children and waitpid fails
// with ECHILD. The program must therefore restore the default action before it starts any child.
TEST(LinkwardenProgramTest, ChildrenStayWaitableWhenSigchldCameIgnored) {
  LinkwardenTree tree;
  // A parent that ignores SIGCHLD hands that on through exec.
  std::vector<std::string> argv = tree.Argv({"lo"}, {"bash", "-c", "trap '' CHLD; exec \"$@\"", "bash"});
  kv::RunOptions o;
  o.stdoutPath = "/lw.out";
  pid_t pid = kv::Start(argv, o);
  ASSERT_GT(pid, 0);
  // The result is kept and asserted only after the program has been stopped, so a failed wait does
  // not leave it running.
  const bool idle = tree.WaitOut("Entering state:  idle");
  kv::Signal(pid, SIGTERM, false);
  EXPECT_EQ(kv::Wait(pid, 20000).code, 0);
  ASSERT_TRUE(idle) << tree.Out();
  // The scan script's own status, seen through waitpid.
  EXPECT_NE(tree.Out().find("exited with status 0\nState has changed from 2 to 4\n"), std::string::npos)
      << tree.Out();
}

}  // namespace
