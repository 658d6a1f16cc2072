// The HTTP client on a running chain against scripted peers on 127.0.0.1:
// one request on the wire, the pool, retries, time-outs, idle parking,
// the Browse connection and the connection that moved to another server.
#include "upnp/web_client.h"
#include "common/time_scale.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browse_recorder.h"
#include "chain_runner.h"
#include "reception_rig.h"
#include "script_server.h"
#include "web_client_rig.h"

namespace {

using namespace std::chrono_literals;
using upnp_test::Answer;
using upnp_test::ChainRunner;
using upnp_test::ResponseLog;
using upnp_test::ScriptConnection;
using upnp_test::ScriptServer;
using upnp_test::WaitFor;

// Nominal times run 50 times faster: the 3 s idle time is 60 ms, the 30 s
// header time-out 600 ms.
constexpr double kScale = 0.02;
// Initialised with the program's static data, so the scale is set before a test starts a chain.
// The text must equal kScale, because the tests divide real time by kScale to get nominal seconds:
// 60 ms / 0.02 is 3 s.
const bool kScaled = upnp_test::ScaleTimeForProgram("0.02");

// Adds request helpers to the rig. Get and Browse queue work under the chain's lock from the
// test's thread, the chain thread sends it and runs the callbacks, and the test waits on what they
// recorded. Client tables and objects belong to the chain, so they are looked up under the same
// lock.
class WebClient : public upnp_test::WebClientRig {
 protected:
  void SetUp() override { ASSERT_TRUE(kScaled); }
  // The chain is stopped before the tree goes, because Browse requests still queued hold
  // references into the tree.
  void TearDown() override {
    runner.reset();
    tree.reset();
  }

  // A GET built as a packet, queued from this thread as the main thread does.
  void Get(unsigned short port, const std::string& path, ResponseLog* log,
           ILibWebClient_OnResponse cb = upnp_test::RecordResponse) {
    runner->Locked([&] {
      PacketHeader* p = ILibCreateEmptyPacket();
      ILibSetDirective(p, "GET", 3, path.c_str(), static_cast<int>(path.size()));
      ILibSetVersion(p, "1.1", 3);
      ILibAddHeaderLine(p, "Host", 4, "127.0.0.1", 9);
      sockaddr_in to = upnp_test::Loopback(port);
      ILibWebClient_PipelineRequest(client, &to, p, cb, log, nullptr);
    });
  }
  // A Browse through the real invocation, on a tree whose service is at
  // the port; the call is recorded under `id`.
  void Browse(unsigned short port, int id) {
    // The tree is built by the first call and kept, so the port matters only then. A later call
    // with another port would still go to the first server.
    runner->Locked([&] {
      if (!tree) {
        tree = std::make_unique<upnp_test::FakeTree>(
            client, "http://127.0.0.1:" + std::to_string(port) + "/ctl");
      }
      EXPECT_EQ(browses.Browse(tree->service, id), 0);
    });
  }
  // Returns a copy taken under the lock, so the caller can examine it while the chain goes on
  // recording.
  std::vector<upnp_test::BrowseCall> BrowseCalls() {
    std::vector<upnp_test::BrowseCall> calls;
    runner->Locked([&] { calls = browses.Calls(); });
    return calls;
  }
  // Finds the client's object for a server, or null if it has none. Call it inside runner->Locked,
  // and use the pointer only as long as the object is known to stay in the table.
  ILibWebClientDataObject* Object(unsigned short port, const char* tag = nullptr) {
    // 26 characters hold the longest key: 15 for the address, 5 for the port, 3 for a tag such as
    // "dbs", two colons and the terminator.
    char key[26];
    ILibWebClient_MakeKey("127.0.0.1", port, tag, key);
    return static_cast<ILibWebClientDataObject*>(
        ILibGetEntry(client->DataTable, key, static_cast<int>(std::strlen(key))));
  }
  // Counts by walking the tree, which lets a test compare the real number of entries with the
  // client's own IdleCount.
  int Entries(HashTree* t) {
    int n = 0;
    HashTreeEnumerator* e = ILibHashTree_GetEnumerator(t);
    while (ILibHashTree_MoveNext(e) == 0) ++n;
    ILibHashTree_DestroyEnumerator(e);
    return n;
  }

