// Background music: the scan script lists a folder's music files, and a
// thread plays them one after the other through the external player, in a
// loop, until it is told to stop. The icons on five pages follow it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/device_path.h"
#include "common/nominal_wait.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/pictures_part.h"
#include "controller/messages.h"
#include "controller/picture_tools.h"
#include "gui/gui_navigation.h"
#include "player/test_rmfp_client.h"

namespace {

// Starts, runs and stops one music thread that plays the files of a scanned list through an
// external player process. The stop signal is the shared state: 0 while music runs, 1 when it is
// stopped or should stop. Starting scans the folder, lowers the signal and creates the thread;
// stopping raises the signal, asks the player to quit and joins the thread. A second flag lets the
// thread end a player that outlasts the wait.
constexpr const char* kScanScript = "/upgrade/scanmusic.sh";
constexpr const char* kMusicList = "/tmp/.bg_music_list";
constexpr const char* kPlayerFifo = "/tmp/.sync_player_fifo";
constexpr const char* kPlayer = "test_rmfp";
constexpr const char* kIconOff = "bg_music_logo";
constexpr const char* kIconOn = "bg_music_logo_f2";
// Generic messages: music started, stopped, refused, an empty list.
constexpr RMuint32 kMessageStarted = 4, kMessageStopped = 6, kMessageRefused = kMessageNotNow, kMessageEmpty = 13;
// Nominal waits: between two files; for the thread to see a stop.
constexpr std::uint64_t kGapUs = 2000000, kStopWaitUs = 5000000;
constexpr std::int64_t kScanTimeoutMs = 60000;
constexpr std::int64_t kPollMs = 20;
constexpr std::int64_t kPlayerStopGraceMs = 500;
constexpr std::size_t kLineSize = 1024;

const GuiFixedPage kIconPages[] = {FIXED_SERVER_LIST_PAGE, FIXED_MAIN_PAGE, FIXED_DLNA_FILE_LIST_PAGE,
                                   FIXED_LOCAL_FILE_LIST_PAGE, FIXED_YOUTUBE_PAGE};

// Sleeps the nominal time in short steps; false as soon as `stop` holds.
template <typename Stop>
bool NominalSleep(std::uint64_t nominalUs, Stop stop) {
  kv::NoteNominalWait(nominalUs);
  const std::uint64_t end = kv::MonotonicMicros() + kv::ScaledMicros(nominalUs);
  // If the deadline passes between this test and the subtraction below, the unsigned difference
  // wraps to a huge number, and the minimum still limits the sleep to 20 ms.
  while (kv::MonotonicMicros() < end) {
    if (stop()) return false;
    ::usleep(useconds_t(std::min<std::uint64_t>(end - kv::MonotonicMicros(), std::uint64_t(kPollMs) * 1000)));
  }
  return !stop();
}

}  // namespace

// Sets both icons on every listed page as opposites, without drawing; the change shows when a page
// is next drawn.
RMstatus PicturesPart::p_UpdateBGMusicNoUpdate(RMuint8 on) {
  if (!m_pnav) return RM_ERROR;
  for (GuiFixedPage row : kIconPages) {
    const RMuint32 page = m_pnav->FixedPage(row);
    m_pnav->p_SetPageBitmap(page, kIconOff, on ? 0 : 1, 0);
    m_pnav->p_SetPageBitmap(page, kIconOn, on ? 1 : 0, 0);
  }
  return RM_OK;
}

RMstatus PicturesPart::p_UpdateBGMusic(RMuint8 on) {
  if (!m_pnav) return RM_ERROR;
  for (GuiFixedPage row : kIconPages) {
    const RMuint32 page = m_pnav->FixedPage(row);
    // Only the page on screen is redrawn; the others just store which icon is visible.
    const RMuint8 redraw = page == m_pnav->m_currentPage ? 1 : 0;
    m_pnav->p_SetPageBitmap(page, kIconOff, on ? 0 : 1, redraw);
    m_pnav->p_SetPageBitmap(page, kIconOn, on ? 1 : 0, redraw);
  }
  return RM_OK;
}

