// The decoder record and the internal operations of the subtitle library.
#pragma once

#include "rmdvbsubs.h"
#include "rmhooks.h"
#include "rmvdemux.h"

namespace dvbsub {

constexpr RMstatus kOk = RM_OK;
constexpr RMstatus kError = RM_ERROR;
constexpr RMstatus kNullHandle = RMDVBSUBS_NULL_HANDLE;
constexpr RMstatus kNoMemory = RMDVBSUBS_OUT_OF_MEMORY;

// ---- composition state ---------------------------------------------------

struct RMDVBSubsDisplayDef {
  RMuint8 version;
  RMuint8 windowFlag;
  RMuint16 displayWidth;
  RMuint16 displayHeight;
  RMuint16 horizontalMin, horizontalMax;
  RMuint16 verticalMin, verticalMax;
};

struct RMDVBSubsPageRegion {
  RMuint8 regionId;
  RMuint8 reserved;
  RMuint16 x;
  RMuint16 y;
};

struct RMDVBSubsPage {
  RMuint8 timeOut;
  RMuint8 version;
  RMuint32 state;  // 0 normal case, 1 acquisition point, 2 mode change, 3 reserved
  RMuint8 regionCount;
  RMDVBSubsPageRegion* regions;
};

struct RMDVBSubsObjectRef {
  RMuint16 objectId;
  RMuint32 type;      // 0 bitmap, 1 character, 2 composite string
  RMuint32 provider;
  RMuint16 x;
  RMuint16 y;
  RMuint8 foreground; // types 1 and 2 only, stored only
  RMuint8 background;
};

struct RMDVBSubsRegionDef {
  RMuint8 regionId;
  RMuint8 version;
  RMuint8 fillFlag;
  RMuint16 width;
  RMuint16 height;
  RMuint32 compatibility;
  RMuint32 depth;     // 1, 2 or 3
  RMuint8 clutId;
  RMuint8 background8;
  RMuint8 background4;
  RMuint8 background2;
  RMuint8 objectCount;
  RMDVBSubsObjectRef* objects;
  RMuint8* pixels;    // width x height
  RMuint16* codes;    // last character object
  RMuint32 codeCount;
  RMDVBSubsRegionDef* next;
};

struct RMDVBSubsClutTables {
  RMuint32 ycrcb4[4];
  RMuint32 ycrcb16[16];
  RMuint32 ycrcb256[256];
  RMuint32 argb256[256];
  RMuint32 argb16[16];
  RMuint32 argb4[4];
};

struct RMDVBSubsClut {
  RMuint8 id;
  RMuint8 version;
  RMDVBSubsClutTables tables;
  RMDVBSubsClut* next;
};

// ---- parser state --------------------------------------------------------

// SkipToNextPes: after an error, the rest of the PES is dropped (when the
// stream carries time stamps, which mark each PES start).
enum class Intake : RMuint8 {
  Reset,
  SeekDataIdentifier,
  StreamId,
  SegmentSync,
  SegmentHeader,
  SegmentBody,
  SkipBody,
  SkipToNextPes
};

struct Segment {
  RMuint8 header[5];
  RMuint8 headerCount;
  RMuint8 type;
  RMuint16 pageId;
  RMuint16 length;
  RMuint32 done;      // body bytes consumed
  const void* kind;   // the intake's entry for the type
};

struct PageScratch {
  RMuint8 timeOut;
  RMuint8 version;
  RMuint32 state;
  RMuint32 entries;   // whole entries the segment length holds
};

struct RegionScratch {
  RMuint8 fixed[10];
  RMDVBSubsRegionDef* region;  // committed after the fixed fields
  RMuint8 entry[8];
  RMuint8 entryCount;
};

struct ClutScratch {
  RMuint8 id;
  RMDVBSubsClut* clut;
  RMuint8 entry[6];
  RMuint8 entryCount;
};

struct DisplayScratch {
  RMuint8 fixed[13];
};

enum class ObjectStage : RMuint8 { Header, Top, Bottom, Stuffing, Codes, Done };

struct ObjectScratch {
  RMuint16 objectId;
  RMuint8 version;
  RMuint32 codingMethod;
  RMuint8 nonModifying;
  RMuint16 topLength;
  RMuint16 bottomLength;
  RMuint8 codeTotal;
  RMDVBSubsRegionDef* region;
  RMuint32 entry;     // index in the region's object list
  ObjectStage stage;
  RMuint32 counter;   // bytes of the current field, or code bytes read
};

// Pixel decoder: sub-block type, bit accumulator, write position.
struct PixelDecoder {
  RMuint8 dataType;   // 0: waiting for a data type byte
  RMuint8 mapLeft;    // map table bytes still to skip
  RMuint8 state8;     // 8-bit strings (byte aligned): 0 code, 1 after 0x00, 2 before the run's code,
                      // 3 after 0x00 0xf0 at a full line
  RMuint8 run8;       // run length read in state 2
  RMuint32 bits;      // pending bits of 2- and 4-bit strings, right aligned
  RMuint32 bitCount;
  RMuint32 originX;
  RMuint32 room;      // columns right of the origin inside the region
  RMuint32 line;
  RMuint32 column;
};

}  // namespace dvbsub

