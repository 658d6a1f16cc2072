// Object data segments: the object's fields, its pixel data handed to the
// pixel decoder or its character codes, and the report of the object.
#include "dvbsub_internal.h"

namespace dvbsub {

// Takes the first region in list order that lists the object, so an object referenced by two
// regions resolves to the earlier one. *entry is written only on a match and indexes that region's
// objects array, where the object's x and y are kept.
RMDVBSubsRegionDef* _find_object_region(Handle* h, RMuint16 objectId, RMuint32* entry) {
  for (RMDVBSubsRegionDef* r = h->regions; r; r = r->next) {
    for (RMuint32 i = 0; i < r->objectCount; i++) {
      if (r->objects[i].objectId == objectId) {
        *entry = i;
        return r;
      }
    }
  }
  return nullptr;
}

namespace {

// Starts the field of `stage` (top or bottom), skipping empty ones. After
// the fields a stuffing byte may follow; the segment length tells.
void StartField(Handle* h, ObjectStage stage) {
  ObjectScratch& o = h->object;
  const RMDVBSubsObjectRef& ref = o.region->objects[o.entry];
  // The two tests cascade: with both lengths zero, Top falls through Bottom to Stuffing, so no
  // data stage is ever entered with nothing left to read.
  if (stage == ObjectStage::Top && o.topLength == 0) stage = ObjectStage::Bottom;
  if (stage == ObjectStage::Bottom && o.bottomLength == 0) stage = ObjectStage::Stuffing;
  o.stage = stage;
  o.counter = 0;
  _start_pxdata_field(h, ref.x, ref.y + (stage == ObjectStage::Bottom ? 1u : 0u));
}

RMstatus EndField(Handle* h) {
  ObjectScratch& o = h->object;
  // This has to run before the idle test: an 8-bit string whose final bytes were 0x00 0xF0 is
  // still open, waiting for a byte the field no longer has, and is closed here.
  RMstatus rc = _end_pxdata_field(h);
  if (rc != kOk) return rc;
  if (!_pxdata_idle(h))
    return _fail(h, "object %u: %s field ends inside a code string or map table", o.objectId,
                 o.stage == ObjectStage::Top ? "top" : "bottom");
  StartField(h, o.stage == ObjectStage::Top ? ObjectStage::Bottom : ObjectStage::Stuffing);
  return kOk;
}

// Takes one header byte by its offset in the segment. Values build up in the object scratch, so
// the header may be split between chunks at any byte. Offsets 0 to 2 are common to both coding
// methods; from 3 on the layout depends on the method.
RMstatus Fixed(Handle* h, RMuint32 offset, RMuint8 b) {
  ObjectScratch& o = h->object;
  const RMuint32 length = h->segment.length;
  switch (offset) {
    case 0:
      o.objectId = (RMuint16)(b << 8);
      return kOk;
    case 1:
      o.objectId = (RMuint16)(o.objectId | b);
      // The region is resolved as soon as the id is whole, because the code storage, the field
      // start and the pixel decoder all reach it through o.region.
      o.region = _find_object_region(h, o.objectId, &o.entry);
      if (!o.region) return _fail(h, "object %u is in no region", o.objectId);
      return kOk;
    case 2:
      // For example 0x16 (0001 0110) gives version 1, coding method 1 and nonModifying 1.
      o.version = b >> 4;
      o.codingMethod = (b >> 2) & 3;
      o.nonModifying = (b >> 1) & 1;
      if (o.codingMethod > 1) return _fail(h, "object %u has coding method %u", o.objectId, (unsigned)o.codingMethod);
      return kOk;
    default:
      break;
  }
  if (o.codingMethod == 1) {  // offset 3: number of codes
    o.codeTotal = b;
    // Four header bytes plus two per code: 3 codes need a length of exactly 10. No stuffing byte
    // is accepted here, unlike with pixel fields.
    if (length != 4u + 2u * b) return _fail(h, "object %u: length %u for %u codes", o.objectId, length, b);
    RMDVBSubsRegionDef* r = o.region;
    // Codes from an earlier object in this region are dropped first. Pointer and count are cleared
    // together, so a failed allocation leaves the region with no codes rather than a stale
    // pointer.
    RMFree(r->codes);
    r->codes = nullptr;
    r->codeCount = 0;
    if (b) {
      size_t bytes = sizeof(RMuint16) * b;
      r->codes = static_cast<RMuint16*>(RMMalloc(bytes));
      if (!r->codes) return _fail(h, "object %u: no memory for %u codes", o.objectId, b);
      RMMemset(r->codes, 0, bytes);
      r->codeCount = b;
      o.stage = ObjectStage::Codes;
    } else {
      o.stage = ObjectStage::Done;
    }
    o.counter = 0;
    return kOk;
  }
  switch (offset) {
    case 3: o.topLength = (RMuint16)(b << 8); return kOk;
    case 4: o.topLength = (RMuint16)(o.topLength | b); return kOk;
    case 5: o.bottomLength = (RMuint16)(b << 8); return kOk;
    default: break;
  }
  o.bottomLength = (RMuint16)(o.bottomLength | b);
  RMuint32 fields = 7u + o.topLength + o.bottomLength;
  // Seven header bytes plus both fields, and optionally one stuffing byte: fields of 20 and 14
  // bytes allow a length of 41 or 42.
  if (length != fields && length != fields + 1)
    return _fail(h, "object %u: length %u, fields %u+%u", o.objectId, length, o.topLength, o.bottomLength);
  StartField(h, ObjectStage::Top);
  return kOk;
}

// Field data from *pos: bytes go to the pixel decoder until the field's
// length is reached.
RMstatus FieldData(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  ObjectScratch& o = h->object;
  RMuint32 left = (o.stage == ObjectStage::Top ? o.topLength : o.bottomLength) - o.counter;
  // The window is cut at the field's end so the decoder can't read into the next field. With *pos
  // = 10, size = 100 and 30 bytes left, end is 40.
  RMint32 end = (RMuint32)(size - *pos) > left ? *pos + (RMint32)left : size;
  RMstatus rc = _decode_object_pxdata(h, chunk, end, pos, &o.counter);
  if (rc != kOk) return rc;
  // The decoder has advanced o.counter by the bytes it used, so a field split between chunks
  // resumes at the right count and is closed exactly once.
  return o.counter == (o.stage == ObjectStage::Top ? o.topLength : o.bottomLength) ? EndField(h) : kOk;
}

}  // namespace

RMstatus _parse_object_data_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  ObjectScratch& o = h->object;
  // The intake adds to segment.done only after this call returns, so offset is counted locally
  // while the loop runs.
  RMuint32 offset = h->segment.done;
  for (RMint32 i = *pos; i < size;) {
    // On return from a stage, at is the last byte it used, not the one after. One-byte stages
    // leave it at i; FieldData may move it far ahead.
    RMint32 at = i;
    RMstatus rc = kOk;
    switch (o.stage) {
      case ObjectStage::Header:
        rc = Fixed(h, offset, chunk[i]);
        break;
      case ObjectStage::Top:
      case ObjectStage::Bottom:
        rc = FieldData(h, chunk, size, &at);
        break;
      case ObjectStage::Stuffing:
        o.stage = ObjectStage::Done;  // the word-alignment byte
        break;
      case ObjectStage::Codes: {
        RMuint16* codes = o.region->codes;
        // Codes arrive high byte first: n = 4 sets the high half of codes[2], n = 5 adds its low
        // half.
        RMuint32 n = o.counter++;
        if (n & 1)
          codes[n / 2] = (RMuint16)(codes[n / 2] | chunk[i]);
        else
          codes[n / 2] = (RMuint16)(chunk[i] << 8);
        if (o.counter == 2u * o.codeTotal) o.stage = ObjectStage::Done;
        break;
      }
      case ObjectStage::Done:
        rc = _fail(h, "object %u: byte past its fields", o.objectId);
        break;
    }
    if (rc != kOk) {
      *pos = at;
      return rc;
    }
    offset += (RMuint32)(at - i + 1);
    i = at + 1;
  }
  *pos = size - 1;
  return kOk;
}

