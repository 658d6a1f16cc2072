// Focus movement for the arrow keys, menus and their item buttons, buttons,
// the redraw of page objects an overlay covered, text tables and the event
// bitmap.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui_values.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {
// In m_wmvhdMode these screen positions replace an overlay's own x and y. The code that places an
// overlay and RedrawBlockedObjects, which works out the area it covered, have to use the same
// pair, or the page would be restored in the wrong place.
constexpr RMuint16 kWmvPopupX = 428, kWmvPopupY = 300;
constexpr RMuint16 kWmvEventX = 950, kWmvEventY = 30;
constexpr RMuint16 kWmvSliderX = 390, kWmvSliderY = 650;
constexpr RMuint16 kWmvTableX = 350, kWmvTableY = 250;
}  // namespace

// The shown flag comes before the focus, as for lists: a page draws its
// menus (1, 0), a move inside the focused menu redraws it (0, 1).
RMstatus RMkelvaroGuiNavigation::DisplayMenu(RMuint8 menuIndex, RMuint8 flag, RMuint8 focused) {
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
  // Drawing one menu marks the page's other menus as not visible. RedrawBlockedObjects goes by
  // this flag, so it passes over them.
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
    // A popup laid out at y 200 is shown at 300 in this mode, so its buttons are drawn with an
    // offset of 100. In the normal mode the popup stays where it was laid out and the offset is 0.
    const RMuint16 y = m_wmvhdMode ? RMuint16(kWmvPopupY - popup->background.y) : 0;
    return gfxDrawPopupButton(m_rua, &popup->background, x, y, &popup->buttons[n]->part);
  }
  guiOsdPageType* page = CurrentPage();
  if (!page || n >= page->nbButtons || n >= GUI_MAX_BUTTONS || !page->buttons[n]) return RM_ERROR;
  if (m_wmvhdMode) return UpdateButton(n);
  return gfxDrawButton(m_rua, &page->background, &page->buttons[n]->part);
}

// Collects the visible page bitmaps that lie under the button and hands them to gfxUpdateButton
// with the page background, so the picture behind the button can be rebuilt and not just the
// button itself.
RMstatus RMkelvaroGuiNavigation::UpdateButton(RMuint8 n) {
  DisplayLock lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!page || n >= page->nbButtons || n >= GUI_MAX_BUTTONS || !page->buttons[n]) return RM_ERROR;
  const tagRMButtonObject& b = page->buttons[n]->part;
  // Corners are the last pixel inside: x 100 with width 50 ends at 149. A width or height of 0
  // keeps the corner at the start, as subtracting 1 would put it before the object.
  const RMuint16 bx2 = RMuint16(b.x + (b.width ? b.width - 1 : 0)), by2 = RMuint16(b.y + (b.height ? b.height - 1 : 0));
  tagRMBitmapObject* under[GUI_MAX_PAGE_BITMAPS];
  RMuint32 count = 0;
  for (RMuint16 i = 0; i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    guiBitmapType* bm = page->bitmaps[i];
    if (!bm || !bm->bitmap.visible || bm->bitmap.zIndex >= b.zIndex) continue;
    RMuint16 w = 0, h = 0;
    gfxGetBitmapDimensions(m_rua, &bm->bitmap, &w, &h);
    const RMuint16 x2 = RMuint16(bm->bitmap.x + (w ? w - 1 : 0)), y2 = RMuint16(bm->bitmap.y + (h ? h - 1 : 0));
    if (CheckRectsIntersect(b.x, b.y, bx2, by2, bm->bitmap.x, bm->bitmap.y, x2, y2)) under[count++] = &bm->bitmap;
  }
  return gfxUpdateButton(m_rua, &page->background, under, count, &b);
}

// Walks from page to menu to item to button and checks each index against both the stored count
// and the array size, so a bad index or an empty slot gives nullptr. It takes no lock itself;
// DisplaySubMenuButton holds one around the call.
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
  // A button that was found proves there is a current page, so CurrentPage() can be dereferenced
  // in the first branch.
  return b ? gfxDrawButton(m_rua, &CurrentPage()->background, &b->part) : RM_ERROR;
}

