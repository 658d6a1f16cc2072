// Stand-in contents for the vendors' DSP programs, which are not ours to
// ship: a fixed-seed xorshift byte sequence of the program's exact length,
// so the demodulator models can tell a complete, intact load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuner {

inline void FillPlaceholderImage(std::uint8_t* out, std::size_t size, std::uint32_t seed) {
  std::uint32_t s = seed;
  for (std::size_t i = 0; i < size; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    out[i] = static_cast<std::uint8_t>(s);
  }
}

constexpr std::uint32_t kProgoakSeed = 0x54553236u;  // TU1216's image
constexpr std::uint32_t kDsp10046Seed = 0x10046a47u;  // TDA10046AHT's image

}  // namespace tuner
