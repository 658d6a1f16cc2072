// The EXIF script's answer file into the photo information items: any
// bytes give lines without their ends, kept within their room, and items
// terminated within the width they are cut to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/exif_lines.h"

namespace {

void CheckText(const char* text, std::size_t room, std::size_t width) {
  const void* end = std::memchr(text, '\0', room);
  if (!end || std::strlen(text) > width) std::abort();
}

}  // namespace

// The first byte is the length of the picture's name, which follows; the
// rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t nameLength = size ? data[0] : 0;
  if (nameLength > size - (size ? 1 : 0)) nameLength = size ? size - 1 : 0;
  const std::string name(reinterpret_cast<const char*>(data) + (size ? 1 : 0), nameLength);
  const std::size_t skip = (size ? 1 : 0) + nameLength;
  std::string file(reinterpret_cast<const char*>(data) + skip, size - skip);
  std::FILE* in = file.empty() ? nullptr : fmemopen(&file[0], file.size(), "r");
  exif::Lines lines;
  std::memset(&lines, 'x', sizeof lines);
  exif::ReadLines(in, &lines);
  if (in) std::fclose(in);
  for (const char* line : lines.text) {
    CheckText(line, exif::kLineBytes, exif::kLineBytes - 1);
    if (std::strpbrk(line, "\r\n")) std::abort();
  }
  exif::Items items;
  std::memset(&items, 'x', sizeof items);
  exif::Compose(name.c_str(), lines, size % 2 ? "1.5 KB" : "", &items);
  for (const char* item : items.text) CheckText(item, exif::kItemBytes, exif::kItemWidth);
  return 0;
}
