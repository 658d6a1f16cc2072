/* Drawing parts of the graphics library: the runs of fields that a GUI record
 * hands by address to the drawing calls. The GUI records embed these structs
 * at their place, so the layout is shared and this header is the contract.
 * Texts are owned by the records; the library only reads them.
 *
 * Coordinates are absolute OSD pixels. Colours are 32-bit ARGB words (alpha
 * in the top byte), used as the description writes them. */
#ifndef GFX_PARTS_H
#define GFX_PARTS_H

#include "rmdef.h"

#ifdef __cplusplus
extern "C" {
#endif

/* RMGuiObjectState values as the library reads them. */
#define GFX_STATE_NORMAL 0u
#define GFX_STATE_SELECTED 1u
#define GFX_STATE_DISABLED 2u

/* A bitmap as the library draws it; also the container of a popup. */
typedef struct tagRMBitmapObject {
  RMascii* file;
  RMuint16 x;
  RMuint16 y;
  RMuint8 visible;
  RMuint32 transparentcolor;
  RMuint8 usetransparentcolor;
  RMuint8 zIndex;
} tagRMBitmapObject;

/* The background block of a page: the container of a page. */
typedef struct tagRMPageBackground {
  RMascii* file;
  RMuint16 x;
  RMuint16 y;
  RMuint32 reserved;
  RMuint8 visible;
} tagRMPageBackground;

/* Calls that take "a container" accept either of the two structs above;
 * they read only the leading file, x and y, laid out alike in both. */
typedef void RMgfxContainer;

typedef struct tagRect {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
} tagRect;

typedef struct tagRMMenuObject {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMuint8 visible;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint32 foregroundcolor;
  RMuint32 backgroundcolor;
  RMuint16 rounded;
  RMuint32 outlinecolor;
  RMuint8 selectedItem;
  RMuint8 focused;
  RMuint8 shown;
  RMuint32 menuOutlineColor;
} tagRMMenuObject;

/* One row of a menu. */
typedef struct tagRMMenuItemRow {
  RMascii* text;
  RMascii textvalue[1024];
  RMuint32 state;
} tagRMMenuItemRow;

typedef struct tagRMButtonObject {
  RMascii* file;
  RMascii* selectedFile;
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMuint32 state;
  RMuint8 visible;
  RMascii* text;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint32 foregroundcolor;
  RMuint32 backgroundcolor;
  RMuint32 outlinecolor;
  RMuint16 rounded;
  RMuint32 transparentcolor;
  RMuint8 usetransparentcolor;
  RMuint32 textalign; /* 0 left, 1 right, 2 centre, 3 left indented, 4 further */
  RMuint8 zIndex;
} tagRMButtonObject;

/* String types the library treats apart. */
#define GFX_STRING_PASSWORD 1u

typedef struct tagRMStringObject {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMascii* text;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint8 visible;
  RMuint32 type;
  RMuint8 focused;
  RMuint32 foregroundcolor;
  RMuint32 backgroundcolor;
  RMuint32 outlinecolor;
  RMuint8 transparentbackground;
  RMuint32 textalign; /* 0 left, 1 right, 2 centre */
  RMuint8 cursor;
  RMuint32 selectioncolor;
} tagRMStringObject;

/* scrollState values. */
#define GFX_SCROLL_NONE 0u
#define GFX_SCROLL_FIRST 1u
#define GFX_SCROLL_MIDDLE 2u
#define GFX_SCROLL_LAST 3u

typedef struct tagRMListObject {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint8 visible;
  RMuint8 focused;
  RMuint8 shown;
  RMuint32 foregroundcolor;
  RMuint32 backgroundcolor;
  RMuint32 transparentcolor;
  RMuint16 focusRow;
  RMuint16 previousRow;
  RMuint8 invertDisplay;
  RMuint32 outlinecolor;
  RMuint16 iconWidth;
  RMuint16 iconheight;
  RMascii* scrollIndicator;
  RMuint16 scrollIndicatorWidth;
  /* Six bytes in the record: an aligned word (stores to it must not trap on
   * MIPS) and two reserved bytes. */
  RMuint32 scrollState;
  RMuint8 scrollReserved[2];
} tagRMListObject;

/* One row of a list. */
typedef struct tagRMListItemRow {
  RMascii text[1024];
  RMascii icon[1024];
  RMuint32 state;
} tagRMListItemRow;

typedef struct tagRMSliderObject {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMascii* text;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint8 visible;
  RMuint8 reserved1[2];
  RMuint32 foregroundcolor;
  RMuint32 backgroundcolor;
  RMuint8 steps; /* 0 stands for 256 */
  RMuint8 thumbStep;
  RMuint8 newFocus;
  RMuint8 reserved2;
} tagRMSliderObject;

typedef struct tagRMTextTableObject {
  RMuint16 x;
  RMuint16 y;
  RMuint16 width;
  RMuint16 height;
  RMuint8 visible;
  RMascii* fontfile;
  RMuint8 charwidth;
  RMuint8 columns;
  RMuint32 backgroundcolor;
  RMuint8 focused;
  RMuint16 columnWidth; /* 0: width / columns */
} tagRMTextTableObject;

/* One cell of a text table. */
typedef struct tagRMTextItemRow {
  RMascii text[1024];
  RMuint8 row;
  RMuint8 column;
  RMuint32 foregroundcolor;
  RMuint8 changed;
  RMuint8 mergecolumns;
} tagRMTextItemRow;

typedef enum {
  GFXLib_scale_native = 0, /* native size, centred */
  GFXLib_scale_fit = 1     /* fit the area, keeping the aspect ratio */
} GFXLib_scaletype;

#ifdef __cplusplus
}
#endif

#endif
