// The media information popup: file name, size, total and current time, a
// state symbol, the repeat mark and a time line of 20 segments. The values
// last shown are kept, so that a time update redraws only the current time
// and the time line, and an unchanged update draws nothing.
#include <cstdio>
#include <cstring>

#include "gfxlib.h"
#include "gui/gui_navigation.h"
#include "gui/gui_parser.h"
#include "gui/text_helpers.h"

using DisplayLock = std::lock_guard<std::recursive_mutex>;

namespace {

// Popup layout: button 6 is the repeat mark, buttons 7-26 the segments.
constexpr RMuint16 kRepeatButton = 6;
constexpr RMuint16 kFirstSegment = 7;
constexpr RMuint32 kSegments = 20;
constexpr RMuint32 kNoTotal = 99999999;  // no valid total: the time line is empty
constexpr RMuint32 kSymbolTicks = 30;    // 3 s before the timed popup goes
constexpr RMuint32 kSizeText = 64;
constexpr RMuint32 kRepeatOff = 0, kRepeatFile = 1, kRepeatList = 6;
constexpr int kFileNameWidth = 40;
constexpr const char* kNoTime = "--:--:--";
// SetMediaInfoSymbols hides the buttons named here before it shows one, so a new symbol must be
// added to this list or it would stay visible beside the next.
constexpr const char* kStateButtons[] = {"state_play", "state_pause",  "state_stop",  "state_ff",
                                         "state_fr",   "state_skip_f", "state_skip_r"};
// The regions the time line covers on a music page and in the popup.
constexpr tagRect kMusicPageRegion = {210, 572, 540, 60};
constexpr tagRect kTimeLineRegion = {210, 72, 540, 60};
// Music: the areas under the popup that are cleared before it is redrawn.
constexpr tagRect kMusicClear[] = {{0, 550, 415, 150}, {0, 640, 750, 50}};

}  // namespace

// Hours are not wrapped into days: 3725 gives 01:02:05 and 360000 gives 100:00:00. A text longer
// than the buffer is cut by snprintf.
void p_Time2Str(char* text, std::size_t size, RMuint32 seconds) {
  if (!text || size == 0) return;
  std::memset(text, 0, size);
  std::snprintf(text, size, "%02u:%02u:%02u", unsigned(seconds / 3600), unsigned(seconds / 60 % 60),
                unsigned(seconds % 60));
}

