/*
 * Checks the captures that keep the start of a program's output while it arrives in chunks cut at
 * arbitrary places. The first tests feed the capture objects directly; the last one goes through
 * kv::Run with a real shell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/process_runner.h"

namespace {

// A line is complete only if its end is seen before the limit is reached: "1234" with limit 4 is
// kept whole, yet counts as incomplete.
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

namespace {

// The first N lines, each cut at the limit; what follows is dropped.
TEST(LinesCaptureTest, KeepsTheFirstLinesEachCut) {
  // The limit cuts a line but does not split it: "long line" gives "long", and the next entry is
  // "x". A last line without its end is kept, while a final line end adds no empty entry.
  struct Case {
    std::vector<std::string> chunks;
    std::size_t limit, count;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb", "c\nd\ne\n"}, 10, 3, {"a", "bc", "d"}},
      {{"long line\nx\n"}, 4, 2, {"long", "x"}},
      {{"one\ntw"}, 10, 3, {"one", "tw"}},
      {{"\n\n3 x 4\n"}, 254, 3, {"", "", "3 x 4"}},
      {{"only\n"}, 10, 3, {"only"}},
      {{"a\nb\n"}, 10, 0, {}},
  };
  for (const auto& c : cases) {
    kv::LinesCapture cap(c.limit, c.count);
    for (const auto& chunk : c.chunks) cap.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(cap.Lines(), c.lines);
  }
}

TEST(LinesCaptureTest, RunKeepsTheAskedLines) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.captureLines = 3;
  o.captureLimit = 5;
  // With a limit of 5, "second line" becomes "secon" and "3 x 4" just fits. The 200000 bytes that
  // follow have to be taken in and dropped, or the shell could not finish normally.
  const kv::RunResult r = kv::Run({"sh", "-c", "printf 'first\\nsecond line\\n3 x 4\\nfourth\\n'; yes | head -c 200000"}, o);
  EXPECT_TRUE(r.status.Ok());
  EXPECT_EQ(r.lines, (std::vector<std::string>{"first", "secon", "3 x 4"}));
  EXPECT_EQ(r.firstLine, "first");
}

}  // namespace
