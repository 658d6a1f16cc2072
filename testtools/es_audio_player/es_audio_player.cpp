// es_audio_player_a/_b/_c: an audio elementary-stream file sent unparsed to
// the audio decoder. One program built three times; ES_AUDIO_VARIANT picks
// the codec and its record.
#include "testtools/audio_tool.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

constexpr RMuint32 kRecordA[7] = {0, 0, 2, 0, 0, 3, 0};
constexpr RMuint32 kRecordB[11] = {0, 2, 0, 0, 3, 0, 2, 0x10000000, 0x10000000, 0x10000000, 0};
constexpr RMuint32 kRecordC[11] = {0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0};  // the last 16 bytes zero

constexpr RMuint32 kTimeBase[9] = {0, 0, 90000, 0xFFFFFFFFu, 0, 0, 1, 90000, 0};
constexpr RMuint32 kOpen[4] = {10, 2048, 0x40000, 8};

// Variant table: codec, record property and record, 28/4197.
constexpr AudioSettings kVariants[] = {
    {8, 15, 0, false, kTimeBase, kOpen, 2, 4212, kRecordA, sizeof kRecordA, false, 512},
    {8, 15, 0, false, kTimeBase, kOpen, 1, 4206, kRecordB, sizeof kRecordB, false, 0},
    {8, 15, 0, false, kTimeBase, kOpen, 6, 4207, kRecordC, sizeof kRecordC, false, 0},
};
const AudioSettings& kVariant = kVariants[ES_AUDIO_VARIANT];

constexpr RMuint32 kReadSize = 32768;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  AudioContext c{};
  c.file = OpenToolFile(argv[1]);
  if (!c.file) return kExitRefused;
  return PlayAudioTool(c, kVariant, [&c] {
    return StreamFile({c.rua, c.pool, kAudioDecoder, kReadSize, false, kNoLimit}, c.file, &c.held);
  });
}
