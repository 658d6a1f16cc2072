// Buttons, menus, strings and lists.
//
// Buttons: the picture for the state (selectedFile while selected, when
// given, else file); without a picture, the background colour, a frame of
// the outline colour (3 pixels while selected, else 1) and rounded corners
// of 8 pixels; then the text by textalign (left and right 6 pixels in,
// indented 24 and 48). Disabled texts are drawn at half their alpha.
// Strings: background unless transparentbackground, a 2-pixel frame of the
// selection colour while focused, the text, and for a focused input field
// (type not 0) a caret after `cursor` characters.
// Menus: background and a 2-pixel frame of menuOutlineColor, one row per
// item (text left, textvalue right), the selected item filled with the
// outline colour while the menu is focused.
// Lists: rows of ListRowHeight; the focus row filled with the outline colour
// while focused (text in the background colour when invertDisplay); icons in
// a column of iconWidth; the scroll indicator at the right edge: pointing
// down at the bottom while more rows follow (scrollState 1, 2), upside down
// at the top while rows precede (2, 3).
#include <algorithm>
#include <string>

#include "gfx_internal.h"
#include "gfxlib.h"
#include "sim/sim_core.h"
#include "sim_internal.h"

namespace gfx {

namespace {

constexpr int kRadius = 8;
constexpr char kUntypedPlace = '#';

Rect PartRect(int x, int y, int w, int h) { return Rect{x, y, w, h}; }

std::uint32_t TextColour(std::uint32_t fg, std::uint32_t state) {
  return state == GFX_STATE_DISABLED ? ScaleAlpha(fg, 128) : fg;
}

void TraceObject(const char* call, const Rect& r, const char* text, RMstatus status) {
  if (!Tracing()) return;
  sdk::JsonText t(text ? text : "");
  sim_trace(call, "\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"text\":\"%s\",\"status\":%d", r.x, r.y, r.w, r.h,
            t.c_str(), status);
}

const char* ButtonPicture(const tagRMButtonObject& b) {
  return (b.state == GFX_STATE_SELECTED && b.selectedFile) ? b.selectedFile : b.file;
}

// The smallest rectangle holding both.
Rect Bound(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return Rect{x, y, right - x, bottom - y};
}

}  // namespace

RMstatus DrawButtonAt(const Canvas& c, const tagRMButtonObject& b, int dx, int dy, Rect* drawn) {
  if (drawn) *drawn = Rect{};
  if (!b.visible) return RM_OK;
  const Rect r = PartRect(int(b.x) + dx, int(b.y) + dy, b.width, b.height);
  RMstatus status = RM_OK;
  const char* pic = ButtonPicture(b);
  PicturePtr p = pic ? LoadPicture(pic) : nullptr;
  if (pic && !p) status = RM_ERROR;
  // The picture is drawn whole from the button's corner.
  Rect area = Intersect(c.clip, r);
  if (p) area = Bound(area, Intersect(c.clip, Rect{r.x, r.y, int(p->width), int(p->height)}));
  if (drawn) *drawn = area;
  SettleStaleIn(c, area);
  const bool pictured = p != nullptr;
  if (p) {
    BlitOptions o;
    o.useTransparent = b.usetransparentcolor != 0;
    o.transparent = b.transparentcolor;
    Blit(c, *p, r.x, r.y, o);
  }
  if (!pictured) {
    const int radius = b.rounded ? kRadius : 0;
    PaintBackground(c, r, radius, b.backgroundcolor);
    if (Alpha(b.outlinecolor)) Frame(c, r, b.state == GFX_STATE_SELECTED ? 3 : 1, radius, b.outlinecolor);
  }
  if (b.text && *b.text) {
    TextStyle ts;
    ts.pixels = FontPixels(b.fontfile);
    ts.colour = TextColour(b.foregroundcolor, b.state);
    switch (b.textalign) {
      case 0: ts.align = Align::Left, ts.padding = 6; break;
      case 1: ts.align = Align::Right, ts.padding = 6; break;
      case 3: ts.align = Align::Left, ts.padding = 24; break;
      case 4: ts.align = Align::Left, ts.padding = 48; break;
      default: ts.align = Align::Centre; break;
    }
    DrawText(c, r, b.text, ts);
  }
  return status;
}

RMstatus DrawStringAt(const Canvas& c, const tagRMStringObject& s, int dx, int dy, const char* text) {
  if (!s.visible) return RM_OK;
  const Rect r = PartRect(int(s.x) + dx, int(s.y) + dy, s.width, s.height);
  if (!s.transparentbackground) PaintBackground(c, r, 0, s.backgroundcolor);
  if (s.focused) {
    const std::uint32_t sel = Alpha(s.selectioncolor) ? s.selectioncolor : s.outlinecolor;
    if (Alpha(sel)) Frame(c, r, 2, 0, sel);
  }
  TextStyle ts;
  ts.pixels = FontPixels(s.fontfile);
  ts.colour = s.foregroundcolor;
  ts.masked = s.type == GFX_STRING_PASSWORD;
  ts.align = s.textalign == 1 ? Align::Right : s.textalign == 2 ? Align::Centre : Align::Left;
  ts.padding = ts.align == Align::Centre ? 0 : 4;
  const bool caret = s.focused && s.type != 0;
  std::string shown = text ? text : "";
  // A masked field's trailing '#' are its places not typed yet: not shown.
  if (ts.masked) {
    const std::size_t last = shown.find_last_not_of(kUntypedPlace);
    shown.resize(last == std::string::npos ? 0 : last + 1);
  }
  const int caretX = DrawText(c, r, shown.c_str(), ts, caret ? int(s.cursor) : -1);
  if (caret) Fill(c.Clipped(r), Rect{caretX, r.y + (r.h - ts.pixels) / 2, 2, ts.pixels}, s.foregroundcolor);
  return RM_OK;
}

int ListRowHeight(const tagRMListObject& list) {
  int h = FontPixels(list.fontfile) + 10;
  if (list.iconWidth) h = std::max(h, int(list.iconheight) + 4);
  return std::max(h, 1);
}

namespace {

RMstatus DrawListRows(const Canvas& c, const RMgfxContainer* container, const tagRMListObject& l,
                      tagRMListItemRow* const* rows, RMuint8 count) {
  if (!l.visible) return RM_OK;
  const Rect r = PartRect(l.x, l.y, l.width, l.height);
  // A background colour replaces every pixel of the list's area: what lies
  // under it needs no repainting (its picture is still looked up).
  RMstatus status = Alpha(l.backgroundcolor) ? RepaintStatus(c, container, r) : RepaintOverPage(c, container, r);
  PaintBackground(c, r, 0, l.backgroundcolor);
  const int rowH = ListRowHeight(l);
  const int perPage = std::max(1, int(l.height) / rowH);
  const int indicatorW = (l.scrollIndicator && l.scrollIndicatorWidth) ? int(l.scrollIndicatorWidth) : 0;
  const int textLeft = 4 + (l.iconWidth ? int(l.iconWidth) + 4 : 0);
  const int n = std::min<int>(count, perPage);
  for (int i = 0; i < n; ++i) {
    if (!rows || !rows[i]) continue;
    const tagRMListItemRow& row = *rows[i];
    const Rect rr{r.x, r.y + i * rowH, r.w - indicatorW, rowH};
    const bool focus = l.focused && i == int(l.focusRow);
    if (focus) Fill(c, rr, l.outlinecolor);
    if (l.iconWidth && row.icon[0]) {
      if (PicturePtr p = LoadPicture(row.icon)) {
        BlitOptions o;
        o.useTransparent = l.transparentcolor != 0;
        o.transparent = l.transparentcolor;
        const Rect box{rr.x + 4, rr.y, l.iconWidth, rowH};
        Blit(c.Clipped(box), *p, box.x, rr.y + (rowH - int(p->height)) / 2, o);
      } else {
        status = RM_ERROR;
      }
    }
    TextStyle ts;
    ts.pixels = FontPixels(l.fontfile);
    ts.colour = TextColour(focus && l.invertDisplay ? l.backgroundcolor : l.foregroundcolor, row.state);
    ts.padding = textLeft;
    DrawText(c, rr, row.text, ts);
  }
  if (indicatorW && l.scrollState >= GFX_SCROLL_FIRST && l.scrollState <= GFX_SCROLL_LAST) {
    if (PicturePtr p = LoadPicture(l.scrollIndicator)) {
      // The picture (pointing down) at the bottom while more rows follow,
      // upside down at the top while rows precede.
      const Rect box{r.x + r.w - indicatorW, r.y, indicatorW, r.h};
      if (l.scrollState != GFX_SCROLL_LAST) Blit(c.Clipped(box), *p, box.x, r.y + r.h - int(p->height));
      if (l.scrollState != GFX_SCROLL_FIRST) {
        BlitOptions up;
        up.flipRows = true;
        Blit(c.Clipped(box), *p, box.x, r.y, up);
      }
    } else {
      status = RM_ERROR;
    }
  }
  return status;
}

RMstatus ListCall(const char* call, const RMgfxContainer* container, const tagRMListObject* list,
                  tagRMListItemRow* const* rows, RMuint8 count) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  const Rect area = list ? PartRect(list->x, list->y, list->width, list->height) : Rect{};
  // A background colour is written over every pixel of the area.
  const bool replaces = list && list->visible && Alpha(list->backgroundcolor) != 0;
  if (list && TargetCanvasFor(&c, &area, replaces)) {
    status = DrawListRows(c, container, *list, rows, count);
    NoteDrawn(c, area);
  }
  if (Tracing())
    sim_trace(call, "\"x\":%d,\"y\":%d,\"rows\":%u,\"focus\":%d,\"status\":%d", list ? list->x : 0,
              list ? list->y : 0, count, list ? int(list->focusRow) : 0, status);
  return status;
}

// A string starts from what lies under it: the picture kept under the open
// popup when it lies inside it, else the page's picture; a replacement
// without either is repainted from its container. A first drawing over a
// popup's fresh background restores the same pixels.
RMstatus StringCall(const char* call, const RMgfxContainer* container, bool repaint, const tagRMStringObject* s,
                    const char* text, int dx, int dy, bool popup = false) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  Rect r;
  if (s && TargetCanvasFor(&c)) {
    r = PartRect(int(s->x) + dx, int(s->y) + dy, s->width, s->height);
    status = RM_OK;
    const bool restored = RestorePopupPicture(c, r) || (!popup && RestorePagePicture(c, r));
    if (repaint && !restored) status = Repaint(c, container, r);
    NoteDrawn(c, r);
    if (DrawStringAt(c, *s, dx, dy, text) != RM_OK) status = RM_ERROR;
  }
  // Password texts never reach the trace.
  TraceObject(call, r, (s && s->type == GFX_STRING_PASSWORD) ? "" : text, status);
  return status;
}

}  // namespace

}  // namespace gfx