// ---- report --------------------------------------------------------------

namespace {

// Falls back to the default tables when no CLUT has the region's id. The result points into the
// handle's own data, so it must be copied before being given away.
const RMuint32* ClutTable(const Handle* h, const RMDVBSubsRegionDef* r, RMuint32* entries) {
  const RMDVBSubsClutTables* t = &h->defaults;
  for (const RMDVBSubsClut* c = h->cluts; c; c = c->next) {
    if (c->id == r->clutId) {
      t = &c->tables;
      break;
    }
  }
  bool argb = h->params.colourForm == RMDVBSUBS_COLOUR_ARGB;
  switch (r->depth) {
    case 1: *entries = 4; return argb ? t->argb4 : t->ycrcb4;
    case 2: *entries = 16; return argb ? t->argb16 : t->ycrcb16;
    default: *entries = 256; return argb ? t->argb256 : t->ycrcb256;
  }
}

void* Copy(const void* from, size_t bytes) {
  void* to = RMMalloc(bytes);
  if (to) RMMemcpy(to, from, bytes);
  return to;
}

// Fills the record; false when the object has no place on the page.
bool FillRecord(Handle* h, const RMDVBSubsRegionDef* r) {
  const RMDVBSubsPage* page = h->page;
  const RMDVBSubsPageRegion* place = nullptr;
  if (page) {
    // A null regions array counts as an empty page, whatever regionCount says.
    for (RMuint32 i = 0; i < page->regionCount && page->regions; i++) {
      if (page->regions[i].regionId == r->regionId) {
        place = &page->regions[i];
        break;
      }
    }
  }
  if (!place) return false;
  RMDVBSubsRegion& rec = h->record;
  RMMemset(&rec, 0, sizeof(rec));
  rec.normalCase = page->state == 0 ? 1 : 0;
  rec.displayHeight = h->dds->displayHeight;
  rec.displayWidth = h->dds->displayWidth;
  rec.codingMethod = h->object.codingMethod;
  // Time stamps tick at 90 kHz and timeOut is in seconds: pts 8100000 with a timeOut of 5 gives
  // 90000 to 95000 ms.
  RMuint64 startMs = h->pts / 90;
  RMuint64 endMs = startMs + (RMuint64)page->timeOut * 1000;
  RMuint8 bpp = (RMuint8)(r->depth == 1 ? 2 : r->depth == 2 ? 4 : 8);
  if (rec.codingMethod == 0) {
    RMDVBSubsPixelForm& p = rec.form.pixel;
    p.regionId = r->regionId;
    p.startMs = (RMuint32)startMs;
    p.endMs = (RMuint32)startMs + (RMuint32)page->timeOut * 1000u;
    p.height = r->height;
    p.width = r->width;
    p.x = place->x;
    p.y = place->y;
    p.bitsPerPixel = bpp;
  } else {
    RMDVBSubsCharacterForm& c = rec.form.character;
    c.regionId = r->regionId;
    c.startMs = startMs;
    c.endMs = endMs;
    c.codeCount = r->codeCount;
    c.height = r->height;
    c.width = r->width;
    c.x = place->x;
    c.y = place->y;
    c.bitsPerPixel = bpp;
  }
  return true;
}

// Allocates the copies the callback will own.
RMstatus AttachCopies(Handle* h, const RMDVBSubsRegionDef* r) {
  RMDVBSubsRegion& rec = h->record;
  RMuint32 entries = 0;
  const RMuint32* table = ClutTable(h, r, &entries);
  void* data = nullptr;
  if (rec.codingMethod == 0) {
    // Pixels take one byte each at every depth, so the size doesn't depend on bitsPerPixel.
    data = Copy(r->pixels, (size_t)r->width * r->height);
    if (!data) return _fail(h, "region %u: no memory for the pixel copy", r->regionId);
  } else if (r->codeCount) {
    data = Copy(r->codes, sizeof(RMuint16) * r->codeCount);
    if (!data) return _fail(h, "region %u: no memory for the code copy", r->regionId);
  }
  RMuint32* clut = static_cast<RMuint32*>(Copy(table, sizeof(RMuint32) * entries));
  if (!clut) {
    // Nothing is stored in the record until both copies exist, so data has no other owner at this
    // point and must be released here.
    RMFree(data);
    return _fail(h, "region %u: no memory for the CLUT copy", r->regionId);
  }
  if (rec.codingMethod == 0) {
    rec.form.pixel.pixels = static_cast<RMuint8*>(data);
    rec.form.pixel.clut = clut;
  } else {
    rec.form.character.codes = static_cast<RMuint16*>(data);
    rec.form.character.clut = clut;
  }
  return kOk;
}

}  // namespace

