// The SSDP client in a namespace with two links: one M-SEARCH per local
// address per search, new sockets for each search, the 60 s search, a
// forced one, answers read back, and no search while no address is up.
// The stack's tick is the test's own, so the 60 s rule is checked against
// the clock the module reads, whatever the load on the machine.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chain_runner.h"
#include "common/time_scale.h"
#include "peer_support.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/ssdp_client.h"

namespace {

using namespace std::chrono_literals;
using upnp_test::ChainRunner;
using upnp_test::NetnsLab;
using upnp_test::WaitFor;

const bool kScaled = [] {
  setenv("SIM_TIME_SCALE", "0.01", 1);
  kv::ReloadTimeScale();
  return true;
}();

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";
const std::string kSearch =
    "M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
    "HOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n\r\n";

struct Datagram {
  std::string from;
  unsigned short port;
  std::string data;
  std::chrono::steady_clock::time_point at;
};

bool Enter(const std::string& ns) {
  int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

// Listens on 1900 in a namespace and answers each M-SEARCH like a server.
class Listener {
 public:
  Listener(const std::string& ns, const std::string& address, bool answer)
      : thread_([this, ns, address, answer] { Run(ns, address, answer); }) {}
  ~Listener() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Datagram> Seen() {
    std::lock_guard<std::mutex> l(lock_);
    return seen_;
  }
  bool ready() const { return ready_.load(); }

 private:
  void Run(const std::string& ns, const std::string& address, bool answer) {
    if (!Enter(ns)) return;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(1900);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    ip_mreq mreq{};
    inet_pton(AF_INET, "239.255.255.250", &mreq.imr_multiaddr);
    inet_pton(AF_INET, address.c_str(), &mreq.imr_interface);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq));
    ready_ = true;
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[8192];
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      Datagram d{inet_ntoa(from.sin_addr), ntohs(from.sin_port),
                 std::string(buf, static_cast<std::size_t>(n)), std::chrono::steady_clock::now()};
      if (d.data.rfind("M-SEARCH", 0) != 0) continue;
      {
        std::lock_guard<std::mutex> l(lock_);
        seen_.push_back(d);
      }
      if (answer) {
        std::string reply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nLOCATION: http://" +
                            address + ":8200/rootDesc.xml\r\nST: " + kType +
                            "\r\nUSN: uuid:server-" + address + "::" + kType + "\r\n\r\n";
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    }
    close(fd);
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::mutex lock_;
  std::vector<Datagram> seen_;
  std::thread thread_;
};

// The stack's millisecond tick, moved by the test only.
constexpr std::uint32_t kStart = 5000000;
std::atomic<std::uint32_t> g_tick{kStart};
std::uint32_t TestTick() { return g_tick.load(); }

// Keeps the select wait short, as the control point's timers do, so a
// search that falls due is made soon; counts the loop's passes.
struct ShortWait {
  ILibChainModule hooks;
};
std::atomic<unsigned> g_passes{0};
void ShortWaitPre(void*, fd_set*, fd_set*, fd_set*, int* blockTime) {
  ++g_passes;
  if (*blockTime > 50) *blockTime = 50;
}

// Waits until the loop has made a whole pass, post-select hooks included,
// that began after the call.
bool WholePass() {
  const unsigned seen = g_passes.load();
  return WaitFor([&] { return g_passes.load() >= seen + 2; });
}

struct Report {
  std::string udn, location;
  int kind;
};

void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int,
              int kind, void* user) {
  if (alive)
    static_cast<std::vector<Report>*>(user)->push_back({udn, location ? location : "", kind});
}

class SsdpSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    if (!upnp_test::HavePrograms({"ip", "sysctl"})) GTEST_SKIP() << "needs iproute2";
    if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
    g_tick = kStart;
    ILibLifeTime_TickSource = TestTick;  // before the chain thread starts
    lab = std::make_unique<NetnsLab>();
    client = lab->Add("client");
    a = lab->Add("a");
    b = lab->Add("b");
    ASSERT_TRUE(lab->ok());
    ASSERT_TRUE(lab->Link(client, "198.18.1.2/24", a, "198.18.1.1/24"));
    ASSERT_TRUE(lab->Link(client, "198.18.2.2/24", b, "198.18.2.1/24"));
    la = std::make_unique<Listener>(a, "198.18.1.1", true);
    lb = std::make_unique<Listener>(b, "198.18.2.1", false);
    ASSERT_TRUE(WaitFor([&] { return la->ready() && lb->ready(); }));
  }
  void Start() {
    runner = std::make_unique<ChainRunner>(
        [&](ILibChain* chain) {
          auto* w = static_cast<ShortWait*>(std::calloc(1, sizeof(ShortWait)));
          w->hooks.PreSelect = ShortWaitPre;
          ILibAddToChain(chain, w);
          module = ILibCreateSSDPClientModule(chain, kType, static_cast<int>(sizeof(kType) - 1),
                                              OnReport, &reports);
        },
        client);
    ASSERT_TRUE(runner->ok());
  }
  void TearDown() override {
    runner.reset();
    ILibLifeTime_TickSource = nullptr;  // the chain thread has ended
    la.reset();
    lb.reset();
    lab.reset();
  }
  // Each search sends one datagram to each link.
  bool Searches(std::size_t n) { return la->Seen().size() >= n && lb->Seen().size() >= n; }
  // Searches, each a set of datagrams from one source port.
  std::map<unsigned short, std::vector<Datagram>> Rounds() {
    std::map<unsigned short, std::vector<Datagram>> out;
    for (const auto& d : la->Seen()) out[d.port].push_back(d);
    for (const auto& d : lb->Seen()) out[d.port].push_back(d);
    return out;
  }

  std::unique_ptr<NetnsLab> lab;
  std::string client, a, b;
  std::unique_ptr<Listener> la, lb;
  std::unique_ptr<ChainRunner> runner;
  ILibSSDPClientModule* module = nullptr;
  std::vector<Report> reports;
};

