/* Core bitmaps: picture files decoded for the chip's picture buffers.
 * A picture opens into a bitmap record, fills an OSD profile with its size,
 * and is copied as 32-bit ARGB words into a mapped buffer. Pictures over
 * 4096 pixels a side are refused. SIM_FAIL "RMOpenBitmapFile" (or
 * "RMOpenBitmapFile:<device path>") and "RMBitmapToRaw" fail them. */
#ifndef RMBITMAP_H
#define RMBITMAP_H

#include "dcc.h"
#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  RMuint32 format; /* asked pixel format; 2: 32-bit ARGB */
  void* decoded;   /* the library's state, null when closed */
} RMbitmapFile;

typedef struct {
  RMuint8 alpha;       /* alpha of opaque pixels */
  RMuint8 refused;     /* set by the caller when a colour mode was refused */
  RMuint32 word1;
} RMbitmapRequest;

/* RM_OK with the profile's width and height (the other profile words as
 * the OSD takes them); RM_ERROR when the file does not decode or is too big. */
RMstatus RMOpenBitmapFile(const RMascii* path, RMbitmapFile* bitmap, const RMbitmapRequest* request,
                          DCCOSDProfile* profile);
/* Copies width x height ARGB words into luma (lumaSize bytes at least);
 * chroma is not used by ARGB pictures. RM_ERROR when it does not fit. */
RMstatus RMBitmapToRaw(RMbitmapFile* bitmap, RMuint8* luma, RMuint32 lumaSize, RMuint8* chroma, RMuint32 chromaSize);
RMstatus RMCloseBitmapFile(RMbitmapFile* bitmap);
/* Bitmaps open now. */
RMuint32 sim_bitmap_open_count(void);

#ifdef __cplusplus
}
#endif

#endif
