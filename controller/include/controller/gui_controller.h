// The GUI controller: owns the navigation, keeps the player mode and the
// key filter's state, and receives every key and notification.
#pragma once

#include <pthread.h>

#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include <mutex>

#include "base/context.h"
#include "base/player_host.h"
#include "controller/disc_info.h"
#include "controller/led_blinker.h"
#include "controller/settings.h"
#include "controller/shared_file_info.h"
#include "gui/browse_pool.h"
#include "gui/gui_host.h"
#include "gui/gui_records.h"
#include "player/media_player_iface.h"
#include "rmcore.h"

struct RUA;
class RMkelvaroGuiNavigation;
namespace exif {
struct Lines;
struct Items;
}

// An event of the old disc players' GUI (SendEvent takes none).
using RMguiEvent = RMuint32;

class RMkelvaroGui : public RMplayerHost, public RMkelvaroGuiHost {
 public:
  explicit RMkelvaroGui(typeKelvaroContext* ctx);
  virtual ~RMkelvaroGui();

  RMstatus Initialize(RMuint8* xmlPath);
  RMstatus Close();
  // The program is stopping: a message box shown for a time (on any thread,
  // the UPnP thread's server-down box included) ends its wait at once.
  void BeginStop();

  RMstatus SendKey(RMremoteKey key);
  RMstatus InterpretCommand(RMremoteKey key);
  RMstatus Notify(typeKelvaroMessage message, void* data) override;
  RMstatus Update();
  RMstatus CheckVisualEvents();

  RMstatus HandlePower();
  void p_HandlePower_resume();
  RMstatus DisplayMainPage() override;
  RMbool GetAutoSwitchState();

  RMstatus SetPlayerMode(typeKelvaroMode mode);
  typeKelvaroMode GetPlayerMode() const { return m_playerMode; }

  RMuint32 GetSlideShowState() const override { return slideShowState; }
  void kq_setSlideShow(RMuint32 state) override;
  RMstatus GetFileParameters(typeKelvaroFileParameters* parameters) override;
  // The JPEGDECODE setting as the settings file would give it.
  void SetJpegDecodeSetting(RMuint32 value) {
    m_settings.jpegDecode = value;
    m_jpegDecode = value;
  }
  void undisplay_bg() override;

  // What the navigation asks of the controller.
  RMstatus CommandHandler(typeCommandInfo* info) override;
  RMstatus SetTimer(RMguiTimerType id, RMuint32 ticks) override;
  RMstatus KillTimer(RMguiTimerType id, RMuint8 all) override;
  struct DCC* GetDCCHandle() override;
  RMuint32 GetRandomValue(RMint32 range) override;
  void EnableSPU(RMuint8 enable) override { m_spuEnabled = enable; }
  void fipWriteScrollText(const char*) override {}
  RMuint32* BackgroundPicture() override { return &m_bgPicture; }
  RMuint32* BackgroundSurface() override { return &m_bgSurface; }
  RMuint32 BackgroundScaler() override;
  RMuint32 PlayerState() override { return playerState; }
  RMuint32 MainSelectType() override { return m_mainSelectType; }
  RMuint32 PlayerMode() override { return m_playerMode; }
  RMstatus ShowPopup(RMuint32 popupId, RMuint8 show) override;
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
  // The setup pages' values, from the settings file (setup_values.cpp).
  RMstatus GetSetupValues(guiSetupValues* out) override;
  // Playing-media information: the time notification's payload (written on
  // the players' threads), the last jump, the popup's transport-stream
  // request and the play list's repeat mode (0 off, 1 file, 6 list).
  SharedFileInfo fileInfo;
  // Read and taken on the playback thread too.
  std::atomic<RMuint32> seekKind{MEDIA_PLAYER_CLOSE};
  RMuint32 seekTarget = 0;
  std::atomic<RMuint8> tsRecordRequest{0};
  RMuint32 repeatMode = 0;
  // The timer's remaining 100 ms ticks (0: not armed).
  RMuint32 TimerTicks(RMguiTimerType id) const { return id < kTimerCount ? m_timers[id].load() : 0; }
  static constexpr RMuint32 kTimerCount = 32;

