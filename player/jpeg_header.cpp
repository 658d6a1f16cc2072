// JPEG header values for the video decoder: the marker walk, the frame
// header (size, sampling) and the Exif orientation, over a byte reader
// that treats every short read as the end.
#include <cstring>
#include <vector>

#include "common/read_exact.h"
#include "player/detection.h"

namespace {

// 255 means no sampling code: the parse starts from it and also reports it in place of 2222, so
// the two cases look alike to a reader of jpeg_sampling.
constexpr RMuint32 kNoSampling = 255;
constexpr RMuint32 kDefaultWidth = 3264;
constexpr RMuint32 kDefaultHeight = 2448;
constexpr RMuint32 kOrientationTag = 274;
constexpr RMuint32 kMaxEntries = 16;
// The two-byte entry count and 16 entries of 12 bytes, 194 bytes in all, which sizes the stack
// buffer for the directory.
constexpr RMuint32 kDirectoryBytes = 2 + kMaxEntries * 12;

// Reads exactly `size` bytes; false on a short read.
bool ReadExact(RMfile file, RMuint8* out, RMuint32 size) {
  return kv::ReadExactly([file](RMuint8* to, RMuint32 want, RMuint32* got) {
    return RMReadFile(file, to, want, got) == RM_OK;
  }, out, size);
}

// High byte first, so 0x01 0x02 gives 258; on a short read the value is left as it was.
bool ReadBe16(RMfile file, RMuint32* value) {
  RMuint8 b[2];
  if (!ReadExact(file, b, 2)) return false;
  *value = (static_cast<RMuint32>(b[0]) << 8) | b[1];
  return true;
}

RMuint32 Field16(const RMuint8* p, bool little) {
  return little ? (p[0] | (static_cast<RMuint32>(p[1]) << 8)) : ((static_cast<RMuint32>(p[0]) << 8) | p[1]);
}

RMuint32 Field32(const RMuint8* p, bool little) {
  return little ? (Field16(p, true) | (Field16(p + 2, true) << 16)) : ((Field16(p, false) << 16) | Field16(p + 2, false));
}

RMstatus SeekTo(RMfile file, RMint64 position) { return RMSeekFile(file, position, RM_FILE_SEEK_START); }

// Bytes between the current position and the end of the file.
RMint64 Remaining(RMfile file) {
  // Measured by seeking to the end and back. A failed step gives -1, which is below any body size
  // and so counts as too short.
  RMint64 at = 0, end = 0;
  if (RMGetCurrentPositionOfFile(file, &at) != RM_OK || RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK ||
      RMGetCurrentPositionOfFile(file, &end) != RM_OK || SeekTo(file, at) != RM_OK)
    return -1;
  return end - at;
}

// Sampling code of three components (id, H, V), or 0 when not supported.
RMuint32 SamplingOf(const RMuint8* c) {
  // Components named by the letters R, G, B get 2221 whatever their factors are.
  if (c[0] == 'R' && c[3] == 'G' && c[6] == 'B') return 2221;
  const RMuint32 h1 = c[1] >> 4, v1 = c[1] & 0x0F, h2 = c[4] >> 4, v2 = c[4] & 0x0F;
  // The second and third components must share their factors, because a row of the table holds
  // just one pair for both.
  if (h2 != (c[7] >> 4u) || v2 != (c[7] & 0x0Fu)) return 0;
  struct Row {
    RMuint32 h1, v1, h2, v2, code;
  };
  // Factor bytes 0x22, 0x11, 0x11 split into 2, 2, 1, 1 and match the first row, 2211.
  static const Row kRows[] = {{2, 2, 1, 1, 2211}, {1, 1, 1, 1, 2222}, {2, 1, 1, 1, 2111},
                              {1, 2, 1, 1, 1211}, {2, 2, 1, 2, 2212}, {2, 2, 2, 1, 2221}};
  for (const Row& r : kRows)
    if (r.h1 == h1 && r.v1 == v1 && r.h2 == h2 && r.v2 == v2) return r.code;
  return 0;
}

}  // namespace

// Expects the file right behind the marker, with position at the length field. The length counts
// its own two bytes, so adding it gives the segment's end. Width and height are stored before the
// component checks and so survive a later error.
RMstatus jpeg_header_get_sof(RMfile file, RMuint32* width, RMuint32* height, RMuint32* sampling, RMint64* position) {
  RMuint32 length = 0;
  // the fixed part is 6 bytes after the length: nothing is used before that is known
  if (!ReadBe16(file, &length) || length < 8) return RM_ERROR;
  *position += length;
  const RMuint32 bodySize = length - 2;
  const RMint64 remaining = Remaining(file);
  if (remaining < static_cast<RMint64>(bodySize)) {
    SeekTo(file, *position);
    return RM_ERROR;
  }
  std::vector<RMuint8> body(bodySize);
  if (!ReadExact(file, body.data(), bodySize)) {
    SeekTo(file, *position);
    return RM_ERROR;
  }
  *height = (static_cast<RMuint32>(body[1]) << 8) | body[2];
  *width = (static_cast<RMuint32>(body[3]) << 8) | body[4];
  const RMuint32 count = body[5];
  // Three bytes per component follow the fixed part: with three components the length must be 8 +
  // 9 = 17. The check also keeps SamplingOf inside the body.
  if (length - 8 != 3 * count) {
    SeekTo(file, *position);
    return RM_ERROR;
  }
  if (count != 3) return RM_OK;  // only three components have a sampling code
  const RMuint32 code = SamplingOf(body.data() + 6);
  if (!code) return RM_ERROR;
  *sampling = code;
  return RM_OK;
}

