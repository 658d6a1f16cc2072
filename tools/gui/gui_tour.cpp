// gui_tour: draws every page of a GUI description, and every popup over a
// page, with the real navigation object, and writes each composed screen as
// a PNG.
//
//   gui_tour <description> <out-dir>
//
// Run it from the folder that holds gui/ with DEVICE_ROOT naming the device
// tree (its /etc/kelvaro_locale gives the language), as kelvaro runs.
// tools/gui/tour.sh makes such a tree from assets/ and runs it for EN and DE.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/gui_host.h"
#include "gui/gui_navigation.h"
#include "rua.h"
#include "sim/sim_gfx.h"

namespace {

// The controller as far as drawing needs it: commands and timers are
// accepted and do nothing.
class TourHost : public RMkelvaroGuiHost {
 public:
  TourHost() {
    RUACreateInstance(&rua_, 0);
    DCCOpen(rua_, &dcc_);
    DCCGetScalerModuleID(dcc_, 0, 1, 2, &scaler_);
    context.owner = this;
    context.ruaInstance = rua_;
  }
  ~TourHost() override {
    DCCClose(dcc_);
    RUADestroyInstance(rua_);
  }
  TourHost(const TourHost&) = delete;
  TourHost& operator=(const TourHost&) = delete;
  RMstatus CommandHandler(typeCommandInfo*) override { return RM_OK; }
  RMstatus SetTimer(RMguiTimerType, RMuint32) override { return RM_OK; }
  RMstatus KillTimer(RMguiTimerType, RMuint8) override { return RM_OK; }
  struct DCC* GetDCCHandle() override { return dcc_; }
  RMuint32 GetRandomValue(RMint32 range) override { return range > 0 ? RMuint32(range) / 2 : 0; }
  void EnableSPU(RMuint8) override {}
  void fipWriteScrollText(const char*) override {}
  RMuint32* BackgroundPicture() override { return &picture_; }
  RMuint32* BackgroundSurface() override { return &surface_; }
  RMuint32 BackgroundScaler() override { return scaler_; }
  RMuint32 PlayerState() override { return 548; }
  RMuint32 MainSelectType() override { return 0; }
  RMuint32 PlayerMode() override { return 300; }
  RMstatus ShowPopup(RMuint32, RMuint8) override { return RM_OK; }
  RMstatus Notify(RMuint32, void*) override { return RM_OK; }

  typeGuiContext context{};

 private:
  RUA* rua_ = nullptr;
  DCC* dcc_ = nullptr;
  RMuint32 picture_ = 0, surface_ = 0, scaler_ = 0;
};

std::string Slug(const char* name) {
  std::string s;
  for (const char* p = name ? name : "unnamed"; *p; ++p)
    s += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-') ? *p : '_';
  return s;
}

bool Write(const std::string& path) {
  if (sim_screen_snapshot(path.c_str()) != RM_OK) {
    std::fprintf(stderr, "gui_tour: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// The local file list over a folder of sample entries, on its second page
// with a row focused, and the general-list popup over the main page.
bool FileListWithContent(RMkelvaroGuiNavigation& nav, const std::string& out) {
  static const char* const kNames[] = {"Holidays", "Concerts", "big_buck_bunny.mkv", "clip 01.avi",
                                       "clip 02.avi", "Documentary - The long title of a film.mp4",
                                       "trailer.mov", "news.ts"};
  typeIsoFile* pool = nav.IsoPool();
  const RMuint32 n = 24;
  for (RMuint32 i = 0; i < n; ++i) {
    pool[i] = typeIsoFile{};
    const char* name = kNames[i % 8];
    pool[i].isDir = std::strchr(name, '.') == nullptr;
    std::snprintf(pool[i].name, sizeof pool[i].name, "%s%s", i < 8 ? "" : i < 16 ? "2 " : "3 ", name);
  }
  nav.m_isoData.entries = pool;
  nav.m_isoData.numItems = n;
  nav.m_readingKind = GUI_FILE_VIDEO;
  nav.listChanged = 1;
  nav.DisplayPage(nav.FixedPage(FIXED_LOCAL_FILE_LIST_PAGE));
  nav.t_SelectNextListPage(0, GUI_DIR_DOWN);
  nav.SelectNextListItem(0, GUI_DIR_DOWN);
  nav.SelectNextListItem(0, GUI_DIR_DOWN);
  bool ok = Write(out + "/filelist_content.png");
  nav.DisplayPage(nav.FixedPage(FIXED_MAIN_PAGE));
  for (const char* item : {"Public", "Music", "Photos", "Backup", "Shared documents", "Guest"})
    nav.p_HandleGenList_add(item, std::strcmp(item, "Guest") == 0 ? "read only" : nullptr);
  if (nav.p_ShowGenList_popup("Network shares") == RM_OK) {
    nav.p_DisplayPopup_transp(nav.FixedPopup(FIXED_GEN_LIST_POPUP), 1);
    ok &= Write(out + "/genlist_content.png");
    nav.p_DisplayPopup_transp(nav.FixedPopup(FIXED_GEN_LIST_POPUP), 0);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_tour <description> <out-dir>\n");
    return 2;
  }
  const std::string out = argv[2];
  mkdir(out.c_str(), 0755);
  TourHost host;
  RMkelvaroGuiNavigation nav(&host.context);
  const RMstatus status = nav.Init(argv[1]);
  if (!nav.Initialized()) {
    std::fprintf(stderr, "gui_tour: %s does not set up (%d)\n", argv[1], int(status));
    return 1;
  }
  bool ok = true;
  char name[512];
  for (RMuint32 i = 0; i < nav.PageCount(); ++i) {
    nav.DisplayPage(i);
    std::snprintf(name, sizeof name, "%s/page_%02u_%s.png", out.c_str(), unsigned(i), Slug(nav.Page(i)->name).c_str());
    ok &= Write(name);
  }
  const RMuint32 mainPage = nav.FixedPage(FIXED_MAIN_PAGE);
  const RMuint32 messagePopup = nav.FixedPopup(FIXED_MESSAGE_POPUP);
  for (RMuint32 i = 0; i < nav.PopupCount(); ++i) {
    guiPopupType* popup = nav.PopupAt(i);
    nav.DisplayPage(mainPage);
    if (popup->id == messagePopup) {
      nav.DisplayMessageBox(popup->id, nav.p_LocaleMessage(1000), nav.p_LocaleMessage(305), 0, 0);
    } else {
      nav.p_DisplayPopup_transp(popup->id, 1);
    }
    std::snprintf(name, sizeof name, "%s/popup_%02u_%s.png", out.c_str(), unsigned(i), Slug(popup->name).c_str());
    ok &= Write(name);
    if (popup->id == nav.m_currentObject) nav.p_DisplayPopup_transp(popup->id, 0);
  }
  ok &= FileListWithContent(nav, out);
  return ok ? 0 : 1;
}
