// The application's one shared record and the small types that travel
// between the main loop, the controller, the players and the decoder.
#pragma once

#include <atomic>

#include "base/remote_keys.h"
#include "rmdef.h"
#include "rmremote.h"

class RMmediaPlayerIface;
class RMdecoderIface;
class RMkelvaroGui;
class RMplayerHost;

// Player state.
enum typeMediaPlayerSate : RMuint32 {
  MEDIA_PLAYER_CLOSE = 548,
  MEDIA_PLAYER_PLAY = 549,
  MEDIA_PLAYER_STOP = 550,
  MEDIA_PLAYER_PAUSE = 551,
  MEDIA_PLAYER_STEP = 552,
  MEDIA_PLAYER_FAST_FORWARD = 553,
  MEDIA_PLAYER_FAST_REWIND = 554,
  MEDIA_PLAYER_SLOW_FORWARD = 555,
};

// Player kind, fixed at construction.
enum typeMediaPlayer : RMuint32 {
  MEDIA_PLAYER_FILE = 555,
  MEDIA_PLAYER_VCD = 556,
  MEDIA_PLAYER_CDDA = 557,
  MEDIA_PLAYER_DVD_AUDIO = 558,
  MEDIA_PLAYER_DVD_VIDEO = 559,
};

// Disc or media kind.
enum RMdiscType : RMuint32 {
  DISC_TYPE_DVD_VIDEO = 587,
  DISC_TYPE_DVD_AUDIO = 588,
  DISC_TYPE_VCD = 589,
  DISC_TYPE_SVCD = 590,
  DISC_TYPE_CDDA = 591,
  DISC_TYPE_ISO9660 = 592,
  DISC_TYPE_UNKNOWN = 593,
  DISC_TYPE_NO_DISC = 594,
  DISC_TYPE_RESERVED = 595,
  DISC_TYPE_DVD_VR = 596,
};

// Player mode of the controller.
enum typeKelvaroMode : RMuint32 {
  KELVARO_MODE_MAIN = 300,
  KELVARO_MODE_DISC = 301,
  KELVARO_MODE_FILES = 307,
  KELVARO_MODE_SAMBA = 308,
  KELVARO_MODE_YOUTUBE = 309,
};

// Messages into RMkelvaroGui::Notify.
enum typeKelvaroMessage : RMuint32 {
  KELVARO_MESSAGE_EOS = 584,
  KELVARO_MESSAGE_PLAYER_STATE = 589,
  KELVARO_MESSAGE_UNSUPPORTED_DISC = 597,
  KELVARO_MESSAGE_GENERIC_ERROR = 598,
  KELVARO_MESSAGE_INVALID_REGION = 599,
  KELVARO_MESSAGE_MEDIA_INFO = 600,
  KELVARO_MESSAGE_SUBTITLE_CHANGE = 601,  // stream, language known, language
  KELVARO_MESSAGE_AUDIO_CHANGE = 602,  // stream, channels, language, kind
  KELVARO_MESSAGE_ANGLE_CHANGE = 603,
  KELVARO_MESSAGE_REPEAT_RANDOM = 604,
  KELVARO_MESSAGE_REPEAT_ON = 605,
  KELVARO_MESSAGE_REPEAT_DISC = 606,
  KELVARO_MESSAGE_REPEAT_CHAPTER = 607,
  KELVARO_MESSAGE_REPEAT_TITLE = 608,
  KELVARO_MESSAGE_REPEAT_OFF = 609,
  KELVARO_MESSAGE_A_SET = 610,
  KELVARO_MESSAGE_AB_SET = 611,
  KELVARO_MESSAGE_AB_CLEARED = 612,
  KELVARO_MESSAGE_TOTAL_TIME = 613,     // also a player query: total play time
  KELVARO_MESSAGE_BOOKMARK_SAVED = 614,
  KELVARO_MESSAGE_RESUME = 615,  // the disc id to resume
  KELVARO_MESSAGE_ZOOM_ALLOWED = 616,  // non-zero: the disc forbids zooming
  KELVARO_MESSAGE_STREAM_INFO = 617,
  KELVARO_MESSAGE_PLAYER_CREATED = 619,
  KELVARO_MESSAGE_AUDIO_STREAM = 620,  // the stream number alone
  KELVARO_MESSAGE_SEEK_POSITION = 622,  // player query: ASF seek position
  KELVARO_MESSAGE_DECODER_INITIALIZED = 623,
  KELVARO_MESSAGE_LIST_READ = 624,
  KELVARO_MESSAGE_POPUP_DISMISSED = 625,
  KELVARO_MESSAGE_OUTPUTS_CHANGED = 626,
  KELVARO_MESSAGE_STREAM_COUNT = 627,   // player query: the stream information's count
  KELVARO_MESSAGE_CODEC_LOGO = 628,
  KELVARO_MESSAGE_DISPLAY_INFO = 629,
  KELVARO_MESSAGE_SUBTITLE_STREAM = 630,  // the stream number alone
  KELVARO_MESSAGE_DRIVE_ERROR = 631,
  KELVARO_MESSAGE_MEDIA_SERVER_CHANGED = 632,
  KELVARO_MESSAGE_MEDIA_SERVER_ITEMS = 633,
  KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED = 634,
  KELVARO_MESSAGE_DRIVE_REGION = 635,
  KELVARO_MESSAGE_DRIVE_BLANK = 636,
  KELVARO_MESSAGE_DRIVE_UNKNOWN = 637,
  KELVARO_MESSAGE_DRIVE_RESET = 638,
  KELVARO_MESSAGE_PLAYER_CLOSED = 640,
  KELVARO_MESSAGE_UPNP_RESPONSE = 641,
  KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE = 642,
  KELVARO_MESSAGE_EXTERNAL_STATUS_SET = 643,
  KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED = 644,
};

struct typeKelvaroContext {
  RMuint8 mediaChecked;
  RMuint32 discState;
  RMdiscType discType;
  RMuint8 standbyRequest;
  RMuint8 stopRequest;
  RMuint8 powerOffRequest;
  RMint32 pendingKey;
  RMmediaPlayerIface* player;
  RMdecoderIface* decoder;
  RMkelvaroGui* gui;
  char* mediaDevice;
  RMremote* remote;
  // Also stored from the playback thread.
  std::atomic<RMuint32> waitTimeout;
  RMint32 frontPanel;
  RMuint32 boardNumber;
  // Set by the controller, also on the UPnP thread: the mode is stored
  // first, then the flag; the main loop reads the flag, then the mode.
  std::atomic<RMuint8> modeChanged;
  std::atomic<typeKelvaroMode> playerMode;
  // The controller as the players see it: the same object as `gui`, set and
  // cleared by the controller itself.
  RMplayerHost* playerHost;
};
static_assert(std::atomic<RMuint32>::is_always_lock_free, "single aligned store");
static_assert(std::atomic<typeKelvaroMode>::is_always_lock_free, "single aligned store");
static_assert(std::atomic<RMuint8>::is_always_lock_free, "single aligned store");

extern typeKelvaroContext context;

// The context's values before the command line is read.
void InitContext(typeKelvaroContext* ctx);

// "CLOSE", "PLAY", ... or "INVALID_STATE".
const char* MediaPlayerStateName(RMuint32 state);
