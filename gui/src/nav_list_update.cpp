// The file list follows the play list: the row of the entry that plays now
// becomes the focused row. It also keeps its focus on the same entry when
// the shown folder is read again, and returns to the file that played.
#include <algorithm>
#include <cstring>

#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::kq_UpdateSelectItem(RMuint32 position, RMuint32 entry) {
  if (!m_owner || m_owner->PlayerMode() != GUI_PLAYER_MODE_SERVER_LIST) return RM_ERROR;
  typeIsoListData& s = m_isoList;
  // rowsPerPage is a divisor further down, so zero has to be refused here.
  if (position >= s.numRows || !s.isDataIndex || s.rowsPerPage == 0) return RM_ERROR;
  RMuint32 row = position;
  while (row < s.numRows && s.isDataIndex[row] != entry) ++row;
  if (row >= s.numRows) return RM_ERROR;
  if (s.hasGoUpRow) ++row;
  // At 10 rows per page, row 23 is row 3 of page 2. While the display is visible the page is left
  // alone and only the focus row changes; nothing is redrawn here.
  if (!m_osdVisible) s.currentPage = RMuint16(row / s.rowsPerPage);
  guiListType* list = PageList(0);
  if (list) list->part.focusRow = RMuint16(row % s.rowsPerPage);
  return RM_OK;
}

void RMkelvaroGuiNavigation::FocusListedFile(const char* path) {
  if (!path || (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST)) return;
  const char* slash = std::strrchr(path, '/');
  if (!slash) return;
  // The length includes the slash: "/media/a/b.iso" gives 9, so the shown directory must be
  // exactly "/media/a/" and the name sought is "b.iso".
  const std::size_t folder = std::size_t(slash + 1 - path);
  if (std::strlen(m_isoData.directory) != folder || std::strncmp(m_isoData.directory, path, folder) != 0) return;
  m_focusEntry = FirstEntryNamed({slash + 1});
}

// Returns the focused name, then the next, then the previous. FirstEntryNamed tries them in that
// order, so a neighbour takes the focus if the focused entry is gone.
std::vector<std::string> RMkelvaroGuiNavigation::FocusedRowNames() {
  std::vector<std::string> names;
  const typeIsoListData& s = m_isoList;
  guiOsdPageType* page = CurrentPage();
  if (!page || !m_isoData.entries || !s.isDataIndex || s.rowsPerPage == 0) return names;
  const guiListType* list = nullptr;
  for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS && !list; ++l)
    if (page->lists[l] && page->lists[l]->type == GUI_LIST_FILE) list = page->lists[l];
  if (!list) return names;
  const RMuint32 row = RMuint32(s.currentPage) * s.rowsPerPage + list->part.focusRow;
  if (row < s.hasGoUpRow || row >= s.numRows) return names;  // the go-up row stays first
  const auto add = [&](RMuint32 r) {
    const RMuint32 e = s.isDataIndex[r];
    // The names are stored as copies, so they outlive a new read of the entries.
    if (e < m_isoData.numItems && e < GUI_ISO_POOL_SIZE) names.emplace_back(m_isoData.entries[e].name);
  };
  add(row);
  if (row + 1 < s.numRows) add(row + 1);
  if (row > s.hasGoUpRow) add(row - 1);
  return names;
}

RMint32 RMkelvaroGuiNavigation::FirstEntryNamed(const std::vector<std::string>& names) const {
  if (!m_isoData.entries) return -1;
  const RMuint32 end = std::min<RMuint32>(m_isoData.numItems, GUI_ISO_POOL_SIZE);
  for (const std::string& name : names) {
    // The names form the outer loop: an earlier name wins over a later one wherever it stands in
    // the pool.
    for (RMuint32 e = 0; e < end; ++e)
      if (name == m_isoData.entries[e].name) return RMint32(e);
  }
  return -1;
}

void RMkelvaroGuiNavigation::FocusKeptEntry(guiListType* list) {
  typeIsoListData& s = m_isoList;
  const RMint32 entry = m_focusEntry;
  // Cleared before any check, so a wish to focus an entry is used once. An entry with no row
  // leaves page and focus unchanged.
  m_focusEntry = -1;
  if (entry < 0 || s.rowsPerPage == 0) return;
  for (RMuint32 r = s.hasGoUpRow; r < s.numRows; ++r) {
    if (s.isDataIndex[r] != RMuint32(entry)) continue;
    s.currentPage = RMuint16(r / s.rowsPerPage);
    list->part.focusRow = RMuint16(r % s.rowsPerPage);
    m_rememberedRow = list->part.focusRow;
    return;
  }
}
