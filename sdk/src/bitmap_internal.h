// Bitmap reader internals: the picture's bytes (file or media-server URL)
// and the JPEG decoder to luma + chroma planes or ARGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rmdef.h"

namespace sdk {

// The bytes of a device path or an "http://" URL, at most `maxBytes`;
// false with `why` set when they cannot be read whole.
bool ReadPictureBytes(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* out, const char** why);
// A bounded HTTP/1.0 GET of an "http://host[:port]/path" URL: the body of a
// 200 answer, at most `maxBytes`, within `timeoutMs` (nominal) in all.
bool HttpGet(const std::string& url, std::size_t maxBytes, std::uint64_t timeoutMs, std::vector<std::uint8_t>* out,
             const char** why);

// A decoded JPEG: ARGB words, or the luma plane and the interleaved Cb, Cr
// plane (half width rounded up; full height for 4:2:2 (mode 7), half for
// 4:2:0 (mode 8)).
struct JpegPicture {
  std::uint32_t width = 0, height = 0;
  std::uint32_t mode = 0;  // 5 ARGB, 7 or 8 luma + chroma
  std::vector<std::uint32_t> argb;
  std::vector<std::uint8_t> luma, chroma;
};
// Refuses progressive and CMYK pictures, corrupt or truncated data and
// sides over maxSide.
bool DecodeJpegPicture(const std::uint8_t* data, std::size_t size, bool argb, std::uint32_t maxSide,
                       JpegPicture* out, const char** why);

}  // namespace sdk
