// Hand-built subtitle streams for the tests: segments, PES data fields, PES
// packets and transport packets, byte by byte as ETSI EN 300 743 and
// ISO/IEC 13818-1 lay them out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dvbsub_test {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }
// High byte first: 0x0123 becomes 01 23. The casts drop anything above 16 bits, so a larger value
// wraps silently.
inline void Put16(Bytes& b, unsigned v) {
  b.push_back((std::uint8_t)(v >> 8));
  b.push_back((std::uint8_t)v);
}

// Segment with an explicit length field (may lie about the body).
inline Bytes SegmentWithLength(std::uint8_t type, unsigned pageId, unsigned length, const Bytes& body) {
  Bytes s = {0x0F, type};
  Put16(s, pageId);
  // The length goes out as given while the whole body follows, which lets a test claim more or
  // fewer bytes than there are.
  Put16(s, length);
  Append(s, body);
  return s;
}
// The length field is taken from the body, so a body over 65535 bytes would wrap it.
inline Bytes Segment(std::uint8_t type, unsigned pageId, const Bytes& body) {
  return SegmentWithLength(type, pageId, (unsigned)body.size(), body);
}

struct PageRegion {
  unsigned id, x, y;
};
// state: 0 normal case, 1 acquisition point, 2 mode change.
inline Bytes PageComposition(unsigned pageId, unsigned timeOut, unsigned state, std::initializer_list<PageRegion> regions,
                             unsigned version = 0) {
  // Version sits in the high four bits, state in bits 2 and 3, reserved ones below: version 1 with
  // state 2 gives 0x1B. A state above 3 would spill into the version.
  Bytes b = {(std::uint8_t)timeOut, (std::uint8_t)((version << 4) | (state << 2) | 3)};
  for (const PageRegion& r : regions) {
    b.push_back((std::uint8_t)r.id);
    b.push_back(0xFF);
    Put16(b, r.x);
    Put16(b, r.y);
  }
  return Segment(0x10, pageId, b);
}

// The two colour codes are written only for types 1 and 2; for other types they are ignored.
struct ObjectEntry {
  unsigned id, x, y;
  unsigned type = 0;
  unsigned foreground = 0, background = 0;
};
// depth: 1 (2-bit), 2 (4-bit), 3 (8-bit); bg: the background code for the depth.
inline Bytes RegionBody(unsigned id, unsigned width, unsigned height, unsigned depth, unsigned clutId, unsigned bg,
                        bool fill, std::initializer_list<ObjectEntry> objects, unsigned version = 0) {
  // Only the fill flag and the version vary here: version 0 with fill gives 0x0F, without it 0x07.
  Bytes b = {(std::uint8_t)id, (std::uint8_t)((version << 4) | (fill ? 8 : 0) | 7)};
  Put16(b, width);
  Put16(b, height);
  // The same depth fills both the compatibility level and the depth field, so depth 2 gives 0x4B.
  b.push_back((std::uint8_t)((depth << 5) | (depth << 2) | 3));
  b.push_back((std::uint8_t)clutId);
  // Each depth has its own background field, and the ones not in use stay 0. Depth 3 uses this
  // whole byte; with depth 2 and bg 5 this byte is 0 and the next is 0x53.
  b.push_back((std::uint8_t)(depth == 3 ? bg : 0));
  b.push_back((std::uint8_t)(((depth == 2 ? bg : 0) << 4) | ((depth == 1 ? bg : 0) << 2) | 3));
  for (const ObjectEntry& o : objects) {
    Put16(b, o.id);
    // Positions have 12 bits, the top four sharing a byte with the type: type 1 at x 0x123 gives
    // 41 23.
    b.push_back((std::uint8_t)((o.type << 6) | (0 << 4) | ((o.x >> 8) & 0x0F)));
    b.push_back((std::uint8_t)o.x);
    b.push_back((std::uint8_t)(0xF0 | ((o.y >> 8) & 0x0F)));
    b.push_back((std::uint8_t)o.y);
    // Character objects carry two more bytes, so an entry is 8 bytes long for them and 6
    // otherwise. A parser has to read the type to find the next entry.
    if (o.type == 1 || o.type == 2) {
      b.push_back((std::uint8_t)o.foreground);
      b.push_back((std::uint8_t)o.background);
    }
  }
  return b;
}
// Always writes version 0; a test that needs another version can pass RegionBody's result to
// Segment.
inline Bytes RegionComposition(unsigned pageId, unsigned id, unsigned width, unsigned height, unsigned depth,
                               unsigned clutId, unsigned bg, bool fill, std::initializer_list<ObjectEntry> objects) {
  return Segment(0x11, pageId, RegionBody(id, width, height, depth, clutId, bg, fill, objects));
}

