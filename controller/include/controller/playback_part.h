// The playback part of the controller: the play list and its steps, the
// media sequence of disc menus, resume offers and the resume store,
// seeking, time search, the playing media's information tables and
// chapters, zoom, repeat and the instant menu (playback/).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "controller/disc_info.h"
#include "controller/gui_core.h"
#include "controller/shared_file_info.h"
#include "gui/gui_records.h"

// An event of the old disc players' GUI (SendEvent takes none).
using RMguiEvent = RMuint32;

class PlaybackPart : public virtual GuiCore {
 public:
  // Repeat modes: off, the current file ("TRACK"), the whole list ("ALL").
  static constexpr RMuint32 kRepeatOff = 0, kRepeatTrack = 1, kRepeatAll = 6;
  // The GUI description's media played as a sequence (WMV-HD disc menus).
  static constexpr RMuint32 kMaxSequenceMedia = 80;
  static constexpr RMuint32 kMediaRepeatChapter = 2, kMediaRepeatTitle = 3;
  // seekKind after a forward, a backward and a percentage jump.
  static constexpr RMuint32 kSeekForward = 557, kSeekBackward = 558, kSeekPercent = MEDIA_PLAYER_PLAY;

  // The play list as the picture model's threads read it (play_list.cpp).
  RMuint32 PictureListCount() override;
  RMstatus PictureListEntry(RMuint32 position, RMuint32* entry) override;
  RMuint32 PictureListPosition() override;
  void SetPictureListPosition(RMuint32 position) override;
  RMuint32 GetRandomValue(RMint32 range) override;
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
  // The pool index of the play list's current entry.
  RMuint32 PlayListCurrentIndex() override;
  RMstatus p_Handle_Resume();
  RMstatus ZoomVideo(RMuint8 level);
  RMstatus p_load_video_record();
  RMstatus p_flush_video_record() override;
  RMstatus p_File_jump(RMuint8 byDigit, RMint32 amount);
  RMstatus p_keep_video_record();
  RMstatus PanVideo(RMuint32 direction);
  // Called by repeat and the instant menu's sort.
  RMstatus HandleWMVHDRepeat(RMuint8 toggle);
  RMstatus PlayMediaFiles(RMuint32 mediaId, RMuint32 chapterId);
  RMstatus PlayMediaChapter(RMuint32 chapterId);
  RMstatus PlayMedia(RMuint32 mediaId);
  RMstatus PlayNextMediaFile(RMuint8 manual);
  RMstatus PlayPreviousMediaFile();
  // The time-search popups (time_search.cpp): each toggles the popup given
  // while a player is open and its media allow it; 9 otherwise.
  RMstatus DisplayFileTimeSearch(RMuint32 popupId);
  RMstatus DisplayWMVHDTimeSearch(RMuint32 popupId);
  RMstatus DisplayAudioCDTimeSearch(RMuint32 popupId);
  RMstatus DisplayVcdTimeSearch(RMuint32 popupId);
  RMstatus DisplayDvdTimeSearch(RMuint32 popupId);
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
  RMstatus ShowFileLoadingMessage(RMuint32 tableId);
  void p_edit_hostname();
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
  RMstatus ResetZoom();
  RMstatus HandleZoom();
  RMuint8 ZoomLevel() const { return zoomLevel; }
  RMuint8 ZoomX() const { return zoomX; }
  RMuint8 ZoomY() const { return zoomY; }
  RMstatus p_Seek(RMint32 delta);
  RMstatus p_Seek_special(RMuint32 key);
  RMstatus Seek(RMuint32 seconds);
  RMstatus UpdateCddaInfo(const typeKelvaroCddaInfo& info);
  RMstatus UpdateVcdInfo(const typeKelvaroVcdInfo& info);
  RMstatus UpdateDvdInfo(const typeKelvaroDvdInfo& info);
  RMstatus SetChapterBoundaries(RMuint32 mediaId);
  RMstatus UpdateChapterLocation(RMuint32 mediaId, RMuint32 seconds);
  RMstatus PlayMediaChapterFromList(RMuint32 mediaId, RMuint8 forward);

