// Sliders, text tables, message boxes, pictures and shapes.
//
// Slider: background, the caption in the upper half, a track along the lower
// half and a thumb of 10 pixels at thumbStep / steps of the track (steps 0
// counts as 256). Text table: background, then each cell at (column, row)
// with the cell width columnWidth (0: width / columns) and rows of the font
// height + 8; merged cells run to the last column; columns at or past
// `columns` are not drawn, and everything is clipped to the table.
#include <algorithm>

#include "gfx_internal.h"
#include "gfxlib.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace gfx {

namespace {

void Trace(const char* call, RMstatus status) { sim_trace(call, "\"status\":%d", status); }

void TraceRect(const char* call, int x, int y, int w, int h, RMstatus status) {
  sim_trace(call, "\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"status\":%d", x, y, w, h, status);
}

}  // namespace

// `present` tells whether the caller had an object to hide; without one, or without a target,
// nothing is drawn and the status is RM_ERROR.
RMstatus HideRect(const char* call, const RMgfxContainer* container, bool present, const Rect& r) {
  // Held until the return, so that finding the canvas, drawing and tracing run as one step under
  // the lock. The drawing calls below do the same.
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (present && TargetCanvasFor(&c)) {
    NoteDrawn(c, r);
    status = Repaint(c, container, r);
  }
  Trace(call, status);
  return status;
}

