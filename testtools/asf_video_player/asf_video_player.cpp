// asf_video_player: the WMV3 stream of an ASF file, cut into payloads with
// their time stamps, sent to the video decoder and shown through the
// output chain.
#include "testtools/asf_reader.h"
#include "testtools/asf_send.h"
#include "testtools/progress.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"
#include "testtools/video_tool.h"

using namespace testtools;

namespace {

constexpr RMuint32 kTimeBase[9] = {0, 0, 1000, 1, 1000, 0, 2, 1000, 0};
constexpr VideoSettings kSettings{0, 64, 16, kTimeBase,
                                  {{6, 0, 0, 0, 1440, 816}, {0, 0x500000, 4096, 0, 2048, 180, 16, 0}, true}, 6, true};
constexpr RMuint32 kPicture = 4117;
constexpr RMuint32 kLastTimeStamp = 4128;
constexpr RMuint32 kScaler = 6;
constexpr RMuint32 kDisplayedTime = 6060;

// Tool context: the video tools' context (RUA handle first) and the
// stream's values.
struct Context {
  VideoContext v;
  AsfInfo asf;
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

bool Picture(const Context& c) {
  const AsfInfo& a = c.asf;
  const PictureRecord picture{a.codecWord, static_cast<RMuint16>(a.width), static_cast<RMuint16>(a.height),
                              static_cast<RMuint16>((a.width + 15) / 16), static_cast<RMuint16>((a.height + 15) / 16)};
  return SetPropertyRetry(c.v.rua, kVideoDecoder, kPicture, &picture, sizeof picture) == RM_OK;
}

// Until the scaler shows the decoder's last time stamp; a change of the
// shown time counts as progress.
bool WaitForDisplay(struct RUA* rua) {
  ProgressLimit limit;
  RMuint64 shownBefore = ~0ull;
  for (;;) {
    RMuint64 last = 0, shown = 0;
    if (RUAGetProperty(rua, kVideoDecoder, kLastTimeStamp, &last, sizeof last) != RM_OK) return false;
    if (RUAGetProperty(rua, kScaler, kDisplayedTime, &shown, sizeof shown) != RM_OK) return false;
    if (shown >= last) return true;
    if (shown != shownBefore) limit.Progress();
    shownBefore = shown;
    if (!PollPause(&limit)) return false;
  }
}

bool Play(Context& c) {
  if (!SetUpVideoTool(c.v, kSettings, [&c] { return Picture(c); })) return false;
  const AsfSendTarget target{c.v.rua, c.v.pool, AsfKind::kVideo, &c.asf};
  if (SendAsfPackets(target, c.v.file, &c.v.held) != StreamEnd::kEndOfFile) return false;
  return WaitForDisplay(c.v.rua);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  Context c{};
  c.v.file = OpenToolFile(argv[1]);
  if (!c.v.file) return kExitRefused;
  if (!WalkAsfHeader(c.v.file, AsfKind::kVideo, &c.asf)) {
    RMCloseFile(c.v.file);
    return kExitRefused;
  }
  const bool played = Play(c);
  CleanUpVideoTool(c.v, kSettings);
  return ExitStatus(played);
}
