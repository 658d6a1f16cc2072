// Device descriptions into trees: URL resolution against python's urljoin,
// the UDN, namespace and order rules, the tree bounds, the lookups; then the
// fetch on a running control point: SCPDs, failures, retries, duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browse_recorder.h"
#include "cp_rig.h"
#include "peer_support.h"
#include "test_support.h"
#include "upnp/mscp.h"

namespace {

using upnp_test::CpRig;
using upnp_test::DescServer;
using upnp_test::DeviceXml;
using upnp_test::RootXml;
using upnp_test::ScpdXml;
using upnp_test::ServiceXml;
using upnp_test::WaitFor;

const char kMS[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kCD[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
// Without a URLBase, references resolve against this URL, so "ctl" becomes /root/ctl on port 8200.
// Its host is also the one that the service URLs have to name.
const char kLocation[] = "http://198.18.0.1:8200/root/desc.xml";

// A tree from a description text, destroyed with the object.
struct Parsed {
  explicit Parsed(const std::string& text, const char* location = kLocation) {
    copy = std::make_unique<upnp_test::ExactCopy>(text);
    root = MSCP_ParseDescription(nullptr, copy->data, 0, copy->length(), location, 1800,
                                 htonl(0xC6120002), &barred);
  }
  // Runs for refused descriptions too, where root is null. The body of a destructor runs before
  // the members go, so the text in copy outlives the tree.
  ~Parsed() { MSCP_DestructUPnPDevice(root); }
  std::unique_ptr<upnp_test::ExactCopy> copy;
  UPnPDevice* root = nullptr;
  // Tells two kinds of null root apart: true when the text holds no complete device, false when a
  // device was read but broke a rule or a bound.
  bool barred = false;
};

std::string OneService(const std::string& scpd = "/s.xml", const std::string& ctl = "/ctl",
                       const std::string& evt = "/evt") {
  return "<serviceList>" + ServiceXml(kCD, scpd, ctl, evt) + "</serviceList>";
}

// Checks every base with every reference, 5 times 15 pairs, against Python. The final slash of a
// base matters: "ctl" gives /dev/ctl on /dev/ but /ctl on /dev.
TEST(Urls, ResolvedAsUrljoinDoes) {
  const std::vector<std::string> bases = {
      "http://198.18.0.1:8200/dev/", "http://198.18.0.1:8200/dev", "http://198.18.0.1:8200",
      "http://198.18.0.1:8200/a/b/c?q=1", kLocation};
  const std::vector<std::string> refs = {"ctl",       "/ctl",         "../ctl",     "../../../x",
                                         "./a/../b",  "?x=1",         "",           "#f",
                                         "//198.18.0.5:81/net",       "http://198.18.0.9:99/abs",
                                         "https://198.18.0.1/x",      "a/./b/../../c/", ";p",
                                         "g?y#s",     "/./a/b/.."};
  upnp_test::TempDir dir;
  std::string pairs;
  for (const auto& b : bases) {
    // One pair a line with a tab between. The script strips just the newline, so an empty
    // reference keeps its tab and the line still splits into two fields.
    for (const auto& r : refs) pairs += b + "\t" + r + "\n";
  }
  upnp_test::WriteFile(dir.File("pairs"), pairs);
  ASSERT_TRUE(upnp_test::RunTool(
      {"python3", "-c",
       "import sys\nfrom urllib.parse import urljoin\n"
       "for line in open(sys.argv[1]):\n"
       "    b, r = line.rstrip('\\n').split('\\t')\n"
       "    print(urljoin(b, r))\n",
       dir.File("pairs")},
      dir.File("out")));
  std::istringstream expected(upnp_test::ReadFile(dir.File("out")));
  // Has to nest as the loop that wrote the pairs does, because the answers are matched by line
  // order alone.
  for (const auto& b : bases) {
    for (const auto& r : refs) {
      std::string want;
      std::getline(expected, want);
      char* got = MSCP_ResolveURL(b.c_str(), r.c_str());
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got, want) << b << " + " << r;
      // The caller owns the returned string and releases it with free.
      std::free(got);
    }
  }
  // A base without a scheme cannot be resolved against, and null says so.
  EXPECT_EQ(MSCP_ResolveURL("no-scheme/", "x"), nullptr);
}

// Usable means http in any letter case and a dotted IPv4 address of four parts up to 255 without
// leading zeros, with no user part. A port may be left out but not left empty, and must lie
// between 1 and 65535. In the rest, %20 passes while %2 and %zz do not, and spaces, control
// characters, non-ASCII bytes and characters such as quotes, braces and angle brackets are
// refused.
TEST(Urls, ServiceUrlRules) {
  struct Case {
    const char* url;
    bool usable;
  } cases[] = {
      {"http://198.18.0.1:8200/ctl", true},   {"HTTP://198.18.0.1/ctl", true},
      {"http://198.18.0.1", true},            {"http://198.18.0.1:65535/a?b", true},
      {"https://198.18.0.1/ctl", false},      {"http://server.local:80/ctl", false},
      {"http://198.18.0.1:0/ctl", false},     {"http://198.18.0.1:65536/ctl", false},
      {"http://198.18.0.1:/ctl", false},      {"http://198.18.0.256/ctl", false},
      {"http://198.18.0/ctl", false},         {"http://198.018.0.1/ctl", false},
      {"http://u@198.18.0.1/ctl", false},     {"http://198.18.0.1/c tl", false},
      {"http://198.18.0.1/c\x7Ftl", false},   {"http://198.18.0.1/c\ttl", false},
      {"http://198.18.0.1/a%20b?x=1&y=(2);z", true},
      {"http://198.18.0.1/e><http://192.0.2.7:80/cs", false},
      {"http://198.18.0.1/a\"b", false},       {"http://198.18.0.1/a\\b", false},
      {"http://198.18.0.1/a{b}", false},       {"http://198.18.0.1/a|b", false},
      {"http://198.18.0.1/a^b", false},        {"http://198.18.0.1/a`b", false},
      {"http://198.18.0.1/a[b]", false},       {"http://198.18.0.1/a%2", false},
      {"http://198.18.0.1/a%zz", false},       {"http://198.18.0.1/caf\xC3\xA9", false},
      {"ftp://198.18.0.1/ctl", false},        {"/ctl", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MSCP_IsUsableServiceURL(c.url), c.usable) << c.url;
  EXPECT_FALSE(MSCP_IsUsableServiceURL(nullptr));
}

// The third argument of RootXml separates an empty URLBase from none at all; both fall back to the
// location of the description. White space around a URL is dropped, so "  /c \n" is read as /c.
TEST(Description, UrlBaseVariantsGiveTheServiceUrls) {
  struct Case {
    const char* what;
    std::string rootXml;
    std::string control;
  } cases[] = {
      {"URLBase with /", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "ctl")),
                                 "http://198.18.0.1:9/dev/", true),
       "http://198.18.0.1:9/dev/ctl"},
      {"URLBase without /", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "ctl")),
                                    "http://198.18.0.1:9/dev", true),
       "http://198.18.0.1:9/ctl"},
      {"a rooted reference", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "/ctl")),
                                     "http://198.18.0.1:9/dev/", true),
       "http://198.18.0.1:9/ctl"},
      {"an empty URLBase", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "ctl")), "", true),
       "http://198.18.0.1:8200/root/ctl"},
      {"no URLBase", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "ctl"))),
       "http://198.18.0.1:8200/root/ctl"},
      {"an absolute reference, another port",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "http://198.18.0.1:7/c"))),
       "http://198.18.0.1:7/c"},
      {"spaces around", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("s", "  /c \n"))),
       "http://198.18.0.1:8200/c"},
  };
  // Each case parses a tree of its own and looks at the first service, which is the single one in
  // the text.
  for (const auto& c : cases) {
    Parsed p(c.rootXml);
    ASSERT_NE(p.root, nullptr) << c.what;
    ASSERT_NE(p.root->Services, nullptr) << c.what;
    EXPECT_STREQ(p.root->Services->ControlURL, c.control.c_str()) << c.what;
  }
}

