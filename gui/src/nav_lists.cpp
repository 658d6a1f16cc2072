// String lists of pages and popups: drawing and hiding, moving the selection
// by item, by page and by percentage, replacing a page's list and reading the
// selected item. File lists are drawn by nav_file_list.cpp; the paging
// operations serve both kinds.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {

// Rounds up: 23 items at 10 per page make 3 pages. No items, or a page size of zero, make 0 pages.
RMuint16 PagesFor(RMuint32 count, RMuint32 perPage) {
  return perPage ? RMuint16(count / perPage + (count % perPage ? 1 : 0)) : 0;
}

}  // namespace

// Also gives the page size of string lists; DrawStringListRows calls it on each draw. The lock
// covers just the query.
RMuint32 RMkelvaroGuiNavigation::FileListPerPage(guiListType* list) {
  RMuint32 perPage;
  {
    DisplayLock lock(m_displayMutex);
    perPage = gfxGetListItemsPerPage(m_rua, &list->part);
  }
  // The row array and the list's items hold 64 rows.
  return perPage > GUI_MAX_LIST_ITEMS ? RMuint32(GUI_MAX_LIST_ITEMS) : perPage;
}

// The index is the list's slot on the page. File lists go to their own drawing, and other types
// are drawn as string lists.
RMstatus RMkelvaroGuiNavigation::DisplayList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused) {
  guiListType* list = PageList(index);
  if (!list) return RM_ERROR;
  if (GuiIdBand(m_currentObject) == GUI_ID_POPUP && m_owner) m_owner->ShowPopup(m_currentObject, 0);
  if (list->type == GUI_LIST_FILE) return DisplayFileList(index, redrawAll, focused);
  return DisplayStringList(index, redrawAll, focused);
}

