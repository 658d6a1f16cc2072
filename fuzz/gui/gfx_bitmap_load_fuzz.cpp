// Bytes as a picture file (PNG, JPEG, BMP by signature; run-length
// compressed BMP too), then drawn; and the same bytes drawn as text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_tree.h"
#include "gfxlib.h"
#include "sim/sim_gfx.h"

namespace {

RMuint32 Target() {
  static RMuint32 surface = [] {
    RMuint32 s = 0;
    sim_surface_create(320, 240, &s);
    gfxInit(nullptr);
    gfxSetOSDParams(nullptr, s, 320, 240);
    sim_gfx_cache_limit(0);  // every input decoded afresh
    return s;
  }();
  return surface;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Target();
  RMuint32* px = nullptr;
  RMuint32 w = 0, h = 0;
  if (sim_gfx_decode_memory(data, RMuint32(size), &px, &w, &h) == RM_OK) std::free(px);
  fuzztree::WriteFile(fuzztree::Root() + "/pic", data, size);
  char file[] = "/pic";
  tagRMBitmapObject bitmap{file, 10, 10, 1, 0x00ff00ff, 1, 0};
  gfxDrawBitmap(nullptr, &bitmap);
  std::string text(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
  tagRMStringObject s{};
  s.width = 320;
  s.height = 40;
  s.text = &text[0];
  s.visible = 1;
  s.foregroundcolor = 0xffffffff;
  s.type = size % 2;
  s.textalign = size % 3;
  gfxDrawString(nullptr, 0, 0, &s);
  return 0;
}
