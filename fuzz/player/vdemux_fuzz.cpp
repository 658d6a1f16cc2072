// The demultiplexer in media delivery: the first byte picks the type, the
// piece size and a selection; the rest is the stream.
#include <cstddef>
#include <cstdint>

#include "rmvdemux.h"

namespace {

// The context is the sum that the test function registers, so it must live as long as the
// demultiplexer can call back.
void OnPayload(const RMuint8* chunk, RMuint32 size, RMuint64, RMuint32, RMuint32, RMuint32, RMuint32, void* context) {
  // touch every byte so that a bad pointer or length shows
  RMuint32* sum = static_cast<RMuint32*>(context);
  for (RMuint32 i = 0; i < size; i++) *sum += chunk[i];
}

void OnLpcm(void* context, RMuint32, RMuint32 rate, RMuint32 channels, RMuint32 bits) {
  *static_cast<RMuint32*>(context) += rate + channels + bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const RMuint32 kTypes[5] = {RM_VDEMUX_TYPE_TS188, RM_VDEMUX_TYPE_TS192, RM_VDEMUX_TYPE_PS,
                                     RM_VDEMUX_TYPE_M1S, RM_VDEMUX_TYPE_VOB};
  // The bits overlap on purpose of compactness: the whole byte modulo 5 picks the type, so 0x08
  // selects M1S and also turns the stream selection on.
  const RMuint8 control = data[0];
  RMvdemux demux = nullptr;
  if (RMCreateVdemux(&demux, kTypes[control % 5]) != RM_OK) return 0;
  RMuint32 sum = 0;
  RMvdemuxSetCallbackData(demux, OnPayload, &sum);
  RMvdemuxSetAudioCallbacks(demux, nullptr, OnLpcm, nullptr, nullptr);
  if (control & 0x08) {
    RMvdemuxSetVideoStream(demux, 0, 0);
    RMvdemuxSetAudioStream(demux, (control & 0x10) ? 0x101 : 0, (control & 0x10) ? 0x80 : 0);
  }
  // Small pieces split headers across calls: the top two bits give 1, 62, 123 or 184 bytes.
  // Otherwise a piece has 512 bytes.
  const size_t piece = (control & 0x20) ? 1 + (control >> 6) * 61 : 512;
  for (size_t at = 1; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    RMvdemuxDemux(demux, data + at, static_cast<RMuint32>(n), 0);
    // Positions start at 1, after the control byte, so with 512-byte pieces the reset follows the
    // first piece and then every eighth one after it.
    if (at % 4096 == 1 && (control & 0x04)) RMvdemuxResetState(demux);
  }
  RMuint32 count = 0;
  RMvdemuxGetNumberOfStreams(demux, &count);
  // The loop runs one past the last stream, so an index equal to the count is tried too, even when
  // there are no streams.
  for (RMuint32 i = 0; i <= count; i++) {
    RMuint32 pid = 0, sub = 0, type = 0;
    RMvdemuxGetStreamType(demux, i, &pid, &sub, &type);
  }
  RMDeleteVdemux(demux);
  // The result is always 0, yet the expression still uses the sum of the bytes read.
  return static_cast<int>(sum & 0);
}
