// File lists: rows built from the browse-entry pool through m_isoList, one
// page of them drawn at a time. Row 0 is the go-up row; row r (r >= 1) shows
// entry isDataIndex[r]. A draw costs one page whatever the folder's size.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {

// Turns the browse-entry pool into list rows and draws one page of them. DisplayFileList rebuilds
// the row table when listChanged is 1 and then hands over to DisplayFileListPage, which settles
// page and focus, copies the page's rows into the list items and passes them to the library.
// kq_AppendDisplayFileList adds rows for entries that arrive later and draws nothing; its answer
// tells whether the shown page had room for them. Row changes are made under m_listMutex and
// library calls under m_displayMutex.
constexpr RMuint32 kGoUpMessage = 43;
constexpr RMuint32 kFolderIcon = 1003;

// Rounds up: 25 rows at 10 per page make 3 pages and 20 make 2. A perPage of 0 gives 0 pages
// instead of a division by zero.
RMuint16 PagesFor(RMuint32 count, RMuint32 perPage) {
  return perPage ? RMuint16(count / perPage + (count % perPage ? 1 : 0)) : 0;
}

void CopyField(char* to, std::size_t capacity, const char* from) { std::snprintf(to, capacity, "%s", from ? from : ""); }

}  // namespace

// Whoever refills the pool must set listChanged to 1, otherwise the old rows are drawn again. A
// rebuild starts at page 0 unless a traced server folder is found.
RMstatus RMkelvaroGuiNavigation::DisplayFileList(RMuint8 index, RMuint8 redrawAll, RMuint8 focused) {
  guiListType* list = PageList(index);
  if (!list) return RM_ERROR;
  if (listChanged == 1) {
    ListLock rowsLock(m_listMutex);  // the rows change; no draw inside
    const bool serverMode = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
    // Entries not filled yet (a media server's later pages) are zero and
    // would list nothing: their rows come as they arrive.
    const RMuint32 entries = FilledEntries();
    // One row more than entries: the go-up row comes first.
    if (AllocateIsoList(entries + 1) != RM_OK) {
      // Cleared on failure too, so a failed allocation is not tried again at every draw.
      listChanged = 0;
      return RM_ERROR;
    }
    // Row 0 is kept for the go-up row. With a folder at entry 0, a file of another type at 1 and a
    // matching file at 2, rows 1 and 2 get entries 0 and 2 and rows ends at 3.
    RMuint32 rows = 1;
    bool traceFound = false;
    RMint64 tracedRow = -1;
    for (RMuint32 e = 0; e < entries; ++e) {
      const typeIsoFile& entry = m_isoData.entries[e];
      RMuint32 kind;
      if (entry.isDir) {
        kind = GUI_FILE_FOLDER;
      } else {
        kind = GetFileType(serverMode ? entry.uri : entry.name, m_isoList.fileType);
        if (kind != m_isoList.fileType) continue;
      }
      // upnp_trace_dir names a folder by pool index and object id, and both must match before its
      // row is taken. tracedRow is kept one too low, and the 1 is added back below.
      if (serverMode && upnp_trace_dir && upnp_trace_dir->index == e) {
        traceFound = true;
        if (std::strcmp(upnp_trace_dir->objectId, entry.uri) == 0) tracedRow = RMint64(rows) - 1;
      }
      m_isoList.isDataIndex[rows] = e;
      m_isoList.rowKind[rows] = kind;
      ++rows;
    }
    const RMuint32 perPage = FileListPerPage(list);
    // listChanged stays 1 on this return, so the next call builds the rows again.
    if (perPage == 0) return RM_ERROR;
    m_isoList.rowsPerPage = RMuint8(perPage);
    m_isoList.hasGoUpRow = 1;
    m_isoList.numRows = rows;
    m_isoList.pageCount = PagesFor(rows, perPage);
    m_isoList.currentPage = 0;
    if (serverMode && tracedRow >= 0) {
      // A folder found at row 23 gives tracedRow 22 and row 23 here; with 10 rows per page that is
      // page 2 with row 3 remembered for the focus.
      const RMuint32 row = RMuint32(tracedRow) + (traceFound ? 1 : 0);
      m_isoList.currentPage = RMuint16(row / perPage);
      m_rememberedRow = row % perPage;
    }
    listChanged = 0;
    // Owned here and released with free, so it must come from malloc or a relative. Clearing the
    // pointer makes the trace serve a single rebuild.
    std::free(upnp_trace_dir);
    upnp_trace_dir = nullptr;
  }
  return DisplayFileListPage(index, m_isoList.currentPage, redrawAll, focused);
}

