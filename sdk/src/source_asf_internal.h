// The ASF reader's parts: the header objects parsed into a layout, one
// data packet parsed into its payloads.
#pragma once

#include <string>
#include <vector>

#include "sample_source_io.h"

namespace kv_sp {
namespace asf {

constexpr RMuint64 kMaxHeaderBytes = 16u << 20;     // the header object is read whole
constexpr RMuint32 kMaxPacketSize = 1u << 20;
constexpr RMuint32 kMaxObjectSize = 32u << 20;      // one reassembled sample

struct Stream {
  RMuint32 number = 0;
  bool video = false;
  RMuint32 languageIndex = 0xFFFF;  // from the Extended Stream Properties
};

struct Layout {
  RMuint32 packetSize = 0;
  RMuint64 preroll = 0;          // ms
  RMuint64 playDuration = 0;     // 100 ns, preroll included
  bool broadcast = false;        // written live: the file's sizes and counts are not valid
  std::vector<Stream> streams;   // video and audio, in header order
  std::vector<std::string> languages;  // UTF-16LE, without terminators
  RMuint64 firstPacket = 0;      // file offset
  RMuint64 packets = 0;          // whole packets inside the Data object
  // Simple Index: the packet to start from for each interval
  RMuint64 indexInterval = 0;    // 100 ns
  std::vector<RMuint32> indexPackets;
};

// Reads the header, the Data object's place and a Simple Index; false when
// the file is not ASF or a size does not fit.
bool ReadLayout(RMfile file, RMuint64 fileSize, Layout* out);

struct Payload {
  RMuint32 stream = 0;
  bool key = false;
  RMuint32 object = 0;        // media object number
  RMuint32 offset = 0;        // into the media object
  RMuint32 objectSize = 0;
  RMuint32 timeMs = 0;        // presentation time, preroll included
  ByteView data;
};

// The payloads of one packet (compressed payloads split into whole
// objects); false when the packet is damaged.
bool ParsePacket(ByteView packet, std::vector<Payload>* out);

}  // namespace asf
}  // namespace kv_sp
