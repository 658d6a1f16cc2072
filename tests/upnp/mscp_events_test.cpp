// Event subscriptions: the SUBSCRIBE, renewal and UNSUBSCRIBE requests,
// renewal delays, answers for removed trees, and NOTIFY requests sent to
// the control point's web server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fd.h"
#include "cp_rig.h"
#include "upnp/mscp.h"

namespace {

using upnp_test::CpRig;
using upnp_test::DescServer;
using upnp_test::DeviceXml;
using upnp_test::RootXml;
using upnp_test::ServiceXml;
using upnp_test::WaitFor;

const char kMS[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char kCD[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// A grant is halved in whole seconds and then turned into milliseconds: 181 gives 90 and so 90000,
// and 31 gives 15, which is already the floor, while 32 gives 16000. Infinite, in either letter
// case, yields -1, meaning no renewal. Text without a usable number is treated like a grant of 180
// seconds, and a huge grant is capped at 1000000000 ms so the result still fits an int.
TEST(RenewDelay, HalfTheGrantWithAFloor) {
  struct Case {
    const char* value;
    int ms;
  } cases[] = {
      {"Second-1800", 900000}, {"Second-181", 90000},      {"Second-180", 90000},
      {"Second-1", 15000},     {"Second-0", 15000},        {"Second-29", 15000},
      {"Second-31", 15000},    {"Second-32", 16000},       {"Second-infinite", -1},
      {"second-INFINITE", -1}, {"Second-abc", 90000},      {"", 90000},
      {"Second-", 90000},      {"Second-99999999999", 1000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MSCP_RenewDelayMs(c.value, static_cast<int>(std::strlen(c.value))), c.ms) << c.value;
  }
}

// Returns the names in the order sent, because the tests compare order as well as presence. The
// search starts at the CRLF ending the request line, so that line is left out, and it stops at the
// empty line before the body.
std::vector<std::string> HeaderNames(const std::string& request) {
  std::vector<std::string> names;
  std::size_t at = request.find("\r\n");
  while (at != std::string::npos) {
    std::size_t end = request.find("\r\n", at + 2);
    if (end == std::string::npos || end == at + 2) break;
    std::string line = request.substr(at + 2, end - at - 2);
    names.push_back(line.substr(0, line.find(':')));
    at = end;
  }
  return names;
}

// The leading CRLF in the search ties the name to the start of a line, so SID cannot match the
// tail of a longer header name. Matching is case-sensitive, and an absent header gives an empty
// string.
std::string HeaderValue(const std::string& request, const std::string& name) {
  std::size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // The 4 covers the CRLF before the name and the colon and space after it.
  at += name.size() + 4;
  return request.substr(at, request.find("\r\n", at) - at);
}

// Log shared by the three hooks below, in call order. Tests read and clear it under the rig's
// lock, and SetUp empties it because it outlives each fixture.
std::vector<std::string> g_hooks;
void OnContainers(UPnPService*, char* text) { g_hooks.push_back("containers:" + std::string(text)); }
void OnSystem(UPnPService*, unsigned value) { g_hooks.push_back("system:" + std::to_string(value)); }
void OnTransfers(UPnPService*, char* text) { g_hooks.push_back("transfers:" + std::string(text)); }

// The description comes from one server and the event URLs point at another, so subscription
// traffic can be counted and answered separately.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SIM_TIME_SCALE", "0.02", 1);
    g_hooks.clear();
    MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs = OnContainers;
    MSCP_EventCallback_ContentDirectory_SystemUpdateID = OnSystem;
    MSCP_EventCallback_ContentDirectory_TransferIDs = OnTransfers;
    // Both services share one description but have their own event paths, so requests for each can
    // be told apart.
    std::string services = "<serviceList>" + ServiceXml(kCD, "/s.xml", "/ctl", events.Url("/evt")) +
                           ServiceXml("urn:schemas-upnp-org:service:ConnectionManager:1", "/s.xml",
                                      "/cm", events.Url("/cmevt")) +
                           "</serviceList>";
    server.Set("/d.xml", 200, RootXml(DeviceXml(kMS, "uuid:evented-1", services)));
    server.Set("/s.xml", 200, upnp_test::ScpdXml({"Browse"}));
    rig = std::make_unique<CpRig>();
    ASSERT_TRUE(rig->ok());
    rig->Report("evented-1", -1, server.Url("/d.xml"));
    // The lookups below need the finished tree, so wait for its announcement first.
    ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
    rig->Locked([&] {
      root = rig->At("evented-1");
      cd = MSCP_GetService_ContentDirectory(root);
      // The head of the list is the ConnectionManager, although the XML names it second.
      cm = root->Services;
    });
  }
  void TearDown() override {
    // The rig goes first, while the hooks and both servers are still in place.
    rig.reset();
    MSCP_EventCallback_ContentDirectory_ContainerUpdateIDs = nullptr;
    MSCP_EventCallback_ContentDirectory_SystemUpdateID = nullptr;
    MSCP_EventCallback_ContentDirectory_TransferIDs = nullptr;
  }
  // The count is the total number of requests expected on the path so far, not the number added.
  // Arrival at the server does not mean the answer has been handled, hence the passes at the end.
  void Subscribe(UPnPService* s, const std::string& path, int count) {
    rig->Locked([&] { ASSERT_EQ(MSCP_SubscribeForUPnPEvents(s), 0); });
    ASSERT_TRUE(WaitFor([&] { return events.Count(path) == count; }));
    rig->Passes();
  }
  // One request to the control point's web server; the status line back.
  std::string Notify(const std::string& sidLine, const std::string& body,
                     const char* from = "127.0.0.1") {
    unsigned short port = 0;
    rig->Locked([&] { port = ILibWebServer_GetPortNumber(rig->cp->WebServer); });
    kv::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    // Port 0 lets the system pick a source port; only the address matters. Every early return
    // gives an empty string, which matches no expected status line.
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0) return "";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) return "";
    // The SID line must bring its own CRLF; an empty one leaves the header out altogether.
    std::string req = "NOTIFY /evt HTTP/1.1\r\nHOST: 127.0.0.1\r\nNT: upnp:event\r\n" + sidLine +
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (write(fd.Get(), req.data(), req.size()) != static_cast<ssize_t>(req.size())) return "";
    std::string answer;
    char buf[512];
    while (answer.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(fd.Get(), buf, sizeof(buf));
      if (n <= 0) break;
      answer.append(buf, static_cast<std::size_t>(n));
    }
    return answer.substr(0, answer.find("\r\n"));
  }
  DescServer server, events;  // descriptions and control; event URLs
  std::unique_ptr<CpRig> rig;
  UPnPDevice* root = nullptr;
  UPnPService* cd = nullptr;
  UPnPService* cm = nullptr;
};

