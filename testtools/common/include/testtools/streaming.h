// Sending a file to a module through a pool, and the end-of-stream waits.
#pragma once

#include "rmcore.h"
#include "rmdef.h"
#include "rua.h"

namespace testtools {

// What the sending of a file ended with.
enum class StreamEnd { kEndOfFile, kFailed };

struct StreamTarget {
  struct RUA* rua;
  RUABufferPool* pool;
  RMuint32 module;
  RMuint32 readSize;
  // A refused send is tried again after a wait for {module, 0x20000}
  // (true) or ends the sending (false).
  bool retryRefused;
  // Bytes to send at most (kNoLimit: to the end of the file).
  RMuint64 limit;
};

constexpr RMuint64 kNoLimit = ~0ull;

// Pool waits and the wait between refused sends, in microseconds.
constexpr RMuint64 kBufferWaitUs = 10000;
constexpr RMuint64 kRoomWaitUs = 10000;
constexpr RMuint64 kEventListWaitUs = 100000;
constexpr RMuint64 kAudioEndWaitUs = 1000000;
constexpr RMuint32 kEndOfStreamMask = 8;
constexpr RMuint32 kRoomMask = 0x20000;

}  // namespace testtools

// Reads the file straight into pool buffers and sends them. `held` is the
// buffer the tool holds (released by its clean-up when left set).
testtools::StreamEnd StreamFile(const testtools::StreamTarget& target, RMfile file, RMuint8** held);

// Waits until every one of the n events fired (the caller reset them
// before the writes that make them fire). RM_OK, or the status that ended it.
RMstatus WaitForEventList(struct RUA* rua, RUAEvent* events, RMuint32 n);

// 28/4114 end-of-stream request and the wait for {28, 8}.
RMstatus WaitForAudioEnd(struct RUA* rua);

// A pool buffer, asked again (10 ms each) while none is free: RM_OK, or
// the pool's other answer, or RM_TIMEOUT after 60 s without one.
RMstatus GetPoolBuffer(RUABufferPool* pool, RMuint8** buffer);
