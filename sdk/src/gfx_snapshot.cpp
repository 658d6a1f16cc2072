// Snapshots: 8-bit RGBA PNG files of surfaces, on request or on SIGUSR1.
#include <png.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gfx_internal.h"
#include "gfx_snapshot.h"
#include "screen_watch.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace gfx {

namespace {

// Copies `w` x `h` pixels of a surface (under the lock).
bool CopySurface(std::uint32_t address, bool target, std::vector<std::uint32_t>* out, std::uint32_t* w,
                 std::uint32_t* h) {
  // Held only while copying. Encoding and file output work on the private copy, so drawing does
  // not wait for the disk.
  Guard g(Lock());
  Canvas c;
  SurfaceView v;
  if (target) {
    // Peek, so that taking a snapshot does not count as drawing.
    if (!PeekTargetCanvas(&c)) return false;
  } else {
    if (!FindSurface(address, &v)) return false;
    c.px = v.px;
    c.stride = int(v.width);
    c.clip = Rect{0, 0, int(v.width), int(v.height)};
  }
  *w = std::uint32_t(c.clip.w);
  *h = std::uint32_t(c.clip.h);
  // The copy is packed to *w words per row, whatever the surface's stride, as sim_png_write
  // expects.
  out->resize(std::size_t(*w) * *h);
  for (std::uint32_t y = 0; y < *h; ++y)
    std::copy(c.px + std::size_t(y) * c.stride, c.px + std::size_t(y) * c.stride + *w,
              out->data() + std::size_t(y) * *w);
  return true;
}

}  // namespace

RMstatus WritePngAtomically(const char* path, const std::vector<std::uint32_t>& px, std::uint32_t w,
                         std::uint32_t h) {
  if (!path || !*path) return RM_ERROR;
  // Next to the final file, so the rename stays on one file system and replaces it in one step.
  // The pid keeps two processes from sharing a temporary file.
  const std::string tmp = std::string(path) + ".tmp." + std::to_string(::getpid());
  if (sim_png_write(tmp.c_str(), px.data(), w, h) != RM_OK) {
    ::unlink(tmp.c_str());
    return RM_ERROR;
  }
  if (::rename(tmp.c_str(), path) != 0) {
    ::unlink(tmp.c_str());
    return RM_ERROR;
  }
  return RM_OK;
}

namespace {

// The address is ignored when target is true. A null path fails in WritePngAtomically and is
// traced as an empty string; if the copy fails, the traced sizes are 0.
RMstatus Snapshot(std::uint32_t address, bool target, const char* path, const char* call) {
  std::vector<std::uint32_t> px;
  std::uint32_t w = 0, h = 0;
  RMstatus status = CopySurface(address, target, &px, &w, &h) ? WritePngAtomically(path, px, w, h) : RM_ERROR;
  if (Tracing()) {
    sdk::JsonText name(path ? path : "");
    sim_trace(call, "\"path\":\"%s\",\"w\":%u,\"h\":%u,\"status\":%d", name.c_str(), w, h, status);
  }
  return status;
}

RMstatus ComposedSnapshot(const char* path) {
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint32_t> px;
  if (!ComposeScreen(&px, &w, &h)) return RM_ERROR;
  const RMstatus status = WritePngAtomically(path, px, w, h);
  if (Tracing()) {
    sdk::JsonText name(path ? path : "");
    sim_trace("sim_screen_signal_snapshot", "\"path\":\"%s\",\"w\":%u,\"h\":%u,\"status\":%d", name.c_str(), w, h, status);
  }
  return status;
}

// ---- SIGUSR1 service --------------------------------------------------------

std::atomic<bool> g_requested{false};
std::atomic<bool> g_stop{false};
std::atomic<std::uint32_t> g_written{0};
// Wakes the service thread. sem_post may be called from a signal handler, unlike a mutex or
// condition variable.
sem_t g_wake;
// Set before the handler is installed, so the handler cannot post to an uninitialised semaphore.
bool g_semReady = false;
bool g_handlerInstalled = false;
std::thread g_thread;
std::mutex g_serviceMutex;

// Runs in whatever thread took the signal, so errno is put back after sem_post. The flag is raised
// before the post, so the woken thread finds it.
void OnSignal(int) {
  const int saved = errno;
  g_requested.store(true);
  if (g_semReady) sem_post(&g_wake);
  errno = saved;
}

void ServiceLoop(std::string path) {
  for (;;) {
    // A signal can interrupt the wait; that is not a wake-up, so wait again.
    while (sem_wait(&g_wake) != 0 && errno == EINTR) {
    }
    if (g_stop.load()) return;
    // Taking the flag merges signals: three that arrive before the thread wakes give one file, and
    // the two spare wake-ups find it false.
    if (g_requested.exchange(false)) {
      // The whole screen once an OSD source is on the OSD scaler, else the
      // drawing target as before.
      const RMstatus status = sim_dcc_scaler_surface(6) ? ComposedSnapshot(path.c_str())
                                                        : Snapshot(0, true, path.c_str(), "sim_gfx_signal_snapshot");
      if (status == RM_OK) g_written.fetch_add(1);
    }
  }
}

}  // namespace

