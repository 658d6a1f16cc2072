// The demultiplexer's stream table: entries, data kinds, and the types
// decided from the first payload bytes.
#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {

// Keeps the stream table and settles stream types from payload. AddStream stores a first type,
// ProbeStream may replace it using the start-code, audio-header and sync-word helpers, and
// KindOfType maps the result to a delivery kind. The helpers return 0 for no verdict, which keeps
// a stream open for more probing until a limit is reached. Once `decided` is set, ProbeStream
// leaves the entry alone.
bool IsPrivateTsType(RMuint32 type) { return type == RM_VDEMUX_STREAM_PRIVATE_PES || (type >= 128 && type <= 143); }

// Start code value of the first start code within the first bytes, or -1.
int FirstStartCode(const RMuint8* p, RMuint32 n) {
  // Only the first 64 bytes are searched, and the code value itself must lie within them.
  RMuint32 limit = n < 64 ? n : 64;
  for (RMuint32 i = 0; i + 3 < limit; i++)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) return p[i + 3];
  return -1;
}

RMuint32 VideoTypeOfCode(int code, RMuint32 fallback) {
  if (code < 0) return 0;
  // MPEG-1 and MPEG-2 share these sequence, group and picture codes, so the container type decides
  // between them.
  if (code == 0xB3 || code == 0xB8 || code == 0x00) return fallback;
  if (code == 0xB0 || code == 0xB6 || (code >= 0x20 && code <= 0x2F)) return RM_VDEMUX_STREAM_MPEG4_VIDEO;
  if (code == 0x0F || code == 0x0E || code == 0x0D) return RM_VDEMUX_STREAM_VC1;
  if ((code & 0x80) == 0) {
    // The low five bits are the H.264 NAL unit type: 0x67 gives 7, a sequence parameter set.
    int nal = code & 0x1F;
    if (nal == 1 || (nal >= 5 && nal <= 9)) return RM_VDEMUX_STREAM_H264;
  }
  return fallback;
}

// MPEG audio or ADTS header at the start of a PES of stream 0xC0-0xDF.
RMuint32 AudioTypeOfHeader(const RMuint8* p, RMuint32 n) {
  for (RMuint32 i = 0; i + 1 < n && i < 64; i++) {
    if (p[i] != 0xFF || (p[i + 1] & 0xE0) != 0xE0) continue;
    RMuint8 b = p[i + 1];
    // The third byte is needed to confirm a header, so a match at the very end gives no verdict.
    if (i + 2 >= n) break;
    RMuint8 c = p[i + 2];
    // Layer bits of 0 mark ADTS, whose sampling index must be below 13. FF F1 50 has index 4 and
    // is taken as AAC.
    if ((b & 0xF6) == 0xF0) {
      if (((c >> 2) & 0x0F) < 13) return RM_VDEMUX_STREAM_AAC_ADTS;
      continue;
    }
    // layer 0, version 01, bitrate 15 and sampling 3 are reserved
    if ((b & 0x06) == 0 || ((b >> 3) & 3) == 1 || (c >> 4) == 15 || ((c >> 2) & 3) == 3) continue;
    // Version bits 11 mean MPEG-1: FF FB 90 passes the checks above and is MPEG-1 audio.
    return ((b >> 3) & 3) == 3 ? RM_VDEMUX_STREAM_MPEG1_AUDIO : RM_VDEMUX_STREAM_MPEG2_AUDIO;
  }
  return 0;
}

// Sync word of AC-3 or DTS at the start of a private PES payload.
RMuint32 PrivateTypeOfSync(const RMuint8* p, RMuint32 n) {
  if (n >= 2 && p[0] == 0x0B && p[1] == 0x77) return RM_VDEMUX_STREAM_AC3;
  if (n >= 4) {
    // The DTS sync word in 16-bit big-endian order, then byte-swapped, then in its 14-bit form.
    if (p[0] == 0x7F && p[1] == 0xFE && p[2] == 0x80 && p[3] == 0x01) return RM_VDEMUX_STREAM_DTS;
    if (p[0] == 0xFE && p[1] == 0x7F && p[2] == 0x01 && p[3] == 0x80) return RM_VDEMUX_STREAM_DTS;
    if (p[0] == 0x1F && p[1] == 0xFF && p[2] == 0xE8 && p[3] == 0x00) return RM_VDEMUX_STREAM_DTS;
  }
  return 0;
}

}  // namespace

