/*
 * Checks URL splitting, percent escaping and Base64 against known texts and full byte ranges.
 * Small wrappers around the escape and Base64 calls size the buffers, check the terminators where
 * one is promised, free what was allocated and return plain strings, so the tests only compare
 * text. Inputs and outputs sit mostly in exactly sized heap blocks, which makes an overrun visible
 * under AddressSanitizer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"
#include "upnp/ilib_base64.h"
#include "upnp/ilib_uri.h"

namespace {

// The path keeps its query and fragment, and is empty when no slash follows the host. The port is
// 80 when the host has no colon, and 0 when there is a colon but no usable number after it.
struct UriCase {
  const char* url;
  const char* host;
  unsigned short port;
  const char* path;
};

TEST(ParseUri, Table) {
  // The host ends at its first colon while the port is read after the last one before the path:
  // "h:1:2" gives host "h" and port 2, and "[2001:db8::7]" gives "[2001" and 7. Reading stops at
  // the first non-digit, so "80abc" is 80, and a value over 65535 becomes 0.
  const UriCase cases[] = {
      // Targets of the normal examples of RFC 3986 5.4.1 (base http://a/b/c/d;p?q).
      {"http://a/b/c/g", "a", 80, "/b/c/g"},
      {"http://a/b/c/g/", "a", 80, "/b/c/g/"},
      {"http://a/g", "a", 80, "/g"},
      {"http://g", "g", 80, ""},
      {"http://a/b/c/d;p?y", "a", 80, "/b/c/d;p?y"},
      {"http://a/b/c/g?y#s", "a", 80, "/b/c/g?y#s"},
      {"http://a/b/c/;x", "a", 80, "/b/c/;x"},
      {"http://a/b/c/g;x?y#s", "a", 80, "/b/c/g;x?y#s"},
      {"http://a/b/c/d;p?q#s", "a", 80, "/b/c/d;p?q#s"},
      {"http://a/", "a", 80, "/"},
      {"g:h", "g", 0, ""},
      // RFC 3986 1.1.2: the scheme is ignored; what is not host[:port]/path
      // gives whatever parts the rules make, without failing.
      {"ftp://ftp.is.co.za/rfc/rfc1808.txt", "ftp.is.co.za", 80, "/rfc/rfc1808.txt"},
      {"http://www.ietf.org/rfc/rfc2396.txt", "www.ietf.org", 80, "/rfc/rfc2396.txt"},
      {"ldap://[2001:db8::7]/c=GB?objectClass?one", "[2001", 7, "/c=GB?objectClass?one"},
      {"mailto:John.Doe@example.com", "mailto", 0, ""},
      {"news:comp.infosystems.www.servers.unix", "news", 0, ""},
      {"tel:+1-816-555-1212", "tel", 0, ""},
      {"telnet://192.0.2.16:80/", "192.0.2.16", 80, "/"},
      {"urn:oasis:names:tc:docbook:dtd:xml:4.1.2", "urn", 4, ""},
      // Ports.
      {"http://198.18.1.5:8080/desc.xml", "198.18.1.5", 8080, "/desc.xml"},
      {"http://h:0/", "h", 0, "/"},
      {"http://h:1/", "h", 1, "/"},
      {"http://h:65535/", "h", 65535, "/"},
      {"http://h:65536/", "h", 0, "/"},
      {"http://h:70000/", "h", 0, "/"},
      {"http://h:99999999/", "h", 0, "/"},
      {"http://h:999999999999999999999999/", "h", 0, "/"},
      {"http://h:/", "h", 0, "/"},
      {"http://h:x/", "h", 0, "/"},
      {"http://h:1:2/", "h", 2, "/"},
      {"http://h:80abc/", "h", 80, "/"},
      // The first "://" splits: a URL in the query does not move the host.
      {"http://a/x?u=http://b/", "a", 80, "/x?u=http://b/"},
      {"http://a:81/x?u=http://b:82/y", "a", 81, "/x?u=http://b:82/y"},
      {"", "", 80, ""},
      {"://", "", 80, ""},
      {"http:///p", "", 80, "/p"},
  };
  for (const UriCase& c : cases) {
    char* host = nullptr;
    char* path = nullptr;
    // No row expects 12345, so a port left unwritten is noticed.
    unsigned short port = 12345;
    // The appended NUL is the last byte of the block, so reading beyond the terminator leaves the
    // allocation.
    upnp_test::ExactCopy url(std::string(c.url) + '\0');
    ASSERT_EQ(ILibParseUri(url.data, &host, &port, &path), 0) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
    // Both strings are heap blocks owned by the caller. An empty part is an empty string, not
    // null, since EXPECT_STREQ tells the two apart.
    std::free(host);
    std::free(path);
  }
  // Deliberately bogus pointers show that a failed call resets both outputs to null. They must not
  // be read or freed.
  char* host = reinterpret_cast<char*>(1);
  char* path = reinterpret_cast<char*>(1);
  unsigned short port = 1;
  EXPECT_EQ(ILibParseUri(nullptr, &host, &port, &path), -1);
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(path, nullptr);
}

// The length includes the terminator, so it is at least 1 and the last byte is at n - 1. The
// buffer is filled with 'X' so that a missing terminator shows.
std::string Escape(const std::string& in) {
  int n = ILibHTTPEscapeLength(in.c_str());
  upnp_test::ExactCopy out(std::string(static_cast<std::size_t>(n), 'X'));
  EXPECT_EQ(ILibHTTPEscape(out.data, in.c_str()), n);
  EXPECT_EQ(out.data[n - 1], '\0');
  return std::string(out.data);
}

// Decoding happens in place, as the result is never longer than the input, and the new length is
// returned without the terminator.
std::string Unescape(const std::string& in) {
  upnp_test::ExactCopy buf(in + '\0');
  int n = ILibInPlaceHTTPUnEscape(buf.data);
  EXPECT_EQ(buf.data[n], '\0') << in;  // the new end is terminated
  return std::string(buf.data, static_cast<std::size_t>(n));
}

TEST(HttpEscape, KnownTextsAndLengths) {
  EXPECT_EQ(Escape("a b/c?d=e&f"), "a%20b/c?d=e%26f");
  // Eleven characters, two of them escaped at two extra each, make 15; the terminator makes 16.
  EXPECT_EQ(ILibHTTPEscapeLength("a b/c?d=e&f"), 16);
  EXPECT_EQ(Escape("\xE9"), "%E9");
  EXPECT_EQ(Escape(""), "");
  EXPECT_EQ(ILibHTTPEscapeLength(""), 1);
  EXPECT_EQ(Escape(";/?:@=+$-_.*AZaz09"), ";/?:@=+$-_.*AZaz09");
  EXPECT_EQ(Escape("~!'()%#"), "%7E%21%27%28%29%25%23");
}

TEST(HttpEscape, EveryByteRoundTrips) {
  std::string all;
  // Starts at 1 because the text is passed as a C string, which a zero byte would end.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string escaped = Escape(one);
    EXPECT_TRUE(escaped.size() == 1 || escaped.size() == 3) << b;
    EXPECT_EQ(Unescape(escaped), one) << b;
    all += one;
  }
  EXPECT_EQ(Unescape(Escape(all)), all);
}

TEST(HttpUnEscape, MalformedEscapesStayAndTheEndIsTerminated) {
  // An escape needs two hex digits, otherwise the percent sign is kept and reading goes on with
  // the next character. So "%%41" keeps its first sign and decodes the rest to "%A". A plus sign
  // is not turned into a blank.
  const std::pair<const char*, const char*> cases[] = {
      {"a%20b", "a b"}, {"a+b", "a+b"}, {"%zz", "%zz"}, {"%", "%"}, {"ab%", "ab%"},
      {"%4", "%4"},     {"%4g", "%4g"}, {"%g4", "%g4"}, {"%%41", "%A"}, {"%41%", "A%"},
      {"%2f%2F", "//"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Unescape(c.first), c.second) << c.first;
  // A C-string reader must not see the old tail.
  char text[] = "a%20bXYZ";
  // After decoding, "a b" fills indexes 0 to 2 while the old "0b" still lies behind it, so a new
  // terminator is needed at index 3.
  text[5] = '\0';  // "a%20b"
  EXPECT_EQ(ILibInPlaceHTTPUnEscape(text), 3);
  EXPECT_STREQ(text, "a b");
}

std::string Encode(const std::string& in) {
  unsigned char* out = nullptr;
  int n = ILibBase64Encode(reinterpret_cast<const unsigned char*>(in.data()),
                           static_cast<int>(in.size()), &out);
  std::string s = out ? std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)) : "";
  if (out) {
    // The encoder's length leaves out the terminator that it writes after the text.
    EXPECT_EQ(out[n], '\0');
  }
  std::free(out);
  return s;
}

// The input copy has no terminator, so the decoder must go by the length alone.
std::string Decode(const std::string& in) {
  upnp_test::ExactCopy buf(in);
  unsigned char* out = nullptr;
  int n = ILibBase64Decode(reinterpret_cast<unsigned char*>(buf.data), buf.length(), &out);
  std::string s = out ? std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)) : "";
  std::free(out);
  return s;
}

TEST(Base64, Rfc4648VectorsAndDecoderLeniency) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"Man", "TWFu"},   {"Ma", "TWE="},        {"M", "TQ=="},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(Encode(v.first), v.second) << v.first;
    EXPECT_EQ(Decode(v.second), v.first) << v.second;
  }
  EXPECT_EQ(Decode("TW\r\nFu"), "Man");
  // A lone character carries 6 bits, less than one byte, so nothing comes out. Three characters
  // carry 18 bits and give two bytes even without padding.
  EXPECT_EQ(Decode("T"), "");
  EXPECT_EQ(Decode("TWE"), "Ma");
  // Characters outside the alphabet are skipped, which leaves "TWFu" and its padding.
  EXPECT_EQ(Decode("!!T*W-F u=="), "Man");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Decode(Encode(all)), all);

  // Starts from a bogus pointer to show that both failures reset the output to null, although the
  // encoder reports 0 and the decoder -1.
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  EXPECT_EQ(ILibBase64Encode(nullptr, 5, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ILibBase64Decode(reinterpret_cast<const unsigned char*>("TWFu"), -1, &out), -1);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
