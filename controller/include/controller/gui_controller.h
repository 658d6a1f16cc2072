// The GUI controller: on the core's state (gui_core.h) it receives every key
// and notification and carries them to the features.
#pragma once

#include <pthread.h>

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <mutex>

#include "base/context.h"
#include "base/player_host.h"
#include "controller/disc_info.h"
#include "controller/downloads_part.h"
#include "controller/dvb_part.h"
#include "controller/gui_core.h"
#include "controller/pictures_part.h"
#include "controller/playback_part.h"
#include "controller/setup_part.h"
#include "controller/sources_part.h"
#include "controller/keyboard_map.h"
#include "dcc.h"
#include "controller/led_blinker.h"
#include "controller/settings.h"
#include "controller/shared_file_info.h"
#include "gui/browse_pool.h"
#include "gui/gui_host.h"
#include "gui/gui_records.h"
#include "player/media_player_iface.h"
#include "rmcore.h"
#include "upnp/upnp_mutex.h"

struct RUA;
class RMkelvaroGuiNavigation;
namespace exif {
struct Lines;
struct Items;
}

class RMkelvaroGui : public PlaybackPart,
                     public PicturesPart,
                     public SetupPart,
                     public SourcesPart,
                     public DownloadsPart,
                     public DvbPart {
 public:
  explicit RMkelvaroGui(typeKelvaroContext* ctx);
  virtual ~RMkelvaroGui();

  RMstatus Initialize(RMuint8* xmlPath);
  RMstatus Close();
  // The program is stopping: a message box shown for a time (on any thread,
  // the UPnP thread's server-down box included) ends its wait at once.
  void BeginStop();

  RMstatus SendKey(RMremoteKey key) override;
  RMstatus InterpretCommand(RMremoteKey key);
  RMstatus Notify(typeKelvaroMessage message, void* data) override;

  RMstatus HandlePower();
  void p_HandlePower_resume();


  // What the navigation asks of the controller.
  RMstatus CommandHandler(typeCommandInfo* info) override;
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override;
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override;
  RMstatus Notify(RMuint32 message, void* data) override {
    return Notify(static_cast<typeKelvaroMessage>(message), data);
  }

 private:
  typeGuiContext m_guiContext;

  // ---- lifecycle, settings wiring, page display, timers, notifications ----
 public:
  RMstatus ReInitialize(RMuint8* xmlPath) override;
  void InitVars();
  RMstatus HandlePlay();
  RMstatus HandleClose();
  void CloseMediaPlayer();
  RMbool IsMenu();

  // Settings ("/etc/SETUP").
  RMstatus p_LoadSettings() override;
  RMstatus RetrievePlayerSettings();
  RMstatus ApplyPlayerSettings();
  RMstatus UpdatePlayerInterface();


  // GUI timers: a thread counts them down in 100 ms ticks and queues the
  // expired ids; Update runs their actions on the main thread.
  static void* TimerThreadEntry(void* controller);
  RMstatus QueueTimerCommand(RMguiTimerType id);
  RMstatus HandleTimerTimeout(RMguiTimerType id);
  // One tick of every armed timer (the thread's step).
  void TickTimers();

  RMstatus PopupDismissedNotification(RMuint32) { return RM_OK; }

  // The boot check waits for the next key.
  RMuint8 bootCheckPending = 0;

 private:
  RMstatus NotifyPlayerState(void* data, RMuint32 previous);
  RMstatus NotifyServerChanged(void* data);
  RMstatus ShowGlobalEventPopup(const char* event);
  void ReleaseNavigation();

  guiScreenFormatType m_screenFormat{};
  // Written by the players' and the UPnP thread's messages.
  std::atomic<RMuint8> codecLogoShown{0};
  std::atomic<RMuint32> streamInfo{0};
  std::atomic<RMuint32> streamInfoMissing{0};
  std::atomic<RMuint8> resumePossible{0};
  // ---- end of lifecycle, settings wiring, page display, timers ----

  // ---- key path, key filter, command dispatch, key handlers, picture and
  // volume settings ----------------------------------------------------------
 public:
  RMstatus p_FilterCommand(RMremoteKey* key);
  // Runs at the next key: the boot error codes, then the upgrade popup.
  RMstatus p_BootCheck();
  // Drops the keys waiting in the remote device (at most 64).
  void p_CleanRemote() override;
  RMbool p_if_there_is_Remote();
  void p_HandlePrePlay_job() override;
  // The hidden service popup: 2 opens it, 3 closes it.
  RMstatus p_secret_popup(RMuint8 mode) override;
  // Commands' helpers.
  RMstatus HandleMainActivation(RMuint32 object, RMuint32 kind);
  RMstatus HandleEvent(const char* eventName) override;
  // Key handlers.
  RMstatus HandleJumpPage(RMremoteKey key) override;
  RMstatus Handle_page_jump(RMremoteKey key);
  RMstatus HandleSetup();
  RMstatus HandleSelection(RMremoteKey key);
  RMstatus HandleActivation(RMremoteKey keyAsRead) override;
  RMstatus HandleInfo(RMuint8 fromCommand);
  RMstatus HandleReturn() override;
  RMstatus p_Handle_GOUP() override;
  RMstatus HandleVolume(RMremoteKey key);
  RMstatus HandleStop();
  RMstatus HandlePause();
  RMstatus HandleNext();
  RMstatus HandlePrevious();
  void p_reset_page();
  void p_ResetAllPage(const char* textName, RMuint8 flag);
  // The LED blinks started and not reaped yet.
  size_t PendingLedBlinks() { return m_led.Pending(); }
  size_t LedBlinksStarted() { return m_led.Started(); }
  RMuint8 photoStopPending = 0;
  RMuint8 goUpChosen = 0;
  RMstatus HandleShuffle(RMuint8 toggle);

 private:
  friend struct CommandActions;
  friend struct KeyActions;
  RMstatus p_ListActivate(RMuint32 commandId);
  RMstatus DispatchKey(RMremoteKey key, RMremoteKey keyAsRead);
  bool OnFileListPage() const;
  RMstatus RejectKey(const char* format);
  RMstatus p_ShortSettingMessage(const typeCommandInfo* info);
  RMstatus p_SettingPageReturn(const typeCommandInfo* info, RMstatus status);
  // Runs an object's event: false when the object has no such event.
  bool RunObjectCommand(RMuint32 objectId, const char* eventName, RMstatus* status) override;
  // NEXT (back false) and PREVIOUS (back true).
  RMstatus StepPlayList(bool back);
  void CarryOutFilterActions(RMuint32 actions);
  void BlinkLed(const char* pattern);
  bool PrePlayWaitExpired();
  RMuint32 secretKeyCount = 0;
  LedBlinker m_led;
  // ---- end of key path and key handlers ----

  // ---- browsing: periodic device list, source activation, browse calls ----
 public:
  // What the navigation's readers and file-list activation ask (besides
  // DisplayMainPage, p_Handle_GOUP, p_ytHandle_GOUP and SortMode).
  void SetGoUpChosen(RMuint8 chosen) override { goUpChosen = chosen; }

 private:
  // The expired GUI timers queued when the pass began (gui_timers.cpp).
  void RunExpiredTimers() override;
  // ---- end of browsing ----

  // ---- network, Samba, wireless and download-limit dialogs, on-screen
  // keyboard (address_fields.cpp, network_dialogs.cpp, samba_mount.cpp,
  // bt_limits.cpp, wireless_setup.cpp, keyboard_input.cpp) ---------------
 public:

 private:
  // ---- end of the dialogs ----

  // ---- video outputs, the music status, time search ------------------------
  // (video_outputs.cpp, resolution_confirm.cpp, page_display.cpp,
  // time_search.cpp)
 public:
  // ---- notifications' and commands' state, and the services they call ----
 public:
  // The next step of the play list was asked for by a key; taken by the
  // state changes on the playback thread.
  std::atomic<RMuint8> manualStep{0};
  RMuint8 regionRefused = 0;
  RMuint8 ResumePossible() const { return resumePossible; }
  RMuint8 ResumeRequested() const { return m_resumeRequested; }
  // Helpers of the command table.
  RMstatus SetParentalLevel(RMuint32 popupId);
  RMstatus InitializeWMVHD();

 private:

 public:


 private:
  friend struct ServiceCommands;
  friend struct NotifyHandlers;
  RMstatus p_CheckPlaying();
  RMstatus RunGlobalEvent(const char* event, bool* found) override;
  RMstatus NotifyMediaInfo(void* data);
  RMstatus NotifyBookmarkSaved();
  RMstatus NotifyResume(RMuint32 discId);
  RMstatus NotifyPlayerCreated();
  RMstatus NotifyStateClose();
  RMstatus NotifyStatePlay(RMuint32 previous);
  void FrontPanelSymbol(RMuint32 symbol, RMuint8 on) override;
  RMuint8 m_bookmark[1024] = {};
  RMuint32 m_bookmarkDiscId = 0;
  RMuint8 m_resumeRequested = 0;
  RMuint32 m_resumeDiscId = 0;
  // ---- end of notifications' and commands' state ----

  // ---- the video site (video_site_feeds.cpp, video_site_keys.cpp,
  // video_site_menu.cpp, video_site_play.cpp) --------------------------------
 public:

 private:
  // ---- end of the video site ----

  // ---- visual events, information displays, photo information ----------
  // (visual_events.cpp, info_displays.cpp, photo_info.cpp)
 public:

 private:
  // ---- end of visual events ----

  // ---- the command table's small helpers and the players' settings ------
  // (menu_helpers.cpp, playback_helpers.cpp, settings_commands.cpp,
  // player_settings.cpp, gui_controller_player_services.cpp)
 public:
  // ---- end of the small helpers ----

  // ---- outputs, setup dialogs and system services (video_outputs.cpp,
  // tv_format_table.cpp, resolution_confirm.cpp, modal_keys.cpp, zoom.cpp,
  // message_boxes.cpp, progress_popup.cpp, system_upgrade.cpp,
  // language_switch.cpp, parental_control.cpp, system_info.cpp,
  // service_popup.cpp) ------------------------------------------------------
 public:

 private:
  // ---- end of outputs, setup dialogs and system services ----

  // ---- seeking, the information table and chapters (seeking.cpp,
  // media_info.cpp, wmvhd_chapters.cpp) --------------------------------------
 public:

 private:
  // ---- end of seeking, the information table and chapters ----

};

extern RMkelvaroGui* g_gui;
// The key path's global: the on-screen keyboard is open.
extern RMuint8 p_keyboard_mode;
