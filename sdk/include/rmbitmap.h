/* Core bitmaps: picture files decoded for the chip's picture memory.
 *
 * A picture opens into a bitmap record and fills a 32-byte OSD profile
 * (DCCOSDProfile, dcc.h): sampling mode, colour mode, colour format, width,
 * height, colour space, pixel aspect. RMBitmapToRaw then writes it into the
 * mapped luma and chroma buffers of a picture (init_picture, or
 * DCCGetOSDPictureInfo), never more than the sizes given.
 *
 * Colour modes (profile word 1, scaler property 6034):
 *   1, 2, 3, 4  palette of 2, 4, 16, 256 entries: 1, 2, 4, 8 bits a pixel,
 *               rows padded to whole bytes, the leftmost pixel in the high
 *               bits; the palette (RMBitmapGetPalette) holds ARGB words.
 *               GIF and BMP pictures of at most 256 colours (BMP also
 *               run-length compressed, 8 and 4 bits a pixel).
 *   5           true colour, format 4: one 32-bit ARGB word a pixel (PNG,
 *               with its alpha; BMP and GIF of more colours).
 *   7, 8        luma + chroma (JPEG): luma one byte a pixel, chroma Cb, Cr
 *               byte pairs at half the width (rounded up), at the full
 *               height (7, 4:2:2, sampling mode 3) or half of it (8, 4:2:0,
 *               sampling mode 2); full-range BT.601 (colour space 3).
 * Palette sizes in bytes (property 4029): 8, 16, 64, 1024.
 *
 * Requested formats (record word `format`): 2 always 32-bit ARGB (mode 5);
 * 7 the picture's own mode as above, except that a JPEG comes as mode 5
 * when the request says the scaler refused colour mode 8.
 *
 * Refused (RM_ERROR, nothing kept open): a file that does not decode
 * completely (truncated or corrupt data, a run-length stream that runs out
 * of its picture or ends early), progressive and CMYK JPEG, TIFF, a side
 * over 4096 pixels. The picture show converts such pictures (the
 * firmware's converter) and opens the result; a single picture is not
 * converted. Paths are device paths; "http://" URLs are
 * fetched from the media server (at most RM_BITMAP_URL_MAX_BYTES, within
 * RM_BITMAP_URL_TIMEOUT_MS nominal). SIM_FAIL "RMOpenBitmapFile" (or
 * "RMOpenBitmapFile:<path>") and "RMBitmapToRaw" fail them. */
#ifndef RMBITMAP_H
#define RMBITMAP_H

#include "dcc.h"
#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RM_BITMAP_MAX_SIDE 4096u
#define RM_BITMAP_URL_MAX_BYTES (32u << 20)
#define RM_BITMAP_URL_TIMEOUT_MS 10000u

#define RM_BITMAP_FORMAT_ARGB 2u
#define RM_BITMAP_FORMAT_NATIVE 7u

typedef struct {
  RMuint32 format; /* asked format: RM_BITMAP_FORMAT_* */
  void* decoded;   /* the decoder's state, null when closed */
  /* Filled by RMOpenBitmapFile and kept after RMCloseBitmapFile: */
  RMuint32 colorMode;
  RMuint32 width;
  RMuint32 height;
} RMbitmapFile;

typedef struct {
  RMuint8 alpha;   /* alpha of opaque pixels */
  RMuint8 refused; /* 1 when the scaler refused colour mode 8 */
  RMuint32 word1;
} RMbitmapRequest;

/* RM_OK with the profile filled; see above for what is refused. */
RMstatus RMOpenBitmapFile(const RMascii* path, RMbitmapFile* bitmap, const RMbitmapRequest* request,
                          DCCOSDProfile* profile);
/* Writes the picture: modes 1-5 into luma, modes 7 and 8 luma and chroma.
 * RM_ERROR when a buffer is missing or smaller than the picture needs. */
RMstatus RMBitmapToRaw(RMbitmapFile* bitmap, RMuint8* luma, RMuint32 lumaSize, RMuint8* chroma, RMuint32 chromaSize);
/* The palette as 256 ARGB words (unused entries 0); all 0 for a picture
 * without one. RM_ERROR when the bitmap is not open. */
RMstatus RMBitmapGetPalette(RMbitmapFile* bitmap, RMuint32 palette[256]);
/* The input window that shows the whole picture: {0, 0, 4096, 4096} in
 * 1/4096 of the picture. Works on a closed record that was opened once. */
RMstatus RMBitmapSetSourceWindow(rfp_window* window, const RMbitmapFile* bitmap);
RMstatus RMCloseBitmapFile(RMbitmapFile* bitmap);
/* Bitmaps open now. */
RMuint32 sim_bitmap_open_count(void);

#ifdef __cplusplus
}
#endif

#endif
