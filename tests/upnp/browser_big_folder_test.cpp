// A folder of 10,050 items on minidlna, entered with its child count
// through the browsing interface: 40 pages of 256 sent at once, the last
// asking for 15, every page answered and copied.
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "browser_rig.h"
#include "peer_support.h"
#include "test_support.h"
#include "upnp/rmupnp_browser.h"

namespace {

using upnp_test::NetnsLab;
using upnp_test::Peer;
using upnp_test::RunTool;

constexpr int kItems = 10050;

TEST(BigFolder, FortyPagesFromMiniDlna) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  if (!upnp_test::HavePrograms({"ip", "ffmpeg", "minidlnad", "timeout"})) {
    GTEST_SKIP() << "needs iproute2, ffmpeg and minidlna";
  }
  // The browser finds the server by M-SEARCH.
  if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
  upnp_test::TempDir dir;
  NetnsLab lab;
  std::string client = lab.Add("client");
  std::string md = lab.Add("md");
  ASSERT_TRUE(lab.ok());
  ASSERT_TRUE(lab.Link(client, "198.18.1.2/24", md, "198.18.1.1/24"));
  std::string big = dir.File("media/Big");
  ASSERT_TRUE(RunTool({"mkdir", "-p", big, dir.File("db")}));
  ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1", big + "/clip.mp3"}));
  // One clip linked 10,050 times.
  for (int i = 1; i < kItems; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/c%05d.mp3", i);
    ASSERT_EQ(link((big + "/clip.mp3").c_str(), (big + name).c_str()), 0);
  }
  std::string conf = dir.File("minidlna.conf");
  upnp_test::WriteFile(conf, "media_dir=A," + dir.File("media") + "\ndb_dir=" + dir.File("db") +
                                 "\nlog_dir=" + dir.File("db") + "\nport=8200\nnetwork_interface=" +
                                 lab.DeviceIn(md) + "\nfriendly_name=kvbig\ninotify=no\n");
  Peer minidlna(lab.In(md, {"minidlnad", "-d", "-f", conf, "-P", dir.File("md.pid")}),
                dir.File("minidlna.log"), 280);
  upnp_test::BrowserRig rig(client);
  ASSERT_TRUE(rig.ok());
  auto& c = rig.controller;
  ASSERT_TRUE(upnp_test::WaitFor([&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); }, 30000));

  // The folder in minidlna's "Browse Folders" ("64") once the scan has
  // counted every item.
  upnp_test::DoubleEntry entry;
  bool found = false;
  for (int attempt = 0; attempt < 240 && !found; ++attempt) {
    c.Clear();
    int r = -1;
    rig.Locked([&] {
      if (RMupnpSetCurrentMediaServer(const_cast<char*>("kvbig")) == 0) {
        r = kq_RMupnpChangeFolder(const_cast<char*>("64"), 0);
      }
    });
    if (r == 0 && rig.WaitCodes(1)) {
      for (const auto& page : c.Of(RMUPNP_MSG_ITEMS_PAGE)) {
        for (const auto& e : page.entries) {
          if (e.title == "Big" && e.size == kItems) {
            entry = e;
            found = true;
          }
        }
      }
    }
    if (!found) usleep(250000);
  }
  ASSERT_TRUE(found) << "minidlna did not list \"Big\" with " << kItems << " children";

  c.Clear();
  int r = -1;
  rig.Locked([&] { r = kq_RMupnpChangeFolder(&entry.idOrUri[0], kItems); });
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(rig.WaitCodes(40, 120000));
  auto pages = c.Of(RMUPNP_MSG_ITEMS_PAGE);
  ASSERT_EQ(pages.size(), 40u);
  for (unsigned i = 0; i < 40; ++i) {
    EXPECT_EQ(pages[i].start, i * 256) << i;
    EXPECT_EQ(pages[i].count, i < 39 ? 256u : 15u) << i;
    // The recorded child count is not smaller than TotalMatches.
    EXPECT_EQ(pages[i].total, static_cast<RMuint32>(kItems)) << i;
    for (const auto& e : pages[i].entries) {
      EXPECT_EQ(e.idOrUri.rfind("http://198.18.1.1:8200/", 0), 0u);
    }
  }
  for (int code : c.Codes()) EXPECT_EQ(code, 0);
}

}  // namespace
