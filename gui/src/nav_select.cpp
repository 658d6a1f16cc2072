// Giving an object the focus and taking it away. Every change redraws the
// objects concerned and runs their "OnSelect" and "OnDeSelect" events through
// the controller.
#include <cstdio>
#include <cstring>

#include "gui/gui_navigation.h"

// Dispatches by the id's band; the Select method called takes the focus from the old object, marks
// and draws the new one. The "OnSelect" event runs after that, and its result becomes the return
// value. An object without such an event still gives RM_OK.
RMstatus RMkelvaroGuiNavigation::SelectObject(RMuint32 id) {
  if (!m_initialized || !CurrentPage()) return RM_ERROR;
  RMstatus status;
  switch (GuiIdBand(id)) {
    case GUI_ID_MENU: status = SelectMenu(id); break;
    case GUI_ID_LIST: status = SelectList(id, 1); break;
    case GUI_ID_MENU_BUTTON: status = SelectSubMenuButton(id); break;
    case GUI_ID_STRING: status = SelectString(id); break;
    case GUI_ID_BUTTON: status = SelectButton(id); break;
    default: return RM_ERROR;
  }
  if (status != RM_OK) return status;
  typeCommandInfo info;
  std::memset(&info, 0, sizeof info);
  if (GetCommandInfo(id, "OnSelect", &info) == RM_OK && m_owner) return m_owner->CommandHandler(&info);
  return RM_OK;
}

