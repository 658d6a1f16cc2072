// The tour of a GUI description: every page, then every popup over the page
// that links to it (the main page when none does), drawn by the real
// navigation on a controller stand-in that plays a video and holds sample
// settings, so that the setup pages show their values, the media
// information popup a file and its times, and the keyboards a typed text.
// gui_tour writes each composed screen as a PNG; the drawing reference test
// compares each with its reference.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "dcc.h"
#include "gui/gui_host.h"
#include "gui/gui_navigation.h"
#include "rua.h"

namespace guitour {

// The controller as far as drawing needs it: commands and timers are
// accepted and do nothing; popups are shown the navigation's way.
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
  RMuint32 PlayerState() override { return GUI_PLAYER_STATE_PLAY; }
  RMuint32 MainSelectType() override { return GUI_MAIN_SELECT_VIDEO; }
  RMuint32 PlayerMode() override { return 300; }
  // The background picture: any picture, converted by ImageMagick on PATH.
  RMuint8 p_CheckPicResolution(const char* path) override { return path ? 1 : 0; }
  RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) override {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return kv::Run({"convert", kv::DevicePath(source), "-resize", size, kv::DevicePath(target)}).status.Ok() ? RM_OK
                                                                                                          : RM_ERROR;
  }
  RMstatus ShowPopup(RMuint32 id, RMuint8 show) override { return nav ? nav->p_DisplayPopup_transp(id, show) : RM_OK; }
  RMstatus Notify(RMuint32, void*) override { return RM_OK; }

  // A video of 1 h 30 min, 33 min 45 s in.
  RMstatus p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) override {
    std::snprintf(name, nameSize, "Holiday_by_the_sea_2026.mkv");
    std::snprintf(size, sizeSize, "1.4 GB");
    return RM_OK;
  }
  RMstatus p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) override {
    *total = 5400;
    *elapsed = 2025;
    return RM_OK;
  }
  RMuint32 RepeatMode() override { return 1; }
  RMstatus GetSetupValues(guiSetupValues* v) override {
    *v = guiSetupValues{};
    std::snprintf(v->language, sizeof v->language, "EN");
    std::snprintf(v->preferNet, sizeof v->preferNet, "wire");
    std::snprintf(v->netIP, sizeof v->netIP, "dhcp");
    v->previewOn = 1;
    v->slideTime = 5;
    v->saverDelay = 300;
    v->audioOut = 150;
    v->hdmiRate = 48000;
    v->hdmiAbit = 32;
    v->tvStandard = 134;
    v->tvType = 132;
    v->activeVideoOutput = 290;
    v->hdmiResolution = 212;
    return RM_OK;
  }

  typeGuiContext context{};
  RMkelvaroGuiNavigation* nav = nullptr;

 private:
  RUA* rua_ = nullptr;
  DCC* dcc_ = nullptr;
  RMuint32 picture_ = 0, surface_ = 0, scaler_ = 0;
};

inline std::string Slug(const char* name) {
  std::string s;
  for (const char* p = name ? name : "unnamed"; *p; ++p)
    s += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-') ? *p : '_';
  return s;
}

inline bool Links(guiEventType* const* events, RMuint16 count, const char* name) {
  for (RMuint16 i = 0; i < count && i < GUI_MAX_EVENTS; ++i)
    if (events[i] && events[i]->link && std::strcmp(events[i]->link, name) == 0) return true;
  return false;
}

// The first page with an object whose event links to the popup; the file
// list for the media information; the capital keyboard's page for the small
// one (the keyboard switches between them); else the main page.
inline RMuint32 PageOf(RMkelvaroGuiNavigation& nav, const guiPopupType* popup) {
  if (popup->id == nav.FixedPopup(FIXED_MEDIA_INFO_POPUP)) return nav.FixedPage(FIXED_LOCAL_FILE_LIST_PAGE);
  if (popup->id == nav.FixedPopup(FIXED_KEYBOARD_L_POPUP)) {
    RMuint16 index = 0;
    if (nav.GetObjectIndex(nav.FixedPopup(FIXED_KEYBOARD_B_POPUP), &index) == RM_OK && nav.PopupAt(index))
      return PageOf(nav, nav.PopupAt(index));
  }
  for (RMuint32 p = 0; p < nav.PageCount(); ++p) {
    const guiOsdPageType* page = nav.Page(p);
    if (!page) continue;
    bool linked = Links(page->events, page->nbEvents, popup->name);
    for (RMuint16 b = 0; !linked && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b)
      linked = page->buttons[b] && Links(page->buttons[b]->events, page->buttons[b]->nbEvents, popup->name);
    for (RMuint16 m = 0; !linked && m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
      const guiMenuType* menu = page->menus[m];
      for (RMuint16 i = 0; menu && !linked && i < menu->nbItems && i < GUI_MAX_MENU_ITEMS; ++i)
        linked = menu->items[i] && Links(menu->items[i]->events, menu->items[i]->nbEvents, popup->name);
    }
    for (RMuint16 l = 0; !linked && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
      const guiListType* list = page->lists[l];
      for (RMuint16 i = 0; list && !linked && i < list->nbItems && i < GUI_MAX_LIST_ITEMS; ++i)
        linked = list->items[i] && Links(list->items[i]->events, list->items[i]->nbEvents, popup->name);
    }
    if (linked) return p;
  }
  return nav.FixedPage(FIXED_MAIN_PAGE);
}

