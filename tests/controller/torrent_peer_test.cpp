// Downloads end to end: a tracker and seeding aria2c in a namespace of
// their own ("seed"), three ffmpeg clips, and kelvaro's start path (the
// wrapper over the host's aria2c, the status helper, the agent, the rows).
#include <chrono>
#include <thread>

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

bool Quiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = o.stderrPath = "/dev/null";
  o.timeoutMs = 120000;
  return kv::Run(argv, o).status.Ok();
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
    for (pid_t p : peers_) kv::Stop(p, 2000);
    TorrentLab::TearDown();
  }
  pid_t InSeed(const std::vector<std::string>& argv) {
    kv::RunOptions o;
    o.stdoutPath = o.stderrPath = "/dev/null";
    const pid_t p = kv::Start(lab_->In(seed_, argv), o);
    if (p > 0) peers_.push_back(p);
    return p;
  }
  std::string seed_;
  std::vector<pid_t> peers_;
};

TEST_F(TorrentPeer, ThreeClipsFromARealSeederRowsRiseAndFilesMatch) {
  for (const char* p : {"/usr/bin/aria2c", "/usr/bin/mktorrent", "/usr/bin/ffmpeg", "/usr/bin/ffprobe", "/usr/bin/curl"})
    if (::access(p, X_OK) != 0) GTEST_SKIP() << p << " missing";
  seed_ = lab_->Add("seed");
  ASSERT_TRUE(!seed_.empty() && lab_->Link(box_, std::string(kBoxToSeed) + "/24", seed_, std::string(kSeed) + "/24"));
  const std::string media = tree_.Host("/seeder");
  fs::create_directories(media);
  struct Clip {
    const char* name;
    const char* source;
  } clips[] = {
      // Noise: a clip of some 20 MiB.
      {"clipbig", "nullsrc=s=640x360:r=25:d=6,geq=random(1)*255:128:128"},
      {"clipone", "testsrc=size=320x240:rate=10:duration=2"},
      {"cliptwo", "mandelbrot=size=320x240:rate=10,trim=duration=2"},
  };
  const std::string announce = "http://" + std::string(kSeed) + ":6969/announce";
  for (const Clip& c : clips) {
    const std::string file = media + "/" + c.name + ".avi";
    const std::vector<std::string> rate = std::string(c.name) == "clipbig"
                                              ? std::vector<std::string>{"-q:v", "6"}
                                              : std::vector<std::string>{};
    std::vector<std::string> ff = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", c.source, "-c:v", "mpeg4"};
    ff.insert(ff.end(), rate.begin(), rate.end());
    ff.push_back(file);
    ASSERT_TRUE(Quiet(ff)) << c.name;
    ASSERT_TRUE(Quiet({"mktorrent", "-p", "-a", announce, "-o", tree_.Host(std::string("/BT/torrent/") + c.name + ".torrent"),
                       file}));
  }
  EXPECT_GE(fs::file_size(media + "/clipbig.avi"), 15u << 20);
  // The tracker: Debian's opentracker is built with an access list that
  // refuses these torrents, so a small python tracker stands in.
  ASSERT_GT(InSeed({"python3", std::string(KV_SOURCE_DIR) + "/tests/fixtures/controller/bt_tracker.py", kSeed, "6969"}),
            0);
  ASSERT_TRUE(WaitFor([&] {
    return kv::Run(lab_->In(seed_, {"curl", "-s", "-o", "/dev/null", "-m", "2", announce + "?port=1"})).status.Ok();
  }, 30));
  int port = 6991;
  for (const Clip& c : clips) {
    ASSERT_GT(InSeed({"aria2c", "-V", "--seed-ratio=0.0", "--listen-port=" + std::to_string(port++),
                      "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                      "--enable-peer-exchange=false", "--summary-interval=0", "-d", media,
                      tree_.Host(std::string("/BT/torrent/") + c.name + ".torrent")}),
              0);
  }
  ASSERT_EQ(Command(*gui_, 904, BtPopup()), RM_OK);
  ASSERT_EQ(Command(*gui_, 906, 0), RM_OK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ClientCalls("'--listen-port=" + std::to_string(6881 + i) + "'"), 1u);
  // The rows rise until each torrent is done.
  std::vector<int> seen;
  bool pictured = false;
  auto done = [&] {
    for (const Clip& c : clips)
      if (!Exists(std::string("/BT/torrent/") + c.name + ".torrent.ok")) return false;
    return true;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!done() && std::chrono::steady_clock::now() < until) {
    const std::string p = Row(0, 1);
    if (!p.empty() && p.back() == '%') {
      const int v = std::atoi(p.c_str());
      if (seen.empty() || seen.back() != v) seen.push_back(v);
      if (!pictured && v > 0 && v < 100) {
        ASSERT_EQ(sim_gfx_snapshot(KV_BINARY_DIR "/torrent_popup.png"), RM_OK);
        pictured = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(done()) << log_->Text();
  ASSERT_GE(seen.size(), 2u) << "row 0 never moved";
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_TRUE(pictured);
  for (const Clip& c : clips) {
    const std::string got = tree_.Host(std::string("/BT/download/") + c.name + ".torrent/" + c.name + ".avi");
    EXPECT_TRUE(FileText(got) == FileText(media + "/" + c.name + ".avi")) << c.name;
    kv::RunOptions o;
    o.captureFirstLine = true;
    const kv::RunResult d =
        kv::Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", got}, o);
    EXPECT_GT(std::atof(d.firstLine.c_str()), 1.0) << c.name << " " << d.firstLine;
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
