// The composed screen: what the TV shows, drawn from the chip's state.
//
// Model (board 0):
// - The screen has the size of the OSD scaler's input surface (module 6,
//   the scaler DCCSetSurfaceSource was given); 1280 x 720 when none. It
//   starts opaque black.
// - Layers from the bottom up:
//   1. the main video: a JPEG the video decoder or the SDK's picture
//      application took (sdk::SetMainVideoPicture), over the whole screen;
//   2. the picture scalers, 8 (background, JPEG pictures) then 10 (bitmap
//      pictures);
//   3. the subtitle scaler: 10 again when the subtitle OSD holds it;
//   4. the OSD (scaler 6).
// - A picture scaler shows when its enable (6016) is 1 and its mixer input
//   (12 + index * 65536, index from 6067) is not off (6069 = 3). Its
//   picture is the one shown by the multiple-picture source on its input
//   (DCCSetSurfaceSource), else the one the display block links (4028) to
//   the surface of its input (6019).
// - The part of the picture named by the scaler's input window (6038) goes
//   to the rectangle of its mixer window (6068), both full at start: area
//   average when it shrinks, bilinear when it grows. With the scaler's
//   scaling mode (6047) at 2 (letterbox) the picture keeps its aspect with
//   black borders inside the rectangle; 0 or unset stretches it.
// - Pictures are mixed by their alpha. The OSD comes last: with the OSD
//   scaler's alpha mode (6025) at 1 each OSD pixel is mixed by its own
//   alpha; with 0 its pixels show as opaque colours, but for the fully
//   transparent ones a cleared OSD is made of, which show what is below
//   (a picture or video under the hidden OSD).
// - A property set on one of these modules is a change of the screen for
//   the screen watcher (NoteModuleChange).
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap_internal.h"
#include "dcc_internal.h"
#include "display_pictures.h"
#include "gfx_internal.h"
#include "rua_internal.h"
#include "screen_scale.h"
#include "screen_watch.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace {

constexpr RMuint32 kOsdScaler = 6;
constexpr RMuint32 kDisplayBlock = 3;
constexpr RMuint32 kMixer = 12;
constexpr RMuint32 kMixerStride = 65536;
constexpr RMuint32 kMixerOff = 3;
constexpr RMuint32 kLetterBox = 2;
constexpr RMuint32 kPictureScalers[] = {8, 10};

RMuint32 U32At(const std::vector<RMuint8>& v, std::size_t word) {
  if (v.size() < (word + 1) * 4) return 0;
  RMuint32 x = 0;
  std::memcpy(&x, v.data() + word * 4, 4);
  return x;
}

struct Window {
  bool set = false;
  RMuint32 w[10] = {};
};

// What one picture scaler shows, read from the chip's state.
struct ScalerLayer {
  RMuint32 scaler = 0;
  RMuint32 surface = 0;  // a registry surface (ARGB), or
  RMuint32 picture = 0;  // a picture of the display block
  Window input, output;
  RMuint32 scaling = 0;
};

struct Layers {
  RMuint32 osd = 0;
  bool alpha = false;
  RMuint32 mainScaling = 0;
  std::vector<ScalerLayer> pictures;
};

const std::vector<RMuint8>* PropLocked(sdk::Chip& chip, RMuint32 module, RMuint32 property) {
  auto m = chip.modules.find(module);
  if (m == chip.modules.end()) return nullptr;
  auto p = m->second.props.find(property);
  return p == m->second.props.end() ? nullptr : &p->second;
}

Window WindowLocked(sdk::Chip& chip, RMuint32 module, RMuint32 property) {
  Window w;
  const std::vector<RMuint8>* v = PropLocked(chip, module, property);
  if (v && v->size() == sizeof w.w) {
    std::memcpy(w.w, v->data(), sizeof w.w);
    w.set = true;
  }
  return w;
}

RMuint32 U32Locked(sdk::Chip& chip, RMuint32 module, RMuint32 property, RMuint32 otherwise) {
  const std::vector<RMuint8>* v = PropLocked(chip, module, property);
  if (!v || v->empty()) return otherwise;
  return v->size() >= 4 ? U32At(*v, 0) : (*v)[0];
}