  std::unique_ptr<upnp_test::FakeTree> tree;
  upnp_test::BrowseRecorder browses;
};

// Answers every request on the connection with its path as the body.
void EchoPath(ScriptServer* server, ScriptConnection& c, bool checkNothingAhead) {
  // Serves one connection until ReadRequest returns an empty string. The path is noted before the
  // answer is written, so a test that has seen the answer can rely on the note.
  for (;;) {
    std::string req = c.ReadRequest();
    if (req.empty()) return;
    // Skips the four characters of "GET ". In "GET /r0 HTTP/1.1" the next space is at 7, which
    // leaves the 3 characters "/r0".
    std::string path = req.substr(4, req.find(' ', 4) - 4);
    server->Note(path);
    // The answer is held back while looking for more input, so a client that sent its next request
    // early would be caught in this window.
    if (checkNothingAhead && c.MoreWithin(30)) server->Note("AHEAD");
    c.Write(Answer(200, path));
  }
}

TEST_F(WebClient, QueuedRequestsShareOneConnectionOneOnTheWire) {
  Start();
  // The handler needs the server, which does not exist while its own constructor runs. The pointer
  // is set before the first Get, and so before a connection can use it.
  ScriptServer* self = nullptr;
  ScriptServer server([&](ScriptConnection& c, int) { EchoPath(self, c, true); });
  self = &server;
  ResponseLog logs[10];
  for (int i = 0; i < 10; ++i) Get(server.port(), "/r" + std::to_string(i), &logs[i]);
  // Waiting for the last request is enough: on a single connection the answers come in request
  // order.
  ASSERT_TRUE(WaitFor([&] { return logs[9].Finals() == 1; }, 10000));
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(logs[i].Finals(), 1);
    EXPECT_EQ(logs[i].Final()->status, 200);
    EXPECT_EQ(logs[i].body, "/r" + std::to_string(i));
  }
  EXPECT_EQ(server.accepted(), 1);
  for (const auto& n : server.Notes()) EXPECT_NE(n, "AHEAD") << "a request came before the answer";
  // A server that keeps its connection open is remembered as 1, one that closes after an answer as
  // 2; the next test checks the other value.
  runner->Locked([&] { EXPECT_EQ(Object(server.port())->ReuseMode, 1); });
}

TEST_F(WebClient, ServerThatClosesAfterEachAnswerGetsAConnectionPerRequest) {
  Start();
  ScriptServer server([](ScriptConnection& c, int) {
    std::string req = c.ReadRequest();
    // The 1.0 answer promises no further use of the connection, and the handler returns after it,
    // which closes the connection.
    if (!req.empty()) c.Write(Answer(200, "ok", "", "1.0"));
  });
  ResponseLog logs[6];
  for (auto& l : logs) Get(server.port(), "/x", &l);
  ASSERT_TRUE(WaitFor([&] { return logs[5].Finals() == 1; }, 10000));
  for (auto& l : logs) {
    ASSERT_EQ(l.Finals(), 1);
    EXPECT_EQ(l.Final()->status, 200) << "none failed";
  }
  // One connection for each of the six requests. The close after an answer must not be taken for a
  // failure of the request behind it.
  EXPECT_EQ(server.accepted(), 6);
  runner->Locked([&] { EXPECT_EQ(Object(server.port())->ReuseMode, 2); });
}

