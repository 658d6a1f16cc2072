/* DVB subtitle decoder (ETSI EN 300 743).
 *
 * A host opens a handle, registers a callback and pushes a subtitle stream
 * in; the library demultiplexes it with the host's demultiplexer, parses the
 * subtitling segments and reports every decoded object as one
 * RMDVBSubsRegion record. The host supplies the memory hooks (RMMalloc,
 * RMRealloc, RMFree, RMMemset, RMMemcpy) and the demultiplexer functions
 * (RMCreateVdemux ... RMDeleteVdemux). */
#ifndef RMDVBSUBS_H
#define RMDVBSUBS_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status values of this library beyond those of rmdef.h. */
#define RMDVBSUBS_NULL_HANDLE 38
#define RMDVBSUBS_OUT_OF_MEMORY 40

/* colourForm: colour tables in ARGB form; any other value gives YCrCb. */
#define RMDVBSUBS_COLOUR_ARGB 1

typedef struct {
  RMuint32 demuxType; /* demultiplexer type, must not be 0 */
  RMuint16 pageIdA;   /* objects of these two page ids are reported */
  RMuint16 pageIdB;
  RMuint32 colourForm;
} RMDVBSubsParams;

typedef struct RMDVBSubsDecoder* RMDVBSubsHandle;

/* codingMethod 0. */
typedef struct {
  RMuint8 regionId;
  RMuint32 startMs;   /* PTS / 90 */
  RMuint32 endMs;     /* startMs + page time-out x 1000 */
  RMuint8* pixels;    /* width x height pixel codes, row after row */
  RMuint16 height;
  RMuint16 width;
  RMuint16 x;         /* region address on the page */
  RMuint16 y;
  RMuint8 bitsPerPixel; /* 2, 4 or 8 */
  RMuint32* clut;     /* 1 << bitsPerPixel entries */
} RMDVBSubsPixelForm;

/* codingMethod 1: the object's character codes. */
typedef struct {
  RMuint8 regionId;
  RMuint64 startMs;
  RMuint64 endMs;
  RMuint16* codes;    /* null when codeCount is 0 */
  RMuint32 codeCount;
  RMuint16 height;
  RMuint16 width;
  RMuint16 x;
  RMuint16 y;
  RMuint8 bitsPerPixel;
  RMuint32* clut;
} RMDVBSubsCharacterForm;

/* One decoded object. `pixels`/`codes` and `clut` were allocated with
 * RMMalloc for this record and belong to the callback. */
typedef struct {
  RMuint8 normalCase;     /* page state 0 */
  RMuint16 displayHeight;
  RMuint16 displayWidth;
  RMuint32 codingMethod;  /* 0 pixel form, 1 character form */
  union {
    RMDVBSubsPixelForm pixel;
    RMDVBSubsCharacterForm character;
  } form;
} RMDVBSubsRegion;

/* The result is ignored. */
typedef RMstatus (*RMDVBSubsCallback)(RMDVBSubsRegion region, void* context);

/* 6; 9 for a null pointer or demuxType 0; 40 out of memory; the
 * demultiplexer's status when it cannot be created. `*handle` is set on
 * success only and is null after any failure. */
RMstatus RMDVBSubsOpen(const RMDVBSubsParams* params, RMDVBSubsHandle* handle);
/* 6; 38 for a null handle. A null function turns reporting off. */
RMstatus RMDVBSubsRegisterCallback(RMDVBSubsHandle handle, RMDVBSubsCallback callback, void* context);
/* 6 once the buffer went to the demultiplexer; 9 for a null handle or
 * buffer, a handle without demultiplexer, or a call from the callback. */
RMstatus RMDVBSubsSendData(RMDVBSubsHandle handle, RMuint8* buffer, RMuint32 size, RMuint32 word);
/* Drops page, regions and colour tables and restarts the segment intake;
 * the display definition and the acquisition state stay. 38 for null. */
RMstatus RMDVBSubsFlushAll(RMDVBSubsHandle handle);
/* 6; 38 for a null handle; 9 from inside the callback. */
RMstatus RMDVBSubsClose(RMDVBSubsHandle handle);

/* The demultiplexer's payload callback (context: the handle). */
void parser_spu_rmvdemux_callback(const RMuint8* chunk, RMuint32 size, RMuint64 pts, RMuint32 ptsValid,
                                  RMuint32 dataKind, RMuint32 streamId, RMuint32 pid, void* context);

#ifdef __cplusplus
}

#include <cstddef>

#if defined(__x86_64__)
static_assert(offsetof(RMDVBSubsRegion, form) == 16, "RMDVBSubsRegion layout");
static_assert(offsetof(RMDVBSubsPixelForm, pixels) == 16 && offsetof(RMDVBSubsPixelForm, clut) == 40,
              "RMDVBSubsPixelForm layout");
static_assert(offsetof(RMDVBSubsCharacterForm, codes) == 24 &&
                  offsetof(RMDVBSubsCharacterForm, codeCount) == 32 &&
                  offsetof(RMDVBSubsCharacterForm, clut) == 48,
              "RMDVBSubsCharacterForm layout");
static_assert(sizeof(RMDVBSubsRegion) == 72, "RMDVBSubsRegion size");
#elif defined(__mips__) && defined(_MIPS_SIM) && defined(_ABIO32) && _MIPS_SIM == _ABIO32
static_assert(offsetof(RMDVBSubsRegion, form) == 16, "RMDVBSubsRegion layout");
static_assert(offsetof(RMDVBSubsPixelForm, pixels) == 12 && offsetof(RMDVBSubsPixelForm, clut) == 28,
              "RMDVBSubsPixelForm layout");
static_assert(offsetof(RMDVBSubsCharacterForm, codes) == 24 &&
                  offsetof(RMDVBSubsCharacterForm, codeCount) == 28 &&
                  offsetof(RMDVBSubsCharacterForm, clut) == 44,
              "RMDVBSubsCharacterForm layout");
static_assert(sizeof(RMDVBSubsRegion) == 64, "RMDVBSubsRegion size");
#endif
#endif

#endif
