/* Graphics library (librmgfx): draws GUI objects on the OSD surface.
 *
 * Every call takes the chip instance first and answers RM_OK, or RM_ERROR
 * for a null part, no drawing target (gfxInit / gfxSetOSDParams not done) or
 * a picture that does not load. Everything is clipped to the target.
 *
 * Drawing model:
 * - Surfaces hold 32-bit ARGB pixels; colours are used unchanged.
 * - Fills replace pixels. Pictures are drawn source-over; with
 *   usetransparentcolor set, pixels whose RGB equals transparentcolor are
 *   skipped. Text is drawn source-over with the glyph coverage.
 * - A hide repaints the object's area from the container's background
 *   picture (pixels outside that picture become 0x00000000), or writes
 *   0x00000000 when there is no container.
 * - A page draws its background, then its bitmaps and buttons ordered by
 *   zIndex (stable: bitmaps before buttons, each in array order).
 * - Objects whose visible flag is 0 draw nothing and answer RM_OK.
 * - Text: UTF-8 (an invalid byte is drawn as its Latin-1 character, control
 *   characters draw nothing); the font size comes from the font name
 *   ("KelvaroOSD118x23": the number after the last 'x', here 23 pixels),
 *   else 20 pixels. Password strings are drawn as one '*' per character.
 * - Pictures: PNG, JPEG and BMP, chosen by their signature, at most
 *   4096 x 4096 pixels. Paths are device paths. */
#ifndef GFXLIB_H
#define GFXLIB_H

#include "gfx_parts.h"

