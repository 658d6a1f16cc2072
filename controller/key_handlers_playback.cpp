// Key handlers of playback: volume, STOP, PAUSE, NEXT and PREVIOUS.
#include <cstdio>

#include "controller/gui_controller.h"
#include "gui/gui_navigation.h"

namespace {

// Turns the volume, stop, pause, next and previous keys into commands of GUI objects or calls that
// stop playback, chosen by player mode, disc type and play-list state. Except for volume, a disc
// other than ISO9660 is tested first, and RM_KEY_NOT_HANDLED then leaves the key to others. Volume
// and skipping run a named command and hand its own status back.
constexpr RMuint32 kSliderVolume = 0x100;
constexpr RMguiTimerType kTimerSaveSettings = 12;
constexpr RMuint32 kSaveSettingsTicks = 50;
constexpr RMuint32 kFileKindPhoto = 3;

}  // namespace

RMstatus RMkelvaroGui::HandleVolume(RMremoteKey key) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 focused = m_pnav->m_currentObject;
  // Focus on the last picture slider keeps the key there; any other focus falls back to the volume
  // slider.
  const RMuint32 target =
      (focused == kSliderVolume || focused == m_pnav->LastPictureSlider()) ? focused : kSliderVolume;
  RMstatus status = RM_ERROR;
  if (!RunObjectCommand(target, key == RM_HW_VOL_PLUS ? "OnVolumeUp" : "OnVolumeDown", &status)) return RM_ERROR;
  // The timer is set only after a successful step, so a refused one schedules no save.
  if (status == RM_OK) SetTimer(kTimerSaveSettings, kSaveSettingsTicks);
  return status;
}

RMstatus RMkelvaroGui::HandleStop() {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) {
    zoomForbidden = 0;
    ZoomVideo(0);
    RMstatus status = RM_KEY_NOT_HANDLED;
    if (m_pnav && RunObjectCommand(m_pnav->m_currentObject, "OnStop", &status)) return status;
    return RM_KEY_NOT_HANDLED;
  }
  if (playList.active || m_playerMode == KELVARO_MODE_YOUTUBE) {
    if (playerState == MEDIA_PLAYER_STOP) return RM_OK;
    // STOP was answered above, so this catches a photo in any other state but PLAY. The key counts
    // as handled although nothing has stopped yet.
    if (playerState != MEDIA_PLAYER_PLAY && playList.fileKind == kFileKindPhoto) {
      photoStopPending = 1;  // carried out when the picture reaches PLAY
      return RM_OK;
    }
    return StopFiles(1);
  }
  if (m_pnav && m_pnav->m_wmvhdMode && playerState != MEDIA_PLAYER_CLOSE && playerState != MEDIA_PLAYER_STOP) {
    StopFiles(1);
    return RM_OK;
  }
  return RM_OK;
}

// The player sees PAUSE too.
RMstatus RMkelvaroGui::HandlePause() {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) return RM_KEY_NOT_HANDLED;
  if (playList.active && playList.fileKind == kFileKindPhoto && playerState == MEDIA_PLAYER_PLAY) {
    KillTimer(3, 0);
    playerState = MEDIA_PLAYER_PAUSE;
  }
  return RM_KEY_NOT_HANDLED;
}

namespace {

// An empty drive does not refuse, so the page can still answer the key; HandleStop, in contrast,
// treats an empty drive like a disc.
bool DiscRefusesSkip(typeKelvaroMode mode, RMdiscType disc) {
  return mode == KELVARO_MODE_DISC && disc != DISC_TYPE_ISO9660 && disc != DISC_TYPE_NO_DISC;
}

}  // namespace

RMstatus RMkelvaroGui::HandleNext() {
  if (DiscRefusesSkip(m_playerMode, m_discType)) return RM_KEY_NOT_HANDLED;
  if (playList.active) {
    if (playerState == MEDIA_PLAYER_STOP) return RM_OK;
    // Stepping through the list is the play list's (not built).
    return StopAVFile() == RM_OK ? RM_OK : RM_ERROR;
  }
  RMstatus status = RM_ERROR;
  // The page comes before the focused object, and the first command that runs decides, even with
  // an error status.
  if (m_pnav && RunObjectCommand(m_pnav->m_currentPage, "OnNext", &status)) return status;
  if (m_pnav && RunObjectCommand(m_pnav->m_currentObject, "OnNext", &status)) return status;
  return RM_ERROR;
}

RMstatus RMkelvaroGui::HandlePrevious() {
  if (DiscRefusesSkip(m_playerMode, m_discType)) return RM_KEY_NOT_HANDLED;
  if (playList.active) {
    if (playerState == MEDIA_PLAYER_STOP) return RM_OK;
    return StopAVFile() == RM_OK ? RM_OK : RM_ERROR;
  }
  RMstatus status = RM_ERROR;
  if (m_pnav && RunObjectCommand(m_pnav->m_currentPage, "OnPrevious", &status)) return status;
  if (m_pnav && RunObjectCommand(m_pnav->m_currentObject, "OnPrevious", &status)) return status;
  return RM_ERROR;
}
