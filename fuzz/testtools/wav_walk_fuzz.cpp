// One input = one file through the WAV chunk walk: an accepted file stands
// at its data, which starts after the chunks walked.
#include <cstdlib>

#include "memfd_file.h"
#include "testtools/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemfdFile input("wav", data, size);
  if (!input.Ok()) return 0;
  RMfile file = RMOpenFile(input.Path(), RM_FILE_OPEN_READ);
  if (!file) return 0;
  testtools::WavInfo info{};
  if (WalkWav(file, &info) == testtools::WavResult::kOk) {
    RMint64 at = -1;
    if (RMGetCurrentPositionOfFile(file, &at) != RM_OK || static_cast<RMuint64>(at) != info.dataOffset ||
        info.dataOffset < 20)
      std::abort();
  }
  RMCloseFile(file);
  return 0;
}