// Looks up the row of the popped selection and splits it: row 23 at 10 per page gives page 2, row
// 3. A selection that is negative or not listed gives page 0, row 0 and RM_ERROR; the early
// refusals leave both outputs untouched.
RMstatus RMkelvaroGuiNavigation::p_isdata_to_islist_page(RMuint8 perPage, RMuint16* page, RMuint32* row,
                                                         RMuint8 hasGoUpRow) {
  if (!page || !row || perPage == 0) return RM_ERROR;
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST) return RM_ERROR;
  const RMint32 entry = m_popSelection ? m_popSelection(m_popSelectionUser) : p_pop_selection(1, m_isoData.numItems);
  for (RMuint32 r = hasGoUpRow ? 1 : 0; entry >= 0 && r < m_isoList.numRows; ++r) {
    if (m_isoList.isDataIndex[r] == RMuint32(entry)) {
      *page = RMuint16(r / perPage);
      *row = r % perPage;
      return RM_OK;
    }
  }
  *page = 0;
  *row = 0;
  return RM_ERROR;
}

// Answers 1 when the page differs from the one last recorded here, and records the new one. The
// first entry's name is compared as well, because another folder can have the same first row and
// row count.
RMuint8 RMkelvaroGuiNavigation::p_Check_and_Set_PageInfo(RMuint32 firstRow, RMuint32 rowCount) {
  if (!m_isoData.entries || m_isoData.numItems == 0) return 0;
  RMuint32 r = firstRow < m_isoList.hasGoUpRow ? m_isoList.hasGoUpRow : firstRow;
  const char* name = r < m_isoList.numRows ? m_isoData.entries[m_isoList.isDataIndex[r]].name : "";
  if (firstRow == m_prevFirstItem && rowCount == m_prevTotalItems && std::strcmp(name, m_prevName) == 0) return 0;
  m_prevFirstItem = firstRow;
  m_prevTotalItems = rowCount;
  CopyField(m_prevName, sizeof m_prevName, name);
  return 1;
}

// The page drawn is m_isoList.currentPage, so a caller turns pages by setting that field first.
RMstatus RMkelvaroGuiNavigation::DisplayFileListPage(RMuint8 index, RMuint16, RMuint8 redrawAll, RMuint8 focused) {
  guiListType* list = PageList(index);
  if (!list) return RM_ERROR;
  typeIsoListData& s = m_isoList;
  const RMuint32 mode = m_owner ? m_owner->PlayerMode() : 0;
  const bool serverMode = mode == GUI_PLAYER_MODE_SERVER_LIST;
  RMstatus answer = RM_OK;
  // Each pending restore is used up by one focused draw, whether or not the selection is found. A
  // miss still draws the list from its top, and its error is returned at the end.
  if (mode != GUI_PLAYER_MODE_SERVER_LIST && mode != GUI_PLAYER_MODE_VIDEO_SITE && m_pendingRestore > 0 && focused) {
    --m_pendingRestore;
    RMuint16 page = 0;
    RMuint32 row = 0;
    answer = p_isdata_to_islist_page(s.rowsPerPage, &page, &row, s.hasGoUpRow);
    s.currentPage = page;
    list->part.focusRow = RMuint16(row);
  }
  const RMuint32 perPage = s.rowsPerPage;
  if (perPage == 0 || s.numRows == 0 || !s.isDataIndex) {
    // Never built: nothing to show.
    list->rowsShown = 0;
    list->part.focusRow = 0;
    DisplayLock lock(m_displayMutex);
    return gfxDrawList(m_rua, &CurrentPage()->background, &list->part, nullptr, 0, 1);
  }
  // Runs before the range check below, so a page set in it is still brought inside the list.
  if (focused && !serverMode && m_focusEntry >= 0) FocusKeptEntry(list);
  // A stale page (a refill, a far row) is brought inside the list.
  if (s.currentPage >= s.pageCount) s.currentPage = s.pageCount ? RMuint16(s.pageCount - 1) : 0;
  const RMuint32 first = RMuint32(s.currentPage) * perPage;
  // The last page holds the remainder: 23 rows at 10 per page leave rows 20 to 22 for page 2, so
  // rows is 3.
  const RMuint32 rows = s.currentPage + 1u == s.pageCount ? s.numRows - first : perPage;

  // These arrays hold one page, so rowsPerPage has to stay within GUI_MAX_LIST_ITEMS.
  tagRMListItemRow buffer[GUI_MAX_LIST_ITEMS];
  tagRMListItemRow* table[GUI_MAX_LIST_ITEMS];
  std::memset(buffer, 0, sizeof(tagRMListItemRow) * rows);
  const char* folderIcon = GetIconSource(kFolderIcon);
  for (RMuint32 r = 0; r < rows; ++r) {
    table[r] = &buffer[r];
    guiListItemType* item = list->items[r];
    const RMuint32 at = first + r;
    if (at == 0 && s.hasGoUpRow) {
      // The locale file is read once per set-up, not on every draw.
      if (!m_goUpText[0]) CopyField(m_goUpText, sizeof m_goUpText, p_LocaleMessage(kGoUpMessage));
      CopyField(buffer[r].text, sizeof buffer[r].text, m_goUpText);
      if (item) {
        item->row = buffer[r];
        // A tag of 0 marks the go-up row. The other items carry the address of their pool entry,
        // which is good only while the pool stays in place.
        item->tag = 0;
      }
      continue;
    }
    const RMuint32 e = s.isDataIndex[at];
    typeIsoFile* entry = &m_isoData.entries[e];
    CopyField(buffer[r].text, sizeof buffer[r].text, entry->name);
    if (s.rowKind[at] == GUI_FILE_FOLDER && folderIcon) CopyField(buffer[r].icon, sizeof buffer[r].icon, folderIcon);
    if (item) {
      item->row = buffer[r];
      item->tag = reinterpret_cast<uintptr_t>(entry);
    }
  }
  // The order of the tests matters: the page check records the page as seen, so it must not run
  // for an unfocused or partial draw.
  if (focused && redrawAll && p_Check_and_Set_PageInfo(first, rows) && m_previewPrefetch) {
    m_previewPrefetch(m_previewPrefetchUser, -1);
    for (RMuint32 r = 0; r < rows; ++r) {
      const RMuint32 at = first + r;
      if ((at != 0 || !s.hasGoUpRow) && s.rowKind[at] != GUI_FILE_FOLDER)
        m_previewPrefetch(m_previewPrefetchUser, RMint32(s.isDataIndex[at]));
    }
  }
  list->rowsShown = RMuint16(rows);
  if (serverMode) {
    // In server mode the focus comes from m_rememberedRow at every draw and falls back to row 0
    // when the page is shorter.
    if (m_rememberedRow >= rows) m_rememberedRow = 0;
    list->part.focusRow = RMuint16(m_rememberedRow);
  }
  // rows is at least 1 here, because an empty list has returned above and the page was brought
  // into range, so rows - 1 cannot wrap.
  if (list->part.focusRow >= rows) list->part.focusRow = RMuint16(rows - 1);
  if (list->part.previousRow >= rows) list->part.previousRow = 0;
  list->part.focused = focused;
  list->part.shown = redrawAll;
  list->part.visible = 1;
  const RMuint16 lastPage = s.pageCount ? RMuint16(s.pageCount - 1) : 0;
  // Three pages give FIRST, MIDDLE and LAST in turn; a single page gives NONE.
  list->part.scrollState = s.currentPage == 0 ? (s.pageCount > 1 ? GFX_SCROLL_FIRST : GFX_SCROLL_NONE)
                           : s.currentPage == lastPage ? GFX_SCROLL_LAST
                                                       : GFX_SCROLL_MIDDLE;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    status = gfxDrawList(m_rua, &CurrentPage()->background, &list->part, table, RMuint8(rows), 1);
  }
  return answer != RM_OK ? answer : status;
}

