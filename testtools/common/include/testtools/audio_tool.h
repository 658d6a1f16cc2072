// The audio side every audio test tool sets up and releases in the same
// order; the tools differ in the values of this record.
#pragma once

#include <functional>

#include "rmcore.h"
#include "rmdef.h"
#include "rua.h"
#include "testtools/streaming.h"

namespace testtools {

struct AudioSettings {
  RMuint32 poolBuffers;
  RMuint32 poolLog2Size;
  // After module 27's memory: 27/4158 = sampleRate (retrying or single)
  // when sampleRate is set, else 27/4159 = 1 (one byte, single).
  RMuint32 sampleRate;
  bool sampleRateRetrying;
  const RMuint32* timeBase;  // 9 words
  const RMuint32* in4187;    // 4 words
  RMuint32 codec;  // 28/4196
  RMuint32 recordProperty;
  const void* record;
  RMuint32 recordSize;
  bool recordRetrying;
  // 28/4197 = decodeSize after 4228 and 0 at clean-up (single); 0: not written.
  RMuint32 decodeSize;
};

// Tool context of the audio tools, zero-filled at start; the RUA handle first.
struct AudioContext {
  struct RUA* rua;
  RMuint32 memory27;
  RMuint32 audioMemory;
  RUABufferPool* pool;
  RMfile file;
  RMuint8* held;
};

}  // namespace testtools

// Instance, pool, module 23, module 27, time base, the decoder with its
// codec and record, started; then 42/4397. False at the first failing step.
bool SetUpAudioTool(testtools::AudioContext& c, const testtools::AudioSettings& s);
// The clean-up steps in order; chip steps only when an instance exists;
// the file is closed in every case.
void CleanUpAudioTool(testtools::AudioContext& c, const testtools::AudioSettings& s);
// Set-up, `send`, the end wait after a normal end, the clean-up: the exit status.
int PlayAudioTool(testtools::AudioContext& c, const testtools::AudioSettings& s,
                  const std::function<testtools::StreamEnd()>& send);