// Draws the visible rows of a page or popup list from its paging state. Stale state
// (a shorter list after UpdateList, a far row) is brought inside the list
// before the window is computed.
RMstatus RMkelvaroGuiNavigation::DrawStringListRows(guiListType* list, GuiListPaging* state,
                                                    const tagRMListObject* part, const RMgfxContainer* container,
                                                    bool popup, RMuint8 redrawAll, RMuint8 focused, bool hide) {
  const RMuint32 count = list->nbItems < GUI_MAX_LIST_ITEMS ? list->nbItems : RMuint32(GUI_MAX_LIST_ITEMS);
  const RMuint32 perPage = FileListPerPage(list);
  // Zero rows must stop here: perPage - 1 below would wrap, and there would be no page to compute.
  if (perPage == 0) return RM_ERROR;
  // The paging state is refreshed on each draw. The paging methods rely on these counts, so they
  // work with the values of the last draw.
  state->itemCount = count;
  state->perPage = RMuint8(perPage);
  state->pageCount = PagesFor(count, perPage);
  // With 9 items left, a stale selection of 14 becomes 8; an empty list gives 0. This has to come
  // before the focus row is limited by the selection.
  if (state->selection >= count) state->selection = count ? count - 1 : 0;
  if (list->part.focusRow >= perPage) list->part.focusRow = RMuint16(perPage - 1);
  // Keeps the unsigned subtraction for start from wrapping: selection 2 with focus row 5 becomes
  // row 2, and the window starts at item 0.
  if (list->part.focusRow > state->selection) list->part.focusRow = RMuint16(state->selection);
  if (state->pageCount == 0 || state->currentPage >= state->pageCount) state->currentPage = 0;
  // Selection 14 on row 4 becomes selection 10 on row 0. The window still starts at item 10, but
  // the change is stored, so a later focused draw continues from item 10.
  if (!focused) {
    // Unfocused, the selection moves to the top of its window.
    state->selection -= list->part.focusRow;
    list->part.focusRow = 0;
  }
  // The window follows the selection and focus row, not currentPage. With 23 items and 10 per
  // page, selection 14 on row 4 shows items 10 to 19; selection 20 on row 0 shows the last 3.
  const RMuint32 start = state->selection - list->part.focusRow;
  const RMuint32 rows = count > start ? (count - start < perPage ? count - start : perPage) : 0;
  list->part.previousRow = list->part.previousRow < rows ? list->part.previousRow : 0;

  tagRMListItemRow buffer[GUI_MAX_LIST_ITEMS];
  tagRMListItemRow* table[GUI_MAX_LIST_ITEMS];
  // Only the rows in use are cleared. FileListPerPage caps perPage at GUI_MAX_LIST_ITEMS, so rows
  // fits both arrays.
  std::memset(buffer, 0, sizeof(tagRMListItemRow) * rows);
  for (RMuint32 r = 0; r < rows; ++r) {
    // Set before the null test, so an empty item slot still has a valid, blank row in the table.
    table[r] = &buffer[r];
    const guiListItemType* item = list->items[start + r];
    if (!item) continue;
    std::memcpy(buffer[r].text, item->row.text, sizeof buffer[r].text);
    // The copy fills the whole buffer, so the last byte is forced to a terminator in case the
    // item's text has none within that width.
    buffer[r].text[sizeof buffer[r].text - 1] = '\0';
    if (item->row.icon[0]) {
      std::memcpy(buffer[r].icon, item->row.icon, sizeof buffer[r].icon);
      buffer[r].icon[sizeof buffer[r].icon - 1] = '\0';
    }
    buffer[r].state = item->row.state;
  }
  // The stepping and paging methods refuse a list with rowsShown 0, so an empty or undrawn list
  // does not move.
  list->rowsShown = RMuint16(rows);
  list->part.focused = focused;
  list->part.shown = redrawAll;
  list->part.visible = 1;
  if (!popup && list->part.scrollIndicator) {
    // With 23 items and 10 per page, start 0 gives FIRST, start 10 gives MIDDLE since 20 < 23, and
    // start 20 gives LAST. A list of one page gives NONE.
    list->part.scrollState = start == 0 ? (state->pageCount < 2 ? GFX_SCROLL_NONE : GFX_SCROLL_FIRST)
                             : start + rows < count ? GFX_SCROLL_MIDDLE
                                                    : GFX_SCROLL_LAST;
  }
  // Taken only once the rows are ready, so the display is not blocked while they are built.
  DisplayLock lock(m_displayMutex);
  if (hide) return gfxHideList(m_rua, container, &list->part);
  if (popup) return gfxDrawPopupList(m_rua, container, part, table, RMuint8(rows), 0);
  return gfxDrawList(m_rua, container, part, table, RMuint8(rows), 0);
}

RMstatus RMkelvaroGuiNavigation::DisplayStringList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused) {
  guiListType* list = PageList(index);
  if (!list) return RM_ERROR;
  // Page lists use m_stringList and popup lists m_popupList, so moving inside a popup leaves the
  // page's selection alone.
  return DrawStringListRows(list, &m_stringList, &list->part, &CurrentPage()->background, false, redrawAll, focused,
                            false);
}

// Goes through the same row computation as drawing, so hiding without focus also moves the
// selection to the top of its window.
RMstatus RMkelvaroGuiNavigation::HideList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused) {
  guiListType* list = PageList(index);
  if (!list) return RM_ERROR;
  return DrawStringListRows(list, &m_stringList, &list->part, &CurrentPage()->background, false, redrawAll, focused,
                            true);
}

RMstatus RMkelvaroGuiNavigation::HideObject(RMuint32 id) {
  RMuint16 index = 0;
  if (!m_initialized) return RM_ERROR;
  const RMstatus found = GetObjectIndex(id, &index);
  // Only lists are hidden, and not while a popup is the current object. The result reports whether
  // the id was found, not whether anything was hidden.
  if (found == RM_OK && GuiIdBand(id) == GUI_ID_LIST && GuiIdBand(m_currentObject) != GUI_ID_POPUP)
    HideList(RMuint8(index), 1, id == m_currentObject ? 1 : 0);
  return found;
}

