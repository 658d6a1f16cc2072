/*
 * Parses decimal numbers from text given by pointer and length, which need not be terminated. Each
 * parser returns 0 only if the whole text is a number in range, and treats empty text as 0. The
 * value is stored even on failure, so "12x" yields 12 with -1.
 */
#include "upnp/ilib_numbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The `length` bytes as a zero-terminated text; false for bad arguments.
bool Copy(const char* text, int length, std::string* out) {
  if (length < 0 || (!text && length > 0)) return false;
  out->assign(text ? text : "", static_cast<std::size_t>(length));
  return true;
}

bool FirstNonBlankIsMinus(const std::string& s) {
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    return c == '-';
  }
  return false;
}

}  // namespace

int ILibGetLongLong(const char* text, int length, std::int64_t* value) {
  std::string s;
  std::int64_t v = 0;
  int rc = -1;
  if (Copy(text, length, &s)) {
    if (s.empty()) {
      rc = 0;
    } else {
      char* end = nullptr;
      errno = 0;
      long long r = std::strtoll(s.c_str(), &end, 10);
      v = r;
      // A stop before the end means trailing characters, an embedded zero byte or no digits at
      // all.
      if (errno == 0 && end == s.c_str() + s.size()) rc = 0;
    }
  }
  if (value) *value = v;
  return rc;
}

int ILibGetLong(const char* text, int length, std::int32_t* value) {
  std::int64_t v = 0;
  int rc = ILibGetLongLong(text, length, &v);
  // Out-of-range values are clamped: 3000000000 stores 2147483647 and returns -1.
  if (v > INT32_MAX) {
    v = INT32_MAX;
    rc = -1;
  } else if (v < INT32_MIN) {
    v = INT32_MIN;
    rc = -1;
  }
  if (value) *value = static_cast<std::int32_t>(v);
  return rc;
}

int ILibGetULong(const char* text, int length, std::uint32_t* value) {
  std::string s;
  std::uint32_t v = 0;
  int rc = -1;
  // strtoull accepts a minus sign and wraps the result, so "-1" would become a huge number; it is
  // rejected here with value 0.
  if (Copy(text, length, &s) && !FirstNonBlankIsMinus(s)) {
    if (s.empty()) {
      rc = 0;
    } else {
      char* end = nullptr;
      errno = 0;
      unsigned long long r = std::strtoull(s.c_str(), &end, 10);
      bool ok = errno == 0 && end == s.c_str() + s.size();
      if (r > UINT32_MAX) {
        r = UINT32_MAX;
        ok = false;
      }
      v = static_cast<std::uint32_t>(r);
      if (ok) rc = 0;
    }
  }
  if (value) *value = v;
  return rc;
}
