// Showing and hiding popups over the page. Both go through one routine, which
// keeps the focus the popup took and reports each dismissed popup (625).
// Around it: timed and scheduled popups, showing an object by id, the return
// from the on-screen keyboard, the service tour of every screen, and the
// popup button and label helpers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/time_scale.h"
#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/text_helpers.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {
constexpr RMuint32 kPopupDismissed = 625;
constexpr RMuint16 kWmvPopupX = 428, kWmvPopupY = 300;
// Delay passed to SetTimer when RemoveTimedPopup finds the media information covered and has to
// try again later.
constexpr RMuint8 kTimedPopupRearmTicks = 30;
constexpr RMuint32 kFastForward = 553, kFastRewind = 554;
constexpr int kMaxPasswordShow = 79;
constexpr std::uint64_t kTourMicros = 5000000;  // each screen of the service tour
}  // namespace

// Checks the id's band before the lookup, so an id of another kind gives null like an unknown one.
// `index` is optional and is written only on success.
guiPopupType* RMkelvaroGuiNavigation::PopupById(RMuint32 id, RMuint16* index) {
  const RMint32 i = GuiIdBand(id) == GUI_ID_POPUP ? PopupIndexById(id) : -1;
  if (i < 0) return nullptr;
  if (index) *index = RMuint16(i);
  return m_Popups[i];
}

// Hides the focused popup to make room for a new one. The timed popup is forgotten only if the
// hide succeeded; after a failure m_timedPopup still names it, so RemoveTimedPopup can try again.
RMstatus RMkelvaroGuiNavigation::ClosePopupForShow() {
  const RMstatus status = p_DisplayPopup_transp(m_currentObject, 0);
  if (status == RM_OK) m_timedPopup = 0;
  return status;
}

