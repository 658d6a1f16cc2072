// Overlays that take the focus or the screen for a while: sliders, event
// bitmaps with their short messages, and message boxes.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui_values.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {

// While m_wmvhdMode is set, these positions replace those in the records. They are written to
// local copies, so the records keep their own places for normal mode.
constexpr RMuint16 kWmvSliderX = 390, kWmvSliderY = 650;
constexpr RMuint16 kWmvEventX = 950, kWmvEventY = 30;
constexpr RMuint16 kWmvPopupX = 428, kWmvPopupY = 300;
constexpr RMuint32 kEventTextColour = 0xA0FFFFFF;
constexpr RMuint32 kAlignCentre = 2;
constexpr RMint8 kEventTicks = 20;

}  // namespace

// ---- sliders ------------------------------------------------------------------

RMstatus RMkelvaroGuiNavigation::DisplaySlider(RMuint32 sliderId, RMint32 value) {
  RMuint16 i = 0;
  if (!m_initialized || GuiIdBand(sliderId) != GUI_ID_SLIDER || GetObjectIndex(sliderId, &i) != RM_OK)
    return RM_ERROR;
  guiSliderType* slider = m_sliders[i];
  // An empty or reversed range has no place for the thumb.
  if (slider->min >= slider->max) return RM_ERROR;
  slider->part.thumbStep = GetSliderStep(sliderId, RMuint8(i), value);
  // Worked out before m_currentObject changes below, and handed to the drawing through the
  // slider's record.
  const bool newFocus = m_currentObject != sliderId;
  slider->part.newFocus = newFocus ? 1 : 0;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    tagRMSliderObject part = slider->part;
    if (m_wmvhdMode) {
      part.x = kWmvSliderX;
      part.y = kWmvSliderY;
    }
    status = p_gfxDrawSlider(m_rua, 0, 0, &part);
  }
  // The focus moves only after a successful draw, so a slider that is not on screen does not hold
  // it.
  if (status == RM_OK && newFocus) {
    // Two sliders in a row keep the focus saved by the first.
    if (GuiIdBand(m_currentObject) != GUI_ID_SLIDER) m_savedFocus = m_currentObject;
    m_currentObject = sliderId;
  }
  // Set at each display, also when the slider already has the focus and only its value changes.
  if (m_owner) m_owner->SetTimer(TIMER_SLIDER, 0);
  return RM_OK;
}

// Undoes DisplaySlider: hides the slider, gives the focus back to the object saved there and
// redraws what the slider covered.
RMstatus RMkelvaroGuiNavigation::RemoveSlider(RMuint32 sliderId) {
  RMuint16 i = 0;
  if (GuiIdBand(sliderId) != GUI_ID_SLIDER || GetObjectIndex(sliderId, &i) != RM_OK) return RM_ERROR;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    guiOsdPageType* page = CurrentPage();
    tagRMSliderObject part = m_sliders[i]->part;
    // The position must be the one DisplaySlider used, or the wrong area would be cleared.
    if (m_wmvhdMode) {
      part.x = kWmvSliderX;
      part.y = kWmvSliderY;
    }
    // The page background is passed only while the OSD is visible and there is a current page;
    // otherwise the call gets null.
    status = gfxHideSlider(m_rua, m_osdVisible && page ? &page->background : nullptr, &part);
  }
  if (status == RM_OK) {
    // Only a successful hide gives the focus back; after a failed one the slider remains the
    // current object.
    m_currentObject = m_savedFocus;
    m_savedFocus = 0;
    if (m_osdVisible) RedrawBlockedObjects(sliderId);
  }
  p_RemoveSlider_fixed_jobs();
  return status;
}

// After a slider goes while music plays, the file list page is displayed again. Outside that case,
// or in the video site mode, nothing is done.
void RMkelvaroGuiNavigation::p_RemoveSlider_fixed_jobs() {
  if (!m_owner || m_owner->MainSelectType() != GUI_MAIN_SELECT_MUSIC ||
      m_owner->PlayerState() != GUI_PLAYER_STATE_PLAY)
    return;
  if (m_owner->PlayerMode() == GUI_PLAYER_MODE_VIDEO_SITE) {
    std::printf("p_ShowMediaInfoPopup() Youtube mode ");
    return;
  }
  const RMuint32 page = m_owner->PlayerMode() == GUI_PLAYER_MODE_SERVER_LIST ? m_fixedPages[FIXED_DLNA_FILE_LIST_PAGE]
                                                                             : m_fixedPages[FIXED_LOCAL_FILE_LIST_PAGE];
  DisplayPage(page);
  // Overwriting the remembered page makes the next time line update in
  // p_MediaTimeLine_UpdateButton fetch the background again, as long as m_currentPage is not this
  // value.
  m_mediaInfoBackgroundPage = 9999;
  // The media information popup is shown by the focus and list feature.
}

// ---- event bitmaps ---------------------------------------------------------------

