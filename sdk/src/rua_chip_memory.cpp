// Chip memory: blocks at 32-bit chip addresses, backed by host memory so
// that what a module was given can be read back. Addresses are never
// reused, so a stale free shows as a bad one. Picture memory (DCCMalloc)
// comes from a budget of its own.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "rua_internal.h"
#include "sim/sim_dcc.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

// Ordinary blocks start here and must end by kPictureBase. ChipMemory::next only moves up, so
// freeing gives back budget but no address range.
constexpr RMuint32 kBase = 0x10000000u;
constexpr RMuint64 kCapacity = 64ull << 20;
constexpr RMuint32 kAlign = 256;
// Picture memory lies apart from the other blocks and from the surface
// registry; its addresses are reused (first fit), as a slide show would
// otherwise run out of them.
constexpr RMuint64 kPictureBase = 0x80000000u;
// Held in 64 bits, like the running addresses, so that an address plus a size near 4 GB is
// compared without wrapping.
constexpr RMuint64 kPictureLimit = 0xF0000000u;

// blocks holds both kinds of memory, and pictureBlocks marks the ones charged to the picture
// budget. Both used counters add up requested sizes, not rounded ones. calls is atomic because
// RUAMalloc counts before it takes the lock.
struct ChipMemory {
  std::mutex lock;
  std::map<RMuint32, std::vector<RMuint8>> blocks;
  std::map<RMuint32, bool> pictureBlocks;  // address -> from the picture budget
  RMuint64 used = 0;
  RMuint64 pictureUsed = 0;
  RMuint64 pictureBudget = 0;
  bool budgetSet = false;
  RMuint64 next = kBase;
  RMuint32 badFrees = 0;
  std::atomic<RMuint32> calls{0};
};

ChipMemory& Memory() {
  static ChipMemory m;
  return m;
}

// The environment is read once, at the first picture allocation, unless
// sim_dcc_picture_memory_budget has set a budget before.
RMuint64 PictureBudgetLocked(ChipMemory& m) {
  if (!m.budgetSet) {
    m.budgetSet = true;
    const char* env = std::getenv("SIM_PICTURE_MEMORY");
    m.pictureBudget = env && *env ? std::strtoull(env, nullptr, 10) : DCC_PICTURE_MEMORY;
  }
  return m.pictureBudget;
}

// Rounds up to a multiple of kAlign: 256 stays 256, 257 becomes 512.
RMuint64 Rounded(RMuint64 size) { return (size + kAlign - 1) / kAlign * kAlign; }

// The lowest gap of the picture range that holds `rounded` bytes, or 0.
RMuint64 PictureGapLocked(const ChipMemory& m, RMuint64 rounded) {
  RMuint64 at = kPictureBase;
  for (auto it = m.blocks.lower_bound(static_cast<RMuint32>(kPictureBase)); it != m.blocks.end(); ++it) {
    // The map is sorted by address, so the first wide enough gap is the lowest. With a 300-byte
    // block at 0x80000000, the search moves on to 0x80000200; if the next block starts at
    // 0x80000400, a request for 512 bytes fits exactly between them.
    if (it->first >= at + rounded) break;
    at = it->first + Rounded(it->second.size());
  }
  return at + rounded <= kPictureLimit ? at : 0;
}

// Returns 0 for size 0, an exceeded budget or a full address range; neither range contains 0, so
// it cannot be mistaken for a block.
RMuint32 AllocateLocked(ChipMemory& m, RMuint32 size, bool picture = false) {
  if (size == 0) return 0;
  if (picture ? m.pictureUsed + size > PictureBudgetLocked(m) : m.used + size > kCapacity) return 0;
  const RMuint64 rounded = Rounded(size);
  RMuint64 at = 0;
  if (picture) {
    at = PictureGapLocked(m, rounded);
  } else if (m.next + rounded <= kPictureBase) {
    at = m.next;
    m.next += rounded;
  }
  if (at == 0) return 0;
  const RMuint32 address = static_cast<RMuint32>(at);
  // The vector has the requested size, not the rounded one, so access to the padding up to the
  // next block is refused.
  m.blocks[address].assign(size, 0);
  (picture ? m.pictureUsed : m.used) += size;
  if (picture) m.pictureBlocks[address] = true;
  return address;
}