void StartSignalSnapshots() {
  const char* env = std::getenv("SIM_SNAPSHOT");
  if (!env || !*env) return;
  std::lock_guard<std::mutex> l(g_serviceMutex);
  // A joinable thread means the service is already running.
  if (g_thread.joinable()) return;
  if (!g_semReady) {
    if (sem_init(&g_wake, 0, 0) != 0) return;
    g_semReady = true;
  }
  if (!g_handlerInstalled) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGUSR1, &sa, nullptr) != 0) return;
    g_handlerInstalled = true;
  }
  // Must come before the thread starts; a true left by an earlier stop would end the loop at its
  // first wake-up.
  g_stop.store(false);
  // The path is copied here, so later changes to the environment have no effect on this thread.
  g_thread = std::thread(ServiceLoop, std::string(env));
  // Destroying a joinable std::thread terminates the process, so a program that exits without
  // gfxUnInit still needs the join. The static registers the handler once over repeated starts.
  static const bool stopsAtExit = std::atexit([] { StopSignalSnapshots(); }) == 0;
  (void)stopsAtExit;
}

// The caller must not hold Lock(): the thread may be waiting for it in CopySurface, and the join
// would never return. A second call finds nothing to join and returns.
void StopSignalSnapshots() {
  std::lock_guard<std::mutex> l(g_serviceMutex);
  if (!g_thread.joinable()) return;
  // Set before the post, so the wake-up sees it.
  g_stop.store(true);
  sem_post(&g_wake);
  g_thread.join();
}

}  // namespace gfx

extern "C" RMstatus sim_png_write(const char* path, const RMuint32* argb, RMuint32 width, RMuint32 height) {
  if (!path || !argb || width == 0 || height == 0) return RM_ERROR;
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4u);
  // libpng's RGBA format wants bytes in that order in memory: 0x80112233 is written as 11 22 33
  // 80.
  for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
    const std::uint32_t p = argb[i];
    rgba[i * 4 + 0] = std::uint8_t(p >> 16);
    rgba[i * 4 + 1] = std::uint8_t(p >> 8);
    rgba[i * 4 + 2] = std::uint8_t(p);
    rgba[i * 4 + 3] = std::uint8_t(p >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
#ifdef PNG_IMAGE_FLAG_FAST
  // Favours encoding speed over file size; the pixels are the same.
  image.flags = PNG_IMAGE_FLAG_FAST;
#endif
  // The first 0 keeps the 8-bit samples as they are; the second, the row stride, means rows
  // without padding.
  const int ok = png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr);
  png_image_free(&image);
  return ok ? RM_OK : RM_ERROR;
}

extern "C" RMstatus sim_gfx_snapshot(const char* path) { return gfx::Snapshot(0, true, path, "sim_gfx_snapshot"); }

extern "C" RMstatus sim_gfx_snapshot_surface(RMuint32 address, const char* path) {
  return gfx::Snapshot(address, false, path, "sim_gfx_snapshot_surface");
}

// Counts only files written in full, and goes on counting across gfxUnInit and gfxInit.
extern "C" RMuint32 sim_gfx_signal_snapshots(void) { return gfx::g_written.load(); }
