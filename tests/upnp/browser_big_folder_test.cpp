// A folder of 10,050 items on minidlna, gerbera and rygel, entered with its
// child count through the browsing interface: 40 pages of 256 sent at once,
// the last asking for 15, every page answered and copied.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/media_server_configs.h"
#include "browser_rig.h"
#include "peer_support.h"
#include "test_support.h"
#include "upnp/rmupnp_browser.h"

namespace {

using upnp_test::NetnsLab;
using upnp_test::Peer;
using upnp_test::RunTool;

constexpr int kItems = 10050;
// rygel announces itself once its first scan is done (about 100 s for this
// folder here, 140 s on a loaded machine); under load its child count and
// its answers can lag behind that. A rygel that has not announced, counted
// every item or answered within its budget is reported with what it did,
// not failed; the other servers must keep their limits.
constexpr int kRygelAnnounceMs = 170000;
// Everything of a rygel run within this (the test's limit is 300 s).
constexpr int kRygelBudgetMs = 270000;
constexpr int kAnnounceMs = 30000;
constexpr int kListedMs = 60000;
constexpr int kPagesMs = 120000;
constexpr int kRetryMicros = 250000;
constexpr int kBrowseMs = 20000;

// Seconds since `start`, for the progress lines.
long SecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

// Milliseconds left until `end`, at most `cap`.
int MillisLeft(std::chrono::steady_clock::time_point end, int cap) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, std::min<long long>(cap, left.count())));
}

struct BigServer {
  const char* name;     // the test's name
  const char* program;  // on PATH
  const char* base;     // start of every item URL
};

std::ostream& operator<<(std::ostream& o, const BigServer& s) { return o << s.name; }

