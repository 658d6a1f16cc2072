// Raster primitives: fills, frames, rounded corners, picture blits and
// scaling, all clipped to the canvas.
#include <algorithm>
#include <cstring>

#include "gfx_internal.h"

namespace gfx {

// Source-over for colours that are not premultiplied. At least one alpha must be non-zero, as wt
// is the divisor. Example: s 0x80ff0000 over d 0xff0000ff gives ws 32640, wd 32385 and wt 65025,
// so red is 128, blue 127, alpha 255: 0xff80007f.
std::uint32_t OverBlend(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t sa = s >> 24, da = d >> 24;
  const std::uint32_t inv = 255 - sa;
  // Weights scaled by 255: source sa*255, destination da*inv.
  const std::uint32_t ws = sa * 255, wd = da * inv, wt = ws + wd;
  auto ch = [&](int shift) {
    const std::uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
    return ((sc * ws + dc * wd + wt / 2) / wt) & 0xff;
  };
  const std::uint32_t oa = (wt + 127) / 255;
  return (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Multiplies the alpha by a/255, rounded, and leaves the colour bits alone. Expects a in 0..255;
// alpha 255 with a 128 gives 128.
std::uint32_t ScaleAlpha(std::uint32_t c, unsigned a) {
  const std::uint32_t na = ((c >> 24) * a + 127) / 255;
  return (na << 24) | (c & 0xffffffu);
}

// Stores the colour as it is, alpha included, without blending. Only pixels inside the clip
// change.
void Fill(const Canvas& c, const Rect& r, std::uint32_t colour) {
  const Rect k = Intersect(c.clip, r);
  if (k.Empty()) return;
  const std::size_t bytes = std::size_t(k.w) * sizeof(std::uint32_t);
  std::uint32_t* first = c.px + std::size_t(k.y) * c.stride + k.x;
  const std::uint8_t low = std::uint8_t(colour);
  if (colour == std::uint32_t(low) * 0x01010101u) {
    // Four equal bytes (clear, opaque white): a byte fill.
    for (int y = 0; y < k.h; ++y) std::memset(first + std::size_t(y) * c.stride, low, bytes);
    return;
  }
  // One row, copied into the others.
  std::fill(first, first + k.w, colour);
  for (int y = 1; y < k.h; ++y) std::memcpy(first + std::size_t(y) * c.stride, first, bytes);
}

namespace {

// Horizontal inset of a rounded rectangle's row `dy` rows from its nearest
// top or bottom edge (0 outside the corner band).
int CornerInset(int dy, int radius) {
  if (radius <= 0 || dy >= radius) return 0;
  // Pixel centres: distance from the circle centre at (radius, radius).
  const int cy = radius - dy;  // rows above centre, >= 1
  for (int inset = 0; inset < radius; ++inset) {
    const int cx = radius - inset;
    // Inside when the pixel centre lies in the circle.
    const long dx2 = long(2 * cx - 1) * (2 * cx - 1), dy2 = long(2 * cy - 1) * (2 * cy - 1);
    // Both sides are in half pixels, which keeps the centres whole numbers: the diameter squared
    // is 4 * radius * radius. For radius 4 the limit is 64, and rows 0 to 3 get insets 2, 1, 0, 0.
    if (dx2 + dy2 <= long(4) * radius * radius) return inset;
  }
  return radius;
}

// Half the shorter side is the most that keeps opposite corners from overlapping: a 10x6 rectangle
// asked for radius 8 gets 3.
int ClampRadius(const Rect& r, int radius) {
  radius = std::min(radius, std::min(r.w, r.h) / 2);
  return radius < 0 ? 0 : radius;
}

}  // namespace

void FillRounded(const Canvas& c, const Rect& r, int radius, std::uint32_t colour) {
  radius = ClampRadius(r, radius);
  if (radius == 0) return Fill(c, r, colour);
  for (int row = 0; row < r.h; ++row) {
    // Distance to the nearer horizontal edge, so the bottom corners mirror the top ones.
    const int dy = std::min(row, r.h - 1 - row);
    const int in = CornerInset(dy, radius);
    Fill(c, Rect{r.x + in, r.y + row, r.w - 2 * in, 1}, colour);
  }
}

// Draws only the ring, row by row, and leaves the pixels inside it untouched. Rows above and below
// the inner rectangle are one span, the others a left and a right piece.
void Frame(const Canvas& c, const Rect& r, int thickness, int radius, std::uint32_t colour) {
  if (r.Empty() || thickness <= 0) return;
  radius = ClampRadius(r, radius);
  const Rect inner{r.x + thickness, r.y + thickness, r.w - 2 * thickness, r.h - 2 * thickness};
  // Taking the thickness off the radius keeps both arcs around the same centre.
  const int innerRadius = std::max(0, radius - thickness);
  for (int row = 0; row < r.h; ++row) {
    const int dy = std::min(row, r.h - 1 - row);
    const int out = CornerInset(dy, radius);
    const int y = r.y + row;
    // An empty inner rectangle means the border fills everything, so each row is solid.
    if (inner.Empty() || y < inner.y || y >= inner.y + inner.h) {
      Fill(c, Rect{r.x + out, y, r.w - 2 * out, 1}, colour);
      continue;
    }
    const int idy = std::min(y - inner.y, inner.y + inner.h - 1 - y);
    const int in = CornerInset(idy, ClampRadius(inner, innerRadius));
    // Runs from the outer arc to the inner one. For a 20x20 frame at x 0 with thickness 2 and
    // radius 4, row 2 has out 0 and in 1: the left piece covers 0..2, the right one 17..19.
    Fill(c, Rect{r.x + out, y, inner.x + in - (r.x + out), 1}, colour);
    const int rightStart = inner.x + inner.w - in;
    Fill(c, Rect{rightStart, y, r.x + r.w - out - rightStart, 1}, colour);
  }
}

void PaintBackground(const Canvas& c, const Rect& r, int radius, std::uint32_t colour) {
  // FillRounded overwrites instead of blending, so a colour of alpha 0 would erase what is there.
  if (Alpha(colour) == 0) return;
  FillRounded(c, r, radius, colour);
}

void Blit(const Canvas& c, const Picture& p, int x, int y, const BlitOptions& o) {
  const Rect k = Intersect(c.clip, Rect{x, y, int(p.width), int(p.height)});
  if (k.Empty()) return;
  // The key compares colour only; a pixel matches whatever its alpha.
  const std::uint32_t key = o.transparent & 0xffffffu;
  auto sourceRow = [&](int row) {
    // Flipped, the top destination row takes the last source row. Adding k.x - x skips the columns
    // clipped off on the left.
    const int r = o.flipRows ? int(p.height) - 1 - (row - y) : row - y;
    return p.px + std::size_t(r) * p.width + (k.x - x);
  };
  // A transparent key forces the pixel loop, because each pixel must be tested.
  if (!o.useTransparent && (o.replace || p.opaque)) {
    // Opaque pixels over anything, or a copy: whole rows at once.
    for (int row = k.y; row < k.y + k.h; ++row) std::copy_n(sourceRow(row), k.w, c.px + std::size_t(row) * c.stride + k.x);
    return;
  }
  for (int row = k.y; row < k.y + k.h; ++row) {
    const std::uint32_t* src = sourceRow(row);
    std::uint32_t* dst = c.px + std::size_t(row) * c.stride + k.x;
    if (!o.useTransparent) {
      for (int i = 0; i < k.w; ++i) dst[i] = Over(dst[i], src[i]);
      continue;
    }
    for (int i = 0; i < k.w; ++i) {
      const std::uint32_t s = src[i];
      if ((s & 0xffffffu) == key) continue;
      dst[i] = o.replace ? s : Over(dst[i], s);
    }
  }
}

// Bilinear scaling, blended over the canvas. Equal sizes go through Blit, which needs no
// interpolation.
void BlitScaled(const Canvas& c, const Picture& p, const Rect& dst) {
  if (dst.Empty() || p.width == 0 || p.height == 0) return;
  if (dst.w == int(p.width) && dst.h == int(p.height)) return Blit(c, p, dst.x, dst.y);
  const Rect k = Intersect(c.clip, dst);
  if (k.Empty()) return;
  // Fixed point 16.16 source coordinates of destination pixel centres.
  const std::int64_t sx = (std::int64_t(p.width) << 16) / dst.w;
  const std::int64_t sy = (std::int64_t(p.height) << 16) / dst.h;
  for (int row = k.y; row < k.y + k.h; ++row) {
    // Measured from dst, not from the clipped k, so a partial repaint gives the same pixels as a
    // full one. Half a step is added and half a source pixel taken off to align the centres.
    // Across, 2 pixels onto 4 give a step of 0x8000; column 1 lands at 0x4000, a quarter of the
    // way from pixel 0 to 1.
    std::int64_t fy = (row - dst.y) * sy + sy / 2 - 0x8000;
    if (fy < 0) fy = 0;
    const std::uint32_t y0 = std::min<std::uint32_t>(std::uint32_t(fy >> 16), p.height - 1);
    // At the last row or column the neighbour is the pixel itself, so nothing is read past the
    // picture.
    const std::uint32_t y1 = std::min<std::uint32_t>(y0 + 1, p.height - 1);
    const std::uint32_t wy = std::uint32_t(fy & 0xffff) >> 8;
    std::uint32_t* out = c.px + std::size_t(row) * c.stride;
    for (int col = k.x; col < k.x + k.w; ++col) {
      std::int64_t fx = (col - dst.x) * sx + sx / 2 - 0x8000;
      if (fx < 0) fx = 0;
      const std::uint32_t x0 = std::min<std::uint32_t>(std::uint32_t(fx >> 16), p.width - 1);
      const std::uint32_t x1 = std::min<std::uint32_t>(x0 + 1, p.width - 1);
      const std::uint32_t wx = std::uint32_t(fx & 0xffff) >> 8;
      const std::uint32_t a = p.px[std::size_t(y0) * p.width + x0], b = p.px[std::size_t(y0) * p.width + x1];
      const std::uint32_t cc = p.px[std::size_t(y1) * p.width + x0], d = p.px[std::size_t(y1) * p.width + x1];
      std::uint32_t v = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t top = ((a >> shift) & 0xff) * (256 - wx) + ((b >> shift) & 0xff) * wx;
        const std::uint32_t bot = ((cc >> shift) & 0xff) * (256 - wx) + ((d >> shift) & 0xff) * wx;
        // The weights of the four pixels sum to 65536; 32768 rounds to nearest before the shift.
        const std::uint32_t m = (top * (256 - wy) + bot * wy + 32768) >> 16;
        v |= (m & 0xff) << shift;
      }
      out[col] = Over(out[col], v);
    }
  }
}

}  // namespace gfx
