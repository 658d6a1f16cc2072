// Notify: what the players, the main loop, the navigation and the UPnP
// thread tell the controller. It takes no lock: PLAY and STOP arrive on the
// playback thread while SendKey holds upnp_mutex and waits for that thread
// in the player's Close, and the UPnP messages arrive on the UPnP thread,
// which holds upnp_mutex already. Fields other threads write are atomics.
#include <cstdio>
#include <cstring>

#include "controller/command_helpers.h"
#include "controller/gui_controller.h"
#include "common/time_scale.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"
#include "upnp/rmupnp.h"

namespace {

// Receives every message for the controller in one switch, casts the untyped data to what that
// message carries, and either answers on the spot or passes it to a Notify helper. The answers are
// on-screen event boxes, front-panel output, page changes and state fields that later messages
// read. Bookmark, resume and player-created messages work as a group: the first records what can
// be resumed, the second resumes or leaves a request, and the third picks that request up. Media
// information arrives repeatedly and drives the displays of the playing file.
constexpr RMuint32 kSelectVideo = 161, kSelectMusic = 162;
constexpr RMuint32 kFrontPanelTicks = 50;
constexpr RMuint32 kTvOutDefault = 260, kTvOutReplaced = 280;
constexpr RMuint32 kGenericError = 7, kRepeatOff = 8, kRepeatOn = 9, kExternalStatus = 44;
constexpr RMuint32 kMediaRepeatChapter = 2;
// Front-panel symbols.
constexpr RMuint32 kSymbolRepeat = 1, kSymbolAB = 2;
// Twenty seconds in microseconds, a nominal time that SleepNominalMicros is given after a failed
// WMV HD start.
constexpr RMuint64 kWmvHDFailureWaitMicros = 20000000;

// An event bitmap with its text, or with the bitmap alone.
struct EventBox {
  // The defaults suit a wide box with text; messages with short texts pass a narrower box further
  // right, such as x 160 and width 90.
  RMuint16 x = 10, width = 180;
  RMuint8 withText = 1;
  RMguiTimerType timer = 1;
};

constexpr EventBox kBitmapOnly{10, 180, 0, 1};

}  // namespace

// Looks the event up among the global events and shows the page it links to. An event without a
// valid link shows nothing, and the result is RM_OK either way.
RMstatus RMkelvaroGui::ShowGlobalEventPopup(const char* event) {
  if (!m_pnav) return RM_OK;
  typeCommandInfo info{0, 0, 0, nullptr};
  if (m_pnav->GetCommandInfo(m_pnav->GlobalEventsId(), event, &info) == RM_OK && info.linkValid)
    ShowMessage(info.linkId, TIMER_POPUP_HIDE, 0);
  return RM_OK;
}

namespace {

// The result of DisplayEvent is dropped and a missing navigation is accepted, so an event that
// cannot be drawn never makes Notify fail.
RMstatus ShowEvent(RMkelvaroGuiNavigation* nav, const char* event, const char* text, EventBox box = EventBox{}) {
  if (!nav) return RM_OK;
  nav->DisplayEvent(event, 1, box.timer, box.withText, text, box.x, 8, box.width, 40, 0, 20);
  return RM_OK;
}

// Two letters in bits 8-15 and 0-7, each a lower-case letter less 32.
void LanguageLetters(RMuint32 code, char* out, std::size_t size) {
  // Taking 32 from a lower-case ASCII letter gives the capital: 0x656E splits into 0x65 and 0x6E,
  // which become 0x45 and 0x4E, shown as "EN".
  std::snprintf(out, size, "%c%c", char(((code >> 8) & 0xFF) - 32), char((code & 0xFF) - 32));
}

// Data of message 601, read through a cast from void*, so field order and sizes must match what
// the sender fills in.
struct SubtitleChange {
  RMuint8 stream;
  RMuint8 languageKnown;
  RMuint32 language;
};

// Data of message 602, under the same layout rule. The channels field holds more than a count:
// Notify compares its low byte with the whole value to choose the digit after the point.
struct AudioStreamChange {
  RMuint8 stream;
  RMuint32 channels;
  RMuint8 languageKnown;
  RMuint32 language;
  RMuint8 kind;
};

}  // namespace