class BigFolder : public ::testing::TestWithParam<BigServer> {
 protected:
  // The server serving dir/media (its folder "Big") in namespace `ns`.
  std::unique_ptr<Peer> Start(const std::string& ns, const upnp_test::TempDir& dir) {
    const std::string media = dir.File("media");
    if (std::string(GetParam().name) == "MiniDlna") {
      std::string conf = dir.File("minidlna.conf");
      upnp_test::WriteFile(conf, "media_dir=A," + media + "\ndb_dir=" + dir.File("db") +
                                     "\nlog_dir=" + dir.File("db") +
                                     "\nport=8200\nnetwork_interface=" + lab.DeviceIn(ns) +
                                     "\nfriendly_name=kvbig\ninotify=no\n");
      return std::make_unique<Peer>(
          lab.In(ns, {"minidlnad", "-d", "-f", conf, "-P", dir.File("md.pid")}),
          dir.File("server.log"), 280);
    }
    if (IsRygel()) {
      const std::string home = dir.File("rygel");
      RunTool({"mkdir", "-p", home});
      upnp_test::WriteFile(home + "/rygel.conf",
                           kv_test::RygelConfig(lab.DeviceIn(ns), media, "kvbig", 49600));
      return std::make_unique<Peer>(
          lab.In(ns, {"env", "HOME=" + home, "XDG_CACHE_HOME=" + home, "XDG_CONFIG_HOME=" + home,
                      "rygel"}),
          dir.File("server.log"), 280);
    }
    const std::string home = dir.File("gerbera");
    RunTool({"mkdir", "-p", home});
    upnp_test::WriteFile(home + "/config.xml",
                         kv_test::GerberaConfig(home, "kvbig",
                                                "uuid:6b0c2f3e-0000-4000-8000-0000000b1600"));
    return std::make_unique<Peer>(
        lab.In(ns, {"gerbera", "-c", home + "/config.xml", "--home", home, "--interface",
                    lab.DeviceIn(ns), "--port", "49494", "--add", media}),
        dir.File("server.log"), 280);
  }
  bool IsRygel() const { return std::string(GetParam().name) == "Rygel"; }
  // The titles from the root to the folder "Big" (rygel's tree is searched).
  std::vector<std::string> PathToBig(const upnp_test::TempDir& dir) {
    if (std::string(GetParam().name) == "MiniDlna") return {"Browse Folders", "Big"};
    // gerbera without its virtual layout: the file system path.
    std::vector<std::string> titles{"PC Directory"};
    std::istringstream parts(dir.File("media/Big"));
    std::string part;
    while (std::getline(parts, part, '/')) {
      if (!part.empty()) titles.push_back(part);
    }
    return titles;
  }
  // Under load minidlna once answered a page with TotalMatches 0 just after
  // its scan had counted the folder: the listing waits for its log line
  // saying the scan is done.
  bool ScanDone(const upnp_test::TempDir& dir) {
    if (std::string(GetParam().name) != "MiniDlna") return true;
    return upnp_test::ReadFile(dir.File("server.log")).find(" finished (") != std::string::npos;
  }
  // Asks for the server's root, from a cleared record; the call's answer.
  int BrowseRoot(upnp_test::BrowserRig& rig) {
    rig.controller.Clear();
    int r = -1;
    rig.Locked([&] {
      if (RMupnpSetCurrentMediaServer(const_cast<char*>("kvbig")) == 0) {
        popDirectoryStackToRoot();
        r = RMupnpGetCurrentContainerContents();
      }
    });
    return r;
  }
  // Breadth first from the root: the container titled `title` with
  // `children`, at most `depth` levels down.
  bool Search(upnp_test::BrowserRig& rig, const std::string& title, int children, int depth,
              upnp_test::DoubleEntry* out, RMint64* seen) {
    auto& c = rig.controller;
    int r = BrowseRoot(rig);
    std::vector<upnp_test::DoubleEntry> level;
    for (int d = 0; d <= depth; ++d) {
      std::vector<upnp_test::DoubleEntry> next;
      for (std::size_t i = 0; i <= level.size(); ++i) {
        if (d > 0) {
          if (i == level.size()) break;
          c.Clear();
          r = -1;
          rig.Locked([&] { r = kq_RMupnpChangeFolder(&level[i].idOrUri[0], 0); });
        }
        if (r != 0 || !rig.WaitCodes(1, BrowseMs())) return false;
        for (const auto& page : c.Of(RMUPNP_MSG_ITEMS_PAGE)) {
          for (const auto& e : page.entries) {
            if (e.type != 1) continue;
            if (e.title == title && e.size > *seen) *seen = e.size;
            if (e.title == title && e.size == children) {
              *out = e;
              return true;
            }
            next.push_back(e);
          }
        }
        if (d == 0) break;
      }
      level = std::move(next);
    }
    return false;
  }
  // Walks the titles from the root through the browser; the last one's
  // entry, when it has `children`.
  bool Walk(upnp_test::BrowserRig& rig, const std::vector<std::string>& titles, int children,
            upnp_test::DoubleEntry* out, RMint64* seen) {
    auto& c = rig.controller;
    int r = BrowseRoot(rig);
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (r != 0 || !rig.WaitCodes(1, BrowseMs())) return false;
      upnp_test::DoubleEntry next;
      bool found = false;
      for (const auto& page : c.Of(RMUPNP_MSG_ITEMS_PAGE)) {
        for (const auto& e : page.entries) {
          if (e.type == 1 && e.title == titles[i]) {
            next = e;
            found = true;
          }
        }
      }
      if (!found) return false;
      if (i + 1 == titles.size()) {
        if (next.size > *seen) *seen = next.size;
        *out = next;
        return next.size == children;
      }
      c.Clear();
      rig.Locked([&] { r = kq_RMupnpChangeFolder(&next.idOrUri[0], 0); });
    }
    return false;
  }
  // One browse's wait: 20 s, but not past the listing's end.
  int BrowseMs() const { return std::max(1, MillisLeft(listedBy_, kBrowseMs)); }
  std::chrono::steady_clock::time_point listedBy_;
  NetnsLab lab;
};

