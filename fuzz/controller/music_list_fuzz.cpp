// The music list file: any bytes give absolute paths that fit the buffer,
// without line ends, and a pass that ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/picture_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the buffer size; the rest is the file.
  const std::size_t bufferSize = 2 + data[0] % 64;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::FILE* in = file.empty() ? nullptr : fmemopen(&file[0], file.size(), "r");
  char buffer[66];
  for (int i = 0; i < 8; ++i) {
    std::memset(buffer, 'x', sizeof buffer);
    if (!pictures::NextMusicLine(in, buffer, bufferSize)) break;
    const void* end = std::memchr(buffer, '\0', bufferSize);
    const std::size_t n = std::strlen(buffer);
    if (!end || buffer[0] != '/' || std::strchr(buffer, '\n') || buffer[n - 1] == '\r') std::abort();
  }
  if (in) std::fclose(in);
  return 0;
}
