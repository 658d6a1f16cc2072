// The folder listings' name orders: the input is a list of NUL-separated
// names (and, for the date order, a time per name from its bytes). Each
// comparator must be a strict weak order on them and agree with a slow
// reference that walks the characters the way numeric sort describes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "gui/name_order.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Reference: read the number as (sign, integer digits, fraction digits)
// texts character by character, compare them as numbers, then the bytes.
struct Number {
  int sign = 0;  // -1, 0 (zero) or 1
  std::string whole, fraction;
};

Number Parse(const std::string& s) {
  Number n;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  bool minus = false;
  if (i < s.size() && s[i] == '-') {
    minus = true;
    ++i;
  }
  while (i < s.size() && Digit(s[i])) n.whole += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && Digit(s[i])) n.fraction += s[i++];
  }
  n.whole.erase(0, n.whole.find_first_not_of('0') == std::string::npos ? n.whole.size() : n.whole.find_first_not_of('0'));
  while (!n.fraction.empty() && n.fraction.back() == '0') n.fraction.pop_back();
  const bool zero = n.whole.empty() && n.fraction.empty();
  n.sign = zero ? 0 : minus ? -1 : 1;
  return n;
}

int CompareDigits(const Number& a, const Number& b) {
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (a.whole != b.whole) return a.whole < b.whole ? -1 : 1;
  // Fractions digit by digit; a missing digit is a zero.
  const std::size_t n = std::max(a.fraction.size(), b.fraction.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = i < a.fraction.size() ? a.fraction[i] : '0';
    const char y = i < b.fraction.size() ? b.fraction[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int SlowNumeric(const std::string& a, const std::string& b) {
  const Number x = Parse(a), y = Parse(b);
  int c = 0;
  if (x.sign != y.sign) {
    c = x.sign < y.sign ? -1 : 1;
  } else if (x.sign != 0) {
    c = x.sign * CompareDigits(x, y);
  }
  if (c) return c;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const unsigned char p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

template <class Less>
void CheckStrictWeakOrder(std::size_t n, Less less) {
  for (std::size_t a = 0; a < n; ++a) {
    if (less(a, a)) std::abort();
    for (std::size_t b = 0; b < n; ++b) {
      if (less(a, b) && less(b, a)) std::abort();
      for (std::size_t c = 0; c < n; ++c) {
        if (less(a, b) && less(b, c) && !less(a, c)) std::abort();
        // Incomparability is transitive.
        const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
        if (ab && bc && (less(a, c) || less(c, a))) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxNames = 12;
  std::vector<std::string> names;
  std::vector<timespec> times;
  std::string current;
  for (std::size_t i = 0; i < size && names.size() < kMaxNames; ++i) {
    if (data[i] == 0) {
      names.push_back(current);
      current.clear();
    } else if (current.size() < 300) {
      current += char(data[i]);
    }
  }
  if (!current.empty() && names.size() < kMaxNames) names.push_back(current);
  for (const std::string& n : names) {
    // A time from the name: a few distinct values, so that ties happen.
    const unsigned char h = n.empty() ? 0 : static_cast<unsigned char>(n[0]);
    times.push_back(timespec{time_t(h % 5) * 100000000 - 200000000, long(h % 3) * 500000000});
  }
  std::vector<kvgui::NumericKey> keys;
  for (const std::string& n : names) keys.push_back(kvgui::ReadNumericKey(n));
  const std::size_t n = names.size();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      const int fast = kvgui::CompareNumeric(names[a], keys[a], names[b], keys[b]);
      if (Sign(fast) != SlowNumeric(names[a], names[b])) std::abort();
      if (fast != kvgui::CompareNumeric(names[a], names[b])) std::abort();
    }
  }
  CheckStrictWeakOrder(n, [&](std::size_t a, std::size_t b) {
    return kvgui::CompareNumeric(names[a], keys[a], names[b], keys[b]) < 0;
  });
  CheckStrictWeakOrder(n, [&](std::size_t a, std::size_t b) {
    return kvgui::NewerFirst(names[a], times[a], names[b], times[b]);
  });
  // The date order against its plain reading: time, then bytes.
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      const timespec& x = times[a];
      const timespec& y = times[b];
      const bool expected = x.tv_sec != y.tv_sec     ? x.tv_sec > y.tv_sec
                            : x.tv_nsec != y.tv_nsec ? x.tv_nsec > y.tv_nsec
                                                     : names[a] < names[b];
      if (kvgui::NewerFirst(names[a], times[a], names[b], times[b]) != expected) std::abort();
    }
  }
  return 0;
}
