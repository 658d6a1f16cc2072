// The RIFF chunk walk of a WAV file: the "fmt " chunk's fields and the
// position and size of the "data" chunk.
#pragma once

#include "rmcore.h"
#include "rmdef.h"

namespace testtools {

struct WavInfo {
  RMuint16 formatTag;
  RMuint16 channels;
  RMuint32 samplesPerSecond;
  RMuint32 bytesPerSecond;
  RMuint16 blockAlign;
  RMuint16 bitsPerSample;
  RMuint64 dataOffset;
  RMuint32 dataSize;  // as the chunk says; the file may end before
};

enum class WavResult { kOk, kNotWav, kNotPcm };

constexpr RMuint16 kWavePcm = 1;

}  // namespace testtools

// Walks the chunks from the start of the file (odd sizes padded to even)
// to "fmt " and then "data", leaving the file at the first data byte.
// kNotWav: not RIFF/WAVE, cut short, a "fmt " shorter than 16 bytes or
// "data" before "fmt "; kNotPcm: a format tag other than 1.
testtools::WavResult WalkWav(RMfile file, testtools::WavInfo* info);