 private:
  typeKelvaroContext* m_context;
  typeGuiContext m_guiContext;
  RMkelvaroGuiNavigation* m_pnav = nullptr;
  RUA* m_ruaInstance = nullptr;
  RMuint8 initialised = 0;
  std::atomic<RMuint32> playerState{MEDIA_PLAYER_CLOSE};
  std::atomic<bool> m_stopping{false};  // BeginStop
  // Also set from the UPnP thread (a failed browse goes back to the main page).
  std::atomic<typeKelvaroMode> m_playerMode{KELVARO_MODE_MAIN};
  RMdiscType m_discType = DISC_TYPE_NO_DISC;
  RMuint32 tvOut = 260;
  RMcoreQueue m_timerQueue = nullptr;
  std::atomic<RMuint32> slideShowState{0};
  std::atomic<RMuint32> m_jpegDecode{0};
  std::atomic<RMuint32> m_timers[kTimerCount] = {};
  RMuint32 m_bgPicture = 0;
  RMuint32 m_bgSurface = 0;
  RMuint32 m_mainSelectType = 0;
  RMuint8 m_spuEnabled = 0;

  // ---- lifecycle, settings wiring, page display, timers, notifications ----
 public:
  RMstatus ReInitialize(RMuint8* xmlPath);
  void InitVars();
  RMstatus HandlePlay();
  RMstatus HandleClose();
  void CloseMediaPlayer();
  RMbool IsMenu();
  void p_HandlePrePlay_ok() { prePlayWait = 0; }
  void UnmountCDROM();
  RMkelvaroGuiNavigation* Navigation() const { return m_pnav; }
  RMuint8 Initialised() const { return initialised; }
  typeKelvaroContext* Context() const { return m_context; }

  // Settings ("/etc/SETUP").
  RMstatus p_LoadSettings();
  RMstatus RetrievePlayerSettings();
  RMstatus ApplyPlayerSettings();
  RMstatus UpdatePlayerInterface();
  const typeKelvaroSettings& Settings() const { return m_settings; }
  RMuint32 SortMode() const override { return m_sortMode; }

  // Page display.
  RMstatus ShowPage(RMuint32 pageId);
  RMstatus RestoreOsd(RMuint8 toMain);
  RMstatus DisplayInitLangPage();
  RMstatus DisplaySplash();
  RMstatus RestoreNonTimedEvent();
  RMstatus ShowServerDownMessage();
  RMstatus p_ShowServerDownMessage(int code);
  // Message box of two numbered locale messages, then a wait of `seconds`
  // on the calling thread (0: none).
  RMstatus p_ShowMessage(int caption, int body, int seconds);

  // GUI timers: a thread counts them down in 100 ms ticks and queues the
  // expired ids; Update runs their actions on the main thread.
  static void* TimerThreadEntry(void* controller);
  RMstatus QueueTimerCommand(RMguiTimerType id);
  RMstatus HandleTimerTimeout(RMguiTimerType id);
  // One tick of every armed timer (the thread's step).
  void TickTimers();

  // Media-server answers.
  RMstatus p_Handle_UPNP_response(int code);
  RMstatus PopupDismissedNotification(RMuint32) { return RM_OK; }
  const char* MediaServerName() const { return mediaServerName; }
  void SetMediaServerName(const char* name) { std::snprintf(mediaServerName, sizeof mediaServerName, "%s", name ? name : ""); }
  RMuint32 UpdateFlags() const { return updateFlags; }
  RMuint8 ServerDown() const { return serverDown; }
  RMuint8 UpnpTimeoutPopupShown() const { return p_upnp_timeout_popup; }

  // State the key path and the handlers share.
  std::atomic<RMuint8> prePlayWait{0};
  RMuint8 bootCheckPending = 0;
  RMuint8 p_secret_menu = 0;
  RMuint8 p_start_instant_menu = 0;
  RMuint8 wait_for_user_resume = 0;
  RMuint8 muted = 0;
  RMuint8 scrollOn = 0;
  RMuint8 zoomActive = 0;

 private:
  RMstatus NotifyPlayerState(void* data, RMuint32 previous);
  RMstatus NotifyServerChanged(void* data);
  void UpnpFailure(RMuint32 messageBody, bool closeSocket, bool hidePopup, bool ignoreServer);
  RMstatus ShowGlobalEventPopup(const char* event);
  void ReleaseNavigation();

