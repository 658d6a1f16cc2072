// Pictures by signature: JPEG, PNG, GIF, BMP, TIFF.
#include <cstring>

#include "detector_internal.h"

namespace kv_detect {

// Each test checks the byte count before touching the data, so short heads fall through to 0 and
// go on to the next classifier.
RMuint32 DetectPicture(const Head& h) {
  const RMuint8* p = h.data;
  const RMuint32 n = h.size;
  static const RMuint8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return RM_DETECT_JPEG;
  if (n >= 8 && std::memcmp(p, kPng, 8) == 0) return RM_DETECT_PNG;
  if (n >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) return RM_DETECT_GIF;
  // Two letters alone would match by chance too easily.
  if (n >= 18 && p[0] == 'B' && p[1] == 'M') {
    // the info header's size names one of the known versions
    RMuint32 info = Le32(p + 14);
    if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124)
      return RM_DETECT_BMP;
  }
  // The byte-order letters decide how the rest is read: II 2A 00 08 00 00 00 is little-endian with
  // the first directory at offset 8. That directory must lie behind the 8-byte header and start
  // inside the file.
  if (n >= 8 && ((p[0] == 'I' && p[1] == 'I' && Le16(p + 2) == 42) || (p[0] == 'M' && p[1] == 'M' && Be16(p + 2) == 42))) {
    RMuint32 first = p[0] == 'I' ? Le32(p + 4) : Be32(p + 4);
    if (first >= 8 && static_cast<RMint64>(first) < h.fileSize) return RM_DETECT_TIFF;
  }
  return 0;
}

}  // namespace kv_detect
