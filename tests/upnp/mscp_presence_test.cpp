// Presence on the tick seam: which SSDP reports start fetches, refresh,
// move or remove a tree, expiry, bye-bye senders, references, removal on
// request and after an address change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browse_recorder.h"
#include "cp_rig.h"
#include "upnp/mscp.h"

namespace {

using upnp_test::CpRig;
using upnp_test::DescServer;
using upnp_test::DeviceXml;
using upnp_test::RootXml;
using upnp_test::WaitFor;

// Drives a control point through a rig whose time the tests move on by hand, and checks which
// device trees it adds and drops. A small HTTP server offers the descriptions; Report feeds in one
// SSDP report, Advance moves time on in milliseconds, and Events lists the outcome as "+udn" or
// "-udn" in order. Fetches finish in their own time, so additions are awaited with WaitFor, while
// a removal by bye-bye is complete when Report returns. Device records are read and referenced
// inside Locked.
const char kMS[] = "urn:schemas-upnp-org:device:MediaServer:1";
using Events = std::vector<std::string>;

class Presence : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SIM_TIME_SCALE", "0.02", 1);
    // Both locations describe the same UDN, so a report from /b.xml is a move of server-1 and not
    // a second device. The reports name it without the "uuid:" prefix.
    server.Set("/a.xml", 200, RootXml(DeviceXml(kMS, "uuid:server-1", "")));
    server.Set("/b.xml", 200, RootXml(DeviceXml(kMS, "uuid:server-1", "")));
    server.Set("/tree.xml", 200,
               RootXml(DeviceXml(kMS, "uuid:root-1",
                                 "<deviceList>" + DeviceXml(kMS, "uuid:child-1", "") +
                                     "</deviceList>")));
    rig = std::make_unique<CpRig>();
    ASSERT_TRUE(rig->ok());
  }
  void TearDown() override { rig.reset(); }
  // Announces server-1 at /a.xml and waits for it.
  void Announce(int maxAge = 100) {
    rig->Report("server-1", -1, server.Url("/a.xml"), maxAge);
    // Waits for exactly one event, so it must be the first addition of a test. A failed ASSERT
    // leaves this helper alone, not the calling test.
    ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
  }
  bool Gone(std::size_t events = 2) {
    // The default of 2 stands for one addition and one removal. The lookup comes after the wait,
    // when the removal has been reported.
    return WaitFor([&] { return rig->Events().size() == events; }) && !rig->Known("server-1");
  }
  DescServer server;
  std::unique_ptr<CpRig> rig;
};

TEST_F(Presence, SearchResponsesNeverRefresh) {
  Announce(100);
  rig->Report("server-1", -1, server.Url("/a.xml"), 100, 1);  // a search response
  rig->Advance(60000);
  rig->Report("server-1", -1, server.Url("/a.xml"), 100, 1);
  // 60 s + 39 s = 99 s since the NOTIFY. Had the search response at 60 s counted, the device would
  // live until 160 s and the check at 101 s would fail.
  rig->Advance(39000);
  EXPECT_EQ(rig->Events().size(), 1u) << "alive at 99 s";
  rig->Advance(2000);
  EXPECT_TRUE(Gone()) << "expired at max-age although it answered searches";
  EXPECT_EQ(server.Count("/a.xml"), 1);
}

TEST_F(Presence, ANotifyFromTheKnownLocationRearmsTheExpiry) {
  Announce(100);
  rig->Advance(95000);
  rig->Report("server-1", -1, server.Url("/a.xml"), 100);
  // 95 s + 99 s = 194 s, far beyond the first deadline of 100 s but 99 s into the new one; two
  // more seconds end it.
  rig->Advance(99000);
  EXPECT_EQ(rig->Events().size(), 1u);
  rig->Advance(2000);
  EXPECT_TRUE(Gone());
}

TEST_F(Presence, AMoveWaitsElevenSecondsThenSevenAndFetchesAnew) {
  Announce(1800);
  rig->Report("server-1", -1, server.Url("/a.xml"), 1800);  // acted upon: the quiet time starts
  rig->Advance(10000);
  rig->Report("server-1", -1, server.Url("/b.xml"), 1800);
  // 7.1 s would be enough for the move timer to run out, so an unchanged event list shows that the
  // report started no timer at all.
  rig->Advance(7100);
  EXPECT_EQ(rig->Events(), (Events{"+server-1"})) << "10 s after the last NOTIFY: ignored";
  EXPECT_EQ(server.Count("/b.xml"), 0);
  rig->Report("server-1", -1, server.Url("/a.xml"), 1800);  // the quiet time starts again
  rig->Advance(11000);
  rig->Report("server-1", -1, server.Url("/b.xml"), 1800);
  // /b.xml was reported 11 s after the last NOTIFY from /a.xml, which is long enough. 6.9 s later
  // nothing has happened yet; at 7.1 s the old tree goes and the new fetch starts.
  rig->Advance(6900);
  EXPECT_EQ(rig->Events().size(), 1u) << "the move timer is 7 s";
  rig->Advance(200);
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 3; }));
  EXPECT_EQ(rig->Events(), (Events{"+server-1", "-server-1", "+server-1"}));
  EXPECT_EQ(server.Count("/b.xml"), 1) << "one new fetch";
  rig->Locked([&] {
    UPnPDevice* d = rig->At("server-1");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->LocationURL, server.Url("/b.xml").c_str());
  });
  EXPECT_FALSE(rig->Known(server.Url("/a.xml")));
}

