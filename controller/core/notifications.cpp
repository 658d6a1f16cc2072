// Notify: what the players, the main loop, the navigation and the UPnP
// thread tell the controller. It takes no lock: PLAY and STOP arrive on the
// playback thread while SendKey holds upnp_mutex and waits for that thread
// in the player's Close, and the UPnP messages arrive on the UPnP thread,
// which holds upnp_mutex already. Fields other threads write are atomics.
#include <cstdio>
#include <cstring>

#include "controller/command_helpers.h"
#include "controller/front_panel_symbols.h"
#include "controller/gui_controller.h"
#include "common/time_scale.h"
#include "controller/main_selection.h"
#include "controller/messages.h"
#include "controller/video_outputs.h"
#include "gui/gui_navigation.h"
#include "player/media_player_iface.h"
#include "upnp/rmupnp.h"

namespace {

// Looks a message up in one table and runs the handler of its row on the caller's thread. Short
// handlers are static functions that show an event, drive the front panel or set a flag; longer
// ones are controller methods at the end. The data pointer is untyped, so sender and handler must
// agree on what lies behind it. Resume state passes between messages: the saved bookmark leaves
// its bytes and disc id, and a resume request uses them, or is parked until the player has been
// created.
constexpr RMuint32 kFrontPanelTicks = 50;
constexpr RMuint32 kTvOutDefault = kTvOutNtsc, kTvOutReplaced = kHdmiAutomatic;
constexpr RMuint32 kExternalStatus = 44;
// The audio stream kinds that are a commentary.
constexpr RMuint8 kAudioCommentary = 3, kAudioCommentaryAlt = 4;
// updateFlags: the device list changed, the server's items arrived.
constexpr RMuint32 kUpdateServers = 1u, kUpdateItems = 2u;
constexpr RMuint64 kWmvHDFailureWaitMicros = 20000000;

// An event bitmap with its text, or with the bitmap alone.
struct EventBox {
  // A box varies in these four values; ShowEvent supplies the other numbers of the DisplayEvent
  // call itself.
  RMuint16 x = 10, width = 180;
  RMuint8 withText = 1;
  RMguiTimerType timer = TIMER_EVENT;
};

// The values stand in member order: x, width, withText, timer. Rows with this box still carry a
// text, which DisplayEvent receives together with withText 0.
constexpr EventBox kBitmapOnly{10, 180, 0, 1};
constexpr EventBox kNarrowBox{160, 90, 1, 1};

}  // namespace

RMstatus RMkelvaroGui::ShowGlobalEventPopup(const char* event) {
  if (!m_pnav) return RM_OK;
  typeCommandInfo info{0, 0, 0, nullptr};
  // The popup is the one linked to the event's command in the description. Without such a command
  // or a valid link nothing is shown, and the answer is still RM_OK.
  if (m_pnav->GetCommandInfo(m_pnav->GlobalEventsId(), event, &info) == RM_OK && info.linkValid)
    ShowMessage(info.linkId, TIMER_POPUP_HIDE, 0);
  return RM_OK;
}

namespace {

// A missing navigation counts as success, and the result of DisplayEvent is dropped: a handler
// does not fail because its event could not be shown.
RMstatus ShowEvent(RMkelvaroGuiNavigation* nav, const char* event, const char* text, EventBox box = EventBox{}) {
  if (!nav) return RM_OK;
  nav->DisplayEvent(event, 1, box.timer, box.withText, text, box.x, 8, box.width, 40, 0, 20);
  return RM_OK;
}

// Two letters in bits 8-15 and 0-7, each a lower-case letter less 32.
void LanguageLetters(RMuint32 code, char* out, std::size_t size) {
  // For example 0x656E holds 'e' (101) and 'n' (110); less 32 they are 69 and 78, which prints
  // "EN". Bits above 15 are ignored.
  std::snprintf(out, size, "%c%c", char(((code >> 8) & 0xFF) - 32), char((code & 0xFF) - 32));
}

// The message data is cast to this struct, so the order and width of the members are a contract
// with the sender. Stream 0 means that subtitles are off.
struct SubtitleRecord {
  RMuint8 stream;
  RMuint8 languageKnown;
  RMuint32 language;
};

// Read by a cast like SubtitleRecord, so members must not be reordered or resized on one side
// alone.
struct AudioStreamRecord {
  RMuint8 stream;
  RMuint32 channels;
  RMuint8 languageKnown;
  RMuint32 language;
  RMuint8 kind;
};

}  // namespace