// NotifyMediaInfo sets this from 1 back to 0 once time data arrives for a video in PLAY; other
// values are left alone.
std::atomic<RMuint8> video_seek_spin_lock{0};

// The type behind data depends on the message, and cases that need it return RM_ERROR on null.
// Null has a meaning of its own for the stream information and changed-outputs messages. The
// switch works on the plain number because several messages are handled by number.
RMstatus RMkelvaroGui::Notify(typeKelvaroMessage message, void* data) {
  char text[64];
  switch (RMuint32(message)) {
    case KELVARO_MESSAGE_EOS:
      std::printf("----------notify() KELVARO_MESSAGE_EOS\n");
      codecLogoShown = 0;
      if (mediaSequence.repeat != 0) return CheckWMVHDRepeat();
      return RM_OK;
    case KELVARO_MESSAGE_PLAYER_STATE: {
      if (!data) return RM_ERROR;
      // The exchange stores the new state and fetches the old one in a single step, so no state
      // written by another thread in between is lost from the pair given to NotifyPlayerState.
      const RMuint32 previous = playerState.exchange(static_cast<typePlayerStateMessage*>(data)->state);
      return NotifyPlayerState(data, previous);
    }
    case KELVARO_MESSAGE_UNSUPPORTED_DISC: return ShowGlobalEventPopup("OnUnsupportedMedia");
    case KELVARO_MESSAGE_GENERIC_ERROR:
      if (m_pnav) m_pnav->p_GenericEvent(kGenericError);
      return RM_OK;
    case KELVARO_MESSAGE_INVALID_REGION: return ShowGlobalEventPopup("OnInvalidRegion");
    case KELVARO_MESSAGE_MEDIA_INFO: return NotifyMediaInfo(data);
    case 601: {
      if (!data) return RM_ERROR;
      const auto* s = static_cast<const SubtitleChange*>(data);
      // Stream 0 means no subtitles, whatever the language fields say. Otherwise a known language
      // wins over the number, and stream 3 without a language shows as "03".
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
      // Only the low byte is the count, and 0 and 1 are raised by one. The second digit is 1 only
      // if the result still equals the full field: 0 gives "1.0", 1 gives "2.0", 5 gives "5.1" and
      // 0x105 gives "5.0".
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
        // The name table has three entries, so a larger number must leave before it is used as an
        // index.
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
    case 604:
    case 606:
    case 607:
    case 608: {
      static const char* const kEvents[][2] = {{"OnRepeatRandom", "RANDOM"}, {nullptr, nullptr},
                                               {"OnRepeatDisc", "DISC"}, {"OnRepeatChapter", "CHAPTER"},
                                               {"OnRepeatTitle", "TITLE"}};
      // The message number less 604 is the row: 606 gives row 2, "DISC". Row 1 is an unused filler
      // for 605, which has its own case below; removing it would shift the rows after it.
      const auto& event = kEvents[RMuint32(message) - 604];
      ShowEvent(m_pnav, event[0], event[1], kBitmapOnly);
      FrontPanelSymbol(kSymbolRepeat, 1);
      return RM_OK;
    }
    case 605:
    case 609:
      if (m_pnav) m_pnav->p_GenericEvent(RMuint32(message) == 605 ? kRepeatOn : kRepeatOff);
      FrontPanelSymbol(kSymbolRepeat, RMuint32(message) == 605 ? 1 : 0);
      return RM_OK;
    case 610: return ShowEvent(m_pnav, "OnASet", "A-", kBitmapOnly);
    case 611:
      ShowEvent(m_pnav, "OnBSet", "A-B", kBitmapOnly);
      FrontPanelSymbol(kSymbolAB, 1);
      return RM_OK;
    case 612:
      ShowEvent(m_pnav, "OnABCleared", "OFF", kBitmapOnly);
      FrontPanelSymbol(kSymbolAB, 0);
      return RM_OK;
    case 614: return NotifyBookmarkSaved();
    case 615:
      if (!data) return RM_ERROR;
      return NotifyResume(*static_cast<const RMuint32*>(data));
    case 616: {
      // The disc forbids zooming (non-zero) or allows it again.
      if (!data) return RM_ERROR;
      const RMuint8 forbidden = *static_cast<const RMuint8*>(data);
      // Compared before the field is overwritten, so a repeated ban does not reset the zoom again.
      // Lifting the ban leaves the zoom as it is.
      const bool changed = forbidden != zoomForbidden;
      zoomForbidden = forbidden;
      if (changed && forbidden) ZoomVideo(0);
      return RM_OK;
    }
    case KELVARO_MESSAGE_STREAM_INFO:
      // Null data reports that there is no information: the old streamInfo value stays and only
      // the missing flag is raised.
      if (data) {
        streamInfo = *static_cast<const RMuint32*>(data);
      } else {
        streamInfoMissing = 1;
      }
      return RM_OK;
    case KELVARO_MESSAGE_PLAYER_CREATED: return NotifyPlayerCreated();
    case KELVARO_MESSAGE_DECODER_INITIALIZED:
      std::printf("----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
      if (mediaSequence.active && m_pnav && m_pnav->m_wmvhdMode) InitPlayingMedia(mediaSequence.current);
      prePlayWait = 0;
      return RM_OK;
    case KELVARO_MESSAGE_LIST_READ: return ClearIsoPlayList();
    case KELVARO_MESSAGE_POPUP_DISMISSED:
      // The navigation sends the dismissed popup's id.
      if (!data) return RM_ERROR;
      return PopupDismissedNotification(*static_cast<const RMuint32*>(data));
    case KELVARO_MESSAGE_OUTPUTS_CHANGED:
      // Null data or a zero byte applies the pending output change. A non-zero byte sets the
      // current TV format again, with 280 replaced by 260.
      if (!data || !*static_cast<const RMuint8*>(data)) {
        ApplyVideoOutChange();
      } else {
        SetTVOut(tvOut == kTvOutReplaced ? kTvOutDefault : tvOut);
      }
      return RM_OK;
    case KELVARO_MESSAGE_CODEC_LOGO:
      // The flag and the running front-panel timer together hold off the time display. End of
      // stream clears the flag, and an expired timer also lets the time return.
      codecLogoShown = 1;
      fipWriteScrollText("Nero Digital <tm>");
      SetTimer(TIMER_FRONTPANEL, kFrontPanelTicks);
      return RM_OK;
    case KELVARO_MESSAGE_DISPLAY_INFO: {
      // The front panel shows the time unless the codec notice is up.
      if (!data) return RM_ERROR;
      if (codecLogoShown && TimerTicks(TIMER_FRONTPANEL) != 0) return RM_OK;
      fipScrollActive = 0;
      if (HasFrontPanel()) {
        RMuint32 seconds = 0;
        // Copying the bytes works for data at any address, where reading through an RMuint32
        // pointer would need alignment.
        std::memcpy(&seconds, data, sizeof seconds);
        RMuint32 h, m, sec;
        ConvertToTime(&seconds, &h, &m, &sec);
        fipShowHMS(h, m, sec);
      }
      return RM_OK;
    }
    case KELVARO_MESSAGE_DRIVE_ERROR: {
      const char* error = m_playerMode == KELVARO_MODE_DISC ? "DISC ERROR" : "PLAY ERROR";
      ShowEvent(m_pnav, "OnGeneric", error);
      if (HasFrontPanel()) {
        fipClear();
        fipWriteScrollText(error);
      }
      return RM_OK;
    }
    case KELVARO_MESSAGE_MEDIA_SERVER_CHANGED: return NotifyServerChanged(data);
    case KELVARO_MESSAGE_MEDIA_SERVER_ITEMS:
      std::printf("----------notify() KELVARO_MESSAGE_MEDIA_SERVER_ITEMS\n");
      if (!data) return RM_ERROR;
      GetUpnpData(data);
      if (m_pnav) ShowPage(m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
      // Bit 2 is set when items have arrived; bit 1 is set when browsing starts or the servers
      // change.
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
      // Reset before the response is handled, so a code set while p_Handle_UPNP_response runs is
      // not wiped afterwards.
      p_upnp_returncode = RMUPNP_CODE_NONE;
      std::printf("----------notify() KELVARO_MESSAGE_UPNP_RESPONSE, (%d)\n", code);
      p_Handle_UPNP_response(code);
      return RM_OK;
    }
    case KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE:
      if (!data) return RM_ERROR;
      // The list page is shown only if the new items were taken over; a failure leaves the current
      // page and is not reported to the sender.
      if (kq_GetUpnpData(data) == RM_OK && m_pnav) ShowPage(m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
      return RM_OK;
    case KELVARO_MESSAGE_EXTERNAL_STATUS_SET:
      if (m_pnav) m_pnav->p_GenericEvent_Keep(kExternalStatus, 1);
      return RM_OK;
    case KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED:
      RemoveEventBitmap();
      RestoreNonTimedEvent();
      return RM_OK;
    // Messages without a case are accepted silently, so a sender cannot tell from the result that
    // nothing was done.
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
    // Forgetting the name keeps a second report of the same server from ending the browsing twice.
    mediaServerName[0] = '\0';
    if (playerState == MEDIA_PLAYER_CLOSE) {
      StopFiles(1);
      ShowServerDownMessage();
    } else {
      serverDown = 1;
    }
  }
  // Reached for added servers and for ones not being browsed too, since the server list has
  // changed in each case.
  updateFlags |= 1u;
  return RM_OK;
}

// Time data of the playing file (about once a second, on the playback
// thread).
RMstatus RMkelvaroGui::NotifyMediaInfo(void* data) {
  if (!data) return RM_ERROR;
  // Resume handling, the panel's scroll flag and the seek lock come before the mode test below, so
  // they are served in every mode.
  p_Handle_Resume();
  fipScrollActive = 0;
  if (m_mainSelectType == kSelectVideo && playerState == MEDIA_PLAYER_PLAY && video_seek_spin_lock == 1)
    video_seek_spin_lock = 0;
  const bool discMode = m_playerMode == KELVARO_MODE_DISC || m_playerMode == KELVARO_MODE_SAMBA;
  // File details are followed only in file mode, or in disc and Samba mode with an ISO9660 disc
  // type.
  if (m_playerMode != KELVARO_MODE_FILES && !(discMode && m_discType == DISC_TYPE_ISO9660)) return RM_OK;
  fileInfo = *static_cast<const typeKelvaroFileInfo*>(data);
  // The exchange consumes the request, so it is carried out once. Without a navigation the left
  // side ends the test and the request stays pending.
  if (m_pnav && tsRecordRequest.exchange(0)) m_pnav->p_set_for_ts_file();
  p_CheckPlaying();
  const bool wmvhd = m_pnav && m_pnav->m_wmvhdMode;
  if (discMode && wmvhd && mediaSequence.active && mediaSequence.repeat == kMediaRepeatChapter)
    CheckWMVHDChapterRepeat();
  // Music leaves here, so the information display below is updated for other kinds only.
  if (m_mainSelectType == kSelectMusic) {
    if (discMode) p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
    return RM_OK;
  }
  if (infoShown) {
    if (wmvhd) UpdateWMVHDInfo();
    else UpdateFileInfo(fileInfo.Load());
  }
  return RM_OK;
}

// The media information follows a fast play, a jump under way, or music.
RMstatus RMkelvaroGui::p_CheckPlaying() {
  if (m_mainSelectType == kSelectVideo) {
    const RMuint32 state = playerState;
    if (state == MEDIA_PLAYER_FAST_FORWARD || state == MEDIA_PLAYER_FAST_REWIND) return p_ShowMediaInfoPopup(state);
    if (seekKind != MEDIA_PLAYER_CLOSE && m_pnav) return m_pnav->p_ShowMediaInfoPopup(seekKind, 0, 1);
    return RM_OK;
  }
  if (m_mainSelectType == kSelectMusic && playerState == MEDIA_PLAYER_PLAY) return p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return RM_OK;
}

// The player has saved its bookmark: a resume is possible when it gave one.
RMstatus RMkelvaroGui::NotifyBookmarkSaved() {
  RMmediaPlayerIface* player = m_context->player;
  resumePossible = player && player->GetBookmark(m_bookmark, sizeof m_bookmark) == RM_OK ? 1 : 0;
  m_bookmarkDiscId = player ? player->GetDiscID() : 0;
  // A TV format put off until now is taken once; 0 means none is waiting, and the format already
  // in use is not set again.
  const RMuint32 pending = m_pendingTvOut.exchange(0);
  if (pending != 0 && pending != tvOut) SetTVOut(pending);
  return RM_OK;
}

// A resume request for a disc; without a player it waits for the player of
// that disc (message 619).
RMstatus RMkelvaroGui::NotifyResume(RMuint32 discId) {
  RMmediaPlayerIface* player = m_context->player;
  if (!player) {
    // The disc id is stored before the flag, because NotifyPlayerCreated tests the flag first and
    // then relies on the id.
    m_resumeDiscId = discId;
    m_resumeRequested = 1;
    return RM_OK;
  }
  // A request for a disc other than the bookmarked one is ignored and still answered with RM_OK.
  if (resumePossible && discId == m_bookmarkDiscId) {
    player->ResumeBookmark(m_bookmark);
    ShowEvent(m_pnav, "OnResume", "RESUME", kBitmapOnly);
  }
  return RM_OK;
}

RMstatus RMkelvaroGui::NotifyPlayerCreated() {
  // A refused region comes before everything else: the message is shown and neither WMV HD set-up
  // nor a waiting resume is started.
  if (regionRefused) {
    RMuint8 region = m_settings.dvdRegion;
    return Notify(KELVARO_MESSAGE_INVALID_REGION, &region);
  }
  if (m_playerMode != KELVARO_MODE_DISC) return RM_OK;
  if (m_discType == DISC_TYPE_ISO9660 && m_pnav && m_pnav->m_wmvhdMode) {
    if (InitializeWMVHD() != RM_OK) {
      char path[] = "gui/kelvaro.xml";
      // When WMV HD cannot start, the GUI is loaded again from the standard layout. The path is a
      // local array because ReInitialize takes a pointer to non-const bytes.
      ReInitialize(reinterpret_cast<RMuint8*>(path));
      std::printf("fixme!!!!!!!!!!!!! %s():%d\n", __func__, __LINE__);
      kv::SleepNominalMicros(kWmvHDFailureWaitMicros);
    }
    return RM_OK;
  }
  ClearIsoPlayList();
  if (m_discType == DISC_TYPE_DVD_VIDEO && m_resumeRequested) {
    // Cleared before the call, because NotifyResume sets the flag again if there is no player, and
    // clearing it afterwards would lose that request.
    m_resumeRequested = 0;
    RMuint32 disc = m_resumeDiscId;
    NotifyResume(disc);
  }
  return RM_OK;
}

void RMkelvaroGui::FrontPanelSymbol(RMuint32 symbol, RMuint8 on) {
  if (HasFrontPanel()) fipShowSymbol(symbol, on);
}
