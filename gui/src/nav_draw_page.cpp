// Drawing of pages, their bitmaps and strings. Each drawing step holds
// m_displayMutex; no controller call is made while it is held.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

// Draws pages from their descriptions. DisplayPage removes a focused popup, turns the OSD on,
// draws the background with the visible bitmaps and buttons in one library call, puts menus, lists
// and strings on top and selects the page's default object last. The p_SetPage setters find parts
// by name and change the description; bitmaps and labels can also be redrawn at once when their
// page is current. DisplayString and ReplaceString draw a single string by index. ShowOsd switches
// the SPU opposite to the OSD and clears the screen only if the OSD was visible.
RMstatus RMkelvaroGuiNavigation::ShowOsd(RMuint8 show) {
  if (m_owner) m_owner->EnableSPU(show ? 0 : 1);
  if (!show && m_osdVisible) {
    ClearDisplay();
    m_osdVisible = 0;
  }
  if (show) m_osdVisible = 1;
  return RM_OK;
}

// Packs the visible parts into arrays without gaps: with bitmaps 0 and 2 visible, nb is 2 and
// slots 0 and 1 are used. Each loop is bounded by the page's count and by the array size, and null
// slots are skipped.
RMstatus RMkelvaroGuiNavigation::DisplayPageBitmaps(RMuint32 pageId) {
  DisplayLock lock(m_displayMutex);
  guiOsdPageType* page = Page(pageId);
  if (!page) return RM_ERROR;
  tagRMBitmapObject* bitmaps[GUI_MAX_PAGE_BITMAPS];
  tagRMButtonObject* buttons[GUI_MAX_BUTTONS];
  RMuint32 nb = 0, nbut = 0;
  for (RMuint16 i = 0; i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    if (page->bitmaps[i] && page->bitmaps[i]->bitmap.visible) bitmaps[nb++] = &page->bitmaps[i]->bitmap;
  }
  for (RMuint16 i = 0; i < page->nbButtons && i < GUI_MAX_BUTTONS; ++i) {
    if (page->buttons[i] && page->buttons[i]->part.visible) buttons[nbut++] = &page->buttons[i]->part;
  }
  return gfxDrawPageWithBitmaps(m_rua, &page->background, bitmaps, nb, buttons, nbut);
}

// Page 0 and the screen-saver page are plain: the background layer is taken off for them and not
// put back. A selectedObject name that cannot be resolved gives RM_ERROR, but the page is drawn in
// full all the same.
RMstatus RMkelvaroGuiNavigation::DisplayPage(RMuint32 pageId) {
  const RMuint32 saverPage = ScreenSaverPageIndex();
  const bool plain = pageId == 0 || pageId == saverPage;
  if (plain && m_owner) undisplay_bg(m_owner->BackgroundScaler());
  std::printf("DisplayPage() pageId=%d\n", int(pageId));
  if (!m_initialized) return RM_ERROR;
  // Stays 0 until the whole page is up, so an early return leaves the page marked as not drawn.
  m_pageDrawn = 0;
  // The popup is addressed through m_currentObject, so it is taken down before the current object
  // is deselected.
  if (FocusedPopup()) p_DisplayPopup_transp(m_currentObject, 0);
  SetCurrentObjectDeSelectedAttribute();
  if (m_owner) m_owner->KillTimer(TIMER_EVENT, 0);
  ShowOsd(1);
  RMstatus status = DisplayPageBitmaps(pageId);
  if (status != RM_OK) return status;
  // Changed only after the bitmaps are drawn, so a failure there leaves the former page current.
  // It must be set before the strings below, because DisplayString looks its index up in
  // CurrentPage().
  m_currentPage = pageId;
  m_stringList.selection = 0;
  guiOsdPageType* page = Page(pageId);
  if (!page) return RM_ERROR;
  for (RMuint16 i = 0; i < page->nbMenus && i < GUI_MAX_MENUS; ++i) {
    if (page->menus[i] && page->menus[i]->part.visible) DisplayMenu(RMuint8(i), 1, 0);
  }
  for (RMuint16 i = 0; i < page->nbLists && i < GUI_MAX_LISTS; ++i) {
    if (page->lists[i] && page->lists[i]->part.visible) DisplayList(RMuint8(i), 1, 0);
  }
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    if (page->strings[i] && page->strings[i]->part.visible) DisplayString(RMuint8(i));
  }
  RMstatus answer = RM_OK;
  if (page->selectedObject) {
    RMuint32 id = 0;
    if (GetObjectIdByName(page->selectedObject, &id) == RM_OK) {
      SelectObject(id);
    } else {
      answer = RM_ERROR;
    }
  }
  m_pageDrawn = 1;
  if (!plain && m_owner) {
    // While the navigation OSD is not active the layer is not displayed; m_bgShown records the
    // wish instead.
    if (m_navigationOsdActive) {
      display_bg(m_owner->BackgroundScaler(), *m_owner->BackgroundSurface(), *m_owner->BackgroundPicture());
    } else {
      m_bgShown = 1;
    }
  }
  return answer;
}

