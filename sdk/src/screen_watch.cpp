// The screen watcher: a thread that follows the drawing counters, shows
// each finished frame in the window and writes a PNG per page change.
#include "screen_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "common/device_path.h"
#include "gfx_internal.h"
#include "gfx_snapshot.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace gfx {

namespace {

using Clock = std::chrono::steady_clock;

// How often the watcher looks (real time) while a frame or a page file is
// due, and how long the drawing must rest before its frame counts as
// finished: a page is drawn by many calls, and a half-drawn page is not
// shown or written. Drawing that never rests is still shown at least every
// kLongestWait. With nothing due the watcher sleeps until drawing goes on or
// the window speaks, and looks at the outputs-off file every kIdleLookMs.
constexpr auto kPoll = std::chrono::milliseconds(15);
constexpr auto kQuiet = std::chrono::milliseconds(40);
constexpr auto kLongestWait = std::chrono::milliseconds(250);
constexpr int kIdleLookMs = 250;

// The scaler module that shows the OSD.
constexpr RMuint32 kOsdScaler = 6;

std::atomic<std::uint32_t> g_draws{0};
std::atomic<std::uint32_t> g_pages{0};
std::atomic<std::uint32_t> g_presented{0};
std::atomic<std::uint32_t> g_pageSnapshots{0};
std::atomic<bool> g_stop{false};
std::atomic<bool> g_windowOpen{false};
std::mutex g_serviceMutex;
std::thread g_thread;
// Wakes the idle watcher (an eventfd, made once); g_idle while it sleeps, so
// that drawing calls write to it only then.
std::atomic<int> g_wakeFd{-1};
std::atomic<bool> g_idle{false};

void WakeWatcher() {
  const std::uint64_t one = 1;
  (void)!::write(g_wakeFd.load(), &one, sizeof one);
}

// Sleeps until the counters move from what the loop last saw, the window
// has something to say, or it is time to look again.
void IdleWait(int windowFd, std::uint32_t seenDraws, std::uint32_t seenPages) {
  const int wake = g_wakeFd.load();
  g_idle.store(true);
  if (g_draws.load() == seenDraws && g_pages.load() == seenPages && !g_stop.load()) {
    pollfd p[2] = {{wake, POLLIN, 0}, {windowFd, POLLIN, 0}};
    ::poll(p, 2, wake >= 0 ? kIdleLookMs : int(kPoll.count()));
  }
  g_idle.store(false);
  std::uint64_t count = 0;
  if (wake >= 0) (void)!::read(wake, &count, sizeof count);
}

// The firmware's suspend script blanks the outputs while the box sleeps; its
// stand-in says so with this file (a device path) for as long as it runs. A
// file older than this process is a leftover and means nothing.
constexpr const char* kOutputsOffFile = "/tmp/.outputs_off";
const std::time_t g_startTime = std::time(nullptr);

bool ComposeLitScreen(std::vector<std::uint32_t>* px, std::uint32_t* width, std::uint32_t* height);

bool OutputsOff() {
  struct stat st {};
  return ::stat(kv::DevicePath(kOutputsOffFile).c_str(), &st) == 0 && st.st_mtime >= g_startTime;
}

bool WantWindow() {
  const char* display = std::getenv("DISPLAY");
  const char* window = std::getenv("SIM_WINDOW");
  return display && *display && !(window && std::string(window) == "off");
}

std::string SnapshotDir() {
  const char* dir = std::getenv("SIM_SNAPSHOT_DIR");
  return dir ? dir : "";
}

// Writes page `number`'s file (a new page, or the same page drawn on since).
void WritePageSnapshot(const std::string& dir, std::uint32_t number, const std::vector<std::uint32_t>& px,
                       std::uint32_t w, std::uint32_t h) {
  char name[32];
  std::snprintf(name, sizeof name, "/page-%04u.png", number);
  const std::string path = dir + name;
  const RMstatus status = WritePngAtomically(path.c_str(), px, w, h);
  if (status == RM_OK && number > g_pageSnapshots.load()) g_pageSnapshots.store(number);
  sdk::JsonText json(path.c_str());
  sim_trace("sim_screen_page_snapshot", "\"path\":\"%s\",\"w\":%u,\"h\":%u,\"status\":%d", json.c_str(), w, h, status);
}

// The X display went away: the window is closed for good, the snapshots
// and the program go on.
void SayWindowGone(bool* withWindow, bool* windowOk) {
  std::fprintf(stderr, "screen window: the display went away; the window is closed, snapshots go on\n");
  *withWindow = false;
  *windowOk = false;
  g_windowOpen.store(false);
  sim_trace("sim_screen_window_lost", "\"presented\":%u", g_presented.load());
}

// Starts from the counters as they were when the watch was asked for: what
// is drawn before the thread first runs still counts.
void WatchLoop(bool withWindow, std::string dir, std::uint32_t shownDraws, std::uint32_t snappedPages) {
  ScreenWindow window;
  bool windowOk = false;
  std::uint32_t lastDraws = shownDraws, snappedDraws = shownDraws, pageNumber = 0;
  Clock::time_point lastChange = Clock::now(), lastShown = lastChange;
  std::vector<std::uint32_t> px;
  bool outputsOff = false;
  while (!g_stop.load()) {
    // The TV follows the outputs: going dark or lit again is a new picture.
    if (OutputsOff() != outputsOff) {
      outputsOff = !outputsOff;
      NotePageChange();
      NoteDraw();
    }
    const Clock::time_point now = Clock::now();
    const std::uint32_t draws = g_draws.load();
    if (draws != lastDraws) {
      lastDraws = draws;
      lastChange = now;
    }
    const bool rested = now - lastChange >= kQuiet;
    const bool frameDue = draws != shownDraws && (rested || now - lastShown >= kLongestWait);
    const std::uint32_t pages = g_pages.load();
    // A page's file is written once its drawing rests, and written again
    // when drawing on that page goes on (a rest is no proof that a loaded
    // machine finished the page), so the file ends as the page ends.
    const bool newPage = pages != snappedPages;
    const bool pageDue = !dir.empty() && rested && (newPage || (pageNumber > 0 && draws != snappedDraws));
    if (frameDue || pageDue) {
      std::uint32_t w = 0, h = 0;
      if (ComposeScreen(&px, &w, &h)) {
        if (withWindow && frameDue) {
          if (!windowOk) windowOk = window.Open(w, h);
          g_windowOpen.store(windowOk);
          window.Present(px.data(), w, h);
          g_presented.fetch_add(1);
        }
        if (windowOk && window.Lost()) SayWindowGone(&withWindow, &windowOk);
        if (pageDue) WritePageSnapshot(dir, newPage ? pageNumber + 1 : pageNumber, px, w, h);
      }
      if (frameDue) {
        shownDraws = draws;
        lastShown = now;
      }
      if (pageDue) {
        if (newPage) ++pageNumber;
        snappedPages = pages;
        snappedDraws = draws;
      }
    }
    if (windowOk) window.Pump();
    if (windowOk && window.Lost()) SayWindowGone(&withWindow, &windowOk);
    const bool pageOwed = !dir.empty() && (pages != snappedPages || (pageNumber > 0 && draws != snappedDraws));
    if (draws != shownDraws || pageOwed) {
      std::this_thread::sleep_for(kPoll);
    } else {
      IdleWait(windowOk ? window.Fd() : -1, draws, pages);
    }
  }
  g_windowOpen.store(false);
}

}  // namespace