TEST_F(SsdpSearch, OneSearchPerLocalAddressAndNewSocketsEachTime) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return Searches(2); }));
  UPNP_FORCE_REQUEST_SSDP.store(1);
  ILibForceUnBlockChain(runner->chain());
  ASSERT_TRUE(WaitFor([&] { return Searches(3); }));
  auto rounds = Rounds();
  ASSERT_EQ(rounds.size(), 3u) << "creation, the poller's first request, the forced one";
  for (const auto& r : rounds) {
    ASSERT_EQ(r.second.size(), 2u) << "one per address";
    std::vector<std::string> from;
    for (const auto& d : r.second) {
      EXPECT_EQ(d.data, kSearch);
      EXPECT_EQ(d.data.size(), 127u);
      from.push_back(d.from);
    }
    std::sort(from.begin(), from.end());
    EXPECT_EQ(from, (std::vector<std::string>{"198.18.1.2", "198.18.2.2"}));
  }
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
  runner->Locked([&] {
    EXPECT_EQ(reports[0].udn, "server-198.18.1.1");
    EXPECT_EQ(reports[0].location, "http://198.18.1.1:8200/rootDesc.xml");
    EXPECT_EQ(reports[0].kind, 1);
  });
}

TEST_F(SsdpSearch, SearchesAgainAfterSixtySeconds) {
  Start();
  // Creation and the poller's first request, both at the start tick.
  ASSERT_TRUE(WaitFor([&] { return Searches(2); }));
  ASSERT_TRUE(WholePass());
  ASSERT_TRUE(Searches(2) && !Searches(3));

  g_tick = kStart + 60000;
  ASSERT_TRUE(WholePass());
  EXPECT_FALSE(Searches(3)) << "60 s to the millisecond is not yet more than 60 s";

  g_tick = kStart + 60001;
  ASSERT_TRUE(WaitFor([&] { return Searches(3); }));
  ASSERT_TRUE(WholePass());
  EXPECT_FALSE(Searches(4)) << "one search per interval";

  g_tick = kStart + 60001 + 59000;
  ASSERT_TRUE(WholePass());
  EXPECT_FALSE(Searches(4)) << "the interval counts from the last search";

  g_tick = kStart - 1;  // the clock set back by more than 60 s
  ASSERT_TRUE(WaitFor([&] { return Searches(4); }));
  EXPECT_EQ(Rounds().size(), 4u) << "new sockets for each search";
}

TEST_F(SsdpSearch, NoAddressNoSearchAndNoExit) {
  Start();
  ASSERT_TRUE(WaitFor([&] { return Searches(2); }));
  ASSERT_TRUE(lab->SetLinks(client, false));
  std::size_t before = la->Seen().size() + lb->Seen().size();
  UPNP_FORCE_REQUEST_SSDP.store(1);
  ILibForceUnBlockChain(runner->chain());
  ASSERT_TRUE(WholePass());
  EXPECT_EQ(la->Seen().size() + lb->Seen().size(), before);
  ASSERT_TRUE(lab->SetLinks(client, true));
  ASSERT_TRUE(lab->SetLinks(a, true));
  ASSERT_TRUE(lab->SetLinks(b, true));
  // Forced again until the links have settled and the addresses are read.
  bool searched = false;
  for (int i = 0; i < 50 && !searched; ++i) {
    UPNP_FORCE_REQUEST_SSDP.store(1);
    ILibForceUnBlockChain(runner->chain());
    searched = WaitFor([&] { return la->Seen().size() + lb->Seen().size() >= before + 2; }, 200);
  }
  EXPECT_TRUE(searched) << "the addresses that came back take part";
}

}  // namespace
