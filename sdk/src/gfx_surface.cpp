// Surface registry: pixel surfaces of the simulated chip memory, known by
// their chip address. The OSD sources of the display family and the test
// controls create them; the graphics library draws into them.
#include <algorithm>
#include <cstring>
#include <map>

#include "gfx_internal.h"
#include "pixel_memory.h"
#include "screen_watch.h"
#include "sim/sim_gfx.h"

namespace gfx {

namespace {

// Owns width * height ARGB words, rows without padding. The views handed out hold a bare pointer
// into px, valid only while the surface stays in the registry.
struct Surface {
  std::uint32_t width = 0, height = 0;
  sdk::PixelBuffer px;
};

struct Registry {
  std::map<std::uint32_t, Surface> surfaces;
  // Chip addresses as the DRAM controller would hand them out: page aligned,
  // never reused while the process lives.
  std::uint64_t next = 0x10000000u;
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

// One lock for registry, target and pixels. It is recursive so that a function holding it can call
// another that takes it.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r;
  r.x = a.x > b.x ? a.x : b.x;
  r.y = a.y > b.y ? a.y : b.y;
  // Edges are summed as long before comparing. Rectangles that do not meet give width or height 0,
  // never a negative size. {0,0,10,10} with {6,4,10,10} gives {6,4,4,6}.
  const long right = std::min<long>(long(a.x) + a.w, long(b.x) + b.w);
  const long bottom = std::min<long>(long(a.y) + a.h, long(b.y) + b.h);
  r.w = right > r.x ? int(right - r.x) : 0;
  r.h = bottom > r.y ? int(bottom - r.y) : 0;
  return r;
}

// Leaves the view untouched for an unknown address. Hold Lock() for as long as the pointer is
// used, or the surface may be destroyed meanwhile.
bool LookUpSurface(std::uint32_t address, SurfaceView* view) {
  auto& reg = Reg();
  auto it = reg.surfaces.find(address);
  if (it == reg.surfaces.end()) return false;
  view->px = it->second.px.get();
  view->width = it->second.width;
  view->height = it->second.height;
  return true;
}

// The lookup for code that reads or writes pixels: settles them before the view is used.
bool FindSurface(std::uint32_t address, SurfaceView* view) {
  if (!LookUpSurface(address, view)) return false;
  SettleStale(view->px);
  return true;
}

}  // namespace gfx

using gfx::Guard;
using gfx::Lock;

extern "C" RMstatus sim_surface_create(RMuint32 width, RMuint32 height, RMuint32* address) {
  if (!address || width == 0 || height == 0 || width > SIM_SURFACE_MAX_SIDE ||
      height > SIM_SURFACE_MAX_SIDE)
    return RM_ERROR;
  Guard g(Lock());
  auto& reg = gfx::Reg();
  const std::uint64_t bytes = std::uint64_t(width) * height * 4u;
  // Rounds up to whole 4096-byte pages: 100x100 pixels are 40000 bytes and take 40960.
  const std::uint64_t span = (bytes + 0xfffu) & ~std::uint64_t(0xfffu);
  if (reg.next + span > 0xffffffffu) return RM_ERROR;  // chip memory exhausted
  const auto addr = static_cast<std::uint32_t>(reg.next);
  gfx::Surface s;
  s.width = width;
  s.height = height;
  s.px.reset(static_cast<std::uint32_t*>(sdk::AllocatePixels(std::size_t(width) * height * 4u)));
  // The address counter has not moved yet, so a failed allocation uses up no chip addresses.
  if (!s.px) return RM_ERROR;
  reg.surfaces.emplace(addr, std::move(s));
  reg.next += span;
  *address = addr;
  return RM_OK;
}

extern "C" RMstatus sim_surface_destroy(RMuint32 address) {
  Guard g(Lock());
  auto& surfaces = gfx::Reg().surfaces;
  const auto it = surfaces.find(address);
  if (it == surfaces.end()) return RM_ERROR;
  // Must precede the erase, while the pointer is still valid. A drawing target set to this address
  // needs no reset: its next lookup fails, and no later surface gets the same address.
  gfx::ForgetPagePicture(it->second.px.get());
  surfaces.erase(it);
  return RM_OK;
}

extern "C" RMstatus sim_surface_size(RMuint32 address, RMuint32* width, RMuint32* height) {
  Guard g(Lock());
  gfx::SurfaceView v;
  if (!gfx::FindSurface(address, &v)) return RM_ERROR;
  if (width) *width = v.width;
  if (height) *height = v.height;
  return RM_OK;
}

extern "C" RMstatus sim_surface_read(RMuint32 address, RMuint32* out, RMuint32 capacity) {
  if (!out) return RM_ERROR;
  Guard g(Lock());
  gfx::SurfaceView v;
  if (!gfx::FindSurface(address, &v)) return RM_ERROR;
  const std::uint64_t n = std::uint64_t(v.width) * v.height;
  // Capacity counts pixels, not bytes. A buffer too small for the whole surface gets nothing.
  if (capacity < n) return RM_ERROR;
  std::memcpy(out, v.px, std::size_t(n) * 4u);
  return RM_OK;
}

extern "C" RMuint32 sim_surface_pixel(RMuint32 address, RMuint32 x, RMuint32 y) {
  Guard g(Lock());
  gfx::SurfaceView v;
  // An unknown surface or a point outside answers 0, which a clear pixel does too.
  if (!gfx::FindSurface(address, &v) || x >= v.width || y >= v.height) return 0;
  return v.px[std::size_t(y) * v.width + x];
}

extern "C" RMstatus sim_surface_fill(RMuint32 address, RMuint32 argb) {
  Guard g(Lock());
  gfx::SurfaceView v;
  if (!gfx::FindSurface(address, &v)) return RM_ERROR;
  gfx::NoteDrawnEverywhere();
  // Covers the entire surface, even where the OSD uses only part of it, and stores the value
  // without blending.
  std::fill(v.px, v.px + std::size_t(v.width) * v.height, argb);
  gfx::NoteLayerChange();  // the surface may be the OSD or a picture layer
  return RM_OK;
}