// Once the length is accepted, position moves to the segment's end and every exit seeks there, so
// the walk can go on whether or not an orientation was found.
RMstatus jpeg_header_get_app1(RMfile file, RMuint32* orientation, RMint64* position) {
  RMuint32 length = 0;
  if (!ReadBe16(file, &length) || length < 2) return RM_ERROR;
  const RMint64 segmentEnd = *position + length;
  *position = segmentEnd;
  // "Exif" 0 0, byte order, 42, first directory offset; offsets count from the byte order mark
  RMuint8 h[14];
  // The length must cover its own two bytes and the 14 read here, so anything below 16 is refused
  // before the read.
  if (length < 2 + sizeof(h) || !ReadExact(file, h, sizeof(h)) || std::memcmp(h, "Exif\0\0", 6) != 0) {
    SeekTo(file, segmentEnd);
    return RM_ERROR;
  }
  const bool little = h[6] == 'I' && h[7] == 'I';
  const bool big = h[6] == 'M' && h[7] == 'M';
  const RMuint32 offset = Field32(h + 10, little);
  // With the length field at 4, the segment's data starts at 6 and the byte order mark lies at 12;
  // a directory offset of 8 then leads to 20.
  const RMint64 tiffStart = segmentEnd - length + 2 + 6;
  const RMint64 directory = tiffStart + offset;
  // An offset below 8 would point into the header itself. Room for the entry count guarantees size
  // is at least 2, so size - 2 below cannot wrap.
  if ((!little && !big) || Field16(h + 8, little) != 42 || offset < 8 || directory + 2 > segmentEnd) {
    SeekTo(file, segmentEnd);
    return RM_ERROR;
  }
  const RMint64 available = segmentEnd - directory;
  const RMuint32 size = available < kDirectoryBytes ? static_cast<RMuint32>(available) : kDirectoryBytes;
  RMuint8 dir[kDirectoryBytes];
  if (SeekTo(file, directory) != RM_OK || !ReadExact(file, dir, size)) {
    SeekTo(file, segmentEnd);
    return RM_ERROR;
  }
  RMuint32 entries = Field16(dir, little);
  if (entries > kMaxEntries) entries = kMaxEntries;
  // With 38 bytes left in the segment, (38 - 2) / 12 allows three entries, whatever the count
  // field says.
  if (entries > (size - 2) / 12) entries = (size - 2) / 12;  // entries past the segment are not looked at
  for (RMuint32 i = 0; i < entries; i++) {
    const RMuint8* e = dir + 2 + 12 * i;
    if (Field16(e, little) != kOrientationTag) continue;
    // Type 3 with a count of 1 is a single 16-bit value, held in the first two bytes of the
    // entry's value field.
    if (Field16(e + 2, little) != 3 || Field32(e + 4, little) != 1) {
      SeekTo(file, segmentEnd);
      return RM_ERROR;
    }
    *orientation = Field16(e + 8, little);
    break;
  }
  return SeekTo(file, segmentEnd);
}

void jpeg_header_parse(RMfile file, video_options* video) {
  RMuint32 width = 0, height = 0, orientation = 0, sampling = kNoSampling;
  RMint64 position = 0;
  RMuint8 m[2];
  if (file && SeekTo(file, 0) == RM_OK && ReadExact(file, m, 2) && m[0] == 0xFF && m[1] == 0xD8) {
    position = 2;
    for (;;) {
      if (!ReadExact(file, m, 2)) break;  // a short read ends the walk
      position += 2;
      if (m[0] != 0xFF) break;
      const RMuint8 marker = m[1];
      // These markers stand alone with no length field; reading one would swallow the next marker.
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA) {
        if (jpeg_header_get_sof(file, &width, &height, &sampling, &position) != RM_OK) break;
        continue;
      }
      if (marker == 0xE1) {
        // A failure does not end the walk; the orientation just keeps its earlier value.
        jpeg_header_get_app1(file, &orientation, &position);
        continue;
      }
      // End of image, or start of scan, after which entropy-coded data follows instead of a plain
      // chain of segments.
      if (marker == 0xD9 || marker == 0xDA) break;
      RMuint32 length = 0;
      if (!ReadBe16(file, &length) || length < 2) break;
      position += length;
      // The two length bytes are already read, so a length of 2 skips nothing.
      if (RMSeekFile(file, static_cast<RMint64>(length) - 2, RM_FILE_SEEK_CURRENT) != RM_OK) break;
    }
  }
  if (!video) return;
  video->jpeg_sampling = sampling == 2222 ? kNoSampling : sampling;
  // Values the walk left at 0 get their defaults one by one, so a null file or one that is not a
  // JPEG still fills every field here.
  video->jpeg_orientation = orientation ? orientation : 1;
  video->jpeg_height = height ? height : kDefaultHeight;
  video->jpeg_width = width ? width : kDefaultWidth;
  video->jpeg_scaling = -2;
}
