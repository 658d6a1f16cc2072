// minidlna and gerbera serve a tiny ffmpeg-made tree in a network namespace
// of their own; curl fetches the device description, the ContentDirectory
// description and a Browse answer, which the stack's parsers read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "packet_helpers.h"
#include "peer_support.h"
#include "upnp/ilib_numbers.h"
#include "upnp/ilib_xml.h"

namespace {

using upnp_test::NamespacePair;
using upnp_test::Peer;
using upnp_test::RunTool;
using upnp_test::TempDir;

// Runs the stack's HTTP and XML parsers on live servers' bytes instead of canned text. The fixture
// generates the media first, then each test starts one server and polls until its answers are
// complete. Control then follows one path: Description pulls two URLs out of the device
// description, Scpd checks the service behind the first, and a Browse posted to the second gives
// the listing that BrowseTitles takes apart. Each step parses its own raw answer through Answer,
// so only strings pass between steps. Description has to run first, because the other requests are
// built from the URLs it finds.
const char kBrowse[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
    "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
    "<ObjectID>%s</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
    "<StartingIndex>0</StartingIndex><RequestedCount>50</RequestedCount>"
    "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";

// Turns the parser's pointer and length pairs into a string; they carry a length, so no terminator
// is assumed. A null pointer gives an empty string, which lets missing values flow into plain
// comparisons.
std::string S(const char* p, int n) { return p ? std::string(p, static_cast<std::size_t>(n)) : ""; }

// A parsed HTTP answer: header record and XML node list over its body.
struct Answer {
  // Without a blank line the constructor returns early and leaves header and nodes null, which
  // callers test before using anything else.
  explicit Answer(const std::string& raw) : bytes(raw) {
    std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return;
    // The 4 is the length of the blank-line marker: for "HTTP/1.1 200 OK" followed by it, the
    // marker is at 15, so the head is 19 bytes and the body starts at offset 19.
    headLength = static_cast<int>(end + 4);
    header = ILibParsePacketHeader(bytes.data, 0, headLength);
    nodes = ILibParseXML(bytes.data, headLength, bytes.length() - headLength);
    nesting = ILibProcessXMLNodeList(nodes);
  }
  // The destructor body runs before the members go, so the parsed records are released while the
  // bytes they were read from still exist.
  ~Answer() {
    ILibDestructPacket(header);
    ILibDestructXMLNodeList(nodes);
  }
  // A copy would hold the same header and node pointers and release them a second time.
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  int BodyLength() const { return bytes.length() - headLength; }
  upnp_test::ExactCopy bytes;
  int headLength = 0;
  PacketHeader* header = nullptr;
  ILibXMLNode* nodes = nullptr;
  // Stays 99 if the body was not parsed, so it can't be mistaken for the 0 that marks a
  // well-nested list.
  int nesting = 99;
};

// Walks the flat node list in document order from the given node itself up to its closing node, so
// it finds a match at whatever depth but does not run into the next sibling. The first match wins.
// Names are compared without their prefix: "title" finds dc:title. Null in gives null out.
ILibXMLNode* FindIn(ILibXMLNode* from, const std::string& name) {
  ILibXMLNode* stop = from ? from->ClosingNode : nullptr;
  for (ILibXMLNode* n = from; n && n != stop; n = n->Next) {
    if (n->IsStartTag && S(n->Name, n->NameLength) == name) return n;
  }
  return nullptr;
}

std::string Inner(ILibXMLNode* n) {
  char* t = nullptr;
  int len = ILibReadInnerXML(n, &t);
  return S(t, len);
}

// The unescape call takes no length, hence the added terminator, and it shortens the buffer in
// place. Its return value is the new length: "A&amp;B" goes in as 7 characters and comes back as
// 3.
std::string Unescaped(std::string s) {
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back('\0');
  int n = ILibInPlaceXmlUnEscape(buf.data());
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string Attribute(ILibXMLNode* n, const std::string& name) {
  // A marker instead of an empty string keeps a missing attribute apart from one whose value is
  // empty.
  std::string out = "<none>";
  ILibXMLAttribute* list = ILibGetXMLAttributes(n);
  for (ILibXMLAttribute* a = list; a; a = a->Next) {
    if (S(a->Name, a->NameLength) == name) out = S(a->Value, a->ValueLength);
  }
  // The value was copied into out above, so it outlives the attribute list.
  ILibDestructXMLAttributeList(list);
  return out;
}

class MediaServers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip macro returns from SetUp, and the test body then does not run; ns stays null in
    // that case.
    if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    if (!upnp_test::HavePrograms({"ip", "sysctl", "curl", "ffmpeg", "minidlnad", "gerbera"})) {
      GTEST_SKIP() << "needs ip, curl, ffmpeg, minidlna and gerbera";
    }
    ns = std::make_unique<NamespacePair>();
    ASSERT_TRUE(ns->ok());
    media = dir.File("media");
    ASSERT_TRUE(RunTool({"mkdir", "-p", media}));
    // These shared arguments end in "-i", so the first argument passed to make has to be the lavfi
    // input.
    const std::vector<std::string> ff{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
    auto make = [&](std::vector<std::string> args) {
      std::vector<std::string> argv = ff;
      argv.insert(argv.end(), args.begin(), args.end());
      return RunTool(argv);
    };
    ASSERT_TRUE(make({"sine=frequency=440:duration=1", "-metadata", "title=Tone A", "-metadata",
                      "artist=Kv Test", media + "/tone.mp3"}));
    // The ampersand and angle brackets in this title force the server to escape it, which
    // exercises both levels of unescaping in BrowseTitles.
    ASSERT_TRUE(make({"testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p",
                      "-metadata", "title=Test Card & <Co>", media + "/card.mp4"}));
    ASSERT_TRUE(make({"testsrc=size=64x48", "-frames:v", "1", media + "/still.jpg"}));
  }

  // Runs curl in the client namespace. "-i" puts the header into the output, where Answer looks
  // for it, and "--raw" leaves the body as it was transferred. The exit status is not passed on:
  // callers judge a failed request by the text alone. Every call uses the same output file, so the
  // text is read back before the next request.
  std::string Curl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"curl", "-s", "-i", "--raw", "--max-time", "5"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = dir.File("answer");
    RunTool(ns->InClient(argv), out);
    return upnp_test::ReadFile(out);
  }

  std::string Browse(const std::string& url, const std::string& objectId) {
    char body[1024];
    // The object id goes into the envelope without escaping, so it must be plain text such as
    // "64". The result has to fit in 1024 bytes; snprintf would cut a longer one.
    std::snprintf(body, sizeof(body), kBrowse, objectId.c_str());
    return Curl({"-X", "POST", "-H", "Content-Type: text/xml; charset=\"utf-8\"", "-H",
                 "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"",
                 "--data-binary", body, url});
  }

  // Polls until `good` holds for the answer, at most 30 s.
  std::string Await(const std::function<std::string()>& fetch,
                    const std::function<bool(const std::string&)>& good) {
    std::string raw;
    // The 30 s are 100 pauses of 300 ms; time spent in fetch comes on top. When the condition is
    // never met, the last answer is still returned, so the caller's checks can show it.
    for (int i = 0; i < 100; ++i) {
      raw = fetch();
      if (good(raw)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return raw;
  }

  // Checks the description and answers the SCPD and control URLs of the
  // ContentDirectory.
  void Description(const std::string& raw, std::string* scpd, std::string* control) {
    // The ASSERT macros need a void function, hence the output pointers. A failed one leaves only
    // this function: the calling test goes on, possibly with both URLs still empty.
    Answer a(raw);
    ASSERT_NE(a.header, nullptr) << raw;
    EXPECT_EQ(a.header->StatusCode, 200);
    char* len = ILibGetHeaderLine(a.header, "content-length", 14);
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(std::atoi(len), a.BodyLength());
    // The header lookup hands over an allocated string that the caller has to free.
    std::free(len);
    // The searches below follow closing and sibling links, so a badly nested list stops the check
    // here.
    ASSERT_EQ(a.nesting, 0);
    // Has to come before the namespace lookup. The empty prefix there asks for the default
    // namespace in force at the device element.
    ILibXML_BuildNamespaceLookupTable(a.nodes);
    EXPECT_STREQ(ILibXML_LookupNamespace(FindIn(a.nodes, "device"), "", 0),
                 "urn:schemas-upnp-org:device-1-0");
    EXPECT_EQ(Inner(FindIn(a.nodes, "deviceType")), "urn:schemas-upnp-org:device:MediaServer:1");
    // Each search starts at one service and ends at its closing node, so the type and both URLs
    // are taken from the same service.
    for (ILibXMLNode* s = FindIn(a.nodes, "service"); s; s = s->NextSibling) {
      if (Inner(FindIn(s, "serviceType")) == "urn:schemas-upnp-org:service:ContentDirectory:1") {
        *scpd = Inner(FindIn(s, "SCPDURL"));
        *control = Inner(FindIn(s, "controlURL"));
      }
    }
    EXPECT_FALSE(scpd->empty());
    EXPECT_FALSE(control->empty());
  }

  void Scpd(const std::string& raw) {
    Answer a(raw);
    ASSERT_NE(a.header, nullptr) << raw;
    ASSERT_EQ(a.nesting, 0);
    bool browse = false;
    for (ILibXMLNode* act = FindIn(a.nodes, "action"); act; act = act->NextSibling) {
      // Takes the first "name" inside the action, which is the action's own as long as it comes
      // before the argument list.
      if (Inner(FindIn(act, "name")) != "Browse") continue;
      browse = true;
      std::vector<std::string> args;
      for (ILibXMLNode* arg = FindIn(act, "argument"); arg; arg = arg->NextSibling) {
        args.push_back(Inner(FindIn(arg, "name")));
      }
      EXPECT_EQ(args.front(), "ObjectID");
      // Browse has six input and four output arguments.
      EXPECT_EQ(args.size(), 10u);
    }
    EXPECT_TRUE(browse);
  }

  // The DIDL-Lite inside a Browse answer: its start nodes named `kind`.
  std::vector<std::string> BrowseTitles(const std::string& raw, const std::string& kind,
                                        std::vector<std::string>* extra) {
    Answer a(raw);
    EXPECT_NE(a.header, nullptr) << raw;
    EXPECT_EQ(a.nesting, 0);
    // The listing is an escaped document inside the SOAP answer, so it is unescaped once here to
    // become XML and each title once more below. A title "A & B" travels as "A &amp;amp; B", is "A
    // &amp; B" in the inner document and ends as "A & B".
    std::string didl = Unescaped(Inner(FindIn(a.nodes, "Result")));
    // Starts at -1, which no list size can equal, so an unread count also fails the comparison at
    // the end.
    std::int32_t returned = -1;
    std::string count = Inner(FindIn(a.nodes, "NumberReturned"));
    EXPECT_EQ(ILibGetLong(count.data(), static_cast<int>(count.size()), &returned), 0);

    upnp_test::ExactCopy buf(didl);
    ILibXMLNode* nodes = ILibParseXML(buf.data, 0, buf.length());
    EXPECT_EQ(ILibProcessXMLNodeList(nodes), 0);
    ILibXML_BuildNamespaceLookupTable(nodes);
    std::vector<std::string> titles;
    for (ILibXMLNode* n = nodes; n; n = n->Next) {
      if (!n->IsStartTag || S(n->Name, n->NameLength) != kind) continue;
      ILibXMLNode* title = FindIn(n, "title");
      EXPECT_STREQ(ILibXML_LookupNamespace(title, title->Prefix, title->PrefixLength),
                   "http://purl.org/dc/elements/1.1/");
      titles.push_back(Unescaped(Inner(title)));
      // For an item, extra gets the protocolInfo of its first res, and nothing if it has none; the
      // caller checks the number of entries.
      if (ILibXMLNode* res = FindIn(n, "res")) extra->push_back(Attribute(res, "protocolInfo"));
      if (kind == "container") extra->push_back(Attribute(n, "childCount"));
    }
    ILibDestructXMLNodeList(nodes);
    // The server's own count must agree with the number of elements of this kind found in the
    // listing.
    EXPECT_EQ(static_cast<int>(titles.size()), returned);
    return titles;
  }

  // Members are destroyed in reverse order, so the namespaces go before the directory. The Peer in
  // a test is a local and goes before both.
  TempDir dir;
  std::unique_ptr<NamespacePair> ns;
  std::string media;
};

TEST_F(MediaServers, MiniDlna) {
  std::string conf = dir.File("minidlna.conf");
  ASSERT_TRUE(RunTool({"mkdir", "-p", dir.File("db")}));
  // The port must match the one in base below. With inotify off the server isn't told of later
  // changes, so the media has to exist before it starts.
  upnp_test::WriteFile(conf, "media_dir=" + media + "\ndb_dir=" + dir.File("db") +
                                 "\nlog_dir=" + dir.File("db") +
                                 "\nport=8200\nnetwork_interface=kva\nfriendly_name=kvtest\n"
                                 "inotify=no\n");
  // "-d" keeps the server from detaching, so the process started here is the one that serves.
  Peer server(ns->InServer({"minidlnad", "-d", "-f", conf, "-P", dir.File("minidlna.pid")}),
              dir.File("minidlna.log"));
  ASSERT_TRUE(server.running());
  const std::string base = "http://198.18.0.1:8200";
  std::string scpd, control;
  Description(Await([&] { return Curl({base + "/rootDesc.xml"}); },
                    [](const std::string& r) { return r.find("</root>") != std::string::npos; }),
              &scpd, &control);
  Scpd(Curl({base + scpd}));
  // The server can answer before its scan is done, so polling goes on until all three generated
  // files are listed.
  std::string browse = Await([&] { return Browse(base + control, "64"); },
                             [](const std::string& r) {
                               return r.find("<NumberReturned>3<") != std::string::npos;
                             });
  std::vector<std::string> protocols;
  std::vector<std::string> titles = BrowseTitles(browse, "item", &protocols);
  // The expected order is that of the file names card, still and tone, not of the titles. The
  // picture has no title tag and is listed by its file name.
  EXPECT_EQ(titles, (std::vector<std::string>{"Test Card & <Co>", "still", "Tone A"}));
  ASSERT_EQ(protocols.size(), 3u);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  for (const auto& p : protocols) EXPECT_EQ(p.rfind("http-get:*:", 0), 0u) << p;
}

TEST_F(MediaServers, Gerbera) {
  Peer server(ns->InServer({"gerbera", "--home", dir.File("gerbera"), "--interface", "kva",
                            "--port", "49494", "--add", media}),
              dir.File("gerbera.log"));
  ASSERT_TRUE(server.running());
  const std::string base = "http://198.18.0.1:49494";
  std::string scpd, control;
  Description(Await([&] { return Curl({base + "/description.xml"}); },
                    [](const std::string& r) { return r.find("</root>") != std::string::npos; }),
              &scpd, &control);
  // The base address has no trailing slash, so a relative path needs one. The empty check covers a
  // Description that stopped early.
  if (!scpd.empty() && scpd[0] != '/') scpd = "/" + scpd;
  Scpd(Curl({base + scpd}));
  // Object "0" is the root of a ContentDirectory. Waiting for four children keeps a listing taken
  // during the import from being judged.
  std::string browse = Await([&] { return Browse(base + control, "0"); },
                             [](const std::string& r) {
                               return r.find("<NumberReturned>4<") != std::string::npos;
                             });
  std::vector<std::string> counts;
  std::vector<std::string> titles = BrowseTitles(browse, "container", &counts);
  EXPECT_EQ(titles, (std::vector<std::string>{"Audio", "PC Directory", "Photos", "Video"}));
  ASSERT_EQ(counts.size(), 4u);
  // Only the presence of childCount is checked, not its value.
  for (const auto& c : counts) EXPECT_NE(c, "<none>");
}

}  // namespace
