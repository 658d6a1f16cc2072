// Headers captured from real peers (tools/upnp/capture_fixtures.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "packet_helpers.h"
#include "upnp/ilib_numbers.h"

namespace {

using upnp_test::Fields;
using upnp_test::FixturePath;
using upnp_test::Parsed;
using upnp_test::Raw;
using upnp_test::ReadFile;
using upnp_test::Text;

std::string Header(PacketHeader* p, const char* name) {
  char* v = ILibGetHeaderLine(p, name, static_cast<int>(std::strlen(name)));
  std::string s = v ? v : "<none>";
  std::free(v);
  return s;
}

// The header part of a capture, up to and including the empty line.
std::string HeadOf(const std::string& raw, std::string* body) {
  // Without an empty line the whole input counts as header and the body is empty. The 4 keeps both
  // line ends in the header part, so the parser sees where the fields stop.
  std::size_t end = raw.find("\r\n\r\n");
  std::size_t cut = end == std::string::npos ? raw.size() : end + 4;
  if (body) *body = raw.substr(cut);
  return raw.substr(0, cut);
}

TEST(PacketFixtures, EveryCaptureParsesAndRoundTrips) {
  auto files = upnp_test::FixtureFiles("http");
  // Guards against a missing or thinned-out folder, where the loop would pass without checking
  // much or anything.
  ASSERT_GE(files.size(), 9u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::string body;
    std::string head = HeadOf(ReadFile(f), &body);
    Parsed p(head);
    ASSERT_NE(p.packet, nullptr);
    EXPECT_TRUE(upnp_test::AllTerminated(p.packet));
    EXPECT_FALSE(Fields(p.packet).empty());
    std::string length = Header(p.packet, "Content-Length");
    // Compared just where the capture has both the field and a body. n starts at -1, so a
    // conversion that reports success without storing a number can't match by chance.
    if (length != "<none>" && !body.empty()) {
      std::int32_t n = -1;
      ASSERT_EQ(ILibGetLong(length.data(), static_cast<int>(length.size()), &n), 0);
      EXPECT_EQ(static_cast<std::size_t>(n), body.size());
    }
    // Serialised and read again, every field looks up the same. (An empty
    // value comes back as one blank: "EXT: " keeps its blank, which the
    // lookup drops.)
    std::string raw = Raw(p.packet);
    Parsed again(raw);
    ASSERT_NE(again.packet, nullptr);
    auto before = Fields(p.packet);
    auto after = Fields(again.packet);
    // Must stop the test on a difference, because the loop below indexes both lists by the same i.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].first, before[i].first);
      // Compared through the lookup and not through the raw values of Fields, which may differ by
      // that one blank.
      EXPECT_EQ(Header(again.packet, before[i].first.c_str()),
                Header(p.packet, before[i].first.c_str()));
    }
  }
}

TEST(PacketFixtures, CurlRequest) {
  Parsed p(HeadOf(ReadFile(FixturePath("http/curl_get.http")), nullptr));
  ASSERT_NE(p.packet, nullptr);
  EXPECT_EQ(Text(p.packet->Directive, p.packet->DirectiveLength), "GET");
  EXPECT_EQ(Text(p.packet->DirectiveObject, p.packet->DirectiveObjectLength), "/rootDesc.xml");
  EXPECT_EQ(Text(p.packet->Version, p.packet->VersionLength), "1.1");
  // rfind with position 0 is a "starts with" check, so the version of curl in the capture doesn't
  // matter. The lookup ignores the case of the name.
  EXPECT_EQ(Header(p.packet, "user-agent").rfind("curl/", 0), 0u);
  // The quotes belong to the value and are handed on as they are.
  EXPECT_EQ(Header(p.packet, "SOAPACTION"),
            "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"");
}

TEST(PacketFixtures, PythonHttpServerAnswers) {
  Parsed ok(HeadOf(ReadFile(FixturePath("http/python_http10_200.http")), nullptr));
  ASSERT_NE(ok.packet, nullptr);
  // The version is kept as text without the "HTTP/" in front of it.
  EXPECT_EQ(Text(ok.packet->Version, ok.packet->VersionLength), "1.0");
  EXPECT_EQ(ok.packet->StatusCode, 200);
  EXPECT_EQ(Text(ok.packet->StatusText, ok.packet->StatusTextLength), "OK");
  Parsed missing(HeadOf(ReadFile(FixturePath("http/python_http10_404.http")), nullptr));
  ASSERT_NE(missing.packet, nullptr);
  EXPECT_EQ(missing.packet->StatusCode, 404);
  // The whole reason phrase, not its first word.
  EXPECT_EQ(Text(missing.packet->StatusText, missing.packet->StatusTextLength), "File not found");
}

TEST(PacketFixtures, SsdpDatagrams) {
  Parsed notify(ReadFile(FixturePath("http/ssdp_notify_minidlna.http")));
  ASSERT_NE(notify.packet, nullptr);
  EXPECT_EQ(Text(notify.packet->Directive, notify.packet->DirectiveLength), "NOTIFY");
  // The object of a NOTIFY is a bare "*" and no path; it is stored the same way.
  EXPECT_EQ(Text(notify.packet->DirectiveObject, notify.packet->DirectiveObjectLength), "*");
  EXPECT_EQ(Header(notify.packet, "HOST"), "239.255.255.250:1900");
  EXPECT_EQ(Header(notify.packet, "NTS"), "ssdp:alive");
  EXPECT_EQ(Header(notify.packet, "NT").rfind("uuid:", 0), 0u);  // not NTS
  EXPECT_EQ(Header(notify.packet, "LOCATION"), "http://198.18.0.1:8200/rootDesc.xml");

  Parsed search(ReadFile(FixturePath("http/ssdp_msearch.http")));
  ASSERT_NE(search.packet, nullptr);
  EXPECT_EQ(Text(search.packet->Directive, search.packet->DirectiveLength), "M-SEARCH");
  EXPECT_EQ(Header(search.packet, "MAN"), "\"ssdp:discover\"");

  Parsed answer(ReadFile(FixturePath("http/ssdp_msearch_answer_minidlna.http")));
  ASSERT_NE(answer.packet, nullptr);
  // An answer to a search starts with a status line, so it has a code where the NOTIFY has a
  // method.
  EXPECT_EQ(answer.packet->StatusCode, 200);
  EXPECT_EQ(Header(answer.packet, "ST"), "urn:schemas-upnp-org:device:MediaServer:1");
  EXPECT_EQ(Header(answer.packet, "EXT"), "");
}

TEST(PacketFixtures, MediaServerAnswers) {
  std::string body;
  Parsed desc(HeadOf(ReadFile(FixturePath("http/minidlna_desc.http")), &body));
  ASSERT_NE(desc.packet, nullptr);
  EXPECT_EQ(desc.packet->StatusCode, 200);
  EXPECT_EQ(Header(desc.packet, "content-type"), "text/xml; charset=\"utf-8\"");
  EXPECT_NE(Header(desc.packet, "Server").find("MiniDLNA"), std::string::npos);
  EXPECT_EQ(Header(desc.packet, "EXT"), "");
  Parsed gerbera(ReadFile(FixturePath("http/gerbera_desc.http")));
  ASSERT_NE(gerbera.packet, nullptr);
  // The length is checked against a second fixture file, so the two must be replaced together. If
  // one is captured anew alone, this fails though the parser is right.
  EXPECT_EQ(Header(gerbera.packet, "Content-Length"),
            std::to_string(ReadFile(FixturePath("xml/gerbera_desc.xml")).size()));
}

}  // namespace
