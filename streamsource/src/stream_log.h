// Output of the stream source: log entries "CSTREAM_LOG:<function>:<line>:"
// + message + "\n\n" on standard output, each in one write so entries of
// several objects never mix; and the few plain lines without the prefix.
#pragma once

namespace streamsource {

void LogEntry(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void PrintPlain(const char* text);

}  // namespace streamsource

#define CSTREAM_LOG(...) ::streamsource::LogEntry(__func__, __LINE__, __VA_ARGS__)