RMstatus _end_object_data_segment(Handle* h) {
  ObjectScratch& o = h->object;
  // Still waiting for stuffing means the optional byte was left out, which is a complete object.
  // Any other unfinished stage, such as Header after a length of 2, is an error.
  if (o.stage == ObjectStage::Stuffing) o.stage = ObjectStage::Done;
  if (o.stage != ObjectStage::Done)
    return _fail(h, "length %u cuts object %u", h->segment.length, o.objectId);
  RMuint32 entry = 0;
  RMDVBSubsRegionDef* r = _find_object_region(h, o.objectId, &entry);
  if (!r) return _fail(h, "object %u is in no region", o.objectId);
  if (!FillRecord(h, r)) return kOk;  // not on the page: drawn, not reported
  RMuint16 pageId = h->segment.pageId;
  // Tested before anything is allocated, as without a callback nobody would take over the copies.
  if (!h->callback || (pageId != h->params.pageIdA && pageId != h->params.pageIdB)) return kOk;
  RMstatus rc = AttachCopies(h, r);
  if (rc != kOk) return rc;
  RMDVBSubsRegion rec = h->record;
  RMMemset(&h->record, 0, sizeof(h->record));  // the callback owns the copies now
  // While set, new data and RMDVBSubsClose are refused. RMDVBSubsFlushAll is still accepted and
  // destroys decoder state, so after the callback only h itself is touched, not r or the page.
  h->inCallback = 1;
  h->callback(rec, h->context);
  h->inCallback = 0;
  return kOk;
}

}  // namespace dvbsub
