// The box's Samba account file ("/etc/samba/private/smbpasswd"): a line an
// account, the user name before the first ":".
#pragma once

#include <cstddef>

enum : unsigned {
  SAMBA_USER_ROWS = 6,       // strings 1-6 of the popup
  SAMBA_USER_NAME_MAX = 24,  // bytes of a shown name
  SAMBA_ACCOUNT_LINE_MAX = 199,
};

struct SambaAccountNames {
  char name[SAMBA_USER_ROWS][SAMBA_USER_NAME_MAX + 1];
  unsigned count;
};

// The names of the first six account lines of a file's bytes. Lines are
// taken whole: a line longer than SAMBA_ACCOUNT_LINE_MAX is skipped, never
// split into a second name; a line without ":" or whose name is empty,
// begins with "-", is "." or "..", or holds "/" or a control byte gives no
// name. Names are cut to 24 bytes at a UTF-8 boundary.
SambaAccountNames ParseSambaAccounts(const char* data, std::size_t len);

// A name programs may be given: letters, digits, ".", "_", "-" (never
// first), a final "$"; not "." or "..".
bool SambaNameIsPlain(const char* name);

// Bytes of `text` that fit in `max` without splitting a UTF-8 sequence.
std::size_t SambaUtf8Cut(const char* text, std::size_t len, std::size_t max);