// The client's connections as the servers see them: at each accept, the
// connections whose end has already arrived are no longer counted (the
// client closes before it connects anew, so its FIN comes first).
class OpenConnections {
 public:
  // Drops the connections that have ended, adds the new one and updates the maximum, all under one
  // lock so that two accepts cannot count past each other.
  void Accepted(int fd) {
    std::lock_guard<std::mutex> l(lock_);
    for (auto it = fds_.begin(); it != fds_.end();) {
      char c;
      // Only 0 means the end of the stream. With nothing to read the result is -1 and the
      // connection still counts; MSG_PEEK leaves a waiting request byte for the handler to read.
      if (recv(*it, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        it = fds_.erase(it);
      } else {
        ++it;
      }
    }
    fds_.push_back(fd);
    if (static_cast<int>(fds_.size()) > max_) max_ = static_cast<int>(fds_.size());
  }
  // Called before the handler returns and its socket closes, so the number leaves the list before
  // another connection can be given it. Finding nothing is normal, as Accepted may have removed it
  // already.
  void Ended(int fd) {
    std::lock_guard<std::mutex> l(lock_);
    for (auto it = fds_.begin(); it != fds_.end(); ++it) {
      if (*it == fd) {
        fds_.erase(it);
        break;
      }
    }
  }
  int Max() {
    std::lock_guard<std::mutex> l(lock_);
    return max_;
  }

 private:
  // The handlers of all ten servers share this object, so every access to the list and the maximum
  // takes the lock.
  std::mutex lock_;
  std::vector<int> fds_;
  int max_ = 0;
};

// Each server gets ten requests but answers at most three on a connection, so it needs four or
// more connections (3 + 3 + 3 + 1). At least 40 connections in all have to take turns on the pool
// of five.
TEST_F(WebClient, HundredRequestsOverTenServersUseAtMostFiveConnections) {
  Start();
  OpenConnections connections;
  std::vector<std::unique_ptr<ScriptServer>> servers;
  for (int i = 0; i < 10; ++i) {
    servers.push_back(std::make_unique<ScriptServer>([&](ScriptConnection& c, int) {
      connections.Accepted(c.fd());
      for (int n = 0; n < 3; ++n) {
        // The limit on the wait keeps a connection that gets no further request from occupying its
        // handler for long.
        std::string req = c.ReadRequest(300);
        if (req.empty()) break;
        std::this_thread::sleep_for(2ms);
        c.Write(Answer(200, req.substr(4, req.find(' ', 4) - 4),
                       n == 2 ? "Connection: close\r\n" : ""));
      }
      connections.Ended(c.fd());
    }));
  }
  // Sized once, because the client holds pointers to the elements and a growing vector would move
  // them.
  std::vector<ResponseLog> logs(100);
  for (int i = 0; i < 100; ++i) {
    Get(servers[static_cast<std::size_t>(i % 10)]->port(), "/p" + std::to_string(i),
        &logs[static_cast<std::size_t>(i)]);
  }
  ASSERT_TRUE(WaitFor(
      [&] {
        for (auto& l : logs) {
          if (l.Finals() != 1) return false;
        }
        return true;
      },
      30000));
  for (int i = 0; i < 100; ++i) {
    const auto& l = logs[static_cast<std::size_t>(i)];
    ASSERT_EQ(l.calls.size(), 1u);
    EXPECT_EQ(l.body, "/p" + std::to_string(i));
  }
  // More than one shows that servers are really served side by side; without it, a client working
  // through them one at a time would also pass.
  EXPECT_GT(connections.Max(), 1);
  EXPECT_LE(connections.Max(), 5);
}

TEST_F(WebClient, UnreachableServerIsRetriedThenGivenUp) {
  Start();
  unsigned short port = 0;
  {
    // Starting a server and destroying it at the end of the block yields a port on which nobody
    // listens any more.
    ScriptServer gone([](ScriptConnection&, int) {});
    port = gone.port();
  }
  ResponseLog log;
  auto start = std::chrono::steady_clock::now();
  Get(port, "/x", &log);
  ASSERT_TRUE(WaitFor([&] { return log.Finals() == 1; }, 10000));
  // Turns real time back into nominal seconds: 0.3 s measured is 15 s nominal, the sum of the
  // waits 0 + 1 + 2 + 4 + 8.
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kScale;
  // Waits of 0, 1, 2 and 4 s between five attempts, then 8 s.
  EXPECT_GE(nominal, 14.0);
  // 100 nominal seconds are 2 s of real time, which leaves room for a slow machine.
  EXPECT_LE(nominal, 100.0);
  EXPECT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].interrupt, 5);
  EXPECT_EQ(log.calls[0].connection, nullptr);
  EXPECT_EQ(log.calls[0].status, -1);
  runner->Locked([&] { EXPECT_EQ(Object(port), nullptr) << "forgotten: the next starts afresh"; });
}