// Ends the current focus: redraws the object unfocused, runs "OnDeSelect" and leaves
// m_currentObject at 0 for the caller to fill. With a popup in focus the work is done inside it
// and m_currentObject keeps the popup. `nextId` matters only when a page button loses the focus to
// a menu.
RMstatus RMkelvaroGuiNavigation::DeSelectCurrentObject(RMuint32 nextId) {
  const RMuint32 band = GuiIdBand(m_currentObject);
  if (band == GUI_ID_POPUP) return DeSelectCurrentObjectWithinPopup();
  if (band == GUI_ID_SLIDER) RemoveSlider(m_currentObject);  // the focus goes back before the slider
  guiOsdPageType* page = CurrentPage();
  // Read after RemoveSlider, which has put the object beneath the slider back into
  // m_currentObject. That is why the steps below test the band of `current` and not `band`.
  const RMuint32 current = m_currentObject;
  bool deselectEventRun = false;
  for (RMuint16 m = 0; page && GuiIdBand(current) == GUI_ID_MENU && m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
    if (page->menus[m] && page->menus[m]->id == current) DisplayMenu(RMuint8(m), 0, 0);
  }
  for (RMuint16 l = 0; page && GuiIdBand(current) == GUI_ID_LIST && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    if (page->lists[l] && page->lists[l]->id == current) DisplayList(RMuint8(l), 0, 0);
  }
  if (page && GuiIdBand(current) == GUI_ID_MENU_BUTTON) {
    RMuint8 m = 0, it = 0, b = 0;
    if (guiButtonType* button = FindMenuItemButton(current, &m, &it, &b)) {
      button->part.state = GUI_STATE_NORMAL;
      DisplaySubMenuButton(m, it, b);
    }
    RunObjectEvent(current, "OnDeSelect");
    // Keeps the common call further down from running the event a second time.
    deselectEventRun = true;
  }
  for (RMuint16 b = 0; page && GuiIdBand(current) == GUI_ID_BUTTON && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    if (!button || button->id != current) continue;
    // Moving to a menu shows the button once in its disabled look.
    button->part.state = GuiIdBand(nextId) == GUI_ID_MENU ? GUI_STATE_DISABLED : GUI_STATE_NORMAL;
    DisplayButton(RMuint8(b));
    // The disabled look was for that one drawing; the stored state has to be normal for later
    // ones.
    button->part.state = GUI_STATE_NORMAL;
  }
  if (!deselectEventRun && current) RunObjectEvent(current, "OnDeSelect");
  // Cleared after the event, which therefore still runs with the old object as the current one.
  m_currentObject = 0;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SelectMenu(RMuint32 menuId) {
  // Taken before the deselect, which sets m_currentObject to 0; the choice of the item below
  // depends on where the focus came from.
  const RMuint32 previous = m_currentObject;
  DeSelectCurrentObject(menuId);
  RMuint8 m = 0;
  guiMenuType* menu = PageMenuById(menuId, &m);
  if (!menu) return RM_OK;
  m_currentObject = menuId;
  menu->part.visible = 1;
  const int count = menu->nbItems < GUI_MAX_MENU_ITEMS ? menu->nbItems : int(GUI_MAX_MENU_ITEMS);
  if (GuiIdBand(previous) != GUI_ID_MENU_BUTTON) {
    // Coming back from one of its item buttons keeps the selected item.
    for (int i = 0; i < count; ++i) {
      // The first item in normal state becomes the selected one: with item 0 disabled and item 1
      // normal, selectedItem is 1. If none is normal the old selection stays.
      if (menu->items[i] && menu->items[i]->row.state == GUI_STATE_NORMAL) {
        menu->part.selectedItem = RMuint8(i);
        m_menuPreviousItem[m] = RMuint8(i);
        break;
      }
    }
  }
  const RMuint8 sel = menu->part.selectedItem;
  // If the selection names no item, m_fipModText keeps its earlier text, and that is what gets
  // written.
  if (sel < count && menu->items[sel]) SetFipModText(menu->items[sel]->row.text, menu->items[sel]->row.textvalue);
  std::printf("SelectMenu() m_fipModText=(%s)\n", m_fipModText);
  if (m_owner) m_owner->fipWriteScrollText(m_fipModText);
  DisplayMenu(m, 1, 1);
  return RM_OK;
}

// Looks in the focused popup, or on the page if there is none, and starts at row 0. In a popup the
// focus is noted in m_popupObject, because m_currentObject must go on naming the popup. `flag` is
// passed on for page lists only.
RMstatus RMkelvaroGuiNavigation::SelectList(RMuint32 listId, RMuint8 flag) {
  DeSelectCurrentObject(0);
  if (guiPopupType* popup = FocusedPopup()) {
    for (RMuint16 l = 0; l < popup->nbLists && l < GUI_MAX_LISTS; ++l) {
      guiListType* list = popup->lists[l];
      if (!list || list->id != listId) continue;
      list->part.focused = 1;
      list->part.focusRow = 0;
      list->part.previousRow = 0;
      m_popupObject = listId;
      return DisplayPopupList(RMuint8(PopupIndexById(popup->id)), RMuint8(l), 1, 1);
    }
    return RM_OK;
  }
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (!list || list->id != listId) continue;
    m_currentObject = listId;
    list->part.focused = 1;
    list->part.focusRow = 0;
    list->part.previousRow = 0;
    return DisplayList(RMuint8(l), flag, 1);
  }
  return RM_OK;
}

// Strings take the focus only inside a popup. Without one, the page's object loses the focus and
// nothing receives it.
RMstatus RMkelvaroGuiNavigation::SelectString(RMuint32 stringId) {
  DeSelectCurrentObject(0);
  guiPopupType* popup = FocusedPopup();
  for (RMuint16 s = 0; popup && s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = popup->strings[s];
    if (!str || str->id != stringId) continue;
    str->part.focused = 1;
    str->part.cursor = 0;
    DisplayString(RMuint8(s));
    m_popupObject = stringId;
    break;
  }
  return RM_OK;
}

