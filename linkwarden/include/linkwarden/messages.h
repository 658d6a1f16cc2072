// The daemon's texts: standard output (line-buffered) unless a test installs
// a sink.
#pragma once

using MessageSink = void (*)(void* user, const char* text);

// nullptr restores standard output.
void set_message_sink(MessageSink sink, void* user);

void lw_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
