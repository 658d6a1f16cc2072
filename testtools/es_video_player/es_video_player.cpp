// es_video_player_a/_b/_c: a video elementary-stream file sent unparsed to
// the video decoder and shown through the output chain. One program built
// three times; ES_VIDEO_VARIANT picks the row of the variant table.
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"
#include "testtools/video_tool.h"

using namespace testtools;

namespace {

constexpr RMuint32 kPoolLog2Size = 15;
constexpr RMuint32 kReadSize = 1u << kPoolLog2Size;
constexpr RMuint32 kTimeBase[9] = {0, 0, 90000, 1, 90000, 0, 0xFFFFFFFFu, 0, 0};

struct Variant {
  VideoSettings video;
  bool writesTimeScale;  // 26/4113 = {1, 90000}
};

// Codec and largest picture, the decoder memory request, the codec number,
// whether module 25's second memory is used, 26/4113.
constexpr Variant kVariants[] = {
    {{kVideoDecoder, 32, kPoolLog2Size, kTimeBase,
      {{5, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, true}, 5, true}, false},
    {{kVideoDecoder, 32, kPoolLog2Size, kTimeBase,
      {{2, 0, 0, 0, 1920, 1080}, {0, 0x100000, 4096, 0, 1024, 0, 3, 0}, false}, 2, false}, true},
    {{kVideoDecoder, 32, kPoolLog2Size, kTimeBase,
      {{7, 0, 0, 0, 1920, 1080}, {10, 0x100000, 4096, 0, 1024, 0, 3, 0}, false}, 7, false}, true},
};
const Variant& kVariant = kVariants[ES_VIDEO_VARIANT];

constexpr RMuint32 kVideoTimeScale = 4113;
constexpr RMuint32 kTimeScale[2] = {1, 90000};
constexpr RMuint32 kEndOfStreamProperty = 4114;
constexpr RMuint32 kEndFlush = 16;
constexpr RMuint32 kEndRequest = 22;
constexpr RMuint32 kDisplayEventRequest = 4031;

bool TimeScale(const VideoContext& c) {
  return !kVariant.writesTimeScale ||
         SetPropertyRetry(c.rua, kVideoDecoder, kVideoTimeScale, kTimeScale, sizeof kTimeScale) == RM_OK;
}

// Both end events are reset before the writes that raise them.
bool WaitForEnd(VideoContext& c) {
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

bool Play(VideoContext& c) {
  if (!SetUpVideoTool(c, kVariant.video, [&c] { return TimeScale(c); })) return false;
  const StreamTarget target{c.rua, c.pool, kVideoDecoder, kReadSize, false, kNoLimit};
  if (StreamFile(target, c.file, &c.held) != StreamEnd::kEndOfFile) return false;
  return WaitForEnd(c);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  VideoContext c{};
  c.file = OpenToolFile(argv[1]);
  if (!c.file) return kExitRefused;
  const bool played = Play(c);
  CleanUpVideoTool(c, kVariant.video);
  return ExitStatus(played);
}
