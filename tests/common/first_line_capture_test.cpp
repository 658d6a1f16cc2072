#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/process_runner.h"

namespace {

TEST(FirstLineCaptureTest, KeepsTheFirstLineAcrossChunks) {
  struct Case {
    std::vector<std::string> chunks;
    std::size_t limit;
    std::string line;
    bool complete;
  } cases[] = {
      {{"ab", "c\nd"}, 10, "abc", true},
      {{"abc", "def"}, 4, "abcd", false},
      {{"", "\n", "x"}, 4, "", true},
      {{"1234\n"}, 4, "1234", false},  // the limit is reached before the line end
      {{std::string("a\0b\n", 4)}, 10, std::string("a\0b", 3), true},
      {{"x"}, 0, "", false},
  };
  for (const auto& c : cases) {
    kv::FirstLineCapture cap(c.limit);
    for (const auto& chunk : c.chunks) cap.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(cap.Line(), c.line);
    EXPECT_EQ(cap.Complete(), c.complete);
    EXPECT_LE(cap.Line().size(), c.limit);
  }
}

}  // namespace