guiStringType* RMkelvaroGuiNavigation::NamedPopupString(guiPopupType* popup, const char* name) {
  for (RMuint16 i = 0; popup && name && i < popup->nbStrings && i < GUI_MAX_STRINGS; ++i) {
    guiStringType* s = popup->strings[i];
    if (s && s->name && std::strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// A null name gives null, which SetMediaInfoSymbols relies on for states that have no symbol.
guiButtonType* RMkelvaroGuiNavigation::NamedPopupButton(guiPopupType* popup, const char* name) {
  for (RMuint16 i = 0; popup && name && i < popup->nbButtons && i < GUI_MAX_BUTTONS; ++i) {
    guiButtonType* b = popup->buttons[i];
    if (b && b->name && std::strcmp(b->name, name) == 0) return b;
  }
  return nullptr;
}

// Compares the new values with those last shown, stores them, and tells p_ShowMediaInfoPopup how
// much to redraw: nothing, the current time with the time line, or the whole popup.
RMuint32 RMkelvaroGuiNavigation::Check_and_Set_MediaInfo_struct(const char* name, RMuint32 state, RMuint32 total,
                                                                 RMuint32 current, RMuint32 speed) {
  if (!name) name = "";
  typeMediaInfo& mi = m_mediaInfo;
  // The stored name may be cut, so a name too long for the field does not count as the same and
  // leads to a full redraw.
  const bool same = std::strncmp(mi.fileName, name, sizeof mi.fileName - 1) == 0 &&
                    std::strlen(name) < sizeof mi.fileName && mi.state == state && mi.totalTime == total &&
                    mi.speed == speed;
  if (same && mi.currTime == current) return MEDIA_INFO_SAME;
  // Stored before the early return, so that the next update is compared with the newest time.
  mi.currTime = current;
  if (same) return MEDIA_INFO_CURRENT_TIME;
  std::snprintf(mi.fileName, sizeof mi.fileName, "%s", name);
  mi.state = state;
  mi.totalTime = total;
  mi.speed = speed;
  return MEDIA_INFO_CHANGED;
}

// Forgets the values last shown, so that the next p_ShowMediaInfoPopup for a playing file finds a
// different state and draws in full. The stored speed can stay, as the state alone makes the
// difference.
void RMkelvaroGuiNavigation::MediaInfo_reset() {
  std::memset(m_mediaInfo.fileName, 0, sizeof m_mediaInfo.fileName);
  m_mediaInfo.state = GUI_PLAYER_STATE_CLOSE;
  m_mediaInfo.totalTime = m_mediaInfo.currTime = 0;
  // The stored values are cleared even without an owner; the timer and the seek target belong to
  // the owner.
  if (!m_owner) return;
  m_owner->KillTimer(TIMER_POPUP, 0);
  m_owner->ResetSeek();
}

RMstatus RMkelvaroGuiNavigation::p_HindMediaInfoPopup() {
  // Hiding leaves the stored values alone; a caller that wants a full redraw afterwards also calls
  // MediaInfo_reset.
  return m_owner ? m_owner->ShowPopup(m_fixedPopups[FIXED_MEDIA_INFO_POPUP], 0) : RM_ERROR;
}

// Redraws the popup for music that is playing. When a condition fails, the return value is the
// constant that was required, not the value found.
RMuint32 RMkelvaroGuiNavigation::p_UpdateMusicStatus() {
  if (!m_owner || m_owner->MainSelectType() != GUI_MAIN_SELECT_MUSIC) return GUI_MAIN_SELECT_MUSIC;
  if (m_owner->PlayerState() != GUI_PLAYER_STATE_PLAY) return GUI_PLAYER_STATE_PLAY;
  p_HindMediaInfoPopup();
  // Must come before the show call: with the old values still stored, that call could answer
  // "same" and leave the popup hidden.
  MediaInfo_reset();
  p_ShowMediaInfoPopup(GUI_PLAYER_STATE_PLAY, 0, 0);
  return RM_OK;
}

// Brings the repeat mark up to date after a change of mode. While playing, the popup is hidden and
// drawn anew, and p_ShowMediaInfoPopup sets the mark on its way; in other open states only the
// button record changes.
RMuint32 RMkelvaroGuiNavigation::p_ShowMediaTimeLine_update_repeat() {
  const RMuint32 state = m_owner ? m_owner->PlayerState() : GUI_PLAYER_STATE_CLOSE;
  if (state == GUI_PLAYER_STATE_CLOSE) return GUI_PLAYER_STATE_CLOSE;
  if (state != GUI_PLAYER_STATE_PLAY) return p_ShowMediaTimeLine_set_repeat();
  p_HindMediaInfoPopup();
  MediaInfo_reset();
  p_ShowMediaInfoPopup(GUI_PLAYER_STATE_PLAY, 0, 0);
  return RM_OK;
}

// Sets the look of the repeat button in the popup record without drawing it; the next draw of the
// popup shows it.
RMstatus RMkelvaroGuiNavigation::p_ShowMediaTimeLine_set_repeat() {
  RMuint16 index = 0;
  if (GetObjectIndex(m_fixedPopups[FIXED_MEDIA_INFO_POPUP], &index) != RM_OK ||
      GuiIdBand(m_fixedPopups[FIXED_MEDIA_INFO_POPUP]) != GUI_ID_POPUP) {
    std::printf("p_ShowMediaTimeLine_set_repeat() GetObjectIndex() error");
    return RM_ERROR;
  }
  guiPopupType* popup = m_Popups[index];
  const RMuint32 mode = m_owner ? m_owner->RepeatMode() : kRepeatOff;
  RMGuiObjectState state = GUI_STATE_NORMAL;
  // The three repeat modes borrow the three button states as pictures, so disabled here means
  // "repeat the list". An unknown mode leaves the button as it was.
  switch (mode) {
    case kRepeatOff: state = GUI_STATE_NORMAL; break;
    case kRepeatFile: state = GUI_STATE_SELECTED; break;
    case kRepeatList: state = GUI_STATE_DISABLED; break;
    default:
      std::printf("p_ShowMediaTimeLine_set_repeat() unknown repeat mode=%d\n", int(mode));
      return RM_ERROR;
  }
  // A popup without a repeat button is no error.
  if (popup->nbButtons > kRepeatButton && popup->buttons[kRepeatButton])
    popup->buttons[kRepeatButton]->part.state = state;
  return RM_OK;
}

void RMkelvaroGuiNavigation::SetTimeLineStates(guiPopupType* popup, RMuint32 total, RMuint32 current) {
  // n segments of the time passed; the last of them is the position mark.
  RMuint32 n = 0;
  // An unknown or inconsistent time leaves n at 0, and the loop below then resets each segment to
  // normal, which shows an empty line.
  if (total != 0 && current != 0 && total != kNoTotal && total >= current) {
    // For 1800 of 7200 seconds n is 1800 * 20 / 7200 = 5: segments 0 to 3 are selected, segment 4
    // is the mark and the rest are normal. Division rounds down, so the line stays empty until a
    // twentieth has passed, here 360 seconds. The product is taken in 64 bits because it can
    // outgrow 32.
    n = RMuint32(RMuint64(current) * kSegments / total);
    if (n > kSegments) n = kSegments;
  }
  for (RMuint32 k = 0; k < kSegments; ++k) {
    const RMuint32 b = kFirstSegment + k;
    // Popups with fewer buttons are allowed; missing segments are passed over.
    if (b >= popup->nbButtons || b >= GUI_MAX_BUTTONS || !popup->buttons[b]) continue;
    RMGuiObjectState state = GUI_STATE_NORMAL;
    if (n != 0 && k + 1 < n) state = GUI_STATE_SELECTED;
    if (n != 0 && k + 1 == n) state = GUI_STATE_DISABLED;
    popup->buttons[b]->part.state = state;
  }
}

// Sets the segment states in the record only; the caller has to show the popup afterwards.
RMstatus RMkelvaroGuiNavigation::p_ShowMediaTimeLine(RMuint32 popupId, RMuint32 total, RMuint32 current) {
  RMuint16 index = 0;
  if (GetObjectIndex(popupId, &index) != RM_OK || GuiIdBand(popupId) != GUI_ID_POPUP) {
    std::printf("p_ShowMediaTimeLine() GetObjectIndex() error");
    return RM_ERROR;
  }
  SetTimeLineStates(m_Popups[index], total, current);
  return RM_OK;
}

// Fills the popup's named strings for a full draw, but draws nothing itself. Strings the popup
// does not have are skipped.
RMstatus RMkelvaroGuiNavigation::p_UpdateMediaInfoString(RMuint32 popupId, const char* name, const char* size,
                                                          RMuint32 total, RMuint32 current) {
  RMuint16 index = 0;
  if (!m_parser || GetObjectIndex(popupId, &index) != RM_OK || GuiIdBand(popupId) != GUI_ID_POPUP) return RM_ERROR;
  guiPopupType* popup = m_Popups[index];
  char shortName[GUI_TEXT_FIELD];
  // A local copy is shortened, so the caller's name stays whole.
  std::snprintf(shortName, sizeof shortName, "%s", name ? name : "");
  limit_string_size(shortName, kFileNameWidth);
  char endTime[32], currentTime[32];
  p_Time2Str(endTime, sizeof endTime, total);
  p_Time2Str(currentTime, sizeof currentTime, current);
  // A time of 0 counts as unknown here and is shown as dashes.
  const struct {
    const char* string;
    const char* text;
  } fields[] = {{"file_name", shortName},
                {"file_size", size ? size : ""},
                {"end_time", total ? endTime : kNoTime},
                {"current_time", current ? currentTime : kNoTime}};
  for (const auto& f : fields) {
    if (guiStringType* s = NamedPopupString(popup, f.string)) m_parser->SetStringText(s, f.text);
  }
  return RM_OK;
}

// Cleans the time line's region and draws the popup's visible buttons again, without a redraw of
// the whole popup.
RMstatus RMkelvaroGuiNavigation::p_MediaTimeLine_UpdateButton(RMuint32 popupId, RMuint16 popupIndex,
                                                               tagRMBitmapObject* container) {
  guiPopupType* popup = PopupAt(popupIndex);
  // The index was looked up earlier, so the id is compared to make sure that it still means the
  // same popup.
  if (!popup || popup->id != popupId || !container) return RM_ERROR;
  tagRMButtonObject* records[GUI_MAX_BUTTONS];
  RMuint32 count = 0;
  for (RMuint16 b = 0; b < popup->nbButtons && b < GUI_MAX_BUTTONS; ++b) {
    if (popup->buttons[b] && popup->buttons[b]->part.visible) records[count++] = &popup->buttons[b]->part;
  }
  const bool music = m_owner && m_owner->MainSelectType() == GUI_MAIN_SELECT_MUSIC;
  // Held from the cleaning to the drawing, so that other drawing under this mutex cannot come in
  // between.
  DisplayLock lock(m_displayMutex);
  if (music) {
    // The page background is fetched once per page and reused for later time updates. The page is
    // noted only after a successful fetch, so a failed one is tried again next time.
    if (m_currentPage != m_mediaInfoBackgroundPage) {
      if (p_GetCurrentPageBackground(&m_mediaInfoBackground) != RM_OK) return RM_ERROR;
      m_mediaInfoBackgroundPage = m_currentPage;
    }
    if (m_mediaInfoBackground.file) {
      tagRMPageBackground page{};
      page.file = m_mediaInfoBackground.file;
      page.x = m_mediaInfoBackground.x;
      page.y = m_mediaInfoBackground.y;
      page.visible = 1;
      p_gfxPageCleanRegion(m_rua, 0, 0, &page, &kMusicPageRegion);
    }
    p_gfxPopupCleanRegion_transparent(m_rua, container, &kTimeLineRegion);
  } else {
    p_gfxPopupCleanRegion(m_rua, container, &kTimeLineRegion);
  }
  return p_gfxDrawPopupWithBitmaps_UpdateButton_transparent(m_rua, container, 0, 0, records, count);
}

RMstatus RMkelvaroGuiNavigation::p_ShowMediaTimeLine_only_currtime(RMuint32 popupId, RMuint16 popupIndex,
                                                                    tagRMBitmapObject* container, RMuint32 total,
                                                                    RMuint32 current) {
  guiPopupType* popup = PopupAt(popupIndex);
  if (!popup || popup->id != popupId) return RM_ERROR;
  // The states must be set before the call below, which draws the buttons from their records.
  SetTimeLineStates(popup, total, current);
  return p_MediaTimeLine_UpdateButton(popupId, popupIndex, container);
}

// The short path for a change of the current time alone: it updates the string and the segments,
// and draws them only while the popup is the current object.
RMstatus RMkelvaroGuiNavigation::p_UpdateMediaInfo_only_currtime(RMuint32 popupId, RMuint32 total, RMuint32 current) {
  RMuint16 index = 0;
  if (!m_parser || GetObjectIndex(popupId, &index) != RM_OK || GuiIdBand(popupId) != GUI_ID_POPUP) {
    std::printf("p_ShowMediaTimeLine() GetObjectIndex() error");
    return RM_ERROR;
  }
  guiPopupType* popup = m_Popups[index];
  char currentTime[32];
  p_Time2Str(currentTime, sizeof currentTime, current);
  guiStringType* s = NamedPopupString(popup, "current_time");
  if (s) m_parser->SetStringText(s, currentTime);
  // Only a popup on screen is drawn on: a popup its timer removed keeps
  // its values for the next full draw.
  if (m_currentObject != popupId) {
    SetTimeLineStates(popup, total, current);
    return RM_OK;
  }
  if (s) {
    DisplayLock lock(m_displayMutex);
    p_gfxReplacePopupString_transparent(m_rua, &popup->background, &s->part, s->part.text);
  }
  return p_ShowMediaTimeLine_only_currtime(popupId, index, &popup->background, total, current);
}

// Hides the speed text and the state symbols, then shows the one that fits the state, so two
// symbols are not visible together. A state without a symbol leaves them hidden. Only the records
// change; ShowPopup draws them.
void RMkelvaroGuiNavigation::SetMediaInfoSymbols(guiPopupType* popup, RMuint32 state, RMuint32 speed) {
  guiStringType* speedText = NamedPopupString(popup, "speed");
  if (speedText) speedText->part.visible = 0;
  for (const char* name : kStateButtons) {
    if (guiButtonType* b = NamedPopupButton(popup, name)) b->part.visible = 0;
  }
  const char* symbol = nullptr;
  bool withSpeed = false;
  switch (state) {
    case GUI_PLAYER_STATE_PLAY: symbol = "state_play"; break;
    case GUI_PLAYER_STATE_PAUSE: symbol = "state_pause"; break;
    case GUI_PLAYER_STATE_FAST_FORWARD: symbol = "state_ff", withSpeed = true; break;
    case GUI_PLAYER_STATE_FAST_REWIND: symbol = "state_fr", withSpeed = true; break;
    case GUI_PLAYER_STATE_SKIP_FORWARD: symbol = "state_skip_f"; break;
    case GUI_PLAYER_STATE_SKIP_BACKWARD: symbol = "state_skip_r"; break;
    default: break;
  }
  if (withSpeed && speedText && m_parser) {
    char text[16];
    // The number is padded to two places: 8 gives " 8X" and 16 gives "16X".
    std::snprintf(text, sizeof text, "%2dX", int(speed));
    m_parser->SetStringText(speedText, text);
    speedText->part.visible = 1;
  }
  if (guiButtonType* b = NamedPopupButton(popup, symbol)) b->part.visible = 1;
}

// Collects the file and time values, lets Check_and_Set_MediaInfo_struct decide how much changed,
// and takes the short or the full way to the screen. Cases in which no popup is wanted return
// RM_OK as well, so the result does not tell whether anything was drawn.
RMstatus RMkelvaroGuiNavigation::p_ShowMediaInfoPopup(RMuint32 state, RMuint32 speed, RMuint8 resume) {
  if (!m_owner) return RM_OK;
  if (m_owner->PlayerMode() == GUI_PLAYER_MODE_VIDEO_SITE) {
    std::printf("p_ShowMediaInfoPopup() Youtube mode ");
    return RM_OK;
  }
  const RMuint32 select = m_owner->MainSelectType();
  if (select != GUI_MAIN_SELECT_VIDEO && select != GUI_MAIN_SELECT_MUSIC) return RM_OK;
  const bool music = select == GUI_MAIN_SELECT_MUSIC;
  const RMuint32 popupId = m_fixedPopups[FIXED_MEDIA_INFO_POPUP];
  RMuint16 index = 0;
  if (GetObjectIndex(popupId, &index) != RM_OK || GuiIdBand(popupId) != GUI_ID_POPUP) return RM_OK;
  guiPopupType* popup = m_Popups[index];

  char name[GUI_TEXT_FIELD], size[kSizeText];
  m_owner->p_GetVideoFileInfo(name, sizeof name, size, sizeof size);
  RMuint32 total = 0, current = 0;
  m_owner->p_GetVideoTimeInfo(&total, &current);
  // On resume the seek target takes the place of the time the player reports. It is reset at once,
  // so it serves this one display.
  if (resume == 1) {
    current = m_owner->SeekTarget();
    m_owner->ResetSeek();
  }
  // The values are compared as reported, before calibration, since the stored ones are
  // uncalibrated too.
  const RMuint32 change = Check_and_Set_MediaInfo_struct(name, state, total, current, speed);
  if (change == MEDIA_INFO_SAME) return RM_OK;

  // A transport stream whose clock does not start at 0: the current time is
  // taken against the recorded start, or shown as unknown.
  RMuint32 lineTotal = total, lineCurrent = current, textTotal = total, textCurrent = current;
  const bool prePlay = m_mediaInfoPrePlay != 0;
  if (!prePlay && total < current) {
    // With a total of 600, a reported time of 4000 and a recorded start of 3900, the result is
    // 100: the text shows 00:01:40 and the line has 100 * 20 / 600 = 3 segments.
    const RMint32 calibrated = p_Calibrate_ts_time3(total, current);
    if (calibrated < 0) {
      textTotal = textCurrent = lineCurrent = 0;
      // With this total SetTimeLineStates leaves the line empty.
      lineTotal = kNoTotal;
    } else {
      textCurrent = lineCurrent = RMuint32(calibrated);
    }
  }
  if (change == MEDIA_INFO_CURRENT_TIME) {
    // During fast play a pending timer must not remove the popup.
    if (state == GUI_PLAYER_STATE_FAST_FORWARD || state == GUI_PLAYER_STATE_FAST_REWIND)
      m_owner->KillTimer(TIMER_POPUP, 0);
    p_UpdateMediaInfo_only_currtime(popupId, lineTotal, lineCurrent);
    return RM_OK;
  }

  // A popup already on screen is taken down before its records change for the full draw.
  if (m_currentObject == popupId) p_HindMediaInfoPopup();
  m_owner->KillTimer(TIMER_POPUP, 0);
  if (music) {
    DisplayLock lock(m_displayMutex);
    for (const tagRect& r : kMusicClear) gfxDrawRect(m_rua, r.x, r.y, r.width, r.height, 0);
  }
  SetMediaInfoSymbols(popup, state, speed);
  RMuint32 ticks = 0;
  // Playing video and both skips give a popup that goes by itself; in other cases, such as pause,
  // fast play or playing music, no timer is set.
  if ((state == GUI_PLAYER_STATE_PLAY && !music) || state == GUI_PLAYER_STATE_SKIP_FORWARD ||
      state == GUI_PLAYER_STATE_SKIP_BACKWARD)
    ticks = kSymbolTicks;
  if (prePlay) {
    // The flag works once: this display starts from time 0 with the full total, and later ones
    // calibrate again.
    m_mediaInfoPrePlay = 0;
    m_owner->SetTsRecordRequest();
    textCurrent = lineCurrent = 0;
    lineTotal = textTotal = total;
  }
  // The strings, segments and repeat mark have to be in the records before ShowPopup draws them.
  p_UpdateMediaInfoString(popupId, name, size, textTotal, textCurrent);
  p_ShowMediaTimeLine(popupId, lineTotal, lineCurrent);
  p_ShowMediaTimeLine_set_repeat();
  m_owner->ShowPopup(popupId, 1);
  if (ticks) {
    m_owner->SetTimer(TIMER_POPUP, ticks);
    m_timedPopup = popupId;
  }
  return RM_OK;
}

// Turns a reported time into the time since the recorded start. It answers -1 unless path and
// total both match what p_set_for_ts_file recorded, so the start of one file is not applied to
// another.
RMint32 RMkelvaroGuiNavigation::p_Calibrate_ts_time3(RMuint32 total, RMuint32 current) {
  char path[GUI_TEXT_FIELD] = "";
  if (m_owner) m_owner->GetPlayingFilePath(path, sizeof path);
  std::printf("p_Calibrate_ts_time3((%s),t=%d,p=%d,ts_start_time=%d)\n", path, int(total), int(current),
              int(m_tsStartTime));
  // An empty recorded name means there is no record; without this test an empty path would match
  // it.
  if (m_tsFilename[0] && std::strcmp(path, m_tsFilename) == 0 && total == m_tsTotalTime) {
    std::printf("Match\n");
    // Signed 64-bit arithmetic keeps a time before the start negative: 3800 - 3900 is -100 and
    // becomes -1, where unsigned values would wrap.
    const RMint64 calibrated = RMint64(current) - RMint64(m_tsStartTime);
    return calibrated < 0 ? -1 : RMint32(calibrated);
  }
  std::printf("not Match\n");
  std::printf("p_Calibrate_ts_time3((ts_filename=%s),ts_total_time=%d,ts_start_time=%d)\n", m_tsFilename,
              int(m_tsTotalTime), int(m_tsStartTime));
  return -1;
}

// Records path, total and start time of the file being played, for p_Calibrate_ts_time3. The old
// record is cleared first, so after a failure there is no name left to match.
RMuint32 RMkelvaroGuiNavigation::p_set_for_ts_file() {
  std::memset(m_tsFilename, 0, sizeof m_tsFilename);
  m_tsTotalTime = m_tsStartTime = 0;
  if (!m_owner) return RM_ERROR;
  m_owner->p_GetVideoTimeInfo(&m_tsTotalTime, &m_tsStartTime);
  // A start within the total needs no calibration: the name stays empty and the total is returned
  // instead of a status.
  if (m_tsStartTime <= m_tsTotalTime) return m_tsTotalTime;
  char path[GUI_TEXT_FIELD + 1] = "";
  // A path that does not fit is refused rather than cut, since a cut name would not match the full
  // path later.
  if (m_owner->GetPlayingFilePath(path, sizeof path) != RM_OK || !path[0] || std::strlen(path) >= sizeof m_tsFilename)
    return RM_ERROR;
  std::memcpy(m_tsFilename, path, std::strlen(path) + 1);  // fits: checked above
  return RM_OK;
}
