// Pages, popups, bitmaps and the calls that clear regions.
#include <algorithm>
#include <vector>

#include "gfx_internal.h"
#include "gfxlib.h"
#include "screen_watch.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace gfx {

namespace {

// Exactly one of the two pointers is set, and that decides how the layer is drawn. They point to
// the caller's objects, so a layer is good only during the call.
struct Layer {
  int zIndex;
  const tagRMBitmapObject* bitmap;
  const tagRMButtonObject* button;
};

// Bitmaps and buttons by zIndex; stable, bitmaps first on equal zIndex.
// With `areas` every area drawn on is added to it.
RMstatus DrawLayers(const Canvas& c, tagRMBitmapObject* const* bitmaps, RMuint32 nb,
                    tagRMButtonObject* const* buttons, RMuint32 nbt, std::vector<Rect>* areas = nullptr) {
  std::vector<Layer> layers;
  // Null arrays and null entries are skipped below, so there may be fewer layers than reserved.
  layers.reserve(nb + nbt);
  for (RMuint32 i = 0; bitmaps && i < nb; ++i)
    if (bitmaps[i]) layers.push_back(Layer{bitmaps[i]->zIndex, bitmaps[i], nullptr});
  for (RMuint32 i = 0; buttons && i < nbt; ++i)
    if (buttons[i]) layers.push_back(Layer{buttons[i]->zIndex, nullptr, buttons[i]});
  // Lower values are drawn first and so lie underneath. A bitmap at 2 with buttons at 2 and 1
  // comes out as button 1, bitmap 2, button 2.
  std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.zIndex < b.zIndex; });
  RMstatus status = RM_OK;
  for (const Layer& l : layers) {
    Rect drawn;
    const RMstatus s = l.bitmap ? DrawBitmapPart(c, *l.bitmap, 0, 0, &drawn) : DrawButtonAt(c, *l.button, 0, 0, &drawn);
    // A failed layer does not stop the others; the status of the last failure is returned.
    if (s != RM_OK) status = s;
    if (areas && !drawn.Empty()) areas->push_back(drawn);
  }
  return status;
}

// Draws a popup's background picture with its transparent colour.
RMstatus DrawPopupBackground(const Canvas& c, const tagRMBitmapObject& popup) {
  // The copy lets the background be drawn even when the caller's popup is marked invisible, and
  // leaves that object unchanged.
  tagRMBitmapObject shown = popup;
  shown.visible = 1;
  return DrawBitmapPart(c, shown, 0, 0);
}

Rect ToRect(const tagRect& r) { return Rect{r.x, r.y, r.width, r.height}; }

void Trace(const char* call, RMstatus status) { sim_trace(call, "\"status\":%d", status); }

void TraceFile(const char* call, const char* file, int x, int y, RMstatus status) {
  if (!Tracing()) return;
  sdk::JsonText name(file ? file : "");
  sim_trace(call, "\"file\":\"%s\",\"x\":%d,\"y\":%d,\"status\":%d", name.c_str(), x, y, status);
}

// Repaints a region from a container; the common body of the clean calls.
RMstatus RepaintCall(const char* call, const RMgfxContainer* container, const tagRect* rect, int dx, int dy,
                     bool clearOnly) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  // Without a rectangle there is no region to repaint, and the call fails.
  if (rect && TargetCanvas(&c)) {
    Rect r = ToRect(*rect);
    r.x += dx;
    r.y += dy;
    // A null container makes Repaint stop after clearing the region to 0, which is what clearOnly
    // asks for.
    status = Repaint(c, clearOnly ? nullptr : container, r);
  }
  Trace(call, status);
  return status;
}

}  // namespace

}  // namespace gfx

using gfx::Canvas;
using gfx::Guard;
using gfx::Lock;