TEST_F(WebClient, AcceptThenCloseFailsTheHeadAndTriesTheNextAgain) {
  Start();
  ScriptServer server([](ScriptConnection& c, int index) {
    if (index == 0) return;  // closes at once
    std::string req = c.ReadRequest();
    if (!req.empty()) c.Write(Answer(200, "second"));
    // Keeps the connection open after the answer until the client closes it or 2 s pass, so the
    // server's own close does not come into play.
    c.WaitClosed(2000);
  });
  ResponseLog first, second;
  Get(server.port(), "/1", &first);
  Get(server.port(), "/2", &second);
  ASSERT_TRUE(WaitFor([&] { return second.Finals() == 1; }));
  // The request that was on the wire when the connection closed gets one failing call and no
  // second try, while the one behind it moves to a new connection.
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].status, -1);
  EXPECT_EQ(first.calls[0].done, -1);
  EXPECT_EQ(second.body, "second");
}

// The same kind of break has two outcomes. After a complete answer on the connection, the broken
// request is sent again on a new one; if the connection never gave a complete answer, the request
// fails.
TEST_F(WebClient, DropMidBodyFailsOnAFreshConnectionAndResendsAfterAnAnswer) {
  Start();
  ScriptServer server([](ScriptConnection& c, int index) {
    std::string req = c.ReadRequest();
    if (req.empty()) return;
    if (index == 0) {
      c.Write(Answer(200, "one"));
      if (c.ReadRequest().empty()) return;
      // The second answer breaks off mid-body.
      c.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\npartial");
      return;
    }
    c.Write(Answer(200, "two in full"));
    c.WaitClosed(2000);
  });
  ResponseLog one, two;
  // Nothing of the partial answer is consumed, so its "partial" is still held when the connection
  // breaks. It must be gone before the second answer is read, or it would turn up in front of "two
  // in full".
  two.consume = false;
  Get(server.port(), "/1", &one);
  Get(server.port(), "/2", &two);
  ASSERT_TRUE(WaitFor([&] { return two.Finals() == 1; }));
  EXPECT_EQ(one.body, "one");
  EXPECT_EQ(two.Final()->status, 200);
  EXPECT_EQ(two.body, "two in full") << "the resent answer is read afresh";
  EXPECT_EQ(server.accepted(), 2);

  ScriptServer breaking([](ScriptConnection& c, int) {
    if (c.ReadRequest().empty()) return;
    // Announces 100 bytes and sends 9, on a connection that has answered nothing before.
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
  });
  ResponseLog broken;
  Get(breaking.port(), "/b", &broken);
  ASSERT_TRUE(WaitFor([&] { return broken.Finals() == 1; }));
  EXPECT_EQ(broken.Final()->status, -1) << "fails: no answer was complete on that connection";
}

TEST_F(WebClient, SilentAndDrippingServersTimeOutWithoutHoldingOthers) {
  Start();
  ScriptServer silent([](ScriptConnection& c, int) {
    c.ReadRequest();
    c.WaitClosed(5000);
  });
  ScriptServer dripping([](ScriptConnection& c, int) {
    c.ReadRequest();
    // Sent over and over, these 25 bytes form header lines but never a blank line, so the header
    // stays incomplete however long it drips. One byte in 20 ms is one per nominal second, and the
    // 30 s time-out must hold although data keeps arriving.
    std::string head = "HTTP/1.1 200 OK\r\nX-Slow: ";
    for (int i = 0;
         i < 200 && c.Write(std::string(1, head[static_cast<std::size_t>(i) % head.size()])); ++i) {
      std::this_thread::sleep_for(20ms);
    }
  });
  ScriptServer* self = nullptr;
  ScriptServer fine([&](ScriptConnection& c, int) { EchoPath(self, c, false); });
  self = &fine;
  ResponseLog a, b, c;
  auto start = std::chrono::steady_clock::now();
  Get(silent.port(), "/s", &a);
  Get(dripping.port(), "/d", &b);
  Get(fine.port(), "/f", &c);
  // The third server must answer while the other two are still holding their connections.
  ASSERT_TRUE(WaitFor([&] { return c.Finals() == 1; }));
  EXPECT_EQ(c.body, "/f");
  ASSERT_TRUE(WaitFor([&] { return a.Finals() == 1 && b.Finals() == 1; }, 10000));
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kScale;
  // One nominal second below the 30 s time-out, or 20 ms of real time, allows for rounding in the
  // timers.
  EXPECT_GE(nominal, 29.0);
  EXPECT_LE(nominal, 200.0);
  EXPECT_EQ(a.Final()->status, -1);
  EXPECT_EQ(b.Final()->status, -1);
  EXPECT_TRUE(silent.open() == 0 || WaitFor([&] { return silent.open() == 0; }, 6000))
      << "the connection is closed";
}

