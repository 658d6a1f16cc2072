// Text: UTF-8 decoding and FreeType rendering with a glyph cache. One font
// file (DejaVu Sans unless SIM_FONT or sim_gfx_set_font names another) at
// the pixel height the font name asks for. Glyphs are hinted and drawn at
// whole-pixel advances, so the same text always gives the same pixels.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx_internal.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"

namespace gfx {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kDefaultPixels = 20;
constexpr int kSmallestFitPixels = 8;  // a centred text shrinks no further
constexpr int kFitMargin = 4;
constexpr std::size_t kGlyphCacheLimit = 8192;

// A rendered character at one pixel size. left and top place the bitmap relative to the pen and
// the baseline, top counting upwards; coverage holds width * rows bytes, packed without row
// padding.
struct Glyph {
  int left = 0, top = 0, advance = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
};

struct Metrics {
  int ascender = 0, descender = 0;  // pixels; descender <= 0
};

struct Font {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string path;       // loaded file
  std::string override_;  // sim_gfx_set_font
  bool failed = false;    // the configured file did not load
  // The face carries one size at a time; this is the size it has now, 0 after Unload so that the
  // next Size() call sets it again.
  int sizeSet = 0;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::unordered_map<int, Metrics> metrics;
  Rect lastInk;

  ~Font() { Unload(); }
  void Unload() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    face = nullptr;
    lib = nullptr;
    sizeSet = 0;
    glyphs.clear();
    metrics.clear();
  }
  std::string Wanted() const {
    if (!override_.empty()) return override_;
    const char* env = std::getenv("SIM_FONT");
    return env && *env ? env : kDefaultFont;
  }
  // The wanted name is compared on each call, so a changed override or SIM_FONT takes effect at
  // the next text. path is kept even when loading fails: the same bad file is neither opened nor
  // traced again until another name is wanted.
  bool Ready() {
    const std::string want = Wanted();
    if (want != path) {
      Unload();
      path = want;
      failed = FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, path.c_str(), 0, &face) != 0;
      if (failed) {
        sim_trace("gfxFont", "\"status\":%d", RM_ERROR);
        Unload();
      }
    }
    return !failed && face;
  }
  bool Size(int pixels) {
    if (sizeSet == pixels) return true;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return false;
    sizeSet = pixels;
    return true;
  }
  const Metrics& LineMetrics(int pixels) {
    auto it = metrics.find(pixels);
    if (it != metrics.end()) return it->second;
    Metrics m;
    if (Size(pixels)) {
      // FreeType gives 1/64 pixels. The ascender rounds up and the descender down, so the line box
      // is not smaller than the font's: 1187 gives 19, -300 gives -5.
      m.ascender = int((face->size->metrics.ascender + 63) >> 6);
      m.descender = int(face->size->metrics.descender >> 6);
    }
    return metrics[pixels] = m;
  }
  const Glyph* Get(std::uint32_t cp, int pixels) {
    // Size in the upper half, character in the lower: 'A' (0x41) at 20 pixels has the key
    // 0x1400000041.
    const std::uint64_t key = (std::uint64_t(unsigned(pixels)) << 32) | cp;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return &it->second;
    if (!Size(pixels)) return nullptr;
    // A full cache is emptied whole, which invalidates glyph pointers handed out before. Use a
    // result before the next Get(), as TextWidth and DrawText do.
    if (glyphs.size() >= kGlyphCacheLimit) glyphs.clear();
    Glyph g;
    // A character that fails to load is cached as an empty glyph with advance 0, so it is not
    // tried again.
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot s = face->glyph;
      g.left = s->bitmap_left;
      g.top = s->bitmap_top;
      g.advance = int((s->advance.x + 32) >> 6);
      g.width = int(s->bitmap.width);
      g.rows = int(s->bitmap.rows);
      // Other bitmap formats and blanks such as the space keep their advance but have no pixels.
      if (s->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && g.width > 0 && g.rows > 0) {
        g.coverage.resize(std::size_t(g.width) * g.rows);
        const int pitch = s->bitmap.pitch;
        for (int r = 0; r < g.rows; ++r) {
          const unsigned char* src = pitch >= 0 ? s->bitmap.buffer + std::ptrdiff_t(r) * pitch
                                                : s->bitmap.buffer + std::ptrdiff_t(g.rows - 1 - r) * -pitch;
          // Rows are copied singly because the pitch may be larger than the width.
          std::memcpy(&g.coverage[std::size_t(r) * g.width], src, std::size_t(g.width));
        }
      } else {
        g.width = g.rows = 0;
      }
    }
    return &(glyphs[key] = std::move(g));
  }
};

