/*
 * Checks the HTTP packet code in both directions: text parsed into a packet, and packets built by
 * setters and written out as text. Parsed pairs a buffer with the packet made from it, and Text,
 * Fields and Raw turn the result into strings and lists that compare in one step. A parsed packet
 * may point into its caller's buffer while set or cloned parts are copies of their own, so several
 * tests are there to catch a wrong free or a write outside the given range. Packets built or
 * cloned by hand are released with ILibDestructPacket.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "packet_helpers.h"
#include "upnp/ilib_packet.h"

namespace {

using upnp_test::AllTerminated;
using upnp_test::Fields;
using upnp_test::Parsed;
using upnp_test::Raw;
using upnp_test::Text;
using FieldList = std::vector<std::pair<std::string, std::string>>;

// The folded value gives "ab cd": the spaces around "ab" go, the line break goes with one of the
// two spaces after it, and the other stays between the words. An empty value still makes a field,
// written back as "EXT: " with the space after the colon. Text behind the blank line is no part of
// the header, so Raw leaves "body" out.
TEST(ParsePacket, ResponseWithFoldEmptyValueAndBody) {
  Parsed p(
      "HTTP/1.1 200 OK\r\nHost: a:80\r\nX-Long:  ab  \r\n  cd\r\nEXT:\r\n\r\nbody");
  ASSERT_NE(p.packet, nullptr);
  // A null Directive marks a response; a request is marked by StatusCode -1.
  EXPECT_EQ(p.packet->Directive, nullptr);
  EXPECT_EQ(Text(p.packet->Version, p.packet->VersionLength), "1.1");
  EXPECT_EQ(p.packet->StatusCode, 200);
  EXPECT_EQ(Text(p.packet->StatusText, p.packet->StatusTextLength), "OK");
  EXPECT_EQ(Fields(p.packet), (FieldList{{"Host", "a:80"}, {"X-Long", "ab cd"}, {"EXT", ""}}));
  EXPECT_TRUE(AllTerminated(p.packet));
  EXPECT_EQ(Raw(p.packet), "HTTP/1.1 200 OK\r\nHost: a:80\r\nX-Long: ab cd\r\nEXT: \r\n\r\n");
}

// NT and nt stay two entries in the order they came; only the lookup ignores case.
TEST(ParsePacket, SsdpNotifyKeepsNameCaseAndRepeats) {
  Parsed p("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\n"
           "nt: second\r\n\r\n");
  ASSERT_NE(p.packet, nullptr);
  EXPECT_EQ(Text(p.packet->Directive, p.packet->DirectiveLength), "NOTIFY");
  EXPECT_EQ(Text(p.packet->DirectiveObject, p.packet->DirectiveObjectLength), "*");
  EXPECT_EQ(Text(p.packet->Version, p.packet->VersionLength), "1.1");
  EXPECT_EQ(p.packet->StatusCode, -1);
  EXPECT_EQ(Fields(p.packet), (FieldList{{"HOST", "239.255.255.250:1900"},
                                         {"NT", "upnp:rootdevice"},
                                         {"nt", "second"}}));
  // The result is a heap copy that belongs to the caller, hence the free.
  char* nt = ILibGetHeaderLine(p.packet, "nt", 2);
  EXPECT_STREQ(nt, "upnp:rootdevice");  // the first of the repeats
  std::free(nt);
  EXPECT_TRUE(AllTerminated(p.packet));
}

// A code counts only when it is all digits and at most 999: "+200", "20x", "1000" and a number too
// large for an int give 0, but the status text is still kept. Single spaces separate the parts, so
// in "HTTP/1.1  200 OK" the code is the empty text between the two spaces and "200 OK" becomes the
// status text. The "HTTP/" prefix is case-sensitive: "http/1.1 200 OK" reads as a request whose
// directive is "http/1.1".
TEST(ParsePacket, StartLineTable) {
  struct Case {
    const char* text;
    int code;
    const char* statusText;  // response only
    const char* directive;   // NULL: response
    const char* object;
    const char* version;
  } cases[] = {
      {"HTTP/1.0 404 Not Found\r\n\r\n", 404, "Not Found", nullptr, nullptr, "1.0"},
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n", 500, "Internal Server Error", nullptr,
       nullptr, "1.1"},
      {"HTTP/1.1 200\r\n\r\n", 200, "", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 200 \r\n\r\n", 200, "", nullptr, nullptr, "1.1"},
      {"HTTP/1.1\r\n\r\n", 0, "", nullptr, nullptr, "1.1"},
      {"HTTP/1.1", 0, "", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 -1 Bad\r\n\r\n", 0, "Bad", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 99999999999999999999 Big\r\n\r\n", 0, "Big", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 1000 Big\r\n\r\n", 0, "Big", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 999 Top\r\n\r\n", 999, "Top", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 20x OK\r\n\r\n", 0, "OK", nullptr, nullptr, "1.1"},
      {"HTTP/1.1 +200 OK\r\n\r\n", 0, "OK", nullptr, nullptr, "1.1"},
      {"HTTP/1.1  200 OK\r\n\r\n", 0, "200 OK", nullptr, nullptr, "1.1"},
      {"HTTP/2 200 OK", 200, "OK", nullptr, nullptr, "2"},
      {"GET /x HTTP/1.1\r\n\r\n", -1, nullptr, "GET", "/x", "1.1"},
      {"M-SEARCH * HTTP/1.1\r\n\r\n", -1, nullptr, "M-SEARCH", "*", "1.1"},
      {"GET /a b HTTP/1.0\r\n\r\n", -1, nullptr, "GET", "/a", "1.0"},
      {"GET /x\r\n\r\n", -1, nullptr, "GET", "/x", ""},
      {"GET\r\n\r\n", -1, nullptr, "GET", "", ""},
      {"GET /x HTTP/1.1", -1, nullptr, "GET", "/x", "1.1"},
      {"GET /x", -1, nullptr, "GET", "/x", ""},
      {"GET", -1, nullptr, "GET", "", ""},
      {"", -1, nullptr, "", "", ""},
      {"http/1.1 200 OK\r\n\r\n", -1, nullptr, "http/1.1", "200", "OK"},
  };
  // Even the empty text must give a packet: a missing part comes back empty or, for the code of a
  // response, as 0.
  for (const auto& c : cases) {
    Parsed p(c.text);
    ASSERT_NE(p.packet, nullptr) << c.text;
    EXPECT_EQ(p.packet->StatusCode, c.code) << c.text;
    EXPECT_EQ(Text(p.packet->Version, p.packet->VersionLength), c.version) << c.text;
    // The empty text expects the directive "", which is not null, so it is checked as a request.
    if (c.directive) {
      EXPECT_EQ(Text(p.packet->Directive, p.packet->DirectiveLength), c.directive) << c.text;
      EXPECT_EQ(Text(p.packet->DirectiveObject, p.packet->DirectiveObjectLength), c.object)
          << c.text;
    } else {
      EXPECT_EQ(p.packet->Directive, nullptr) << c.text;
      EXPECT_EQ(Text(p.packet->StatusText, p.packet->StatusTextLength), c.statusText) << c.text;
    }
    EXPECT_TRUE(AllTerminated(p.packet)) << c.text;
  }
}

// A header line without a colon fails the whole parse, also when it is the last one and has no
// line end. A tab does not start a continuation line as a space does: such a line is read as a
// header line of its own, so it fails without a colon.
TEST(ParsePacket, FailuresAndBadRanges) {
  const char* bad[] = {
      "HTTP/1.1 200 OK\r\nNoColonHere\r\n\r\n",
      "HTTP/1.1 200 OK\r\nA: b\r\n\tcontinued by a tab\r\n\r\n",
      "NOTIFY * HTTP/1.1\r\nHOST: x\r\nbroken",
  };
  for (const char* b : bad) {
    Parsed p(b);
    EXPECT_EQ(p.packet, nullptr) << b;
  }
  // The second argument is the offset where the range starts and the third its length; a negative
  // one, or a null buffer, gives no packet.
  char buf[] = "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(ILibParsePacketHeader(buf, -1, 5), nullptr);
  EXPECT_EQ(ILibParsePacketHeader(buf, 0, -5), nullptr);
  EXPECT_EQ(ILibParsePacketHeader(nullptr, 0, 5), nullptr);
  // A tab line with a colon is a field whose name starts with the tab.
  Parsed tab("HTTP/1.1 200 OK\r\nA: b\r\n\tc: d\r\n\r\n");
  ASSERT_NE(tab.packet, nullptr);
  EXPECT_EQ(Fields(tab.packet), (FieldList{{"A", "b"}, {"\tc", "d"}}));
}

// The range is 21 bytes from index 4, so it ends at index 24. A terminator for the value "b" would
// land on index 25, the first X behind the range, which is why that value has to be copied.
TEST(ParsePacket, OnlyTheRangeIsReadAndWritten) {
  // The range is the middle of a larger buffer: bytes outside stay as they are.
  std::string outside = "XXXX";
  std::string inside = "HTTP/1.1 200 OK\r\nA: b";
  std::string all = outside + inside + outside;
  upnp_test::ExactCopy buf(all);
  PacketHeader* p = ILibParsePacketHeader(buf.data, 4, static_cast<int>(inside.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(buf.data + 4 + inside.size(), 4), "XXXX");
  EXPECT_EQ(std::string(buf.data, 4), "XXXX");
  EXPECT_EQ(Fields(p), (FieldList{{"A", "b"}}));
  EXPECT_TRUE(AllTerminated(p));
  // The value ended at the range end: it is a copy, not a pointer into the buffer.
  EXPECT_FALSE(p->FirstField->Value >= buf.data && p->FirstField->Value < buf.data + buf.size);
  ILibDestructPacket(p);
}

// A new packet starts with version 1.0 and code -1, so setting a directive is enough to have it
// written as a request. Setters answer a negative length or a null name with -1.
TEST(BuildPacket, RequestVersionAndFields) {
  PacketHeader* p = ILibCreateEmptyPacket();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->StatusCode, -1);
  EXPECT_EQ(Text(p->Version, p->VersionLength), "1.0");
  ILibSetDirective(p, "GET", 3, "/x", 2);
  ILibAddHeaderLine(p, "HOST", 4, "198.18.0.2:80", 13);
  EXPECT_EQ(Raw(p), "GET /x HTTP/1.0\r\nHOST: 198.18.0.2:80\r\n\r\n");
  ILibSetVersion(p, "1.1", 3);
  ILibSetVersion(p, "1.1", 3);  // the previous copy is freed
  EXPECT_EQ(Raw(p), "GET /x HTTP/1.1\r\nHOST: 198.18.0.2:80\r\n\r\n");
  EXPECT_EQ(ILibSetDirective(p, "GET", -1, "/", 1), -1);
  EXPECT_EQ(ILibAddHeaderLine(p, nullptr, 3, "v", 1), -1);
  ILibDestructPacket(p);
}

TEST(BuildPacket, ResponseCodesAreSizedExactly) {
  // An exactly sized buffer: under ASan any miscount of the digits overruns.
  struct Case {
    // The widths run from one character to eleven, as INT_MIN has ten digits and a sign.
    int code;
    const char* start;
  } cases[] = {
      {7, "HTTP/1.0 7 OK\r\n"},
      {200, "HTTP/1.0 200 OK\r\n"},
      {100000, "HTTP/1.0 100000 OK\r\n"},
      {INT_MIN, "HTTP/1.0 -2147483648 OK\r\n"},
      {INT_MAX, "HTTP/1.0 2147483647 OK\r\n"},
  };
  for (const auto& c : cases) {
    PacketHeader* p = ILibCreateEmptyPacket();
    ILibSetStatusCode(p, c.code, "OK", 2);
    // Allocated with malloc because ILibDestructPacket frees it. The zero byte inside proves that
    // BodyLength sets the size: strlen would stop after 1 byte instead of 4.
    char* body = static_cast<char*>(std::malloc(4));
    std::memcpy(body, "b\0dy", 4);
    p->Body = body;
    p->BodyLength = 4;
    char* buf = nullptr;
    int n = ILibGetRawPacket(p, &buf);
    std::string expected = std::string(c.start) + "\r\n" + std::string("b\0dy", 4);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), expected);
    // The returned count leaves out the terminator, so the buffer holds at least n + 1 bytes.
    EXPECT_EQ(buf[n], '\0');
    std::free(buf);
    ILibDestructPacket(p);  // frees the body
  }
}

// A value is cut after every 800 characters, and each cut adds three: a line break and a space. So
// 1700 characters become pieces of 800, 800 and 100 with two cuts, 1706 in all, while exactly 800
// stays whole.
TEST(BuildPacket, LongValuesAreFolded) {
  struct Case {
    int length;
    std::string expected;
  };
  auto v = [](int n, char c) { return std::string(static_cast<std::size_t>(n), c); };
  // Each piece has its own letter, so a cut in the wrong place changes the text and not just its
  // length.
  std::string value1700 = v(800, 'a') + v(800, 'b') + v(100, 'c');
  const Case cases[] = {
      {800, v(800, 'a')},
      {1000, v(800, 'a') + "\r\n " + v(200, 'b')},
      {1700, v(800, 'a') + "\r\n " + v(800, 'b') + "\r\n " + v(100, 'c')},
  };
  for (const Case& c : cases) {
    std::string value = c.length == 800 ? v(800, 'a')
                        : c.length == 1000 ? v(800, 'a') + v(200, 'b')
                                           : value1700;
    PacketHeader* p = ILibCreateEmptyPacket();
    ILibSetDirective(p, "GET", 3, "/", 1);
    ILibAddHeaderLine(p, "X", 1, value.data(), static_cast<int>(value.size()));
    EXPECT_EQ(Raw(p), "GET / HTTP/1.0\r\nX: " + c.expected + "\r\n\r\n") << c.length;
    // Folded output parses back to the value with its continuation spaces dropped.
    std::string raw = Raw(p);
    Parsed back(raw);
    ASSERT_NE(back.packet, nullptr);
    EXPECT_EQ(Text(back.packet->FirstField->Value, back.packet->FirstField->ValueLength), value);
    ILibDestructPacket(p);
  }
}

// The length is the text plus one delimiter between neighbouring pieces and none after the last:
// 1600 at width 800 is two pieces, 1600 + 3, and 801 is also two, 801 + 3. A negative text length
// gives -1. ILibFragmentText hands out an allocated result even when nothing is cut, so the caller
// frees it in both cases.
TEST(FragmentText, LengthsAndPieces) {
  std::string t1600(1600, 'x');
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 1600, "\r\n ", 3, 800), 1603);
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 800, "\r\n ", 3, 800), 800);
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 801, "\r\n ", 3, 800), 804);
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 0, "\r\n ", 3, 800), 0);
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 1600, "\r\n ", 3, 0), 1600);  // one piece
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), 1600, "\r\n ", 3, -5), 1600);
  EXPECT_EQ(ILibFragmentTextLength(t1600.data(), -1, "\r\n ", 3, 800), -1);
  char* out = nullptr;
  EXPECT_EQ(ILibFragmentText("abcdefg", 7, "|", 1, 3, &out), 9);
  // Read by the returned count, 7 characters + 2 delimiters, without relying on a terminator.
  EXPECT_EQ(std::string(out, 9), "abc|def|g");
  std::free(out);
  EXPECT_EQ(ILibFragmentText("abcdefg", 7, "|", 1, 0, &out), 7);
  EXPECT_EQ(std::string(out, 7), "abcdefg");
  std::free(out);
}

// NTS is added before NT so that a lookup comparing just the first two letters would return the
// wrong value. The table also fixes what happens to leading spaces: "  12" comes back as "12" and
// three spaces as "", while "  a" keeps its own.
TEST(GetHeaderLine, ExactLengthCaseInsensitiveAndSpaces) {
  PacketHeader* p = ILibCreateEmptyPacket();
  ILibAddHeaderLine(p, "NTS", 3, "ssdp:alive", 10);
  ILibAddHeaderLine(p, "Content-Length", 14, "  12", 4);
  ILibAddHeaderLine(p, "A", 1, "  a", 3);
  ILibAddHeaderLine(p, "B", 1, "   ", 3);
  ILibAddHeaderLine(p, "NT", 2, "upnp:rootdevice", 15);
  struct Case {
    const char* name;
    const char* value;  // NULL: not found
  } cases[] = {
      {"content-length", "12"}, {"CONTENT", nullptr}, {"NT", "upnp:rootdevice"},
      {"nts", "ssdp:alive"},    {"A", "  a"},         {"B", ""},
      {"Content-Length-And-More", nullptr},
  };
  for (const auto& c : cases) {
    char* v = ILibGetHeaderLine(p, c.name, static_cast<int>(std::strlen(c.name)));
    if (c.value) {
      EXPECT_STREQ(v, c.value) << c.name;
    } else {
      EXPECT_EQ(v, nullptr) << c.name;
    }
    // Null for a name that was not found, which free accepts.
    std::free(v);
  }
  EXPECT_EQ(ILibGetHeaderLine(p, "NT", -1), nullptr);
  ILibDestructPacket(p);
}

// The source is on the heap so that it can go before the clone is looked at; a pointer still
// shared with it or its buffer would then be a read of freed memory, which ASan reports.
TEST(ClonePacket, OwnCopiesNoBodyAndAddressKept) {
  std::string text = "HTTP/1.1 200 OK\r\nServer: test\r\nX:  a\r\n  b\r\n\r\nbody";
  auto* src = new Parsed(text);
  ASSERT_NE(src->packet, nullptr);
  src->packet->LocalAddress = 0x01020304;
  // The source gets the last four bytes of the text as its body, so that the null Body below is
  // the work of ILibClonePacket and not of a source without one.
  src->packet->Body = src->buffer.data + text.size() - 4;
  src->packet->BodyLength = 4;
  PacketHeader* c = ILibClonePacket(src->packet);
  delete src;  // the buffer and the source packet are gone
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->StatusCode, 200);
  EXPECT_EQ(Text(c->StatusText, c->StatusTextLength), "OK");
  EXPECT_EQ(Text(c->Version, c->VersionLength), "1.1");
  EXPECT_EQ(c->Body, nullptr);
  EXPECT_EQ(c->LocalAddress, 0x01020304u);
  EXPECT_EQ(Fields(c), (FieldList{{"Server", "test"}, {"X", "a b"}}));
  EXPECT_EQ(Raw(c), "HTTP/1.1 200 OK\r\nServer: test\r\nX: a b\r\n\r\n");
  ILibDestructPacket(c);
}

// Raw needs directive, object and version for the start line, so all three must reach the clone.
TEST(ClonePacket, RequestKeepsItsStartLine) {
  Parsed src("M-SEARCH * HTTP/1.1\r\nMX: 3\r\n\r\n");
  PacketHeader* c = ILibClonePacket(src.packet);
  EXPECT_EQ(Raw(c), "M-SEARCH * HTTP/1.1\r\nMX: 3\r\n\r\n");
  ILibDestructPacket(c);
}

TEST(PacketOwnership, SettersOnAParsedPacketNeverFreeTheCallersBuffer) {
  // Destroying would free pointers into the buffer if ownership followed one
  // flag; ASan reports such a free.
  Parsed p("HTTP/1.1 200 OK\r\nA: b\r\n\r\n");
  ASSERT_NE(p.packet, nullptr);
  // From here the packet is mixed: its version and field C are copies of its own, while the status
  // text and field A may still point into the parsed buffer.
  ILibSetVersion(p.packet, "1.0", 3);
  ILibAddHeaderLine(p.packet, "C", 1, "d", 1);
  EXPECT_EQ(Raw(p.packet), "HTTP/1.0 200 OK\r\nA: b\r\nC: d\r\n\r\n");
  // Changing the status leaves the version at the 1.0 set above.
  ILibSetStatusCode(p.packet, 404, "Not Found", 9);
  EXPECT_EQ(Raw(p.packet), "HTTP/1.0 404 Not Found\r\nA: b\r\nC: d\r\n\r\n");

  Parsed q("GET /a HTTP/1.1\r\n\r\n");
  ILibSetDirective(q.packet, "HEAD", 4, "/b", 2);
  ILibSetDirective(q.packet, "POST", 4, "/c", 2);  // the first copies are freed
  EXPECT_EQ(Raw(q.packet), "POST /c HTTP/1.1\r\n\r\n");
}

}  // namespace
