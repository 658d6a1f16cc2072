/*
 * Lets standard input stand in for the remote control by turning single characters into key codes.
 * readFromKeyboard waits through GetKeyNoWait for one byte, then KeyFromCharacter looks it up in
 * the main table and, while the demo flag is on, in a second one. The same tables feed the printed
 * layout and KeyboardHelpEntries, so a new row with a help label shows up there too. Keys work
 * without Enter only if the terminal was switched to key-by-key input beforehand.
 */
#include "base/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "common/time_scale.h"

namespace {

struct KeyboardKey {
  char character;
  RMremoteKey key;
  const char* name;  // printed as "Key pressed : <name>"; null: nothing printed
  const char* help;  // the help text's label; null: a digit ("0-9" together)
};

// The keyboard standing in for the remote: one table for the keys and the
// help text that lists them.
const KeyboardKey kKeyboardMap[] = {
    {'q', RM_HW_POWER, "POWER", "POWER"},
    {'R', RM_HW_RETURN, "RETURN", "RETURN"},
    {'#', RM_HW_TV_MODE, "TV MODE", "TV MODE"},
    {'i', RM_HW_INFO, "INFO", "INFO"},
    {'m', RM_HW_INFO, "MENU", "MENU (INFO)"},
    {'p', RM_HW_PLAY, "PLAY", "PLAY"},
    {'P', RM_HW_PAUSE_STEP, "PAUSE/STEP", "PAUSE/STEP"},
    {'x', RM_HW_STOP, "STOP", "STOP"},
    {'f', RM_HW_FAST_FORWARD, "FAST_FORWARD", "FFW"},
    {'b', RM_HW_FAST_REWIND, "FAST_REWIND", "REW"},
    {'>', RM_HW_NEXT_TRACK, "NEXT_TRACK", "NEXT"},
    {'<', RM_HW_PREV_TRACK, "PREV_TRACK", "PREV"},
    {'u', RM_HW_UP, "UP", "UP"},
    {'d', RM_HW_DOWN, "DOWN", "DOWN"},
    {'l', RM_HW_LEFT, "LEFT", "LEFT"},
    {'r', RM_HW_RIGHT, "RIGHT", "RIGHT"},
    {'s', RM_HW_SELECT, "SELECT", "SELECT"},
    {'+', RM_HW_VOL_PLUS, "VOL_PLUS", "VOL+"},
    {'-', RM_HW_VOL_MINUS, "VOL_MINUS", "VOL-"},
    {'*', RM_HW_MUTE, "MUTE", "MUTE"},
    {'C', RM_HW_CLEAR, "CLEAR", "CLEAR"},
    {'!', RM_HW_REPEAT, "REPEAT", "REPEAT"},
    {'1', RM_HW_KEY_1, nullptr, nullptr},
    {'2', RM_HW_KEY_2, nullptr, nullptr},
    {'3', RM_HW_KEY_3, nullptr, nullptr},
    {'4', RM_HW_KEY_4, nullptr, nullptr},
    {'5', RM_HW_KEY_5, nullptr, nullptr},
    {'6', RM_HW_KEY_6, nullptr, nullptr},
    {'7', RM_HW_KEY_7, nullptr, nullptr},
    {'8', RM_HW_KEY_8, nullptr, nullptr},
    {'9', RM_HW_KEY_9, nullptr, nullptr},
    {'0', RM_HW_KEY_0, nullptr, nullptr},
};

// Remote keys the pages need that have no character above: only while the
// demo keys are on.
const KeyboardKey kDemoKeys[] = {
    {'V', RM_HW_VIDEOS, "VIDEOS", "VIDEOS"},     {'M', RM_HW_MUSIC, "MUSIC", "MUSIC"},
    {'I', RM_HW_PICTURES, "PICTURES", "PICTURES"}, {'H', RM_HW_GO, "GO", "GO (HOME)"},
    {'S', RM_HW_SETUP, "SETUP", "SETUP"},        {'[', RM_HW_PAGE_UP, "PAGE_UP", "PAGE_UP"},
    {']', RM_HW_PAGE_DOWN, "PAGE_DOWN", "PAGE_DOWN"},
};

bool g_demoKeys = false;

// Waits for standard input; the time is split into seconds and microseconds.
bool WaitReadable(std::uint64_t microseconds) {
  // 1,500,000 microseconds become 1 s and 500,000,000 ns. A hang-up also counts as readable, while
  // a signal ends the wait early with -1, which is answered as not readable.
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(microseconds / 1000000u);
  ts.tv_nsec = static_cast<long>((microseconds % 1000000u) * 1000u);
  pollfd p{0, POLLIN, 0};
  return ppoll(&p, 1, &ts, nullptr) > 0;
}

}  // namespace

RMbool IsKeyAvailable(long microseconds) {
  // Negative times are taken as zero, a plain poll; cast straight to unsigned they would become a
  // huge wait.
  return WaitReadable(microseconds > 0 ? static_cast<std::uint64_t>(microseconds) : 0) ? 1 : 0;
}

