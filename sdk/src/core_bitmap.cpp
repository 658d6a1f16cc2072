// Core bitmaps: a picture file (or media-server URL) decoded once at open
// into the layout of its colour mode, then copied into the picture's
// mapped buffers. Colour modes and refusals: rmbitmap.h.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "bitmap_internal.h"
#include "gfx_internal.h"
#include "rmbitmap.h"
#include "sim/sim_core.h"

namespace {

// Opens a picture by loading its bytes, choosing a decoder from the leading bytes and keeping the
// result in a heap-allocated Decoded that hangs off the caller's RMbitmapFile. JPEGs can keep the
// decoder's luma and chroma planes, GIFs and low-depth BMPs become packed palette indices when
// their colours fit, and the rest is stored as 32-bit pixels. RMBitmapToRaw and RMBitmapGetPalette
// copy from that object, so they work only between RMOpenBitmapFile and RMCloseBitmapFile.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr RMuint32 kModeTrueColour = 5;
constexpr RMuint32 kFormatArgb = 4;
constexpr RMuint32 kMaxPaletteEntries = 256;
// Bitmaps opened and not yet closed; atomic so that opens and closes on different threads keep it
// right.
std::atomic<RMuint32> g_open{0};

// Owned by the RMbitmapFile whose `decoded` points to it, from a successful open until
// RMCloseBitmapFile deletes it. An empty `chroma` means the picture has no second plane to copy.
struct Decoded {
  RMuint32 mode = 0, width = 0, height = 0;
  std::vector<RMuint8> luma;    // the picture's bytes in the mode's layout
  std::vector<RMuint8> chroma;  // modes 7 and 8
  RMuint32 palette[kMaxPaletteEntries] = {};
};

bool IsJpeg(const std::vector<std::uint8_t>& d) { return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }
bool IsGif(const std::vector<std::uint8_t>& d) { return d.size() >= 6 && std::memcmp(d.data(), "GIF8", 4) == 0; }
// The 30-byte minimum covers offsets 28 and 29, which IsPaletteBmp reads as a little-endian 16-bit
// depth.
bool IsBmp(const std::vector<std::uint8_t>& d) { return d.size() >= 30 && d[0] == 'B' && d[1] == 'M'; }
// A BMP whose header names at most 8 bits a pixel.
bool IsPaletteBmp(const std::vector<std::uint8_t>& d) { return IsBmp(d) && (d[28] | d[29] << 8) <= 8; }

// Picks the smallest index width that holds the colours: 5 colours need mode 3, which StorePalette
// packs at 4 bits a pixel.
RMuint32 PaletteMode(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  return entries <= 16 ? 3 : 4;
}

// Width and height must be set before this call, as they give the number of bytes copied from
// `px`.
void StoreArgb(Decoded* d, const RMuint32* px) {
  d->mode = kModeTrueColour;
  d->luma.resize(std::size_t(d->width) * d->height * 4u);
  std::memcpy(d->luma.data(), px, d->luma.size());
}

// The picture as palette indices when it has at most 256 colours; false
// (nothing changed) otherwise.
bool StorePalette(Decoded* d, const RMuint32* px) {
  std::unordered_map<RMuint32, RMuint32> index;
  const std::size_t n = std::size_t(d->width) * d->height;
  std::vector<RMuint8> indices(n);
  RMuint32 last = 0, lastIndex = 0;
  bool haveLast = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of one colour skip the map lookup. `haveLast` is needed because 0 is a possible pixel
    // value and would otherwise match the initial `last`.
    if (!haveLast || px[i] != last) {
      auto it = index.find(px[i]);
      if (it == index.end()) {
        // Tested before the insert, so the 257th distinct colour ends the attempt and DecodeOther
        // falls back to 32-bit pixels.
        if (index.size() == kMaxPaletteEntries) return false;
        // The size is taken before the insert, so colours are numbered from 0 in order of first
        // appearance.
        it = index.emplace(px[i], RMuint32(index.size())).first;
        d->palette[it->second] = px[i];
      }
      last = px[i];
      lastIndex = it->second;
      haveLast = true;
    }
    indices[i] = RMuint8(lastIndex);
  }
  d->mode = PaletteMode(index.size());
  const RMuint32 bits = d->mode == 1 ? 1 : d->mode == 2 ? 2 : d->mode == 3 ? 4 : 8;
  // Rows are padded to whole bytes: 10 pixels at 2 bits give (20 + 7) / 8 = 3 bytes.
  const std::size_t stride = (std::size_t(d->width) * bits + 7) / 8;
  d->luma.assign(stride * d->height, 0);
  for (RMuint32 y = 0; y < d->height; ++y) {
    RMuint8* row = d->luma.data() + stride * y;
    for (RMuint32 x = 0; x < d->width; ++x) {
      const std::size_t bit = std::size_t(x) * bits;
      // The leftmost pixel takes the highest bits. At 2 bits a pixel, x = 5 starts at bit 10: byte
      // 1, shifted left by 8 - 2 - 2 = 4. The OR relies on the buffer having been zeroed above.
      row[bit / 8] |= RMuint8(indices[std::size_t(y) * d->width + x] << (8 - bits - bit % 8));
    }
  }
  return true;
}