#ifdef __cplusplus
extern "C" {
#endif

struct RUA;

/* ---- set-up ------------------------------------------------------------ */
RMstatus gfxInit(struct RUA* pRUA);
/* Makes the surface at `address` (see the surface registry) the drawing
 * target with the given size; RM_ERROR for an unknown address, a zero size
 * or a size larger than the surface. */
RMstatus gfxSetOSDParams(struct RUA* pRUA, RMuint32 address, RMuint16 width, RMuint16 height);
RMstatus gfxUnInit(struct RUA* pRUA);
RMstatus gfxSetTvType(struct RUA* pRUA, RMuint8 tvType);
/* Clears the whole target. */
RMstatus gfxResetDisplay(struct RUA* pRUA, RMuint8 mode);
RMstatus gfxHideDisplay(struct RUA* pRUA);

/* ---- pages ------------------------------------------------------------- */
/* Clears the target, draws the background, then bitmaps and buttons by zIndex. */
RMstatus gfxDrawPageWithBitmaps(struct RUA* pRUA, const tagRMPageBackground* page,
                                tagRMBitmapObject* const* bitmaps, RMuint32 bitmapCount,
                                tagRMButtonObject* const* buttons, RMuint32 buttonCount);
/* Repaints `rect` from the container's background. */
RMstatus gfxDrawPageRect(struct RUA* pRUA, const RMgfxContainer* container, const tagRect* rect);
/* Repaints `rect` moved by (x, y) from the page background. */
RMstatus p_gfxPageCleanRegion(struct RUA* pRUA, RMuint16 x, RMuint16 y,
                              const tagRMPageBackground* page, const tagRect* rect);

/* ---- popups ------------------------------------------------------------ */
/* Draws the popup background (with its transparent colour), then bitmaps
 * and buttons by zIndex, without clearing what lies around it. */
RMstatus p_gfxDrawPopupWithBitmaps_transp(struct RUA* pRUA, const tagRMBitmapObject* popup,
                                          tagRMBitmapObject* const* bitmaps, RMuint32 bitmapCount,
                                          tagRMButtonObject* const* buttons, RMuint32 buttonCount);
/* Repaints the popup's area (the size of its picture) from the page container. */
RMstatus gfxHidePopup(struct RUA* pRUA, const RMgfxContainer* page, const tagRMBitmapObject* popup);
RMstatus p_gfxPopupCleanRegion(struct RUA* pRUA, const RMgfxContainer* popup, const tagRect* rect);
/* Writes 0x00000000 in `rect` (a transparent popup shows what lies below). */
RMstatus p_gfxPopupCleanRegion_transparent(struct RUA* pRUA, const RMgfxContainer* popup,
                                           const tagRect* rect);
/* Clears each button's area to 0x00000000 and draws it moved by (x, y). */
RMstatus p_gfxDrawPopupWithBitmaps_UpdateButton_transparent(struct RUA* pRUA,
                                                            const RMgfxContainer* popup,
                                                            RMuint16 x, RMuint16 y,
                                                            tagRMButtonObject* const* buttons,
                                                            RMuint32 count);

/* ---- lists ------------------------------------------------------------- */
/* Rows that fit the list's height; never below 1 (also for a null part). */
RMuint32 gfxGetListItemsPerPage(struct RUA* pRUA, const tagRMListObject* list);
RMstatus gfxDrawList(struct RUA* pRUA, const RMgfxContainer* container, const tagRMListObject* list,
                     tagRMListItemRow* const* rows, RMuint8 rowCount, RMuint8 fileList);
RMstatus gfxDrawPopupList(struct RUA* pRUA, const RMgfxContainer* container,
                          const tagRMListObject* list, tagRMListItemRow* const* rows,
                          RMuint8 rowCount, RMuint8 fileList);
RMstatus gfxHideList(struct RUA* pRUA, const RMgfxContainer* container, const tagRMListObject* list);

/* ---- buttons and menus ------------------------------------------------- */
RMstatus gfxDrawButton(struct RUA* pRUA, const RMgfxContainer* container, const tagRMButtonObject* button);
RMstatus gfxHideButton(struct RUA* pRUA, const RMgfxContainer* container, const tagRMButtonObject* button);
RMstatus gfxDrawPopupButton(struct RUA* pRUA, const RMgfxContainer* container, RMuint16 x, RMuint16 y,
                            const tagRMButtonObject* button);
/* Repaints the button's area from the container, redraws the bitmaps that
 * lie under it, then the button. */
RMstatus gfxUpdateButton(struct RUA* pRUA, const RMgfxContainer* container,
                         tagRMBitmapObject* const* bitmaps, RMuint32 bitmapCount,
                         const tagRMButtonObject* button);
RMstatus gfxDrawMenu(struct RUA* pRUA, const RMgfxContainer* container, const tagRMMenuObject* menu,
                     tagRMMenuItemRow* const* items, RMuint8 itemCount);

/* ---- strings ----------------------------------------------------------- */
RMstatus gfxDrawString(struct RUA* pRUA, RMint32 xOffset, RMint32 yOffset, const tagRMStringObject* string);
/* Repaints the string's area from the container and draws `text` there. */
RMstatus gfxReplaceString(struct RUA* pRUA, const RMgfxContainer* container,
                          const tagRMStringObject* string, const RMascii* text);
RMstatus gfxReplacePopupString(struct RUA* pRUA, const RMgfxContainer* container,
                               const tagRMStringObject* string, const RMascii* text);
/* The same on a cleared (0x00000000) area. */
RMstatus p_gfxReplacePopupString_transparent(struct RUA* pRUA, const RMgfxContainer* container,
                                             const tagRMStringObject* string, const RMascii* text);
RMstatus gfxHideString(struct RUA* pRUA, const RMgfxContainer* container, const tagRMStringObject* string);

/* ---- bitmaps ----------------------------------------------------------- */
RMstatus gfxDrawBitmap(struct RUA* pRUA, const tagRMBitmapObject* bitmap);
RMstatus gfxHideBitmap(struct RUA* pRUA, const RMgfxContainer* container, const tagRMBitmapObject* bitmap);
RMstatus gfxGetBitmapDimensions(struct RUA* pRUA, const tagRMBitmapObject* bitmap,
                                RMuint16* width, RMuint16* height);
RMstatus gfxDrawEventBitmap(struct RUA* pRUA, const tagRMBitmapObject* bitmap);
RMstatus gfxHideEventBitmap(struct RUA* pRUA, const RMgfxContainer* container, const tagRMBitmapObject* bitmap);

/* ---- sliders and text tables ------------------------------------------- */
/* Thumb at thumbStep / (steps, 0 counting as 256) of the track. */
RMstatus p_gfxDrawSlider(struct RUA* pRUA, RMint32 xOffset, RMint32 yOffset, const tagRMSliderObject* slider);
RMstatus gfxHideSlider(struct RUA* pRUA, const RMgfxContainer* container, const tagRMSliderObject* slider);
/* Cells at (column, row); a column at or past `columns` is not drawn. */
RMstatus gfxDrawTextTable(struct RUA* pRUA, const tagRMTextTableObject* table,
                          tagRMTextItemRow* const* items, RMuint8 itemCount);
RMstatus gfxHideTextTable(struct RUA* pRUA, const RMgfxContainer* container, const tagRMTextTableObject* table);

/* ---- message box ------------------------------------------------------- */
/* Draws the popup background, the caption in the string's field, the text
 * in the field below it, then the buttons. */
RMstatus gfxDrawMessageBox(struct RUA* pRUA, const tagRMBitmapObject* popup, const tagRMStringObject* string,
                           const RMascii* caption, const RMascii* text,
                           tagRMButtonObject* const* buttons, RMuint8 buttonCount);

/* ---- pictures ---------------------------------------------------------- */
/* Fills the target with `background`, then draws the picture over the
 * whole target by the scale type. */
RMstatus gfxDrawPicture(struct RUA* pRUA, const RMascii* file, GFXLib_scaletype scale, RMuint32 background);
/* Repaints the target from the container, then draws the picture over it. */
RMstatus p_gfxDrawPicture(struct RUA* pRUA, const RMgfxContainer* container, const RMascii* file,
                          GFXLib_scaletype scale);
/* The same inside `rect`. */
RMstatus p_gfxDrawPicture_with_rect(struct RUA* pRUA, const RMgfxContainer* container, const RMascii* file,
                                    GFXLib_scaletype scale, const tagRect* rect);
/* Clears the area of the last picture drawn. */
RMstatus gfxStopPictureDisplay(struct RUA* pRUA);

/* ---- shapes ------------------------------------------------------------ */
RMstatus gfxDrawRect(struct RUA* pRUA, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height, RMuint32 colour);
RMstatus gfxBlankRect(struct RUA* pRUA, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height);
RMstatus gfxDrawHLine(struct RUA* pRUA, RMuint16 x, RMuint16 y, RMuint16 length, RMuint16 thickness, RMuint32 colour);
RMstatus gfxDrawVLine(struct RUA* pRUA, RMuint16 x, RMuint16 y, RMuint16 length, RMuint16 thickness, RMuint32 colour);
/* A bar: `border` pixels of frame colour, the first `percent` (clamped to
 * 0-100) of the inside in the bar colour, the rest in the empty colour. */
RMstatus p_gfxDrawPercentage(struct RUA* pRUA, RMuint16 x, RMuint16 y, RMuint16 width, RMuint16 height,
                             RMuint16 border, RMuint32 frameColour, RMuint32 barColour, RMuint32 emptyColour,
                             RMint32 percent);

#ifdef __cplusplus
}
#endif

#endif
