// The application's one shared record and the small types that travel
// between the main loop, the controller, the players and the decoder.
#pragma once

#include <atomic>

#include "rmdef.h"
#include "rmremote.h"

class RMmediaPlayerIface;
class RMdecoderIface;
class RMkelvaroGui;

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
  KELVARO_MESSAGE_STREAM_INFO = 617,
  KELVARO_MESSAGE_PLAYER_CREATED = 619,
  KELVARO_MESSAGE_DECODER_INITIALIZED = 623,
  KELVARO_MESSAGE_LIST_READ = 624,
  KELVARO_MESSAGE_POPUP_DISMISSED = 625,
  KELVARO_MESSAGE_OUTPUTS_CHANGED = 626,
  KELVARO_MESSAGE_CODEC_LOGO = 628,
  KELVARO_MESSAGE_DISPLAY_INFO = 629,
  KELVARO_MESSAGE_DRIVE_ERROR = 631,
  KELVARO_MESSAGE_MEDIA_SERVER_CHANGED = 632,
  KELVARO_MESSAGE_MEDIA_SERVER_ITEMS = 633,
  KELVARO_MESSAGE_MEDIA_SERVER_BROWSING_STARTED = 634,
  KELVARO_MESSAGE_PLAYER_CLOSED = 640,
  KELVARO_MESSAGE_UPNP_RESPONSE = 641,
  KELVARO_MESSAGE_MEDIA_SERVER_ITEMS_PAGE = 642,
  KELVARO_MESSAGE_EXTERNAL_STATUS_SET = 643,
  KELVARO_MESSAGE_EXTERNAL_STATUS_CLEARED = 644,
};

// Remote-control key codes; 0 or less is no key.
typedef RMint32 RMremoteKey;
enum : RMint32 {
  RM_HW_POWER = 10,
  RM_HW_GO = 11,
  RM_HW_VIDEOS = 12,
  RM_HW_TV_MODE = 13,
  RM_HW_MUSIC = 14,
  RM_HW_PICTURES = 15,
  RM_HW_SETUP = 17,
  RM_HW_UP = 18,
  RM_HW_DOWN = 19,
  RM_HW_LEFT = 20,
  RM_HW_RIGHT = 21,
  RM_HW_SELECT = 22,
  RM_HW_INFO = 23,
  RM_HW_RETURN = 24,
  RM_HW_VOL_PLUS = 25,
  RM_HW_VOL_MINUS = 26,
  RM_HW_MUTE = 29,
  RM_HW_FAST_REWIND = 31,
  RM_HW_FAST_FORWARD = 32,
  RM_HW_PREV_TRACK = 33,
  RM_HW_NEXT_TRACK = 34,
  RM_HW_PLAY = 35,
  RM_HW_STOP = 36,
  RM_HW_PAUSE_STEP = 37,
  RM_HW_KEY_1 = 39,
  RM_HW_KEY_2 = 40,
  RM_HW_KEY_3 = 41,
  RM_HW_KEY_4 = 42,
  RM_HW_KEY_5 = 43,
  RM_HW_KEY_6 = 44,
  RM_HW_KEY_7 = 45,
  RM_HW_KEY_8 = 46,
  RM_HW_KEY_9 = 47,
  RM_HW_KEY_0 = 48,
  RM_HW_REPEAT = 51,
  RM_HW_CLEAR = 54,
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
  RMuint8 modeChanged;
  typeKelvaroMode playerMode;
};
static_assert(std::atomic<RMuint32>::is_always_lock_free, "single aligned store");

extern typeKelvaroContext context;

// Context defaults of start-up step 1.
void InitContext(typeKelvaroContext* ctx);

// True when the disc type needs a player of another kind than the current one.
RMuint32 IsNewDiscMedia(typeKelvaroContext* ctx);

// "CLOSE", "PLAY", ... or "INVALID_STATE".
const char* MediaPlayerStateName(RMuint32 state);