// Components are given as 8-bit values in either form; `full` only selects how many of their bits
// reach the stream.
struct ClutEntry {
  unsigned id;
  unsigned flags;  // 0x80 4-entry, 0x40 16-entry, 0x20 256-entry
  unsigned y, cr, cb, t;
  bool full = true;
};
inline Bytes ClutDefinition(unsigned pageId, unsigned clutId, std::initializer_list<ClutEntry> entries) {
  Bytes b = {(std::uint8_t)clutId, 0x0F};
  for (const ClutEntry& e : entries) {
    b.push_back((std::uint8_t)e.id);
    b.push_back((std::uint8_t)(e.flags | 0x1E | (e.full ? 1 : 0)));
    if (e.full) {
      b.insert(b.end(), {(std::uint8_t)e.y, (std::uint8_t)e.cr, (std::uint8_t)e.cb, (std::uint8_t)e.t});
    } else {
      // The reduced form keeps 6 bits of Y, 4 each of Cr and Cb and 2 of T, dropping the low ones.
      // Y, Cr and Cb of 0x80 with T 0 pack to 0x8220.
      unsigned v = ((e.y >> 2) << 10) | ((e.cr >> 4) << 6) | ((e.cb >> 4) << 2) | (e.t >> 6);
      Put16(b, v);
    }
  }
  return Segment(0x12, pageId, b);
}

// Pixel object: the two fields as coded, stuffing added when the total is odd.
inline Bytes ObjectBody(unsigned objectId, const Bytes& top, const Bytes& bottom, bool nonModifying = false,
                        bool stuffing = true) {
  Bytes b;
  Put16(b, objectId);
  b.push_back((std::uint8_t)((0 << 4) | (0 << 2) | (nonModifying ? 2 : 0) | 1));
  Put16(b, (unsigned)top.size());
  Put16(b, (unsigned)bottom.size());
  Append(b, top);
  Append(b, bottom);
  // The 7 header bytes count too, so the pad is added when the coded fields together have an even
  // length: 2 + 2 bytes make 11, padded to 12.
  if (stuffing && (b.size() & 1)) b.push_back(0);
  return b;
}
inline Bytes ObjectData(unsigned pageId, unsigned objectId, const Bytes& top, const Bytes& bottom,
                        bool nonModifying = false) {
  return Segment(0x13, pageId, ObjectBody(objectId, top, bottom, nonModifying));
}
inline Bytes CharacterObject(unsigned pageId, unsigned objectId, std::initializer_list<unsigned> codes) {
  Bytes b;
  Put16(b, objectId);
  // Coding method 1, a string of characters. The count that follows is one byte, so more than 255
  // codes would wrap it.
  b.push_back((std::uint8_t)((1 << 2) | 1));
  b.push_back((std::uint8_t)codes.size());
  for (unsigned c : codes) Put16(b, c);
  return Segment(0x13, pageId, b);
}

