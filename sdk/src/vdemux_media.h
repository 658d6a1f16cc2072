// Media delivery of the demultiplexer: stream selection, the stream table,
// PSI sections of transport streams and DVD sub-stream headers.
#pragma once

#include "rmvdemux.h"

namespace kv_vdemux {

struct Demux;
struct PesSlot;

constexpr int kMediaSlots = 32;    // one per PES slot
constexpr int kStreams = 32;
constexpr int kPmtPids = 8;
constexpr int kSectionSlots = 2;        // PAT and one PMT in assembly at once
constexpr RMuint32 kSectionMax = 3 + 1021;
constexpr RMuint32 kProbeLimit = 4096;  // payload bytes looked at to decide a type

struct StreamEntry {
  RMuint32 pid;       // TS: PID; PS: PES stream id
  RMuint32 subId;     // PS: sub-stream id (stream id for non-private streams); TS: 0
  RMuint32 type;
  bool decided;       // type no longer depends on the payload
  RMuint32 probed;    // payload bytes looked at so far
};

struct Section {
  RMint32 pid;        // -1: free
  RMuint32 have;
  RMuint32 need;      // 0 until the length is known
  RMuint8 data[kSectionMax];
};

enum class SubPhase : RMuint8 { None, SubId, Strip, Lpcm, Body };

// Media state of one PES slot.
struct SlotMedia {
  SubPhase phase;
  RMuint32 left;      // bytes still to strip
  RMuint32 lpcmHave;
  RMuint8 lpcm[6];
  RMuint32 subId;
  RMint32 stream;     // index in the table, -1: none
};

struct MediaState {
  bool on;            // a selection call was made
  RMuint32 videoPid, videoSub, audioPid, audioSub;
  RMvdemuxLPCMCallback lpcm;
  RMuint32 streamCount;
  StreamEntry streams[kStreams];
  RMuint32 pmtCount;
  RMint32 pmtPids[kPmtPids];
  Section sections[kSectionSlots];
  SlotMedia slots[kMediaSlots];
};

// Empties the stream table and the PSI state (create, reset, set-type).
void MediaResetTables(Demux* d);
// Forgets sections and sub-stream headers in progress.
void MediaResetState(Demux* d);

// Transport stream: answers true when `pid` carries PSI (the packet is
// then consumed here).
bool PsiPacket(Demux* d, RMint32 pid, bool start, const RMuint8* payload, RMuint32 n);

// Program stream: stream ids delivered as media.
bool MediaPsStream(RMuint8 code);
// A PES start (00 00 01) in the first payload bytes; bytes not in this
// packet are given the benefit of the doubt.
bool LooksLikePes(const RMuint8* p, RMuint32 n);

// PES header of a slot in media delivery (MPEG-1 and MPEG-2 syntax).
void MediaHeaderStep(Demux* d, PesSlot* s);
// A piece of PES data in media delivery.
void MediaDeliver(Demux* d, PesSlot* s, const RMuint8* data, RMuint32 n);
// Hands PES payload to the callback as `kind`, cut into the configured pieces;
// the PTS goes with the first piece of a PES.
void Emit(Demux* d, PesSlot* s, RMuint32 kind, const RMuint8* data, RMuint32 n);

// Stream table helpers (vdemux_streams.cpp).
RMint32 FindStream(Demux* d, RMuint32 pid, RMuint32 subId);
RMint32 AddStream(Demux* d, RMuint32 pid, RMuint32 subId, RMuint32 type, bool decided);
// Looks at payload bytes of a stream whose type is not decided yet;
// `atStart`: the bytes begin the PES payload.
void ProbeStream(Demux* d, StreamEntry* e, RMuint8 streamId, const RMuint8* p, RMuint32 n, bool atStart);
RMuint32 KindOfType(RMuint32 type);
RMuint32 KindOfStreamId(RMuint8 streamId);

}  // namespace kv_vdemux
