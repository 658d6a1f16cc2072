// Memory zones: a first-fit allocator inside the caller's buffer.
//
// Layout of the buffer: the zone record, a bitmap with one bit per
// alignment unit of the heap (set at the payload start of every live
// block), then the heap. Each block is a header followed by its payload;
// blocks tile the heap, and free blocks are chained in a free list. A
// pointer is only trusted once the bitmap says a live block starts there,
// so foreign and twice-freed pointers are refused without reading memory
// they point at.
//
// Under AddressSanitizer the headers, free space and the bytes after each
// payload stay poisoned, so an overrun of a zone block is reported.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "rmcore.h"
#include "sim_internal.h"

#if defined(KV_ASAN) || defined(__SANITIZE_ADDRESS__)
#define KV_ZONE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ZONE_POISON 1
#endif
#endif

#ifdef KV_ZONE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::uint32_t kZoneMagic = 0x5a4f4e45u;
constexpr std::uint32_t kUsed = 0x55534544u;
constexpr std::uint32_t kFree = 0x46524545u;
constexpr std::uint32_t kNone = 0xffffffffu;
constexpr std::size_t kMaxHeap = 0x80000000u;  // offsets are 32-bit
#ifdef KV_ZONE_POISON
constexpr std::size_t kRedzone = 16;  // poisoned bytes after every payload
#else
constexpr std::size_t kRedzone = 0;
#endif

constexpr std::size_t RoundUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

struct BlockHeader {
  std::uint32_t size;       // whole block, header included
  std::uint32_t prevSize;   // size of the block before it (0: first block)
  std::uint32_t requested;  // bytes asked for (live blocks)
  std::uint32_t number;     // allocation number (live blocks)
  std::uint32_t state;      // kUsed or kFree
  std::uint32_t nextFree;   // free list (kNone: end)
  std::uint32_t prevFree;
  std::uint32_t check;      // offset ^ size ^ state
};

constexpr std::size_t kHeader = RoundUp(sizeof(BlockHeader), kAlign);
constexpr std::size_t kMinBlock = kHeader + kAlign;

