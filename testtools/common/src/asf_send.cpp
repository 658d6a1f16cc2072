// ASF packet sending: video payloads with their time stamps, audio
// payloads retried while the decoder has no room.
#include "testtools/asf_send.h"

#include <cstdio>

#include "testtools/asf_packet.h"
#include "testtools/file_read.h"
#include "testtools/progress.h"
#include "testtools/protocol.h"

using namespace testtools;

namespace {

constexpr RMuint32 kBufferBytes = 65536;
constexpr RMuint32 kTimeStampValid = 1;
constexpr RMuint32 kTimeStampInfoSize = 24;
constexpr RMuint8 kKeyFrame = 0x80;

struct Sender {
  const AsfSendTarget& t;
  // Kept across packets and never cleared: time stamps start with the first key frame payload.
  bool keySeen = false;

  bool Video(RMuint8* data, const AsfPayload& p) {
    if (p.streamByte & kKeyFrame) keySeen = true;
    const RMuint64 time = p.presentationTime;
    // Times up to the preroll become 0 instead of wrapping: with preroll 3000, time 5000 gives
    // 2000 and time 1000 gives 0.
    const RMuint64 stamp = time > t.info->preroll ? time - t.info->preroll : 0;
    RMuint32 info[6] = {kTimeStampValid, 0, static_cast<RMuint32>(stamp), static_cast<RMuint32>(stamp >> 32), 0, 0};
    static_assert(sizeof info == kTimeStampInfoSize, "time stamp record is 24 bytes");
    // Only a payload that starts an object carries the record, and only once a key frame was seen;
    // other payloads are still sent, with size 0.
    const RMuint32 infoSize = p.objectStart && keySeen ? kTimeStampInfoSize : 0;
    return RUASendData(t.rua, kVideoDecoder, t.pool, data, p.length, info, infoSize) == RM_OK;
  }

  bool Audio(RMuint8* data, const AsfPayload& p) {
    RUAEvent room{kAudioDecoder, kRoomMask};
    ProgressLimit limit;
    // Each refusal costs one 10 ms wait whose result is ignored, since the next send tells whether
    // there is room. The limit is local, so every payload gets its own 60 s, nominally 6000 waits.
    while (RUASendData(t.rua, kAudioDecoder, t.pool, data, p.length, nullptr, 0) != RM_OK) {
      RMuint32 index = 0;
      room.Mask = kRoomMask;
      RUAWaitForMultipleEvents(t.rua, &room, 1, kRoomWaitUs, &index);
      if (!limit.Spend(kRoomWaitUs)) return false;
    }
    room.Mask = kRoomMask;
    RUAResetEvent(t.rua, &room);
    return true;
  }

  // False when the packet is refused or a send fails.
  bool Packet(RMuint8* packet) {
    AsfPayload payloads[kAsfMaxPayloads];
    RMuint32 count = 0;
    const AsfCut cut = CutAsfPacket(packet, t.info->packetSize, payloads, &count);
    if (cut != AsfCut::kOk) {
      std::printf("%s\n", AsfCutMessage(cut));
      return false;
    }
    for (RMuint32 i = 0; i < count; ++i) {
      RMuint8* data = packet + payloads[i].offset;
      const bool sent = t.kind == AsfKind::kVideo ? Video(data, payloads[i]) : Audio(data, payloads[i]);
      if (!sent) return false;
    }
    return true;
  }
};

}  // namespace

RMuint64 testtools::AsfPacketsToSend(const AsfInfo& info) {
  if (info.packetCount) return info.packetCount;
  // A size of 32050 with 3200-byte packets gives (32050 - 50) / 3200 = 10. `packetSize` must not
  // be 0 here; WalkAsfHeader refuses such files.
  if (info.dataObjectSize > kAsfDataObjectHeader) return (info.dataObjectSize - kAsfDataObjectHeader) / info.packetSize;
  return 0;
}

StreamEnd SendAsfPackets(const AsfSendTarget& t, RMfile file, RMuint8** held) {
  const RMuint32 size = t.info->packetSize;
  // With 3200-byte packets a buffer takes 20 of them, 64000 bytes, so no packet straddles two
  // buffers.
  const RMuint32 perBuffer = kBufferBytes / size;
  const RMuint64 total = AsfPacketsToSend(*t.info);
  Sender sender{t};
  RMuint64 handled = 0;
  for (;;) {
    if (total && handled >= total) return StreamEnd::kEndOfFile;
    // Failure exits from here on leave `*held` as it is, so the tool's clean-up can release the
    // buffer.
    if (GetPoolBuffer(t.pool, held) != RM_OK) return StreamEnd::kFailed;
    RMuint32 got = 0;
    if (ReadUpTo(file, *held, perBuffer * size, &got) != RM_OK) return StreamEnd::kFailed;
    const RMuint32 whole = got / size;
    for (RMuint32 i = 0; i < whole && (!total || handled < total); ++i, ++handled) {
      if (!sender.Packet(*held + i * size)) return StreamEnd::kFailed;
    }
    RUAReleaseBuffer(t.pool, *held);
    *held = nullptr;
    // ReadUpTo comes back short only at the end of the file; the division into `whole` has already
    // left out a partial last packet.
    if (got < perBuffer * size) return StreamEnd::kEndOfFile;
  }
}
