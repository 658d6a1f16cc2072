// One ASF data packet: error correction data, payload parsing information,
// single or multiple payloads, replicated data, compressed payloads,
// padding. Every field is read within the packet.
#include "source_asf_internal.h"

namespace kv_sp {
namespace asf {

namespace {

// A field of length type 0-3 (none, byte, word, dword).
bool ReadVar(ByteView v, std::size_t* at, RMuint32 type, RMuint32* value) {
  static const std::size_t kSizes[4] = {0, 1, 2, 4};
  const std::size_t n = kSizes[type & 3];
  if (!v.Has(*at, n)) return false;
  *value = n == 0 ? 0 : n == 1 ? v.p[*at] : n == 2 ? Le16(v.p + *at) : Le32(v.p + *at);
  *at += n;
  return true;
}

struct PropertyTypes {
  RMuint32 replicated, offset, object;
};

// One payload's header and data; `length` 0 means "the rest up to `end`".
bool ReadPayload(ByteView v, std::size_t* at, std::size_t end, const PropertyTypes& t, bool multiple,
                 RMuint32 lengthType, std::vector<Payload>* out) {
  if (!v.Has(*at, 1)) return false;
  Payload p;
  p.stream = v.p[*at] & 0x7Fu;
  p.key = (v.p[*at] & 0x80u) != 0;
  (*at)++;
  RMuint32 replicated = 0;
  if (!ReadVar(v, at, t.object, &p.object) || !ReadVar(v, at, t.offset, &p.offset) ||
      !ReadVar(v, at, t.replicated, &replicated) || !v.Has(*at, replicated))
    return false;
  const RMuint8* rep = v.p + *at;
  *at += replicated;
  RMuint32 length = 0;
  if (multiple) {
    if (!ReadVar(v, at, lengthType, &length)) return false;
  } else {
    if (*at > end) return false;
    length = static_cast<RMuint32>(end - *at);
  }
  if (*at > end || length > end - *at) return false;
  ByteView data = v.Sub(*at, length);
  *at += length;
  if (replicated == 1) {  // compressed: whole objects of a byte's size each, times a delta apart
    const RMuint32 delta = rep[0];
    RMuint32 time = p.offset;
    std::size_t in = 0;
    while (in < data.n) {
      const std::size_t size = data.p[in];
      if (!data.Has(in + 1, size)) return false;
      Payload whole = p;
      whole.offset = 0;
      whole.objectSize = static_cast<RMuint32>(size);
      whole.timeMs = time;
      whole.data = data.Sub(in + 1, size);
      out->push_back(whole);
      whole.object = (whole.object + 1) & 0xFF;
      p.object = whole.object;
      time += delta;
      in += 1 + size;
    }
    return true;
  }
  if (replicated < 8) return false;
  p.objectSize = Le32(rep);
  p.timeMs = Le32(rep + 4);
  p.data = data;
  out->push_back(p);
  return true;
}

}  // namespace

bool ParsePacket(ByteView v, std::vector<Payload>* out) {
  out->clear();
  std::size_t at = 0;
  if (!v.Has(0, 1)) return false;
  if (v.p[0] & 0x80) {  // error correction data
    if (v.p[0] & 0x60) return false;
    at = 1 + (v.p[0] & 0x0Fu);
  }
  if (!v.Has(at, 2)) return false;
  const RMuint32 flags = v.p[at], props = v.p[at + 1];
  at += 2;
  RMuint32 packetLength = 0, sequence = 0, padding = 0;
  if (!ReadVar(v, &at, flags >> 5, &packetLength) || !ReadVar(v, &at, flags >> 1, &sequence) ||
      !ReadVar(v, &at, flags >> 3, &padding) || !v.Has(at, 6))
    return false;
  at += 6;  // send time, duration
  std::size_t end = packetLength != 0 && packetLength < v.n ? packetLength : v.n;
  if (padding > end - at) return false;
  end -= padding;
  const PropertyTypes types{props & 3u, (props >> 2) & 3u, (props >> 4) & 3u};
  if (!(flags & 1u)) return ReadPayload(v, &at, end, types, false, 0, out);
  if (!v.Has(at, 1)) return false;
  const RMuint32 count = v.p[at] & 0x3Fu, lengthType = v.p[at] >> 6;
  at++;
  for (RMuint32 i = 0; i < count; i++)
    if (!ReadPayload(v, &at, end, types, true, lengthType, out)) return false;
  return true;
}

}  // namespace asf
}  // namespace kv_sp
