// Media delivery: PES headers of both syntaxes, DVD sub-stream headers,
// stream selection and the data kind of each piece.
#include <cstring>

#include "sim/sim_core.h"
#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {

// Turns PES headers and payload into typed callback pieces. MediaHeaderStep grows the header
// request in stages, then picks the first sub-stream phase. MediaDeliver moves through those
// phases, stripping DVD sub-headers before payload reaches ProbeStream, Selected and Emit. Phase
// and partial counts live in the slot's SlotMedia, so a header may be split at any byte between
// calls. The header step must finish before delivery, because it resets that record for the new
// PES.
RMuint64 ReadPts(const RMuint8* p) {
  return ((RMuint64)((p[0] >> 1) & 7) << 30) | ((RMuint64)p[1] << 22) | ((RMuint64)(p[2] >> 1) << 15) |
         ((RMuint64)p[3] << 7) | (RMuint64)(p[4] >> 1);
}

bool IsProgramStream(const Demux* d) {
  return d->type == RM_VDEMUX_TYPE_PS || d->type == RM_VDEMUX_TYPE_M1S || d->type == RM_VDEMUX_TYPE_VOB;
}

// Stream ids that carry media: private stream 1, audio, video, VC-1 (0xFD).
bool IsMediaStreamId(RMuint8 id) { return id == 0xBD || (id >= 0xC0 && id <= 0xEF) || id == 0xFD; }

// Pairs a PES slot with its media record by array index, so `s` must point into d->slots.
SlotMedia& MediaOf(Demux* d, PesSlot* s) { return d->media.slots[s - d->slots]; }

// Need asks for a longer header through `need`; Bad makes the caller abandon the PES; Done means
// headerBytes is set.
enum class Mpeg1 { Need, Bad, Done };

// MPEG-1 PES header after the 6 fixed bytes: stuffing, STD buffer, PTS/DTS.
Mpeg1 ParseMpeg1(const RMuint8* h, RMuint32 len, RMuint32* need, RMuint32* headerBytes, bool* ptsValid,
                 RMuint64* pts) {
  // Parsing restarts at byte 6 on each call, so no parse position is kept between attempts.
  RMuint32 i = 6;
  RMuint32 stuffing = 0;
  while (i < len && h[i] == 0xFF) {
    i++;
    // Up to 16 stuffing bytes pass; the 17th rejects the header. This also keeps the requested
    // length far below kPesHeaderMax.
    if (++stuffing > 16) return Mpeg1::Bad;
  }
  if (i >= len) return *need = i + 1, Mpeg1::Need;
  if ((h[i] & 0xC0) == 0x40) {
    // Asks for three bytes, not two, because the byte after the two-byte STD field is examined
    // next.
    if (len < i + 3) return *need = i + 3, Mpeg1::Need;
    i += 2;
  }
  RMuint8 b = h[i];
  if ((b & 0xF0) == 0x20 || (b & 0xF0) == 0x30) {
    // Prefix 2 carries a PTS only, prefix 3 a PTS and a DTS. With 0x21 at byte 6, size is 5, so
    // need becomes 11 and headerBytes ends up as 5.
    RMuint32 size = (b & 0xF0) == 0x20 ? 5 : 10;
    if (len < i + size) return *need = i + size, Mpeg1::Need;
    *pts = ReadPts(h + i);
    *ptsValid = true;
    i += size;
  } else if (b == 0x0F) {
    i += 1;
  } else {
    return Mpeg1::Bad;
  }
  *headerBytes = i - 6;
  return Mpeg1::Done;
}

// Stream entry of a PES whose identity is known.
RMint32 StreamOf(Demux* d, PesSlot* s, RMuint32 subId) {
  // Program streams enter the table when first met. Transport streams are only looked up here,
  // since their entries come from the PMT; -1 means no entry.
  if (IsProgramStream(d)) {
    RMuint32 id = s->streamId;
    RMint32 found = FindStream(d, id, subId);
    if (found >= 0) return found;
    RMuint32 type = 0;
    bool decided = false;
    if (id == 0xBD) {
      // The sub-id alone settles the type of private stream 1, so these entries are never probed.
      decided = true;
      if (subId >= 0x80 && subId <= 0x87) type = RM_VDEMUX_STREAM_AC3;
      else if (subId >= 0x88 && subId <= 0x8F) type = RM_VDEMUX_STREAM_DTS;
      else if (subId >= 0xA0 && subId <= 0xA7) type = RM_VDEMUX_STREAM_LPCM;
      else if (subId >= 0x20 && subId <= 0x3F) type = RM_VDEMUX_STREAM_SUBPICTURE;
      else type = RM_VDEMUX_STREAM_PRIVATE_PES;
    } else if (id >= 0xE0 && id <= 0xEF) {
      // Only a starting guess: `decided` stays false and ProbeStream may replace the type.
      type = d->type == RM_VDEMUX_TYPE_M1S ? RM_VDEMUX_STREAM_MPEG1_VIDEO : RM_VDEMUX_STREAM_MPEG2_VIDEO;
    } else if (id >= 0xC0 && id <= 0xDF) {
      type = RM_VDEMUX_STREAM_MPEG1_AUDIO;
    } else if (id == 0xFD) {
      type = RM_VDEMUX_STREAM_VC1;
      decided = true;
    }
    return AddStream(d, id, subId, type, decided);
  }
  return FindStream(d, s->pid < 0 ? 0 : static_cast<RMuint32>(s->pid), 0);
}