  typeKelvaroSettings m_settings{};
  typeKelvaroSettings m_settingsSpare{};
  RMuint32 m_sortMode = 1;
  RMuint32 m_scalerModuleId = 0;
  guiScreenFormatType m_screenFormat{};
  // The timer thread and its queue. m_timerQueueLock guards the queue
  // pointer: the thread inserts under it, Close takes the pointer out
  // under it.
  RMthread m_timerThread = nullptr;
  std::atomic<RMuint8> m_exitTimerThread{0};
  std::mutex m_timerQueueLock;
  // Written by the players' and the UPnP thread's messages.
  std::atomic<RMuint32> updateFlags{0};
  std::atomic<RMuint8> serverDown{0};
  std::atomic<RMuint8> codecLogoShown{0};
  std::atomic<RMuint32> streamInfo{0};
  std::atomic<RMuint32> streamInfoMissing{0};
  std::atomic<RMint8> fastSpeed{0};
  std::atomic<RMuint8> saverHold{0};
  std::atomic<RMuint8> resumePossible{0};
  RMuint8 p_upnp_timeout_popup = 0;
  char mediaServerName[1024] = {};
  // ---- end of lifecycle, settings wiring, page display, timers ----

  // ---- key path, key filter, command dispatch, key handlers, picture and
  // volume settings ----------------------------------------------------------
 public:
  RMstatus p_FilterCommand(RMremoteKey* key);
  // Runs at the next key: the boot error codes, then the upgrade popup.
  RMstatus p_BootCheck();
  // Drops the keys waiting in the remote device (at most 64).
  void p_CleanRemote();
  RMbool p_if_there_is_Remote();
  void p_HandlePrePlay_job();
  // Picture and volume through the decoder.
  RMstatus SetVolume(RMuint32 level);
  RMstatus SetBrightness(RMint8 value);
  RMstatus SetContrast(RMuint8 value);
  RMstatus SetSaturation(RMuint8 value);
  RMstatus SetAudioOut(RMuint32 commandId);
  RMstatus SetAudioChannels(RMuint32 commandId);
  RMstatus SetBCSCommand(RMuint32 commandId);
  RMstatus SetVolumeCommand(RMuint32 commandId);
  RMstatus HandleMute();
  RMstatus ResetMute();
  void p_HandleSaveSetting();
  // The hidden service popup: 2 opens it, 3 closes it.
  RMstatus p_secret_popup(RMuint8 mode);
  // Commands' helpers.
  RMstatus HandleMainActivation(RMuint32 object, RMuint32 kind);
  RMstatus HandleEvent(const char* eventName);
  // Key handlers.
  RMstatus HandleJumpPage(RMremoteKey key);
  RMstatus Handle_page_jump(RMremoteKey key);
  RMstatus HandleSetup();
  RMstatus HandleSelection(RMremoteKey key);
  RMstatus HandleActivation(RMremoteKey keyAsRead);
  RMstatus HandleInfo(RMuint8 fromCommand);
  RMstatus HandleReturn();
  RMstatus p_Handle_GOUP() override;
  RMstatus HandleVolume(RMremoteKey key);
  RMstatus HandleStop();
  RMstatus HandlePause();
  RMstatus HandleNext();
  RMstatus HandlePrevious();
  RMstatus HandleNumericInput(RMremoteKey key);
  RMstatus CheckNumericInput(RMremoteKey key);
  RMstatus SendNumericInput();
  RMstatus ResetNumericInput();
  void p_reset_page();
  void p_ResetAllPage(const char* textName, RMuint8 flag);
  const char* NumericInputText() const { return numericInput; }
  RMuint32 SecretKeyCount() const { return secretKeyCount; }
  RMuint32 MainSelect() const { return m_mainSelectType; }
  // The LED blinks started and not reaped yet.
  size_t PendingLedBlinks() { return m_led.Pending(); }
  size_t LedBlinksStarted() { return m_led.Started(); }
  static constexpr RMuint8 kNumericInputDigits = 6;
  RMuint8 infoShown = 0;
  RMuint8 zoomForbidden = 0;
  RMuint8 photoStopPending = 0;
  RMuint8 instantMenuRepeat = 0;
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
  RMuint8 shuffle = 0;
  RMuint8 menuPictureBusy = 0;
  // The resume offer: the asked path and its stored seconds.
  RMuint32 resumeTime = 0;
  char resumePath[1024] = {};
  RMstatus PlayFiles(const char* name, RMuint32 entry);
  RMstatus PlayNextFile(RMuint8 manual);
  RMstatus PlayPreviousFile(RMuint8 manual);
  RMstatus PlaySelectedFile(RMuint32 entry);
  RMstatus PlayAVFile(const char* path);
  RMstatus PlayPicture(const char* path);
  RMstatus StopFiles(RMuint8 keepScreen);
  RMstatus StopAVFile();
  RMstatus ClearIsoPlayList();
  RMstatus ShufflePlayList(RMuint32 first, RMuint8 putFirst);
  void InitRandomNumberGeneration();
  void updateRepeatStr();
  RMstatus GetFileNameFromPath(RMuint32 position, char* out, std::size_t capacity);
  void Wait(RMuint32 ms);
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
  // The disc in the drive, as its detection reports it.
  void SetDiscType(RMdiscType type) { m_discType = type; }
  // Repeat modes: off, the current file ("TRACK"), the whole list ("ALL").
  static constexpr RMuint32 kRepeatOff = 0, kRepeatTrack = 1, kRepeatAll = 6;
  // The instant menu's repeat choice, applied by the setmode helper.
  RMuint32 repeatChoice = 0;
  // The GUI description's media played as a sequence (WMV-HD disc menus).
  static constexpr RMuint32 kMaxSequenceMedia = 80;
  // The navigation's popups and name scrolls as the controller calls them
  // (nav_focus_calls.cpp).
  RMstatus RemoveEventBitmap();
  RMstatus RemoveTimedPopup();
  RMstatus ShowScheduledPopup();
  RMstatus p_scroll_filename_running();
  RMstatus p_yt_scroll_filename_running();
  RMstatus ShowMessage(RMuint32 popupId, RMguiTimerType timer, RMuint8 ticks);

