// The property protocol every decoder test tool shares: the retrying
// property set, the display event masks, and the decoder commands that
// wait for their completion event.
#pragma once

#include "rmdef.h"
#include "rua.h"

namespace testtools {

// Status values the tools name beyond the SDK's usual ones.
constexpr RMstatus kOutOfMemory = RM_FATALOUTOFMEMORY;
constexpr RMstatus kEndOfFile = RM_ERRORENDOFFILE;

// Module kinds and their properties used by more than one tool.
constexpr RMuint32 kDisplayEventModule = 3;
constexpr RMuint32 kVideoDecoder = 26;
constexpr RMuint32 kAudioDecoder = 28;
constexpr RMuint32 kDemux = 44;
constexpr RMuint32 kVideoCommandProperty = 4108;
constexpr RMuint32 kAudioCommandProperty = 4193;
constexpr RMuint32 kDemuxCommandProperty = 4444;
constexpr RMuint32 kCommandDoneMask = 1;

// Waits of the protocol, in microseconds.
constexpr RMuint64 kCommandWaitUs = 1000000;

}  // namespace testtools

// The display event mask of a module, looked up on its low byte (the kind).
inline RMuint32 EMHWLIB_DISPLAY_EVENT_ID(RMuint32 module) { return RUADisplayEventMask(module & 0xffu); }

// Writes a property, retrying while the module answers pending: at most
// five attempts; for a module with a display mask each pending write waits
// up to 1 s for its display event and writes once more.
RMstatus SetPropertyRetry(struct RUA* rua, RMuint32 module, RMuint32 property, const void* value, RMuint32 size);

// Write the 4-byte command once and wait up to 1 s for {module, 1}: the
// wait's status is the result.
RMstatus VideoDecoderCommand(struct RUA* rua, RMuint32 command);
RMstatus AudioDecoderCommand(struct RUA* rua, RMuint32 command);
RMstatus DemuxCommand(struct RUA* rua, RMuint32 command);