extern "C" RMstatus gfxDrawPageWithBitmaps(struct RUA*, const tagRMPageBackground* page,
                                           tagRMBitmapObject* const* bitmaps, RMuint32 nb,
                                           tagRMButtonObject* const* buttons, RMuint32 nbt) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  // Pixels painted for the page background, for the trace: set by RepaintPageBase, or to the whole
  // clip below.
  std::uint64_t repainted = 0;
  if (page && gfx::TargetCanvasFor(&c)) {
    status = RM_OK;
    gfx::NotePageChange();
    // The popup picture is dropped before the new page is drawn, as it belonged to the page now
    // being replaced.
    gfx::DropPopupPicture();
    gfx::PageBase base;
    base.x = page->x;
    base.y = page->y;
    // An invisible page or one without a file has no picture: the clip is cleared, and the layers
    // are still drawn.
    if (page->visible && page->file) {
      base.picture = gfx::LoadPicture(page->file);
      // A picture that does not load makes the call fail, but the page is still cleared and gets
      // its bitmaps and buttons.
      if (!base.picture) status = RM_ERROR;
    }
    // A reference to the picture held in `base`, which keeps it alive through the blit.
    const gfx::PicturePtr& p = base.picture;
    // Cleared first, unless an opaque page picture covers the whole page.
    base.cleared = !p || !p->opaque || !gfx::Covers(gfx::Rect{page->x, page->y, int(p->width), int(p->height)}, c.clip);
    // On the background already there only what was drawn over it is
    // repainted.
    if (!gfx::RepaintPageBase(c, base, &repainted)) {
      // Clearing must come before the blit, or it would wipe out the picture.
      if (base.cleared) gfx::Fill(c, c.clip, 0);
      if (p) gfx::Blit(c, *p, page->x, page->y);
      // The product is taken in 64 bits; a clip of 1920 x 1080 counts 2073600 pixels.
      repainted = std::uint64_t(c.clip.w) * std::uint64_t(c.clip.h);
    }
    std::vector<gfx::Rect> layers;
    const RMstatus s = gfx::DrawLayers(c, bitmaps, nb, buttons, nbt, &layers);
    if (s != RM_OK) status = s;
    // Called last, once the layers are drawn, with the areas they covered; these mark what lies
    // over the page background.
    gfx::KeepPagePicture(c, base, layers);
  }
  if (gfx::Tracing()) {
    sdk::JsonText name(page && page->file ? page->file : "");
    sim_trace("gfxDrawPageWithBitmaps",
              "\"file\":\"%s\",\"bitmaps\":%u,\"buttons\":%u,\"repainted\":%llu,\"status\":%d", name.c_str(), nb,
              nbt, static_cast<unsigned long long>(repainted), status);
  }
  return status;
}

extern "C" RMstatus gfxDrawPageRect(struct RUA*, const RMgfxContainer* container, const tagRect* rect) {
  return gfx::RepaintCall("gfxDrawPageRect", container, rect, 0, 0, false);
}

// The rectangle is relative to (x, y): one at 10, 20 with the offset 100, 50 repaints from 110,
// 70.
extern "C" RMstatus p_gfxPageCleanRegion(struct RUA*, RMuint16 x, RMuint16 y, const tagRMPageBackground* page,
                                         const tagRect* rect) {
  return gfx::RepaintCall("p_gfxPageCleanRegion", page, rect, x, y, false);
}

extern "C" RMstatus p_gfxDrawPopupWithBitmaps_transp(struct RUA*, const tagRMBitmapObject* popup,
                                                     tagRMBitmapObject* const* bitmaps, RMuint32 nb,
                                                     tagRMButtonObject* const* buttons, RMuint32 nbt) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (popup && gfx::TargetCanvas(&c)) {
    status = gfx::DrawPopupBackground(c, *popup);
    // Called after the background and before the layers, as in gfxDrawMessageBox, while the canvas
    // does not yet show bitmaps or buttons of this popup.
    gfx::KeepPopupPicture(c, gfx::PictureArea(*popup));
    const RMstatus s = gfx::DrawLayers(c, bitmaps, nb, buttons, nbt);
    if (s != RM_OK) status = s;
  }
  gfx::TraceFile("p_gfxDrawPopupWithBitmaps_transp", popup ? popup->file : nullptr, popup ? popup->x : 0,
                 popup ? popup->y : 0, status);
  return status;
}

extern "C" RMstatus gfxHidePopup(struct RUA*, const RMgfxContainer* page, const tagRMBitmapObject* popup) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (popup && gfx::TargetCanvas(&c)) {
    // The popup picture is dropped before the page is repainted over its place.
    gfx::DropPopupPicture();
    // The size comes from the picture file, which must therefore still load. If it does not,
    // nothing is repainted and the status stays RM_ERROR.
    const gfx::Rect area = gfx::PictureArea(*popup);
    if (!area.Empty()) status = gfx::Repaint(c, page, area);
  }
  gfx::TraceFile("gfxHidePopup", popup ? popup->file : nullptr, popup ? popup->x : 0, popup ? popup->y : 0, status);
  return status;
}

extern "C" RMstatus p_gfxPopupCleanRegion(struct RUA*, const RMgfxContainer* popup, const tagRect* rect) {
  return gfx::RepaintCall("p_gfxPopupCleanRegion", popup, rect, 0, 0, false);
}

