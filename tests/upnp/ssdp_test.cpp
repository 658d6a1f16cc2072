// SSDP datagrams: answers and announcements that are reported, those that
// are not (spoofed, malformed; announcements of other types), max-age bounds, and reading at
// most 64 datagrams of a socket per pass (loopback UDP).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fd.h"
#include "upnp/ssdp_client.h"

namespace {

const char kType[] = "urn:schemas-upnp-org:device:MediaServer:1";

// One call of the callback, with the strings copied, since Read() frees the datagram before its
// caller looks at them.
struct Report {
  std::string udn;
  int alive;
  std::string location;  // "<null>" for none
  int maxAge;
  int kind;
};

void OnReport(ILibSSDPClientModule*, const char* udn, int alive, const char* location, int maxAge,
              int kind, void* user) {
  static_cast<std::vector<Report>*>(user)->push_back(
      {udn, alive, location ? location : "<null>", maxAge, kind});
}

// A module record with the type split as creation splits it, no sockets.
struct Module {
  explicit Module(std::vector<Report>* out) {
    m.DeviceURN = const_cast<char*>(kType);
    m.DeviceURNLength = static_cast<int>(std::strlen(kType));
    m.TypePrefix = m.DeviceURN;
    // The type is 41 characters long. The first 40, up to and including the last colon, are the
    // prefix, and the 1 after it is the base version, so a change of kType has to be followed here
    // and in the next line.
    m.TypePrefixLength = 40;
    m.BaseVersion = 1;
    m.Callback = OnReport;
    m.User = out;
    m.ListenSocket = m.SearchSocket = -1;
  }
  ILibSSDPClientModule m{};
};

sockaddr_in From(const char* ip) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &sa.sin_addr);
  sa.sin_port = htons(1900);
  return sa;
}

// Feeds one datagram to the parser with a fresh module and returns what the callback got. The
// default sender matches the host in the good locations used here, because a location on another
// host is not reported.
std::vector<Report> Read(const std::string& datagram, const char* sender = "198.18.1.1") {
  std::vector<Report> out;
  Module mod(&out);
  // Exactly the datagram plus the one byte the reader may use.
  char* buf = static_cast<char*>(std::malloc(datagram.size() + 1));
  std::memcpy(buf, datagram.data(), datagram.size());
  sockaddr_in from = From(sender);
  // The length leaves out the extra byte, which is never set, so the parser cannot count on
  // finding a zero there.
  ILibSSDP_ReadDatagram(&mod.m, buf, static_cast<int>(datagram.size()), &from);
  std::free(buf);
  return out;
}

// Each field must bring its own line end, as the one added here makes the blank line that closes
// the header.
std::string AnswerWith(const std::string& fields) {
  return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

const std::string kGoodFields =
    "CACHE-CONTROL: max-age = 1800\r\nEXT:\r\nLOCATION: http://198.18.1.1:8200/rootDesc.xml\r\n"
    "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
    "USN: uuid:4d696e69-444c-164e-9d41-b827eb0c8b5f::urn:schemas-upnp-org:device:MediaServer:1\r\n";

TEST(SsdpDatagram, AnswerFromTheLocationHostIsReported) {
  std::vector<Report> r = Read(AnswerWith(kGoodFields));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].udn, "4d696e69-444c-164e-9d41-b827eb0c8b5f");
  // The callback gets -1 for a device that is there and 0 for one that left; kind is 1 for an
  // answer and 2 for an announcement.
  EXPECT_EQ(r[0].alive, -1);
  EXPECT_EQ(r[0].location, "http://198.18.1.1:8200/rootDesc.xml");
  EXPECT_EQ(r[0].maxAge, 1800);
  EXPECT_EQ(r[0].kind, 1);
}

