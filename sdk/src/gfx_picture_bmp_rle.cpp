// Run-length compressed BMP pictures (8 and 4 bits a pixel). After the
// headers and the palette, the pixels are a stream of byte pairs:
//   n > 0, c     n pixels of index c (4 bits: the two nibbles of c by turns)
//   0, 0         end of the row
//   0, 1         end of the picture
//   0, 2, dx, dy skip dx pixels right and dy rows on
//   0, n >= 3    n indices follow as they are (4 bits: two a byte), padded
//                to a 16-bit boundary
// Rows run bottom up, or top down for a negative height. Pixels the stream
// skips take palette entry 0. A run may fill the row's padding up to its
// 32-bit boundary, as in an uncompressed file (ImageMagick writes those
// pixels); they are dropped. A run past that or past the picture, a skip
// out of the picture, an index outside the palette or a stream that ends
// before its end mark is refused.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gfx_internal.h"

namespace gfx {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kMinInfoHeaderBytes = 40;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfRow = 0;
constexpr std::uint8_t kEndOfPicture = 1;
constexpr std::uint8_t kSkip = 2;
constexpr std::uint32_t kOpaque = 0xff000000u;

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// Reads bytes of [data, data + size) in order, never past the end.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Next(std::uint8_t* b) {
    if (at_ >= size_) return false;
    *b = data_[at_++];
    return true;
  }
  // Codes start on 16-bit boundaries of the stream.
  bool AlignToWord() { return at_ % 2 == 0 || Skip(1); }

 private:
  bool Skip(std::size_t n) {
    if (size_ - at_ < n) return false;
    at_ += n;
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

struct RleHeader {
  std::uint32_t width = 0, height = 0;
  bool topDown = false;
  std::uint32_t bits = 0;  // 8 or 4
  std::uint32_t pixelsAt = 0;
  std::uint32_t palette[256] = {};
  std::uint32_t paletteEntries = 0;
};

bool ReadPalette(const std::uint8_t* data, std::size_t size, std::uint32_t infoBytes, RleHeader* h) {
  const std::uint32_t used = U32(data + kFileHeaderBytes + 32);
  const std::uint32_t most = 1u << h->bits;
  h->paletteEntries = used == 0 || used > most ? most : used;
  const std::size_t at = kFileHeaderBytes + infoBytes;
  if (at + std::size_t(h->paletteEntries) * 4u > std::min<std::size_t>(size, h->pixelsAt)) return false;
  for (std::uint32_t i = 0; i < h->paletteEntries; ++i) {
    const std::uint8_t* e = data + at + std::size_t(i) * 4u;  // blue, green, red, unused
    h->palette[i] = kOpaque | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
  }
  return true;
}

bool ReadHeader(const std::uint8_t* data, std::size_t size, RleHeader* h, const char** why) {
  *why = "bad bmp";
  if (size < kFileHeaderBytes + kMinInfoHeaderBytes) return false;
  const std::uint32_t infoBytes = U32(data + kFileHeaderBytes);
  h->pixelsAt = U32(data + 10);
  if (infoBytes < kMinInfoHeaderBytes || infoBytes > size - kFileHeaderBytes) return false;
  const std::int32_t width = std::int32_t(U32(data + 18)), height = std::int32_t(U32(data + 22));
  const std::uint32_t compression = U32(data + 30);
  h->bits = U16(data + 28);
  if (!((compression == kRle8 && h->bits == 8) || (compression == kRle4 && h->bits == 4))) return false;
  if (width <= 0 || height == 0 || height == INT32_MIN || h->pixelsAt > size) return false;
  h->width = std::uint32_t(width);
  h->topDown = height < 0;
  h->height = std::uint32_t(h->topDown ? -height : height);
  if (h->width > kMaxPictureSide || h->height > kMaxPictureSide) {
    *why = "too large";
    return false;
  }
  return ReadPalette(data, size, infoBytes, h);
}

// Where the stream writes: column x of stream row y (row 0 first in the
// stream), on the picture of the header.
class RleCanvas {
 public:
  RleCanvas(const RleHeader& h, std::uint32_t* px)
      : h_(h), px_(px), paddedWidth_((h.width * h.bits + 31) / 32 * 32 / h.bits) {}
  // Puts palette index `index` at the position and moves right.
  bool Put(std::uint32_t index) {
    if (x_ >= paddedWidth_ || y_ >= h_.height || index >= h_.paletteEntries) return false;
    const std::uint32_t row = h_.topDown ? y_ : h_.height - 1 - y_;
    if (x_ < h_.width) px_[std::size_t(row) * h_.width + x_] = h_.palette[index];
    ++x_;
    return true;
  }
  void EndRow() {
    x_ = 0;
    ++y_;
  }
  // A skip may end on the column after the last (the row then ends) but
  // never leaves the picture, padding included.
  bool Skip(std::uint32_t dx, std::uint32_t dy) {
    if (x_ + dx > h_.width || y_ + dy >= h_.height) return false;
    x_ += dx;
    y_ += dy;
    return true;
  }

 private:
  const RleHeader& h_;
  std::uint32_t* px_;
  const std::uint32_t paddedWidth_;  // pixels of a row up to its 32-bit boundary
  std::uint32_t x_ = 0, y_ = 0;
};

// The index of pixel i of a byte's run: the byte itself, or its nibbles by turns.
std::uint32_t IndexOf(std::uint8_t b, std::uint32_t bits, std::uint32_t i) {
  if (bits == 8) return b;
  return i % 2 == 0 ? b >> 4 : b & 0x0fu;
}

bool Run(std::uint8_t count, std::uint8_t value, std::uint32_t bits, RleCanvas* canvas) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!canvas->Put(IndexOf(value, bits, i))) return false;
  }
  return true;
}