using gfx::Canvas;
using gfx::Guard;
using gfx::Lock;

// A page button is drawn over its container's picture, restored first, so
// a redraw in another state does not blend into the one before.
extern "C" RMstatus gfxDrawButton(struct RUA*, const RMgfxContainer* container, const tagRMButtonObject* b) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (b && gfx::TargetCanvasFor(&c)) {
    const gfx::Rect r{b->x, b->y, b->width, b->height};
    gfx::NoteDrawn(c, r);
    status = gfx::Repaint(c, container, r);
    gfx::Rect drawn;
    if (gfx::DrawButtonAt(c, *b, 0, 0, &drawn) != RM_OK) status = RM_ERROR;
    gfx::NoteDrawn(c, drawn);
  }
  gfx::TraceObject("gfxDrawButton", b ? gfx::Rect{b->x, b->y, b->width, b->height} : gfx::Rect{},
                   b ? b->text : nullptr, status);
  return status;
}

// A popup button is drawn over the picture kept under the popup, restored
// first, like a page button over its container's.
extern "C" RMstatus gfxDrawPopupButton(struct RUA*, const RMgfxContainer*, RMuint16 x, RMuint16 y,
                                       const tagRMButtonObject* b) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (b && gfx::TargetCanvas(&c)) {
    gfx::RestorePopupPicture(c, gfx::Rect{b->x + x, b->y + y, b->width, b->height});
    status = gfx::DrawButtonAt(c, *b, x, y);
  }
  gfx::TraceObject("gfxDrawButton", b ? gfx::Rect{b->x + x, b->y + y, b->width, b->height} : gfx::Rect{},
                   b ? b->text : nullptr, status);
  return status;
}