// The search target is not examined: every kind of target a server may
// answer with reports the device.
TEST(SsdpDatagram, AnswersAreReportedWhateverTheirSearchTarget) {
  const std::string loc = "LOCATION: http://198.18.1.1:8200/d.xml\r\n";
  // Used as a USN by itself in the uuid case: with no double colon, all that follows uuid: is the
  // device name.
  const std::string uuid = "uuid:abcdef-1";
  struct Case {
    const char* name;
    std::string st, usn;
  } cases[] = {
      {"device type", kType, uuid + "::" + kType},
      {"root device", "upnp:rootdevice", uuid + "::upnp:rootdevice"},
      {"uuid", uuid, uuid},
      {"service", "urn:schemas-upnp-org:service:ContentDirectory:1",
       uuid + "::urn:schemas-upnp-org:service:ContentDirectory:1"},
      {"another device type", "urn:schemas-upnp-org:device:MediaRenderer:1",
       uuid + "::urn:schemas-upnp-org:device:MediaRenderer:1"},
      {"a lower version", "urn:schemas-upnp-org:device:MediaServer:0",
       uuid + "::urn:schemas-upnp-org:device:MediaServer:0"},
      {"no search target", "", uuid + "::" + kType},
  };
  for (const auto& c : cases) {
    std::string fields = loc + "USN: " + c.usn + "\r\n";
    // An empty st drops the whole line, so that case has no ST field at all rather than one with
    // an empty value.
    if (!c.st.empty()) fields = "ST: " + c.st + "\r\n" + fields;
    std::vector<Report> r = Read(AnswerWith(fields));
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0].udn, "abcdef-1") << c.name;
    EXPECT_EQ(r[0].location, "http://198.18.1.1:8200/d.xml") << c.name;
    EXPECT_EQ(r[0].alive, -1) << c.name;
    EXPECT_EQ(r[0].kind, 1) << c.name;
  }
}

// Up to the line without a colon, each case changes one thing in an answer that would be reported,
// so a failure points at one rule. The USN "uuid:::urn:x" has only the five characters of uuid:
// before the double colon, which leaves no device name. The cases with a zero byte pass an
// explicit length, because a string built from the literal alone would end at the zero.
TEST(SsdpDatagram, AnswersThatAreNotReported) {
  const std::string usn = "USN: uuid:abcdef-1::urn:schemas-upnp-org:device:MediaServer:1\r\n";
  const std::string st = "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n";
  const std::string loc = "LOCATION: http://198.18.1.1:8200/d.xml\r\n";
  struct Case {
    const char* name;
    std::string datagram;
  } cases[] = {
      {"foreign location host",
       AnswerWith(st + usn + "LOCATION: http://198.18.9.9:8200/d.xml\r\n")},
      {"host name location", AnswerWith(st + usn + "LOCATION: http://nas.local:8200/d.xml\r\n")},
      {"no location", AnswerWith(st + usn)},
      {"not found", "HTTP/1.1 404 Not Found\r\n" + st + usn + loc + "\r\n"},
      {"no USN", AnswerWith(st + loc)},
      {"short USN", AnswerWith(st + loc + "USN: uuid:\r\n")},
      {"five characters before ::", AnswerWith(st + loc + "USN: uuid:::urn:x\r\n")},
      {"zero byte in the location",
       AnswerWith(st + usn + std::string("LOCATION: http://198.18.1.1/d.xml\0http://x/", 44) +
                  "\r\n")},
      {"zero byte in the USN",
       AnswerWith(st + loc + std::string("USN: uuid:ab\0cdefgh::x", 22) + "\r\n")},
      {"line without colon", AnswerWith(st + usn + loc + "garbage line\r\n")},
      {"empty", ""},
      {"only a line end", "\r\n"},
      {"garbage", std::string(300, '\xff')},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Read(c.datagram).empty()) << c.name;
  }
}

