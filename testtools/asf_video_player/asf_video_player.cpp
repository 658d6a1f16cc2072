// asf_video_player: the WMV3 stream of an ASF file, cut into payloads with
// their time stamps, sent to the video decoder and shown through the
// output chain.
#include "testtools/asf_reader.h"
#include "testtools/asf_send.h"
#include "testtools/module_setup.h"
#include "testtools/output_chain.h"
#include "testtools/progress.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

constexpr RMuint32 kPoolModule = 0;
constexpr RMuint32 kPoolBuffers = 64;
constexpr RMuint32 kPoolLog2Size = 16;
constexpr RMuint32 kTimeBase[9] = {0, 0, 1000, 1, 1000, 0, 2, 1000, 0};
constexpr VideoOpenInput kOpen{{6, 0, 0, 0, 1440, 816}, {0, 0x500000, 4096, 0, 2048, 180, 16, 0}, true};
constexpr RMuint32 kVideoCodec = 4136;
constexpr RMuint32 kWmv3Codec = 6;
constexpr RMuint32 kPicture = 4117;
constexpr RMuint32 kLastTimeStamp = 4128;
constexpr RMuint32 kScaler = 6;
constexpr RMuint32 kDisplayedTime = 6060;

// Tool context, zero-filled at start; the RUA handle first.
struct Context {
  struct RUA* rua;
  RMuint32 memory4102;
  VideoDecoderMemory video;  // decoder memory and module 25's 4101 memory
  AsfInfo asf;
  RUABufferPool* pool;
  RMfile file;
  RMuint8* held;
};

// Picture record: codec word, size and size in 16-pixel blocks.
struct PictureRecord {
  RMuint32 codecWord;
  RMuint16 width;
  RMuint16 height;
  RMuint16 blocksWide;
  RMuint16 blocksHigh;
};
static_assert(sizeof(PictureRecord) == 12, "picture record is 12 bytes");

bool SetUp(Context& c) {
  if (OpenInstanceAndPool(&c.rua, &c.pool, kPoolModule, kPoolBuffers, kPoolLog2Size) != RM_OK) return false;
  if (ResetModule23(c.rua) != RM_OK || ResetModule25(c.rua) != RM_OK) return false;
  if (AttachModule25Memory(c.rua, &c.memory4102) != RM_OK) return false;
  if (SetTimeBase(c.rua, kTimeBase) != RM_OK) return false;
  if (OpenVideoDecoder(c.rua, kOpen, &c.video) != RM_OK) return false;
  if (SetUpScaler(c.rua) != RM_OK || SetUpMixer(c.rua) != RM_OK || SetUpOutputs(c.rua) != RM_OK) return false;
  if (VideoDecoderCommand(c.rua, 0) != RM_OK) return false;
  if (SetPropertyRetry(c.rua, kVideoDecoder, kVideoCodec, &kWmv3Codec, sizeof kWmv3Codec) != RM_OK) return false;
  const PictureRecord picture{c.asf.codecWord, static_cast<RMuint16>(c.asf.width), static_cast<RMuint16>(c.asf.height),
                              static_cast<RMuint16>((c.asf.width + 15) / 16),
                              static_cast<RMuint16>((c.asf.height + 15) / 16)};
  if (SetPropertyRetry(c.rua, kVideoDecoder, kPicture, &picture, sizeof picture) != RM_OK) return false;
  if (VideoDecoderCommand(c.rua, 1) != RM_OK || VideoDecoderCommand(c.rua, 3) != RM_OK) return false;
  return StartTimeBase(c.rua) == RM_OK;
}

// Until the scaler shows the decoder's last time stamp; a change of the
// shown time counts as progress.
bool WaitForDisplay(Context& c) {
  ProgressLimit limit;
  RMuint64 shownBefore = ~0ull;
  for (;;) {
    RMuint64 last = 0, shown = 0;
    if (RUAGetProperty(c.rua, kVideoDecoder, kLastTimeStamp, &last, sizeof last) != RM_OK) return false;
    if (RUAGetProperty(c.rua, kScaler, kDisplayedTime, &shown, sizeof shown) != RM_OK) return false;
    if (shown >= last) return true;
    if (shown != shownBefore) limit.Progress();
    shownBefore = shown;
    if (!PollPause(&limit)) return false;
  }
}

bool Play(Context& c) {
  if (!SetUp(c)) return false;
  const AsfSendTarget target{c.rua, c.pool, AsfKind::kVideo, &c.asf};
  if (SendAsfPackets(target, c.file, &c.held) != StreamEnd::kEndOfFile) return false;
  return WaitForDisplay(c);
}

void CleanUp(Context& c) {
  if (c.rua) {
    ReleaseHeldBuffer(c.pool, &c.held);
    VideoDecoderCommand(c.rua, 2);
    ClearScalerSource(c.rua);
    CloseVideoDecoder(c.rua, &c.video.decoder);
    EndTimeBase(c.rua);
    ReleaseModule25Memory(c.rua, &c.memory4102, &c.video.module25);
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
  if (!WalkAsfHeader(c.file, AsfKind::kVideo, &c.asf)) {
    RMCloseFile(c.file);
    return kExitRefused;
  }
  const bool played = Play(c);
  CleanUp(c);
  return ExitStatus(played);
}
