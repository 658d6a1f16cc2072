// Result and progress files the firmware scripts leave in "/tmp" and
// "/upgrade": read only when they are regular files (never through a link).
#pragma once

#include <cstddef>
#include <string>

// Up to `limit` bytes of the file at a device path; false when it cannot be
// opened as a regular file.
bool ReadResultFile(const char* devicePath, std::size_t limit, std::string* out);
// The file's line count (a last line without its line end counts); -1 when
// it cannot be read.
long CountResultLines(const char* devicePath);
