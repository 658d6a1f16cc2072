// The HTTP client against python3's http.server on 127.0.0.1: keep-alive
// with one request on the wire, the default HTTP/1.0 server, framing
// dripped byte by byte, load over ten ports, and hostile servers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chain_runner.h"
#include "common/time_scale.h"
#include "peer_support.h"
#include "reception_rig.h"
#include "web_client_rig.h"
#include "test_support.h"
#include "upnp/web_client.h"

namespace {

using namespace std::chrono_literals;
using upnp_test::ChainRunner;
using upnp_test::HttpPeer;
using upnp_test::ResponseLog;
using upnp_test::TempDir;
using upnp_test::WaitFor;

// Must equal the number in the string below, because measured time is divided by it to get back to
// nominal seconds.
constexpr double kScale = 0.05;
// Set during static initialization, so the scale is in place before a fixture starts its client;
// SetUp asserts that it worked.
const bool kScaled = upnp_test::ScaleTimeForProgram("0.05");

class WebClientPeer : public upnp_test::WebClientRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    if (!upnp_test::HavePrograms({"python3"})) GTEST_SKIP() << "needs python3";
  }

  // Queues one request under the runner's lock and returns without waiting for the answer. The log
  // is written later by the response callback, so it must stay alive and at the same address until
  // its final call. Head and body go over as separate malloc blocks that are not freed here.
  void Get(unsigned short port, const std::string& path, ResponseLog* log,
           const std::string& method = "GET", const std::string& body = "") {
    runner->Locked([&] {
      std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n";
      char* h = static_cast<char*>(std::malloc(head.size()));
      std::memcpy(h, head.data(), head.size());
      // Stays null with length 0 when there is no body; the head then says Content-Length: 0.
      char* b = nullptr;
      if (!body.empty()) {
        b = static_cast<char*>(std::malloc(body.size()));
        std::memcpy(b, body.data(), body.size());
      }
      sockaddr_in to = upnp_test::Loopback(port);
      ILibWebClient_PipelineRequestEx(client, &to, h, static_cast<int>(head.size()), 0, b,
                                      static_cast<int>(body.size()), 0, upnp_test::RecordResponse,
                                      log, nullptr);
    });
  }
  // True once each log has exactly one final call. A request that ends twice therefore also makes
  // this run into the timeout and return false.
  bool Done(const std::vector<ResponseLog*>& logs, int ms = 20000) {
    return WaitFor(
        [&] {
          for (auto* l : logs) {
            if (l->Finals() != 1) return false;
          }
          return true;
        },
        ms);
  }

  TempDir dir;
};

TEST_F(WebClientPeer, Http11HandlerSeesOneConnectionAndNoRequestAhead) {
  HttpPeer py(dir.path(), 1);
  ASSERT_TRUE(py.ok());
  Start();
  // Sized up front and never grown, as the callbacks hold pointers to the elements.
  std::vector<ResponseLog> logs(10);
  std::vector<ResponseLog*> all;
  for (int i = 0; i < 10; ++i) {
    Get(py.port(), "/echo/r" + std::to_string(i), &logs[static_cast<std::size_t>(i)]);
    all.push_back(&logs[static_cast<std::size_t>(i)]);
  }
  ASSERT_TRUE(Done(all));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(logs[static_cast<std::size_t>(i)].body, "r" + std::to_string(i));
  EXPECT_EQ(py.Connections(), 1);
  // rfind with position 0 matches only at the start of a line, so this looks for log lines that
  // begin with AHEAD.
  for (const auto& l : py.Log()) EXPECT_EQ(l.rfind("AHEAD", 0), std::string::npos) << l;
}

