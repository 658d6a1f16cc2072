/*
 * Finds a message text by its four-digit code, reading the open file line by line from its current
 * position up to the first match. The file is neither rewound nor closed, so a caller that wants
 * to search from the top must rewind it first.
 */
#include "gui/locale_message.h"

#include <cstring>

#include "gui_values.h"

namespace {

constexpr std::size_t kLineChars = GUI_MESSAGE_LINE - 1;

// One line without its line feed, at most kLineChars kept; false at the end.
bool ReadLine(std::FILE* f, char (&line)[GUI_MESSAGE_LINE], std::size_t* length) {
  std::size_t n = 0;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // Excess bytes are read but dropped, so the next call starts on a new line.
    if (n < kLineChars) line[n++] = char(c);
  }
  line[n] = '\0';
  *length = n;
  return any;
}

bool CodeIs(const char* line, RMuint32 code) {
  RMuint32 value = 0;
  for (int i = 0; i < 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    value = value * 10 + RMuint32(line[i] - '0');
  }
  return value == code;
}

}  // namespace

bool LocaleMessageFind(std::FILE* file, RMuint32 code, char* out, std::size_t capacity) {
  if (!file || !out || capacity == 0) return false;
  char line[GUI_MESSAGE_LINE];
  std::size_t length = 0;
  while (ReadLine(file, line, &length)) {
    if (line[0] == '#' || length < 5 || std::strlen(line) < 5 || !CodeIs(line, code)) continue;
    // The fifth character is skipped unchecked: "0042=Hi" gives "Hi" for code 42.
    const char* text = line + 5;
    const std::size_t n = gui::Utf8CutLength(text, capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return true;
  }
  return false;
}
