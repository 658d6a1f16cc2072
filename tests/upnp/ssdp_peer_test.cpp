// The SSDP client against a python sender in a namespace: spoofed and
// malformed answers, a flood that must not stall the loop or upnp_mutex,
// and many locations fetched over the web client with bounded objects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chain_runner.h"
#include "peer_support.h"
#include "reception_rig.h"
#include "test_support.h"
#include "upnp/ilib_lifetime.h"
#include "upnp/ilib_uri.h"
#include "upnp/ssdp_client.h"
#include "upnp/upnp_mutex.h"
#include "upnp/web_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using upnp_test::ChainRunner;
using upnp_test::NetnsLab;
using upnp_test::Peer;
using upnp_test::TempDir;
using upnp_test::WaitFor;

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";

struct Report {
  std::string udn, location;
  int maxAge;
};

struct Fixture;
// Declared ahead because StartChain() passes it on, while its body needs the complete SsdpPeer.
void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int maxAge,
              int kind, void* user);

class SsdpPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    if (!upnp_test::HavePrograms({"ip", "sysctl", "python3", "timeout"})) {
      GTEST_SKIP() << "needs iproute2 and python3";
    }
    if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
    lab = std::make_unique<NetnsLab>();
    client = lab->Add("client");
    srv = lab->Add("srv");
    ASSERT_TRUE(lab->ok());
    ASSERT_TRUE(lab->Link(client, "198.18.1.2/24", srv, "198.18.1.1/24"));
  }
  void TearDown() override {
    // The chain goes first: its callback holds a pointer to this fixture and appends to reports
    // and fetches. The namespaces go last, after both of their users. After a skip in SetUp() the
    // pointers are still null and the resets do nothing.
    runner.reset();
    sender.reset();
    lab.reset();
  }
  void StartSender(const std::string& mode, int count) {
    std::string ready = dir.File("ready");
    sender = std::make_unique<Peer>(
        lab->In(srv, {"python3", upnp_test::PeerScript("ssdp_peer.py"), "--address", "198.18.1.1",
                      "--mode", mode, "--count", std::to_string(count), "--ready", ready}),
        dir.File("ssdp_peer.log"), 120);
    // Waits up to 400 times 25 ms, 10 s in all, for the script to write something into the ready
    // file; a file that exists but is still empty does not count.
    for (int i = 0; i < 400 && upnp_test::ReadFile(ready).empty(); ++i)
      std::this_thread::sleep_for(25ms);
    ASSERT_FALSE(upnp_test::ReadFile(ready).empty())
        << upnp_test::ReadFile(dir.File("ssdp_peer.log"));
  }
  void StartChain() {
    runner = std::make_unique<ChainRunner>(
        [&](ILibChain* chain) {
          timers = ILibCreateLifeTime(chain);
          // sizeof counts the terminating zero, hence the minus one. The fixture travels as the
          // user pointer, which OnReport() casts back to SsdpPeer.
          ssdp = ILibCreateSSDPClientModule(chain, kType, static_cast<int>(sizeof(kType) - 1),
                                            OnReport, this);
          web = ILibCreateWebClient(5, chain);
        },
        client);
    ASSERT_TRUE(runner->ok());
  }

 public:
  TempDir dir;
  std::unique_ptr<NetnsLab> lab;
  std::string client, srv;
  std::unique_ptr<Peer> sender;
  std::unique_ptr<ChainRunner> runner;
  LifeTimeModule* timers = nullptr;
  ILibSSDPClientModule* ssdp = nullptr;
  ILibWebClientModule* web = nullptr;
  std::vector<Report> reports;
  // Set before StartChain(), because the callback may read it as soon as the chain runs.
  bool fetchLocations = false;
  // Held by pointer so that each log keeps its address when the vector grows: the web client is
  // given the raw pointer along with the request.
  std::vector<std::unique_ptr<upnp_test::ResponseLog>> fetches;
};

void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int maxAge,
              int, void* user) {
  auto* t = static_cast<SsdpPeer*>(user);
  if (!alive) return;
  t->reports.push_back({udn, location ? location : "", maxAge});
  if (!t->fetchLocations || !location) return;
  // As the control point does: fetch the description from the callback.
  char* host = nullptr;
  char* path = nullptr;
  unsigned short port = 0;
  // host and path come back as heap strings that are freed below, once head has its own copy of
  // both.
  ILibParseUri(location, &host, &port, &path);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  inet_pton(AF_INET, host, &to.sin_addr);
  to.sin_port = htons(port);
  std::string head = std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
  std::free(host);
  std::free(path);
  // The buffer has no terminating zero, so its length goes with it. Unlike host and path, it is
  // not freed here.
  char* h = static_cast<char*>(std::malloc(head.size()));
  std::memcpy(h, head.data(), head.size());
  t->fetches.push_back(std::make_unique<upnp_test::ResponseLog>());
  ILibWebClient_PipelineRequestEx(t->web, &to, h, static_cast<int>(head.size()), 0, nullptr, 0, 0,
                                  upnp_test::RecordResponse, t->fetches.back().get(), nullptr);
}

TEST_F(SsdpPeer, SpoofedAndMalformedAnswersAreNotReported) {
  StartSender("rows", 0);
  StartChain();
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }, 10000));
  std::this_thread::sleep_for(300ms);  // the rows all came before the control one
  runner->Locked([&] {
    // A set, so repeated reports of one device count once, while a spoofed name would show up as
    // an extra element.
    std::set<std::string> udns;
    for (const auto& r : reports) udns.insert(r.udn);
    EXPECT_EQ(udns, (std::set<std::string>{"bare", "control", "root"}))
        << "the good answers, whatever their search target";
    EXPECT_EQ(reports[0].location, "http://198.18.1.1:8200/rootDesc.xml");
    EXPECT_EQ(reports[0].maxAge, 1800);
  });
}

