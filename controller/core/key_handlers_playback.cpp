// Key handlers of playback: volume, STOP, PAUSE, NEXT and PREVIOUS, repeat.
#include <cstdio>

#include "controller/gui_controller.h"
#include "controller/messages.h"
#include "controller/sliders.h"
#include "gui/gui_navigation.h"

namespace {

constexpr RMuint32 kSaveSettingsTicks = 50;
constexpr RMuint32 kSlideShowTicks = 50;

}  // namespace

// Volume keys work on the focused slider only if it is the volume slider or the last picture
// slider; with any other focus they go to the volume slider. Each key but RM_HW_VOL_PLUS counts as
// volume down. The save timer is set only when the slider's command reports RM_OK.
RMstatus RMkelvaroGui::HandleVolume(RMremoteKey key) {
  if (!m_pnav) return RM_ERROR;
  const RMuint32 focused = m_pnav->m_currentObject;
  const RMuint32 target =
      (focused == kSliderVolume || focused == m_pnav->LastPictureSlider()) ? focused : kSliderVolume;
  RMstatus status = RM_ERROR;
  if (!RunObjectCommand(target, key == RM_HW_VOL_PLUS ? "OnVolumeUp" : "OnVolumeDown", &status)) return RM_ERROR;
  if (status == RM_OK) SetTimer(TIMER_SAVESETTINGS, kSaveSettingsTicks);
  return status;
}

RMstatus RMkelvaroGui::HandleStop() {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) {
    // The zoom is undone whether or not the focused object has an "OnStop" command. Without one,
    // RM_KEY_NOT_HANDLED makes SendKey hand STOP to the player.
    zoomForbidden = 0;
    ZoomVideo(0);
    RMstatus status = RM_KEY_NOT_HANDLED;
    if (m_pnav && RunObjectCommand(m_pnav->m_currentObject, "OnStop", &status)) return status;
    return RM_KEY_NOT_HANDLED;
  }
  if (playList.active || m_playerMode == KELVARO_MODE_YOUTUBE) {
    if (playerState == MEDIA_PLAYER_STOP) return RM_OK;
    // A picture in a state other than PLAY or STOP is not stopped here. Only the flag is set, and
    // RM_OK keeps the key from the player.
    if (playerState != MEDIA_PLAYER_PLAY && playList.fileKind == GUI_FILE_PICTURE) {
      photoStopPending = 1;  // carried out when the picture reaches PLAY
      return RM_OK;
    }
    return StopFiles(1);
  }
  // Reached without an active play list and outside the video-site mode. The result of StopFiles
  // is dropped, so the key counts as handled.
  if (m_pnav && m_pnav->m_wmvhdMode && playerState != MEDIA_PLAYER_CLOSE && playerState != MEDIA_PLAYER_STOP) {
    StopFiles(1);
    return RM_OK;
  }
  return RM_OK;
}

// The player sees PAUSE too.
RMstatus RMkelvaroGui::HandlePause() {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) return RM_KEY_NOT_HANDLED;
  // Only a playing picture of a list changes the controller's own state. The return value below is
  // the same either way, so a second PAUSE finds the state already at PAUSE and merely goes on to
  // the player.
  if (playList.active && playList.fileKind == GUI_FILE_PICTURE && playerState == MEDIA_PLAYER_PLAY) {
    KillTimer(3, 0);
    playerState = MEDIA_PLAYER_PAUSE;
  }
  return RM_KEY_NOT_HANDLED;
}

namespace {

// Unlike the disc test in STOP, PAUSE and repeat, this one also excepts an empty drive: in disc
// mode with no disc, NEXT and PREVIOUS still reach the play list and the page's commands.
bool DiscRefusesSkip(typeKelvaroMode mode, RMdiscType disc) {
  return mode == KELVARO_MODE_DISC && disc != DISC_TYPE_ISO9660 && disc != DISC_TYPE_NO_DISC;
}

}  // namespace

RMstatus RMkelvaroGui::HandleNext() { return StepPlayList(false); }

RMstatus RMkelvaroGui::HandlePrevious() { return StepPlayList(true); }

