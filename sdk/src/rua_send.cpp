// Data sending: each module counts and hashes what it gets, holds the pool
// buffers it was given until it consumes them, and refuses data while its
// FIFO is full.
#include <cstring>

#include "rua_internal.h"
#include "rua_tool_modules.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

// Accepts or refuses one block. The checks come before any counting, so a refused send changes
// neither the hash nor the byte count.
RMstatus SendLocked(RUA* pRUA, RMuint32 moduleID, RUABufferPool* pool, RMuint8* data, RMuint32 size, void* info,
                    RMuint32 infoSize) {
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip || (size && !data)) return RM_INVALID_PARAMETER;
  if (pool && !sdk::PoolLiveLocked(pool)) return RM_INVALID_PARAMETER;
  sdk::Module& m = chip->modules[moduleID];
  // Data outside the given pool yields -1 and is treated like caller memory, without a buffer
  // reference.
  long buffer = pool ? sdk::PoolBufferIndexLocked(pool, data) : -1;
  if (buffer >= 0) {
    // The data must lie within that one buffer.
    const RMuint8* end = pool->buffers[static_cast<std::size_t>(buffer)].data + pool->bufferSize;
    // With 4096-byte buffers and data starting 1000 bytes in, 3096 bytes fit and 3097 are refused.
    if (size > static_cast<RMuint32>(end - data)) return RM_INVALID_PARAMETER;
  }
  // Only a stalled module refuses. The sum is 64 bits wide so it cannot wrap: with 1048576
  // capacity and 1048000 queued, 576 bytes still fit and 577 answer RM_PENDING.
  if (m.stalled && m.queuedBytes + static_cast<RMuint64>(size) > m.capacity) {
    m.wasFull = true;
    ++m.refused;
    return RM_PENDING;
  }
  m.sha.Update(data, size);
  m.bytes += size;
  ++m.sends;
  sdk::HeldBlock block;
  block.size = size;
  if (buffer >= 0) {
    block.pool = pool;
    block.buffer = static_cast<RMuint32>(buffer);
    // This reference keeps the buffer from being handed out again, even after the caller releases
    // it.
    ++pool->buffers[static_cast<std::size_t>(buffer)].moduleRefs;
  }
  m.held.push_back(block);
  m.queuedBytes += size;
  // Must come before the drain: it may stall the module on its first data, and the drain would
  // otherwise consume the block.
  sdk::ToolModuleReceivedLocked(pRUA->boardNumber, *chip, moduleID, data, size, info, infoSize);
  sdk::DrainModuleLocked(pRUA->boardNumber, moduleID, chip->modules[moduleID]);
  return RM_OK;
}

}  // namespace

extern "C" {

RMstatus RUASendData(struct RUA* pRUA, RMuint32 moduleID, RUABufferPool* pool, RMuint8* data, RMuint32 size,
                     void* info, RMuint32 infoSize) {
  RMstatus status;
  if (sdk::ShouldFailNumber("RUASendData", moduleID)) {
    status = RM_ERROR;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    status = SendLocked(pRUA, moduleID, pool, data, size, info, infoSize);
  }
  // A drain can free pool buffers that RUAGetBuffer waits for.
  sdk::ChipWake().notify_all();
  RMuint32 flags = 0;
  RMuint64 stamp = 0;
  // Only a record of exactly this size is read; otherwise the trace shows zeros. The copy avoids
  // any alignment demand on `info`.
  if (info && infoSize == sizeof(RUATimeStampInfo)) {
    RUATimeStampInfo ts;
    std::memcpy(&ts, info, sizeof ts);
    flags = ts.flags;
    stamp = ts.timeStamp;
  }
  sim_trace("RUASendData", "\"module\":%lu,\"size\":%lu,\"pts_flags\":%lu,\"pts\":%llu,\"status\":\"%s\"",
            static_cast<unsigned long>(moduleID), static_cast<unsigned long>(size),
            static_cast<unsigned long>(flags), static_cast<unsigned long long>(stamp), RMstatusToString(status));
  return status;
}

void sim_rua_module_stall(struct RUA* pRUA, RMuint32 moduleID, RMbool stalled) {
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
    if (!chip) return;
    sdk::Module& m = chip->modules[moduleID];
    m.stalled = stalled != 0;
    // Lifting the stall consumes the held data now, without waiting for the next send.
    sdk::DrainModuleLocked(pRUA->boardNumber, moduleID, m);
  }
  sdk::ChipWake().notify_all();
}

void sim_rua_module_capacity(struct RUA* pRUA, RMuint32 moduleID, RMuint32 bytes) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  // Neither drains nor wakes; the new limit counts from the next send.
  if (chip) chip->modules[moduleID].capacity = bytes;
}

RMstatus sim_rua_module_info_get(struct RUA* pRUA, RMuint32 moduleID, sim_rua_module_info* info) {
  if (!info) return RM_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip* chip = sdk::ChipOfLocked(pRUA);
  if (!chip) return RM_INVALID_PARAMETER;
  // A module not used before is created here and reports zero counts.
  const sdk::Module& m = chip->modules[moduleID];
  info->bytes = m.bytes;
  info->sends = m.sends;
  info->refused = m.refused;
  info->queued = m.queuedBytes;
  m.sha.HexDigest(info->sha256);
  return RM_OK;
}

// `out` takes 64 hex digits and the terminator.
void sim_sha256_hex(const void* data, size_t size, char out[65]) {
  sdk::Sha256 sha;
  sha.Update(data, size);
  sha.HexDigest(out);
}

}  // extern "C"
