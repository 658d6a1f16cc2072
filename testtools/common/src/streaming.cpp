// File streaming through pool buffers and the end-of-stream waits.
#include "testtools/streaming.h"

#include "testtools/progress.h"
#include "testtools/protocol.h"

using namespace testtools;

namespace {

constexpr RMuint32 kEndOfStreamProperty = 4114;
constexpr RMuint32 kAudioEndRequest = 0x24016;

// Sends one buffer; refused sends repeated while the target asks for it.
bool SendBuffer(const StreamTarget& t, RMuint8* buffer, RMuint32 count) {
  // Each buffer starts with a fresh limit, so the time-out applies to one send and not to the
  // whole file.
  ProgressLimit limit;
  RUAEvent room{t.module, kRoomMask};
  for (;;) {
    const RMstatus status = RUASendData(t.rua, t.module, t.pool, buffer, count, nullptr, 0);
    if (status == RM_OK) return true;
    if (!t.retryRefused) return false;
    RMuint32 index = 0;
    RUAWaitForMultipleEvents(t.rua, &room, 1, kRoomWaitUs, &index);
    // The wait takes the event through a non-const pointer, so the mask is set again before the
    // next round.
    room.Mask = kRoomMask;
    if (!limit.Spend(kRoomWaitUs)) return false;
  }
}

}  // namespace

// Only RM_PENDING is retried; other results go straight back, and a used-up limit becomes
// RM_TIMEOUT.
RMstatus GetPoolBuffer(RUABufferPool* pool, RMuint8** buffer) {
  ProgressLimit limit;
  for (;;) {
    const RMstatus status = RUAGetBuffer(pool, buffer, kBufferWaitUs);
    if (status != RM_PENDING) return status;
    if (!limit.Spend(kBufferWaitUs)) return RM_TIMEOUT;
  }
}

// *held is the buffer currently owned. Failed reads and sends leave it set, so the caller's
// clean-up can return it to the pool.
StreamEnd StreamFile(const StreamTarget& t, RMfile file, RMuint8** held) {
  RMuint64 left = t.limit;
  for (;;) {
    if (GetPoolBuffer(t.pool, held) != RM_OK) return StreamEnd::kFailed;
    RMuint32 want = t.readSize;
    // With a limit of 70000 and a read size of 32768, the reads are 32768, 32768 and 4464 bytes;
    // the next round wants 0 and ends as end of file without reading.
    if (left < want) want = static_cast<RMuint32>(left);
    RMuint32 count = 0;
    const RMstatus read = want ? RMReadFile(file, *held, want, &count) : kEndOfFile;
    if (read == kEndOfFile) {
      RUAReleaseBuffer(t.pool, *held);
      *held = nullptr;
      return StreamEnd::kEndOfFile;
    }
    if (read != RM_OK) return StreamEnd::kFailed;
    if (!SendBuffer(t, *held, count)) return StreamEnd::kFailed;
    RUAReleaseBuffer(t.pool, *held);
    *held = nullptr;
    if (t.limit != kNoLimit) left -= count;
  }
}

// The caller's array is used up as events arrive, in whatever order they come.
RMstatus WaitForEventList(struct RUA* rua, RUAEvent* events, RMuint32 n) {
  ProgressLimit limit;
  while (n != 0) {
    RMuint32 index = 0;
    const RMstatus status = RUAWaitForMultipleEvents(rua, events, n, kEventListWaitUs, &index);
    if (status == RM_PENDING) {
      if (!limit.Spend(kEventListWaitUs)) return RM_TIMEOUT;
      continue;
    }
    if (status != RM_OK) return status;
    // The index is checked before it is used to address the array.
    if (index >= n) return RM_ERROR;
    if (events[index].Mask & kEndOfStreamMask) {
      RMuint32 state[2] = {0, 0};
      RUAGetProperty(rua, events[index].ModuleID, kEndOfStreamProperty, state, sizeof state);
    }
    limit.Progress();
    // Closes the gap: with two events and index 0, the second moves to slot 0 and n becomes 1.
    for (RMuint32 i = index; i + 1 < n; ++i) events[i] = events[i + 1];
    --n;
  }
  return RM_OK;
}

RMstatus WaitForAudioEnd(struct RUA* rua) {
  RUAEvent end{kAudioDecoder, kEndOfStreamMask};
  // Resetting before the request means an old end event cannot satisfy the wait.
  RMstatus status = RUAResetEvent(rua, &end);
  if (status != RM_OK) return status;
  const RMuint32 request[2] = {kAudioEndRequest, 0};
  RUASetProperty(rua, kAudioDecoder, kEndOfStreamProperty, request, sizeof request);
  ProgressLimit limit;
  for (;;) {
    RMuint32 index = 0;
    end.Mask = kEndOfStreamMask;
    status = RUAWaitForMultipleEvents(rua, &end, 1, kAudioEndWaitUs, &index);
    if (status != RM_PENDING) return status;
    if (!limit.Spend(kAudioEndWaitUs)) return RM_TIMEOUT;
  }
}
