// bt_download: a 64 MiB torrent from one seeder and tracker (a namespace of
// their own), through kelvaro's start path (the client wrapper, the status
// helper, the agent, the rows shown) against the plain aria2c with the same
// options, in alternating rounds. Both clocks stop at the same event, the
// end of the client's process: kelvaro's once it has stopped the client it
// found finished (after ".ok"), aria2c's once it ends by itself with no
// seeding. Prints the ratio of the medians kelvaro / aria2c (goal <= 1.15)
// and kelvaro's median time to ".ok". Needs root, aria2c, mktorrent,
// opentracker.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/gui/gui_test_tree.h"
#include "../../tests/support/netns_lab.h"
#include "../../tests/support/torrent_swarm.h"
#include "bench_goal.h"
#include "common/process_runner.h"
#include "controller_in_process.h"
#include "controller/bt_downloads.h"
#include "controller/gui_controller.h"
#include "controller/gui_controller_test.h"
#include "gui/gui_navigation.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kLimitKBs = 8192;  // both sides: 64 MiB in some 8 s
constexpr double kWaitSeconds = 300;
constexpr const char* kSeed = "198.18.3.1";
constexpr const char* kBox = "198.18.3.2";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool Quiet(const std::vector<std::string>& argv) {
  kv::RunOptions o;
  o.stdoutPath = o.stderrPath = "/dev/null";
  o.timeoutMs = 120000;
  return kv::Run(argv, o).status.Ok();
}

template <typename Done>
bool WaitFor(Done done, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The process has ended: gone, or a zombie its parent has not reaped yet
// (the state after the command name in /proc/<pid>/stat).
bool Ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z';
}

// The pid of the client in the first slot once it runs (-1 when none).
pid_t RunningClient() {
  std::lock_guard<std::mutex> lock(BtLock());
  const BT_slot_t& s = BT_sys_conf.slot[0];
  return s.state == BT_SLOT_RUNNING && s.pid > 0 ? s.pid : -1;
}