RMstatus RMkelvaroGuiNavigation::DisplayPopupList(RMuint8 popupIndex, RMuint8 listIndex, RMuint8 redrawAll,
                                                  RMuint8 focused) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || listIndex >= popup->nbLists || listIndex >= GUI_MAX_LISTS || !popup->lists[listIndex]) return RM_ERROR;
  // This entry point accepts static lists only; DisplayPopupStringList makes the same slot checks
  // but does not look at the type.
  if (popup->lists[listIndex]->type != GUI_LIST_STATIC) return RM_ERROR;
  return DisplayPopupStringList(popupIndex, listIndex, redrawAll, focused);
}

RMstatus RMkelvaroGuiNavigation::DisplayPopupStringList(RMuint8 popupIndex, RMuint8 listIndex, RMuint8 redrawAll,
                                                        RMuint8 focused) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || listIndex >= popup->nbLists || listIndex >= GUI_MAX_LISTS || !popup->lists[listIndex]) return RM_ERROR;
  guiListType* list = popup->lists[listIndex];
  return DrawStringListRows(list, &m_popupList, &list->part, &popup->background, true, redrawAll, focused, false);
}

// One step over enabled items of a string list; file lists page by rows in
// SelectNextListItem.
RMstatus RMkelvaroGuiNavigation::StepStringList(guiListType* list, GuiListPaging* state,
                                                RMGuiObjectSelectDirection direction, RMuint8* redrawAll) {
  const RMint32 count = list->nbItems < GUI_MAX_LIST_ITEMS ? RMint32(list->nbItems) : RMint32(GUI_MAX_LIST_ITEMS);
  const RMint32 sel = RMint32(state->selection);
  const RMint32 step = direction == GUI_DIR_DOWN ? 1 : -1;
  RMint32 target = -1;
  // Looks past disabled and empty items: from selection 3 with item 4 disabled, the target is 5
  // and passed becomes 2.
  for (RMint32 i = sel + step; i >= 0 && i < count; i += step) {
    if (list->items[i] && list->items[i]->row.state == GUI_STATE_NORMAL) {
      target = i;
      break;
    }
  }
  if (target < 0) return RM_ERROR;  // no wrap, and disabled items are never landed on
  const RMint32 passed = target > sel ? target - sel : sel - target;
  const RMint32 row = list->part.focusRow;
  // At least 0, because both callers refuse a list with no rows shown.
  const RMint32 lastDrawn = RMint32(list->rowsShown) - 1;
  state->selection = RMuint32(target);
  *redrawAll = 0;
  // Down from the last drawn row: selection 9 on row 9 becomes selection 10 on row 9, so the next
  // draw starts at item 1.
  if (step > 0 && row >= lastDrawn) {
    list->part.previousRow = 0;  // the window scrolls, the row stays
    *redrawAll = 1;
  } else if ((step > 0 && row + passed > lastDrawn) || (step < 0 && (row == 0 || row - passed < 0))) {
    // Reached going up from row 0, or when skipped items carry the target out of the window. From
    // row 8 of 0 to 9, passing 3 items gives 11, so the target is drawn on row 0.
    list->part.focusRow = 0;  // the window restarts at the new item
    list->part.previousRow = 0;
    *redrawAll = 1;
  } else {
    // The target is already on screen, so the old and new rows are noted and no full redraw is
    // asked for.
    list->part.previousRow = RMuint16(row);
    list->part.focusRow = RMuint16(row + step * passed);
  }
  // Kept in step with the selection so that paging continues from here, even when the scrolled
  // window straddles two pages.
  if (state->perPage) state->currentPage = RMuint16(state->selection / state->perPage);
  return RM_OK;
}

