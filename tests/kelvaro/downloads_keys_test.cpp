// kelvaro's downloads by remote keys: kelvaro in a namespace of its own
// ("box") with the firmware stand-ins (the wrapper over the host's aria2c,
// the status helper), opentracker and a seeding aria2c per clip in another
// ("seed"). Services -> Downloads -> Start fills the rows; their percentages
// rise until each file is complete, equal to the seeder's and playable;
// Close stops every client.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/netns_lab.h"
#include "../support/torrent_swarm.h"
#include "common/process_runner.h"
#include "key_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kDown = 19, kRight = 21, kSelect = 22;
constexpr const char* kSeed = "198.18.1.1";
constexpr const char* kBox = "198.18.1.2";
constexpr int kDownloadLimitKBs = 4096;  // the 20 MiB clip takes some seconds
constexpr int kRows = 6;
// The popup's rows, as the description places them: row k's strings at
// y = kFirstRowY + k * kRowStep; the name at x kNameX.
constexpr int kFirstRowY = 190, kRowStep = 50, kNameX = 300;

std::string Field(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  size_t from = at + tag.size();
  if (line[from] != '"') return line.substr(from, line.find_first_of(",}", from) - from);
  ++from;
  return line.substr(from, line.find('"', from) - from);
}

class TorrentByKeys : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: network namespaces";
    const std::string missing = kv_test::TorrentSwarm::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing << " missing";
    lab_ = std::make_unique<kv_test::NetnsLab>();
    box_ = lab_->Add("box");
    const std::string seed = lab_->Add("seed");
    ASSERT_TRUE(lab_->ok() && !box_.empty() && !seed.empty());
    ASSERT_TRUE(lab_->Link(box_, std::string(kBox) + "/24", seed, std::string(kSeed) + "/24"));
    swarm_ = std::make_unique<kv_test::TorrentSwarm>(*lab_, seed, kSeed);
    ASSERT_TRUE(swarm_->MakeClips(tree_.Path("/seeder"), tree_.Path("/BT/torrent")));
    fs::create_directories(tree_.Path("/BT/download"));
    tree_.WriteFile("/etc/SETUP", tree_.ReadFile("/etc/SETUP") + "BTDOWNLOAD=" + std::to_string(kDownloadLimitKBs) + "\n");
    tree_.WriteFile("/tmp/firmware-answer/local_net", std::string("IP=") + kBox + ";MASK=24;NAME=kelvaro-box\n");
    ASSERT_TRUE(swarm_->Start()) << "tracker or seeders";
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const char* f : {"/tmp/bt_status_helper.log", "/tmp/aria2c-6881.log", "/tmp/aria2c-6882.log"})
        std::fprintf(stderr, "---- %s\n%s", f, tree_.ReadFile(f).c_str());
    }
    KeySession::TearDown();
    swarm_.reset();
    lab_.reset();
  }
  // The texts the popup's rows were drawn with, in order: the progress
  // column (x of "BT_k_1") per torrent name.
  std::map<std::string, std::vector<int>> Percentages() {
    std::map<int, std::string> names;  // row y -> the name last drawn there
    std::map<std::string, std::vector<int>> seen;
    for (const std::string& line : TraceLines("gfxReplacePopupString")) {
      const int y = std::atoi(Field(line, "y").c_str());
      const int x = std::atoi(Field(line, "x").c_str());
      const std::string text = Field(line, "text");
      if ((y - kFirstRowY) % kRowStep != 0 || y < kFirstRowY || y >= kFirstRowY + kRows * kRowStep) continue;
      if (x == kNameX) {
        names[y] = text;
      } else if (!text.empty() && text.back() == '%' && !names[y].empty()) {
        std::vector<int>& v = seen[names[y]];
        const int p = std::atoi(text.c_str());
        if (v.empty() || v.back() != p) v.push_back(p);
      }
    }
    return seen;
  }
  bool Done() {
    for (const std::string& n : swarm_->Names())
      if (!fs::exists(tree_.Path("/BT/torrent/" + n + ".torrent.ok"))) return false;
    return true;
  }
  // Clients of this tree still running.
  std::vector<std::string> OurClients() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      const std::string cmd = text.str();
      if (cmd.find("aria2c") != std::string::npos && cmd.find(tree_.Path("/BT/download")) != std::string::npos)
        out.push_back(e.path().filename().string());
    }
    return out;
  }

  std::unique_ptr<kv_test::NetnsLab> lab_;
  std::unique_ptr<kv_test::TorrentSwarm> swarm_;
  std::string box_;
};

TEST_F(TorrentByKeys, StartFillsRisingRowsUntilEachFileIsCompleteAndCloseStopsTheClients) {
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}, {"KV_TEST_NETNS", box_}});
  // Services (the main page's fourth row), then Downloads (its third).
  for (int i = 0; i < 3; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "DisplayPage() pageId=");
  for (int i = 0; i < 2; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "Command handler: 904\n");
  // Start is the popup's first button.
  Expect(kSelect, "Command handler: 906\n");
  Expect(0, "BT_auto_start_all() no other torrent\n");
  for (int i = 0; i < 3; ++i) {
    const std::string port = "'--listen-port=" + std::to_string(6881 + i) + "'";
    size_t n = 0;
    for (const std::string& call : tree_.Calls("/opt/bin/aria2c")) n += call.find(port) != std::string::npos;
    EXPECT_EQ(n, 1u) << port;
  }
  // A picture of the popup while the big clip is under way.
  bool pictured = false;
  ASSERT_TRUE(Eventually([&] {
    if (!pictured) {
      for (const auto& [name, values] : Percentages()) {
        if (!values.empty() && values.back() > 0 && values.back() < 100) {
          Snapshot();
          fs::copy_file(tree_.Path("/tmp/screen.png"), KV_BINARY_DIR "/torrent_keys_popup.png",
                        fs::copy_options::overwrite_existing);
          pictured = true;
          break;
        }
      }
    }
    return Done();
  }, 180s)) << run_->Output().substr(at_);
  EXPECT_TRUE(pictured) << "no row was seen between 0 and 100%";
  const auto seen = Percentages();
  bool moved = false;
  for (const auto& [name, values] : seen) {
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]) << name;
    moved = moved || values.size() >= 2;
  }
  // A small clip may be complete by the helper's first status: its row is
  // never filled, so only the big one must be seen rising.
  EXPECT_TRUE(moved) << "no row rose";
  EXPECT_GE(seen.count("clipbig.torrent"), 1u);
  for (const std::string& n : swarm_->Names()) {
    const std::string got = tree_.Path("/BT/download/" + n + ".torrent/" + n + ".avi");
    EXPECT_TRUE(kv::Run({"cmp", "-s", got, swarm_->Clip(n)}).status.Ok()) << n;
    kv::RunOptions o;
    o.captureFirstLine = true;
    const kv::RunResult d =
        kv::Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", got}, o);
    EXPECT_GT(std::atof(d.firstLine.c_str()), 1.0) << n << " " << d.firstLine;
  }
  // Close (the third button): no client of ours runs.
  Expect(kRight, "InterpretCommand(21)");
  Expect(kRight, "InterpretCommand(21)");
  Expect(kSelect, "Command handler: 905\n");
  WaitIdle();
  EXPECT_TRUE(Eventually([&] { return OurClients().empty(); }, 10s));
}

}  // namespace
