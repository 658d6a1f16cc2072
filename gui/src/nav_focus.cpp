// Menus, buttons and the redraw of objects an overlay covered. These are the
// smallest parts the page drawing needs; focus movement builds on them.
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {
constexpr RMuint16 kWmvPopupX = 428, kWmvPopupY = 300;
constexpr RMuint16 kWmvEventX = 950, kWmvEventY = 30;
constexpr RMuint16 kWmvSliderX = 390, kWmvSliderY = 650;
constexpr RMuint16 kWmvTableX = 350, kWmvTableY = 250;
}  // namespace

RMstatus RMkelvaroGuiNavigation::DisplayMenu(RMuint8 menuIndex, RMuint8 focused, RMuint8 flag) {
  DisplayLock lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!page || menuIndex >= page->nbMenus || menuIndex >= GUI_MAX_MENUS || !page->menus[menuIndex]) return RM_ERROR;
  guiMenuType* menu = page->menus[menuIndex];
  tagRMMenuItemRow* rows[GUI_MAX_MENU_ITEMS];
  RMuint8 n = 0;
  for (RMuint16 i = 0; i < menu->nbItems && i < GUI_MAX_MENU_ITEMS; ++i) {
    if (menu->items[i]) rows[n++] = &menu->items[i]->row;
  }
  menu->part.focused = focused;
  menu->part.shown = flag;
  menu->part.visible = 1;
  for (RMuint16 i = 0; i < page->nbMenus && i < GUI_MAX_MENUS; ++i) {
    if (i != menuIndex && page->menus[i]) page->menus[i]->part.visible = 0;
  }
  m_lastMenu = menu->id;
  return gfxDrawMenu(m_rua, &page->background, &menu->part, rows, n);
}

RMstatus RMkelvaroGuiNavigation::DisplayButton(RMuint8 n) {
  DisplayLock lock(m_displayMutex);
  if (guiPopupType* popup = FocusedPopup()) {
    if (n >= popup->nbButtons || n >= GUI_MAX_BUTTONS || !popup->buttons[n]) return RM_ERROR;
    // Popup objects are in screen coordinates: the offset is the popup's move.
    const RMuint16 x = m_wmvhdMode ? RMuint16(kWmvPopupX - popup->background.x) : 0;
    const RMuint16 y = m_wmvhdMode ? RMuint16(kWmvPopupY - popup->background.y) : 0;
    return gfxDrawPopupButton(m_rua, &popup->background, x, y, &popup->buttons[n]->part);
  }
  guiOsdPageType* page = CurrentPage();
  if (!page || n >= page->nbButtons || n >= GUI_MAX_BUTTONS || !page->buttons[n]) return RM_ERROR;
  return gfxDrawButton(m_rua, &page->background, &page->buttons[n]->part);
}

guiButtonType* RMkelvaroGuiNavigation::MenuItemButton(RMuint8 menu, RMuint8 item, RMuint8 button) {
  guiOsdPageType* page = CurrentPage();
  if (!page || menu >= page->nbMenus || menu >= GUI_MAX_MENUS || !page->menus[menu]) return nullptr;
  guiMenuType* m = page->menus[menu];
  if (item >= m->nbItems || item >= GUI_MAX_MENU_ITEMS || !m->items[item]) return nullptr;
  guiMenuItemType* mi = m->items[item];
  if (button >= mi->nbButtons || button >= GUI_MAX_BUTTONS) return nullptr;
  return mi->buttons[button];
}

RMstatus RMkelvaroGuiNavigation::DisplaySubMenuButton(RMuint8 menu, RMuint8 item, RMuint8 button) {
  DisplayLock lock(m_displayMutex);
  guiButtonType* b = MenuItemButton(menu, item, button);
  return b ? gfxDrawButton(m_rua, &CurrentPage()->background, &b->part) : RM_ERROR;
}

namespace {

struct Box {
  int x1, y1, x2, y2;
  bool Meets(int x, int y, int w, int h) const {
    return RMkelvaroGuiNavigation::CheckRectsIntersect(RMuint16(x1), RMuint16(y1), RMuint16(x2), RMuint16(y2),
                                                       RMuint16(x), RMuint16(y), RMuint16(x + (w ? w - 1 : 0)),
                                                       RMuint16(y + (h ? h - 1 : 0)));
  }
};

}  // namespace

