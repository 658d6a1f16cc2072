// The EXIF script's answer (three text lines) into the photo information
// table's items. Lines of any length and files of any bytes are taken:
// what does not fit is dropped.
#pragma once

#include <cstddef>
#include <cstdio>

namespace exif {

constexpr int kLines = 3;
constexpr std::size_t kLineBytes = 2048;  // kept of each line, with its end
constexpr std::size_t kItemBytes = 1024;  // a text item's room
constexpr int kNameWidth = 40;            // the file name in item 0
constexpr int kItemWidth = 55;            // each item

struct Lines {
  char text[kLines][kLineBytes];
};
struct Items {
  char text[kLines][kItemBytes];
};

// Up to three lines of `in`, line ends removed; missing lines are empty.
void ReadLines(std::FILE* in, Lines* out);
// Item 0: the name cut to 40, ", ", the first line and ", size" when a
// size is given, cut to 55; items 1 and 2: the other lines cut to 55.
void Compose(const char* name, const Lines& lines, const char* size, Items* out);

}  // namespace exif
