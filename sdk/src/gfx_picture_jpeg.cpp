// JPEG pictures through libjpeg. Its default error_exit ends the process, so
// errors longjmp back into a C-style function with no C++ object alive
// across the setjmp. Corrupt-data warnings (a truncated file, for one) count
// as failures: libjpeg would otherwise answer a grey-filled picture.
// Pictures larger than the limit are decoded with DCT scaling (1/2, 1/4,
// 1/8) and refused when even 1/8 does not fit.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "gfx_internal.h"

namespace gfx {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(static_cast<JpegError*>(cinfo->client_data)->jump, 1);
}

void JpegEmit(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;  // corrupt data: counted, not printed
}

void JpegOutput(j_common_ptr) {}

// 0 on success, 1 bad data, 2 too large.
int DecodeJpegC(const std::uint8_t* data, std::size_t size, std::uint32_t** out, std::uint32_t* width,
                std::uint32_t* height) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  cinfo.client_data = &err;
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmit;
  err.mgr.output_message = JpegOutput;
  std::uint32_t* volatile px = nullptr;
  volatile int result = 1;
  if (setjmp(err.jump)) {
    std::free(px);
    jpeg_destroy_decompress(&cinfo);
    return result;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  jpeg_calc_output_dimensions(&cinfo);
  while ((cinfo.output_width > kMaxPictureSide || cinfo.output_height > kMaxPictureSide) &&
         cinfo.scale_denom < 8) {
    cinfo.scale_denom *= 2;
    jpeg_calc_output_dimensions(&cinfo);
  }
  const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    result = 2;
    std::longjmp(err.jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) std::longjmp(err.jump, 1);
  px = static_cast<std::uint32_t*>(std::malloc(std::size_t(w) * h * 4u));
  if (!px) std::longjmp(err.jump, 1);
  while (cinfo.output_scanline < h) {
    // Decode the row into the tail of its own output row, then widen it in
    // place from the left: byte 3i+k is read before word i overwrites it.
    std::uint32_t* row = px + std::size_t(cinfo.output_scanline) * w;
    JSAMPLE* rgb = reinterpret_cast<JSAMPLE*>(row) + std::size_t(w);
    JSAMPROW rows[1] = {rgb};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) std::longjmp(err.jump, 1);
    for (JDIMENSION x = 0; x < w; ++x) {
      const JSAMPLE* p = rgb + std::size_t(x) * 3u;
      row[x] = 0xff000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  if (cinfo.err->num_warnings > 0) std::longjmp(err.jump, 1);
  jpeg_destroy_decompress(&cinfo);
  *out = px;
  *width = w;
  *height = h;
  return 0;
}

}  // namespace

RMstatus DecodeJpeg(const std::uint8_t* data, std::size_t size, std::uint32_t** px, std::uint32_t* w,
                    std::uint32_t* h, const char** why) {
  switch (DecodeJpegC(data, size, px, w, h)) {
    case 0: return RM_OK;
    case 2: *why = "too large"; return RM_ERROR;
    default: *why = "bad jpeg"; return RM_ERROR;
  }
}

}  // namespace gfx