namespace {

// Holds corners, while Meets takes a position and a size and turns them into corners: x 10 with
// width 20 is tested as 10 to 29.
struct Box {
  int x1, y1, x2, y2;
  bool Meets(int x, int y, int w, int h) const {
    return RMkelvaroGuiNavigation::CheckRectsIntersect(RMuint16(x1), RMuint16(y1), RMuint16(x2), RMuint16(y2),
                                                       RMuint16(x), RMuint16(y), RMuint16(x + (w ? w - 1 : 0)),
                                                       RMuint16(y + (h ? h - 1 : 0)));
  }
};

}  // namespace

// Restores what an overlay covered: the id band tells which array holds the overlay, its rectangle
// is worked out, and the visible page objects that meet it are drawn again in the order strings,
// buttons, menus, lists, bitmaps. The overlay's record must still exist, as its size is read from
// there.
RMstatus RMkelvaroGuiNavigation::RedrawBlockedObjects(RMuint32 overlayId) {
  if (!m_initialized) return RM_ERROR;
  RMuint16 index = 0;
  if (GetObjectIndex(overlayId, &index) != RM_OK) return RM_ERROR;
  Box box{0, 0, 0, 0};
  RMuint16 w = 0, h = 0;
  const RMuint32 band = GuiIdBand(overlayId);
  {
    // The lock ends with this block, because the rest of the function runs object commands through
    // the owner. DisplayButton and DisplayMenu take the lock for themselves.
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
  const tagRect& area = kPreviewArea;
  const Box preview{area.x, area.y, area.x + area.width - 1, area.y + area.height - 1};
  const bool previewMet = box.Meets(area.x, area.y, area.width, area.height);
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (!s || !s->part.visible) continue;
    if (!box.Meets(s->part.x, s->part.y, s->part.width, s->part.height)) {
      // The preview picture covers strings in its area: only their texts
      // are brought up to date.
      if (p_preview_media && previewMet &&
          preview.Meets(s->part.x, s->part.y, s->part.width, s->part.height))
        RunObjectEvent(s->id, "OnUpdate");
      continue;
    }
    // The update command comes before the drawing, so a text it changes is drawn in its new form.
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
    // This call clears the visible flag of the page's other menus, so the later rounds of the loop
    // skip them.
    DisplayMenu(RMuint8(m), 1, 1);
    const RMuint8 sel = menu->part.selectedItem;
    guiMenuItemType* item = sel < menu->nbItems && sel < GUI_MAX_MENU_ITEMS ? menu->items[sel] : nullptr;
    // A null item ends this loop at once. Each button of the selected item is tested against the
    // overlay by itself, as it may lie away from the menu.
    for (RMuint16 b = 0; item && b < item->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = item->buttons[b];
      if (button && box.Meets(button->part.x, button->part.y, button->part.width, button->part.height))
        DisplaySubMenuButton(RMuint8(m), sel, RMuint8(b));
    }
  }
  for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    // The list is drawn as focused just when it is the current object, so restoring it doesn't
    // move the focus mark.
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

// Looks up the command for this event of the object and passes it to the owner. A missing command
// gives RM_ERROR, which the callers here ignore, so it doesn't stop a redraw or a selection.
RMstatus RMkelvaroGuiNavigation::RunObjectEvent(RMuint32 id, const char* event) {
  typeCommandInfo info;
  std::memset(&info, 0, sizeof info);
  if (GetCommandInfo(id, event, &info) != RM_OK || !m_owner) return RM_ERROR;
  return m_owner->CommandHandler(&info);
}

// ---- lookups shared by the focus, selection and list code ------------------

guiListType* RMkelvaroGuiNavigation::PageList(RMuint8 index) {
  guiOsdPageType* page = CurrentPage();
  if (!page || index >= page->nbLists || index >= GUI_MAX_LISTS) return nullptr;
  return page->lists[index];
}

// Searches menus, items and buttons in slot order, and the first match wins. The three outputs are
// written on a match alone and must not be null.
guiButtonType* RMkelvaroGuiNavigation::FindMenuItemButton(RMuint32 id, RMuint8* menu, RMuint8* item,
                                                          RMuint8* button) {
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 m = 0; page && m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
    guiMenuType* mp = page->menus[m];
    for (RMuint16 it = 0; mp && it < mp->nbItems && it < GUI_MAX_MENU_ITEMS; ++it) {
      guiMenuItemType* ip = mp->items[it];
      for (RMuint16 b = 0; ip && b < ip->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
        if (!ip->buttons[b] || ip->buttons[b]->id != id) continue;
        *menu = RMuint8(m);
        *item = RMuint8(it);
        *button = RMuint8(b);
        return ip->buttons[b];
      }
    }
  }
  return nullptr;
}

