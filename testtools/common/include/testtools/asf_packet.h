// Cutting one ASF data packet into its payloads: a pure function over the
// packet's bytes, used by the ASF tools, the fuzz targets and the bench.
#pragma once

#include "rmdef.h"

namespace testtools {

struct AsfPayload {
  RMuint32 offset;  // in the packet
  RMuint32 length;
  RMuint8 streamByte;       // stream number; 0x80: key frame
  RMuint32 objectOffset;    // offset into the media object (0 when absent)
  bool objectStart;         // offset 0, or no offset field
  RMuint32 presentationTime;  // ms, from the replicated data
};

enum class AsfCut {
  kOk,
  kOpaque,      // "Opaque data encountered.  Cannot handle! Terminating program..."
  kCompressed,  // "Compressed data encountered! Cannot handle! Terminating program..."
  kError,       // "Packet error! Terminating program..."
};

// A packet holds at most 63 payloads (6 bits of count).
constexpr RMuint32 kAsfMaxPayloads = 63;

}  // namespace testtools

// Cuts `packet` (`size` bytes, the file's packet size) into payloads; every
// payload lies inside the packet. `count` is set on kOk.
testtools::AsfCut CutAsfPacket(const RMuint8* packet, RMuint32 size, testtools::AsfPayload* payloads,
                               RMuint32* count);

// The text printed for a refused packet.
const char* AsfCutMessage(testtools::AsfCut cut);
