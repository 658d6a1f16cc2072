// The IP filter driver model behind an interposed ioctl.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/device_path.h"
#include "sim/sim_ipfilter.h"
#include "sim_internal.h"

namespace {

// Answers ioctl calls on one chosen regular file as the IP filter driver would and passes the rest
// on to the next ioctl in the link order. sim_ipfilter_install remembers the file's device and
// inode; ioctl compares each descriptor with them, then Request copies the record, asks for an
// injected error, applies the request and logs the outcome. The single Driver object holds flags,
// streams and the request log, and its mutex covers both the ioctl path and the query functions
// that tests call.
constexpr std::size_t kAddressAt = 4;
constexpr std::size_t kAddressSize = 32;
constexpr std::size_t kPortAt = 36;

struct Driver {
  std::mutex mutex;
  bool installed = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool initialised = false;
  bool started = false;
  // Address and port pairs in the order added; duplicates are kept as separate entries.
  std::vector<std::pair<std::string, RMuint32>> streams;
  // Every request that got as far as an outcome, failed ones included, until the next install.
  std::vector<SimIpfilterRequest> requests;
};

Driver& D() {
  static Driver d;
  return d;
}

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn NextIoctl() {
  // RTLD_NEXT skips this library's own ioctl; a plain lookup could find the interposer again and
  // recurse without end.
  static IoctlFn next = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  return next;
}

// Matching by device and inode recognises the file through any path or link it was opened by. The
// caller holds the mutex.
bool IsNode(Driver& d, int fd) {
  struct stat st {};
  return d.installed && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == d.dev &&
         st.st_ino == d.ino;
}

// SIM_FAIL=ipfilter:<request>[=<errno name>]: the errno to answer, or 0.
int InjectedError(unsigned long request) {
  // Spares the common case from building and testing a dozen strings on each request.
  if (sdk::FailListEmpty()) return 0;
  static const std::pair<const char*, int> kNames[] = {
      {"EIO", EIO},       {"EINVAL", EINVAL}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY},
      {"ENODEV", ENODEV}, {"EPERM", EPERM},   {"ENOMEM", ENOMEM}, {"ENOSPC", ENOSPC},
      {"EEXIST", EEXIST}, {"EAGAIN", EAGAIN}, {"EFAULT", EFAULT}, {"ENOTTY", ENOTTY}};
  std::string r = std::to_string(request);
  // The forms with an errno name are tried before the bare number, which means EIO. For request 3,
  // "3=EBUSY" answers EBUSY and "3" alone answers EIO.
  for (const auto& n : kNames) {
    if (sim_should_fail("ipfilter", (r + "=" + n.first).c_str())) return n.second;
  }
  return sim_should_fail("ipfilter", r.c_str()) ? EIO : 0;
}

// The effect of a request on the driver state: 0 or an errno.
int Apply(Driver& d, unsigned long request, const RMuint8* record) {
  std::string address;
  RMuint32 port = 0;
  if (record) {
    const char* a = reinterpret_cast<const char*>(record + kAddressAt);
    // The address must end within its 32 bytes, or building the string would read on into the port
    // and beyond.
    if (!std::memchr(a, '\0', kAddressSize)) return EINVAL;
    address = a;
    std::memcpy(&port, record + kPortAt, sizeof port);
  }
  switch (request) {
    case SIM_IPFILTER_INIT: d.initialised = true; return 0;
    case SIM_IPFILTER_START: d.started = true; return 0;
    case SIM_IPFILTER_CLEAN: d.streams.clear(); return 0;
    case SIM_IPFILTER_STOP: d.started = false; return 0;
    // No check for an existing pair: adding one twice gives two entries, and one removal then
    // leaves the other.
    case SIM_IPFILTER_ADD_STREAM: d.streams.emplace_back(address, port); return 0;
    case SIM_IPFILTER_REMOVE_STREAM:
      for (auto it = d.streams.begin(); it != d.streams.end(); ++it) {
        if (it->first == address && it->second == port) {
          // Erasing invalidates the iterator, so the function must return here; only the first
          // match goes.
          d.streams.erase(it);
          return 0;
        }
      }
      return ENOENT;
    default: return ENOTTY;
  }
}

