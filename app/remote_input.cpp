#include "app/remote_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/device_path.h"
#include "common/time_scale.h"

namespace {

// The last code delivered; a repeat of it is dropped. Only one reader of the
// remote device is active at a time.
RMuint32 PreviousKey = 0;

int HolderFd(void* file) {
  RMint32 fd = -1;
  std::memcpy(&fd, file, sizeof fd);
  return fd;
}

timespec ToTimespec(std::uint64_t us) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(us / 1000000u);
  ts.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
  return ts;
}

void SleepMicros(std::uint64_t us) {
  timespec ts = ToTimespec(us);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void ClearNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// After its writer left, a FIFO reads as end of file at once on every
// wait. Opening it again under the same number makes the wait block until
// the next writer sends something.
bool ReopenFifo(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int fresh = open(self, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fresh < 0) return false;
  bool ok = dup3(fresh, fd, O_CLOEXEC) == fd;
  close(fresh);
  if (!ok) return false;
  ClearNonBlocking(fd);
  // Only a named FIFO opened anew waits for its next writer; a pipe still
  // reads as ended.
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

RMuint32 LittleEndianWord(const RMuint8* b) {
  return static_cast<RMuint32>(b[0]) | static_cast<RMuint32>(b[1]) << 8 |
         static_cast<RMuint32>(b[2]) << 16 | static_cast<RMuint32>(b[3]) << 24;
}

}  // namespace

RMint32 PseudoFileReadWithTimeout(void* file, RMuint8* buffer, RMuint32 size, RMint64 timeoutUs) {
  const int fd = HolderFd(file);
  const bool forever = timeoutUs < 0;
  const std::uint64_t total = forever ? 0 : static_cast<std::uint64_t>(timeoutUs);
  const std::uint64_t start = kv::MonotonicMicros();
  for (;;) {
    std::uint64_t spent = kv::MonotonicMicros() - start;
    std::uint64_t left = spent < total ? total - spent : 0;
    timespec ts = ToTimespec(left);
    pollfd p{fd, POLLIN, 0};
    int r = ppoll(&p, 1, forever ? nullptr : &ts, nullptr);
    if (r < 0 && errno == EINTR) return 0;  // let the caller look at its flags
    if (r <= 0) return 0;
    ssize_t n = read(fd, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      if (ReopenFifo(fd)) continue;
      // End of a plain file, or a read error: nothing more will come.
      if (forever) {
        for (;;) SleepMicros(1000000);
      }
      if (left > 0) SleepMicros(left);
      return 0;
    }
    // A key is one whole word; fewer bytes are no key.
    if (n < 4) return 0;
    RMuint32 word = LittleEndianWord(buffer);
    if (word == PreviousKey) return 0;
    PreviousKey = word;
    return static_cast<RMint32>(n);
  }
}

RMint32 RMFlushCallback(void* file) {
  (void)file;
  return 0;
}

void RMSleepCallback(RMuint64 microseconds) { SleepMicros(microseconds); }

RMbool PseudoFileAvailable(void* file) {
  pollfd p{HolderFd(file), POLLIN, 0};
  timespec ts = ToTimespec(1000);
  return ppoll(&p, 1, &ts, nullptr) > 0 ? 1 : 0;
}

int OpenRemoteDevice(const char* devicePath) {
  std::string path = kv::DevicePath(devicePath);
  // Non-blocking so that a FIFO without a writer does not hold the open.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ClearNonBlocking(fd);
  return fd;
}

RMuint32 RemotePreviousKey() { return PreviousKey; }

void RemoteResetPreviousKey() { PreviousKey = 0; }