namespace {

// A rectangle of one colour on the target, traced under the caller's name.
RMstatus FillTarget(const char* call, int x, int y, int w, int h, RMuint32 colour) {
  // Taken here for the rectangle and line calls, which only pass their arguments on and take no
  // lock themselves.
  Guard g(Lock());
  Canvas c;
  const RMstatus status = TargetCanvas(&c) ? RM_OK : RM_ERROR;
  if (status == RM_OK) Fill(c, Rect{x, y, w, h}, colour);
  if (Tracing()) TraceRect(call, x, y, w, h, status);
  return status;
}

// The offsets move the whole slider, so one object can be drawn at several places without being
// changed.
RMstatus DrawSlider(const Canvas& c, const tagRMSliderObject& s, int dx, int dy) {
  if (!s.visible) return RM_OK;
  const Rect r{int(s.x) + dx, int(s.y) + dy, s.width, s.height};
  PaintBackground(c, r, 0, s.backgroundcolor);
  TextStyle ts;
  ts.pixels = FontPixels(s.fontfile);
  ts.colour = s.foregroundcolor;
  ts.padding = 8;
  DrawText(c, Rect{r.x, r.y, r.w, r.h / 2}, s.text, ts);
  // The track keeps 8 pixels free on either side and is 4 high. In a slider 40 high it starts 40 *
  // 3 / 4 - 2 = 28 below the top. A slider narrower than 16 gets a track of width 0.
  const Rect track{r.x + 8, r.y + (r.h * 3) / 4 - 2, std::max(0, r.w - 16), 4};
  Fill(c.Clipped(r), track, ScaleAlpha(s.foregroundcolor, 128));
  // Replacing 0 here also keeps the division below from dividing by zero.
  const int steps = s.steps ? s.steps : 256;
  const int thumbW = 10;
  // With a track of 200 pixels, step 64 of 256 puts the thumb 200 * 64 / 256 = 50 pixels along.
  // The product is taken in 64 bits.
  int tx = track.x + int((long long)track.w * s.thumbStep / steps);
  // The last step would put the thumb at 200, past the track, so it is held at 200 - 10 = 190. The
  // left limit comes second and wins: on a track shorter than the thumb, the thumb starts at the
  // track's left end.
  tx = std::min(tx, track.x + track.w - thumbW);
  tx = std::max(tx, track.x);
  // The thumb keeps 2 pixels free above and below in the lower half: in a slider 40 high it covers
  // rows 22 to 37.
  Fill(c.Clipped(r), Rect{tx, r.y + r.h / 2 + 2, thumbW, r.h / 2 - 4}, s.foregroundcolor);
  return RM_OK;
}

RMstatus DrawTable(const Canvas& c, const tagRMTextTableObject& t, tagRMTextItemRow* const* items, int count) {
  if (!t.visible) return RM_OK;
  const Rect r{t.x, t.y, t.width, t.height};
  PaintBackground(c, r, 0, t.backgroundcolor);
  // A table without columns still shows its background. The return must stay ahead of the next
  // line, which divides by the column count.
  if (t.columns == 0) return RM_OK;
  const int cw = t.columnWidth ? int(t.columnWidth) : int(t.width) / int(t.columns);
  const int px = FontPixels(t.fontfile);
  const int rowH = px + 8;
  // Cells are placed without regard to the table's height, so this clip is what cuts off rows that
  // lie past its lower edge.
  const Canvas inside = c.Clipped(r);
  for (int i = 0; items && i < count; ++i) {
    const tagRMTextItemRow* it = items[i];
    // Null entries are allowed and skipped. The column test also keeps the span below at 1 or
    // more.
    if (!it || it->column >= t.columns) continue;
    // In a table of 5 columns, a merged cell at column 2 spans 5 - 2 = 3 columns.
    const int span = it->mergecolumns ? int(t.columns) - int(it->column) : 1;
    const Rect cell{r.x + int(it->column) * cw, r.y + int(it->row) * rowH, cw * span, rowH};
    TextStyle ts;
    ts.pixels = px;
    ts.colour = it->foregroundcolor;
    ts.padding = 4;
    DrawText(inside, cell, it->text, ts);
  }
  return RM_OK;
}

// Where a picture goes inside `area` by the scale type.
Rect Placement(const Picture& p, const Rect& area, GFXLib_scaletype scale) {
  // A picture or area without size falls through to the centring below, which keeps the zero out
  // of the divisions.
  if (scale == GFXLib_scale_fit && p.width && p.height && !area.Empty()) {
    // Largest size with the picture's aspect ratio inside the area.
    long long w = area.w, h = (long long)area.w * p.height / p.width;
    // The full width is tried first. A 1920 x 1080 picture in a 720 x 576 area becomes 720 x 405
    // and fits; in 720 x 400 the height is too much, so it becomes 711 x 400.
    if (h > area.h) {
      h = area.h;
      w = (long long)area.h * p.width / p.height;
    }
    // The integer division can round a very wide or very tall picture down to 0, so at least one
    // pixel is kept each way.
    w = std::max<long long>(w, 1);
    h = std::max<long long>(h, 1);
    return Rect{area.x + int((area.w - w) / 2), area.y + int((area.h - h) / 2), int(w), int(h)};
  }
  // The other scale types keep the picture's own size and centre it. A picture larger than the
  // area gets a start outside it, and the caller's clip cuts the overhang.
  return Rect{area.x + (area.w - int(p.width)) / 2, area.y + (area.h - int(p.height)) / 2, int(p.width),
              int(p.height)};
}

// When the picture does not load, nothing is drawn and the remembered last picture stays as it
// was.
RMstatus DrawPictureIn(const Canvas& c, const char* file, GFXLib_scaletype scale, const Rect& area) {
  PicturePtr p = LoadPicture(file);
  if (!p) return RM_ERROR;
  const Rect dst = Placement(*p, area, scale);
  BlitScaled(c.Clipped(area), *p, dst);
  // Remembers the part inside the area, which gfxStopPictureDisplay clears later.
  SetLastPicture(Intersect(area, dst));
  return RM_OK;
}

void TracePicture(const char* call, const char* file, int scale, RMstatus status) {
  // Leaves early to save escaping the file name when no trace is written.
  if (!Tracing()) return;
  sdk::JsonText name(file ? file : "");
  sim_trace(call, "\"file\":\"%s\",\"scale\":%d,\"status\":%d", name.c_str(), scale, status);
}

}  // namespace

}  // namespace gfx

using gfx::Canvas;
using gfx::Guard;
using gfx::Lock;
using gfx::Rect;

extern "C" RMstatus p_gfxDrawSlider(struct RUA*, RMint32 xOffset, RMint32 yOffset, const tagRMSliderObject* s) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  // A null slider or a missing target leaves the status at RM_ERROR; the trace below then reports
  // zeros for a null slider.
  if (s && gfx::TargetCanvas(&c)) status = gfx::DrawSlider(c, *s, xOffset, yOffset);
  if (gfx::Tracing())
    sim_trace("p_gfxDrawSlider", "\"x\":%d,\"y\":%d,\"thumb\":%u,\"steps\":%u,\"status\":%d", s ? s->x + xOffset : 0,
              s ? s->y + yOffset : 0, s ? s->thumbStep : 0, s ? s->steps : 0, status);
  return status;
}

