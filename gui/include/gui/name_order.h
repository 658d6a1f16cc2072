// The orders of the sorted folder listings, as the C locale's coreutils give
// them: by name "sort -n -f" (and -r), by date "ls -t" (and -r).
#pragma once

#include <cstdint>
#include <cstddef>
#include <ctime>
#include <string>

namespace kvgui {

// The leading number of a name as numeric sort reads it: blanks (space, tab,
// newline), an optional '-', digits, an optional '.' and digits. No digits
// is 0, also after a '-'. Offsets point into the name.
struct NumericKey {
  bool negative = false;
  std::size_t whole = 0, wholeLength = 0;        // digits without leading zeros
  std::size_t fraction = 0, fractionLength = 0;  // digits without trailing zeros
};
NumericKey ReadNumericKey(const std::string& name);

// <0, 0 or >0: the numbers first, then the names byte by byte. Keys are the
// names' own (ReadNumericKey), read once per name for a sort.
int CompareNumeric(const std::string& a, const NumericKey& ka, const std::string& b, const NumericKey& kb);
int CompareNumeric(const std::string& a, const std::string& b);

// Newest first, equal times by name byte by byte.
bool NewerFirst(const std::string& a, const timespec& ta, const std::string& b, const timespec& tb);
bool NewerFirst(const char* a, std::int64_t secA, std::uint32_t nsecA, const char* b, std::int64_t secB,
                std::uint32_t nsecB);

}  // namespace kvgui
