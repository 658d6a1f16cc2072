// The shipped description in a temporary device tree, a navigation on the
// tests' controller double, and the timing helpers the navigation
// benchmarks share.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_navigation.h"
#include "nav_host_double.h"

namespace navbench {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.7;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f) {
  const auto t0 = Clock::now();
  f();
  return Ms(Clock::now() - t0);
}

class World {
 public:
  explicit World(const char* assets) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kv-navbench-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ + "/root");
    fs::copy(std::string(assets) + "/gui", root_ + "/root/gui", fs::copy_options::recursive);
    fs::copy(std::string(assets) + "/language", root_ + "/language", fs::copy_options::recursive);
    fs::create_directories(root_ + "/etc");
    fs::create_directory_symlink("../language/EN", root_ + "/etc/kelvaro_locale");
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    if (chdir((root_ + "/root").c_str()) != 0) std::exit(1);
    if (!std::freopen("/dev/null", "w", stdout)) std::exit(1);
    nav.reset(new RMkelvaroGuiNavigation(&host.context));
    if (nav->Init("gui/kelvaro.xml") != RM_OK) {
      std::fprintf(stderr, "the description does not set up\n");
      std::exit(1);
    }
  }
  ~World() {
    nav.reset();
    std::filesystem::remove_all(root_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A folder of n entries (every tenth a folder, the others videos), shown
  // on the local file-list page.
  void ShowFolder(RMuint32 n) {
    typeIsoFile* pool = nav->IsoPool();
    for (RMuint32 i = 0; i < n; ++i) {
      pool[i] = typeIsoFile{};
      pool[i].isDir = i % 10 == 0;
      std::snprintf(pool[i].name, sizeof pool[i].name, pool[i].isDir ? "Folder %05u" : "Movie %05u.mkv", unsigned(i));
    }
    nav->m_isoData.entries = pool;
    nav->m_isoData.numItems = n;
    nav->m_readingKind = GUI_FILE_VIDEO;
    nav->listChanged = 1;
    nav->DisplayPage(nav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE));
  }
  // Drops what the double recorded, so rounds stay alike.
  void Forget() {
    host.commands.clear();
    host.messages.clear();
    host.armed.clear();
  }

  guitest::HostDouble host;
  std::unique_ptr<RMkelvaroGuiNavigation> nav;

 private:
  std::string root_;
};

}  // namespace navbench
