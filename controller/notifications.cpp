// Notify: what the players, the main loop, the navigation and the UPnP
// thread tell the controller. It takes no lock: PLAY and STOP arrive on the
// playback thread while SendKey holds upnp_mutex and waits for that thread
// in the player's Close, and the UPnP messages arrive on the UPnP thread,
// which holds upnp_mutex already. Fields other threads write are atomics.
#include <cstdio>
#include <cstring>

#include "controller/gui_controller.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"
#include "upnp/rmupnp.h"

namespace {

constexpr RMuint32 kSelectVideo = 161, kSelectMusic = 162, kSelectPhoto = 163, kSelectServices = 164;
constexpr RMuint32 kFrontPanelTicks = 50;
constexpr RMuint32 kTvOutDefault = 260, kTvOutReplaced = 280;
constexpr RMuint32 kGenericError = 7, kRepeatOff = 8, kRepeatOn = 9, kExternalStatus = 44;

// An event bitmap with its text, or with the bitmap alone.
struct EventBox {
  RMuint16 x = 10, width = 180;
  RMuint8 withText = 1;
  RMguiTimerType timer = 1;
};

constexpr EventBox kBitmapOnly{10, 180, 0, 1};

}  // namespace

RMstatus RMkelvaroGui::ShowGlobalEventPopup(const char* event) {
  if (!m_pnav) return RM_OK;
  typeCommandInfo info{0, 0, 0, nullptr};
  if (m_pnav->GetCommandInfo(m_pnav->GlobalEventsId(), event, &info) == RM_OK && info.linkValid)
    ShowMessage(info.linkId, TIMER_POPUP_HIDE, 0);
  return RM_OK;
}

namespace {

RMstatus ShowEvent(RMkelvaroGuiNavigation* nav, const char* event, const char* text, EventBox box = EventBox{}) {
  if (!nav) return RM_OK;
  nav->DisplayEvent(event, 1, box.timer, box.withText, text, box.x, 8, box.width, 40, 0, 20);
  return RM_OK;
}

// Two letters in bits 8-15 and 0-7, each a lower-case letter less 32.
void LanguageLetters(RMuint32 code, char* out, std::size_t size) {
  std::snprintf(out, size, "%c%c", char(((code >> 8) & 0xFF) - 32), char((code & 0xFF) - 32));
}

struct SubtitleChange {
  RMuint8 stream;
  RMuint8 languageKnown;
  RMuint32 language;
};

struct AudioStreamChange {
  RMuint8 stream;
  RMuint32 channels;
  RMuint8 languageKnown;
  RMuint32 language;
  RMuint8 kind;
};

}  // namespace