RMint32 GetKeyNoWait(char* out, long microseconds) {
  if (!out) return 0;
  const std::uint64_t total = microseconds > 0 ? static_cast<std::uint64_t>(microseconds) : 0;
  // Taken before the wait, so time already spent in ppoll is subtracted from the sleep below.
  const std::uint64_t start = kv::MonotonicMicros();
  if (!WaitReadable(total)) return 0;
  ssize_t n = read(0, out, 1);
  if (n == 1) return 1;
  // End of input or a read error: readable at once on every call, so the
  // time is waited out here rather than spent spinning in the caller.
  std::uint64_t spent = kv::MonotonicMicros() - start;
  // With a total of 200000 and 50 spent at end of input, 199950 are left to sleep. The test keeps
  // the unsigned subtraction from wrapping when the time has already run out.
  if (spent < total) {
    std::uint64_t left = total - spent;
    timespec ts{static_cast<time_t>(left / 1000000u), static_cast<long>((left % 1000000u) * 1000u)};
    // nanosleep writes the unslept rest back into ts, so after a signal the wait resumes instead
    // of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  return 0;
}

char GetKey() {
  char c = 0;
  // A zero byte in the input gives the same 0 as a failed read.
  return read(0, &c, 1) == 1 ? c : 0;
}

RMremoteKey KeyFromCharacter(unsigned char c) {
  // '!' and 'x' are the lowest and highest characters in the tables, so a row outside that range
  // needs this test widened. Spaces, line feeds and control characters end here.
  if (c < '!' || c > 'x') return -1;
  if (c == '?') {
    printKeyBoardLayout();
    return -1;
  }
  for (const auto& k : kKeyboardMap) {
    if (static_cast<unsigned char>(k.character) == c) {
      if (k.name) printf("Key pressed : %s\n", k.name);
      return k.key;
    }
  }
  // Searched second, so a character present in both tables would keep its main meaning.
  for (const auto& k : kDemoKeys) {
    if (g_demoKeys && static_cast<unsigned char>(k.character) == c) {
      printf("Key pressed : %s\n", k.name);
      return k.key;
    }
  }
  return -1;
}

void SetKeyboardDemoKeys(bool on) { g_demoKeys = on; }

RMremoteKey readFromKeyboard(long microseconds) {
  char c = 0;
  if (GetKeyNoWait(&c, microseconds) != 1) return -1;
  return KeyFromCharacter(static_cast<unsigned char>(c));
}

namespace {

constexpr int kHelpColumns = 3;
constexpr int kHelpColumnWidth = 22;

// The entries in rows of kHelpColumns, each "    c: LABEL" padded.
void PrintHelpEntries(const KeyboardKey* all, std::size_t allCount) {
  std::vector<const KeyboardKey*> keys;
  for (std::size_t i = 0; i < allCount; ++i)
    if (all[i].help) keys.push_back(&all[i]);
  const std::size_t count = keys.size();
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    char entry[64];
    snprintf(entry, sizeof entry, "    %c: %s", keys[i]->character, keys[i]->help);
    std::string text = entry;
    // The 22 labelled main keys give seven full rows and one entry over; the second half of the
    // test prints that short row.
    const bool last = (i + 1) % kHelpColumns == 0 || i + 1 == count;
    // "    q: POWER" has 12 characters and gets 10 spaces. A text of 22 or more is left uncut, and
    // the last one in a row is not padded.
    if (!last && text.size() < std::size_t(kHelpColumnWidth)) text.resize(std::size_t(kHelpColumnWidth), ' ');
    line += text;
    if (last) {
      printf("%s\n", line.c_str());
      line.clear();
    }
  }
}

}  // namespace

void printKeyBoardLayout() {
  printf("\n*** K E Y B O A R D - L A Y O U T ***\n\n");
  PrintHelpEntries(kKeyboardMap, sizeof kKeyboardMap / sizeof kKeyboardMap[0]);
  printf("    0-9: digits\n");
  const std::size_t demo = sizeof kDemoKeys / sizeof kDemoKeys[0];
  if (g_demoKeys) {
    printf("DEMO KEYS:\n");
    PrintHelpEntries(kDemoKeys, demo);
  } else {
    std::string names;
    for (std::size_t i = 0; i < demo; ++i) names += std::string(i ? ", " : "") + kDemoKeys[i].name;
    printf("No key here for %s:\n"
           "tools/demo offers them (KELVARO_DEMO_KEYS=1), or give kelvaro a remote FIFO\n"
           "and send them with kv-remote-send.\n",
           names.c_str());
  }
  printf("\n** Type ? to see this layout again **\n\n");
}

std::vector<KeyboardHelpEntry> KeyboardHelpEntries() {
  std::vector<KeyboardHelpEntry> out;
  for (const auto& k : kKeyboardMap)
    if (k.help) out.push_back({k.character, k.key, k.help});
  // Adds 7 entries to the 22 above. Labels are not tested for null here, so a demo row must have
  // one.
  if (g_demoKeys)
    for (const auto& k : kDemoKeys) out.push_back({k.character, k.key, k.help});
  return out;
}
