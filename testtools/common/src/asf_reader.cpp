// ASF header walk. Every object is checked against the header's size and
// the walk always resumes at the object's end, whatever its fields said.
#include "testtools/asf_reader.h"

#include <cstdio>
#include <cstring>

#include "testtools/file_read.h"

using namespace testtools;

namespace {

using Guid = RMuint8[16];

// The ASF format's object and stream type identifiers, in file byte order.
constexpr Guid HEADER_OBJ = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid FILE_PROP_OBJ = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid STREAM_PROP_OBJ = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid CONTENT_DESC_OBJ = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid EXT_CONTENT_OBJ = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid STREAM_BIT_OBJ = {0xCE, 0x75, 0xF8, 0x7B, 0x8D, 0x46, 0xD1, 0x11, 0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2};
constexpr Guid HEAD_EXT_OBJ = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid CODEC_LIST_OBJ = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
constexpr Guid DATA_OBJ = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid ASF_VIDEO_MEDIA = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr Guid ASF_AUDIO_MEDIA = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
// Objects the walk skips like any other; named for readers of a trace.
[[maybe_unused]] constexpr const RMuint8* kSkippedObjects[] = {CONTENT_DESC_OBJ, EXT_CONTENT_OBJ, STREAM_BIT_OBJ,
                                                               HEAD_EXT_OBJ, CODEC_LIST_OBJ};

constexpr RMuint64 kObjectHeader = 24;  // GUID and size
// Stream properties: type, error correction type, time offset, the two
// lengths, flags and reserved, before the type-specific data.
constexpr RMuint64 kStreamFixed = 24 + 16 + 16 + 8 + 4 + 4 + 2 + 4;
constexpr RMuint64 kFilePropSize = 24 + 16 + 8 + 8 + 8 + 8 + 8 + 8 + 4 + 4 + 4 + 4;
// Video type-specific data: width, height, flags, format data size.
constexpr RMuint64 kVideoFixed = 4 + 4 + 1 + 2;
// Bitmap header (40 bytes) and the codec data word that follows it.
constexpr RMuint16 kVideoFormatMin = 44;
// Wave format fields before the extra data.
constexpr RMuint64 kWaveFixed = 18;
constexpr RMuint16 kWmaTag = 0x161;
constexpr RMuint16 kWmaExtraMin = 10;
constexpr char kWmv3[4] = {'W', 'M', 'V', '3'};

bool Same(const RMuint8* a, const RMuint8* b) { return std::memcmp(a, b, 16) == 0; }

bool ReadBytes(RMfile file, void* out, RMuint32 size, RMuint64* count) {
  if (!ReadExact(file, out, size)) return false;
  *count += size;
  return true;
}

RMuint64 Le(const RMuint8* p, int n) {
  RMuint64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Walk state: where the file is (bytes from its start) and what was found.
struct Walk {
  RMfile file;
  AsfKind kind;
  AsfInfo* info;
  RMuint64 at = 0;
  bool fileProps = false;
  bool stream = false;
};

bool SeekTo(Walk& w, RMuint64 offset) {
  if (RMSeekFile(w.file, static_cast<RMint64>(offset), RM_FILE_SEEK_START) != RM_OK) return false;
  w.at = offset;
  return true;
}

bool FileProperties(Walk& w, RMuint64 size) {
  if (size < kFilePropSize) return false;
  RMuint8 f[kFilePropSize - kObjectHeader];
  if (!ReadBytes(w.file, f, sizeof f, &w.at)) return false;
  // file id 16, file size 8, creation 8, packets 8, play 8, send 8, preroll 8, flags 4, min 4, max 4, bitrate 4
  w.info->packetCount = static_cast<RMuint32>(Le(f + 32, 4));
  w.info->preroll = Le(f + 56, 8);
  w.info->packetSize = static_cast<RMuint32>(Le(f + 72, 4));
  w.fileProps = true;
  return true;
}

bool VideoStream(Walk& w, RMuint64 room) {
  if (room < kVideoFixed + kVideoFormatMin) return false;
  RMuint8 v[kVideoFixed + kVideoFormatMin];
  if (!ReadBytes(w.file, v, sizeof v, &w.at)) return false;
  const RMuint8* bitmap = v + kVideoFixed;
  if (Le(v + 9, 2) < kVideoFormatMin || std::memcmp(bitmap + 16, kWmv3, 4) != 0) return false;
  w.info->width = static_cast<RMuint32>(Le(v, 4));
  w.info->height = static_cast<RMuint32>(Le(v + 4, 4));
  const RMuint8* word = bitmap + 40;
  w.info->codecWord = static_cast<RMuint32>(word[0]) << 24 | static_cast<RMuint32>(word[1]) << 16 |
                      static_cast<RMuint32>(word[2]) << 8 | word[3];
  return true;
}

bool AudioStream(Walk& w, RMuint64 room) {
  if (room < kWaveFixed + kWmaExtraMin) return false;
  RMuint8 a[kWaveFixed + kWmaExtraMin];
  if (!ReadBytes(w.file, a, sizeof a, &w.at)) return false;
  const RMuint16 extra = static_cast<RMuint16>(Le(a + 16, 2));
  if (Le(a, 2) != kWmaTag || extra < kWmaExtraMin || kWaveFixed + extra > room) return false;
  AsfInfo* i = w.info;
  i->formatTag = kWmaTag;
  i->channels = static_cast<RMuint16>(Le(a + 2, 2));
  i->samplesPerSecond = static_cast<RMuint32>(Le(a + 4, 4));
  i->bytesPerSecond = static_cast<RMuint32>(Le(a + 8, 4));
  i->blockAlign = static_cast<RMuint16>(Le(a + 12, 2));
  i->bitsPerSample = static_cast<RMuint16>(Le(a + 14, 2));
  i->encodeOptions = static_cast<RMuint16>(Le(a + kWaveFixed + 4, 2));
  return true;
}

// One stream properties object: it must be the file's only stream and of
// the tool's kind and codec.
bool StreamProperties(Walk& w, RMuint64 size) {
  if (w.stream || size < kStreamFixed) return false;
  RMuint8 f[kStreamFixed - kObjectHeader];
  if (!ReadBytes(w.file, f, sizeof f, &w.at)) return false;
  const bool video = w.kind == AsfKind::kVideo;
  if (!Same(f, video ? ASF_VIDEO_MEDIA : ASF_AUDIO_MEDIA)) return false;
  const RMuint64 room = size - kStreamFixed;
  if (Le(f + 40, 4) > room) return false;  // type-specific data
  w.stream = video ? VideoStream(w, room) : AudioStream(w, room);
  return w.stream;
}

bool Objects(Walk& w) {
  AsfInfo* info = w.info;
  for (;;) {
    const RMuint64 start = w.at;
    RMuint8 guid[16];
    RMuint64 size = 0;
    if (!ReadGuid(w.file, guid, &w.at) || !ReadU64(w.file, &size, &w.at)) return false;
    if (Same(guid, DATA_OBJ)) {
      // A broadcast file may leave the size 0: its packets run to the end.
      info->dataObjectSize = size;
      return start >= info->headerSize && (size == 0 || size >= kAsfDataObjectHeader);
    }
    if (size < kObjectHeader) return false;
    if (start > info->headerSize || size > info->headerSize - start) return false;  // no wrap-around
    bool ok = true;
    if (Same(guid, STREAM_PROP_OBJ)) ok = StreamProperties(w, size);
    if (Same(guid, FILE_PROP_OBJ)) ok = FileProperties(w, size);
    if (!ok || !SeekTo(w, start + size)) return false;
  }
}

bool Header(Walk& w) {
  RMuint64 headerSize = 0;
  RMuint32 objects = 0;
  if (!ReadU64(w.file, &headerSize, &w.at) || !ReadU32(w.file, &objects, &w.at) || !SkipBytes(w.file, 2, &w.at))
    return false;
  w.info->headerSize = headerSize;
  if (headerSize < w.at || !Objects(w) || !w.fileProps || !w.stream) return false;
  const RMuint32 packet = w.info->packetSize;
  if (packet == 0 || packet > kAsfMaxPacketSize) return false;
  return SeekTo(w, 0) && SeekTo(w, headerSize + kAsfDataObjectHeader);
}

}  // namespace

bool ReadGuid(RMfile file, RMuint8 guid[16], RMuint64* count) { return ReadBytes(file, guid, 16, count); }

bool ReadU64(RMfile file, RMuint64* value, RMuint64* count) {
  RMuint8 b[8];
  if (!ReadBytes(file, b, 8, count)) return false;
  *value = Le(b, 8);
  return true;
}

bool ReadU32(RMfile file, RMuint32* value, RMuint64* count) {
  RMuint8 b[4];
  if (!ReadBytes(file, b, 4, count)) return false;
  *value = static_cast<RMuint32>(Le(b, 4));
  return true;
}

bool ReadU16(RMfile file, RMuint16* value, RMuint64* count) {
  RMuint8 b[2];
  if (!ReadBytes(file, b, 2, count)) return false;
  *value = static_cast<RMuint16>(Le(b, 2));
  return true;
}

bool SkipBytes(RMfile file, RMint64 n, RMuint64* count) {
  RMuint8 one;
  for (RMint64 i = 0; i < n; ++i) {
    if (!ReadBytes(file, &one, 1, count)) return false;
  }
  return true;
}

bool WalkAsfHeader(RMfile file, AsfKind kind, AsfInfo* info) {
  *info = AsfInfo{};
  Walk w{file, kind, info};
  RMuint8 guid[16];
  if (!ReadGuid(file, guid, &w.at) || !Same(guid, HEADER_OBJ)) {
    std::printf("Not a valid ASF file!\n");
    std::printf("Error parsing the ASF header!\n");
    return false;
  }
  if (!Header(w)) {
    std::printf("Error parsing the ASF header!\n");
    return false;
  }
  return true;
}
