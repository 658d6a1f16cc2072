// Property writes as the SDK's callers make them on display modules that
// may answer pending. Built on the SDK's calls alone, for either chip SDK.
#pragma once

#include "rmdef.h"
#include "rua.h"

namespace sdkutil {

// Attempts of a property write that keeps answering RM_PENDING.
constexpr int kPendingSetAttempts = 5;
// How long one pending write waits for its module's display event.
constexpr RMuint64 kDisplayEventWaitUs = 1000000;
// The module whose events carry the display modules' masks.
constexpr RMuint32 kDisplayEventModule = 3;

// Writes a property, retrying while the module answers pending: up to
// kPendingSetAttempts attempts; in each, the module's display event
// (RUADisplayEventMask of its low byte) is reset, the property written, and
// on RM_PENDING the event waited for up to kDisplayEventWaitUs and the
// property written once more. A module without a mask gets plain writes.
// The answer is the last write's, or the failing reset's or wait's.
RMstatus SetPropertyWithEventWait(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                  RMuint32 size);

// Writes a property again, at once, while the module answers RM_PENDING: at
// most `attempts` writes (at least one). The answer is the last write's.
RMstatus SetPropertyWhilePending(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value,
                                 RMuint32 size, int attempts);

}  // namespace sdkutil
