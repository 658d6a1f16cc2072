// Scaling of pictures onto the composed screen (internal): pictures as ARGB,
// rectangles, area-average / bilinear resampling, and the main video's
// picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rmdef.h"

namespace screen {

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> px;  // ARGB, rows top down
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// A picture of the display block as it lies in picture memory.
struct PictureView {
  RMuint32 mode = 0, width = 0, height = 0;
  const std::uint8_t* luma = nullptr;
  const std::uint8_t* chroma = nullptr;  // modes 7 and 8
  const RMuint32* palette = nullptr;     // modes 1 to 4
};

// A picture of the display block's colour mode as ARGB (modes: rmbitmap.h).
bool ToArgb(RMuint32 mode, RMuint32 width, RMuint32 height, const std::uint8_t* luma, const std::uint8_t* chroma,
            const RMuint32* palette, Image* out);
// The largest rectangle of the aspect w : h centred in `box`.
Rect Fit(const Rect& box, double w, double h);
// The part `from` of the image scaled onto `to` of the w x h screen, mixed
// over it by alpha: area average where it shrinks, bilinear where it grows.
// A picture of the display block drawn so, converted a row at a time (no
// ARGB copy of the whole picture); nothing for a mode it does not take.
void DrawScaled(const PictureView& p, const Rect& from, const Rect& to, std::uint32_t* out, std::uint32_t w,
                std::uint32_t h);
// The same over rows read one at a time, top down, each once: readRow(y)
// gives row y's ARGB pixels, valid until the next call.
using RowReader = std::function<const std::uint32_t*(std::uint32_t y)>;
void DrawScaledRows(std::uint32_t width, std::uint32_t height, const RowReader& readRow, const Rect& from,
                    const Rect& to, std::uint32_t* out, std::uint32_t w, std::uint32_t h);
void DrawScaled(const Image& img, const Rect& from, const Rect& to, std::uint32_t* out, std::uint32_t w,
                std::uint32_t h);

}  // namespace screen

namespace sdk {

// The picture the video decoder or the SDK's picture application shows (a
// file's device path; empty when none), and its pixels.
void SetMainVideoPicture(const std::string& path);
bool MainVideoPicture(screen::Image* out);
// Whether there is a main video picture (MainVideoPicture without the copy).
bool MainVideoShown();

}  // namespace sdk
