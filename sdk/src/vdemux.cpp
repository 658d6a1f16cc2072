// Demultiplexer objects and the PES layer shared by the transport-stream
// and program-stream front ends.
#include <cstring>

#include "rmhooks.h"
#include "sim/sim_core.h"
#include "vdemux_internal.h"

namespace kv_vdemux {

// Gate for both creation and type changes, so an unknown type never reaches the choice of front
// end in RMvdemuxDemux.
bool KnownType(RMuint32 type) {
  return type == RM_VDEMUX_TYPE_TS188 || type == RM_VDEMUX_TYPE_TS192 || type == RM_VDEMUX_TYPE_PS ||
         type == RM_VDEMUX_TYPE_M1S || type == RM_VDEMUX_TYPE_VOB;
}

void ResetState(Demux* d) {
  // The packet layout follows from d->type, so the type must be set before this runs. 192-byte
  // packets carry 4 extra bytes ahead of the sync byte. Callback and context are left alone.
  d->packetSize = d->type == RM_VDEMUX_TYPE_TS192 ? 192 : 188;
  d->syncOffset = d->type == RM_VDEMUX_TYPE_TS192 ? 4 : 0;
  d->have = 0;
  for (PesSlot& s : d->slots) {
    // -1 marks a free slot, because 0 is a valid PID.
    s.pid = -1;
    s.state = PesState::Idle;
    s.ccValid = false;
  }
  d->ps = PsState::Scan;
  d->zeros = 0;
  d->count = 0;
  MediaResetState(d);
}

void PesBegin(Demux* d, PesSlot* s) {
  (void)d;
  s->state = PesState::Header;
  s->headerLen = 0;
  // Six bytes cover the start code, stream id and packet length, enough for PesHeaderStep to
  // decide how to go on.
  s->headerNeed = 6;
  s->ptsValid = false;
  s->first = true;
}

void PesAbandon(Demux* d, PesSlot* s, const char* reason) {
  (void)d;
  // A PES without a declared length has no known end, so stopping it in its data is normal and not
  // counted as a drop. Skipped packets are not counted either.
  bool incomplete = s->state == PesState::Header || (s->state == PesState::Data && s->bounded && s->remaining);
  if (incomplete) {
    CountPesDropped();
    sim_trace("vdemux_drop", "\"pid\":%d,\"reason\":\"%s\"", (int)s->pid, reason);
  }
  s->state = PesState::Idle;
}

namespace {

RMuint64 ReadPts(const RMuint8* p) {
  // The 33 bits are spread 3, 8, 7, 8, 7 between marker bits: 21 00 05 BF 21 gives 65536 + 24448 +
  // 16 = 90000, one second.
  return ((RMuint64)((p[0] >> 1) & 7) << 30) | ((RMuint64)p[1] << 22) | ((RMuint64)(p[2] >> 1) << 15) |
         ((RMuint64)p[3] << 7) | (RMuint64)(p[4] >> 1);
}

// Called each time `header` holds `headerNeed` bytes: asks for more or
// moves the PES on to its data (or to skipping).
void PesHeaderStep(Demux* d, PesSlot* s) {
  if (d->media.on) {
    MediaHeaderStep(d, s);
    return;
  }
  const RMuint8* h = s->header;
  if (s->headerNeed == 6) {
    RMuint32 length = ((RMuint32)h[4] << 8) | h[5];
    if (h[0] != 0 || h[1] != 0 || h[2] != 1) {
      s->state = PesState::Idle;  // not a PES: nothing to follow until the next start
      return;
    }
    s->streamId = h[3];
    // A length of 0 means unbounded: the data then runs until the slot is begun again or
    // abandoned.
    s->bounded = length != 0;
    s->remaining = length;
    // Outside media mode only private stream 1 is delivered; other streams are skipped and not
    // counted as started.
    if (s->streamId != 0xBD) {
      s->state = PesState::Skip;  // remaining: bytes to skip (program stream)
      return;
    }
    CountPesStarted();
    s->headerNeed = 9;
    return;
  }
  if (s->headerNeed == 9) {
    if ((h[6] & 0xC0) != 0x80) {
      PesAbandon(d, s, "header");
      return;
    }
    // h[8] is the length of the optional header fields. When it is 0 the header is already
    // complete and no further call would come, so the code falls through.
    s->headerNeed = 9 + h[8];
    if (s->headerNeed > 9) return;
  }
  RMuint32 headerData = h[8];
  if (s->bounded) {
    // The packet length also counts the 3 bytes after it and the optional fields: length 20 with 5
    // header bytes leaves 12 bytes of data.
    if (s->remaining < 3 + headerData) {
      PesAbandon(d, s, "length");
      return;
    }
    s->remaining -= 3 + headerData;
  }
  if ((h[7] & 0x80) && headerData >= 5) {
    s->pts = ReadPts(h + 9);
    s->ptsValid = true;
  }
  s->state = PesState::Data;
  // Ends a packet without payload here, so that no empty block is delivered.
  if (s->bounded && s->remaining == 0) s->state = PesState::Idle;
}

void Deliver(Demux* d, PesSlot* s, const RMuint8* data, RMuint32 n) {
  if (d->media.on) {
    MediaDeliver(d, s, data, n);
    return;
  }
  Emit(d, s, RM_VDEMUX_KIND_PRIVATE, data, n);
}

}  // namespace

// Keeps its place in the slot, so a PES may be split at any byte over calls. Returns the bytes
// used; fewer than `n` means the PES ended or was given up, and the caller can go on from there.
RMuint32 PesFeed(Demux* d, PesSlot* s, const RMuint8* data, RMuint32 n) {
  RMuint32 used = 0;
  while (used < n) {
    switch (s->state) {
      case PesState::Idle:
        return used;
      case PesState::Header: {
        RMuint32 take = s->headerNeed - s->headerLen;
        if (take > n - used) take = n - used;
        std::memcpy(s->header + s->headerLen, data + used, take);
        s->headerLen += take;
        used += take;
        // The step may raise headerNeed, in which case the loop goes on collecting into the same
        // buffer.
        if (s->headerLen == s->headerNeed) PesHeaderStep(d, s);
        break;
      }
      case PesState::Data: {
        RMuint32 take = n - used;
        if (s->bounded && take > s->remaining) take = s->remaining;
        Deliver(d, s, data + used, take);
        used += take;
        if (s->bounded) {
          s->remaining -= take;
          if (s->remaining == 0) s->state = PesState::Idle;
        }
        break;
      }
      case PesState::Skip: {
        RMuint32 take = n - used;
        if (s->bounded) {
          if (take > s->remaining) take = s->remaining;
          s->remaining -= take;
          if (s->remaining == 0) s->state = PesState::Idle;
        }
        used += take;
        break;
      }
    }
  }
  return used;
}

}  // namespace kv_vdemux

