// Video tool set-up and clean-up.
#include "testtools/video_tool.h"

#include "testtools/output_chain.h"
#include "testtools/protocol.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

constexpr RMuint32 kVideoCodec = 4136;

}  // namespace

// The decoder is opened before the output chain because the scaler reads its source from it. The
// settings callback runs after the codec is written and before commands 1 and 3, and the time base
// starts last.
bool SetUpVideoTool(VideoContext& c, const VideoSettings& s, const std::function<bool()>& settings) {
  if (OpenInstanceAndPool(&c.rua, &c.pool, s.poolModule, s.poolBuffers, s.poolLog2Size) != RM_OK) return false;
  if (ResetModule23(c.rua) != RM_OK || ResetModule25(c.rua) != RM_OK) return false;
  if (AttachModule25Memory(c.rua, &c.memory4102) != RM_OK) return false;
  if (SetTimeBase(c.rua, s.timeBase) != RM_OK) return false;
  if (OpenVideoDecoder(c.rua, s.open, &c.video) != RM_OK) return false;
  if (SetUpScaler(c.rua) != RM_OK || SetUpMixer(c.rua) != RM_OK || SetUpOutputs(c.rua) != RM_OK) return false;
  if (VideoDecoderCommand(c.rua, 0) != RM_OK) return false;
  if (SetPropertyRetry(c.rua, kVideoDecoder, kVideoCodec, &s.codec, sizeof s.codec) != RM_OK) return false;
  if (!settings()) return false;
  if (VideoDecoderCommand(c.rua, 1) != RM_OK || VideoDecoderCommand(c.rua, 3) != RM_OK) return false;
  return StartTimeBase(c.rua) == RM_OK;
}

// Runs after a failed set-up as well, so each release copes with a resource that was never
// acquired.
void CleanUpVideoTool(VideoContext& c, const VideoSettings& s) {
  if (c.rua) {
    ReleaseHeldBuffer(c.pool, &c.held);
    VideoDecoderCommand(c.rua, 2);
    ClearScalerSource(c.rua);
    CloseVideoDecoder(c.rua, &c.video.decoder);
    EndTimeBase(c.rua);
    // Passing null leaves module 25's second memory attached when the settings say this tool does
    // not release it.
    ReleaseModule25Memory(c.rua, &c.memory4102, s.releasesSecond ? &c.video.module25 : nullptr);
    ClosePoolAndInstance(&c.rua, &c.pool);
  }
  RMCloseFile(c.file);
}