// Works in two passes with the same filter: count the entries that will be listed, grow the table
// once, then fill it. When none of the new entries fits the list's file type, the answer is
// RM_ERROR and the rows are unchanged.
RMstatus RMkelvaroGuiNavigation::kq_AppendDisplayFileList(RMuint32 first, RMint32 count) {
  typeIsoListData& s = m_isoList;
  if (count <= 0 || !m_isoData.entries || m_isoData.numItems == 0 || s.numRows == 0 || s.rowsPerPage == 0)
    return RM_ERROR;
  if (first >= GUI_ISO_POOL_SIZE) return RM_ERROR;
  // The sum is made in 64 bits so that it cannot wrap, and the range is cut at the end of the
  // pool: 5 entries starting 2 before the end become 2.
  const RMuint32 last = RMuint64(first) + RMuint32(count) > GUI_ISO_POOL_SIZE ? GUI_ISO_POOL_SIZE : first + RMuint32(count);
  const bool serverMode = m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST;
  // Must keep the same rules as the loop in DisplayFileList, or appended rows would differ from
  // rebuilt ones.
  auto kindOf = [&](RMuint32 e, RMuint32* kind) {
    const typeIsoFile& entry = m_isoData.entries[e];
    if (entry.isDir) {
      *kind = GUI_FILE_FOLDER;
      return true;
    }
    *kind = GetFileType(serverMode ? entry.uri : entry.name, s.fileType);
    return *kind == s.fileType;
  };
  RMuint32 added = 0, kind = 0;
  for (RMuint32 e = first; e < last; ++e) added += kindOf(e, &kind) ? 1 : 0;
  if (added == 0) return RM_ERROR;
  // Grow the row table first: a failure leaves the rows as they were.
  if (GrowIsoList(s.numRows + added) != RM_OK) return RM_ERROR;
  ListLock rowsLock(m_listMutex);
  const RMint64 oldRows = s.numRows;
  for (RMuint32 e = first; e < last; ++e) {
    if (!kindOf(e, &kind)) continue;
    const RMuint32 row = s.numRows;
    s.isDataIndex[row] = e;
    s.rowKind[row] = kind;
    ++s.numRows;
  }
  s.pageCount = PagesFor(s.numRows, s.rowsPerPage);
  const RMint64 start = RMint64(s.currentPage) * s.rowsPerPage - (s.hasGoUpRow ? 1 : 0);
  // RM_OK tells the caller that the shown page has gained rows. On page 0 with 10 per page and a
  // go-up row, start is -1: 7 old rows pass, while 10 fill the page and give RM_ERROR although the
  // new rows were added.
  return oldRows <= start + s.rowsPerPage && start + 1 <= RMint64(s.numRows) ? RM_OK : RM_ERROR;
}
