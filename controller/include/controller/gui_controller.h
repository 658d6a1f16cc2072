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

// An event of the old disc players' GUI (SendEvent takes none).
using RMguiEvent = RMuint32;

class RMkelvaroGui : public DownloadsPart, public DvbPart, public PicturesPart, public SetupPart, public SourcesPart {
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

  // The play list as the picture model's threads read it (play_list.cpp).
  RMuint32 PictureListCount() override;
  RMstatus PictureListEntry(RMuint32 position, RMuint32* entry) override;
  RMuint32 PictureListPosition() override;
  void SetPictureListPosition(RMuint32 position) override;

  // What the navigation asks of the controller.
  RMstatus CommandHandler(typeCommandInfo* info) override;
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override;
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override;
  RMuint32 GetRandomValue(RMint32 range) override;
  RMstatus Notify(RMuint32 message, void* data) override {
    return Notify(static_cast<typeKelvaroMessage>(message), data);
  }
  // ---- playing-media information for the navigation (video_time_info.cpp)
  RMstatus p_GetVideoFileInfo(char* name, std::size_t nameSize, char* size, std::size_t sizeSize) override;
  RMstatus p_GetVideoTimeInfo(RMuint32* total, RMuint32* elapsed) override;
  RMstatus GetPlayingFilePath(char* out, std::size_t capacity) override;
  RMuint32 RepeatMode() override { return repeatMode; }
  RMuint32 SeekTarget() override { return seekTarget; }
  void ResetSeek() override {
    seekKind = MEDIA_PLAYER_CLOSE;
    seekTarget = 0;
  }
  void SetTsRecordRequest() override { tsRecordRequest = 1; }
  // Playing-media information: the time notification's payload (written on
  // the players' threads), the last jump, the popup's transport-stream
  // request and the play list's repeat mode (0 off, 1 file, 6 list).
  SharedFileInfo fileInfo;
  // Read and taken on the playback thread too.
  std::atomic<RMuint32> seekKind{MEDIA_PLAYER_CLOSE};
  RMuint32 seekTarget = 0;
  std::atomic<RMuint8> tsRecordRequest{0};
  RMuint32 repeatMode = 0;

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

