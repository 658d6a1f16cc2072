// Shared pieces of the graphics family: the library lock and state, the
// surface registry, the raster primitives, pictures and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstring>
#include <mutex>
#include <vector>

#include "gfx_parts.h"
#include "rmdef.h"

namespace gfx {

// ---- rectangles and canvases ---------------------------------------------

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};
Rect Intersect(const Rect& a, const Rect& b);

// A view of pixels with a clip rectangle; drawing never leaves the clip.
struct Canvas {
  std::uint32_t* px = nullptr;
  int stride = 0;  // pixels per row
  Rect clip;       // inside the surface
  Canvas Clipped(const Rect& r) const {
    Canvas c = *this;
    c.clip = Intersect(clip, r);
    return c;
  }
};

// ---- library lock and state ----------------------------------------------

// One lock serialises every draw, the registry and snapshot copies.
std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// The drawing target (under the lock), for a call that draws on it: the
// screen watcher learns of the draw, and the whole target counts as drawn
// on (see NoteDrawn). False when gfxInit / gfxSetOSDParams have not made one
// or its surface is gone.
bool TargetCanvas(Canvas* canvas);
// The same for a call that draws only inside rectangles it names with
// NoteDrawn, before it gives the lock back. A call that names the one area
// it draws in may leave a page repaint put off elsewhere (see SettleStale);
// with `replaces` it writes every pixel of that area without reading one.
bool TargetCanvasFor(Canvas* canvas, const Rect* area = nullptr, bool replaces = false);
// The same for reading it (snapshots, the composed screen).
bool PeekTargetCanvas(Canvas* canvas);

// ---- surface registry (gfx_surface.cpp) ------------------------------------

struct SurfaceView {
  std::uint32_t* px = nullptr;
  std::uint32_t width = 0, height = 0;
};
// Under the lock. The pixels are up to date: a page repaint put off is done.
bool FindSurface(std::uint32_t address, SurfaceView* view);
// The same without that, for the drawing calls (see SettleStale).
bool LookUpSurface(std::uint32_t address, SurfaceView* view);

// ---- raster primitives (gfx_raster.cpp) -----------------------------------

inline std::uint32_t Alpha(std::uint32_t c) { return c >> 24; }
// Source-over of straight-alpha ARGB where both alphas lie strictly between
// 0 and 255 (or the destination's is 255: OverOpaque gives the same).
std::uint32_t OverBlend(std::uint32_t dst, std::uint32_t src);
// The blend over an opaque destination: the weights add up to 255 * 255,
// and each channel is sc * sa + dc * (255 - sa) divided by 255, rounded to
// nearest, which (t + (t >> 8)) >> 8 with t = x + 128 gives exactly for
// every x up to 255 * 255. The three channels go in 16-bit lanes of one
// 64-bit word: no lane exceeds 16 bits at any step.
inline std::uint64_t ColourLanes(std::uint32_t c) {
  return (std::uint64_t(c) & 0xff) | (std::uint64_t(c) & 0xff00) << 8 | (std::uint64_t(c) & 0xff0000) << 16;
}
inline std::uint32_t OverOpaque(std::uint32_t d, std::uint32_t s) {
  constexpr std::uint64_t kLow = 0x000000ff00ff00ffull, kHalf = 0x0000008000800080ull;
  const std::uint64_t sa = s >> 24;
  const std::uint64_t t = ColourLanes(s) * sa + ColourLanes(d) * (255 - sa) + kHalf;
  const std::uint64_t q = ((t + ((t >> 8) & kLow)) >> 8) & kLow;
  return 0xff000000u | std::uint32_t(q & 0xff) | std::uint32_t(q >> 8 & 0xff00) | std::uint32_t(q >> 16 & 0xff0000);
}
// Source-over of straight-alpha ARGB.
inline std::uint32_t Over(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t sa = s >> 24, da = d >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  if (da == 0) return s;
  return da == 255 ? OverOpaque(d, s) : OverBlend(d, s);
}
// Colour with its alpha multiplied by a/255.
std::uint32_t ScaleAlpha(std::uint32_t c, unsigned a);