bool Absolute(std::uint8_t count, std::uint32_t bits, ByteReader* in, RleCanvas* canvas) {
  std::uint8_t b = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if ((bits == 8 || i % 2 == 0) && !in->Next(&b)) return false;
    if (!canvas->Put(IndexOf(b, bits, i))) return false;
  }
  return in->AlignToWord();
}

// The whole stream onto the canvas; true once its end mark is read.
bool DecodeStream(ByteReader* in, std::uint32_t bits, RleCanvas* canvas) {
  std::uint8_t first = 0, second = 0;
  while (in->Next(&first) && in->Next(&second)) {
    if (first != kEscape) {
      if (!Run(first, second, bits, canvas)) return false;
    } else if (second == kEndOfRow) {
      canvas->EndRow();
    } else if (second == kEndOfPicture) {
      return true;
    } else if (second == kSkip) {
      std::uint8_t dx = 0, dy = 0;
      if (!in->Next(&dx) || !in->Next(&dy) || !canvas->Skip(dx, dy)) return false;
    } else if (!Absolute(second, bits, in, canvas)) {
      return false;
    }
  }
  return false;  // cut short
}

}  // namespace

bool IsRleBmp(const std::uint8_t* data, std::size_t size) {
  if (size < kFileHeaderBytes + kMinInfoHeaderBytes || data[0] != 'B' || data[1] != 'M') return false;
  // The old 12-byte header names no compression.
  if (U32(data + kFileHeaderBytes) < kMinInfoHeaderBytes) return false;
  const std::uint32_t compression = U32(data + 30);
  return compression == kRle8 || compression == kRle4;
}

RMstatus DecodeBmpRle(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                      std::uint32_t* h, const char** why) {
  RleHeader header;
  if (!ReadHeader(data, size, &header, why)) return RM_ERROR;
  const std::size_t n = std::size_t(header.width) * header.height;
  auto* out = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  if (!out) {
    *why = "no memory";
    return RM_ERROR;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = header.palette[0];
  ByteReader in(data + header.pixelsAt, size - header.pixelsAt);
  RleCanvas canvas(header, out);
  if (!DecodeStream(&in, header.bits, &canvas)) {
    std::free(out);
    *why = "bad bmp";
    return RM_ERROR;
  }
  *px = out;
  *w = header.width;
  *h = header.height;
  return RM_OK;
}

}  // namespace gfx
