// Transport-stream front end: packet assembly and resynchronisation,
// adaptation fields, continuity, one PES per PID.
#include <cstring>

#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {

PesSlot* FindSlot(Demux* d, RMint32 pid) {
  for (PesSlot& s : d->slots)
    if (s.pid == pid) return &s;
  return nullptr;
}

PesSlot* NewSlot(Demux* d, RMint32 pid) {
  for (PesSlot& s : d->slots) {
    if (s.pid < 0) {
      s.pid = pid;
      s.state = PesState::Idle;
      s.ccValid = false;
      return &s;
    }
  }
  return nullptr;
}

// A PES start in the first payload bytes: 00 00 01 BD (bytes not in this
// packet are given the benefit of the doubt).
bool LooksLikeSubtitlePes(const RMuint8* p, RMuint32 n) {
  static const RMuint8 kStart[4] = {0, 0, 1, 0xBD};
  for (RMuint32 i = 0; i < n && i < 4; i++)
    if (p[i] != kStart[i]) return false;
  return true;
}

void Packet(Demux* d, const RMuint8* p) {
  CountPacket();
  if (p[1] & 0x80) return;  // transport error indicator
  bool start = (p[1] & 0x40) != 0;
  RMint32 pid = ((p[1] & 0x1F) << 8) | p[2];
  RMuint32 control = (p[3] >> 4) & 3;
  RMuint8 cc = p[3] & 0x0F;
  if (pid == 0x1FFF || control == 0) return;
  RMint32 pinned = Sim().pinnedPid;
  if (pinned >= 0 && pid != pinned) return;

  RMuint32 offset = 4;
  bool discontinuity = false;
  if (control & 2) {
    RMuint32 adaptation = p[4];
    offset = 5 + adaptation;
    if (offset > 188) return;  // adaptation field longer than the packet
    discontinuity = adaptation > 0 && (p[5] & 0x80);
  }
  bool payload = (control & 1) && offset < 188;
  if (PsiPacket(d, pid, start, p + offset, payload ? 188 - offset : 0)) return;

  PesSlot* s = FindSlot(d, pid);
  if (!s) {
    if (!start || !payload) return;
    bool wanted = d->media.on ? LooksLikePes(p + offset, 188 - offset) : LooksLikeSubtitlePes(p + offset, 188 - offset);
    if (!wanted) return;
    s = NewSlot(d, pid);
    if (!s) return;
  }
  if (control & 1) {
    if (s->ccValid && !discontinuity) {
      if (cc == s->lastCc) return;  // duplicate packet
      if (cc != ((s->lastCc + 1) & 0x0F)) PesAbandon(d, s, "continuity");
    }
    s->lastCc = cc;
    s->ccValid = true;
  }
  if (!payload) return;
  if (start) {
    if (s->state != PesState::Idle) PesAbandon(d, s, "restart");
    PesBegin(d, s);
  }
  if (s->state != PesState::Idle) PesFeed(d, s, p + offset, 188 - offset);
  if (s->state == PesState::Skip) s->pid = -1;  // not a stream we deliver: free the slot
}

}  // namespace

void TsDemux(Demux* d, const RMuint8* data, RMuint32 n) {
  const RMuint32 size = d->packetSize;
  const RMuint32 sync = d->syncOffset;
  RMuint32 i = 0;
  while (i < n) {
    if (d->have == 0 && n - i >= size) {
      // whole packets straight from the input
      if (data[i + sync] == 0x47) {
        Packet(d, data + i + sync);
        i += size;
        continue;
      }
      CountSyncLoss(1);
      i++;
      continue;
    }
    d->packet[d->have++] = data[i++];
    if (d->have == sync + 1 && d->packet[sync] != 0x47) {
      // not a packet start: drop the oldest byte and look again
      std::memmove(d->packet, d->packet + 1, sync);
      d->have--;
      CountSyncLoss(1);
      continue;
    }
    if (d->have == size) {
      Packet(d, d->packet + sync);
      d->have = 0;
    }
  }
}

}  // namespace kv_vdemux
