// Lists: the drawing of static lists, the smallest part the page drawing
// needs (file lists and paging build on it).
#include "gfxlib.h"
#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::DisplayList(RMuint8 index, RMuint8 show, RMuint8 focused) {
  std::lock_guard<std::recursive_mutex> lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!page || index >= page->nbLists || index >= GUI_MAX_LISTS || !page->lists[index]) return RM_ERROR;
  guiListType* list = page->lists[index];
  if (!show) return gfxHideList(m_rua, &page->background, &list->part);
  list->part.focused = focused;
  RMuint32 perPage = gfxGetListItemsPerPage(m_rua, &list->part);
  if (perPage > GUI_MAX_LIST_ITEMS) perPage = GUI_MAX_LIST_ITEMS;
  const RMuint32 count = list->nbItems < RMuint32(GUI_MAX_LIST_ITEMS) ? list->nbItems : RMuint32(GUI_MAX_LIST_ITEMS);
  if (m_listSelection >= count) m_listSelection = 0;
  const RMuint32 first = count ? (m_listSelection / perPage) * perPage : 0;
  tagRMListItemRow* rows[GUI_MAX_LIST_ITEMS];
  RMuint8 n = 0;
  for (RMuint32 i = first; i < count && n < perPage; ++i) {
    if (list->items[i]) rows[n++] = &list->items[i]->row;
  }
  list->part.focusRow = RMuint16(m_listSelection - first);
  list->rowsShown = n;
  list->part.scrollState = count <= perPage ? GFX_SCROLL_NONE
                           : first == 0     ? GFX_SCROLL_FIRST
                           : first + perPage >= count ? GFX_SCROLL_LAST
                                                      : GFX_SCROLL_MIDDLE;
  return gfxDrawList(m_rua, &page->background, &list->part, rows, n, 0);
}
