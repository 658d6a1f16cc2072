// Reads a list line by line with a fixed line limit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class LineReader {
 public:
  // `limit`: characters of a line kept, its line end not counted.
  LineReader(std::FILE* file, std::size_t limit) : file_(file), limit_(limit) {}

  // The next line, with its "\n" when one ended it within the limit. A
  // longer line is cut at the limit and the rest of it skipped, so it never
  // reads as a line of its own. False at end of file with nothing read.
  bool Next(std::string* line);

 private:
  std::FILE* file_;
  std::size_t limit_;
};

constexpr std::size_t kListLineLimit = 1023;
constexpr std::size_t kUserLineLimit = 511;