// The result is 0 when max-age is missing or its value is not all digits, so 1e3 gives 0 and not
// 1. Larger numbers are cut to 86400 s, one day: 86401 loses a second, and 99999999999, too big
// for a 32-bit int, ends at the cap instead of wrapping. The device is reported even when the
// value is unusable.
TEST(SsdpDatagram, MaxAgeIsDigitsOnlyAndBounded) {
  struct Case {
    const char* value;
    int maxAge;
  } cases[] = {
      {"max-age=1800", 1800},
      {"no-cache, max-age =  60", 60},
      {"MAX-AGE=5", 5},
      {"max-age=-1", 0},
      {"max-age=99999999999", 86400},
      {"max-age=86401", 86400},
      {"max-age=abc", 0},
      {"max-age=", 0},
      {"private", 0},
      {"max-age=1e3", 0},
      {"max-age=0x10", 0},
  };
  for (const auto& c : cases) {
    std::string fields = "CACHE-CONTROL: " + std::string(c.value) +
                         "\r\nLOCATION: http://198.18.1.1/d.xml\r\nST: " + kType +
                         "\r\nUSN: uuid:abcdef-2\r\n";
    std::vector<Report> r = Read(AnswerWith(fields));
    ASSERT_EQ(r.size(), 1u) << c.value;
    EXPECT_EQ(r[0].maxAge, c.maxAge) << c.value;
    EXPECT_EQ(r[0].udn, "abcdef-2");
  }
}

// An empty nt or nts leaves its line out. The USN is written in either case, so the device name is
// always device-77. A non-empty extra has to close with a line end.
std::string Notify(const std::string& nt, const std::string& nts, const std::string& extra = "") {
  std::string d = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n";
  if (!nt.empty()) d += "NT: " + nt + "\r\n";
  if (!nts.empty()) d += "NTS: " + nts + "\r\n";
  return d + "USN: uuid:device-77::" + nt + "\r\n" + extra + "\r\n";
}

// An alive message needs the module's type, a version of at least 1 and a location on the sender's
// host: version 2 is reported and version 0 is not, though an answer with version 0 would be.
// Leaving is reported for upnp:rootdevice and not for the type itself, with a null location. An
// NTS of ssdp:update, or none at all, is handled as leaving.
TEST(SsdpDatagram, Announcements) {
  const std::string loc =
      "LOCATION: http://198.18.1.1:8200/d.xml\r\nCACHE-CONTROL: max-age=900\r\n";
  struct Case {
    const char* name;
    std::string datagram;
    int reports;
    int alive;
    const char* location;
  } cases[] = {
      {"alive of the type", Notify(kType, "ssdp:alive", loc), 1, -1,
       "http://198.18.1.1:8200/d.xml"},
      {"alive of a newer version",
       Notify("urn:schemas-upnp-org:device:MediaServer:2", "ssdp:alive", loc), 1, -1,
       "http://198.18.1.1:8200/d.xml"},
      {"alive of an older version",
       Notify("urn:schemas-upnp-org:device:MediaServer:0", "ssdp:alive", loc), 0, 0, ""},
      {"alive of another type",
       Notify("urn:schemas-upnp-org:service:ContentDirectory:1", "ssdp:alive", loc), 0, 0, ""},
      {"alive of the root device", Notify("upnp:rootdevice", "ssdp:alive", loc), 0, 0, ""},
      {"alive from another host",
       Notify(kType, "ssdp:alive", "LOCATION: http://198.18.5.5/d.xml\r\n"), 0, 0, ""},
      {"bye-bye of the root device", Notify("upnp:rootdevice", "ssdp:byebye"), 1, 0, "<null>"},
      {"bye-bye of the type", Notify(kType, "ssdp:byebye"), 0, 0, ""},
      {"other NTS counts as leaving", Notify("upnp:rootdevice", "ssdp:update"), 1, 0, "<null>"},
      {"no NTS counts as not alive", Notify(kType, "", loc), 0, 0, ""},
      {"no NTS, root device", Notify("upnp:rootdevice", ""), 1, 0, "<null>"},
      {"NOTIFY without fields", "NOTIFY * HTTP/1.1\r\n\r\n", 0, 0, ""},
      {"another control point's search",
       "M-SEARCH * HTTP/1.1\r\nST: " + std::string(kType) + "\r\nMAN: \"ssdp:discover\"\r\n\r\n", 0,
       0, ""},
  };
  for (const auto& c : cases) {
    std::vector<Report> r = Read(c.datagram);
    ASSERT_EQ(static_cast<int>(r.size()), c.reports) << c.name;
    // The alive and location columns mean nothing in a row that expects no report.
    if (c.reports) {
      EXPECT_EQ(r[0].alive, c.alive) << c.name;
      EXPECT_EQ(r[0].location, c.location) << c.name;
      EXPECT_EQ(r[0].kind, 2) << c.name;
      EXPECT_EQ(r[0].udn, "device-77") << c.name;
    }
  }
}

