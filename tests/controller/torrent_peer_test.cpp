// Downloads end to end: opentracker and seeding aria2c in a namespace of
// their own ("seed"), three ffmpeg clips, and kelvaro's start path (the
// wrapper over the host's aria2c, the status helper, the agent, the rows).
#include <chrono>
#include <map>
#include <thread>

#include "../support/torrent_swarm.h"
#include "sim/sim_gfx.h"
#include "torrent_fixture.h"

namespace {

namespace fs = std::filesystem;
using servicetest::Command;
using servicetest::FileText;
using servicetest::WaitFor;
using torrenttest::Slot;

constexpr const char* kSeed = "198.18.1.1";
constexpr const char* kBoxToSeed = "198.18.1.2";
constexpr int kDownloadLimitKBs = 4096;  // the 20 MiB clip takes some seconds
constexpr const char* kBoxToSink = "198.18.9.1";
constexpr const char* kSink = "198.18.9.2";
constexpr std::size_t kUdpFileBytes = 3u << 20;

// Every address off the box's links routes to a namespace of its own that
// forwards nothing: what it receives is what would have left for outside.
// Answers that namespace ("" on failure).
std::string CatchOutside(kv_test::NetnsLab& lab, const std::string& box) {
  const std::string sink = lab.Add("sink");
  if (sink.empty() || !lab.Link(box, std::string(kBoxToSink) + "/24", sink, std::string(kSink) + "/24")) return "";
  return kv::Run({"ip", "-n", box, "route", "add", "default", "via", kSink}).status.Ok() ? sink : "";
}

long SentOutside(const kv_test::NetnsLab& lab, const std::string& sink) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  const std::string counter = "/sys/class/net/" + lab.DeviceIn(sink) + "/statistics/rx_packets";
  const kv::RunResult r = kv::Run(lab.In(sink, {"cat", counter}), o);
  return r.status.Ok() && !r.firstLine.empty() ? std::atol(r.firstLine.c_str()) : -1;
}

class TorrentPeer : public torrenttest::TorrentLab {
 protected:
  bool FakeClient() const override { return false; }
  void Prepare() override {
    std::string setup = FileText(tree_.Host("/etc/SETUP"));
    setup += "BTDOWNLOAD=" + std::to_string(kDownloadLimitKBs) + "\n";
    tree_.Write("/etc/SETUP", setup);
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const char* f : {"/tmp/bt_status_helper.log", "/tmp/aria2c-6881.log", "/tmp/aria2c-6882.log"})
        std::fprintf(stderr, "---- %s\n%s", f, FileText(tree_.Host(f)).c_str());
    }
    swarm_.reset();
    TorrentLab::TearDown();
  }
  std::unique_ptr<kv_test::TorrentSwarm> swarm_;
};

