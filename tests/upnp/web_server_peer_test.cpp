// The web server against curl on 127.0.0.1: connection reuse by version
// and Connection field, chunked and close-delimited streams, a chunked
// upload, Expect: 100-continue, a virtual directory and header folding.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chain_runner.h"
#include "common/process_runner.h"
#include "peer_support.h"
#include "test_support.h"
#include "upnp/web_server.h"

namespace {

using upnp_test::ChainRunner;
using upnp_test::TempDir;

// The parser's fields are a pointer and a length, so the length decides where the string stops. A
// null pointer gives an empty string.
std::string Text(const char* p, int n) {
  return p ? std::string(p, static_cast<std::size_t>(n)) : "";
}

// 32-bit FNV-1a: each byte is XORed in, then the hash is multiplied, wrapping modulo 2^32. The
// loop reads unsigned char because a byte of 0x80 or more would otherwise be sign-extended and
// spoil the upper bits. It lets /upload prove a binary body with one short number.
std::uint32_t Fnv(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Answers with a fixed length, which lets the connection be used again. Nothing here frees the
// packet or its malloc'd body: both go over to ILibWebServer_Send. The extra byte keeps the
// allocation non-zero for an empty body.
void Send(WebSession* s, const std::string& body) {
  PacketHeader* p = ILibCreateEmptyPacket();
  ILibSetVersion(p, "1.1", 3);
  ILibSetStatusCode(p, 200, "OK", 2);
  std::string n = std::to_string(body.size());
  ILibAddHeaderLine(p, "Content-Length", 14, n.c_str(), static_cast<int>(n.size()));
  p->Body = static_cast<char*>(std::malloc(body.size() + 1));
  std::memcpy(p->Body, body.data(), body.size());
  p->BodyLength = static_cast<int>(body.size());
  ILibWebServer_Send(s, p);
}

void OnReceive(WebSession* s, int, PacketHeader* h, char* body, int* begin, int end, int done) {
  if (!done) return;  // the whole body comes with done
  std::string target = Text(h->DirectiveObject, h->DirectiveObjectLength);
  // Copy the range before *begin moves to end, which tells the server that all of it is consumed.
  std::string data = body && end > *begin ? std::string(body + *begin, body + end) : "";
  *begin = end;
  if (target == "/stream") {
    PacketHeader* p = ILibCreateEmptyPacket();
    ILibSetVersion(p, "1.1", 3);
    ILibSetStatusCode(p, 200, "OK", 2);
    ILibWebServer_StreamHeader(s, p);
    char ten[] = "0123456789";
    // The digits live on this handler's stack, so whatever cannot be sent at once has to be
    // copied.
    ILibWebServer_StreamBody(s, ten, 10, CopyIfQueued, 0);
    // An empty last piece ends the stream: HTTP/1.1 clients get the zero chunk, HTTP/1.0 clients
    // the close.
    ILibWebServer_StreamBody(s, nullptr, 0, CallerKeeps, 1);
  } else if (target == "/folded") {
    // The text begins with CRLF because it follows the status line directly, and it ends without
    // one.
    std::string text = "\r\nX-Short: yes\r\nX-Long: " + std::string(880, 'L');
    // FreeAfterSend hands this block to the server, so it must come from malloc.
    char* t = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(t, text.c_str(), text.size() + 1);
    ILibWebServer_StreamHeader_Raw(s, 200, "OK", t, FreeAfterSend);
    char b[] = "folded";
    ILibWebServer_StreamBody(s, b, 6, CopyIfQueued, 1);
  } else if (target == "/upload") {
    Send(s, std::to_string(data.size()) + " " + std::to_string(Fnv(data)));
  } else {
    Send(s, "page " + target);
  }
}

void OnSession(WebSession* s, void*) { s->OnReceive = OnReceive; }

void Directory(WebSession* s, PacketHeader* h, char*, int* begin, int end, int done, void*) {
  *begin = end;
  if (done) Send(s, "dir " + Text(h->DirectiveObject, h->DirectiveObjectLength));
}

class WebServerPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns before a runner exists; the reset in TearDown then acts on an empty
    // pointer.
    if (!upnp_test::HavePrograms({"curl"})) GTEST_SKIP() << "needs curl";
    runner = std::make_unique<ChainRunner>([&](ILibChain* chain) {
      // Port 0 lets the system choose, so the real number is read back below for the base URL.
      server = ILibWebServer_Create(chain, 5, 0, OnSession, nullptr);
      ILibWebServer_RegisterVirtualDirectory(server, "dev", 3, Directory, nullptr);
    });
    ASSERT_TRUE(runner->ok());
    base = "http://127.0.0.1:" + std::to_string(ILibWebServer_GetPortNumber(server));
  }
  void TearDown() override { runner.reset(); }