namespace {

// Marks a table row that switches no symbol; TextEvent then ignores symbolOn too.
constexpr RMuint32 kNoSymbol = 0;

// Messages that show an event with a fixed text; some switch a front-panel
// symbol too.
struct TextEventRow {
  typeKelvaroMessage message;
  const char* event;
  const char* text;
  EventBox box;
  RMuint32 symbol;
  RMuint8 symbolOn;
};

// A row here takes effect just when kNotifyTable sends the same message to TextEvent, so a new
// fixed text needs an entry in both tables.
const TextEventRow kTextEvents[] = {
    {KELVARO_MESSAGE_REPEAT_RANDOM, "OnRepeatRandom", "RANDOM", kBitmapOnly, kSymbolRepeat, 1},
    {KELVARO_MESSAGE_REPEAT_DISC, "OnRepeatDisc", "DISC", kBitmapOnly, kSymbolRepeat, 1},
    {KELVARO_MESSAGE_REPEAT_CHAPTER, "OnRepeatChapter", "CHAPTER", kBitmapOnly, kSymbolRepeat, 1},
    {KELVARO_MESSAGE_REPEAT_TITLE, "OnRepeatTitle", "TITLE", kBitmapOnly, kSymbolRepeat, 1},
    {KELVARO_MESSAGE_A_SET, "OnASet", "A-", kBitmapOnly, kNoSymbol, 0},
    {KELVARO_MESSAGE_AB_SET, "OnBSet", "A-B", kBitmapOnly, kSymbolAB, 1},
    {KELVARO_MESSAGE_AB_CLEARED, "OnABCleared", "OFF", kBitmapOnly, kSymbolAB, 0},
    {KELVARO_MESSAGE_DRIVE_REGION, "OnGeneric", "DRIVE REGN", EventBox{}, kNoSymbol, 0},
    {KELVARO_MESSAGE_DRIVE_BLANK, "OnGeneric", "BLANK", EventBox{}, kNoSymbol, 0},
    {KELVARO_MESSAGE_DRIVE_UNKNOWN, "OnGeneric", "UNKNOWN", EventBox{}, kNoSymbol, 0},
    {KELVARO_MESSAGE_DRIVE_RESET, "OnGeneric", "ERR RESET", EventBox{}, kNoSymbol, 0},
};

}  // namespace

// The handlers of the messages, with the controller's members at hand.
struct NotifyHandlers {
  using G = RMkelvaroGui;
  using M = typeKelvaroMessage;

  static RMstatus EndOfStream(G& g, M, void*) {
    std::printf("----------notify() KELVARO_MESSAGE_EOS\n");
    // Ends the codec notice's hold on the front panel, so the play time of what follows is not
    // held back by it.
    g.codecLogoShown = 0;
    if (g.mediaSequence.repeat != 0) return g.CheckWMVHDRepeat();
    return RM_OK;
  }
  static RMstatus PlayerState(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    // The exchange stores the new state and fetches the old one in a single step, so no change
    // from another thread falls between them. NotifyStatePlay needs the old state to tell a start
    // after CLOSE or STOP from other ways into PLAY.
    const RMuint32 previous = g.playerState.exchange(static_cast<typePlayerStateMessage*>(data)->state);
    return g.NotifyPlayerState(data, previous);
  }
  static RMstatus UnsupportedDisc(G& g, M, void*) { return g.ShowGlobalEventPopup("OnUnsupportedMedia"); }
  static RMstatus InvalidRegion(G& g, M, void*) { return g.ShowGlobalEventPopup("OnInvalidRegion"); }
  static RMstatus GenericError(G& g, M, void*) {
    if (g.m_pnav) g.m_pnav->p_GenericEvent(kMessageNotNow);
    return RM_OK;
  }
  static RMstatus MediaInfo(G& g, M, void* data) { return g.NotifyMediaInfo(data); }

