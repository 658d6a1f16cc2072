// The Samba account file's names and the names programs may be given.
#include <cstring>

#include "gui/samba_accounts.h"

namespace {

// Decides whether a name may appear in the popup. Bytes from 0x80 up pass, so UTF-8 names can be
// shown even though SambaNameIsPlain will not accept them for deletion.
bool ShownName(const char* p, std::size_t n) {
  if (n == 0 || p[0] == '-' || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

// text[n] is the first byte dropped; if it is a continuation byte, the cut would split a
// character. For "ab" followed by the bytes C3 A9 and a max of 3, text[3] is A9, so n steps back
// to 2 and the whole character goes.
std::size_t SambaUtf8Cut(const char* text, std::size_t len, std::size_t max) {
  if (len <= max) return len;
  std::size_t n = max;
  // Back off over continuation bytes to the start of the cut sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Collects up to SAMBA_USER_ROWS names, the part of each line before its first colon.
SambaAccountNames ParseSambaAccounts(const char* data, std::size_t len) {
  SambaAccountNames out{};
  std::size_t at = 0;
  while (at < len && out.count < SAMBA_USER_ROWS) {
    const void* nl = std::memchr(data + at, '\n', len - at);
    const std::size_t end = nl ? std::size_t(static_cast<const char*>(nl) - data) : len;
    std::size_t lineLen = end - at;
    if (lineLen > 0 && data[at + lineLen - 1] == '\r') --lineLen;
    const char* line = data + at;
    // Advanced before the checks, because each "continue" below relies on it to reach the next
    // line.
    at = end + 1;
    if (lineLen > SAMBA_ACCOUNT_LINE_MAX) continue;
    const void* colon = std::memchr(line, ':', lineLen);
    if (!colon) continue;
    const std::size_t n = std::size_t(static_cast<const char*>(colon) - line);
    if (!ShownName(line, n)) continue;
    const std::size_t cut = SambaUtf8Cut(line, n, SAMBA_USER_NAME_MAX);
    if (cut == 0) continue;  // nothing but continuation bytes before the cut
    std::memcpy(out.name[out.count], line, cut);
    out.name[out.count][cut] = '\0';
    ++out.count;
  }
  return out;
}

// Stricter than ShownName: ASCII letters, digits, ".", "_" and "-" only, plus one "$" as the last
// character. "host$" passes; "$" and "a$b" do not.
bool SambaNameIsPlain(const char* name) {
  if (!name || !*name || name[0] == '-' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  const std::size_t n = std::strlen(name);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                    c == '_' || c == '-' || (c == '$' && i > 0 && i + 1 == n);
    if (!ok) return false;
  }
  return true;
}