// File lists move row by row and wrap around at both ends. String lists go through StepStringList,
// which stops at the ends and skips disabled items.
RMstatus RMkelvaroGuiNavigation::SelectNextListItem(RMuint8 index, RMGuiObjectSelectDirection direction) {
  guiListType* list = PageList(index);
  if (!list || list->rowsShown == 0 || (direction != GUI_DIR_UP && direction != GUI_DIR_DOWN)) return RM_ERROR;
  RMuint8 redrawAll = 0;
  if (list->type == GUI_LIST_FILE) {
    typeIsoListData& s = m_isoList;
    const RMuint16 row = list->part.focusRow;
    const RMuint16 lastPage = s.pageCount ? RMuint16(s.pageCount - 1) : 0;
    // Down from the last row opens the next page at its top row; on the last page it returns to
    // page 0.
    if (direction == GUI_DIR_DOWN && row + 1 >= list->rowsShown) {
      s.currentPage = s.currentPage >= lastPage ? 0 : RMuint16(s.currentPage + 1);
      list->part.focusRow = 0;
      list->part.previousRow = 0;
      redrawAll = 1;
    } else if (direction == GUI_DIR_DOWN) {
      list->part.previousRow = row;
      list->part.focusRow = RMuint16(row + 1);
    } else if (row == 0) {
      if (s.currentPage == 0) {
        s.currentPage = lastPage;
        // 23 rows at 10 per page with last page 2 give 23 - 1 - 20 = 2, the last filled row.
        // Signed 64-bit arithmetic lets an empty list give -1, which becomes 0 below.
        const RMint64 last = RMint64(s.numRows) - 1 - RMint64(lastPage) * s.rowsPerPage;
        list->part.focusRow = RMuint16(last > 0 ? last : 0);
      } else {
        --s.currentPage;
        // A page before the last one is full, so its bottom row is rowsPerPage - 1.
        list->part.focusRow = RMuint16(s.rowsPerPage ? s.rowsPerPage - 1 : 0);
      }
      list->part.previousRow = 0;
      redrawAll = 1;
    } else {
      list->part.previousRow = row;
      list->part.focusRow = RMuint16(row - 1);
    }
  } else {
    if (StepStringList(list, &m_stringList, direction, &redrawAll) != RM_OK) return RM_ERROR;
    const guiListItemType* item = list->items[m_stringList.selection];
    SetFipModText(item ? item->row.text : "", nullptr);
    if (m_owner) m_owner->fipWriteScrollText(m_fipModText);
  }
  m_rememberedRow = list->part.focusRow;
  DisplayList(index, redrawAll, 1);
  // Run last, so the handler finds the new selection already stored.
  RunObjectEvent(m_currentObject, "OnSelect");
  return RM_OK;
}

// Follows the same steps for a popup's static list, but with m_popupList and without touching
// m_rememberedRow, which belongs to page lists.
RMstatus RMkelvaroGuiNavigation::SelectNextPopupListItem(RMuint8 popupIndex, RMuint8 listIndex,
                                                         RMGuiObjectSelectDirection direction) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || listIndex >= popup->nbLists || listIndex >= GUI_MAX_LISTS || !popup->lists[listIndex]) return RM_ERROR;
  guiListType* list = popup->lists[listIndex];
  if (list->type != GUI_LIST_STATIC || list->rowsShown == 0) return RM_ERROR;
  if (direction != GUI_DIR_UP && direction != GUI_DIR_DOWN) return RM_ERROR;
  RMuint8 redrawAll = 0;
  if (StepStringList(list, &m_popupList, direction, &redrawAll) != RM_OK) return RM_ERROR;
  DisplayPopupList(popupIndex, listIndex, redrawAll, 1);
  RunObjectEvent(m_currentObject, "OnSelect");
  return RM_OK;
}

