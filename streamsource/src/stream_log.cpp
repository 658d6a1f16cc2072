/*
 * Formats each log entry in a fixed stack buffer and sends it to standard output with write,
 * bypassing the stdio buffer.
 */
#include "stream_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace streamsource {

namespace {

constexpr std::size_t kEntrySize = 1024;
const char kEntryEnd[] = "\n\n";

// write may take only part of the data or be interrupted by a signal, so the loop continues with
// the rest. After any other failure the rest is dropped silently.
void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void LogEntry(const char* function, int line, const char* format, ...) {
  char entry[kEntrySize];
  // Two bytes are held back for the ending. Of the 1022 left, one is for the NUL, so prefix and
  // message together are cut at 1021 characters.
  constexpr std::size_t kRoom = sizeof entry - (sizeof kEntryEnd - 1);
  int n = std::snprintf(entry, kRoom, "CSTREAM_LOG:%s:%d:", function, line);
  std::size_t used = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (used >= kRoom) used = kRoom - 1;
  va_list ap;
  va_start(ap, format);
  n = std::vsnprintf(entry + used, kRoom - used, format, ap);
  va_end(ap);
  if (n > 0) used += static_cast<std::size_t>(n);
  if (used >= kRoom) used = kRoom - 1;  // a long message is cut, the entry still ends
  std::memcpy(entry + used, kEntryEnd, sizeof kEntryEnd - 1);
  WriteAll(entry, used + sizeof kEntryEnd - 1);
}

void PrintPlain(const char* text) { WriteAll(text, std::strlen(text)); }

}  // namespace streamsource
