/*
 * Turns a typed key word into the 32-bit word a remote sends. A word is first looked up in a fixed
 * table of names, and one that matches no entry is then read as a number. The table and its count
 * are constant and public, so a tool can also list the names and use the alias flag to leave out
 * second spellings.
 */
#include "remote_key_names.h"

#include <cctype>

#include "base/remote_keys.h"

namespace kv {

namespace {

// The word a remote sends when a key is let go.
constexpr std::uint32_t kReleaseWord = 0;

}  // namespace

// Names must be in upper case, because the lookup raises only the typed word. An alias row carries
// the same code as the row before it. The rows "0" to "9" are what make a single digit a key.
const RemoteKeyName kRemoteKeyNames[] = {
    {"POWER", RM_HW_POWER, false},
    {"GO", RM_HW_GO, false},
    {"HOME", RM_HW_GO, true},
    {"VIDEOS", RM_HW_VIDEOS, false},
    {"TV_MODE", RM_HW_TV_MODE, false},
    {"MUSIC", RM_HW_MUSIC, false},
    {"PICTURES", RM_HW_PICTURES, false},
    {"SETUP", RM_HW_SETUP, false},
    {"UP", RM_HW_UP, false},
    {"DOWN", RM_HW_DOWN, false},
    {"LEFT", RM_HW_LEFT, false},
    {"RIGHT", RM_HW_RIGHT, false},
    {"SELECT", RM_HW_SELECT, false},
    {"ENTER", RM_HW_SELECT, true},
    {"OK", RM_HW_SELECT, true},
    {"INFO", RM_HW_INFO, false},
    {"RETURN", RM_HW_RETURN, false},
    {"BACK", RM_HW_RETURN, true},
    {"VOL+", RM_HW_VOL_PLUS, false},
    {"VOL_PLUS", RM_HW_VOL_PLUS, true},
    {"VOL-", RM_HW_VOL_MINUS, false},
    {"VOL_MINUS", RM_HW_VOL_MINUS, true},
    {"PAGE_UP", RM_HW_PAGE_UP, false},
    {"PAGE_DOWN", RM_HW_PAGE_DOWN, false},
    {"MUTE", RM_HW_MUTE, false},
    {"REW", RM_HW_FAST_REWIND, false},
    {"FAST_REWIND", RM_HW_FAST_REWIND, true},
    {"FFW", RM_HW_FAST_FORWARD, false},
    {"FAST_FORWARD", RM_HW_FAST_FORWARD, true},
    {"PREV", RM_HW_PREV_TRACK, false},
    {"PREV_TRACK", RM_HW_PREV_TRACK, true},
    {"NEXT", RM_HW_NEXT_TRACK, false},
    {"NEXT_TRACK", RM_HW_NEXT_TRACK, true},
    {"PLAY", RM_HW_PLAY, false},
    {"STOP", RM_HW_STOP, false},
    {"PAUSE", RM_HW_PAUSE_STEP, false},
    {"PAUSE_STEP", RM_HW_PAUSE_STEP, true},
    {"1", RM_HW_KEY_1, false},
    {"2", RM_HW_KEY_2, false},
    {"3", RM_HW_KEY_3, false},
    {"4", RM_HW_KEY_4, false},
    {"5", RM_HW_KEY_5, false},
    {"6", RM_HW_KEY_6, false},
    {"7", RM_HW_KEY_7, false},
    {"8", RM_HW_KEY_8, false},
    {"9", RM_HW_KEY_9, false},
    {"0", RM_HW_KEY_0, false},
    {"REPEAT", RM_HW_REPEAT, false},
    {"CLEAR", RM_HW_CLEAR, false},
    {"RELEASE", kReleaseWord, false},
};
// Has to stand after the table, since the header declares the array without a size.
const std::size_t kRemoteKeyNameCount = sizeof kRemoteKeyNames / sizeof kRemoteKeyNames[0];

namespace {

bool SameName(const std::string& word, const char* name) {
  std::size_t i = 0;
  for (; i < word.size() && name[i]; ++i) {
    unsigned char a = static_cast<unsigned char>(word[i]);
    // The unsigned char matters: toupper is undefined for negative values other than EOF.
    if (std::toupper(a) != static_cast<unsigned char>(name[i])) return false;
  }
  // Both must end together, so "VOL" does not match "VOL+".
  return i == word.size() && name[i] == '\0';
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseCode(const std::string& word, std::uint32_t* out) {
  // A bare "0x" is not taken as hexadecimal; it goes on as decimal and fails at the 'x'.
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  std::size_t i = hex ? 2 : 0;
  if (!hex && word.size() < 2) return false;
  std::uint64_t v = 0;
  for (; i < word.size(); ++i) {
    int d = DigitValue(word[i], hex);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    // Tested after each digit, so the 64-bit value cannot overflow: 4294967295 passes, 4294967296
    // is refused.
    if (v > 0xffffffffULL) return false;
  }
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

bool ParseRemoteWord(const std::string& word, std::uint32_t* out) {
  for (std::size_t i = 0; i < kRemoteKeyNameCount; ++i) {
    if (SameName(word, kRemoteKeyNames[i].name)) {
      *out = kRemoteKeyNames[i].code;
      return true;
    }
  }
  // Names win over numbers. On failure *out is left untouched.
  return ParseCode(word, out);
}

}  // namespace kv
