#include "remote_key_names.h"

#include <cctype>

namespace kv {

const RemoteKeyName kRemoteKeyNames[] = {
    {"POWER", 10, false},
    {"UP", 18, false},
    {"DOWN", 19, false},
    {"LEFT", 20, false},
    {"RIGHT", 21, false},
    {"SELECT", 22, false},
    {"ENTER", 22, true},
    {"OK", 22, true},
    {"INFO", 23, false},
    {"RETURN", 24, false},
    {"BACK", 24, true},
    {"VOL+", 25, false},
    {"VOL_PLUS", 25, true},
    {"VOL-", 26, false},
    {"VOL_MINUS", 26, true},
    {"MUTE", 29, false},
    {"REW", 31, false},
    {"FAST_REWIND", 31, true},
    {"FFW", 32, false},
    {"FAST_FORWARD", 32, true},
    {"PREV", 33, false},
    {"PREV_TRACK", 33, true},
    {"NEXT", 34, false},
    {"NEXT_TRACK", 34, true},
    {"PLAY", 35, false},
    {"STOP", 36, false},
    {"PAUSE", 37, false},
    {"PAUSE_STEP", 37, true},
    {"1", 39, false},
    {"2", 40, false},
    {"3", 41, false},
    {"4", 42, false},
    {"5", 43, false},
    {"6", 44, false},
    {"7", 45, false},
    {"8", 46, false},
    {"9", 47, false},
    {"0", 48, false},
    {"REPEAT", 51, false},
    {"CLEAR", 54, false},
    {"RELEASE", 0, false},
};
const std::size_t kRemoteKeyNameCount = sizeof kRemoteKeyNames / sizeof kRemoteKeyNames[0];

namespace {

bool SameName(const std::string& word, const char* name) {
  std::size_t i = 0;
  for (; i < word.size() && name[i]; ++i) {
    unsigned char a = static_cast<unsigned char>(word[i]);
    if (std::toupper(a) != static_cast<unsigned char>(name[i])) return false;
  }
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
  bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  std::size_t i = hex ? 2 : 0;
  if (!hex && word.size() < 2) return false;
  std::uint64_t v = 0;
  for (; i < word.size(); ++i) {
    int d = DigitValue(word[i], hex);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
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
  return ParseCode(word, out);
}

}  // namespace kv
