// The ASF object walk: top-level objects, the header's objects, the File
// Properties and audio Stream Properties objects. Sizes are checked against
// the enclosing object before anything is read on their account.
#include <cstring>

#include "asf_internal.h"
#include "detector_internal.h"

namespace kv_asf {

namespace {

using kv_detect::Le16;
using kv_detect::Le32;
using kv_detect::Le64;
using kv_detect::ReadAt;

// Bounds the top-level loop and the header loop, whose own count is a 32-bit number taken from the
// file.
constexpr RMuint32 kMaxObjects = 4096;
constexpr RMuint64 kFilePropertiesSize = 104;
// The 24-byte object header plus 54 bytes of fields; the type-specific data, here the
// WAVEFORMATEX, starts at this offset.
constexpr RMuint64 kStreamPropertiesFixed = 78;

// `b` must hold all 104 bytes, since the last field read covers bytes 100 to 103. Offsets count
// from the object's start, its 24-byte header included. `fp` lives on the stack, so the callback
// must copy what it wants to keep.
void OnFileProperties(_RMasfVdemux* d, const RMuint8* b) {
  RMASFFileProperties fp{};
  fp.file_size = Le64(b + 40);
  fp.data_packets = Le64(b + 56);
  fp.play_duration = Le64(b + 64);
  fp.send_duration = Le64(b + 72);
  fp.preroll = Le64(b + 80);
  fp.flags = Le32(b + 88);
  fp.min_packet_size = Le32(b + 92);
  fp.max_packet_size = Le32(b + 96);
  fp.max_bitrate = Le32(b + 100);
  if (d->callbacks.file_properties) d->callbacks.file_properties(d->callbacks.context, &fp);
}

// The fixed part and the WAVEFORMATEX of an audio stream.
RMstatus OnStreamProperties(_RMasfVdemux* d, RMfile file, RMint64 at, RMuint64 size) {
  if (size < kStreamPropertiesFixed) return RM_ERROR;
  RMuint8 b[kStreamPropertiesFixed + 16];
  if (!ReadAt(file, at, b, kStreamPropertiesFixed)) return RM_ERROR;
  // A stream of another media type is no error; answering RM_OK lets the header walk go on to the
  // next object.
  if (std::memcmp(b + 24, kAudioMediaGuid, 16) != 0) return RM_OK;
  const RMuint64 typeSpecific = Le32(b + 64);
  // The declared length must cover the 16 bytes read below and stay inside the object: with a size
  // of 96, values from 16 to 18 pass.
  if (typeSpecific < 16 || typeSpecific > size - kStreamPropertiesFixed) return RM_ERROR;
  if (!ReadAt(file, at + static_cast<RMint64>(kStreamPropertiesFixed), b + kStreamPropertiesFixed, 16)) return RM_ERROR;
  const RMuint8* w = b + kStreamPropertiesFixed;
  RMASFAudioStreamProperties ap{};
  // The low seven bits hold the stream number and the rest are flags, so 0x8002 gives stream 2.
  ap.stream_number = Le16(b + 72) & 0x7F;
  ap.format_tag = Le16(w);
  ap.channels = Le16(w + 2);
  ap.sample_rate = Le32(w + 4);
  ap.bytes_per_second = Le32(w + 8);
  ap.block_align = Le16(w + 12);
  ap.bits_per_sample = Le16(w + 14);
  if (d->callbacks.audio_stream_properties) d->callbacks.audio_stream_properties(d->callbacks.context, &ap);
  return RM_OK;
}

// The objects inside the Header object (30 bytes of its own first).
RMstatus WalkHeader(_RMasfVdemux* d, RMfile file, RMuint64 start, RMuint64 size) {
  if (size < 30) return RM_ERROR;
  RMuint8 b[kFilePropertiesSize];
  if (!ReadAt(file, static_cast<RMint64>(start), b, 30)) return RM_ERROR;
  const RMuint32 count = Le32(b + 24);
  const RMuint64 end = start + size;
  RMuint64 at = start + 30;
  for (RMuint32 i = 0; i < count && i < kMaxObjects; i++) {
    // `at` never passes `end`, because each size is checked against what is left before it is
    // added; the unsigned subtraction therefore cannot wrap.
    if (end - at < kObjectHeader || !ReadAt(file, static_cast<RMint64>(at), b, kObjectHeader)) return RM_ERROR;
    const RMuint64 objectSize = Le64(b + 16);
    // The lower bound also guarantees progress: a size of 0 would leave `at` on the same object.
    if (objectSize < kObjectHeader || objectSize > end - at) return RM_ERROR;
    if (std::memcmp(b, kFilePropertiesGuid, 16) == 0) {
      // Reads again from the object's start over the same buffer, so that OnFileProperties finds
      // its fields at their object offsets.
      if (objectSize < kFilePropertiesSize || !ReadAt(file, static_cast<RMint64>(at), b, kFilePropertiesSize))
        return RM_ERROR;
      OnFileProperties(d, b);
    } else if (std::memcmp(b, kStreamPropertiesGuid, 16) == 0) {
      if (OnStreamProperties(d, file, static_cast<RMint64>(at), objectSize) != RM_OK) return RM_ERROR;
    }
    at += objectSize;
  }
  return RM_OK;
}

}  // namespace

RMstatus WalkFile(_RMasfVdemux* d, RMfile file, RMuint32* objects) {
  RMint64 fileSize = 0;
  if (RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK || RMGetCurrentPositionOfFile(file, &fileSize) != RM_OK)
    return RM_ERROR;
  const RMuint64 end = static_cast<RMuint64>(fileSize);
  RMuint64 at = 0;
  RMuint32 walked = 0;
  bool header = false;
  while (at < end && walked < kMaxObjects) {
    RMuint8 b[50];
    if (end - at < kObjectHeader || !ReadAt(file, static_cast<RMint64>(at), b, kObjectHeader)) return RM_ERROR;
    const RMuint64 size = Le64(b + 16);
    if (size < kObjectHeader || size > end - at) return RM_ERROR;
    if (walked == 0 && std::memcmp(b, kHeaderGuid, 16) != 0) return RM_ERROR;
    // Only the first Header object is walked; a further one is stepped over by its size, so its
    // callbacks are not called.
    if (std::memcmp(b, kHeaderGuid, 16) == 0 && !header) {
      header = true;
      if (WalkHeader(d, file, at, size) != RM_OK) return RM_ERROR;
    } else if (std::memcmp(b, kDataGuid, 16) == 0) {
      if (size < 50 || !ReadAt(file, static_cast<RMint64>(at), b, 50)) return RM_ERROR;
      // The Data object has 50 bytes before its packets, with the packet count at byte 40. An
      // object at 5000 gives a first packet at 5050.
      d->firstPacket = at + 50;
      d->packets = Le64(b + 40);
    }
    at += size;
    walked++;
    // Stored after each object, so a walk that fails still reports how many top-level objects it
    // got through.
    if (objects) *objects = walked;
  }
  return RM_OK;
}

}  // namespace kv_asf