// Each bound is tried at its last accepted value and one above it, so that an off-by-one in either
// direction shows. The later cases each break one rule about required fields or URLs.
TEST(Description, RejectedTrees) {
  // Builds from the inside out: nested(3) makes level-3, wraps it in level-2 and that in level-1.
  // The root counts as a level, and the UDNs differ, so depth is the sole reason for a refusal.
  auto nested = [](int depth) {
    std::string d = DeviceXml(kMS, "uuid:level-" + std::to_string(depth), "");
    for (int i = depth - 1; i >= 1; --i) {
      d = DeviceXml(kMS, "uuid:level-" + std::to_string(i), "<deviceList>" + d + "</deviceList>");
    }
    return RootXml(d);
  };
  // The parent is one of the devices, which is why the loop starts at 1: wide(64) is a parent with
  // 63 children.
  auto wide = [](int devices) {
    std::string list;
    for (int i = 1; i < devices; ++i) list += DeviceXml(kMS, "uuid:child-" + std::to_string(i), "");
    return RootXml(DeviceXml(kMS, "uuid:parent", "<deviceList>" + list + "</deviceList>"));
  };
  // All the services are identical and 32 of them are accepted, so repetition alone is no ground
  // for refusal; the count is.
  auto services = [](int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += ServiceXml(kCD, "/s", "/c", "/e");
    return RootXml(DeviceXml(kMS, "uuid:abcdef", "<serviceList>" + list + "</serviceList>"));
  };
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  } cases[] = {
      {"depth 8", nested(8), true},
      {"depth 9", nested(9), false},
      {"64 devices", wide(64), true},
      {"65 devices", wide(65), false},
      {"32 services", services(32), true},
      {"33 services", services(33), false},
      {"no deviceType", RootXml("<device><UDN>uuid:abcdef</UDN></device>"), false},
      {"a UDN of 5 characters", RootXml(DeviceXml(kMS, "abcde", "")), false},
      {"no UDN", RootXml("<device><deviceType>x</deviceType></device>"), false},
      {"an embedded device without a UDN",
       RootXml(DeviceXml(kMS, "uuid:abcdef", "<deviceList><device><deviceType>x</deviceType>"
                                             "</device></deviceList>")),
       false},
      {"a service without eventSubURL",
       RootXml(DeviceXml(kMS, "uuid:abcdef",
                         "<serviceList><service><serviceType>t</serviceType><SCPDURL>/s</SCPDURL>"
                         "<controlURL>/c</controlURL></service></serviceList>")),
       false},
      {"a host name", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("/s", "http://nas:80/c"))),
       false},
      {"an https SCPD", RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("https://198.18.0.1/s"))),
       false},
      {"a space in the event URL",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("/s", "/c", "/e v"))), false},
      {"a second callback in the event URL",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("/s", "/c", "/e&gt;&lt;http://192.0.2.7:80/cs"))),
       false},
      {"a control URL on our loopback",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("/s", "http://127.0.0.1:22/c"))), false},
      {"an SCPD on another host",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("http://198.18.0.9:8200/s"))), false},
      {"an event URL on another host",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService("/s", "/c", "http://198.18.0.9/e"))), false},
      {"a URLBase on another host",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService()), "http://198.18.0.9:8200/", true), false},
      {"a URLBase on the same host, another port",
       RootXml(DeviceXml(kMS, "uuid:abcdef", OneService()), "http://198.18.0.1:9000/", true), true},
  };
  for (const auto& c : cases) {
    Parsed p(c.text);
    EXPECT_EQ(p.root != nullptr, c.accepted) << c.what;
    // A tree refused for a bound, a field or a URL does not set barred, so the caller can tell it
    // from a text without a device.
    EXPECT_FALSE(p.barred) << c.what;
  }
}