  // curl's standard output (and, with `err`, its standard error).
  std::string Curl(std::vector<std::string> args, std::string* err = nullptr) {
    // curl gives up after 10 seconds, well before the 20-second limit on the process, so a hang
    // shows as curl's own failure.
    std::vector<std::string> argv{"curl", "-s", "--max-time", "10"};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::RunOptions o;
    o.stdoutPath = dir.File("out");
    o.stderrPath = dir.File("err");
    o.timeoutMs = 20000;
    EXPECT_TRUE(kv::Run(argv, o).status.Ok()) << argv.back();
    if (err) *err = upnp_test::ReadFile(dir.File("err"));
    return upnp_test::ReadFile(dir.File("out"));
  }

  TempDir dir;
  std::unique_ptr<ChainRunner> runner;
  WebServerModule* server = nullptr;
  std::string base;
};

TEST_F(WebServerPeer, ConnectionReuseFollowsVersionAndConnectionField) {
  const std::string counts = "%{num_connects}\\n";
  struct Case {
    std::vector<std::string> options;
    // New connections opened by each of the two transfers: "1\n0\n" means that /b reused the
    // connection of /a.
    const char* connects;
  } cases[] = {
      {{}, "1\n0\n"},
      {{"-0"}, "1\n1\n"},
      {{"-0", "-H", "Connection: keep-alive"}, "1\n0\n"},
      {{"-H", "Connection: close"}, "1\n1\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    // One -o for each URL, so the bodies are discarded and only the -w counts reach standard
    // output.
    args.insert(args.end(), {"-o", "/dev/null", "-o", "/dev/null", "-w", "%{num_connects}\n",
                             base + "/a", base + "/b"});
    EXPECT_EQ(Curl(args), c.connects) << (c.options.empty() ? "" : c.options.back());
  }
}

TEST_F(WebServerPeer, ChunkedFor11AndClosedStreamFor10) {
  // --raw keeps the chunk framing visible: A is hexadecimal for the ten digits, and 0 closes the
  // body.
  EXPECT_EQ(Curl({"--raw", base + "/stream"}), "A\r\n0123456789\r\n0\r\n\r\n");
  EXPECT_EQ(Curl({"-0", "-i", base + "/stream"}), "HTTP/1.1 200 OK\r\n\r\n0123456789");
}

TEST_F(WebServerPeer, ChunkedUploadAndExpectContinue) {
  std::string data(200000, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (auto& c : data) c = static_cast<char>(rng());
  upnp_test::WriteFile(dir.File("data.bin"), data);
  const std::string expected = std::to_string(data.size()) + " " + std::to_string(Fnv(data));
  EXPECT_EQ(Curl({"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + dir.File("data.bin"),
                  base + "/upload"}),
            expected);
  std::string err;
  EXPECT_EQ(Curl({"-v", "-H", "Expect: 100-continue", "--data-binary", "@" + dir.File("data.bin"),
                  base + "/upload"},
                 &err),
            expected);
  // With -v curl writes the response lines it receives to standard error, the interim one
  // included.
  EXPECT_NE(err.find("HTTP/1.1 100 Continue"), std::string::npos);
}

TEST_F(WebServerPeer, VirtualDirectoryAndFoldedHeader) {
  // The handler sees the target with the directory name removed and the slash kept.
  EXPECT_EQ(Curl({base + "/dev/desc.xml"}), "dir /desc.xml");
  EXPECT_EQ(Curl({base + "/other"}), "page /other");
  std::string raw = Curl({"-i", "--raw", base + "/folded"});
  EXPECT_NE(raw.find("\r\nX-Short: yes\r\n"), std::string::npos);
  // The 880 letters come back as 799 and 81, the second part on a continuation line that starts
  // with a space.
  EXPECT_NE(
      raw.find("\r\nX-Long: " + std::string(799, 'L') + "\r\n " + std::string(81, 'L') + "\r\n"),
      std::string::npos)
      << raw.substr(0, 200);
  EXPECT_NE(raw.find("6\r\nfolded\r\n0\r\n\r\n"), std::string::npos);
}

}  // namespace
