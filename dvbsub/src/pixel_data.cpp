// Pixel-data sub-blocks of an object field: the 2-, 4- and 8-bit code
// strings read through a bit reader, map tables (skipped) and end of line.
// A code is decoded once all of its bits are in the reader, so a string
// may be cut between chunks anywhere.
#include "dvbsub_internal.h"

namespace dvbsub {

namespace {

constexpr RMuint8 kString2 = 0x10;
constexpr RMuint8 kString4 = 0x11;
constexpr RMuint8 kString8 = 0x12;
constexpr RMuint8 kMap2To4 = 0x20;
constexpr RMuint8 kMap2To8 = 0x21;
constexpr RMuint8 kMap4To8 = 0x22;
constexpr RMuint8 kEndOfLine = 0xF0;

// States of an 8-bit string between bytes.
constexpr RMuint8 kCode = 0;
constexpr RMuint8 kAfterZero = 1;
constexpr RMuint8 kRunCode = 2;
constexpr RMuint8 kAfterFullLineF0 = 3;

// The rest of the byte the end code ended in is stuffing.
inline void EndString(PixelDecoder& d) {
  d.dataType = 0;
  d.bits = 0;
  d.bitCount = 0;
}

// ---- writing -------------------------------------------------------------

__attribute__((noinline, cold)) RMstatus BelowRegion(Handle* h) {
  const RMDVBSubsRegionDef* r = h->object.region;
  return _fail(h, "object %u: line %u is below region %u (height %u)", h->object.objectId, (unsigned)h->pixel.line,
               r->regionId, r->height);
}

RMstatus EndOfLine(Handle* h) {
  PixelDecoder& d = h->pixel;
  const RMDVBSubsRegionDef* r = h->object.region;
  if (h->object.bottomLength == 0) {
    // no bottom field: each top line is also the line below it
    if (d.line + 1 >= r->height)
      return _fail(h, "object %u: line %u copied below region %u (height %u)", h->object.objectId,
                   (unsigned)d.line, r->regionId, r->height);
    if (d.originX < r->width) {
      RMuint8* from = r->pixels + (size_t)d.line * r->width + d.originX;
      RMMemcpy(from + r->width, from, r->width - d.originX);
    }
  }
  d.line += 2;
  d.column = 0;
  return kOk;
}

// The object's current line as a string writes it, held in locals (the
// pixel stores could alias the decoder's fields). Runs past the right edge
// are dropped whole; Put answers false for a run on a line below the region.
struct LineWriter {
  RMuint32 room;
  bool inside;
  bool keepOnes;
  RMuint8* row;  // formed only once the line and the room are known to be inside
  RMuint32 column;

  explicit LineWriter(Handle* h) {
    const PixelDecoder& d = h->pixel;
    const RMDVBSubsRegionDef* r = h->object.region;
    room = d.room;
    inside = d.line < r->height;
    keepOnes = h->object.nonModifying != 0;
    row = inside && room ? r->pixels + (size_t)d.line * r->width + d.originX : nullptr;
    column = d.column;
  }

