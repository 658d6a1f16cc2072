// Memory hooks over malloc: each block carries a header with its size so
// the live bytes can be counted and RMRealloc can keep the count right.
#include "host_memory.h"

#include <cstdlib>
#include <cstring>

#include "rmhooks.h"

namespace dvbsub_host {

namespace {

// The alignment pads the header to 16 bytes, so the caller's pointer, one header past the start of
// the block, keeps the 16-byte alignment of the address below it.
struct alignas(16) Header {
  std::size_t size;
  std::uint32_t magic;
};
constexpr std::uint32_t kMagic = 0x5EB5AB1Eu;

MemoryStats g_stats = {};
std::uint64_t g_failAt = 0;  // allocation number that fails, 0: none
std::size_t g_ceiling = 0;

bool Refuse(std::size_t grow) {
  // The count goes up before the tests, so a refused request also uses up a number and g_failAt
  // compares with the request now being made.
  g_stats.allocations++;
  bool refuse = (g_failAt && g_stats.allocations == g_failAt) ||
                (g_ceiling && (std::size_t)g_stats.liveBytes + grow > g_ceiling) ||
                grow > (std::size_t)1 << 30;
  if (refuse) g_stats.refused++;
  return refuse;
}

Header* HeaderOf(void* p) {
  Header* h = static_cast<Header*>(p) - 1;
  if (h->magic != kMagic) std::abort();  // not one of ours, or freed twice
  return h;
}

}  // namespace

MemoryStats Memory() { return g_stats; }
// Turned into an absolute number: after 5 requests, nth = 1 stores 6. The counter then moves past
// it, so one setting fails one request.
void FailAllocation(std::uint64_t nth) { g_failAt = nth ? g_stats.allocations + nth : 0; }
void SetByteCeiling(std::size_t bytes) { g_ceiling = bytes; }
void ResetMemoryFaults() {
  g_failAt = 0;
  g_ceiling = 0;
}

}  // namespace dvbsub_host

using namespace dvbsub_host;

extern "C" {

void* RMMalloc(size_t size) {
  if (Refuse(size)) return nullptr;
  Header* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!h) return nullptr;
  h->size = size;
  h->magic = kMagic;
  g_stats.liveBlocks++;
  g_stats.liveBytes += (std::int64_t)size;
  return h + 1;
}

void* RMCalloc(size_t count, size_t size) {
  // A product that would overflow is rejected before Refuse, so it does not appear in the counts.
  if (size && count > SIZE_MAX / size) return nullptr;
  void* p = RMMalloc(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

void* RMRealloc(void* ptr, size_t size) {
  if (!ptr) return RMMalloc(size);
  Header* old = HeaderOf(ptr);
  // Only growth is held against the ceiling. Shrinking asks for 0 more bytes but still counts as a
  // request, so FailAllocation can hit it.
  std::size_t grow = size > old->size ? size - old->size : 0;
  if (Refuse(grow)) return nullptr;
  std::size_t oldSize = old->size;
  // Cleared before the move so that the old address does not keep a valid mark. A failed realloc
  // leaves the old block alive, and the mark is put back for the caller's later RMFree.
  old->magic = 0;
  Header* h = static_cast<Header*>(std::realloc(old, sizeof(Header) + size));
  if (!h) {
    old->magic = kMagic;
    return nullptr;
  }
  h->size = size;
  h->magic = kMagic;
  g_stats.liveBytes += (std::int64_t)size - (std::int64_t)oldSize;
  return h + 1;
}

void RMFree(void* ptr) {
  if (!ptr) return;
  Header* h = HeaderOf(ptr);
  h->magic = 0;
  g_stats.liveBlocks--;
  g_stats.liveBytes -= (std::int64_t)h->size;
  std::free(h);
}

void* RMMemset(void* ptr, RMuint8 value, size_t size) { return std::memset(ptr, value, size); }
void* RMMemcpy(void* dst, const void* src, size_t size) { return std::memcpy(dst, src, size); }
RMint32 RMMemcmp(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size); }

}  // extern "C"
