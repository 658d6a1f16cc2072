// The set-up and clean-up shared by the video tools that feed the video
// decoder directly (es_video_player_*, asf_video_player).
#pragma once

#include <functional>

#include "rmcore.h"
#include "rmdef.h"
#include "rua.h"
#include "testtools/module_setup.h"

namespace testtools {

struct VideoSettings {
  RMuint32 poolModule;
  RMuint32 poolBuffers;
  RMuint32 poolLog2Size;
  const RMuint32* timeBase;  // 9 words
  VideoOpenInput open;
  RMuint32 codec;            // 26/4136
  bool releasesSecond;       // module 25's 4101 memory at release
};

// Tool context of these tools, zero-filled at start; the RUA handle first.
struct VideoContext {
  struct RUA* rua;
  RMuint32 memory4102;
  VideoDecoderMemory video;  // the decoder's memory and module 25's 4101 memory
  RUABufferPool* pool;
  RMfile file;
  RMuint8* held;
};

}  // namespace testtools

// Instance and pool, modules 23 and 25, the time base, the decoder, the
// output chain, commands 0, the codec, `settings` (the tool's further
// writes), commands 1 and 3, and 42/4397. False at the first failing step.
bool SetUpVideoTool(testtools::VideoContext& c, const testtools::VideoSettings& s,
                    const std::function<bool()>& settings);
// The clean-up steps in order; chip steps only when an instance exists;
// the file is closed in every case.
void CleanUpVideoTool(testtools::VideoContext& c, const testtools::VideoSettings& s);
