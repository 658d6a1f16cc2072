// Buffer pools: a fixed number of buffers, each referenced by the caller
// that got it and by the modules it was sent to; free when neither holds it.
#include <chrono>
#include <new>

#include "rua_internal.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace sdk {

namespace {

// Registry of the open pools, built at first use and guarded by ChipLock. A pool enters it in
// RUAOpenPool and leaves it in ClosePoolLocked.
std::set<RUABufferPool*>& LivePools() {
  static std::set<RUABufferPool*> pools;
  return pools;
}

// Index of a free buffer, or the buffer count when none is free.
std::size_t FreeBufferLocked(const RUABufferPool& pool) {
  // The lowest free index wins. Both counts must be zero, since a module may still hold a buffer
  // its caller has released.
  for (std::size_t i = 0; i < pool.buffers.size(); ++i) {
    if (pool.buffers[i].callerRefs == 0 && pool.buffers[i].moduleRefs == 0) return i;
  }
  return pool.buffers.size();
}

// Index of the buffer holding `p`, or the buffer count.
std::size_t BufferOfLocked(const RUABufferPool& pool, const RMuint8* p) {
  // A zero buffer size would divide by zero below, and an empty pool has no base to compare with.
  if (!p || pool.bufferSize == 0 || pool.memory.empty()) return pool.buffers.size();
  const RMuint8* base = pool.memory.data();
  if (p < base || p >= base + pool.memory.size()) return pool.buffers.size();
  // Pointers inside a buffer count too: with 4096-byte buffers, base + 5000 gives index 1.
  return static_cast<std::size_t>(p - base) / pool.bufferSize;
}

}  // namespace

// Takes ChipLock itself, a non-recursive mutex, so a caller must not hold it already.
RMuint32 LivePoolCount() {
  std::lock_guard<std::mutex> lock(ChipLock());
  return static_cast<RMuint32>(LivePools().size());
}

bool PoolLiveLocked(RUABufferPool* pool) { return pool && LivePools().count(pool) != 0; }

// The pool must be live; RUAClosePool checks that first. Held blocks are dropped while the pool
// still exists, because they point to it, and the delete comes last.
void ClosePoolLocked(RUABufferPool* pool) {
  ForgetPoolLocked(pool);
  if (pool->owner) pool->owner->pools.erase(pool);
  LivePools().erase(pool);
  delete pool;
}

// Caller holds ChipLock: the buffer of a live pool that holds `p`, or -1.
long PoolBufferIndexLocked(RUABufferPool* pool, const RMuint8* p) {
  if (!PoolLiveLocked(pool)) return -1;
  std::size_t i = BufferOfLocked(*pool, p);
  return i < pool->buffers.size() ? static_cast<long>(i) : -1;
}

}  // namespace sdk

extern "C" {

RMstatus RUAOpenPool(struct RUA* pRUA, RMuint32 moduleID, RMuint32 count, RMuint32 log2Size,
                     RMuint32 memoryType, RUABufferPool** pool) {
  // Cleared before any check, so a failed open leaves null behind.
  if (pool) *pool = nullptr;
  // These limits keep the buffer offsets within 32 bits: 1024 buffers of 1 << 20 bytes make 1 <<
  // 30 bytes.
  const bool valid = pool && count != 0 && count <= 1024 && log2Size <= 20;
  RMstatus status = sdk::OnLiveChip(pRUA, "RUAOpenPool", valid, [&] {
    RUABufferPool* p = new (std::nothrow) RUABufferPool;
    if (!p) return RM_INSUFFICIENT_MEMORY;
    p->owner = pRUA;
    p->moduleID = moduleID;
    p->bufferSize = 1u << log2Size;
    p->memory.assign(static_cast<std::size_t>(count) * p->bufferSize, 0);
    p->buffers.resize(count);
    // The buffers point into `memory`, which must therefore not be resized while the pool is open.
    for (RMuint32 i = 0; i < count; ++i) p->buffers[i].data = p->memory.data() + i * p->bufferSize;
    pRUA->pools.insert(p);
    sdk::LivePools().insert(p);
    *pool = p;
    return RM_OK;
  });
  sim_trace("RUAOpenPool", "\"module\":%lu,\"count\":%lu,\"log2size\":%lu,\"memory\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(moduleID), static_cast<unsigned long>(count),
            static_cast<unsigned long>(log2Size), static_cast<unsigned long>(memoryType), RMstatusToString(status));
  return status;
}

RMstatus RUAClosePool(RUABufferPool* pool) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::PoolLiveLocked(pool)) {
      status = RM_INVALID_PARAMETER;
    } else {
      sdk::ClosePoolLocked(pool);
    }
  }
  // Waiters in RUAGetBuffer must wake to find their pool gone.
  sdk::ChipWake().notify_all();
  sim_trace("RUAClosePool", "\"status\":\"%s\"", RMstatusToString(status));
  return status;
}

