// Text helpers of the setup dialogs.
#include "controller/dialog_text.h"

#include <cstring>

namespace {

// Texts longer than this fail the checks below rather than being cut. The separator limit makes
// field 19 the last one p_parse_field can return.
constexpr std::size_t kCheckedLength = 256;
constexpr int kMaxSeparators = 19;

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

int p_parse_field(const char* text, char separator, int n, char* out, std::size_t max) {
  if (out && max) std::memset(out, 0, max);
  if (!text || !out || max == 0 || n < 0 || n > kMaxSeparators) return 0;
  const char* start = text;
  for (int field = 0; field < n; ++field) {
    const char* next = std::strchr(start, separator);
    // A zero separator would match the text's own terminator, and the next search would start past
    // the end.
    if (!next || separator == '\0') return 0;
    start = next + 1;
  }
  // Separators past the last one counted belong to the last field.
  const char* end = n < kMaxSeparators ? std::strchr(start, separator) : nullptr;
  std::size_t length = end && separator != '\0' ? std::size_t(end - start) : std::strlen(start);
  if (length > max - 1) length = max - 1;
  std::memcpy(out, start, length);
  return 1;
}

void remove_newline(char* text) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  if (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[n - 1] = '\0';
}

void trimright(char* text, char c) {
  if (!text || c == '\0') return;
  std::size_t n = std::strlen(text);
  while (n && text[n - 1] == c) text[--n] = '\0';
}

// An empty text passes, so a caller that needs a name must test for that itself.
int p_check_hostname(const char* text) {
  if (!text || std::strlen(text) > kCheckedLength) return 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!ok) return 0;
  }
  return 1;
}

// Spaces pass and so does an empty text; bytes outside printable ASCII are refused along with the
// four listed characters.
int Check_string_available(const char* text) {
  if (!text || std::strlen(text) > kCheckedLength) return 0;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!Printable(c) || c == '`' || c == '/' || c == '\\' || c == '=') return 0;
  }
  return 1;
}

int check_if_there_is_space(const char* text) {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  return n >= 1 && n <= kCheckedLength && std::strchr(text, ' ') ? 1 : 0;
}

// Cuts the text in place, so it must be writable. With ";a;b" and ';' the token is "a" and the
// result points at "b". The last token comes with a null result, so use the token before testing
// the result to end a loop.
char* tokenize(char* text, char separator, char** token) {
  if (token) *token = nullptr;
  if (!text) return nullptr;
  while (*text && *text == separator) ++text;
  if (token) *token = text;
  char* end = separator ? std::strchr(text, separator) : nullptr;
  if (!end) return nullptr;
  *end = '\0';
  return end + 1;
}
