// The key filter: from the screen state and the player state, whether a key
// goes on (possibly rewritten) or is refused. The decision is a function of
// a snapshot of that state; the controller collects the snapshot and carries
// out the side actions the decision names.
#pragma once

#include "base/remote_keys.h"
#include "rmdef.h"

// Remote codes without a name of their own.
enum : RMremoteKey {
  RM_KEY_UNNAMED_16 = 16,
  RM_KEY_UNNAMED_30 = 30,
  RM_KEY_UNNAMED_38 = 38,
  RM_KEY_UNNAMED_49 = 49,
  RM_KEY_UNNAMED_50 = 50,
  RM_KEY_UNNAMED_53 = 53,
  RM_KEY_NUMERIC_ENTRY = 55,  // sent to the player with the typed number
};

// The hidden service popup opens after this many consecutive presses of
// this key.
constexpr RMremoteKey kSecretKey = RM_HW_CLEAR;
constexpr RMuint32 kSecretKeyRun = 5;

inline bool IsDigitKey(RMremoteKey key) { return key >= RM_HW_KEY_1 && key <= RM_HW_KEY_0; }

// What the current page is, as far as the filter cares.
enum class FilterPage { FileList, Main, ScreenSaver, Other };

struct KeyFilterState {
  FilterPage page = FilterPage::Main;
  RMuint32 focused = 0;          // m_currentObject
  RMuint32 messageBoxPopup = 0;  // the message box popup's id (0: none)
  bool popupFocused = false;     // the focused object is a popup
  bool secretMenu = false;       // p_secret_menu
  bool keyboardMode = false;     // p_keyboard_mode
  bool upnpTimeoutPopup = false; // p_upnp_timeout_popup
  bool workerSlideShow = false;  // p_stop_all is 0
  RMuint32 slideShowState = 0;
  bool instantMenu = false;      // p_start_instant_menu
  bool waitForUserResume = false;
  bool videoSiteMode = false;    // player mode 309
  RMuint32 playerState = 548;
  RMuint32 mainSelectType = 0;
};

// Side actions of a decision, carried out by the controller in this order.
enum KeyFilterAction : RMuint32 {
  FILTER_CLOSE_SECRET_POPUP = 1u << 0,   // p_secret_popup(3)
  FILTER_CLEAR_UPNP_TIMEOUT = 1u << 1,   // p_upnp_timeout_popup = 0
  FILTER_LEAVE_SLIDER = 1u << 2,         // RemoveSlider, p_HandleSaveSetting, ...
  FILTER_SLIDESHOW_INFO = 1u << 3,       // flip infoShown, p_sd_show_info
  FILTER_SLIDESHOW_PAUSE = 1u << 4,      // p_sd_pause_slideshow
  FILTER_SLIDESHOW_RESTART = 1u << 5,    // p_sd_restart_slideshow
  FILTER_SLIDESHOW_STOP = 1u << 6,       // p_sd_stop_slideshow (after the restart)
  FILTER_PICTURE_PAUSE = 1u << 7,        // kq_setPause(1), saverHold 0, message 32 kept
  FILTER_PICTURE_RESUME = 1u << 8,       // kq_setPause(0), saverHold 1, message 33
  FILTER_PICTURE_PREVIOUS = 1u << 9,     // the picture model's previous request
  FILTER_PICTURE_NEXT = 1u << 10,        // its next request
  FILTER_PICTURE_SLIDESHOW = 1u << 11,   // kq_push_pull_model_reset(1), message 33
  FILTER_DROP_WAITING_KEYS = 1u << 12,   // p_CleanRemote
  FILTER_VIDEO_SITE = 1u << 13,          // the video-site filter decides
  FILTER_GO_UP = 1u << 14,               // goUpPending
};

struct KeyFilterResult {
  RMstatus status = RM_ERROR;  // RM_OK go on, RM_ERROR refused
  RMremoteKey key = 0;      // the key, possibly rewritten
  RMuint32 actions = 0;     // KeyFilterAction bits
  char text[96] = {0};      // what the filter prints (without a line end)
};

// Checks 2 to 16 of the filter (the hidden-popup run, check 1, is counted
// by the caller before).
KeyFilterResult FilterKey(const KeyFilterState& state, RMremoteKey key);

// Check 1: counts the run of the hidden-popup key; true when the run just
// reached its length (the count restarts).
bool CountSecretKey(RMuint32* count, RMremoteKey key);

// The playing table of files whose extension holds "mkv": the photo table
// without PREV_TRACK and NEXT_TRACK. Kept as a table; no filter state uses it.
KeyFilterResult p_Deal_mkv_Playing_mode(RMremoteKey key);
