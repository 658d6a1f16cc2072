// The RAM test routine in process (the seam corrupts words between a
// pass's writes and its checks) and the program's command line.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "ramtrawl_test.h"

namespace {

struct Corruption {
  uint64_t byte;  // offset of the word changed
  int32_t pass;
};
Corruption g_corrupt{0, -1};
int32_t g_seamCalls = 0;

void Corrupt(volatile uint32_t* block, uint64_t, int32_t pass) {
  ++g_seamCalls;
  if (pass == g_corrupt.pass) block[g_corrupt.byte / 4] ^= 0x100;
}

std::string Hex(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%" PRIXPTR, reinterpret_cast<uintptr_t>(p));
  return b;
}

struct TrawlCase {
  const char* name;
  uint64_t pageOffset;  // page k * 4096
  uint64_t word;        // 0, 500 or 1000
  const char* failure;  // printf form of the expected line, %s for the page address
};
void PrintTo(const TrawlCase& c, std::ostream* os) { *os << c.name; }

class Trawl : public testing::TestWithParam<TrawlCase> {};

TEST_P(Trawl, StopsAtTheFirstWrongWord) {
  const TrawlCase& c = GetParam();
  const uint64_t size = 1 << 20;
  std::vector<uint32_t> block(size / 4);
  LOOP_TEST = 3;
  g_corrupt = {c.pageOffset + c.word, 1};
  g_seamCalls = 0;
  ramtrawl_set_seam(Corrupt);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ramtrawl(block.data(), size, 0, 0), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  ramtrawl_set_seam(nullptr);
  EXPECT_EQ(g_seamCalls, 2);  // stopped in the second pass
  std::string page = Hex(reinterpret_cast<uint8_t*>(block.data()) + c.pageOffset);
  std::string failure = c.failure;
  failure.replace(failure.find("%s"), 2, page);
  const std::string start = "ramtrawl(" + Hex(block.data()) + ",1048576,0,LOOP=3)\n";
  EXPECT_EQ(out, start + failure);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Trawl,
    testing::Values(TrawlCase{"FirstWordFirstPage", 0, 0, "failed check 1 at %s\n"},
                    TrawlCase{"SecondWord", 4096 * 7, 500, "failed check 2 at %s(28916!=29172)\n"},
                    TrawlCase{"ThirdWordLastPage", 4096 * 255, 1000, "failed check 3 at %s(1045224!=1045480)\n"}),
    [](const testing::TestParamInfo<TrawlCase>& tp) { return std::string(tp.param.name); });

TEST(Trawl, PassesWriteEveryPageAndAFlagSkipsTheTest) {
  const uint64_t size = 2 << 20;
  std::vector<uint32_t> block(size / 4, 0xdeadbeef);
  LOOP_TEST = 2;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ramtrawl(block.data(), size, 0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ramtrawl(" + Hex(block.data()) + ",2097152,0,LOOP=2)\ntest 2097152B is passed for 2 times\n");
  EXPECT_EQ(block[(size - 4096 + 1000) / 4], size - 4096 + 1000);
  EXPECT_EQ(block[4], 0u);        // cleared: inside the first 4096 bytes
  EXPECT_EQ(block[4096 / 4 + 4], 0xdeadbeefu);  // beyond them: untouched
  testing::internal::CaptureStdout();
  EXPECT_EQ(ramtrawl(block.data(), size, 0, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