RMstatus RUAGetBuffer(RUABufferPool* pool, RMuint8** buffer, RMuint64 timeoutUs) {
  RMstatus status = RM_PENDING;
  long got = -1;
  if (buffer) *buffer = nullptr;
  if (!buffer) {
    status = RM_INVALID_PARAMETER;
  } else {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(sdk::WaitMicros(timeoutUs));
    std::unique_lock<std::mutex> lock(sdk::ChipLock());
    for (;;) {
      // Checked again on each round, because the wait lets go of ChipLock and the pool may be
      // closed meanwhile.
      if (!sdk::PoolLiveLocked(pool)) {
        status = RM_INVALID_PARAMETER;
        break;
      }
      std::size_t i = sdk::FreeBufferLocked(*pool);
      if (i < pool->buffers.size()) {
        pool->buffers[i].callerRefs = 1;
        *buffer = pool->buffers[i].data;
        got = static_cast<long>(i);
        status = RM_OK;
        break;
      }
      // A zero timeout tries once and answers RM_PENDING without sleeping.
      if (timeoutUs == 0 || sdk::ChipWake().wait_until(lock, deadline) == std::cv_status::timeout) {
        if (timeoutUs == 0 || !sdk::PoolLiveLocked(pool)) break;
        i = sdk::FreeBufferLocked(*pool);
        // ChipLock is held again here, so the buffer just seen free is still free on the next
        // round.
        if (i < pool->buffers.size()) continue;  // came free at the deadline
        break;
      }
    }
  }
  sim_trace("RUAGetBuffer", "\"timeout\":%llu,\"buffer\":%ld,\"status\":\"%s\"",
            static_cast<unsigned long long>(timeoutUs), got, RMstatusToString(status));
  return status;
}

RMstatus RUAReleaseBuffer(RUABufferPool* pool, RMuint8* buffer) {
  RMstatus status = RM_OK;
  long index = -1;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    index = sdk::PoolBufferIndexLocked(pool, buffer);
    // The exact start of a buffer is required, although the lookup also takes inner pointers. A
    // second release finds callerRefs at zero and is refused.
    if (index < 0 || pool->buffers[static_cast<std::size_t>(index)].data != buffer ||
        pool->buffers[static_cast<std::size_t>(index)].callerRefs == 0) {
      status = RM_INVALID_PARAMETER;
    } else {
      // Ends the caller's hold only; with moduleRefs above zero the buffer stays taken until the
      // module lets go.
      pool->buffers[static_cast<std::size_t>(index)].callerRefs = 0;
    }
  }
  sdk::ChipWake().notify_all();
  sim_trace("RUAReleaseBuffer", "\"buffer\":%ld,\"status\":\"%s\"", index, RMstatusToString(status));
  return status;
}

RMuint32 sim_rua_pool_free(RUABufferPool* pool) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  if (!sdk::PoolLiveLocked(pool)) return 0;
  RMuint32 n = 0;
  for (const auto& b : pool->buffers) {
    if (b.callerRefs == 0 && b.moduleRefs == 0) ++n;
  }
  return n;
}

}  // extern "C"