TEST(Description, FieldsOrderAndCustomTags) {
  // Packs several rules into one text: repeated elements, an escaped name, a prefix bound to a
  // foreign namespace, and two services and two devices whose order in the lists can be checked.
  const std::string text =
      "<?xml version=\"1.0\"?><!-- first a comment --><root xmlns=\"urn:schemas-upnp-org:device-1-0\" "
      "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" xmlns:other=\"urn:other\">"
      "<device><deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
      "<friendlyName>old</friendlyName><friendlyName>A &amp; B</friendlyName>"
      "<UDN>uuid:x</UDN><UDN>uuid:root-udn</UDN>"
      "<presentationURL>/web/</presentationURL>"
      "<other:X_DLNADOC>wrong</other:X_DLNADOC>"
      "<serviceList>" +
      ServiceXml(kCD, "/a.xml", "/a", "/ae") +
      ServiceXml("urn:schemas-upnp-org:service:ConnectionManager:1", "/b.xml", "/b", "/be") +
      "</serviceList><deviceList>" +
      DeviceXml("urn:schemas-upnp-org:device:MediaServer:1", "uuid:dev-A",
                "<dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC>") +
      DeviceXml("urn:schemas-upnp-org:device:MediaServer:2", "uuid:dev-B", "") +
      "</deviceList></device></root>";
  Parsed p(text);
  ASSERT_NE(p.root, nullptr);
  EXPECT_STREQ(p.root->FriendlyName, "A & B") << "the later element wins";
  EXPECT_STREQ(p.root->UDN, "root-udn");
  EXPECT_STREQ(p.root->PresentationURL, "http://198.18.0.1:8200/web/");
  EXPECT_STREQ(p.root->InterfaceToHost, "198.18.0.2");
  // The root has an X_DLNADOC element, but its prefix is bound to urn:other. The match goes by
  // namespace and not by local name, so the value is ignored here and found on dev-A below.
  EXPECT_EQ(MSCP_GetCustomXML_X_DLNADOC(p.root), nullptr) << "another namespace";
  ASSERT_NE(p.root->EmbeddedDevices, nullptr);
  EXPECT_STREQ(p.root->EmbeddedDevices->UDN, "dev-B") << "lists are built at the head";
  // dev-A comes first in the text and second in the list, since every new device is put in front
  // of the ones before it. The services are reversed in the same way.
  EXPECT_STREQ(p.root->EmbeddedDevices->Next->UDN, "dev-A");
  EXPECT_EQ(p.root->EmbeddedDevices->Parent, p.root);
  EXPECT_STREQ(MSCP_GetCustomXML_X_DLNADOC(p.root->EmbeddedDevices->Next), "DMS-1.50");
  EXPECT_STREQ(p.root->Services->ServiceType, "urn:schemas-upnp-org:service:ConnectionManager:1");
  EXPECT_EQ(p.root->Services->ServiceId, nullptr);
  // The walks.
  EXPECT_EQ(MSCP_GetDevice1(p.root, 0), p.root->EmbeddedDevices) << "B first, the root is Basic";
  // The walk takes MediaServer versions 1 and 2, so indexes 0 and 1 both give a device while the
  // count below is 1. An index past the last match gives null.
  EXPECT_EQ(MSCP_GetDevice1(p.root, 1), p.root->EmbeddedDevices->Next);
  EXPECT_EQ(MSCP_GetDevice1(p.root, 2), nullptr);
  EXPECT_EQ(MSCP_GetDeviceCount(p.root), 1) << "MediaServer:2 is not counted";
  EXPECT_EQ(MSCP_GetService_ContentDirectory(p.root), p.root->Services->Next);
  // dev-B has no services of its own, and those of its parent are not searched for it.
  EXPECT_EQ(MSCP_GetService_ContentDirectory(p.root->EmbeddedDevices), nullptr);
  EXPECT_EQ(MSCP_GetDeviceEx(p.root, "urn:schemas-upnp-org:device:MediaServer:2", 0, 1),
            p.root->EmbeddedDevices);
}

// Pins down how versions are compared. The root and its first service have version 0, which the
// lookups pass over, and the two embedded devices have versions of two digits.
TEST(Description, LookupQuirks) {
  Parsed p(RootXml(DeviceXml("urn:schemas-upnp-org:device:MediaServer:0", "uuid:root-0",
                             "<serviceList>" +
                                 ServiceXml("urn:schemas-upnp-org:service:ContentDirectory:0", "/s",
                                            "/c", "/e") +
                                 ServiceXml("urn:schemas-upnp-org:service:ContentDirectory:2", "/s",
                                            "/c2", "/e") +
                                 "</serviceList><deviceList>" +
                                 DeviceXml("urn:schemas-upnp-org:device:MediaServer:10",
                                           "uuid:ten-10", "") +
                                 DeviceXml("urn:schemas-upnp-org:device:MediaServer:12",
                                           "uuid:twelve", "") +
                                 "</deviceList>")));
  ASSERT_NE(p.root, nullptr);
  UPnPService* cd = MSCP_GetService_ContentDirectory(p.root);
  ASSERT_NE(cd, nullptr);
  EXPECT_STREQ(cd->ControlURL, "http://198.18.0.1:8200/c2") << "version 2 matches, 0 does not";
  // The urn with version 1 has 41 characters, and the count compares no further than that, so :10
  // and :12 match it while :0 differs in the last place.
  EXPECT_EQ(MSCP_GetDeviceCount(p.root), 2) << "41 characters: :10 and :12 count";
  // The head of the list is version 12, the later of the two in the text.
  EXPECT_EQ(MSCP_GetDevice1(p.root, 0), p.root->EmbeddedDevices) << "version 0 is skipped";
  // HasAction returns 0 for an absent action and -1 for a present one, so a caller must not test
  // for 1.
  EXPECT_EQ(MSCP_HasAction(cd, "Browse"), 0);
  UPnPAction named{strdup("Browse"), nullptr};
  // A record without a name stands in front of the named one, so the search has to step over a
  // null name and go on. The comparison minds case: "browse" is not found.
  UPnPAction unnamed{nullptr, &named};
  cd->Actions = &unnamed;
  EXPECT_EQ(MSCP_HasAction(cd, "Browse"), -1);
  EXPECT_EQ(MSCP_HasAction(cd, "browse"), 0);
  // These records live on the stack, so they have to be unhooked before p goes, or the destructor
  // of the tree would free them. The name came from strdup and is freed by hand for the same
  // reason.
  cd->Actions = nullptr;
  std::free(named.Name);
}