bool ScalerLayerLocked(sdk::Chip& chip, RMuint32 scaler, DCCVideoSource* source, ScalerLayer* l) {
  if (U32Locked(chip, scaler, 6016, 0) != 1) return false;
  const RMuint32 input = kMixer + sdk::MixerInputIndex(scaler) * kMixerStride;
  if (U32Locked(chip, input, 6069, 2) == kMixerOff) return false;
  l->scaler = scaler;
  if (source && source->multiPicture && source->shownPicture >= 0) {
    l->picture = source->pictures[std::size_t(source->shownPicture)];
  } else if (source && source->osdSurface) {
    l->surface = source->osdSurface;
  } else if (const RMuint32 surface = U32Locked(chip, scaler, 6019, 0)) {
    const std::vector<RMuint8>* link = PropLocked(chip, kDisplayBlock, 4028);
    if (link && U32At(*link, 0) == surface) l->picture = U32At(*link, 1);
    std::lock_guard<std::mutex> pictures(sdk::PicturesLock());
    if (const RMuint32 shown = sdk::SurfacePictureLocked(surface)) l->picture = shown;
  }
  if (!l->picture && !l->surface) return false;
  l->input = WindowLocked(chip, scaler, 6038);
  l->output = WindowLocked(chip, input, 6068);
  l->scaling = U32Locked(chip, scaler, 6047, 0);
  return true;
}

Layers FindLayers() {
  Layers l;
  l.osd = sim_dcc_scaler_surface(kOsdScaler);
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::Chip& chip = sdk::ChipOfBoard(0);
  l.alpha = U32Locked(chip, kOsdScaler, 6025, 0) == 1;
  l.mainScaling = U32Locked(chip, kOsdScaler, 6047, 0);
  auto& inputs = sdk::DccCountersLocked().scalerSource;
  for (RMuint32 scaler : kPictureScalers) {
    auto it = inputs.find(scaler);
    DCCVideoSource* source = it == inputs.end() || it->second->closed ? nullptr : it->second;
    ScalerLayer layer;
    if (ScalerLayerLocked(chip, scaler, source, &layer)) l.pictures.push_back(layer);
  }
  return l;
}

// A window's rectangle in a w x h area: {x, y, width, height}.
screen::Rect WindowRect(const Window& win, RMuint32 w, RMuint32 h) {
  if (!win.set) return screen::Rect{0, 0, double(w), double(h)};
  auto size = [](RMuint32 v, RMuint32 mode, RMuint32 full) { return mode == 2 ? double(v) * full / 4096.0 : double(v); };
  const double rw = size(win.w[2], win.w[8], w), rh = size(win.w[3], win.w[9], h);
  auto place = [](double at, RMuint32 positionMode, double extent) {
    if (positionMode == 3) return at - extent / 2;
    if (positionMode == 2) return at - extent;
    return at;
  };
  return screen::Rect{place(size(win.w[0], win.w[6], w), win.w[4], rw), place(size(win.w[1], win.w[7], h), win.w[5], rh),
                      rw, rh};
}

// A copy of a picture as it lies in picture memory (taken under the locks,
// drawn without them).
struct PictureCopy {
  sdk::PictureGeometry g;
  std::vector<RMuint8> luma, chroma;
  std::array<RMuint32, 256> palette{};
  screen::PictureView View() const {
    return screen::PictureView{g.mode, g.width, g.height, luma.data(), chroma.data(), palette.data()};
  }
};

// False when the picture is gone.
bool CopyPicture(RMuint32 address, PictureCopy* out) {
  std::lock_guard<std::mutex> pictures(sdk::PicturesLock());
  const sdk::PictureRecord* rec = sdk::PictureLocked(address);
  if (!rec) return false;
  std::lock_guard<std::mutex> memory(sdk::ChipMemoryLock());
  const RMuint8* luma = sdk::ChipMemoryHostLocked(rec->luma, rec->g.lumaSize);
  const RMuint8* chroma = rec->g.chromaSize ? sdk::ChipMemoryHostLocked(rec->chroma, rec->g.chromaSize) : nullptr;
  if (!luma || (rec->g.chromaSize && !chroma)) return false;
  out->g = rec->g;
  out->luma.assign(luma, luma + rec->g.lumaSize);
  if (chroma) out->chroma.assign(chroma, chroma + rec->g.chromaSize);
  out->palette = rec->palette;
  return true;
}

bool SurfaceArgb(RMuint32 address, screen::Image* out) {
  gfx::Guard g(gfx::Lock());
  gfx::SurfaceView v;
  if (!gfx::FindSurface(address, &v) || !v.width || !v.height) return false;
  out->width = v.width;
  out->height = v.height;
  out->px.assign(v.px, v.px + std::size_t(v.width) * v.height);
  return true;
}

bool SurfaceFound(RMuint32 address) {
  gfx::Guard g(gfx::Lock());
  gfx::SurfaceView v;
  return gfx::FindSurface(address, &v) && v.width && v.height;
}

// The layer's picture is there (DrawLayer would draw it), without its pixels.
bool LayerFound(const ScalerLayer& layer) {
  if (!layer.picture) return SurfaceFound(layer.surface);
  {
    std::lock_guard<std::mutex> pictures(sdk::PicturesLock());
    if (sdk::PictureLocked(layer.picture)) return true;
  }
  return SurfaceFound(layer.picture);
}