// Places the saver page's first bitmap and then draws the page. When the page has no such bitmap,
// or its size cannot be read, nothing is drawn and the answer is still RM_OK. Only a bitmap larger
// than the screen in both directions gives RM_ERROR.
RMstatus RMkelvaroGuiNavigation::ShowCDAudioPage() {
  const RMuint32 saverPage = ScreenSaverPageIndex();
  guiOsdPageType* page = Page(saverPage);
  if (!page || page->nbBitmaps == 0 || !page->bitmaps[0]) return RM_OK;
  RMuint16 bw = 0, bh = 0;
  {
    // The lock ends with this block, before DisplayPage, which calls the controller.
    DisplayLock lock(m_displayMutex);
    if (gfxGetBitmapDimensions(m_rua, &page->bitmaps[0]->bitmap, &bw, &bh) != RM_OK) return RM_OK;
  }
  const RMint32 sw = m_screenFormat.width, sh = m_screenFormat.height;
  if (bw > sw && bh > sh) return RM_ERROR;
  // Centred where it fits; at 0 in a direction where it is larger.
  const RMint32 x = bw <= sw ? (sw - bw) / 2 : 0;
  // 50 lines at the bottom are left out of the centring. On 1280 x 720 a 400 x 300 bitmap gets x =
  // 440 and y = (720 - 50 - 300) / 2 = 185; one 700 lines high no longer fits above the 50 and
  // gets y = 0.
  const RMint32 y = bh + 50 <= sh ? (sh - 50 - bh) / 2 : 0;
  page->bitmaps[0]->bitmap.x = RMuint16(x);
  page->bitmaps[0]->bitmap.y = RMuint16(y);
  DisplayPage(saverPage);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::DisplayBitmap(RMuint8 n) {
  DisplayLock lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!page || n >= page->nbBitmaps || n >= GUI_MAX_PAGE_BITMAPS || !page->bitmaps[n]) return RM_ERROR;
  return gfxDrawBitmap(m_rua, &page->bitmaps[n]->bitmap);
}

// Applies to every bitmap of that name on the page. Drawing happens only when visible and redraw
// are both 1 and the page is current; hiding changes the flag alone and shows at the next page
// draw.
void RMkelvaroGuiNavigation::p_SetPageBitmap(RMuint32 pageId, const char* name, RMuint8 visible, RMuint8 redraw) {
  guiOsdPageType* page = Page(pageId);
  if (!page || !name) return;
  for (RMuint16 i = 0; i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    guiBitmapType* b = page->bitmaps[i];
    if (!b || !b->name || std::strcmp(b->name, name) != 0) continue;
    b->bitmap.visible = visible;
    if (visible == 1 && redraw == 1 && pageId == m_currentPage) {
      // The page picture first: a bitmap already shown there would be
      // blended over itself.
      RMuint16 w = 0, h = 0;
      // Without a usable size there is no area to restore, so the cleaning is skipped and the
      // bitmap is still drawn.
      if (gfxGetBitmapDimensions(m_rua, &b->bitmap, &w, &h) == RM_OK && w && h) {
        DisplayLock lock(m_displayMutex);
        const tagRect area{b->bitmap.x, b->bitmap.y, w, h};
        p_gfxPageCleanRegion(m_rua, 0, 0, &page->background, &area);
      }
      DisplayBitmap(RMuint8(i));
    }
  }
}

// Draws nothing. A menu made visible also becomes the page's selectedObject, so the next
// DisplayPage gives it the focus. The page then points at the menu's own name, which has to live
// as long as the page uses it.
void RMkelvaroGuiNavigation::p_SetPageMenu(RMuint32 pageId, const char* name, RMuint8 visible, RMuint8) {
  guiOsdPageType* page = Page(pageId);
  if (!page || !name) return;
  for (RMuint16 i = 0; i < page->nbMenus && i < GUI_MAX_MENUS; ++i) {
    guiMenuType* m = page->menus[i];
    if (!m || !m->name || std::strcmp(m->name, name) != 0) continue;
    m->part.visible = visible;
    if (visible == 1) page->selectedObject = m->name;
  }
}

void RMkelvaroGuiNavigation::p_SetPageString(RMuint32 pageId, const char* name, RMuint8 visible) {
  guiOsdPageType* page = Page(pageId);
  if (!page || !name) return;
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (s && s->name && std::strcmp(s->name, name) == 0) s->part.visible = visible;
  }
}