void Fill(const Canvas& c, const Rect& r, std::uint32_t colour);
// Fill with the corners cut by circles of radius `radius`.
void FillRounded(const Canvas& c, const Rect& r, int radius, std::uint32_t colour);
// A frame `thickness` wide along the inside of r, rounded like FillRounded.
void Frame(const Canvas& c, const Rect& r, int thickness, int radius, std::uint32_t colour);
// A background colour with alpha 0 leaves the pixels below (objects whose
// colour was not written show what lies under them).
void PaintBackground(const Canvas& c, const Rect& r, int radius, std::uint32_t colour);

// ---- pictures (gfx_picture_*.cpp) ------------------------------------------

constexpr std::uint32_t kMaxPictureSide = 4096;

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::uint32_t* px = nullptr;  // malloc'ed ARGB, rows top down
  bool opaque = false;          // every alpha is 255
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();
  std::size_t Bytes() const { return std::size_t(width) * height * 4u; }
};
using PicturePtr = std::shared_ptr<const Picture>;

// Decoders: RM_OK with a malloc'ed ARGB buffer, or RM_ERROR with `why` set.
// They never read outside [data, data + size).
RMstatus DecodePng(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why);
RMstatus DecodeJpeg(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                    std::uint32_t* h, const char** why);
RMstatus DecodeBmp(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why);
RMstatus DecodeGif(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why);
// Run-length compressed BMP (8 or 4 bits a pixel): IsRleBmp says whether
// the header names it, DecodeBmpRle decodes it (gfx_picture_bmp_rle.cpp).
bool IsRleBmp(const std::uint8_t* data, std::size_t size);
RMstatus DecodeBmpRle(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                      std::uint32_t* h, const char** why);
// By signature.
RMstatus DecodeAny(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why);

// A picture file (device path) through the cache; null when it does not load
// (traced). Under the lock.
PicturePtr LoadPicture(const char* file);

struct BlitOptions {
  bool useTransparent = false;
  std::uint32_t transparent = 0;  // RGB compared, alpha ignored
  bool replace = false;           // copy instead of source-over
  bool flipRows = false;          // upside down
};
// Draws the picture with its top left corner at (x, y).
void Blit(const Canvas& c, const Picture& p, int x, int y, const BlitOptions& o = {});
// Draws the picture scaled into `dst` (bilinear).
void BlitScaled(const Canvas& c, const Picture& p, const Rect& dst);

// ---- text (gfx_font.cpp) ------------------------------------------------------

// Pixel height for a font name: "...<w>x<h>" gives h, anything else 20.
int FontPixels(const char* fontName);

enum class Align { Left, Right, Centre };
struct TextStyle {
  int pixels = 20;
  std::uint32_t colour = 0xffffffff;
  Align align = Align::Left;
  int padding = 0;      // from the aligned edge
  bool masked = false;  // one '*' per character
};
// Draws one line of UTF-8 text centred vertically in `field`, clipped to the
// field; a centred text too wide for the field is drawn smaller. Answers the pen x after `caretChars` characters (for a caret) when
// caretChars >= 0.
int DrawText(const Canvas& c, const Rect& field, const char* text, const TextStyle& style,
             int caretChars = -1);
// Advance width of the text in pixels.
int TextWidth(const char* text, int pixels, bool masked);

// Decodes one character: an invalid byte gives its Latin-1 value; never reads
// past a terminator. Advances p.
std::uint32_t NextCodepoint(const unsigned char*& p);

// ---- helpers ---------------------------------------------------------------

// The leading file, x, y of a container (a tagRMBitmapObject or a
// tagRMPageBackground).
struct ContainerHead {
  const char* file = nullptr;
  int x = 0, y = 0;
};
ContainerHead ReadContainer(const RMgfxContainer* container);

// Repaints r from the container's picture (0 outside it, and everywhere
// without a container). RM_ERROR when the container's picture does not load.
RMstatus Repaint(const Canvas& c, const RMgfxContainer* container, const Rect& r);
// Repaint, with nothing drawn where the target still shows the page that
// the container's picture would draw (call it before NoteDrawn of r).
RMstatus RepaintOverPage(const Canvas& c, const RMgfxContainer* container, const Rect& r);
// What Repaint answers, without drawing.
RMstatus RepaintStatus(const Canvas& c, const RMgfxContainer* container, const Rect& r);
// Whether `outer` holds all of `inner`.
bool Covers(const Rect& outer, const Rect& inner);

