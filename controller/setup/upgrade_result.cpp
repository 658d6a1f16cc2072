// The upgrade script's result file.
#include "controller/upgrade_result.h"

#include <cstring>

namespace {

// Reads the first 255 bytes of the upgrade script's result and sorts them into empty, done, failed
// with a message number, or unreadable. Unreadable is set before the number is parsed, so each
// early return after that point leaves it standing.
constexpr std::size_t kReadLimit = 255;
constexpr std::size_t kProductLength = 5;
constexpr std::size_t kNumberAt = 6;  // after the product word and a separator
constexpr int kLargestMessage = 9999;
constexpr char kSuccess[] = "qorbe: UPGRADE OK\n";

}  // namespace

UpgradeResult ReadUpgradeResult(const char* text, std::size_t size) {
  UpgradeResult r;
  if (!text) return r;
  const std::size_t n = size < kReadLimit ? size : kReadLimit;
  const std::size_t length = strnlen(text, n);
  if (length == 0) return r;
  if (length == sizeof kSuccess - 1 && std::memcmp(text, kSuccess, length) == 0) {
    r.kind = UpgradeResult::kOk;
    return r;
  }
  std::memcpy(r.product, text, length < kProductLength ? length : kProductLength);
  r.kind = UpgradeResult::kUnreadable;
  // In "qorbe 12" the number starts at index 6, giving product "qorbe" and message 12.
  std::size_t i = kNumberAt;
  while (i < length && text[i] == ' ') ++i;
  int value = 0;
  std::size_t digits = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the value never passes 99999 and cannot overflow.
    if (value > kLargestMessage) return r;
  }
  if (digits == 0 || value < 1) return r;
  r.kind = UpgradeResult::kFailed;
  r.message = value;
  return r;
}
