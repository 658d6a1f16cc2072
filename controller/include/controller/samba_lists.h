// The network shares found by the firmware's scan, shown in the general
// list: the ready ones, then those that need a password.
#pragma once

#include <string>

// A protected share's list entry "//server/share": the server is the text
// between "//" and the last "/", the share the text after it; "//server"
// alone has an empty share. Anything not beginning "//" is not an entry.
struct SambaEntry {
  bool ok = false;
  bool hasShare = false;
  std::string server;
  std::string share;
};
SambaEntry SplitSambaEntry(const char* entry);