  // The boot check waits for the next key; the video is zoomed.
  RMuint8 bootCheckPending = 0;
  RMuint8 zoomActive = 0;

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
  RMuint8 zoomForbidden = 0;
  RMuint8 photoStopPending = 0;
  RMuint8 goUpChosen = 0;
  // ---- the play list (play_list.cpp, play_av_file.cpp) ---------------------
  // Cleared as one block by ClearIsoPlayList; `entries` and `order` hold
  // `capacity` slots. Its repeat mode is `repeatMode` above.
  struct PlayListState {
    RMuint32 count = 0;
    RMuint32 position = 0;  // a position in `order` while shuffle is on
    RMuint8 active = 0;
    RMuint32 fileKind = 0;  // 1 video, 2 music, 3 pictures
    RMuint8 stepBack = 0;   // the next step after CLOSE goes backwards
    RMuint8 firstPlay = 0;
    RMuint8 photoAdvance = 0;
    RMuint32* entries = nullptr;  // browse-entry numbers
    RMuint32* order = nullptr;    // shuffle order over 0 .. count-1
    RMuint8 singleFile = 0;       // only the chosen file plays by itself
    RMuint32 capacity = 0;
  } playList;
  // Held while the list's arrays are freed or replaced: the picture threads
  // read the entries under it.
  std::recursive_mutex playListMutex;
  RMuint8 shuffle = 0;
  // The resume offer: the asked path and its stored seconds.
  RMuint32 resumeTime = 0;
  char resumePath[1024] = {};
  RMuint8 PlayListActive() const override { return playList.active; }
  RMuint32 PlayListCount() const override { return playList.count; }
  void* PlayListHandle() override { return &playList; }
  RMstatus PlayFiles(const char* name, RMuint32 entry);
  RMstatus PlayNextFile(RMuint8 manual);
  RMstatus PlayPreviousFile(RMuint8 manual);
  RMstatus PlaySelectedFile(RMuint32 entry);
  RMstatus PlayAVFile(const char* path) override;
  RMstatus StopFiles(RMuint8 keepScreen) override;
  RMstatus StopAVFile();
  RMstatus ClearIsoPlayList();
  RMstatus ShufflePlayList(RMuint32 first, RMuint8 putFirst);
  void InitRandomNumberGeneration();
  void updateRepeatStr();
  RMstatus GetFileNameFromPath(RMuint32 position, char* out, std::size_t capacity);
  RMuint8 p_AV_filter(const char* path);
  RMstatus HandleShuffle(RMuint8 toggle);
  // The resume store's slots (video_record.cpp).
  static constexpr RMuint32 kVideoRecordSlots = 6;
  struct VideoRecord {
    char path[kVideoRecordSlots][1024] = {};
    RMuint32 seconds[kVideoRecordSlots] = {};
    RMuint32 next_index = 0;
    RMuint32 dirty = 0;
  } p_video_record;
  RMuint32 p_hit_video_record(const char* path) const;
  RMuint32 p_get_video_record_time(const char* path);
  RMstatus p_save_video_record(const char* path, RMuint32 seconds);
  // ---- NEXT/PREVIOUS, repeat and the instant menu's repeat and sort ------
  // (key_handlers_playback.cpp, instant_menu.cpp)
  RMstatus HandleRepeat(RMuint8 toggle);
  RMstatus p_HandleRepeatForInstantMenu();
  RMstatus p_HandleRepeatForInstantMenu_setmode();
  RMstatus p_HandleSortForInstantMenu_alpha();
  RMstatus p_HandleSortForInstantMenu_date();
  const char* RepeatText() const { return repeatText; }
  // Repeat modes: off, the current file ("TRACK"), the whole list ("ALL").
  static constexpr RMuint32 kRepeatOff = 0, kRepeatTrack = 1, kRepeatAll = 6;
  // The instant menu's repeat choice, applied by the setmode helper.
  RMuint32 repeatChoice = 0;
  // The GUI description's media played as a sequence (WMV-HD disc menus).
  static constexpr RMuint32 kMaxSequenceMedia = 80;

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
  // The play list's steps (play_list.cpp, play_av_file.cpp).
  struct PlayStep {
    bool play;
    RMuint32 position;
  };
  struct OpenOutcome {
    RMstatus status;
    bool openFailed;  // the player refused the file: the list moves on
  };
  RMstatus ReservePlayList(RMuint32 rows);
  RMuint32 PlayListIndex(RMuint32 position) const;
  PlayStep ChooseStep(bool back, RMuint8 manual, bool afterFailure);
  RMstatus StepPlayListFiles(bool back, RMuint8 manual);
  OpenOutcome OpenPosition(RMuint32 position);
  OpenOutcome OpenAVFile(const char* path);
  // The media sequence's steps (media_sequence.cpp).
  struct MediaStep {
    RMstatus status;
    bool open;  // the media at the new position is to be opened
  };
  MediaStep StepMediaSequence(RMuint8 manual);
  OpenOutcome OpenMedia(RMuint32 mediaId);
  bool OfferResume(const char** path) override;
  void ApplyInstantMenuRepeat();
  // The mode, its text and the time line's symbol.
  void SetRepeatMode(RMuint32 mode);
  char repeatText[8] = "OFF";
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
  // The pool index of the play list's current entry.
  RMuint32 PlayListCurrentIndex() override;