// The container is not used here: the region is just cleared to 0.
extern "C" RMstatus p_gfxPopupCleanRegion_transparent(struct RUA*, const RMgfxContainer* popup, const tagRect* rect) {
  return gfx::RepaintCall("p_gfxPopupCleanRegion_transparent", popup, rect, 0, 0, true);
}

// Buttons are placed relative to (x, y), here the popup's offset on the target. The container is
// ignored, so the cleared places are not filled from its picture.
extern "C" RMstatus p_gfxDrawPopupWithBitmaps_UpdateButton_transparent(struct RUA*, const RMgfxContainer*,
                                                                       RMuint16 x, RMuint16 y,
                                                                       tagRMButtonObject* const* buttons,
                                                                       RMuint32 count) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (buttons && gfx::TargetCanvas(&c)) {
    status = RM_OK;
    for (RMuint32 i = 0; i < count; ++i) {
      const tagRMButtonObject* b = buttons[i];
      if (!b) continue;
      // Each button's rectangle is cleared before it is drawn, so its former look cannot remain
      // under the new one.
      gfx::Fill(c, gfx::Rect{b->x + x, b->y + y, b->width, b->height}, 0);
      // A failing button is noted, and the loop goes on with the next.
      if (gfx::DrawButtonAt(c, *b, x, y) != RM_OK) status = RM_ERROR;
    }
  }
  gfx::Trace("p_gfxDrawPopupWithBitmaps_UpdateButton_transparent", status);
  return status;
}

namespace {

// A bitmap object at its own place on the target, traced under the caller's name.
RMstatus DrawBitmapCall(const char* call, const tagRMBitmapObject* b) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  // A null bitmap or a missing target skips the drawing and leaves RM_ERROR for the trace.
  if (b && gfx::TargetCanvasFor(&c)) {
    gfx::Rect drawn;
    // Gives the visible part, which the two calls below work with; it stays empty for an invisible
    // bitmap or one that fails to load.
    status = gfx::DrawBitmapPart(c, *b, 0, 0, &drawn);
    gfx::NoteDrawn(c, drawn);
    gfx::UpdatePagePicture(c, drawn);  // part of what strings lie on
  }
  gfx::TraceFile(call, b ? b->file : nullptr, b ? b->x : 0, b ? b->y : 0, status);
  return status;
}

}  // namespace

extern "C" RMstatus gfxDrawBitmap(struct RUA*, const tagRMBitmapObject* b) { return DrawBitmapCall("gfxDrawBitmap", b); }

extern "C" RMstatus gfxDrawEventBitmap(struct RUA*, const tagRMBitmapObject* b) {
  return DrawBitmapCall("gfxDrawEventBitmap", b);
}

namespace {

RMstatus HideBitmapCall(const char* call, const RMgfxContainer* container, const tagRMBitmapObject* b) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (b && gfx::TargetCanvasFor(&c)) {
    // Taken from the picture file alone, so a bitmap already marked invisible can still be hidden.
    // If the file does not load, the area is empty and the status stays RM_ERROR.
    const gfx::Rect area = gfx::PictureArea(*b);
    gfx::NoteDrawn(c, area);
    if (!area.Empty()) status = gfx::Repaint(c, container, area);
    // Must follow the repaint, so that the canvas already shows the container in place of the
    // bitmap.
    gfx::UpdatePagePicture(c, area);
  }
  gfx::TraceFile(call, b ? b->file : nullptr, b ? b->x : 0, b ? b->y : 0, status);
  return status;
}

}  // namespace

extern "C" RMstatus gfxHideBitmap(struct RUA*, const RMgfxContainer* container, const tagRMBitmapObject* b) {
  return HideBitmapCall("gfxHideBitmap", container, b);
}

extern "C" RMstatus gfxHideEventBitmap(struct RUA*, const RMgfxContainer* container, const tagRMBitmapObject* b) {
  return HideBitmapCall("gfxHideEventBitmap", container, b);
}

// Needs no target canvas and writes no trace. On failure both outputs are left untouched.
extern "C" RMstatus gfxGetBitmapDimensions(struct RUA*, const tagRMBitmapObject* b, RMuint16* width,
                                           RMuint16* height) {
  // The picture is loaded under the same lock as in the drawing calls.
  Guard g(Lock());
  if (!b || !width || !height) return RM_ERROR;
  gfx::PicturePtr p = gfx::LoadPicture(b->file);
  if (!p) return RM_ERROR;
  *width = RMuint16(p->width);
  *height = RMuint16(p->height);
  return RM_OK;
}