guiMenuType* RMkelvaroGuiNavigation::PageMenuById(RMuint32 id, RMuint8* index) {
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 i = 0; page && i < page->nbMenus && i < GUI_MAX_MENUS; ++i) {
    if (page->menus[i] && page->menus[i]->id == id) {
      if (index) *index = RMuint8(i);
      return page->menus[i];
    }
  }
  return nullptr;
}

// Joins a text and its value with one space, so "Volume" and "12" become "Volume 12". A null value
// gives the text alone, and a null text counts as empty.
void RMkelvaroGuiNavigation::SetFipModText(const char* text, const char* value) {
  char joined[sizeof m_fipModText];
  if (value) {
    std::snprintf(joined, sizeof joined, "%s %s", text ? text : "", value);
  } else {
    std::snprintf(joined, sizeof joined, "%s", text ? text : "");
  }
  // snprintf may have cut inside a UTF-8 sequence: cut back to its start.
  const std::size_t n = gui::Utf8CutLength(joined, sizeof m_fipModText - 1);
  std::memcpy(m_fipModText, joined, n);
  m_fipModText[n] = '\0';
}

// ---- focus movement ----------------------------------------------------------

namespace {

// The key link of a button or a string for a direction.
template <class T>
const char* LinkOf(const T* o, RMGuiObjectSelectDirection d) {
  switch (d) {
    case GUI_DIR_LEFT: return o->keyleft;
    case GUI_DIR_UP: return o->keyup;
    case GUI_DIR_RIGHT: return o->keyright;
    case GUI_DIR_DOWN: return o->keydown;
    default: return nullptr;
  }
}

}  // namespace