extern "C" RMstatus gfxHideButton(struct RUA*, const RMgfxContainer* container, const tagRMButtonObject* b) {
  return gfx::HideObject("gfxHideButton", container, b);
}

extern "C" RMstatus gfxUpdateButton(struct RUA*, const RMgfxContainer* container, tagRMBitmapObject* const* bitmaps,
                                    RMuint32 bitmapCount, const tagRMButtonObject* b) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (b && gfx::TargetCanvas(&c)) {
    const gfx::Rect r{b->x, b->y, b->width, b->height};
    status = gfx::Repaint(c, container, r);
    const Canvas under = c.Clipped(r);
    for (RMuint32 i = 0; bitmaps && i < bitmapCount; ++i)
      if (bitmaps[i] && gfx::DrawBitmapPart(under, *bitmaps[i], 0, 0) != RM_OK) status = RM_ERROR;
    if (gfx::DrawButtonAt(c, *b, 0, 0) != RM_OK) status = RM_ERROR;
  }
  gfx::TraceObject("gfxUpdateButton", b ? gfx::Rect{b->x, b->y, b->width, b->height} : gfx::Rect{},
                   b ? b->text : nullptr, status);
  return status;
}

extern "C" RMstatus gfxDrawMenu(struct RUA*, const RMgfxContainer* container, const tagRMMenuObject* m,
                                tagRMMenuItemRow* const* items, RMuint8 count) {
  Guard g(Lock());
  Canvas c;
  RMstatus status = RM_ERROR;
  if (m && gfx::TargetCanvas(&c)) {
    status = RM_OK;
    if (m->visible) {
      const gfx::Rect r{m->x, m->y, m->width, m->height};
      status = gfx::Repaint(c, container, r);
      const int radius = m->rounded ? 8 : 0;
      gfx::PaintBackground(c, r, radius, m->backgroundcolor);
      if (gfx::Alpha(m->menuOutlineColor)) gfx::Frame(c, r, 2, radius, m->menuOutlineColor);
      const int px = gfx::FontPixels(m->fontfile);
      int rowH = px + 12;
      if (count && rowH * count > r.h - 8) rowH = std::max(1, (r.h - 8) / count);
      for (int i = 0; items && i < count; ++i) {
        if (!items[i]) continue;
        const gfx::Rect rr{r.x + 4, r.y + 4 + i * rowH, r.w - 8, rowH};
        if (m->focused && i == m->selectedItem) gfx::FillRounded(c, rr, m->rounded ? 6 : 0, m->outlinecolor);
        gfx::TextStyle ts;
        ts.pixels = px;
        ts.colour = gfx::TextColour(m->foregroundcolor, items[i]->state);
        ts.padding = 8;
        gfx::DrawText(c, rr, items[i]->text, ts);
        ts.align = gfx::Align::Right;
        gfx::DrawText(c, rr, items[i]->textvalue, ts);
      }
    }
  }
  gfx::TraceObject("gfxDrawMenu", m ? gfx::Rect{m->x, m->y, m->width, m->height} : gfx::Rect{}, nullptr, status);
  return status;
}

