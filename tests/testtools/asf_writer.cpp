/*
 * Assembles ASF packets and whole files as byte strings from layout structs. BuildPacket makes one
 * packet; the caller collects packets in AsfFileLayout, BuildAsf joins them behind the header and
 * data objects, and WriteFile stores the result. Fields are written as the layout gives them,
 * without checking that they agree, which is how a test gets a file or packet that contradicts
 * itself.
 */
#include "asf_writer.h"

#include <fstream>

namespace tttest {

namespace {

// GUIDs of the ASF format, as the file stores them.
const char kHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kFileProps[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
const char kStreamProps[] = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65";
const char kData[] = "\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kVideoMedia[] = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
const char kAudioMedia[] = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
const char kUnknown[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10";

// The length is given because the GUIDs contain zero bytes, where a conversion from a C string
// would stop.
std::string G(const char* g) { return std::string(g, 16); }

// Lowest byte first: 0x161 in 2 bytes becomes 61 01. Higher bytes that don't fit are dropped, and
// a width of 0 writes nothing, which is how an absent field comes out.
void Le(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// The mask lets callers pass a flag byte merely shifted: property 0x5D gives 1 byte for >> 4, 4
// bytes for >> 2 and 1 byte unshifted.
uint32_t FieldSize(uint32_t code) {
  static const uint32_t kSizes[4] = {0, 1, 2, 4};
  return kSizes[code & 3];
}

std::string Object(const char* guid, const std::string& body) {
  std::string o = G(guid);
  // The size covers the object's own GUID and size field, 16 + 8 bytes, besides the body.
  Le(&o, 24 + body.size(), 8);
  return o + body;
}

std::string FileProperties(const AsfFileLayout& s) {
  std::string b(16, '\0');  // file id
  Le(&b, 0, 8);              // file size
  Le(&b, 0, 8);              // creation date
  // A non-zero packetCount always wins. At 0 the real number of packets is written, or 0 itself
  // when countPackets is off.
  Le(&b, s.countPackets && s.packetCount == 0 ? s.packets.size() : s.packetCount, 8);
  Le(&b, 0, 8);
  Le(&b, 0, 8);
  Le(&b, s.preroll, 8);
  Le(&b, 2, 4);  // flags
  // Minimum and maximum packet size, equal because ASF packets have a fixed size.
  Le(&b, s.packetSize, 4);
  Le(&b, s.packetSize, 4);
  Le(&b, 128000, 4);
  return Object(kFileProps, b);
}

std::string StreamProperties(const AsfFileLayout& s, bool video) {
  std::string specific;
  if (video) {
    Le(&specific, s.width, 4);
    Le(&specific, s.height, 4);
    specific.push_back(2);
    Le(&specific, s.formatDataSize, 2);
    std::string bitmap;
    // The 40-byte bitmap header plus the 4-byte codec word, 44 in all. This stays 44 when
    // formatDataSize differs.
    Le(&bitmap, 40 + 4, 4);
    Le(&bitmap, s.width, 4);
    Le(&bitmap, s.height, 4);
    Le(&bitmap, 1, 2);
    Le(&bitmap, 24, 2);
    bitmap += s.fourcc.substr(0, 4);
    bitmap += std::string(20, '\0');
    Le(&bitmap, s.codecWord, 4);
    // Cuts or zero-fills to the announced size: 44 keeps everything, 40 drops the codec word.
    bitmap.resize(s.formatDataSize, '\0');
    specific += bitmap;
  } else {
    Le(&specific, s.formatTag, 2);
    Le(&specific, 2, 2);
    Le(&specific, 44100, 4);
    Le(&specific, 16000, 4);
    Le(&specific, 2973, 2);
    Le(&specific, 16, 2);
    Le(&specific, s.extraSize, 2);
    std::string extra;
    Le(&extra, 0x800, 4);
    Le(&extra, 0x0F, 2);
    Le(&extra, 0, 4);
    // The fields above take 4 + 2 + 4 bytes, the default extraSize of 10; a smaller size cuts
    // them, a larger one adds zeros.
    extra.resize(s.extraSize, '\0');
    specific += extra;
  }
  std::string b = G(video ? kVideoMedia : kAudioMedia) + std::string(16, '\0');
  Le(&b, 0, 8);
  Le(&b, specific.size(), 4);
  Le(&b, 0, 4);
  Le(&b, 1, 2);
  Le(&b, 0, 4);
  return Object(kStreamProps, b + specific);
}

}  // namespace

std::string BuildPacket(const AsfPacketLayout& s, uint32_t size) {
  std::string p;
  if (s.errorCorrection) {
    p.push_back(static_cast<char>(s.errorCorrectionFlags));
    // The low four bits are the length of the data that follows, so 0x82 brings two zero bytes.
    p += std::string(s.errorCorrectionFlags & 0x0F, '\0');
  }
  const uint8_t flags = static_cast<uint8_t>((s.lengthFlags & ~1u) | (s.multiple ? 1u : 0u));
  p.push_back(static_cast<char>(flags));
  p.push_back(static_cast<char>(s.property));
  Le(&p, size, FieldSize(flags >> 5));
  Le(&p, 0, FieldSize(flags >> 1));
  // The padding length is known only after the payloads, so a zero field of the right width is
  // reserved here and filled in at the end.
  const size_t paddingAt = p.size();
  const uint32_t paddingSize = FieldSize(flags >> 3);
  Le(&p, 0, paddingSize);
  Le(&p, 0, 4);  // send time
  Le(&p, 0, 2);  // duration
  // Count in the low six bits, length code in the top two: two payloads with code 2 give 0x82.
  // More than 63 payloads would spill into the code.
  if (s.multiple) p.push_back(static_cast<char>(s.payloads.size() | (s.payloadLengthCode << 6)));
  for (const AsfPayloadSpec& pl : s.payloads) {
    p.push_back(static_cast<char>(pl.stream));
    Le(&p, 0, FieldSize(s.property >> 4));
    Le(&p, pl.objectOffset, FieldSize(s.property >> 2));
    Le(&p, pl.replicated, FieldSize(s.property));
    std::string rep;
    // Object size and time need 8 bytes; a shorter replicated part is left as zeros.
    if (pl.replicated >= 8) {
      Le(&rep, pl.data.size(), 4);
      Le(&rep, pl.time, 4);
    }
    rep.resize(pl.replicated, '\0');
    p += rep;
    if (s.multiple) Le(&p, s.payloadLength >= 0 ? static_cast<uint64_t>(s.payloadLength) : pl.data.size(),
                       FieldSize(s.payloadLengthCode));
    p += pl.data;
  }
  // A single 100-byte payload with default fields makes 127 bytes, so 129 are left to fill in a
  // packet of 256.
  const uint64_t fill = p.size() < size ? size - p.size() : 0;
  const uint64_t padding = s.padding >= 0 ? static_cast<uint64_t>(s.padding) : fill;
  std::string field;
  Le(&field, padding, paddingSize);
  p.replace(paddingAt, paddingSize, field);
  // The result has exactly `size` bytes, even if the content was longer: 250 replicated bytes
  // behind 19 others make 269 and are cut to 256.
  p.resize(size, '\0');
  return p;
}

std::string BuildAsf(const AsfFileLayout& s) {
  std::string objects;
  int count = 0;
  if (s.fileProperties) {
    objects += FileProperties(s);
    ++count;
  }
  for (int i = 0; i < s.streams; ++i, ++count) objects += StreamProperties(s, s.video);
  if (s.otherKindStream) {
    objects += StreamProperties(s, !s.video);
    ++count;
  }
  if (s.extraObjectSize >= 0 || s.hugeObjectSize) {
    std::string o = G(kUnknown);
    // The object really takes 32 bytes, whatever this field claims; hugeObjectSize goes before
    // extraObjectSize.
    Le(&o, s.hugeObjectSize ? s.hugeObjectSize : static_cast<uint64_t>(s.extraObjectSize), 8);
    o += std::string(8, '\0');
    objects += o;
    ++count;
  }
  std::string header = s.firstGuid.empty() ? G(kHeader) : s.firstGuid;
  // 30 is the header object's fixed part: GUID 16, size 8, count 4 and two single bytes.
  Le(&header, 30 + objects.size(), 8);
  Le(&header, count, 4);
  header.push_back(1);
  header.push_back(2);
  header += objects;
  if (!s.dataObject) return header;
  std::string packets;
  for (const std::string& p : s.packets) packets += p;
  std::string data = G(kData);
  // 50 is the fixed part before the packets: GUID 16, size 8, file id 16, packet count 8 and two
  // single bytes.
  Le(&data, s.dataSizeZero ? 0 : 50 + packets.size(), 8);
  data += std::string(16, '\0');
  Le(&data, s.packets.size(), 8);
  data.push_back(1);
  data.push_back(1);
  return header + data + packets;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tttest
