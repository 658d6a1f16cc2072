// Showing and hiding popups over the page. Both go through one routine, which
// keeps the focus the popup took and reports each dismissed popup (625).
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {
constexpr RMuint32 kPopupDismissed = 625;
constexpr RMuint16 kWmvPopupX = 428, kWmvPopupY = 300;
}  // namespace

RMstatus RMkelvaroGuiNavigation::p_DisplayPopup_transp(RMuint32 popupId, RMuint8 show) {
  if (!m_initialized) return RM_ERROR;
  if (show && FocusedPopup()) p_DisplayPopup_transp(m_currentObject, 0);
  if (!show && GuiIdBand(m_currentObject) != GUI_ID_POPUP) return RM_ERROR;
  RMuint16 index = 0;
  const RMstatus found = GetObjectIndex(popupId, &index);
  if (found != RM_OK) return found;
  if (GuiIdBand(popupId) != GUI_ID_POPUP) return RM_ERROR;
  guiPopupType* popup = m_Popups[index];
  tagRMBitmapObject placement = popup->background;
  if (m_wmvhdMode) {
    placement.x = kWmvPopupX;
    placement.y = kWmvPopupY;
  }
  if (!show) {
    RMstatus status;
    {
      DisplayLock lock(m_displayMutex);
      guiOsdPageType* page = CurrentPage();
      status = gfxHidePopup(m_rua, m_osdVisible && page ? &page->background : nullptr, &placement);
    }
    if (status != RM_OK) return status;
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      if (popup->buttons[b]) popup->buttons[b]->part.state = GUI_STATE_NORMAL;
    }
    m_currentObject = m_savedFocus;
    m_savedFocus = 0;
    m_popupObject = 0;
    if (m_osdVisible) RedrawBlockedObjects(popupId);
    RMuint32 dismissed = popupId;
    if (m_owner) m_owner->Notify(kPopupDismissed, &dismissed);
    return RM_OK;
  }
  // Show: the popup's visible buttons, then its strings at its place.
  {
    DisplayLock lock(m_displayMutex);
    tagRMButtonObject* buttons[GUI_MAX_BUTTONS];
    RMuint32 n = 0;
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      if (popup->buttons[b] && popup->buttons[b]->part.visible) buttons[n++] = &popup->buttons[b]->part;
    }
    if (p_gfxDrawPopupWithBitmaps_transp(m_rua, &placement, nullptr, 0, buttons, n) != RM_OK) return RM_ERROR;
    for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
      guiStringType* str = popup->strings[s];
      if (!str) continue;
      str->part.focused = 0;
      // Popup objects are placed in screen coordinates; a moved popup
      // (WMV-HD) moves them by the same distance.
      gfxDrawString(m_rua, RMint32(placement.x) - popup->background.x, RMint32(placement.y) - popup->background.y,
                    &str->part);
    }
  }
  if (GuiIdBand(m_currentObject) == GUI_ID_SLIDER) RemoveSlider(m_currentObject);
  m_savedFocus = m_currentObject;
  m_popupObject = 0;
  m_currentObject = popupId;
  RMuint32 selected = 0;
  if (popup->selectedObject && GetObjectIdByNameWithinPopup(popup->selectedObject, &selected) == RM_OK) {
    // Selection inside popups belongs to the focus feature; the focused
    // button is marked and drawn here.
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      guiButtonType* button = popup->buttons[b];
      if (!button || button->id != selected) continue;
      button->part.state = GUI_STATE_SELECTED;
      m_popupObject = selected;
      DisplayButton(RMuint8(b));
      RunObjectEvent(selected, "OnSelect");
    }
  }
  return RM_OK;
}
