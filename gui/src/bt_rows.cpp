// The download popup's rows: six strings a slot, filled from the texts the
// download service formats, redrawn while the popup is shown.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

// A row is found by the name of its first string, "BT_2_0" for slot 2, and its other strings must
// follow directly in the popup's array. The display mutex is recursive because p_SetPopupStringAt
// locks it again.
RMstatus RMkelvaroGuiNavigation::p_Update_BT_entry(RMuint32 slot, RMuint8 clear, const char* const* texts) {
  DisplayLock lock(m_displayMutex);
  const RMuint32 popupId = FixedPopup(FIXED_BT_POPUP);
  guiPopupType* popup = m_initialized && m_parser ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || slot >= GUI_BT_ROWS || (!clear && !texts)) {
    std::printf("p_Update_BT() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  char first[32];
  std::snprintf(first, sizeof first, "BT_%u_0", unsigned(slot));
  RMuint16 at = 0;
  while (at < popup->nbStrings && !(popup->strings[at] && popup->strings[at]->name &&
                                     std::strcmp(popup->strings[at]->name, first) == 0))
    ++at;
  // Catches both a name that was not found, where at equals nbStrings, and a row cut off by the
  // end of the array.
  if (at + GUI_BT_ROW_STRINGS > popup->nbStrings) {
    std::printf("p_Update_BT() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  for (unsigned i = 0; i < GUI_BT_ROW_STRINGS; ++i) {
    char cut[GUI_BT_NAME_CHARS + 1] = "";
    // When clearing, cut stays empty and texts is not read, so it may be null. The first string
    // has its own, separate length limit.
    if (!clear) std::snprintf(cut, i == 0 ? GUI_BT_NAME_CHARS + 1 : GUI_BT_VALUE_CHARS + 1, "%s", texts[i]);
    p_SetPopupStringAt(popupId, RMuint16(at + i), cut);
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_SetPopupStringAt(RMuint32 popupId, RMuint16 index, const char* text) {
  DisplayLock lock(m_displayMutex);
  guiPopupType* popup = m_initialized && m_parser ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || index >= popup->nbStrings || !popup->strings[index] || !text) return RM_ERROR;
  guiStringType* s = popup->strings[index];
  if (m_parser->SetStringText(s, text) != RM_OK) return RM_ERROR;
  // Redraws only if this popup is the current object, and from the stored text, so SetStringText
  // must come first.
  if (m_currentObject == popupId) gfxReplacePopupString(m_rua, &popup->background, &s->part, s->part.text);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::p_clean_BT_table() {
  RMstatus status = RM_OK;
  for (RMuint32 slot = 0; slot < GUI_BT_ROWS; ++slot) {
    // A failed slot does not stop the rest from being cleared.
    if (p_Update_BT_entry(slot, 1, nullptr) != RM_OK) status = RM_ERROR;
  }
  return status;
}
