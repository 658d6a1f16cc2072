// asf_audio_player: the WMA stream of an ASF file, cut into payloads, sent
// to the audio decoder.
#include <cstring>

#include "testtools/asf_reader.h"
#include "testtools/asf_send.h"
#include "testtools/audio_tool.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"

using namespace testtools;

namespace {

constexpr RMuint32 kTimeBase[9] = {0, 0, 1000, 1, 1000, 0, 2, 1000, 0};
constexpr RMuint32 kOpen[4] = {12, 3840, 0x100000, 128};
constexpr RMuint32 kWmaCodec = 7;
constexpr RMuint32 kWmaRecordProperty = 4213;
constexpr RMuint32 kWmaRecordSize = 332;
constexpr RMuint32 kDecodeSize = 1024;

// Writes the low byte first whatever the host's byte order: 0x0161 in two bytes becomes 61 01. The
// caller keeps offset + bytes within the record.
void Put(RMuint8* r, RMuint32 offset, RMuint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) r[offset + i] = static_cast<RMuint8>(value >> (8 * i));
}

// The decoder's WMA record; every byte not listed is 0.
void BuildWmaRecord(const AsfInfo& a, RMuint8 r[kWmaRecordSize]) {
  std::memset(r, 0, kWmaRecordSize);
  Put(r, 0, a.formatTag, 2);
  Put(r, 4, a.samplesPerSecond, 4);
  Put(r, 8, a.channels, 1);
  // Byte counts from the header become bit counts here and for the block size: 16000 bytes per
  // second is stored as 128000.
  Put(r, 12, a.bytesPerSecond * 8u, 4);
  Put(r, 16, a.blockAlign * 8u, 4);
  Put(r, 20, a.encodeOptions, 2);
  Put(r, 22, a.bitsPerSample, 1);
  Put(r, 32, 3, 4);
  Put(r, 36, 2, 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  AudioContext c{};
  c.file = OpenToolFile(argv[1]);
  if (!c.file) return kExitRefused;
  AsfInfo info{};
  // Playback has not begun, so this path closes the file itself.
  if (!WalkAsfHeader(c.file, AsfKind::kAudio, &info)) {
    RMCloseFile(c.file);
    return kExitRefused;
  }
  RMuint8 record[kWmaRecordSize];
  BuildWmaRecord(info, record);
  // The settings refer to record, which therefore has to live until PlayAudioTool returns.
  const AudioSettings s{64,     16, info.samplesPerSecond, true, kTimeBase, kOpen, kWmaCodec, kWmaRecordProperty,
                        record, kWmaRecordSize, true, kDecodeSize};
  // Captured by reference, so c.rua and c.pool are read when the sender runs; at this point they
  // are still zero.
  return PlayAudioTool(c, s, [&c, &info] {
    return SendAsfPackets({c.rua, c.pool, AsfKind::kAudio, &info}, c.file, &c.held);
  });
}