 private:
  friend struct CommandActions;
  friend struct KeyActions;
  RMstatus p_ListActivate(RMuint32 commandId);
  RMstatus DispatchKey(RMremoteKey key, RMremoteKey keyAsRead);
  bool OnFileListPage() const;
  RMstatus RejectKey(const char* format);
  RMstatus DispatchCommand(typeCommandInfo* info);
  RMstatus p_ShortSettingMessage(const typeCommandInfo* info);
  RMstatus p_SettingPageReturn(const typeCommandInfo* info, RMstatus status);
  // Runs an object's event: false when the object has no such event.
  bool RunObjectCommand(RMuint32 objectId, const char* eventName, RMstatus* status);
  // The navigation's focus and list paging.
  RMstatus NavNextObject(RMuint32 direction, RMuint32* next);
  RMstatus NavDefaultActivate();
  RMstatus NavCharacterInput(char c);
  RMstatus NavListPage(RMuint32 direction);
  RMstatus NavPercentPage(RMuint8 percent);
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
  bool OfferResume(const char** path);
  void ApplyInstantMenuRepeat();
  // The mode, its text and the time line's symbol.
  void SetRepeatMode(RMuint32 mode);
  void GenericMessage(RMuint32 code);
  char repeatText[8] = "OFF";
  void CarryOutFilterActions(RMuint32 actions);
  void BlinkLed(const char* pattern);
  bool PrePlayWaitExpired();
  RMuint32 secretKeyCount = 0;
  RMuint8 goUpPending = 0;
  char numericInput[kNumericInputDigits + 1] = {};
  RMuint8 numericCount = 0;
  LedBlinker m_led;
  RMuint64 m_prePlayStartMs = 0;
  // ---- end of key path and key handlers ----

  // ---- browsing: periodic device list, source activation, browse calls ----
 public:
  // The device list of "Server_list_page" (bit 0 of updateFlags) and the
  // redraw of the current page's list for new media-server items (bit 1).
  RMstatus UpdateDevices();
  RMstatus UpdateMediaServerItems();
  // Player mode and first listing of a source.
  RMstatus ActivateMediaServer(RMuint32 value);
  RMstatus BrowseMediaServer(RMuint32 pageId, RMguiFileType kind);
  RMstatus PlayDisc();
  RMstatus PlaySamba();
  RMstatus PlayYoutube(const char* path);
  // The medium's name for the device list, and the optical drive's mount.
  RMstatus SetCDROMVolumeName();
  RMstatus MountCDROM();
  const char* VolumeName() const { return volumeName; }
  // What the navigation's readers and file-list activation ask (besides
  // DisplayMainPage, p_Handle_GOUP, p_ytHandle_GOUP and SortMode).
  RMuint8 InstantMenuRepeat() override { return instantMenuRepeat; }
  void SetGoUpChosen(RMuint8 chosen) override { goUpChosen = chosen; }
  RMstatus SwitchPlayerMode(RMuint32 mode) override { return SetPlayerMode(static_cast<typeKelvaroMode>(mode)); }
  // The pool index of the play list's current entry.
  RMuint32 PlayListCurrentIndex() override;

