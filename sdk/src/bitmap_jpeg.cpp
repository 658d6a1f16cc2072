// JPEG pictures for the bitmap reader through libjpeg: baseline pictures
// only (progressive and CMYK ones are refused so that the caller converts
// them), as luma + chroma planes or as ARGB. libjpeg's error exit longjmps
// back into this C-style function, which keeps no C++ object across the
// setjmp; corrupt-data warnings count as failures.
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "bitmap_internal.h"

namespace sdk {

namespace {

// client_data points at this struct, which is how ErrorExit gets from libjpeg's object back to the
// jump buffer. libjpeg requires that error_exit does not return.
struct ErrorJump {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { std::longjmp(static_cast<ErrorJump*>(cinfo->client_data)->jump, 1); }
// A negative level is a corrupt-data warning, after which libjpeg carries on; it is only counted
// here and DecodeC tests the count at the end. Trace messages are dropped.
void Emit(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}
// Replaces the default handler, which prints to stderr.
void Output(j_common_ptr) {}

enum Result { kOk, kBad, kProgressive, kCmyk, kTooLarge, kNoMemory };

// Planes and sizes handed out of the C-style decoder.
struct Planes {
  // Either `argb` is set, or `luma` and `chroma` are. The buffers come from malloc and are reached
  // through the caller's struct, so they can still be freed after a longjmp.
  std::uint32_t width, height, mode;
  std::uint32_t* argb;
  std::uint8_t* luma;
  std::uint8_t* chroma;
  std::uint8_t* row;
};

// Works on a partly allocated set, since free accepts null, and nulling the pointers makes a
// second call harmless.
void FreePlanes(Planes* p) {
  std::free(p->argb);
  std::free(p->luma);
  std::free(p->chroma);
  std::free(p->row);
  p->argb = nullptr;
  p->luma = p->chroma = p->row = nullptr;
}

// One decoded row (3 bytes a pixel, or 1 for grey) into the planes.
void StoreRow(Planes* p, const std::uint8_t* row, std::uint32_t y, bool grey) {
  const std::uint32_t w = p->width, half = (w + 1) / 2;
  if (p->argb) {
    std::uint32_t* out = p->argb + std::size_t(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* s = grey ? row + x : row + 3u * x;
      // The multiplication copies a grey value into all three colours: 0x80 becomes 0xff808080.
      out[x] = grey ? 0xff000000u | std::uint32_t(s[0]) * 0x010101u
                    : 0xff000000u | std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
    }
    return;
  }
  std::uint8_t* luma = p->luma + std::size_t(y) * w;
  // Rows must arrive in ascending order: row 2 stores chroma row 1, then row 3 averages itself
  // into it. With an odd height the last row stands alone.
  const bool secondRow = p->mode == 8 && y % 2 == 1;  // 4:2:0: averaged with the row above
  std::uint8_t* chroma = p->chroma + std::size_t(p->mode == 8 ? y / 2 : y) * half * 2u;
  for (std::uint32_t x = 0; x < w; ++x) luma[x] = grey ? row[x] : row[3u * x];
  for (std::uint32_t cx = 0; cx < half; ++cx) {
    // With an odd width the last column is paired with itself: for a width of 5, the third pair is
    // columns 4 and 4.
    const std::uint32_t x0 = 2 * cx, x1 = x0 + 1 < w ? x0 + 1 : x0;
    for (std::uint32_t c = 0; c < 2; ++c) {
      // Adding 1 rounds halves up, so 100 and 103 give 102. Grey pictures get 128, the neutral
      // chroma value.
      std::uint32_t v = grey ? 128u : (std::uint32_t(row[3u * x0 + 1 + c]) + row[3u * x1 + 1 + c] + 1) / 2;
      if (secondRow) v = (chroma[2 * cx + c] + v + 1) / 2;
      chroma[2 * cx + c] = std::uint8_t(v);
    }
  }
}

// On kOk the caller owns the planes in `p` and must free them; on any other result they are
// already freed.
Result DecodeC(const std::uint8_t* data, std::size_t size, bool argb, std::uint32_t maxSide, Planes* p) {
  jpeg_decompress_struct cinfo;
  ErrorJump err;
  cinfo.err = jpeg_std_error(&err.mgr);
  cinfo.client_data = &err;
  err.mgr.error_exit = ErrorExit;
  err.mgr.emit_message = Emit;
  err.mgr.output_message = Output;
  // Volatile because it changes between setjmp and longjmp; an ordinary local would have an
  // indeterminate value after the jump.
  volatile Result result = kBad;
  // All failures, libjpeg's and the explicit jumps below, end here with `result` naming the cause,
  // so there is one clean-up path.
  if (setjmp(err.jump)) {
    FreePlanes(p);
    jpeg_destroy_decompress(&cinfo);
    return result;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.progressive_mode) {
    result = kProgressive;
    std::longjmp(err.jump, 1);
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK || cinfo.num_components == 4) {
    result = kCmyk;
    std::longjmp(err.jump, 1);
  }
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > maxSide ||
      cinfo.image_height > maxSide) {
    result = kTooLarge;
    std::longjmp(err.jump, 1);
  }
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : argb ? JCS_RGB : JCS_YCbCr;
  // Grey is tested first because such a picture has no second component. Luma and chroma factors
  // of 2 and 1 (4:2:0) give mode 8; 1 and 1 (4:2:2) give mode 7.
  const bool vertical = !grey && cinfo.comp_info[0].v_samp_factor > cinfo.comp_info[1].v_samp_factor;
  jpeg_start_decompress(&cinfo);
  const std::uint32_t w = cinfo.output_width, h = cinfo.output_height;
  p->width = w;
  p->height = h;
  p->mode = argb ? 5 : grey || vertical ? 8 : 7;
  const std::size_t half = (w + 1) / 2, chromaRows = p->mode == 8 ? (h + 1) / 2 : h;
  result = kNoMemory;
  p->row = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * 3u));
  if (argb) {
    p->argb = static_cast<std::uint32_t*>(std::malloc(std::size_t(w) * h * 4u));
  } else {
    p->luma = static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h));
    p->chroma = static_cast<std::uint8_t*>(std::malloc(half * 2u * chromaRows));
  }
  if (!p->row || (argb ? !p->argb : !p->luma || !p->chroma)) std::longjmp(err.jump, 1);
  result = kBad;
  while (cinfo.output_scanline < h) {
    // Taken before the read, which advances output_scanline.
    const std::uint32_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {p->row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) std::longjmp(err.jump, 1);
    StoreRow(p, p->row, y, grey);
  }
  jpeg_finish_decompress(&cinfo);
  // libjpeg pads truncated data and only warns, so a picture that decoded to its end can still be
  // refused here.
  if (cinfo.err->num_warnings > 0) std::longjmp(err.jump, 1);
  jpeg_destroy_decompress(&cinfo);
  std::free(p->row);
  p->row = nullptr;
  return kOk;
}

}  // namespace