TEST_F(WebClient, IdleConnectionIsClosedAndTheObjectParkedThenReused) {
  Start();
  ScriptServer* self = nullptr;
  ScriptServer server([&](ScriptConnection& c, int) { EchoPath(self, c, false); });
  self = &server;
  ResponseLog first, second;
  Get(server.port(), "/1", &first);
  ASSERT_TRUE(WaitFor([&] { return first.Finals() == 1; }));
  ILibWebClientDataObject* o = nullptr;
  // Kept only to compare addresses later: the second request must find this same object again.
  runner->Locked([&] { o = Object(server.port()); });
  ASSERT_TRUE(WaitFor([&] { return client->IdleCount == 1; }));
  ASSERT_TRUE(WaitFor([&] { return server.open() == 0; })) << "closed after 3 s";
  runner->Locked([&] {
    EXPECT_EQ(Entries(client->IdleTable), 1);
    EXPECT_EQ(o->Connection, nullptr);
  });
  // 200 ms, or 10 nominal seconds. That is well past the idle time, so it shows that the parked
  // object outlasts its connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(10000 * kScale)));
  Get(server.port(), "/2", &second);
  ASSERT_TRUE(WaitFor([&] { return second.Finals() == 1; }));
  runner->Locked([&] {
    EXPECT_EQ(Object(server.port()), o) << "the same object";
    EXPECT_EQ(client->IdleCount, 0);
    EXPECT_EQ(Entries(client->IdleTable), 0);
  });
  // The object was reused but its connection was not, so the second request opened a new one.
  EXPECT_EQ(server.accepted(), 2);
}

// 25 servers leave 25 idle objects, five more than may stay parked, so the client has to drop five
// of them. Their connections must close as well, whether the object is kept or dropped.
TEST_F(WebClient, AtMostTwentyObjectsStayParkedAndEveryConnectionCloses) {
  Start();
  std::vector<std::unique_ptr<ScriptServer>> servers;
  std::vector<ScriptServer*> selves(25);
  for (int i = 0; i < 25; ++i) {
    // The index is captured by value, since the loop variable is gone by the time a connection is
    // handled.
    servers.push_back(std::make_unique<ScriptServer>([&, i](ScriptConnection& c, int) {
      EchoPath(selves[static_cast<std::size_t>(i)], c, false);
    }));
    selves[static_cast<std::size_t>(i)] = servers.back().get();
  }
  std::vector<ResponseLog> logs(25);
  for (int i = 0; i < 25; ++i)
    Get(servers[static_cast<std::size_t>(i)]->port(), "/x", &logs[static_cast<std::size_t>(i)]);
  ASSERT_TRUE(WaitFor(
      [&] {
        for (auto& l : logs) {
          if (l.Finals() != 1) return false;
        }
        return true;
      },
      10000));
  ASSERT_TRUE(WaitFor(
      [&] {
        for (auto& s : servers) {
          if (s->open() != 0) return false;
        }
        return true;
      },
      10000))
      << "no connection is kept past its idle time";
  ASSERT_TRUE(WaitFor([&] { return Entries(client->DataTable) == 20; }));
  runner->Locked([&] {
    EXPECT_EQ(client->IdleCount, 20);
    EXPECT_EQ(Entries(client->IdleTable), 20);
    // Parking an object must give its socket back, so the whole pool is free for other servers.
    for (int i = 0; i < client->PoolSize; ++i) EXPECT_TRUE(ILibAsyncSocket_IsFree(client->Pool[i]));
  });
}

