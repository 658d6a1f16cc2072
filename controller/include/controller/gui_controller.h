// The GUI controller: on the core's state (gui_core.h) it receives every key
// and notification and carries them to the features.
#pragma once

#include <pthread.h>

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/player_host.h"
#include "controller/disc_info.h"
#include "controller/downloads_part.h"
#include "controller/dvb_part.h"
#include "controller/gui_core.h"
#include "controller/keyboard_map.h"
#include "controller/led_blinker.h"
#include "controller/pictures_part.h"
#include "controller/playback_part.h"
#include "controller/settings.h"
#include "controller/setup_part.h"
#include "controller/shared_file_info.h"
#include "controller/sources_part.h"
#include "dcc.h"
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

  // ---- lifecycle (gui_controller.cpp) ---------------------------------------
  RMstatus Initialize(RMuint8* xmlPath);
  RMstatus ReInitialize(RMuint8* xmlPath) override;
  void InitVars();
  RMstatus Close();
  // The program is stopping: a message box shown for a time (on any thread,
  // the UPnP thread's server-down box included) ends its wait at once.
  void BeginStop();
  RMstatus HandlePower();
  void p_HandlePower_resume();
  RMstatus HandlePlay();
  RMstatus HandleClose();
  void CloseMediaPlayer();
  RMbool IsMenu();

  // ---- settings ("/etc/SETUP", settings_apply.cpp) --------------------------
  RMstatus p_LoadSettings() override;
  RMstatus RetrievePlayerSettings();
  RMstatus ApplyPlayerSettings();
  RMstatus UpdatePlayerInterface();

  // ---- GUI timers (gui_timers.cpp): a thread counts them down in 100 ms
  // ticks and queues the expired ids; Update runs their actions on the main
  // thread ----------------------------------------------------------------------
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override;
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override;
  static void* TimerThreadEntry(void* controller);
  RMstatus QueueTimerCommand(RMguiTimerType id);
  RMstatus HandleTimerTimeout(RMguiTimerType id);
  // One tick of every armed timer (the thread's step).
  void TickTimers();

  // ---- the key path, its filter and the key handlers (key_path.cpp,
  // key_filter.cpp, key_dispatch.cpp, key_handlers_*.cpp) -------------------
  RMstatus SendKey(RMremoteKey key) override;
  RMstatus InterpretCommand(RMremoteKey key);
  RMstatus p_FilterCommand(RMremoteKey* key);
  // Runs at the next key: the boot error codes, then the upgrade popup.
  RMstatus p_BootCheck();
  // Drops the keys waiting in the remote device (at most 64).
  void p_CleanRemote() override;
  RMbool p_if_there_is_Remote();
  void p_HandlePrePlay_job() override;
  // The hidden service popup: 2 opens it, 3 closes it.
  RMstatus p_secret_popup(RMuint8 mode) override;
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
  RMstatus HandleShuffle(RMuint8 toggle);
  void p_reset_page();
  void p_ResetAllPage(const char* textName, RMuint8 flag);
  // The LED blinks started and not reaped yet.
  size_t PendingLedBlinks() { return m_led.Pending(); }
  size_t LedBlinksStarted() { return m_led.Started(); }
  // The boot check waits for the next key.
  RMuint8 bootCheckPending = 0;
  RMuint8 photoStopPending = 0;
  RMuint8 goUpChosen = 0;
  // What the navigation's file-list activation asks.
  void SetGoUpChosen(RMuint8 chosen) override { goUpChosen = chosen; }

  // ---- the command table (command_dispatch.cpp, command_small.cpp,
  // command_services.cpp) -------------------------------------------------------
  RMstatus CommandHandler(typeCommandInfo* info) override;
  RMstatus HandleMainActivation(RMuint32 object, RMuint32 kind);
  RMstatus HandleEvent(const char* eventName) override;
  RMstatus SetParentalLevel(RMuint32 popupId);
  RMstatus InitializeWMVHD();
  RMstatus PopupDismissedNotification(RMuint32) { return RM_OK; }

  // ---- notifications (notifications.cpp, notify_player_state.cpp) ----------
  RMstatus Notify(typeKelvaroMessage message, void* data) override;
  RMstatus Notify(RMuint32 message, void* data) override {
    return Notify(static_cast<typeKelvaroMessage>(message), data);
  }
  // The next step of the play list was asked for by a key; taken by the
  // state changes on the playback thread.
  std::atomic<RMuint8> manualStep{0};
  RMuint8 regionRefused = 0;
  RMuint8 ResumePossible() const { return resumePossible; }
  RMuint8 ResumeRequested() const { return m_resumeRequested; }

 private:
  friend struct CommandActions;
  friend struct KeyActions;
  friend struct ServiceCommands;
  friend struct NotifyHandlers;

  void ReleaseNavigation();
  // The expired GUI timers queued when the pass began.
  void RunExpiredTimers() override;

  RMstatus DispatchKey(RMremoteKey key, RMremoteKey keyAsRead);
  bool OnFileListPage() const;
  RMstatus RejectKey(const char* format);
  // Runs an object's event: false when the object has no such event.
  bool RunObjectCommand(RMuint32 objectId, const char* eventName, RMstatus* status) override;
  // NEXT (back false) and PREVIOUS (back true).
  RMstatus StepPlayList(bool back);
  void CarryOutFilterActions(RMuint32 actions);
  void BlinkLed(const char* pattern);
  bool PrePlayWaitExpired();

  RMstatus p_ListActivate(RMuint32 commandId);
  RMstatus p_ShortSettingMessage(const typeCommandInfo* info);
  RMstatus p_SettingPageReturn(const typeCommandInfo* info, RMstatus status);

  RMstatus NotifyPlayerState(void* data, RMuint32 previous);
  RMstatus NotifyServerChanged(void* data);
  RMstatus NotifyMediaInfo(void* data);
  RMstatus NotifyBookmarkSaved();
  RMstatus NotifyResume(RMuint32 discId);
  RMstatus NotifyPlayerCreated();
  RMstatus NotifyStateClose();
  RMstatus NotifyStatePlay(RMuint32 previous);
  RMstatus p_CheckPlaying();
  RMstatus RunGlobalEvent(const char* event, bool* found) override;
  RMstatus ShowGlobalEventPopup(const char* event);
  void FrontPanelSymbol(RMuint32 symbol, RMuint8 on) override;

  typeGuiContext m_guiContext;
  guiScreenFormatType m_screenFormat{};
  RMuint32 secretKeyCount = 0;
  LedBlinker m_led;
  // Written by the players' and the UPnP thread's messages.
  std::atomic<RMuint8> codecLogoShown{0};
  std::atomic<RMuint32> streamInfo{0};
  std::atomic<RMuint32> streamInfoMissing{0};
  std::atomic<RMuint8> resumePossible{0};
  RMuint8 m_bookmark[1024] = {};
  RMuint32 m_bookmarkDiscId = 0;
  RMuint8 m_resumeRequested = 0;
  RMuint32 m_resumeDiscId = 0;
};

extern RMkelvaroGui* g_gui;
// The key path's global: the on-screen keyboard is open.
extern RMuint8 p_keyboard_mode;