 private:
  // The expired GUI timers queued when the pass began (gui_timers.cpp).
  void RunExpiredTimers() override;
  // The resume store's flush counter (video_record.cpp).
  RMuint32 videoRecordCalls = 0;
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
  RMstatus p_Handle_Resume();
  RMstatus ZoomVideo(RMuint8 level);
  RMstatus p_load_video_record();
  RMstatus p_flush_video_record() override;
  RMstatus p_File_jump(RMuint8 byDigit, RMint32 amount);
  RMstatus p_keep_video_record();
  RMstatus PanVideo(RMuint32 direction);
  // Called by repeat and the instant menu's sort.
  RMstatus HandleWMVHDRepeat(RMuint8 toggle);
  // ---- notifications' and commands' state, and the services they call ----
 public:
  // The GUI description's media played one after the other along their
  // "whenDone" links (media_sequence.cpp); cleared as one block by
  // PlayMediaFiles.
  struct MediaSequenceState {
    RMuint32 mediaIds[kMaxSequenceMedia] = {};
    RMuint32 count = 0;
    RMuint32 position = 0;
    RMuint32 chapter = 0;  // the chapter id being played
    RMuint8 active = 0;
    RMuint8 firstPlay = 0;
    RMuint32 returnPage = 0;  // shown when the sequence ends
    RMuint32 repeat = 0;      // 0 off, 2 chapter, 3 title
    RMuint32 current = 0;     // the media being played
  } mediaSequence;
  static constexpr RMuint32 kMediaRepeatChapter = 2, kMediaRepeatTitle = 3;
  // The sequence was started by the disc menu's start-up object.
  RMuint8 startUpSequence = 0;
  RMstatus PlayMediaFiles(RMuint32 mediaId, RMuint32 chapterId);
  RMstatus PlayMediaChapter(RMuint32 chapterId);
  RMstatus PlayMedia(RMuint32 mediaId);
  RMstatus PlayNextMediaFile(RMuint8 manual);
  RMstatus PlayPreviousMediaFile();
  // The next step of the play list was asked for by a key; taken by the
  // state changes on the playback thread.
  std::atomic<RMuint8> manualStep{0};
  std::atomic<RMuint32> loadingTable{0};  // a text table shown while the list loads
  RMuint8 regionRefused = 0;
  RMuint8 ResumePossible() const { return resumePossible; }
  RMuint8 ResumeRequested() const { return m_resumeRequested; }
  // Helpers of the command table.
  RMstatus SetParentalLevel(RMuint32 popupId);
  RMstatus InitializeWMVHD();
  // The time-search popups (time_search.cpp): each toggles the popup given
  // while a player is open and its media allow it; 9 otherwise.
  RMstatus DisplayFileTimeSearch(RMuint32 popupId);
  RMstatus DisplayWMVHDTimeSearch(RMuint32 popupId);
  RMstatus DisplayAudioCDTimeSearch(RMuint32 popupId);
  RMstatus DisplayVcdTimeSearch(RMuint32 popupId);
  RMstatus DisplayDvdTimeSearch(RMuint32 popupId);

 private:
  RMstatus ToggleTimeSearch(RMuint32 popupId, bool applies);

 public:

  // Media information and the disc tables (media_info.cpp,
  // wmvhd_chapters.cpp, info_displays.cpp), then the setup pages' checks,
  // and Samba, each in its feature's file.
  RMstatus CheckWMVHDRepeat();
  RMstatus CheckWMVHDChapterRepeat();
  RMstatus UpdateWMVHDInfo();
  RMstatus UpdateFileInfo(const typeKelvaroFileInfo& info);
  RMstatus InitPlayingMedia(RMuint32 mediaId);
  RMstatus DisplayDvdInfo(RMuint32 tableId);
  RMstatus DisplayVcdInfo(RMuint32 tableId);
  RMstatus DisplayCddaInfo(RMuint32 tableId);
  RMstatus DisplayWMVHDInfo(RMuint32 tableId);
  RMstatus WMVHDSearch();
  RMstatus p_SetResumeTime(RMuint32 seconds);

 private:
  friend struct ServiceCommands;
  friend struct NotifyHandlers;
  RMstatus p_CheckPlaying();
  RMstatus RunGlobalEvent(const char* event, bool* found);
  RMstatus NotifyMediaInfo(void* data);
  RMstatus NotifyBookmarkSaved();
  RMstatus NotifyResume(RMuint32 discId);
  RMstatus NotifyPlayerCreated();
  RMstatus NotifyStateClose();
  RMstatus NotifyStatePlay(RMuint32 previous);
  void FrontPanelSymbol(RMuint32 symbol, RMuint8 on);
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
  RMstatus ShowFileLoadingMessage(RMuint32 tableId);
  void p_edit_hostname();

