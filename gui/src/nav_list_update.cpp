// The file list follows the play list: the row of the entry that plays now
// becomes the focused row.
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::kq_UpdateSelectItem(RMuint32 position, RMuint32 entry) {
  if (!m_owner || m_owner->PlayerMode() != GUI_PLAYER_MODE_SERVER_LIST) return RM_ERROR;
  typeIsoListData& s = m_isoList;
  if (position >= s.numRows || !s.isDataIndex || s.rowsPerPage == 0) return RM_ERROR;
  RMuint32 row = position;
  while (row < s.numRows && s.isDataIndex[row] != entry) ++row;
  if (row >= s.numRows) return RM_ERROR;
  if (s.hasGoUpRow) ++row;
  if (!m_osdVisible) s.currentPage = RMuint16(row / s.rowsPerPage);
  guiListType* list = PageList(0);
  if (list) list->part.focusRow = RMuint16(row % s.rowsPerPage);
  return RM_OK;
}
