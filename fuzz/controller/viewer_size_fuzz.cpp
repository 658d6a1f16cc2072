// The viewer's size line: any bytes give both sizes non-negative, or leave
// them as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/picture_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  int w = -7, h = -7;
  const bool parsed = pictures::ParseViewerSize(line.c_str(), &w, &h);
  if (parsed ? (w < 0 || h < 0) : (w != -7 || h != -7)) std::abort();
  if (parsed) {
    int tw = 0, th = 0;
    pictures::PlaybackTarget(w, h, &tw, &th);
    if (tw < 0 || th < 0 || (tw & 1) || (th & 1)) std::abort();
  }
  return 0;
}