// A focused popup is searched alone, never the page behind it. The id goes to m_popupObject there
// and to m_currentObject on a page, which is how the deselect methods find the button again.
RMstatus RMkelvaroGuiNavigation::SelectButton(RMuint32 buttonId) {
  DeSelectCurrentObject(0);
  if (guiPopupType* popup = FocusedPopup()) {
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = popup->buttons[b];
      if (!button || button->id != buttonId) continue;
      m_popupObject = buttonId;
      button->part.state = GUI_STATE_SELECTED;
      DisplayButton(RMuint8(b));
      break;
    }
    return RM_OK;
  }
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 b = 0; page && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    if (!button || button->id != buttonId) continue;
    m_currentObject = buttonId;
    button->part.state = GUI_STATE_SELECTED;
    DisplayButton(RMuint8(b));
    break;
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::SelectSubMenuButton(RMuint32 buttonId) {
  const bool fromMenu = GuiIdBand(m_currentObject) == GUI_ID_MENU;
  if (!fromMenu) DeSelectCurrentObject(0);  // a focused menu keeps its look and runs no "OnDeSelect"
  RMuint8 m = 0, it = 0, b = 0;
  guiButtonType* button = FindMenuItemButton(buttonId, &m, &it, &b);
  if (!button) return RM_OK;
  button->part.state = GUI_STATE_SELECTED;
  m_currentObject = buttonId;
  if (m_owner) m_owner->fipWriteScrollText(button->part.text ? button->part.text : "");
  DisplaySubMenuButton(m, it, b);
  // Drawn last and unfocused, when m_currentObject already names the button, so the menu stays on
  // screen behind its item's button.
  if (fromMenu) DisplayMenu(m, 0, 0);
  return RM_OK;
}

// Moves a list to a given entry, turning the page if needed. File lists keep their paging in
// m_isoList, others in m_stringList; both follow the same arithmetic.
RMstatus RMkelvaroGuiNavigation::SelectListItem(RMuint8 listIndex, RMuint16 row) {
  guiListType* list = PageList(listIndex);
  if (!list) return RM_ERROR;
  const bool fileList = list->type == GUI_LIST_FILE;
  if (fileList ? m_isoList.numRows == 0 : list->nbItems == 0) return RM_ERROR;
  // `row` does not count the go-up row. With that row present, 10 rows per page and at least two
  // pages, row 12 becomes 13, which is page 1, focus row 3.
  const RMuint32 absolute = RMuint32(row) + (fileList ? m_isoList.hasGoUpRow : 0);
  RMuint32 perPage = fileList ? m_isoList.rowsPerPage : m_stringList.perPage;
  // Guards the division below against a stored page size of 0.
  if (perPage == 0) perPage = FileListPerPage(list);
  const RMuint32 pageCount = fileList ? m_isoList.pageCount : m_stringList.pageCount;
  const RMuint32 current = fileList ? m_isoList.currentPage : m_stringList.currentPage;
  RMuint32 page = current;
  if (pageCount != 0) {
    page = absolute / perPage;
    // A row beyond the last page leaves the list on the page it shows.
    if (page >= pageCount) page = current;
  }
  // A new page is drawn in full and has no previous row to go back to; on the same page
  // previousRow tells which row had the focus.
  const bool changed = page != current;
  list->part.previousRow = changed ? 0 : list->part.focusRow;
  const RMuint32 focus = absolute >= page * perPage ? absolute - page * perPage : 0;
  list->part.focusRow = RMuint16(focus);
  m_rememberedRow = focus;
  if (fileList) {
    m_isoList.currentPage = RMuint16(page);
  } else {
    m_stringList.currentPage = RMuint16(page);
    m_stringList.selection = absolute;
  }
  DisplayList(listIndex, changed ? 1 : 0, 1);
  // Deselects only if the focus was elsewhere, so moving within the list runs no "OnDeSelect".
  // "OnSelect" runs in both cases.
  if (m_currentObject != list->id) {
    DeSelectCurrentObject(0);
    m_currentObject = list->id;
  }
  RunObjectEvent(list->id, "OnSelect");
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::UpdateCurrentPlayListItem(RMuint16 entry) {
  guiListType* list = PageList(0);
  if (!list || !m_osdVisible || m_isoList.numRows == 0 || !m_isoList.isDataIndex) return RM_ERROR;
  const RMuint32 first = m_isoList.hasGoUpRow ? 1 : 0;
  for (RMuint32 r = first; r < m_isoList.numRows; ++r) {
    // The go-up row is taken off because SelectListItem adds it again: a match at row 5 with that
    // row present is passed as 4 and becomes 5 there.
    if (m_isoList.isDataIndex[r] == entry) return SelectListItem(0, RMuint16(r - first));
  }
  return RM_ERROR;
}