  static RMstatus SubtitleChange(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    const auto* s = static_cast<const SubtitleRecord*>(data);
    char text[8];
    // Stream 0 is tested first, so "OFF" wins even when a language is given. Without a known
    // language the number is shown in two digits: stream 3 gives "03".
    if (s->stream == 0) {
      std::snprintf(text, sizeof text, "OFF");
    } else if (s->languageKnown) {
      LanguageLetters(s->language, text, sizeof text);
    } else {
      std::snprintf(text, sizeof text, "%02d", int(s->stream));
    }
    return ShowEvent(g.m_pnav, "OnSubtitleChange", text, kNarrowBox);
  }
  static RMstatus SubtitleStream(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    // Here the data is a bare 32-bit stream number with no language, and stream 3 shows as "3".
    const RMuint32 stream = *static_cast<const RMuint32*>(data);
    char text[16];
    if (stream == 0) {
      std::snprintf(text, sizeof text, "OFF");
    } else {
      std::snprintf(text, sizeof text, "%ld", long(stream));
    }
    return ShowEvent(g.m_pnav, "OnSubtitleChange", text, kNarrowBox);
  }
  static RMstatus AudioChange(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    const auto* a = static_cast<const AudioStreamRecord*>(data);
    // Just the low byte is the count, and 0 and 1 are raised to 1 and 2.
    RMuint32 channels = a->channels & 0xFF;
    if (channels < 2) ++channels;
    const bool commentary = a->kind == kAudioCommentary || a->kind == kAudioCommentaryAlt;
    char lead[8];
    if (a->languageKnown) {
      LanguageLetters(a->language, lead, sizeof lead);
    } else {
      std::snprintf(lead, sizeof lead, "%02d", int(a->stream));
    }
    char text[64];
    // The digit after the dot is 1 when the count above still equals the full value sent. So 5
    // prints as 5.1, while 0 and 1, having been raised, print as 1.0 and 2.0. A commentary with a
    // known language reads like "EN 5.1 Com.".
    std::snprintf(text, sizeof text, "%s %d.%d %s", lead, int(channels), channels == a->channels ? 1 : 0,
                  commentary ? "Com." : "");
    return ShowEvent(g.m_pnav, "OnAudioChange", text, EventBox{120, 150, 1, 1});
  }
  static RMstatus AudioStream(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    const RMuint32 stream = *static_cast<const RMuint32*>(data);
    static const char* const kChannels[] = {"STEREO", "LEFT", "RIGHT"};
    char text[16];
    if (g.m_playerMode == KELVARO_MODE_DISC && (g.m_discType == DISC_TYPE_VCD || g.m_discType == DISC_TYPE_SVCD)) {
      // On these discs the number is an index into kChannels: 0 STEREO, 1 LEFT, 2 RIGHT. From 3 on
      // nothing is shown, which also keeps the index inside the array.
      if (stream >= sizeof kChannels / sizeof kChannels[0]) return RM_OK;
      std::snprintf(text, sizeof text, "%s", kChannels[stream]);
    } else if (g.m_playerMode == KELVARO_MODE_DISC || g.m_playerMode == KELVARO_MODE_FILES) {
      std::snprintf(text, sizeof text, "%ld", long(stream));
    } else {
      return RM_OK;
    }
    return ShowEvent(g.m_pnav, "OnAudioChange", text, EventBox{120, 130, 1, 1});
  }
  static RMstatus AngleChange(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    char text[8];
    std::snprintf(text, sizeof text, "%d", int(*static_cast<const RMuint8*>(data)));
    return ShowEvent(g.m_pnav, "OnAngleChange", text, kNarrowBox);
  }

