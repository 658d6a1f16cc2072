// linkwarden against real DHCP: two network namespaces joined by a veth
// pair, dnsmasq in the server one, the daemon in the client one. Addresses
// of 198.18.0.0/15 only; everything is removed afterwards. Needs root and
// "ip netns".
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>

#include "linkwarden_harness.h"

namespace {

using Kind = kv::ExitStatus::Kind;
using std::chrono::seconds;

// A first line of output from a short command.
std::string FirstLine(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLimit = 1024;
  o.timeoutMs = 10000;
  // The exit status is not passed on; callers judge by the line alone, and an empty one means
  // nothing was found.
  return kv::Run(argv, o).firstLine;
}

// Success is the exit status alone; the output is discarded so that expected failures, such as a
// missing ip netns, do not clutter the test log.
bool Ok(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.timeoutMs = 10000;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run(argv, o).status.Ok();
}

// Owns both namespaces and the veth pair between them. The client end belongs to the daemon under
// test, the server end to dnsmasq and to the link switch in PeerUp.
class NetnsPair {
 public:
  NetnsPair() {
    static std::atomic<int> counter{0};
    // Linux allows 15 characters in an interface name, so the pid is cut to five digits. Pid
    // 1234567 with counter 0 gives "34567x0" and the client interface "lw34567x0c", 10 characters.
    // The counter keeps several pairs in one process apart.
    const std::string id = std::to_string(getpid() % 100000) + "x" + std::to_string(counter++);
    server_ = "kvlw-" + id + "-srv";
    client_ = "kvlw-" + id + "-cli";
    serverIf_ = "lw" + id + "s";
    clientIf_ = "lw" + id + "c";
  }
  ~NetnsPair() { Remove(); }
  NetnsPair(const NetnsPair&) = delete;
  NetnsPair& operator=(const NetnsPair&) = delete;

  bool Create() {
    if (!Ok({"ip", "netns", "add", server_})) return false;
    // Set as soon as the first namespace exists, so Remove also cleans up when a later step of the
    // chain fails and the rest is not run.
    made_ = true;
    return Ok({"ip", "netns", "add", client_}) &&
           Ok({"ip", "link", "add", clientIf_, "netns", client_, "type", "veth", "peer", "name",
               serverIf_, "netns", server_}) &&
           Ok({"ip", "-n", server_, "addr", "add", "198.18.0.1/24", "dev", serverIf_}) &&
           Ok({"ip", "-n", server_, "link", "set", "lo", "up"}) &&
           Ok({"ip", "-n", client_, "link", "set", "lo", "up"}) &&
           Ok({"ip", "-n", client_, "link", "set", clientIf_, "up"}) &&
           PeerUp(true);
  }

  bool AddClientAddress(const std::string& cidr) {
    return Ok({"ip", "-n", client_, "addr", "add", cidr, "dev", clientIf_});
  }

  // Taking the server's end down removes the carrier from the client's end, which itself stays set
  // to up. To the daemon this looks like a pulled cable.
  bool PeerUp(bool up) { return Ok({"ip", "-n", server_, "link", "set", serverIf_, up ? "up" : "down"}); }

  // The client's IPv4 address ("" when none).
  std::string ClientAddress() const {
    std::string line = FirstLine({"ip", "-n", client_, "-4", "-o", "addr", "show", "dev", clientIf_});
    std::smatch m;
    static const std::regex inet("inet ([0-9.]+)/");
    return std::regex_search(line, m, inet) ? m[1].str() : "";
  }
  std::string DefaultRoute() const { return FirstLine({"ip", "-n", client_, "route", "show", "default"}); }

  std::vector<std::string> InClient() const { return {"ip", "netns", "exec", client_}; }
  std::vector<std::string> InServer() const { return {"ip", "netns", "exec", server_}; }
  const std::string& clientIf() const { return clientIf_; }
  const std::string& serverIf() const { return serverIf_; }