RMstatus RMkelvaroGui::Notify(typeKelvaroMessage message, void* data) {
  char text[64];
  switch (RMuint32(message)) {
    case KELVARO_MESSAGE_EOS:
      std::printf("----------notify() KELVARO_MESSAGE_EOS\n");
      codecLogoShown = 0;
      return RM_OK;
    case KELVARO_MESSAGE_PLAYER_STATE: {
      if (!data) return RM_ERROR;
      playerState = static_cast<typePlayerStateMessage*>(data)->state;
      return NotifyPlayerState(data);
    }
    case KELVARO_MESSAGE_UNSUPPORTED_DISC: return ShowGlobalEventPopup("OnUnsupportedMedia");
    case KELVARO_MESSAGE_GENERIC_ERROR:
      if (m_pnav) m_pnav->p_GenericEvent(kGenericError);
      return RM_OK;
    case KELVARO_MESSAGE_INVALID_REGION: return ShowGlobalEventPopup("OnInvalidRegion");
    case KELVARO_MESSAGE_MEDIA_INFO: {
      if (!data) return RM_ERROR;
      p_Handle_Resume();
      const bool discFiles = (m_playerMode == KELVARO_MODE_DISC || m_playerMode == KELVARO_MODE_SAMBA) &&
                             m_discType == DISC_TYPE_ISO9660;
      if (m_playerMode != KELVARO_MODE_FILES && !discFiles) return RM_OK;
      const auto* info = static_cast<const typeKelvaroFileInfo*>(data);
      fileInfo[0] = info->playTime;
      fileInfo[1] = info->info;
      if (m_mainSelectType == kSelectVideo &&
          (playerState == MEDIA_PLAYER_FAST_FORWARD || playerState == MEDIA_PLAYER_FAST_REWIND))
        p_ShowMediaInfoPopup(playerState);
      if (m_mainSelectType == kSelectMusic && playerState == MEDIA_PLAYER_PLAY) p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
      return RM_OK;
    }
    case 601: {
      if (!data) return RM_ERROR;
      const auto* s = static_cast<const SubtitleChange*>(data);
      if (s->stream == 0) {
        std::snprintf(text, sizeof text, "OFF");
      } else if (s->languageKnown) {
        LanguageLetters(s->language, text, sizeof text);
      } else {
        std::snprintf(text, sizeof text, "%02d", int(s->stream));
      }
      return ShowEvent(m_pnav, "OnSubtitleChange", text, EventBox{160, 90, 1, 1});
    }
    case 630: {
      if (!data) return RM_ERROR;
      const RMuint32 stream = *static_cast<const RMuint32*>(data);
      if (stream == 0) {
        std::snprintf(text, sizeof text, "OFF");
      } else {
        std::snprintf(text, sizeof text, "%ld", long(stream));
      }
      return ShowEvent(m_pnav, "OnSubtitleChange", text, EventBox{160, 90, 1, 1});
    }
    case 602: {
      if (!data) return RM_ERROR;
      const auto* a = static_cast<const AudioStreamChange*>(data);
      RMuint32 channels = a->channels & 0xFF;
      if (channels < 2) ++channels;
      const char* commentary = (a->kind == 3 || a->kind == 4) ? "Com." : "";
      char lead[8];
      if (a->languageKnown) {
        LanguageLetters(a->language, lead, sizeof lead);
      } else {
        std::snprintf(lead, sizeof lead, "%02d", int(a->stream));
      }
      std::snprintf(text, sizeof text, "%s %d.%d %s", lead, int(channels), channels == a->channels ? 1 : 0,
                    commentary);
      return ShowEvent(m_pnav, "OnAudioChange", text, EventBox{120, 150, 1, 1});
    }
    case 620: {
      if (!data) return RM_ERROR;
      const RMuint32 stream = *static_cast<const RMuint32*>(data);
      static const char* const kChannels[] = {"STEREO", "LEFT", "RIGHT"};
      if (m_playerMode == KELVARO_MODE_DISC && (m_discType == 589 || m_discType == 590)) {
        if (stream > 2) return RM_OK;
        std::snprintf(text, sizeof text, "%s", kChannels[stream]);
      } else if (m_playerMode == KELVARO_MODE_DISC || m_playerMode == KELVARO_MODE_FILES) {
        std::snprintf(text, sizeof text, "%ld", long(stream));
      } else {
        return RM_OK;
      }
      return ShowEvent(m_pnav, "OnAudioChange", text, EventBox{120, 130, 1, 1});
    }
    case 603:
      if (!data) return RM_ERROR;
      std::snprintf(text, sizeof text, "%d", int(*static_cast<const RMuint8*>(data)));
      return ShowEvent(m_pnav, "OnAngleChange", text, EventBox{160, 90, 1, 1});
    case 604: return ShowEvent(m_pnav, "OnRepeatRandom", "RANDOM", kBitmapOnly);
    case 606: return ShowEvent(m_pnav, "OnRepeatDisc", "DISC", kBitmapOnly);
    case 607: return ShowEvent(m_pnav, "OnRepeatChapter", "CHAPTER", kBitmapOnly);
    case 608: return ShowEvent(m_pnav, "OnRepeatTitle", "TITLE", kBitmapOnly);
    case 605:
      if (m_pnav) m_pnav->p_GenericEvent(kRepeatOn);
      return RM_OK;
    case 609:
      if (m_pnav) m_pnav->p_GenericEvent(kRepeatOff);
      return RM_OK;
    case 610: return ShowEvent(m_pnav, "OnASet", "A-", kBitmapOnly);
    case 611: return ShowEvent(m_pnav, "OnBSet", "A-B", kBitmapOnly);
    case 612: return ShowEvent(m_pnav, "OnABCleared", "OFF", kBitmapOnly);
    case KELVARO_MESSAGE_STREAM_INFO:
      if (data) {
        streamInfo = *static_cast<const RMuint32*>(data);
      } else {
        streamInfoMissing = 1;
      }
      return RM_OK;
    case KELVARO_MESSAGE_PLAYER_CREATED:
      if (m_playerMode == KELVARO_MODE_DISC) ClearIsoPlayList();
      return RM_OK;
    case KELVARO_MESSAGE_DECODER_INITIALIZED:
      std::printf("----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
      prePlayWait = 0;
      return RM_OK;
    case KELVARO_MESSAGE_LIST_READ: return ClearIsoPlayList();
    case KELVARO_MESSAGE_POPUP_DISMISSED:
      // The navigation sends the dismissed popup's id.
      if (!data) return RM_ERROR;
      return PopupDismissedNotification(*static_cast<const RMuint32*>(data));
    case KELVARO_MESSAGE_OUTPUTS_CHANGED:
      if (!data || !*static_cast<const RMuint8*>(data)) {
        ApplyVideoOutChange();
      } else {
        SetTVOut(tvOut == kTvOutReplaced ? kTvOutDefault : tvOut);
      }
      return RM_OK;
    case KELVARO_MESSAGE_CODEC_LOGO:
      codecLogoShown = 1;
      SetTimer(TIMER_FRONTPANEL, kFrontPanelTicks);
      return RM_OK;
    case KELVARO_MESSAGE_DISPLAY_INFO:
      // The front panel shows the time unless the codec notice is up; this
      // player has no front panel.
      return data ? RM_OK : RM_ERROR;
    case KELVARO_MESSAGE_DRIVE_ERROR:
      return ShowEvent(m_pnav, "OnGeneric", m_playerMode == KELVARO_MODE_DISC ? "DISC ERROR" : "PLAY ERROR");
    case KELVARO_MESSAGE_MEDIA_SERVER_CHANGED: return NotifyServerChanged(data);
    case KELVARO_MESSAGE_MEDIA_SERVER_ITEMS:
      std::printf("----------notify() KELVARO_MESSAGE_MEDIA_SERVER_ITEMS\n");
      if (!data) return RM_ERROR;
      GetUpnpData(data);
      if (m_pnav) ShowPage(m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
      updateFlags |= 2u;
      return RM_OK;
    case KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED:
      std::printf("KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED\n");
      updateFlags |= 1u;
      return RM_OK;
    case 635: return ShowEvent(m_pnav, "OnGeneric", "DRIVE REGN");
    case 636: return ShowEvent(m_pnav, "OnGeneric", "BLANK");
    case 637: return ShowEvent(m_pnav, "OnGeneric", "UNKNOWN");
    case 638: return ShowEvent(m_pnav, "OnGeneric", "ERR RESET");
    case KELVARO_MESSAGE_PLAYER_CLOSED:
      resumePossible = 0;
      return RM_OK;
    case KELVARO_MESSAGE_UPNP_RESPONSE: {
      const int code = p_upnp_returncode;
      p_upnp_returncode = RMUPNP_CODE_NONE;
      std::printf("----------notify() KELVARO_MESSAGE_UPNP_RESPONSE, (%d)\n", code);
      p_Handle_UPNP_response(code);
      return RM_OK;
    }
    case KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE:
      if (!data) return RM_ERROR;
      if (kq_GetUpnpData(data) == RM_OK && m_pnav) ShowPage(m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
      return RM_OK;
    case KELVARO_MESSAGE_EXTERNAL_STATUS_SET:
      if (m_pnav) m_pnav->p_GenericEvent_Keep(kExternalStatus, 1);
      return RM_OK;
    case KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED:
      RemoveEventBitmap();
      RestoreNonTimedEvent();
      return RM_OK;
    default:
      return RM_OK;
  }
}

// A server that vanished while being browsed ends the browsing at once when
// nothing plays, else at the next CLOSE. A null name matches nothing.
RMstatus RMkelvaroGui::NotifyServerChanged(void* data) {
  if (!data) return RM_ERROR;
  const auto* change = static_cast<const typeRMupnpServerChange*>(data);
  if (m_playerMode == KELVARO_MODE_FILES && !change->added && change->name &&
      std::strcmp(change->name, mediaServerName) == 0) {
    mediaServerName[0] = '\0';
    if (playerState == MEDIA_PLAYER_CLOSE) {
      StopFiles(1);
      ShowServerDownMessage();
    } else {
      serverDown = 1;
    }
  }
  updateFlags |= 1u;
  return RM_OK;
}

// Without a play list (not built yet) the list steps of CLOSE and PLAY do
// not apply.
RMstatus RMkelvaroGui::NotifyPlayerState(void* data) {
  const auto* message = static_cast<const typePlayerStateMessage*>(data);
  const RMuint32 state = message->state;
  const bool popupFocused = m_pnav && GuiIdBand(m_pnav->m_currentObject) == GUI_ID_POPUP;
  switch (state) {
    case MEDIA_PLAYER_CLOSE:
      std::printf("------------notify() STATE_CLOSE\n");
      prePlayWait = 0;
      if (zoomActive) ZoomVideo(0);
      // No play list is active until the play list exists: the OSD comes
      // back.
      if (!m_context->standbyRequest) RestoreOsd(0);
      return RM_OK;
    case MEDIA_PLAYER_PLAY:
      if (m_mainSelectType == kSelectServices) std::printf("\t\tSHOW_SELECT_COMMAND_MAIN_SERVICE\n");
      if ((m_mainSelectType == kSelectPhoto && slideShowState == 1) || m_mainSelectType == kSelectVideo ||
          m_mainSelectType == kSelectServices)
        saverHold = 1;
      std::printf("------------notify() STATE_PLAY\n");
      if (popupFocused) ShowPopup(m_pnav->m_currentObject, 0);
      if (m_playerMode == KELVARO_MODE_DISC && m_pnav) {
        if (m_discType == DISC_TYPE_CDDA) {
          m_pnav->ShowCDAudioPage();
        } else if (m_discType != DISC_TYPE_ISO9660) {
          m_pnav->ShowOsd(0);
        }
      }
      p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
      return RM_OK;
    case MEDIA_PLAYER_STOP:
      std::printf("------------notify() STATE_STOP\n");
      saverHold = 0;
      MediaInfo_reset();
      if (m_playerMode == KELVARO_MODE_DISC && m_discType != DISC_TYPE_ISO9660) {
        ZoomVideo(0);
        RestoreOsd(m_discType == DISC_TYPE_CDDA ? 1 : 0);
      }
      return RM_OK;
    case MEDIA_PLAYER_PAUSE:
      std::printf("------------notify() STATE_PAUSE\n");
      saverHold = 0;
      p_ShowMediaInfoPopup(MEDIA_PLAYER_PAUSE);
      return RM_OK;
    case MEDIA_PLAYER_STEP:
      std::printf("------------notify() STATE_STEP\n");
      return ShowEvent(m_pnav, "OnStep", "STEP", EventBox{10, 180, 0, 0});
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