void NoteDraw() {
  g_draws.fetch_add(1);
  if (g_idle.exchange(false)) WakeWatcher();
}

void NoteLayerChange() { NoteDraw(); }

void NotePageChange() {
  g_pages.fetch_add(1);
  if (g_idle.exchange(false)) WakeWatcher();
}

bool ComposeScreen(std::vector<std::uint32_t>* px, std::uint32_t* width, std::uint32_t* height) {
  if (!ComposeLitScreen(px, width, height)) return false;
  if (OutputsOff()) std::fill(px->begin(), px->end(), 0xff000000u);
  return true;
}

namespace {

// The screen as if the outputs were on.
bool ComposeLitScreen(std::vector<std::uint32_t>* px, std::uint32_t* width, std::uint32_t* height) {
  // Once an OSD source is on the OSD scaler, the chip's layers make the
  // screen (background and OSD); before that, the drawing target alone.
  if (sim_dcc_scaler_surface(kOsdScaler) != 0) {
    RMuint32 w = 0, h = 0;
    sim_screen_compose(nullptr, 0, &w, &h);
    px->resize(std::size_t(w) * h);
    if (sim_screen_compose(px->data(), RMuint32(px->size()), &w, &h) != RM_OK) return false;
    *width = w;
    *height = h;
    return true;
  }
  Guard g(Lock());
  Canvas c;
  if (!PeekTargetCanvas(&c)) return false;
  *width = std::uint32_t(c.clip.w);
  *height = std::uint32_t(c.clip.h);
  px->resize(std::size_t(*width) * *height);
  for (std::uint32_t y = 0; y < *height; ++y) {
    const std::uint32_t* row = c.px + std::size_t(y) * c.stride;
    std::uint32_t* out = px->data() + std::size_t(y) * *width;
    for (std::uint32_t x = 0; x < *width; ++x) out[x] = Over(0xff000000u, row[x]);
  }
  return true;
}

}  // namespace

void StartScreenWatch() {
  const bool withWindow = WantWindow();
  std::string dir = SnapshotDir();
  if (!withWindow && dir.empty()) return;
  std::lock_guard<std::mutex> l(g_serviceMutex);
  if (g_thread.joinable()) return;
  if (g_wakeFd.load() < 0) g_wakeFd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  g_stop.store(false);
  g_thread = std::thread(WatchLoop, withWindow, std::move(dir), g_draws.load(), g_pages.load());
  static const bool stopsAtExit = std::atexit([] { StopScreenWatch(); }) == 0;
  (void)stopsAtExit;
}

void StopScreenWatch() {
  std::lock_guard<std::mutex> l(g_serviceMutex);
  if (!g_thread.joinable()) return;
  g_stop.store(true);
  if (g_wakeFd.load() >= 0) WakeWatcher();
  // exit() called on the watcher itself (by a library it calls) cannot wait
  // for it.
  if (g_thread.get_id() == std::this_thread::get_id()) {
    g_thread.detach();
    return;
  }
  g_thread.join();
}

}  // namespace gfx

extern "C" RMuint32 sim_screen_frames_presented(void) { return gfx::g_presented.load(); }
extern "C" RMuint32 sim_screen_page_snapshots(void) { return gfx::g_pageSnapshots.load(); }
extern "C" RMbool sim_screen_window_open(void) { return gfx::g_windowOpen.load() ? 1 : 0; }