TEST_F(WebClientPeer, DefaultHttp10ServerOneConnectionPerRequestNoneFailed) {
  for (int i = 0; i < 8; ++i)
    upnp_test::WriteFile(dir.File("f" + std::to_string(i)), "file " + std::to_string(i));
  unsigned short port = 0;
  {
    // The peer is used only to find a port. It is destroyed at the end of this block, so the plain
    // server started below can bind the same number, which it needs on its command line.
    TempDir scratch;
    HttpPeer probe(scratch.path(), 1);  // a free port, known to bind
    ASSERT_TRUE(probe.ok());
    port = probe.port();
  }
  std::this_thread::sleep_for(200ms);
  upnp_test::Peer server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                          dir.path(), std::to_string(port)},
                         dir.File("http.server.log"), 120);
  Start();
  // Waits until it listens.
  ResponseLog probe;
  // Until the server listens, a request ends with a status other than 200 and is tried again after
  // a pause. Each try needs an empty log, because Done expects exactly one final call, and it is
  // replaced only after Done, when no callback is still due on it.
  for (int i = 0; i < 100; ++i) {
    probe = ResponseLog();
    Get(port, "/f0", &probe);
    ASSERT_TRUE(Done({&probe}));
    if (probe.Final()->status == 200) break;
    std::this_thread::sleep_for(100ms);
  }
  std::vector<ResponseLog> logs(8);
  std::vector<ResponseLog*> all;
  for (int i = 0; i < 8; ++i) {
    Get(port, "/f" + std::to_string(i), &logs[static_cast<std::size_t>(i)]);
    all.push_back(&logs[static_cast<std::size_t>(i)]);
  }
  ASSERT_TRUE(Done(all));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(logs[static_cast<std::size_t>(i)].Final()->status, 200);
    EXPECT_EQ(logs[static_cast<std::size_t>(i)].body, "file " + std::to_string(i));
  }
  // The same with the connections counted: the 1.0 handler closes each.
  TempDir other;
  HttpPeer old(other.path(), 1, {"--protocol", "HTTP/1.0"});
  ASSERT_TRUE(old.ok());
  std::vector<ResponseLog> again(6);
  all.clear();
  for (auto& l : again) {
    Get(old.port(), "/echo/x", &l);
    all.push_back(&l);
  }
  ASSERT_TRUE(Done(all));
  for (auto& l : again) EXPECT_EQ(l.body, "x");
  // Six requests, six connections: none is reused once the server has closed it.
  EXPECT_EQ(old.Connections(), 6);
}

TEST_F(WebClientPeer, FramingDrippedByteByByte) {
  HttpPeer py(dir.path(), 1);
  ASSERT_TRUE(py.ok());
  Start();
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/frame/cl", 200, "0123456789"},
      {"/frame/chunked", 200, "hello world"},
      {"/frame/interim", 200, "finally"},
      {"/frame/204", 204, ""},
      {"/frame/304", 304, ""},
      {"/frame/close", 200, "until the end"},
  };
  // Runs each framing twice, as the body must come out the same whether the callback consumes the
  // offered bytes as they come or leaves them in place.
  for (bool consume : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (consume ? "" : " consuming nothing"));
      ResponseLog log;
      log.consume = consume;
      Get(py.port(), c.path, &log);
      ASSERT_TRUE(Done({&log}));
      EXPECT_EQ(log.Final()->status, c.status);
      EXPECT_EQ(log.body, c.body);
      // Checks the status of each recorded call, not just the last, so an interim response passed
      // on to the callback would fail here.
      for (const auto& call : log.calls) EXPECT_EQ(call.status, c.status);
    }
  }
}