// The segment stores the highest pixel index, not the size: 720 by 576 is written as 719 and 575.
// A size of 0 would wrap to 0xFFFF.
inline Bytes DisplayDefinition(unsigned pageId, unsigned width, unsigned height) {
  Bytes b = {0x00};
  Put16(b, width - 1);
  Put16(b, height - 1);
  return Segment(0x14, pageId, b);
}
inline Bytes EndOfDisplaySet(unsigned pageId) { return Segment(0x80, pageId, {}); }

// data_identifier, subtitle_stream_id, segments, end marker.
inline Bytes DataField(std::initializer_list<Bytes> segments) {
  Bytes b = {0x20, 0x00};
  for (const Bytes& s : segments) Append(b, s);
  b.push_back(0xFF);
  return b;
}

// PES packet of private stream 1 with a PTS.
inline Bytes Pes(const Bytes& dataField, std::uint64_t pts, bool withPts = true) {
  Bytes b = {0x00, 0x00, 0x01, 0xBD};
  unsigned headerData = withPts ? 5 : 0;
  // Counts what follows the length field: 3 fixed bytes, the PTS if present, and the data. A
  // 500-byte field with PTS gives 508.
  Put16(b, (unsigned)(dataField.size() + 3 + headerData));
  b.push_back(0x81);
  b.push_back(withPts ? 0x80 : 0x00);
  b.push_back((std::uint8_t)headerData);
  if (withPts) {
    // The 33 bits are split 3, 15 and 15, each group closed by a marker bit of 1. A PTS of 90000
    // becomes 21 00 05 BF 21.
    b.push_back((std::uint8_t)(0x21 | ((pts >> 29) & 0x0E)));
    b.push_back((std::uint8_t)(pts >> 22));
    b.push_back((std::uint8_t)(((pts >> 14) & 0xFE) | 1));
    b.push_back((std::uint8_t)(pts >> 7));
    b.push_back((std::uint8_t)(((pts << 1) & 0xFE) | 1));
  }
  Append(b, dataField);
  return b;
}

// Transport packets of one PES on `pid`, stuffed with an adaptation field.
inline Bytes TsPackets(const Bytes& pes, unsigned pid, unsigned* cc, bool m2ts = false) {
  Bytes out;
  std::size_t pos = 0;
  bool first = true;
  while (pos < pes.size()) {
    std::size_t n = pes.size() - pos < 184 ? pes.size() - pos : 184;
    if (m2ts) out.insert(out.end(), {0x00, 0x00, 0x00, 0x00});
    out.push_back(0x47);
    out.push_back((std::uint8_t)((first ? 0x40 : 0) | ((pid >> 8) & 0x1F)));
    out.push_back((std::uint8_t)pid);
    bool stuff = n < 184;
    // The counter belongs to the caller and runs on across calls, so successive PES packets on one
    // PID stay continuous. Use a separate counter for each PID.
    out.push_back((std::uint8_t)((stuff ? 0x30 : 0x10) | (*cc & 15)));
    *cc = (*cc + 1) & 15;
    if (stuff) {
      // The length byte takes one of the 184 bytes itself. With 100 payload bytes left, af is 83:
      // one flags byte and 82 of stuffing.
      std::size_t af = 184 - n - 1;  // adaptation_field_length
      out.push_back((std::uint8_t)af);
      // With 183 payload bytes the length byte alone fills the gap. There is then no flags byte,
      // and af - 1 would wrap to a huge count.
      if (af) {
        out.push_back(0x00);
        out.insert(out.end(), af - 1, 0xFF);
      }
    }
    out.insert(out.end(), pes.begin() + (long)pos, pes.begin() + (long)(pos + n));
    pos += n;
    first = false;
  }
  return out;
}

// Pixel code strings.
inline Bytes String4(std::initializer_list<std::uint8_t> coded) {
  // 0x11 announces a string of 4-bit pixel codes. The caller supplies everything after it,
  // including the code that ends the string.
  Bytes b = {0x11};
  b.insert(b.end(), coded);
  return b;
}

}  // namespace dvbsub_test
