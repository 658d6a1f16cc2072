#include "controller/exif_lines.h"

#include <cstring>

#include "gui/text_helpers.h"

namespace exif {

namespace {

// One line into `out` (capacity bytes with its end); the rest of a longer
// line is read and dropped. False at the end of the input.
bool ReadLine(std::FILE* in, char* out, std::size_t capacity) {
  std::size_t n = 0;
  int c = EOF;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n + 1 < capacity) out[n++] = char(c);
  }
  out[n] = '\0';
  // A line end of "\r\n" and a NUL inside the line end the text there.
  out[std::strcspn(out, "\r")] = '\0';
  return any;
}

// Appends what fits of `text` to `out` (capacity bytes, `*length` used).
void Append(char* out, std::size_t capacity, std::size_t* length, const char* text) {
  const std::size_t room = capacity - 1 - *length;
  std::size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memcpy(out + *length, text, n);
  *length += n;
  out[*length] = '\0';
}

}  // namespace

void ReadLines(std::FILE* in, Lines* out) {
  for (int i = 0; i < kLines; ++i) {
    out->text[i][0] = '\0';
    if (in) ReadLine(in, out->text[i], kLineBytes);
  }
}

void Compose(const char* name, const Lines& lines, const char* size, Items* out) {
  for (int i = 0; i < kLines; ++i) out->text[i][0] = '\0';
  std::size_t length = 0;
  Append(out->text[0], kItemBytes, &length, name ? name : "");
  limit_string_size(out->text[0], kNameWidth);
  length = std::strlen(out->text[0]);
  Append(out->text[0], kItemBytes, &length, ", ");
  Append(out->text[0], kItemBytes, &length, lines.text[0]);
  if (size && *size) {
    Append(out->text[0], kItemBytes, &length, ", ");
    Append(out->text[0], kItemBytes, &length, size);
  }
  for (int i = 1; i < kLines; ++i) {
    length = 0;
    Append(out->text[i], kItemBytes, &length, lines.text[i]);
  }
  for (int i = 0; i < kLines; ++i) limit_string_size(out->text[i], kItemWidth);
}

}  // namespace exif