  bool Put(RMuint8 code, RMuint32 count) {
    if (count == 0 || column + count > room) return true;
    if (!inside) return false;
    if (!(keepOnes && code == 1)) {
      RMuint8* p = row + column;
      if (count == 1) {
        *p = code;
      } else if (count <= 8) {
        for (RMuint32 k = 0; k < count; k++) p[k] = code;
      } else {
        RMMemset(p, code, count);
      }
    }
    column += count;
    return true;
  }
};

// ---- code strings --------------------------------------------------------

// One code of a 2- or 4-bit string: its length in bits, then a run (or the
// end of the string).
struct Code {
  RMuint32 length;
  RMuint32 count;
  RMuint32 pixel;
  bool end;
};

// The codes read from the string's next 16 bits (most significant first).
// Bits past the reader's end read as 0: a code that needs them comes out
// longer than the bits there are.
inline Code Code2(RMuint32 v) {
  if (RMuint32 c = v >> 14) return {2, 1, c, false};
  if ((v >> 13) & 1) return {8, ((v >> 10) & 7) + 3, (v >> 8) & 3, false};
  if ((v >> 12) & 1) return {4, 1, 0, false};
  switch ((v >> 10) & 3) {
    case 0: return {6, 0, 0, true};
    case 1: return {6, 2, 0, false};
    case 2: return {12, ((v >> 6) & 15) + 12, (v >> 4) & 3, false};
    default: return {16, ((v >> 2) & 255) + 29, v & 3, false};
  }
}

// The same for 4-bit strings, from the next 20 bits.
inline Code Code4(RMuint32 v) {
  if (RMuint32 c = v >> 16) return {4, 1, c, false};
  if (((v >> 15) & 1) == 0) {
    RMuint32 run = (v >> 12) & 7;
    return {8, run ? run + 2 : 0, 0, run == 0};
  }
  if (((v >> 14) & 1) == 0) return {12, ((v >> 12) & 3) + 4, (v >> 8) & 15, false};
  switch ((v >> 12) & 3) {
    case 0: return {8, 1, 0, false};
    case 1: return {8, 2, 0, false};
    case 2: return {16, ((v >> 8) & 15) + 9, (v >> 4) & 15, false};
    default: return {20, ((v >> 4) & 255) + 25, v & 15, false};
  }
}

// 2- and 4-bit strings over the window: the bit reader and the line writer
// stay in locals, the reader refilled a byte at a time up to 64 bits. A code is taken once all of its
// bits are in; the bits of an unfinished code wait in the decoder for the
// next chunk. Bytes read past the end code go back to the window.
template <RMuint32 kBits>
RMstatus StringBits(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* at) {
  constexpr RMuint32 kLongest = kBits == 2 ? 16 : 20;
  PixelDecoder& d = h->pixel;
  LineWriter w(h);
  RMuint64 bits = d.bits;
  RMuint32 count = d.bitCount;
  RMint32 i = *at;
  bool below = false, ended = false;
  while (true) {
    while (count <= 56 && i < size) {
      bits = (bits << 8) | chunk[i++];
      count += 8;
    }
    RMuint32 v = (RMuint32)(count >= kLongest ? bits >> (count - kLongest) : bits << (kLongest - count)) &
                 ((1u << kLongest) - 1);
    Code c = kBits == 2 ? Code2(v) : Code4(v);
    if (c.length > count) break;  // the rest comes with the next chunk
    count -= c.length;
    if (c.end) {
      i -= (RMint32)(count / 8);  // the rest of the end code's byte is stuffing
      count = 0;
      ended = true;
      break;
    }
    if (!w.Put((RMuint8)c.pixel, c.count)) {
      i -= (RMint32)(count / 8);  // the error is reported at the code's byte
      count %= 8;
      below = true;
      break;
    }
  }
  d.column = w.column;
  d.bits = (RMuint32)(bits & ((1ull << count) - 1));
  d.bitCount = count;
  if (ended) EndString(d);
  *at = i;
  return below ? BelowRegion(h) : kOk;
}

// The common case of an 8-bit string, its line inside the region (w.row
// set): whole codes read straight from the chunk, without the state
// machine. Single pixels, runs of 0 ("00 0LLLLLLL") and runs of a code
// ("00 1LLLLLLL CC"). Stops before the end of the string, a code the
// chunk cuts, and libavcodec's "00 f0" after a full line: the state
// machine takes those. Answers where it stopped.
inline RMint32 WholeCodes8(LineWriter& w, const RMuint8* chunk, RMint32 size, RMint32 i) {
  while (i < size) {
    const RMuint8 b = chunk[i];
    if (b) {
      w.Put(b, 1);  // the line is inside: Put cannot fail
      i++;
      continue;
    }
    if (i + 1 >= size) break;
    const RMuint8 next = chunk[i + 1];
    if (next == 0 || (next == kEndOfLine && w.column >= w.room)) break;
    if (!(next & 0x80)) {
      w.Put(0, next);
      i += 2;
      continue;
    }
    if (i + 2 >= size) break;
    w.Put(chunk[i + 2], next & 0x7F);
    i += 3;
  }
  return i;
}

bool IsDataType(RMuint8 b) {
  switch (b) {
    case kString2: case kString4: case kString8:
    case kMap2To4: case kMap2To8: case kMap4To8:
    case kEndOfLine: return true;
    default: return false;
  }
}

// 8-bit strings are byte aligned: a small state machine over whole bytes,
// its state in locals. The line does not change inside a string.
RMstatus String8(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* at) {
  PixelDecoder& d = h->pixel;
  LineWriter w(h);
  RMuint8 state = d.state8;
  RMuint8 run = d.run8;
  RMint32 i = *at;
  bool below = false, endOfLine = false, ended = false;
  while (i < size) {
    if (state == kCode && w.row) {
      i = WholeCodes8(w, chunk, size, i);
      if (i == size) break;
    }
    RMuint8 b = chunk[i++];
    if (state == kCode) {
      if (b) {
        if (!w.Put(b, 1)) { below = true; break; }
      } else {
        state = kAfterZero;
      }
    } else if (state == kAfterZero) {
      if (b == 0) {
        ended = true;
        break;
      }
      if (b == kEndOfLine && w.column >= w.room) {
        // libavcodec's encoder ends a full line's string with a single
        // 0x00 before the end of line; the next byte tells it from a run
        // of 112 (which could not be drawn there)
        state = kAfterFullLineF0;
        continue;
      }
      if (b & 0x80) {
        run = (RMuint8)(b & 0x7F);
        state = kRunCode;
      } else {
        state = kCode;
        if (!w.Put(0, b)) { below = true; break; }
      }
    } else if (state == kRunCode) {
      state = kCode;
      if (!w.Put(b, run)) { below = true; break; }
    } else if (IsDataType(b)) {  // after 0x00 0xf0: end of string and of line; b is looked at again
      i--;
      ended = endOfLine = true;
      break;
    } else {  // after 0x00 0xf0: a run of 112 pixels of code b
      state = kCode;
      if (!w.Put(b, kEndOfLine & 0x7F)) { below = true; break; }
    }
  }
  d.column = w.column;
  d.state8 = ended ? kCode : state;
  d.run8 = run;
  if (ended) d.dataType = 0;
  *at = i;
  if (below) return BelowRegion(h);
  return endOfLine ? EndOfLine(h) : kOk;
}

RMuint32 RegionBits(RMuint32 depth) { return depth == 1 ? 2 : depth == 2 ? 4 : 8; }

RMstatus DataType(Handle* h, RMuint8 type) {
  PixelDecoder& d = h->pixel;
  switch (type) {
    case kString2:
    case kString4:
    case kString8: {
      RMuint32 bits = type == kString2 ? 2 : type == kString4 ? 4 : 8;
      RMuint32 regionBits = RegionBits(h->object.region->depth);
      if (bits > regionBits)
        return _fail(h, "object %u: %u-bit string in %u-bit region %u", h->object.objectId, (unsigned)bits,
                     (unsigned)regionBits, h->object.region->regionId);
      d.dataType = type;
      d.bits = 0;
      d.bitCount = 0;
      d.state8 = kCode;
      return kOk;
    }
    case kMap2To4: d.mapLeft = 2; return kOk;
    case kMap2To8: d.mapLeft = 4; return kOk;
    case kMap4To8: d.mapLeft = 16; return kOk;
    case kEndOfLine: return EndOfLine(h);
    default: return _fail(h, "object %u: unknown data type 0x%02x", h->object.objectId, type);
  }
}

}  // namespace

void _reset_pxdata(Handle* h) { RMMemset(&h->pixel, 0, sizeof(h->pixel)); }

void _start_pxdata_field(Handle* h, RMuint32 originX, RMuint32 line) {
  _reset_pxdata(h);
  const RMDVBSubsRegionDef* r = h->object.region;
  h->pixel.originX = originX;
  h->pixel.room = originX < r->width ? r->width - originX : 0;
  h->pixel.line = line;
}

RMstatus _end_pxdata_field(Handle* h) {
  PixelDecoder& d = h->pixel;
  if (d.dataType != kString8 || d.state8 != kAfterFullLineF0) return kOk;
  EndString(d);  // 0x00 0xf0 was the field's last line end
  return EndOfLine(h);
}

bool _pxdata_idle(const Handle* h) { return h->pixel.dataType == 0 && h->pixel.mapLeft == 0; }

RMstatus _decode_object_pxdata(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos, RMuint32* counter) {
  PixelDecoder& d = h->pixel;
  RMint32 i = *pos;
  RMstatus rc = kOk;
  while (i < size && rc == kOk) {
    if (d.mapLeft) {
      RMint32 skip = size - i < d.mapLeft ? size - i : d.mapLeft;
      d.mapLeft = (RMuint8)(d.mapLeft - skip);
      i += skip;
    } else if (d.dataType == 0) {
      rc = DataType(h, chunk[i++]);
    } else if (d.dataType == kString8) {
      rc = String8(h, chunk, size, &i);
    } else {
      rc = d.dataType == kString2 ? StringBits<2>(h, chunk, size, &i) : StringBits<4>(h, chunk, size, &i);
    }
  }
  *counter += (RMuint32)(i - *pos);
  *pos = i - 1;
  return rc;
}

}  // namespace dvbsub
