// Object ids: classifying an id by its band, finding records and ids by name.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "gui/gui_navigation.h"

// Sorts object ids into bands and converts between ids, names, table positions and records for the
// navigation class. GuiIdBand gives 0 for a page, whose id is simply its index, and otherwise the
// id's highest set bit, and GetObjectIndex uses that band to choose which table to search. For
// lists and buttons the choice also depends on m_currentObject: with a popup focused the popups
// are searched, otherwise the current page. The typed getters go through CopyOutRecord, which
// checks the band, asks GetObjectIndex for the position and copies the record out. Name lookups
// walk the same tables and answer with the first match's id.
RMuint32 GuiIdBand(RMuint32 id) {
  if (id < GUI_MAX_PAGES) return 0;
  // The id is shifted down until nothing is left, and band doubles each time a bit remains. An id
  // of 300 allows eight doublings and gives 256.
  RMuint32 band = 1;
  while (id >>= 1) band <<= 1;
  return band;
}

namespace {

// Ignores case. A null on either side is never a match, not even against another null, so unnamed
// records cannot be found by name.
bool SameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

RMuint32 BandOf(RMuint32 id) { return GuiIdBand(id); }

// Stops at the smaller of count and capacity, so a count larger than the array cannot run past its
// end. Null slots are skipped, and *index is written only on a match.
template <class T>
bool IndexById(T* const* table, RMuint16 count, unsigned capacity, RMuint32 id, RMuint16* index) {
  for (RMuint16 i = 0; i < count && i < capacity; ++i) {
    if (table[i] && table[i]->id == id) {
      *index = i;
      return true;
    }
  }
  return false;
}

// Name counterpart of IndexById with the same bounds. *id stays untouched on a miss, which
// p_get_PUPOP_id depends on for its default answer.
template <class T>
bool IdByName(T* const* table, RMuint16 count, unsigned capacity, const char* name, RMuint32* id) {
  for (RMuint16 i = 0; i < count && i < capacity; ++i) {
    if (table[i] && SameName(table[i]->name, name)) {
      *id = table[i]->id;
      return true;
    }
  }
  return false;
}

}  // namespace

// Gives a popup only while m_currentObject is itself a popup id; the element focused inside that
// popup is kept apart, in m_popupObject. An id that is missing from m_Popups gives null as well.
guiPopupType* RMkelvaroGuiNavigation::FocusedPopup() {
  if (BandOf(m_currentObject) != GUI_ID_POPUP) return nullptr;
  const RMint32 i = PopupIndexById(m_currentObject);
  return i < 0 ? nullptr : m_Popups[i];
}

// Widens the index to a signed value so that -1 can stand for "not found" without colliding with
// position 0.
RMint32 RMkelvaroGuiNavigation::PopupIndexById(RMuint32 id) {
  RMuint16 index = 0;
  return IndexById(m_Popups, m_nbPopups, GUI_MAX_POPUPS, id, &index) ? RMint32(index) : -1;
}

