// The worker slide show: two threads take turns over the picture list
// file and run the external slide-show program, one per output scaler,
// with token files as the hand-shake. No path of the player starts it.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/device_path.h"
#include "common/process_runner.h"
#include "common/time_scale.h"
#include "controller/pictures_part.h"
#include "controller/messages.h"
#include "gui/gui_navigation.h"

namespace {

constexpr int kWorkers = 2;
constexpr const char* kListFile = "/tmp/.slide_show_list";
constexpr const char* kProgram = "slide_show";
constexpr const char* kScaler[kWorkers] = {"1", "3"};
constexpr const char* kToken[kWorkers] = {"/tmp/.slide_show_token1", "/tmp/.slide_show_token3"};
constexpr const char* kHalt[kWorkers] = {"/tmp/.slide_show_token_halt1", "/tmp/.slide_show_token_halt3"};
constexpr const char* kThreadName[kWorkers] = {"p_sd_thread_fun0", "p_sd_thread_fun1"};
constexpr RMuint32 kMaxSlideTime = 120;
constexpr std::size_t kNameSize = 1024;
// Generic messages: please wait, a picture not shown, stopped, paused, going on.
constexpr RMuint32 kMessageFailed = 30, kMessageStopped = 31, kMessagePaused = 32, kMessageResumed = 33;
constexpr std::uint64_t kTurnStepUs = 500000, kTokenStepUs = 1000000;
constexpr std::int64_t kPollMs = 20, kProgramStopGraceMs = 500;
// Nominal time the program gets to see a stop before it is stopped.
constexpr std::uint64_t kProgramStopWaitUs = 5000000;

struct Workers {
  PicturesPart* gui = nullptr;
  std::mutex lock;  // p_sd_mutex: the list file and the names
  std::FILE* list = nullptr;
  RMuint32 mode = 0;
  RMuint32 file_pointer = 0;
  char photoname[kWorkers][kNameSize] = {};
  RMuint32 photoIndex[kWorkers] = {};
  char current[kNameSize] = {};  // p_slide_show_current_file
  RMuint32 currentIndex = 0;
  std::atomic<RMuint32> initial_run{0};
  std::atomic<RMuint8> pause_state{0};
  RMthread threads[kWorkers] = {};
  std::atomic<bool> running[kWorkers] = {};
  std::atomic<bool> stoppedByThread{false};
  std::mutex stopper;  // one stopper joins
};

Workers g_sd;

// p_stop_all: set while no show runs. Named apart from GuiCore::Stopping
// (the GUI's own close), which would hide it inside the members below.
bool WorkersStopped() { return __atomic_load_n(&p_stop_all, __ATOMIC_ACQUIRE) != 0; }
void SetStopAll(RMuint8 v) { __atomic_store_n(&p_stop_all, v, __ATOMIC_RELEASE); }

void WriteFile(const char* devicePath, const char* text) {
  std::FILE* f = std::fopen(kv::DevicePath(devicePath).c_str(), "we");
  if (!f) return;
  std::fputs(text, f);
  std::fclose(f);
}

void RemoveFile(const char* devicePath) { ::unlink(kv::DevicePath(devicePath).c_str()); }

bool Exists(const char* devicePath) {
  struct stat st {};
  return ::stat(kv::DevicePath(devicePath).c_str(), &st) == 0;
}

// Sleeps in steps of `stepUs` (nominal) until `done` or a stop.
template <typename Done>
void WaitFor(std::uint64_t stepUs, Done done) {
  while (!WorkersStopped() && !done()) kv::SleepNominalMicros(stepUs);
}

void SleepSlideTime() {
  const std::uint64_t end = kv::MonotonicMicros() + kv::ScaledMicros(std::uint64_t(p_sd_slide_time) * kv::kMicrosPerSecond);
  while (!WorkersStopped() && kv::MonotonicMicros() < end) ::usleep(kPollMs * 1000);
}

// Drops a line feed or carriage return from the last two characters.
void DropLineEnd(char* s) {
  std::size_t n = std::strlen(s);
  for (int i = 0; i < 2 && n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r'); ++i) s[--n] = '\0';
}

// One picture (and its index line on a media server) from the list.
bool ReadPicture(int n) {
  if (!g_sd.list || !std::fgets(g_sd.photoname[n], kNameSize, g_sd.list)) return false;
  DropLineEnd(g_sd.photoname[n]);
  if (g_sd.mode == KELVARO_MODE_FILES) {
    char index[32] = {};
    if (std::fgets(index, sizeof index, g_sd.list)) g_sd.photoIndex[n] = RMuint32(std::strtoul(index, nullptr, 10));
  }
  return g_sd.photoname[n][0] != '\0';
}

// Takes worker n's next picture on its turn; false at a stop or when even
// the list's start gives none.
bool p_sd_get_next_file(int n) {
  WaitFor(kTurnStepUs, [n] {
    std::lock_guard<std::mutex> g(g_sd.lock);
    return g_sd.file_pointer % kWorkers == RMuint32(n);
  });
  if (WorkersStopped()) return false;
  std::lock_guard<std::mutex> g(g_sd.lock);
  bool got = ReadPicture(n);
  if (!got && g_sd.list) {
    std::printf("p_sd_get_next_file_restart()\n");
    std::rewind(g_sd.list);
    got = ReadPicture(n);
  }
  ++g_sd.file_pointer;
  return got;
}

void p_sd_show_osd(int n) {
  {
    std::lock_guard<std::mutex> g(g_sd.lock);
    std::snprintf(g_sd.current, sizeof g_sd.current, "%s", g_sd.photoname[n]);
    g_sd.currentIndex = g_sd.photoIndex[n];
  }
  WriteFile(kToken[n], "");
  if (!WorkersStopped() && g_sd.gui) g_sd.gui->p_sd_show_info_local();
}

// Runs the program for worker n's picture; a stop that it does not see
// within the wait ends it.
bool RunProgram(int n, const char* picture) {
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%u", unsigned(p_sd_slide_time));
  kv::RunOptions o;
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  const pid_t pid = kv::Start({kProgram, "-oscaler", kScaler[n], "-asp", "0", "0", "-p_slidetime", seconds, picture}, o);
  if (pid < 0) return false;
  std::uint64_t stopSeen = 0;
  for (;;) {
    const kv::ExitStatus st = kv::Wait(pid, kPollMs);
    if (st.kind != kv::ExitStatus::Kind::TimedOut) return st.Ok();
    if (!WorkersStopped()) continue;
    if (!stopSeen) stopSeen = kv::MonotonicMicros();
    if (kv::MonotonicMicros() - stopSeen >= kv::ScaledMicros(kProgramStopWaitUs)) {
      kv::Stop(pid, kProgramStopGraceMs);
      return false;
    }
  }
}

void p_sd_stop_slideshow_by_thread(int n);

void* p_sd_thread_fun(void* arg) {
  const int n = int(reinterpret_cast<std::intptr_t>(arg));
  char picture[kNameSize];
  while (!WorkersStopped()) {
    if (!p_sd_get_next_file(n)) {
      if (!WorkersStopped()) p_sd_stop_slideshow_by_thread(n);
      break;
    }
    {
      std::lock_guard<std::mutex> g(g_sd.lock);
      std::snprintf(picture, sizeof picture, "%s", g_sd.photoname[n]);
    }
    if (n == 0 && g_sd.initial_run.exchange(0)) p_sd_show_osd(0);
    if (!WorkersStopped() && !RunProgram(n, picture)) {
      std::printf("thread%d show %s failed!\n", n, picture);
      WaitFor(kTokenStepUs, [n] { return Exists(kToken[n]); });
      RemoveFile(kToken[n]);
      if (!WorkersStopped()) {
        if (g_sd.gui) g_sd.gui->GenericMessageLocked(kMessageFailed);
        SleepSlideTime();
      }
    }
    p_sd_show_osd(n == 0 ? 1 : 0);
  }
  g_sd.running[n] = false;
  return nullptr;
}

// Joins the workers not joined yet, then closes the list (they read it).
void JoinWorkers() {
  std::lock_guard<std::mutex> stopper(g_sd.stopper);
  for (RMthread& t : g_sd.threads) {
    if (t) RMWaitForThreadToFinish(t);
    t = nullptr;
  }
  std::lock_guard<std::mutex> g(g_sd.lock);
  if (g_sd.list) std::fclose(g_sd.list);
  g_sd.list = nullptr;
}

// Both workers may find the list empty at once: the first one stops the
// show, the other only ends.
void p_sd_stop_slideshow_by_thread(int n) {
  if (g_sd.stoppedByThread.exchange(true)) return;
  if (g_sd.gui) g_sd.gui->GenericMessageLocked(kMessageStopped);
  SetStopAll(1);
  g_sd.running[n] = false;
  const int other = n == 0 ? 1 : 0;
  while (g_sd.running[other]) ::usleep(kPollMs * 1000);
  std::printf("main stop by thread%d\n", n);
  if (g_sd.gui) g_sd.gui->p_sd_recover_osd();
}

}  // namespace

RMbool p_sd_is_slideshow_mode() { return !WorkersStopped(); }

void PicturesPart::GenericMessageLocked(RMuint32 code) {
  if (!m_pnav) return;
  m_pnav->kq_enter_screensaver_lock();
  GenericMessage(code);
  m_pnav->kq_leave_screensaver_lock();
}

RMstatus PicturesPart::p_sd_start_slideshow() {
  if (!WorkersStopped()) return RM_ERROR;
  JoinWorkers();
  GenericMessage(kMessageWait);
  p_isoDate2file(kListFile);
  std::FILE* list = std::fopen(kv::DevicePath(kListFile).c_str(), "re");
  if (!list) {
    std::printf("Failed to open photolist=%s\n", kListFile);
    return RM_ERROR;
  }
  if (p_sd_slide_time < 1 || p_sd_slide_time > kMaxSlideTime) {
    std::printf("limitation: 0s <p_sd_slide time< 120s\n");
    std::fclose(list);
    return RM_ERROR;
  }
  std::printf("p_sd_start_slideshow() p_sd_slide_time=%d\n", int(p_sd_slide_time));
  {
    std::lock_guard<std::mutex> g(g_sd.lock);
    g_sd.gui = this;
    g_sd.list = list;
    g_sd.mode = m_playerMode;
    g_sd.file_pointer = 0;
    for (auto& name : g_sd.photoname) name[0] = '\0';
    g_sd.current[0] = '\0';
  }
  for (const char* token : kToken) RemoveFile(token);
  g_sd.initial_run = 1;
  g_sd.stoppedByThread = false;
  // The OSD goes before the workers start: one that ends the show at once
  // brings it back.
  if (m_pnav) m_pnav->ShowOsd(0);
  playerState = MEDIA_PLAYER_PLAY;
  SetStopAll(0);
  for (int n = 0; n < kWorkers; ++n) {
    g_sd.running[n] = true;
    g_sd.threads[n] = RMCreateThread(kThreadName[n], &p_sd_thread_fun, reinterpret_cast<void*>(std::intptr_t(n)));
    if (g_sd.threads[n]) continue;
    // The show cannot run with one worker: the other is stopped.
    std::printf("create thread %d failed\n", n);
    g_sd.running[n] = false;
    for (const char* token : kToken) WriteFile(token, "1");
    SetStopAll(1);
    JoinWorkers();
    p_sd_recover_osd();
    return RM_ERROR;
  }
  GenericMessageLocked(kMessageWait);
  std::printf("main start0\n");
  return RM_OK;
}

RMstatus PicturesPart::p_sd_stop_slideshow() {
  if (WorkersStopped()) {
    JoinWorkers();  // a show its worker ended
    return RM_OK;
  }
  std::printf("p_sd_stop_slideshow()\n");
  GenericMessageLocked(kMessageStopped);
  for (const char* token : kToken) WriteFile(token, "1");
  SetStopAll(1);
  JoinWorkers();
  std::printf("main stop\n");
  return p_sd_recover_osd();
}

RMstatus PicturesPart::p_sd_pause_slideshow() {
  if (m_pnav) m_pnav->p_GenericEvent_Keep(kMessagePaused, 1);
  g_sd.pause_state = 1;
  for (const char* halt : kHalt) WriteFile(halt, "");
  return RM_OK;
}

RMstatus PicturesPart::p_sd_restart_slideshow() {
  if (!g_sd.pause_state) return RM_OK;
  GenericMessage(kMessageResumed);
  g_sd.pause_state = 0;
  for (const char* halt : kHalt) RemoveFile(halt);
  return RM_OK;
}

RMstatus PicturesPart::p_sd_show_info() { return p_sd_show_info_local(); }

// The shown picture's information and its row in the file list.
RMstatus PicturesPart::p_sd_show_info_local() {
  if (!m_pnav) return RM_ERROR;
  char current[kNameSize];
  RMuint32 entry = 0;
  {
    std::lock_guard<std::mutex> g(g_sd.lock);
    std::snprintf(current, sizeof current, "%s", g_sd.current);
    entry = g_sd.currentIndex;
  }
  if (!current[0]) return RM_ERROR;
  // The information is gathered first; it takes the display mutex to draw.
  p_DisplayPhotoFileInfo(current, infoShown ? 1 : 0);
  // The file list remembers the picture's row; on a media server its page
  // follows too, found by the entry index read from the list.
  FollowPictureRow(entry, current);
  return RM_OK;
}

RMstatus PicturesPart::p_sd_recover_osd() {
  if (m_pnav) {
    m_pnav->kq_enter_screensaver_lock();
    m_pnav->ShowOsd(1);
    m_pnav->DisplayPage(m_pnav->m_currentPage);
    m_pnav->kq_leave_screensaver_lock();
  }
  playerState = MEDIA_PLAYER_CLOSE;
  p_CleanRemote();
  return RM_OK;
}

const char* SlideShowCurrentFile() { return g_sd.current; }
