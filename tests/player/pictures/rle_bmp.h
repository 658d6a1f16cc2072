// Run-length compressed BMP files made byte by byte: ImageMagick writes
// only the 8-bit kind, and only well-formed streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picturetest {

// Escape codes of the stream.
constexpr std::uint8_t kRleEndOfRow[] = {0, 0};
constexpr std::uint8_t kRleEndOfPicture[] = {0, 1};

struct RleBmp {
  std::int32_t width = 0, height = 0;  // a negative height: rows top down
  std::uint16_t bits = 8;              // 8 (RLE8) or 4 (RLE4)
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  std::vector<std::uint8_t> stream;
};

inline void PutLe(std::string* out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char((v >> (8 * i)) & 0xff));
}

// The file: headers, palette, stream.
inline std::string RleBmpFile(const RleBmp& b) {
  constexpr std::uint32_t kHeaders = 14 + 40;
  const std::uint32_t pixelsAt = kHeaders + std::uint32_t(b.palette.size()) * 4;
  std::string f = "BM";
  PutLe(&f, pixelsAt + std::uint32_t(b.stream.size()), 4);
  PutLe(&f, 0, 4);
  PutLe(&f, pixelsAt, 4);
  PutLe(&f, 40, 4);
  PutLe(&f, std::uint32_t(b.width), 4);
  PutLe(&f, std::uint32_t(b.height), 4);
  PutLe(&f, 1, 2);
  PutLe(&f, b.bits, 2);
  PutLe(&f, b.bits == 8 ? 1 : 2, 4);  // compression
  PutLe(&f, std::uint32_t(b.stream.size()), 4);
  PutLe(&f, 2835, 4);
  PutLe(&f, 2835, 4);
  PutLe(&f, std::uint32_t(b.palette.size()), 4);
  PutLe(&f, 0, 4);
  for (std::uint32_t c : b.palette) PutLe(&f, c, 4);  // blue, green, red, 0
  f.append(b.stream.begin(), b.stream.end());
  return f;
}

// 16 colours that differ in every channel.
inline std::vector<std::uint32_t> SixteenColours() {
  std::vector<std::uint32_t> p;
  for (std::uint32_t i = 0; i < 16; ++i) p.push_back((i * 16 + 8) << 16 | (255 - i * 15) << 8 | (i * 97 % 256));
  return p;
}

}  // namespace picturetest