// Turns one page without wrapping: the first and last page give RM_ERROR and nothing changes. The
// list need not have the focus; OnSelect runs only if it does.
RMstatus RMkelvaroGuiNavigation::ShowListPage(RMuint32 listId, RMuint8 forward) {
  RMuint16 index = 0;
  if (GuiIdBand(listId) != GUI_ID_LIST || GetObjectIndex(listId, &index) != RM_OK) return RM_ERROR;
  guiListType* list = PageList(RMuint8(index));
  if (!list || list->rowsShown == 0) return RM_ERROR;
  const bool isStatic = list->type == GUI_LIST_STATIC;
  // A reference, so assigning the new page below changes the shared paging state directly.
  RMuint16& page = isStatic ? m_stringList.currentPage : m_isoList.currentPage;
  const RMuint16 pages = isStatic ? m_stringList.pageCount : m_isoList.pageCount;
  if (forward ? page + 1 >= pages : page == 0) return RM_ERROR;
  page = forward ? RMuint16(page + 1) : RMuint16(page - 1);
  // String lists are drawn from the selection, so changing the page number alone would not move
  // the window. Page 2 at 10 per page selects item 20.
  if (isStatic) m_stringList.selection = RMuint32(page) * m_stringList.perPage;
  list->part.focusRow = 0;
  list->part.previousRow = 0;
  const bool focused = list->id == m_currentObject;
  DisplayList(RMuint8(index), 1, focused ? 1 : 0);
  if (focused) RunObjectEvent(m_currentObject, "OnSelect");
  return RM_OK;
}

// Wraps, unlike ShowListPage: with 3 pages, down from page 2 gives 0 and up from page 0 gives 2.
// With a single page it still returns to the top row, redraws and runs OnSelect.
RMstatus RMkelvaroGuiNavigation::t_SelectNextListPage(RMuint8 index, RMGuiObjectSelectDirection direction) {
  guiListType* list = PageList(index);
  if (!list || list->rowsShown == 0) return RM_ERROR;
  const bool fileList = list->type == GUI_LIST_FILE;
  const bool isStatic = list->type == GUI_LIST_STATIC;
  if (fileList || isStatic) {
    RMuint16& page = fileList ? m_isoList.currentPage : m_stringList.currentPage;
    const RMuint16 pages = fileList ? m_isoList.pageCount : m_stringList.pageCount;
    if (pages > 1) {
      if (direction == GUI_DIR_DOWN) {
        page = page + 1 >= pages ? 0 : RMuint16(page + 1);
      } else if (direction == GUI_DIR_UP) {
        page = page == 0 ? RMuint16(pages - 1) : RMuint16(page - 1);
      }
    }
    if (isStatic) m_stringList.selection = RMuint32(page) * m_stringList.perPage;
  }
  list->part.focusRow = 0;
  list->part.previousRow = 0;
  m_rememberedRow = 0;
  DisplayList(index, 1, 1);
  RunObjectEvent(m_currentObject, "OnSelect");
  return RM_OK;
}

// Places the selection at a share of the list: 50 % of 23 rows is position 11, which at 10 per
// page is page 1, row 1.
RMstatus RMkelvaroGuiNavigation::t_SelectPercentageListPage(RMuint8 percentage) {
  guiListType* list = PageList(0);
  if (!list) return RM_ERROR;
  const bool fileList = list->type == GUI_LIST_FILE;
  const RMuint32 count = fileList ? m_isoList.numRows : list->nbItems;
  if (count == 0) return RM_ERROR;
  RMuint32 perPage = fileList ? m_isoList.rowsPerPage : m_stringList.perPage;
  // The stored page size is zero until a draw has set it, so the display is asked directly.
  if (perPage == 0) perPage = FileListPerPage(list);
  if (perPage == 0) return RM_ERROR;
  // Multiplied in 64 bits so that a large row count cannot overflow. 100 % of 23 gives 23, which
  // is one past the end and is brought back to 22.
  RMuint32 position = RMuint32((RMuint64(percentage) * count) / 100);
  if (position >= count) position = count - 1;  // above 100 % stays on the last row
  const RMuint16 page = RMuint16(position / perPage);
  if (fileList) {
    m_isoList.currentPage = page;
  } else {
    m_stringList.currentPage = page;
    m_stringList.selection = position;
  }
  // Page and row come from the same position, so the string window starts on a page boundary:
  // selection 11 minus row 1 is item 10.
  list->part.focusRow = RMuint16(position % perPage);
  list->part.previousRow = 0;
  m_rememberedRow = list->part.focusRow;
  DisplayList(0, 1, 1);
  RunObjectEvent(m_currentObject, "OnSelect");
  return RM_OK;
}