 private:
  // ---- end of visual events ----

  // ---- the command table's small helpers and the players' settings ------
  // (menu_helpers.cpp, playback_helpers.cpp, settings_commands.cpp,
  // player_settings.cpp, gui_controller_player_services.cpp)
 public:
  // A WMV-HD disc menu's MENU key: 158 outside its mode.
  RMstatus HandleMenu();
  RMstatus HandleTimeSearch();
  RMstatus HandleClear();
  RMstatus SendEvent(RMguiEvent event);
  RMuint32 GetFile();
  RMstatus p_jump_event();
  RMstatus ClearScreen();
  RMstatus p_mkv_File_jump(int amount);
  RMstatus ShowSetting();
  // The media and time a WMV-HD menu left, to resume there.
  RMuint32 menuResumeMedia = 0;
  RMuint32 menuResumeTime = 0;
  // ---- end of the small helpers ----

  // ---- outputs, setup dialogs and system services (video_outputs.cpp,
  // tv_format_table.cpp, resolution_confirm.cpp, modal_keys.cpp, zoom.cpp,
  // message_boxes.cpp, progress_popup.cpp, system_upgrade.cpp,
  // language_switch.cpp, parental_control.cpp, system_info.cpp,
  // service_popup.cpp) ------------------------------------------------------
 public:
  RMstatus ResetZoom();
  RMstatus HandleZoom();
  RMuint8 ZoomLevel() const { return zoomLevel; }
  RMuint8 ZoomX() const { return zoomX; }
  RMuint8 ZoomY() const { return zoomY; }

 private:
  RMstatus ApplyZoomWindow(RMuint8 level, RMuint8 x, RMuint8 y);
  RMuint8 zoomLevel = 0;
  RMuint8 zoomX = 0;
  RMuint8 zoomY = 0;
  // ---- end of outputs, setup dialogs and system services ----

  // ---- seeking, the information table and chapters (seeking.cpp,
  // media_info.cpp, wmvhd_chapters.cpp) --------------------------------------
 public:
  // seekKind after a forward, a backward and a percentage jump.
  static constexpr RMuint32 kSeekForward = 557, kSeekBackward = 558, kSeekPercent = MEDIA_PLAYER_PLAY;
  RMstatus p_Seek(RMint32 delta);
  RMstatus p_Seek_special(RMuint32 key);
  RMstatus Seek(RMuint32 seconds);
  RMstatus UpdateCddaInfo(const typeKelvaroCddaInfo& info);
  RMstatus UpdateVcdInfo(const typeKelvaroVcdInfo& info);
  RMstatus UpdateDvdInfo(const typeKelvaroDvdInfo& info);
  RMstatus SetChapterBoundaries(RMuint32 mediaId);
  RMstatus UpdateChapterLocation(RMuint32 mediaId, RMuint32 seconds);
  RMstatus PlayMediaChapterFromList(RMuint32 mediaId, RMuint8 forward);
  // The information text table shown (set by the information displays).
  RMuint32 infoTable = 0;
  // The media sequence's repeat text (its chapter is mediaSequence.chapter).
  char mediaRepeatText[8] = "OFF";

 private:
  RMstatus SendJumpKey(RMremoteKey key, RMuint32 value);
  RMstatus JumpTimes(const char* who, RMuint32* total, RMuint32* elapsed);
  // The information table's record with at least that many items.
  bool InfoTable(guiTextTableType* table, RMuint16 minimumItems);
  RMstatus SeekChapterStart(RMuint32 mediaId, RMuint32 chapterId);
  void SetMediaRepeatText(const char* text);
  // ---- end of seeking, the information table and chapters ----

};

extern RMkelvaroGui* g_gui;
// The key path's global: the on-screen keyboard is open.
extern RMuint8 p_keyboard_mode;
// Set while a jump is being carried out; the time updates of the video
// selection clear it.
extern std::atomic<RMuint8> video_seek_spin_lock;