  // Ends what still runs inside the namespaces (all of it started by this
  // test), then deletes them with their interfaces.
  void Remove() {
    // Makes a second call harmless: TearDown removes the pair, and the destructor calls this
    // again.
    if (!made_) return;
    for (const std::string& ns : {client_, server_}) {
      // Only the first pid is read per round, so each round kills one process, and the pause lets
      // it vanish before the next listing. The limit of 20 rounds keeps a process that will not go
      // from hanging the test.
      for (int round = 0; round < 20; ++round) {
        std::string pid = FirstLine({"ip", "netns", "pids", ns});
        if (pid.empty()) break;
        kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Ok({"ip", "netns", "del", ns});
    }
    made_ = false;
  }

 private:
  std::string server_, client_, serverIf_, clientIf_;
  bool made_ = false;
};

class NetnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    // TearDown still runs after a skip, so a half-made pair is removed there.
    if (!pair_.Create()) GTEST_SKIP() << "ip netns is not available here";
  }
  void TearDown() override {
    // The daemon goes first so it can stop its own DHCP client while the namespace still exists;
    // dnsmasq follows, and the namespaces go once their users have ended.
    tree_.Stop();
    if (dnsmasq_ > 0) kv::Stop(dnsmasq_, 2000, 5000);
    pair_.Remove();
  }

  void StartDnsmasq() {
    std::vector<std::string> argv = pair_.InServer();
    // Port 0 turns DNS off and leaves DHCP only. The empty configuration file keeps the host's
    // settings out, and the lease and pid files stay in the tree. With --no-daemon the process
    // stays in the foreground, so the pid from kv::Start is the one TearDown stops.
    const std::vector<std::string> args = {
        "dnsmasq", "--no-daemon", "--port=0", "--bind-interfaces",
        "--interface=" + pair_.serverIf(), "--except-interface=lo", "--conf-file=/dev/null",
        "--dhcp-range=198.18.0.100,198.18.0.150,255.255.255.0,2m",
        "--dhcp-option=option:router,198.18.0.1", "--dhcp-option=option:dns-server,198.18.0.1",
        "--dhcp-leasefile=" + (tree_ / "dnsmasq.leases"), "--pid-file=" + (tree_ / "dnsmasq.pid"),
        "--dhcp-authoritative", "--no-ping", "--user=root", "--log-dhcp", "--log-facility=-"};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::RunOptions o;
    o.stdoutPath = "/dnsmasq.log";
    o.stderrToStdout = true;
    dnsmasq_ = kv::Start(argv, o);
    ASSERT_GT(dnsmasq_, 0);
  }

  pid_t StartDaemon(std::vector<std::string> args) {
    return tree_.Start(args, pair_.InClient());
  }

