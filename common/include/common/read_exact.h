// A read of exactly the bytes asked for, over any reader that may deliver
// fewer bytes per call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

// `read(out, want, &got)` reads up to `want` bytes and answers false on an
// error; a read of 0 bytes is the end. True once all `size` bytes arrived.
template <typename Read>
bool ReadExactly(Read read, std::uint8_t* out, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    std::uint32_t got = 0;
    if (!read(out + done, size - done, &got) || got == 0 || got > size - done) return false;
    done += got;
  }
  return true;
}

}  // namespace kv
