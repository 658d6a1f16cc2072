// A folder of 9,848 entries read by the navigation (count, order, fill) in
// the name order and the newest-first order, against coreutils listing the
// same folder in the same order: "sh -c 'LC_ALL=C ls -1 D | LC_ALL=C sort -n -f'"
// and "LC_ALL=C ls -1t D", started through the project's runner. Both read
// the same folder with a warm cache (one untimed run of each first); the
// side that goes first swaps every round, and the medians of 31 rounds give
// peer / project, which must be at least 1.0 for each order. The project's
// time is the folder's reading alone: going back to its parent first is not
// timed. The timing code is this program's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "common/process_runner.h"
#include "gui/gui_navigation.h"
#include "nav_host_double.h"

#ifndef KV_ASSETS
#error "KV_ASSETS must name the assets folder"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 31;
constexpr unsigned kEntries = GUI_ISO_POOL_SIZE;
constexpr double kGoal = 1.0;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The shipped description in a temporary device tree with the big folder.
struct World {
  World() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kv-folderbench-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(root + "/root");
    fs::copy(std::string(KV_ASSETS) + "/gui", root + "/root/gui", fs::copy_options::recursive);
    fs::copy(std::string(KV_ASSETS) + "/language", root + "/language", fs::copy_options::recursive);
    fs::create_directories(root + "/etc");
    fs::create_directory_symlink("../language/EN", root + "/etc/kelvaro_locale");
    folder = root + "/USB/big";
    fs::create_directories(folder);
    // Names of the shapes a media folder holds, with distinct times.
    for (unsigned i = 0; i < kEntries; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, i % 10 == 0 ? "/Folder %u" : "/%u Movie part %u.mkv", i * 7919u % 10007u, i);
      const std::string path = folder + name;
      if (i % 10 == 0) {
        fs::create_directory(path);
      } else {
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (f) std::fclose(f);
      }
      const struct timespec times[2] = {{1600000000 + long(i * 7919u % 10007u), 0},
                                        {1600000000 + long(i * 7919u % 10007u), 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    setenv("DEVICE_ROOT", root.c_str(), 1);
    setenv("LC_ALL", "C", 1);  // the peers' locale
    setenv("SIM_TIME_SCALE", "0.001", 1);
    if (chdir((root + "/root").c_str()) != 0) std::exit(1);
    nav.reset(new RMkelvaroGuiNavigation(&host.context));
    // The navigation's trace goes away; the results keep the real output.
    std::fflush(stdout);
    out = fdopen(dup(1), "w");
    if (!out || !std::freopen("/dev/null", "w", stdout) || nav->Init("gui/kelvaro.xml") != RM_OK) {
      std::fprintf(stderr, "the description does not set up\n");
      std::exit(1);
    }
  }
  ~World() {
    nav.reset();
    std::filesystem::remove_all(root);
  }
  std::string root, folder;
  std::FILE* out = nullptr;
  guitest::HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;
};

}  // namespace

int main() {
  World w;
  struct Mode {
    RMuint32 sort;
    const char* name;
    std::vector<std::string> peer;
  };
  const Mode modes[] = {
      {1, "name (sort -n -f)", {"sh", "-c", "LC_ALL=C ls -1 \"$1\" | LC_ALL=C sort -n -f", "sh", w.folder}},
      {4, "newest first (ls -t)", {"ls", "-1t", w.folder}},
  };
  kv::RunOptions quiet;
  quiet.stdoutPath = "/dev/null";
  kv_bench::Goals goals;
  std::vector<double> ratios;
  for (const Mode& m : modes) {
    w.host.sortMode = m.sort;
    std::vector<double> project, peer;
    const auto readFolder = [&] {
      w.nav->InitIsoReading("/USB/", 0, GUI_FILE_VIDEO);
      const auto t0 = Clock::now();
      if (w.nav->InitIsoReading("big", 0, GUI_FILE_VIDEO) != RM_OK || w.nav->m_isoData.numItems != kEntries) {
        std::fprintf(stderr, "the folder was not listed whole\n");
        std::exit(2);
      }
      return MsSince(t0);
    };
    const auto runPeer = [&] {
      const auto t0 = Clock::now();
      if (!kv::Run(m.peer, quiet).status.Ok()) {
        std::fprintf(stderr, "the peer failed\n");
        std::exit(2);
      }
      return MsSince(t0);
    };
    kv_bench::Alternating(kRounds, readFolder, runPeer, &project, &peer);
    const double ratio = kv_bench::MedianOf(peer) / kv_bench::MedianOf(project);
    std::fprintf(w.out, "%s, %u entries: project %.2f ms, peer %.2f ms (median of %d)\n", m.name, kEntries,
                 kv_bench::MedianOf(project), kv_bench::MedianOf(peer), kRounds);
    std::fflush(w.out);
    ratios.push_back(ratio);
  }
  // The navigation is done: the verdicts go to the real output.
  std::fflush(stdout);
  if (dup2(fileno(w.out), 1) < 0) return 2;
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    goals.AtLeast((std::string(modes[i].name) + ": peer / project").c_str(), ratios[i], kGoal);
  }
  const int rc = goals.ExitCode();
  std::fflush(stdout);
  return rc;
}
