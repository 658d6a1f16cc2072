// Fuzzes the subtitle intake. The first byte picks the path: 0x47 or an odd
// value pushes the input through the SDK demultiplexer (transport stream of
// 188 or 192 bytes, or program stream); an even value hands the rest as PES
// data field pieces straight to the payload callback, with cut points, time
// stamps and flushes drawn from the input. Memory runs under a byte ceiling.
#include <cstdint>
#include <cstdio>

#include "host_memory.h"
#include "host_records.h"
#include "rmdvbsubs.h"
#include "rmvdemux.h"

namespace {

struct Draw {
  std::uint32_t s;
  std::uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

RMstatus Drop(RMDVBSubsRegion region, void*) {
  dvbsub_host::TakeRecord(region);  // frees the copies
  return RM_OK;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) return 0;  // the library's error lines
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  dvbsub_host::SetByteCeiling(8u << 20);
  std::uint8_t pick = data[0];
  unsigned type = pick == 0x47 ? RM_VDEMUX_TYPE_TS188
                  : (pick & 1) ? (pick % 3 == 0 ? RM_VDEMUX_TYPE_TS192 : pick % 3 == 1 ? RM_VDEMUX_TYPE_PS
                                                                                        : RM_VDEMUX_TYPE_TS188)
                               : RM_VDEMUX_TYPE_PS;
  RMDVBSubsParams params = {type, 1, (RMuint16)(pick & 0x0F), (RMuint32)(pick >> 7)};
  RMDVBSubsHandle h = nullptr;
  if (RMDVBSubsOpen(&params, &h) != RM_OK) return 0;
  RMDVBSubsRegisterCallback(h, Drop, nullptr);
  Draw draw{0x9E3779B9u ^ (std::uint32_t)size};
  if (pick == 0x47 || (pick & 1)) {
    const std::uint8_t* p = pick == 0x47 ? data : data + 1;
    std::size_t n = pick == 0x47 ? size : size - 1;
    for (std::size_t pos = 0; pos < n;) {
      std::size_t take = 1 + draw.Next() % 2000;
      if (take > n - pos) take = n - pos;
      RMDVBSubsSendData(h, const_cast<RMuint8*>(p + pos), (RMuint32)take, 0);
      pos += take;
    }
  } else {
    std::uint64_t pts = 0;
    for (std::size_t pos = 1; pos < size;) {
      std::uint32_t r = draw.Next();
      std::size_t take = 1 + r % 300;
      if (take > size - pos) take = size - pos;
      bool newPes = pos == 1 || (r >> 12) % 16 == 0;
      if (newPes) pts += 90000;
      parser_spu_rmvdemux_callback(data + pos, (RMuint32)take, pts, newPes ? 1 : 0, RM_VDEMUX_KIND_PRIVATE, 0xBD, 0, h);
      if ((r >> 20) % 128 == 0) RMDVBSubsFlushAll(h);
      pos += take;
    }
  }
  RMDVBSubsClose(h);
  dvbsub_host::ResetMemoryFaults();
  if (dvbsub_host::Memory().liveBlocks != 0) __builtin_trap();  // a leak
  return 0;
}
