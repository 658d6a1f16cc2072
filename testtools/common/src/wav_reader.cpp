// WAV chunk walk: little-endian fields read whole from the file; every
// chunk but "fmt " and "data" is skipped by its (padded) size.
#include "testtools/wav_reader.h"

#include <cstring>

#include "testtools/file_read.h"

using namespace testtools;

namespace {

constexpr RMuint32 kRiffHeaderSize = 12;
constexpr RMuint32 kChunkHeaderSize = 8;
constexpr RMuint32 kFormatFieldsSize = 16;

// The low byte comes first: 0x44, 0xAC gives 0xAC44, which is 44100.
RMuint16 U16(const RMuint8* p) { return static_cast<RMuint16>(p[0] | p[1] << 8); }
RMuint32 U32(const RMuint8* p) {
  // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not run
  // into a sign bit.
  return static_cast<RMuint32>(p[0]) | static_cast<RMuint32>(p[1]) << 8 | static_cast<RMuint32>(p[2]) << 16 |
         static_cast<RMuint32>(p[3]) << 24;
}

bool Skip(RMfile file, RMuint64 size) {
  return size == 0 || RMSeekFile(file, static_cast<RMint64>(size), RM_FILE_SEEK_CURRENT) == RM_OK;
}

void TakeFormat(const RMuint8* f, WavInfo* info) {
  info->formatTag = U16(f);
  info->channels = U16(f + 2);
  info->samplesPerSecond = U32(f + 4);
  info->bytesPerSecond = U32(f + 8);
  info->blockAlign = U16(f + 12);
  info->bitsPerSample = U16(f + 14);
}

}  // namespace

// When a data chunk is found, the file is left at its first byte. Without one, the walk ends in a
// failed header read and returns kNotWav.
WavResult WalkWav(RMfile file, WavInfo* info) {
  *info = WavInfo{};
  RMuint8 riff[kRiffHeaderSize];
  if (!ReadExact(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return WavResult::kNotWav;
  RMuint64 at = kRiffHeaderSize;
  bool haveFormat = false;
  for (;;) {
    RMuint8 chunk[kChunkHeaderSize];
    if (!ReadExact(file, chunk, sizeof chunk)) return WavResult::kNotWav;
    at += kChunkHeaderSize;
    const RMuint32 size = U32(chunk + 4);
    // Odd sizes take one pad byte, so 17 becomes 18. The sum is 64-bit because 0xFFFFFFFF + 1
    // would wrap to 0.
    const RMuint64 padded = static_cast<RMuint64>(size) + (size & 1u);
    if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come before the data.
      if (!haveFormat) return WavResult::kNotWav;
      info->dataOffset = at;
      info->dataSize = size;
      break;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      RMuint8 fields[kFormatFieldsSize];
      if (size < kFormatFieldsSize || !ReadExact(file, fields, sizeof fields)) return WavResult::kNotWav;
      TakeFormat(fields, info);
      haveFormat = true;
      // A format chunk of 18 bytes has 16 read as fields and the other 2 skipped.
      if (!Skip(file, padded - kFormatFieldsSize)) return WavResult::kNotWav;
    } else if (!Skip(file, padded)) {
      return WavResult::kNotWav;
    }
    at += padded;
  }
  // The format fields and data position are filled in for kNotPcm too.
  return info->formatTag == kWavePcm ? WavResult::kOk : WavResult::kNotPcm;
}
