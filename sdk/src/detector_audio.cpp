// The audio detector: frame headers in demultiplexed audio data (carried
// over between calls), AAC information, and audio elementary files.
#include <cstring>

#include "detector_internal.h"
#include "sim/sim_core.h"

namespace kv_detect {

namespace {

// The default covers the MPEG audio types, since ParseMpeg sets a separate type for each version
// and for Layer III.
RMuint32 ResultOfCodec(const AudioFrame& f) {
  switch (f.type) {
    case RM_AUDIO_AC3: return RM_DETECT_AC3;
    case RM_AUDIO_DTS: return RM_DETECT_DTS;
    case RM_AUDIO_AAC_ADTS: return RM_DETECT_ADTS;
    default: return RM_DETECT_MPEG_AUDIO;
  }
}

// Bytes of an ID3v2 tag at the start (0 when there is none).
RMuint64 Id3Size(const Head& h) {
  const RMuint8* p = h.data;
  if (h.size < 10 || p[0] != 'I' || p[1] != 'D' || p[2] != '3') return 0;
  // Size bytes carry seven bits each; a set top bit means this is no valid tag.
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
  // For example, the size bytes 00 00 02 01 give 2 * 128 + 1 = 257, and with the 10-byte tag
  // header the audio starts at 267. Flag 0x10 announces a footer of another 10 bytes.
  RMuint64 size = (static_cast<RMuint64>(p[6]) << 21) | (static_cast<RMuint64>(p[7]) << 14) |
                  (static_cast<RMuint64>(p[8]) << 7) | p[9];
  return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

}  // namespace

// Confirms a stream by two matching headers one frame length apart. When a header does not hold
// up, the answer depends on the tag: with one the file is RM_DETECT_UNKNOWN, without one it is 0,
// not of this kind.
RMuint32 DetectAudioEs(const Head& h) {
  const RMuint64 fileSize = static_cast<RMuint64>(h.fileSize);
  const RMuint64 at = Id3Size(h);
  if (at >= fileSize) return at ? RM_DETECT_UNKNOWN : 0;
  // two frame headers, or one frame that ends the file
  RMuint8 buf[16];
  const RMuint8* p;
  RMuint32 n;
  // A large tag can push the first frame beyond the head, in which case the header is read from
  // the file. Sixteen bytes suffice, as the longest header check needs 10.
  if (at + sizeof(buf) <= h.size) {
    p = h.data + at;
    n = sizeof(buf);
  } else {
    n = fileSize - at < sizeof(buf) ? static_cast<RMuint32>(fileSize - at) : static_cast<RMuint32>(sizeof(buf));
    if (!ReadAt(h.file, static_cast<RMint64>(at), buf, n)) return 0;
    p = buf;
  }
  AudioFrame first{};
  if (!ParseAudioFrame(p, n, &first)) return at ? RM_DETECT_UNKNOWN : 0;
  const RMuint64 next = at + first.length;
  if (next == fileSize) return ResultOfCodec(first);
  // Ten bytes are required so that every parser can judge the second header. This also rejects a
  // frame running past the end, which keeps the subtraction below from wrapping.
  if (next + 10 > fileSize) return at ? RM_DETECT_UNKNOWN : 0;
  RMuint8 second[16];
  RMuint32 m = fileSize - next < sizeof(second) ? static_cast<RMuint32>(fileSize - next) : static_cast<RMuint32>(sizeof(second));
  if (!ReadAt(h.file, static_cast<RMint64>(next), second, m)) return 0;
  AudioFrame f{};
  if (!ParseAudioFrame(second, m, &f) || !SameStream(first, f)) return at ? RM_DETECT_UNKNOWN : 0;
  return ResultOfCodec(first);
}

}  // namespace kv_detect

using namespace kv_detect;

extern "C" {

// Joins the carried bytes with the new data in the work buffer, part by part, and searches for a
// header confirmed by a matching one behind its frame. RM_OK alone does not mean success: the
// caller must look at found, and at the type for RM_AUDIO_UNCONFIRMED.
RMstatus RMFDetectAudio(RMFDetector detector, const RMuint8* data, RMuint32 size, RMuint32* type,
                        RMuint32* rate, RMuint32* channels, RMuint8* found) {
  if (found) *found = 0;
  if (!detector || (!data && size) || !found) return RM_INVALID_PARAMETER;
  RMuint8* work = detector->work;
  bool unconfirmed = false;
  AudioFrame pending{};
  do {
    // The carry never exceeds kCarryMax, so there is room for at least 24576 - 16384 = 8192 new
    // bytes and each pass makes progress.
    RMuint32 take = kWorkSize - detector->carry;
    if (take > size) take = size;
    std::memcpy(work + detector->carry, data, take);
    const RMuint32 len = detector->carry + take;
    data += take;
    size -= take;
    RMuint32 keepFrom = len > 16 ? len - 16 : 0;  // a header may straddle the parts
    bool keptPending = false;
    for (RMuint32 i = 0; i + 4 <= len; i++) {
      AudioFrame f{};
      if (!ParseAudioFrame(work + i, len - i, &f)) continue;
      // A frame can be confirmed only if it lies fully in the buffer with 10 bytes after it: a
      // 417-byte frame at offset 0 needs 427 bytes.
      if (static_cast<RMuint64>(i) + f.length + 10 <= len) {
        AudioFrame g{};
        // A mismatch means the sync bytes were chance data, so the search goes on at the next
        // byte.
        if (!ParseAudioFrame(work + i + f.length, len - i - f.length, &g) || !SameStream(f, g)) continue;
        if (type) *type = f.type;
        if (rate) *rate = f.rate;
        if (channels) *channels = f.channels;
        *found = 1;
        if (f.type == RM_AUDIO_AAC_ADTS) detector->aac = RMFAudioSpecificInfo{f.aacObject, f.channels, f.type, f.rate};
        // The rest of the data is not searched, and the next call starts without old bytes.
        detector->carry = 0;
        return RM_OK;
      }
      if (!unconfirmed) {
        unconfirmed = true;
        pending = f;
      }
      // The first candidate that could not be checked is kept with all that follows it, so a later
      // part can confirm it. One within the last 16 bytes is kept anyway.
      if (!keptPending && i < keepFrom) {
        keepFrom = i;
        keptPending = true;
      }
    }
    // Capping the carry preserves the room for new data that the next pass relies on.
    if (len - keepFrom > kCarryMax) keepFrom = len - kCarryMax;
    std::memmove(work, work + keepFrom, len - keepFrom);
    detector->carry = len - keepFrom;
  } while (size);
  if (unconfirmed) {
    if (type) *type = RM_AUDIO_UNCONFIRMED;
    if (rate) *rate = pending.rate;
    if (channels) *channels = pending.channels;
    *found = 1;
  }
  return RM_OK;
}

// A forced status is checked first and wins even over bad arguments. Until an ADTS header has been
// confirmed after creation or reset, the information returned is all zeros.
RMstatus RMFGetAudioSpecificInfo(RMFDetector detector, RMuint32 type, RMFAudioSpecificInfo* info) {
  RMstatus forced = AudioInfoOverride();
  if (forced != RM_OK || sim_should_fail("RMFGetAudioSpecificInfo", nullptr)) {
    sim_trace("RMFGetAudioSpecificInfo", "\"status\":%d", forced != RM_OK ? (int)forced : RM_ERROR);
    return forced != RM_OK ? forced : RM_ERROR;
  }
  if (!detector || !info || type != RM_AUDIO_AAC_ADTS) return RM_ERROR;
  *info = detector->aac;
  return RM_OK;
}

}  // extern "C"