// Showing draws background and buttons, then strings, then lists, and takes the focus last; hiding
// erases, gives the focus back, then redraws the page. m_savedFocus carries the page's focused
// object from one to the other. A `replacement` overwrites the stored popup, so later shows use
// its contents too.
RMstatus RMkelvaroGuiNavigation::p_DisplayPopup_transp(RMuint32 popupId, RMuint8 show,
                                                       const guiPopupType* replacement) {
  if (!m_initialized) return RM_ERROR;
  // Closing first puts the page's object back into m_currentObject. With popup A open over button
  // B, showing C saves B again; without this step it would save A, and hiding C would return the
  // focus to a popup that is gone.
  if (show && FocusedPopup()) ClosePopupForShow();  // also when the same popup is shown again
  // A hide with no popup in focus must stop here: m_savedFocus is 0 after the previous hide, so
  // going on would wipe the page's focus.
  if (!show && GuiIdBand(m_currentObject) != GUI_ID_POPUP) return RM_ERROR;
  RMuint16 index = 0;
  const RMstatus found = GetObjectIndex(popupId, &index);
  if (found != RM_OK) return found;
  // GetObjectIndex also resolves menus and lists, as ShowObject relies on; their index would pick
  // an unrelated entry of m_Popups.
  if (GuiIdBand(popupId) != GUI_ID_POPUP) return RM_ERROR;
  guiPopupType* popup = m_Popups[index];
  if (replacement && replacement != popup) *popup = *replacement;
  // Worked on as a copy, so the WMV-HD position does not end up in the stored popup and the
  // original stays available for the offset used with the strings.
  tagRMBitmapObject placement = popup->background;
  if (m_wmvhdMode) {
    placement.x = kWmvPopupX;
    placement.y = kWmvPopupY;
  }
  if (!show) {
    RMstatus status;
    {
      // The lock covers the erasing alone. It has to be released before Notify, because the
      // controller is not to be called with m_displayMutex held.
      DisplayLock lock(m_displayMutex);
      guiOsdPageType* page = CurrentPage();
      status = gfxHidePopup(m_rua, m_osdVisible && page ? &page->background : nullptr, &placement);
    }
    // After a failed erase nothing has changed yet: the popup keeps the focus and the hide can be
    // repeated.
    if (status != RM_OK) return status;
    // The popup is drawn from these stored states, so a button left selected would appear
    // highlighted at the next show, before anything in it has the focus.
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      if (popup->buttons[b]) popup->buttons[b]->part.state = GUI_STATE_NORMAL;
    }
    // The focus goes back before the redraw, since LightPageFocus returns at once while a popup
    // has the focus and finds the page object through m_currentObject.
    m_currentObject = m_savedFocus;
    m_savedFocus = 0;
    m_popupObject = 0;
    if (m_osdVisible) RedrawBlockedObjects(popupId);
    LightPageFocus(true);
    RMuint32 dismissed = popupId;
    // Sent last, when focus and page are already restored, so the controller finds the state the
    // popup was opened from.
    if (m_owner) m_owner->Notify(kPopupDismissed, &dismissed);
    return RM_OK;
  }
  // Starts the popup's list from fresh paging instead of the position left by the previous popup.
  m_popupList = GuiListPaging{};
  // Has to run while m_currentObject still names the page's object; once the popup has the focus
  // the call does nothing.
  LightPageFocus(false);
  {
    DisplayLock lock(m_displayMutex);
    tagRMButtonObject* buttons[GUI_MAX_BUTTONS];
    RMuint32 n = 0;
    // Both limits matter: nbButtons comes from the popup's description, GUI_MAX_BUTTONS is the
    // size of the arrays. Hidden and missing buttons are left out, so n can be smaller than
    // nbButtons.
    for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
      if (popup->buttons[b] && popup->buttons[b]->part.visible) buttons[n++] = &popup->buttons[b]->part;
    }
    // Leaving here keeps m_currentObject as it was, so a popup that could not be drawn does not
    // take the focus.
    if (p_gfxDrawPopupWithBitmaps_transp(m_rua, &placement, nullptr, 0, buttons, n) != RM_OK) return RM_ERROR;
    for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
      guiStringType* str = popup->strings[s];
      if (!str) continue;
      // Entry fields are preset at each show: a field with maxLength 5 or more starts at "0", one
      // with 4 or less keeps its text. A password is filled with "#" up to its maxLength, capped
      // at 79, so 8 gives eight signs and 200 gives 79.
      if (m_parser && str->part.type == GUI_STRING_FIELD && str->maxLength > 4) {
        m_parser->SetStringText(str, "0");
      } else if (m_parser && str->part.type == GUI_STRING_PASSWORD) {
        const int mask = str->maxLength < kMaxPasswordShow ? str->maxLength : kMaxPasswordShow;
        m_parser->SetStringText(str, std::string(std::size_t(mask), '#').c_str());
      }
      str->part.focused = 0;
      // Popup objects are placed in screen coordinates; a moved popup
      // (WMV-HD) moves them by the same distance.
      gfxDrawString(m_rua, RMint32(placement.x) - popup->background.x, RMint32(placement.y) - popup->background.y,
                    &str->part);
    }
  }
  // Drawn by explicit popup index and without focus, because the popup does not hold the focus
  // yet.
  for (RMuint16 l = 0; l < popup->nbLists && l < GUI_MAX_LISTS; ++l) {
    if (popup->lists[l] && popup->lists[l]->part.visible) DisplayPopupList(RMuint8(index), RMuint8(l), 1, 0);
  }
  // Removing the slider gives the focus back to the object beneath it. Done before the next line,
  // so that m_savedFocus names that object and not a slider that has gone.
  if (GuiIdBand(m_currentObject) == GUI_ID_SLIDER) RemoveSlider(m_currentObject);
  m_savedFocus = m_currentObject;
  m_popupObject = 0;
  m_currentObject = popupId;
  // Comes after the popup has taken the focus, since the Select methods look for the object in the
  // focused popup. A popup without a selected object, or with a name that is not found, opens with
  // m_popupObject at 0.
  RMuint32 selected = 0;
  if (popup->selectedObject && GetObjectIdByNameWithinPopup(popup->selectedObject, &selected) == RM_OK)
    SelectObject(selected);
  return RM_OK;
}

// Redraws the page's focused object dimmed before a popup opens and lit after it closes. Only the
// drawing changes: the stored state and focus flags are put back, so the page still knows which
// object is focused.
void RMkelvaroGuiNavigation::LightPageFocus(bool lit) {
  guiOsdPageType* page = CurrentPage();
  if (!m_osdVisible || !page || FocusedPopup()) return;
  DisplayLock lock(m_displayMutex);
  for (RMuint16 b = 0; b < page->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = page->buttons[b];
    if (!button || button->id != m_currentObject || !button->part.visible) continue;
    // Remembered because the button is set to normal just for the drawing. Other states, such as
    // disabled, are drawn as they are.
    const RMuint32 state = button->part.state;
    if (!lit && state == GUI_STATE_SELECTED) button->part.state = GUI_STATE_NORMAL;
    DisplayButton(RMuint8(b));
    button->part.state = state;
  }
  for (RMuint16 m = 0; m < page->nbMenus && m < GUI_MAX_MENUS; ++m) {
    guiMenuType* menu = page->menus[m];
    if (!menu || menu->id != m_currentObject || !menu->part.visible) continue;
    DisplayMenu(RMuint8(m), 1, lit ? 1 : 0);
    menu->part.focused = 1;
  }
  // A file list only: drawing a string list unfocused moves its selection.
  for (RMuint16 l = 0; l < page->nbLists && l < GUI_MAX_LISTS; ++l) {
    guiListType* list = page->lists[l];
    if (!list || list->id != m_currentObject || !list->part.visible || list->type != GUI_LIST_FILE) continue;
    DisplayList(RMuint8(l), 1, lit ? 1 : 0);
    list->part.focused = 1;
  }
}

