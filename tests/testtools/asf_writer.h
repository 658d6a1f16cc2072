// A small ASF writer for tests: files with chosen header objects and
// packets with chosen fields, hostile ones included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tttest {

struct AsfPayloadSpec {
  uint8_t stream = 1;  // 0x80: key frame
  uint32_t objectOffset = 0;
  uint32_t time = 0;  // presentation time, ms
  uint32_t replicated = 8;  // replicated data length
  std::string data;
};

struct AsfPacketLayout {
  bool errorCorrection = true;
  uint8_t errorCorrectionFlags = 0x82;  // present, 2 bytes
  uint8_t lengthFlags = 0x08;           // 1-byte padding field (bit 0 set from `multiple`)
  uint8_t property = 0x5D;              // 1-byte replicated length, 4-byte offset, 1-byte object number
  bool multiple = false;
  uint8_t payloadLengthCode = 2;        // with multiple payloads
  std::vector<AsfPayloadSpec> payloads;
  int64_t padding = -1;                 // -1: what fills the packet
  int64_t payloadLength = -1;           // -1: the data's (multiple payloads)
};

// One packet of `size` bytes (filled with padding bytes).
std::string BuildPacket(const AsfPacketLayout& layout, uint32_t size);

struct AsfFileLayout {
  bool video = false;
  std::string fourcc = "WMV3";
  uint16_t formatTag = 0x161;
  uint16_t extraSize = 10;
  uint16_t formatDataSize = 44;
  uint32_t width = 320;
  uint32_t height = 240;
  uint32_t codecWord = 0x11223344;  // as stored in the file, little-endian
  uint32_t packetSize = 256;
  uint64_t packetCount = 0;  // the file properties' count; 0 with countPackets: the packets given
  bool countPackets = true;
  uint64_t preroll = 0;
  bool fileProperties = true;
  int streams = 1;
  bool otherKindStream = false;  // a second stream of the other kind
  int64_t extraObjectSize = -1;  // an unknown object of this size field (>= 0)
  uint64_t hugeObjectSize = 0;   // non-zero: an unknown object of this size field
  bool dataObject = true;
  bool dataSizeZero = false;
  std::string firstGuid;  // non-empty: replaces the header object's GUID
  std::vector<std::string> packets;
};

std::string BuildAsf(const AsfFileLayout& layout);

// Writes bytes to a file.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tttest