RMint32 FindStream(Demux* d, RMuint32 pid, RMuint32 subId) {
  MediaState& m = d->media;
  for (RMuint32 i = 0; i < m.streamCount; i++)
    if (m.streams[i].pid == pid && m.streams[i].subId == subId) return static_cast<RMint32>(i);
  return -1;
}

RMint32 AddStream(Demux* d, RMuint32 pid, RMuint32 subId, RMuint32 type, bool decided) {
  RMint32 found = FindStream(d, pid, subId);
  // An existing entry wins: the type and decided arguments are ignored for it.
  if (found >= 0) return found;
  MediaState& m = d->media;
  // A full table is reported as -1; delivery then goes by the stream id instead.
  if (m.streamCount >= static_cast<RMuint32>(kStreams)) return -1;
  StreamEntry& e = m.streams[m.streamCount];
  e.pid = pid;
  e.subId = subId;
  e.type = type;
  // Transport types come from the PMT and are taken as final unless private. Program stream types
  // stay open unless the caller has settled them.
  e.decided = decided || (d->type != RM_VDEMUX_TYPE_PS && d->type != RM_VDEMUX_TYPE_M1S &&
                          d->type != RM_VDEMUX_TYPE_VOB && !IsPrivateTsType(type));
  e.probed = 0;
  return static_cast<RMint32>(m.streamCount++);
}

void ProbeStream(Demux* d, StreamEntry* e, RMuint8 streamId, const RMuint8* p, RMuint32 n, bool atStart) {
  if (e->decided || n == 0) return;
  // Headers are looked for only at a PES start; later bytes just use up the probe budget.
  if (!atStart) {
    e->probed += n;
    if (e->probed >= kProbeLimit) e->decided = true;
    return;
  }
  const bool transport = d->type == RM_VDEMUX_TYPE_TS188 || d->type == RM_VDEMUX_TYPE_TS192;
  RMuint32 type = 0;
  if (transport) {
    type = PrivateTypeOfSync(p, n);
  } else if (streamId >= 0xE0 && streamId <= 0xEF) {
    RMuint32 fallback = d->type == RM_VDEMUX_TYPE_M1S ? RM_VDEMUX_STREAM_MPEG1_VIDEO : RM_VDEMUX_STREAM_MPEG2_VIDEO;
    type = VideoTypeOfCode(FirstStartCode(p, n), fallback);
  } else if (streamId >= 0xC0 && streamId <= 0xDF) {
    type = AudioTypeOfHeader(p, n);
  }
  e->probed += n;
  if (type) {
    e->type = type;
    // Four bytes are enough to test all the sync words, so a transport stream without one is
    // settled at once. Other streams may try again at later PES starts until 4096 bytes have been
    // seen.
    e->decided = true;
  } else if ((transport && n >= 4) || e->probed >= kProbeLimit) {
    e->decided = true;  // keep the type it was given
  }
}

RMuint32 KindOfType(RMuint32 type) {
  switch (type) {
    case RM_VDEMUX_STREAM_MPEG1_VIDEO:
    case RM_VDEMUX_STREAM_MPEG2_VIDEO:
    case RM_VDEMUX_STREAM_MPEG4_VIDEO:
    case RM_VDEMUX_STREAM_H264:
    case RM_VDEMUX_STREAM_VC1:
    case RM_VDEMUX_STREAM_HEVC:
      return RM_VDEMUX_KIND_VIDEO;
    case RM_VDEMUX_STREAM_MPEG1_AUDIO:
    case RM_VDEMUX_STREAM_MPEG2_AUDIO:
    case RM_VDEMUX_STREAM_AAC_ADTS:
    case RM_VDEMUX_STREAM_AAC_LATM:
    case RM_VDEMUX_STREAM_AC3:
    case RM_VDEMUX_STREAM_LPCM:
    case RM_VDEMUX_STREAM_LPCM_ALT:
    case RM_VDEMUX_STREAM_DTS:
    case RM_VDEMUX_STREAM_WMA:
      return RM_VDEMUX_KIND_AUDIO;
    default:
      // Subpictures and unlisted type values end up here as private data.
      return RM_VDEMUX_KIND_PRIVATE;
  }
}

// Fallback for streams without a table entry. Private stream 1 and 0xFD both count as private
// here.
RMuint32 KindOfStreamId(RMuint8 streamId) {
  if (streamId >= 0xE0 && streamId <= 0xEF) return RM_VDEMUX_KIND_VIDEO;
  if (streamId >= 0xC0 && streamId <= 0xDF) return RM_VDEMUX_KIND_AUDIO;
  return RM_VDEMUX_KIND_PRIVATE;
}

}  // namespace kv_vdemux