 private:
  // The expired GUI timers queued when the pass began (gui_timers.cpp).
  void RunExpiredTimers();
  RMstatus p_PlayLocalSource(const char* name, typeKelvaroMode mode, const char* folder);
  RMuint8 lastMediaChecked = 0;
  RMuint32 lastDiscType = 0;
  char volumeName[33] = {};
  // The resume store's flush counter (video_record.cpp).
  RMuint32 videoRecordCalls = 0;
  // ---- end of browsing ----

  // ---- services of pieces not built yet ----------------------------------
  // Stand-ins in pending_services.cpp: each prints "<name>: not built yet",
  // answers its failure value and changes nothing. The piece that builds
  // one deletes its stand-in.
 public:
  RMstatus SetTVType(RMuint32 commandId);
  RMstatus SetTVStandard(RMuint32 commandId, RMuint8 apply, RMuint8 save);
  RMstatus SetTVOut(RMuint32 commandId);
  RMstatus ApplyVideoOutChange();
  RMstatus p_RestorePreviousResolution();
  RMstatus p_UpdateMusicStatus();
  RMstatus HideWatchDVBTable();
  RMstatus p_ytInit(const char* value);
  RMstatus GetUpnpData(void* data);
  RMstatus kq_GetUpnpData(void* data);
  RMstatus ResetIsoReading();
  RMstatus p_Handle_Resume();
  RMstatus ZoomVideo(RMuint8 level);
  RMstatus p_StopBGMusic(RMuint8 wait);
  RMstatus p_load_video_record();
  RMstatus cache_init();
  RMstatus p_flush_video_record();
  // The navigation's, until it has them.
  RMstatus p_ShowMediaInfoPopup(RMuint32 state);
  RMstatus MediaInfo_reset();
  RMstatus kq_ResetUpnpTrace();
  RMstatus p_UpdateSettings();
  // Called by the key path and the key handlers.
  RMstatus dvb_HandleKeyboard(RMremoteKey key);
  RMstatus p_HandleKeyboard(RMremoteKey key);
  RMstatus p_ytHandleKeyboard(RMremoteKey key);
  RMstatus p_ytFilterCommand(RMremoteKey* key);
  RMstatus p_ytHandle_GOUP() override;
  RMstatus p_sd_show_info();
  RMstatus p_sd_pause_slideshow();
  RMstatus p_sd_restart_slideshow();
  RMstatus p_sd_stop_slideshow();
  RMstatus p_File_jump(RMuint8 byDigit, RMint32 amount);
  RMstatus p_keep_video_record();
  RMstatus CheckForSecretCode(RMremoteKey key);
  // The hidden service popup's item named by the value ("1" to "7").
  void p_secret_function(const char* value);
  // The video site: whether a video row has the focus; its return from the
  // on-screen keyboard.
  RMbool p_yt_if_selected_file();
  RMstatus p_yt_callup_keyboard_callback() override;
  RMstatus PanVideo(RMuint32 direction);
  RMstatus p_ActivateFileListItem_GoUP(RMuint8 playListActive);
  RMstatus ActivateFileListItem(RMuint32 focused, char* path, size_t capacity, RMuint32* entry);
  RMstatus p_DisplayPhotoFileInfo(RMuint32 tableId);
  // Called by repeat and the instant menu's sort.
  RMstatus HandleWMVHDRepeat(RMuint8 toggle);
  RMstatus t_UpdateList();
  // ---- end of services of pieces not built yet ----

