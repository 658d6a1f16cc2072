// Containers with size fields: ASF, RIFF (AVI, WAVE, CDXA), EBML
// (Matroska, WebM) and ISO base media boxes. Every size is checked against
// the file before the detector relies on it.
#include <cstring>

#include "detector_internal.h"

namespace kv_detect {

namespace {

const RMuint8 kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

RMuint32 DetectAsf(const Head& h) {
  if (h.size < 30 || std::memcmp(h.data, kAsfHeader, 16) != 0) return 0;
  RMuint64 size = Le64(h.data + 16);
  if (size < 30 || size > static_cast<RMuint64>(h.fileSize)) return RM_DETECT_UNKNOWN;
  return RM_DETECT_ASF;
}

// The RIFF size a writer that cannot seek back (a pipe) leaves: the form
// runs to the end of the file.
constexpr RMuint32 kRiffStreamedSize = 0xFFFFFFFFu;

RMuint32 DetectRiff(const Head& h) {
  if (h.size < 12 || std::memcmp(h.data, "RIFF", 4) != 0) return 0;
  RMuint64 size = Le32(h.data + 4);
  const RMuint8* form = h.data + 8;
  if (size == kRiffStreamedSize && std::memcmp(form, "WAVE", 4) == 0) return RM_DETECT_WAV;
  // the form must fit into the file (a pad byte may be missing)
  if (size < 4 || size + 8 > static_cast<RMuint64>(h.fileSize) + 1) return RM_DETECT_UNKNOWN;
  if (std::memcmp(form, "AVI ", 4) == 0) return RM_DETECT_AVI;
  if (std::memcmp(form, "WAVE", 4) == 0) return RM_DETECT_WAV;
  if (std::memcmp(form, "CDXA", 4) == 0) return RM_DETECT_CDXA;
  return RM_DETECT_UNKNOWN;
}

// EBML variable-size integer; answers its length (0: invalid). `all` is set
// for the reserved "unknown size" value.
RMuint32 ReadVint(const RMuint8* p, RMuint32 n, bool keepMarker, RMuint64* value, bool* all) {
  if (n == 0 || p[0] == 0) return 0;
  RMuint32 len = 1;
  while (!(p[0] & (0x80 >> (len - 1)))) len++;
  if (len > 8 || len > n) return 0;
  RMuint64 v = keepMarker ? p[0] : (p[0] & (0xFF >> len));
  bool ones = (p[0] & (0xFF >> len)) == (0xFF >> len);
  for (RMuint32 i = 1; i < len; i++) {
    v = (v << 8) | p[i];
    ones = ones && p[i] == 0xFF;
  }
  *value = v;
  if (all) *all = ones;
  return len;
}

RMuint32 DetectEbml(const Head& h) {
  const RMuint8* p = h.data;
  if (h.size < 4 || Be32(p) != 0x1A45DFA3u) return 0;
  RMuint64 size = 0;
  bool unknown = false;
  RMuint32 at = 4;
  RMuint32 l = ReadVint(p + at, h.size - at, false, &size, &unknown);
  if (!l || unknown) return RM_DETECT_UNKNOWN;
  at += l;
  if (size > static_cast<RMuint64>(h.fileSize) - at || size > h.size - at) return RM_DETECT_UNKNOWN;
  const RMuint32 end = at + static_cast<RMuint32>(size);
  bool matroska = false;
  while (at < end) {
    RMuint64 id = 0, len = 0;
    RMuint32 li = ReadVint(p + at, end - at, true, &id, nullptr);
    if (!li) return RM_DETECT_UNKNOWN;
    RMuint32 ls = ReadVint(p + at + li, end - at - li, false, &len, &unknown);
    if (!ls || unknown || len > end - at - li - ls) return RM_DETECT_UNKNOWN;
    const RMuint8* body = p + at + li + ls;
    if (id == 0x4282 && ((len == 8 && std::memcmp(body, "matroska", 8) == 0) ||
                         (len == 4 && std::memcmp(body, "webm", 4) == 0)))
      matroska = true;
    at += li + ls + static_cast<RMuint32>(len);
  }
  if (!matroska) return RM_DETECT_UNKNOWN;
  // the segment follows: its size is unknown or within the file
  RMuint64 id = 0, segment = 0;
  RMuint32 li = ReadVint(p + at, h.size - at, true, &id, nullptr);
  if (!li || id != 0x18538067) return RM_DETECT_UNKNOWN;
  RMuint32 ls = ReadVint(p + at + li, h.size - at - li, false, &segment, &unknown);
  if (!ls) return RM_DETECT_UNKNOWN;
  if (!unknown && segment > static_cast<RMuint64>(h.fileSize) - (at + li + ls)) return RM_DETECT_UNKNOWN;
  return RM_DETECT_MATROSKA;
}

bool IsTopLevelBox(const RMuint8* t) {
  static const char* const kTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pdin", "uuid",
                                       "moof", "mfra", "styp", "sidx", "meta", "pnot", "junk"};
  for (const char* k : kTypes)
    if (std::memcmp(t, k, 4) == 0) return true;
  return false;
}

// Walks the top-level boxes: MP4 when a whole 'moov' lies inside the file.
RMuint32 DetectIsoBoxes(const Head& h) {
  if (h.size < 8 || !IsTopLevelBox(h.data + 4)) return 0;
  const RMuint64 fileSize = static_cast<RMuint64>(h.fileSize);
  RMuint64 at = 0;
  for (int boxes = 0; boxes < 256 && at + 8 <= fileSize; boxes++) {
    RMuint8 b[16];
    if (!ReadAt(h.file, static_cast<RMint64>(at), b, 8)) return RM_DETECT_UNKNOWN;
    RMuint64 size = Be32(b);
    RMuint64 header = 8;
    if (size == 1) {
      if (at + 16 > fileSize || !ReadAt(h.file, static_cast<RMint64>(at) + 8, b + 8, 8)) return RM_DETECT_UNKNOWN;
      size = Be64(b + 8);
      header = 16;
    } else if (size == 0) {
      size = fileSize - at;  // to the end of the file
    }
    if (size < header || size > fileSize - at || !IsTopLevelBox(b + 4)) return RM_DETECT_UNKNOWN;
    if (std::memcmp(b + 4, "moov", 4) == 0) return RM_DETECT_MP4;
    at += size;
  }
  return RM_DETECT_UNKNOWN;
}

}  // namespace

RMuint32 DetectContainer(const Head& h) {
  RMuint32 r;
  if ((r = DetectAsf(h))) return r;
  if ((r = DetectRiff(h))) return r;
  if ((r = DetectEbml(h))) return r;
  return DetectIsoBoxes(h);
}

}  // namespace kv_detect