// The opaque handle.
struct RMDVBSubsDecoder {
  RMDVBSubsParams params;
  RMuint64 pts;
  dvbsub::RMDVBSubsPage* page;
  dvbsub::RMDVBSubsRegionDef* regions;
  dvbsub::RMDVBSubsClut* cluts;
  dvbsub::RMDVBSubsDisplayDef* dds;
  dvbsub::RMDVBSubsClutTables defaults;
  RMDVBSubsRegion record;
  dvbsub::Intake intake;
  dvbsub::Segment segment;
  dvbsub::PageScratch pageScratch;
  dvbsub::RegionScratch regionScratch;
  dvbsub::ClutScratch clutScratch;
  dvbsub::DisplayScratch displayScratch;
  dvbsub::ObjectScratch object;
  dvbsub::PixelDecoder pixel;
  RMuint8 waitingForAcquisition;
  RMuint8 ptsSeen;      // payload pieces with a time stamp arrived: they mark each PES start
  RMuint8 inCallback;
  RMuint32 flushCount;  // changes when the content is flushed (also from the callback)
  char error[96];       // cause of the last parser error
  RMvdemux demux;
  RMDVBSubsCallback callback;
  void* context;
};

namespace dvbsub {

using Handle = RMDVBSubsDecoder;

// Segment parsers: consume body bytes from *pos up to `size` (never past the
// segment), leave *pos on the last byte consumed; 6 to go on, 9 on error.
RMstatus _parse_page_composition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos);
RMstatus _parse_region_composition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos);
RMstatus _parse_clut_definition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos);
RMstatus _parse_display_definition_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos);
RMstatus _parse_object_data_segments(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos);

// Called when the segment's declared length is used up.
RMstatus _end_page_composition_segment(Handle* h);
RMstatus _end_region_composition_segment(Handle* h);
RMstatus _end_clut_definition_segment(Handle* h);
RMstatus _end_display_definition_segment(Handle* h);
RMstatus _end_object_data_segment(Handle* h);

// First states of the parsers (at each segment start and at Reset).
void _reset_parsers(Handle* h);

// Pixel data from *pos up to `size` (the caller ends it at the field's end);
// leaves *pos on the last byte consumed and adds the bytes to *counter.
RMstatus _decode_object_pxdata(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos, RMuint32* counter);
// Starts a field of the current object at `line` (origin from its entry).
void _start_pxdata_field(Handle* h, RMuint32 originX, RMuint32 line);
void _reset_pxdata(Handle* h);
// At a field's end: a pending 0x00 0xf0 after a full line ends the line.
RMstatus _end_pxdata_field(Handle* h);
// True when the decoder waits for a data type byte (not inside a string or map table).
bool _pxdata_idle(const Handle* h);

RMstatus _init_DDS(Handle* h);
void _init_default_clut(Handle* h);
void _destroy_all(Handle* h);

// CLUT entry storage (unit tested directly).
void _store_clut_entry(RMDVBSubsClutTables* t, RMuint8 entryId, RMuint8 flags, RMuint8 y, RMuint8 cr, RMuint8 cb,
                       RMuint8 t8);

// Region lookup shared by the object parser and the report.
RMDVBSubsRegionDef* _find_region(Handle* h, RMuint8 regionId);
RMDVBSubsRegionDef* _find_object_region(Handle* h, RMuint16 objectId, RMuint32* entry);

// A segment parser made of a per-byte step (handle, offset in the body,
// byte): runs it over the window and leaves *pos on the last byte.
template <RMstatus (*Step)(Handle*, RMuint32, RMuint8)>
RMstatus EachByte(Handle* h, const RMuint8* chunk, RMint32 size, RMint32* pos) {
  RMuint32 offset = h->segment.done;
  for (RMint32 i = *pos; i < size; i++, offset++) {
    RMstatus rc = Step(h, offset, chunk[i]);
    if (rc != kOk) {
      *pos = i;
      return rc;
    }
  }
  *pos = size - 1;
  return kOk;
}

// Records the cause of an error for the intake's message; answers 9.
RMstatus _fail(Handle* h, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace dvbsub
