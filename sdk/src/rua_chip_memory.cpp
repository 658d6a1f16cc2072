// Chip memory: blocks at 32-bit chip addresses, backed by host memory so
// that what a module was given can be read back. Addresses are never
// reused, so a stale free shows as a bad one.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "rua_internal.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

constexpr RMuint32 kBase = 0x10000000u;
constexpr RMuint32 kLimit = 0xF0000000u;
constexpr RMuint64 kCapacity = 64ull << 20;
constexpr RMuint32 kAlign = 256;

struct ChipMemory {
  std::mutex lock;
  std::map<RMuint32, std::vector<RMuint8>> blocks;
  RMuint64 used = 0;
  RMuint64 next = kBase;
  RMuint32 badFrees = 0;
  std::atomic<RMuint32> calls{0};
};

ChipMemory& Memory() {
  static ChipMemory m;
  return m;
}

RMuint32 AllocateLocked(ChipMemory& m, RMuint32 size) {
  if (size == 0 || m.used + size > kCapacity) return 0;
  const RMuint64 rounded = (static_cast<RMuint64>(size) + kAlign - 1) / kAlign * kAlign;
  if (m.next + rounded > kLimit) return 0;
  const RMuint32 address = static_cast<RMuint32>(m.next);
  m.blocks[address].assign(size, 0);
  m.next += rounded;
  m.used += size;
  return address;
}

}  // namespace

extern "C" {

RMuint32 RUAMalloc(struct RUA* pRUA, RMuint32 dram, RMuint32 memoryType, RMuint32 size) {
  ChipMemory& m = Memory();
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
    auto it = m.blocks.find(address);
    known = it != m.blocks.end() && sdk::ValidRua(pRUA);
    if (known) {
      m.used -= it->second.size();
      m.blocks.erase(it);
    } else {
      ++m.badFrees;
    }
  }
  sim_trace("RUAFree", "\"address\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(address),
            known ? "RM_OK" : "RM_INVALID_PARAMETER");
}

RMuint32 sim_rua_memory_live(void) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return static_cast<RMuint32>(m.blocks.size());
}

RMuint64 sim_rua_memory_live_bytes(void) {
  ChipMemory& m = Memory();
  std::lock_guard<std::mutex> lock(m.lock);
  return m.used;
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
  if (offset + size > it->second.size()) return RM_ERROR;
  if (size) std::memcpy(out, it->second.data() + offset, size);
  return RM_OK;
}

}  // extern "C"