  // Playing-media information: the time notification's payload (written on
  // the players' threads), the last jump, the popup's transport-stream
  // request and the play list's repeat mode (0 off, 1 file, 6 list).
  SharedFileInfo fileInfo;
  // Read and taken on the playback thread too.
  std::atomic<RMuint32> seekKind{MEDIA_PLAYER_CLOSE};
  RMuint32 seekTarget = 0;
  std::atomic<RMuint8> tsRecordRequest{0};
  RMuint32 repeatMode = 0;
  // The video is zoomed; zoom is refused for what plays.
  RMuint8 zoomActive = 0;
  RMuint8 zoomForbidden = 0;
  // ---- the play list (play_list.cpp, play_av_file.cpp) ---------------------
  // Cleared as one block by ClearIsoPlayList; `entries` and `order` hold
  // `capacity` slots. Its repeat mode is `repeatMode` above.
  struct PlayListState {
    RMuint32 count = 0;
    RMuint32 position = 0;  // a position in `order` while shuffle is on
    RMuint8 active = 0;
    RMuint32 fileKind = 0;  // an RMguiFileType: GUI_FILE_VIDEO, _AUDIO or _PICTURE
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
  // The resume store's slots (video_record.cpp).
  static constexpr RMuint32 kVideoRecordSlots = 6;
  struct VideoRecord {
    char path[kVideoRecordSlots][1024] = {};
    RMuint32 seconds[kVideoRecordSlots] = {};
    RMuint32 next_index = 0;
    RMuint32 dirty = 0;
  } p_video_record;
  // The instant menu's repeat choice, applied by the setmode helper.
  RMuint32 repeatChoice = 0;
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
  // The sequence was started by the disc menu's start-up object.
  RMuint8 startUpSequence = 0;
  std::atomic<RMuint32> loadingTable{0};  // a text table shown while the list loads
  // The media and time a WMV-HD menu left, to resume there.
  RMuint32 menuResumeMedia = 0;
  RMuint32 menuResumeTime = 0;
  // The information text table shown (set by the information displays).
  RMuint32 infoTable = 0;
  // The media sequence's repeat text (its chapter is mediaSequence.chapter).
  char mediaRepeatText[8] = "OFF";

 protected:
  // The play list's steps (play_list.cpp, play_av_file.cpp).
  struct PlayStep {
    bool play;
    RMuint32 position;
  };
  struct OpenOutcome {
    RMstatus status;
    bool openFailed;  // the player refused the file: the list moves on
  };
  // The media sequence's steps (media_sequence.cpp).
  struct MediaStep {
    RMstatus status;
    bool open;  // the media at the new position is to be opened
  };
  RMstatus ReservePlayList(RMuint32 rows);
  RMuint32 PlayListIndex(RMuint32 position) const;
  PlayStep ChooseStep(bool back, RMuint8 manual, bool afterFailure);
  RMstatus StepPlayListFiles(bool back, RMuint8 manual);
  OpenOutcome OpenPosition(RMuint32 position);
  OpenOutcome OpenAVFile(const char* path);
  MediaStep StepMediaSequence(RMuint8 manual);
  OpenOutcome OpenMedia(RMuint32 mediaId);
  bool OfferResume(const char** path) override;
  void ApplyInstantMenuRepeat();
  // The mode, its text and the time line's symbol.
  void SetRepeatMode(RMuint32 mode);
  RMstatus ToggleTimeSearch(RMuint32 popupId, bool applies);
  RMstatus ApplyZoomWindow(RMuint8 level, RMuint8 x, RMuint8 y);
  RMstatus SendJumpKey(RMremoteKey key, RMuint32 value);
  RMstatus JumpTimes(const char* who, RMuint32* total, RMuint32* elapsed);
  // The information table's record with at least that many items.
  bool InfoTable(guiTextTableType* table, RMuint16 minimumItems);
  RMstatus SeekChapterStart(RMuint32 mediaId, RMuint32 chapterId);
  void SetMediaRepeatText(const char* text);
  char repeatText[8] = "OFF";
  // The resume store's flush counter (video_record.cpp).
  RMuint32 videoRecordCalls = 0;
  RMuint8 zoomLevel = 0;
  RMuint8 zoomX = 0;
  RMuint8 zoomY = 0;
};

// Set while a jump is being carried out; the time updates of the video
// selection clear it.
extern std::atomic<RMuint8> video_seek_spin_lock;
