// BMP and GIF pictures through stb_image (Debian's libstb-dev), built here
// with those two decoders only, static, and bounded to the picture size
// limit. A GIF gives its first frame. Run-length compressed BMP, which stb
// does not take, has a reader of its own (gfx_picture_bmp_rle.cpp).
#include <cstdlib>
#include <cstring>

#include "gfx_internal.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>

namespace gfx {

namespace {

RMstatus DecodeStb(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why) {
  if (size > 0x7fffffffu) {
    *why = "bad bmp";
    return RM_ERROR;
  }
  int iw = 0, ih = 0, comp = 0;
  if (!stbi_info_from_memory(data, int(size), &iw, &ih, &comp)) {
    *why = "bad bmp";
    return RM_ERROR;
  }
  if (iw <= 0 || ih <= 0 || std::uint32_t(iw) > kMaxPictureSide || std::uint32_t(ih) > kMaxPictureSide) {
    *why = "too large";
    return RM_ERROR;
  }
  stbi_uc* rgba = stbi_load_from_memory(data, int(size), &iw, &ih, &comp, 4);
  if (!rgba) {
    *why = "bad bmp";
    return RM_ERROR;
  }
  auto* out = reinterpret_cast<std::uint32_t*>(rgba);
  const std::size_t n = std::size_t(iw) * std::size_t(ih);
  for (std::size_t i = 0; i < n; ++i) {
    const stbi_uc* b = rgba + i * 4u;
    out[i] = (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
  }
  *px = out;  // stb allocates with malloc: released with free
  *w = std::uint32_t(iw);
  *h = std::uint32_t(ih);
  return RM_OK;
}

}  // namespace

RMstatus DecodeBmp(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why) {
  if (IsRleBmp(data, size)) return DecodeBmpRle(data, size, px, w, h, why);
  return DecodeStb(data, size, px, w, h, why);
}

RMstatus DecodeGif(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why) {
  const RMstatus status = DecodeStb(data, size, px, w, h, why);
  if (status != RM_OK && *why && std::strcmp(*why, "bad bmp") == 0) *why = "bad gif";
  return status;
}

}  // namespace gfx