// On failure `out` is left untouched and `why` points at a constant string.
bool DecodeJpegPicture(const std::uint8_t* data, std::size_t size, bool argb, std::uint32_t maxSide,
                       JpegPicture* out, const char** why) {
  Planes p{0, 0, 0, nullptr, nullptr, nullptr, nullptr};
  switch (DecodeC(data, size, argb, maxSide, &p)) {
    case kOk: break;
    case kProgressive: *why = "progressive jpeg"; return false;
    case kCmyk: *why = "cmyk jpeg"; return false;
    case kTooLarge: *why = "too large"; return false;
    case kNoMemory: *why = "no memory"; return false;
    default: *why = "bad jpeg"; return false;
  }
  out->width = p.width;
  out->height = p.height;
  out->mode = p.mode;
  const std::size_t pixels = std::size_t(p.width) * p.height;
  if (p.argb) out->argb.assign(p.argb, p.argb + pixels);
  if (p.luma) out->luma.assign(p.luma, p.luma + pixels);
  if (p.chroma) {
    const std::size_t rows = p.mode == 8 ? (p.height + 1) / 2 : p.height;
    // The size must match DecodeC's allocation: a 5 by 5 picture in mode 8 has 3 pairs of 2 bytes
    // in 3 rows, 18 bytes.
    out->chroma.assign(p.chroma, p.chroma + (p.width + 1) / 2 * 2u * rows);
  }
  FreePlanes(&p);
  return true;
}

}  // namespace sdk