TEST(Description, BarredAndFixtures) {
  // None of these holds a complete device: a web page, plain text, a root without a device, and a
  // device cut off after its opening tag. All four have to set barred.
  for (const std::string& text :
       {std::string("<html><body><h1>404</h1></body></html>"), std::string("no markup at all"),
        std::string("<root><specVersion/></root>"), std::string("<root><device>")}) {
    Parsed p(text);
    EXPECT_EQ(p.root, nullptr) << text;
    EXPECT_TRUE(p.barred) << text;
  }
  for (const char* name : {"minidlna_desc.bin", "gerbera_desc.bin"}) {
    std::string raw = upnp_test::ReadFile(upnp_test::FixturePath(std::string("webclient/") + name));
    // The fixtures are whole HTTP answers, so the description begins after the blank line, 4
    // characters past the match.
    std::size_t body = raw.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << name;
    Parsed p(raw.substr(body + 4));
    ASSERT_NE(p.root, nullptr) << name;
    EXPECT_STREQ(p.root->DeviceType, kMS) << name;
    UPnPService* cd = MSCP_GetService_ContentDirectory(p.root);
    ASSERT_NE(cd, nullptr) << name;
    EXPECT_TRUE(MSCP_IsUsableServiceURL(cd->ControlURL)) << cd->ControlURL;
    // rfind with position 0 looks at the start of the string alone, so this checks a prefix: the
    // control URL has to name the host that the description was fetched from.
    EXPECT_EQ(std::string(cd->ControlURL).rfind("http://198.18.0.1:", 0), 0u) << cd->ControlURL;
  }
}

TEST(Scpd, ActionsAndStateVariables) {
  const std::string text =
      "<?xml version=\"1.0\"?><scpd><actionList><action><name>Browse</name></action>"
      "<action><name>Search</name></action><action></action></actionList><serviceStateTable>"
      "<stateVariable><name>Flag</name><allowedValueList><allowedValue>a</allowedValue>"
      "</allowedValueList><allowedValueList><allowedValue>b</allowedValue><allowedValue>c"
      "</allowedValue></allowedValueList><allowedValueRange><minimum>0</minimum><maximum>9"
      "</maximum><step>1</step></allowedValueRange></stateVariable></serviceStateTable></scpd>";
  upnp_test::ExactCopy copy(text);
  // Zeroed, so the parser starts from empty lists.
  UPnPService s{};
  ASSERT_EQ(MSCP_ParseSCPD(&s, copy.data, 0, copy.length()), 0);
  ASSERT_NE(s.Actions, nullptr);
  // The text has Browse, Search and a nameless action; the list is built at the head, so they come
  // out backwards.
  EXPECT_EQ(s.Actions->Name, nullptr) << "reverse order: the nameless one first";
  EXPECT_STREQ(s.Actions->Next->Name, "Search");
  EXPECT_STREQ(s.Actions->Next->Next->Name, "Browse");
  // Browse is the last entry, behind the nameless one, so finding it shows that the search passes
  // a null name in a parsed list too.
  EXPECT_EQ(MSCP_HasAction(&s, "Browse"), -1);
  EXPECT_EQ(MSCP_HasAction(&s, "Search"), -1);
  ASSERT_NE(s.StateVariables, nullptr);
  UPnPStateVariable* v = s.StateVariables;
  EXPECT_STREQ(v->Name, "Flag");
  // The values inside a list are reversed as well: the second list holds b and c and is stored as
  // c, b. The value a from the first list must be gone and not added to them.
  ASSERT_EQ(v->AllowedValueCount, 2) << "the second list replaces the first";
  EXPECT_STREQ(v->AllowedValues[0], "c");
  EXPECT_STREQ(v->AllowedValues[1], "b");
  EXPECT_STREQ(v->Minimum, "0");
  EXPECT_STREQ(v->Step, "1");
  EXPECT_EQ(v->Parent, &s);
  // Free through a device record, as the control point does.
  auto* d = static_cast<UPnPDevice*>(std::calloc(1, sizeof(UPnPDevice)));
  // MSCP_DestructUPnPDevice frees the services of a device, so s is copied from the stack into a
  // malloc block. The copy takes over the lists, and s must not be used to free them again. The
  // Parent of the state variable still points at s, which is why it was checked before.
  auto* owned = static_cast<UPnPService*>(std::malloc(sizeof(UPnPService)));
  *owned = s;
  d->Services = owned;
  MSCP_DestructUPnPDevice(d);
  // An empty text, a text without markup and tags that do not match are all reported as -1.
  for (const std::string& bad : {std::string(""), std::string("text only"), std::string("<a><b></a>")}) {
    upnp_test::ExactCopy c(bad);
    UPnPService t{};
    EXPECT_EQ(MSCP_ParseSCPD(&t, c.data, 0, c.length()), -1) << bad;
  }
}

TEST(ControlPoint, CreationIsChecked) {
  upnp_test::InitStackLocks();
  EXPECT_EQ(MSCP_CreateControlPoint(nullptr, nullptr, nullptr), nullptr);
}

// ---- The fetch on a running control point ----------------------------------

