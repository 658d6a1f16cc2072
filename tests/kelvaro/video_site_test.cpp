// kelvaro on the video site with remote keys: a tree the real feedsmith
// fills from the site stand-ins, which point at video_site_server.py.
// Services -> Video site lists the feeds, an empty feed folder is filled by
// the builder, the focused video's strings and thumbnail are drawn, SELECT
// plays the SD link when HD is refused, and after the stop the instant menu
// saves the video to the USB disk, once.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/tree_program.h"
#include "common/process_runner.h"
#include "key_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kDown = 19, kSelect = 22, kInfo = 23, kStop = 36;

class KelvaroVideoSite : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the site stand-in runs in kelvaro's network namespace";
    // kelvaro and the site share a namespace of their own; the site listens
    // on its 127.0.0.1.
    netns_ = "kvvs-" + std::to_string(getpid());
    ASSERT_TRUE(kv::Run({"ip", "netns", "add", netns_}).status.Ok());
    ASSERT_TRUE(kv::Run({"ip", "-n", netns_, "link", "set", "lo", "up"}).status.Ok());
    kv::RunOptions o;
    o.stdoutPath = tree_.Path("/tmp/site.out");
    o.stderrPath = tree_.Path("/tmp/site.err");
    // The runner maps device paths: the tree is not DEVICE_ROOT here.
    server_ = kv::Start({"ip", "netns", "exec", netns_, "python3", std::string(KV_SOURCE_DIR) + "/tests/support/video_site_server.py", "--fixtures",
                         tree_.Path("/tmp/site"), "--log", tree_.Path("/tmp/site.log"), "--404-hd"},
                        o);
    ASSERT_TRUE(Eventually([&] { return tree_.ReadFile("/tmp/site.out").find('\n') != std::string::npos; }, 60s));
    base_ = "http://127.0.0.1:" + std::to_string(std::stoi(tree_.ReadFile("/tmp/site.out").substr(5)));
    tree_.WriteFile("/tmp/firmware-answer/video-site", base_ + "\n");
    const kv::RunResult install =
        kv::Run({"sh", std::string(KV_SOURCE_DIR) + "/firmware/youtube/install.sh", tree_.Root(), KV_FEEDSMITH_BIN});
    ASSERT_TRUE(install.status.Ok());
    // Under an emulator the built feed builder is started through it.
    if (!std::string(KV_EMULATOR_PREFIX).empty()) {
      ASSERT_TRUE(kv_test::InstallTreeProgram(KV_FEEDSMITH_BIN, tree_.Path("/opt/youtube/feedsmith"), KV_EMULATOR_PREFIX));
    }
    fs::create_directories(tree_.Path("/YouTube/most_viewed/Japan/today"));
    fs::create_directories(tree_.Path("/USB/disk1"));  // the save disk
    // HD asked for, the stream played (no cached player).
    std::string setup = tree_.ReadFile("/etc/SETUP");
    const size_t at = setup.find("YOUTUBE=");
    if (at != std::string::npos) setup.erase(at, setup.find('\n', at) + 1 - at);
    tree_.WriteFile("/etc/SETUP", setup + "YOUTUBE=2\n");
    // The clip plays until STOP, however slow the machine (the served one
    // lasts 30 s, 3 s at this time scale).
    tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  }
  void TearDown() override {
    KeySession::TearDown();
    if (server_ > 0) kv::Stop(server_, 2000);
    if (!netns_.empty()) kv::Run({"ip", "netns", "del", netns_});
  }
  // Presses DOWN until the file list's focused row is `row`, then SELECT.
  void EnterRow(int row) {
    for (int i = 0; i < row; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "InterpretCommand(22)->(22)");
  }
  std::string Snapshot() {
    const size_t before = TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size();
    run_->Signal(SIGUSR1);
    EXPECT_TRUE(Eventually([&] {
      return TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size() > before;
    }));
    return tree_.Path("/tmp/screen.png");
  }
  // The site's request lines so far for pages and clips (the thumbnail is
  // fetched again whenever the page draws the focused video).
  size_t Requests() {
    std::istringstream log(tree_.ReadFile("/tmp/site.log"));
    size_t n = 0;
    for (std::string line; std::getline(log, line);) n += line.find(" /vi/") == std::string::npos ? 1 : 0;
    return n;
  }
  // The videos saved under a disk's folder (hidden partial downloads too).
  std::vector<fs::path> Saved(const std::string& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(tree_.Path(folder))) return files;
    for (const auto& e : fs::directory_iterator(tree_.Path(folder))) files.push_back(e.path());
    return files;
  }
  pid_t server_ = -1;
  std::string base_, netns_;
};

// RMSE (0-1) of a region of the screen against a picture of the same size.
double Rmse(const std::string& screen, const std::string& region, const std::string& reference) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.stderrToStdout = true;
  const kv::RunResult cut = kv::Run({"convert", screen, "-crop", region, "+repage", screen + ".crop.png"});
  if (!cut.status.Ok()) return 1;
  const kv::RunResult r = kv::Run({"compare", "-metric", "RMSE", screen + ".crop.png", reference, "null:"}, o);
  const size_t open = r.firstLine.find('(');
  return open == std::string::npos ? 1 : std::atof(r.firstLine.c_str() + open + 1);
}

