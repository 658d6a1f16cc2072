// Live HTTP peers on 127.0.0.1: python3's http.server answers our request,
// and curl's request is read by a listener of the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/fd.h"
#include "common/process_runner.h"
#include "packet_helpers.h"
#include "peer_support.h"

namespace {

using upnp_test::Parsed;
using upnp_test::Text;

std::string Header(PacketHeader* p, const char* name) {
  char* v = ILibGetHeaderLine(p, name, static_cast<int>(std::strlen(name)));
  std::string s = v ? v : "<none>";
  std::free(v);
  return s;
}

// The port is left at 0, so the kernel picks a free one and getsockname has to read it back. The
// socket closes when the returned owner goes.
kv::UniqueFd Listen(unsigned short* port) {
  kv::UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  listen(s.Get(), 4);
  socklen_t len = sizeof(sa);
  getsockname(s.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return s;
}

// Reads until the peer closes or `limit` bytes, at most `ms` in all.
std::string ReadAll(int fd, int ms, const std::string& until = "") {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Polling in slices of 100 ms lets the deadline be checked while the peer is silent. On timeout
  // the bytes read so far are returned. The size limit is tested before each read, so the last one
  // may overshoot it by up to 4095 bytes.
  while (std::chrono::steady_clock::now() < end && out.size() < (1u << 20)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Searches everything read so far, because the marker may be split between two reads. Bytes
    // that follow it may be in the result too.
    if (!until.empty() && out.find(until) != std::string::npos) break;
  }
  return out;
}

std::string Get(unsigned short port, const std::string& path) {
  // The server may not be listening yet, so a failed connect is retried with a fresh socket, for
  // about 5 seconds in all. Once connected there is no second try.
  for (int i = 0; i < 100; ++i) {
    kv::UniqueFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (connect(s.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // With HTTP/1.0 and no keep-alive the server closes after its answer, and that close is what
    // ends ReadAll before its time limit.
    std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(s.Get(), req.data(), req.size()) != static_cast<ssize_t>(req.size())) return "";
    return ReadAll(s.Get(), 5000);
  }
  return "";
}

TEST(HttpPeers, PythonHttpServerAnswersParse) {
  if (!upnp_test::HavePrograms({"python3"})) GTEST_SKIP() << "python3 missing";
  upnp_test::TempDir site;
  upnp_test::WriteFile(site.File("desc.xml"), "<root/>\n");
  unsigned short port = 0;
  { Listen(&port); }  // a free port to hand to the server
  upnp_test::Peer server({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                          site.path(), std::to_string(port)},
                         site.File("server.log"));
  ASSERT_TRUE(server.running());

  std::string ok = Get(port, "/desc.xml");
  // The parser gets the header with its blank line; what follows is checked separately as the
  // body.
  std::string head = ok.substr(0, ok.find("\r\n\r\n") + 4);
  Parsed p(head);
  ASSERT_NE(p.packet, nullptr) << ok;
  EXPECT_EQ(Text(p.packet->Version, p.packet->VersionLength), "1.0");
  EXPECT_EQ(p.packet->StatusCode, 200);
  // "<root/>" and the newline make 8 bytes. The name is asked for in lower case although the
  // server writes Content-Length, so the lookup has to ignore case.
  EXPECT_EQ(Header(p.packet, "content-length"), "8");
  EXPECT_EQ(ok.substr(head.size()), "<root/>\n");

  std::string missing = Get(port, "/nothing");
  Parsed q(missing.substr(0, missing.find("\r\n\r\n") + 4));
  ASSERT_NE(q.packet, nullptr) << missing;
  EXPECT_EQ(q.packet->StatusCode, 404);
  // The reason phrase contains spaces, so it must be taken up to the end of the line, not just its
  // first word.
  EXPECT_EQ(Text(q.packet->StatusText, q.packet->StatusTextLength), "File not found");
}

TEST(HttpPeers, CurlRequestParsesAndOurAnswerSatisfiesCurl) {
  if (!upnp_test::HavePrograms({"curl"})) GTEST_SKIP() << "curl missing";
  unsigned short port = 0;
  // Listening starts before curl does, so its connection waits in the backlog until accept.
  kv::UniqueFd listener = Listen(&port);
  upnp_test::TempDir dir;
  kv::RunOptions o;
  o.stdoutPath = dir.File("body");
  o.stderrPath = "/dev/null";
  // With -f curl exits with an error on a status of 400 or more, so its exit status tells whether
  // our answer was accepted.
  pid_t curl = kv::Start({"curl", "-s", "-f", "--max-time", "10", "-H", "NT: upnp:event", "-H",
                          "NTS: upnp:propchange",
                          "http://127.0.0.1:" + std::to_string(port) + "/evt/ContentDir"},
                         o);
  ASSERT_GT(curl, 0);
  pollfd pl{listener.Get(), POLLIN, 0};
  // Bounds the wait, as accept would block forever if curl never connected.
  ASSERT_EQ(poll(&pl, 1, 10000), 1);
  kv::UniqueFd conn(accept(listener.Get(), nullptr, nullptr));
  // Curl keeps the connection open while it waits for the answer, so without the end marker this
  // would last the full 5 seconds.
  std::string request = ReadAll(conn.Get(), 5000, "\r\n\r\n");
  Parsed p(request);
  ASSERT_NE(p.packet, nullptr) << request;
  EXPECT_EQ(Text(p.packet->Directive, p.packet->DirectiveLength), "GET");
  EXPECT_EQ(Text(p.packet->DirectiveObject, p.packet->DirectiveObjectLength), "/evt/ContentDir");
  EXPECT_EQ(Header(p.packet, "NT"), "upnp:event");
  EXPECT_EQ(Header(p.packet, "NTS"), "upnp:propchange");
  EXPECT_EQ(Header(p.packet, "host"), "127.0.0.1:" + std::to_string(port));

  // Our own serialised answer, folded value included, is accepted by curl.
  PacketHeader* answer = ILibCreateEmptyPacket();
  ILibSetVersion(answer, "1.1", 3);
  ILibSetStatusCode(answer, 200, "OK", 2);
  std::string longValue(1700, 'x');
  ILibAddHeaderLine(answer, "X-Long", 6, longValue.data(), static_cast<int>(longValue.size()));
  ILibAddHeaderLine(answer, "Content-Length", 14, "5", 1);
  ILibAddHeaderLine(answer, "Connection", 10, "close", 5);
  char* body = static_cast<char*>(std::malloc(5));
  std::memcpy(body, "hello", 5);
  answer->Body = body;
  // Has to agree with the Content-Length of "5" added by hand above.
  answer->BodyLength = 5;
  char* raw = nullptr;
  // The result is one buffer with header and body, n bytes long, which the test frees.
  int n = ILibGetRawPacket(answer, &raw);
  ASSERT_EQ(write(conn.Get(), raw, static_cast<std::size_t>(n)), n);
  std::free(raw);
  ILibDestructPacket(answer);
  conn.Reset();
  kv::ExitStatus st = kv::Wait(curl, 10000);
  // Ends a curl that outlasted the wait, so that no child is left behind and st holds its final
  // status.
  if (st.kind == kv::ExitStatus::Kind::TimedOut) st = kv::Stop(curl, 1000);
  EXPECT_TRUE(st.Ok()) << st.Describe();
  EXPECT_EQ(upnp_test::ReadFile(dir.File("body")), "hello");
}

}  // namespace
