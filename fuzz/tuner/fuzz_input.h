// Reads a fuzz input byte by byte; zeros once it is used up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tunerfuzz {

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  bool More() const { return n > 0; }
};

}  // namespace tunerfuzz
