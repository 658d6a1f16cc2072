// The simulation trace: one JSON object per line, appended with a single
// write so that lines from several threads never mix.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/time_scale.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace {

// Builds each trace record as text and appends it to one process-wide descriptor guarded by a
// mutex. sim_trace first asks sim_trace_active, which on first use opens the file named by
// SIM_TRACE unless sim_trace_open has already been called. Formatting then runs without the lock,
// which is taken again just for the write. The draw target probe sits outside that state in its
// own atomic.
struct TraceFile {
  std::mutex mutex;
  int fd = -1;
  bool configured = false;  // SIM_TRACE looked at, or sim_trace_open called
};

TraceFile& Trace() {
  static TraceFile trace;
  return trace;
}

void CloseLocked(TraceFile& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
}

void OpenLocked(TraceFile& t, const char* path) {
  CloseLocked(t);
  // Set before the path is checked, so a null or empty path, or a failed open, leaves tracing off
  // and SIM_TRACE is not consulted later.
  t.configured = true;
  if (!path || !*path) return;
  t.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (t.fd < 0) std::fprintf(stderr, "sim: cannot open trace file %s: %s\n", path, std::strerror(errno));
}

// Caller holds the mutex.
void ConfigureLocked(TraceFile& t) {
  if (!t.configured) OpenLocked(t, std::getenv("SIM_TRACE"));
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Formats the members; empty on a format error.
std::string FormatFields(const char* format, va_list args) {
  if (!format || !*format) return std::string();
  char small[512];
  va_list copy;
  // The first pass uses up its list, so it runs on a copy and leaves args for the second.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminator: 511 characters still fit in small, while 512 take a second pass
  // into 513 bytes, trimmed back to 512.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(&big[0], big.size(), format, args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace

namespace {
std::atomic<RMuint32 (*)()> g_drawTarget{nullptr};
}

void sdk::SetDrawTargetProbe(RMuint32 (*probe)()) { g_drawTarget.store(probe); }

extern "C" {

void sim_trace_open(const char* path) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> lock(t.mutex);
  OpenLocked(t, path);
}

RMbool sim_trace_active(void) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> lock(t.mutex);
  ConfigureLocked(t);
  return t.fd >= 0 ? TRUE : FALSE;
}

void sim_trace(const char* call, const char* fieldsFormat, ...) {
  if (!sim_trace_active()) return;
  va_list args;
  va_start(args, fieldsFormat);
  std::string fields = FormatFields(fieldsFormat, args);
  va_end(args);

  char name[128];
  sim_json_escape(call ? call : "", name, sizeof name);
  // Cannot be cut short: at most 127 name characters, 15 of fixed text, 20 digits and the
  // terminator make 163 bytes.
  char head[192];
  std::snprintf(head, sizeof head, "{\"call\":\"%s\",\"t\":%llu", name,
                static_cast<unsigned long long>(kv::MonotonicMicros()));
  std::string line(head);
  if (!fields.empty()) {
    line += ',';
    line += fields;
  }
  // Drawing calls name the surface they drew on.
  RMuint32 (*probe)() = g_drawTarget.load();
  if (probe && call && (std::strncmp(call, "gfx", 3) == 0 || std::strncmp(call, "p_gfx", 5) == 0)) {
    char target[32];
    std::snprintf(target, sizeof target, ",\"target\":%lu", static_cast<unsigned long>(probe()));
    line += target;
  }
  line += "}\n";

  TraceFile& t = Trace();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Checked again because sim_trace_open may have closed or replaced the file since the first
  // check.
  if (t.fd >= 0) WriteAll(t.fd, line.data(), line.size());
}

const char* sim_json_escape(const char* text, char* out, size_t size) {
  if (!out || size == 0) return out;
  std::size_t used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    char piece[8];
    std::size_t len = 0;
    switch (*p) {
      case '"': len = 2; std::memcpy(piece, "\\\"", 2); break;
      case '\\': len = 2; std::memcpy(piece, "\\\\", 2); break;
      case '\n': len = 2; std::memcpy(piece, "\\n", 2); break;
      case '\r': len = 2; std::memcpy(piece, "\\r", 2); break;
      case '\t': len = 2; std::memcpy(piece, "\\t", 2); break;
      default:
        if (*p < 0x20 || *p >= 0x7f) {
          len = static_cast<std::size_t>(std::snprintf(piece, sizeof piece, "\\u%04x", *p));
        } else {
          piece[0] = static_cast<char>(*p);
          len = 1;
        }
    }
    // Stops before a piece that would leave no room for the terminator, so an escape is never
    // split: with size 8 and 6 used, a 2-byte piece is left out.
    if (used + len >= size) break;
    std::memcpy(out + used, piece, len);
    used += len;
  }
  out[used] = '\0';
  return out;
}

}  // extern "C"
