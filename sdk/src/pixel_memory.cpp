#include "pixel_memory.h"

#include <sys/mman.h>

#include <cstring>

namespace sdk {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

void* AllocatePixels(std::size_t bytes) {
  if (bytes < kLargePixelBytes) return std::calloc(1, bytes ? bytes : 1);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) return std::calloc(1, bytes);
#ifdef MADV_HUGEPAGE
  madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without huge pages it stays plain memory
#endif
  std::memset(p, 0, rounded);
  return p;
}

}  // namespace sdk