  // Processes of this test's DHCP client (busybox udhcpc for our interface).
  int Clients() const {
    int n = 0;
    for (const auto& p : kvtest::Processes()) {
      // Zombies do not count, so a killed client is gone even before it is reaped. The blanks
      // around the interface name stop a longer name from matching, and rely on another argument
      // following it, as "-A 3" does.
      if (p.state != 'Z' && p.cmdline.find("udhcpc") != std::string::npos &&
          p.cmdline.find(" " + pair_.clientIf() + " ") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }

  bool InRange(const std::string& ip) {
    std::smatch m;
    static const std::regex lease("198\\.18\\.0\\.([0-9]+)");
    if (!std::regex_match(ip, m, lease)) return false;
    const int host = std::stoi(m[1].str());
    return host >= 100 && host <= 150;
  }

  NetnsPair pair_;
  LinkwardenTree tree_;
  pid_t dnsmasq_ = -1;
};

TEST_F(NetnsTest, DhcpLeaseSurvivesLinkLossAndRecovery) {
  tree_.Control("ifconfig", "mode=real\n");
  tree_.Control("udhcpc", "mode=real\n");
  StartDnsmasq();
  const std::string ifname = pair_.clientIf();
  ASSERT_GT(StartDaemon({ifname, "-dhcp"}), 0);
  ASSERT_TRUE(tree_.WaitOut("Entering state:  idle", 1, seconds(60))) << tree_.Out()
                                                                     << kvtest::ReadFile(tree_ / "dnsmasq.log");
  const std::string out = tree_.Out();
  const std::size_t n = out.find("Entering state:  notconn"), q = out.find("Entering state:  noip"),
                    s = out.find("Entering state:  scanning"), i = out.find("Entering state:  idle");
  // A state that was not found gives npos, the largest value, and breaks the chain. The last one,
  // idle, is certain to be there because of the wait above.
  EXPECT_TRUE(n < q && q < s && s < i) << out;
  const std::string ip = pair_.ClientAddress();
  EXPECT_TRUE(InRange(ip)) << ip;
  EXPECT_NE(out.find("ip retrieved=[" + ip + "]"), std::string::npos);
  EXPECT_NE(pair_.DefaultRoute().find("default via 198.18.0.1"), std::string::npos);
  EXPECT_EQ(kvtest::ReadFile(tree_ / "etc/resolv.conf"), "nameserver 198.18.0.1\n");
  EXPECT_TRUE(kvtest::Exists(tree_ / "tmp/upnp_trigger"));
  EXPECT_EQ(tree_.Log("samba_do_scan.sh"), "start [" + ifname + "]\nexit 0\n");
  // Position 0 ties the match to the very first line of the log, so this is the first start with
  // its leading arguments.
  EXPECT_EQ(tree_.Log("udhcpc").find("start [-f] [-i] [" + ifname + "] [-A] [3]\n"), 0u);
  EXPECT_EQ(Clients(), 1);

  // The scaled idle minute (3 s): the shares are remounted again and again.
  ASSERT_TRUE(tree_.WaitOut("Entering state:  rescanning", 2, seconds(30)));
  EXPECT_TRUE(kvtest::WaitFor([&] { return tree_.Starts("mount_history_samba.sh") >= 2; }, seconds(10)));

  // Link loss: the client goes and the address is cleared.
  ASSERT_TRUE(pair_.PeerUp(false));
  // Counts cover the whole output: the first notconn came at startup, the second is this link
  // loss.
  ASSERT_TRUE(tree_.WaitOut("Entering state:  notconn", 2, seconds(30))) << tree_.Out();
  EXPECT_TRUE(kvtest::WaitFor([&] { return Clients() == 0; }, seconds(10)));
  EXPECT_TRUE(kvtest::WaitFor([&] { return pair_.ClientAddress().empty(); }, seconds(10)))
      << pair_.ClientAddress();
  // kelvaro takes the trigger away; the next address brings it back.
  std::filesystem::remove(tree_ / "tmp/upnp_trigger");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The single entry is the one from startup. The pause gives the daemon time to make a wrong move
  // before the count is read.
  EXPECT_EQ(tree_.Entered("noip"), 1) << "no address without a link";

  ASSERT_TRUE(pair_.PeerUp(true));
  ASSERT_TRUE(kvtest::WaitFor([&] { return tree_.Starts("samba_do_scan.sh") == 2; }, seconds(60)))
      << tree_.Out();
  EXPECT_TRUE(kvtest::Exists(tree_ / "tmp/upnp_trigger"));
  EXPECT_TRUE(InRange(pair_.ClientAddress()));
  // One client for the first connection and one for the recovery.
  EXPECT_EQ(tree_.Starts("udhcpc"), 2);

  // More flaps; every child of the daemon is reaped.
  for (int flap = 3; flap <= 4; ++flap) {
    // The flap number is also the expected total: notconn was entered and the scan started twice
    // before the loop, so the first flap here brings both to 3.
    SCOPED_TRACE(flap);
    ASSERT_TRUE(pair_.PeerUp(false));
    ASSERT_TRUE(tree_.WaitOut("Entering state:  notconn", flap, seconds(30)));
    ASSERT_TRUE(pair_.PeerUp(true));
    ASSERT_TRUE(kvtest::WaitFor([&] { return tree_.Starts("samba_do_scan.sh") == flap; }, seconds(60)))
        << tree_.Out();
  }
  // Compares the latest entries because idle already appears earlier in the output, so its mere
  // presence would not show that the last scan has finished.
  ASSERT_TRUE(kvtest::WaitFor([&] { return tree_.Out().rfind("Entering state:  idle") >
                                           tree_.Out().rfind("Entering state:  scanning"); },
                              seconds(30)));
  // A child that just ended is reaped on the next pass; none stays a zombie.
  EXPECT_TRUE(kvtest::WaitFor([&] { return tree_.Zombies() == 0; }, seconds(5)));
  // The clients of the earlier connections must have ended, not piled up beside the new one.
  EXPECT_EQ(Clients(), 1);
  EXPECT_EQ(tree_.Out().find("Terminate process failed"), std::string::npos);

  // SIGTERM: the daemon stops its client and leaves nothing behind.
  kv::ExitStatus st = tree_.Stop();
  // A normal exit with code 0 shows that SIGTERM led to an orderly shutdown; Stop resorts to a
  // harder stop only after 20 seconds.
  EXPECT_EQ(st.kind, Kind::Exited);
  EXPECT_EQ(st.code, 0);
  EXPECT_TRUE(kvtest::WaitFor([&] { return Clients() == 0; }, seconds(5)));
  // Processes are found by the tree's path in their command line. dnsmasq carries it in its lease
  // and pid file options, which accounts for the 1.
  EXPECT_EQ(LinkwardenTree::Live(tree_.root() + "/"), 1) << "only dnsmasq is left";
}

TEST_F(NetnsTest, AlreadyAddressedInterfaceStartsNoClientAndScansAtOnce) {
  // The address clear only logs here, so the address stays.
  ASSERT_TRUE(pair_.AddClientAddress("198.18.0.5/24"));
  ASSERT_GT(StartDaemon({pair_.clientIf(), "-dhcp"}), 0);
  ASSERT_TRUE(tree_.WaitOut("Entering state:  idle", 1, seconds(30))) << tree_.Out();
  const std::string out = tree_.Out();
  // The two lines must be adjacent: the address is found right on entering noip, with nothing
  // started in between.
  EXPECT_NE(out.find("Entering state:  noip\nresult IP=198.18.0.5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ip retrieved=[198.18.0.5]\nState has changed from 1 to 2\n"), std::string::npos);
  EXPECT_FALSE(kvtest::Exists(tree_ / "standin/udhcpc.log"));
  EXPECT_TRUE(kvtest::Exists(tree_ / "tmp/upnp_trigger"));
  EXPECT_EQ(tree_.Stop().code, 0);
}

TEST_F(NetnsTest, StaticModeRunsTheStaticScript) {
  tree_.Control("ifconfig", "mode=real\n");
  tree_.Control("setup_static_ip.sh", "address=198.18.0.20/24\n");
  // Leaving out "-dhcp" is what selects static mode.
  ASSERT_GT(StartDaemon({pair_.clientIf()}), 0);
  ASSERT_TRUE(tree_.WaitOut("Entering state:  idle", 1, seconds(30))) << tree_.Out();
  EXPECT_EQ(pair_.ClientAddress(), "198.18.0.20");
  EXPECT_EQ(tree_.Log("setup_static_ip.sh"), "start [" + pair_.clientIf() + "]\nexit 0\n");
  EXPECT_NE(tree_.Out().find("Static IP configuration finished!\nexited with status 0\n"),
            std::string::npos);
  EXPECT_FALSE(kvtest::Exists(tree_ / "standin/udhcpc.log"));
  EXPECT_EQ(tree_.Stop().code, 0);
}

TEST_F(NetnsTest, WithoutADhcpServerTheDaemonWaitsInNoip) {
  tree_.Control("ifconfig", "mode=real\n");
  tree_.Control("udhcpc", "mode=real\n");
  ASSERT_GT(StartDaemon({pair_.clientIf(), "-dhcp"}), 0);
  ASSERT_TRUE(tree_.WaitOut("Entering state:  noip", 1, seconds(30)));
  std::this_thread::sleep_for(seconds(5));  // longer than the client's first round
  // Checks for something that must not happen mean little until time has passed, hence the sleep
  // before them.
  EXPECT_EQ(tree_.Entered("scanning"), 0);
  EXPECT_EQ(tree_.Out().find("DHCP client is dead!"), std::string::npos) << "the client keeps trying";
  EXPECT_EQ(Clients(), 1);
  EXPECT_EQ(pair_.ClientAddress(), "");
  EXPECT_EQ(tree_.Stop().code, 0);
  EXPECT_TRUE(kvtest::WaitFor([&] { return Clients() == 0; }, seconds(5)));
}

TEST_F(NetnsTest, UnknownInterfaceStaysNotconn) {
  ASSERT_GT(StartDaemon({"nosuch0", "-dhcp"}), 0);
  // The ifconfig start shows that the daemon has got as far as acting on notconn; the extra second
  // then leaves room for a wrong transition.
  ASSERT_TRUE(kvtest::WaitFor([&] { return tree_.Starts("ifconfig") == 1; }, seconds(30)));
  std::this_thread::sleep_for(seconds(1));
  EXPECT_EQ(tree_.Stop().code, 0);
  // Exactly one entry: the daemon remains in the state and does not enter it again on each pass.
  EXPECT_EQ(tree_.Entered("notconn"), 1);
  EXPECT_EQ(tree_.Entered("noip"), 0);
}

TEST_F(NetnsTest, WirelessInterfaceRunsPhaseOneOnEveryNotconnEntry) {
  // The daemon looks for this directory under the tree, so creating it makes a plain veth
  // interface count as wireless.
  std::filesystem::create_directories(tree_ / ("sys/class/net/" + pair_.clientIf() + "/wireless"));
  // ifconfig is left in its logging mode here, so the address outlasts each link loss and every
  // recovery can reach scanning without a DHCP client or a static address from the script.
  ASSERT_TRUE(pair_.AddClientAddress("198.18.0.6/24"));
  ASSERT_GT(StartDaemon({pair_.clientIf()}), 0);
  ASSERT_TRUE(tree_.WaitOut("Entering state:  idle", 1, seconds(30))) << tree_.Out();
  // Starts at 2 because startup already made the first entry into both states; each round adds one
  // to each.
  for (int entry = 2; entry <= 3; ++entry) {
    ASSERT_TRUE(pair_.PeerUp(false));
    ASSERT_TRUE(tree_.WaitOut("Entering state:  notconn", entry, seconds(30)));
    ASSERT_TRUE(pair_.PeerUp(true));
    ASSERT_TRUE(tree_.WaitOut("Entering state:  scanning", entry, seconds(30))) << tree_.Out();
  }
  // One run at startup and one for each of the two link losses.
  EXPECT_EQ(tree_.Starts("wireless_p1.sh"), 3);
  EXPECT_EQ(tree_.Log("wireless_p1.sh").find("start [" + pair_.clientIf() + "]\n"), 0u);
  EXPECT_EQ(kvtest::CountLines(tree_.Out(), "Interface is wireless, starting wireless phase 1..."), 3);
  EXPECT_EQ(tree_.Out().find("Terminate process failed"), std::string::npos);
  EXPECT_EQ(tree_.Stop().code, 0);
}

}  // namespace
