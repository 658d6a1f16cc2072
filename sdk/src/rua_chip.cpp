// The simulated chips: one state per board, shared by every instance.
#include <cstdlib>
#include <string>

#include "common/time_scale.h"
#include "rua_internal.h"
#include "rua_tool_modules.h"
#include "sim/sim_rua.h"

namespace sdk {

// Guards the chip states, their module events and the set of live instances. The Locked functions
// here expect the caller to hold it. It is not recursive, so code holding it must not call
// ValidRua or sim_rua_instance_count, which lock it themselves.
std::mutex& ChipLock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& ChipWake() {
  static std::condition_variable wake;
  return wake;
}

namespace {

std::map<RMuint32, Chip>& Chips() {
  static std::map<RMuint32, Chip> chips;
  return chips;
}

void ReleaseHeld(const HeldBlock& b) {
  if (!b.pool || b.buffer >= b.pool->buffers.size()) return;
  PoolBuffer& pb = b.pool->buffers[b.buffer];
  if (pb.moduleRefs > 0) --pb.moduleRefs;
}

}  // namespace

Chip& ChipOfBoard(RMuint32 board) { return Chips()[board]; }

// Held blocks are given back before the map is cleared; clearing first would lose these records
// and leave the pools' moduleRefs raised.
void ResetChipsLocked() {
  for (auto& c : Chips()) {
    for (auto& m : c.second.modules) {
      for (const HeldBlock& b : m.second.held) ReleaseHeld(b);
    }
  }
  Chips().clear();
  ToolModulesResetLocked();
}

void DrainModuleLocked(RMuint32 board, RMuint32 moduleID, Module& m) {
  // A stalled module keeps its blocks, and a requested end of stream stays pending until a later
  // drain.
  if (m.stalled) return;
  for (const HeldBlock& b : m.held) ReleaseHeld(b);
  m.held.clear();
  m.queuedBytes = 0;
  if (m.wasFull) {
    m.wasFull = false;
    m.events |= RUA_EVENT_XFER_ROOM;
  }
  if (m.eosRequested) {
    m.eosRequested = false;
    m.eosReached = true;
    m.events |= RUA_EVENT_EOS;
    EndOfStreamLocked(board, moduleID);
  }
  ChipWake().notify_all();
}

// Drops the entries without lowering moduleRefs, unlike ReleaseHeld. Afterwards no module names
// the pool, so a later drain or reset cannot follow a pointer to it.
void ForgetPoolLocked(RUABufferPool* pool) {
  for (auto& c : Chips()) {
    for (auto& entry : c.second.modules) {
      Module& m = entry.second;
      for (auto it = m.held.begin(); it != m.held.end();) {
        if (it->pool == pool) {
          m.queuedBytes -= it->size;
          it = m.held.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
}

// Scales a nominal time to real microseconds; the cap keeps a huge time-out from overflowing when
// it is added to the clock.
RMuint64 WaitMicros(RMuint64 nominal) {
  const RMuint64 real = kv::ScaledMicros(nominal);
  const RMuint64 kMax = 1ull << 40;  // about 12 days
  return real > kMax ? kMax : real;
}

std::string HexBytes(const void* data, RMuint32 size) {
  static const char kDigits[] = "0123456789abcdef";
  const RMuint8* p = static_cast<const RMuint8*>(data);
  std::string out;
  if (!p) return out;
  RMuint32 shown = size > 64 ? 64 : size;
  for (RMuint32 i = 0; i < shown; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  if (shown < size) out += "...";
  return out;
}

}  // namespace sdk

extern "C" void sim_rua_reset(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::ResetChipsLocked();
}
