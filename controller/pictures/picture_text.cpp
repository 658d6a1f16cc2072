// The picture services' text handling that needs no controller: file
// extensions, the viewer's size line, the playback target size, the music
// list's lines.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "controller/picture_tools.h"

namespace {

// Nine digits reach at most 999999999, which a 32-bit int holds, so the sum in ReadNumber cannot
// overflow.
constexpr int kMaxDigits = 9;

// Leaves *p behind the digits taken. With no digit it stores 0 and answers false; at a tenth digit
// it stops with *out untouched.
bool ReadNumber(const char** p, int* out) {
  int digits = 0, value = 0;
  while (std::isdigit(static_cast<unsigned char>(**p))) {
    if (++digits > kMaxDigits) return false;
    value = value * 10 + (**p - '0');
    ++*p;
  }
  *out = value;
  return digits > 0;
}

void SkipSpaces(const char** p) {
  while (**p == ' ' || **p == '\t') ++*p;
}

// Drops the line end; false for a line that is not an absolute path.
bool UsableLine(char* line) {
  std::size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  return line[0] == '/';
}

}  // namespace

namespace pictures {

std::string Extension(const char* path) {
  if (!path) return {};
  const char* dot = std::strrchr(path, '.');
  if (!dot) return {};
  const std::size_t length = std::strlen(dot + 1);
  if (length > kMaxExtension) return {};
  return std::string(dot + 1, length);
}

bool ExtensionIs(const std::string& extension, const char* lower) {
  return strcasecmp(extension.c_str(), lower) == 0;
}

// Both sizes are written only once the whole pattern is read, so a failed parse leaves the
// caller's values as they were. " 640 x 480" gives 640 and 480; text behind the second number is
// ignored.
bool ParseViewerSize(const char* line, int* width, int* height) {
  if (!line || !width || !height) return false;
  const char* p = line;
  int w = 0, h = 0;
  SkipSpaces(&p);
  if (!ReadNumber(&p, &w)) return false;
  SkipSpaces(&p);
  if (*p++ != 'x') return false;
  SkipSpaces(&p);
  if (!ReadNumber(&p, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

void PlaybackTarget(int width, int height, int* targetWidth, int* targetHeight) {
  const float fw = float(width) / float(kFrameWidth);
  const float fh = float(height) / float(kFrameHeight);
  int w = width, h = height;
  // The side that exceeds the frame more sets the scale. At twice the frame's width and exactly
  // its height, fw is 2 and fh is 1, so the height is halved. A picture within the frame keeps its
  // size, apart from odd sides going up by one (101 becomes 102).
  if (fw > 1.0f && fw > fh) {
    w = kFrameWidth;
    h = int(float(height) / fw);
  } else if (fh > 1.0f) {
    w = int(float(width) / fh);
    h = kFrameHeight;
  }
  *targetWidth = w + (w & 1);
  *targetHeight = h + (h & 1);
}

// Continues from the list's current position and wraps to the start once per call, so a list
// without a usable line ends in false instead of looping forever.
bool NextMusicLine(std::FILE* list, char* buffer, std::size_t size) {
  if (!list || !buffer || size < 2) return false;
  bool rewound = false;
  for (;;) {
    std::size_t n = 0;
    bool read = false, tooLong = false, nul = false;
    for (int c; (c = std::fgetc(list)) != EOF;) {
      read = true;
      if (c == '\n') break;
      if (c == '\0') nul = true;
      if (n + 1 < size) buffer[n++] = char(c);
      else tooLong = true;  // the rest of the line goes with it
    }
    // Nothing read means the end was met before any character; a last line without a line end
    // still counts as read.
    if (!read) {
      if (rewound) return false;
      rewound = true;
      std::rewind(list);
      continue;
    }
    buffer[n] = '\0';
    if (!tooLong && !nul && UsableLine(buffer)) return true;
  }
}

}  // namespace pictures