// The text is stored first and then drawn from the string's storage, so the screen shows exactly
// what was kept, even when the storage is shorter than the text.
void RMkelvaroGuiNavigation::p_SetPageLabel(RMuint32 pageId, const char* name, const char* text, RMint32) {
  guiOsdPageType* page = Page(pageId);
  if (!page || !name || !text || !m_parser) return;
  for (RMuint16 i = 0; i < page->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = page->strings[i];
    if (!s || !s->name || std::strcmp(s->name, name) != 0) continue;
    m_parser->SetStringText(s, text);  // stays inside the string's storage
    if (pageId == m_currentPage) ReplaceString(RMuint8(i), s->part.text);
  }
}

// Returns 999 when there is no page, no name or no match, so callers must compare with that value
// and not test for a negative one.
RMint32 RMkelvaroGuiNavigation::getBmpIndex(const char* name) {
  guiOsdPageType* page = CurrentPage();
  for (RMuint16 i = 0; page && name && i < page->nbBitmaps && i < GUI_MAX_PAGE_BITMAPS; ++i) {
    guiBitmapType* b = page->bitmaps[i];
    if (b && b->name && std::strcmp(b->name, name) == 0) {
      std::printf("m_osdPages[%d]->bitmaps[%d]->name=%s\n", int(m_currentPage), int(i), b->name);
      return i;
    }
  }
  return 999;
}

RMstatus RMkelvaroGuiNavigation::p_GetCurrentPageBackground(tagRMBitmapObject* out) {
  if (!out) return RM_ERROR;
  // Zeroed before the page is looked up, so a caller that gets RM_ERROR for a missing page still
  // holds an empty record. On success only file, x and y are filled.
  std::memset(out, 0, sizeof *out);
  guiOsdPageType* page = CurrentPage();
  if (!page) return RM_ERROR;
  out->file = page->background.file;
  out->x = page->background.x;
  out->y = page->background.y;
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::RemoveSubMenuButton(RMuint8 menu, RMuint8 item, RMuint8 button) {
  DisplayLock lock(m_displayMutex);
  guiButtonType* b = MenuItemButton(menu, item, button);
  if (!b) return RM_ERROR;
  return gfxHideButton(m_rua, m_osdVisible ? &CurrentPage()->background : nullptr, &b->part);
}

// The meaning of n depends on the focus: while the current object's id is in the popup band, n
// counts the popup's strings, otherwise those of the current page. A popup string is replaced over
// the popup's own background.
RMstatus RMkelvaroGuiNavigation::DisplayString(RMuint8 n) {
  DisplayLock lock(m_displayMutex);
  if (GuiIdBand(m_currentObject) == GUI_ID_POPUP) {
    guiPopupType* popup = FocusedPopup();
    if (!popup || n >= popup->nbStrings || !popup->strings[n]) return RM_ERROR;
    guiStringType* s = popup->strings[n];
    return gfxReplacePopupString(m_rua, &popup->background, &s->part, s->part.text);
  }
  guiOsdPageType* page = CurrentPage();
  if (!page || n >= page->nbStrings || !page->strings[n]) return RM_ERROR;
  return gfxDrawString(m_rua, 0, 0, &page->strings[n]->part);
}

// Draws text without storing it in the string, so a later DisplayString brings the stored text
// back. The name scrolls depend on this to show passing slices.
RMstatus RMkelvaroGuiNavigation::ReplaceString(RMuint8 index, const char* text) {
  DisplayLock lock(m_displayMutex);
  guiOsdPageType* page = CurrentPage();
  if (!page || index >= page->nbStrings || !page->strings[index]) return RM_ERROR;
  return gfxReplaceString(m_rua, &page->background, &page->strings[index]->part, text);
}

// Copies the text of the popup button whose id is m_popupObject into the popup string stringId and
// redraws that string. When the button, the parser or the string is missing, nothing changes and
// the answer is RM_OK.
RMstatus RMkelvaroGuiNavigation::ShowObjectValue(RMuint32 stringId) {
  if (!m_initialized) return RM_ERROR;
  guiPopupType* popup = FocusedPopup();
  if (!popup) return RM_ERROR;
  guiButtonType* button = nullptr;
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (popup->buttons[b] && popup->buttons[b]->id == m_popupObject) button = popup->buttons[b];
  }
  if (!button || !m_parser) return RM_OK;
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = popup->strings[s];
    if (!str || str->id != stringId) continue;
    m_parser->SetStringText(str, button->part.text ? button->part.text : "");
    // The index s counts the popup's strings, so this depends on DisplayString taking its popup
    // branch.
    return DisplayString(RMuint8(s));
  }
  return RM_OK;
}
