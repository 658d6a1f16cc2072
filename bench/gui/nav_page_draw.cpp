// nav_page_draw: DisplayPage of the shipped description's main page and of
// its heaviest page (most objects), warm, median of 200 alternating rounds,
// as a ratio to the 16.7 ms frame budget (target <= 0.5). The cold first
// draw and the time of a ReInit are printed too (no target).
//   nav_page_draw <assets-dir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "dcc.h"
#include "gui/gui_navigation.h"
#include "rua.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.7;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so sorting leaves the caller's samples in order. v must hold at least one sample;
// of 200 it picks index 100, the upper of the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Commands, timers, popups and notifications are accepted and dropped, and the state queries
// return constants, so the times hold navigation and drawing but no player work.
class Host : public RMkelvaroGuiHost {
 public:
  // The order matters: DCCOpen needs rua, the scaler is asked of dcc, and context takes rua's
  // value, which is null until the first call.
  Host() {
    RUACreateInstance(&rua, 0);
    DCCOpen(rua, &dcc);
    DCCGetScalerModuleID(dcc, 0, 1, 2, &scaler);
    context = {this, rua};
  }
  ~Host() override {
    DCCClose(dcc);
    RUADestroyInstance(rua);
  }
  // context points back at this object, and a copy's destructor would close the same handles a
  // second time.
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  RMstatus CommandHandler(typeCommandInfo*) override { return RM_OK; }
  RMstatus SetTimer(RMguiTimerType, RMuint32) override { return RM_OK; }
  RMstatus KillTimer(RMguiTimerType, RMuint8) override { return RM_OK; }
  struct DCC* GetDCCHandle() override { return dcc; }
  RMuint32 GetRandomValue(RMint32) override { return 0; }
  void EnableSPU(RMuint8) override {}
  void fipWriteScrollText(const char*) override {}
  RMuint32* BackgroundPicture() override { return &picture; }
  RMuint32* BackgroundSurface() override { return &surface; }
  RMuint32 BackgroundScaler() override { return scaler; }
  RMuint32 PlayerState() override { return 548; }
  RMuint32 MainSelectType() override { return 0; }
  RMuint32 PlayerMode() override { return 300; }
  RMstatus ShowPopup(RMuint32, RMuint8) override { return RM_OK; }
  RMstatus Notify(RMuint32, void*) override { return RM_OK; }
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
  RMuint32 picture = 0, surface = 0, scaler = 0;
  typeGuiContext context{};
};

// A menu counts by its items, not as one object: 3 buttons, 2 bitmaps and a menu of 5 items weigh
// 10. A null page weighs 0.
unsigned Weight(const guiOsdPageType* p) {
  if (!p) return 0;
  unsigned n = p->nbButtons + p->nbBitmaps + p->nbStrings + p->nbLists;
  for (unsigned m = 0; m < p->nbMenus; ++m) n += p->menus[m]->nbItems;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: nav_page_draw <assets-dir>\n");
    return 2;
  }
  char tmpl[] = "/tmp/kv-navbench-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  fs::create_directories(root + "/root");
  fs::copy(std::string(argv[1]) + "/gui", root + "/root/gui", fs::copy_options::recursive);
  fs::copy(std::string(argv[1]) + "/language", root + "/language", fs::copy_options::recursive);
  fs::create_directories(root + "/etc");
  // The target is relative to the link's own folder, so it resolves to language/EN inside the
  // tree.
  fs::create_directory_symlink("../language/EN", root + "/etc/kelvaro_locale");
  setenv("DEVICE_ROOT", root.c_str(), 1);
  // Comes after the copies, since argv[1] may be a relative path. The description's path below is
  // relative to this folder.
  if (chdir((root + "/root").c_str()) != 0) return 1;
  // Silences what the navigation prints; the results go to stderr for that reason.
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;

  int rc = 0;
  {
    // nav is declared after host and so destroyed before it, as it was given a pointer to
    // host.context. Both are gone before the tree is removed.
    Host host;
    RMkelvaroGuiNavigation nav(&host.context);
    if (nav.Init("gui/kelvaro.xml") != RM_OK) {
      std::fprintf(stderr, "nav_page_draw: the description does not set up\n");
      return 1;
    }
    RMuint32 heavy = 0;
    // The strict comparison keeps the first of equally heavy pages.
    for (RMuint32 i = 0; i < nav.PageCount(); ++i)
      if (Weight(nav.Page(i)) > Weight(nav.Page(heavy))) heavy = i;
    const RMuint32 mainPage = nav.FixedPage(FIXED_MAIN_PAGE);
    auto t0 = Clock::now();
    nav.DisplayPage(mainPage);
    const double cold = Ms(Clock::now() - t0);
    std::vector<double> mainMs, heavyMs;
    // The heavy page's own first draw falls into round 0; one slow sample in 200 hardly moves the
    // median.
    for (int round = 0; round < 200; ++round) {
      t0 = Clock::now();
      nav.DisplayPage(mainPage);
      mainMs.push_back(Ms(Clock::now() - t0));
      t0 = Clock::now();
      nav.DisplayPage(heavy);
      heavyMs.push_back(Ms(Clock::now() - t0));
    }
    t0 = Clock::now();
    nav.ReInit("gui/kelvaro.xml");
    const double reinit = Ms(Clock::now() - t0);
    const double ratioMain = Median(mainMs) / kFrameMs, ratioHeavy = Median(heavyMs) / kFrameMs;
    std::fprintf(stderr, "nav_page_draw: main page %.3f ms (ratio %.3f), heaviest page \"%s\" %.3f ms (ratio %.3f), "
                 "target <= 0.5\n", Median(mainMs), ratioMain, nav.Page(heavy) ? nav.Page(heavy)->name : "?", Median(heavyMs), ratioHeavy);
    std::fprintf(stderr, "nav_page_draw: cold first draw %.3f ms, ReInit %.3f ms\n", cold, reinit);
    // 0.5 of the frame is 8.35 ms, and both pages must keep to it.
    rc = ratioMain <= 0.5 && ratioHeavy <= 0.5 ? 0 : 3;
  }
  fs::remove_all(root);
  return rc;
}