class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the rig is built, so that whatever the rig starts already sees the scaled time.
    setenv("SIM_TIME_SCALE", "0.02", 1);
    rig = std::make_unique<CpRig>();
    ASSERT_TRUE(rig->ok());
  }
  void TearDown() override { rig.reset(); }
  // Each service gets an SCPD path of its own on the second server, so a test can fail, hold or
  // count each one separately. The control and event URLs are relative and stay on the server of
  // the description.
  std::string Services(int n, const DescServer& scpd) {
    std::string list;
    for (int i = 0; i < n; ++i) {
      list += ServiceXml(kCD, scpd.Url("/scpd" + std::to_string(i)), "/ctl" + std::to_string(i),
                         "/evt");
    }
    return "<serviceList>" + list + "</serviceList>";
  }
  DescServer server, scpd;  // outlive the chain, whose connections they serve
  // The answer to the last GET was read and its re-send is armed (the only
  // timers of a control point without trees).
  bool RetryArmed() {
    return WaitFor([&] { return rig->cp->LifeTime->Entries != nullptr; });
  }
  // Declared after the servers and so destroyed before them, even when TearDown has not reset it.
  std::unique_ptr<CpRig> rig;
};

// A tree without services has no SCPD to wait for, so the description alone leads to the
// announcement.
TEST_F(Fetch, NoServicesIsAnnouncedAtOnce) {
  server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:solo-1", "")));
  rig->Report("solo-1", -1, server.Url("/d.xml"));
  rig->Report("solo-1", -1, server.Url("/d.xml"), 1800, 1);  // while fetching: nothing
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
  EXPECT_EQ(rig->Events()[0], "+solo-1");
  EXPECT_EQ(server.Count("/d.xml"), 1) << "one fetch per new device";
  rig->Locked([&] {
    UPnPDevice* d = rig->At("solo-1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->RefCount, 2);
    // Both addresses are kept on the tree: the one the description came from, and the local one
    // through which that host is reached.
    EXPECT_STREQ(d->LocationURL, server.Url("/d.xml").c_str());
    EXPECT_STREQ(d->InterfaceToHost, "127.0.0.1");
  });
}

TEST_F(Fetch, OneFailedScpdOfFiveDropsTheTreeAfterTheLastReply) {
  for (int i = 0; i < 5; ++i) {
    // The third SCPD answers 404 and the fifth is held until Release, so the failure is already
    // known while one reply is still outstanding.
    scpd.Set("/scpd" + std::to_string(i), i == 2 ? 404 : 200, ScpdXml({"Browse"}), i == 4);
  }
  server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:five-1", Services(5, scpd))));
  rig->Report("five-1", -1, server.Url("/d.xml"));
  ASSERT_TRUE(WaitFor([&] { return scpd.Count("/scpd4") == 1; }));
  EXPECT_TRUE(rig->Known("five-1")) << "Processing until the last reply";
  scpd.Release("/scpd4");
  ASSERT_TRUE(WaitFor([&] { return !rig->Known("five-1"); }));
  // The failure neither stops the other four requests nor repeats the failed one.
  EXPECT_EQ(scpd.Total(), 5);
  EXPECT_TRUE(rig->Events().empty());
  // A device under way is known by its UDN and by its location. Both entries have to go, or a
  // later announcement would find a leftover.
  EXPECT_FALSE(rig->Known(server.Url("/d.xml")));
}

TEST_F(Fetch, FiveGoodScpdsAnnounceWithTheirActions) {
  for (int i = 0; i < 5; ++i) scpd.Set("/scpd" + std::to_string(i), 200, ScpdXml({"Browse", "X"}));
  server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:five-2", Services(5, scpd))));
  rig->Report("five-2", -1, server.Url("/d.xml"));
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
  rig->Locked([&] {
    UPnPDevice* d = rig->At("five-2");
    ASSERT_NE(d, nullptr);
    // Every SCPD has to end up on its own service; one service left without actions would fail
    // here.
    for (UPnPService* s = d->Services; s; s = s->Next) EXPECT_EQ(MSCP_HasAction(s, "Browse"), -1);
  });
}

// The first GET goes out at once and each of the seconds 1 to 15 adds one, which makes 16. From
// second 16 on, the loop just moves the tick until the device is forgotten, and it stops at 20 in
// any case.
TEST_F(Fetch, NotFoundIsRetriedEverySecondWithinTheWindowThenGivenUp) {
  server.Set("/d.xml", 404, "<html>starting</html>");
  rig->Report("late-1", -1, server.Url("/d.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/d.xml") == 1; }));
  for (int second = 1; second <= 20 && rig->Known("late-1"); ++second) {
    int before = server.Count("/d.xml");
    if (second <= 15) {
      // Has to come before Advance: if the tick moved on before the re-send was armed, the timer
      // would be counted from the later time and this second would bring no GET.
      ASSERT_TRUE(RetryArmed()) << second;
    }
    rig->Advance(1000);
    if (second <= 15) {
      ASSERT_TRUE(WaitFor([&] { return server.Count("/d.xml") == before + 1; })) << second;
    }
    rig->Passes();
  }
  EXPECT_EQ(server.Count("/d.xml"), 16) << "one GET a second within 15 s";
  ASSERT_TRUE(WaitFor([&] { return !rig->Known("late-1"); }));
  EXPECT_FALSE(rig->Known(server.Url("/d.xml")));
  server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:late-1", "")));
  // Giving up is not the same as barring: the device is forgotten, so the next announcement starts
  // a new fetch, and this one succeeds.
  rig->Report("late-1", -1, server.Url("/d.xml"));
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; })) << "the next announcement";
}