// Takes the focus from the object inside the popup while the popup itself stays m_currentObject.
// Without a popup or an inner object it fails and runs no event. Strings and buttons are redrawn;
// a list just loses its flag.
RMstatus RMkelvaroGuiNavigation::DeSelectCurrentObjectWithinPopup() {
  guiPopupType* popup = FocusedPopup();
  if (!popup || m_popupObject == 0) return RM_ERROR;
  const RMuint32 inner = m_popupObject;
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    if (!popup->strings[s] || popup->strings[s]->id != inner) continue;
    popup->strings[s]->part.focused = 0;
    DisplayString(RMuint8(s));
  }
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (!popup->buttons[b] || popup->buttons[b]->id != inner) continue;
    popup->buttons[b]->part.state = GUI_STATE_NORMAL;
    DisplayButton(RMuint8(b));
  }
  for (RMuint16 l = 0; l < popup->nbLists && l < GUI_MAX_LISTS; ++l) {
    if (popup->lists[l] && popup->lists[l]->id == inner) popup->lists[l]->part.focused = 0;
  }
  RunObjectEvent(inner, "OnDeSelect");
  m_popupObject = 0;
  return RM_OK;
}

// ---- timed, scheduled and by-id showing ------------------------------------

RMstatus RMkelvaroGuiNavigation::ShowMessage(RMuint32 popupId, RMguiTimerType timer, RMuint8 ticks) {
  const RMstatus status = p_DisplayPopup_transp(popupId, 1);
  // The timer starts even if the popup could not be shown; the status returned is that of the
  // show. A timer of 0 means none.
  if (timer != 0 && m_owner) m_owner->SetTimer(timer, ticks);
  return status;
}

