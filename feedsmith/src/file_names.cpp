/*
 * Turns text into a usable file name in place, only ever cutting it or swapping bytes one for one,
 * so the caller's buffer never has to grow.
 */
#include "feedsmith/file_names.h"

#include <cstring>

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool Replaced(unsigned char c) {
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters.
  if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) return true;
  switch (c) {
    case '`': case '/': case '%': case '*': case '?':
    case '$': case '&': case '\\': case '~': case '"':
      return true;
    default:
      return false;
  }
}

}  // namespace

void remove_newline(char* text) {
  std::size_t len = std::strlen(text);
  if (len > 0 && IsLineEnd(text[len - 1])) text[--len] = '\0';
  if (len > 0 && IsLineEnd(text[len - 1])) text[--len] = '\0';
}

void make_good_filename(char* text) {
  // Only a longer text is cut: a shorter one has no byte 128 to write.
  if (std::strlen(text) > kFileNameLimit) text[kFileNameLimit] = '\0';
  // Must precede the loop, which would turn a final CR or LF into an underscore.
  remove_newline(text);
  if (text[0] == '.') text[0] = '_';
  for (char* p = text; *p; ++p) {
    if (Replaced(static_cast<unsigned char>(*p))) *p = '_';
  }
}
