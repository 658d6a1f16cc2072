// Text message boxes' lines and the dialogs' text helpers: any text splits
// into rows and columns within their room, tokens stay inside the text, and
// the checks never read past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/dialog_text.h"

namespace {

constexpr std::size_t kRoom = 41;

void CheckField(const char* out) {
  if (!std::memchr(out, '\0', kRoom)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* body = text.c_str();
  for (int r = 0; r < 7; ++r) {
    char line[kRoom];
    if (!p_parse_field(body, '\n', r, line, sizeof line)) continue;
    CheckField(line);
    for (int c = 0; c < 2; ++c) {
      char column[kRoom];
      if (p_parse_field(line, '=', c, column, sizeof column)) CheckField(column);
    }
  }
  Check_string_available(body);
  p_check_hostname(body);
  check_if_there_is_space(body);
  std::string copy = text;
  char* start = &copy[0];
  char* end = start + std::strlen(start);
  char* token = nullptr;
  for (char* rest = tokenize(start, ',', &token); rest; rest = tokenize(rest, ',', &token)) {
    if (rest < start || rest > end || !token || token < start || token > end) std::abort();
  }
  trimright(&copy[0], ' ');
  remove_newline(&copy[0]);
  return 0;
}
