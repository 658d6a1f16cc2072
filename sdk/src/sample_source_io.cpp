// Reads at 64-bit offsets for the container readers.
#include "sample_source_io.h"

#include <limits>

#include "common/read_exact.h"

namespace kv_sp {

// Gives the container readers a file's size and exact reads at 64-bit offsets. The calls work by
// seeking the caller's file handle, so they move its position, and a caller that then reads
// sequentially must seek first.
bool FileSize(RMfile file, RMuint64* size) {
  RMint64 end = 0;
  if (!file || RMSeekFile(file, 0, RM_FILE_SEEK_END) != RM_OK || RMGetCurrentPositionOfFile(file, &end) != RM_OK ||
      end < 0)
    return false;
  *size = static_cast<RMuint64>(end);
  return true;
}

bool ReadAt(RMfile file, RMuint64 offset, RMuint8* out, RMuint32 size) {
  // RMSeekFile takes a signed offset, and a larger value would turn negative in the cast.
  if (offset > static_cast<RMuint64>(std::numeric_limits<RMint64>::max())) return false;
  if (RMSeekFile(file, static_cast<RMint64>(offset), RM_FILE_SEEK_START) != RM_OK) return false;
  return kv::ReadExactly([file](RMuint8* to, RMuint32 want, RMuint32* got) {
    return RMReadFile(file, to, want, got) == RM_OK;
  }, out, size);
}

bool ReadAt(RMfile file, RMuint64 offset, RMuint32 size, std::vector<RMuint8>* out) {
  out->resize(size);
  // Zero bytes succeed without a seek, whatever the offset.
  return size == 0 || ReadAt(file, offset, out->data(), size);
}

}  // namespace kv_sp
