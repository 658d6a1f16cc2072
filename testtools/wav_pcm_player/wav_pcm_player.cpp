// wav_pcm_player: the samples of a PCM WAV file sent to the audio decoder.
#include <cstdio>
#include <cstring>

#include "testtools/audio_tool.h"
#include "testtools/protocol.h"
#include "testtools/streaming.h"
#include "testtools/tool_session.h"
#include "testtools/wav_reader.h"

using namespace testtools;

namespace {

constexpr RMuint32 kTimeBase[9] = {0, 0, 90000, 0xFFFFFFFFu, 0, 0, 1, 90000, 0};
constexpr RMuint32 kOpen[4] = {10, 2048, 0x40000, 8};
constexpr RMuint32 kPcmCodec = 5;
constexpr RMuint32 kPcmRecordProperty = 4210;
constexpr RMuint32 kPcmRecordSize = 44;
constexpr RMuint32 kReadSize = 32768;

void PutU32(RMuint8* record, RMuint32 offset, RMuint32 value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<RMuint8>(value >> (8 * i));
}

// The decoder's PCM record; every byte not listed is 0.
void BuildPcmRecord(const WavInfo& w, RMuint8 record[kPcmRecordSize]) {
  std::memset(record, 0, kPcmRecordSize);
  PutU32(record, 0, w.channels != 1 ? 1 : 0);
  PutU32(record, 4, w.bitsPerSample);
  PutU32(record, 8, w.samplesPerSecond);
  PutU32(record, 20, 2);
  PutU32(record, 28, 4);
  record[32] = w.bitsPerSample != 8 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return PrintUsage(argv[0], "file");
  AudioContext c{};
  c.file = OpenToolFile(argv[1]);
  if (!c.file) return kExitRefused;
  WavInfo w{};
  const WavResult walked = WalkWav(c.file, &w);
  if (walked != WavResult::kOk) {
    std::printf(walked == WavResult::kNotPcm ? "This wave file is not PCM encoded !\n" : "Not a valid WAV file!\n");
    RMCloseFile(c.file);
    return kExitRefused;
  }
  RMuint8 record[kPcmRecordSize];
  BuildPcmRecord(w, record);
  const AudioSettings s{8,         15, w.samplesPerSecond, false, kTimeBase, kOpen, kPcmCodec, kPcmRecordProperty,
                        record,    kPcmRecordSize, false, 0};
  // Exactly the data chunk (to the end of the file when it is shorter).
  return PlayAudioTool(c, s, [&c, &w] {
    return StreamFile({c.rua, c.pool, kAudioDecoder, kReadSize, false, w.dataSize}, c.file, &c.held);
  });
}
