// The player's state changes (message 589), after the new state is stored:
// the play list steps on at CLOSE, the OSD goes at PLAY and comes back at
// STOP, the media information follows. They arrive on the playback thread
// too; only the play list's step takes a lock.
#include <cstdio>

#include "controller/gui_controller.h"
#include "controller/main_selection.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"

RMstatus RMkelvaroGui::NotifyPlayerState(void* data, RMuint32 previous) {
  const auto* message = static_cast<const typePlayerStateMessage*>(data);
  const RMuint32 state = message->state;
  switch (state) {
    case MEDIA_PLAYER_CLOSE: return NotifyStateClose();
    case MEDIA_PLAYER_PLAY: return NotifyStatePlay(previous);
    case MEDIA_PLAYER_STOP:
      std::printf("------------notify() STATE_STOP\n");
      saverHold = 0;
      kq_update_last_key_tick();
      MediaInfo_reset();
      if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) {
        ZoomVideo(0);
        RestoreOsd(m_discType == DISC_TYPE_CDDA ? 1 : 0);
        if (m_discType == DISC_TYPE_DVD_VIDEO && resumePossible) {
          bool found = false;
          RunGlobalEvent("OnDvdStopped", &found);
          if (!found) resumePossible = 0;
        }
      }
      video_seek_spin_lock = 0;
      return RM_OK;
    case MEDIA_PLAYER_PAUSE:
      std::printf("------------notify() STATE_PAUSE\n");
      saverHold = 0;
      kq_update_last_key_tick();
      p_ShowMediaInfoPopup(MEDIA_PLAYER_PAUSE);
      return RM_OK;
    case MEDIA_PLAYER_STEP:
      std::printf("------------notify() STATE_STEP\n");
      if (m_pnav) m_pnav->DisplayEvent("OnStep", 1, 0, 0, "STEP", 10, 8, 180, 40, 0, 20);
      return RM_OK;
    case MEDIA_PLAYER_FAST_FORWARD:
    case MEDIA_PLAYER_FAST_REWIND:
      std::printf(state == MEDIA_PLAYER_FAST_FORWARD ? "------------notify() STATE_FAST_FORWARD\n"
                                                     : "------------notify() STATE_FAST_REWIND\n");
      if (message->parameter) fastSpeed = *static_cast<const RMint8*>(message->parameter);
      p_ShowMediaInfoPopup(state);
      return RM_OK;
    case MEDIA_PLAYER_SLOW_FORWARD:
      std::printf("------------notify() STATE_SLOW_FORWARD\n");
      if (message->parameter) fastSpeed = *static_cast<const RMint8*>(message->parameter);
      return RM_OK;
    default:
      return RM_ERROR;
  }
}

// A file ended or was closed: the play list goes on to its next file (or
// stops when its media server went away); without a list the OSD returns.
RMstatus RMkelvaroGui::NotifyStateClose() {
  std::printf("------------notify() STATE_CLOSE\n");
  if (m_playerMode == KELVARO_MODE_YOUTUBE) p_ytHandle_stop_jobs();
  prePlayWait = 0;
  if (zoomActive) ZoomVideo(0);
  if (m_context->standbyRequest) return RM_OK;
  // The video site's menu opened while playing goes with the player.
  const bool siteMenu = m_playerMode == KELVARO_MODE_YOUTUBE && p_start_instant_menu;
  if (infoShown || siteMenu) HandleInfo(1);
  if (m_pnav && m_pnav->m_wmvhdMode) return mediaSequence.active ? PlayNextMediaFile(0) : RM_OK;
  if (!playList.active) {
    // The video site's list comes back focused on the clip that played.
    if (m_playerMode == KELVARO_MODE_YOUTUBE && m_pnav) m_pnav->FocusListedFile(m_pnav->p_yt_get_current_file());
    RestoreOsd(0);
    return RM_OK;
  }
  if (m_playerMode == KELVARO_MODE_FILES && serverDown) {
    StopFiles(1);
    ShowServerDownMessage();
    return RM_OK;
  }
  // The list read on the UPnP thread clears the play list under the same
  // (recursive) mutex; keys hold it already.
  pthread_mutex_lock(&upnp_mutex);
  const RMuint8 manual = manualStep.exchange(0);
  const RMstatus status = playList.stepBack == 1 ? PlayPreviousFile(manual) : PlayNextFile(manual);
  pthread_mutex_unlock(&upnp_mutex);
  return status;
}

RMstatus RMkelvaroGui::NotifyStatePlay(RMuint32 previous) {
  const bool holdSaver = (m_mainSelectType == kSelectPhoto && slideShowState == 1) ||
                         m_mainSelectType == kSelectVideo || m_mainSelectType == kSelectServices;
  if (m_mainSelectType == kSelectServices) std::printf("\t\tSHOW_SELECT_COMMAND_MAIN_SERVICE\n");
  if (holdSaver) {
    saverHold = 1;
    kq_update_last_key_tick();
  }
  std::printf("------------notify() STATE_PLAY\n");
  const bool wmvhdPlaying = m_pnav && m_pnav->m_wmvhdMode && mediaSequence.active;
  if (m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  if (m_playerMode == KELVARO_MODE_DISC && m_pnav) {
    if (m_discType == DISC_TYPE_CDDA) {
      m_pnav->ShowCDAudioPage();
    } else if (m_discType != DISC_TYPE_ISO9660 || (playList.active && playList.fileKind != GUI_FILE_AUDIO) ||
               wmvhdPlaying) {
      m_pnav->ShowOsd(0);
    }
  }
  if (playList.active) {
    RMuint32 table = loadingTable;
    if (GuiIdBand(table) == GUI_ID_TEXT_TABLE && loadingTable.compare_exchange_strong(table, 0) && m_pnav)
      m_pnav->DisplayTextTable(table, 0, 0);
    if (photoStopPending) {
      photoStopPending = 0;
      return HandleStop();
    }
    if (playList.photoAdvance == 1) SetTimer(TIMER_SLIDESHOW, 0);
  }
  const bool sequenceOn = playList.active || mediaSequence.active;
  const bool laterMedia =
      mediaSequence.position != 0 && (previous == MEDIA_PLAYER_CLOSE || previous == MEDIA_PLAYER_STOP);
  const bool laterPicture = playList.fileKind == GUI_FILE_PICTURE && playList.position != 0;
  if (!(sequenceOn && (laterMedia || laterPicture))) p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return RM_OK;
}

// Runs one of the description's global events; `found` tells whether it
// has one.
RMstatus RMkelvaroGui::RunGlobalEvent(const char* event, bool* found) {
  *found = false;
  if (!m_pnav) return RM_ERROR;
  typeCommandInfo info{0, 0, 0, nullptr};
  if (m_pnav->GetCommandInfo(m_pnav->GlobalEventsId(), event, &info) != RM_OK) return RM_ERROR;
  *found = true;
  return CommandHandler(&info);
}