TEST_F(KelvaroVideoSite, FeedsVideosThumbnailAndPlay) {
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}, {"SIM_TIME_SCALE", "0.1"}, {"KV_TEST_NETNS", netns_}});
  // Services, then its second row: the video site.
  EnterRow(3);
  Expect(0, "DisplayPage() pageId=5\n");
  EnterRow(1);
  Expect(0, "PlayYoutube(/YouTube/) MainSelectType=161\n");
  Expect(0, "DisplayPage() pageId=29\n");
  WaitIdle();
  const std::string rows = TraceLines("gfxDrawList").back();
  EXPECT_NE(rows.find("\"rows\":7"), std::string::npos) << rows;  // a full page: the go-up row and six feeds
  // most_viewed is the fifth feed by name; Japan the fifteenth region.
  EnterRow(5);
  Expect(0, "p_ytInitIsoReading() startDir=most_viewed goUp=0");
  EnterRow(15);
  Expect(0, "p_ytInitIsoReading() startDir=Japan goUp=0");
  EnterRow(1);
  Expect(0, "p_ytInitIsoReading() startDir=today goUp=0");
  Expect(0, "p_ytReload() region=14 feed=0\n", 60s);
  Expect(0, "p_ytReload() was re-loading\n", 60s);
  EXPECT_GT(fs::directory_iterator(tree_.Path("/YouTube/most_viewed/Japan/today")) != fs::directory_iterator(), 0);
  // The first video: its strings and its thumbnail.
  Expect(kDown, "InterpretCommand(19)->(19)");
  WaitIdle();
  const std::string out = run_->Output();
  EXPECT_NE(out.find("p_ytShowVideoRate(rate="), std::string::npos);
  const std::string traced = tree_.ReadFile("/tmp/trace.jsonl");
  EXPECT_NE(traced.find(" sec\""), std::string::npos);
  EXPECT_NE(traced.find(" views\""), std::string::npos);
  EXPECT_NE(tree_.ReadFile("/tmp/site.log").find("/default.jpg"), std::string::npos);
  const std::string screen = Snapshot();
  const std::string scaled = tree_.Path("/tmp/thumb-scaled.png");
  ASSERT_TRUE(kv::Run({"convert", tree_.Path("/tmp/site/thumb.jpg"), "-resize", "300x300", scaled}).status.Ok());
  const kv::RunResult size = [&] {
    kv::RunOptions o;
    o.captureFirstLine = true;
    return kv::Run({"identify", "-format", "%w %h\n", scaled}, o);
  }();
  const int w = std::atoi(size.firstLine.c_str()), h = std::atoi(size.firstLine.c_str() + size.firstLine.find(' '));
  const int x = 100 + (300 - w) / 2, y = 250 + (300 - h) / 2;
  const std::string at = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  const std::string shifted = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x + 40) + "+" +
                              std::to_string(y + 30);
  const double fit = Rmse(screen, at, scaled), off = Rmse(screen, shifted, scaled);
  EXPECT_LT(fit, 0.08) << at;
  EXPECT_GT(off, fit + 0.05) << shifted;
  // SELECT plays the SD link: the site refuses HD.
  Expect(kSelect, "p_yt_check_if_available(", 60s);
  Expect(0, "fmt=18) is available\n", 60s);
  EXPECT_TRUE(Eventually([&] {
    for (const std::string& call : tree_.Calls("test_rmfp.mkv"))
      if (call.find(base_ + "/videoplayback?id=") != std::string::npos && call.find("fmt=18") != std::string::npos)
        return true;
    return false;
  }, 30s));
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "p_ytHandle_stop_jobs()", 30s);
  // Stopped, the list comes back on its go-up row; DOWN focuses the video
  // again, and INFO opens the video's instant menu, whose first item saves
  // it. HD is asked for, so it goes to "hd", fetched by the SD link the site
  // answers.
  Expect(kDown, "p_ytShowVideoRate(rate=");
  Expect(kInfo, "InterpretCommand(23)->(23)");
  Expect(kSelect, "YT_USER_MANAGE_COMMAND(2)\n");
  Expect(0, "p_ytHandle_save_disk_find() disk (/USB/disk1) is available\n");
  Expect(0, "fmt=18) is available\n", 60s);
  WaitIdle();
  const std::vector<fs::path> saved = Saved("/USB/disk1/Youtube/hd");
  ASSERT_EQ(saved.size(), 1u) << run_->Output().substr(at_);
  EXPECT_EQ(saved[0].extension(), ".mp4");
  EXPECT_NE(saved[0].filename().string()[0], '.') << "a partial download is left";
  EXPECT_TRUE(Saved("/USB/disk1/Youtube/sd").empty());
  EXPECT_TRUE(kv::Run({"cmp", saved[0].string(), tree_.Path("/tmp/site/clip.mp4")}).status.Ok());
  // A second save finds the file and asks the site for nothing.
  const size_t requests = Requests();
  Expect(kInfo, "InterpretCommand(23)->(23)");
  Expect(kSelect, "YT_USER_MANAGE_COMMAND(2)\n");
  Expect(0, "p_ytHandle_save_disk() (" + saved[0].string().substr(tree_.Root().size()) + ") is existed\n");
  WaitIdle();
  EXPECT_EQ(Requests(), requests) << tree_.ReadFile("/tmp/site.log");
  EXPECT_EQ(Saved("/USB/disk1/Youtube/hd"), saved);
}

}  // namespace