// The next or previous item follows when the current one reports CLOSE.
RMstatus RMkelvaroGui::StepPlayList(bool back) {
  if (DiscRefusesSkip(m_playerMode, m_discType)) return RM_KEY_NOT_HANDLED;
  MediaSequenceState& media = mediaSequence;
  // The position is tested against both the count and kMaxSequenceMedia before it indexes
  // mediaIds.
  if (m_pnav && m_pnav->m_wmvhdMode && media.active && media.position < media.count &&
      media.position < kMaxSequenceMedia) {
    const RMuint32 id = media.mediaIds[media.position];
    if (m_pnav->CanSkipMedia(id)) return back ? PlayPreviousMediaFile() : PlayNextMediaFile(1);
    // No return here: an item that may not be skipped shows its message, unless it is a picture,
    // and the key then goes on to the play list and the page's commands below.
    if (!m_pnav->IsPictureMedia(id)) m_pnav->p_GenericEvent(kMessageNotNow);
  }
  if (playList.active) {
    if (playerState == MEDIA_PLAYER_STOP) return RM_OK;
    if (playList.fileKind == GUI_FILE_PICTURE) {
      manualStep = 1;
      playList.stepBack = back ? 1 : 0;
    } else {
      // A player that steps inside its own stream keeps the key.
      RMuint32 ownSteps = 0;
      // The key is left to the player only if GetInfo succeeds and reports a value other than 0.
      // If there is no player or the query fails, the list itself steps.
      if (m_context->player && m_context->player->GetInfo(KELVARO_MESSAGE_STREAM_COUNT, &ownSteps) == RM_OK &&
          ownSteps != 0)
        return RM_KEY_NOT_HANDLED;
      playList.stepBack = back ? 1 : 0;
      // Stepping away from a track on repeat switches repeat off first, with its message; repeat
      // ALL stays on.
      if (repeatMode == kRepeatTrack) HandleRepeat(0);
      manualStep = 1;
    }
    // The direction and manualStep are stored before the stop, because the following item is
    // chosen once the current one reports CLOSE.
    StopAVFile();
    return RM_OK;
  }
  const char* event = back ? "OnPrevious" : "OnNext";
  RMstatus status = RM_ERROR;
  // The page's command comes before that of the focused object. RunObjectCommand returning false
  // means the next one is tried, and if neither runs the key ends in RM_ERROR.
  if (m_pnav && RunObjectCommand(m_pnav->m_currentPage, event, &status)) return status;
  if (m_pnav && RunObjectCommand(m_pnav->m_currentObject, event, &status)) return status;
  return RM_ERROR;
}

// Keeps mode and text in step; a value other than TRACK or ALL shows as "OFF". Without a
// navigation both still change, and only the time line is not redrawn.
void PlaybackPart::SetRepeatMode(RMuint32 mode) {
  repeatMode = mode;
  const char* text = mode == kRepeatTrack ? "TRACK" : mode == kRepeatAll ? "ALL" : "OFF";
  std::snprintf(repeatText, sizeof repeatText, "%s", text);
  if (m_pnav) m_pnav->p_ShowMediaTimeLine_update_repeat();
}

// Off, TRACK, ALL, off; a photo list goes from off straight to ALL. The
// player sees the key too unless the change was refused.
RMstatus PlaybackPart::HandleRepeat(RMuint8 toggle) {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) return RM_KEY_NOT_HANDLED;
  if (m_pnav && m_pnav->m_wmvhdMode) return HandleWMVHDRepeat(toggle);
  // Read before SetRepeatMode overwrites it: the message for "off" appears only if repeat was on.
  const RMuint32 before = repeatMode;
  if (toggle == 0) {
    SetRepeatMode(kRepeatOff);
    if (before != kRepeatOff) GenericMessage(kMessageRepeatOff);
    return RM_KEY_NOT_HANDLED;
  }
  switch (before) {
    case kRepeatOff:
      if (playList.fileKind == 0) return RM_ERROR;
      if (playList.fileKind != GUI_FILE_PICTURE) {
        SetRepeatMode(kRepeatTrack);
        GenericMessage(kMessageRepeatTrack);
        return RM_KEY_NOT_HANDLED;
      }
      if (playList.count == 1) {
        GenericMessage(kMessageNotNow);
        return RM_OK;
      }
      SetRepeatMode(kRepeatAll);
      GenericMessage(kMessageRepeatAll);
      // Repeat ALL on a file opened alone widens play to its list. The slide show timer is set
      // only if photos were not advancing already, so a running show is not timed anew.
      if (playList.singleFile) {
        playList.singleFile = 0;
        if (playList.photoAdvance == 0) {
          playList.photoAdvance = 1;
          SetTimer(TIMER_SLIDESHOW, kSlideShowTicks);
        }
      }
      return RM_KEY_NOT_HANDLED;
    case kRepeatTrack:
      SetRepeatMode(kRepeatAll);
      GenericMessage(kMessageRepeatAll);
      playList.singleFile = 0;
      return RM_KEY_NOT_HANDLED;
    case kRepeatAll:
      SetRepeatMode(kRepeatOff);
      GenericMessage(kMessageRepeatOff);
      return RM_KEY_NOT_HANDLED;
    default:
      return RM_ERROR;
  }
}

// Shuffle on the play list; discs other than a folder keep their own. No
// key or command reaches it.
RMstatus RMkelvaroGui::HandleShuffle(RMuint8 toggle) {
  if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) {
    shuffle = 0;
    return RM_KEY_NOT_HANDLED;
  }
  // A toggle of 0 forces shuffle off; any other value flips it, so two such calls bring back the
  // first state.
  shuffle = toggle ? !shuffle : 0;
  if (m_pnav) m_pnav->DisplayEvent(shuffle ? "OnShuffleOn" : "OnShuffleOff", 1, 0, 0, "", 160, 8, 240, 40, 0, 20);
  return RM_OK;
}
