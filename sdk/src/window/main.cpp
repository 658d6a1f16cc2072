// kv-screen-window WIDTH HEIGHT: the screen watcher's window. The watcher
// hands it a socket (descriptor 3) and the shared frame pixels (4); it
// shows each frame it is told of, answers when done, and ends when told to,
// when the watcher goes, or when the display does.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen_window_protocol.h"
#include "sdl_window.h"

namespace {

using gfx::window::Message;
namespace proto = gfx::window;

// How long the program waits for a message or the display before it looks
// at the window's events anyway. Each wait follows a Pump, which leaves no
// event in the libraries' queues (those would not wake the wait), so this
// only keeps the display's screen saver told now and then.
constexpr int kEventWaitMs = 5000;

void Tell(proto::Say say) {
  const Message m{say, 0, 0};
  (void)!::send(proto::kSocketFd, &m, sizeof m, MSG_NOSIGNAL);
}

// The display went away: the window's libraries are not taken down (their
// clean-up may wait on the dead connection); the program ends now.
void DisplayLost() {
  Tell(proto::kLost);
  ::_exit(proto::kExitDisplayLost);
}

bool ParseSide(const char* text, std::uint32_t* side) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v == 0 || v > proto::kMaxSide) return false;
  *side = std::uint32_t(v);
  return true;
}

// The watcher's pixels, mapped as far as the shared memory reaches.
class Pixels {
 public:
  ~Pixels() {
    if (map_ != MAP_FAILED) ::munmap(map_, size_);
  }
  // The frame of width x height, or null when the memory is smaller.
  const std::uint32_t* Frame(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t bytes = proto::FrameBytes(width, height);
    if (bytes > size_ && !Remap()) return nullptr;
    return bytes <= size_ ? static_cast<const std::uint32_t*>(map_) : nullptr;
  }

 private:
  bool Remap() {
    struct stat st {};
    if (::fstat(proto::kPixelsFd, &st) != 0 || st.st_size <= 0) return false;
    if (map_ != MAP_FAILED) ::munmap(map_, size_);
    size_ = 0;
    map_ = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, proto::kPixelsFd, 0);
    if (map_ == MAP_FAILED) return false;
    size_ = std::uint64_t(st.st_size);
    return true;
  }

  void* map_ = MAP_FAILED;
  std::uint64_t size_ = 0;
};

// Shows frames until the watcher says quit or goes away.
void Serve(kvwindow::SdlWindow* window) {
  Pixels pixels;
  for (;;) {
    window->Pump();
    pollfd p[2] = {{proto::kSocketFd, POLLIN, 0}, {window->EventFd(), POLLIN, 0}};
    const int r = ::poll(p, 2, kEventWaitMs);
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && p[0].revents != 0) {
      Message m{};
      const ssize_t n = ::recv(proto::kSocketFd, &m, sizeof m, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
      if (n > 0 && (n != ssize_t(sizeof m) || m.say == proto::kQuit)) return;
      if (n > 0 && m.say == proto::kFrame) {
        const std::uint32_t* px = proto::FrameFits(m.width, m.height) ? pixels.Frame(m.width, m.height) : nullptr;
        if (px) window->Present(px, m.width, m.height);
        Tell(proto::kShown);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t width = 0, height = 0;
  if (argc != 3 || !ParseSide(argv[1], &width) || !ParseSide(argv[2], &height)) {
    std::fprintf(stderr, "usage: kv-screen-window WIDTH HEIGHT (socket on 3, pixels on 4)\n");
    return proto::kExitUsage;
  }
  // The window goes with the watcher's thread that started it; should that
  // be gone already, the socket's end of file says so.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A write to a dead display answers EPIPE and reaches the lost hook.
  ::signal(SIGPIPE, SIG_IGN);
  kvwindow::SdlWindow window;
  if (!window.Open(width, height, DisplayLost)) ::_exit(proto::kExitNoWindow);
  Tell(proto::kReady);
  Serve(&window);
  window.Close();
  ::_exit(proto::kExitDone);
}