// Takes no lock itself: callers hold Lock(), since the face, its current size and the caches are
// shared.
Font& TheFont() {
  static Font f;
  return f;
}

// Line breaks and tabs fall in here too: they draw nothing, take no width and do not count as
// characters for the caret.
bool IsControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

// Calls fn(codepoint) for each drawable character.
template <class Fn>
void ForEachChar(const char* text, bool masked, Fn fn) {
  if (!text) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const std::uint32_t cp = NextCodepoint(p);
    if (IsControl(cp)) continue;
    fn(masked ? std::uint32_t('*') : cp);
  }
}

}  // namespace

// The caller checks for the terminator first, because a zero byte is also stepped over. Example:
// C3 A9 starts with cp = 3, then (3 << 6) | 0x29 gives 0xE9.
std::uint32_t NextCodepoint(const unsigned char*& p) {
  const unsigned char b = *p;
  if (b < 0x80) {
    ++p;
    return b;
  }
  int extra = 0;
  std::uint32_t cp = 0, min = 0;
  if (b >= 0xc2 && b <= 0xdf) {
    extra = 1, cp = b & 0x1fu, min = 0x80;
  } else if (b >= 0xe0 && b <= 0xef) {
    extra = 2, cp = b & 0x0fu, min = 0x800;
  } else if (b >= 0xf0 && b <= 0xf4) {
    extra = 3, cp = b & 0x07u, min = 0x10000;
  } else {
    ++p;
    return b;  // stray continuation or invalid lead: Latin-1
  }
  // A terminator is not a continuation byte, so this never reads past it.
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xc0) != 0x80) {
      // Only the lead byte is consumed, so the bytes after it are decoded afresh.
      ++p;
      return b;
    }
    cp = (cp << 6) | (p[i] & 0x3fu);
  }
  // Rejects overlong forms, values past the Unicode range and surrogates: E0 80 80 would give 0,
  // below min 0x800, and so yields just 0xE0.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++p;
    return b;
  }
  p += extra + 1;
  return cp;
}

int FontPixels(const char* name) {
  if (!name) return kDefaultPixels;
  const std::size_t n = std::strlen(name);
  std::size_t i = n;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  // The name must end in digit, x, then one to four digits: "10x24" gives 24, while "10x24.ttf"
  // and "x24" give the default.
  if (i == n || n - i > 4 || i < 2 || (name[i - 1] != 'x' && name[i - 1] != 'X')) return kDefaultPixels;
  if (name[i - 2] < '0' || name[i - 2] > '9') return kDefaultPixels;
  const int h = std::atoi(name + i);
  return (h >= 4 && h <= 512) ? h : kDefaultPixels;
}

int TextWidth(const char* text, int pixels, bool masked) {
  Font& f = TheFont();
  if (!f.Ready()) return 0;
  int w = 0;
  ForEachChar(text, masked, [&](std::uint32_t cp) {
    if (const Glyph* g = f.Get(cp, pixels)) w += g->advance;
  });
  return w;
}

namespace {

// A centred text that does not fit its field (less a margin at each side,
// where frames are drawn) is drawn at the largest size that fits, so that it
// is never cut.
int FittingPixels(Font& f, const char* text, const TextStyle& st, const Rect& field, int* width) {
  // Each try stores its width, so on return *width belongs to the size returned. A field 100 wide
  // leaves 92 for the text.
  auto fits = [&](int pixels) {
    *width = TextWidth(text, pixels, st.masked);
    const Metrics& m = f.LineMetrics(pixels);
    return *width <= field.w - 2 * kFitMargin && m.ascender - m.descender <= field.h;
  };
  int pixels = st.pixels;
  while (!fits(pixels) && st.align == Align::Centre && pixels > kSmallestFitPixels) --pixels;
  // Left and right aligned texts are measured once and keep their size; DrawText clips what sticks
  // out.
  return pixels;
}

}  // namespace