TEST_F(Events, SubscribeRenewAndUnsubscribe) {
  events.Set("/evt", 200, "", false, "SID: uuid:first\r\nTIMEOUT: Second-1800\r\n");
  Subscribe(cd, "/evt", 1);
  std::string req = events.Requests("/evt")[0];
  EXPECT_EQ(req.rfind("SUBSCRIBE /evt HTTP/1.1\r\n", 0), 0u) << req;
  std::vector<std::string> names = HeaderNames(req);
  // Only the leading headers are compared. If fewer were sent, resize pads with empty names and
  // the comparison fails.
  names.resize(5);
  EXPECT_EQ(names, (std::vector<std::string>{"HOST", "NT", "TIMEOUT", "User-Agent", "CALLBACK"}));
  unsigned short port = 0;
  rig->Locked([&] {
    port = ILibWebServer_GetPortNumber(rig->cp->WebServer);
    EXPECT_STREQ(cd->SubscriptionID, "uuid:first");
    // This counts scheduled renewals, so one finite grant gives 1.
    EXPECT_EQ(root->EventRefCount, 1);
    EXPECT_EQ(root->RefCount, 3) << "table, announcement, scheduled renewal";
  });
  EXPECT_EQ(HeaderValue(req, "CALLBACK"), "<http://127.0.0.1:" + std::to_string(port) + "/events>")
      << "our own path, not the device's";
  EXPECT_EQ(HeaderValue(req, "HOST"), "127.0.0.1:" + std::to_string(events.port()));
  events.Set("/evt", 200, "", false, "SID: uuid:second\r\nTIMEOUT: Second-1800\r\n");
  // Half of 1800 s is 900 s: this step stops one second short, and the next one passes it.
  rig->Advance(899000);
  EXPECT_EQ(events.Count("/evt"), 1) << "renewed at half the grant, not before";
  rig->Advance(2000);
  ASSERT_TRUE(WaitFor([&] { return events.Count("/evt") == 2; }));
  std::string renewal = events.Requests("/evt")[1];
  names = HeaderNames(renewal);
  names.resize(4);
  EXPECT_EQ(names, (std::vector<std::string>{"HOST", "SID", "TIMEOUT", "User-Agent"}));
  EXPECT_EQ(HeaderValue(renewal, "SID"), "uuid:first");
  rig->Passes();
  rig->Locked([&] {
    EXPECT_STREQ(cd->SubscriptionID, "uuid:first") << "a later SID is ignored";
    EXPECT_EQ(root->EventRefCount, 1);
    // The renewal that fired gave up its reference and the newly scheduled one took another, so
    // the total is unchanged.
    EXPECT_EQ(root->RefCount, 3);
    ASSERT_EQ(MSCP_UnSubscribeUPnPEvents(cd), 0);
    EXPECT_EQ(MSCP_UnSubscribeUPnPEvents(cm), -1) << "not subscribed";
  });
  ASSERT_TRUE(WaitFor([&] { return events.Count("/evt") == 3; }));
  std::string unsubscribe = events.Requests("/evt")[2];
  EXPECT_EQ(unsubscribe.rfind("UNSUBSCRIBE /evt HTTP/1.1\r\n", 0), 0u);
  names = HeaderNames(unsubscribe);
  names.resize(3);
  EXPECT_EQ(names, (std::vector<std::string>{"HOST", "User-Agent", "SID"}));
  rig->Passes();
  rig->Locked([&] { EXPECT_EQ(root->RefCount, 3) << "the UNSUBSCRIBE gave its reference back"; });
  // A bye-bye releases the event reference too: the tree goes.
  rig->Report("evented-1", 0, "");
  EXPECT_FALSE(rig->Known("evented-1"));
}

