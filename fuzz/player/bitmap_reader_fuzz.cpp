// The bitmap reader and the JPEG header readers on whole files (a memfd
// named by /proc/self/fd). The input's length picks the asked format and
// whether the scaler refused colour mode 8 (seeds stay whole pictures);
// the picture is then written
// into buffers of exactly the size its profile needs, so a write past them
// shows.
#include <cstdint>
#include <vector>

#include "memfd_file.h"
#include "player/detection.h"
#include "rmbitmap.h"
#include "rmcore.h"

namespace {

// The buffer sizes of a profile's colour mode (rmbitmap.h).
void Sizes(const DCCOSDProfile& p, std::size_t* luma, std::size_t* chroma) {
  const std::size_t w = p.width, h = p.height, half = (w + 1) / 2;
  const unsigned bits = p.colorMode == 1 ? 1 : p.colorMode == 2 ? 2 : p.colorMode == 3 ? 4 : 8;
  *chroma = p.colorMode == 8 ? half * 2 * ((h + 1) / 2) : p.colorMode == 7 ? half * 2 * h : 0;
  *luma = p.colorMode == 5 ? w * h * 4 : p.colorMode >= 7 ? w * h : (w * bits + 7) / 8 * h;
}

void ReadBitmap(char* path, std::uint8_t options) {
  RMbitmapFile bitmap{options & 1 ? RM_BITMAP_FORMAT_ARGB : RM_BITMAP_FORMAT_NATIVE, nullptr, 0, 0, 0};
  const RMbitmapRequest request{255, static_cast<RMuint8>(options >> 1 & 1), 1};
  DCCOSDProfile profile{};
  if (RMOpenBitmapFile(path, &bitmap, &request, &profile) != RM_OK) return;
  std::size_t luma = 0, chroma = 0;
  Sizes(profile, &luma, &chroma);
  std::vector<RMuint8> l(luma), c(chroma);
  RMBitmapToRaw(&bitmap, l.data(), RMuint32(luma), chroma ? c.data() : nullptr, RMuint32(chroma));
  RMuint32 palette[256];
  RMBitmapGetPalette(&bitmap, palette);
  RMCloseBitmapFile(&bitmap);
  rfp_window window{};
  RMBitmapSetSourceWindow(&window, &bitmap);
}

void ReadJpegHeader(char* path) {
  RMfile file = RMOpenFile(path, RM_FILE_OPEN_READ);
  if (!file) return;
  RMuint32 width = 0, height = 0, sampling = 0, orientation = 0;
  RMint64 position = 0;
  jpeg_header_get_sof(file, &width, &height, &sampling, &position);
  jpeg_header_get_app1(file, &orientation, &position);
  RMCloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemfdFile input("picture", data, size);
  if (!input.Ok()) return 0;
  ReadBitmap(input.Path(), static_cast<std::uint8_t>(size & 3));
  ReadJpegHeader(input.Path());
  return 0;
}
