// HTTP message reception on the client side: framing by length, chunking
// and close, split at every byte, and the limits and malformed messages
// that make a request fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browse_recorder.h"
#include "reception_rig.h"

namespace {

using upnp_test::ReceptionRig;
using upnp_test::ResponseLog;

// Feeds scripted server bytes to the web client and checks what its response callback is told. Two
// tables drive the framing tests: well-formed answers go through Check, whole, cut in two and byte
// by byte, and malformed ones must fail and close the connection. Other tests feed a rig by hand,
// queueing requests first, then connecting, then feeding. The results are read from a ResponseLog
// or a BrowseRecorder, and in places from the client's own data object. The last tests cover an
// abort from inside a callback, a header whose buffer moves, and an answer that arrives before the
// request is fully written.
struct Framing {
  const char* name;
  std::string response;
  bool closeAfter;  // the body ends with the connection
  int status;
  std::string body;
};

// Each expected body is what remains once the framing is removed: "5;name=v" announces five bytes
// and "3" three more, so "hello" and ", w" join to "hello, w". Chunk extensions, trailers and the
// interim 100 must not show up in the body or the status.
std::vector<Framing> FramingCases() {
  // 61440 bytes stay under the 64 KiB header limit, so this header must be accepted, while the 100
  // KiB one in FailingCases must not.
  const std::string big(60 * 1024, 'h');
  return {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", false, 200,
       "0123456789"},
      {"chunked with an extension",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n3\r\n, "
       "w\r\n0\r\n\r\n",
       false, 200, "hello, w"},
      {"chunked with trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n3\r\nabc\r\n0\r\nX-A: 1\r\nX-B: "
       "2\r\n\r\n",
       false, 200, "abc"},
      {"interim answer first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, 200,
       "ok"},
      {"1.1 without length, chunking or close has no body", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n",
       false, 200, ""},
      {"1.0 without length ends with the connection", "HTTP/1.0 200 OK\r\n\r\nabcdef", true, 200,
       "abcdef"},
      {"1.1 with close and no length ends with the connection",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nxyz", true, 200, "xyz"},
      {"204 with a length has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n",
       false, 204, ""},
      {"304 with a length has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n",
       false, 304, ""},
      {"another coding before chunked is framed by length",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\nabc", false,
       200, "abc"},
      {"chunked wins over a length",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: "
       "chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
       false, 200, "hi"},
      {"60 KiB header",
       "HTTP/1.1 404 Not Found\r\nX-Big: " + big + "\r\nContent-Length: 1\r\n\r\n!", false, 404,
       "!"},
  };
}

// Runs one case on a new rig. The log is declared before the rig and so outlives it, which leaves
// it valid for a callback made while the rig is torn down. An ASSERT that fails here leaves only
// this function, and the calling loop goes on with its next case.
void Check(const Framing& f, const std::vector<std::string>& pieces, bool consume) {
  ResponseLog log;
  ReceptionRig rig;
  log.consume = consume;
  rig.Get("/a", &log);
  rig.Connect();
  for (const auto& p : pieces) rig.Feed(p);
  // For these cases nothing in the bytes marks the end of the body, so the final call can only
  // come after the close.
  if (f.closeAfter) rig.Close();
  ASSERT_EQ(log.Finals(), 1) << f.name;
  const auto* final = log.Final();
  EXPECT_EQ(final->interrupt, 0);
  EXPECT_EQ(final->status, f.status) << f.name;
  EXPECT_EQ(log.body, f.body) << f.name;
  // With a split body there can be several calls. Each must carry the final status, so a 100
  // passed on from the interim answer would be caught here.
  for (const auto& c : log.calls) EXPECT_EQ(c.status, f.status) << f.name << ": one message only";
}

TEST(Reception, FramingInOneRead) {
  for (const auto& f : FramingCases()) Check(f, {f.response}, true);
}

// The 49-byte "length" case, for instance, gives 48 split points and so 96 runs, one consuming and
// one not at each point. The cuts fall inside the status line, the header names, the blank line
// and the body in turn.
TEST(Reception, FramingSplitAtEveryByte) {
  for (const auto& f : FramingCases()) {
    if (f.response.size() > 200) continue;  // the big header is split below
    // Starting at 1 and stopping before the size keeps both pieces non-empty.
    for (std::size_t k = 1; k < f.response.size(); ++k) {
      for (bool consume : {true, false}) {
        SCOPED_TRACE(std::string(f.name) + " split at " + std::to_string(k) +
                     (consume ? " consuming" : " consuming nothing"));
        Check(f, {f.response.substr(0, k), f.response.substr(k)}, consume);
      }
    }
  }
}

// Nothing is consumed here, so the client has to keep the growing body across reads while its
// framing state advances one byte at a time. The 60 KiB header is included, since the cost grows
// with its length only, not with every split of it.
TEST(Reception, FramingOneByteAtATime) {
  for (const auto& f : FramingCases()) {
    std::vector<std::string> bytes;
    // The arguments are a count and a character, which makes a string of length one.
    for (char c : f.response) bytes.emplace_back(1, c);
    Check(f, bytes, false);
  }
}

TEST(Reception, ACallbackThatConsumesNothingIsOfferedTheWholeBodyAgain) {
  ResponseLog log;
  ReceptionRig rig;
  log.consume = false;
  rig.Get("/a", &log);
  rig.Connect();
  rig.Feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
  rig.Feed("456789");
  ASSERT_EQ(log.calls.size(), 2u);
  // A done of 0 means that more of the body is to come; -1 marks the last call for the request.
  EXPECT_EQ(log.calls[0].done, 0);
  EXPECT_EQ(log.calls[0].offered, "0123");
  EXPECT_EQ(log.calls[1].done, -1);
  EXPECT_EQ(log.calls[1].offered, "0123456789");
}

// Both requests are queued before the connection exists, yet only the first may be written until
// its answer is complete.
TEST(Reception, OneRequestOnTheWireAndTheRestOfAReadIsTheNextResponse) {
  ResponseLog first, second;
  ReceptionRig rig;
  first.consumeAtMost = 3;  // takes part of a body that is complete
  rig.Get("/1", &first);
  rig.Get("/2", &second);
  rig.Connect();
  EXPECT_EQ(rig.Sent(), "GET /1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // The first header takes 39 bytes and its body 10, so the second response starts at offset 49 of
  // this read. The callback takes only 3 body bytes; the other 7 must be skipped by the framing,
  // or the parser would look for a status line at "3456789".
  rig.Feed(
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789HTTP/1.1 201 Created\r\n"
      "Content-Length: 2\r\n\r\nok");
  EXPECT_EQ(rig.Sent(),
            "GET /1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_EQ(first.Finals(), 1);
  EXPECT_EQ(first.Final()->status, 200);
  ASSERT_EQ(second.Finals(), 1);
  EXPECT_EQ(second.Final()->status, 201);
  EXPECT_EQ(second.body, "ok");
  // Nothing is queued now: what follows is dropped, the connection stays.
  rig.Feed("HTTP/1.1 200 OK\r\n\r\nstray");
  EXPECT_TRUE(rig.Connected());
  EXPECT_EQ(first.calls.size() + second.calls.size(), 2u);
}

struct Failing {
  const char* name;
  std::string response;
};

// Every entry must lead to the same outcome, so no expected values are stored. The numeric limits
// are tested one past the edge: 2147483648 and hexadecimal 80000000 are both 2^31, one more than
// an int32 holds.
std::vector<Failing> FailingCases() {
  const std::string longLine(2000, 'x');
  // There is no blank line at the end, so this header never completes and only its size can make
  // it fail.
  const std::string hugeHeader = "HTTP/1.1 200 OK\r\nX-Big: " + std::string(100 * 1024, 'h');
  return {
      {"non-numeric length", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n"},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde"},
      {"length beyond int32", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n"},
      {"empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n"},
      {"length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nabcde"},
      {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n"},
      {"chunk size beyond int32",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\n"},
      {"empty chunk-size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n"},
      {"chunk-size line over 1 KiB",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + longLine + "\r\n"},
      {"chunk data without its line end",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n"},
      {"trailer line over 1 KiB",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + longLine + "\r\n\r\n"},
      {"header over 64 KiB", hugeHeader},
      {"not a response", "hello world\r\n\r\n"},
      {"request line instead of a status line", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"header line without colon", "HTTP/1.1 200 OK\r\nbroken line\r\n\r\n"},
      {"status code not a number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n"},
      {"version not digits", "HTTP/x.y 200 OK\r\nContent-Length: 0\r\n\r\n"},
  };
}

TEST(Reception, MalformedAndOversizeResponsesFailAtOnceAndClose) {
  for (const auto& f : FailingCases()) {
    SCOPED_TRACE(f.name);
    ResponseLog log, next;
    ReceptionRig rig;
    rig.Get("/a", &log);
    // A second request is queued to show that the failure ends the first one alone and is not
    // passed on to its neighbour.
    rig.Get("/b", &next);
    rig.Connect();
    rig.Feed(f.response);
    // Checked before calls.back(), which is undefined on an empty vector.
    ASSERT_FALSE(log.calls.empty());
    ASSERT_EQ(log.Finals(), 1);
    EXPECT_EQ(log.calls.back().interrupt, 0);
    EXPECT_EQ(log.calls.back().status, -1) << "no header";
    EXPECT_EQ(log.calls.back().done, -1);
    EXPECT_FALSE(rig.Connected()) << "the connection is closed";
    EXPECT_TRUE(next.calls.empty()) << "the next request waits for a new connection";
    ILibWebClientDataObject* o = rig.object();
    // No parse state of the failed answer may remain on the object, since the same object serves
    // the request for /b on its next connection.
    EXPECT_EQ(o->HeaderComplete, 0);
    EXPECT_EQ(o->Header, nullptr);
    EXPECT_EQ(o->Chunk, nullptr);
    EXPECT_EQ(o->OnBacklog, 1);
  }
}

TEST(Reception, BodiesHeldUnconsumedFailPastTheLimit) {
  const std::string piece(1 << 20, 'b');
  struct Case {
    const char* name;
    std::string header;
    bool chunked;
  } cases[] = {
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", false},
      {"endless close-delimited", "HTTP/1.0 200 OK\r\n\r\n", false},
      {"endless chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseLog log;
    ReceptionRig rig;
    log.consume = false;
    rig.Get("/a", &log);
    rig.Connect();
    rig.Feed(c.header);
    int fed = 0;
    // The cap of 20 ends the loop even if the limit never takes effect.
    while (rig.Connected() && fed < 20) {
      // Hexadecimal 100000 is 1048576, the length of piece, so each feed is one whole chunk of 1
      // MiB.
      rig.Feed(c.chunked ? "100000\r\n" + piece + "\r\n" : piece);
      ++fed;
    }
    EXPECT_FALSE(rig.Connected());
    // After 16 pieces exactly 16 MiB are held and the connection is still up; the 17th goes past
    // the limit.
    EXPECT_EQ(fed, 17) << "fails once 16 MiB are held";
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().status, -1);
    EXPECT_EQ(log.calls.back().done, -1);
    EXPECT_EQ(log.Finals(), 1);
  }
}

TEST(Reception, ALargeBodyThatIsConsumedAsItComesIsFine) {
  ResponseLog log;
  ReceptionRig rig;
  rig.Get("/a", &log);
  rig.Connect();
  rig.Feed("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n");
  const std::string piece(1 << 20, 'c');
  // 20 MiB pass through, more than the 16 MiB that may be held. The limit therefore applies to
  // unconsumed bytes, not to the total received.
  for (int i = 0; i < 20; ++i) rig.Feed(piece);
  EXPECT_TRUE(rig.Connected());
  EXPECT_EQ(log.body.size(), 20u << 20);
  // 20971520 of the 2147483647 announced bytes have arrived, so the response is still open.
  EXPECT_EQ(log.Finals(), 0);
}

// The first Browse is answered, and its callback aborts the connection while that request is still
// being delivered. The abort must answer the two waiting requests and must not report the first
// one again.
TEST(Reception, AbortFromInsideTheBrowseDeliveryMakesNoSecondCall) {
  ReceptionRig rig;
  upnp_test::FakeTree tree(rig.client(), "http://127.0.0.1:80/ctl");
  upnp_test::BrowseRecorder browses;
  browses.checkLock = true;
  int aborts = 0;
  browses.hook = [&](const upnp_test::BrowseCall& call) {
    // The test on the code comes first, so the code 6 calls made by the abort neither count nor
    // start another abort from within.
    if (call.code == 0 && aborts++ == 0) {
      kq_MSCP_close_socket_with_info(&tree.cp, "127.0.0.1", 80);
    }
  };
  for (int id : {1, 2, 3}) ASSERT_EQ(browses.Browse(tree.service, id), 0);
  // One reference belongs to the tree itself and three to the queued requests.
  EXPECT_EQ(tree.root->RefCount, 4) << "each request holds a reference";
  rig.Connect(true);
  std::string body = upnp_test::BrowseAnswerBody("<DIDL-Lite>x</DIDL-Lite>", 1, 1, 9);
  rig.Feed("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body);
  std::vector<upnp_test::BrowseCall> calls = browses.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].code, 0);
  EXPECT_EQ(calls[0].id, 1);
  EXPECT_EQ(calls[0].result, "<DIDL-Lite>x</DIDL-Lite>");
  EXPECT_EQ(calls[0].updateID, 9u);
  EXPECT_EQ(calls[1].code, 6);
  EXPECT_EQ(calls[1].id, 2);
  EXPECT_EQ(calls[2].code, 6);
  EXPECT_EQ(calls[2].id, 3);
  for (const auto& c : calls) EXPECT_TRUE(c.semHeld);
  EXPECT_EQ(tree.root->RefCount, 1) << "every reference given back once";
  EXPECT_FALSE(rig.Connected());
  ILibWebClientDataObject* o = rig.object(true);
  ASSERT_NE(o, nullptr) << "the Browse object stays for the next Browse";
  EXPECT_EQ(o->Connection, nullptr);
  EXPECT_TRUE(ILibQueue_IsEmpty(o->Requests));
}

TEST(Reception, AHeaderStillInTheBufferFollowsItWhenItMoves) {
  std::string raw = "HTTP/1.1 200 OK\r\nServer: kv\r\nX-Long: value\r\n\r\n";
  std::vector<char> old(raw.begin(), raw.end());
  ILibWebClientDataObject o{};
  o.Header = ILibParsePacketHeader(old.data(), 0, static_cast<int>(old.size()));
  ASSERT_NE(o.Header, nullptr);
  // Base and span tell the handler which addresses lie in the receive buffer; this header covers
  // 46 bytes of it.
  o.HeaderBase = reinterpret_cast<std::uintptr_t>(old.data());
  o.HeaderSpan = static_cast<int>(old.size());
  std::vector<char> moved(old.size() + 64, '\0');
  // Copied after parsing, so that whatever the parser wrote into the buffer moves along with the
  // text.
  std::memcpy(moved.data() + 64, old.data(), old.size());
  // The old storage stays allocated but is overwritten, so a pointer that was not moved would read
  // '#' and fail the comparisons below.
  std::fill(old.begin(), old.end(), '#');
  // The subtraction is done on integers because subtracting pointers into two different arrays is
  // undefined. The result is signed, as the new block may lie below the old one.
  const auto displacement =
      static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(moved.data() + 64) -
                                 reinterpret_cast<std::uintptr_t>(old.data()));
  ILibWebClient_OnBufferReAllocate(nullptr, &o, displacement);
  EXPECT_EQ(std::string(o.Header->StatusText, static_cast<std::size_t>(o.Header->StatusTextLength)),
            "OK");
  EXPECT_EQ(std::string(o.Header->Version, 3), "1.1");
  ASSERT_NE(o.Header->FirstField, nullptr);
  EXPECT_EQ(std::string(o.Header->FirstField->Name), "Server");
  EXPECT_EQ(std::string(o.Header->FirstField->Value), "kv");
  EXPECT_EQ(std::string(o.Header->LastField->Value), "value");
  ILibDestructPacket(o.Header);
}

TEST(Reception, ServerAnsweringBeforeTheRequestIsWrittenFreesNothingInUse) {
  ResponseLog log, next;
  ReceptionRig rig;
  // A body far larger than the socket takes at once, kept by the caller.
  std::string head = "POST /up HTTP/1.1\r\nContent-Length: 8388608\r\n\r\n";
  auto* h = static_cast<char*>(std::malloc(head.size()));
  std::memcpy(h, head.data(), head.size());
  auto* body = static_cast<char*>(std::malloc(8388608));
  std::memset(body, 'u', 8388608);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(80);
  ILibWebClient_PipelineRequestEx(rig.client(), &to, h, static_cast<int>(head.size()), 0, body,
                                  8388608, 0, upnp_test::RecordResponse, &log, nullptr);
  rig.Get("/after", &next);
  rig.Connect();
  // This is the condition the test depends on: part of the 8 MiB body must still be unsent when
  // the answer arrives.
  ASSERT_GT(ILibAsyncSocket_GetPendingBytesToSend(rig.socket()), 0);
  rig.Feed("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n");
  ASSERT_EQ(log.Finals(), 1);
  EXPECT_EQ(log.Final()->status, 413);
  EXPECT_FALSE(rig.Connected()) << "closed: the rest of the body is not written";
  EXPECT_EQ(ILibAsyncSocket_GetPendingBytesToSend(rig.socket()), 0);
  EXPECT_EQ(rig.object()->OnBacklog, 1) << "the next request gets a new connection";
}

}  // namespace
