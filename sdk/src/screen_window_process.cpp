// The screen window as a program of its own (kv-screen-window): whatever
// the window's libraries do when the X display dies under them ends that
// program only; here the window is then lost and the watcher goes on.
// Frames go through shared memory, one at a time: while the program shows
// one, only the latest of those that come meanwhile is kept.
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/process_runner.h"
#include "screen_watch.h"
#include "screen_window_protocol.h"
#include "sim/sim_gfx.h"

namespace gfx {

namespace {

using window::Message;

// Real time: opening a window on a loaded machine can take seconds.
constexpr int kOpenWaitMs = 15000;
// After the program said it goes, or was told to: time to end on its own,
// then to end after SIGTERM, then after SIGKILL.
constexpr std::int64_t kEndWaitMs = 3000;
constexpr std::int64_t kTermGraceMs = 1000;
constexpr std::int64_t kKillWaitMs = 5000;

std::atomic<int> g_windowPid{0};

// SIM_SCREEN_WINDOW, else the program the build made, else on PATH.
std::string WindowProgram() {
  const char* env = std::getenv("SIM_SCREEN_WINDOW");
  if (env && *env) return env;
#ifdef KV_SIM_SCREEN_WINDOW
  if (::access(KV_SIM_SCREEN_WINDOW, X_OK) == 0) return KV_SIM_SCREEN_WINDOW;
#endif
  return "kv-screen-window";
}

}  // namespace

struct ScreenWindow::Impl {
  pid_t pid = -1;
  kv::UniqueFd socket;
  kv::UniqueFd pixels;
  void* map = MAP_FAILED;
  std::size_t mapped = 0;
  bool busy = false;  // a frame is with the program
  bool lost = false;
  std::vector<std::uint32_t> pending;  // the latest frame that had to wait
  std::uint32_t pendingWidth = 0, pendingHeight = 0;

  ~Impl() {
    if (pid > 0) {
      Send(Message{window::kQuit, 0, 0});
      End(kEndWaitMs);
    }
    if (map != MAP_FAILED) ::munmap(map, mapped);
  }

  bool Start(std::uint32_t width, std::uint32_t height) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return Complain("socket pair");
    socket.Reset(pair[0]);
    kv::UniqueFd theirs(pair[1]);
    pixels.Reset(::memfd_create("kv-screen-window", MFD_CLOEXEC));
    if (!pixels) return Complain("shared memory");
    if (!Fit(window::FrameBytes(width, height))) return Complain("shared memory");
    kv::RunOptions o;
    o.program = WindowProgram();
    o.programOnHost = true;
    o.passFds = {theirs.Get(), pixels.Get()};
    int error = 0;
    pid = kv::Start({"kv-screen-window", std::to_string(width), std::to_string(height)}, o, &error);
    theirs.Reset();
    if (pid < 0) {
      std::fprintf(stderr, "screen window: cannot start %s: %s\n", o.program.c_str(), std::strerror(error));
      return false;
    }
    g_windowPid.store(pid);
    Message m{};
    if (Receive(&m, kOpenWaitMs) == Heard::kMessage && m.say == window::kReady) return true;
    // The program said why (no display, no SDL video) on its standard error.
    End(kEndWaitMs);
    return false;
  }

  bool Complain(const char* what) {
    std::fprintf(stderr, "screen window: no %s: %s\n", what, std::strerror(errno));
    return false;
  }

  // The shared memory holds at least `bytes`. Only while no frame is with
  // the program: its mapping may be of the old size.
  bool Fit(std::uint64_t bytes) {
    if (bytes <= mapped) return true;
    if (map != MAP_FAILED) ::munmap(map, mapped);
    map = MAP_FAILED;
    mapped = 0;
    if (::ftruncate(pixels.Get(), off_t(bytes)) != 0) return false;
    map = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, pixels.Get(), 0);
    if (map == MAP_FAILED) return false;
    mapped = std::size_t(bytes);
    return true;
  }

  bool Send(const Message& m) {
    if (!socket) return false;
    return ::send(socket.Get(), &m, sizeof m, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(sizeof m);
  }

  enum class Heard { kNothing, kMessage, kGone };

  // One message within `waitMs` (0: only one already there). kGone on end
  // of file, a broken socket or a message of the wrong size.
  Heard Receive(Message* m, int waitMs) {
    pollfd p{socket.Get(), POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, waitMs)) < 0 && errno == EINTR) {
    }
    if (r == 0) return Heard::kNothing;
    ssize_t n;
    while ((n = ::recv(socket.Get(), m, sizeof *m, MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (n < 0 && errno == EAGAIN) return Heard::kNothing;
    return n == ssize_t(sizeof *m) ? Heard::kMessage : Heard::kGone;
  }

  // Reads what the program said; the window is lost once it is gone.
  void Listen() {
    Message m{};
    Heard heard;
    while (!lost && (heard = Receive(&m, 0)) != Heard::kNothing) {
      if (heard == Heard::kGone || m.say == window::kLost) {
        End(kEndWaitMs);
      } else if (m.say == window::kShown) {
        busy = false;
      }
    }
  }

  // The program ends (or has ended): it is reaped, never left a zombie.
  void End(std::int64_t waitMs) {
    lost = true;
    busy = false;
    socket.Reset();  // end of file for the program
    if (pid <= 0) return;
    if (kv::Wait(pid, waitMs).kind == kv::ExitStatus::Kind::TimedOut) kv::Stop(pid, kTermGraceMs, kKillWaitMs);
    pid = -1;
    g_windowPid.store(0);
  }

  void Show(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t bytes = window::FrameBytes(width, height);
    if (!Fit(bytes)) {
      Complain("shared memory");
      return;
    }
    std::memcpy(map, px, std::size_t(bytes));
    if (Send(Message{window::kFrame, width, height})) {
      busy = true;
    } else {
      End(kEndWaitMs);
    }
  }

  void Keep(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
    pending.assign(px, px + std::size_t(width) * height);
    pendingWidth = width;
    pendingHeight = height;
  }

  void ShowPending() {
    if (lost || busy || pending.empty()) return;
    Show(pending.data(), pendingWidth, pendingHeight);
    pending.clear();
  }
};

ScreenWindow::~ScreenWindow() { delete impl_; }

bool ScreenWindow::Open(std::uint32_t width, std::uint32_t height) {
  if (impl_) return true;
  if (!window::FrameFits(width, height)) return false;
  Impl* impl = new Impl;
  if (!impl->Start(width, height)) {
    delete impl;
    return false;
  }
  impl_ = impl;
  return true;
}

bool ScreenWindow::Lost() const { return impl_ && impl_->lost; }

int ScreenWindow::Fd() const { return impl_ && !impl_->lost ? impl_->socket.Get() : -1; }

void ScreenWindow::Present(const std::uint32_t* px, std::uint32_t width, std::uint32_t height) {
  if (!impl_ || impl_->lost || !window::FrameFits(width, height)) return;
  impl_->Listen();
  if (impl_->lost) return;
  if (impl_->busy) {
    impl_->Keep(px, width, height);
    return;
  }
  impl_->pending.clear();
  impl_->Show(px, width, height);
}

void ScreenWindow::Pump() {
  if (!impl_ || impl_->lost) return;
  impl_->Listen();
  impl_->ShowPending();
}

}  // namespace gfx

extern "C" RMuint32 sim_screen_window_pid(void) { return RMuint32(gfx::g_windowPid.load()); }