TEST(SsdpDatagram, FullSizeDatagramAndHostileBytes) {
  std::string head = AnswerWith(kGoodFields);
  std::string pad = "X-Pad: ";
  std::string full = "HTTP/1.1 200 OK\r\n" + kGoodFields + pad;
  // Pads the last field so that the whole comes to 4096 bytes: the 4 taken off are the line end
  // and the blank line added behind the padding.
  full += std::string(kSSDPMaxDatagram - full.size() - 4, 'p') + "\r\n\r\n";
  ASSERT_EQ(full.size(), static_cast<std::size_t>(kSSDPMaxDatagram));
  EXPECT_EQ(Read(full).size(), 1u) << "4096 bytes are read whole";
  std::string noEnd =
      "HTTP/1.1 200 OK\r\n" + kGoodFields + "X-Pad: " + std::string(kSSDPMaxDatagram, 'q');
  // Cuts inside the run of q, so the last field has no line end and no blank line follows.
  noEnd.resize(kSSDPMaxDatagram);
  Read(noEnd);  // a cut datagram: no crash, whatever it yields
  std::string zeros(kSSDPMaxDatagram, '\0');
  EXPECT_TRUE(Read(zeros).empty());
  std::string colons(kSSDPMaxDatagram, ':');
  EXPECT_TRUE(Read(colons).empty());
}

TEST(SsdpRead, AtMost64DatagramsPerPassTheRestNext) {
  // Non-blocking, because the second pass finds only 36 datagrams, and a blocking read after the
  // last of them would hang.
  kv::UniqueFd rx(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(rx.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
  // Asks for 1 MiB so that all 100 datagrams can queue before the first read; a dropped one would
  // upset the counts.
  int big = 1 << 20;
  setsockopt(rx.Get(), SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
  socklen_t len = sizeof(sa);
  // bind() was given port 0, so this puts the port the kernel chose into sa, which is the address
  // sendto() uses.
  getsockname(rx.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
  kv::UniqueFd tx(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  for (int i = 0; i < 100; ++i) {
    std::string d =
        AnswerWith("LOCATION: http://127.0.0.1:80/d" + std::to_string(i) + ".xml\r\nST: " + kType +
                   "\r\nUSN: uuid:device-" + std::to_string(i) + "\r\n");
    // Every other one without a location: nothing carries over between datagrams.
    if (i % 2)
      d = AnswerWith(std::string("ST: ") + kType + "\r\nUSN: uuid:device-" + std::to_string(i) +
                     "\r\n");
    sendto(tx.Get(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  }
  std::vector<Report> out;
  Module mod(&out);
  ILibReadSSDP(rx.Get(), &mod.m);
  EXPECT_EQ(out.size(), 32u) << "64 datagrams read, every other one usable";
  ILibReadSSDP(rx.Get(), &mod.m);
  // The second pass takes datagrams 64 to 99, of which 18 have an even number, and 32 + 18 = 50.
  EXPECT_EQ(out.size(), 50u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Shows that order is kept and nothing is lost between the passes: out[32], the first of the
    // second pass, is device-64.
    EXPECT_EQ(out[i].udn, "device-" + std::to_string(i * 2));
  }
}

}  // namespace