// With a pool of one, both servers have to use the same socket object in turn. When /a2 is queued
// that socket was last used for the other server, so the request must wait for a connection of its
// own and must not be written to the one at hand.
TEST_F(WebClient, FreedSocketTakenByAnotherServerNeverCarriesTheFirstOnesRequest) {
  Start(1);
  ScriptServer* selfA = nullptr;
  ScriptServer a([&](ScriptConnection& c, int) {
    std::string req = c.ReadRequest();
    if (req.empty()) return;
    selfA->Note(req.substr(4, req.find(' ', 4) - 4));
    c.Write(Answer(200, "a"));  // keep-alive promised, then closed by the server
  });
  selfA = &a;
  ScriptServer* selfB = nullptr;
  ScriptServer b([&](ScriptConnection& c, int) { EchoPath(selfB, c, false); });
  selfB = &b;
  ResponseLog a1, b1, a2;
  Get(a.port(), "/a1", &a1);
  ASSERT_TRUE(WaitFor([&] { return a1.Finals() == 1; }));
  // The close by the server must have reached the client before /b1 is queued; otherwise the test
  // would cover the takeover of an idle connection instead.
  ASSERT_TRUE(WaitFor([&] { return ILibAsyncSocket_IsFree(client->Pool[0]) != 0; }));
  Get(b.port(), "/b1", &b1);
  ASSERT_TRUE(WaitFor([&] { return b1.Finals() == 1; }));
  Get(a.port(), "/a2", &a2);
  ASSERT_TRUE(WaitFor([&] { return a2.Finals() == 1; }));
  EXPECT_EQ(a2.body, "a");
  // The notes show where each request really arrived; a misdirected /a2 would appear in the other
  // list.
  EXPECT_EQ(a.Notes(), (std::vector<std::string>{"/a1", "/a2"}));
  EXPECT_EQ(b.Notes(), (std::vector<std::string>{"/b1"}));
}

TEST_F(WebClient, WaitingServerTakesTheSocketOfAnIdleConnection) {
  Start(1);
  ScriptServer* self = nullptr;
  ScriptServer a([&](ScriptConnection& c, int) { EchoPath(self, c, false); });
  self = &a;
  ScriptServer* selfB = nullptr;
  ScriptServer b([&](ScriptConnection& c, int) { EchoPath(selfB, c, false); });
  selfB = &b;
  ResponseLog first, second;
  Get(a.port(), "/a", &first);
  ASSERT_TRUE(WaitFor([&] { return first.Finals() == 1; }));
  // Measured from the first answer, because the idle time of that connection starts there.
  auto answered = std::chrono::steady_clock::now();
  Get(b.port(), "/b", &second);
  ASSERT_TRUE(WaitFor([&] { return second.Finals() == 1; }));
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count() / kScale;
  // Three nominal seconds are 60 ms. A client that waited for the idle close before handing over
  // the socket would take at least that long.
  EXPECT_LT(nominal, 3.0) << "not held for the idle time";
  runner->Locked([&] {
    EXPECT_EQ(client->IdleCount, 1) << "the idle one was parked";
    EXPECT_EQ(second.body, "/b");
  });
}

// Fetches and Browses to the same address and port use separate connections, so that aborting the
// Browses does not disturb a fetch in progress.
TEST_F(WebClient, BrowseConnectionBesideTheFetchAndItsAbort) {
  Start();
  browses.checkLock = true;
  ScriptServer server([](ScriptConnection& c, int) {
    std::string req = c.ReadRequest();
    // rfind with position 0 is a test for the prefix.
    if (req.rfind("GET", 0) == 0) {
      // The delay is there to keep the fetch unanswered while the Browses are aborted.
      std::this_thread::sleep_for(100ms);
      c.Write(Answer(200, "description"));
    }
    c.WaitClosed(3000);  // Browse requests are never answered
  });
  ResponseLog fetch;
  Get(server.port(), "/desc.xml", &fetch);
  for (int id : {1, 2, 3}) Browse(server.port(), id);
  // One connection for the GET and one shared by the three Browses, of which only the first can be
  // on the wire.
  ASSERT_TRUE(WaitFor([&] { return server.accepted() == 2; })) << "two connections";
  runner->Locked([&] {
    ILibWebClient_DeleteRequests(client, "127.0.0.1", 1);  // another server: nothing
    kq_MSCP_close_socket_with_info(&tree->cp, "127.0.0.1", server.port());
    // Checked before the lock is released: the abort has to answer the requests and return their
    // references before it returns.
    EXPECT_EQ(tree->root->RefCount, 1) << "every request gave its reference back";
  });
  std::vector<upnp_test::BrowseCall> calls = BrowseCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& c = calls[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.code, 6);
    EXPECT_EQ(c.id, i + 1) << "in request order";
    EXPECT_EQ(c.service, tree->service);
    EXPECT_FALSE(c.hasResult);
    EXPECT_TRUE(c.semHeld);
  }
  ASSERT_TRUE(WaitFor([&] { return fetch.Finals() == 1; }));
  EXPECT_EQ(fetch.body, "description") << "the fetch is left alone";
  runner->Locked([&] {
    kq_MSCP_close_socket_with_info(&tree->cp, "127.0.0.1", server.port());  // nothing queued
  });
  // The second abort found nothing queued, so the count stays at three.
  EXPECT_EQ(BrowseCalls().size(), 3u) << "no request is answered twice";
  Browse(server.port(), 4);
  ASSERT_TRUE(WaitFor([&] { return server.accepted() == 3; })) << "the next Browse connects anew";
}

