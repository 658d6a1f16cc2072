// The time-search popups of files, WMV-HD disc menus, audio CDs, VCDs and
// DVDs: each toggles its popup, shown with its times and tracks at zero.
#include <cstdio>

#include "controller/playback_part.h"
#include "gui/gui_navigation.h"

// Toggles a time-entry popup by its id, with one shared routine behind five entry points that
// differ in the condition they pass. Each entry point works out from the player mode, the disc
// type or the media record whether its popup applies, and ToggleTimeSearch does the rest. A popup
// already on screen is hidden; otherwise its time and track strings are set to zero and it is
// displayed. The condition is tested before the toggle, so a popup that does not apply is neither
// opened nor closed here.
RMstatus PlaybackPart::ToggleTimeSearch(RMuint32 popupId, bool applies) {
  if (!m_context->player || GuiIdBand(popupId) != GUI_ID_POPUP || !m_pnav) return RM_ERROR;
  if (!applies) return RM_ERROR;
  if (m_pnav->m_currentObject == popupId) return ShowPopup(popupId, 0);
  guiPopupType record{};
  if (m_pnav->GetPopup(popupId, &record) != RM_OK) return RM_ERROR;
  char zeroTime[16], zeroTrack[8];
  std::snprintf(zeroTime, sizeof zeroTime, "%02u:%02u:%02u", 0u, 0u, 0u);
  std::snprintf(zeroTrack, sizeof zeroTrack, "%03u", 0u);
  // The strings are the navigation's own: the entry starts from zero.
  for (RMuint16 n = 0; n < record.nbStrings && n < GUI_MAX_STRINGS; ++n) {
    const guiStringType* s = record.strings[n];
    if (!s || !s->name) continue;
    if (s->part.type == GUI_STRING_TIME_HMS) m_pnav->p_SetPopupVisible(popupId, s->name, zeroTime, 1);
    if (s->part.type == GUI_STRING_TRACK) m_pnav->p_SetPopupVisible(popupId, s->name, zeroTrack, 1);
  }
  return m_pnav->p_DisplayPopup_transp(popupId, 1, &record);
}

RMstatus PlaybackPart::DisplayFileTimeSearch(RMuint32 popupId) {
  // An ISO9660 disc counts as files, so disc mode alone does not rule this popup out.
  const bool applies = m_playerMode != KELVARO_MODE_DISC || m_discType == DISC_TYPE_ISO9660;
  return ToggleTimeSearch(popupId, applies);
}

RMstatus PlaybackPart::DisplayWMVHDTimeSearch(RMuint32 popupId) {
  guiMediaType media{};
  RMguiFileType kind = GUI_FILE_ANY;
  const bool skippable = m_pnav && m_pnav->GetMedia(mediaSequence.current, &media) == RM_OK && media.canskip;
  // A failed type lookup leaves picture false, so media that can be skipped still gets the popup.
  const bool picture = skippable && m_pnav->GetMediaType(mediaSequence.current, &kind) == RM_OK &&
                       kind == GUI_FILE_PICTURE;
  return ToggleTimeSearch(popupId, mediaSequence.active && skippable && !picture);
}

RMstatus PlaybackPart::DisplayAudioCDTimeSearch(RMuint32 popupId) {
  return ToggleTimeSearch(popupId, m_playerMode == KELVARO_MODE_DISC && m_discType == DISC_TYPE_CDDA);
}

RMstatus PlaybackPart::DisplayVcdTimeSearch(RMuint32 popupId) {
  const bool vcd = m_discType == DISC_TYPE_VCD || m_discType == DISC_TYPE_SVCD;
  return ToggleTimeSearch(popupId, m_playerMode == KELVARO_MODE_DISC && vcd);
}

RMstatus PlaybackPart::DisplayDvdTimeSearch(RMuint32 popupId) {
  return ToggleTimeSearch(popupId, m_playerMode == KELVARO_MODE_DISC && m_discType == DISC_TYPE_DVD_VIDEO);
}
