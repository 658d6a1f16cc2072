// Reading helpers of the container readers: fields byte by byte, a bounded
// view of bytes in memory, reads at 64-bit file offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rmcore.h"

namespace kv_sp {

inline RMuint32 Be16(const RMuint8* p) { return (static_cast<RMuint32>(p[0]) << 8) | p[1]; }
inline RMuint32 Be24(const RMuint8* p) { return (Be16(p) << 8) | p[2]; }
inline RMuint32 Be32(const RMuint8* p) { return (Be16(p) << 16) | Be16(p + 2); }
inline RMuint64 Be64(const RMuint8* p) { return (static_cast<RMuint64>(Be32(p)) << 32) | Be32(p + 4); }
inline RMuint32 Le16(const RMuint8* p) { return p[0] | (static_cast<RMuint32>(p[1]) << 8); }
inline RMuint32 Le32(const RMuint8* p) { return Le16(p) | (Le16(p + 2) << 16); }
inline RMuint64 Le64(const RMuint8* p) { return Le32(p) | (static_cast<RMuint64>(Le32(p + 4)) << 32); }

// Bytes in memory with the checks every field read needs.
struct ByteView {
  const RMuint8* p = nullptr;
  std::size_t n = 0;
  bool Has(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
  ByteView Sub(std::size_t at, std::size_t len) const {
    return Has(at, len) ? ByteView{p + at, len} : ByteView{};
  }
};

// `ticks` of `timescale` per second in microseconds, without overflow.
inline RMuint64 TicksToUs(RMuint64 ticks, RMuint64 timescale) {
  if (timescale == 0) return 0;
  return (ticks / timescale) * 1000000u + (ticks % timescale) * 1000000u / timescale;
}

// The file's size; false when it cannot be told.
bool FileSize(RMfile file, RMuint64* size);
// Exactly `size` bytes at `offset`; false on a short read or an error.
bool ReadAt(RMfile file, RMuint64 offset, RMuint8* out, RMuint32 size);
bool ReadAt(RMfile file, RMuint64 offset, RMuint32 size, std::vector<RMuint8>* out);

}  // namespace kv_sp