RMstatus PicturesPart::p_StartBGMusic(const char* folder) {
  if (!folder || !m_pnav) return RM_ERROR;
  // Signal 0 means music is already running, so a second start is refused instead of replacing it.
  if (p_bg_stop_music_signal == 0) {
    GenericMessage(kMessageRefused);
    return RM_ERROR;
  }
  // A thread that ended by itself still has to be joined before its handle is overwritten below.
  JoinBGMusicThread();
  // A folder that reads like an option would be taken for one by the script.
  if (kv::LooksLikeOption(folder)) return RM_ERROR;
  ::unlink(kv::DevicePath(kPlayerFifo).c_str());
  kv::RunOptions o;
  o.timeoutMs = kScanTimeoutMs;
  kv::Run({kScanScript, folder, kMusicList}, o);
  // Both flags are reset before the thread exists. A signal still at 1 would end its loop at once,
  // and a kill flag left by the last join would stop each player after its first 20 ms poll.
  p_bg_stop_music_signal = 0;
  m_bgMusicKill = 0;
  p_BGMusicThread_pid = RMCreateThread("p_BGMusicThread", &PicturesPart::p_BGMusicThread, this);
  if (!p_BGMusicThread_pid) {
    std::printf("Cannot create p_BGMusicThread thread\n");
    // Raised again so that the next start is not refused as already running.
    p_bg_stop_music_signal = 1;
    p_UpdateBGMusic(0);
    return RM_ERROR;
  }
  return RM_OK;
}

RMstatus PicturesPart::p_StartBGMusicCurrentDir() {
  // Needs the local file list on screen with entries loaded and a directory that is not empty.
  const bool listed = m_pnav && m_pnav->m_currentPage == m_pnav->FixedPage(FIXED_LOCAL_FILE_LIST_PAGE) &&
                      m_pnav->m_isoData.entries && m_pnav->m_isoData.directory[0];
  if (!listed) {
    GenericMessage(kMessageRefused);
    std::printf("p_StartBGMusicCurrentDir() bad current directory\n");
    return RM_ERROR;
  }
  char folder[GUI_ISO_DIRECTORY];
  std::snprintf(folder, sizeof folder, "%s", m_pnav->m_isoData.directory);
  std::printf("p_StartBGMusicCurrentDir(%s) \n", folder);
  return p_StartBGMusic(folder);
}

RMstatus PicturesPart::p_StopBGMusic(RMuint8 redraw) {
  if (p_bg_stop_music_signal == 1) {
    JoinBGMusicThread();  // a thread that ended by itself (an empty list)
    return RM_OK;
  }
  GenericMessage(kMessageStopped);
  // Raised before the player is told to quit; otherwise the thread could see the player end and go
  // on to the next file.
  p_bg_stop_music_signal = 1;
  p_quit_sync_player();
  if (redraw) p_UpdateBGMusic(0);
  else p_UpdateBGMusicNoUpdate(0);
  JoinBGMusicThread();
  return RM_OK;
}

// Joins the music thread: it sees the flag after the file being played;
// a player that does not end within the wait is stopped (its own pid).
void PicturesPart::JoinBGMusicThread() {
  // The signal must already be 1, or the thread would keep playing and the final wait would not
  // end. Without a thread there is nothing to do.
  if (!p_BGMusicThread_pid) return;
  const std::uint64_t end = kv::MonotonicMicros() + kv::ScaledMicros(kStopWaitUs);
  while (m_bgMusicPlayer.load() != 0 && kv::MonotonicMicros() < end) ::usleep(kPollMs * 1000);
  // Set after the wait of five nominal seconds, or earlier if no player is running;
  // PlayBGMusicFile sees it at its next poll.
  m_bgMusicKill = 1;
  RMWaitForThreadToFinish(p_BGMusicThread_pid);
  p_BGMusicThread_pid = nullptr;
}

void PicturesPart::StopPictureServices() {
  p_StopBGMusic(0);
  p_sd_stop_slideshow();
  p_preview_prefetch_clear();
  pictures::StopConversions();
}