// With `argb` the decoder's pixels are copied as true colour; otherwise its mode is kept and its
// planes are moved over without a copy.
bool DecodeJpegInto(const std::vector<std::uint8_t>& data, bool argb, Decoded* d, const char** why) {
  sdk::JpegPicture j;
  if (!sdk::DecodeJpegPicture(data.data(), data.size(), argb, RM_BITMAP_MAX_SIDE, &j, why)) return false;
  d->width = j.width;
  d->height = j.height;
  if (argb) {
    StoreArgb(d, j.argb.data());
  } else {
    d->mode = j.mode;
    d->luma = std::move(j.luma);
    d->chroma = std::move(j.chroma);
  }
  return true;
}

bool DecodeOther(const std::vector<std::uint8_t>& data, bool argbOnly, Decoded* d, const char** why) {
  std::uint32_t* px = nullptr;
  const RMstatus status = IsGif(data) ? gfx::DecodeGif(data.data(), data.size(), &px, &d->width, &d->height, why)
                                      : gfx::DecodeAny(data.data(), data.size(), &px, &d->width, &d->height, why);
  if (status != RM_OK) return false;
  const bool palette = !argbOnly && (IsGif(data) || IsPaletteBmp(data));
  // Both stores copy out of `px`, so the decoder's buffer can be freed straight after.
  if (!palette || !StorePalette(d, px)) StoreArgb(d, px);
  std::free(px);
  return true;
}

// Returns an object the caller must delete, or null. A format other than native forces 32-bit
// pixels for every picture type; `request->refused` does so for JPEGs only.
Decoded* Decode(const char* path, RMuint32 format, const RMbitmapRequest* request, const char** why) {
  std::vector<std::uint8_t> data;
  if (!sdk::ReadPictureBytes(path, kMaxFileBytes, &data, why)) return nullptr;
  auto* d = new (std::nothrow) Decoded;
  if (!d) return nullptr;
  const bool argbOnly = format != RM_BITMAP_FORMAT_NATIVE;
  const bool ok = IsJpeg(data) ? DecodeJpegInto(data, argbOnly || (request && request->refused), d, why)
                               : DecodeOther(data, argbOnly, d, why);
  if (ok && (d->width > RM_BITMAP_MAX_SIDE || d->height > RM_BITMAP_MAX_SIDE)) *why = "too large";
  // DecodeOther passes no side limit to its decoders, so the limit is applied here to the finished
  // picture.
  if (!ok || d->width > RM_BITMAP_MAX_SIDE || d->height > RM_BITMAP_MAX_SIDE) {
    delete d;
    return nullptr;
  }
  return d;
}

// Palette modes share the ARGB format with true colour, because their palette entries are ARGB
// pixels.
void FillProfile(const Decoded& d, DCCOSDProfile* profile) {
  const bool yuv = d.mode == 7 || d.mode == 8;
  profile->colorMode = d.mode;
  profile->colorFormat = yuv ? 0 : kFormatArgb;
  profile->samplingMode = yuv ? (d.mode == 8 ? 2 : 3) : 1;
  profile->width = d.width;
  profile->height = d.height;
  profile->colorSpace = yuv ? 3 : 2;
  profile->pixelAspectX = 1;
  profile->pixelAspectY = 1;
}

}  // namespace