TEST_P(BigFolder, FortyPages) {
  const BigServer& server = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  if (!upnp_test::HavePrograms({"ip", "ffmpeg", server.program, "timeout"})) {
    GTEST_SKIP() << "needs iproute2, ffmpeg and " << server.program;
  }
  // The browser finds the server by M-SEARCH.
  if (!upnp_test::MulticastInterfaceSelectable()) GTEST_SKIP() << upnp_test::kNoMulticastIf;
  upnp_test::TempDir dir;
  std::string client = lab.Add("client");
  std::string ns = lab.Add("srv");
  ASSERT_TRUE(lab.ok());
  ASSERT_TRUE(lab.Link(client, "198.18.1.2/24", ns, "198.18.1.1/24"));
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
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Peer> peer = Start(ns, dir);
  upnp_test::BrowserRig rig(client);
  ASSERT_TRUE(rig.ok());
  auto& c = rig.controller;
  const auto announced = [&] { return !c.Of(RMUPNP_MSG_SERVER_CHANGED).empty(); };
  // rygel's phases share one budget; the others have a limit each.
  const auto rygelEnd = start + std::chrono::milliseconds(kRygelBudgetMs);
  const auto limit = [&](int own) { return IsRygel() ? MillisLeft(rygelEnd, kRygelBudgetMs) : own; };
  if (IsRygel()) {
    if (!upnp_test::WaitFor(announced, kRygelAnnounceMs)) {
      GTEST_SKIP() << "rygel did not announce itself within " << kRygelAnnounceMs / 1000
                   << " s (it scans the " << kItems << " items first)";
    }
  } else {
    ASSERT_TRUE(upnp_test::WaitFor(announced, kAnnounceMs));
  }
  std::printf("%s announced after %ld s\n", server.name, SecondsSince(start));

  // The folder once the server's scan has counted every item.
  const std::vector<std::string> titles = PathToBig(dir);
  upnp_test::DoubleEntry entry;
  RMint64 seen = -1;  // the most children "Big" was listed with
  listedBy_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit(kListedMs));
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < listedBy_) {
    found = ScanDone(dir) && (IsRygel() ? Search(rig, "Big", kItems, 3, &entry, &seen)
                                        : Walk(rig, titles, kItems, &entry, &seen));
    if (!found) usleep(kRetryMicros);
  }
  if (!found && IsRygel()) {
    GTEST_SKIP() << "rygel listed \"Big\" with at most " << seen << " of " << kItems
                 << " children " << SecondsSince(start) << " s after its start (slow here)";
  }
  ASSERT_TRUE(found) << server.name << " did not list \"Big\" with " << kItems << " children (at most "
                     << seen << ")";
  std::printf("%s listed \"Big\" with every child after %ld s\n", server.name, SecondsSince(start));

  c.Clear();
  int r = -1;
  rig.Locked([&] { r = kq_RMupnpChangeFolder(&entry.idOrUri[0], kItems); });
  ASSERT_EQ(r, 0);
  const bool answered = rig.WaitCodes(40, limit(kPagesMs));
  // A slow rygel's pages that came are checked below all the same.
  if (!IsRygel()) {
    ASSERT_TRUE(answered) << c.Codes().size() << " of 40 pages answered";
  }
  std::printf("%s: %zu pages after %ld s\n", server.name, c.Codes().size(), SecondsSince(start));
  auto pages = c.Of(RMUPNP_MSG_ITEMS_PAGE);
  // rygel may say goodbye and announce itself again soon after its scan:
  // the pages still out are then answered as lost (9999), as they must be.
  const std::vector<int> codes = c.Codes();
  const auto lost = std::count(codes.begin(), codes.end(), int(RMUPNP_CODE_STOPPED));
  if (IsRygel() && lost > 0 && pages.size() < 40u) {
    // The answers in order tell why it went: pages that got no answer (-1)
    // remove the server when no page of the listing was answered; without
    // one it said goodbye (rygel's announcement starts with a bye-bye of
    // every type it offers) or expired.
    std::string order;
    for (int code : codes) order += (order.empty() ? "" : " ") + std::to_string(code);
    GTEST_SKIP() << "rygel left and came back while its pages were out (" << pages.size() << " of 40 came, "
                 << lost << " answered as lost) " << SecondsSince(start) << " s after its start; answers: " << order;
  }
  if (answered) {
    ASSERT_EQ(pages.size(), 40u);
  }
  for (unsigned i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].start, i * 256) << i;
    EXPECT_EQ(pages[i].count, i < 39 ? 256u : 15u) << i;
    // The recorded child count is not smaller than TotalMatches.
    EXPECT_EQ(pages[i].total, static_cast<RMuint32>(kItems)) << i;
    for (const auto& e : pages[i].entries) {
      EXPECT_EQ(e.idOrUri.rfind(server.base, 0), 0u) << e.idOrUri;
    }
  }
  for (int code : c.Codes()) EXPECT_EQ(code, 0);
  if (!answered) {
    GTEST_SKIP() << "rygel answered " << pages.size() << " of 40 pages " << SecondsSince(start)
                 << " s after its start (slow here); those were right";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, BigFolder,
    ::testing::Values(BigServer{"MiniDlna", "minidlnad", "http://198.18.1.1:8200/"},
                      BigServer{"Gerbera", "gerbera", "http://198.18.1.1:49494/"},
                      BigServer{"Rygel", "rygel", "http://198.18.1.1:49600/"}),
    [](const ::testing::TestParamInfo<BigServer>& p) { return std::string(p.param.name); });

}  // namespace