  // ---- notifications' and commands' state, and the services of later
  // pieces they call ---------------------------------------------------------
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
  RMstatus PlayMenu(const char* path);
  // The next step of the play list was asked for by a key; taken by the
  // state changes on the playback thread.
  std::atomic<RMuint8> manualStep{0};
  std::atomic<RMuint32> loadingTable{0};  // a text table shown while the list loads
  std::atomic<RMuint8> fipScrollActive{0};
  RMuint8 regionRefused = 0;
  RMuint8 btDownloadMode = 0;
  RMuint8 ResumePossible() const { return resumePossible; }
  RMuint8 ResumeRequested() const { return m_resumeRequested; }
  RMuint32 PendingTvOut() const { return m_pendingTvOut; }
  void SetPendingTvOut(RMuint32 commandId) { m_pendingTvOut = commandId; }
  RMuint8 ResolutionPending() const { return m_resolutionPending; }
  RMuint8 ResolutionConfirmed() const { return m_resolutionConfirmed; }
  // Helpers of the command table.
  RMstatus SetParentalLevel(RMuint32 popupId);
  RMstatus InitializeWMVHD();
  RMbool IsWMVHD() { return 0; }
  RMstatus p_SetFontSize(const char* size);
  RMstatus Restore_defaults();
  // Front panel: this player has none unless the context names one.
  bool HasFrontPanel() const { return m_context->frontPanel >= 0; }

  // Stand-ins (pending_services.cpp) for the services of later pieces.
  RMstatus CheckWMVHDRepeat();
  RMstatus CheckWMVHDChapterRepeat();
  RMstatus UpdateWMVHDInfo();
  RMstatus UpdateFileInfo(const typeKelvaroFileInfo& info);
  RMstatus InitPlayingMedia(RMuint32 mediaId);
  RMstatus p_ytHandle_stop_jobs();
  RMstatus kq_update_last_key_tick();
  RMstatus fipShowHMS(RMuint32 hours, RMuint32 minutes, RMuint32 seconds);
  RMstatus fipClear();
  RMstatus fipShowSymbol(RMuint32 symbol, RMuint8 on);
  RMstatus CleanupScanDVB();
  RMstatus DisplayDvdInfo(RMuint32 tableId);
  RMstatus DisplayVcdInfo(RMuint32 tableId);
  RMstatus DisplayCddaInfo(RMuint32 tableId);
  RMstatus DisplayWMVHDTimeSearch(RMuint32 tableId);
  RMstatus DisplayWMVHDInfo(RMuint32 tableId);
  RMstatus VerifyPasswordChange();
  RMstatus VerifyPassword();
  RMstatus GetParentalLevelPassword(RMuint32 popupId);
  RMstatus p_SetMode(RMuint32 standard, RMuint32 output, RMuint32 resolution);
  RMstatus p_ConfirmResolutionChange(const char* popupName, RMuint32 returnId);
  RMstatus p_SaveNewResolution();
  RMstatus HandleComponentResize();
  RMstatus SetVCDPBC(RMuint8 on);
  RMstatus p_VerifyIP();
  RMstatus p_VerifyDHCP();
  RMstatus p_ClearIPField();
  RMstatus p_SystemUpgrade();
  RMstatus p_OpenKeyboard();
  RMstatus p_CloseKeyboard();
  RMstatus p_VerifySambaIP();
  RMstatus p_VerifySambaDN();
  RMstatus p_show_system_info(RMuint32 commandId, const char* value);
  RMstatus WMVHDSearch();
  RMstatus WatchDVB(RMuint32 commandId, const char* value);
  RMstatus ScanDVB(RMint32 bandwidth);
  RMstatus ScanDVB(const char* tableFile);
  RMstatus p_HandleAutoSamba();
  RMstatus p_ShowReadySamba();
  RMstatus p_ShowProtectedSamba();
  RMstatus update_userid_table();
  RMstatus p_VerifyHostname();
  RMstatus BT_stop_entry(RMint32 index);
  RMstatus p_show_BT_setup();
  RMstatus BT_stop_all(RMuint8 wait);
  RMstatus BT_auto_start_all();
  RMstatus p_SetPreferNet(const char* value);
  RMstatus p_SetLanguage(const char* value);
  RMstatus p_update_BT_setup();
  RMstatus p_apply_BT_setup();
  RMstatus p_wireless_scan_quick(char* text);
  RMstatus p_QuickListPopupReturn(const char* value);
  RMstatus p_QuickSetWirelessSecurity(RMuint32 unused);
  RMstatus p_QuickVerifyWirelessIP(int dhcp);
  RMstatus p_QuickWirelessPage(RMuint8 next);
  RMstatus p_SetPreview(RMuint8 on);
  RMstatus p_StartBGMusicCurrentDir();
  RMstatus p_StartBGMusic(const char* folder);
  RMstatus p_SaveSortSetting();
  RMstatus p_SetResumeTime(RMuint32 seconds);
  RMstatus p_SetHDMIAudio(const char* value);
  RMstatus p_sd_set_slidetime(const char* value);
  RMstatus p_ytActivateListItem();
  RMstatus p_ytInstantMenu(RMuint8 item);
  RMstatus p_ytSetFileAttribute(RMuint32 commandId);
  RMstatus GetIpToken();
  RMstatus ProcessIpToken();
  RMstatus p_ShowMessage_progress(int caption, int body, RMuint8 upgrade);
  RMstatus p_HideMessage_progress();

