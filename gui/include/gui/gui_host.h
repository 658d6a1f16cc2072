// What the navigation needs of the program that owns it: the controller
// implements this interface and hands itself to the navigation through
// typeGuiContext::owner. Nothing in gui/ knows the controller's class.
#pragma once

#include <cstddef>

#include "rmdef.h"

struct DCC;
struct RUA;

// RMguiTimerType: the controller's timer ids (0-23 are used).
typedef RMuint32 RMguiTimerType;
enum : RMguiTimerType {
  TIMER_EVENT = 1,
  TIMER_SLIDER = 2,
  TIMER_POPUP_HIDE = 4,
  TIMER_POPUP_NEXT = 5,
  TIMER_POPUP = 15,
  TIMER_SCHEDULED_POPUP = 18,
  TIMER_SCROLL_LIST = 21
};
// ---- the controller's own timers ----
enum : RMguiTimerType {
  TIMER_SLIDESHOW = 3,
  TIMER_MEDIA = 7,
  TIMER_RESOLUTION = 8,
  TIMER_SAVESETTINGS = 12,
  TIMER_NUMERIC = 14,
  TIMER_STARTPAGE = 16,
  TIMER_FRONTPANEL = 17,
  TIMER_UPNP = 19,
  TIMER_UPNP_CLEAN_JOB = 20,
  TIMER_SCROLL_FILE = 22,
  TIMER_DVB = 23
};
// ---- end of the controller's own timers ----

// The time a timer armed with 0 ticks takes, in 100 ms ticks (0: none).
inline RMuint32 GuiTimerDefaultTicks(RMguiTimerType id) {
  switch (id) {
    case TIMER_EVENT: return 20;
    case TIMER_SLIDER: return 50;
    case TIMER_POPUP_HIDE: return 100;
    case TIMER_POPUP_NEXT: return 20;
    default: return 0;
  }
}

// An object's event resolved for the controller (the caller owns it;
// GetCommandInfo fills what it finds and never clears the rest).
struct typeCommandInfo {
  RMuint32 commandId;
  RMuint32 linkId;
  RMuint8 linkValid;
  char* value;  // points into the event record; not owned
};

// Values of the controller's state the drawing looks at.
enum : RMuint32 {
  GUI_PLAYER_STATE_PLAY = 549,      // playerState while a file plays
  GUI_MAIN_SELECT_MUSIC = 162,      // MainSelectType of the music selection
  GUI_PLAYER_MODE_SERVER_LIST = 307,
  GUI_PLAYER_MODE_VIDEO_SITE = 309
};
// ---- browsing ----
enum : RMuint32 { GUI_PLAYER_MODE_MAIN = 300, GUI_PLAYER_MODE_LOCAL = 301 };
// ---- end of browsing ----

// ---- media information, keyboard and setup labels ------------------------
// More values of the controller's state the media information popup reads.
enum : RMuint32 {
  GUI_MAIN_SELECT_VIDEO = 161,
  GUI_MAIN_SELECT_PHOTO = 163,
  GUI_PLAYER_STATE_CLOSE = 548,
  GUI_PLAYER_STATE_PAUSE = 551,
  GUI_PLAYER_STATE_FAST_FORWARD = 553,
  GUI_PLAYER_STATE_FAST_REWIND = 554,
  GUI_PLAYER_STATE_SKIP_FORWARD = 557,
  GUI_PLAYER_STATE_SKIP_BACKWARD = 558
};

// The settings the setup pages show, as the controller holds them (command
// ids and texts of its settings record); the navigation keeps no settings.
struct guiSetupValues {
  char language[10];             // "EN", "DE" ...
  RMuint32 previewOn;            // 0 off, 1 on
  RMuint32 slideTime;            // seconds
  RMuint32 saverDelay;           // seconds, 0 off
  RMuint32 audioOut;             // 150 analog, 151 digital
  RMuint32 hdmiRate;             // Hz
  RMuint32 hdmiAbit;             // bits
  char preferNet[10];            // "wire" or the wireless choice
  char netIP[20];                // wired address
  char wlanIP[20];               // wireless address
  RMuint32 tvStandard;           // 133 NTSC, 134 PAL
  RMuint32 tvType;               // 130, 131, 132
  RMuint32 activeVideoOutput;    // 285-294
  RMuint32 hdmiResolution;       // 210-219
  RMuint32 componentResolution;  // 229-236
};