// Closes the timed popup if it has the focus and forgets it. If something else has the focus,
// m_timedPopup is kept, so that a later call can still find it. RM_ERROR means that no timed popup
// is set.
RMstatus RMkelvaroGuiNavigation::RemoveTimedPopup() {
  if (GuiIdBand(m_timedPopup) != GUI_ID_POPUP) return RM_ERROR;
  if (m_timedPopup == m_currentObject) {
    p_DisplayPopup_transp(m_timedPopup, 0);
    m_timedPopup = 0;
    return RM_OK;
  }
  // Another popup lies over it: the media information comes back later,
  // except while winding.
  const RMuint32 state = m_owner ? m_owner->PlayerState() : 0;
  if (m_timedPopup == m_fixedPopups[FIXED_MEDIA_INFO_POPUP] && state != kFastForward && state != kFastRewind &&
      m_owner)
    m_owner->SetTimer(TIMER_POPUP, kTimedPopupRearmTicks);
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::ShowScheduledPopup() {
  if (GuiIdBand(m_scheduledPopup) != GUI_ID_POPUP) return RM_ERROR;
  const RMuint32 id = m_scheduledPopup;
  // Cleared before the show, so a popup scheduled while this one opens is not erased. RM_OK says
  // that one was scheduled, not that it was drawn.
  m_scheduledPopup = 0;
  p_DisplayPopup_transp(id, 1);
  return RM_OK;
}

// Draws by the id's band. A list is held back while a popup has the focus, as it would paint over
// it. Bands without a case draw nothing and still return RM_OK if the id is known.
RMstatus RMkelvaroGuiNavigation::ShowObject(RMuint32 id) {
  RMuint16 index = 0;
  if (!m_initialized) return RM_ERROR;
  const RMstatus found = GetObjectIndex(id, &index);
  if (found != RM_OK) return found;
  const RMuint8 focused = id == m_currentObject ? 1 : 0;
  switch (GuiIdBand(id)) {
    case GUI_ID_MENU: DisplayMenu(RMuint8(index), 1, focused); break;
    case GUI_ID_LIST:
      if (GuiIdBand(m_currentObject) != GUI_ID_POPUP) DisplayList(RMuint8(index), 1, focused);
      break;
    case GUI_ID_POPUP: p_DisplayPopup_transp(id, 1); break;
    default: break;
  }
  return found;
}

RMstatus RMkelvaroGuiNavigation::p_restore_callup() {
  std::printf("p_restart_callup()\n");
  // The keyboards go first, because ShowObject does not draw a list while a popup has the focus.
  // With no popup open both calls return RM_ERROR and change nothing.
  p_DisplayPopup_transp(m_fixedPopups[FIXED_KEYBOARD_B_POPUP], 0);
  p_DisplayPopup_transp(m_fixedPopups[FIXED_KEYBOARD_L_POPUP], 0);
  if (m_owner && m_owner->PlayerMode() == GUI_PLAYER_MODE_VIDEO_SITE) return m_owner->p_yt_callup_keyboard_callback();
  return ShowObject(m_callupObject);
}

namespace {

bool NameIn(const char* name, const char* const* list) {
  for (; name && *list; ++list) {
    if (std::strcmp(name, *list) == 0) return true;
  }
  return false;
}

}  // namespace

// Blocks the caller for the whole tour: pages first, then popups, then sliders over page 0, each
// held for kTourMicros. Page 0 is on screen at the end.
RMstatus RMkelvaroGuiNavigation::p_callup_all_screen() {
  static const char* const kSkipped[] = {"Keyboard_l_Popup", "Keyboard_b_Popup", "NewMessagePopup",
                                         "NewMessagePopup2", "MessageBoxPopup", "ProgressBoxPopup",
                                         "MediaInfoPopup",   "SecretFuncPopup", nullptr};
  static const char* const kOverSetup[] = {"Serv_SAMBA_c_Popup", "SetupHostnamePopup", "SetupIPPopup", nullptr};
  static const char* const kPlaceholders[] = {"QuickListPopup", "GenListPopup", "SambaPasswordPopup",
                                              "QuickSetupWirelessSecurityPopup", nullptr};
  if (!m_initialized) return RM_ERROR;
  for (RMuint16 p = 0; p < m_nbOsdPages; ++p) {
    DisplayPage(p);
    kv::SleepNominalMicros(kTourMicros);
  }
  RMuint32 setupPage = 0;
  if (GetPageIdByName("Setup_general_page", &setupPage) != RM_OK) setupPage = 0;
  for (RMuint16 i = 0; i < m_nbPopups; ++i) {
    guiPopupType* popup = m_Popups[i];
    if (!popup || NameIn(popup->name, kSkipped)) continue;
    // The setup page stays as the background for the popups that follow, until page 0 is shown
    // again. If it was not found, page 0 serves instead.
    if (NameIn(popup->name, kOverSetup)) DisplayPage(setupPage);
    if (NameIn(popup->name, kPlaceholders)) p_CleanPopup_default_value(popup->id);
    p_DisplayPopup_transp(popup->id, 1);
    kv::SleepNominalMicros(kTourMicros);
    p_DisplayPopup_transp(popup->id, 0);
  }
  DisplayPage(0);
  for (RMuint16 s = 0; s < m_nbSliders; ++s) {
    if (!m_sliders[s]) continue;
    DisplaySlider(m_sliders[s]->id, 0);
    kv::SleepNominalMicros(kTourMicros);
    RemoveSlider(m_sliders[s]->id);
  }
  return RM_OK;
}

// ---- popup buttons and labels --------------------------------------------------

RMstatus RMkelvaroGuiNavigation::p_SetPopupButtonName(RMuint32 popupIndex, RMuint32 buttonIndex, const char* text) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || buttonIndex >= popup->nbButtons || buttonIndex >= GUI_MAX_BUTTONS || !popup->buttons[buttonIndex])
    return RM_ERROR;
  guiButtonType* b = popup->buttons[buttonIndex];
  // A null text hides the button and leaves its old text. Otherwise the button becomes visible
  // only after the text was set. Nothing is redrawn here, so the change shows at the next drawing.
  if (!text) {
    b->part.visible = 0;
    return RM_OK;
  }
  if (!m_parser || m_parser->SetButtonText(b, text) != RM_OK) return RM_ERROR;
  b->part.visible = 1;
  return RM_OK;
}

