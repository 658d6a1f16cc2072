// PNG pictures through libpng. libpng reports errors by longjmp, so the
// decoding runs in a C-style function with no C++ object alive across the
// setjmp; buffers are plain malloc'ed memory released on both paths.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "gfx_internal.h"

namespace gfx {

namespace {

// Input cursor over the caller's bytes, which are borrowed and not copied. ReadFromMemory advances
// pos, and pos never exceeds size.
struct MemReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  // Since pos stays within size, the subtraction cannot wrap. A short read must fail here, before
  // memcpy runs past the input; png_error does not return.
  if (length > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
}

// libpng requires an error handler that does not return. The message is dropped, and control lands
// in DecodePngC's setjmp branch.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Answers 0 on success; otherwise 1 (bad data) or 2 (too large).
int DecodePngC(MemReader* reader, std::uint32_t** out, std::uint32_t* width, std::uint32_t* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 1;
  }
  // These change after setjmp, so they must be volatile: otherwise their values are indeterminate
  // after the jump. Null is a valid argument to free if the failure comes early.
  std::uint32_t* volatile px = nullptr;
  png_bytep* volatile rows = nullptr;
  volatile int result = 1;
  if (setjmp(png_jmpbuf(png))) {
    std::free(px);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  png_set_read_fn(png, reader, ReadFromMemory);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    result = 2;
    png_longjmp(png, 1);
  }
  const int type = png_get_color_type(png, info);
  // The transforms bring each colour type to 8-bit RGBA: palette, low-depth grey and tRNS are
  // expanded, 16-bit samples scaled down, and 0xff alpha added where there is none.
  png_set_expand(png);
  png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below are spaced w * 4 bytes apart, so any other row size would write outside
  // its row.
  if (png_get_rowbytes(png, info) != std::size_t(w) * 4u) png_longjmp(png, 1);
  px = static_cast<std::uint32_t*>(std::malloc(std::size_t(w) * h * 4u));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!px || !rows) png_longjmp(png, 1);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(px + std::size_t(y) * w);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  // No libpng call that can jump follows, so px now passes to the caller.
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  // RGBA bytes to ARGB words in place.
  std::uint32_t* const words = px;
  const auto* rgba = reinterpret_cast<const std::uint8_t*>(words);
  const std::size_t n = std::size_t(w) * h;
  // All four bytes are read before the word over them is stored. Bytes 11 22 33 ff become
  // 0xff112233.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* b = rgba + i * 4u;
    words[i] = (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
  }
  *out = words;
  *width = w;
  *height = h;
  return 0;
}

}  // namespace

RMstatus DecodePng(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                   std::uint32_t* h, const char** why) {
  // Lives in the caller's frame, outside the function that jumps.
  MemReader reader{data, size, 0};
  switch (DecodePngC(&reader, px, w, h)) {
    case 0: return RM_OK;
    case 2: *why = "too large"; return RM_ERROR;
    default: *why = "bad png"; return RM_ERROR;
  }
}

}  // namespace gfx