int Request(Driver& d, unsigned long request, void* arg) {
  SimIpfilterRequest r{};
  r.request = request;
  bool withRecord = request == SIM_IPFILTER_ADD_STREAM || request == SIM_IPFILTER_REMOVE_STREAM;
  if (withRecord) {
    // A missing record is refused before anything is logged, so this call does not appear in the
    // request count.
    if (!arg) return EFAULT;
    std::memcpy(r.record, arg, sizeof r.record);
    r.hasRecord = TRUE;
  }
  r.error = InjectedError(request);
  // An injected error skips Apply, so the driver state stays as it was while the request is still
  // logged with its error.
  if (r.error == 0) r.error = Apply(d, request, withRecord ? r.record : nullptr);
  d.requests.push_back(r);
  if (sim_trace_active()) {
    RMuint32 reserved = 0, port = 0;
    // One byte more than the field: a record refused for its unterminated address is traced too,
    // and the spare zero ends it.
    char address[kAddressSize + 1] = "";
    if (withRecord) {
      std::memcpy(&reserved, r.record, sizeof reserved);
      std::memcpy(address, r.record + kAddressAt, kAddressSize);
      std::memcpy(&port, r.record + kPortAt, sizeof port);
    }
    sim_trace("ipfilter", "\"request\":%lu,\"reserved\":%u,\"address\":\"%s\",\"port\":%u,\"error\":%d",
              request, reserved, sdk::JsonText(address).c_str(), port, r.error);
  }
  return r.error;
}

}  // namespace

// Descriptors of the installed file are served under the mutex, with errors turned into errno and
// -1 as system calls report them.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  Driver& d = D();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (IsNode(d, fd)) {
      int error = Request(d, request, arg);
      if (error == 0) return 0;
      errno = error;
      return -1;
    }
  }
  // The mutex is released by now, so a slow ioctl on another device cannot hold up the simulated
  // driver or the queries.
  IoctlFn next = NextIoctl();
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, request, arg);
}

extern "C" {

int sim_ipfilter_install(const char* devicePath) {
  std::string host = kv::DevicePath(devicePath ? devicePath : "");
  // Creates the file if it is absent, because fstat needs a real inode to remember. A failure up
  // to the fstat leaves an earlier installation untouched.
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  int rc = fstat(fd, &st);
  close(fd);
  if (rc != 0) return -1;
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.installed = true;
  d.dev = st.st_dev;
  d.ino = st.st_ino;
  // A new installation starts from a fresh driver: flags, streams and log are all cleared.
  d.initialised = d.started = false;
  d.streams.clear();
  d.requests.clear();
  return 0;
}

void sim_ipfilter_uninstall(void) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  // Only the interception ends; streams and logged requests stay readable until the next install.
  d.installed = false;
}

size_t sim_ipfilter_request_count(void) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.requests.size();
}

RMbool sim_ipfilter_request(size_t index, SimIpfilterRequest* out) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (index >= d.requests.size() || !out) return FALSE;
  *out = d.requests[index];
  return TRUE;
}

RMbool sim_ipfilter_initialised(void) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.initialised;
}

RMbool sim_ipfilter_started(void) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.started;
}

size_t sim_ipfilter_stream_count(void) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.streams.size();
}

RMbool sim_ipfilter_has_stream(const char* address, RMuint32 port) {
  Driver& d = D();
  std::lock_guard<std::mutex> lock(d.mutex);
  for (const auto& s : d.streams) {
    if (address && s.first == address && s.second == port) return TRUE;
  }
  return FALSE;
}

}  // extern "C"