RMstatus PicturesPart::p_BGMusicThread_open_playlist() {
  // The "e" closes the list on exec, so player processes do not inherit it.
  filelist = std::fopen(kv::DevicePath(kMusicList).c_str(), "re");
  if (!filelist) {
    std::printf("p_BGMusicThread_open_playlist() open (%s) error !!\n", kMusicList);
    return RM_ERROR;
  }
  return RM_OK;
}

void PicturesPart::p_BGMusicThread_close_playlist() {
  if (filelist) std::fclose(filelist);
  filelist = nullptr;
}

RMuint8 PicturesPart::p_BGMusicThread_get_next_playlist(char* buffer, std::size_t size) {
  if (!filelist || !buffer || size < 2) {
    std::printf("p_BGMusicThread_get_next_playlist() open (%s) error !!\n", kMusicList);
    if (m_pnav) m_pnav->kq_enter_screensaver_lock();
    p_UpdateBGMusic(0);
    if (m_pnav) m_pnav->kq_leave_screensaver_lock();
    return 0;
  }
  if (pictures::NextMusicLine(filelist, buffer, size)) return 1;
  std::printf("p_BGMusicThread_get_next_playlist() (%s) is empty !!\n", kMusicList);
  if (m_pnav) m_pnav->kq_enter_screensaver_lock();
  p_UpdateBGMusic(0);
  GenericMessage(kMessageEmpty);
  if (m_pnav) m_pnav->kq_leave_screensaver_lock();
  // An empty list counts as stopped, which lets p_StartBGMusic accept a new folder; the finished
  // thread is joined then.
  p_bg_stop_music_signal = 1;
  return 0;
}

// Plays one file and waits for the player; a stop that the player ignores
// ends it (only this thread's own child).
void PicturesPart::PlayBGMusicFile(const char* path) {
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  const pid_t pid = kv::Start({kPlayer, "-nosubs", path}, o);
  // A player that cannot be started is skipped, and the thread goes on after the usual gap.
  if (pid < 0) return;
  m_bgMusicPlayer = pid;
  for (;;) {
    // Each wait lasts 20 ms at most; any result but a timeout means the player is no longer waited
    // for.
    if (kv::Wait(pid, kPollMs).kind != kv::ExitStatus::Kind::TimedOut) break;
    if (m_bgMusicKill) {
      kv::Stop(pid, kPlayerStopGraceMs);
      break;
    }
  }
  // Zero tells JoinBGMusicThread that no player is left to wait for.
  m_bgMusicPlayer = 0;
}

void* PicturesPart::p_BGMusicThread(void* controller) {
  PicturesPart& g = *static_cast<PicturesPart*>(controller);
  if (g.p_BGMusicThread_open_playlist() != RM_OK) {
    g.p_bg_stop_music_signal = 1;
    return nullptr;
  }
  std::printf("----------------------------------------\n");
  char line[kLineSize];
  while (std::fgets(line, sizeof line, g.filelist)) std::printf("%s", line);
  // Printing read the list to its end, so playing has to begin from the top again.
  std::rewind(g.filelist);
  std::printf("----------------------------------------\n");
  std::printf("BGMusicThread() start\n");
  // A stop that came during start-up must not be followed by lit icons and a start message.
  if (g.m_pnav && g.p_bg_stop_music_signal == 0) {
    g.m_pnav->kq_enter_screensaver_lock();
    g.p_UpdateBGMusic(1);
    g.GenericMessage(kMessageStarted);
    g.m_pnav->kq_leave_screensaver_lock();
  }
  auto stopped = [&g] { return g.p_bg_stop_music_signal == 1; };
  while (!stopped()) {
    if (!g.p_BGMusicThread_get_next_playlist(line, sizeof line)) break;
    // Tested again because a stop may arrive while the next line is being read.
    if (stopped()) break;
    g.PlayBGMusicFile(line);
    // The result can be dropped, since the loop condition tests the same signal.
    NominalSleep(kGapUs, stopped);
  }
  g.p_BGMusicThread_close_playlist();
  std::printf("BGMusicThread() stop\n");
  return nullptr;
}