// Finds where the focus goes for an arrow key. RM_OK means *next holds the new object; RM_ERROR
// means the focus stays, which is also the answer when the key moved a selection inside a menu,
// list or string. The branch is picked by m_currentObject while the search uses objectId, so the
// two have to be of the same band.
RMstatus RMkelvaroGuiNavigation::GetNextObjectId(RMuint32 objectId, RMGuiObjectSelectDirection direction,
                                                 RMuint32* next) {
  if (!m_initialized || !next || direction > GUI_DIR_DOWN) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  if (!page) return RM_ERROR;
  // Links are object names, resolved at each call. An object without a link in that direction
  // gives RM_ERROR.
  auto onPage = [&](const char* link) { return link ? GetObjectIdByName(link, next) : RM_ERROR; };
  auto inPopup = [&](const char* link) { return link ? GetObjectIdByNameWithinPopup(link, next) : RM_ERROR; };
  const bool horizontal = direction == GUI_DIR_LEFT || direction == GUI_DIR_RIGHT;
  switch (GuiIdBand(m_currentObject)) {
    case GUI_ID_MENU: {
      RMuint8 m = 0;
      guiMenuType* menu = PageMenuById(objectId, &m);
      if (!menu) return RM_ERROR;
      if (direction == GUI_DIR_LEFT) return onPage(menu->keyleft);
      if (direction == GUI_DIR_RIGHT) {
        // Right steps from the menu to the first button of the selected item; the menu's own link
        // is used only if that item has no button in slot 0.
        const RMuint8 sel = menu->part.selectedItem;
        guiMenuItemType* item = sel < menu->nbItems && sel < GUI_MAX_MENU_ITEMS ? menu->items[sel] : nullptr;
        if (item && item->nbButtons > 0 && item->buttons[0]) {
          *next = item->buttons[0]->id;
          return RM_OK;
        }
        return onPage(menu->keyright);
      }
      // The selection moves inside the menu; the focus stays on it.
      SelectNextMenuItem(m, direction);
      return RM_ERROR;
    }
    case GUI_ID_LIST: {
      for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
        guiListType* list = page->lists[l];
        if (!list || list->id != objectId) continue;
        if (horizontal) return onPage(direction == GUI_DIR_LEFT ? list->keyleft : list->keyright);
        // The row moves inside the list; the focus stays on it (an answer
        // of 6 would make the caller select the list again, back at row 0).
        SelectNextListItem(RMuint8(l), direction);
        return RM_ERROR;
      }
      return RM_ERROR;
    }
    case GUI_ID_MENU_BUTTON: {
      RMuint8 m = 0, it = 0, b = 0;
      guiButtonType* button = FindMenuItemButton(objectId, &m, &it, &b);
      if (!button) return RM_ERROR;
      // Left leads back to the menu the button belongs to, the reverse of the step right from the
      // menu. A button with its own left link follows that instead, so a second button can lead to
      // the first.
      if (direction == GUI_DIR_LEFT && !button->keyleft) {
        *next = page->menus[m]->id;
        return RM_OK;
      }
      return onPage(LinkOf(button, direction));
    }
    case GUI_ID_BUTTON: {
      for (RMuint16 b = 0; b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
        guiButtonType* button = page->buttons[b];
        if (button && button->id == objectId) return onPage(LinkOf(button, direction));
      }
      return RM_ERROR;
    }
    case GUI_ID_POPUP: {
      guiPopupType* popup = FocusedPopup();
      // Inside a popup the focus has two levels: m_currentObject is the popup and m_popupObject
      // the string, button or list within it. Links are therefore looked up in the popup and not
      // on the page.
      if (!popup || popup->id != objectId) return RM_ERROR;
      for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
        guiStringType* str = popup->strings[s];
        if (!str || str->id != m_popupObject) continue;
        const char* link = LinkOf(str, direction);
        // Left and right without a link move between the characters of the string. A string with a
        // link that way passes the focus on.
        if (!link && horizontal) {
          SelectNextStringChar(RMuint8(s), direction);
          return RM_ERROR;
        }
        return inPopup(link);
      }
      for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
        guiButtonType* button = popup->buttons[b];
        if (button && button->id == m_popupObject) return inPopup(LinkOf(button, direction));
      }
      for (RMuint16 l = 0; l < popup->nbLists && l < GUI_MAX_LISTS; ++l) {
        guiListType* list = popup->lists[l];
        if (!list || list->id != m_popupObject) continue;
        if (horizontal) return inPopup(direction == GUI_DIR_LEFT ? list->keyleft : list->keyright);
        const RMint32 p = PopupIndexById(popup->id);
        SelectNextPopupListItem(RMuint8(p), RMuint8(l), direction);
        return RM_ERROR;
      }
      return RM_ERROR;
    }
    default:
      return RM_ERROR;
  }
}