RMstatus RMkelvaroGuiNavigation::DisplayEventBitmap(RMuint8 n) {
  // Taken before the table is read, so that check, copy and drawing happen under one lock.
  DisplayLock lock(m_displayMutex);
  if (n >= m_nbEventBitmaps || n >= GUI_MAX_EVENT_BITMAPS || !m_eventBitmaps[n]) return RM_ERROR;
  tagRMBitmapObject b = m_eventBitmaps[n]->bitmap;
  if (m_wmvhdMode) {
    b.x = kWmvEventX;
    b.y = kWmvEventY;
  }
  return gfxDrawEventBitmap(m_rua, &b);
}

RMstatus RMkelvaroGuiNavigation::DisplayEvent(const char* event, RMuint8 show, RMguiTimerType timer, RMuint32* id,
                                              RMint8 ticks) {
  // Finds the event's bitmap by name, restarts the event timer and draws. An unknown event also
  // gives RM_OK and leaves *id untouched, so a caller who needs the bitmap has to check the id.
  if (!m_initialized) return RM_ERROR;
  for (RMuint16 i = 0; event && i < m_nbEventBitmaps && i < GUI_MAX_EVENT_BITMAPS; ++i) {
    guiBitmapType* b = m_eventBitmaps[i];
    if (!b || !b->event || std::strcmp(b->event, event) != 0) continue;
    if (id) *id = b->id;
    // Without show this is a pure lookup: the id is filled in, while timer and screen stay as they
    // are.
    if (!show) return RM_OK;
    if (m_owner) {
      // The old timer is stopped even when the new event has none; otherwise it could still run
      // out during a message that is meant to stay.
      m_owner->KillTimer(TIMER_EVENT, 0);
      // Passing through the unsigned 8-bit type keeps a negative count small: -1 becomes 255, not
      // 4294967295.
      if (timer) m_owner->SetTimer(timer, RMuint32(RMuint8(ticks)));
    }
    DisplayEventBitmap(RMuint8(i));
    return RM_OK;
  }
  return RM_OK;
}

RMstatus RMkelvaroGuiNavigation::DisplayEvent(const char* event, RMuint8 show, RMguiTimerType timer, RMuint8 withText,
                                              const char* text, RMuint16 x, RMuint16 y, RMuint16 width,
                                              RMuint16 height, RMuint8 font, RMint8 ticks) {
  RMuint32 id = 0;
  // The bitmap is drawn first because the text goes on top of it.
  const RMstatus status = DisplayEvent(event, show, timer, &id, ticks);
  if (status != RM_OK) return status;
  if (!show || !withText) return RM_OK;
  if (GuiIdBand(id) != GUI_ID_BITMAP || !text) return RM_ERROR;
  return DisplayTextOnEventBitmap(id, text, x, y, width, height, font);
}

// x and y count from the bitmap's corner, not from the screen's.
RMstatus RMkelvaroGuiNavigation::DisplayTextOnEventBitmap(RMuint32 bitmapId, const char* text, RMuint16 x, RMuint16 y,
                                                          RMuint16 width, RMuint16 height, RMuint8 font) {
  RMuint16 i = 0;
  if (GuiIdBand(bitmapId) != GUI_ID_BITMAP || !text || GetObjectIndex(bitmapId, &i) != RM_OK) return RM_ERROR;
  const tagRMBitmapObject& b = m_eventBitmaps[i]->bitmap;
  // Has to follow the same choice as DisplayEventBitmap, or the text would miss its bitmap: in
  // this mode an offset of 0, 0 starts at 950, 30.
  const RMuint16 baseX = m_wmvhdMode ? kWmvEventX : b.x;
  const RMuint16 baseY = m_wmvhdMode ? kWmvEventY : b.y;
  tagRMStringObject s;
  // Clears the fields that are not set below.
  std::memset(&s, 0, sizeof s);
  s.x = RMuint16(baseX + x);
  s.y = RMuint16(baseY + y);
  s.width = width;
  s.height = height;
  s.text = const_cast<char*>(text);
  s.fontfile = const_cast<char*>(font == 0 ? "KelvaroOSD118x23" : "KelvaroOSD127x36");
  s.visible = 1;
  s.foregroundcolor = kEventTextColour;
  s.transparentbackground = 1;
  s.textalign = kAlignCentre;
  DisplayLock lock(m_displayMutex);
  return gfxDrawString(m_rua, 0, 0, &s);
}

// ---- short event messages -----------------------------------------------------------

char* RMkelvaroGuiNavigation::p_Cache_Event_string(RMuint8 mode, RMuint32 code) {
  // Mode 1 loads the cache and returns null; other modes read from it. The cache has to be loaded
  // again to pick up changed message texts.
  if (mode == 1) {
    for (RMuint32 c = 1; c <= GUI_SHORT_MESSAGES; ++c) {
      char* slot = CacheString[c - 1];
      const char* text = p_LocaleMessage(c);
      // The limit leaves one byte for the closing zero.
      const std::size_t n = gui::Utf8CutLength(text, GUI_SHORT_MESSAGE_TEXT - 1);
      std::memcpy(slot, text, n);
      slot[n] = '\0';
      // Line ends are no part of a short message.
      if (char* end = std::strpbrk(slot, "\r\n")) *end = '\0';
    }
    return nullptr;
  }
  // Codes start at 1, so code 1 is slot 0. For a code outside the cache the answer is null, and
  // the callers turn to p_LocaleMessage.
  return code >= 1 && code <= GUI_SHORT_MESSAGES ? CacheString[code - 1] : nullptr;
}