  // An event with a fixed text, and the front-panel symbol it switches.
  static RMstatus TextEvent(G& g, M message, void*) {
    // The loop does not stop at a match: a message given two rows would show both events, in table
    // order.
    for (const TextEventRow& row : kTextEvents) {
      if (row.message != message) continue;
      ShowEvent(g.m_pnav, row.event, row.text, row.box);
      if (row.symbol != kNoSymbol) g.FrontPanelSymbol(row.symbol, row.symbolOn);
    }
    return RM_OK;
  }
  static RMstatus RepeatOnOff(G& g, M message, void*) {
    // Both messages share this handler, and any message other than REPEAT_ON routed here would
    // count as off.
    const bool on = message == KELVARO_MESSAGE_REPEAT_ON;
    if (g.m_pnav) g.m_pnav->p_GenericEvent(on ? kMessageRepeatTrack : kMessageRepeatOff);
    g.FrontPanelSymbol(kSymbolRepeat, on ? 1 : 0);
    return RM_OK;
  }

  static RMstatus BookmarkSaved(G& g, M, void*) { return g.NotifyBookmarkSaved(); }
  static RMstatus Resume(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    return g.NotifyResume(*static_cast<const RMuint32*>(data));
  }
  // The disc forbids zooming (non-zero) or allows it again.
  static RMstatus ZoomAllowed(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    const RMuint8 forbidden = *static_cast<const RMuint8*>(data);
    // Compared before the new value is stored, so a repeated message does not reset the zoom
    // again. Going from allowed to forbidden resets it; going back leaves the zoom as it is.
    const bool changed = forbidden != g.zoomForbidden;
    g.zoomForbidden = forbidden;
    if (changed && forbidden) g.ZoomVideo(0);
    return RM_OK;
  }
  static RMstatus StreamInfo(G& g, M, void* data) {
    // Null is a message of its own here and not an error: it marks the information as missing and
    // leaves the old streamInfo in place.
    if (data) {
      g.streamInfo = *static_cast<const RMuint32*>(data);
    } else {
      g.streamInfoMissing = 1;
    }
    return RM_OK;
  }
  static RMstatus PlayerCreated(G& g, M, void*) { return g.NotifyPlayerCreated(); }
  static RMstatus DecoderInitialized(G& g, M, void*) {
    // The keys wait no longer once the line is out.
    g.prePlayWait = 0;
    std::printf("----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
    // InitPlayingMedia is called for the current item of an active media sequence, and just in the
    // navigation's m_wmvhdMode.
    if (g.mediaSequence.active && g.m_pnav && g.m_pnav->m_wmvhdMode) g.InitPlayingMedia(g.mediaSequence.current);
    return RM_OK;
  }
  static RMstatus ListRead(G& g, M, void*) { return g.ClearIsoPlayList(); }
  // The navigation sends the dismissed popup's id.
  static RMstatus PopupDismissed(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    return g.PopupDismissedNotification(*static_cast<const RMuint32*>(data));
  }
  static RMstatus OutputsChanged(G& g, M, void* data) {
    // Null and a zero byte take the same way. A non-zero byte sets the current output again, with
    // kTvOutDefault standing in for kTvOutReplaced.
    if (!data || !*static_cast<const RMuint8*>(data)) {
      g.ApplyVideoOutChange();
    } else {
      g.SetTVOut(g.tvOut == kTvOutReplaced ? kTvOutDefault : g.tvOut);
    }
    return RM_OK;
  }

  // Front panel: the codec notice holds the panel until its timer runs out,
  // then the play time shows.
  static RMstatus CodecLogo(G& g, M, void*) {
    // This flag stays set after the timer has run out, up to the end of the stream. DisplayInfo
    // therefore tests both: the flag tells whose notice it is, the timer how long it holds.
    g.codecLogoShown = 1;
    g.fipWriteScrollText("Nero Digital <tm>");
    g.SetTimer(TIMER_FRONTPANEL, kFrontPanelTicks);
    return RM_OK;
  }
  static RMstatus DisplayInfo(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    if (g.codecLogoShown && g.TimerTicks(TIMER_FRONTPANEL) != 0) return RM_OK;
    g.fipScrollActive = 0;
    if (g.HasFrontPanel()) {
      RMuint32 seconds = 0;
      // Copying the bytes works for any alignment of the data, and ConvertToTime gets a local
      // value instead of the sender's.
      std::memcpy(&seconds, data, sizeof seconds);
      RMuint32 h, m, sec;
      ConvertToTime(&seconds, &h, &m, &sec);
      g.fipShowHMS(h, m, sec);
    }
    return RM_OK;
  }

  static RMstatus DriveError(G& g, M, void*) {
    const char* error = g.m_playerMode == KELVARO_MODE_DISC ? "DISC ERROR" : "PLAY ERROR";
    ShowEvent(g.m_pnav, "OnGeneric", error);
    if (g.HasFrontPanel()) {
      g.fipClear();
      g.fipWriteScrollText(error);
    }
    return RM_OK;
  }
  // The media server (the UPnP thread, under upnp_mutex).
  static RMstatus ServerChanged(G& g, M, void* data) { return g.NotifyServerChanged(data); }
  static RMstatus ServerItems(G& g, M, void* data) {
    std::printf("----------notify() KELVARO_MESSAGE_MEDIA_SERVER_ITEMS\n");
    if (!data) return RM_ERROR;
    // The items are taken over before the page is shown, so the page can draw the new ones. The
    // result is not checked: the page is shown either way.
    g.GetUpnpData(data);
    if (g.m_pnav) g.ShowPage(g.m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
    // The bits are or-ed in, so a server change that is still waiting to be seen is kept.
    g.updateFlags |= kUpdateItems;
    return RM_OK;
  }
  static RMstatus BrowsingStarted(G& g, M, void*) {
    std::printf("KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED\n");
    g.updateFlags |= kUpdateServers;
    return RM_OK;
  }
  static RMstatus UpnpResponse(G& g, M, void*) {
    const int code = p_upnp_returncode;
    // Reset before the code is handled, so a new code stored while p_Handle_UPNP_response runs is
    // not wiped out afterwards.
    p_upnp_returncode = RMUPNP_CODE_NONE;
    std::printf("----------notify() KELVARO_MESSAGE_UPNP_RESPONSE, (%d)\n", code);
    g.p_Handle_UPNP_response(code);
    return RM_OK;
  }
  static RMstatus ServerItemsPage(G& g, M, void* data) {
    if (!data) return RM_ERROR;
    // Unlike ServerItems, this shows the page just when the data was taken over, and it leaves
    // updateFlags alone.
    if (g.kq_GetUpnpData(data) == RM_OK && g.m_pnav) g.ShowPage(g.m_pnav->FixedPage(FIXED_DLNA_FILE_LIST_PAGE));
    return RM_OK;
  }

  static RMstatus PlayerClosed(G& g, M, void*) {
    // From here on a resume request finds no usable bookmark, until the next BOOKMARK_SAVED sets
    // the flag again.
    g.resumePossible = 0;
    return RM_OK;
  }
  static RMstatus ExternalStatusSet(G& g, M, void*) {
    if (g.m_pnav) g.m_pnav->p_GenericEvent_Keep(kExternalStatus, 1);
    return RM_OK;
  }
  static RMstatus ExternalStatusCleared(G& g, M, void*) {
    // Removal comes first, so that it cannot take away the event RestoreNonTimedEvent brings back.
    g.RemoveEventBitmap();
    g.RestoreNonTimedEvent();
    return RM_OK;
  }
};

namespace {

using H = NotifyHandlers;
using NotifyHandler = RMstatus (*)(RMkelvaroGui& gui, typeKelvaroMessage message, void* data);

// Notify takes the first row that matches, so a message belongs in the table once; the order of
// the rows does not matter otherwise.
struct NotifyRow {
  typeKelvaroMessage message;
  NotifyHandler handler;
};

// Messages without a row answer RM_OK and change nothing.
const NotifyRow kNotifyTable[] = {
    {KELVARO_MESSAGE_EOS, H::EndOfStream},
    {KELVARO_MESSAGE_PLAYER_STATE, H::PlayerState},
    {KELVARO_MESSAGE_UNSUPPORTED_DISC, H::UnsupportedDisc},
    {KELVARO_MESSAGE_GENERIC_ERROR, H::GenericError},
    {KELVARO_MESSAGE_INVALID_REGION, H::InvalidRegion},
    {KELVARO_MESSAGE_MEDIA_INFO, H::MediaInfo},
    {KELVARO_MESSAGE_SUBTITLE_CHANGE, H::SubtitleChange},
    {KELVARO_MESSAGE_AUDIO_CHANGE, H::AudioChange},
    {KELVARO_MESSAGE_ANGLE_CHANGE, H::AngleChange},
    {KELVARO_MESSAGE_REPEAT_RANDOM, H::TextEvent},
    {KELVARO_MESSAGE_REPEAT_ON, H::RepeatOnOff},
    {KELVARO_MESSAGE_REPEAT_DISC, H::TextEvent},
    {KELVARO_MESSAGE_REPEAT_CHAPTER, H::TextEvent},
    {KELVARO_MESSAGE_REPEAT_TITLE, H::TextEvent},
    {KELVARO_MESSAGE_REPEAT_OFF, H::RepeatOnOff},
    {KELVARO_MESSAGE_A_SET, H::TextEvent},
    {KELVARO_MESSAGE_AB_SET, H::TextEvent},
    {KELVARO_MESSAGE_AB_CLEARED, H::TextEvent},
    {KELVARO_MESSAGE_BOOKMARK_SAVED, H::BookmarkSaved},
    {KELVARO_MESSAGE_RESUME, H::Resume},
    {KELVARO_MESSAGE_ZOOM_ALLOWED, H::ZoomAllowed},
    {KELVARO_MESSAGE_STREAM_INFO, H::StreamInfo},
    {KELVARO_MESSAGE_PLAYER_CREATED, H::PlayerCreated},
    {KELVARO_MESSAGE_AUDIO_STREAM, H::AudioStream},
    {KELVARO_MESSAGE_DECODER_INITIALIZED, H::DecoderInitialized},
    {KELVARO_MESSAGE_LIST_READ, H::ListRead},
    {KELVARO_MESSAGE_POPUP_DISMISSED, H::PopupDismissed},
    {KELVARO_MESSAGE_OUTPUTS_CHANGED, H::OutputsChanged},
    {KELVARO_MESSAGE_CODEC_LOGO, H::CodecLogo},
    {KELVARO_MESSAGE_DISPLAY_INFO, H::DisplayInfo},
    {KELVARO_MESSAGE_SUBTITLE_STREAM, H::SubtitleStream},
    {KELVARO_MESSAGE_DRIVE_ERROR, H::DriveError},
    {KELVARO_MESSAGE_MEDIA_SERVER_CHANGED, H::ServerChanged},
    {KELVARO_MESSAGE_MEDIA_SERVER_ITEMS, H::ServerItems},
    {KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED, H::BrowsingStarted},
    {KELVARO_MESSAGE_DRIVE_REGION, H::TextEvent},
    {KELVARO_MESSAGE_DRIVE_BLANK, H::TextEvent},
    {KELVARO_MESSAGE_DRIVE_UNKNOWN, H::TextEvent},
    {KELVARO_MESSAGE_DRIVE_RESET, H::TextEvent},
    {KELVARO_MESSAGE_PLAYER_CLOSED, H::PlayerClosed},
    {KELVARO_MESSAGE_UPNP_RESPONSE, H::UpnpResponse},
    {KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE, H::ServerItemsPage},
    {KELVARO_MESSAGE_EXTERNAL_STATUS_SET, H::ExternalStatusSet},
    {KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED, H::ExternalStatusCleared},
};

}  // namespace

// Nothing waits on this flag in this code. NotifyMediaInfo puts a 1 back to 0 once time data of a
// playing video arrives, and the STOP state clears it too.
std::atomic<RMuint8> video_seek_spin_lock{0};

RMstatus RMkelvaroGui::Notify(typeKelvaroMessage message, void* data) {
  for (const NotifyRow& row : kNotifyTable) {
    if (row.message == message) return row.handler(*this, message, data);
  }
  return RM_OK;
}

// A server that vanished while being browsed ends the browsing at once when
// nothing plays, else at the next CLOSE. A null name matches nothing.
RMstatus RMkelvaroGui::NotifyServerChanged(void* data) {
  if (!data) return RM_ERROR;
  const auto* change = static_cast<const typeRMupnpServerChange*>(data);
  if (m_playerMode == KELVARO_MODE_FILES && !change->added && change->name &&
      std::strcmp(change->name, mediaServerName) == 0) {
    // With the name gone, a second notice about the same server no longer matches and cannot stop
    // the files again.
    mediaServerName[0] = '\0';
    if (playerState == MEDIA_PLAYER_CLOSE) {
      StopFiles(1);
      ShowServerDownMessage();
    } else {
      // NotifyStateClose reads this when a play list is active: it then stops the files and shows
      // the message instead of going on to the next file.
      serverDown = 1;
    }
  }
  // Set for added and for other servers as well, since the device list changed in any case.
  updateFlags |= kUpdateServers;
  return RM_OK;
}

// Time data of the playing file (about once a second, on the playback
// thread).
RMstatus RMkelvaroGui::NotifyMediaInfo(void* data) {
  if (!data) return RM_ERROR;
  p_Handle_Resume();
  fipScrollActive = 0;
  if (m_mainSelectType == kSelectVideo && playerState == MEDIA_PLAYER_PLAY && video_seek_spin_lock == 1)
    video_seek_spin_lock = 0;
  const bool discMode = m_playerMode == KELVARO_MODE_DISC || m_playerMode == KELVARO_MODE_SAMBA;
  // Past this line the data is read as typeKelvaroFileInfo. File mode and ISO9660 discs get there;
  // the others return with the data unread.
  if (m_playerMode != KELVARO_MODE_FILES && !(discMode && m_discType == DISC_TYPE_ISO9660)) return RM_OK;
  fileInfo = *static_cast<const typeKelvaroFileInfo*>(data);
  // The exchange takes the request once. The navigation is tested first, so without one the
  // request stays set for a later call.
  if (m_pnav && tsRecordRequest.exchange(0)) m_pnav->p_set_for_ts_file();
  p_CheckPlaying();
  const bool wmvhd = m_pnav && m_pnav->m_wmvhdMode;
  if (discMode && wmvhd && mediaSequence.active && mediaSequence.repeat == kMediaRepeatChapter)
    CheckWMVHDChapterRepeat();
  // Music returns here, so the information page below is refreshed for the other kinds alone.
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
    // Read once, because the playback thread may change it: both comparisons and the popup then
    // use the same state.
    const RMuint32 state = playerState;
    if (state == MEDIA_PLAYER_FAST_FORWARD || state == MEDIA_PLAYER_FAST_REWIND) return p_ShowMediaInfoPopup(state);
    // MEDIA_PLAYER_CLOSE in seekKind stands for no jump under way.
    if (seekKind != MEDIA_PLAYER_CLOSE && m_pnav) return m_pnav->p_ShowMediaInfoPopup(seekKind, 0, 1);
    return RM_OK;
  }
  if (m_mainSelectType == kSelectMusic && playerState == MEDIA_PLAYER_PLAY) return p_ShowMediaInfoPopup(MEDIA_PLAYER_PLAY);
  return RM_OK;
}

// The player has saved its bookmark: a resume is possible when it gave one.
RMstatus RMkelvaroGui::NotifyBookmarkSaved() {
  RMmediaPlayerIface* player = m_context->player;
  // Without a player, or when it gives no bookmark, the flag becomes 0 and NotifyResume will not
  // use the bytes in m_bookmark.
  resumePossible = player && player->GetBookmark(m_bookmark, sizeof m_bookmark) == RM_OK ? 1 : 0;
  m_bookmarkDiscId = player ? player->GetDiscID() : 0;
  // An output change that was put off is applied now, after the bookmark has been fetched. The
  // exchange takes it once; 0 means none, and a value equal to the current output is dropped.
  const RMuint32 pending = m_pendingTvOut.exchange(0);
  if (pending != 0 && pending != tvOut) SetTVOut(pending);
  return RM_OK;
}

// A resume request for a disc; without a player it waits for the player of
// that disc (message 619).
RMstatus RMkelvaroGui::NotifyResume(RMuint32 discId) {
  RMmediaPlayerIface* player = m_context->player;
  if (!player) {
    m_resumeDiscId = discId;
    m_resumeRequested = 1;
    return RM_OK;
  }
  // The bookmark must belong to the requested disc: with one saved for disc 7, a request for disc
  // 9 does nothing and still answers RM_OK.
  if (resumePossible && discId == m_bookmarkDiscId) {
    player->ResumeBookmark(m_bookmark);
    ShowEvent(m_pnav, "OnResume", "RESUME", kBitmapOnly);
  }
  return RM_OK;
}

RMstatus RMkelvaroGui::NotifyPlayerCreated() {
  // A refused region ends the handling here: the message goes through the table again, and neither
  // the list nor a parked resume is touched. The address of the local is good for that call, which
  // returns before the local goes.
  if (regionRefused) {
    RMuint8 region = m_settings.dvdRegion;
    return Notify(KELVARO_MESSAGE_INVALID_REGION, &region);
  }
  if (m_playerMode != KELVARO_MODE_DISC) return RM_OK;
  if (m_discType == DISC_TYPE_ISO9660 && m_pnav && m_pnav->m_wmvhdMode) {
    if (InitializeWMVHD() != RM_OK) {
      // A writable array, since ReInitialize takes a pointer to non-const bytes.
      char path[] = "gui/kelvaro.xml";
      ReInitialize(reinterpret_cast<RMuint8*>(path));
      std::printf("fixme!!!!!!!!!!!!! %s():%d\n", __func__, __LINE__);
      kv::SleepNominalMicros(kWmvHDFailureWaitMicros);
    }
    return RM_OK;
  }
  ClearIsoPlayList();
  if (m_discType == DISC_TYPE_DVD_VIDEO && m_resumeRequested) {
    // Cleared before the call, because NotifyResume sets it again when it finds no player.
    // Clearing it afterwards would lose that parked request.
    m_resumeRequested = 0;
    RMuint32 disc = m_resumeDiscId;
    NotifyResume(disc);
  }
  return RM_OK;
}

// Holds the test for a front panel, so the handlers can switch symbols without asking first.
void RMkelvaroGui::FrontPanelSymbol(RMuint32 symbol, RMuint8 on) {
  if (HasFrontPanel()) fipShowSymbol(symbol, on);
}
