// The ASF reader's view of a file: the header's File Properties, Stream
// Properties, Language List and Extended Stream Properties objects, the
// Data object's place and the Simple Index. Every object is checked
// against its parent before its fields are read.
#include <cstring>
#include <functional>

#include "asf_internal.h"
#include "source_asf_internal.h"

namespace kv_sp {
namespace asf {

namespace {

constexpr std::size_t kObjectHeader = 24;
constexpr RMuint32 kBroadcastFlag = 0x01;  // File Properties flags
constexpr std::size_t kMaxLanguages = 1024;
constexpr std::size_t kMaxStreams = 127;
constexpr std::size_t kMaxIndexEntries = 4u << 20;

bool Is(const RMuint8* p, const RMuint8 (&guid)[16]) { return std::memcmp(p, guid, 16) == 0; }

using ObjectFn = std::function<bool(const RMuint8* guid, ByteView object)>;

// Calls `fn` for `count` objects (or all, for count < 0) of `v`, each view
// the whole object with its header; false at one that does not fit.
bool ForEachObject(ByteView v, RMint64 count, const ObjectFn& fn) {
  std::size_t at = 0;
  for (RMint64 i = 0; (count < 0 ? at < v.n : i < count); i++) {
    if (!v.Has(at, kObjectHeader)) return false;
    const RMuint64 size = Le64(v.p + at + 16);
    if (size < kObjectHeader || size > v.n - at) return false;
    if (!fn(v.p + at, v.Sub(at, static_cast<std::size_t>(size)))) return false;
    at += static_cast<std::size_t>(size);
  }
  return true;
}

Stream* StreamByNumber(Layout* l, RMuint32 number) {
  for (Stream& s : l->streams)
    if (s.number == number) return &s;
  return nullptr;
}

bool ParseFileProperties(ByteView o, Layout* l) {
  if (!o.Has(0, 104)) return false;
  l->playDuration = Le64(o.p + 64);
  l->preroll = Le64(o.p + 80);
  l->broadcast = (Le32(o.p + 88) & kBroadcastFlag) != 0;
  const RMuint32 minSize = Le32(o.p + 92), maxSize = Le32(o.p + 96);
  if (minSize != maxSize || minSize == 0 || minSize > kMaxPacketSize) return false;
  l->packetSize = minSize;
  return true;
}

bool ParseStreamProperties(ByteView o, Layout* l) {
  if (!o.Has(0, 78)) return false;
  const RMuint64 typeSpecific = Le32(o.p + 64), correction = Le32(o.p + 68);
  if (typeSpecific + correction > o.n - 78) return false;
  const bool video = Is(o.p + 24, kv_asf::kVideoMediaGuid);
  if (!video && !Is(o.p + 24, kv_asf::kAudioMediaGuid)) return true;
  const RMuint32 number = Le16(o.p + 72) & 0x7F;
  if (number == 0 || StreamByNumber(l, number) || l->streams.size() >= kMaxStreams) return true;
  Stream s;
  s.number = number;
  s.video = video;
  l->streams.push_back(s);
  return true;
}

bool ParseLanguageList(ByteView o, Layout* l) {
  if (!o.Has(0, 26)) return false;
  const RMuint32 count = Le16(o.p + 24);
  std::size_t at = 26;
  for (RMuint32 i = 0; i < count && l->languages.size() < kMaxLanguages; i++) {
    if (!o.Has(at, 1) || !o.Has(at + 1, o.p[at])) return false;
    std::size_t len = o.p[at] & ~1u;  // whole UTF-16 units
    const RMuint8* text = o.p + at + 1;
    while (len >= 2 && text[len - 2] == 0 && text[len - 1] == 0) len -= 2;
    l->languages.emplace_back(reinterpret_cast<const char*>(text), len);
    at += 1 + o.p[at];
  }
  return true;
}

// Its stream's language, and the Stream Properties object some files keep
// inside it.
bool ParseExtendedStreamProperties(ByteView o, Layout* l, std::vector<std::pair<RMuint32, RMuint32>>* languages) {
  if (!o.Has(0, 88)) return false;
  languages->emplace_back(Le16(o.p + 72) & 0x7F, Le16(o.p + 74));
  const RMuint32 names = Le16(o.p + 84), systems = Le16(o.p + 86);
  std::size_t at = 88;
  for (RMuint32 i = 0; i < names; i++) {
    if (!o.Has(at, 4) || !o.Has(at + 4, Le16(o.p + at + 2))) return false;
    at += 4 + Le16(o.p + at + 2);
  }
  for (RMuint32 i = 0; i < systems; i++) {
    if (!o.Has(at, 22) || !o.Has(at + 22, Le32(o.p + at + 18))) return false;
    at += 22 + Le32(o.p + at + 18);
  }
  if (at >= o.n) return true;
  return ForEachObject(o.Sub(at, o.n - at), 1, [l](const RMuint8* guid, ByteView inner) {
    return !Is(guid, kv_asf::kStreamPropertiesGuid) || ParseStreamProperties(inner, l);
  });
}

bool ParseHeaderExtension(ByteView o, Layout* l, std::vector<std::pair<RMuint32, RMuint32>>* languages) {
  if (!o.Has(0, 46)) return false;
  const RMuint64 size = Le32(o.p + 42);
  if (size > o.n - 46) return false;
  return ForEachObject(o.Sub(46, static_cast<std::size_t>(size)), -1,
                       [l, languages](const RMuint8* guid, ByteView inner) {
                         if (Is(guid, kv_asf::kLanguageListGuid)) return ParseLanguageList(inner, l);
                         if (Is(guid, kv_asf::kExtendedStreamPropertiesGuid))
                           return ParseExtendedStreamProperties(inner, l, languages);
                         return true;
                       });
}

bool ParseHeader(ByteView h, Layout* l) {
  std::vector<std::pair<RMuint32, RMuint32>> languages;  // stream number, language index
  bool fileProperties = false;
  const RMint64 count = Le32(h.p + 24);
  const bool ok = ForEachObject(h.Sub(30, h.n - 30), count, [&](const RMuint8* guid, ByteView o) {
    if (Is(guid, kv_asf::kFilePropertiesGuid)) {
      fileProperties = true;
      return ParseFileProperties(o, l);
    }
    if (Is(guid, kv_asf::kStreamPropertiesGuid)) return ParseStreamProperties(o, l);
    if (Is(guid, kv_asf::kHeaderExtensionGuid)) return ParseHeaderExtension(o, l, &languages);
    return true;
  });
  if (!ok || !fileProperties) return false;
  for (const auto& entry : languages) {
    Stream* s = StreamByNumber(l, entry.first);
    if (s) s->languageIndex = entry.second;
  }
  return true;
}

bool ReadSimpleIndex(RMfile file, RMuint64 at, RMuint64 size, Layout* l) {
  RMuint8 b[56];
  if (size < 56 || !ReadAt(file, at, b, 56)) return false;
  const RMuint64 count = Le32(b + 52);
  if (count > (size - 56) / 6 || count > kMaxIndexEntries) return false;
  std::vector<RMuint8> entries;
  if (!ReadAt(file, at + 56, static_cast<RMuint32>(count * 6), &entries)) return false;
  l->indexInterval = Le64(b + 40);
  l->indexPackets.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < l->indexPackets.size(); i++) l->indexPackets[i] = Le32(entries.data() + 6 * i);
  return true;
}

}  // namespace

bool ReadLayout(RMfile file, RMuint64 fileSize, Layout* out) {
  RMuint8 b[50];
  if (fileSize < 30 || !ReadAt(file, 0, b, 30) || !Is(b, kv_asf::kHeaderGuid)) return false;
  const RMuint64 headerSize = Le64(b + 16);
  if (headerSize < 30 || headerSize > fileSize || headerSize > kMaxHeaderBytes) return false;
  std::vector<RMuint8> header;
  if (!ReadAt(file, 0, static_cast<RMuint32>(headerSize), &header) ||
      !ParseHeader(ByteView{header.data(), header.size()}, out))
    return false;
  bool data = false;
  RMuint64 at = headerSize;
  for (int objects = 0; at < fileSize && fileSize - at >= kObjectHeader && objects < 4096; objects++) {
    if (!ReadAt(file, at, b, kObjectHeader)) return false;
    RMuint64 size = Le64(b + 16);
    const bool isData = Is(b, kv_asf::kDataGuid);
    // A Data object past the end of the file is a partial copy, and one
    // written live (broadcast, or too small for a packet, as a pipe leaves
    // it) runs to the end of the file: its whole packets play. Anything else
    // damaged after the data means no index.
    if (isData && !data && (size > fileSize - at || out->broadcast || size < 50 + out->packetSize)) {
      size = fileSize - at;
    }
    if (size < kObjectHeader || size > fileSize - at) {
      if (!data) return false;
      break;
    }
    if (isData && !data) {
      if (size < 50 || !ReadAt(file, at, b, 50)) return false;
      data = true;
      out->firstPacket = at + 50;
      out->packets = (size - 50) / out->packetSize;
      const RMuint64 declared = Le64(b + 40);
      if (!out->broadcast && declared != 0 && declared < out->packets) out->packets = declared;
    } else if (Is(b, kv_asf::kSimpleIndexGuid) && out->indexPackets.empty()) {
      if (!ReadSimpleIndex(file, at, size, out)) out->indexPackets.clear();
    }
    at += size;
  }
  return data && out->packets > 0;
}

}  // namespace asf
}  // namespace kv_sp
