// The composed screen: what the TV shows, drawn from the chip's state.
//
// Model (board 0):
// - The screen has the size of the OSD scaler's input surface (module 6,
//   the scaler DCCSetSurfaceSource was given); 1280 x 720 when none. It
//   starts opaque black.
// - The background layer comes first: a scaler with its enable (6016) at 1
//   and an input surface (6019); the picture shown is the one that the
//   display block (module 3, 4028 = {surface, picture, 0, 0}) links to that
//   surface. The picture is scaled over the whole screen.
// - The OSD comes on top. With the scaler's alpha mode (6025) at 1 each OSD
//   pixel is mixed by its own alpha (a transparent pixel shows the layer
//   below); with 0 the OSD hides the background and its pixels show as
//   opaque colours.
#include <cstring>
#include <vector>

#include "dcc_internal.h"
#include "gfx_internal.h"
#include "rua_internal.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace {

constexpr RMuint32 kOsdScaler = 6;
constexpr RMuint32 kDisplayBlock = 3;

RMuint32 U32At(const std::vector<RMuint8>& v, std::size_t word) {
  if (v.size() < (word + 1) * 4) return 0;
  RMuint32 x = 0;
  std::memcpy(&x, v.data() + word * 4, 4);
  return x;
}

struct Layers {
  RMuint32 osd = 0;
  RMuint32 picture = 0;
  bool alpha = false;
};

Layers FindLayers() {
  Layers l;
  l.osd = sim_dcc_scaler_surface(kOsdScaler);
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip& chip = sdk::ChipOfBoard(0);
  auto osd = chip.modules.find(kOsdScaler);
  if (osd != chip.modules.end()) {
    auto mode = osd->second.props.find(6025);
    l.alpha = mode != osd->second.props.end() && !mode->second.empty() && mode->second[0] == 1;
  }
  auto block = chip.modules.find(kDisplayBlock);
  for (auto& [id, m] : chip.modules) {
    auto en = m.props.find(6016), in = m.props.find(6019);
    if (id == kOsdScaler || en == m.props.end() || in == m.props.end()) continue;
    const RMuint32 surface = U32At(in->second, 0);
    if (U32At(en->second, 0) != 1 || surface == 0 || block == chip.modules.end()) continue;
    auto link = block->second.props.find(4028);
    if (link != block->second.props.end() && U32At(link->second, 0) == surface) l.picture = U32At(link->second, 1);
  }
  return l;
}

}  // namespace

extern "C" RMstatus sim_screen_compose(RMuint32* out, RMuint32 capacity, RMuint32* width, RMuint32* height) {
  const Layers l = FindLayers();
  gfx::Guard g(gfx::Lock());
  gfx::SurfaceView osd, pic;
  const bool haveOsd = l.osd && gfx::FindSurface(l.osd, &osd);
  const RMuint32 w = haveOsd ? osd.width : 1280, h = haveOsd ? osd.height : 720;
  if (width) *width = w;
  if (height) *height = h;
  if (!out || capacity < w * h) return RM_ERROR;
  for (RMuint32 i = 0; i < w * h; ++i) out[i] = 0xff000000u;
  if (l.picture && gfx::FindSurface(l.picture, &pic) && pic.width && pic.height) {
    for (RMuint32 y = 0; y < h; ++y) {
      const RMuint32 sy = RMuint32(std::uint64_t(y) * pic.height / h);
      for (RMuint32 x = 0; x < w; ++x) {
        const RMuint32 sx = RMuint32(std::uint64_t(x) * pic.width / w);
        out[y * w + x] = gfx::Over(0xff000000u, pic.px[std::size_t(sy) * pic.width + sx]);
      }
    }
  }
  if (haveOsd) {
    for (RMuint32 i = 0; i < w * h; ++i) {
      const RMuint32 p = osd.px[i];
      out[i] = l.alpha ? gfx::Over(out[i], p) : (0xff000000u | (p & 0x00ffffffu));
    }
  }
  return RM_OK;
}

extern "C" RMstatus sim_screen_snapshot(const char* path) {
  RMuint32 w = 0, h = 0;
  sim_screen_compose(nullptr, 0, &w, &h);
  std::vector<RMuint32> px(std::size_t(w) * h);
  RMstatus status = sim_screen_compose(px.data(), RMuint32(px.size()), &w, &h);
  if (status == RM_OK) status = sim_png_write(path, px.data(), w, h);
  if (sim_trace_active()) {
    char escaped[512];
    sim_trace("sim_screen_snapshot", "\"path\":\"%s\",\"w\":%u,\"h\":%u,\"status\":%d",
              sim_json_escape(path ? path : "", escaped, sizeof escaped), w, h, status);
  }
  return status;
}