// Where the layer's picture of width x height goes on the w x h screen.
void LayerPlace(const ScalerLayer& layer, RMuint32 width, RMuint32 height, RMuint32 w, RMuint32 h,
                screen::Rect* from, screen::Rect* to) {
  *from = WindowRect(layer.input, width, height);
  *to = WindowRect(layer.output, w, h);
  if (layer.scaling == kLetterBox) *to = screen::Fit(*to, from->width, from->height);
}

void DrawLayer(const ScalerLayer& layer, RMuint32* out, RMuint32 w, RMuint32 h) {
  screen::Rect from, to;
  PictureCopy picture;
  if (layer.picture && CopyPicture(layer.picture, &picture)) {
    LayerPlace(layer, picture.g.width, picture.g.height, w, h, &from, &to);
    screen::DrawScaled(picture.View(), from, to, out, w, h);
    return;
  }
  // A link may also name a plain registry surface as its picture.
  screen::Image img;
  if (!SurfaceArgb(layer.picture ? layer.picture : layer.surface, &img)) return;
  LayerPlace(layer, img.width, img.height, w, h, &from, &to);
  screen::DrawScaled(img, from, to, out, w, h);
}

void DrawMainVideo(RMuint32 scaling, RMuint32* out, RMuint32 w, RMuint32 h) {
  screen::Image img;
  if (!sdk::MainVideoPicture(&img)) return;
  const screen::Rect from{0, 0, double(img.width), double(img.height)};
  screen::Rect to{0, 0, double(w), double(h)};
  if (scaling == kLetterBox) to = screen::Fit(to, from.width, from.height);
  screen::DrawScaled(img, from, to, out, w, h);
}

RMstatus Compose(RMuint32* out, RMuint32 capacity, RMuint32* width, RMuint32* height, bool withOsd) {
  const Layers l = FindLayers();
  RMuint32 w = 1280, h = 720;
  if (l.osd) sim_surface_size(l.osd, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  if (!out || capacity < w * h) return RM_ERROR;
  for (RMuint32 i = 0; i < w * h; ++i) out[i] = 0xff000000u;
  DrawMainVideo(l.mainScaling, out, w, h);
  for (const ScalerLayer& layer : l.pictures) DrawLayer(layer, out, w, h);
  if (!withOsd || !l.osd) return RM_OK;
  gfx::Guard g(gfx::Lock());
  gfx::SurfaceView osd;
  if (!gfx::FindSurface(l.osd, &osd) || osd.width != w || osd.height != h) return RM_OK;
  for (RMuint32 i = 0; i < w * h; ++i) {
    const RMuint32 p = osd.px[i];
    if (l.alpha) {
      out[i] = gfx::Over(out[i], p);
    } else if (p >> 24) {
      out[i] = 0xff000000u | (p & 0x00ffffffu);
    }
  }
  return RM_OK;
}

RMstatus Snapshot(const char* path, bool withOsd) {
  RMuint32 w = 0, h = 0;
  Compose(nullptr, 0, &w, &h, withOsd);
  std::vector<RMuint32> px(std::size_t(w) * h);
  RMstatus status = Compose(px.data(), RMuint32(px.size()), &w, &h, withOsd);
  if (status == RM_OK) status = sim_png_write(path, px.data(), w, h);
  if (sim_trace_active()) {
    char escaped[512];
    sim_trace("sim_screen_snapshot", "\"path\":\"%s\",\"w\":%u,\"h\":%u,\"osd\":%d,\"status\":%d",
              sim_json_escape(path ? path : "", escaped, sizeof escaped), w, h, withOsd ? 1 : 0, status);
  }
  return status;
}

}  // namespace

namespace gfx {

void NoteModuleChange(std::uint32_t board, std::uint32_t module) {
  if (board != 0) return;
  const bool mixer = (module & (kMixerStride - 1)) == kMixer;
  bool shown = module == kOsdScaler || module == kDisplayBlock || mixer;
  for (RMuint32 scaler : kPictureScalers) shown = shown || module == scaler;
  if (shown) NoteLayerChange();
}

}  // namespace gfx

extern "C" RMstatus sim_screen_compose(RMuint32* out, RMuint32 capacity, RMuint32* width, RMuint32* height) {
  return Compose(out, capacity, width, height, true);
}

extern "C" RMstatus sim_screen_compose_without_osd(RMuint32* out, RMuint32 capacity, RMuint32* width,
                                                  RMuint32* height) {
  return Compose(out, capacity, width, height, false);
}

extern "C" RMuint32 sim_screen_pictures_shown(void) {
  const Layers l = FindLayers();
  RMuint32 shown = sdk::MainVideoShown() ? 1 : 0;
  for (const ScalerLayer& layer : l.pictures) {
    if (LayerFound(layer)) ++shown;
  }
  return shown;
}

extern "C" RMstatus sim_screen_snapshot(const char* path) { return Snapshot(path, true); }

extern "C" RMstatus sim_screen_snapshot_without_osd(const char* path) { return Snapshot(path, false); }
