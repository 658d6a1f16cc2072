// Internals of the simulated demultiplexer, shared by its modules.
#pragma once

#include "rmvdemux.h"
#include "vdemux_media.h"

namespace kv_vdemux {

constexpr RMstatus kOutOfMemory = 40;
constexpr int kSlots = 32;          // PIDs followed at once in a transport stream
constexpr int kPesHeaderMax = 9 + 255;

enum class PesState : RMuint8 { Idle, Header, Data, Skip };

// One PES in progress (one per PID in a transport stream, one in a program stream).
struct PesSlot {
  RMint32 pid;        // -1: free
  PesState state;
  RMuint8 lastCc;
  bool ccValid;
  RMuint8 streamId;
  bool bounded;       // PES_packet_length was not 0
  bool first;         // next piece is the first of the PES
  bool ptsValid;
  RMuint32 headerLen; // bytes in `header`
  RMuint32 headerNeed;
  RMuint32 remaining; // data bytes left when bounded; bytes to skip in Skip
  RMuint64 pts;
  RMuint8 header[kPesHeaderMax];
};

enum class PsState : RMuint8 { Scan, Code, PackFixed, PackStuffing, SkipLength, Skip, Pes };

struct Demux {
  RMuint32 type;
  RMvdemuxCallback callback;
  void* context;
  // transport stream packet assembly
  RMuint32 packetSize;  // 188 or 192
  RMuint32 syncOffset;  // 0 or 4
  RMuint32 have;
  RMuint8 packet[192];
  PesSlot slots[kSlots];
  // program stream scanner
  PsState ps;
  RMuint32 zeros;       // consecutive 0x00 bytes seen while scanning
  RMuint32 count;       // bytes of the current fixed part read / left to skip
  RMuint8 fixed[14];
  // media delivery and the stream table (vdemux_media.h)
  MediaState media;
};
static_assert(kSlots == kMediaSlots, "one media record per PES slot");

bool KnownType(RMuint32 type);
void ResetState(Demux* d);

// PES layer: begin a PES, feed it bytes; answers the bytes that belonged to
// it (fewer than `n` only when a bounded PES ended).
void PesBegin(Demux* d, PesSlot* s);
RMuint32 PesFeed(Demux* d, PesSlot* s, const RMuint8* data, RMuint32 n);
// Abandons a PES in progress (counted as dropped unless it was complete).
void PesAbandon(Demux* d, PesSlot* s, const char* reason);

void TsDemux(Demux* d, const RMuint8* data, RMuint32 n);
void PsDemux(Demux* d, const RMuint8* data, RMuint32 n);

// Test controls and counters (vdemux_sim.cpp).
struct SimState {
  RMint32 pinnedPid;
  RMuint32 pieceSize;
  RMstatus failCreate;
};
SimState& Sim();
void CountCreated();
void CountDeleted();
void CountPacket();
void CountSyncLoss(RMuint32 n);
void CountPesStarted();
void CountPesDropped();
void CountPiece(RMuint32 bytes);

}  // namespace kv_vdemux