RMstatus RMkelvaroGuiNavigation::RedrawBlockedObjects(RMuint32 overlayId) {
  if (!m_initialized) return RM_ERROR;
  RMuint16 index = 0;
  if (GetObjectIndex(overlayId, &index) != RM_OK) return RM_ERROR;
  Box box{0, 0, 0, 0};
  RMuint16 w = 0, h = 0;
  const RMuint32 band = GuiIdBand(overlayId);
  {
    DisplayLock lock(m_displayMutex);
    if (band == GUI_ID_POPUP) {
      guiPopupType* p = m_Popups[index];
      gfxGetBitmapDimensions(m_rua, &p->background, &w, &h);
      const int x = m_wmvhdMode ? kWmvPopupX : p->background.x, y = m_wmvhdMode ? kWmvPopupY : p->background.y;
      box = {x, y, x + w, y + h};
    } else if (band == GUI_ID_BITMAP) {
      guiBitmapType* b = m_eventBitmaps[index];
      gfxGetBitmapDimensions(m_rua, &b->bitmap, &w, &h);
      const int x = m_wmvhdMode ? kWmvEventX : b->bitmap.x, y = m_wmvhdMode ? kWmvEventY : b->bitmap.y;
      box = {x, y, x + w, y + h};
    } else if (band == GUI_ID_TEXT_TABLE) {
      const tagRMTextTableObject& t = m_textTables[index]->part;
      const int x = m_wmvhdMode ? kWmvTableX : t.x, y = m_wmvhdMode ? kWmvTableY : t.y;
      box = {x, y, x + t.width, y + t.height};
    } else if (band == GUI_ID_SLIDER) {
      const tagRMSliderObject& s = m_sliders[index]->part;
      const int x = m_wmvhdMode ? kWmvSliderX : s.x, y = m_wmvhdMode ? kWmvSliderY : s.y;
      box = {x, y, x + s.width, y + s.height};
    } else {
      return RM_ERROR;
    }
  }
  guiOsdPageType* page = CurrentPage();
  if (!page) return RM_OK;
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (!s || !s->part.visible || !box.Meets(s->part.x, s->part.y, s->part.width, s->part.height)) continue;
    RunObjectEvent(s->id, "OnUpdate");
    DisplayString(RMuint8(i));
  }
  for (RMuint16 i = 0; i < page->nbButtons && i < GUI_MAX_BUTTONS; ++i) {
    guiButtonType* b = page->buttons[i];
    if (b && b->part.visible && box.Meets(b->part.x, b->part.y, b->part.width, b->part.height))
      DisplayButton(RMuint8(i));
  }
  for (RMuint16 m = 0; m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
    guiMenuType* menu = page->menus[m];
    if (!menu || !menu->part.visible || !box.Meets(menu->part.x, menu->part.y, menu->part.width, menu->part.height))
      continue;
    DisplayMenu(RMuint8(m), 1, 1);
    const RMuint8 sel = menu->part.selectedItem;
    guiMenuItemType* item = sel < menu->nbItems && sel < GUI_MAX_MENU_ITEMS ? menu->items[sel] : nullptr;
    for (RMuint16 b = 0; item && b < item->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = item->buttons[b];
      if (button && box.Meets(button->part.x, button->part.y, button->part.width, button->part.height))
        DisplaySubMenuButton(RMuint8(m), sel, RMuint8(b));
    }
  }
  for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (list && list->part.visible && box.Meets(list->part.x, list->part.y, list->part.width, list->part.height))
      DisplayList(RMuint8(l), 1, list->id == m_currentObject ? 1 : 0);
  }
  for (RMuint16 i = 0; i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    guiBitmapType* b = page->bitmaps[i];
    if (!b || !b->bitmap.visible) continue;
    RMuint16 bw = 0, bh = 0;
    {
      DisplayLock lock(m_displayMutex);
      gfxGetBitmapDimensions(m_rua, &b->bitmap, &bw, &bh);
    }
    if (box.Meets(b->bitmap.x, b->bitmap.y, bw, bh)) DisplayBitmap(RMuint8(i));
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::RunObjectEvent(RMuint32 id, const char* event) {
  typeCommandInfo info;
  std::memset(&info, 0, sizeof info);
  if (GetCommandInfo(id, event, &info) != RM_OK || !m_owner) return RM_ERROR;
  return m_owner->CommandHandler(&info);
}
