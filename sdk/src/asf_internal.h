// Internals of the ASF demultiplexer.
#pragma once

#include "rmasfdemux.h"

struct _RMasfVdemux {
  bool initialised;
  RMASFVDemuxCallbacks callbacks;
  bool indexed;
  RMuint64 firstPacket;   // file offset of the first data packet
  RMuint64 packets;
};

namespace kv_asf {

constexpr RMuint64 kObjectHeader = 24;  // GUID and 64-bit size

// Walks the top-level objects of `file`; RM_ERROR at a bad object.
RMstatus WalkFile(_RMasfVdemux* d, RMfile file, RMuint32* objects);

}  // namespace kv_asf