// Moves the selection to the next item in state GUI_STATE_NORMAL. From item 0 with item 1
// disabled, down selects item 2. There is no wrap: at the first or last item the call gives
// RM_ERROR and runs no event.
RMstatus RMkelvaroGuiNavigation::SelectNextMenuItem(RMuint8 menuIndex, RMGuiObjectSelectDirection direction) {
  guiOsdPageType* page = CurrentPage();
  if (!page || menuIndex >= page->nbMenus || menuIndex >= GUI_MAX_MENUS || !page->menus[menuIndex]) return RM_ERROR;
  guiMenuType* menu = page->menus[menuIndex];
  const int count = menu->nbItems < GUI_MAX_MENU_ITEMS ? menu->nbItems : int(GUI_MAX_MENU_ITEMS);
  if (count == 0 || (direction != GUI_DIR_UP && direction != GUI_DIR_DOWN)) return RM_ERROR;
  const int old = menu->part.selectedItem;
  const int step = direction == GUI_DIR_DOWN ? 1 : -1;
  if ((step > 0 && old >= count - 1) || (step < 0 && old <= 0)) return RM_ERROR;
  int sel = -1;
  for (int i = old + step; i >= 0 && i < count; i += step) {
    if (menu->items[i] && menu->items[i]->row.state == GUI_STATE_NORMAL) {
      sel = i;
      break;
    }
  }
  if (sel < 0) return RM_OK;  // only disabled items that way
  // OnDeSelect runs while selectedItem still names the old item, and OnSelect after the new one is
  // stored and drawn. Swapping these steps would let a command act on the wrong item.
  RunObjectEvent(menu->id, "OnDeSelect");
  menu->part.selectedItem = RMuint8(sel);
  SetFipModText(menu->items[sel]->row.text, menu->items[sel]->row.textvalue);
  if (m_owner) m_owner->fipWriteScrollText(m_fipModText);
  if (sel != old) {
    m_menuPreviousItem[menuIndex] = RMuint8(old);
    DisplayMenu(menuIndex, 0, 1);
    RunObjectEvent(menu->id, "OnSelect");
  }
  return RM_OK;
}

// Draws the menu by id as focused. With a nonzero flag it also writes the selected item's text,
// without its value, as scroll text; a move inside the menu does that in SelectNextMenuItem.
RMstatus RMkelvaroGuiNavigation::DisplayMenu(RMuint32 menuId, RMuint8 flag) {
  RMuint8 m = 0;
  guiMenuType* menu = PageMenuById(menuId, &m);
  if (!menu) return RM_ERROR;
  const RMstatus status = DisplayMenu(m, flag, 1);
  const RMuint8 sel = menu->part.selectedItem;
  if (flag && sel < menu->nbItems && sel < GUI_MAX_MENU_ITEMS && menu->items[sel] && m_owner)
    m_owner->fipWriteScrollText(menu->items[sel]->row.text);
  return status;
}

// Shows or removes the buttons of the selected item. An item with no buttons, or a button that
// fails to draw, still gives RM_OK.
RMstatus RMkelvaroGuiNavigation::ShowSubMenu(RMuint32 menuId, RMuint8 show) {
  if (!m_initialized || GuiIdBand(menuId) != GUI_ID_MENU) return RM_ERROR;
  RMuint8 m = 0;
  guiMenuType* menu = PageMenuById(menuId, &m);
  if (!menu) return RM_ERROR;
  const RMuint8 sel = menu->part.selectedItem;
  guiMenuItemType* item = sel < menu->nbItems && sel < GUI_MAX_MENU_ITEMS ? menu->items[sel] : nullptr;
  for (RMuint16 b = 0; item && b < item->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (show) {
      DisplaySubMenuButton(m, sel, RMuint8(b));
    } else {
      RemoveSubMenuButton(m, sel, RMuint8(b));
    }
  }
  return RM_OK;
}

// ---- text tables and the event bitmap -----------------------------------------

RMstatus RMkelvaroGuiNavigation::DisplayTextTable(guiTextTableType* record, RMuint8 show, RMuint8 focused) {
  if (!record) return RM_ERROR;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    if (m_wmvhdMode) {
      // This overload moves the caller's record itself, so the new position stays in it. The one
      // taking an id leaves the stored position alone.
      record->part.x = kWmvTableX;
      record->part.y = kWmvTableY;
    }
    if (!show) {
      guiOsdPageType* page = CurrentPage();
      status = gfxHideTextTable(m_rua, m_osdVisible && page ? &page->background : nullptr, &record->part);
    } else {
      record->part.focused = focused;
      // The rows are drawn from copies on the stack, so a field gfxDrawTextTable writes to in a
      // row doesn't change in the record.
      tagRMTextItemRow copies[GUI_MAX_TEXT_ITEMS];
      tagRMTextItemRow* rows[GUI_MAX_TEXT_ITEMS];
      RMuint8 n = 0;
      for (RMuint16 i = 0; i < record->nbItems && i < GUI_MAX_TEXT_ITEMS; ++i) {
        if (!record->items[i]) continue;
        copies[n] = record->items[i]->row;
        rows[n] = &copies[n];
        ++n;
      }
      return gfxDrawTextTable(m_rua, &record->part, rows, n);
    }
  }
  // Redrawing runs "OnUpdate" commands: outside the display mutex.
  if (m_osdVisible) RedrawBlockedObjects(record->id);
  return status;
}