// Affects each button of that name and draws nothing. RM_OK means the popup exists; a name that
// matches no button is not reported.
RMstatus RMkelvaroGuiNavigation::p_SetPopupButtonVisible(RMuint32 popupId, const char* buttonName, RMuint8 visible) {
  guiPopupType* popup = PopupById(popupId, nullptr);
  if (!popup) {
    std::printf("p_ResetPopupButton() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  for (RMuint16 b = 0; buttonName && b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = popup->buttons[b];
    if (button && button->name && std::strcmp(button->name, buttonName) == 0) button->part.visible = visible;
  }
  return RM_OK;
}

// Changes where a direction key leads from the named button. The result is that of the last button
// matched, or RM_ERROR if none was.
RMstatus RMkelvaroGuiNavigation::p_SetPopupButtonKeyLink(RMuint32 popupId, const char* buttonName,
                                                         RMGuiObjectSelectDirection direction, const char* target) {
  guiPopupType* popup = PopupById(popupId, nullptr);
  if (!popup || !buttonName || !target || !m_parser) return RM_ERROR;
  RMstatus status = RM_ERROR;
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    guiButtonType* button = popup->buttons[b];
    if (button && button->name && std::strcmp(button->name, buttonName) == 0)
      status = m_parser->SetButtonLink(button, direction, target);
  }
  return status;
}

RMstatus RMkelvaroGuiNavigation::p_ResetPopupButton(RMuint32 popupId) {
  guiPopupType* popup = PopupById(popupId, nullptr);
  if (!popup) {
    std::printf("p_ResetPopupButton() GetObjectIndex() error\n");
    return RM_ERROR;
  }
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (popup->buttons[b]) popup->buttons[b]->part.state = GUI_STATE_NORMAL;
  }
  return RM_OK;
}

// Works on the first string of that name. The text is set only when `visible` is 1, so hiding a
// string keeps its text for later.
RMstatus RMkelvaroGuiNavigation::p_SetPopupVisible(RMuint32 popupId, const char* stringName, const char* text,
                                                   RMuint8 visible) {
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || !stringName) return RM_ERROR;
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = popup->strings[s];
    if (!str || !str->name || std::strcmp(str->name, stringName) != 0) continue;
    str->part.visible = visible;
    if (visible == 1 && text && m_parser) m_parser->SetStringText(str, text);
    return RM_OK;
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::p_SetPopupLabel11(RMuint32 popupId, const char* stringName, const char* text,
                                                   RMint32, RMint32 width) {
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || !stringName || !text || !m_parser) return RM_ERROR;
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    guiStringType* str = popup->strings[s];
    if (!str || !str->name || std::strcmp(str->name, stringName) != 0) continue;
    char* cut = limit_string_size(text, width);
    if (!cut) return RM_ERROR;
    // The shortened copy belongs to this method. The status is kept first, so that the copy is
    // freed whether or not the text was accepted.
    const RMstatus status = m_parser->SetStringText(str, cut);
    std::free(cut);
    return status;
  }
  return RM_ERROR;
}

RMstatus RMkelvaroGuiNavigation::p_CleanPopupLabel(RMuint32 popupId) {
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || !m_parser) return RM_ERROR;
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    if (popup->strings[s]) m_parser->SetStringText(popup->strings[s], "");
  }
  return RM_OK;
}

// Clears by prefix: "MMMMM" and "MMMMMMMM" become empty, "MMMM" stays. Real texts are left alone,
// unlike in p_CleanPopupLabel, which empties each string of the popup.
RMstatus RMkelvaroGuiNavigation::p_CleanPopup_default_value(RMuint32 popupId) {
  guiPopupType* popup = m_initialized ? PopupById(popupId, nullptr) : nullptr;
  if (!popup || !m_parser) return RM_ERROR;
  // Placeholder texts of five or more M size a field in the description
  // but are never shown.
  auto placeholder = [](const char* t) { return t && std::strncmp(t, "MMMMM", 5) == 0; };
  for (RMuint16 s = 0; s < popup->nbStrings && s < GUI_MAX_STRINGS; ++s) {
    if (popup->strings[s] && placeholder(popup->strings[s]->part.text)) m_parser->SetStringText(popup->strings[s], "");
  }
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (popup->buttons[b] && placeholder(popup->buttons[b]->part.text)) m_parser->SetButtonText(popup->buttons[b], "");
  }
  return RM_OK;
}

// Without a parser, or for a null text, the caller's own pointer comes back, so the result can be
// null and need not be a different string.
const char* RMkelvaroGuiNavigation::LocalizeText(const char* text) {
  return m_parser && text ? m_parser->LocalizeText(text, 0) : text;
}

void RMkelvaroGuiNavigation::ReloadLocaleMap() {
  if (m_parser) m_parser->SetupLocaleMap();
}
