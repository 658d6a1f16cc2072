// CLUT definition segments, entry conversion and the default tables.
#include "dvbsub_internal.h"

namespace dvbsub {

namespace {

// Turns CLUT segments into colour tables held in two forms, YCrCb and ARGB, for 4, 16 and 256
// entries. The body is an id byte, a version byte and then entries of four or six bytes; BeginClut
// selects the table, StoreEntry unpacks an entry and _store_clut_entry writes it. Progress lives
// in clutScratch and segment.done, so a segment may arrive in pieces of any size.
// _init_default_clut has to run before the first segment, because new tables are copied from the
// defaults.
constexpr RMuint8 kFlag4 = 0x80;
constexpr RMuint8 kFlag16 = 0x40;
constexpr RMuint8 kFlag256 = 0x20;

RMuint32 Pack(RMuint32 a, RMuint32 b, RMuint32 c, RMuint32 d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// Clamps before the cast, as converting an out-of-range double to an unsigned integer is
// undefined; the fraction is cut, so 56.6 gives 56.
RMuint32 Channel(double v) {
  if (v < 0.0) v = 0.0;
  if (v > 255.0) v = 255.0;
  return (RMuint32)v;
}

RMuint32 ArgbFromYCrCb(RMuint8 opacity, RMuint8 y8, RMuint8 cr8, RMuint8 cb8) {
  double y = y8 ? y8 : 16;
  double cr = (double)cr8 - 128.0;
  double cb = (double)cb8 - 128.0;
  RMuint32 r = Channel(y + 1.4016868 * cr - 0.0009267 * cb);
  RMuint32 g = Channel(y - 0.3436954 * cb - 0.714169 * cr);
  RMuint32 b = Channel(y + 1.7721604 * cb + 0.0009902 * cr);
  return Pack(opacity, r, g, b);
}

// Default entry in both forms; opacity 0 is a transparent entry.
void SetDefault(RMuint32* ycrcb, RMuint32* argb, RMuint32 r, RMuint32 g, RMuint32 b, RMuint32 opacity) {
  // With the colour forced to black, the other form of a transparent entry becomes 0x00108080: y
  // 16, cr and cb 128.
  if (opacity == 0) {
    r = g = b = 0;
    *argb = 0;
  } else {
    *argb = Pack(opacity, r, g, b);
  }
  // White gives 0.859 x 255 + 16, cut to 235.
  RMuint32 y = (RMuint32)(0.257 * r + 0.504 * g + 0.098 * b + 16);
  RMuint32 cr = (RMuint32)(0.439 * r - 0.368 * g - 0.071 * b + 128);
  RMuint32 cb = (RMuint32)(-0.148 * r - 0.291 * g + 0.439 * b + 128);
  *ycrcb = Pack(opacity, y, cr, cb);
}

RMuint32 Bit(RMuint32 i, RMuint32 n) { return (i >> n) & 1; }

}  // namespace

// t8 is transparency, so 0 is opaque. One entry may go to several tables at once, each with its
// own id limit: flags 0xC0 with id 5 reach only the 16-entry table.
void _store_clut_entry(RMDVBSubsClutTables* t, RMuint8 entryId, RMuint8 flags, RMuint8 y, RMuint8 cr, RMuint8 cb,
                       RMuint8 t8) {
  RMuint8 opacity = (RMuint8)(255 - t8);
  if (y == 0) cr = cb = opacity = 0;  // fully transparent
  RMuint32 ycrcb = Pack(opacity, cr, y, cb);
  RMuint32 argb = ArgbFromYCrCb(opacity, y, cr, cb);
  if ((flags & kFlag4) && entryId < 4) {
    t->ycrcb4[entryId] = ycrcb;
    t->argb4[entryId] = argb;
  }
  if ((flags & kFlag16) && entryId < 16) {
    t->ycrcb16[entryId] = ycrcb;
    t->argb16[entryId] = argb;
  }
  if (flags & kFlag256) {
    t->ycrcb256[entryId] = ycrcb;
    t->argb256[entryId] = argb;
  }
}

void _init_default_clut(Handle* h) {
  RMDVBSubsClutTables* t = &h->defaults;
  static const RMuint8 k4[4][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}, {127, 127, 127, 255}};
  for (RMuint32 i = 0; i < 4; i++) SetDefault(&t->ycrcb4[i], &t->argb4[i], k4[i][0], k4[i][1], k4[i][2], k4[i][3]);
  for (RMuint32 i = 0; i < 16; i++) {
    RMuint32 level = i < 8 ? 255 : 127;
    RMuint32 opacity = 255;
    if (i == 0) opacity = 0;
    if (i == 8) level = 0;
    SetDefault(&t->ycrcb16[i], &t->argb16[i], level * Bit(i, 0), level * Bit(i, 1), level * Bit(i, 2), opacity);
  }
  // Bits 7 and 3 of the index choose the rule. Where two bits feed a channel, their weights add up
  // to 255 or 127.
  for (RMuint32 i = 0; i < 256; i++) {
    RMuint32 r, g, b, opacity;
    if (!Bit(i, 7) && !Bit(i, 3)) {
      if (i == 0) {
        r = g = b = opacity = 0;
      } else if (i < 8) {
        r = 255 * Bit(i, 0), g = 255 * Bit(i, 1), b = 255 * Bit(i, 2), opacity = 63;
      } else {
        r = g = b = 0, opacity = 255;
      }
    } else if (!Bit(i, 7)) {
      // Index 0x19 has bits 0, 3 and 4 set: red is 85 + 170 = 255, green and blue are 0.
      r = 85 * Bit(i, 0) + 170 * Bit(i, 4), g = 85 * Bit(i, 1) + 170 * Bit(i, 5), b = 85 * Bit(i, 2) + 170 * Bit(i, 6);
      opacity = 127;
    } else if (!Bit(i, 3)) {
      r = 42 * Bit(i, 0) + 85 * Bit(i, 4), g = 42 * Bit(i, 1) + 85 * Bit(i, 5), b = 42 * Bit(i, 2) + 85 * Bit(i, 6);
      opacity = 255;
    } else {
      r = 85 * Bit(i, 0) + 170 * Bit(i, 4), g = 85 * Bit(i, 1) + 170 * Bit(i, 5), b = 85 * Bit(i, 2) + 170 * Bit(i, 6);
      opacity = 255;
    }
    SetDefault(&t->ycrcb256[i], &t->argb256[i], r, g, b, opacity);
  }
}

namespace {

// A known id keeps its stored entries, so a segment changes just those it carries. Without memory
// it fails before s.clut is set.
RMstatus BeginClut(Handle* h, RMuint8 version) {
  ClutScratch& s = h->clutScratch;
  RMDVBSubsClut* c = h->cluts;
  while (c && c->id != s.id) c = c->next;
  if (!c) {
    c = static_cast<RMDVBSubsClut*>(RMMalloc(sizeof(RMDVBSubsClut)));
    if (!c) return _fail(h, "no memory for CLUT %u", s.id);
    RMMemcpy(&c->tables, &h->defaults, sizeof(RMDVBSubsClutTables));
    c->next = h->cluts;
    h->cluts = c;
  }
  c->id = s.id;
  c->version = version;
  s.clut = c;
  return kOk;
}

void StoreEntry(Handle* h) {
  const RMuint8* e = h->clutScratch.entry;
  RMuint8 y, cr, cb, t;
  if (e[1] & 1) {
    y = e[2], cr = e[3], cb = e[4], t = e[5];
  } else {
    // The short form packs 6, 4, 4 and 2 bits into two bytes, left-aligned here: 0x52 0x6A gives y
    // 0x50, cr 0x90, cb 0xA0 and t 0x80.
    y = (RMuint8)(e[2] & 0xFC);
    cr = (RMuint8)(((e[2] & 0x03) << 6) | ((e[3] & 0xC0) >> 2));
    cb = (RMuint8)((e[3] & 0x3C) << 2);
    t = (RMuint8)((e[3] & 0x03) << 6);
  }
  _store_clut_entry(&h->clutScratch.clut->tables, e[0], e[1], y, cr, cb, t);
  h->clutScratch.entryCount = 0;
}

}  // namespace

namespace {

RMstatus ClutByte(Handle* h, RMuint32 offset, RMuint8 b) {
  ClutScratch& s = h->clutScratch;
  if (offset == 0) {
    s.id = b;
    return kOk;
  }
  if (offset == 1) return BeginClut(h, b >> 4);
  s.entry[s.entryCount++] = b;
  // The size is known only once the flags byte is in; until then 4 stands, which a count below 2
  // can't reach.
  RMuint8 need = (s.entryCount >= 2 && (s.entry[1] & 1)) ? 6 : 4;
  if (s.entryCount == need) StoreEntry(h);
  return kOk;
}

}  // namespace

RMstatus _parse_clut_definition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  ClutScratch& s = h->clutScratch;
  RMuint32 offset = h->segment.done;
  for (RMint32 i = *pos; i < size;) {
    // Six bytes must remain because the size isn't known yet; a four-byte entry with five bytes
    // left takes the slower path, with the same result.
    if (offset >= 2 && s.entryCount == 0 && size - i >= 6) {
      // a whole entry in the window: no byte-by-byte assembly
      RMint32 need = (chunk[i + 1] & 1) ? 6 : 4;
      for (RMint32 k = 0; k < need; k++) s.entry[k] = chunk[i + k];
      StoreEntry(h);
      i += need;
      offset += (RMuint32)need;
      continue;
    }
    RMstatus rc = ClutByte(h, offset, chunk[i]);
    if (rc != kOk) {
      *pos = i;
      return rc;
    }
    i++;
    offset++;
  }
  *pos = size - 1;
  return kOk;
}

RMstatus _end_clut_definition_segment(Handle* h) {
  // Fewer than two bytes means the id or version is missing.
  if (h->segment.done < 2) return _fail(h, "length %u cuts the fixed fields", h->segment.length);
  h->clutScratch.entryCount = 0;  // a cut last entry is skipped
  return kOk;
}

}  // namespace dvbsub
