#include "base/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>

#include "common/time_scale.h"

namespace {

struct KeyboardKey {
  char character;
  RMremoteKey key;
  const char* name;  // null: prints nothing
};

const KeyboardKey kKeyboardMap[] = {
    {'q', RM_HW_POWER, "POWER"},
    {'R', RM_HW_RETURN, "RETURN"},
    {'#', RM_HW_TV_MODE, "TV MODE"},
    {'i', RM_HW_INFO, "INFO"},
    {'m', RM_HW_INFO, "MENU"},
    {'p', RM_HW_PLAY, "PLAY"},
    {'P', RM_HW_PAUSE_STEP, "PAUSE/STEP"},
    {'x', RM_HW_STOP, "STOP"},
    {'f', RM_HW_FAST_FORWARD, "FAST_FORWARD"},
    {'b', RM_HW_FAST_REWIND, "FAST_REWIND"},
    {'>', RM_HW_NEXT_TRACK, "NEXT_TRACK"},
    {'<', RM_HW_PREV_TRACK, "PREV_TRACK"},
    {'u', RM_HW_UP, "UP"},
    {'d', RM_HW_DOWN, "DOWN"},
    {'l', RM_HW_LEFT, "LEFT"},
    {'r', RM_HW_RIGHT, "RIGHT"},
    {'s', RM_HW_SELECT, "SELECT"},
    {'+', RM_HW_VOL_PLUS, "VOL_PLUS"},
    {'-', RM_HW_VOL_MINUS, "VOL_MINUS"},
    {'*', RM_HW_MUTE, "MUTE"},
    {'C', RM_HW_CLEAR, "CLEAR"},
    {'!', RM_HW_REPEAT, "REPEAT"},
    {'1', RM_HW_KEY_1, nullptr},
    {'2', RM_HW_KEY_2, nullptr},
    {'3', RM_HW_KEY_3, nullptr},
    {'4', RM_HW_KEY_4, nullptr},
    {'5', RM_HW_KEY_5, nullptr},
    {'6', RM_HW_KEY_6, nullptr},
    {'7', RM_HW_KEY_7, nullptr},
    {'8', RM_HW_KEY_8, nullptr},
    {'9', RM_HW_KEY_9, nullptr},
    {'0', RM_HW_KEY_0, nullptr},
};

// Waits for standard input; the time is split into seconds and microseconds.
bool WaitReadable(std::uint64_t microseconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(microseconds / 1000000u);
  ts.tv_nsec = static_cast<long>((microseconds % 1000000u) * 1000u);
  pollfd p{0, POLLIN, 0};
  return ppoll(&p, 1, &ts, nullptr) > 0;
}

}  // namespace

RMbool IsKeyAvailable(long microseconds) {
  return WaitReadable(microseconds > 0 ? static_cast<std::uint64_t>(microseconds) : 0) ? 1 : 0;
}

RMint32 GetKeyNoWait(char* out, long microseconds) {
  if (!out) return 0;
  const std::uint64_t total = microseconds > 0 ? static_cast<std::uint64_t>(microseconds) : 0;
  const std::uint64_t start = kv::MonotonicMicros();
  if (!WaitReadable(total)) return 0;
  ssize_t n = read(0, out, 1);
  if (n == 1) return 1;
  // End of input or a read error: readable at once on every call, so the
  // time is waited out here rather than spent spinning in the caller.
  std::uint64_t spent = kv::MonotonicMicros() - start;
  if (spent < total) {
    std::uint64_t left = total - spent;
    timespec ts{static_cast<time_t>(left / 1000000u), static_cast<long>((left % 1000000u) * 1000u)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  return 0;
}

char GetKey() {
  char c = 0;
  return read(0, &c, 1) == 1 ? c : 0;
}

RMremoteKey KeyFromCharacter(unsigned char c) {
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
  return -1;
}

RMremoteKey readFromKeyboard(long microseconds) {
  char c = 0;
  if (GetKeyNoWait(&c, microseconds) != 1) return -1;
  return KeyFromCharacter(static_cast<unsigned char>(c));
}

void printKeyBoardLayout() {
  static const char* const kLines[] = {
      "",
      "*** K E Y B O A R D - L A Y O U T ***",
      "",
      "PLAYER CONTROL:        p: PLAY",
      "    q: POWER           P: PAUSE/STEP",
      "    R: RETURN          x: STOP",
      "    e: EJECT           f: FFW",
      "    ~: SETUP           b: REW",
      "    #: TV MODE         w: SLOW",
      "    %: PBC             >: NEXT",
      "    i: INFO            <: PREV",
      "DVD OPERATIONS:",
      "    m: MENU            u: UP",
      "    t: TITLE           d: DOWN",
      "    A: AUDIO           l: LEFT",
      "    B: SUBTITLE        r: RIGHT",
      "    G: ANGLE           s: ENTER",
      "AUDIO CONTROL:     NUMERIC INPUT:",
      "    +: VOL+            C: CLEAR",
      "    -: VOL-            S: SELECT",
      "    *: MUTE",
      "OTHERS:",
      "    !: REPEAT",
      "    @: AB REPEAT",
      "    $: SEARCH",
      "    z: ZOOM",
      "",
      "** Type ? to see this layout again **",
      "",
  };
  for (const char* line : kLines) printf("%s\n", line);
}