// The reverse of the test above: the fetches are cancelled and the Browse to the same server must
// still get its answer. The GETs are never answered here, so both are still pending when they are
// deleted.
TEST_F(WebClient, DeleteRequestsCancelsTheFetchesAndLeavesTheBrowse) {
  Start();
  ScriptServer server([](ScriptConnection& c, int) {
    std::string req = c.ReadRequest();
    if (req.rfind("POST", 0) == 0) {
      std::this_thread::sleep_for(200ms);
      c.Write(Answer(200, upnp_test::BrowseAnswerBody("<DIDL-Lite/>", 1, 7, 3)));
    }
    c.WaitClosed(3000);
  });
  ResponseLog f1, f2;
  Get(server.port(), "/1", &f1);
  Get(server.port(), "/2", &f2);
  Browse(server.port(), 7);
  ASSERT_TRUE(WaitFor([&] { return server.accepted() == 2; }));
  runner->Locked([&] { ILibWebClient_DeleteRequests(client, "127.0.0.1", server.port()); });
  // No waiting is needed, since the callbacks have run by the time ILibWebClient_DeleteRequests
  // returns.
  ASSERT_EQ(f1.calls.size(), 1u);
  EXPECT_EQ(f1.calls[0].interrupt, 6);
  // A cancelled request is given the client as its connection, whereas one given up as unreachable
  // gets null.
  EXPECT_EQ(f1.calls[0].connection, client);
  ASSERT_EQ(f2.calls.size(), 1u);
  EXPECT_EQ(f2.calls[0].interrupt, 6);
  ASSERT_TRUE(WaitFor([&] { return !browses.Calls().empty(); }));
  std::vector<upnp_test::BrowseCall> calls = BrowseCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 0);
  EXPECT_EQ(calls[0].result, "<DIDL-Lite/>");
  EXPECT_EQ(calls[0].totalMatches, 7u);
}

// Chooses by the address of the log that Get passed as user data, so requests that share a log
// would be cancelled together.
bool IsChosen(void* user1, void*, void* chosen) { return user1 == chosen; }

