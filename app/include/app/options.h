// The command line of kelvaro.
#pragma once

#include <cstddef>

#include "rmdef.h"

struct KelvaroOptions {
  RMuint8 hdProfile = 1;       // 0 after "-sd"
  RMuint8 internalHdmi = 0;    // "-di"
  RMuint32 boardNumber = 0;    // "-m N"
  char* mediaDevice = nullptr;
  char* remoteDevice = nullptr;  // null: the keyboard
};

// A folder path may take at most this many characters, so that it fits the
// media root with its "/" and terminator.
constexpr size_t kMaxFolderPath = 1022;

enum class OptionsResult { Ok, Usage, FolderTooLong };

// Parses the options and the device arguments, printing their texts. On
// Usage the usage text was printed; on FolderTooLong the refusal.
OptionsResult ParseOptions(int argc, char** argv, KelvaroOptions* out);

void PrintUsage(const char* program);

// True when the media device names a device rather than a folder.
bool IsDevicePath(const char* mediaDevice);
