// The container readers on hostile files: the first byte picks MP4, ASF or
// AVI, the rest is the file (a memfd named by /proc/self/fd). Open, walk,
// seek, switch audio and walk again, bounded.
#include <cstdio>

#include "memfd_file.h"
#include "sample_source.h"

namespace {

void Walk(kv_sp::SampleSource* source, int limit) {
  kv_sp::Sample s;
  for (int i = 0; i < limit && source->Next(&s) > 0; i++) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  MemfdFile input("source", data + 1, size - 1);
  if (!input.Ok()) return 0;
  char* path = input.Path();
  RMfile file = RMOpenFile(path, RM_FILE_OPEN_READ);
  if (file) {
    std::unique_ptr<kv_sp::SampleSource> source;
    switch (data[0] % 3) {
      case 0: source = kv_sp::MakeMp4Source(file); break;
      case 1: source = kv_sp::MakeAsfSource(file); break;
      default: source = kv_sp::MakeAviSource(file); break;
    }
    if (source && source->Open() == RM_OK) {
      Walk(source.get(), 2000);
      RMuint32 position = 0;
      const RMuint32 seconds = size > 1 ? data[1] % 8 : 0;
      source->SeekPosition(seconds, &position);
      source->SeekSeconds(seconds);
      source->SelectAudio(1);
      Walk(source.get(), 2000);
    }
    source.reset();
    RMCloseFile(file);
  }
  return 0;
}