extern "C" RMstatus gfxHideSlider(struct RUA*, const RMgfxContainer* container, const tagRMSliderObject* s) {
  return gfx::HideObject("gfxHideSlider", container, s);
}

extern "C" RMstatus gfxDrawTextTable(struct RUA*, const tagRMTextTableObject* t, tagRMTextItemRow* const* items,
                                     RMuint8 count) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (t && gfx::TargetCanvas(&c)) status = gfx::DrawTable(c, *t, items, count);
  if (gfx::Tracing())
    sim_trace("gfxDrawTextTable", "\"x\":%d,\"y\":%d,\"items\":%u,\"status\":%d", t ? t->x : 0, t ? t->y : 0, count,
              status);
  return status;
}

extern "C" RMstatus gfxHideTextTable(struct RUA*, const RMgfxContainer* container, const tagRMTextTableObject* t) {
  return gfx::HideObject("gfxHideTextTable", container, t);
}

extern "C" RMstatus gfxDrawMessageBox(struct RUA*, const tagRMBitmapObject* popup, const tagRMStringObject* s,
                                      const RMascii* caption, const RMascii* text, tagRMButtonObject* const* buttons,
                                      RMuint8 count) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (popup && s && gfx::TargetCanvas(&c)) {
    // Works on a copy, so the picture can be forced visible without changing the caller's object.
    tagRMBitmapObject bg = *popup;
    bg.visible = 1;
    status = gfx::DrawBitmapPart(c, bg, 0, 0);
    // Called between the background and the strings, while the canvas shows the popup without its
    // texts and buttons. Keep this order.
    gfx::KeepPopupPicture(c, gfx::PictureArea(bg));
    if (caption) gfx::DrawStringAt(c, *s, 0, 0, caption);
    if (text) {
      // The text reuses the caption's string object, unfocused, directly below it and twice as
      // high: a caption at y 100 with height 30 puts the text at 130 with height 60.
      tagRMStringObject body = *s;
      body.focused = 0;
      body.y = RMuint16(s->y + s->height);
      body.height = RMuint16(s->height * 2);
      gfx::DrawStringAt(c, body, 0, 0, text);
    }
    // A button that fails does not stop the ones after it, but turns the status to RM_ERROR. The
    // strings have no say in the status.
    for (RMuint8 i = 0; buttons && i < count; ++i)
      if (buttons[i] && gfx::DrawButtonAt(c, *buttons[i], 0, 0) != RM_OK) status = RM_ERROR;
  }
  if (gfx::Tracing()) {
    sdk::JsonText cap(caption ? caption : ""), body(text ? text : "");
    sim_trace("gfxDrawMessageBox", "\"caption\":\"%s\",\"text\":\"%s\",\"buttons\":%u,\"status\":%d", cap.c_str(),
              body.c_str(), count, status);
  }
  return status;
}

extern "C" RMstatus gfxDrawPicture(struct RUA*, const RMascii* file, GFXLib_scaletype scale, RMuint32 background) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (gfx::TargetCanvas(&c)) {
    // The whole clip is filled first, so the colour shows around a smaller picture and remains
    // when the picture cannot be loaded.
    gfx::Fill(c, c.clip, background);
    status = gfx::DrawPictureIn(c, file, scale, c.clip);
  }
  gfx::TracePicture("gfxDrawPicture", file, int(scale), status);
  return status;
}

extern "C" RMstatus p_gfxDrawPicture(struct RUA*, const RMgfxContainer* container, const RMascii* file,
                                     GFXLib_scaletype scale) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (gfx::TargetCanvas(&c)) {
    status = gfx::Repaint(c, container, c.clip);
    // The picture is tried even after a failed repaint; either failure makes the call fail.
    if (gfx::DrawPictureIn(c, file, scale, c.clip) != RM_OK) status = RM_ERROR;
  }
  gfx::TracePicture("p_gfxDrawPicture", file, int(scale), status);
  return status;
}