using namespace kv_vdemux;

extern "C" {

RMstatus RMCreateVdemux(RMvdemux* demux, RMuint32 type) {
  if (!demux) return RM_ERROR;
  *demux = nullptr;
  // The simulator can force creation to fail with a chosen status; this comes before the type
  // check.
  RMstatus forced = Sim().failCreate;
  if (forced != RM_OK) {
    sim_trace("RMCreateVdemux", "\"type\":%u,\"status\":%d", (unsigned)type, (int)forced);
    return forced;
  }
  if (!KnownType(type)) {
    sim_trace("RMCreateVdemux", "\"type\":%u,\"status\":%d", (unsigned)type, RM_ERROR);
    return RM_ERROR;
  }
  Demux* d = static_cast<Demux*>(RMMalloc(sizeof(Demux)));
  if (!d) {
    sim_trace("RMCreateVdemux", "\"type\":%u,\"status\":%d", (unsigned)type, (int)kOutOfMemory);
    return kOutOfMemory;
  }
  // RMMalloc runs no constructors, so zero bytes are the starting value of each field, callback
  // included. ResetState then sets those that need something else.
  std::memset(d, 0, sizeof(*d));
  d->type = type;
  ResetState(d);
  MediaResetTables(d);
  *demux = reinterpret_cast<RMvdemux>(d);
  CountCreated();
  sim_trace("RMCreateVdemux", "\"type\":%u,\"status\":%d", (unsigned)type, RM_OK);
  return RM_OK;
}

RMstatus RMvdemuxSetType(RMvdemux demux, RMuint32 type) {
  Demux* d = reinterpret_cast<Demux*>(demux);
  if (!d || !KnownType(type)) return RM_ERROR;
  // The type is stored before the reset, which derives the packet layout from it. Any partly
  // collected PES is lost, while the callback stays.
  d->type = type;
  ResetState(d);
  MediaResetTables(d);
  sim_trace("RMvdemuxSetType", "\"type\":%u", (unsigned)type);
  return RM_OK;
}

RMstatus RMvdemuxReset(RMvdemux demux) {
  Demux* d = reinterpret_cast<Demux*>(demux);
  if (!d) return RM_ERROR;
  ResetState(d);
  MediaResetTables(d);
  sim_trace("RMvdemuxReset", "%s", "");
  return RM_OK;
}

RMstatus RMvdemuxSetCallbackData(RMvdemux demux, RMvdemuxCallback callback, void* context) {
  Demux* d = reinterpret_cast<Demux*>(demux);
  if (!d) return RM_ERROR;
  d->callback = callback;
  d->context = context;
  return RM_OK;
}

RMstatus RMvdemuxDemux(RMvdemux demux, const RMuint8* buffer, RMuint32 size, RMuint32 word) {
  (void)word;
  Demux* d = reinterpret_cast<Demux*>(demux);
  // A null buffer is accepted only together with size 0.
  if (!d || (!buffer && size)) return RM_ERROR;
  if (d->type == RM_VDEMUX_TYPE_PS || d->type == RM_VDEMUX_TYPE_M1S || d->type == RM_VDEMUX_TYPE_VOB)
    PsDemux(d, buffer, size);
  else
    TsDemux(d, buffer, size);
  // Damage in the stream is not reported through the status; RM_ERROR here means bad arguments.
  return RM_OK;
}

RMstatus RMDeleteVdemux(RMvdemux demux) {
  Demux* d = reinterpret_cast<Demux*>(demux);
  if (!d) return RM_ERROR;
  // A PES still in progress is discarded without being counted as dropped, and the handle is
  // invalid from here on.
  RMFree(d);
  CountDeleted();
  sim_trace("RMDeleteVdemux", "%s", "");
  return RM_OK;
}

}  // extern "C"
