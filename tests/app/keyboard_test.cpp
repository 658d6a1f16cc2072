/*
 * Tests how characters on standard input become remote keys, what is printed for them, and how the
 * wait for input behaves. A pipe stands in for standard input, so each test decides which bytes
 * arrive and when the input ends. The key tables are written out here as numbers, independent of
 * the map under test, and the help text is parsed back and compared with that map.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/keyboard.h"
#include "common/time_scale.h"
#include "test_support.h"

namespace {

TEST(Keyboard, EveryByte) {
  // A null label marks a key that gives its code but prints nothing, as the digits do. They run
  // from 39 for '1' to 47 for '9', with '0' last at 48.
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
  // The counter is an int because an unsigned char would wrap at 255 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    in.Write(std::string(1, static_cast<char>(c)));
    RMremoteKey key = 0;
    std::string out = CaptureStdout([&] { key = readFromKeyboard(100000); });
    auto it = mapped.find(static_cast<unsigned char>(c));
    // '?' prints the help and still answers -1, so a caller sees it as no key.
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

// A terminal in line mode delivers the line end along with the key. It has to be consumed as an
// unmapped byte, not left over or read as a second key.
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

// The help text is made from the key map: every character it names gives
// the key of its label, and every key of the map is named, with the demo
// keys and without them.
TEST(Keyboard, HelpAndMapAgree) {
  const std::map<std::string, RMremoteKey> labels = {
      {"POWER", 10}, {"RETURN", 24}, {"TV MODE", 13}, {"INFO", 23}, {"MENU (INFO)", 23},
      {"PLAY", 35}, {"PAUSE/STEP", 37}, {"STOP", 36}, {"FFW", 32}, {"REW", 31},
      {"NEXT", 34}, {"PREV", 33}, {"UP", 18}, {"DOWN", 19}, {"LEFT", 20}, {"RIGHT", 21},
      {"SELECT", 22}, {"VOL+", 25}, {"VOL-", 26}, {"MUTE", 29}, {"CLEAR", 54}, {"REPEAT", 51},
      {"VIDEOS", 12}, {"MUSIC", 14}, {"PICTURES", 15}, {"GO (HOME)", 11}, {"SETUP", 17},
      {"PAGE_UP", 27}, {"PAGE_DOWN", 28}};
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo keys" : "keyboard map only");
    SetKeyboardDemoKeys(demo);
    const std::string help = CaptureStdout(printKeyBoardLayout);
    std::map<char, std::string> named;  // "    c: LABEL" entries of the help
    for (size_t at = help.find(": "); at != std::string::npos; at = help.find(": ", at + 2)) {
      // An entry has four spaces, one character and then the colon, so the spaces start five
      // places before it; the first test keeps that index from going below zero. The "0-9: digits"
      // line does not fit the pattern and is checked separately below.
      if (at < 5 || help.compare(at - 5, 4, "    ") != 0) continue;
      size_t end = help.find("  ", at + 2);
      // A label ends at two spaces or at the line end, whichever comes first, so labels with a
      // single space such as "GO (HOME)" stay whole. If no double space follows, npos is the
      // larger value and the line end is taken.
      end = std::min(end, help.find('\n', at + 2));
      named[help[at - 1]] = help.substr(at + 2, end - at - 2);
    }
    const std::vector<KeyboardHelpEntry> entries = KeyboardHelpEntries();
    // Equal sizes catch a character that only the help names; the loop below catches a missing
    // entry, since the map then gives an empty label.
    EXPECT_EQ(named.size(), entries.size()) << help;
    for (const KeyboardHelpEntry& e : entries) EXPECT_EQ(named[e.character], e.label) << e.character;
    for (const auto& entry : named) {
      const unsigned char c = static_cast<unsigned char>(entry.first);
      RMremoteKey key = 0;
      CaptureStdout([&] { key = KeyFromCharacter(c); });
      // at throws for a label that is not in the table, so a new help label fails here until it is
      // added above.
      EXPECT_EQ(key, labels.at(entry.second)) << entry.first << ": " << entry.second;
    }
    EXPECT_NE(help.find("    0-9: digits\n"), std::string::npos);
    // The mention of kv-remote-send is expected only while the demo keys are off.
    EXPECT_EQ(help.find("kv-remote-send") != std::string::npos, !demo) << help;
  }
  // The setting outlasts the test, so it is put back to off for the others.
  SetKeyboardDemoKeys(false);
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
  // At the end of input a read returns at once. The call must still use up its time-out, or a loop
  // polling for keys would spin.
  EXPECT_EQ(GetKeyNoWait(&c, 150000), 0);
  // The bound is 10 ms below the 150 ms asked for, to allow for timer differences.
  EXPECT_GE(kv::MonotonicMicros() - start, 140000u);
}

}  // namespace