// A 200 with nothing in it is treated as a server that is not ready and is asked again, whereas a
// page that parses but has no device is not.
TEST_F(Fetch, EmptyBodiesAreRetriedAndAPageWithoutADeviceBars) {
  server.Set("/empty.xml", 200, "");
  server.Set("/page.xml", 200, "<html><body>hello</body></html>");
  rig->Report("empty-1", -1, server.Url("/empty.xml"));
  rig->Report("page-1", -1, server.Url("/page.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/page.xml") == 1; }));
  ASSERT_TRUE(RetryArmed());
  rig->Advance(1000);
  ASSERT_TRUE(WaitFor([&] { return server.Count("/empty.xml") == 2; }));
  rig->Passes();
  // The entries that stay behind are what stops further fetches: the second report finds the UDN
  // known, and the count of the page stays at 1.
  EXPECT_TRUE(rig->Known("page-1")) << "barred: the placeholders stay";
  rig->Report("page-1", -1, server.Url("/page.xml"));
  rig->Advance(1000);
  EXPECT_EQ(server.Count("/page.xml"), 1);
}

// The second tree carries the UDN of a known device inside it, and the third repeats its own
// root's UDN in a child. Both have to be dropped whole, without touching the entry of first-1.
TEST_F(Fetch, RepeatedUdnsAreRejectedAndTheKnownTreeStays) {
  server.Set("/a.xml", 200, RootXml(DeviceXml(kMS, "uuid:first-1", "")));
  server.Set("/b.xml", 200,
             RootXml(DeviceXml(kMS, "uuid:other-1",
                               "<deviceList>" + DeviceXml(kMS, "uuid:first-1", "") +
                                   "</deviceList>")));
  server.Set("/c.xml", 200,
             RootXml(DeviceXml(kMS, "uuid:twice-1",
                               "<deviceList>" + DeviceXml(kMS, "uuid:twice-1", "") +
                                   "</deviceList>")));
  rig->Report("first-1", -1, server.Url("/a.xml"));
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
  rig->Report("other-1", -1, server.Url("/b.xml"));
  rig->Report("twice-1", -1, server.Url("/c.xml"));
  ASSERT_TRUE(WaitFor([&] { return !rig->Known("other-1") && !rig->Known("twice-1"); }));
  // Refused trees bring neither an arrival nor a departure event.
  EXPECT_EQ(rig->Events().size(), 1u);
  rig->Locked([&] {
    UPnPDevice* d = rig->At("first-1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Parent, nullptr) << "still the first tree's root";
  });
  // A byebye for the UDN still reaches the first tree and removes it, which shows that its entry
  // was not replaced or erased along with the refused ones.
  rig->Report("first-1", 0, "", 0, 2);
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 2; }));
  EXPECT_EQ(rig->Events()[1], "-first-1");
}

TEST_F(Fetch, AByeByeWhileAnScpdStallsFreesTheTreeAfterItsLastReply) {
  scpd.Set("/scpd0", 200, ScpdXml({"Browse"}), true);
  server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:stall-1", Services(1, scpd))));
  rig->Report("stall-1", -1, server.Url("/d.xml"));
  ASSERT_TRUE(WaitFor([&] { return scpd.Count("/scpd0") == 1; }));
  // Max-age 0 and the last argument 2 make this report a byebye. The device is forgotten at once,
  // but the tree has to stay in memory, because the pending SCPD request still refers to it.
  rig->Report("stall-1", 0, "", 0, 2);
  EXPECT_FALSE(rig->Known("stall-1"));
  scpd.Release("/scpd0");  // the reply reaches a removed tree: only counted, then freed
  // No event or count marks the end of the tree, so the chain is given some passes to take the
  // reply. The tree was not announced, so no departure is reported for it either.
  rig->Passes(20);
  EXPECT_TRUE(rig->Events().empty());
}

std::string OneServiceAt(const std::string& scpd, const std::string& ctl) {
  return "<serviceList>" + ServiceXml(kCD, scpd, ctl, "/evt") + "</serviceList>";
}

TEST_F(Fetch, AFailingTreeCancelsOnlyItsOwnRequests) {
  // Two devices behind one server; the first one's SCPD answers 404 while
  // the second one's waits behind it on the same connection.
  server.Set("/bad.xml", 200, RootXml(DeviceXml(kMS, "uuid:bad-1", OneServiceAt("/scpd-bad", "/ctl-bad"))));
  server.Set("/good.xml", 200,
             RootXml(DeviceXml(kMS, "uuid:good-1", OneServiceAt("/scpd-good", "/ctl-good"))));
  // Held, so that the good device's SCPD can be queued behind it before the 404 goes out.
  server.Set("/scpd-bad", 404, "<html>gone</html>", true);
  server.Set("/scpd-good", 200, ScpdXml({"Browse"}));
  rig->Report("bad-1", -1, server.Url("/bad.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/scpd-bad") == 1; }));
  rig->Report("good-1", -1, server.Url("/good.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/good.xml") == 1; }));
  // Gives the chain a chance to send the second SCPD, without which the zero below would prove
  // nothing.
  rig->Passes(4);
  EXPECT_EQ(server.Count("/scpd-good"), 0) << "queued behind the held SCPD";
  server.Release("/scpd-bad");
  // The wait is kept to 2000 so that a request cancelled together with the bad tree does not get
  // by through some slower recovery.
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }, 2000)) << "the good one is listed";
  EXPECT_EQ(rig->Events()[0], "+good-1");
  EXPECT_FALSE(rig->Known("bad-1")) << "the failed tree is freed";
  EXPECT_FALSE(rig->Known(server.Url("/bad.xml")));

  // A Browse on the good device survives the next removal of the bad one,
  // whose next announcement is fetched afresh.
  server.Set("/ctl-good", 200, upnp_test::BrowseAnswerBody("<DIDL-Lite/>", 0, 0, 1), true);
  upnp_test::BrowseRecorder browses;
  rig->Locked([&] {
    ASSERT_EQ(browses.Browse(MSCP_GetService_ContentDirectory(rig->At("good-1")), 1), 0);
  });
  ASSERT_TRUE(WaitFor([&] { return server.Count("/ctl-good") == 1; }));
  rig->Report("bad-1", -1, server.Url("/bad.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/scpd-bad") == 2; })) << "fetched afresh";
  ASSERT_TRUE(WaitFor([&] { return !rig->Known("bad-1"); }));
  server.Release("/ctl-good");
  std::vector<upnp_test::BrowseCall> calls;
  ASSERT_TRUE(WaitFor([&] {
    rig->Locked([&] { calls = browses.Calls(); });
    return calls.size() == 1;
  }));
  EXPECT_EQ(calls[0].code, 0) << "answered, not cancelled";
  // The bad device was not announced in either round, and the good one was neither removed nor
  // announced twice.
  EXPECT_EQ(rig->Events(), (std::vector<std::string>{"+good-1"}));
}