TEST_F(WebClientPeer, HundredRequestsOverTenPortsAtMostFiveConnections) {
  HttpPeer py(dir.path(), 10);
  ASSERT_TRUE(py.ok());
  Start();
  std::vector<ResponseLog> logs(100);
  std::vector<ResponseLog*> all;
  for (int i = 0; i < 100; ++i) {
    // The remainder spreads the load evenly, ten requests to each port. The number in the path
    // comes back as the body, so swapped answers would show.
    Get(py.port(static_cast<std::size_t>(i % 10)), "/echo/n" + std::to_string(i),
        &logs[static_cast<std::size_t>(i)]);
    all.push_back(&logs[static_cast<std::size_t>(i)]);
  }
  ASSERT_TRUE(Done(all, 60000));
  for (int i = 0; i < 100; ++i) {
    const auto& l = logs[static_cast<std::size_t>(i)];
    EXPECT_EQ(l.calls.size(), 1u);
    EXPECT_EQ(l.body, "n" + std::to_string(i));
  }
  // The lower bound shows that requests really run in parallel, the upper one that open
  // connections stay limited although ten ports are in use.
  EXPECT_GE(py.MaxOpen(), 2);
  EXPECT_LE(py.MaxOpen(), 5);
}

TEST_F(WebClientPeer, HostileServersFailBoundedAndLeaveOthersAlone) {
  HttpPeer py(dir.path(), 2);
  ASSERT_TRUE(py.ok());
  Start();
  struct Case {
    const char* path;
    int status;  // -1: fails
    const char* body;
  } cases[] = {
      {"/hostile/close-mid-body", -1, ""},
      {"/hostile/accept-close", -1, ""},
      {"/hostile/header-60k", 200, "big header"},
      {"/hostile/header-100k", -1, ""},
      {"/hostile/bad-length", -1, ""},
      {"/hostile/negative-length", -1, ""},
      {"/hostile/bad-chunk", -1, ""},
      {"/hostile/huge-chunk", -1, ""},
      {"/hostile/trailers", 200, "with"},
      {"/hostile/endless-chunked", -1, ""},
      {"/hostile/endless-close", -1, ""},
      {"/hostile/huge-length", -1, ""},
  };
  // Taken after the peer and the client have started, so their own memory does not count as
  // growth.
  const std::size_t start = upnp_test::HeapInUse();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ResponseLog log;
    log.consume = false;  // wants the whole body at the end, as the control point does
    Get(py.port(0), c.path, &log);
    std::size_t peak = 0;
    bool done = false;
    // A loop of its own instead of Done, because the heap must be sampled while the response is
    // still arriving. With 5 ms pauses, 4000 rounds give at least 20 seconds.
    for (int i = 0; i < 4000 && !done; ++i) {
      peak = std::max(peak, upnp_test::HeapInUse());
      // The count is read under the same lock that Get uses to queue requests.
      runner->Locked([&] { done = log.Finals() == 1; });
      if (!done) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(log.Final()->status, c.status);
    // A failed response may have delivered part of its body, so only successful ones are compared.
    if (c.status != -1) {
      EXPECT_EQ(log.body, c.body);
    }
    // The allowance is two full held bodies plus 8 MiB (8 << 20) of slack over the starting level.
    // The endless and huge-length cases would pass it if the client kept on buffering.
    EXPECT_LT(peak, start + 2u * kWebClientMaxHeldBody + (8u << 20)) << "memory stays bounded";
  }
}

TEST_F(WebClientPeer, SilentAndSlowServersTimeOutOthersGoOn) {
  HttpPeer py(dir.path(), 2);
  ASSERT_TRUE(py.ok());
  Start();
  ResponseLog never, slow, fine;
  // Taken before either request is queued, so the span covers the whole wait of both.
  auto begin = std::chrono::steady_clock::now();
  Get(py.port(0), "/hostile/never", &never);
  Get(py.port(1), "/hostile/slowloris", &slow);
  std::this_thread::sleep_for(100ms);
  TempDir otherDir;
  HttpPeer third(otherDir.path(), 1);  // another server, unaffected
  ASSERT_TRUE(third.ok());
  Get(third.port(), "/echo/fine", &fine);
  // The short limit matters: this answer has to arrive while the two stuck requests are given up
  // to 20 seconds.
  ASSERT_TRUE(Done({&fine}, 5000));
  EXPECT_EQ(fine.body, "fine");
  ASSERT_TRUE(Done({&never, &slow}, 20000));
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / kScale;
  // With the scale of 0.05, 29 nominal seconds are 1.45 seconds of real time. This guards against
  // giving up too early; the limit in Done guards against hanging.
  EXPECT_GE(nominal, 29.0);
  EXPECT_EQ(never.Final()->status, -1);
  EXPECT_EQ(slow.Final()->status, -1);
}

