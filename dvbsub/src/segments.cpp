// Display definition, page composition and region composition segments,
// and the release of the composition state.
#include "dvbsub_internal.h"

namespace dvbsub {

namespace {

// High byte first: 0x02, 0xD0 gives 0x02D0 = 720.
RMuint16 Be16(const RMuint8* p) { return (RMuint16)((p[0] << 8) | p[1]); }

// Does not unlink the region from h->regions: the caller reads r->next before the call and drops
// the list head afterwards.
void FreeRegion(RMDVBSubsRegionDef* r) {
  RMFree(r->pixels);
  RMFree(r->codes);
  RMFree(r->objects);
  RMFree(r);
}

// Depth 1, 2 or 3 picks the 2-, 4- or 8-bit background code, while pixels holds one byte per pixel
// at each depth. Size, depth and background fields must be set before the call, since the code and
// the byte count come from them.
void FillRegion(RMDVBSubsRegionDef* r) {
  RMuint8 code = r->depth == 1 ? r->background2 : r->depth == 2 ? r->background4 : r->background8;
  RMMemset(r->pixels, code, (size_t)r->width * r->height);
}

}  // namespace

// Clears what a half-read segment leaves behind. The page, the region and CLUT lists and the
// display definition are not touched.
void _reset_parsers(Handle* h) {
  RMMemset(&h->pageScratch, 0, sizeof(h->pageScratch));
  RMMemset(&h->regionScratch, 0, sizeof(h->regionScratch));
  RMMemset(&h->clutScratch, 0, sizeof(h->clutScratch));
  RMMemset(&h->displayScratch, 0, sizeof(h->displayScratch));
  RMMemset(&h->object, 0, sizeof(h->object));
  _reset_pxdata(h);
}

// An id occurs at most once in the list, because CommitRegion adds a node only when this search
// finds none.
RMDVBSubsRegionDef* _find_region(Handle* h, RMuint8 regionId) {
  for (RMDVBSubsRegionDef* r = h->regions; r; r = r->next)
    if (r->regionId == regionId) return r;
  return nullptr;
}

// ---- display definition --------------------------------------------------

RMstatus _init_DDS(Handle* h) {
  if (!h) return kNullHandle;
  h->dds = static_cast<RMDVBSubsDisplayDef*>(RMMalloc(sizeof(RMDVBSubsDisplayDef)));
  if (!h->dds) return kNoMemory;
  RMMemset(h->dds, 0, sizeof(RMDVBSubsDisplayDef));
  // 720x576 holds until a display definition is committed. CommitRegion checks region sizes
  // against this record, so it must exist before a region is parsed.
  h->dds->displayWidth = 720;
  h->dds->displayHeight = 576;
  h->dds->horizontalMax = 720;
  h->dds->verticalMax = 576;
  return kOk;
}

namespace {

// The fixed part is complete: check it and overwrite the record.
RMstatus CommitDisplayDefinition(Handle* h) {
  const RMuint8* f = h->displayScratch.fixed;
  RMuint16 widthField = Be16(f + 1);
  RMuint16 heightField = Be16(f + 3);
  // Both fields hold the size minus one: 719 means 720. 0xFFFF would become 65536, which wraps to
  // 0 in 16 bits. The check stands before the first write, so a refused segment leaves the old
  // record whole.
  if (widthField == 0xFFFF || heightField == 0xFFFF)
    return _fail(h, "display %ux%u is too large", widthField + 1u, heightField + 1u);
  RMDVBSubsDisplayDef* d = h->dds;
  d->version = f[0] >> 4;
  d->windowFlag = (f[0] >> 3) & 1;
  d->displayWidth = (RMuint16)(widthField + 1);
  d->displayHeight = (RMuint16)(heightField + 1);
  if (d->windowFlag) {
    d->horizontalMin = Be16(f + 5);
    d->horizontalMax = Be16(f + 7);
    d->verticalMin = Be16(f + 9);
    d->verticalMax = Be16(f + 11);
  } else {
    d->horizontalMin = 0;
    d->horizontalMax = d->displayWidth;
    d->verticalMin = 0;
    d->verticalMax = d->displayHeight;
  }
  return kOk;
}

// Bit 3 of the first byte is the window flag: 0x08 gives 13 bytes, with four 16-bit window limits
// after the sizes, and 0x10 gives 5. The answer has meaning only once fixed[0] holds this
// segment's first byte.
RMuint32 DisplayFixedLength(const Handle* h) { return (h->displayScratch.fixed[0] & 0x08) ? 13 : 5; }

}  // namespace

namespace {

RMstatus DisplayByte(Handle* h, RMuint32 offset, RMuint8 b) {
  // Offset 0 is let through untested because the length depends on the byte about to be stored.
  // The commit test below runs after the store, so it sees the new flag.
  if (offset < 13 && (offset == 0 || offset < DisplayFixedLength(h))) {
    h->displayScratch.fixed[offset] = b;
    if (offset + 1 == DisplayFixedLength(h)) return CommitDisplayDefinition(h);
  }
  return kOk;  // bytes after the fixed part are skipped
}

}  // namespace

RMstatus _parse_display_definition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  return EachByte<DisplayByte>(h, chunk, size, pos);
}

