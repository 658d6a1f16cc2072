// Sending the data packets of an ASF file, cut into payloads, to the
// decoder of the tool's kind.
#pragma once

#include "rmcore.h"
#include "rua.h"
#include "testtools/asf_reader.h"
#include "testtools/streaming.h"

namespace testtools {

struct AsfSendTarget {
  struct RUA* rua;
  RUABufferPool* pool;
  AsfKind kind;
  const AsfInfo* info;
};

// The packets to send: the data packet count, or for a file that gives
// none (0) those of the data object, or with no size either the file's.
// 0 answers "to the end of the file".
RMuint64 AsfPacketsToSend(const AsfInfo& info);

}  // namespace testtools

// Reads whole packets straight into pool buffers (as many as fit in 65536
// bytes) and sends each payload; kEndOfFile after the last packet or at the
// end of the file (a partial last packet ends it too). `held` is the buffer
// the tool holds (released by its clean-up when left set).
testtools::StreamEnd SendAsfPackets(const testtools::AsfSendTarget& target, RMfile file, RMuint8** held);
