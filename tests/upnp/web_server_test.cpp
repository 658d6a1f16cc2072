// The web server on a running chain, driven over raw loopback sockets:
// keep-alive rules, streamed and chunked answers, virtual directories,
// header folding, refusals of malformed and oversize requests, and the
// idle, request and read time-outs, and the share of the slots one peer
// address may hold.
#include "upnp/web_server.h"
#include "common/time_scale.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chain_runner.h"
#include "common/fd.h"

namespace {

using namespace std::chrono_literals;
using upnp_test::ChainRunner;
using upnp_test::WaitFor;

// Must equal the value given to setenv below. Tests divide real seconds by it to get nominal ones:
// 0.06 s measured is 3 s nominal.
constexpr double kScale = 0.02;
// The initializer runs before main, so the scale is in force before a fixture creates a server.
// SetUp asserts the flag.
const bool kScaled = [] {
  setenv("SIM_TIME_SCALE", "0.02", 1);
  kv::ReloadTimeScale();
  return true;
}();

struct Seen {
  std::string method, target, version;
  std::string body;
  // Handler calls so far for this request; OnReceive sets it to -1 once the request is complete.
  int pieces = 0;
};

// The handlers fill this on the chain's thread while the test runs on another. Tests therefore use
// Locked where they check a whole list or act on a session.
struct ServerState {
  std::vector<Seen> requests;
  std::vector<std::string> directoryTargets;
  WebSession* waiting = nullptr;  // a request left for the test to answer
  int disconnects = 0;
};

std::string Text(const char* p, int n) {
  return p ? std::string(p, static_cast<std::size_t>(n)) : "";
}

// Without a length the packet serves as the head of a streamed answer, whose size is not
// announced. An empty body leaves Body as the new packet had it. The body is malloc'd and goes
// with the packet to the send call, so callers free neither.
PacketHeader* Reply(int status, const std::string& body, bool withLength = true) {
  PacketHeader* p = ILibCreateEmptyPacket();
  ILibSetVersion(p, "1.1", 3);
  ILibSetStatusCode(p, status, "OK", 2);
  if (withLength) {
    std::string n = std::to_string(body.size());
    ILibAddHeaderLine(p, "Content-Length", 14, n.c_str(), static_cast<int>(n.size()));
  }
  if (!body.empty()) {
    p->Body = static_cast<char*>(std::malloc(body.size()));
    std::memcpy(p->Body, body.data(), body.size());
    p->BodyLength = static_cast<int>(body.size());
  }
  return p;
}

// Three cases in one text: a short field, a line without a colon, which the expected answer lacks,
// and a value of 850 letters that has to be folded. X-Tail shows that the lines after the fold
// still arrive.
const std::string& LongHeaderText() {
  static const std::string text =
      "\r\nX-Short: 1\r\nno colon here\r\nX-Long: " + std::string(850, 'L') + "\r\nX-Tail: end";
  return text;
}

// Picks the answer by target alone; the method plays no part, so SUBSCRIBE /plain gets the same
// "ok" as GET. A target with no branch stays unanswered and its session stays pending.
void Answer(WebSession* s, const Seen& r) {
  // rfind with position 0 is a prefix test: "/plain?2" matches and "/plainer" does not.
  if (r.target == "/plain" || r.target.rfind("/plain?", 0) == 0) {
    ILibWebServer_Send(s, Reply(200, "ok"));
  } else if (r.target == "/stream") {
    ILibWebServer_StreamHeader(s, Reply(200, "", false));
    char ten[] = "0123456789";
    ILibWebServer_StreamBody(s, ten, 10, CopyIfQueued, 0);
    ILibWebServer_StreamBody(s, nullptr, 0, CallerKeeps, 1);
  } else if (r.target == "/folded") {
    // The server frees this copy after sending; the static text itself must never be handed over.
    char* text = static_cast<char*>(std::malloc(LongHeaderText().size() + 1));
    std::memcpy(text, LongHeaderText().c_str(), LongHeaderText().size() + 1);
    ILibWebServer_StreamHeader_Raw(s, 200, "OK", text, FreeAfterSend);
    char body[] = "abc";
    ILibWebServer_StreamBody(s, body, 3, CopyIfQueued, 1);
  } else if (r.target == "/size") {
    // Size plus the first 16 bytes keeps the answer short: 200000 z's give "200000:" and sixteen
    // z's.
    ILibWebServer_Send(s, Reply(200, std::to_string(r.body.size()) + ":" + r.body.substr(0, 16)));
  }
  // "/later" and "/never" are not answered here.
}

void OnReceive(WebSession* s, int, PacketHeader* h, char* body, int* begin, int end, int done) {
  auto* st = static_cast<ServerState*>(s->User);
  // A new record starts only when there is none yet or the last one is complete; otherwise this
  // call is a further piece of the same request. All sessions share the list, so requests that
  // overlap on several connections are counted in one record.
  if (st->requests.empty() || st->requests.back().pieces < 0) st->requests.emplace_back();
  Seen& r = st->requests.back();
  r.method = Text(h->Directive, h->DirectiveLength);
  r.target = Text(h->DirectiveObject, h->DirectiveObjectLength);
  r.version = Text(h->Version, h->VersionLength);
  ++r.pieces;
  if (!done) return;  // consume nothing: the whole body comes with done
  if (body && end > *begin) r.body.assign(body + *begin, body + end);
  *begin = end;
  // The copy spares Answer a reference into a vector that may grow. The record is marked complete
  // before the answer goes out, so a request handled from then on opens its own record.
  Seen copy = r;
  r.pieces = -1;  // complete
  if (copy.target == "/later") st->waiting = s;
  Answer(s, copy);
}

void OnDisconnect(WebSession* s) { ++static_cast<ServerState*>(s->User)->disconnects; }

// User is not set here: OnReceive finds in it the state pointer that SetUp gave to
// ILibWebServer_Create.
void OnSession(WebSession* s, void*) {
  s->OnReceive = OnReceive;
  s->OnDisconnect = OnDisconnect;
}

// Consumes each piece as it comes and answers once, at done. Its requests go to directoryTargets
// and not to requests, so a test can tell which handler was chosen.
void Directory(WebSession* s, PacketHeader* h, char*, int* begin, int end, int done, void* user) {
  *begin = end;
  if (!done) return;
  auto* st = static_cast<ServerState*>(user);
  std::string target = Text(h->DirectiveObject, h->DirectiveObjectLength);
  st->directoryTargets.push_back(target);
  ILibWebServer_Send(s, Reply(200, "dir" + target));
}

// From `local` (another loopback address is another peer) when given.
kv::UniqueFd Dial(unsigned short port, const char* local = nullptr) {
  kv::UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (local) {
    sockaddr_in from{};
    // The port stays 0: only the source address is fixed, and the system picks a free port.
    from.sin_family = AF_INET;
    inet_pton(AF_INET, local, &from.sin_addr);
    bind(s.Get(), reinterpret_cast<sockaddr*>(&from), sizeof(from));
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  connect(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  return s;
}

// send may take only part of a large request, hence the loop. MSG_NOSIGNAL turns a write to a
// closed connection into an error instead of a fatal SIGPIPE. Giving up quietly suits the tests in
// which the server refuses and closes early: they judge by what they read back.
void Put(int fd, const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}

// Reads until `until` appears, the peer closes, or `ms` pass. *closed tells
// whether the peer closed.
std::string ReadUntil(int fd, const std::string& until, int ms, bool* closed = nullptr) {
  std::string out;
  if (closed) *closed = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // An empty `until` never ends the read, so the call collects everything up to the close or the
    // deadline.
    if (!until.empty() && out.find(until) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    // Short waits let the deadline be checked about every 10 ms even when nothing arrives.
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof(buf));
    // Zero is an orderly close and a negative result an error such as a reset; both count as
    // closed.
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Returns early on a close and otherwise waits the full `ms`. Bytes that arrive meanwhile are
// thrown away, so read an expected answer first.
bool ClosedWithin(int fd, int ms) {
  bool closed = false;
  ReadUntil(fd, "", ms, &closed);
  return closed;
}

// The stack's millisecond tick, moved by the test only, and a module that
// counts the loop's passes and keeps its wait short.
std::atomic<std::uint32_t> g_tick{1000000};
std::uint32_t TestTick() { return g_tick.load(); }
std::atomic<unsigned> g_passes{0};
// The chain is given a pointer to the whole struct, so the hooks have to stay its first member.
struct PassCounter {
  ILibChainModule hooks;
};
// Only ever lowers the wait. With a tick that stands still, the loop still comes round at least
// about every 50 ms, so Advance does not depend on a timer falling due.
void CountPass(void*, fd_set*, fd_set*, fd_set*, int* blockTime) {
  ++g_passes;
  if (*blockTime > 50) *blockTime = 50;
}

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    runner = std::make_unique<ChainRunner>([&](ILibChain* chain) {
      // calloc leaves the hooks not set here null. The chain keeps the pointer, and the fixture
      // never frees it.
      auto* counter = static_cast<PassCounter*>(std::calloc(1, sizeof(PassCounter)));
      counter->hooks.PreSelect = CountPass;
      ILibAddToChain(chain, counter);
      server = ILibWebServer_Create(chain, 5, 0, OnSession, &state);
      ILibWebServer_RegisterVirtualDirectory(server, "dev", 3, Directory, &state);
    });
    ASSERT_TRUE(runner->ok());
    port = ILibWebServer_GetPortNumber(server);
    ASSERT_NE(port, 0);
  }
  // Ends the chain while state, which the handlers write to, still exists. Keep runner as the last
  // member too: members are destroyed in reverse order.
  void TearDown() override { runner.reset(); }

  ServerState state;
  WebServerModule* server = nullptr;
  unsigned short port = 0;
  std::unique_ptr<ChainRunner> runner;
};

// The server's timers on a tick the test sets: time passes for the server
// only when the test says so, whatever the load on the machine.
class WebServerOnTestTick : public WebServer {
 protected:
  void SetUp() override {
    // An earlier test may have moved the tick, so each one starts from the same value.
    g_tick = 1000000;
    ILibLifeTime_TickSource = TestTick;  // before the chain thread starts
    WebServer::SetUp();
  }
  // The reverse of SetUp: the tick source is changed only while no chain thread can be reading it.
  void TearDown() override {
    WebServer::TearDown();
    ILibLifeTime_TickSource = nullptr;  // the chain thread has ended
  }
  // Moves the tick and waits for a whole pass of the loop after it, timers
  // and hooks included.
  void Advance(std::uint32_t ms) {
    // The tick has to move before the count is read. The pass then under way may already have used
    // the old tick, so two more counts are needed: with 41 seen, pass 42 begins under the new
    // tick, and 43 shows that it is over.
    g_tick += ms;
    const unsigned seen = g_passes.load();
    // Wakes the loop so that it does not sit out its current wait.
    ILibForceUnBlockChain(runner->chain());
    ASSERT_TRUE(WaitFor([&] { return g_passes.load() >= seen + 2; }));
  }
  // Pieces the server has read of its latest request.
  int Pieces() {
    // 0 before the first request, -1 once the latest is complete, otherwise the number of handler
    // calls. Because the handler consumes nothing until done, this grows with the bytes read.
    int n = 0;
    runner->Locked([&] { n = state.requests.empty() ? 0 : state.requests.back().pieces; });
    return n;
  }
};

TEST_F(WebServer, Http11KeepsTheConnectionUntilIdle) {
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "GET /plain HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(ReadUntil(c.Get(), "ok", 2000), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // The second request on the same socket proves the reuse, and its query string exercises the
  // prefix match in Answer.
  Put(c.Get(), "GET /plain?2 HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(ReadUntil(c.Get(), "ok", 2000), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ClosedWithin(c.Get(), 3000)) << "closed after 3000 ms without a request";
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kScale;
  // Half a second of slack below the 3 s limit. There is no upper bound, since a busy machine can
  // only make the close later.
  EXPECT_GE(nominal, 2.5);
  ASSERT_TRUE(WaitFor([&] { return state.disconnects == 1; }));
}

TEST_F(WebServer, KeepAliveByVersionAndConnectionField) {
  // HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless told to keep alive, and the
  // field's value is compared without regard to case.
  struct Case {
    const char* request;
    bool staysOpen;
  } cases[] = {
      {"GET /plain HTTP/1.1\r\nConnection: close\r\n\r\n", false},
      {"GET /plain HTTP/1.1\r\nConnection: CLOSE\r\n\r\n", false},
      {"GET /plain HTTP/1.0\r\n\r\n", false},
      {"GET /plain HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
      {"GET /plain HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.request);
    kv::UniqueFd c = Dial(port);
    Put(c.Get(), k.request);
    bool closed = false;
    std::string got = ReadUntil(c.Get(), "ok", 2000, &closed);
    EXPECT_NE(got.find("\r\n\r\nok"), std::string::npos);
    if (k.staysOpen) {
      // One nominal second, 20 ms of real time, lies well inside the idle limit, so a close here
      // would come from the keep-alive rule and not from the timer.
      EXPECT_FALSE(ClosedWithin(c.Get(), static_cast<int>(1000 * kScale)));
    } else {
      // ReadUntil may stop at "ok" before it notices the close, so a second look is allowed.
      EXPECT_TRUE(closed || ClosedWithin(c.Get(), 500));
    }
  }
}

TEST_F(WebServer, StreamedAnswersAreChunkedFor11AndCloseDelimitedFor10) {
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "GET /stream HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ReadUntil(c.Get(), "0\r\n\r\n", 2000),
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n");
  kv::UniqueFd old = Dial(port);
  Put(old.Get(), "GET /stream HTTP/1.0\r\n\r\n");
  bool closed = false;
  // The 1.0 answer has neither length nor chunks, so only the close marks its end.
  std::string got = ReadUntil(old.Get(), "", 3000, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(got, "HTTP/1.1 200 OK\r\n\r\n0123456789");
}

TEST_F(WebServer, LongHeaderTextIsSentLineByLineAndFolded) {
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "GET /folded HTTP/1.1\r\n\r\n");
  std::string got = ReadUntil(c.Get(), "0\r\n\r\n", 2000);
  // The colonless line is gone, and the 850 letters are split into 799 and 51. The server puts its
  // Transfer-Encoding field ahead of the caller's text.
  std::string expected = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Short: 1\r\nX-Long: " +
                         std::string(799, 'L') + "\r\n " + std::string(51, 'L') +
                         "\r\nX-Tail: end\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
  EXPECT_EQ(got, expected);
}

// The directory name is matched with or without the leading slash and then cut off, so "/dev"
// leaves an empty target and the body is just "dir". "/plain" matches no directory and reaches
// OnReceive.
TEST_F(WebServer, VirtualDirectoryByFirstSegment) {
  struct Case {
    const char* target;
    const char* body;
  } cases[] = {
      {"/dev/desc.xml", "dir/desc.xml"},
      {"dev/desc.xml", "dir/desc.xml"},
      {"/dev", "dir"},
      {"/plain", "ok"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.target);
    kv::UniqueFd c = Dial(port);
    Put(c.Get(), std::string("GET ") + k.target + " HTTP/1.1\r\n\r\n");
    std::string got = ReadUntil(c.Get(), k.body, 2000);
    EXPECT_NE(got.find(std::string("\r\n\r\n") + k.body), std::string::npos) << got;
  }
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
  // Answer has no branch for "/", so no reply comes; the test watches the recorded request
  // instead.
  EXPECT_TRUE(WaitFor([&] {
    return !state.requests.empty() && state.requests.back().target == "/";
  })) << "too few pieces: the session's own handler";
  runner->Locked([&] {
    // Three entries in request order: "/plain" and "/" never reached the directory handler.
    EXPECT_EQ(state.directoryTargets, (std::vector<std::string>{"/desc.xml", "/desc.xml", ""}));
  });
}

TEST_F(WebServer, MalformedRequestsGet400AndAreClosed) {
  const char* bad400 = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // One fault each: no proper request line, a header line without a colon, a response in place of
  // a request, a foreign protocol, bad lengths and bad chunk sizes. FFFFFFFFF has nine hexadecimal
  // digits, 68719476735, more than 32 bits can hold.
  const char* cases[] = {
      "garbage\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/1.1\r\nno colon line\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
      "GET / FTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nqq\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n",
  };
  for (const char* k : cases) {
    SCOPED_TRACE(k);
    kv::UniqueFd c = Dial(port);
    Put(c.Get(), k);
    bool closed = false;
    // Reading up to the close also proves that nothing follows the 400.
    std::string got = ReadUntil(c.Get(), "", 3000, &closed);
    EXPECT_EQ(got, bad400);
    EXPECT_TRUE(closed);
  }
  runner->Locked([&] { EXPECT_TRUE(state.requests.empty()) << "no handler saw them"; });
}

TEST_F(WebServer, OversizeRequestsAreRefusedAndClosed) {
  const std::string bigHeader =
      "GET / HTTP/1.1\r\nX-Big: " + std::string(20 * 1024, 'b') + "\r\n\r\n";
  std::string chunked = "POST /size HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Hexadecimal 10000 is 65536, so five chunks carry 327680 bytes. The zero chunk is left out, so
  // the refusal has to come from the running total and not from the end of the body.
  for (int i = 0; i < 5; ++i) chunked += "10000\r\n" + std::string(65536, 'c') + "\r\n";
  // The second case never ends its header and the third sends no body at all: the server must
  // refuse on the bytes held so far or on the declared length, without waiting for the rest.
  struct Case {
    std::string request;
    std::string status;
  } cases[] = {
      {bigHeader, "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"GET / HTTP/1.1\r\nX-Endless: " + std::string(17 * 1024, 'e'), "HTTP/1.1 431 "},
      {"POST /size HTTP/1.1\r\nContent-Length: 300000\r\n\r\n",
       "HTTP/1.1 413 Content Too Large\r\n"},
      {chunked, "HTTP/1.1 413 Content Too Large\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    kv::UniqueFd c = Dial(port);
    Put(c.Get(), k.request);
    bool closed = false;
    std::string got = ReadUntil(c.Get(), "", 5000, &closed);
    // rfind at position 0 checks that the answer starts with the status line.
    EXPECT_EQ(got.rfind(k.status, 0), 0u) << got.substr(0, 80);
    EXPECT_NE(got.find("Connection: close\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(closed);
  }
  kv::UniqueFd ok = Dial(port);
  Put(ok.Get(), "POST /size HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + std::string(200000, 'z'));
  EXPECT_NE(ReadUntil(ok.Get(), "zzzz", 3000).find("200000:zzzz"), std::string::npos)
      << "a body under the limit is read";
}

TEST_F(WebServer, SilentClientIsClosed) {
  kv::UniqueFd silent = Dial(port);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ClosedWithin(silent.Get(), 3000));
  double nominal =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kScale;
  EXPECT_GE(nominal, 2.5);
  // Deliberately wide: 60 nominal seconds are 1.2 s of real time, room for a slow machine.
  EXPECT_LE(nominal, 60.0);
}

// A byte every nominal second keeps the read limit away; the request limit
// ends it.
TEST_F(WebServerOnTestTick, DrippingBodyIsClosedAtTheRequestLimit) {
  kv::UniqueFd drip = Dial(port);
  Put(drip.Get(), "POST /size HTTP/1.1\r\nContent-Length: 1000\r\n\r\nd");
  // The tick must not move before the server has read the first byte, or the time would not count
  // against this request.
  ASSERT_TRUE(WaitFor([&] { return Pieces() == 1; }));
  std::uint32_t elapsed = 0;
  bool closed = false;
  while (!closed && elapsed < 40000) {
    Advance(1000);
    elapsed += 1000;
    closed = ClosedWithin(drip.Get(), 1);
    if (closed) break;
    const int before = Pieces();
    Put(drip.Get(), "d");
    // Each byte has to be read before the next step. Otherwise two steps could pass between reads,
    // and the read limit might end the connection instead of the request limit.
    ASSERT_TRUE(WaitFor([&] { return Pieces() > before; })) << "at " << elapsed;
  }
  EXPECT_TRUE(closed || ClosedWithin(drip.Get(), 2000));
  // Time moves in steps of 1000 ms, so the close can be noticed up to one step after the limit but
  // not before it.
  EXPECT_GE(elapsed, static_cast<std::uint32_t>(kWebServerRequestMs));
  EXPECT_LE(elapsed, static_cast<std::uint32_t>(kWebServerRequestMs) + 1000);
}

// Every read of a request's body re-arms the limit; a few seconds without
// a byte close the connection, long before the request limit.
TEST_F(WebServerOnTestTick, StalledBodyIsClosedAfterTheReadLimit) {
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "POST /size HTTP/1.1\r\nContent-Length: 1000\r\n\r\n0123456789");
  ASSERT_TRUE(WaitFor([&] { return Pieces() == 1; }));
  // Two such steps make twice the limit less 2000 ms since the first bytes, but only the limit
  // less 1000 ms since the last. The connection survives the second step only if each read starts
  // the count again.
  Advance(kWebServerReadIdleMs - 1000);
  EXPECT_FALSE(ClosedWithin(c.Get(), 20));
  Put(c.Get(), "abcdefghij");
  ASSERT_TRUE(WaitFor([&] { return Pieces() == 2; }));
  Advance(kWebServerReadIdleMs - 1000);
  EXPECT_FALSE(ClosedWithin(c.Get(), 20)) << "counted from the last byte, not the first";
  // Together with the step before, this is 1 ms past the read limit.
  Advance(1001);
  EXPECT_TRUE(ClosedWithin(c.Get(), 2000)) << "no byte for longer than the read limit";

  // A request read whole and waiting for its answer is not reading.
  kv::UniqueFd later = Dial(port);
  Put(later.Get(), "GET /later HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return state.waiting != nullptr; }));
  Advance(kWebServerReadIdleMs + 1000);
  // The answer is sent from the test's thread, so it needs the chain's lock.
  runner->Locked([&] { ILibWebServer_Send(state.waiting, Reply(200, "late")); });
  EXPECT_NE(ReadUntil(later.Get(), "late", 2000).find("\r\n\r\nlate"), std::string::npos);
}

// Five clients of one address that hold their requests open get at most
// half the slots; a request from another address is answered at once. The
// tick stands still, so no time-out frees a slot.
TEST_F(WebServerOnTestTick, OnePeerCannotHoldEverySlot) {
  const int share = ILibWebServer_MaxPerPeer(5);
  // Half of five slots is rounded up to three, which leaves two for other addresses.
  ASSERT_EQ(share, 3);
  std::vector<kv::UniqueFd> drip;
  for (int i = 0; i < 5; ++i) {
    drip.push_back(Dial(port, "127.0.0.2"));
    Put(drip.back().Get(), "POST /size HTTP/1.1\r\nContent-Length: 1000\r\n\r\nd");
  }
  // The ones over the share are closed at once.
  int closed = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The count starts again from zero in each round. A closed socket goes on reading as closed, so
  // repeating the sweep counts none twice; it only gives the server more time.
  while (closed < 5 - share && std::chrono::steady_clock::now() < until) {
    closed = 0;
    for (const auto& d : drip) closed += ClosedWithin(d.Get(), 2) ? 1 : 0;
  }
  EXPECT_EQ(closed, 5 - share);
  // Shows that the remaining clients are still active; on the closed sockets Put just returns.
  for (const auto& d : drip) Put(d.Get(), "d");

  kv::UniqueFd other = Dial(port, "127.0.0.1");
  Put(other.Get(), "GET /plain HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(ReadUntil(other.Get(), "ok", 5000), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
      << "a slot is left for another address";
  kv::UniqueFd more = Dial(port, "127.0.0.2");
  EXPECT_TRUE(ClosedWithin(more.Get(), 5000)) << "the first address is still at its share";
}

TEST_F(WebServer, ExpectContinueAndChunkedUpload) {
  kv::UniqueFd c = Dial(port);
  Put(c.Get(), "POST /size HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
  // The interim answer must arrive before any body byte is sent, as a client that waits for it
  // would otherwise stall.
  EXPECT_EQ(ReadUntil(c.Get(), "\r\n\r\n", 2000), "HTTP/1.1 100 Continue\r\n\r\n");
  Put(c.Get(), "hello");
  EXPECT_NE(ReadUntil(c.Get(), "5:hello", 2000).find("\r\n\r\n5:hello"), std::string::npos);
  // Same connection again. The chunk extension ";x=y" and the trailer must not leak into the body:
  // chunks of 3 and 4 bytes give 7.
  Put(c.Get(),
      "POST /size HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n4\r\ndefg\r\n"
      "0\r\nX-Trailer: 1\r\n\r\n");
  EXPECT_NE(ReadUntil(c.Get(), "7:abcdefg", 2000).find("7:abcdefg"), std::string::npos);
}

TEST_F(WebServer, AnswerFromOutsideTheCallbackThenThePipelinedNextRequest) {
  kv::UniqueFd c = Dial(port);
  // Both requests leave in one write, so the second is already waiting while the first has no
  // answer.
  Put(c.Get(), "GET /later HTTP/1.1\r\n\r\nGET /plain HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return state.waiting != nullptr; }));
  // Gives the server time to start the second request too early, which the size check below would
  // show.
  std::this_thread::sleep_for(50ms);
  runner->Locked([&] {
    EXPECT_EQ(state.requests.size(), 1u) << "the next request waits for the answer";
    ILibWebServer_Send(state.waiting, Reply(200, "late"));
  });
  std::string got = ReadUntil(c.Get(), "\r\n\r\nok", 2000);
  EXPECT_EQ(got,
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlateHTTP/1.1 200 OK\r\nContent-Length: "
            "2\r\n\r\nok");
}

TEST_F(WebServer, NoRequestMakesTheServerConnectOut) {
  kv::UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  listen(listener.Get(), 4);
  socklen_t len = sizeof(sa);
  // The listener was bound to port 0; getsockname fills in the port that goes into the callback
  // URL.
  getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  const std::string callback = "http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/cb";
  for (const char* method : {"SUBSCRIBE", "NOTIFY", "M-SEARCH", "GET"}) {
    kv::UniqueFd c = Dial(port);
    Put(c.Get(), std::string(method) + " /plain HTTP/1.1\r\nCALLBACK: <" + callback +
                     ">\r\nNT: upnp:event\r\nLOCATION: " + callback +
                     "\r\nTIMEOUT: Second-1800\r\n\r\n");
    // The answer does not matter here; the read gives the server time to act on the request.
    ReadUntil(c.Get(), "ok", 1000);
  }
  pollfd p{listener.Get(), POLLIN, 0};
  // A listening socket turns readable when a connection is pending, so a time-out with 0 means
  // that none came.
  EXPECT_EQ(poll(&p, 1, 200), 0) << "nothing connected to the callback";
}

TEST(WebServerSend, WithoutSessionOwnedBuffersAreFreedAndNoSessionReported) {
  // Every buffer comes from malloc because FreeAfterSend obliges the callee to free it, also when
  // there is no session to send to.
  auto owned = [] { return static_cast<char*>(std::malloc(900)); };
  char* text = owned();
  std::memset(text, 'h', 899);
  // StreamHeader_Raw gets no length, so the text must end with a null byte.
  text[899] = '\0';
  EXPECT_EQ(ILibWebServer_StreamHeader_Raw(nullptr, 200, "OK", text, FreeAfterSend), -3);
  EXPECT_EQ(ILibWebServer_StreamBody(nullptr, owned(), 10, FreeAfterSend, 1), -3);
  EXPECT_EQ(ILibWebServer_Send_Raw(nullptr, owned(), 10, FreeAfterSend, 1), -3);
  EXPECT_EQ(ILibWebServer_Send(nullptr, Reply(200, "x")), -3);
  EXPECT_EQ(ILibWebServer_StreamHeader(nullptr, Reply(200, "x")), -3);
  // The leak check of the sanitized build sees anything not freed.
}

TEST_F(WebServer, OpenSessionsAreFreedWhenTheChainEnds) {
  std::vector<kv::UniqueFd> clients;
  // Three states at the moment the chain ends: a request read but unanswered, a body with 3 of 10
  // bytes, and a connection that sent nothing.
  for (int i = 0; i < 3; ++i) clients.push_back(Dial(port));
  Put(clients[0].Get(), "GET /never HTTP/1.1\r\n\r\n");
  Put(clients[1].Get(), "POST /size HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  ASSERT_TRUE(WaitFor([&] { return !state.requests.empty(); }));
  runner->Stop();  // the leak check sees any session or connection record left
  // Read without Locked: after Stop no handler runs any more.
  EXPECT_EQ(state.disconnects, 0) << "interrupted, not disconnected";
}

}  // namespace
