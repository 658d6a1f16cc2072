// Numeric name order and newest-first order of the sorted folder listings.
#include "gui/name_order.h"

#include <cstring>

namespace kvgui {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Magnitudes: more whole digits is larger, then digit by digit, then the
// fractions digit by digit (a fraction that is a prefix of the other is less).
int CompareMagnitude(const std::string& a, const NumericKey& ka, const std::string& b, const NumericKey& kb) {
  // ReadNumericKey has skipped the leading zeros, so a longer run of digits is the larger number:
  // 12 beats 9.
  if (ka.wholeLength != kb.wholeLength) return ka.wholeLength < kb.wholeLength ? -1 : 1;
  if (int c = std::memcmp(a.data() + ka.whole, b.data() + kb.whole, ka.wholeLength)) return Sign(c);
  const std::size_t n = ka.fractionLength < kb.fractionLength ? ka.fractionLength : kb.fractionLength;
  if (int c = std::memcmp(a.data() + ka.fraction, b.data() + kb.fraction, n)) return Sign(c);
  if (ka.fractionLength != kb.fractionLength) return ka.fractionLength < kb.fractionLength ? -1 : 1;
  return 0;
}

}  // namespace

// The key holds offsets into s, not copies, so it is valid only with the same unchanged string.
NumericKey ReadNumericKey(const std::string& s) {
  NumericKey k;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && Blank(s[i])) ++i;
  if (i < n && s[i] == '-') {
    k.negative = true;
    ++i;
  }
  while (i < n && s[i] == '0') ++i;
  k.whole = i;
  while (i < n && Digit(s[i])) ++i;
  k.wholeLength = i - k.whole;
  if (i < n && s[i] == '.') {
    k.fraction = ++i;
    // Trailing zeros are left out of the fraction, which makes "1.50" and "1.5" equal in
    // magnitude.
    std::size_t last = i;  // one past the last non-zero digit
    while (i < n && Digit(s[i])) {
      if (s[i] != '0') last = i + 1;
      ++i;
    }
    k.fractionLength = last - k.fraction;
  } else {
    k.fraction = i;
  }
  if (k.wholeLength == 0 && k.fractionLength == 0) k.negative = false;  // -0 is 0
  return k;
}

int CompareNumeric(const std::string& a, const NumericKey& ka, const std::string& b, const NumericKey& kb) {
  int c;
  if (ka.negative != kb.negative) {
    c = ka.negative ? -1 : 1;
  } else {
    c = CompareMagnitude(a, ka, b, kb);
    // Below zero the larger magnitude comes first: -12 sorts before -9.
    if (ka.negative) c = -c;
  }
  if (c != 0) return c;
  // Equal numbers such as "007" and "7" fall back to a byte comparison, so two different names
  // never compare as equal and the order stays the same on every sort.
  return Sign(a.compare(b));
}

int CompareNumeric(const std::string& a, const std::string& b) {
  return CompareNumeric(a, ReadNumericKey(a), b, ReadNumericKey(b));
}

// Nanoseconds stay below 1000000000, so they fit the 32 bits of the other overload.
bool NewerFirst(const std::string& a, const timespec& ta, const std::string& b, const timespec& tb) {
  return NewerFirst(a.c_str(), ta.tv_sec, std::uint32_t(ta.tv_nsec), b.c_str(), tb.tv_sec, std::uint32_t(tb.tv_nsec));
}

bool NewerFirst(const char* a, std::int64_t secA, std::uint32_t nsecA, const char* b, std::int64_t secB,
                std::uint32_t nsecB) {
  // Seconds decide, then nanoseconds, then the name in ascending byte order. Equal entries answer
  // false, as a strict ordering for sorting requires.
  if (secA != secB) return secA > secB;
  if (nsecA != nsecB) return nsecA > nsecB;
  return std::strcmp(a, b) < 0;
}

}  // namespace kvgui