// The text of the page's button that calls the popup up (null: none).
inline const char* CallerText(RMkelvaroGuiNavigation& nav, const guiPopupType* popup) {
  const guiOsdPageType* page = nav.Page(PageOf(nav, popup));
  for (RMuint16 b = 0; page && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    const guiButtonType* button = page->buttons[b];
    if (button && Links(button->events, button->nbEvents, popup->name)) return button->part.text;
  }
  return nullptr;
}

// The local file list over a folder of sample entries, on its second page
// with a row focused, and the general-list popup over the main page.
inline bool ListsWithContent(RMkelvaroGuiNavigation& nav, const std::function<bool(const std::string&)>& shot) {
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
  bool ok = shot("filelist_content.png");
  nav.DisplayPage(nav.FixedPage(FIXED_MAIN_PAGE));
  for (const char* item : {"Public", "Music", "Photos", "Backup", "Shared documents", "Guest"})
    nav.p_HandleGenList_add(item, std::strcmp(item, "Guest") == 0 ? "read only" : nullptr);
  if (nav.p_ShowGenList_popup("Network shares") == RM_OK) {
    nav.p_DisplayPopup_transp(nav.FixedPopup(FIXED_GEN_LIST_POPUP), 1);
    // Two rows down: the rows the focus passed are drawn back as they were.
    for (int i = 0; i < 2; ++i) {
      RMuint32 next = 0;
      if (nav.GetNextObjectId(nav.m_currentObject, GUI_DIR_DOWN, &next) == RM_OK) nav.SelectObject(next);
    }
    ok &= shot("genlist_content.png");
    nav.p_DisplayPopup_transp(nav.FixedPopup(FIXED_GEN_LIST_POPUP), 0);
  }
  return ok;
}


// The list popup over four networks of a wireless scan, offered to the
// wireless set-up (its own title kept).
inline void FillListPopup(RMkelvaroGuiNavigation& nav, guiPopupType* list) {
  static const char kRows[7][64] = {"1 LivingRoom AES WPA2PSK 82", "2 Kitchen_AP TKIP WPAPSK 64",
                                    "3 Guest-WiFi NONE OPEN 47", "4 Neighbour WEP OPEN 20"};
  const std::string title = list->nbStrings && list->strings[0] && list->strings[0]->part.text
                                ? list->strings[0]->part.text
                                : "";
  RMuint32 caller = 0;
  nav.GetObjectIdByName("SetupWirelessPopup", &caller);
  nav.p_ListPopupSet(caller, "essidInput", 4, kRows[0], sizeof kRows[0], title.c_str(), list->id);
}

// Draws the tour; `shot` gets each screen's file name ("page_NN_Name.png",
// "popup_NN_Name.png") once it is drawn and answers whether it was taken.
inline bool RunTour(RMkelvaroGuiNavigation& nav, TourHost& host, const std::function<bool(const std::string&)>& shot) {
  host.nav = &nav;
  nav.p_UpdateSettings();
  bool ok = true;
  char name[512];
  for (RMuint32 i = 0; i < nav.PageCount(); ++i) {
    const guiOsdPageType* page = nav.Page(i);
    if (!page) continue;
    nav.DisplayPage(i);
    std::snprintf(name, sizeof name, "page_%02u_%s.png", unsigned(i), Slug(page->name).c_str());
    ok &= shot(name);
  }
  const RMuint32 messagePopup = nav.FixedPopup(FIXED_MESSAGE_POPUP);
  const RMuint32 capitals = nav.FixedPopup(FIXED_KEYBOARD_B_POPUP), small = nav.FixedPopup(FIXED_KEYBOARD_L_POPUP);
  for (RMuint32 i = 0; i < nav.PopupCount(); ++i) {
    guiPopupType* popup = nav.PopupAt(i);
    if (!popup) continue;
    nav.DisplayPage(PageOf(nav, popup));
    if (popup->id == messagePopup) {
      nav.DisplayMessageBox(popup->id, nav.p_LocaleMessage(1000), nav.p_LocaleMessage(305), 0, 0);
    } else if (popup->id == nav.FixedPopup(FIXED_MEDIA_INFO_POPUP)) {
      nav.MediaInfo_reset();
      nav.p_ShowMediaInfoPopup(GUI_PLAYER_STATE_PLAY, 0, 0);
    } else if (popup->id == capitals || popup->id == small) {
      RMuint16 index = 0;
      nav.GetObjectIndex(capitals, &index);
      if (const char* title = nav.PopupAt(index) ? CallerText(nav, nav.PopupAt(index)) : nullptr)
        nav.p_CallUp_Keyboard(title);
      nav.p_DisplayPopup_transp(popup->id, 1);
      nav.p_Display_Keyin(popup->id == capitals ? "LIVING ROOM" : "living room", 11, popup->id == capitals);
    } else {
      if (popup->id == nav.FixedPopup(FIXED_LIST_POPUP)) FillListPopup(nav, popup);
      nav.p_DisplayPopup_transp(popup->id, 1);
    }
    std::snprintf(name, sizeof name, "popup_%02u_%s.png", unsigned(i), Slug(popup->name).c_str());
    ok &= shot(name);
    if (popup->id == nav.m_currentObject) nav.p_DisplayPopup_transp(popup->id, 0);
  }
  ok = ListsWithContent(nav, shot) && ok;
  host.nav = nullptr;
  return ok;
}

}  // namespace guitour
