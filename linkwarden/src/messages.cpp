/*
 * Formats the daemon's messages and hands them to the installed sink, or to standard output when
 * there is none.
 */
#include "linkwarden/messages.h"

#include <cstdarg>
#include <cstdio>

namespace {
MessageSink g_sink = nullptr;
void* g_sinkUser = nullptr;
}  // namespace

void set_message_sink(MessageSink sink, void* user) {
  g_sink = sink;
  g_sinkUser = user;
}

void lw_print(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // Text beyond 1023 bytes is cut, still terminated.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (g_sink) {
    g_sink(g_sinkUser, text);
  } else {
    std::fputs(text, stdout);
  }
}
