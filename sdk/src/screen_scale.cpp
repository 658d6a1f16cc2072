// Pictures scaled onto the composed screen: area average down, bilinear up,
// separable, in premultiplied alpha.
#include "screen_scale.h"

#include <algorithm>
#include <cmath>

#include "gfx_internal.h"

namespace screen {

namespace {

struct Tap {
  std::uint32_t index;
  float weight;
};

// Per output position, the source taps along one axis: `count` outputs from
// [start, start + extent) of a source `size` long.
std::vector<std::vector<Tap>> Taps(double start, double extent, double outStart, std::int64_t out0, std::int64_t out1,
                                   double outExtent, std::uint32_t size) {
  std::vector<std::vector<Tap>> taps(std::size_t(out1 - out0));
  const double scale = extent / outExtent;
  const double lo = std::max(0.0, start), hi = std::min(double(size), start + extent);
  for (std::int64_t o = out0; o < out1; ++o) {
    std::vector<Tap>& t = taps[std::size_t(o - out0)];
    if (scale > 1.0) {
      const double a = std::max(lo, start + (double(o) - outStart) * scale), b = std::min(hi, a + scale);
      for (double s = std::floor(a); s < b; s += 1.0) {
        const double w = std::min(b, s + 1.0) - std::max(a, s);
        if (w > 0) t.push_back(Tap{std::uint32_t(s), float(w)});
      }
    } else {
      double c = start + (double(o) + 0.5 - outStart) * scale - 0.5;
      c = std::min(std::max(c, lo), hi - 1.0);
      const double f = std::floor(c);
      const std::uint32_t i0 = std::uint32_t(std::max(0.0, f)), i1 = std::min(i0 + 1, size - 1);
      t.push_back(Tap{i0, float(1.0 - (c - f))});
      if (c > f) t.push_back(Tap{i1, float(c - f)});
    }
    float sum = 0;
    for (const Tap& x : t) sum += x.weight;
    for (Tap& x : t) x.weight /= sum > 0 ? sum : 1.0f;
  }
  return taps;
}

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

bool ToArgb(RMuint32 mode, RMuint32 width, RMuint32 height, const std::uint8_t* luma, const std::uint8_t* chroma,
            const RMuint32* palette, Image* out) {
  out->width = width;
  out->height = height;
  out->px.resize(std::size_t(width) * height);
  const std::size_t half = (width + 1) / 2;
  if (mode >= 1 && mode <= 4) {
    const std::uint32_t bits = mode == 1 ? 1 : mode == 2 ? 2 : mode == 3 ? 4 : 8;
    const std::size_t stride = (std::size_t(width) * bits + 7) / 8;
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t bit = std::size_t(x) * bits;
        const std::uint32_t i = (luma[stride * y + bit / 8] >> (8 - bits - bit % 8)) & mask;
        out->px[std::size_t(y) * width + x] = palette[i];
      }
    }
  } else if (mode == 5 || mode == 6) {
    std::copy(reinterpret_cast<const std::uint32_t*>(luma), reinterpret_cast<const std::uint32_t*>(luma) + out->px.size(),
              out->px.begin());
  } else if (mode == 7 || mode == 8) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* yr = luma + std::size_t(y) * width;
      const std::uint8_t* cr = chroma + std::size_t(mode == 8 ? y / 2 : y) * half * 2u;
      std::uint32_t* o = out->px.data() + std::size_t(y) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        // Full-range BT.601, 16.16 fixed point.
        const int Y = yr[x], cb = cr[2 * (x / 2)] - 128, crv = cr[2 * (x / 2) + 1] - 128;
        const int r = Y + ((91881 * crv + 32768) >> 16);
        const int g = Y - ((22554 * cb + 46802 * crv - 32768) >> 16);
        const int b = Y + ((116130 * cb + 32768) >> 16);
        o[x] = 0xff000000u | std::uint32_t(Clamp(r)) << 16 | std::uint32_t(Clamp(g)) << 8 | Clamp(b);
      }
    }
  } else {
    return false;
  }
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
  if (!img.width || !img.height || from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
  const std::int64_t x0 = std::max<std::int64_t>(0, std::llround(to.x));
  const std::int64_t x1 = std::min<std::int64_t>(w, std::llround(to.x + to.width));
  const std::int64_t y0 = std::max<std::int64_t>(0, std::llround(to.y));
  const std::int64_t y1 = std::min<std::int64_t>(h, std::llround(to.y + to.height));
  if (x0 >= x1 || y0 >= y1) return;
  const auto cols = Taps(from.x, from.width, to.x, x0, x1, to.width, img.width);
  const auto rows = Taps(from.y, from.height, to.y, y0, y1, to.height, img.height);
  std::uint32_t first = img.height, last = 0;
  for (const auto& r : rows) {
    for (const Tap& t : r) {
      first = std::min(first, t.index);
      last = std::max(last, t.index);
    }
  }
  if (first > last) return;
  // Horizontal pass over the source rows the output needs.
  const std::size_t ow = std::size_t(x1 - x0);
  std::vector<float> mid((last - first + 1) * ow * 4, 0.0f);
  for (std::uint32_t sy = first; sy <= last; ++sy) {
    const std::uint32_t* src = img.px.data() + std::size_t(sy) * img.width;
    float* dst = mid.data() + (sy - first) * ow * 4;
    for (std::size_t i = 0; i < ow; ++i) {
      for (const Tap& t : cols[i]) AddPixel(dst + 4 * i, src[t.index], t.weight / 255.0f);
    }
  }
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto& taps = rows[std::size_t(y - y0)];
    std::uint32_t* o = out + std::size_t(y) * w + std::size_t(x0);
    for (std::size_t i = 0; i < ow; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : taps) {
        const float* m = mid.data() + ((t.index - first) * ow + i) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += m[c] * t.weight;
      }
      const float a = acc[3];
      if (a <= 0.0f) continue;
      const float un = 255.0f / a;
      const std::uint32_t p = Channel(a) << 24 | Channel(acc[0] * un) << 16 | Channel(acc[1] * un) << 8 |
                              Channel(acc[2] * un);
      o[i] = (p >> 24) == 0xff ? p : gfx::Over(o[i], p);
    }
  }
}

}  // namespace screen
