// Internals of the detector family, shared by its modules.
#pragma once

#include "rmdetector.h"

namespace kv_detect {

constexpr RMuint32 kHeadSize = 32768;   // bytes of the file's start looked at
constexpr RMuint32 kCarryMax = 16384;   // audio bytes kept between RMFDetectAudio calls
constexpr RMuint32 kWorkSize = 24576;   // audio carry plus the next part of the data

// What the head of the file is read against.
struct Head {
  const RMuint8* data;
  RMuint32 size;      // bytes in `data`
  RMint64 fileSize;
  RMfile file;        // for containers walked beyond the head
};

// One parsed audio frame header.
struct AudioFrame {
  RMuint32 type;      // RM_AUDIO_*
  RMuint32 rate;
  RMuint32 channels;
  RMuint32 length;    // bytes of the whole frame
  RMuint32 codec;     // which parser: see audio_frame.cpp
  RMuint32 aacObject; // ADTS only
};

}  // namespace kv_detect

struct _RMFDetector {
  RMuint8 head[kv_detect::kHeadSize];
  RMuint32 lastVideoFormat;     // RM_FORMAT_* of the last video elementary stream found
  RMuint8 work[kv_detect::kWorkSize];
  RMuint32 carry;               // bytes at the start of `work` kept from earlier calls
  RMFAudioSpecificInfo aac;     // last ADTS header confirmed since the reset
};

namespace kv_detect {

// Big- and little-endian fields, byte by byte.
inline RMuint32 Be16(const RMuint8* p) { return (static_cast<RMuint32>(p[0]) << 8) | p[1]; }
inline RMuint32 Be32(const RMuint8* p) {
  return (static_cast<RMuint32>(p[0]) << 24) | (static_cast<RMuint32>(p[1]) << 16) |
         (static_cast<RMuint32>(p[2]) << 8) | p[3];
}
inline RMuint32 Le16(const RMuint8* p) { return p[0] | (static_cast<RMuint32>(p[1]) << 8); }
inline RMuint32 Le32(const RMuint8* p) {
  return p[0] | (static_cast<RMuint32>(p[1]) << 8) | (static_cast<RMuint32>(p[2]) << 16) |
         (static_cast<RMuint32>(p[3]) << 24);
}
inline RMuint64 Be64(const RMuint8* p) { return (static_cast<RMuint64>(Be32(p)) << 32) | Be32(p + 4); }
inline RMuint64 Le64(const RMuint8* p) { return Le32(p) | (static_cast<RMuint64>(Le32(p + 4)) << 32); }

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool ReadAt(RMfile file, RMint64 offset, RMuint8* out, RMuint32 size);

// Classifiers: a result, or 0 when the head is not of their kind.
RMuint32 DetectPicture(const Head& h);
RMuint32 DetectContainer(const Head& h);   // ASF, RIFF, EBML, ISO boxes
RMuint32 DetectSystem(const Head& h);      // transport and program streams
RMuint32 DetectVideoEs(const Head& h, RMuint32* format);
RMuint32 DetectAudioEs(const Head& h);

// Video format of elementary video data, or 0.
RMuint32 VideoFormatOf(const RMuint8* p, RMuint32 n, RMuint32* result, RMuint32* width, RMuint32* height);

// Audio frame header at p (n bytes available); false when none.
bool ParseAudioFrame(const RMuint8* p, RMuint32 n, AudioFrame* out);
// True when `next` continues the stream of `first` (same parser and rate).
bool SameStream(const AudioFrame& first, const AudioFrame& next);

// Simulation counters and controls (detector_sim.cpp).
bool FailCreate();
RMstatus AudioInfoOverride();
void CountCreated();
void CountDestroyed();
void CountDetection();
bool FailOpenStream();
bool FailAsfCreate();
void CountStreamOpened();
void CountAsfCreated();
void CountAsfDeleted();

}  // namespace kv_detect
