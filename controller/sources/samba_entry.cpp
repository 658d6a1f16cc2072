// A protected share's list entry split into server and share.
#include <cstring>

#include "controller/samba_lists.h"

SambaEntry SplitSambaEntry(const char* entry) {
  SambaEntry e;
  if (!entry || std::strncmp(entry, "//", 2) != 0) return e;
  e.ok = true;
  const std::string rest = entry + 2;
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string::npos) {
    e.server = rest;
    return e;
  }
  e.hasShare = true;
  e.server = rest.substr(0, slash);
  e.share = rest.substr(slash + 1);
  return e;
}