bool Selected(const Demux* d, const PesSlot* s, RMuint32 subId) {
  const MediaState& m = d->media;
  // With neither stream selected, everything passes. Once one is set, the other's zero pid matches
  // nothing.
  if (m.videoPid == 0 && m.audioPid == 0) return true;
  const bool ps = IsProgramStream(d);
  RMuint32 pid = ps ? s->streamId : static_cast<RMuint32>(s->pid < 0 ? 0 : s->pid);
  auto match = [&](RMuint32 selPid, RMuint32 selSub) {
    if (selPid == 0 || selPid != pid) return false;
    // The sub-id counts only for private stream 1 of a program stream. Selecting 0xBD with sub-id
    // 0x80 passes 0x80 and rejects 0x81.
    return !ps || s->streamId != 0xBD || selSub == subId;
  };
  return match(m.videoPid, m.videoSub) || match(m.audioPid, m.audioSub);
}

void OnLpcmHeader(Demux* d, const SlotMedia& sm) {
  if (!d->media.lpcm) return;
  // frame count, first access unit (2), emphasis/mute/frame, quantisation/rate/channels, dynamic range
  RMuint8 b = sm.lpcm[4];
  // Top two bits give sample size, the next two the rate, the low three channels minus one. For
  // example, 0x51 gives 20 bits, 96000 Hz and 2 channels.
  static const RMuint32 kBits[4] = {16, 20, 24, 0};
  static const RMuint32 kRates[4] = {48000, 96000, 44100, 32000};
  d->media.lpcm(d->context, sm.subId, kRates[(b >> 4) & 3], (b & 7) + 1u, kBits[b >> 6]);
}


}  // namespace

void Emit(Demux* d, PesSlot* s, RMuint32 kind, const RMuint8* data, RMuint32 n) {
  RMuint32 piece = Sim().pieceSize;
  while (n) {
    // A piece size of 0 means no cutting. With 1000, a call with 2500 bytes yields pieces of 1000,
    // 1000 and 500.
    RMuint32 take = (piece && piece < n) ? piece : n;
    bool withPts = s->first && s->ptsValid;
    // Cleared after withPts is computed, so later pieces of the same PES go out without a PTS.
    s->first = false;
    CountPiece(take);
    if (d->callback) {
      d->callback(data, take, withPts ? s->pts : 0, withPts ? 1 : 0, kind, s->streamId,
                  s->pid < 0 ? 0 : static_cast<RMuint32>(s->pid), d->context);
    }
    data += take;
    n -= take;
  }
}

// Leaves streamCount and the PMT PID list alone. Phase None makes MediaDeliver discard data until
// a new header sets a phase.
void MediaResetState(Demux* d) {
  for (Section& sec : d->media.sections) sec.pid = -1;
  for (SlotMedia& sm : d->media.slots) {
    sm.phase = SubPhase::None;
    sm.stream = -1;
  }
}

void MediaResetTables(Demux* d) {
  d->media.streamCount = 0;
  d->media.pmtCount = 0;
  MediaResetState(d);
}

bool MediaPsStream(RMuint8 code) { return IsMediaStreamId(code); }

bool LooksLikePes(const RMuint8* p, RMuint32 n) {
  static const RMuint8 kStart[3] = {0, 0, 1};
  for (RMuint32 i = 0; i < n && i < 3; i++)
    if (p[i] != kStart[i]) return false;
  return true;
}