TEST_F(Presence, AByeByeDuringTheFetchIsIgnored) {
  // The last argument holds the answer back until Release. Waiting for the request count first
  // makes sure that the bye-bye arrives while the fetch is under way.
  server.Set("/a.xml", 200, RootXml(DeviceXml(kMS, "uuid:server-1", "")), true);
  rig->Report("server-1", -1, server.Url("/a.xml"));
  ASSERT_TRUE(WaitFor([&] { return server.Count("/a.xml") == 1; }));
  rig->Report("server-1", 0, "");
  server.Release("/a.xml");
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 1; }));
  EXPECT_TRUE(rig->Known("server-1"));
}

TEST_F(Presence, AnEmbeddedUdnsByeByeRemovesTheWholeTreeEmbeddedFirst) {
  rig->Report("root-1", -1, server.Url("/tree.xml"));
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 2; }));
  EXPECT_EQ(rig->Events(), (Events{"+root-1", "+child-1"}));
  rig->Report("child-1", 0, "");
  EXPECT_EQ(rig->Events(), (Events{"+root-1", "+child-1", "-child-1", "-root-1"}));
  EXPECT_FALSE(rig->Known("root-1"));
  EXPECT_FALSE(rig->Known("child-1"));
  EXPECT_FALSE(rig->Known(server.Url("/tree.xml")));
}

TEST_F(Presence, AByeByeFromAnotherHostIsIgnored) {
  Announce();
  rig->Report("server-1", 0, "", 0, 2, "127.0.0.2");
  rig->Report("server-1", 0, "", 0, 2, "198.18.0.9");
  EXPECT_EQ(rig->Events().size(), 1u);
  rig->Report("server-1", 0, "", 0, 2, "127.0.0.1");
  EXPECT_TRUE(Gone());
}

TEST_F(Presence, ReferencesTwoOneZeroAndAUserReference) {
  Announce();
  UPnPDevice* d = nullptr;
  rig->Locked([&] {
    d = rig->At("server-1");
    EXPECT_EQ(d->RefCount, 2);
    MSCP_AddRef(d);
  });
  rig->Report("server-1", 0, "");
  // The count goes 2, then 3 with the user's reference; the removal callback still sees 3, and
  // afterwards the two references of the control point are gone, which leaves 1.
  EXPECT_EQ(rig->RemovedRefCounts(), (std::vector<int>{3})) << "the callback runs before its release";
  rig->Locked([&] {
    EXPECT_EQ(d->RefCount, 1) << "only the user's reference is left";
    EXPECT_STREQ(d->UDN, "server-1") << "the record lives on";
    MSCP_Release(d);  // destroyed here
  });
}

TEST_F(Presence, RemoveServerOnRequest) {
  rig->Report("root-1", -1, server.Url("/tree.xml"));
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 2; }));
  bool held = false;
  rig->Locked([&] {
    // A null device must be accepted and change nothing; the event list at the end would show
    // otherwise.
    kq_MSCP_remove_server(nullptr);
    UPnPDevice* child = rig->At("child-1");
    ASSERT_NE(child, nullptr);
    pthread_mutex_lock(&sem_response);  // as inside a Browse delivery
    kq_MSCP_remove_server(child);
    // The removal has to leave the caller's mutex locked. The result is kept in a variable and
    // checked outside; if the ASSERT above leaves the lambda early, it stays false and the test
    // still fails.
    held = upnp_test::SemResponseHeld();
    pthread_mutex_unlock(&sem_response);
  });
  EXPECT_TRUE(held);
  EXPECT_EQ(rig->Events(), (Events{"+root-1", "+child-1", "-child-1", "-root-1"}));
}

TEST_F(Presence, AnAddressChangeDropsRootsOnAddressesNoLongerLocal) {
  Announce();
  rig->Locked([&] {
    UPnPDevice* d = rig->At("server-1");
    EXPECT_STREQ(d->InterfaceToHost, "127.0.0.1");
    MSCP__CP_IPAddressListChanged(rig->cp);
  });
  // The address change is handled on a later pass, so the passes must run before the removal can
  // be expected and the pending mark is back at 0.
  rig->Passes();
  EXPECT_TRUE(Gone()) << "loopback is never a local address of the list";
  rig->Locked([&] { EXPECT_EQ(rig->cp->AddressCheckPending, 0); });
}

TEST_F(Presence, MaxAgeZeroAndExpiryThenANewFetch) {
  rig->Report("server-1", -1, server.Url("/a.xml"), 0);
  rig->Passes();
  EXPECT_FALSE(rig->Known("server-1"));
  Announce(10);
  rig->Advance(11000);
  EXPECT_TRUE(Gone());
  rig->Report("server-1", -1, server.Url("/a.xml"), 10);
  ASSERT_TRUE(WaitFor([&] { return rig->Events().size() == 3; }));
  // One fetch for Announce and one after the expiry make 2, so the report with max-age 0 fetched
  // nothing.
  EXPECT_EQ(server.Count("/a.xml"), 2);
}

}  // namespace
