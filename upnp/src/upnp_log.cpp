// The time-limited UPnP log: console and, while one is open, the
// controller's log file; it ends itself 10 minutes after it was switched on.
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "common/process_runner.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_text.h"

int kq_upnp_log_enable = 0;
int kq_upnp_log_timestamp = 0;
FILE* kq_upnp_log_file = nullptr;

namespace {

constexpr std::int64_t kLogWindowMs = 600000;
constexpr std::size_t kLogBufferSize = 1032;

// The log file is written by the UPnP thread and switched by the main
// thread: both under this lock.
std::mutex g_logLock;

std::uint32_t WallClockMs() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tv.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(tv.tv_usec) / 1000);
}

// Difference of two 32-bit millisecond stamps, either direction.
std::int64_t Distance(std::uint32_t now, std::uint32_t then) {
  std::int32_t d = static_cast<std::int32_t>(now - then);
  return d < 0 ? -static_cast<std::int64_t>(d) : d;
}

void EndLog() {
  kq_upnp_log_enable = 0;
  kq_upnp_log_timestamp = 0;
  if (kq_upnp_log_file) {
    std::fflush(kq_upnp_log_file);
    std::fclose(kq_upnp_log_file);
    kq_upnp_log_file = nullptr;
    kv::Run({"sync"});
  }
}

}  // namespace

std::uint32_t (*kq_upnp_log_clock)() = WallClockMs;

int kq_upnp_log_printf(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (!kq_upnp_log_enable) return 0;
  std::uint32_t now = kq_upnp_log_clock();
  if (Distance(now, static_cast<std::uint32_t>(kq_upnp_log_timestamp)) > kLogWindowMs) {
    EndLog();
    return 0;
  }
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  int written = n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1;
  std::printf("%s", buffer);
  if (kq_upnp_log_file) std::fwrite(buffer, 1, static_cast<std::size_t>(written), kq_upnp_log_file);
  return written;
}

int kq_upnp_log_fwrite(const void* buffer, int length) {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (!kq_upnp_log_file || !buffer || length <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<std::size_t>(length), kq_upnp_log_file));
}

int kq_upnp_log_switch(const char* path) {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (kq_upnp_log_enable) {
    EndLog();
    return 0;
  }
  kq_upnp_log_enable = 1;
  kq_upnp_log_timestamp = static_cast<int>(kq_upnp_log_clock());
  if (kq_upnp_log_file) {
    std::fflush(kq_upnp_log_file);
    std::fclose(kq_upnp_log_file);
    kq_upnp_log_file = nullptr;
    kv::Run({"sync"});
  }
  if (!path) return 1;
  // A new file of its own: never an existing file or a link.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    kq_upnp_log_file = ::fdopen(fd, "w+");
    if (!kq_upnp_log_file) ::close(fd);
  }
  return 1;
}