extern "C" RMstatus gfxDrawString(struct RUA*, RMint32 xOffset, RMint32 yOffset, const tagRMStringObject* s) {
  return gfx::StringCall("gfxDrawString", nullptr, false, s, s ? s->text : nullptr, xOffset, yOffset);
}

extern "C" RMstatus gfxReplaceString(struct RUA*, const RMgfxContainer* container, const tagRMStringObject* s,
                                     const RMascii* text) {
  return gfx::StringCall("gfxReplaceString", container, true, s, text, 0, 0);
}

extern "C" RMstatus gfxReplacePopupString(struct RUA*, const RMgfxContainer* container,
                                          const tagRMStringObject* s, const RMascii* text) {
  return gfx::StringCall("gfxReplacePopupString", container, true, s, text, 0, 0, true);
}

extern "C" RMstatus p_gfxReplacePopupString_transparent(struct RUA*, const RMgfxContainer*,
                                                        const tagRMStringObject* s, const RMascii* text) {
  return gfx::StringCall("p_gfxReplacePopupString_transparent", nullptr, true, s, text, 0, 0, true);
}

extern "C" RMstatus gfxHideString(struct RUA*, const RMgfxContainer* container, const tagRMStringObject* s) {
  return gfx::HideObject("gfxHideString", container, s);
}

extern "C" RMuint32 gfxGetListItemsPerPage(struct RUA*, const tagRMListObject* list) {
  if (!list) return 1;
  const int n = int(list->height) / gfx::ListRowHeight(*list);
  return n < 1 ? 1u : RMuint32(n);
}

extern "C" RMstatus gfxDrawList(struct RUA*, const RMgfxContainer* container, const tagRMListObject* list,
                                tagRMListItemRow* const* rows, RMuint8 count, RMuint8) {
  return gfx::ListCall("gfxDrawList", container, list, rows, count);
}

extern "C" RMstatus gfxDrawPopupList(struct RUA*, const RMgfxContainer* container, const tagRMListObject* list,
                                     tagRMListItemRow* const* rows, RMuint8 count, RMuint8) {
  return gfx::ListCall("gfxDrawPopupList", container, list, rows, count);
}

extern "C" RMstatus gfxHideList(struct RUA*, const RMgfxContainer* container, const tagRMListObject* l) {
  return gfx::HideObject("gfxHideList", container, l);
}