TEST_F(SsdpPeer, FloodIsReadWholeWithoutStallingTheLoopOrTheLock) {
  StartSender("flood", 200);
  std::atomic<bool> measuring{true};
  std::atomic<int> worstWaitUs{0};  // 32-bit: no libatomic on the device
  StartChain();
  std::thread contender([&] {
    while (measuring) {
      auto before = Clock::now();
      pthread_mutex_lock(&upnp_mutex);
      pthread_mutex_unlock(&upnp_mutex);
      int waited = static_cast<int>(
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count());
      // Only this thread writes the maximum, so a plain compare and store is enough.
      if (waited > worstWaitUs) worstWaitUs = waited;
      std::this_thread::sleep_for(2ms);
    }
  });
  std::vector<long long> lateness;
  struct Timer {
    Clock::time_point armed;
    std::vector<long long>* lateness;
  };
  // The callback is a lambda without captures, so what it needs reaches it through this object.
  static Timer timer;
  timer.lateness = &lateness;
  // A 100 ms chain timer, re-armed while the flood lasts.
  for (int i = 0; i < 12; ++i) {
    runner->Locked([&] {
      timer.armed = Clock::now();
      ILibLifeTime_AddEx(
          timers, &timer, 100,
          [](void* d) {
            auto* t = static_cast<Timer*>(d);
            // Records the time since arming, not the delay past the due time: a punctual timer
            // gives about 100, so the limit of 300 below allows it to be 200 ms late.
            t->lateness->push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->armed)
                    .count());
          },
          nullptr);
    });
    // Slightly longer than the timer's 100 ms, so it has normally fired before armed is
    // overwritten. Twelve rounds cover about 1.3 s.
    std::this_thread::sleep_for(110ms);
  }
  const bool all = WaitFor(
      [&] {
        std::set<std::string> udns;
        for (const auto& r : reports) udns.insert(r.udn);
        return udns.size() == 200;
      },
      15000);
  // Stopped and joined before the assertion, which returns on failure: destroying a thread that is
  // still joinable ends the program.
  measuring = false;
  contender.join();
  ASSERT_TRUE(all) << "all 200 answers reported";
  runner->Locked([&] {
    // Without this check an empty list would pass the loop below.
    ASSERT_FALSE(lateness.empty());
    for (long long ms : lateness) EXPECT_LE(ms, 300) << "the 100 ms timer fired late";
  });
  EXPECT_LT(worstWaitUs.load(), 200000) << "another thread waited for upnp_mutex";
}

TEST_F(SsdpPeer, ManyLocationsFetchedWithBoundedObjects) {
  StartSender("many", 70);
  fetchLocations = true;
  StartChain();
  const std::size_t start = upnp_test::HeapInUse();
  std::size_t mostIdle = 0;  // objects with nothing queued: parked or holding a socket
  auto countIdle = [](HashTree* t) {
    std::size_t n = 0;
    HashTreeEnumerator* e = ILibHashTree_GetEnumerator(t);
    // MoveNext returns 0 as long as there is another entry.
    while (ILibHashTree_MoveNext(e) == 0) {
      void* v = nullptr;
      ILibHashTree_GetValue(e, nullptr, nullptr, &v);
      n += ILibQueue_IsEmpty(static_cast<ILibWebClientDataObject*>(v)->Requests) != 0;
    }
    ILibHashTree_DestroyEnumerator(e);
    return n;
  };
  auto countEntries = [](HashTree* t) {
    std::size_t n = 0;
    HashTreeEnumerator* e = ILibHashTree_GetEnumerator(t);
    while (ILibHashTree_MoveNext(e) == 0) ++n;
    ILibHashTree_DestroyEnumerator(e);
    return n;
  };
  bool done = false;
  for (int i = 0; i < 3000 && !done; ++i) {
    runner->Locked([&] {
      mostIdle = std::max(mostIdle, countIdle(web->DataTable));
      std::set<std::string> udns;
      for (const auto& r : reports) udns.insert(r.udn);
      done = udns.size() >= 70;
      // Exactly one final response per fetch: a missing one, or a second one, keeps done false
      // until the 3000 tries of 10 ms, about 30 s, run out.
      for (const auto& f : fetches) done = done && f->Finals() == 1;
    });
    if (!done) std::this_thread::sleep_for(10ms);
  }
  runner->Locked([&] {
    int finished = 0;
    for (const auto& f : fetches) finished += f->Finals() == 1;
    EXPECT_TRUE(done) << reports.size() << " reports, " << fetches.size() << " fetches, "
                      << finished << " finished";
  });
  ASSERT_TRUE(done);
  runner->Locked([&] {
    for (const auto& f : fetches) EXPECT_EQ(f->Final()->status, 200);
  });
  // Parked after the idle time; the oldest beyond 20 are destroyed.
  ASSERT_TRUE(
      WaitFor([&] { return web->IdleCount == 20 && countEntries(web->DataTable) == 20; }, 15000));
  runner->Locked([&] {
    EXPECT_LE(mostIdle, 20u + 5u) << "idle objects: 20 parked plus 5 on connections";
    EXPECT_EQ(static_cast<std::size_t>(web->IdleCount), countEntries(web->IdleTable));
    fetches.clear();
    reports.clear();
    // clear() keeps the vector's capacity, which would otherwise count as heap in use below.
    reports.shrink_to_fit();
  });
  EXPECT_LT(upnp_test::HeapInUse(), start + 64 * 1024) << "memory back to its start level";
}

}  // namespace