namespace {

// Keeps the text up to its first line end, so any further lines are dropped. A null text gives an
// empty one.
void WithoutLineEnd(const char* text, char* out, std::size_t size) {
  std::snprintf(out, size, "%s", text ? text : "");
  char* end = std::strpbrk(out, "\r\n");
  if (end) *end = '\0';
}

}  // namespace

// Shows a short message on the OnShortMsg bitmap with a timer of kEventTicks.
RMstatus RMkelvaroGuiNavigation::p_GenericEvent(RMuint32 code) {
  char text[512];
  const char* cached = p_Cache_Event_string(0, code);
  WithoutLineEnd(cached ? cached : p_LocaleMessage(code), text, sizeof text);
  DisplayEvent("OnShortMsg", 1, TIMER_EVENT, 1, text, 0, 0, 250, 40, 1, kEventTicks);
  return RM_OK;
}

// Like p_GenericEvent but without a timer of its own: the message stays, and an older event timer
// is stopped. With show at 0 nothing is drawn.
RMstatus RMkelvaroGuiNavigation::p_GenericEvent_Keep(RMuint32 code, RMuint8 show) {
  char text[512];
  const char* cached = p_Cache_Event_string(0, code);
  WithoutLineEnd(cached ? cached : p_LocaleMessage(code), text, sizeof text);
  DisplayEvent("OnShortMsg", show ? 1 : 0, 0, 1, text, 0, 0, 250, 40, 1, 0);
  return RM_OK;
}

// ---- message boxes ----------------------------------------------------------------------

RMstatus RMkelvaroGuiNavigation::HidePopupForBox(RMuint32) {
  // A focused popup goes first, with its focus given back (the hide path).
  return p_DisplayPopup_transp(m_currentObject, 0);
}

// Draws a box from the popup's background and first string with the given texts, then makes the
// popup the current object. The buttons come from the fixed message popup, whichever popup id is
// passed.
RMstatus RMkelvaroGuiNavigation::DisplayMessageBox(RMuint32 popupId, const char* caption, const char* text,
                                                   RMguiTimerType timer, RMuint8 armTimer) {
  if (GuiIdBand(popupId) != GUI_ID_POPUP) return RM_ERROR;
  if (FocusedPopup()) HidePopupForBox(popupId);
  // The buttons are the message popup's first two, each when visible.
  tagRMButtonObject* buttons[2];
  RMuint8 nbButtons = 0;
  // Without a message popup the index is negative and the box has no buttons.
  const RMint32 mp = PopupIndexById(m_fixedPopups[FIXED_MESSAGE_POPUP]);
  if (mp >= 0) {
    guiPopupType* msg = m_Popups[mp];
    for (RMuint16 b = 0; b < msg->nbButtons && b < 2; ++b) {
      if (msg->buttons[b] && msg->buttons[b]->part.visible) buttons[nbButtons++] = &msg->buttons[b]->part;
    }
  }
  guiPopupType* popup = nullptr;
  for (RMuint16 p = 0; p < m_nbPopups && p < GUI_MAX_POPUPS; ++p) {
    // At least one string is required, as the first one is used for drawing below.
    if (m_Popups[p] && m_Popups[p]->id == popupId && m_Popups[p]->nbStrings > 0) {
      popup = m_Popups[p];
      break;
    }
  }
  if (!popup) return RM_ERROR;
  guiStringType* first = popup->strings[0];
  // A caption over the limit is left out whole, not cut: 25 bytes against a limit of 20 gives no
  // caption. A limit of 0 means no check.
  if (caption && first && first->maxLength > 0 && std::strlen(caption) > first->maxLength) caption = nullptr;
  RMstatus status;
  {
    DisplayLock lock(m_displayMutex);
    tagRMBitmapObject container = popup->background;
    if (m_wmvhdMode) {
      container.x = kWmvPopupX;
      container.y = kWmvPopupY;
    }
    status = gfxDrawMessageBox(m_rua, &container, first ? &first->part : nullptr, caption, text, buttons, nbButtons);
  }
  // A failed draw leaves focus and timers as they are at this point.
  if (status != RM_OK) return status;
  if (timer && armTimer && m_owner) {
    m_owner->SetTimer(timer, 0);
    if (timer == TIMER_POPUP) m_timedPopup = popupId;
  }
  // The slider goes before the focus is saved: RemoveSlider puts the object beneath it back into
  // m_currentObject, and that is what the box should return to, not the slider.
  if (GuiIdBand(m_currentObject) == GUI_ID_SLIDER) RemoveSlider(m_currentObject);
  m_savedFocus = m_currentObject;
  m_currentObject = popupId;
  m_popupObject = 0;
  return RM_OK;
}
