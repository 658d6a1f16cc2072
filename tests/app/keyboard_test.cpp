#include <map>
#include <string>

#include "base/keyboard.h"
#include "common/time_scale.h"
#include "test_support.h"

namespace {

TEST(Keyboard, EveryByte) {
  const std::map<unsigned char, std::pair<RMremoteKey, const char*>> mapped = {
      {'q', {10, "POWER"}}, {'R', {24, "RETURN"}}, {'#', {13, "TV MODE"}},
      {'i', {23, "INFO"}}, {'m', {23, "MENU"}}, {'p', {35, "PLAY"}},
      {'P', {37, "PAUSE/STEP"}}, {'x', {36, "STOP"}}, {'f', {32, "FAST_FORWARD"}},
      {'b', {31, "FAST_REWIND"}}, {'>', {34, "NEXT_TRACK"}}, {'<', {33, "PREV_TRACK"}},
      {'u', {18, "UP"}}, {'d', {19, "DOWN"}}, {'l', {20, "LEFT"}}, {'r', {21, "RIGHT"}},
      {'s', {22, "SELECT"}}, {'+', {25, "VOL_PLUS"}}, {'-', {26, "VOL_MINUS"}},
      {'*', {29, "MUTE"}}, {'C', {54, "CLEAR"}}, {'!', {51, "REPEAT"}},
      {'1', {39, nullptr}}, {'2', {40, nullptr}}, {'3', {41, nullptr}}, {'4', {42, nullptr}},
      {'5', {43, nullptr}}, {'6', {44, nullptr}}, {'7', {45, nullptr}}, {'8', {46, nullptr}},
      {'9', {47, nullptr}}, {'0', {48, nullptr}},
  };
  StdinPipe in;
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    in.Write(std::string(1, static_cast<char>(c)));
    RMremoteKey key = 0;
    std::string out = CaptureStdout([&] { key = readFromKeyboard(100000); });
    auto it = mapped.find(static_cast<unsigned char>(c));
    if (c == '?') {
      EXPECT_EQ(key, -1);
      EXPECT_EQ(out, ReadFixture("keyboard_layout.txt"));
    } else if (it == mapped.end()) {
      EXPECT_EQ(key, -1);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(key, it->second.first);
      EXPECT_EQ(out, it->second.second ? std::string("Key pressed : ") + it->second.second + "\n" : "");
    }
  }
}

TEST(Keyboard, LineModeGivesOneKeyThenNone) {
  StdinPipe in;
  in.Write("p\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(readFromKeyboard(100000), 35);
  EXPECT_EQ(readFromKeyboard(100000), -1);  // the line end
  EXPECT_EQ(readFromKeyboard(1000), -1);    // nothing more
  testing::internal::GetCapturedStdout();
}

TEST(Keyboard, LayoutIsByteForByte) {
  EXPECT_EQ(CaptureStdout(printKeyBoardLayout), ReadFixture("keyboard_layout.txt"));
}

TEST(Keyboard, WaitsOfASecondOrMoreAreValid) {
  StdinPipe in;
  in.Write("x");
  char c = 0;
  // 1.5 s must be split into seconds and microseconds, not refused.
  EXPECT_EQ(GetKeyNoWait(&c, 1500000), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(GetKeyNoWait(nullptr, 1000), 0);
}

TEST(Keyboard, EndOfInputWaitsOutTheTimeOut) {
  StdinPipe in;
  in.CloseWriter();
  char c = 0;
  const std::uint64_t start = kv::MonotonicMicros();
  EXPECT_EQ(GetKeyNoWait(&c, 150000), 0);
  EXPECT_GE(kv::MonotonicMicros() - start, 140000u);
}

}  // namespace
