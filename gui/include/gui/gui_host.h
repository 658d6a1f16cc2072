// What the navigation needs of the program that owns it: the controller
// implements this interface and hands itself to the navigation through
// typeGuiContext::owner. Nothing in gui/ knows the controller's class.
#pragma once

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
  // h15a: the video site's return from the on-screen keyboard (the
  // video-site feature overrides it; until then nothing is called up).
  virtual RMstatus p_yt_callup_keyboard_callback() { return RM_ERROR; }

 protected:
  virtual ~RMkelvaroGuiHost() = default;
};

// What the navigation object is built with.
struct typeGuiContext {
  RMkelvaroGuiHost* owner;
  struct RUA* ruaInstance;
};
