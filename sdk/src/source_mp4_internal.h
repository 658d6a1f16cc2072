// The MP4/MOV reader's parts: the movie box parsed into tracks, and the
// decoder-side framing of their samples.
#pragma once

#include <string>
#include <vector>

#include "sample_source_io.h"

namespace kv_sp {
namespace mp4 {

constexpr RMuint64 kMaxMoovBytes = 64u << 20;  // the movie box is read whole

enum class Kind : RMuint8 { kOther, kVideo, kAudio };

struct SttsEntry {
  RMuint32 count;
  RMuint32 delta;
};
struct CttsEntry {
  RMuint32 count;
  RMint32 offset;
};
struct StscEntry {
  RMuint32 firstChunk;
  RMuint32 samplesPerChunk;
};

struct Track {
  RMuint32 id = 0;
  Kind kind = Kind::kOther;
  RMuint32 timescale = 0;
  RMuint64 duration = 0;       // in `timescale` units
  std::string language;        // ISO 639-2 code, empty when undetermined
  RMuint32 format = 0;         // sample entry fourcc
  bool hasSampleEntry = false;
  // avcC
  RMuint32 nalLengthSize = 0;  // 0: not H.264
  std::vector<RMuint8> parameterSets;  // SPS and PPS with start codes
  // esds: the DecoderSpecificInfo (MPEG-4 video header, AudioSpecificConfig)
  RMuint32 objectType = 0;     // objectTypeIndication
  std::vector<RMuint8> decoderInfo;
  RMint64 editMediaTime = 0;   // first edit's media time, in `timescale` units
  // sample tables
  std::vector<SttsEntry> stts;
  std::vector<CttsEntry> ctts;
  std::vector<StscEntry> stsc;
  RMuint32 fixedSize = 0;      // stsz sample_size, 0: `sizes` holds them
  RMuint32 sampleCount = 0;
  std::vector<RMuint32> sizes;
  std::vector<RMuint64> chunks;
  bool hasStss = false;
  std::vector<RMuint32> syncSamples;  // 1-based, sorted
};

struct Movie {
  RMuint32 timescale = 0;
  RMuint64 duration = 0;
  std::vector<Track> tracks;
};

// Parses the movie box's payload; false when it is damaged. `fileSize`
// bounds the tables (a table that could not fit the file is refused).
bool ParseMovie(ByteView moov, RMuint64 fileSize, Movie* out);

// The 7-byte ADTS header for a raw AAC frame of `payload` bytes after an
// AudioSpecificConfig; false when the config has no ADTS form.
bool AdtsHeader(const std::vector<RMuint8>& config, RMuint32 payload, RMuint8 header[7]);

}  // namespace mp4
}  // namespace kv_sp