int DrawText(const Canvas& c, const Rect& field, const char* text, const TextStyle& style, int caretChars) {
  Font& f = TheFont();
  // Reset before any return, so that a call that draws nothing does not leave the box of an
  // earlier text.
  f.lastInk = Rect{};
  if (!f.Ready() || !text) return field.x + style.padding;
  TextStyle st = style;
  int width = 0;
  st.pixels = FittingPixels(f, text, style, field, &width);
  int pen = field.x + st.padding;
  if (st.align == Align::Right) pen = field.x + field.w - st.padding - width;
  if (st.align == Align::Centre) pen = field.x + (field.w - width) / 2;
  const Metrics& m = f.LineMetrics(st.pixels);
  // Centres the line box, not the ink, so texts of one size share a baseline. With y 10, height
  // 40, ascender 19 and descender -5: 10 + (40 - 24) / 2 + 19 = 37.
  const int baseline = field.y + (field.h - (m.ascender - m.descender)) / 2 + m.ascender;
  const Canvas k = c.Clipped(field);
  int caretX = pen, count = 0;
  int inkX0 = INT_MAX, inkY0 = INT_MAX, inkX1 = INT_MIN, inkY1 = INT_MIN;
  ForEachChar(text, st.masked, [&](std::uint32_t cp) {
    const Glyph* g = f.Get(cp, st.pixels);
    if (!g) return;
    const int gx = pen + g->left, gy = baseline - g->top;
    // Clipping first keeps y - gy and x - gx inside the glyph's coverage and the writes inside the
    // canvas.
    const Rect box = Intersect(k.clip, Rect{gx, gy, g->width, g->rows});
    for (int y = box.y; y < box.y + box.h; ++y) {
      const std::uint8_t* cov = &g->coverage[std::size_t(y - gy) * g->width];
      std::uint32_t* dst = k.px + std::size_t(y) * k.stride;
      for (int x = box.x; x < box.x + box.w; ++x) {
        const unsigned a = cov[x - gx];
        if (a == 0) continue;
        dst[x] = Over(dst[x], ScaleAlpha(st.colour, a));
        inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x);
        inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y);
      }
    }
    pen += g->advance;
    // Tested after the pen has moved: with caretChars 2 the caret ends up behind the second
    // character. With 0 or -1 it stays at the start, and a count past the end leaves it behind the
    // last character.
    if (++count <= caretChars) caretX = pen;
  });
  // The bounds are inclusive, hence the + 1: columns 12 to 20 are 9 wide. Without ink the starting
  // values fail the test and the box stays empty.
  if (inkX1 >= inkX0) f.lastInk = Rect{inkX0, inkY0, inkX1 - inkX0 + 1, inkY1 - inkY0 + 1};
  return caretX;
}

}  // namespace gfx

extern "C" void sim_gfx_set_font(const char* path) {
  gfx::Guard g(gfx::Lock());
  // Only the name is stored; the next Ready() sees that it differs from path, drops the old face
  // with both caches and loads the new one.
  gfx::TheFont().override_ = path ? path : "";
}

extern "C" RMuint32 sim_gfx_font_pixels(const char* fontName) { return RMuint32(gfx::FontPixels(fontName)); }

// Describes the latest DrawText call alone, so a widget that draws several texts leaves the box of
// its last one. Clipped pixels are not included.
extern "C" void sim_gfx_last_text_box(RMint32* x, RMint32* y, RMint32* width, RMint32* height) {
  gfx::Guard g(gfx::Lock());
  const gfx::Rect& r = gfx::TheFont().lastInk;
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (width) *width = r.w;
  if (height) *height = r.h;
}