class RMkelvaroGuiHost {
 public:
  // Runs a resolved command; the status is the command's.
  virtual RMstatus CommandHandler(typeCommandInfo* info) = 0;
  // One-shot timers of 100 ms ticks; arming an armed timer restarts it.
  // ticks 0 asks for the timer's default time.
  virtual RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) = 0;
  // all non-zero clears every timer.
  virtual RMstatus KillTimer(RMguiTimerType id, RMuint8 all) = 0;
  virtual struct DCC* GetDCCHandle() = 0;
  // A value from 0 to range - 1; 0 for a range of 0 or below.
  virtual RMuint32 GetRandomValue(RMint32 range) = 0;
  // Sub-pictures (subtitles) on or off.
  virtual void EnableSPU(RMuint8 enable) = 0;
  // Front-panel text.
  virtual void fipWriteScrollText(const char* text) = 0;
  // The background picture layer the navigation sets up and shows: the
  // picture and its surface (chip addresses, 0 none) and the scaler module.
  virtual RMuint32* BackgroundPicture() = 0;
  virtual RMuint32* BackgroundSurface() = 0;
  virtual RMuint32 BackgroundScaler() = 0;
  // The controller's copy of the player state and its main selection.
  virtual RMuint32 PlayerState() = 0;
  virtual RMuint32 MainSelectType() = 0;
  virtual RMuint32 PlayerMode() = 0;
  // Shows (1) or hides (0) a popup the controller's way.
  virtual RMstatus ShowPopup(RMuint32 popupId, RMuint8 show) = 0;
  virtual RMstatus Notify(RMuint32 message, void* data) = 0;
  // The video site's return from the on-screen keyboard; hosts without the
  // video site answer 9.
  virtual RMstatus p_yt_callup_keyboard_callback() { return RM_ERROR; }

  // ---- media information, keyboard and setup labels ----------------------
  // Neutral answers for hosts that do not have them (tests, tools).
  // The playing item's file name and size text; both emptied on failure (9).
  virtual RMstatus p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) {
    if (name && nameSize) name[0] = '\0';
    if (size && sizeSize) size[0] = '\0';
    return RM_ERROR;
  }
  // Total and elapsed seconds of the playing item; both 0 on failure (9).
  virtual RMstatus p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) {
    if (total) *total = 0;
    if (elapsed) *elapsed = 0;
    return RM_ERROR;
  }
  // The playing item's full path (a URL for media servers); 9 without one.
  virtual RMstatus GetPlayingFilePath(char* out, std::size_t capacity) {
    if (out && capacity) out[0] = '\0';
    return RM_ERROR;
  }
  // The play list's repeat mode: 0 off, 1 the current file, 6 the list.
  virtual RMuint32 RepeatMode() { return 0; }
  // The time of the last jump (remembered for the popup's resume flag), and
  // its reset to state 548 and time 0.
  virtual RMuint32 SeekTarget() { return 0; }
  virtual void ResetSeek() {}
  // Asks for the transport-stream start to be recorded on the next time
  // update (the controller then runs p_set_for_ts_file).
  virtual void SetTsRecordRequest() {}
  // The current settings for the setup pages' labels; 9 without them.
  virtual RMstatus GetSetupValues(guiSetupValues* out) {
    (void)out;
    return RM_ERROR;
  }

  // ---- browsing: what the folder readers and the file-list activation ask
  // of the controller. Neutral answers for hosts without them.
  // The play list's instant-menu repeat: 1 while choosing the go-up row
  // plays the whole folder.
  virtual RMuint8 InstantMenuRepeat() { return 0; }
  // Records that the go-up row was chosen under the instant-menu repeat.
  virtual void SetGoUpChosen(RMuint8 chosen) { (void)chosen; }
  // The controller's go-up at a storage root and at the video-site root.
  virtual RMstatus p_Handle_GOUP() { return RM_ERROR; }
  virtual RMstatus p_ytHandle_GOUP() { return RM_ERROR; }
  // Shows the main page.
  virtual RMstatus DisplayMainPage() { return RM_ERROR; }
  // Switches the player mode (301 local files, 307 media server ...).
  virtual RMstatus SwitchPlayerMode(RMuint32 mode) {
    (void)mode;
    return RM_ERROR;
  }
  // The "SORT" setting: 1 name ascending, 2 name descending, 3 oldest first,
  // 4 newest first; anything else keeps directory order.
  virtual RMuint32 SortMode() const { return 0; }
  // The pool index of the play list's current entry.
  virtual RMuint32 PlayListCurrentIndex() { return 0; }
  // ---- end of browsing

  // ---- pictures: the controller's picture check and conversion, which the
  // background picture goes through. Hosts without them refuse.
  // 1 the picture may be shown, 0 refused, 9 without a path.
  virtual RMuint8 p_CheckPicResolution(const char* path) {
    (void)path;
    return 0;
  }
  // Converts `source` into the JPEG `target` of at most width x height.
  virtual RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) {
    (void)source, (void)target, (void)width, (void)height;
    return RM_ERROR;
  }
  // ---- end of pictures

 protected:
  virtual ~RMkelvaroGuiHost() = default;
};

// What the navigation object is built with.
struct typeGuiContext {
  RMkelvaroGuiHost* owner;
  struct RUA* ruaInstance;
};
