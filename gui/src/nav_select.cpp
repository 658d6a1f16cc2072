// Selecting an object: the focus goes to a page button, a menu or a list and
// its "OnSelect" runs. The smallest part the page drawing needs; strings,
// popup objects and deselection events build on it.
#include <cstring>

#include "gui/gui_navigation.h"

RMstatus RMkelvaroGuiNavigation::SelectObject(RMuint32 id) {
  guiOsdPageType* page = CurrentPage();
  if (!m_initialized || !page) return RM_ERROR;
  const RMuint32 band = GuiIdBand(id);
  RMstatus status = RM_ERROR;
  if (band == GUI_ID_BUTTON) {
    for (RMuint16 i = 0; i < page->nbButtons && i < GUI_MAX_BUTTONS; ++i) {
      guiButtonType* b = page->buttons[i];
      if (!b || b->id != id) continue;
      SetCurrentObjectDeSelectedAttribute();
      b->part.state = GUI_STATE_SELECTED;
      m_currentObject = id;
      status = DisplayButton(RMuint8(i));
      break;
    }
  } else if (band == GUI_ID_MENU) {
    for (RMuint16 i = 0; i < page->nbMenus && i < GUI_MAX_MENUS; ++i) {
      guiMenuType* m = page->menus[i];
      if (!m || m->id != id) continue;
      SetCurrentObjectDeSelectedAttribute();
      m_currentObject = id;
      status = DisplayMenu(RMuint8(i), 1, 1);
      break;
    }
  } else if (band == GUI_ID_LIST) {
    for (RMuint16 i = 0; i < page->nbLists && i < GUI_MAX_LISTS; ++i) {
      guiListType* l = page->lists[i];
      if (!l || l->id != id) continue;
      SetCurrentObjectDeSelectedAttribute();
      m_currentObject = id;
      status = DisplayList(RMuint8(i), 1, 1);
      break;
    }
  }
  if (status == RM_OK) RunObjectEvent(id, "OnSelect");
  return status;
}
