// ASF data packet parsing: error correction data, the payload parsing
// information and each payload's header, every field bounded by the packet.
#include "testtools/asf_packet.h"

using namespace testtools;

namespace {

// Error correction flags, when bit 0x80 says they are there.
constexpr RMuint8 kErrorCorrectionPresent = 0x80;
constexpr RMuint8 kOpaqueData = 0x10;
constexpr RMuint8 kErrorCorrectionLengthType = 0x60;
constexpr RMuint8 kErrorCorrectionLength = 0x0F;
constexpr RMuint8 kMultiplePayloads = 0x01;
constexpr RMuint32 kSendTimeAndDuration = 4 + 2;
constexpr RMuint8 kPayloadCount = 0x3F;
constexpr RMuint32 kCompressedReplicated = 1;
constexpr RMuint32 kReplicatedMin = 8;
constexpr RMuint32 kPresentationTimeAt = 4;

// Bytes of a field by its 2-bit size code.
RMuint32 FieldSize(RMuint32 code) {
  static const RMuint32 kSizes[4] = {0, 1, 2, 4};
  // Only the low two bits of `code` count, so callers can shift a flag byte and leave its higher
  // bits in place; code 3 means 4 bytes, not 3.
  return kSizes[code & 3];
}

// Reads little-endian fields from the packet, refusing to pass its end.
struct Reader {
  const RMuint8* p;
  RMuint32 size;
  // Stays at or below `size`, so `size - at` is the number of bytes left and cannot wrap.
  RMuint32 at = 0;
  // Sticky: a failed read clears it and moves `at` to the end, so a caller may read several fields
  // and check once.
  bool ok = true;

  RMuint32 Field(RMuint32 bytes) {
    if (bytes > size - at) {
      ok = false;
      at = size;
      return 0;
    }
    RMuint32 v = 0;
    // The first byte is the lowest: 0x34 0x12 gives 0x1234. With `bytes` 0 the loop does not run,
    // and an absent field reads as 0 without failing.
    for (RMuint32 i = 0; i < bytes; ++i) v |= static_cast<RMuint32>(p[at + i]) << (8 * i);
    at += bytes;
    return v;
  }
  void Skip(RMuint32 bytes) {
    if (bytes > size - at) {
      ok = false;
      at = size;
      return;
    }
    at += bytes;
  }
};

struct Layout {
  bool multiple;
  RMuint32 padding;
  RMuint32 replicatedSize;
  RMuint32 offsetSize;
  RMuint32 objectNumberSize;
  RMuint32 payloads;
  RMuint32 lengthSize;
};

AsfCut ParsingInformation(Reader& r, Layout* l) {
  RMuint8 flags = static_cast<RMuint8>(r.Field(1));
  if (flags & kErrorCorrectionPresent) {
    if (flags & kOpaqueData) return AsfCut::kOpaque;
    if (flags & kErrorCorrectionLengthType) return AsfCut::kError;
    // The low four bits give the length of the error correction data: 0x82 skips 2 bytes, and the
    // byte after them holds the payload parsing flags.
    r.Skip(flags & kErrorCorrectionLength);
    flags = static_cast<RMuint8>(r.Field(1));
  }
  const RMuint8 property = static_cast<RMuint8>(r.Field(1));
  l->multiple = (flags & kMultiplePayloads) != 0;
  r.Skip(FieldSize(flags >> 5));  // packet length
  r.Skip(FieldSize(flags >> 1));  // sequence
  l->padding = r.Field(FieldSize(flags >> 3));
  r.Skip(kSendTimeAndDuration);
  l->replicatedSize = FieldSize(property);
  l->offsetSize = FieldSize(property >> 2);
  l->objectNumberSize = FieldSize(property >> 4);
  l->payloads = 1;
  l->lengthSize = 0;
  if (l->multiple) {
    const RMuint8 payloadFlags = static_cast<RMuint8>(r.Field(1));
    // One byte holds both values: 0x83 means 3 payloads (low six bits) with 2-byte length fields
    // (top two bits 2).
    l->payloads = payloadFlags & kPayloadCount;
    l->lengthSize = FieldSize(payloadFlags >> 6);
  }
  // One check covers all the reads above, because a failed one leaves `ok` false. Padding lies at
  // the packet's end, so it must fit in what is left.
  if (!r.ok || l->padding > r.size - r.at) return AsfCut::kError;
  return AsfCut::kOk;
}

AsfCut OnePayload(Reader& r, const Layout& l, AsfPayload* out) {
  out->streamByte = static_cast<RMuint8>(r.Field(1));
  r.Skip(l.objectNumberSize);
  out->objectOffset = r.Field(l.offsetSize);
  out->objectStart = l.offsetSize == 0 || out->objectOffset == 0;
  if (l.replicatedSize == 0) return AsfCut::kError;
  const RMuint32 replicated = r.Field(l.replicatedSize);
  if (!r.ok) return AsfCut::kError;
  if (replicated == kCompressedReplicated) return AsfCut::kCompressed;
  if (replicated < kReplicatedMin || replicated > r.size - r.at) return AsfCut::kError;
  // A second reader bounded by the replicated data; `r` stays at its start until the Skip below
  // passes all of it, including bytes not used here.
  Reader rep{r.p + r.at, replicated};
  rep.Skip(kPresentationTimeAt);
  out->presentationTime = rep.Field(4);
  r.Skip(replicated);
  RMuint32 length;
  if (l.multiple) {
    if (l.lengthSize == 0) return AsfCut::kError;
    length = r.Field(l.lengthSize);
    const RMuint32 room = r.size - r.at;
    // Testing `room < l.padding` first keeps the subtraction from wrapping; with 100 bytes left
    // and 20 of padding, a length may be at most 80.
    if (!r.ok || room < l.padding || length > room - l.padding) return AsfCut::kError;
  } else {
    if (r.size - r.at < l.padding) return AsfCut::kError;
    length = r.size - r.at - l.padding;
  }
  out->offset = r.at;
  out->length = length;
  r.Skip(length);
  return r.ok ? AsfCut::kOk : AsfCut::kError;
}

}  // namespace

AsfCut CutAsfPacket(const RMuint8* packet, RMuint32 size, AsfPayload* payloads, RMuint32* count) {
  *count = 0;
  if (!packet || size == 0) return AsfCut::kError;
  Reader r{packet, size};
  Layout l{};
  const AsfCut info = ParsingInformation(r, &l);
  if (info != AsfCut::kOk) return info;
  // The count comes from six bits, so `payloads` needs room for kAsfMaxPayloads entries. If a
  // later payload is refused, earlier entries are already written but `*count` stays 0.
  for (RMuint32 i = 0; i < l.payloads; ++i) {
    AsfPayload p{};
    const AsfCut cut = OnePayload(r, l, &p);
    if (cut != AsfCut::kOk) return cut;
    payloads[i] = p;
  }
  *count = l.payloads;
  return AsfCut::kOk;
}

const char* AsfCutMessage(AsfCut cut) {
  switch (cut) {
    case AsfCut::kOpaque: return "Opaque data encountered.  Cannot handle! Terminating program...";
    case AsfCut::kCompressed: return "Compressed data encountered! Cannot handle! Terminating program...";
    case AsfCut::kError: return "Packet error! Terminating program...";
    case AsfCut::kOk: break;
  }
  return "";
}