extern "C" RMstatus p_gfxDrawPicture_with_rect(struct RUA*, const RMgfxContainer* container, const RMascii* file,
                                               GFXLib_scaletype scale, const tagRect* rect) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (rect && gfx::TargetCanvasFor(&c)) {
    const Rect area{rect->x, rect->y, rect->width, rect->height};
    gfx::NoteDrawn(c, area);
    // Only the given area is repainted and drawn on, unlike p_gfxDrawPicture, which uses the whole
    // clip.
    status = gfx::Repaint(c, container, area);
    if (gfx::DrawPictureIn(c, file, scale, area) != RM_OK) status = RM_ERROR;
  }
  gfx::TracePicture("p_gfxDrawPicture_with_rect", file, int(scale), status);
  return status;
}

extern "C" RMstatus gfxStopPictureDisplay(struct RUA*) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (gfx::TargetCanvas(&c)) {
    // Clears what the last picture covered and then forgets it, so a second call has an empty area
    // to clear. This order matters: resetting first would lose the area.
    gfx::Fill(c, gfx::LastPicture(), 0);
    gfx::SetLastPicture(Rect{});
    status = RM_OK;
  }
  gfx::Trace("gfxStopPictureDisplay", status);
  return status;
}

extern "C" RMstatus gfxDrawRect(struct RUA*, RMuint16 x, RMuint16 y, RMuint16 w, RMuint16 h, RMuint32 colour) {
  return gfx::FillTarget("gfxDrawRect", x, y, w, h, colour);
}

// Blanking is a fill with colour 0.
extern "C" RMstatus gfxBlankRect(struct RUA*, RMuint16 x, RMuint16 y, RMuint16 w, RMuint16 h) {
  return gfx::FillTarget("gfxBlankRect", x, y, w, h, 0);
}

// The length runs along x and the thickness grows downwards from y.
extern "C" RMstatus gfxDrawHLine(struct RUA*, RMuint16 x, RMuint16 y, RMuint16 length, RMuint16 thickness,
                                 RMuint32 colour) {
  return gfx::FillTarget("gfxDrawHLine", x, y, length, thickness, colour);
}

// Length and thickness change places against the horizontal line: the thickness becomes the width,
// growing to the right of x.
extern "C" RMstatus gfxDrawVLine(struct RUA*, RMuint16 x, RMuint16 y, RMuint16 length, RMuint16 thickness,
                                 RMuint32 colour) {
  return gfx::FillTarget("gfxDrawVLine", x, y, thickness, length, colour);
}

extern "C" RMstatus p_gfxDrawPercentage(struct RUA*, RMuint16 x, RMuint16 y, RMuint16 w, RMuint16 h,
                                        RMuint16 border, RMuint32 frameColour, RMuint32 barColour,
                                        RMuint32 emptyColour, RMint32 percent) {
  Guard g(Lock());
  Canvas c;
  const RMstatus status = gfx::TargetCanvas(&c) ? RM_OK : RM_ERROR;
  // Limited to 0 to 100 before the target is tested, so the trace shows the limited value even
  // when nothing is drawn.
  percent = std::max<RMint32>(0, std::min<RMint32>(100, percent));
  if (status == RM_OK) {
    const Rect r{x, y, w, h};
    // The frame never leaves less than 2 pixels of bar inside.
    const int b = std::max(0, std::min<int>(border, (std::min<int>(w, h) - 2) / 2));
    // The frame is painted as a full rectangle; the two fills below cover its inside and leave the
    // border standing.
    gfx::Fill(c, r, frameColour);
    // A border of 8 on a bar of 100 x 10 is cut to (10 - 2) / 2 = 4, which leaves 92 x 2 inside.
    const Rect in{r.x + b, r.y + b, r.w - 2 * b, r.h - 2 * b};
    // At 50 percent, 92 pixels inside give 46 filled. The empty part takes the remaining width, so
    // the two always meet without a gap, however the division rounds.
    const int filled = int((long long)in.w * percent / 100);
    gfx::Fill(c, Rect{in.x, in.y, filled, in.h}, barColour);
    gfx::Fill(c, Rect{in.x + filled, in.y, in.w - filled, in.h}, emptyColour);
  }
  if (gfx::Tracing())
    sim_trace("p_gfxDrawPercentage", "\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"percent\":%d,\"status\":%d", x, y, w, h,
              percent, status);
  return status;
}