// A refusal is remembered with its location for the max-age of the announcement. Each case goes
// through the three ways on: the same location within that time, a new location, and the same
// location after it.
TEST_F(Fetch, RefusedDescriptionsAreNotFetchedAgainUntilTheirMaxAge) {
  std::string deep = DeviceXml(kMS, "uuid:deep-9", "");
  // Wraps from level 8 out to 1 around level 9, which makes nine levels, one more than the parser
  // accepts.
  for (int i = 8; i >= 1; --i) {
    deep = DeviceXml(kMS, "uuid:deep-" + std::to_string(i), "<deviceList>" + deep + "</deviceList>");
  }
  struct Case {
    const char* what;
    std::string udn, body;
  } cases[] = {
      {"too deep", "deep-1", RootXml(deep)},
      {"too large", "large-1",
       RootXml(DeviceXml(kMS, "uuid:large-1", "<x>" + std::string(17 << 20, 'y') + "</x>"))},
      {"another host", "away-1",
       RootXml(DeviceXml(kMS, "uuid:away-1", OneServiceAt("/s", "http://198.18.0.9/c")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same content under a second path, so that the location is the one thing that differs
    // between the two announcements.
    const std::string path = "/" + c.udn + ".xml", moved = "/" + c.udn + "-moved.xml";
    server.Set(path, 200, c.body);
    server.Set(moved, 200, c.body);
    rig->Report(c.udn, -1, server.Url(path), 60);
    ASSERT_TRUE(WaitFor([&] { return server.Count(path) == 1 && !rig->Known(c.udn); }));
    // Three announcements 10 s apart cover 30 s of the 60 s max-age, and none of them may lead to
    // a GET.
    for (int i = 0; i < 3; ++i) {
      rig->Report(c.udn, -1, server.Url(path), 60);
      rig->Advance(10000);
    }
    rig->Passes();
    EXPECT_EQ(server.Count(path), 1) << "announced again within its max-age";
    EXPECT_FALSE(rig->Known(c.udn));
    rig->Report(c.udn, -1, server.Url(moved), 60);
    EXPECT_TRUE(WaitFor([&] { return server.Count(moved) == 1; })) << "a new location";
    // Together with the 30 s above this makes 61 s since the first refusal, just past the max-age
    // of 60.
    rig->Advance(31000);
    rig->Report(c.udn, -1, server.Url(path), 60);
    EXPECT_TRUE(WaitFor([&] { return server.Count(path) == 2; })) << "past its max-age";
    // Waits for the second refusal as well, so that no fetch of this case is still running when
    // the next one starts.
    ASSERT_TRUE(WaitFor([&] { return !rig->Known(c.udn); }));
  }
  EXPECT_TRUE(rig->Events().empty());
}

TEST_F(Fetch, StalledDescriptionsHoldUpOtherFetchesForOneDeadlineAtMost) {
  // More devices than lanes on one server that answers none of them.
  constexpr int kStalled = kMSCP_DescriptionLanes + 2;
  for (int i = 0; i < kStalled; ++i) {
    server.Set("/d" + std::to_string(i), 200,
               RootXml(DeviceXml(kMS, "uuid:stalled-" + std::to_string(i), "")), true);
  }
  for (int i = 0; i < kStalled; ++i) {
    rig->Report("stalled-" + std::to_string(i), -1, server.Url("/d" + std::to_string(i)));
  }
  // The held answers keep every lane busy, and the two devices left over cannot be asked for yet.
  // The passes that follow show that the number does not creep up.
  ASSERT_TRUE(WaitFor([&] { return server.Total() == kMSCP_DescriptionLanes; }));
  rig->Passes(4);
  EXPECT_EQ(server.Total(), kMSCP_DescriptionLanes) << "one GET on each of the server's lanes";
  // Just past the deadline the stalled GETs time out and free their lanes. The total then reaches
  // kStalled because the two waiting ones go out; the re-sends are not due yet.
  rig->Advance(kMSCP_DescriptionDeadlineMs + 100);
  ASSERT_TRUE(WaitFor([&] { return server.Total() == kStalled; }))
      << "every GET out within one deadline";
  // Releases every path, so the GETs still open and the re-sends armed by the next Advance can
  // both be answered. In the end all the devices have to be listed, including those that timed
  // out.
  for (int i = 0; i < kStalled; ++i) server.Release("/d" + std::to_string(i));
  rig->Advance(kMSCP_DescriptionRetryMs);  // the re-sends of those that timed out
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == kStalled; }));
}

