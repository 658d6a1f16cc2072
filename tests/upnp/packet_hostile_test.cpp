// Hostile HTTP headers, as a LAN peer may send them. In CVE-2012-5958 to
// -5965 one crafted SSDP datagram gave remote code execution in a UPnP SDK
// through unchecked copies into fixed buffers. Every input here is parsed
// from an exactly sized heap copy, so a one-byte overrun is an ASan report.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "packet_helpers.h"

namespace {

using upnp_test::AllTerminated;
using upnp_test::Fields;
using upnp_test::Parsed;
using upnp_test::Raw;
using upnp_test::Text;

// Feeds the parser a table of broken, cut-off and oversized headers. Each row says whether the
// bytes parse and may add a check of the packet; the loop then tests the terminators, clones the
// packet and compares both in serialised form. Rows that must be rejected end at the null packet.
// Small builders make the inputs that are too long or too odd to write as plain literals.
struct Hostile {
  const char* name;
  std::string bytes;
  bool parses;
  std::function<void(PacketHeader*)> check;
};

// The array length is known at compile time, so zero bytes inside the literal survive; a
// conversion from a plain pointer would stop at the first one. N - 1 leaves out the terminator.
template <std::size_t N>
std::string Bytes(const char (&a)[N]) {
  return std::string(a, N - 1);
}

// Name and value carry the same number, so a lost, swapped or mixed-up field can be told from the
// result.
std::string ManyFields(int n) {
  std::string s = "NOTIFY * HTTP/1.1\r\n";
  for (int i = 0; i < n; ++i) s += "F" + std::to_string(i) + ": v" + std::to_string(i) + "\r\n";
  return s + "\r\n";
}

// The two blanks at the start of a fold become one in the value, so each fold adds 2 characters:
// three folds give "a b b b", 10,000 give 20001 characters.
std::string ManyFolds(int n) {
  std::string s = "HTTP/1.1 200 OK\r\nX: a\r\n";
  for (int i = 0; i < n; ++i) s += "  b\r\n";
  return s + "\r\n";
}

TEST(HostilePacket, Table) {
  // Must outlive the table, since one of the checks holds it by reference.
  const std::string big(64 * 1024, 'v');
  // A field line needs a colon: "Locat" fails, while "A:" is a field with an empty value. A line
  // starting with a tab isn't joined to the one before it, and having no colon it makes the parse
  // fail. Where the input just stops, what was read so far counts.
  const Hostile cases[] = {
      {"space folds are joined", ManyFolds(3), true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "a b b b"); }},
      {"10,000 folds", ManyFolds(10000), true,
       [](PacketHeader* p) { EXPECT_EQ(p->FirstField->ValueLength, 1 + 2 * 10000); }},
      {"a tab fold fails", "HTTP/1.1 200 OK\r\nX: a\r\n\tb\r\n\r\n", false, nullptr},
      {"fold before any field is a field line", "HTTP/1.1 200 OK\r\n a: b\r\n\r\n", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Name, p->FirstField->NameLength), " a"); }},
      {"missing reason phrase", "HTTP/1.1 200\r\nA: b\r\n\r\n", true,
       [](PacketHeader* p) {
         EXPECT_EQ(p->StatusCode, 200);
         EXPECT_EQ(p->StatusTextLength, 0);
         // The blank after the code is written even when no phrase follows it.
         EXPECT_EQ(Raw(p), "HTTP/1.1 200 \r\nA: b\r\n\r\n");
       }},
      {"bare HTTP/1.1", "HTTP/1.1", true,
       [](PacketHeader* p) {
         // A null Directive marks an answer; a request has its method there.
         EXPECT_EQ(p->Directive, nullptr);
         EXPECT_EQ(p->StatusCode, 0);
         EXPECT_EQ(Text(p->Version, p->VersionLength), "1.1");
       }},
      {"bare HTTP/", "HTTP/", true,
       [](PacketHeader* p) { EXPECT_EQ(p->VersionLength, 0); }},
      {"64 KiB value", "HTTP/1.1 200 OK\r\nBig: " + big + "\r\n\r\n", true,
       [&big](PacketHeader* p) {
         EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), big);
         std::string raw = Raw(p);
         EXPECT_EQ(raw.size(), 17 + 5 + big.size() + (big.size() / 800) * 3 + 2 + 2);
       }},
      {"10,000 fields", ManyFields(10000), true,
       [](PacketHeader* p) {
         auto f = Fields(p);
         // Has to stop here on a wrong count, because the next lines index the last field.
         ASSERT_EQ(f.size(), 10000u);
         EXPECT_EQ(f[9999].first, "F9999");
         EXPECT_EQ(f[9999].second, "v9999");
         // Asked for in lower case, so this also covers the comparison without case in a long
         // list.
         char* v = ILibGetHeaderLine(p, "f5000", 5);
         EXPECT_STREQ(v, "v5000");
         std::free(v);
       }},
      {"NULs in names and values", Bytes("GET / HTTP/1.1\r\nN\0me: va\0lue\r\n\r\n"), true,
       [](PacketHeader* p) {
         EXPECT_EQ(Text(p->FirstField->Name, p->FirstField->NameLength), std::string("N\0me", 4));
         EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), std::string("va\0lue", 6));
         char* v = ILibGetHeaderLine(p, "N\0me", 4);
         ASSERT_NE(v, nullptr);
         // The value is read with its known length, as a comparison of C strings would end at the
         // zero byte.
         EXPECT_EQ(std::string(v, 6), std::string("va\0lue", 6));
         std::free(v);
         // The name is compared over its full length; a zero byte in it doesn't make "N" a match.
         EXPECT_EQ(ILibGetHeaderLine(p, "N", 1), nullptr);
       }},
      {"NUL in the start line", Bytes("GET /a\0b HTTP/1.1\r\n\r\n"), true,
       [](PacketHeader* p) {
         EXPECT_EQ(Text(p->DirectiveObject, p->DirectiveObjectLength), std::string("/a\0b", 4));
       }},
      {"no final CRLF", "HTTP/1.1 200 OK\r\nA: b\r\nC: d", true,
       [](PacketHeader* p) { EXPECT_EQ(Fields(p).size(), 2u); }},
      {"lone CR at the end", "HTTP/1.1 200 OK\r\nA: b\r", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "b\r"); }},
      {"LF only lines are one line", "HTTP/1.1 200 OK\nA: b\n\n", true,
       [](PacketHeader* p) {
         // Only CR and LF together end a line. Without them everything after the code is the
         // reason phrase, and there are no fields.
         EXPECT_EQ(Text(p->StatusText, p->StatusTextLength), "OK\nA: b\n\n");
         EXPECT_EQ(p->FirstField, nullptr);
       }},
      {"code -1 is not a request", "HTTP/1.1 -1 X\r\n\r\n", true,
       [](PacketHeader* p) {
         // A code that isn't a usable number is stored as 0, and the packet stays an answer.
         // Serialised, it shows that 0 and not the text received.
         EXPECT_EQ(p->StatusCode, 0);
         EXPECT_EQ(p->Directive, nullptr);
         EXPECT_EQ(Raw(p), "HTTP/1.1 0 X\r\n\r\n");
       }},
      {"code of 20 digits", "HTTP/1.1 12345678901234567890 X\r\n\r\n", true,
       [](PacketHeader* p) { EXPECT_EQ(p->StatusCode, 0); }},
      {"range ends mid-value", "HTTP/1.1 200 OK\r\nLocation: http://198.18.0.2:80/de", true,
       [](PacketHeader* p) {
         EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "http://198.18.0.2:80/de");
       }},
      {"range ends mid-name", "HTTP/1.1 200 OK\r\nLocat", false, nullptr},
      {"range ends after the colon", "HTTP/1.1 200 OK\r\nA:", true,
       [](PacketHeader* p) { EXPECT_EQ(p->FirstField->ValueLength, 0); }},
      {"range ends after blanks", "HTTP/1.1 200 OK\r\nA:  ", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "  "); }},
      {"range ends mid-fold", "HTTP/1.1 200 OK\r\nA: x\r\n  y", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "x y"); }},
      {"range ends in the reason", "HTTP/1.1 404 Not Fo", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->StatusText, p->StatusTextLength), "Not Fo"); }},
      {"range ends in the method", "NOTI", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->Directive, p->DirectiveLength), "NOTI"); }},
      {"empty range", "", true, [](PacketHeader* p) { EXPECT_EQ(p->DirectiveLength, 0); }},
      {"only CRLF", "\r\n", true, [](PacketHeader* p) { EXPECT_EQ(p->FirstField, nullptr); }},
      {"empty name", "HTTP/1.1 200 OK\r\n: v\r\n\r\n", true,
       [](PacketHeader* p) { EXPECT_EQ(p->FirstField->NameLength, 0); }},
      {"colons everywhere", "HTTP/1.1 200 OK\r\n:::\r\n\r\n", true,
       [](PacketHeader* p) { EXPECT_EQ(Text(p->FirstField->Value, p->FirstField->ValueLength), "::"); }},
      {"header after the empty line is body", "HTTP/1.1 200 OK\r\n\r\nno colon here", true,
       [](PacketHeader* p) { EXPECT_EQ(p->FirstField, nullptr); }},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.bytes);
    if (!c.parses) {
      // A failed parse yields no packet, so nothing is left to check or clone for this row.
      EXPECT_EQ(p.packet, nullptr);
      continue;
    }
    ASSERT_NE(p.packet, nullptr);
    EXPECT_TRUE(AllTerminated(p.packet));
    // Rows without a check hold an empty function, and calling that would throw.
    if (c.check) c.check(p.packet);
    // Clone, serialise and read back: the same start line and fields.
    PacketHeader* clone = ILibClonePacket(p.packet);
    ASSERT_NE(clone, nullptr);
    // Comparing the serialised text covers start line and fields at once, in order.
    EXPECT_EQ(Raw(clone), Raw(p.packet));
    // The clone has its own storage and is freed apart from the packet that Parsed frees.
    ILibDestructPacket(clone);
  }
}

}  // namespace
