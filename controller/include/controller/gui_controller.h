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

class RMkelvaroGui : public DownloadsPart, public DvbPart, public SetupPart, public SourcesPart {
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


  RMuint32 GetSlideShowState() const override { return slideShowState; }
  void kq_setSlideShow(RMuint32 state) override;
  // ---- what the picture model's threads ask (picture_host.cpp) ----
  RMuint32 SlideTime() override;
  RMuint32 PictureListCount() override;
  RMstatus PictureListEntry(RMuint32 position, RMuint32* entry) override;
  RMuint32 PictureListPosition() override;
  void SetPictureListPosition(RMuint32 position) override;
  RMstatus GetFilePath(RMuint32 entry, char* out, RMuint32 capacity) override;
  RMuint8 CheckPicture(const char* path) override;
  RMstatus ConvertPicture(const char* path) override;
  void PictureNotShown(const char* path) override;
  RMuint8 InfoShown() override;
  void ShowPhotoInfo(const char* path, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) override;
  void FollowPictureRow(RMuint32 entry, const char* path) override;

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
  std::atomic<RMuint32> slideShowState{0};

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
  void p_HandlePrePlay_job();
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
  RMstatus PlayFiles(const char* name, RMuint32 entry);
  RMstatus PlayNextFile(RMuint8 manual);
  RMstatus PlayPreviousFile(RMuint8 manual);
  RMstatus PlaySelectedFile(RMuint32 entry);
  RMstatus PlayAVFile(const char* path) override;
  RMstatus PlayPicture(const char* path);
  RMstatus StopFiles(RMuint8 keepScreen);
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
  RMstatus p_StopBGMusic(RMuint8 wait) override;
  RMstatus p_load_video_record();
  RMstatus cache_init();
  RMstatus p_flush_video_record() override;
  RMstatus p_sd_show_info();
  RMstatus p_sd_pause_slideshow();
  RMstatus p_sd_restart_slideshow();
  RMstatus p_sd_stop_slideshow();
  RMstatus p_File_jump(RMuint8 byDigit, RMint32 amount);
  RMstatus p_keep_video_record();
  RMstatus PanVideo(RMuint32 direction);
  RMstatus p_DisplayPhotoFileInfo(RMuint32 tableId);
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
  RMstatus PlayMenu(const char* path);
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
  RMstatus p_StartBGMusicCurrentDir();
  RMstatus p_StartBGMusic(const char* folder);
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
  // The photo information table for a picture (a device path, or a URI in
  // the server mode), drawn or hidden.
  RMstatus p_DisplayPhotoFileInfo(const char* path, RMuint8 show);
  RMuint8 p_detect_jpeg(const char* path);
  // The EXIF script's three lines from its answer file (a device path).
  void getExifResult(const char* answerPath, exif::Lines* lines);
  // The EXIF table's three items for a JPEG: the script run with an answer
  // file of this call's own.
  void p_PhotoExifItems(const char* path, exif::Items* items);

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

  // ---- pictures: checks, conversion, previews, slide shows, background
  // music, the cache record (picture_checks.cpp, picture_conversion.cpp,
  // previews.cpp, slide_show.cpp, slide_show_workers.cpp, bg_music.cpp,
  // cache_dir.cpp) -----------------------------------------------------------
 public:
  static constexpr RMuint8 kPictureCheckNoPath = 9;
  static RMbool IsJPEG(const char* path);
  static RMbool IsSupportedPictureFile(const char* path);
  // 1 the picture may be shown, 0 refused, 9 without a path.
  RMuint8 p_CheckPicResolution(const char* path) override;
  // Converts into `target` at most width x height: 6, or 9.
  RMstatus t_PicSoftTranscode(const char* source, const char* target, RMuint32 width, RMuint32 height) override;
  // Converts for playback into "/tmp/pic_transcode.jpg", fitted to 1920 x 1080.
  RMstatus t_PicSoftTranscode(const char* path);
  // The viewer's size of the picture; both left as they are when unread.
  static RMstatus t_detect_resolution_of_picture(const char* path, int* width, int* height);
  static RMstatus GetAudioStreamInfoText(const struct RMdvdAudioStream* stream, char* out, std::size_t capacity);
  // Previews of the file list ("/tmp/preview/<index>_s.jpg").
  void p_preview_prefetch(RMuint32 index, RMuint8 wait);
  void p_preview_prefetch_upnp(RMuint32 index, RMuint8 wait);
  void p_preview_prefetch_disk(RMuint32 index, RMuint8 wait);
  void p_preview_prefetch_clear();
  void p_preview_disk(RMuint32 index);
  void p_preview_upnp(RMuint32 index);
  // Preview jobs running in the background.
  std::size_t PreviewJobs();
  // The slide show's state and time; the list file of the worker show.
  RMuint8 SlideShowStarted() const { return slideShowStarted; }
  RMuint64 SlideShowStartMs() {
    std::lock_guard<std::mutex> g(slideShowStartLock);
    return slideShowStartMs;
  }
  RMstatus p_isoDate2file(const char* listFile);
  RMstatus p_sd_start_slideshow();
  RMstatus p_sd_show_info_local();
  RMstatus p_sd_recover_osd();
  // A generic message drawn under the display mutex (the workers' threads).
  void GenericMessageLocked(RMuint32 code);
  // Background music.
  RMstatus p_UpdateBGMusic(RMuint8 on);
  RMstatus p_UpdateBGMusicNoUpdate(RMuint8 on);
  RMuint8 BGMusicPlaying() const { return p_bg_stop_music_signal == 0; }
  // The cache record.
  RMstatus cache_clean_all();
  RMstatus cache_add(const char* path);
  const char* CacheFileName() const { return cache_filename; }
  RMuint32 CacheLRU() const { return cache_pLRU; }
  // Ends the picture services' threads and jobs (Close).
  void StopPictureServices();

  // The music thread's side.
  static void* p_BGMusicThread(void* controller);
  RMstatus p_BGMusicThread_open_playlist();
  RMuint8 p_BGMusicThread_get_next_playlist(char* buffer, std::size_t size);
  void p_BGMusicThread_close_playlist();

 private:
  void InstallPreviewHooks();
  void PlayBGMusicFile(const char* path);
  void JoinBGMusicThread();
  std::atomic<RMuint8> slideShowStarted{0};
  // 64 bits: written under its lock (no 64-bit atomics on the device).
  std::mutex slideShowStartLock;
  RMuint64 slideShowStartMs = 0;
  std::atomic<RMuint8> p_bg_stop_music_signal{1};
  RMthread p_BGMusicThread_pid = nullptr;
  std::FILE* filelist = nullptr;
  std::atomic<pid_t> m_bgMusicPlayer{0};
  std::atomic<RMuint8> m_bgMusicKill{0};
  char cache_filename[1024] = {};
  RMuint32 cache_pLRU = 0;
  // ---- end of pictures ----
};

extern RMkelvaroGui* g_gui;
// The key path's globals: the on-screen keyboard is open, the worker slide
// show is stopped (0 while it runs).
extern RMuint8 p_keyboard_mode;
extern RMuint8 p_stop_all;
// True while the worker slide show runs; the picture it shows now.
RMbool p_sd_is_slideshow_mode();
const char* SlideShowCurrentFile();
// Set while a jump is being carried out; the time updates of the video
// selection clear it.
extern std::atomic<RMuint8> video_seek_spin_lock;