// Replaces the stored list with the given record, but only once the page has been drawn. The
// paging state is not reset; the next draw brings it inside the new length.
RMstatus RMkelvaroGuiNavigation::UpdateList(RMuint32 pageIndex, RMuint32 listId, const guiListType* record) {
  guiOsdPageType* page = Page(pageIndex);
  if (!page || page->nbLists == 0 || !m_pageDrawn || !record) return RM_ERROR;
  for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (!list || list->id != listId) continue;
    *list = *record;
    if (list->nbItems > GUI_MAX_LIST_ITEMS) list->nbItems = GUI_MAX_LIST_ITEMS;
    // A list on another page, or with the display hidden, is stored and appears at its next draw.
    // The focus test uses the id that came with the record.
    if (pageIndex == m_currentPage && m_osdVisible)
      return DisplayList(RMuint8(l), 1, list->id == m_currentObject ? 1 : 0);
    return RM_OK;
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetSelectedListItemData(RMuint32 listId, uintptr_t* out) {
  if (GuiIdBand(listId) != GUI_ID_LIST || !out) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (!list || list->id != listId) continue;
    // A file list is read by its row on the shown page, a string list by its position in the whole
    // list.
    const RMuint32 at = list->type == GUI_LIST_FILE ? list->part.focusRow : m_stringList.selection;
    // On an error the caller's output is left as it was.
    if (at >= GUI_MAX_LIST_ITEMS || !list->items[at]) return RM_ERROR;
    std::printf("GetSelectedListItemData() ID=%d,text=(%s)\n", int(listId), list->items[at]->row.text);
    *out = list->items[at]->tag;
    return RM_OK;
  }
  return RM_ERROR;
}

namespace {

// Cuts long text and still terminates it: "abcdef" into 4 bytes gives "abc". A null buffer or zero
// capacity is ignored.
void CopyText(char* out, std::size_t capacity, const char* text) {
  if (!out || capacity == 0) return;
  std::snprintf(out, capacity, "%s", text);
}

}  // namespace

RMstatus RMkelvaroGuiNavigation::SelectedItemText(RMuint32 listId, char* out, std::size_t capacity, bool atFocusRow) {
  if (GuiIdBand(listId) != GUI_ID_LIST) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (!list || list->id != listId) continue;
    // atFocusRow makes string lists use the row too. Row and selection agree only while the window
    // starts at item 0.
    const RMuint32 at = atFocusRow || list->type == GUI_LIST_FILE ? list->part.focusRow : m_stringList.selection;
    if (at < GUI_MAX_LIST_ITEMS && list->items[at]) CopyText(out, capacity, list->items[at]->row.text);
  }
  return RM_OK;  // also when the page has no such list (text untouched)
}

// Reads a string list at its selection, the same item GetSelectedListItemData takes.
RMstatus RMkelvaroGuiNavigation::p_GetSelectedItemText(RMuint32 listId, char* out, std::size_t capacity) {
  return SelectedItemText(listId, out, capacity, false);
}

// Reads at the focus row for both kinds of list.
RMstatus RMkelvaroGuiNavigation::GetSelectedItemText(RMuint32 listId, char* out, std::size_t capacity) {
  return SelectedItemText(listId, out, capacity, true);
}
