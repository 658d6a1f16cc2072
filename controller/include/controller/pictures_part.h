// The pictures' part of the controller: picture checks and conversion, the
// photo information, what the picture model's threads ask, previews, slide
// shows, background music and the cache record (pictures/).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>

#include "controller/gui_core.h"
#include "gui/gui_records.h"

struct RMdvdAudioStream;
namespace exif {
struct Lines;
struct Items;
}

class PicturesPart : public virtual GuiCore {
 public:
  // What the picture model's threads ask (picture_host.cpp, slide_show.cpp).
  RMuint32 GetSlideShowState() const override { return slideShowState; }
  void kq_setSlideShow(RMuint32 state) override;
  RMuint32 SlideTime() override;
  RMstatus GetFilePath(RMuint32 entry, char* out, RMuint32 capacity) override;
  RMuint8 CheckPicture(const char* path) override;
  RMstatus ConvertPicture(const char* path) override;
  void PictureNotShown(const char* path) override;
  RMuint8 InfoShown() override;
  void ShowPhotoInfo(const char* path, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height) override;
  void FollowPictureRow(RMuint32 entry, const char* path) override;
  // Background music (bg_music.cpp).
  RMstatus p_StartBGMusicCurrentDir();
  RMstatus p_StartBGMusic(const char* folder);
  RMstatus p_StopBGMusic(RMuint8 wait) override;
  // The photo information table for a picture (a device path, or a URI in
  // the server mode), drawn or hidden.
  RMstatus p_DisplayPhotoFileInfo(const char* path, RMuint8 show);
  RMstatus p_DisplayPhotoFileInfo(RMuint32 tableId);
  RMuint8 p_detect_jpeg(const char* path);
  // The EXIF script's three lines from its answer file (a device path).
  void getExifResult(const char* answerPath, exif::Lines* lines);
  // The EXIF table's three items for a JPEG: the script run with an answer
  // file of this call's own.
  void p_PhotoExifItems(const char* path, exif::Items* items);
  // A menu's or a list's picture (play_picture.cpp).
  RMstatus PlayMenu(const char* path) override;
  RMstatus PlayPicture(const char* path) override;
  RMstatus cache_init();
  // The worker slide show (slide_show_workers.cpp).
  RMstatus p_sd_pause_slideshow();
  RMstatus p_sd_restart_slideshow();
  RMstatus p_sd_show_info();
  RMstatus p_sd_stop_slideshow();
  // Checks, conversion, previews, the slide show, background music and the
  // cache record (picture_checks.cpp, picture_conversion.cpp, previews.cpp,
  // slide_show.cpp, slide_show_workers.cpp, bg_music.cpp, cache_dir.cpp).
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

 protected:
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
  void PhotoPlainItem(guiTextTableType* table, const char* name, const char* size, int width);
  std::atomic<RMuint32> slideShowState{0};
};

// The worker slide show is stopped (0 while it runs).
extern RMuint8 p_stop_all;
// True while the worker slide show runs; the picture it shows now.
RMbool p_sd_is_slideshow_mode();
const char* SlideShowCurrentFile();