// false for an address that is not a live block.
bool FreeLocked(ChipMemory& m, RMuint32 address) {
  // Only the exact start address matches; an address inside a block counts as unknown.
  auto it = m.blocks.find(address);
  if (it == m.blocks.end()) return false;
  (m.pictureBlocks.erase(address) ? m.pictureUsed : m.used) -= it->second.size();
  // Erased last, because the counter is lowered by the size of this block's vector.
  m.blocks.erase(it);
  return true;
}

}  // namespace

namespace sdk {

RMuint32 ChipMemoryAllocatePicture(RMuint32 size) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return AllocateLocked(m, size, true);
}

bool ChipMemoryFreePicture(RMuint32 address) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  // Refuses blocks from RUAMalloc, as RUAFree refuses picture blocks, so each kind is freed
  // through its own call.
  return m.pictureBlocks.count(address) && FreeLocked(m, address);
}

// Hold this while calling ChipMemoryHostLocked and for as long as its pointer is used; a free on
// another thread would destroy the bytes behind it.
std::mutex& ChipMemoryLock() { return Memory().lock; }

RMuint8* ChipMemoryHostLocked(RMuint32 address, RMuint64 size) {
  ChipMemory& m = Memory();
  // Finds the first block above the address and steps back to the one that may contain it. For a
  // 300-byte block at 0x10000000, address 0x10000100 has offset 256: 44 bytes fit, 45 give null.
  auto it = m.blocks.upper_bound(address);
  if (it == m.blocks.begin()) return nullptr;
  --it;
  const RMuint64 offset = address - it->first;
  if (offset + size > it->second.size()) return nullptr;
  return it->second.data() + offset;
}

}  // namespace sdk

extern "C" {

RMuint32 RUAMalloc(struct RUA* pRUA, RMuint32 dram, RMuint32 memoryType, RMuint32 size) {
  ChipMemory& m = Memory();
  // Each call takes a number, even one with an invalid instance, so the number given to
  // ShouldFailNumber counts calls and not successes.
  const RMuint32 call = ++m.calls;
  RMuint32 address = 0;
  if (sdk::ValidRua(pRUA) && !sdk::ShouldFailNumber("RUAMalloc", call)) {
    std::lock_guard<std::mutex> lock(m.lock);
    address = AllocateLocked(m, size);
  }
  sim_trace("RUAMalloc", "\"dram\":%lu,\"type\":%lu,\"size\":%lu,\"n\":%lu,\"address\":%lu",
            static_cast<unsigned long>(dram), static_cast<unsigned long>(memoryType),
            static_cast<unsigned long>(size), static_cast<unsigned long>(call), static_cast<unsigned long>(address));
  return address;
}

void RUAFree(struct RUA* pRUA, RMuint32 address) {
  ChipMemory& m = Memory();
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(m.lock);
    // ValidRua takes the chip lock while the memory lock is held. Code that holds the chip lock
    // must therefore not wait for the memory lock, or the two could deadlock.
    known = sdk::ValidRua(pRUA) && !m.pictureBlocks.count(address) && FreeLocked(m, address);
    if (!known) ++m.badFrees;
  }
  sim_trace("RUAFree", "\"address\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(address),
            known ? "RM_OK" : "RM_INVALID_PARAMETER");
}

RMuint32 sim_rua_memory_live(void) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return static_cast<RMuint32>(m.blocks.size() - m.pictureBlocks.size());
}

RMuint64 sim_rua_memory_live_bytes(void) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return m.used;
}

void sim_dcc_picture_memory_budget(RMuint64 bytes) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  // Keeps the environment from replacing this value later. A budget below what is in use frees
  // nothing; it only refuses new pictures.
  m.budgetSet = true;
  m.pictureBudget = bytes;
}

void sim_dcc_picture_memory_live(RMuint32* blocks, RMuint64* bytes) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  if (blocks) *blocks = static_cast<RMuint32>(m.pictureBlocks.size());
  if (bytes) *bytes = m.pictureUsed;
}

RMuint32 sim_rua_memory_bad_frees(void) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return m.badFrees;
}

RMstatus sim_rua_memory_read(RMuint32 address, void* out, RMuint32 size) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  auto it = m.blocks.upper_bound(address);
  if (it == m.blocks.begin() || !out) return RM_ERROR;
  --it;
  const RMuint64 offset = address - it->first;
  // The range must lie within one block; a read is not continued into the next one.
  if (offset + size > it->second.size()) return RM_ERROR;
  if (size) std::memcpy(out, it->second.data() + offset, size);
  return RM_OK;
}

}  // extern "C"