// The area a picture object covers; empty when its picture does not load.
Rect PictureArea(const tagRMBitmapObject& b);

// Repaints the container under an object's rectangle (hiding the object),
// traced under the caller's name.
RMstatus HideRect(const char* call, const RMgfxContainer* container, bool present, const Rect& r);
template <typename Object>
RMstatus HideObject(const char* call, const RMgfxContainer* container, const Object* o) {
  return HideRect(call, container, o != nullptr, o ? Rect{o->x, o->y, o->width, o->height} : Rect{});
}

// Object drawing shared by several calls (gfx_draw_widgets.cpp).
// With `drawn`, the area drawn on (empty when nothing was) is stored there.
RMstatus DrawButtonAt(const Canvas& c, const tagRMButtonObject& b, int dx, int dy, Rect* drawn = nullptr);
RMstatus DrawStringAt(const Canvas& c, const tagRMStringObject& s, int dx, int dy, const char* text);
RMstatus DrawBitmapPart(const Canvas& c, const tagRMBitmapObject& b, int dx, int dy, Rect* drawn = nullptr);
int ListRowHeight(const tagRMListObject& list);

// The open popup's picture (gfx_popup_picture.cpp): the screen under its
// objects, kept once its background is drawn over the page, so that an
// object drawn again starts from what lay under it instead of blending
// over its previous look. Under the lock.
void KeepPopupPicture(const Canvas& c, const Rect& area);
// Copies the kept picture back into r; false (nothing done) when r is not
// wholly inside it or nothing is kept for this surface.
bool RestorePopupPicture(const Canvas& c, const Rect& r);
// The popup is gone or painted over.
void DropPopupPicture();

// The page's picture (gfx_page_picture.cpp): the page as its drawing left it
// (background, bitmaps, buttons), kept up to date by the bitmaps drawn or
// hidden on it later. A string drawn again starts from it, so anti-aliased
// text never blends over its own previous look. Under the lock.
//
// How the page was started: cleared, then its picture drawn at (x, y).
struct PageBase {
  PicturePtr picture;  // none when null
  int x = 0, y = 0;
  bool cleared = false;
};
// Taken once the layers are drawn; `layers` holds every area they drew on.
void KeepPagePicture(const Canvas& c, const PageBase& base, const std::vector<Rect>& layers);
void UpdatePagePicture(const Canvas& c, const Rect& r);
bool RestorePagePicture(const Canvas& c, const Rect& r);
// Whether the target shows in r just the page's base, untouched, and that
// base is `picture` put at x, y: what a repaint from it would draw.
bool ShowsPageBase(const Canvas& c, const Rect& r, const Picture& picture, int x, int y);
// What was drawn on the target since its page picture was taken, so that a
// page on the same background repaints only that: NoteDrawn for a rectangle,
// NoteDrawnEverywhere when anything may have been written anywhere (a call
// that names no area, the surface written from outside the library).
void NoteDrawn(const Canvas& c, const Rect& r);
void NoteDrawnEverywhere();
// A surface was mapped for the host (or unmapped): while one is, the target
// may be written anywhere. Takes the lock.
void NoteSurfaceMapped(bool mapped);
// The surface of these pixels goes: a page picture taken of it is dropped.
void ForgetPagePicture(const std::uint32_t* surface);
// Brings the target back to `base` (cleared, its picture) where it may
// differ from it: what was drawn since and the page picture's own patches,
// put off as below.
// False, with nothing done, when that is not known: another target or
// background, or anything drawn without an area; the caller draws the page
// whole. *repainted counts the pixels repainted.
bool RepaintPageBase(const Canvas& c, const PageBase& base, std::uint64_t* repainted);
// That repaint is put off until the pixels are used: each use of the
// surface, for drawing or reading, calls SettleStale first. A drawing that
// names its area settles only what meets it, and with `replaces` drops
// what lies inside it; any other use settles everything.
void SettleStale(const std::uint32_t* surface, const Rect* area = nullptr, bool replaces = false);
// For a drawing inside a call, over r on c.
void SettleStaleIn(const Canvas& c, const Rect& r);

// Records the rectangle of the last picture drawn (gfxStopPictureDisplay).
void SetLastPicture(const Rect& r);
Rect LastPicture();

// Trace helper: true when tracing is on.
bool Tracing();

}  // namespace gfx