// The caller sets `bitmap->format` first. The bitmap and profile are written only on success, and
// an earlier `decoded` is overwritten without being freed, so close a bitmap before using it
// again.
extern "C" RMstatus RMOpenBitmapFile(const RMascii* path, RMbitmapFile* bitmap, const RMbitmapRequest* request,
                                     DCCOSDProfile* profile) {
  RMstatus status = RM_OK;
  const char* why = "";
  Decoded* d = nullptr;
  if (!path || !bitmap || !profile) {
    status = RM_INVALID_PARAMETER;
  } else if (sim_should_fail("RMOpenBitmapFile", path)) {
    status = RM_ERROR;
    why = "injected";
  } else if (!(d = Decode(path, bitmap->format, request, &why))) {
    status = RM_ERROR;
  }
  if (status == RM_OK) {
    bitmap->decoded = d;
    bitmap->colorMode = d->mode;
    bitmap->width = d->width;
    bitmap->height = d->height;
    FillProfile(*d, profile);
    ++g_open;
  }
  char escaped[512];
  // Failed calls are traced too; `d` is null then, hence the zeros.
  sim_trace("RMOpenBitmapFile", "\"path\":\"%s\",\"mode\":%lu,\"width\":%lu,\"height\":%lu,\"reason\":\"%s\",\"status\":%d",
            sim_json_escape(path ? path : "", escaped, sizeof escaped),
            static_cast<unsigned long>(status == RM_OK ? d->mode : 0),
            static_cast<unsigned long>(status == RM_OK ? d->width : 0),
            static_cast<unsigned long>(status == RM_OK ? d->height : 0), why, status);
  return status;
}

extern "C" RMstatus RMBitmapToRaw(RMbitmapFile* bitmap, RMuint8* luma, RMuint32 lumaSize, RMuint8* chroma,
                                  RMuint32 chromaSize) {
  Decoded* d = bitmap ? static_cast<Decoded*>(bitmap->decoded) : nullptr;
  RMstatus status = RM_OK;
  // Both sizes are checked before any copy, so a failure leaves the buffers untouched. The
  // injected failure comes last and is consulted only for calls that would otherwise succeed.
  if (!d || !luma || d->luma.size() > lumaSize || (!d->chroma.empty() && (!chroma || d->chroma.size() > chromaSize)) ||
      sim_should_fail("RMBitmapToRaw", nullptr)) {
    status = RM_ERROR;
  } else {
    std::memcpy(luma, d->luma.data(), d->luma.size());
    if (!d->chroma.empty()) std::memcpy(chroma, d->chroma.data(), d->chroma.size());
  }
  sim_trace("RMBitmapToRaw", "\"bytes\":%lu,\"chroma\":%lu,\"status\":%d",
            static_cast<unsigned long>(d ? d->luma.size() : 0), static_cast<unsigned long>(d ? d->chroma.size() : 0),
            status);
  return status;
}

// Copies the whole table whatever the mode, so `palette` needs room for 256 entries.
extern "C" RMstatus RMBitmapGetPalette(RMbitmapFile* bitmap, RMuint32 palette[256]) {
  Decoded* d = bitmap ? static_cast<Decoded*>(bitmap->decoded) : nullptr;
  if (!d || !palette) return RM_ERROR;
  std::memcpy(palette, d->palette, sizeof d->palette);
  return RM_OK;
}

// The window is the same for every picture; the bitmap only has to carry the non-zero size that a
// successful open stores.
extern "C" RMstatus RMBitmapSetSourceWindow(rfp_window* window, const RMbitmapFile* bitmap) {
  if (!window || !bitmap || bitmap->width == 0 || bitmap->height == 0) return RM_ERROR;
  *window = rfp_window{0, 0, 4096, 4096, 1, 1, 2, 2, 2, 2};
  return RM_OK;
}

// Clearing `decoded` makes a second close return RM_ERROR instead of deleting twice and lowering
// the count again.
extern "C" RMstatus RMCloseBitmapFile(RMbitmapFile* bitmap) {
  Decoded* d = bitmap ? static_cast<Decoded*>(bitmap->decoded) : nullptr;
  if (!d) return RM_ERROR;
  delete d;
  bitmap->decoded = nullptr;
  --g_open;
  return RM_OK;
}

extern "C" RMuint32 sim_bitmap_open_count(void) { return g_open.load(); }