RMstatus _end_display_definition_segment(Handle* h) {
  // A segment cut here never reached CommitDisplayDefinition: with the window flag set, 8 bytes
  // fail and the earlier display size stays in force.
  if (h->segment.done == 0 || h->segment.done < DisplayFixedLength(h))
    return _fail(h, "length %u cuts the fixed fields", h->segment.length);
  return kOk;
}

// ---- page composition ----------------------------------------------------

namespace {

// Runs at the second byte of the segment, when time-out, version and state are known, and makes
// the entry array that PageByte fills. State 0 replaces only the page record and keeps the
// regions; the other states first drop the whole composition.
RMstatus BeginPage(Handle* h) {
  PageScratch& p = h->pageScratch;
  // Two fixed bytes, then six per entry: length 14 gives 2 entries, and so does 15. Too large a
  // count is refused before anything is released, as regionCount is stored in 8 bits.
  RMuint32 entries = (h->segment.length - 2u) / 6u;
  if (entries > 255) return _fail(h, "%u region entries, at most 255", (unsigned)entries);
  if (p.state != 0) {
    // This frees h->page too, so the block below makes a new one. The header values survive
    // because they sit in pageScratch.
    _destroy_all(h);
    h->waitingForAcquisition = 0;
  } else if (h->waitingForAcquisition) {
    return _fail(h, "normal case while waiting for an acquisition point");
  }
  if (!h->page) {
    h->page = static_cast<RMDVBSubsPage*>(RMMalloc(sizeof(RMDVBSubsPage)));
    if (!h->page) return _fail(h, "no memory for the page");
    RMMemset(h->page, 0, sizeof(RMDVBSubsPage));
  }
  RMDVBSubsPage* page = h->page;
  page->timeOut = p.timeOut;
  page->version = p.version;
  page->state = p.state;
  RMFree(page->regions);
  page->regions = nullptr;
  page->regionCount = 0;
  p.entries = entries;
  if (entries == 0) return kOk;
  size_t bytes = sizeof(RMDVBSubsPageRegion) * entries;
  page->regions = static_cast<RMDVBSubsPageRegion*>(RMMalloc(bytes));
  if (!page->regions) return _fail(h, "no memory for %u region entries", (unsigned)entries);
  RMMemset(page->regions, 0, bytes);
  page->regionCount = (RMuint8)entries;
  return kOk;
}

}  // namespace

