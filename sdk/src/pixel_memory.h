// Memory for large pixel buffers (surfaces, decoded pictures): a full-screen
// buffer is aligned to and advised into huge pages where the kernel offers
// them, so that a cold full-screen copy walks a handful of TLB entries
// instead of a thousand. Released with std::free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace sdk {

// Buffers this large are aligned and advised; smaller ones are plain malloc.
constexpr std::size_t kLargePixelBytes = std::size_t(1) << 20;

// Zeroed memory for `bytes`, or null.
void* AllocatePixels(std::size_t bytes);

struct FreePixels {
  void operator()(void* p) const { std::free(p); }
};
using PixelBuffer = std::unique_ptr<std::uint32_t[], FreePixels>;

}  // namespace sdk