void MediaHeaderStep(Demux* d, PesSlot* s) {
  const RMuint8* h = s->header;
  // headerNeed doubles as the stage: 6 for the fixed part, 7 to tell the syntaxes apart, then
  // whatever length the chosen syntax requires.
  if (s->headerNeed == 6) {
    if (h[0] != 0 || h[1] != 0 || h[2] != 1) {
      s->state = PesState::Idle;
      return;
    }
    RMuint32 length = ((RMuint32)h[4] << 8) | h[5];
    s->streamId = h[3];
    s->bounded = length != 0;
    s->remaining = length;
    if (!IsMediaStreamId(s->streamId)) {
      s->state = PesState::Skip;
      return;
    }
    CountPesStarted();
    s->headerNeed = 7;
    return;
  }
  RMuint32 headerBytes = 0;
  // Top bits 10 mark MPEG-2 syntax; anything else is parsed as MPEG-1.
  if ((h[6] & 0xC0) == 0x80) {
    if (s->headerNeed < 9) {
      s->headerNeed = 9;
      return;
    }
    // h[8] counts the optional header bytes. A value of 5 raises headerNeed to 14; the next step
    // has headerNeed above 9 and goes on.
    if (s->headerNeed == 9 && h[8] > 0) {
      s->headerNeed = 9 + h[8];
      return;
    }
    // Counts the bytes after the length field: two flag bytes, the count byte and the optional
    // part. With h[8] at 5 and a PES length of 2028, 8 bytes are taken off and 2020 remain.
    headerBytes = 3u + h[8];
    if ((h[7] & 0x80) && h[8] >= 5) {
      s->pts = ReadPts(h + 9);
      s->ptsValid = true;
    }
  } else {
    RMuint32 need = 0;
    switch (ParseMpeg1(h, s->headerLen, &need, &headerBytes, &s->ptsValid, &s->pts)) {
      case Mpeg1::Need:
        s->headerNeed = need;
        return;
      case Mpeg1::Bad:
        PesAbandon(d, s, "header");
        return;
      case Mpeg1::Done:
        break;
    }
  }
  if (s->bounded) {
    // Checked before the subtraction, which would otherwise wrap around in unsigned arithmetic.
    if (s->remaining < headerBytes) {
      PesAbandon(d, s, "length");
      return;
    }
    s->remaining -= headerBytes;
  }
  SlotMedia& sm = MediaOf(d, s);
  sm.stream = -1;
  sm.left = 0;
  sm.lpcmHave = 0;
  sm.subId = s->streamId;
  // The sub-id is the first payload byte here, so the table lookup has to wait for MediaDeliver.
  if (IsProgramStream(d) && s->streamId == 0xBD) {
    sm.phase = SubPhase::SubId;
  } else {
    sm.phase = SubPhase::Body;
    sm.stream = StreamOf(d, s, IsProgramStream(d) ? s->streamId : 0);
  }
  s->state = PesState::Data;
  // A bounded PES without payload ends at once. Unbounded ones also have remaining at 0 but must
  // stay in Data.
  if (s->bounded && s->remaining == 0) s->state = PesState::Idle;
}

void MediaDeliver(Demux* d, PesSlot* s, const RMuint8* data, RMuint32 n) {
  SlotMedia& sm = MediaOf(d, s);
  while (n) {
    switch (sm.phase) {
      case SubPhase::None:
        return;
      case SubPhase::SubId: {
        sm.subId = data[0];
        sm.stream = StreamOf(d, s, sm.subId);
        if (sm.subId >= 0x80 && sm.subId <= 0x8F) {
          sm.phase = SubPhase::Strip;  // frame count and first access unit follow
          sm.left = 3;
        } else if (sm.subId >= 0xA0 && sm.subId <= 0xA7) {
          sm.phase = SubPhase::Lpcm;
        } else {
          // The sub-id byte is not consumed, so the Body phase delivers it with the payload.
          sm.phase = SubPhase::Body;  // delivered with the sub-id, as private data
          break;
        }
        data++;
        n--;
        break;
      }
      case SubPhase::Strip: {
        // The strip may span calls: with 3 bytes left and 1 available, 2 remain for the next call.
        RMuint32 take = n < sm.left ? n : sm.left;
        sm.left -= take;
        data += take;
        n -= take;
        if (sm.left == 0) sm.phase = SubPhase::Body;
        break;
      }
      case SubPhase::Lpcm: {
        while (n && sm.lpcmHave < 6) {
          sm.lpcm[sm.lpcmHave++] = data[0];
          data++;
          n--;
        }
        if (sm.lpcmHave == 6) {
          OnLpcmHeader(d, sm);
          sm.phase = SubPhase::Body;
        }
        break;
      }
      case SubPhase::Body: {
        StreamEntry* e = sm.stream >= 0 ? &d->media.streams[sm.stream] : nullptr;
        // Probing comes before selection, so unselected streams also get their type settled, and
        // before KindOfType, so this very piece uses the new type.
        if (e) ProbeStream(d, e, s->streamId, data, n, s->first);
        if (!Selected(d, s, sm.subId)) {
          // Emit would have cleared this; without it, later data of a skipped PES would be probed
          // as if it were the start.
          s->first = false;
          return;
        }
        RMuint32 kind = e ? KindOfType(e->type) : KindOfStreamId(s->streamId);
        Emit(d, s, kind, data, n);
        return;
      }
    }
  }
}

}  // namespace kv_vdemux
