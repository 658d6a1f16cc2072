// The chip instance behind a RUA handle, and the simulated chip state the
// RUA, DCC and display modules share. Everything here is guarded by one
// mutex (ChipLock); waiters sleep on ChipWake.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rua.h"
#include "sim/sim_core.h"
#include "sha256.h"

namespace sdk {

constexpr RMuint32 kRuaMagic = 0x52554131u;

struct PoolBuffer {
  RMuint8* data = nullptr;
  RMuint32 callerRefs = 0;
  RMuint32 moduleRefs = 0;
};

// One data block a module holds until it consumes it.
struct HeldBlock {
  RUABufferPool* pool = nullptr;  // null: sent in place from caller memory
  RMuint32 buffer = 0;            // index in the pool
  RMuint32 size = 0;
};

struct Module {
  std::map<RMuint32, std::vector<RMuint8>> props;   // applied / written
  std::map<RMuint32, std::vector<RMuint8>> staged;  // waiting for 6018
  RMuint32 events = 0;
  bool hasDecoderState = false;
  RMuint32 decoderState = 0;
  // Data intake.
  RMuint64 bytes = 0;
  RMuint32 sends = 0;
  RMuint32 refused = 0;
  RMuint32 queuedBytes = 0;
  RMuint32 capacity = 1u << 20;
  bool stalled = false;
  bool wasFull = false;
  bool eosRequested = false;
  bool eosReached = false;
  RMuint32 eosFlags = 0;
  Sha256 sha;
  std::deque<HeldBlock> held;
};

// The state of one board's chip.
struct Chip {
  std::map<RMuint32, Module> modules;
  // Display events (module 3 masks) a pending property raises a frame later.
  std::vector<std::pair<std::chrono::steady_clock::time_point, RMuint32>> dueDisplayEvents;
};

// Raises the display events that are due; the earliest one still ahead, or
// time_point::max(). Caller holds ChipLock.
std::chrono::steady_clock::time_point RaiseDueDisplayEventsLocked(Chip& chip);

std::mutex& ChipLock();
std::condition_variable& ChipWake();

// Caller holds ChipLock.
Chip& ChipOfBoard(RMuint32 board);
void ResetChipsLocked();
// Consumes what a module holds (when not stalled), raising the events due.
void DrainModuleLocked(RMuint32 board, RMuint32 moduleID, Module& m);
// Drops every block a module holds from `pool` (the pool is closing).
void ForgetPoolLocked(RUABufferPool* pool);

// Hook of the DCC family: the displayed time (45 kHz) of a display module,
// false when no video source shows on it. Caller holds ChipLock.
bool DisplayedTime45kLocked(RMuint32 board, RMuint32 displayModule, RMuint64* value);
// Hook of the DCC family: a module reached a requested end of stream; the
// display event of a video decoder's display module follows.
void EndOfStreamLocked(RMuint32 board, RMuint32 moduleID);

// Real microseconds of a nominal wait, bounded so that deadlines never overflow.
RMuint64 WaitMicros(RMuint64 nominal);

// Hex text of a value for traces (at most 64 bytes shown).
std::string HexBytes(const void* data, RMuint32 size);

}  // namespace sdk

struct RUABufferPool {
  RUA* owner = nullptr;
  RMuint32 moduleID = 0;
  RMuint32 bufferSize = 0;
  std::vector<RMuint8> memory;
  std::vector<sdk::PoolBuffer> buffers;
};

// One simulated chip instance. The chip's state lives outside the
// program's memory zone (it is the chip's, not the library's).
struct RUA {
  RMuint32 magic = sdk::kRuaMagic;
  RMuint32 boardNumber = 0;
  std::set<RUABufferPool*> pools;
};

namespace sdk {

// The instance behind a handle, or null when it is not a live one. The
// handle is looked up, never read, so a destroyed one is safe to pass.
RUA* ValidRua(RUA* instance);
// Picture memory (DCCMalloc's budget): 0 when it does not fit; false for
// an address that is not a live picture block (counted as a bad free).
RMuint32 ChipMemoryAllocatePicture(RMuint32 size);
bool ChipMemoryFreePicture(RMuint32 address);
// The host bytes of [address, address + size) inside one live block, or
// null. Valid while ChipMemoryLock is held.
std::mutex& ChipMemoryLock();
RMuint8* ChipMemoryHostLocked(RMuint32 address, RMuint64 size);
// Caller holds ChipLock: true for a pool that is open (looked up, not read).
bool PoolLiveLocked(RUABufferPool* pool);
// Caller holds ChipLock: the buffer of a live pool that holds `p`, or -1.
long PoolBufferIndexLocked(RUABufferPool* pool, const RMuint8* p);
// Caller holds ChipLock: closes a pool, dropping what modules hold of it.
void ClosePoolLocked(RUABufferPool* pool);
// Caller holds ChipLock: the chip of a live instance, or null.
Chip* ChipOfLocked(RUA* instance);
// Pools open on every instance (takes ChipLock).
RMuint32 LivePoolCount();

// How a call on a chip instance begins: refused arguments answer
// RM_INVALID_PARAMETER, then an injected failure of `call` (SIM_FAIL)
// RM_ERROR; then, under ChipLock, a dead instance RM_INVALID_PARAMETER and a
// live one runs `body`, which answers the status.
template <typename Body>
RMstatus OnLiveChip(RUA* instance, const char* call, bool argumentsValid, Body body) {
  if (!argumentsValid) return RM_INVALID_PARAMETER;
  if (sim_should_fail(call, nullptr)) return RM_ERROR;
  std::lock_guard<std::mutex> lock(ChipLock());
  if (!ChipOfLocked(instance)) return RM_INVALID_PARAMETER;
  return body();
}

}  // namespace sdk
