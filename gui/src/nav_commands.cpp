// Command resolution: an object's event becomes a typeCommandInfo for the
// controller; the command table; slider steps.
#include <strings.h>

#include <cstring>

#include "gui/gui_navigation.h"
#include "gui_values.h"

// GetSliderStep needs this table in ascending order. After the leading 0 the levels double every
// three entries, from 2097152 at index 1 to 2147483648 at index 31.
const RMuint32 VolumeLevels[32] = {
    0,         2097152,   2642245,   3329020,   4194304,    5284491,    6658042,    8388608,
    10568984,  13316085,  16777216,  21137967,  26632170,   33554432,   42275935,   53264341,
    67108864,  84551870,  106528681, 134217728, 169103741,  213057363,  268435456,  338207482,
    426114726, 536870912, 676414965, 852229452, 1073741824, 1352829927, 1704458901, 2147483648u};

// The first match in table order wins and empty slots are skipped. Null stands for both a missing
// name and no match; ResolveEvent turns it into RM_ERROR, so the two calls can be nested without a
// check between them.
const guiEventType* RMkelvaroGuiNavigation::FindEvent(guiEventType* const* events, RMuint16 count,
                                                      const char* name, bool caseSensitive) {
  if (!name) return nullptr;
  for (RMuint16 i = 0; i < count && i < GUI_MAX_EVENTS; ++i) {
    const guiEventType* e = events[i];
    if (!e || !e->name) continue;
    if (caseSensitive ? std::strcmp(e->name, name) == 0 : strcasecmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

// The result depends on the command alone: a link that names no known object just sets linkValid
// to 0. Link and value are stored before the command is looked up, so info may have changed even
// when RM_ERROR is returned.
RMstatus RMkelvaroGuiNavigation::ResolveEvent(const guiEventType* event, typeCommandInfo* info, bool resolveLink,
                                              bool writeValue) {
  if (!event) return RM_ERROR;
  if (resolveLink) {
    info->linkValid = GetObjectIdByName(event->link, &info->linkId) == RM_OK ? 1 : 0;
  } else {
    info->linkValid = 0;
  }
  // Without writeValue the field keeps what the caller had in it.
  if (writeValue) info->value = event->value;
  return GetCommandByName(event->command, &info->commandId);
}

RMstatus RMkelvaroGuiNavigation::GetCommandByName(const char* name, RMuint32* id) {
  if (!m_initialized || !name || !id) return RM_ERROR;
  // Command names are compared with case, and the first of two equal names wins.
  for (RMuint16 i = 0; i < m_nbCommands && i < GUI_MAX_COMMANDS; ++i) {
    if (m_commands[i] && m_commands[i]->name && std::strcmp(m_commands[i]->name, name) == 0) {
      *id = m_commands[i]->id;
      return RM_OK;
    }
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetCommandName(RMuint32 id, char* out, size_t capacity) {
  if (!m_initialized || !out || capacity == 0) return RM_ERROR;
  for (RMuint16 i = 0; i < m_nbCommands && i < GUI_MAX_COMMANDS; ++i) {
    if (m_commands[i] && m_commands[i]->name && m_commands[i]->id == id) {
      // One byte is kept for the terminating NUL. A name that is too long is cut at a whole
      // character and still counts as success.
      const std::size_t n = gui::Utf8CutLength(m_commands[i]->name, capacity - 1);
      std::memcpy(out, m_commands[i]->name, n);
      out[n] = '\0';
      return RM_OK;
    }
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::GetCommandInfo(RMuint32 objectId, const char* eventName, typeCommandInfo* info) {
  if (!m_initialized || !info) return RM_ERROR;
  guiOsdPageType* page = CurrentPage();
  // The band of the id selects the tables to search, and each branch returns by itself. Buttons,
  // menu buttons and static list rows hand on the event's value; strings and sliders do not
  // resolve a link.
  const RMuint32 band = GuiIdBand(objectId);
  // Page ids have band 0. The page is looked up by id and need not be the current one, and this is
  // the one band whose event names are matched with case.
  if (band == 0) {
    guiOsdPageType* p = Page(objectId);
    return p ? ResolveEvent(FindEvent(p->events, p->nbEvents, eventName, true), info, true, false) : RM_ERROR;
  }
  if (band == GUI_ID_BUTTON) {
    // The focused popup is searched before the page, so its button wins if both hold the same id.
    // A button not found there is still looked for on the page.
    if (guiPopupType* popup = FocusedPopup()) {
      for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
        guiButtonType* button = popup->buttons[b];
        if (button && button->id == objectId)
          return ResolveEvent(FindEvent(button->events, button->nbEvents, eventName, false), info, true, true);
      }
    }
    for (RMuint16 b = 0; page && b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = page->buttons[b];
      if (button && button->id == objectId)
        return ResolveEvent(FindEvent(button->events, button->nbEvents, eventName, false), info, true, true);
    }
    return RM_ERROR;
  }
  if (band == GUI_ID_MENU) {
    for (RMuint16 m = 0; page && m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
      guiMenuType* menu = page->menus[m];
      if (!menu || menu->id != objectId) continue;
      // A menu answers with the events of its selected item. The index is checked against the item
      // count, the array size and an empty slot before it is used.
      const RMuint8 sel = menu->part.selectedItem;
      if (sel >= menu->nbItems || sel >= GUI_MAX_MENU_ITEMS || !menu->items[sel]) return RM_ERROR;
      guiMenuItemType* item = menu->items[sel];
      return ResolveEvent(FindEvent(item->events, item->nbEvents, eventName, false), info, true, false);
    }
    return RM_ERROR;
  }
  if (band == GUI_ID_LIST) {
    for (RMuint16 l = 0; page && l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
      guiListType* list = page->lists[l];
      if (!list || list->id != objectId) continue;
      // An event of the list itself takes precedence over one of the selected row.
      const guiEventType* e = FindEvent(list->events, list->nbEvents, eventName, false);
      if (!e && list->type == GUI_LIST_STATIC && m_stringList.selection < list->nbItems &&
          m_stringList.selection < GUI_MAX_LIST_ITEMS && list->items[m_stringList.selection]) {
        // A static row's own event carries its value (the language of a
        // language row): it is handed on with the command.
        guiListItemType* item = list->items[m_stringList.selection];
        e = FindEvent(item->events, item->nbEvents, eventName, false);
        return ResolveEvent(e, info, true, true);
      }
      // Reached with the list's own event, or with null when there is no usable static row, which
      // gives RM_ERROR.
      return ResolveEvent(e, info, true, false);
    }
    return RM_ERROR;
  }
  if (band == GUI_ID_MENU_BUTTON) {
    // The id does not tell which menu holds the button, so every item of the page's menus is
    // searched, not just the selected one.
    for (RMuint16 m = 0; page && m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
      guiMenuType* menu = page->menus[m];
      for (RMuint16 it = 0; menu && it < menu->nbItems && it < GUI_MAX_MENU_ITEMS; ++it) {
        guiMenuItemType* item = menu->items[it];
        for (RMuint16 b = 0; item && b < item->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
          guiButtonType* button = item->buttons[b];
          if (button && button->id == objectId)
            return ResolveEvent(FindEvent(button->events, button->nbEvents, eventName, false), info, true, true);
        }
      }
    }
    return RM_ERROR;
  }
  if (band == GUI_ID_POPUP) {
    // The popup is found by its id and does not need the focus. A negative index means that the id
    // is unknown.
    const RMint32 i = PopupIndexById(objectId);
    if (i < 0) return RM_ERROR;
    guiPopupType* popup = m_Popups[i];
    return ResolveEvent(FindEvent(popup->events, popup->nbEvents, eventName, false), info, true, false);
  }
  if (band == GUI_ID_STRING) {
    // Strings follow the same order as buttons: focused popup first, then the page.
    guiPopupType* popup = FocusedPopup();
    for (RMuint16 s = 0; popup && s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
      guiStringType* str = popup->strings[s];
      if (str && str->id == objectId)
        return ResolveEvent(FindEvent(str->events, str->nbEvents, eventName, false), info, false, false);
    }
    for (RMuint16 s = 0; page && s < page->nbStrings && s < GUI_MAX_STRINGS; ++s) {
      guiStringType* str = page->strings[s];
      if (str && str->id == objectId)
        return ResolveEvent(FindEvent(str->events, str->nbEvents, eventName, false), info, false, false);
    }
    return RM_ERROR;
  }
  if (band == GUI_ID_SLIDER) {
    RMuint16 i = 0;
    if (GetObjectIndex(objectId, &i) != RM_OK) return RM_ERROR;
    guiSliderType* slider = m_sliders[i];
    const guiEventType* e = nullptr;
    // The slider's event array has its own limit, GUI_MAX_SLIDER_EVENTS, so the loop is written
    // out here instead of using FindEvent, which is bounded by GUI_MAX_EVENTS.
    for (RMuint16 k = 0; k < slider->nbEvents && k < GUI_MAX_SLIDER_EVENTS; ++k) {
      // strcasecmp must not be given null, so a null eventName is compared as empty text.
      if (slider->events[k] && slider->events[k]->name && strcasecmp(slider->events[k]->name, eventName ? eventName : "") == 0) {
        e = slider->events[k];
        break;
      }
    }
    return ResolveEvent(e, info, false, false);
  }
  if (band == GUI_ID_GLOBAL_EVENTS) {
    // Global events belong to no object, so the band is enough and the rest of the id is not
    // looked at.
    return ResolveEvent(FindEvent(m_events, m_nbEvents, eventName, false), info, true, false);
  }
  return RM_ERROR;
}

// ---- sliders ----------------------------------------------------------------

RMuint8 RMkelvaroGuiNavigation::GetSliderStep(RMuint32 sliderId, RMuint8, RMint32 value) {
  RMuint16 i = 0;
  // An id that is not a known slider gives step 0, while a known slider with no case below gives
  // its stored value.
  if (GuiIdBand(sliderId) != GUI_ID_SLIDER || GetObjectIndex(sliderId, &i) != RM_OK) return 0;
  const guiSliderType* slider = m_sliders[i];
  // The low byte of the slider's value is the answer whenever no step fits.
  const RMuint8 stored = RMuint8(slider->value & 0xff);
  // Number of steps with both ends included: min 0 and max 31 give 32.
  const RMuint32 n = slider->max + 1 - slider->min;
  const RMuint8 minByte = RMuint8(slider->min & 0xff);
  // Must come before the cases below, which divide by n.
  if (n == 0) return stored;
  switch (sliderId) {
    case 0x100: {
      // The top level, 2147483648, fits a signed 32-bit value only as a negative number, so the
      // comparison is unsigned.
      const RMuint32 v = RMuint32(value);
      if (v <= VolumeLevels[0]) return 0;
      // The level table has 32 entries: k stops at 31 whatever the step count.
      for (RMuint32 k = 1; k < n && k < 32; ++k) {
        // Takes the first level that is not below v: 3000000 lies between entries 2 and 3 and
        // gives 3. The result is the table index itself, without slider->min.
        if (VolumeLevels[k] >= v) return RMuint8(k);
      }
      return stored;
    }
    case 0x101: {
      if (value < -127) return minByte;
      // The range from -128 is split into equal widths: 32 steps are 8 apart, so value 0 is first
      // reached at k = 16, where -128 + 16 * 8 = 0.
      const RMint32 width = RMint32(256 / n);
      for (RMuint32 k = 1; k < n; ++k) {
        // The sum is kept as a signed byte: wrap it explicitly.
        const RMint32 raw = -128 + RMint32(k) * width;
        const RMint32 sum = ((raw + 128) & 0xff) - 128;
        if (sum >= value) return RMuint8((k + slider->min) & 0xff);
      }
      // Values above the last sum end here: with 32 steps that sum is 120, so 125 gives the stored
      // value.
      return stored;
    }
    case 0x102:
    case 0x103: {
      if (value <= 0) return minByte;
      // The same search starting from 0: with 32 steps of width 8, value 100 is first reached at k
      // = 13 (104), and slider->min is added to that.
      const RMuint32 width = 256 / n;
      for (RMuint32 k = 1; k < n; ++k) {
        const RMint32 sum = RMint32((k * width) & 0xff);
        if (sum >= value) return RMuint8((k + slider->min) & 0xff);
      }
      return stored;
    }
    default:
      return stored;
  }
}

RMstatus RMkelvaroGuiNavigation::SetSliderThumb(RMuint32 sliderId, RMint32 value) {
  RMuint16 i = 0;
  if (GuiIdBand(sliderId) != GUI_ID_SLIDER || GetObjectIndex(sliderId, &i) != RM_OK) return RM_ERROR;
  // Only the thumb moves; slider->value is left alone and so remains the fallback for later calls.
  m_sliders[i]->part.thumbStep = GetSliderStep(sliderId, RMuint8(i), value);
  return RM_OK;
}

// ---- media ------------------------------------------------------------------

RMstatus RMkelvaroGuiNavigation::GetNextObjectFromMedia(RMuint32 mediaId, RMuint32* id) {
  RMuint16 i = 0;
  // The order of the tests matters: i is valid for m_medias only after GetObjectIndex has
  // succeeded.
  if (GuiIdBand(mediaId) != GUI_ID_MEDIA || GetObjectIndex(mediaId, &i) != RM_OK || !m_medias[i]->whenDone)
    return RM_ERROR;
  // whenDone holds a name, which is looked up on each call, so an unknown name fails here.
  return GetObjectIdByName(m_medias[i]->whenDone, id);
}

// menuIndex is a position in the current page's menu table, not an object id. The answer is the
// first button of the selected item; if that slot is empty the call fails without trying later
// ones.
RMstatus RMkelvaroGuiNavigation::GetSubMenuButtonId(RMuint32 menuIndex, RMuint32* id) {
  guiOsdPageType* page = CurrentPage();
  if (!page || !id || menuIndex >= page->nbMenus || menuIndex >= GUI_MAX_MENUS || !page->menus[menuIndex])
    return RM_ERROR;
  guiMenuType* menu = page->menus[menuIndex];
  const RMuint8 sel = menu->part.selectedItem;
  if (menu->nbItems == 0 || sel >= menu->nbItems || sel >= GUI_MAX_MENU_ITEMS || !menu->items[sel]) return RM_ERROR;
  guiMenuItemType* item = menu->items[sel];
  if (item->nbButtons == 0 || !item->buttons[0]) return RM_ERROR;
  *id = item->buttons[0]->id;
  return RM_OK;
}
