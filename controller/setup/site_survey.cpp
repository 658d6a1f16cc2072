// Reading the wireless scan's result into site-survey records.
#include "controller/site_survey.h"

#include <cstring>

namespace {

// Turns the text printed by a wireless scan into heap records, each owning a cleaned copy of one
// line and pointing at its words. ParseSiteSurvey cuts the text at newlines and hands each piece
// to ParseSurveyLine, which answers null for a line that is too long, has no leading number above
// 0 or has too few words. A network name written as hexadecimal digits is decoded last, once the
// words are cut apart.
constexpr std::size_t kMaxLine = GUI_SURVEY_LINE - 2;
constexpr std::size_t kHexName = 32;
constexpr unsigned kNumberDigits = 9;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading decimal number (after spaces), 0 when there is none.
unsigned long LeadingNumber(const char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  unsigned long v = 0;
  // Stopping after nine digits keeps the value at 999999999 at most, which fits a 32-bit unsigned
  // long.
  for (unsigned d = 0; i < n && d < kNumberDigits && s[i] >= '0' && s[i] <= '9'; ++i, ++d) v = v * 10 + unsigned(s[i] - '0');
  return v;
}

// A name of 32 hexadecimal digits, decoded in place up to its first NUL.
void DecodeHexName(char* name) {
  if (std::strlen(name) != kHexName) return;
  for (std::size_t i = 0; i < kHexName; ++i) {
    if (HexValue(name[i]) < 0) return;
  }
  char bytes[kHexName / 2 + 1] = {};
  std::size_t n = 0;
  for (; n < kHexName / 2; ++n) {
    const char b = char(HexValue(name[2 * n]) * 16 + HexValue(name[2 * n + 1]));
    if (b == '\0') break;
    bytes[n] = IsControl(static_cast<unsigned char>(b)) ? '?' : b;
  }
  // The buffer began as zeros, so copying n + 1 bytes brings the end along: "4142" followed by 28
  // zeros becomes "AB".
  std::memcpy(name, bytes, n + 1);
}

}  // namespace

std::unique_ptr<iwpriv_get_site_survey> ParseSurveyLine(const char* line, std::size_t length) {
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  if (length > kMaxLine || LeadingNumber(line, length) == 0) return nullptr;
  auto record = std::make_unique<iwpriv_get_site_survey>();
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // Done before the words are cut, so a tab becomes '?' inside a word and does not part two
    // words.
    record->line[i] = IsControl(c) ? '?' : char(c);
  }
  record->line[length] = '\0';
  // Words at spaces, runs of spaces as one; the words past the eighth stay
  // in the copy unused.
  char* p = record->line;
  unsigned words = 0;
  while (words < GUI_SURVEY_FIELDS) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    // The words point into the record's own line, so a plain copy of a record would still point
    // into the first one.
    record->field[words++] = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = '\0';
  }
  if (words < GUI_SURVEY_FIELDS) return nullptr;
  DecodeHexName(record->field[1]);
  return record;
}

std::vector<std::unique_ptr<iwpriv_get_site_survey>> ParseSiteSurvey(const char* text, std::size_t size) {
  std::vector<std::unique_ptr<iwpriv_get_site_survey>> records;
  std::size_t start = 0;
  while (text && start < size) {
    const void* nl = std::memchr(text + start, '\n', size - start);
    const std::size_t end = nl ? std::size_t(static_cast<const char*>(nl) - text) : size;
    if (auto r = ParseSurveyLine(text + start, end - start)) records.push_back(std::move(r));
    start = end + 1;
  }
  return records;
}
