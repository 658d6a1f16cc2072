// A small PNG writer (RGBA, stored deflate blocks): no image library needed
// on any target.
#include <cstdio>
#include <vector>

#include "host_records.h"

namespace dvbsub_host {

namespace {

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  static std::uint32_t table[256];
  // Entry 0 of the table is zero even when built, so entry 1 tells whether it was filled.
  if (!table[1]) {
    for (std::uint32_t i = 0; i < 256; i++) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  // Inverting on entry and exit lets a caller pass an earlier result as `crc` and continue over
  // more bytes.
  crc = ~crc;
  for (std::size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
  return ~crc;
}

// PNG and the zlib trailer store the most significant byte first, unlike the block lengths in
// Zlib.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back((std::uint8_t)(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, (std::uint32_t)data.size());
  // The length written above covers the data alone, while the CRC covers the four type letters as
  // well, so its start is noted after the length.
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + start, out.size() - start));
}

std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  // Stored blocks hold at most 65535 bytes: 70000 bytes become one of 65535 with flag 0 and a last
  // one of 4465 with flag 1. The loop runs at least once, so empty input still gets a final block.
  do {
    std::size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back((std::uint8_t)n);
    z.push_back((std::uint8_t)(n >> 8));
    z.push_back((std::uint8_t)~n);
    z.push_back((std::uint8_t)(~n >> 8));
    z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, with both sums kept modulo 65521 and the second in the
  // high half.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

}  // namespace

bool WritePng(const Record& r, bool argb, const std::string& path) {
  // The pixel count must match the size exactly, as the loops index without further checks. A
  // character record has no pixels and is refused here.
  if (r.width == 0 || r.height == 0 || r.pixels.size() != (std::size_t)r.width * r.height) return false;
  std::vector<std::uint8_t> raw;
  raw.reserve((std::size_t)r.height * (1 + 4u * r.width));
  for (std::uint32_t row = 0; row < r.height; row++) {
    raw.push_back(0);  // no filter
    for (std::uint32_t col = 0; col < r.width; col++) {
      std::uint8_t code = r.pixels[(std::size_t)row * r.width + col];
      // A code beyond the colour table becomes 0, which is fully transparent in either colour
      // form.
      std::uint32_t e = code < r.clut.size() ? r.clut[code] : 0;
      std::uint32_t c = argb ? e : ArgbFromStudioYCrCb(e);
      // The word holds alpha in its top byte but PNG wants it last, so 0x80112233 is written as 11
      // 22 33 80.
      raw.push_back((std::uint8_t)(c >> 16));
      raw.push_back((std::uint8_t)(c >> 8));
      raw.push_back((std::uint8_t)c);
      raw.push_back((std::uint8_t)(c >> 24));
    }
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, r.width);
  Put32(ihdr, r.height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", Zlib(raw));
  Chunk(png, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // The file is closed whether or not the write succeeded, and buffered data that cannot be
  // written is reported by fclose.
  return std::fclose(f) == 0 && ok;
}

}  // namespace dvbsub_host