// Every slot free again: the round's client is stopped and reaped, and the
// next round's start finds no slot holding the same name.
bool SlotsFree() {
  std::lock_guard<std::mutex> lock(BtLock());
  return std::all_of(std::begin(BT_sys_conf.slot), std::end(BT_sys_conf.slot),
                     [](const BT_slot_t& s) { return s.state == BT_SLOT_FREE; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bt_download <assets-dir> <factory-settings-file> <source-dir>\n");
    return 2;
  }
  if (::geteuid() != 0) {
    std::fprintf(stderr, "bt_download: needs root (network namespaces)\n");
    return 2;
  }
  const std::string assets = fs::absolute(argv[1]).string();
  const std::string settings = guitest::ReadFile(fs::absolute(argv[2]).string());
  const fs::path source = fs::absolute(argv[3]);
  kv_test::NetnsLab lab;
  const std::string box = lab.Add("box"), seed = lab.Add("seed");
  if (!lab.ok() || !lab.Link(box, std::string(kBox) + "/24", seed, std::string(kSeed) + "/24")) {
    std::fprintf(stderr, "bt_download: no namespaces\n");
    return 2;
  }
  kv_test::ScopedNetns inBox(box);
  guitest::DeviceTree tree;
  guitest::InstallAssets(tree, assets, "EN");
  tree.Write("/etc/SETUP", settings + "BTDOWNLOAD=" + std::to_string(kLimitKBs) + "\n");
  for (const char* dir : {"lib", "upgrade", "etc", "usr", "opt"})
    fs::copy(source / "firmware" / dir, tree.Host(std::string("/") + dir),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(tree.Host("/BT/download"));
  fs::create_directories(tree.Host("/seeder"));
  const std::string file = tree.Host("/seeder/big.bin"), torrent = tree.Host("/seeder/big.torrent");
  kv_test::TorrentSwarm swarm(lab, seed, kSeed);
  if (!Quiet({"sh", "-c", "head -c 67108864 /dev/urandom > \"$1\"", "sh", file}) || !swarm.Add(file, torrent)) {
    std::fprintf(stderr, "bt_download: cannot make the torrent (mktorrent?)\n");
    return 2;
  }
  if (!swarm.Start()) {
    std::fprintf(stderr, "bt_download: the tracker or the seeder does not start (opentracker?)\n");
    return 2;
  }
  // The wrapper's own options, its RPC aside.
  const std::string plainDht = tree.Host("/tmp/plain-dht.dat");
  const std::vector<std::string> common = {"--enable-dht=true",           "--dht-listen-port=6895",
                                           "--dht-file-path=" + plainDht, "--enable-dht6=false",
                                           "--bt-enable-lpd=false",       "--enable-peer-exchange=false",
                                           "--summary-interval=0"};

  std::FILE* out = std::freopen("/dev/null", "w", stdout);
  (void)out;
  GuiTimersManualTicks(true);
  std::vector<double> ours, plain, oursOk;
  int rc = 0;
  {
    kv_bench::ControllerInProcess controller;
    if (!controller.Start()) {
      std::fprintf(stderr, "bt_download: the controller does not start\n");
      return 1;
    }
    RMkelvaroGui& gui = controller.Gui();
    const RMuint32 popup = gui.Navigation()->FixedPopup(FIXED_BT_POPUP);
    typeCommandInfo show{904, popup, 1, nullptr}, start{906, 0, 0, nullptr};
    gui.CommandHandler(&show);
    const std::string limit = std::to_string(kLimitKBs * 1024);
    for (int round = 0; round < 2 * kRounds && rc == 0; ++round) {
      fs::remove_all(tree.Host("/BT/download"));
      fs::remove_all(tree.Host("/plain"));
      fs::create_directories(tree.Host("/BT/download"));
      std::error_code ec;
      fs::remove_all(tree.Host("/BT/torrent"), ec);
      fs::remove(plainDht, ec);
      const bool kelvaroSide = (round % 2 == 0) == (round / 2 % 2 == 0);
      if (kelvaroSide) {
        fs::create_directories(tree.Host("/BT/torrent"));
        fs::copy_file(torrent, tree.Host("/BT/torrent/big.torrent"));
        const auto t0 = Clock::now();
        // The start returns after the client's start and pid waits (the
        // download runs meanwhile), or at once while the agent's own start
        // pass, run when the last round's slot was freed, holds the guard:
        // then it is pressed again.
        pid_t pid = -1;
        const bool started = WaitFor([&] {
          if ((pid = RunningClient()) > 0) return true;
          gui.CommandHandler(&start);
          return (pid = RunningClient()) > 0;
        }, kWaitSeconds);
        double ok = 0;
        const auto okSeen = [&] {
          if (ok == 0 && fs::exists(tree.Host("/BT/torrent/big.torrent.ok"))) ok = Seconds(Clock::now() - t0);
          return Ended(pid);
        };
        const bool ended = started && WaitFor(okSeen, kWaitSeconds);
        ours.push_back(Seconds(Clock::now() - t0));
        oursOk.push_back(ok);
        if (!ended || ok == 0 || !WaitFor(SlotsFree, kWaitSeconds)) {
          const char* what = !started ? "did not start" : !ended ? "did not end" : ok == 0 ? "ended without .ok"
                                                                                       : "kept its slot";
          std::fprintf(stderr, "bt_download: round %d: kelvaro's client %s\n", round, what);
          rc = 1;
        }
        std::fprintf(stderr, "round %d kelvaro: %.2f s (.ok %.2f s)\n", round, ours.back(), ok);
      } else {
        std::vector<std::string> client = {"aria2c", "--listen-port=6895", "-T", torrent,
                                           "--max-upload-limit=" + std::to_string(gui.Settings().btUpload * 1024),
                                           "--max-download-limit=" + limit, "-d", tree.Host("/plain"),
                                           "--max-concurrent-download=" + std::to_string(gui.Settings().btLinks),
                                           "--allow-overwrite=true", "--file-allocation=none", "--seed-time=0"};
        client.insert(client.end(), common.begin(), common.end());
        kv::RunOptions o;
        o.stdoutPath = o.stderrPath = "/dev/null";
        const auto t0 = Clock::now();
        const pid_t pid = kv::Start(client, o);
        const bool ended = pid > 0 && WaitFor([&] { return Ended(pid); }, kWaitSeconds);
        plain.push_back(Seconds(Clock::now() - t0));
        kv::ExitStatus end;
        if (pid > 0) end = kv::Wait(pid, 1000);
        if (end.kind == kv::ExitStatus::Kind::TimedOut) kv::Stop(pid, 2000);
        if (!ended || !end.Ok()) {
          std::fprintf(stderr, "bt_download: round %d: aria2c %s\n", round, end.Describe().c_str());
          rc = 1;
        }
        std::fprintf(stderr, "round %d aria2c: %.2f s\n", round, plain.back());
      }
    }
  }
  GuiTimersManualTicks(false);
  if (!std::freopen("/dev/stderr", "w", stdout)) return 2;
  if (rc != 0 || ours.empty() || plain.empty()) {
    std::printf("bt_download: a download did not finish\n");
    return 1;
  }
  const double a = kv_bench::MedianOf(ours), b = kv_bench::MedianOf(plain);
  std::printf("bt_download: 64 MiB at %d KB/s, medians of %d rounds to the client's end: kelvaro %.2f s, "
              "aria2c %.2f s; kelvaro to \".ok\" %.2f s\n",
              kLimitKBs, kRounds, a, b, kv_bench::MedianOf(oursOk));
  kv_bench::Goals goals;
  goals.AtMost("kelvaro / aria2c", a / b, 1.15);
  return goals.ExitCode();
}
