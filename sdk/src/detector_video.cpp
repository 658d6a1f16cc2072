// Video elementary streams by their first start codes: MPEG-1/2, MPEG-4
// part 2 (with the encoder's user data and the profile), VC-1 advanced
// profile and H.264 byte streams.
#include <cstring>

#include "detector_internal.h"
#include "rmfilestream.h"

namespace kv_detect {

namespace {

// Offset of the first start code (00 00 01) at or after `from`, or n.
RMuint32 NextStartCode(const RMuint8* p, RMuint32 n, RMuint32 from) {
  for (RMuint32 i = from; i + 3 < n; i++)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) return i;
  return n;
}

bool HasUserData(const RMuint8* p, RMuint32 n, const char* tag) {
  const RMuint32 len = static_cast<RMuint32>(std::strlen(tag));
  for (RMuint32 i = NextStartCode(p, n, 0); i + 4 + len <= n; i = NextStartCode(p, n, i + 3)) {
    if (p[i + 3] == 0xB2 && std::memcmp(p + i + 4, tag, len) == 0) return true;
    if (p[i + 3] == 0xB6) break;  // the first picture: no more headers
  }
  return false;
}

RMuint32 Mpeg4Format(const RMuint8* p, RMuint32 n, RMuint32 first, RMuint32* result) {
  if (HasUserData(p, n, "XviD")) {
    *result = RM_DETECT_MPEG4_TAGGED;
    return RM_FORMAT_XVID;
  }
  if (HasUserData(p, n, "DivX")) {
    *result = RM_DETECT_MPEG4_TAGGED;
    return RM_FORMAT_MPEG4_ASP;
  }
  // visual object sequence: profile_and_level_indication 0xF0-0xF7 is ASP
  if (p[first + 3] == 0xB0 && first + 4 < n && (p[first + 4] & 0xF8) == 0xF0) {
    *result = RM_DETECT_MPEG4_ASP_VIDEO;
    return RM_FORMAT_MPEG4_ASP;
  }
  *result = RM_DETECT_MPEG4_VIDEO;
  return RM_FORMAT_MPEG4;
}

}  // namespace

RMuint32 VideoFormatOf(const RMuint8* p, RMuint32 n, RMuint32* result, RMuint32* width, RMuint32* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  // the data must start with a start code, after at most a few zero bytes
  RMuint32 first = 0;
  while (first < 8 && first < n && p[first] == 0) first++;
  if (first < 2 || first + 1 >= n || p[first] != 1) return 0;
  first -= 2;
  const RMuint8 code = p[first + 3];
  if (code == 0xB3) {
    if (first + 7 < n) {
      if (width) *width = (static_cast<RMuint32>(p[first + 4]) << 4) | (p[first + 5] >> 4);
      if (height) *height = ((static_cast<RMuint32>(p[first + 5]) & 0x0F) << 8) | p[first + 6];
    }
    *result = RM_DETECT_MPEG_VIDEO;
    return RM_FORMAT_MPEG2;
  }
  if (code == 0xB0) return Mpeg4Format(p, n, first, result);
  if (code <= 0x1F) {
    // a video object followed by its video object layer
    RMuint32 next = NextStartCode(p, n, first + 4);
    if (next + 3 < n && p[next + 3] >= 0x20 && p[next + 3] <= 0x2F) return Mpeg4Format(p, n, first, result);
  }
  if (code == 0x0F) {
    *result = RM_DETECT_VC1_VIDEO;
    return RM_FORMAT_VC1;
  }
  // H.264: forbidden bit clear; an access unit delimiter, or a sequence
  // parameter set with its reference bits set
  const RMuint32 nal = code & 0x1F;
  if ((code & 0x80) == 0 && (nal == 9 || (nal == 7 && (code & 0x60) != 0))) {
    *result = RM_DETECT_H264_VIDEO;
    return RM_FORMAT_H264;
  }
  return 0;
}

RMuint32 DetectVideoEs(const Head& h, RMuint32* format) {
  RMuint32 result = 0;
  RMuint32 f = VideoFormatOf(h.data, h.size, &result, nullptr, nullptr);
  if (!f) return 0;
  *format = f;
  return result;
}

}  // namespace kv_detect
