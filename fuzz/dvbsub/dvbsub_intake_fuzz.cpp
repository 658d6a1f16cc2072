// Fuzzes the subtitle intake. The first byte picks the path: 0x47 or an odd
// value pushes the input through the SDK demultiplexer (transport stream of
// 188 or 192 bytes, or program stream); a multiple of 4 hands the rest as
// PES data field pieces straight to the payload callback, with cut points,
// time stamps and flushes drawn from the input; any other even value cuts
// the rest into data fields (each starting at a 0x20 0x00) and checks that
// pieces of 1, 7 and 188 bytes with the time stamp repeated on every piece
// give the records of whole fields. Memory runs under a byte ceiling.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Decodes the data fields, each with its own time stamp, cut into pieces of
// `piece` bytes (0: whole) that all carry the stamp; answers the records.
std::string Decode(const std::vector<std::pair<const std::uint8_t*, std::size_t>>& fields, std::size_t piece) {
  RMDVBSubsParams params = {RM_VDEMUX_TYPE_TS188, 1, 2, 0};
  RMDVBSubsHandle h = nullptr;
  if (RMDVBSubsOpen(&params, &h) != RM_OK) __builtin_trap();
  dvbsub_host::Collector collector;
  RMDVBSubsRegisterCallback(h, dvbsub_host::Collector::Callback, &collector);
  std::uint64_t pts = 0;
  for (const auto& f : fields) {
    pts += 90000;
    for (std::size_t pos = 0; pos < f.second;) {
      std::size_t take = piece && piece < f.second - pos ? piece : f.second - pos;
      parser_spu_rmvdemux_callback(f.first + pos, (RMuint32)take, pts, 1, RM_VDEMUX_KIND_PRIVATE, 0xBD, 0, h);
      pos += take;
    }
  }
  RMDVBSubsClose(h);
  std::string out;
  for (const dvbsub_host::Record& r : collector.records) out += dvbsub_host::FormatRecord(r, false) + "\n";
  return out;
}

void SameRecordsInPieces(const std::uint8_t* data, std::size_t size) {
  // a data field begins at each 0x20 0x00, so none holds one further in
  std::vector<std::pair<const std::uint8_t*, std::size_t>> fields;
  std::size_t start = 0;
  for (std::size_t i = 1; i + 1 < size; i++) {
    if (data[i] == 0x20 && data[i + 1] == 0x00) {
      fields.emplace_back(data + start, i - start);
      start = i;
    }
  }
  fields.emplace_back(data + start, size - start);
  std::string whole = Decode(fields, 0);
  for (std::size_t piece : {1, 7, 188}) {
    if (dvbsub_host::Memory().liveBlocks != 0) __builtin_trap();  // a leak
    if (Decode(fields, piece) != whole) __builtin_trap();
  }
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
  if (pick != 0x47 && (pick & 3) == 2) {
    SameRecordsInPieces(data + 1, size - 1);
    dvbsub_host::ResetMemoryFaults();
    if (dvbsub_host::Memory().liveBlocks != 0) __builtin_trap();  // a leak
    return 0;
  }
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
