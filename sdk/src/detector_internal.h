// Internals of the detector family, shared by its modules.
#pragma once

#include "rmdetector.h"
#include "sample_source_io.h"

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

// Fields byte by byte and whole reads: the SDK's shared readers.
using kv_sp::Be16;
using kv_sp::Be32;
using kv_sp::Be64;
using kv_sp::Le16;
using kv_sp::Le32;
using kv_sp::Le64;

// Exactly `size` bytes at `offset`; false for a negative offset, a short read or an error.
inline bool ReadAt(RMfile file, RMint64 offset, RMuint8* out, RMuint32 size) {
  return offset >= 0 && kv_sp::ReadAt(file, static_cast<RMuint64>(offset), out, size);
}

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
