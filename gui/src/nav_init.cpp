// Construction, first set-up, re-initialisation and the fixed objects.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/device_path.h"
#include "common/time_scale.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/locale_message.h"
#include "gui_values.h"

namespace {

// Passed through kv::DevicePath before it is opened, so this is not necessarily the path used on
// disk.
constexpr const char* kMessageFile = "/etc/kelvaro_locale/message.def";
// Half a second, adjusted by kv::ScaledMicros before each wait.
constexpr std::uint64_t kScrollPeriodUs = 500000;
// The constructor adds this to the current time, so m_lastKeyTime starts three seconds ahead of
// the clock.
constexpr std::uint64_t kFirstKeyDelayMs = 3000;

// Lets a unique_ptr close the file on every way out of p_LocaleMessage. The deleter is not run for
// a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A null row never matches, so fixed rows that have no name keep their initial value in
// SetPredefinedIds.
bool SameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

// Page rows in the order the names are compared; null rows are the root
// attributes (mainPage, initLangPage, setupPage, splashPage, screenSaverPage).
const char* const kGuiFixedPageNames[FIXED_PAGE_COUNT] = {
    nullptr, nullptr, "Server_list_page", "Serv_TV_page", "Serv_general_page", "Setup_general_page", "Setup_s",
    "Setup_p", "Setup_n", "Setup_a", "Setup_t", "Setup_c_ntsc", "Setup_c_pal", nullptr, nullptr, nullptr,
    "LocalFileListPage", "YoutubePage", "DLNAServerFileList"};

// A name's position here is also its index in m_fixedPopups, so rows and the FIXED_ constants have
// to be changed together.
const char* const kGuiFixedPopupNames[FIXED_POPUP_COUNT] = {
    nullptr, "Keyboard_b_Popup", "Keyboard_l_Popup", "ProgressBoxPopup", "MediaInfoPopup", "SecretFuncPopup",
    "NewMessagePopup", "NewMessagePopup2", "Serv_BT_Setup_Popup", "Serv_BT_Popup", "SAMBA_SERVER_USERID_Popup",
    "ListPopup", "SetupWirelessSecurityPopup", "SetupWirelessPopup", "QuickListPopup",
    "QuickSetupWirelessSecurityPopup", "QuickSetupWirelessPopup", "WepAuthMode", "SetupUpgradePopup",
    "SetupGenIptokenPopup", "SetupProcessIptokenPopup", "ConfirmResolutionChangePopup", "UpnpTimeoutPopup",
    "InstantFuncPopup", "InstantFuncPopup2", "InstantFuncPopup3", "InstantFuncPopup4", "InstantFuncPopup5",
    "InstantFuncPopup6", "InstantFuncPopup7", "InstantFuncPopup8", "GenListPopup", "ReplayPopup",
    "SambaPasswordPopup"};

const char* const kGuiFixedTextTableNames[FIXED_TEXT_TABLE_COUNT] = {"PhotoInfoTable", "PhotoInfoTable_s"};

// A null context is accepted and leaves the owner and rua members null. The video-out lists,
// CacheString and the message ring are zeroed here because InitVars, which runs again on every
// ReInit and Close, does not touch them.
RMkelvaroGuiNavigation::RMkelvaroGuiNavigation(typeGuiContext* context)
    : m_context(context),
      m_owner(context ? context->owner : nullptr),
      m_rua(context ? context->ruaInstance : nullptr) {
  std::memset(&m_playerParams, 0, sizeof m_playerParams);
  std::memset(&m_screenFormat, 0, sizeof m_screenFormat);
  std::memset(&m_ntscVideoOut, 0, sizeof m_ntscVideoOut);
  std::memset(&m_palVideoOut, 0, sizeof m_palVideoOut);
  std::memset(CacheString, 0, sizeof CacheString);
  std::memset(m_messageRing, 0, sizeof m_messageRing);
  InitVars();
  m_lastKeyTime = kv::MonotonicMillis() + kFirstKeyDelayMs;
}

RMkelvaroGuiNavigation::~RMkelvaroGuiNavigation() {
  Close();
  ClearIsoData();  // frees the DVB picker's entries and the row arrays
  {
    // The flag is set under the mutex so the scroll thread cannot miss it between testing the flag
    // and going to sleep.
    std::lock_guard<std::mutex> lock(m_scrollMutex);
    m_scrollStop = true;
  }
  m_scrollWake.notify_all();
  // The thread uses this object's members, so it must have ended before they are destroyed. If
  // Init was never called there is no thread, and joinable() is false.
  if (m_scrollThread.joinable()) m_scrollThread.join();
}

// Drops the table pointers without freeing anything, so it has to run after the parser that
// supplied them is deleted, as Close and ReInit do. It leaves m_initialized and the scroll
// thread's state alone.
void RMkelvaroGuiNavigation::InitVars() {
  std::memset(m_osdPages, 0, sizeof m_osdPages);
  std::memset(m_commands, 0, sizeof m_commands);
  std::memset(m_Popups, 0, sizeof m_Popups);
  std::memset(m_icons, 0, sizeof m_icons);
  std::memset(m_eventBitmaps, 0, sizeof m_eventBitmaps);
  std::memset(m_sliders, 0, sizeof m_sliders);
  std::memset(m_textTables, 0, sizeof m_textTables);
  std::memset(m_medias, 0, sizeof m_medias);
  std::memset(m_events, 0, sizeof m_events);
  m_nbOsdPages = m_nbCommands = m_nbPopups = m_nbIcons = m_nbEventBitmaps = 0;
  m_nbSliders = m_nbTextTables = m_nbMedias = m_nbEvents = 0;
  std::memset(&m_playerParams, 0, sizeof m_playerParams);
  std::memset(&m_screenFormat, 0, sizeof m_screenFormat);
  m_currentPage = m_currentObject = m_popupObject = m_savedFocus = m_timedPopup = 0;
  for (RMuint32& id : m_fixedPages) id = 0;
  // The other rows use 0 for "not found", which is also the index of the first page. The splash
  // row starts at the largest 32-bit value instead, so a missing splash page can be told from page
  // 0.
  m_fixedPages[FIXED_SPLASH_PAGE] = RMuint32(-1);
  for (RMuint32& id : m_fixedPopups) id = 0;
  for (RMuint32& id : m_fixedTextTables) id = 0;
  m_globalEventsId = GUI_ID_GLOBAL_EVENTS;
  m_mediaInfoBackgroundPage = 9999;
  m_stringList = GuiListPaging{};
  m_goUpText[0] = '\0';
  m_popupList = GuiListPaging{};
  m_pageDrawn = 0;
  m_genList.activate = p_HandleGenList_ActivateFunction_std;
  m_ytCurrentFile[0] = '\0';
}

RMstatus RMkelvaroGuiNavigation::Init(const char* path) {
  // A parser left by an earlier call, even one whose parsing failed, sends the call through
  // ReInit. That deletes the parser, clears both conditions and calls Init again, which then
  // passes this line.
  if (m_initialized || m_parser) return ReInit(path);
  InitVars();
  // Does nothing after the first call, so repeated set-ups share one thread.
  StartScrollThread();
  m_parser = new (std::nothrow) RMkelvaroGuiParser;
  if (!m_parser) return RM_ERROR;
  // DoParsing takes a non-const buffer, so it gets a writable copy. Paths longer than 1023
  // characters are cut, and a null path is passed on as an empty one.
  char local[1024];
  std::snprintf(local, sizeof local, "%s", path ? path : "");
  RMstatus status = m_parser->DoParsing(reinterpret_cast<unsigned char*>(local));
  if (status != RM_OK) return status;
  // Copy-in of the cached short messages after the reader set the locale.
  p_Cache_Event_string(1, 0);
  // From here on a failure goes through Close, since some tables may already be filled or part of
  // the display set up.
  status = CopyTables();
  if (status != RM_OK) {
    Close();
    return status;
  }
  status = InitDisplay();
  if (status != RM_OK) {
    Close();
    return status;
  }
  return SetPredefinedIds();
}

// Stops at the first table that fails, leaving the earlier ones filled; Init then clears them
// through Close.
RMstatus RMkelvaroGuiNavigation::CopyTables() {
  RMstatus status = m_parser->GetPlayerParams(&m_playerParams);
  if (status != RM_OK) return status;
  // No status is looked at here, so the screen format cannot make the load fail.
  m_parser->GetScreenFormat(&m_screenFormat);
  if ((status = m_parser->GetPages(m_osdPages, &m_nbOsdPages)) != RM_OK) return status;
  if ((status = m_parser->GetCommands(m_commands, &m_nbCommands)) != RM_OK) return status;
  if ((status = m_parser->GetPopups(m_Popups, &m_nbPopups)) != RM_OK) return status;
  if ((status = m_parser->GetIcons(m_icons, &m_nbIcons)) != RM_OK) return status;
  if ((status = m_parser->GetEventBitmaps(m_eventBitmaps, &m_nbEventBitmaps)) != RM_OK) return status;
  if ((status = m_parser->GetSliders(m_sliders, &m_nbSliders)) != RM_OK) return status;
  if ((status = m_parser->GetTextTables(m_textTables, &m_nbTextTables)) != RM_OK) return status;
  if ((status = m_parser->GetMediaFiles(m_medias, &m_nbMedias)) != RM_OK) return status;
  return m_parser->GetEvents(m_events, &m_nbEvents);
}

RMstatus RMkelvaroGuiNavigation::ReInit(const char* path) {
  m_wmvhdMode = 0;
  ReleaseDisplay();
  delete m_parser;
  m_parser = nullptr;
  InitVars();
  // InitVars does not reset this flag. If it stayed set, Init would call ReInit again and the two
  // would recurse without end.
  m_initialized = 0;
  const RMstatus status = Init(path);
  if (status == RM_OK) RestoreUsbIcons();
  return status;
}

// Deleting a null parser does nothing, so this also works when Init never got as far as making
// one. The scroll thread keeps running; only the destructor stops it.
RMstatus RMkelvaroGuiNavigation::Close() {
  ReleaseDisplay();
  delete m_parser;
  m_parser = nullptr;
  CloseWMVHD();
  InitVars();
  return RM_OK;
}

// Resolves the names the program relies on. Pages are recorded by index, popups and text tables by
// id. Init returns this result directly, without calling Close on an error.
RMstatus RMkelvaroGuiNavigation::SetPredefinedIds() {
  const char* pageNames[FIXED_PAGE_COUNT];
  // The names are copied so that rows coming from the player parameters can be filled in while the
  // shared table stays constant.
  for (unsigned row = 0; row < FIXED_PAGE_COUNT; ++row) pageNames[row] = kGuiFixedPageNames[row];
  pageNames[FIXED_MAIN_PAGE] = m_playerParams.mainPage;
  pageNames[FIXED_INIT_LANG_PAGE] = m_playerParams.initLangPage;
  pageNames[FIXED_SETUP_PAGE] = m_playerParams.setupPage;
  pageNames[FIXED_SPLASH_PAGE] = m_playerParams.splashPage;
  pageNames[FIXED_SCREEN_SAVER_PAGE] = m_playerParams.screenSaverPage;
  bool counted = false;
  for (RMuint32 i = 0; i < m_nbOsdPages; ++i) {
    const char* name = m_osdPages[i] ? m_osdPages[i]->name : nullptr;
    for (unsigned row = 0; row < FIXED_PAGE_COUNT; ++row) {
      if (!SameName(name, pageNames[row])) continue;
      m_fixedPages[row] = i;
      if (row < FIXED_COUNTING_PAGES) counted = true;
      // A page fills only the first row that names it: if mainPage and setupPage were the same
      // page, only the lower row would be set. The outer loop continues, so of two pages with the
      // same name the later one is kept.
      break;
    }
  }
  // The other fixed popups are resolved only when a message popup is named. Without that name,
  // just the default "MessageBoxPopup" is looked for and the remaining rows stay 0.
  if (m_playerParams.messagePopup) {
    const char* popupNames[FIXED_POPUP_COUNT];
    for (unsigned row = 0; row < FIXED_POPUP_COUNT; ++row) popupNames[row] = kGuiFixedPopupNames[row];
    popupNames[FIXED_MESSAGE_POPUP] = m_playerParams.messagePopup;
    for (RMuint32 i = 0; i < m_nbPopups; ++i) {
      const char* name = m_Popups[i] ? m_Popups[i]->name : nullptr;
      for (unsigned row = 0; row < FIXED_POPUP_COUNT; ++row) {
        if (!SameName(name, popupNames[row])) continue;
        m_fixedPopups[row] = m_Popups[i]->id;
        break;
      }
    }
  } else {
    for (RMuint32 i = 0; i < m_nbPopups; ++i) {
      if (m_Popups[i] && SameName(m_Popups[i]->name, "MessageBoxPopup")) {
        m_fixedPopups[FIXED_MESSAGE_POPUP] = m_Popups[i]->id;
        // This leaves the loop over popups, so the first match is kept, whereas the branch above
        // keeps the last.
        break;
      }
    }
  }
  for (RMuint32 i = 0; i < m_nbTextTables; ++i) {
    for (unsigned row = 0; row < FIXED_TEXT_TABLE_COUNT; ++row) {
      if (m_textTables[i] && SameName(m_textTables[i]->name, kGuiFixedTextTableNames[row])) {
        m_fixedTextTables[row] = m_textTables[i]->id;
        break;
      }
    }
  }
  // At least one page from the rows below FIXED_COUNTING_PAGES must exist; missing popups or text
  // tables do not cause an error.
  return counted ? RM_OK : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetScreenFormat(guiScreenFormatType* format) {
  if (!format) return RM_ERROR;
  *format = m_screenFormat;
  return RM_OK;
}

// Appends one entry for each button whose OnActivate event names a known command. The caller
// clears the list first, because count is where the next entry goes.
void RMkelvaroGuiNavigation::CollectVideoOut(guiMenuType* menu, typeVideoOutCommands* list) {
  // Starts at 1, so buttons of the menu's first item are never collected.
  for (RMuint16 item = 1; item < menu->nbItems && item < GUI_MAX_MENU_ITEMS; ++item) {
    guiMenuItemType* mi = menu->items[item];
    if (!mi) continue;
    for (RMuint16 b = 0; b < mi->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = mi->buttons[b];
      if (!button || list->count >= GUI_VIDEO_OUT_MAX) continue;
      const guiEventType* event = FindEvent(button->events, button->nbEvents, "OnActivate", true);
      RMuint32 id = 0;
      if (!event || GetCommandByName(event->command, &id) != RM_OK) continue;
      const char* text = button->part.text ? button->part.text : "";
      // The limit keeps one byte for the terminator written at position n.
      const std::size_t n = gui::Utf8CutLength(text, GUI_VIDEO_OUT_TEXT - 1);
      std::memcpy(list->name[list->count], text, n);
      list->name[list->count][n] = '\0';
      list->commandId[list->count] = id;
      // Raised last, so the name and the command id land in the same slot.
      ++list->count;
    }
  }
}

// Relies on SetPredefinedIds having stored the setup page; 0 counts as not found.
RMstatus RMkelvaroGuiNavigation::MakeVideoOutCommandList() {
  const RMuint32 setup = m_fixedPages[FIXED_SETUP_PAGE];
  if (setup == 0 || setup >= m_nbOsdPages || !m_osdPages[setup]) return RM_ERROR;
  // Cleared on each call; otherwise a second call would append the same commands again.
  std::memset(&m_ntscVideoOut, 0, sizeof m_ntscVideoOut);
  std::memset(&m_palVideoOut, 0, sizeof m_palVideoOut);
  guiOsdPageType* page = m_osdPages[setup];
  for (RMuint16 m = 0; m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
    guiMenuType* menu = page->menus[m];
    if (!menu || !menu->name) continue;
    // Unlike SameName, this comparison is case-sensitive.
    if (std::strcmp(menu->name, "NTSCVideoSettingsMenu") == 0) CollectVideoOut(menu, &m_ntscVideoOut);
    if (std::strcmp(menu->name, "PALVideoSettingsMenu") == 0) CollectVideoOut(menu, &m_palVideoOut);
  }
  return RM_OK;
}

// An empty list is an error, so this fails until MakeVideoOutCommandList has found some commands.
// Any standard other than NTSC or PAL fails too.
RMstatus RMkelvaroGuiNavigation::GetVideoOutCommandList(typeVideoOutCommands* out, RMuint32 standard) {
  const typeVideoOutCommands* list =
      standard == GUI_TV_NTSC ? &m_ntscVideoOut : standard == GUI_TV_PAL ? &m_palVideoOut : nullptr;
  if (!out || !list || list->count == 0) return RM_ERROR;
  std::memcpy(out, list, sizeof *out);
  return RM_OK;
}

// Never returns null: a missing file or an unknown code gives a text saying so. The result points
// into a ring of eight buffers, so the caller must not free it and must finish with it before the
// eighth later call reuses the slot.
char* RMkelvaroGuiNavigation::p_LocaleMessage(RMuint32 code) {
  std::lock_guard<std::mutex> lock(m_messageLock);
  char* out = m_messageRing[m_messageNext];
  // Slots run from 0 to 7, and after 7 the next is 0.
  m_messageNext = (m_messageNext + 1) % 8;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(kv::DevicePath(kMessageFile).c_str(), "rb"));
  if (!f) {
    std::printf("p_LocaleMessage()  %s !!!\n", "Lost message file ");
    std::snprintf(out, GUI_MESSAGE_LINE, "%s", "Lost message file ");
    return out;
  }
  if (!LocaleMessageFind(f.get(), code, out, GUI_MESSAGE_LINE))
    std::snprintf(out, GUI_MESSAGE_LINE, "Unknow message code %d\n", int(code));
  return out;
}

// ---- the title-scroll thread ------------------------------------------------

void RMkelvaroGuiNavigation::StartScrollThread() {
  // The new thread takes this mutex first, so it cannot start its loop until this function has
  // returned.
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  if (m_scrollStarted) return;
  m_scrollStarted = true;
  // std::thread throws when no thread can be created, and the program then exits rather than carry
  // on without scrolling.
  try {
    m_scrollThread = std::thread([this] { ScrollThreadBody(); });
  } catch (...) {
    std::printf("p_yt_scroll_text_thread_init() create thread failed\n");
    std::exit(1);
  }
}

// Holds m_scrollMutex except while sleeping or running the step, so the stop flag, the pass
// counter and the running flag are read and changed under it.
void RMkelvaroGuiNavigation::ScrollThreadBody() {
  std::unique_lock<std::mutex> lock(m_scrollMutex);
  while (!m_scrollStop) {
    const auto period = std::chrono::microseconds(kv::ScaledMicros(kScrollPeriodUs));
    // True only when a stop was asked for, so the thread ends at once instead of waiting out the
    // period. A timeout gives false and starts a pass; a spurious wake-up just resumes the wait.
    if (m_scrollWake.wait_for(lock, period, [this] { return m_scrollStop; })) break;
    // Counted before the running test, so passes add up even when no title is scrolling.
    ++m_scrollPasses;
    if (!m_ytScroll.running) continue;
    // The step takes the display mutex, then the scroll mutex.
    lock.unlock();
    YtScrollThreadStep();
    // Both the loop condition and wait_for need the mutex held again.
    lock.lock();
  }
}

RMuint32 RMkelvaroGuiNavigation::ScrollThreadPasses() const {
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  return m_scrollPasses;
}