// Cancelling a waiting request just takes it out of the queue, and one connection serves the rest.
// Cancelling the one on the wire costs the connection, because its late answer would otherwise be
// read as the answer to the next request; hence two.
TEST_F(WebClient, DeleteRequestsOfCancelsOnlyTheChosenOnes) {
  // Three GETs to one server, the first held on the wire; one is cancelled.
  struct Case {
    int cancelled;      // 0: the one on the wire
    int connections;    // the server sees
  } cases[] = {{1, 1}, {0, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cancelled);
    Start();
    ScriptServer server([&server](ScriptConnection& c, int) {
      for (;;) {
        std::string req = c.ReadRequest();
        if (req.empty()) return;
        std::string path = req.substr(4, req.find(' ', 4) - 4);
        server.Note(path);
        // Holds the first answer for 300 ms, so that /0 is on the wire and /1 and /2 are waiting
        // when the cancellation comes.
        if (path == "/0") std::this_thread::sleep_for(300ms);
        if (!c.Write(Answer(200, path))) return;
      }
    });
    ResponseLog logs[3];
    for (int i = 0; i < 3; ++i) Get(server.port(), "/" + std::to_string(i), &logs[i]);
    // A note means that the server has read /0, so the request has really been written and is not
    // merely queued.
    ASSERT_TRUE(WaitFor([&] { return !server.Notes().empty(); }));
    runner->Locked([&] {
      ILibWebClient_DeleteRequestsOf(client, "127.0.0.1", server.port(), IsChosen,
                                     &logs[k.cancelled]);
    });
    ASSERT_EQ(logs[k.cancelled].calls.size(), 1u);
    EXPECT_EQ(logs[k.cancelled].calls[0].interrupt, 6);
    for (int i = 0; i < 3; ++i) {
      if (i == k.cancelled) continue;
      ASSERT_TRUE(WaitFor([&] { return logs[i].Finals() == 1; })) << i;
      // The body is filled in by the chain thread, so it is compared under the lock.
      runner->Locked([&] { EXPECT_EQ(logs[i].body, "/" + std::to_string(i)) << "its own answer"; });
    }
    EXPECT_EQ(server.accepted(), k.connections);
    // Stops the chain while this round's server and logs still exist; the next round starts a new
    // one with Start.
    runner.reset();
  }
}

// Nothing is queued, so the first half checks only that the calls return. The second half checks
// that a key is either built whole within its 26 characters or refused with -1.
TEST_F(WebClient, HostileAddressTextsMatchNothing) {
  Start();
  const std::string longText(300, '9');
  runner->Locked([&] {
    for (const char* a : {"999.1.1.1", "1.2.3", "", "127.0.0.1 ", "0x7f.0.0.1", longText.c_str()}) {
      kq_ILibWebClient_close_socket(client, a, 80);
      ILibWebClient_DeleteRequests(client, a, 80);
    }
    kq_ILibWebClient_close_socket(client, nullptr, 80);
    ILibWebClient_DeleteRequests(client, "127.0.0.1", -1);
    // Cut down to 16 bits, 70000 would become 4464, a valid port of some other server.
    ILibWebClient_DeleteRequests(client, "127.0.0.1", 70000);
    kq_ILibWebClient_close_socket(client, "127.0.0.1", 0x7FFFFFFF);
  });
  char key[26];
  EXPECT_EQ(ILibWebClient_MakeKey("255.255.255.255", 65535, "dbs", key), 0);
  // The longest valid key has 25 characters and fills the buffer exactly with its terminator.
  EXPECT_STREQ(key, "255.255.255.255:65535:dbs");
  // 65536 has as many digits as 65535 and would fit, so it is refused for its value, not its
  // length.
  EXPECT_EQ(ILibWebClient_MakeKey("255.255.255.255", 65536, "dbs", key), -1);
  EXPECT_EQ(ILibWebClient_MakeKey(longText.c_str(), 80, nullptr, key), -1);
}

TEST_F(WebClient, RequestWithoutCallbackIsSentReadAndDropped) {
  Start();
  ScriptServer* self = nullptr;
  ScriptServer server([&](ScriptConnection& c, int) { EchoPath(self, c, false); });
  self = &server;
  ResponseLog after;
  runner->Locked([&] {
    // Static, because the request is written later by the chain thread, after this lambda has
    // returned.
    static const char head[] = "GET /quiet HTTP/1.1\r\n\r\n";
    sockaddr_in to = upnp_test::Loopback(server.port());
    ILibWebClient_PipelineRequestEx(client, &to, const_cast<char*>(head),
                                    static_cast<int>(sizeof(head) - 1), 1, nullptr, 0, 0, nullptr,
                                    nullptr, nullptr);
  });
  Get(server.port(), "/after", &after);
  // The answer to /quiet must still be read to its end though nobody receives it; otherwise its
  // bytes would be taken for the start of this one.
  ASSERT_TRUE(WaitFor([&] { return after.Finals() == 1; }));
  EXPECT_EQ(after.body, "/after");
  EXPECT_EQ(server.Notes(), (std::vector<std::string>{"/quiet", "/after"}));
}

}  // namespace
