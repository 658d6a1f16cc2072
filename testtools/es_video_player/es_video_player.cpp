// es_video_player_a/_b/_c: a video elementary-stream file sent unparsed to
// the video decoder and shown through the output chain. One program built
// three times; ES_VIDEO_VARIANT picks the row of the variant table.
#include <cstdio>

#include "testtools/module_setup.h"
#include "testtools/output_chain.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

struct Variant {
  VideoOpenInput open;
  RMuint32 codec;           // 26/4136
  bool writesTimeScale;     // 26/4113 = {1, 90000}
  bool releasesSecond;      // module 25's 4101 memory at release
};

constexpr Variant kVariants[] = {
    {{{5, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, true}, 5, false, true},
    {{{2, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, false}, 2, true, false},
    {{{7, 0, 0, 0, 1920, 1080}, {10, 0x100000, 4096, 0, 1024, 0, 3, 0}, false}, 7, true, false},
};
const Variant& kVariant = kVariants[ES_VIDEO_VARIANT];

constexpr RMuint32 kPoolBuffers = 32;
constexpr RMuint32 kPoolLog2Size = 15;
constexpr RMuint32 kReadSize = 1u << kPoolLog2Size;
constexpr RMuint32 kTimeBase[9] = {0, 0, 90000, 1, 90000, 0, 0xFFFFFFFFu, 0, 0};
constexpr RMuint32 kVideoCodec = 4136;
constexpr RMuint32 kVideoTimeScale = 4113;
constexpr RMuint32 kTimeScale[2] = {1, 90000};
constexpr RMuint32 kEndOfStreamProperty = 4114;
constexpr RMuint32 kEndFlush = 16;
constexpr RMuint32 kEndRequest = 22;
constexpr RMuint32 kDisplayEventRequest = 4031;

// Tool context, zero-filled at start; the RUA handle first.
struct Context {
  struct RUA* rua;
  SecondMemory memory4101;
  RMuint32 memory4102;
  VideoDecoderMemory video;
  RUABufferPool* pool;
  RMfile file;
  RMuint8* held;
};

bool SetUp(Context& c) {
  if (OpenInstanceAndPool(&c.rua, &c.pool, kVideoDecoder, kPoolBuffers, kPoolLog2Size) != RM_OK) return false;
  if (ResetModule23(c.rua) != RM_OK || ResetModule25(c.rua) != RM_OK) return false;
  if (AttachModule25Memory(c.rua, &c.memory4102) != RM_OK) return false;
  if (SetTimeBase(c.rua, kTimeBase) != RM_OK) return false;
  const RMstatus opened = OpenVideoDecoder(c.rua, kVariant.open, &c.video);
  c.memory4101 = c.video.module25;
  if (opened != RM_OK) return false;
  if (SetUpScaler(c.rua) != RM_OK || SetUpMixer(c.rua) != RM_OK || SetUpOutputs(c.rua) != RM_OK) return false;
  if (VideoDecoderCommand(c.rua, 0) != RM_OK) return false;
  if (SetPropertyRetry(c.rua, kVideoDecoder, kVideoCodec, &kVariant.codec, sizeof kVariant.codec) != RM_OK) return false;
  if (kVariant.writesTimeScale &&
      SetPropertyRetry(c.rua, kVideoDecoder, kVideoTimeScale, kTimeScale, sizeof kTimeScale) != RM_OK)
    return false;
  if (VideoDecoderCommand(c.rua, 1) != RM_OK || VideoDecoderCommand(c.rua, 3) != RM_OK) return false;
  return StartTimeBase(c.rua) == RM_OK;
}

// Both end events are reset before the writes that raise them.
bool WaitForEnd(Context& c) {
  RUAEvent events[2] = {{kVideoDecoder, kEndOfStreamMask}, {kDisplayEventModule, kRoomMask}};
  for (const RUAEvent& e : events) {
    if (RUAResetEvent(c.rua, &e) != RM_OK) return false;
  }
  const RMuint32 flush[2] = {kEndFlush, 0};
  const RMuint32 request[2] = {kEndRequest, 0};
  RUASetProperty(c.rua, kVideoDecoder, kEndOfStreamProperty, flush, sizeof flush);
  RUASetProperty(c.rua, kVideoDecoder, kEndOfStreamProperty, request, sizeof request);
  const RMuint32 room = kRoomMask;
  RUASetProperty(c.rua, kDisplayEventModule, kDisplayEventRequest, &room, sizeof room);
  return WaitForEventList(c.rua, events, 2) == RM_OK;
}

bool Play(Context& c) {
  if (!SetUp(c)) return false;
  const StreamTarget target{c.rua, c.pool, kVideoDecoder, kReadSize, false, kNoLimit};
  if (StreamFile(target, c.file, &c.held) != StreamEnd::kEndOfFile) return false;
  return WaitForEnd(c);
}

void CleanUp(Context& c) {
  if (c.rua) {
    ReleaseHeldBuffer(c.pool, &c.held);
    VideoDecoderCommand(c.rua, 2);
    ClearScalerSource(c.rua);
    CloseVideoDecoder(c.rua, &c.video.decoder);
    EndTimeBase(c.rua);
    ReleaseModule25Memory(c.rua, &c.memory4102, kVariant.releasesSecond ? &c.memory4101 : nullptr);
    ClosePoolAndInstance(&c.rua, &c.pool);
  }
  RMCloseFile(c.file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  Context c{};
  c.file = OpenToolFile(argv[1]);
  if (!c.file) return kExitRefused;
  const bool played = Play(c);
  CleanUp(c);
  return ExitStatus(played);
}