TEST_F(Fetch, ATricklingDescriptionDelaysNoSiblingOnItsHostPastTwoSeconds) {
  // Devices on one IP:port with descriptions of their own; the first one
  // trickles its answer (a byte every 50 ms). The others are listed with the tick moved on by
  // 2 s at most, never after a deadline.
  struct Case {
    const char* what;
    int siblings;
    bool tricklerFirst;  // its GET is out and slow before the others are announced
  } cases[] = {
      {"four announced together", 3, false},
      {"the trickler a while ahead of the others", 3, true},
      {"more devices than lanes", kMSCP_DescriptionLanes + 2, false},
  };
  constexpr int kListedWithinMs = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with a new control point, so lanes and timings from the case before cannot
    // carry over. The old rig goes before its replacement is built.
    rig.reset();
    DescServer host;  // outlives the chain
    rig = std::make_unique<CpRig>();
    ASSERT_TRUE(rig->ok());
    // Long enough that it cannot end while the test waits.
    host.Trickle("/slow", 200, RootXml(DeviceXml(kMS, "uuid:slow-1", "", std::string(4000, 'n'))));
    // At a byte every 50 ms, the 4000 filler characters alone take 200 s, far beyond the 2 s that
    // the siblings are given.
    rig->Report("slow-1", -1, host.Url("/slow"));
    int advanced = 0;
    // The tick moves on only once the slow GET is out (its time runs from then).
    ASSERT_TRUE(WaitFor([&] { return host.Count("/slow") == 1; }));
    if (c.tricklerFirst) {
      // Uses up 1000 of the 2000 ms before the siblings are reported, which leaves them 1000 ms.
      // Without a head start they get the full 2000.
      rig->Advance(kListedWithinMs / 2);
      advanced += kListedWithinMs / 2;
    }
    for (int i = 0; i < c.siblings; ++i) {
      const std::string n = std::to_string(i);
      // Held until all the siblings are reported, so an early answer cannot free a lane and hide
      // the effect of a blocked one.
      host.Set("/d" + n, 200, RootXml(DeviceXml(kMS, "uuid:fast-" + n, "")), true);
      rig->Report("fast-" + n, -1, host.Url("/d" + n));
    }
    // Every GET is queued before any answer frees a lane.
    for (int i = 0; i < c.siblings; ++i) host.Release("/d" + std::to_string(i));
    // Looks for each name separately, because the siblings may be listed in any order.
    const auto listed = [&] {
      const auto events = rig->Events();
      for (int i = 0; i < c.siblings; ++i) {
        if (std::find(events.begin(), events.end(), "+fast-" + std::to_string(i)) == events.end()) {
          return false;
        }
      }
      return true;
    };
    rig->Advance(kListedWithinMs - advanced);
    // The 20000 is how long the test itself waits for the work to finish. The control point's tick
    // stays where it is meanwhile, so the limit of 2 s still holds.
    EXPECT_TRUE(WaitFor(listed, 20000)) << rig->Events().size() << " of " << c.siblings;
    for (const auto& e : rig->Events()) EXPECT_NE(e, "+slow-1");
    // Ends the trickle, so the rest of the slow description arrives and the last device is listed
    // too.
    host.Release("/slow");
    EXPECT_TRUE(WaitFor([&] { return static_cast<int>(rig->Events().size()) == c.siblings + 1; }))
        << "the trickled description is whole in the end";
    EXPECT_EQ(host.Count("/slow"), 1) << "no re-send of the slow GET";
    // The host lives in this loop body and goes at its end, so the rig that is connected to it has
    // to go first.
    rig.reset();
  }
}

TEST_F(Fetch, AServerGivenUpIsFetchedAfreshAtTheNextAnnouncement) {
  // A port nobody listens on: the client retries, then gives the server up.
  unsigned short closed = 0;
  {
    // Opened just to learn a port number and closed again at the brace, which leaves an address
    // that refuses connections.
    DescServer gone;
    closed = gone.port();
  }
  const std::string location = "http://127.0.0.1:" + std::to_string(closed) + "/d.xml";
  rig->Report("gone-1", -1, location);
  // Moves on a second at a time so that the timers set by one failed try can fire in the next
  // round. The bound of 40 turns a device that is not given up into a failure instead of an
  // endless loop.
  for (int second = 0; second < 40 && rig->Known("gone-1"); ++second) {
    rig->Advance(1000);
    rig->Passes();
  }
  EXPECT_FALSE(rig->Known("gone-1")) << "given up: the placeholders go";
  EXPECT_FALSE(rig->Known(location));
}

// Puts three trees in the table, two of them listed with an embedded device each, and one still
// waiting for its SCPD, so Stop meets both finished and unfinished trees.
TEST_F(Fetch, StopDestroysTreesInEveryState) {
  scpd.Set("/scpd0", 200, ScpdXml({"Browse"}), true);
  // Embedded devices are keys of the table too: the walk must not read them
  // once their tree is gone.
  server.Set("/a.xml", 200,
             RootXml(DeviceXml(kMS, "uuid:kept-1",
                               "<deviceList>" + DeviceXml(kMS, "uuid:kept-child", "") +
                                   "</deviceList>")));
  server.Set("/b.xml", 200, RootXml(DeviceXml(kMS, "uuid:busy-1", Services(1, scpd))));
  server.Set("/c.xml", 200,
             RootXml(DeviceXml(kMS, "uuid:gone-1",
                               "<deviceList>" + DeviceXml(kMS, "uuid:gone-child", "") +
                                   "</deviceList>")));
  rig->Report("kept-1", -1, server.Url("/a.xml"));
  rig->Report("busy-1", -1, server.Url("/b.xml"));
  rig->Report("gone-1", -1, server.Url("/c.xml"));
  // Two listed trees of two devices each make 4 events; busy-1 has none, since its SCPD is held.
  ASSERT_TRUE(WaitFor([&] { return scpd.Count("/scpd0") == 1 && rig->Events().size() == 4; }));
  UPnPDevice* held = nullptr;
  rig->Locked([&] {
    held = rig->At("kept-1");
    // Taken inside Locked, while the tree is sure to be in the table, so that Stop cannot free it.
    MSCP_AddRef(held);  // a user keeps it past the stop
  });
  rig->Stop();
  std::vector<std::string> events = rig->Events();
  // The 4 arrivals are followed by 4 departures, one for every listed device, embedded ones
  // included. busy-1 was not announced and so does not depart.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "-kept-1"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "-gone-child"), 1);
  EXPECT_EQ(held->RefCount, 1);
  // Stop has to cut the link to the control point in a tree that outlives it, since the final
  // release would otherwise follow a pointer to freed memory.
  EXPECT_EQ(held->ControlPoint, nullptr);
  MSCP_Release(held);  // destroyed now, without the gone control point
  scpd.Release("/scpd0");
}

}  // namespace
