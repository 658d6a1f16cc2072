// The upgrade script's result file, "/upgrade/qorbe.result".
#pragma once

#include <cstddef>

struct UpgradeResult {
  enum Kind { kEmpty, kOk, kFailed, kUnreadable } kind = kEmpty;
  int message = 0;      // the locale message of a failure (kFailed)
  char product[6] = {};  // the text's first 5 characters
};

// At most 255 bytes are looked at. Exactly "qorbe: UPGRADE OK\n" is kOk; any
// other text with a decimal number from 1 to 9999 at its 7th character
// (leading spaces allowed) is kFailed with that number; a text without one
// (also one too short to hold it) is kUnreadable.
UpgradeResult ReadUpgradeResult(const char* text, std::size_t size);
