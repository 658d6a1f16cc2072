// The upgrade script's result file: any bytes give one of the four kinds,
// a failure's message within 1-9999, and a terminated product word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller/upgrade_result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size: a read past it is caught.
  std::vector<char> text(data, data + size);
  const UpgradeResult r = ReadUpgradeResult(text.empty() ? nullptr : text.data(), text.size());
  if (r.kind == UpgradeResult::kFailed && (r.message < 1 || r.message > 9999)) std::abort();
  if (r.kind != UpgradeResult::kFailed && r.message != 0) std::abort();
  if (!std::memchr(r.product, '\0', sizeof r.product)) std::abort();
  return 0;
}
