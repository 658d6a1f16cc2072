// Pictures scaled onto the composed screen: area average down, bilinear up,
// separable, in premultiplied alpha.
#include "screen_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_internal.h"

namespace screen {

namespace {

// Draws a rectangle of a picture into a rectangle of a 32-bit ARGB screen, clipped to it and mixed
// over what is there. Both DrawScaled overloads wrap their picture in a row reader for
// DrawScaledRows; the PictureView one converts each row through RowToArgb as it is asked for. Taps
// gives, for each output position on one axis, the source positions and their shares. Each needed
// source row is read once, from top to bottom, scaled across, and added to the output rows it
// feeds.
struct Tap {
  std::uint32_t index;
  float weight;
};

// Per output position, the source taps along one axis: `count` outputs from
// [start, start + extent) of a source `size` long.
std::vector<std::vector<Tap>> Taps(double start, double extent, double outStart, std::int64_t out0, std::int64_t out1,
                                   double outExtent, std::uint32_t size) {
  std::vector<std::vector<Tap>> taps(std::size_t(out1 - out0));
  // Source pixels per output pixel: above 1 the picture shrinks. The caller has made sure that
  // outExtent is positive and out1 lies above out0.
  const double scale = extent / outExtent;
  const double lo = std::max(0.0, start), hi = std::min(double(size), start + extent);
  for (std::int64_t o = out0; o < out1; ++o) {
    std::vector<Tap>& t = taps[std::size_t(o - out0)];
    if (scale > 1.0) {
      // The output pixel covers a to b of the source, and each source pixel counts by its overlap.
      // With 3 pixels onto 2, output 0 covers 0 to 1.5, so pixels 0 and 1 weigh 1 and 0.5, later
      // 2/3 and 1/3. Past the source's end there are no taps, and the screen pixel stays as it is.
      const double a = std::max(lo, start + (double(o) - outStart) * scale), b = std::min(hi, a + scale);
      for (double s = std::floor(a); s < b; s += 1.0) {
        const double w = std::min(b, s + 1.0) - std::max(a, s);
        if (w > 0) t.push_back(Tap{std::uint32_t(s), float(w)});
      }
    } else {
      // The halves line up pixel centres. With 2 pixels onto 4, output 1 lands at 0.25 and mixes
      // pixels 0 and 1 by 0.75 and 0.25. Output 0 lands at -0.25 and is held at 0.
      double c = start + (double(o) + 0.5 - outStart) * scale - 0.5;
      c = std::min(std::max(c, lo), hi - 1.0);
      const double f = std::floor(c);
      // The floor of 0 matters when the window ends before 1, as hi - 1 is then negative.
      const std::uint32_t i0 = std::uint32_t(std::max(0.0, f)), i1 = std::min(i0 + 1, size - 1);
      t.push_back(Tap{i0, float(1.0 - (c - f))});
      if (c > f) t.push_back(Tap{i1, float(c - f)});
    }
    // Weights are brought to a sum of 1, so a flat colour keeps its value even where the source's
    // edge cuts the window.
    float sum = 0;
    for (const Tap& x : t) sum += x.weight;
    for (Tap& x : t) x.weight /= sum > 0 ? sum : 1.0f;
  }
  return taps;
}

// Colours are weighted by alpha, so the hidden colour of a transparent pixel doesn't bleed into
// its neighbours. w is already divided by 255: for alpha 128 and red 200 at full weight, about
// 100.4 goes to red and 128 to alpha.
inline void AddPixel(float* acc, std::uint32_t p, float w) {
  const float a = float(p >> 24) * w;
  acc[0] += a * float((p >> 16) & 0xff);
  acc[1] += a * float((p >> 8) & 0xff);
  acc[2] += a * float(p & 0xff);
  acc[3] += a * 255.0f;
}

inline std::uint32_t Channel(float v) { return std::uint32_t(std::min(255.0f, std::max(0.0f, v + 0.5f))); }

inline std::uint8_t Clamp(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// RowToArgb doesn't check the mode and would read an unknown one as luma and chroma, so callers
// ask here first.
bool TakesMode(RMuint32 mode) { return mode >= 1 && mode <= 8; }

void RowToArgb(const PictureView& p, std::uint32_t y, std::uint32_t* o) {
  const std::uint32_t width = p.width;
  if (p.mode >= 1 && p.mode <= 4) {
    const std::uint32_t bits = p.mode == 1 ? 1 : p.mode == 2 ? 2 : p.mode == 3 ? 4 : 8;
    // Rows are padded to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const std::size_t stride = (std::size_t(width) * bits + 7) / 8;
    const std::uint32_t mask = (1u << bits) - 1;
    const std::uint8_t* row = p.luma + stride * y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t bit = std::size_t(x) * bits;
      // The leftmost pixel sits in the highest bits. With 2 bits, pixel 1 starts at bit 2 and is
      // shifted down by 8 - 2 - 2 = 4.
      o[x] = p.palette[(row[bit / 8] >> (8 - bits - bit % 8)) & mask];
    }
  } else if (p.mode == 5 || p.mode == 6) {
    std::memcpy(o, p.luma + std::size_t(y) * width * 4u, std::size_t(width) * 4u);
  } else {
    // Rounded up, so an odd width keeps a chroma pair for its last pixel: 5 pixels have 3 pairs.
    const std::size_t half = (width + 1) / 2;
    const std::uint8_t* yr = p.luma + std::size_t(y) * width;
    // In mode 8 two picture rows share a chroma row, so rows 6 and 7 both read row 3.
    const std::uint8_t* cr = p.chroma + std::size_t(p.mode == 8 ? y / 2 : y) * half * 2u;
    // Full-range BT.601, 16.16 fixed point; one chroma pair for two pixels.
    auto pixel = [](int Y, int dr, int dg, int db) {
      return 0xff000000u | std::uint32_t(Clamp(Y + dr)) << 16 | std::uint32_t(Clamp(Y - dg)) << 8 | Clamp(Y + db);
    };
    for (std::uint32_t x = 0; x < width; x += 2) {
      const int cb = cr[x] - 128, crv = cr[x + 1] - 128;
      const int dr = (91881 * crv + 32768) >> 16;
      const int dg = (22554 * cb + 46802 * crv - 32768) >> 16;
      const int db = (116130 * cb + 32768) >> 16;
      o[x] = pixel(yr[x], dr, dg, db);
      if (x + 1 < width) o[x + 1] = pixel(yr[x + 1], dr, dg, db);
    }
  }
}

bool ToArgb(RMuint32 mode, RMuint32 width, RMuint32 height, const std::uint8_t* luma, const std::uint8_t* chroma,
            const RMuint32* palette, Image* out) {
  if (!TakesMode(mode)) return false;
  out->width = width;
  out->height = height;
  out->px.resize(std::size_t(width) * height);
  const PictureView p{mode, width, height, luma, chroma, palette};
  for (std::uint32_t y = 0; y < height; ++y) RowToArgb(p, y, out->px.data() + std::size_t(y) * width);
  return true;
}

Rect Fit(const Rect& box, double w, double h) {
  if (w <= 0 || h <= 0 || box.width <= 0 || box.height <= 0) return box;
  const double scale = std::min(box.width / w, box.height / h);
  const double fw = w * scale, fh = h * scale;
  return Rect{box.x + (box.width - fw) / 2, box.y + (box.height - fh) / 2, fw, fh};
}

void DrawScaled(const Image& img, const Rect& from, const Rect& to, std::uint32_t* out, std::uint32_t w,
                std::uint32_t h) {
  DrawScaledRows(img.width, img.height, [&img](std::uint32_t y) { return img.px.data() + std::size_t(y) * img.width; },
                 from, to, out, w, h);
}

void DrawScaled(const PictureView& p, const Rect& from, const Rect& to, std::uint32_t* out, std::uint32_t w,
                std::uint32_t h) {
  if (!TakesMode(p.mode)) return;
  // One buffer serves all rows, so a returned row is valid only until the next is read.
  std::vector<std::uint32_t> row(p.width);
  DrawScaledRows(p.width, p.height, [&](std::uint32_t y) {
    RowToArgb(p, y, row.data());
    return row.data();
  }, from, to, out, w, h);
}

void DrawScaledRows(std::uint32_t width, std::uint32_t height, const RowReader& readRow, const Rect& from,
                    const Rect& to, std::uint32_t* out, std::uint32_t w, std::uint32_t h) {
  if (!width || !height || from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
  // Only the loop bounds are clipped. Taps still gets the unclipped to.x, so a rectangle starting
  // at -100 shows its picture from output position 100 on, unshifted.
  const std::int64_t x0 = std::max<std::int64_t>(0, std::llround(to.x));
  const std::int64_t x1 = std::min<std::int64_t>(w, std::llround(to.x + to.width));
  const std::int64_t y0 = std::max<std::int64_t>(0, std::llround(to.y));
  const std::int64_t y1 = std::min<std::int64_t>(h, std::llround(to.y + to.height));
  if (x0 >= x1 || y0 >= y1) return;
  auto cols = Taps(from.x, from.width, to.x, x0, x1, to.width, width);
  // AddPixel takes the weight over 255 (the alpha's scale).
  for (auto& c : cols) {
    for (Tap& t : c) t.weight /= 255.0f;
  }
  const auto rows = Taps(from.y, from.height, to.y, y0, y1, to.height, height);
  // The output rows each source row feeds, in the order of their taps.
  struct Feed {
    std::size_t row;
    float weight;
  };
  // Turns the row taps round, from output rows to source rows, so that a converted source row
  // never has to be kept or read twice.
  std::vector<std::vector<Feed>> feeds(height);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (const Tap& t : rows[r]) feeds[t.index].push_back(Feed{r, t.weight});
  }
  // A source row at a time: its horizontal pass, added into the rows it feeds.
  const std::size_t ow = std::size_t(x1 - x0);
  std::vector<float> acc(rows.size() * ow * 4, 0.0f), mid(ow * 4);
  for (std::uint32_t sy = 0; sy < height; ++sy) {
    // Rows outside the window feed nothing and are never converted.
    if (feeds[sy].empty()) continue;
    const std::uint32_t* src = readRow(sy);
    std::fill(mid.begin(), mid.end(), 0.0f);
    for (std::size_t i = 0; i < ow; ++i) {
      for (const Tap& t : cols[i]) AddPixel(mid.data() + 4 * i, src[t.index], t.weight);
    }
    for (const Feed& f : feeds[sy]) {
      float* a = acc.data() + f.row * ow * 4;
      for (std::size_t k = 0; k < ow * 4; ++k) a[k] += mid[k] * f.weight;
    }
  }
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint32_t* o = out + std::size_t(y) * w + std::size_t(x0);
    const float* row = acc.data() + std::size_t(y - y0) * ow * 4;
    for (std::size_t i = 0; i < ow; ++i) {
      const float* c = row + 4 * i;
      const float a = c[3];
      // Nothing visible landed here: the screen pixel stays, and the division below is spared a
      // zero.
      if (a <= 0.0f) continue;
      // Undoes the weighting by alpha, as the screen's pixels and gfx::Over get plain colours: red
      // 100.4 at alpha 128 becomes 200 again.
      const float un = 255.0f / a;
      const std::uint32_t p =
          Channel(a) << 24 | Channel(c[0] * un) << 16 | Channel(c[1] * un) << 8 | Channel(c[2] * un);
      o[i] = (p >> 24) == 0xff ? p : gfx::Over(o[i], p);
    }
  }
}

}  // namespace screen
