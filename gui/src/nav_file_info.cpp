// Facts about the selected file in the strings beside a file list (size,
// time, name), and the scroll of a name too long for its field (GUI timer 21,
// one step of 3 characters per 100 ms tick).
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/video_site_entry.h"
#include "gui_values.h"

namespace {

// Shows facts about the focused file and scrolls names that are too long. UpdateListItemInfo runs
// the OnUpdate command of each string that has one, and SetFileAttribute serves such a command by
// its id: it finds the entry and the string, formats the value, stores it and draws it. A long
// name also starts a scroll, which p_scroll_filename_running moves on and re-arms through the
// controller's timer. The video-site scroll keeps its own record under m_scrollMutex, because a
// thread may step it.
constexpr RMuint32 kAttributeTime = 300, kAttributeSize = 301, kAttributeName = 302;
constexpr RMuint32 kGoUpMessage = 43;
constexpr RMuint32 kServerEntryLimit = 4096;
constexpr std::size_t kShownName = 44;  // characters of a name shown at once
constexpr RMuint32 kScrollStep = 3;
constexpr RMuint32 kStateClose = 548, kStateStop = 550;
constexpr RMuint32 kNoPreviewEntry = 9999;

}  // namespace

// Starts at string 1, so string 0 of the page stays on the screen; UpdateListItemInfo leaves out
// the same one. No background is passed while the OSD is hidden.
RMstatus RMkelvaroGuiNavigation::RemoveListItemInfo() {
  if (!m_initialized) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  for (RMuint16 s = 1; page && s < page->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    if (page->strings[s]) gfxHideString(m_rua, m_osdVisible ? &page->background : nullptr, &page->strings[s]->part);
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::UpdateListItemInfo() {
  if (!m_initialized) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  if (!page) return RM_OK;
  const bool videoSite = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_VIDEO_SITE;
  // In video-site mode the last condition ends the loop after bitmap 0; otherwise every bitmap
  // slot of the page is redrawn.
  for (RMuint16 b = 0; b < page->nbBitmaps && b < GUI_MAX_PAGE_BITMAPS && (!videoSite || b == 0); ++b)
    DisplayBitmap(RMuint8(b));
  for (RMuint16 s = 1; s < page->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = page->strings[s];
    if (!str) continue;
    // A string with an "OnUpdate" command is left to it (a refused one hides
    // the information); only the others are redrawn.
    typeCommandInfo info;
    std::memset(&info, 0, sizeof info);
    if (GetCommandInfo(str->id, "OnUpdate", &info) == RM_OK) {
      RunObjectEvent(str->id, "OnUpdate");
    } else {
      DisplayString(RMuint8(s));
    }
  }
  return RM_OK;
}

// Tells the preview callback which entry has the focus. A local photo entry 12 is reported as (0,
// 12) and a local folder as (0, 9999). On a server, files count only under the video selection:
// entry 12 gives (1, 12) with album art and (1, 0) without, and a folder gives (1, 0).
void RMkelvaroGuiNavigation::FollowPreview(const typeIsoFile& entry, RMuint32 index, bool serverMode) {
  if (p_preview_media != 1 || !m_previewShow) return;
  const RMuint32 selection = m_owner ? m_owner->MainSelectType() : 0;
  if (entry.isDir) {
    m_previewShow(m_previewShowUser, serverMode ? 1 : 0, serverMode ? 0 : kNoPreviewEntry);
  } else if (serverMode) {
    if (selection == GUI_MAIN_SELECT_VIDEO) m_previewShow(m_previewShowUser, 1, entry.albumArtUri[0] ? index : 0);
  } else if (selection == GUI_MAIN_SELECT_VIDEO || selection == GUI_MAIN_SELECT_PHOTO) {
    m_previewShow(m_previewShowUser, 0, index);
  }
}

// commandId does two jobs: it picks the value to format and finds the string to show it in. The
// current object must be a list on the current page with built rows and a filled pool; the go-up
// row has no attributes and gives RM_ERROR.
RMstatus RMkelvaroGuiNavigation::SetFileAttribute(RMuint32 commandId) {
  if (!m_initialized) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  guiListType* list = nullptr;
  for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    if (page->lists[l] && page->lists[l]->id == m_currentObject) list = page->lists[l];
  }
  if (!list || m_isoList.numRows == 0 || !m_isoList.isDataIndex || !m_isoData.entries || m_isoData.numItems == 0)
    return RM_ERROR;
  const RMuint16 row = list->part.focusRow;
  if (row >= GUI_MAX_LIST_ITEMS || !list->items[row]) return RM_ERROR;
  const char* selected = list->items[row]->row.text;
  const bool goUp = m_isoList.hasGoUpRow && m_isoList.currentPage == 0 && row == 0;
  // The go-up row is recognised by its position on the first page or by its text.
  if (goUp || std::strcmp(selected, p_LocaleMessage(kGoUpMessage)) == 0) return RM_ERROR;
  const bool serverMode = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  // Of two entries with the same name the first listed wins.
  RMint64 entryIndex = -1;
  // Starts behind the go-up row, whose isDataIndex slot does not name an entry.
  for (RMuint32 r = m_isoList.hasGoUpRow; r < m_isoList.numRows; ++r) {
    const RMuint32 e = m_isoList.isDataIndex[r];
    if (serverMode && e > kServerEntryLimit) {
      std::printf("%s() isoitem=%d >4096\n", "SetFileAttribute", int(e));
      return RM_ERROR;
    }
    if (e < GUI_ISO_POOL_SIZE && std::strcmp(m_isoData.entries[e].name, selected) == 0) {
      entryIndex = e;
      break;
    }
  }
  if (entryIndex < 0) return RM_ERROR;
  RMint32 stringIndex = -1;
  // Takes the first string whose OnUpdate command resolves to commandId. A page without one is
  // accepted in server mode and an error otherwise.
  for (RMuint16 s = 0; s < page->nbStrings && s < GUI_MAX_STRINGS && stringIndex < 0; ++s) {
    guiStringType* str = page->strings[s];
    const guiEventType* e = str ? FindEvent(str->events, str->nbEvents, "OnUpdate", false) : nullptr;
    RMuint32 id = 0;
    if (e && GetCommandByName(e->command, &id) == RM_OK && id == commandId) stringIndex = s;
  }
  if (stringIndex < 0) return serverMode ? RM_OK : RM_ERROR;
  const typeIsoFile& entry = m_isoData.entries[entryIndex];
  char text[GUI_ISO_TEXT];
  switch (commandId) {
    case kAttributeSize:
      if (entry.isDir) {
        std::snprintf(text, sizeof text, "N/A");
      } else if (serverMode) {
        // A server entry of size 0 is shown as N/A and not as 0 B; a duration of 0 is treated the
        // same way below.
        if (entry.size == 0) {
          std::snprintf(text, sizeof text, "N/A");
        } else {
          p_size2str(RMint64(entry.size), text, sizeof text, "B");
        }
      } else {
        GetFileSize(RMuint32(entryIndex), text, sizeof text);
      }
      // The preview is tied to the size command: asking for the time or the name does not move it.
      FollowPreview(entry, RMuint32(entryIndex), serverMode);
      break;
    case kAttributeTime:
      if (serverMode) {
        if (entry.isDir || entry.duration == 0) {
          std::snprintf(text, sizeof text, "N/A");
        } else {
          p_sec2str(entry.duration, text, sizeof text);
        }
      } else if (GetFileTimestamp(RMuint32(entryIndex), text, sizeof text) != RM_OK) {
        std::snprintf(text, sizeof text, "N/A");
      }
      break;
    case kAttributeName: {
      // Called for short names too, because it first ends the scroll of the file that had the
      // focus before.
      p_set_scroll_filename(m_currentPage, RMuint8(stringIndex), selected, row);
      const std::size_t n = gui::Utf8CutLength(selected, kShownName);
      std::memcpy(text, selected, n);
      text[n] = '\0';
      break;
    }
    default:
      return RM_ERROR;
  }
  // The string keeps the text, so that a redraw (a popup or slider closing
  // over it) shows the file's value rather than the label.
  if (m_parser) m_parser->SetStringText(page->strings[stringIndex], text);
  return ReplaceString(RMuint8(stringIndex), text);
}

// Clears the record and stops the timer together. The empty text left behind is what the scroll
// step reads as "nothing to scroll".
void RMkelvaroGuiNavigation::p_reset_scroll_data() {
  std::memset(&m_scroll, 0, sizeof m_scroll);
  if (m_owner) m_owner->KillTimer(TIMER_SCROLL_LIST, 0);
}

void RMkelvaroGuiNavigation::p_set_scroll_filename(RMuint32 pageIndex, RMuint8 stringIndex, const char* text,
                                                   RMint32 row) {
  p_reset_scroll_data();
  // The limit is compared with strlen, so it counts bytes here, while the video-site scroll counts
  // UTF-8 characters.
  if (!text || std::strlen(text) <= kShownName) return;  // fits: no scroll
  const std::size_t kept = gui::Utf8CutLength(text, sizeof m_scroll.text - 1);  // at most 255
  std::memcpy(m_scroll.text, text, kept);
  m_scroll.text[kept] = '\0';
  // Measured on the stored copy, not on the argument, so the offset wraps at the end of what was
  // kept.
  m_scroll.length = RMuint32(std::strlen(m_scroll.text));
  m_scroll.page = pageIndex;
  m_scroll.string = stringIndex;
  m_scroll.row = RMuint32(row);
  m_scroll.offset = 0;
  if (m_owner) m_owner->SetTimer(TIMER_SCROLL_LIST, 1);
}

void RMkelvaroGuiNavigation::p_scroll_filename_running() {
  const RMuint32 state = m_owner ? m_owner->PlayerState() : kStateClose;
  guiOsdPageType* page = CurrentPage();
  guiListType* list = page && page->nbLists > 0 ? page->lists[0] : nullptr;
  // The scroll ends by itself when its ground is gone: main page, another page, another focused
  // row, a player neither closed nor stopped, or an empty record. Only the page's first list is
  // watched.
  if (m_currentPage == m_fixedPages[FIXED_MAIN_PAGE] || (state != kStateClose && state != kStateStop) ||
      m_currentPage != m_scroll.page || !list || list->part.focusRow != m_scroll.row || m_scroll.text[0] == '\0') {
    p_reset_scroll_data();
    return;
  }
  // A name of 60 bytes is shown from offsets 0, 3, 6 and so on to 57; the next step reaches 60 and
  // starts again at 0, after 20 steps.
  m_scroll.offset += kScrollStep;
  if (m_scroll.offset >= m_scroll.length) m_scroll.offset = 0;
  char shown[kShownName + 1];
  std::snprintf(shown, sizeof shown, "%s", m_scroll.text + m_scroll.offset);
  ReplaceString(m_scroll.string, shown);
  // Each step asks for the next tick itself, so the early return above is enough to end the
  // scroll.
  if (m_owner) m_owner->SetTimer(TIMER_SCROLL_LIST, 1);
}

// ---- the video-site list's name scroll ------------------------------------
// The title-scroll thread may step it beside the main thread: the record is
// kept under the scroll mutex.

namespace {

constexpr std::size_t kYtShownName = 50;  // characters of a video-site name shown at once

}  // namespace

// Takes m_scrollMutex, which is not recursive, so it must not be called with that mutex held. The
// cleared record also has running set to false.
void RMkelvaroGuiNavigation::p_yt_reset_scroll_data() {
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  std::memset(&m_ytScroll, 0, sizeof m_ytScroll);
}

void RMkelvaroGuiNavigation::p_yt_set_scroll_filename(RMuint32 pageIndex, RMuint8 stringIndex, const char* text,
                                                      RMint32 row) {
  // Comes before the lock below because it takes the same mutex itself.
  p_yt_reset_scroll_data();
  if (!text || yt::Utf8Chars(text) <= kYtShownName) return;  // fits: no scroll
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  // The storage limit is in bytes but length and offset are in characters: 60 characters of three
  // bytes each take 180 bytes and give a length of 60.
  const std::size_t kept = gui::Utf8CutLength(text, sizeof m_ytScroll.text - 1);
  std::memcpy(m_ytScroll.text, text, kept);
  m_ytScroll.text[kept] = '\0';
  m_ytScroll.length = RMuint32(yt::Utf8Chars(m_ytScroll.text));  // in characters
  m_ytScroll.page = pageIndex;
  m_ytScroll.string = stringIndex;
  m_ytScroll.row = RMuint32(row);
  m_ytScroll.offset = 0;
  m_ytScroll.running = true;
}

bool RMkelvaroGuiNavigation::YtScrollRunning() const {
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  return m_ytScroll.running;
}

RMuint32 RMkelvaroGuiNavigation::YtScrollOffset() const {
  std::lock_guard<std::mutex> lock(m_scrollMutex);
  return m_ytScroll.offset;
}

// Lock order: the display mutex, then the scroll mutex.
void RMkelvaroGuiNavigation::p_yt_scroll_filename_running() {
  // The controller is asked before either mutex is taken, so no controller call is made under the
  // display lock.
  const RMuint32 state = m_owner ? m_owner->PlayerState() : kStateClose;
  std::lock_guard<std::recursive_mutex> display(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  guiListType* list = page && page->nbLists > 0 ? page->lists[0] : nullptr;
  // Sized in bytes for a slice of 50 characters, each of which may take several bytes.
  char shown[GUI_ISO_TEXT];
  RMuint8 string = 0;
  {
    // Held only while the record is stepped. The slice and the string index are copied out, so
    // ReplaceString runs without this mutex and a reset may come in between.
    std::lock_guard<std::mutex> lock(m_scrollMutex);
    const bool stop = m_currentPage == m_fixedPages[FIXED_MAIN_PAGE] || (state != kStateClose && state != kStateStop) ||
                      m_currentPage != m_ytScroll.page || !list || list->part.focusRow != m_ytScroll.row ||
                      m_ytScroll.text[0] == '\0';
    if (stop) {
      // Cleared in place: p_yt_reset_scroll_data would lock m_scrollMutex a second time and block
      // forever.
      std::memset(&m_ytScroll, 0, sizeof m_ytScroll);
      return;
    }
    m_ytScroll.offset += kScrollStep;
    if (m_ytScroll.offset >= m_ytScroll.length) m_ytScroll.offset = 0;
    yt::Utf8Slice(m_ytScroll.text, m_ytScroll.offset, kYtShownName, shown, sizeof shown);
    string = m_ytScroll.string;
  }
  ReplaceString(string, shown);
}

// The scroll thread's step: none while a popup has the focus or the screen
// saver is up (the scroll ends then).
void RMkelvaroGuiNavigation::YtScrollThreadStep() {
  bool blocked = false;
  {
    // Released before the step below, which asks the controller for its state before it locks the
    // display again.
    std::lock_guard<std::recursive_mutex> display(m_displayMutex);
    blocked = FocusedPopup() != nullptr || m_currentPage == m_fixedPages[FIXED_SCREEN_SAVER_PAGE];
  }
  if (!blocked) {
    p_yt_scroll_filename_running();
  } else if (YtScrollRunning()) {
    p_yt_reset_scroll_data();
  }
}
