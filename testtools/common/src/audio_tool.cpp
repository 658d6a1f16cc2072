// Audio tool set-up and clean-up.
#include "testtools/audio_tool.h"

#include "testtools/module_setup.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

// These are property numbers passed to RUASetProperty or SetPropertyRetry together with a module
// number; 4158 and 4159 go to module 27, the others to the audio decoder.
constexpr RMuint32 kModule27 = 27;
constexpr RMuint32 kSampleRate = 4158;
constexpr RMuint32 kModule27Flag = 4159;
constexpr RMuint32 kAudioCodec = 4196;
constexpr RMuint32 kAudioFlag = 4228;
constexpr RMuint32 kDecodeSize = 4197;

// A sample rate of 0 selects the other property: a single byte 1 goes to 4159 and 4158 is left
// alone. Any other rate is written to 4158 as four bytes.
bool Module27Setting(const AudioContext& c, const AudioSettings& s) {
  if (s.sampleRate == 0) {
    const RMuint8 one = 1;
    return RUASetProperty(c.rua, kModule27, kModule27Flag, &one, sizeof one) == RM_OK;
  }
  if (s.sampleRateRetrying) return SetPropertyRetry(c.rua, kModule27, kSampleRate, &s.sampleRate, 4) == RM_OK;
  return RUASetProperty(c.rua, kModule27, kSampleRate, &s.sampleRate, 4) == RM_OK;
}

bool CodecAndRecord(const AudioContext& c, const AudioSettings& s) {
  if (SetPropertyRetry(c.rua, kAudioDecoder, kAudioCodec, &s.codec, sizeof s.codec) != RM_OK) return false;
  const RMstatus record = s.recordRetrying
                              ? SetPropertyRetry(c.rua, kAudioDecoder, s.recordProperty, s.record, s.recordSize)
                              : RUASetProperty(c.rua, kAudioDecoder, s.recordProperty, s.record, s.recordSize);
  if (record != RM_OK) return false;
  const RMuint8 one = 1;
  if (SetPropertyRetry(c.rua, kAudioDecoder, kAudioFlag, &one, sizeof one) != RM_OK) return false;
  // The result is ignored, so a refused decode size does not fail the set-up.
  if (s.decodeSize) RUASetProperty(c.rua, kAudioDecoder, kDecodeSize, &s.decodeSize, sizeof s.decodeSize);
  return true;
}

}  // namespace

// The first failing step returns at once and leaves in the context whatever was acquired so far.
// Nothing is undone here; PlayAudioTool runs CleanUpAudioTool after a failure too.
bool SetUpAudioTool(AudioContext& c, const AudioSettings& s) {
  if (OpenInstanceAndPool(&c.rua, &c.pool, kAudioDecoder, s.poolBuffers, s.poolLog2Size) != RM_OK) return false;
  if (ResetModule23(c.rua) != RM_OK) return false;
  if (AttachModule27Memory(c.rua, &c.memory27) != RM_OK || !Module27Setting(c, s)) return false;
  if (SetTimeBase(c.rua, s.timeBase) != RM_OK) return false;
  if (OpenAudioDecoder(c.rua, s.in4187, &c.audioMemory) != RM_OK) return false;
  // AudioDecoderCommand waits for completion, so command 7 is done before the codec is written.
  if (AudioDecoderCommand(c.rua, 7) != RM_OK || !CodecAndRecord(c, s)) return false;
  if (AudioDecoderCommand(c.rua, 6) != RM_OK || AudioDecoderCommand(c.rua, 1) != RM_OK) return false;
  return StartTimeBase(c.rua) == RM_OK;
}

void CleanUpAudioTool(AudioContext& c, const AudioSettings& s) {
  if (c.rua) {
    // The held buffer goes back while its pool is still open, and the instance closes last because
    // the steps between still write properties through it.
    ReleaseHeldBuffer(c.pool, &c.held);
    AudioDecoderCommand(c.rua, 3);
    if (s.decodeSize) {
      const RMuint32 zero = 0;
      RUASetProperty(c.rua, kAudioDecoder, kDecodeSize, &zero, sizeof zero);
    }
    CloseAudioDecoder(c.rua, &c.audioMemory);
    EndTimeBase(c.rua);
    ReleaseModule27Memory(c.rua, &c.memory27);
    ClosePoolAndInstance(&c.rua, &c.pool);
  }
  RMCloseFile(c.file);
}

int PlayAudioTool(AudioContext& c, const AudioSettings& s, const std::function<StreamEnd()>& send) {
  // Short-circuiting keeps streaming from starting after a failed set-up, and the end wait runs
  // only once the whole file was sent.
  const bool played = SetUpAudioTool(c, s) && send() == StreamEnd::kEndOfFile && WaitForAudioEnd(c.rua) == RM_OK;
  CleanUpAudioTool(c, s);
  return ExitStatus(played);
}
