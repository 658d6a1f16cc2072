// Debug output hooks of the SDK. Each call formats its line into a buffer
// of its own and writes it with one call, so threads do not mix lines.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "rmhooks.h"

namespace {

constexpr size_t kLineSize = 1024;

// Writes the text as data, never as a format.
void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// snprintf answers the untruncated length: clamp it to what the buffer holds.
size_t Clamp(int n, size_t room) {
  if (n < 0) return 0;
  return static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
}

bool Enabled(RMuint32 enable) { return (enable & 0xffu) != 0 && verbose_stderr != 0; }

}  // namespace

extern "C" {

RMuint32 verbose_stdout = 1;
RMuint32 verbose_stderr = 1;
RMuint32 DebugLevel = 1;

void RMDBGPRINT_implementation(RMuint32 enable, const char* file, long line, const char* format, ...) {
  (void)file;
  (void)line;
  if (!Enabled(enable)) return;
  char buffer[kLineSize];
  va_list ap;
  va_start(ap, format);
  size_t used = Clamp(vsnprintf(buffer, sizeof buffer, format, ap), sizeof buffer);
  va_end(ap);
  WriteAll(2, buffer, used);
}

void RMDBGLOG_implementation(RMuint32 enable, const char* file, long line, const char* format, ...) {
  if (!Enabled(enable)) return;
  char buffer[kLineSize];
  size_t used = Clamp(snprintf(buffer, sizeof buffer, "[%s:%ld] ", file ? file : "", line), sizeof buffer);
  va_list ap;
  va_start(ap, format);
  used += Clamp(vsnprintf(buffer + used, sizeof buffer - used, format, ap), sizeof buffer - used);
  va_end(ap);
  WriteAll(2, buffer, used);
}

int file_output(FILE* stream, const char* format, ...) {
  bool on = stream == stderr ? verbose_stderr != 0 : verbose_stdout != 0;
  if (!on || !stream) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vfprintf(stream, format, ap);
  va_end(ap);
  return n;
}

int console_output(const char* format, ...) {
  if (!verbose_stdout) return 0;
  va_list ap;
  va_start(ap, format);
  int n = vprintf(format, ap);
  va_end(ap);
  return n;
}

}
