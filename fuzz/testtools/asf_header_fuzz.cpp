// One input = one file through the ASF header walk, for both kinds; an
// accepted header leaves the file at its first packet with a usable size.
#include <cstdlib>
#include <initializer_list>

#include "memfd_file.h"
#include "testtools/asf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemfdFile input("asf", data, size);
  if (!input.Ok()) return 0;
  for (testtools::AsfKind kind : {testtools::AsfKind::kAudio, testtools::AsfKind::kVideo}) {
    RMfile file = RMOpenFile(input.Path(), RM_FILE_OPEN_READ);
    if (!file) return 0;
    testtools::AsfInfo info{};
    if (WalkAsfHeader(file, kind, &info) &&
        (info.packetSize == 0 || info.packetSize > testtools::kAsfMaxPacketSize))
      std::abort();
    RMCloseFile(file);
  }
  return 0;
}