TEST_F(Events, GrantsThatWouldStormAreBounded) {
  events.Set("/evt", 200, "", false, "SID: uuid:inf\r\nTIMEOUT: Second-infinite\r\n");
  events.Set("/cmevt", 200, "", false, "SID: uuid:one\r\nTIMEOUT: Second-1\r\n");
  Subscribe(cd, "/evt", 1);
  Subscribe(cm, "/cmevt", 1);
  rig->Locked([&] { EXPECT_EQ(root->EventRefCount, 1) << "infinite: nothing to renew"; });
  // Small steps let each answer arrive and set the next timer before the clock moves on; one big
  // jump would hide repeats.
  for (int i = 0; i < 60; ++i) rig->Advance(1000);  // a minute
  rig->Passes();
  // Each renewal is timed from its answer, which may come a step late.
  EXPECT_LE(events.Count("/cmevt"), 5) << "every 15 s at most, not in a loop";
  EXPECT_GE(events.Count("/cmevt"), 3);
  EXPECT_EQ(events.Count("/evt"), 1);
}

TEST_F(Events, AnAnswerForARemovedTreeSchedulesNoRenewal) {
  // The true flag holds the answer back until Release, so the tree can be removed while the
  // request is pending.
  events.Set("/evt", 200, "", true, "SID: uuid:late\r\nTIMEOUT: Second-180\r\n");
  Subscribe(cd, "/evt", 1);
  rig->Report("evented-1", 0, "");
  EXPECT_FALSE(rig->Known("evented-1"));
  rig->Locked([&] { EXPECT_EQ(root->RefCount, 1) << "the SUBSCRIBE in flight holds it"; });
  // Once the answer is handled the last reference may be gone, so root is not read after this.
  events.Release("/evt");
  rig->Passes(10);
  // A grant of 180 s would renew after 90 s, so each of these steps is long enough to expose one.
  for (int i = 0; i < 4; ++i) rig->Advance(100000);
  EXPECT_EQ(events.Count("/evt"), 1) << "no renewals for a removed tree";
}

TEST_F(Events, NotifyRequests) {
  events.Set("/evt", 200, "", false, "SID: uuid:cd-sid\r\nTIMEOUT: Second-180\r\n");
  events.Set("/cmevt", 200, "", false, "SID: uuid:cm-sid\r\nTIMEOUT: Second-180\r\n");
  Subscribe(cd, "/evt", 1);
  Subscribe(cm, "/cmevt", 1);
  const std::string body =
      "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
      "<e:property><SystemUpdateID>17</SystemUpdateID></e:property>"
      "<e:property><ContainerUpdateIDs>0,3</ContainerUpdateIDs></e:property>"
      "<e:property><SystemUpdateID>x</SystemUpdateID><TransferIDs>9</TransferIDs></e:property>"
      "</e:propertyset>";
  EXPECT_EQ(Notify("SID: uuid:cd-sid\r\n", body, "127.0.0.2"), "HTTP/1.1 412 Failed")
      << "a valid SID from another host than the event URL's";
  rig->Locked([&] { EXPECT_TRUE(g_hooks.empty()); });
  // The lower-case header name must be accepted too.
  EXPECT_EQ(Notify("sid: uuid:cd-sid\r\n", body), "HTTP/1.1 200 OK");
  rig->Locked([&] {
    // Hooks fire in document order. The value x is not a number, so its hook repeats the earlier
    // 17, and TransferIDs in the same property is still delivered.
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"system:17", "containers:0,3", "system:17",
                                                 "transfers:9"}));
    g_hooks.clear();
  });
  EXPECT_EQ(Notify("SID: uuid:cm-sid\r\n", body), "HTTP/1.1 200 OK") << "another service type";
  EXPECT_EQ(Notify("SID: uuid:unknown\r\n", body), "HTTP/1.1 412 Failed");
  EXPECT_EQ(Notify("", body), "HTTP/1.1 412 Failed");
  EXPECT_EQ(Notify("SID: uuid:cd-sid\r\n", "<e:propertyset><e:property>"), "HTTP/1.1 200 OK");
  // Covers all four requests since the clear: the other service type, the unknown SID, the missing
  // SID and the truncated body, which is answered 200 yet delivers nothing.
  rig->Locked([&] { EXPECT_TRUE(g_hooks.empty()); });
}

}  // namespace
