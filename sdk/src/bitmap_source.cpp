// The bytes of a picture: a device file, or a media server's "http://" URL
// fetched with a bounded HTTP/1.0 GET.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "bitmap_internal.h"
#include "common/device_path.h"
#include "common/fd.h"
#include "rmbitmap.h"
#include "rua_internal.h"

namespace sdk {

namespace {

constexpr std::size_t kMaxHeaderBytes = 16384;

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative time-out as "wait for ever". With zero, poll still
// reports a descriptor that is already ready.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The time left is worked out again on each turn, so a signal cannot stretch the wait. A socket
// error also counts as ready; the caller's next socket call reports it.
bool WaitFd(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, MsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Host, port and path of an "http://" URL; false for anything else, or a
// URL holding bytes a request line cannot carry.
bool SplitUrl(const std::string& url, std::string* host, std::string* port, std::string* path) {
  static const char kScheme[] = "http://";
  if (url.compare(0, sizeof kScheme - 1, kScheme) != 0) return false;
  for (unsigned char c : url) {
    if (c <= ' ' || c >= 0x7f) return false;
  }
  const std::size_t start = sizeof kScheme - 1;
  const std::size_t slash = url.find('/', start);
  const std::string authority = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  *path = slash == std::string::npos ? "/" : url.substr(slash);
  const std::size_t colon = authority.rfind(':');
  *host = colon == std::string::npos ? authority : authority.substr(0, colon);
  *port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
  if (host->empty() || port->empty() || port->size() > 5) return false;
  for (char c : *port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Tries the resolved addresses in turn and returns the first connected descriptor, which the
// caller then owns, or -1.
int Connect(const std::string& host, const std::string& port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return -1;
  int result = -1;
  for (addrinfo* a = list; a && result < 0; a = a->ai_next) {
    kv::UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd) continue;
    // A non-blocking connect normally reports EINPROGRESS. Its real outcome comes later: the
    // socket turns writable, and SO_ERROR then tells success (0) from failure.
    if (::connect(fd.Get(), a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) continue;
    int err = 0;
    socklen_t len = sizeof err;
    if (!WaitFd(fd.Get(), POLLOUT, deadline) || ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
        err != 0) {
      continue;
    }
    result = fd.Release();
  }
  ::freeaddrinfo(list);
  return result;
}

bool SendAll(int fd, const std::string& text, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    if (!WaitFd(fd, POLLOUT, deadline)) return false;
    // One send may take only part of the text, so `sent` marks where the next one starts.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

// Reads until the peer closes; false past `limit` bytes or the deadline.
bool ReceiveAll(int fd, std::size_t limit, Clock::time_point deadline, std::vector<std::uint8_t>* out,
                const char** why) {
  std::uint8_t chunk[65536];
  for (;;) {
    if (!WaitFd(fd, POLLIN, deadline)) {
      *why = "time-out";
      return false;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *why = "receive failed";
      return false;
    }
    if (n == 0) return true;
    // Checked before the append, so `out` never grows past the limit.
    if (out->size() + std::size_t(n) > limit) {
      *why = "too large";
      return false;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
}

// The body of a "200" answer; the header must end within kMaxHeaderBytes.
bool TakeBody(std::vector<std::uint8_t>* answer, const char** why) {
  static const char kEnd[] = "\r\n\r\n";
  // The whole blank-line marker must lie inside the scanned part: with 16384 bytes scanned, it can
  // start at offset 16380 at the latest.
  const std::size_t scan = std::min(answer->size(), kMaxHeaderBytes);
  const auto end = std::search(answer->begin(), answer->begin() + std::ptrdiff_t(scan), kEnd, kEnd + 4);
  if (end == answer->begin() + std::ptrdiff_t(scan)) {
    *why = "bad answer";
    return false;
  }
  const std::string head(answer->begin(), end);
  const std::size_t space = head.find(' ');
  if (head.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || head.compare(space + 1, 3, "200") != 0) {
    *why = "not found";
    return false;
  }
  answer->erase(answer->begin(), end + 4);
  return true;
}

}  // namespace

bool HttpGet(const std::string& url, std::size_t maxBytes, std::uint64_t timeoutMs, std::vector<std::uint8_t>* out,
             const char** why) {
  std::string host, port, path;
  out->clear();
  if (!SplitUrl(url, &host, &port, &path)) {
    *why = "bad url";
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::microseconds(WaitMicros(timeoutMs * 1000u));
  kv::UniqueFd fd(Connect(host, port, deadline));
  if (!fd) {
    *why = "cannot connect";
    return false;
  }
  // HTTP/1.0 with "Connection: close" makes the server end the body by closing, which is the end
  // mark ReceiveAll waits for.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + ":" + port +
                              "\r\nConnection: close\r\n\r\n";
  if (!SendAll(fd.Get(), request, deadline)) {
    *why = "send failed";
    return false;
  }
  // The header's allowance is added to the limit because header and body arrive in one buffer.
  if (!ReceiveAll(fd.Get(), maxBytes + kMaxHeaderBytes, deadline, out, why) || !TakeBody(out, why)) return false;
  // A short header leaves part of its allowance to the body, so the body needs its own check: with
  // maxBytes 1000 and a 200-byte header, up to 17184 body bytes can get this far.
  if (out->size() > maxBytes) {
    *why = "too large";
    return false;
  }
  return true;
}

bool ReadPictureBytes(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* out, const char** why) {
  if (std::strncmp(path, "http://", 7) == 0) {
    return HttpGet(path, std::min<std::size_t>(maxBytes, RM_BITMAP_URL_MAX_BYTES), RM_BITMAP_URL_TIMEOUT_MS, out,
                   why);
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG test below then
  // turns away whatever is not a regular file.
  kv::UniqueFd fd(::open(kv::DevicePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "cannot open";
    return false;
  }
  // The sign is tested before the cast, since a negative size would become a huge unsigned one.
  // Empty files are refused too.
  if (st.st_size <= 0 || std::uint64_t(st.st_size) > maxBytes) {
    *why = "file size";
    return false;
  }
  out->resize(std::size_t(st.st_size));
  std::size_t got = 0;
  while (got < out->size()) {
    const ssize_t n = ::read(fd.Get(), out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the file became shorter after fstat, so the buffer cannot be filled.
    if (n <= 0) {
      *why = "read failed";
      return false;
    }
    got += std::size_t(n);
  }
  return true;
}

}  // namespace sdk
