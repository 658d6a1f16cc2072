/*
 * Cuts texts to byte limits, mostly in place, and picks parts out of paths and delimited lines.
 * The shortening functions check the limit and leave the cut to two helpers, which rely on
 * gui::Utf8CutLength to keep characters whole. The tokenizer writes terminators into its input,
 * and parse_token drives it for fields after the first. Buffers belong to the caller, except for
 * the copy that one limit_string_size overload allocates.
 */
#include "gui/text_helpers.h"

#include <cstdlib>
#include <cstring>

#include "gui_values.h"

namespace {

// Keeps at most `keep` bytes (whole characters) and appends `dots`.
void CutWithDots(char* text, int keep, const char* dots) {
  const std::size_t n = gui::Utf8CutLength(text, std::size_t(keep));
  // The + 1 copies the terminator as well. The text must already be long enough for the dots,
  // which holds because callers come here only with a text over its limit.
  std::memcpy(text + n, dots, std::strlen(dots) + 1);
}

void CutPlain(char* text, int keep) { text[gui::Utf8CutLength(text, std::size_t(keep < 0 ? 0 : keep))] = '\0'; }

}  // namespace

// The search starts at the second character, so a slash at the very front does not count: "/a/b"
// gives "b", but "/a" and "a" give null. The result points into path.
char* p_GetFileName(char* path) {
  if (!path || !*path) return nullptr;
  char* slash = std::strrchr(path + 1, '/');
  return slash ? slash + 1 : nullptr;
}

const char* p_GetFileName(const char* path) { return p_GetFileName(const_cast<char*>(path)); }

// The dots count towards n: with n = 10, up to 7 bytes are kept and three dots added. Below 3
// there is no room for dots.
void truncate_string(char* text, int n) {
  if (!text || n <= 0 || std::strlen(text) <= std::size_t(n)) return;
  if (n >= 3) CutWithDots(text, n - 3, "...");
  else CutPlain(text, n);
}

// Stays one byte under the limit: with n = 10, up to 7 bytes and two dots make 9.
void limit_string_size(char* text, int n) {
  if (!text || n <= 0 || std::strlen(text) <= std::size_t(n)) return;
  if (n >= 3) CutWithDots(text, n - 3, "..");
  else CutPlain(text, n - 1);
}

// Returns a malloc copy that the caller has to free, or null. Texts of up to 3 bytes, and calls
// with n = 0, give an unshortened copy.
char* limit_string_size(const char* text, int n) {
  if (!text) return nullptr;
  const std::size_t len = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, len + 1);
  // The copy is a char*, so this picks the in-place overload above rather than calling itself.
  if (n != 0 && len > 3) limit_string_size(copy, n);
  return copy;
}

// Fits two texts into one budget of n bytes, with a served first.
void limit_string(char* a, char* b, int n) {
  if (!a || !b || n <= 0) return;
  const std::size_t la = std::strlen(a);
  if (la > std::size_t(n) && la > 3) {
    if (n >= 3) CutWithDots(a, n - 2, "..");
    else CutPlain(a, n);
    return;
  }
  // What a leaves for b: n = 10 and 4 bytes in a give 6, so a longer b keeps up to 4 bytes plus
  // two dots. The value is negative only when a is at most 3 bytes long and still over n.
  const long room = long(n) - long(la);
  if (room < 0) {
    b[0] = '\0';
    return;
  }
  if (std::strlen(b) <= std::size_t(room)) return;
  if (room >= 2) CutWithDots(b, int(room) - 2, "..");
  else CutPlain(b, int(room));
}

// Skips leading delimiters, ends the token by overwriting the delimiter after it, and leaves *next
// behind it. After the last token *next points at the terminator, so the following call returns
// null.
char* p_strtok_r(char* text, char delimiter, char** next) {
  if (!text || !next) return nullptr;
  if (!*text) return nullptr;
  char* p = text;
  while (*p == delimiter && *p) ++p;
  // A newline at the start of a token ends the scan, but one inside a token stays part of it.
  if (*p == '\n' || *p == '\0') {
    *next = nullptr;
    return nullptr;
  }
  char* token = p;
  while (*p && *p != delimiter) ++p;
  if (*p) {
    *p = '\0';
    *next = p + 1;
  } else {
    *next = p;
  }
  return token;
}

// Copies field n, counted from 1. For n = 1 the source is left untouched and a leading delimiter
// gives an empty field; for higher n the source is tokenized and changed. From "a,b,c" with n = 2
// the target gets "b". A field that is not found leaves the target as it was.
void parse_token(char* source, char* target, std::size_t capacity, char delimiter, int n) {
  if (!source || !target || capacity == 0 || n <= 0) return;
  const char* field = source;
  std::size_t len = 0;
  if (n == 1) {
    const char* end = std::strchr(source, delimiter);
    len = end ? std::size_t(end - source) : std::strlen(source);
  } else {
    if (std::strlen(source) < 2) return;
    char* text = source;
    char* token = nullptr;
    for (int i = 0; i < n; ++i) {
      char* next = text;
      token = p_strtok_r(text, delimiter, &next);
      if (!token) return;
      text = next;
    }
    field = token;
    len = std::strlen(token);
  }
  // Whole characters within the target's room.
  std::size_t keep = len < capacity - 1 ? len : capacity - 1;
  if (keep < len) {
    std::size_t k = keep;
    // A UTF-8 character has at most three continuation bytes. If three steps reach no character
    // start, the plain byte cut stands.
    for (int i = 0; i < 3 && k > 0 && (static_cast<unsigned char>(field[k]) & 0xc0) == 0x80; ++i) --k;
    if ((static_cast<unsigned char>(field[k]) & 0xc0) != 0x80) keep = k;
  }
  // memmove, so that the target may overlap the source.
  std::memmove(target, field, keep);
  target[keep] = '\0';
}
