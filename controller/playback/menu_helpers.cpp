// The disc-menu, time-search and clear helpers of the controller, and the
// event and file queries of the old disc players. No key or command of this
// system reaches them; they keep their answers for the players that would.
#include <cstdio>

#include "controller/playback_part.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

// The time-search event of the disc in the drive; null for a disc without one.
const char* DiscTimeSearchEvent(RMdiscType disc, bool wmvhdMode) {
  if (wmvhdMode) return "OnWmvHDTimeSearch";
  switch (disc) {
    case DISC_TYPE_DVD_VIDEO: return "OnDvdTimeSearch";
    case DISC_TYPE_VCD:
    case DISC_TYPE_SVCD: return "OnVcdTimeSearch";
    case DISC_TYPE_CDDA: return "OnAudioCDTimeSearch";
    case DISC_TYPE_ISO9660: return "OnFileTimeSearch";
    default: return nullptr;
  }
}

}  // namespace

// On a WMV-HD disc menu a skippable media is left for the menu; its time is
// kept so that the media resumes there when it is played again.
RMstatus PlaybackPart::HandleMenu() {
  if (!m_pnav) return RM_KEY_NOT_HANDLED;
  if (GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP) ShowPopup(m_pnav->m_currentObject, 0);
  if (!m_pnav->m_wmvhdMode) return RM_KEY_NOT_HANDLED;
  if (mediaSequence.active && playerState != MEDIA_PLAYER_CLOSE && m_pnav->CanSkipMedia(mediaSequence.current)) {
    menuResumeMedia = mediaSequence.current;
    menuResumeTime = fileInfo.Load().playTime;
    StopFiles(0);
    RestoreOsd(1);
  }
  return RM_OK;
}

RMstatus PlaybackPart::HandleTimeSearch() {
  if (!m_pnav) return RM_ERROR;
  const bool refused = playerState == MEDIA_PLAYER_CLOSE ||
                       (m_playerMode == KELVARO_MODE_FILES &&
                        (playerState == MEDIA_PLAYER_STOP || m_mainSelectType == kSelectPhoto ||
                         (playList.active && playList.fileKind == GUI_FILE_PICTURE)));
  if (refused) {
    GenericMessage(kMessageNotNow);
    return RM_ERROR;
  }
  const char* event = nullptr;
  if (m_playerMode == KELVARO_MODE_DISC) event = DiscTimeSearchEvent(m_discType, m_pnav->m_wmvhdMode != 0);
  else if (m_playerMode == KELVARO_MODE_FILES) event = "OnFileTimeSearch";
  if (!event) return RM_ERROR;
  bool found = false;
  return RunGlobalEvent(event, &found);
}

RMstatus PlaybackPart::HandleClear() {
  if (!m_pnav) return RM_ERROR;
  RMstatus status = RM_ERROR;
  if (RunObjectCommand(m_pnav->m_currentObject, "OnClear", &status)) return status;
  if (m_pnav->HandleDefaultClear() == RM_OK) return RM_OK;
  bool found = false;
  return RunGlobalEvent("OnClear", &found);
}

RMstatus PlaybackPart::SendEvent(RMguiEvent) { return RM_ERROR; }

RMuint32 PlaybackPart::GetFile() { return 0; }