// The result is a position in whichever table the band and the focus select, so it means nothing
// without knowing both. An id that exists but belongs to a page or popup not being searched is
// reported as RM_ERROR.
RMstatus RMkelvaroGuiNavigation::GetObjectIndex(RMuint32 id, RMuint16* index) {
  if (!index) return RM_ERROR;
  const bool popupFocused = BandOf(m_currentObject) == GUI_ID_POPUP;
  guiPopupType* popup = FocusedPopup();
  guiOsdPageType* page = CurrentPage();
  switch (BandOf(id)) {
    case 0:
      // A page id is already its index, so a range check replaces the search.
      if (id >= m_nbOsdPages) return RM_ERROR;
      *index = RMuint16(id);
      return RM_OK;
    case GUI_ID_SLIDER:
      return IndexById(m_sliders, m_nbSliders, GUI_MAX_SLIDERS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_MENU:
      return page && IndexById(page->menus, page->nbMenus, GUI_MAX_MENUS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_TEXT_TABLE:
      return IndexById(m_textTables, m_nbTextTables, GUI_MAX_TEXT_TABLES, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_LIST:
      if (popupFocused) {
        return popup && IndexById(popup->lists, popup->nbLists, GUI_MAX_LISTS, id, index) ? RM_OK : RM_ERROR;
      }
      return page && IndexById(page->lists, page->nbLists, GUI_MAX_LISTS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_STRING:
      // Strings are looked up only in the focused popup. Without one, popup is null and the lookup
      // fails.
      return popup && IndexById(popup->strings, popup->nbStrings, GUI_MAX_STRINGS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_POPUP:
      return IndexById(m_Popups, m_nbPopups, GUI_MAX_POPUPS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_BUTTON:
      if (popupFocused) {
        // Every popup is searched here, not just the focused one. The index is a position within
        // the popup that matched, and the caller is not told which popup that was.
        for (RMuint16 p = 0; p < m_nbPopups && p < GUI_MAX_POPUPS; ++p) {
          guiPopupType* pp = m_Popups[p];
          if (pp && IndexById(pp->buttons, pp->nbButtons, GUI_MAX_BUTTONS, id, index)) return RM_OK;
        }
        return RM_ERROR;
      }
      return page && IndexById(page->buttons, page->nbButtons, GUI_MAX_BUTTONS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_BITMAP:
      return IndexById(m_eventBitmaps, m_nbEventBitmaps, GUI_MAX_EVENT_BITMAPS, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_MEDIA:
      return IndexById(m_medias, m_nbMedias, GUI_MAX_MEDIA, id, index) ? RM_OK : RM_ERROR;
    case GUI_ID_CHAPTER:
      // Chapters are stored per media, so each media's table is tried in turn, and the index
      // counts within the media that holds the chapter.
      for (RMuint16 m = 0; m < m_nbMedias && m < GUI_MAX_MEDIA; ++m) {
        guiMediaType* media = m_medias[m];
        if (media && IndexById(media->chapters, media->nbChapters, GUI_MAX_CHAPTERS, id, index)) return RM_OK;
      }
      return RM_ERROR;
    // Bands without a case of their own, GUI_ID_MENU_BUTTON among them, end up here.
    default:
      return RM_ERROR;
  }
}

// The search order settles which object wins when names repeat: pages, then the current page's
// menus and buttons, then popups with their contents, then page lists, text tables, and medias
// with their chapters. Menus, buttons and lists of pages other than the current one are not
// searched.
RMstatus RMkelvaroGuiNavigation::GetObjectIdByName(const char* name, RMuint32* id) {
  if (!m_initialized || !name || !id) return RM_ERROR;
  for (RMuint16 i = 0; i < m_nbOsdPages && i < GUI_MAX_PAGES; ++i) {
    if (m_osdPages[i] && SameName(m_osdPages[i]->name, name)) {
      *id = i;
      return RM_OK;
    }
  }
  guiOsdPageType* page = CurrentPage();
  if (page) {
    if (IdByName(page->menus, page->nbMenus, GUI_MAX_MENUS, name, id)) return RM_OK;
    if (IdByName(page->buttons, page->nbButtons, GUI_MAX_BUTTONS, name, id)) return RM_OK;
    // Menu buttons sit two levels down, under the items of each menu, so they need their own walk
    // after the page's direct buttons.
    for (RMuint16 m = 0; m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
      guiMenuType* menu = page->menus[m];
      for (RMuint16 it = 0; menu && it < menu->nbItems && it < GUI_MAX_MENU_ITEMS; ++it) {
        guiMenuItemType* item = menu->items[it];
        if (item && IdByName(item->buttons, item->nbButtons, GUI_MAX_BUTTONS, name, id)) return RM_OK;
      }
    }
  }
  // All popups are searched, focused or not, and each popup's own name is tried before its
  // contents. Popup lists are not covered here; GetObjectIdByNameWithinPopup finds those.
  for (RMuint16 p = 0; p < m_nbPopups && p < GUI_MAX_POPUPS; ++p) {
    guiPopupType* popup = m_Popups[p];
    if (!popup) continue;
    if (SameName(popup->name, name)) {
      *id = popup->id;
      return RM_OK;
    }
    if (IdByName(popup->buttons, popup->nbButtons, GUI_MAX_BUTTONS, name, id)) return RM_OK;
    if (IdByName(popup->strings, popup->nbStrings, GUI_MAX_STRINGS, name, id)) return RM_OK;
  }
  // Page lists come after the popups, so a popup button or string with the same name is found
  // first.
  if (page && IdByName(page->lists, page->nbLists, GUI_MAX_LISTS, name, id)) return RM_OK;
  if (IdByName(m_textTables, m_nbTextTables, GUI_MAX_TEXT_TABLES, name, id)) return RM_OK;
  for (RMuint16 m = 0; m < m_nbMedias && m < GUI_MAX_MEDIA; ++m) {
    guiMediaType* media = m_medias[m];
    if (!media) continue;
    if (SameName(media->name, name)) {
      *id = media->id;
      return RM_OK;
    }
    if (IdByName(media->chapters, media->nbChapters, GUI_MAX_CHAPTERS, name, id)) return RM_OK;
  }
  return RM_ERROR;
}

// Fails unless a popup has the focus. Strings are tried first, then buttons, then lists, so a
// string hides a button of the same name.
RMstatus RMkelvaroGuiNavigation::GetObjectIdByNameWithinPopup(const char* name, RMuint32* id) {
  guiPopupType* popup = FocusedPopup();
  if (!m_initialized || !popup || !name || !id) return RM_ERROR;
  if (IdByName(popup->strings, popup->nbStrings, GUI_MAX_STRINGS, name, id)) return RM_OK;
  if (IdByName(popup->buttons, popup->nbButtons, GUI_MAX_BUTTONS, name, id)) return RM_OK;
  return IdByName(popup->lists, popup->nbLists, GUI_MAX_LISTS, name, id) ? RM_OK : RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetPageIdByName(const char* name, RMuint32* index) {
  if (!m_initialized || !name || !index) return RM_ERROR;
  for (RMuint16 i = 0; i < m_nbOsdPages && i < GUI_MAX_PAGES; ++i) {
    if (m_osdPages[i] && SameName(m_osdPages[i]->name, name)) {
      *index = i;
      return RM_OK;
    }
  }
  return RM_ERROR;
}

// Has no failure status: a null name and an unknown name both give the default, because IdByName
// writes id only on a match.
RMuint32 RMkelvaroGuiNavigation::p_get_PUPOP_id(const char* name) {
  RMuint32 id = 129;  // kept: the answer for a name no popup bears
  if (name) IdByName(m_Popups, m_nbPopups, GUI_MAX_POPUPS, name, &id);
  std::printf("ShowObject_PUPOP (%s) %d\n", name ? name : "(null)", int(id));
  return id;
}

template <class T>
RMstatus RMkelvaroGuiNavigation::CopyOutRecord(RMuint32 id, RMuint32 band, T* const* table, T* out) {
  RMuint16 i = 0;
  // GetObjectIndex accepts ids of any band and would return a position in a different table.
  // Without this test, table[i] could pick an unrelated record.
  if (GuiIdBand(id) != band) return RM_ERROR;
  // For the bands used by the getters below, success comes from IndexById, which matches only
  // non-null slots, so table[i] can be dereferenced.
  const RMstatus status = GetObjectIndex(id, &i);
  if (status != RM_OK) return status;
  if (!out) return RM_ERROR;
  *out = *table[i];
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetPopup(RMuint32 popupId, guiPopupType* out) {
  return CopyOutRecord(popupId, GUI_ID_POPUP, m_Popups, out);
}

RMstatus RMkelvaroGuiNavigation::GetSlider(RMuint32 sliderId, guiSliderType* out) {
  return CopyOutRecord(sliderId, GUI_ID_SLIDER, m_sliders, out);
}

RMstatus RMkelvaroGuiNavigation::GetTextTable(RMuint32 tableId, guiTextTableType* out) {
  return CopyOutRecord(tableId, GUI_ID_TEXT_TABLE, m_textTables, out);
}

RMstatus RMkelvaroGuiNavigation::GetMedia(RMuint32 mediaId, guiMediaType* out) {
  return CopyOutRecord(mediaId, GUI_ID_MEDIA, m_medias, out);
}

// Takes a page index rather than a list id, and returns that page's first list whatever has the
// focus.
RMstatus RMkelvaroGuiNavigation::GetList(RMuint32 pageIndex, guiListType* out) {
  if (pageIndex >= m_nbOsdPages || !m_osdPages[pageIndex] || m_osdPages[pageIndex]->nbLists == 0 || !out)
    return RM_ERROR;
  *out = *m_osdPages[pageIndex]->lists[0];
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::GetMediaFiles(guiMediaType** table, RMuint16* count) {
  if (table && count && m_nbMedias > 0) {
    // The whole array is copied, not just m_nbMedias entries, so the caller's table must be as
    // large as m_medias. With no medias nothing is written and RM_OK is still returned, so the
    // caller should set *count beforehand.
    std::memcpy(table, m_medias, sizeof m_medias);
    *count = m_nbMedias;
  }
  return RM_OK;
}

// One drawn flag serves all pages; the index is only range-checked.
RMuint8 RMkelvaroGuiNavigation::CanUpdatePage(RMuint32 pageIndex) {
  return pageIndex < m_nbOsdPages ? m_pageDrawn : 0;
}

RMstatus RMkelvaroGuiNavigation::p_SetPopupButton(RMuint32 popupIndex, RMuint32 buttonIndex, RMGuiObjectState state) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || buttonIndex >= popup->nbButtons || buttonIndex >= GUI_MAX_BUTTONS || !popup->buttons[buttonIndex])
    return RM_ERROR;
  // Only the stored state changes; nothing is redrawn here.
  popup->buttons[buttonIndex]->part.state = state;
  return RM_OK;
}

// Ignores its argument and works from m_currentObject. Buttons go back to GUI_STATE_NORMAL, while
// strings, menus and lists have their focused flag cleared.
RMstatus RMkelvaroGuiNavigation::SetCurrentObjectDeSelectedAttribute(RMuint32) {
  if (BandOf(m_currentObject) == GUI_ID_POPUP) {
    guiPopupType* popup = FocusedPopup();
    if (!popup) return RM_ERROR;
    // With a popup focused, m_currentObject names the popup itself, so the element to reset is
    // matched against m_popupObject.
    for (RMuint16 i = 0; i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
      if (popup->strings[i] && popup->strings[i]->id == m_popupObject) popup->strings[i]->part.focused = 0;
    }
    for (RMuint16 i = 0; i < popup->nbButtons && i < GUI_MAX_BUTTONS; ++i) {
      if (popup->buttons[i] && popup->buttons[i]->id == m_popupObject) popup->buttons[i]->part.state = GUI_STATE_NORMAL;
    }
  } else if (guiOsdPageType* page = CurrentPage()) {
    // The band is tested in the loop conditions below, so only the tables that can hold the
    // focused object are scanned.
    const RMuint32 band = BandOf(m_currentObject);
    for (RMuint16 m = 0; m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
      guiMenuType* menu = page->menus[m];
      if (!menu) continue;
      if (band == GUI_ID_MENU && menu->id == m_currentObject) menu->part.focused = 0;
      for (RMuint16 it = 0; band == GUI_ID_MENU_BUTTON && it < menu->nbItems && it < GUI_MAX_MENU_ITEMS; ++it) {
        guiMenuItemType* item = menu->items[it];
        for (RMuint16 b = 0; item && b < item->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
          if (item->buttons[b] && item->buttons[b]->id == m_currentObject) item->buttons[b]->part.state = GUI_STATE_NORMAL;
        }
      }
    }
    for (RMuint16 l = 0; band == GUI_ID_LIST && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
      if (page->lists[l] && page->lists[l]->id == m_currentObject) page->lists[l]->part.focused = 0;
    }
    for (RMuint16 b = 0; band == GUI_ID_BUTTON && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      if (page->buttons[b] && page->buttons[b]->id == m_currentObject) page->buttons[b]->part.state = GUI_STATE_NORMAL;
    }
  }
  // After this the focus has band 0, so FocusedPopup returns null. The early error return above
  // leaves the focus as it was.
  m_currentObject = 0;
  return RM_OK;
}

// Edges are inclusive, so touching rectangles intersect: ax2 = 10 meets bx1 = 10 but not bx1 = 11.
// Each rectangle must have its first corner at or before its second.
bool RMkelvaroGuiNavigation::CheckRectsIntersect(RMuint16 ax1, RMuint16 ay1, RMuint16 ax2, RMuint16 ay2,
                                                 RMuint16 bx1, RMuint16 by1, RMuint16 bx2, RMuint16 by2) {
  return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

// Hands out the record's own string, not a copy, so the caller must not free it.
char* RMkelvaroGuiNavigation::GetIconSource(RMuint32 iconId) {
  for (RMuint16 i = 0; i < m_nbIcons && i < GUI_MAX_ICONS; ++i) {
    if (m_icons[i] && m_icons[i]->id == iconId) return m_icons[i]->file;
  }
  return nullptr;
}

char* RMkelvaroGuiNavigation::GetIsoIconType(RMuint32 fileType) {
  constexpr RMuint32 kFolder = 4, kFolderIcon = 1003;
  return fileType == kFolder ? GetIconSource(kFolderIcon) : nullptr;
}

const char* RMkelvaroGuiNavigation::p_yt_get_feed_path(RMuint32 n) {
  return n < yt::kFeedCount ? yt::kFeedFolders[n] : nullptr;
}