namespace {

RMstatus PageByte(Handle* h, RMuint32 offset, RMuint8 b) {
  PageScratch& p = h->pageScratch;
  if (offset == 0) {
    p.timeOut = b;
    return kOk;
  }
  if (offset == 1) {
    // 0x24 gives version 2 and state 1.
    p.version = b >> 4;
    p.state = (b >> 2) & 3;
    return BeginPage(h);
  }
  RMuint32 index = (offset - 2) / 6;
  if (index >= p.entries || !h->page || !h->page->regions) return kOk;  // bytes after the last whole entry
  RMDVBSubsPageRegion& e = h->page->regions[index];
  // Offset 2 is byte 0 of entry 0, offset 8 is byte 0 of entry 1. Coordinates come high byte
  // first: 0x01 then 0x2C gives 0x0100, then 0x012C = 300.
  switch ((offset - 2) % 6) {
    case 0: e.regionId = b; break;
    case 1: e.reserved = b; break;
    case 2: e.x = (RMuint16)(b << 8); break;
    case 3: e.x = (RMuint16)(e.x | b); break;
    case 4: e.y = (RMuint16)(b << 8); break;
    case 5: e.y = (RMuint16)(e.y | b); break;
  }
  return kOk;
}

}  // namespace

RMstatus _parse_page_composition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  return EachByte<PageByte>(h, chunk, size, pos);
}

RMstatus _end_page_composition_segment(Handle* h) {
  // Below two bytes BeginPage has not run, so the previous page is still in place.
  if (h->segment.done < 2) return _fail(h, "length %u cuts the fixed fields", h->segment.length);
  return kOk;
}

// ---- region composition --------------------------------------------------

namespace {

// The ten fixed bytes are read: check them, then update or create the
// region. Nothing changes on failure.
RMstatus CommitRegion(Handle* h) {
  const RMuint8* f = h->regionScratch.fixed;
  RMuint8 id = f[0];
  RMuint16 width = Be16(f + 2);
  RMuint16 height = Be16(f + 4);
  RMuint32 depth = (f[6] >> 2) & 7;
  if (depth < 1 || depth > 3) return _fail(h, "region %u has reserved depth %u", id, (unsigned)depth);
  const RMDVBSubsDisplayDef* d = h->dds;
  if (width < 1 || height < 1 || width > d->displayWidth || height > d->displayHeight)
    return _fail(h, "region %u is %ux%u, display %ux%u", id, width, height, d->displayWidth, d->displayHeight);

  RMDVBSubsRegionDef* r = _find_region(h, id);
  bool resized = !r || r->width != width || r->height != height;
  RMuint8* buffer = nullptr;
  // Both allocations come before the first write to an existing region. A new region counts as
  // resized, so it gets its pixel buffer here too.
  if (resized) {
    size_t bytes = (size_t)width * height;
    buffer = static_cast<RMuint8*>(RMMalloc(bytes));  // filled below: the fill flag is forced
    if (!buffer) return _fail(h, "no memory for region %u (%ux%u)", id, width, height);
  }
  if (!r) {
    r = static_cast<RMDVBSubsRegionDef*>(RMMalloc(sizeof(RMDVBSubsRegionDef)));
    if (!r) {
      RMFree(buffer);
      return _fail(h, "no memory for region %u", id);
    }
    RMMemset(r, 0, sizeof(RMDVBSubsRegionDef));
    r->regionId = id;
    r->next = h->regions;
    h->regions = r;
  }
  // Compared before r->depth is overwritten. A new region has depth 0 from the memset, so it
  // counts as changed.
  bool depthChanged = r->depth != depth;
  r->version = f[1] >> 4;
  r->fillFlag = (f[1] >> 3) & 1;
  if (resized) {
    RMFree(r->pixels);
    r->pixels = buffer;
    r->width = width;
    r->height = height;
    r->fillFlag = 1;
  }
  if (depthChanged) r->fillFlag = 1;  // codes of the old depth would index past the new table
  r->compatibility = f[6] >> 5;
  r->depth = depth;
  r->clutId = f[7];
  r->background8 = f[8];
  // 0xF8 gives background4 = 15 and background2 = 2.
  r->background4 = f[9] >> 4;
  r->background2 = (f[9] >> 2) & 3;
  // The object list is rebuilt from each composition, even when the pixels are kept; AppendObject
  // grows it again from empty.
  RMFree(r->objects);
  r->objects = nullptr;
  r->objectCount = 0;
  if (r->fillFlag) FillRegion(r);
  h->regionScratch.region = r;
  return kOk;
}

RMstatus AppendObject(Handle* h) {
  RegionScratch& s = h->regionScratch;
  RMDVBSubsRegionDef* r = s.region;
  if (r->objectCount == 255) return _fail(h, "region %u lists more than 255 objects", r->regionId);
  size_t bytes = sizeof(RMDVBSubsObjectRef) * (r->objectCount + 1u);
  // The result is held apart from r->objects, so the region does not lose its list when growing
  // fails.
  RMDVBSubsObjectRef* grown = static_cast<RMDVBSubsObjectRef*>(RMRealloc(r->objects, bytes));
  if (!grown) return _fail(h, "no memory for the objects of region %u", r->regionId);
  r->objects = grown;
  RMDVBSubsObjectRef& o = r->objects[r->objectCount++];
  const RMuint8* e = s.entry;
  o.objectId = Be16(e);
  o.type = e[2] >> 6;
  o.provider = (e[2] >> 4) & 3;
  // Positions have 12 bits, the upper four sharing a byte with type and provider: 0x41, 0x2C gives
  // type 1, provider 0 and x = 0x12C = 300.
  o.x = (RMuint16)(((e[2] & 0x0F) << 8) | e[3]);
  o.y = (RMuint16)(((e[4] & 0x0F) << 8) | e[5]);
  o.foreground = s.entryCount == 8 ? e[6] : 0;
  o.background = s.entryCount == 8 ? e[7] : 0;
  s.entryCount = 0;
  return kOk;
}

}  // namespace