// A torrent whose only tracker is a UDP one downloads, and the client's DHT
// (which carries the UDP tracker) sends nothing off the lab's links.
TEST_F(TorrentPeer, AUdpTrackerOnlyTorrentDownloadsAndNothingGoesOutside) {
  const std::string missing = kv_test::TorrentSwarm::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing << " missing";
  const std::string seed = lab_->Add("seed");
  ASSERT_TRUE(!seed.empty() && lab_->Link(box_, std::string(kBoxToSeed) + "/24", seed, std::string(kSeed) + "/24"));
  const std::string sink = CatchOutside(*lab_, box_);
  ASSERT_FALSE(sink.empty());
  swarm_ = std::make_unique<kv_test::TorrentSwarm>(*lab_, seed, kSeed);
  std::string bytes(kUdpFileBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
  tree_.Write("/seeder/udponly.bin", bytes);
  const auto udp = kv_test::TorrentSwarm::Tracker::Udp;
  ASSERT_TRUE(swarm_->Add(tree_.Host("/seeder/udponly.bin"), tree_.Host("/BT/torrent/udponly.torrent"), udp));
  EXPECT_NE(FileText(tree_.Host("/BT/torrent/udponly.torrent")).find(swarm_->Announce(udp)), std::string::npos);
  ASSERT_TRUE(swarm_->Start()) << "tracker or seeder";
  ASSERT_EQ(SentOutside(*lab_, sink), 0);
  ASSERT_EQ(Command(*gui_, 904, BtPopup()), RM_OK);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  ASSERT_EQ(ClientCalls("udponly.torrent"), 1u);
  EXPECT_TRUE(WaitFor([&] { return Exists("/BT/torrent/udponly.torrent.ok"); }, 90)) << log_->Text();
  EXPECT_TRUE(FileText(tree_.Host("/BT/download/udponly.torrent/udponly.bin")) == bytes);
  ASSERT_EQ(Command(*gui_, 905, gui_->Navigation()->FixedPage(FIXED_SETUP_PAGE)), RM_OK);
  EXPECT_EQ(SentOutside(*lab_, sink), 0);
}

TEST_F(TorrentPeer, ThreeClipsFromARealSeederRowsRiseAndFilesMatch) {
  const std::string missing = kv_test::TorrentSwarm::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing << " missing";
  const std::string seed = lab_->Add("seed");
  ASSERT_TRUE(!seed.empty() && lab_->Link(box_, std::string(kBoxToSeed) + "/24", seed, std::string(kSeed) + "/24"));
  swarm_ = std::make_unique<kv_test::TorrentSwarm>(*lab_, seed, kSeed);
  ASSERT_TRUE(swarm_->MakeClips(tree_.Host("/seeder"), tree_.Host("/BT/torrent")));
  EXPECT_GE(fs::file_size(swarm_->Clip("clipbig")), 15u << 20);
  ASSERT_TRUE(swarm_->Start()) << "tracker or seeders";
  ASSERT_EQ(Command(*gui_, 904, BtPopup()), RM_OK);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  // One client each. A clip done while the start pass still runs frees its
  // slot for the next, so the ports are not fixed.
  for (const std::string& c : swarm_->Names())
    EXPECT_EQ(ClientCalls("'-T' '/BT/torrent/" + c + ".torrent'"), 1u) << c;
  // Row 0 rises until its torrent is done (seen per name in the row).
  std::map<std::string, std::vector<int>> seen;
  bool pictured = false;
  auto done = [&] {
    for (const std::string& c : swarm_->Names())
      if (!Exists("/BT/torrent/" + c + ".torrent.ok")) return false;
    return true;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!done() && std::chrono::steady_clock::now() < until) {
    const std::string name = Row(0, 0), p = Row(0, 1);
    if (!p.empty() && p.back() == '%') {
      const int v = std::atoi(p.c_str());
      std::vector<int>& row = seen[name];
      if (row.empty() || row.back() != v) row.push_back(v);
      if (!pictured && v > 0 && v < 100) {
        ASSERT_EQ(sim_gfx_snapshot(KV_BINARY_DIR "/torrent_popup.png"), RM_OK);
        pictured = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(done()) << log_->Text();
  std::size_t moved = 0;
  for (const auto& [name, row] : seen) {
    if (row.size() >= 2) ++moved;
    for (std::size_t i = 1; i < row.size(); ++i) EXPECT_GT(row[i], row[i - 1]) << name;
  }
  EXPECT_GE(moved, 1u) << "row 0 never moved";
  EXPECT_TRUE(pictured);
  for (const std::string& c : swarm_->Names()) {
    const std::string got = tree_.Host("/BT/download/" + c + ".torrent/" + c + ".avi");
    EXPECT_TRUE(FileText(got) == FileText(swarm_->Clip(c))) << c;
    kv::RunOptions o;
    o.captureFirstLine = true;
    const kv::RunResult d =
        kv::Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", got}, o);
    EXPECT_GT(std::atof(d.firstLine.c_str()), 1.0) << c << " " << d.firstLine;
  }
  // Leaving the page: no client of ours runs.
  ASSERT_EQ(Command(*gui_, 905, gui_->Navigation()->FixedPage(FIXED_SETUP_PAGE)), RM_OK);
  for (int i = 0; i < 6; ++i) EXPECT_LE(Slot(i).pid, 0) << i;
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string cmd = FileText(e.path().string() + "/cmdline");
      if (cmd.find(tree_.Host("/BT/download")) != std::string::npos && cmd.find("aria2c") != std::string::npos)
        return false;
    }
    return true;
  }, 10));
}

}  // namespace