TEST_F(WebClientPeer, ResendAfterAnEarlierAnswerIsReadAfresh) {
  HttpPeer py(dir.path(), 1);
  ASSERT_TRUE(py.ok());
  Start();
  ResponseLog first, broken;
  // Leaving the bytes unconsumed makes each call offer all that has been gathered so far, so
  // leftovers from another answer would be visible.
  broken.consume = false;
  Get(py.port(), "/echo/first", &first);
  Get(py.port(), "/hostile/close-mid-body", &broken);
  ASSERT_TRUE(Done({&first, &broken}));
  EXPECT_EQ(first.body, "first");
  EXPECT_EQ(broken.Final()->status, -1);
  // Sent again on a new connection after the drop, and failed there.
  std::vector<std::string> requests = py.Requests(py.port());
  // Counts the request as the server saw it: the first attempt and one resend.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) {
                            return r.find("/hostile/close-mid-body") != std::string::npos;
                          }),
            2);
  for (const auto& c : broken.calls) {
    if (!c.done) {
      // Were the first attempt's bytes kept, the resend would offer them twice; each attempt has
      // to start from an empty body.
      EXPECT_EQ(c.offered, "only ten b") << "never mixed with the earlier answer";
    }
  }
}

TEST_F(WebClientPeer, EarlyAnswerWhileTheBodyIsStillGoing) {
  HttpPeer early(dir.path(), 1, {"--early"});
  ASSERT_TRUE(early.ok());
  Start();
  ResponseLog up, after;
  // The body is 8 << 20 = 8388608 bytes, large enough that the 413 can come while it is still
  // being sent.
  Get(early.port(), "/upload", &up, "POST", std::string(8 << 20, 'u'));
  ASSERT_TRUE(Done({&up}));
  EXPECT_EQ(up.Final()->status, 413);
  // A second request shows that the client still works after an upload that was cut short.
  Get(early.port(), "/echo/after", &after);
  ASSERT_TRUE(Done({&after}));
  EXPECT_EQ(after.body, "after");
}

TEST_F(WebClientPeer, ServerClosedKeepAliveAndTheFreedSocketMovesOn) {
  HttpPeer py(dir.path(), 2);
  ASSERT_TRUE(py.ok());
  // The test follows a single socket, Pool[0], through both servers, so an address left over from
  // its earlier use would send a request to the wrong port.
  Start(1);
  ResponseLog a1, b1, a2;
  Get(py.port(0), "/hostile/keepalive-close", &a1);
  ASSERT_TRUE(Done({&a1}));
  // The server closes the connection after its answer, and the socket becomes free only once the
  // client has noticed. Without this wait the next request could be queued before that, and the
  // reuse of a freed socket would not be tested.
  ASSERT_TRUE(WaitFor([&] { return ILibAsyncSocket_IsFree(client->Pool[0]) != 0; }));
  Get(py.port(1), "/echo/b1", &b1);
  ASSERT_TRUE(Done({&b1}));
  Get(py.port(0), "/echo/a2", &a2);
  ASSERT_TRUE(Done({&a2}));
  EXPECT_EQ(a2.body, "a2");
  std::vector<std::string> onA = py.Requests(py.port(0));
  std::vector<std::string> onB = py.Requests(py.port(1));
  // Port 0 must have seen the first and the third request and port 1 only the second. The sizes
  // are asserted before the elements are indexed.
  ASSERT_EQ(onA.size(), 2u);
  EXPECT_NE(onA[1].find("/echo/a2"), std::string::npos)
      << "the next request reached the right host";
  ASSERT_EQ(onB.size(), 1u);
  EXPECT_NE(onB[0].find("/echo/b1"), std::string::npos);
}

}  // namespace