RMstatus RMkelvaroGuiNavigation::DisplayTextTable(RMuint32 tableId, RMuint8 show, RMuint8 focused) {
  RMuint16 i = 0;
  if (GuiIdBand(tableId) != GUI_ID_TEXT_TABLE || GetObjectIndex(tableId, &i) != RM_OK) return RM_ERROR;
  guiTextTableType* table = m_textTables[i];
  guiTextTableType copy = *table;  // the position moves on the copy only
  if (m_wmvhdMode) {
    copy.part.x = kWmvTableX;
    copy.part.y = kWmvTableY;
  }
  // The copy is dropped at the end, so the focus flag is stored in the table too. Hiding leaves
  // the last flag as it was.
  if (show) table->part.focused = focused;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    if (!show) {
      guiOsdPageType* page = CurrentPage();
      status = gfxHideTextTable(m_rua, m_osdVisible && page ? &page->background : nullptr, &copy.part);
    } else {
      copy.part.focused = focused;
      tagRMTextItemRow* rows[GUI_MAX_TEXT_ITEMS];
      RMuint8 n = 0;
      for (RMuint16 k = 0; k < table->nbItems && k < GUI_MAX_TEXT_ITEMS; ++k) {
        if (table->items[k]) rows[n++] = &table->items[k]->row;
      }
      return gfxDrawTextTable(m_rua, &copy.part, rows, n);
    }
  }
  if (m_osdVisible) RedrawBlockedObjects(tableId);
  return status;
}

// Hides the event bitmap in slot 0, then restores the page objects under it. The restore comes
// after the locked block, because it can run OnUpdate commands.
RMstatus RMkelvaroGuiNavigation::RemoveEventBitmap() {
  if (!m_initialized || m_nbEventBitmaps == 0 || !m_eventBitmaps[0]) return RM_ERROR;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    // Works on a copy, so the fixed position doesn't end up in the stored bitmap.
    tagRMBitmapObject b = m_eventBitmaps[0]->bitmap;
    if (m_wmvhdMode) {
      b.x = kWmvEventX;
      b.y = kWmvEventY;
    }
    guiOsdPageType* page = CurrentPage();
    status = gfxHideEventBitmap(m_rua, m_osdVisible && page ? &page->background : nullptr, &b);
  }
  if (m_osdVisible) RedrawBlockedObjects(m_eventBitmaps[0]->id);
  return status;
}

// On a menu, activation selects the first button of the selected item; an item without one gives
// RM_OK and nothing changes.
RMstatus RMkelvaroGuiNavigation::DefaultActivateCurrentObject() {
  if (GuiIdBand(m_currentObject) == GUI_ID_MENU) {
    guiMenuType* menu = PageMenuById(m_currentObject, nullptr);
    if (!menu) return RM_ERROR;
    const RMuint8 sel = menu->part.selectedItem;
    if (sel >= menu->nbItems || sel >= GUI_MAX_MENU_ITEMS || !menu->items[sel]) return RM_ERROR;
    guiMenuItemType* item = menu->items[sel];
    if (item->nbButtons > 0 && item->buttons[0]) return SelectObject(item->buttons[0]->id);
    return RM_OK;
  }
  RMuint16 index = 0;
  // For objects other than menus nothing is activated: the result only tells whether the current
  // object was found.
  return GetObjectIndex(m_currentObject, &index);
}
