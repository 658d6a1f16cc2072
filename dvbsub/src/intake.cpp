// Exports and the PES data field intake: data identifier, stream id,
// segment sync and header, then the segment body handed to its parser
// within the segment's declared length.
#include <stdarg.h>
#include <stdio.h>

#include "dvbsub_internal.h"

#define DVBSUB_EXPORT __attribute__((visibility("default")))

namespace dvbsub {

RMstatus _fail(Handle* h, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(h->error, sizeof(h->error), format, args);
  va_end(args);
  return kError;
}

namespace {

constexpr RMuint8 kDataIdentifier = 0x20;
constexpr RMuint8 kSubtitleStreamId = 0x00;
constexpr RMuint8 kSyncByte = 0x0F;
constexpr RMuint8 kEndOfPesDataField = 0xFF;
constexpr RMuint8 kEndOfDisplaySet = 0x80;

using Parser = RMstatus (*)(Handle*, const RMuint8*, RMint32, RMint32*);
using EndParser = RMstatus (*)(Handle*);

struct SegmentKind {
  RMuint8 type;
  bool whileWaiting;  // parsed while waiting for an acquisition point
  const char* name;
  Parser parse;
  EndParser end;
};

const SegmentKind kKinds[] = {
    {0x10, true, "page composition", _parse_page_composition_segments, _end_page_composition_segment},
    {0x11, false, "region composition", _parse_region_composition_segments, _end_region_composition_segment},
    {0x12, false, "CLUT definition", _parse_clut_definition_segments, _end_clut_definition_segment},
    {0x13, false, "object data", _parse_object_data_segments, _end_object_data_segment},
    {0x14, true, "display definition", _parse_display_definition_segments, _end_display_definition_segment},
};

const SegmentKind* FindKind(RMuint8 type) {
  for (const SegmentKind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

void IntakeError(Handle* h, const char* who) {
  printf("dvbsub %s: %s\n", who, h->error);
  h->waitingForAcquisition = 1;
  h->intake = h->ptsSeen ? Intake::SkipToNextPes : Intake::Reset;
}

// Segment header complete: choose what the body goes to. False drops the
// rest of the chunk.
bool BeginSegment(Handle* h) {
  Segment& s = h->segment;
  s.type = s.header[0];
  s.pageId = (RMuint16)((s.header[1] << 8) | s.header[2]);
  s.length = (RMuint16)((s.header[3] << 8) | s.header[4]);
  s.done = 0;
  s.headerCount = 0;
  if (s.type == kEndOfDisplaySet) {
    h->intake = s.length ? Intake::SkipBody : Intake::SegmentSync;
    return true;
  }
  const SegmentKind* kind = FindKind(s.type);
  if (!kind) {
    _fail(h, "unknown segment type 0x%02x", s.type);
    IntakeError(h, "intake");
    return false;
  }
  if (!kind->whileWaiting && h->waitingForAcquisition) {
    // decoding starts at the next acquisition point
    h->intake = h->ptsSeen ? Intake::SkipToNextPes : Intake::Reset;
    return false;
  }
  _reset_parsers(h);
  s.kind = kind;
  if (s.length == 0) {
    h->intake = Intake::SegmentSync;
    if (kind->end(h) != kOk) {
      IntakeError(h, kind->name);
      return false;
    }
    return true;
  }
  h->intake = Intake::SegmentBody;
  return true;
}

// Hands body bytes from *pos to the segment's parser. False drops the rest
// of the chunk.
bool Body(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  Segment& s = h->segment;
  const SegmentKind* kind = static_cast<const SegmentKind*>(s.kind);
  RMint32 left = (RMint32)(s.length - s.done);
  RMint32 end = size - *pos < left ? size : *pos + left;
  RMint32 at = *pos;
  RMuint32 flushes = h->flushCount;
  RMstatus rc = kind->parse(h, chunk, end, &at);
  if (h->flushCount != flushes) {
    *pos = at + 1;  // flushed from the callback: the intake starts over
    return true;
  }
  if (rc != kOk) {
    IntakeError(h, kind->name);
    return false;
  }
  if (at < *pos || at >= end) {
    _fail(h, "parser left the segment at %d of %d..%d", (int)at, (int)*pos, (int)end);
    IntakeError(h, kind->name);
    return false;
  }
  s.done += (RMuint32)(at - *pos + 1);
  *pos = at + 1;
  if (s.done == s.length) {
    h->intake = Intake::SegmentSync;
    rc = kind->end(h);
    if (h->flushCount != flushes) return true;
    if (rc != kOk) {
      IntakeError(h, kind->name);
      return false;
    }
  }
  return true;
}

void Consume(Handle* h, const RMuint8* chunk, RMint32 size) {
  RMint32 pos = 0;
  while (pos < size) {
    RMuint8 b = chunk[pos];
    switch (h->intake) {
      case Intake::Reset:
        _reset_parsers(h);
        h->segment.headerCount = 0;
        h->intake = Intake::SeekDataIdentifier;
        break;
      case Intake::SeekDataIdentifier:
        pos++;
        if (b == kDataIdentifier) h->intake = Intake::StreamId;
        break;
      case Intake::StreamId:
        if (b == kSubtitleStreamId) {
          pos++;
          h->intake = Intake::SegmentSync;
        } else {
          h->intake = Intake::Reset;  // the byte is looked at again as a data identifier
        }
        break;
      case Intake::SegmentSync:
        pos++;
        if (b == kSyncByte) {
          h->intake = Intake::SegmentHeader;
          h->segment.headerCount = 0;
        } else if (b == kEndOfPesDataField) {
          h->intake = Intake::Reset;
        } else {
          _fail(h, "bad sync byte 0x%02x", b);
          IntakeError(h, "intake");
          return;
        }
        break;
      case Intake::SegmentHeader:
        pos++;
        h->segment.header[h->segment.headerCount++] = b;
        if (h->segment.headerCount == 5 && !BeginSegment(h)) return;
        break;
      case Intake::SegmentBody:
        if (!Body(h, chunk, size, &pos)) return;
        break;
      case Intake::SkipBody: {
        RMint32 left = (RMint32)(h->segment.length - h->segment.done);
        RMint32 take = size - pos < left ? size - pos : left;
        pos += take;
        h->segment.done += (RMuint32)take;
        if (h->segment.done == h->segment.length) h->intake = Intake::SegmentSync;
        break;
      }
      case Intake::SkipToNextPes:
        return;
    }
  }
}

// Nothing of a segment is open: its header and body were read whole.
bool BetweenSegments(const Handle* h) {
  return h->intake != Intake::SegmentHeader && h->intake != Intake::SegmentBody && h->intake != Intake::SkipBody;
}

// The piece opens a PES data field (a lone 0x20 is taken as its first byte;
// the stream id state checks the next one).
bool OpensDataField(const RMuint8* chunk, RMuint32 size) {
  return chunk && size && chunk[0] == kDataIdentifier && (size == 1 || chunk[1] == kSubtitleStreamId);
}

// A piece with a time stamp. A demultiplexer may repeat the stamp on every
// piece of a PES: the same stamp starts a new PES only between segments, at
// a data field's first bytes. A new stamp always starts one: a segment
// still open was cut short (an end of display set's body is skipped by
// count and simply ends); a data field without end marker simply ends.
void Stamped(Handle* h, RMuint64 pts, const RMuint8* chunk, RMuint32 size) {
  bool repeated = h->ptsSeen && pts == h->pts;
  h->pts = pts;
  h->ptsSeen = 1;
  if (repeated) {
    if (BetweenSegments(h) && OpensDataField(chunk, size)) h->intake = Intake::Reset;
    return;
  }
  if (h->intake == Intake::SegmentHeader) {
    _fail(h, "partial segment header (%u of 5 bytes) cut by the next PES", (unsigned)h->segment.headerCount);
    IntakeError(h, "intake");
  } else if (h->intake == Intake::SegmentBody) {
    _fail(h, "segment 0x%02x cut by the next PES", h->segment.type);
    IntakeError(h, "intake");
  }
  h->intake = Intake::Reset;
}

void ResetIntake(Handle* h) {
  h->intake = Intake::Reset;
  h->segment.headerCount = 0;
  _reset_parsers(h);
}

}  // namespace

}  // namespace dvbsub

using namespace dvbsub;

extern "C" {

DVBSUB_EXPORT void parser_spu_rmvdemux_callback(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid,
                                                RMuint32 dataKind, RMuint32 streamId, RMuint32 pid, void* context) {
  (void)dataKind;
  (void)streamId;
  (void)pid;
  Handle* h = static_cast<Handle*>(context);
  if (!h || h->inCallback) return;
  if (ptsValid) Stamped(h, pts, chunk, size);
  if (!chunk) return;
  // Positions are signed 32-bit: very large chunks go in slices.
  const RMuint32 kSlice = 1u << 30;
  while (size) {
    RMuint32 n = size < kSlice ? size : kSlice;
    Consume(h, chunk, (RMint32)n);
    chunk += n;
    size -= n;
  }
}

DVBSUB_EXPORT RMstatus RMDVBSubsOpen(const RMDVBSubsParams* params, RMDVBSubsHandle* handle) {
  if (handle) *handle = nullptr;
  if (!params || !handle || params->demuxType == 0) return kError;
  Handle* h = static_cast<Handle*>(RMMalloc(sizeof(Handle)));
  if (!h) return kNoMemory;
  RMMemset(h, 0, sizeof(Handle));
  h->params = *params;
  RMstatus rc = RMCreateVdemux(&h->demux, params->demuxType);
  if (rc != kOk) {
    RMFree(h);
    return rc;
  }
  RMvdemuxSetType(h->demux, params->demuxType);
  RMvdemuxReset(h->demux);
  ResetIntake(h);
  RMvdemuxSetCallbackData(h->demux, parser_spu_rmvdemux_callback, h);
  _init_default_clut(h);
  rc = _init_DDS(h);
  if (rc != kOk) {
    if (h->demux) RMDeleteVdemux(h->demux);
    RMFree(h);
    return kNoMemory;
  }
  h->waitingForAcquisition = 1;
  *handle = h;
  return kOk;
}

DVBSUB_EXPORT RMstatus RMDVBSubsRegisterCallback(RMDVBSubsHandle handle, RMDVBSubsCallback callback, void* context) {
  if (!handle) return kNullHandle;
  handle->callback = callback;
  handle->context = context;
  return kOk;
}

DVBSUB_EXPORT RMstatus RMDVBSubsSendData(RMDVBSubsHandle handle, RMuint8* buffer, RMuint32 size, RMuint32 word) {
  if (!handle || !buffer || !handle->demux || handle->inCallback) return kError;
  RMvdemuxDemux(handle->demux, buffer, size, word);
  return kOk;
}

DVBSUB_EXPORT RMstatus RMDVBSubsFlushAll(RMDVBSubsHandle handle) {
  if (!handle) return kNullHandle;
  _destroy_all(handle);
  ResetIntake(handle);
  handle->flushCount++;
  return kOk;
}

DVBSUB_EXPORT RMstatus RMDVBSubsClose(RMDVBSubsHandle handle) {
  if (!handle) return kNullHandle;
  if (handle->inCallback) return kError;
  if (handle->demux) RMDeleteVdemux(handle->demux);
  _destroy_all(handle);
  RMFree(handle->dds);
  RMFree(handle);
  return kOk;
}

}  // extern "C"
