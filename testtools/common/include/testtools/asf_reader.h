// The ASF header walk of the ASF tools: the file properties, the one
// stream of the tool's kind and the position of the first data packet.
#pragma once

#include "rmcore.h"
#include "rmdef.h"

namespace testtools {

enum class AsfKind { kVideo, kAudio };

struct AsfInfo {
  RMuint64 headerSize;
  RMuint32 packetCount;  // data packets (low 32 bits); 0 for a broadcast file
  RMuint64 preroll;      // ms
  RMuint32 packetSize;   // the maximum data packet size, taken for every packet
  RMuint64 dataObjectSize;
  // video stream
  RMuint32 width;
  RMuint32 height;
  RMuint32 codecWord;  // big-endian: the bytes as the file has them
  // audio stream
  RMuint16 formatTag;
  RMuint16 channels;
  RMuint32 samplesPerSecond;
  RMuint32 bytesPerSecond;
  RMuint16 blockAlign;
  RMuint16 bitsPerSample;
  RMuint16 encodeOptions;
};

// The largest packet a 65536-byte buffer holds.
constexpr RMuint32 kAsfMaxPacketSize = 65536;
// The data object's own fields before its first packet.
constexpr RMuint32 kAsfDataObjectHeader = 50;

}  // namespace testtools

// Readers over the file, each answering false at the end of the file (or
// on a read error); `count` grows by the bytes read.
bool ReadGuid(RMfile file, RMuint8 guid[16], RMuint64* count);
bool ReadU64(RMfile file, RMuint64* value, RMuint64* count);
bool ReadU32(RMfile file, RMuint32* value, RMuint64* count);
bool ReadU16(RMfile file, RMuint16* value, RMuint64* count);
bool SkipBytes(RMfile file, RMint64 n, RMuint64* count);

// Walks the header objects, checks the stream of `kind`, and positions the
// file at the first data packet. On a refused header it prints the texts
// ("Not a valid ASF file!", "Error parsing the ASF header!") and answers false.
bool WalkAsfHeader(RMfile file, testtools::AsfKind kind, testtools::AsfInfo* info);