 private:
  friend struct LaterCommands;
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
  // What a resolution change remembers until it is confirmed or undone.
  struct ResolutionMemory {
    RMuint32 standard = 0, tvOut = 0, hdmi = 0, component = 0, output = 0, focused = 0;
  } m_oldResolution;
  RMuint8 m_resolutionPending = 0;
  RMuint8 m_resolutionConfirmed = 0;
  RMuint8 m_bookmark[1024] = {};
  RMuint32 m_bookmarkDiscId = 0;
  RMuint8 m_resumeRequested = 0;
  RMuint32 m_resumeDiscId = 0;
  std::atomic<RMuint32> m_pendingTvOut{0};
  // ---- end of notifications' and commands' state ----

  // ---- visual events, information displays, photo information ----------
  // (visual_events.cpp, info_displays.cpp, photo_info.cpp)
 public:
  RMstatus DetectScreenSaver();
  // The front panel's scroll: 9 without a front panel.
  RMstatus updateScroll();
  // Upper case, ':' as '-', '.' as 'i', kept in fipText.
  void PatchfipText(const char* text);
  // "%u" of the value in a buffer of the calling thread's.
  static char* int2str(unsigned int value);
  RMstatus ShowFileLoadingMessage(RMuint32 tableId);
  void p_edit_hostname();
  // The photo information table for a picture (a device path, or a URI in
  // the server mode), drawn or hidden.
  RMstatus p_DisplayPhotoFileInfo(const char* path, RMuint8 show);
  RMuint8 p_detect_jpeg(const char* path);
  // The EXIF script's three lines from its answer file (a device path).
  void getExifResult(const char* answerPath, exif::Lines* lines);
  // The EXIF table's three items for a JPEG: the script run with an answer
  // file of this call's own.
  void p_PhotoExifItems(const char* path, exif::Items* items);
  RMuint8 SaverHold() const { return saverHold; }
  RMuint8 scrollSpeed = 3;
  RMuint32 scrollPass = 0;
  RMint32 scrollPos = 0;
  char scrollWindow[8] = {};
  const char* scrollText = nullptr;
  char fipText[64] = {};  // the text last sent to the front panel

 private:
  void PhotoPlainItem(guiTextTableType* table, const char* name, const char* size, int width);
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
  RMstatus SetDvdRegion(typeCommandInfo* info);
  RMstatus p_jump_event();
  RMstatus ClearScreen();
  RMstatus p_mkv_File_jump(int amount);
  RMstatus ShowSetting();
  // Appends the settings summary to `out` (capacity bytes with its end):
  // RM_ERROR when it had to be cut (it then ends after the last whole item).
  RMstatus p_GetPlayerSettings(char* out, std::size_t capacity);
  RMstatus GetDvdParameters(typeKelvaroDvdParameters* parameters);
  RMstatus GetVcdParameters(typeKelvaroVcdParameters* parameters);
  // The media and time a WMV-HD menu left, to resume there.
  RMuint32 menuResumeMedia = 0;
  RMuint32 menuResumeTime = 0;
  // ---- end of the small helpers ----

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
// The key path's globals: the on-screen keyboard is open, a DVB channel is
// watched, the worker slide show is stopped (0 while it runs).
extern RMuint8 p_keyboard_mode;
extern RMuint8 ifwatchdvb_mode;
extern RMuint8 p_stop_all;
// Recursive; shared with the UPnP thread.
extern pthread_mutex_t upnp_mutex;
extern pthread_mutex_t work_mutex;
// Set while a jump is being carried out; the time updates of the video
// selection clear it.
extern std::atomic<RMuint8> video_seek_spin_lock;
// The font size of the settings, as read or as the font command set it.
extern RMuint32 setting_font_size;
