// One input = one data packet of any size (the file's packet size is the
// input's): every payload the cutter answers lies inside the packet.
#include <cstdlib>
#include <vector>

#include "testtools/asf_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // A copy of exactly the packet's size, so that a read past it is caught.
  std::vector<RMuint8> packet(data, data + size);
  testtools::AsfPayload payloads[testtools::kAsfMaxPayloads];
  RMuint32 count = 0;
  const RMuint32 n = static_cast<RMuint32>(size);
  if (CutAsfPacket(packet.data(), n, payloads, &count) != testtools::AsfCut::kOk) return 0;
  if (count > testtools::kAsfMaxPayloads) std::abort();
  for (RMuint32 i = 0; i < count; ++i) {
    if (payloads[i].offset > n || payloads[i].length > n - payloads[i].offset) std::abort();
  }
  return 0;
}