void Poison(const void* p, std::size_t n) {
#ifdef KV_ZONE_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

void Unpoison(const void* p, std::size_t n) {
#ifdef KV_ZONE_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace

struct _RMzone {
  std::uint32_t magic = kZoneMagic;
  std::mutex mutex;  // used unless lock hooks were given
  RMzoneLockHooks hooks{};
  bool useHooks = false;
  unsigned char* buffer = nullptr;  // the caller's buffer, whole
  std::size_t bufferSize = 0;
  unsigned char* bitmap = nullptr;
  unsigned char* heap = nullptr;
  std::uint32_t heapSize = 0;
  std::uint32_t freeHead = kNone;
  std::uint32_t lastNumber = 0;
  RMuint64 used = 0;
  RMuint64 peak = 0;
  RMuint32 blocks = 0;
  RMuint32 failures = 0;
};

namespace {

class ZoneLock {
 public:
  explicit ZoneLock(_RMzone* z) : z_(z) {
    if (z_->useHooks) {
      z_->hooks.lock(z_, z_->hooks.cs);
    } else {
      z_->mutex.lock();
    }
  }
  ~ZoneLock() {
    if (z_->useHooks) {
      z_->hooks.unlock(z_, z_->hooks.cs);
    } else {
      z_->mutex.unlock();
    }
  }
  ZoneLock(const ZoneLock&) = delete;
  ZoneLock& operator=(const ZoneLock&) = delete;

 private:
  _RMzone* z_;
};

_RMzone* Valid(RMzone zone) { return zone && zone->magic == kZoneMagic ? zone : nullptr; }

// ---- headers (always poisoned outside these two) ------------------------

BlockHeader Load(const _RMzone* z, std::uint32_t off) {
  unsigned char* at = z->heap + off;
  Unpoison(at, sizeof(BlockHeader));
  BlockHeader h;
  std::memcpy(&h, at, sizeof h);
  Poison(at, kHeader);
  return h;
}

void Store(_RMzone* z, std::uint32_t off, BlockHeader h) {
  h.check = off ^ h.size ^ h.state;
  unsigned char* at = z->heap + off;
  Unpoison(at, sizeof(BlockHeader));
  std::memcpy(at, &h, sizeof h);
  Poison(at, kHeader);
}

void Scrub(_RMzone* z, std::uint32_t off) {
  BlockHeader zero{};
  unsigned char* at = z->heap + off;
  Unpoison(at, sizeof(BlockHeader));
  std::memcpy(at, &zero, sizeof zero);
  Poison(at, kHeader);
}

bool Consistent(const BlockHeader& h, std::uint32_t off) { return h.check == (off ^ h.size ^ h.state); }

// ---- live-block bitmap ---------------------------------------------------

std::size_t BitOf(std::uint32_t off) { return (off + kHeader) / kAlign; }
bool TestBit(const _RMzone* z, std::size_t bit) { return (z->bitmap[bit / 8] >> (bit % 8)) & 1u; }
void SetBit(_RMzone* z, std::size_t bit) { z->bitmap[bit / 8] = static_cast<unsigned char>(z->bitmap[bit / 8] | (1u << (bit % 8))); }
void ClearBit(_RMzone* z, std::size_t bit) { z->bitmap[bit / 8] = static_cast<unsigned char>(z->bitmap[bit / 8] & ~(1u << (bit % 8))); }

// ---- free list -------------------------------------------------------------

void ListPush(_RMzone* z, std::uint32_t off, BlockHeader h) {
  h.state = kFree;
  h.prevFree = kNone;
  h.nextFree = z->freeHead;
  if (z->freeHead != kNone) {
    BlockHeader next = Load(z, z->freeHead);
    next.prevFree = off;
    Store(z, z->freeHead, next);
  }
  z->freeHead = off;
  Store(z, off, h);
}

void ListRemove(_RMzone* z, const BlockHeader& h) {
  if (h.prevFree != kNone) {
    BlockHeader prev = Load(z, h.prevFree);
    prev.nextFree = h.nextFree;
    Store(z, h.prevFree, prev);
  } else {
    z->freeHead = h.nextFree;
  }
  if (h.nextFree != kNone) {
    BlockHeader next = Load(z, h.nextFree);
    next.prevFree = h.prevFree;
    Store(z, h.nextFree, next);
  }
}

void SetPrevSizeOfNext(_RMzone* z, std::uint32_t off, std::uint32_t size) {
  std::uint32_t next = off + size;
  if (next >= z->heapSize) return;
  BlockHeader h = Load(z, next);
  h.prevSize = size;
  Store(z, next, h);
}

// ---- allocation ------------------------------------------------------------

void Refuse(_RMzone* z) { ++z->failures; }

void* MallocLocked(_RMzone* z, std::size_t size) {
  const std::uint32_t number = ++z->lastNumber;
  if (sdk::ShouldFailNumber("RMMallocInZone", number) || size > z->heapSize) {
    Refuse(z);
    return nullptr;
  }
  const std::size_t need = kHeader + RoundUp((size ? size : 1) + kRedzone, kAlign);
  std::uint32_t off = z->freeHead;
  BlockHeader h{};
  while (off != kNone) {
    h = Load(z, off);
    if (h.size >= need) break;
    off = h.nextFree;
  }
  if (off == kNone) {
    Refuse(z);
    return nullptr;
  }
  ListRemove(z, h);
  if (h.size - need >= kMinBlock) {
    const std::uint32_t rest = off + static_cast<std::uint32_t>(need);
    BlockHeader r{};
    r.size = h.size - static_cast<std::uint32_t>(need);
    r.prevSize = static_cast<std::uint32_t>(need);
    ListPush(z, rest, r);
    SetPrevSizeOfNext(z, rest, r.size);
    h.size = static_cast<std::uint32_t>(need);
  }
  h.state = kUsed;
  h.requested = static_cast<std::uint32_t>(size);
  h.number = number;
  h.nextFree = h.prevFree = kNone;
  Store(z, off, h);
  SetBit(z, BitOf(off));
  unsigned char* payload = z->heap + off + kHeader;
  Unpoison(payload, size);
  z->used += size;
  if (z->used > z->peak) z->peak = z->used;
  ++z->blocks;
  return payload;
}

// Offset of the live block whose payload is `ptr`, or kNone.
std::uint32_t Locate(const _RMzone* z, const void* ptr) {
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(ptr);
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(z->heap);
  if (p < base + kHeader || p >= base + z->heapSize) return kNone;
  const std::uintptr_t d = p - base;
  if (d % kAlign != 0 || !TestBit(z, d / kAlign)) return kNone;
  const std::uint32_t off = static_cast<std::uint32_t>(d - kHeader);
  BlockHeader h = Load(z, off);
  if (h.state != kUsed || !Consistent(h, off)) return kNone;
  return off;
}

void ReportRefused(const char* call, const _RMzone* z, const void* ptr) {
  std::fprintf(stderr, "%s: %p is not a live block of zone %p (refused)\n", call, ptr,
               static_cast<const void*>(z));
}

void FreeBlock(_RMzone* z, std::uint32_t off) {
  BlockHeader h = Load(z, off);
  z->used -= h.requested;
  --z->blocks;
  ClearBit(z, BitOf(off));
  Poison(z->heap + off + kHeader, h.size - kHeader);
  h.state = kFree;
  const std::uint32_t next = off + h.size;
  if (next < z->heapSize) {
    BlockHeader n = Load(z, next);
    if (n.state == kFree) {
      ListRemove(z, n);
      h.size += n.size;
      Scrub(z, next);
    }
  }
  if (h.prevSize != 0) {
    const std::uint32_t prevOff = off - h.prevSize;
    BlockHeader p = Load(z, prevOff);
    if (p.state == kFree) {
      ListRemove(z, p);
      p.size += h.size;
      Scrub(z, off);
      off = prevOff;
      h = p;
    }
  }
  SetPrevSizeOfNext(z, off, h.size);
  ListPush(z, off, h);
}

void* ReallocLocked(_RMzone* z, void* ptr, std::size_t size) {
  const std::uint32_t off = Locate(z, ptr);
  if (off == kNone) {
    Refuse(z);
    ReportRefused("RMReallocInZone", z, ptr);
    return nullptr;
  }
  BlockHeader h = Load(z, off);
  const std::size_t need = kHeader + RoundUp((size ? size : 1) + kRedzone, kAlign);
  if (size <= z->heapSize && need <= h.size) {
    unsigned char* payload = z->heap + off + kHeader;
    Poison(payload, h.size - kHeader);
    Unpoison(payload, size);
    z->used = z->used - h.requested + size;
    if (z->used > z->peak) z->peak = z->used;
    h.requested = static_cast<std::uint32_t>(size);
    Store(z, off, h);
    return ptr;
  }
  void* fresh = MallocLocked(z, size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, ptr, h.requested);
  FreeBlock(z, off);
  return fresh;
}

// Where the zone record goes and how the rest is split; false when the
// buffer is too small.
struct ZoneLayout {
  unsigned char* record;
  unsigned char* bitmap;
  std::size_t bitmapBytes;
  unsigned char* heap;
  std::size_t heapSize;
};

bool PlanLayout(void* buffer, std::size_t size, ZoneLayout* out) {
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t end = begin + size;
  if (end < begin) return false;
  const std::size_t align = alignof(_RMzone) > kAlign ? alignof(_RMzone) : kAlign;
  const std::uintptr_t record = (begin + align - 1) / align * align;
  const std::uintptr_t afterRecord = record + RoundUp(sizeof(_RMzone), kAlign);
  if (record < begin || afterRecord > end) return false;
  const std::size_t rest = end - afterRecord;
  // heap + heap / (8 * kAlign) bitmap bytes (plus rounding) must fit in rest.
  std::size_t heap = rest / (8 * kAlign + 1) * (8 * kAlign) / kAlign * kAlign;
  std::size_t bitmapBytes = 0;
  for (;;) {
    bitmapBytes = RoundUp(heap / kAlign / 8 + 1, kAlign);
    if (bitmapBytes + heap <= rest || heap < kAlign) break;
    heap -= kAlign;
  }
  if (heap > kMaxHeap) heap = kMaxHeap;
  if (heap < kMinBlock || bitmapBytes + heap > rest) return false;
  std::uintptr_t shift = record - begin;
  unsigned char* base = static_cast<unsigned char*>(buffer);
  out->record = base + shift;
  out->bitmap = base + (afterRecord - begin);
  out->bitmapBytes = bitmapBytes;
  out->heap = out->bitmap + bitmapBytes;
  out->heapSize = heap;
  return true;
}

void TraceCreate(std::size_t size, const _RMzone* z) {
  sim_trace("RMCreateZone", "\"size\":%llu,\"capacity\":%llu,\"result\":\"%s\"",
            static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(z ? z->heapSize : 0), z ? "ok" : "failed");
}

void PrintLeaks(const _RMzone* z) {
  std::printf("RMDeleteZone: %lu block(s) not freed, %llu byte(s)\n",
              static_cast<unsigned long>(z->blocks), static_cast<unsigned long long>(z->used));
  std::uint32_t off = 0;
  while (off < z->heapSize) {
    BlockHeader h = Load(z, off);
    if (h.size == 0 || !Consistent(h, off)) {
      std::printf("  zone corrupted at offset %lu\n", static_cast<unsigned long>(off));
      break;
    }
    if (h.state == kUsed) {
      std::printf("  block %lu: %lu bytes\n", static_cast<unsigned long>(h.number),
                  static_cast<unsigned long>(h.requested));
    }
    off += h.size;
  }
  std::fflush(stdout);
}

}  // namespace

extern "C" {

RMzone RMCreateZone(const RMzoneLockHooks* hooks, RMuint32 flags, void* buffer, size_t size) {
  ZoneLayout layout{};
  if (sim_should_fail("RMCreateZone", nullptr) || !(flags & RM_ZONE_CALLER_BUFFER) || !buffer ||
      !PlanLayout(buffer, size, &layout)) {
    TraceCreate(size, nullptr);
    return nullptr;
  }
  _RMzone* z = new (layout.record) _RMzone;
  if (hooks && hooks->lock && hooks->unlock) {
    z->hooks = *hooks;
    z->useHooks = true;
  }
  z->buffer = static_cast<unsigned char*>(buffer);
  z->bufferSize = size;
  z->bitmap = layout.bitmap;
  std::memset(z->bitmap, 0, layout.bitmapBytes);
  z->heap = layout.heap;
  z->heapSize = static_cast<std::uint32_t>(layout.heapSize);
  Poison(z->heap, z->heapSize);
  BlockHeader all{};
  all.size = z->heapSize;
  ListPush(z, 0, all);
  TraceCreate(size, z);
  return z;
}

RMstatus RMDeleteZone(void* reserved, RMzone zone) {
  (void)reserved;
  _RMzone* z = Valid(zone);
  if (!z) return RM_ERROR;
  RMuint32 blocks = 0;
  {
    ZoneLock lock(z);
    blocks = z->blocks;
    sim_trace("RMDeleteZone",
              "\"size\":%llu,\"used\":%llu,\"peak\":%llu,\"blocks\":%lu,\"failures\":%lu,\"status\":\"%s\"",
              static_cast<unsigned long long>(z->heapSize), static_cast<unsigned long long>(z->used),
              static_cast<unsigned long long>(z->peak), static_cast<unsigned long>(z->blocks),
              static_cast<unsigned long>(z->failures), blocks ? "RM_ERROR" : "RM_OK");
    if (blocks) PrintLeaks(z);
    z->magic = 0;
  }
  unsigned char* buffer = z->buffer;
  std::size_t size = z->bufferSize;
  z->~_RMzone();
  Unpoison(buffer, size);  // the buffer is the caller's again
  return blocks ? RM_ERROR : RM_OK;
}

void* RMMallocInZone(void* reserved, RMzone zone, size_t size) {
  (void)reserved;
  _RMzone* z = Valid(zone);
  if (!z) return nullptr;
  ZoneLock lock(z);
  return MallocLocked(z, size);
}

void* RMCallocInZone(void* reserved, RMzone zone, size_t count, size_t size) {
  (void)reserved;
  _RMzone* z = Valid(zone);
  if (!z) return nullptr;
  ZoneLock lock(z);
  if (size != 0 && count > SIZE_MAX / size) {
    ++z->lastNumber;
    Refuse(z);
    return nullptr;
  }
  void* p = MallocLocked(z, count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}

void* RMReallocInZone(void* reserved, RMzone zone, void* ptr, size_t size) {
  (void)reserved;
  _RMzone* z = Valid(zone);
  if (!z) return nullptr;
  ZoneLock lock(z);
  if (!ptr) return MallocLocked(z, size);
  if (size == 0) {
    std::uint32_t off = Locate(z, ptr);
    if (off == kNone) {
      Refuse(z);
      ReportRefused("RMReallocInZone", z, ptr);
    } else {
      FreeBlock(z, off);
    }
    return nullptr;
  }
  return ReallocLocked(z, ptr, size);
}

void RMFreeInZone(void* reserved, RMzone zone, void* ptr) {
  (void)reserved;
  _RMzone* z = Valid(zone);
  if (!z || !ptr) return;
  ZoneLock lock(z);
  std::uint32_t off = Locate(z, ptr);
  if (off == kNone) {
    Refuse(z);
    ReportRefused("RMFreeInZone", z, ptr);
    return;
  }
  FreeBlock(z, off);
}

void* RMMemsetInZone(void* reserved, RMzone zone, void* ptr, RMuint8 value, size_t size) {
  (void)reserved;
  (void)zone;
  if (!ptr || size == 0) return ptr;
  return std::memset(ptr, value, size);
}

void* RMMemcpyInZone(void* reserved, RMzone zone, void* dst, const void* src, size_t size) {
  (void)reserved;
  (void)zone;
  if (!dst || !src || size == 0) return dst;
  return std::memmove(dst, src, size);
}

RMint32 RMMemcmpInZone(void* reserved, RMzone zone, const void* a, const void* b, size_t size) {
  (void)reserved;
  (void)zone;
  if (size == 0 || a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  int r = std::memcmp(a, b, size);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

RMstatus RMGetZoneStats(RMzone zone, RMzoneStats* stats) {
  _RMzone* z = Valid(zone);
  if (!z || !stats) return RM_INVALID_PARAMETER;
  ZoneLock lock(z);
  stats->size = z->heapSize;
  stats->used = z->used;
  stats->peak = z->peak;
  stats->blocks = z->blocks;
  stats->failures = z->failures;
  return RM_OK;
}

void RMPrintZoneStats(RMzone zone) {
  RMzoneStats s{};
  if (RMGetZoneStats(zone, &s) != RM_OK) return;
  std::printf("zone %p: size %llu, used %llu, peak %llu, blocks %lu, failures %lu\n",
              static_cast<void*>(zone), static_cast<unsigned long long>(s.size),
              static_cast<unsigned long long>(s.used), static_cast<unsigned long long>(s.peak),
              static_cast<unsigned long>(s.blocks), static_cast<unsigned long>(s.failures));
  std::fflush(stdout);
}

}  // extern "C"