namespace {

RMstatus RegionByte(Handle* h, RMuint32 offset, RMuint8 b) {
  RegionScratch& s = h->regionScratch;
  if (offset < 10) {
    s.fixed[offset] = b;
    return offset == 9 ? CommitRegion(h) : kOk;
  }
  s.entry[s.entryCount++] = b;
  if (s.entryCount == 6) {
    // An entry has six bytes, or eight for types 1 and 2, which add foreground and background
    // codes. The type sits in byte 2, so the length can be decided once six bytes are in.
    // AppendObject sets entryCount back to 0 for the next entry.
    RMuint32 type = s.entry[2] >> 6;
    if (type != 1 && type != 2) return AppendObject(h);
  } else if (s.entryCount == 8) {
    return AppendObject(h);
  }
  return kOk;
}

}  // namespace

RMstatus _parse_region_composition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  return EachByte<RegionByte>(h, chunk, size, pos);
}

RMstatus _end_region_composition_segment(Handle* h) {
  if (h->segment.done < 10) return _fail(h, "length %u cuts the fixed fields", h->segment.length);
  h->regionScratch.entryCount = 0;  // a cut last entry is skipped
  return kOk;
}

// ---- release -------------------------------------------------------------

void _destroy_all(Handle* h) {
  // The link is read before the node is freed. The display definition in h->dds is not released
  // here.
  for (RMDVBSubsClut* c = h->cluts; c;) {
    RMDVBSubsClut* next = c->next;
    RMFree(c);
    c = next;
  }
  for (RMDVBSubsRegionDef* r = h->regions; r;) {
    RMDVBSubsRegionDef* next = r->next;
    FreeRegion(r);
    r = next;
  }
  if (h->page) {
    RMFree(h->page->regions);
    RMFree(h->page);
  }
  // BeginPage goes on using the handle after this call and tests h->page for null, so the heads
  // must not keep freed addresses.
  h->cluts = nullptr;
  h->regions = nullptr;
  h->page = nullptr;
}

}  // namespace dvbsub
