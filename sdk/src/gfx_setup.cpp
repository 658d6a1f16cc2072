// Graphics library set-up: the drawing target and display-wide calls.
#include <cstdlib>

#include "gfx_internal.h"
#include "gfx_snapshot.h"
#include "screen_watch.h"
#include "gfxlib.h"
#include "sim/sim_core.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace gfx {

namespace {

// Guarded by Lock(). The target is held as a chip address, 0 for none, and is looked up again for
// each canvas, so a destroyed surface is noticed instead of leaving a stale pointer.
struct State {
  bool initialised = false;
  std::uint32_t target = 0;
  std::uint16_t width = 0, height = 0;
  std::uint8_t tvType = 0;
  Rect lastPicture;
};

State& St() {
  static State s;
  return s;
}

RMstatus ClearTarget(const char* call) {
  Guard g(Lock());
  Canvas c;
  const RMstatus status = TargetCanvas(&c) ? RM_OK : RM_ERROR;
  // Colour 0 leaves the whole drawing area fully transparent.
  if (status == RM_OK) Fill(c, c.clip, 0);
  sim_trace(call, "\"status\":%d", status);
  return status;
}

}  // namespace

bool Tracing() { return sim_trace_active() != 0; }

// For callers that name no area: the entire target is noted as drawn.
bool TargetCanvas(Canvas* canvas) {
  if (!TargetCanvasFor(canvas)) return false;
  NoteDrawnEverywhere();
  return true;
}

namespace {

// Uses LookUpSurface, not FindSurface, because the latter already calls SettleStale with default
// arguments, while TargetCanvasFor has its own area and replaces to pass.
bool LocateTarget(Canvas* canvas) {
  const State& s = St();
  SurfaceView v;
  if (!s.initialised || s.target == 0 || !LookUpSurface(s.target, &v)) return false;
  if (s.width > v.width || s.height > v.height) return false;
  canvas->px = v.px;
  // The stride is the surface's width, the clip the OSD size. A 720-wide OSD on a 1920-wide
  // surface still steps 1920 words per row.
  canvas->stride = int(v.width);
  canvas->clip = Rect{0, 0, s.width, s.height};
  return true;
}

}  // namespace

bool TargetCanvasFor(Canvas* canvas, const Rect* area, bool replaces) {
  if (!LocateTarget(canvas)) return false;
  SettleStale(canvas->px, area, replaces);
  NoteDraw();
  return true;
}

// For readers such as the snapshots: settles the pixels like TargetCanvasFor but does not call
// NoteDraw.
bool PeekTargetCanvas(Canvas* canvas) {
  if (!LocateTarget(canvas)) return false;
  SettleStale(canvas->px);
  return true;
}

void SetLastPicture(const Rect& r) { St().lastPicture = r; }
Rect LastPicture() { return St().lastPicture; }

}  // namespace gfx

using gfx::Guard;
using gfx::Lock;

extern "C" RMstatus gfxInit(struct RUA*) {
  Guard g(Lock());
  if (sim_should_fail("gfxInit", nullptr)) {
    sim_trace("gfxInit", "\"status\":%d", RM_ERROR);
    return RM_ERROR;
  }
  // A repeated call keeps the target and its size; only gfxUnInit clears them.
  gfx::St().initialised = true;
  sdk::SetDrawTargetProbe([]() -> RMuint32 {
    // The probe takes the lock itself, since it may run outside any graphics call. The mutex is
    // recursive, so a caller already holding it does not block.
    Guard lock(Lock());
    return gfx::St().target;
  });
  gfx::StartSignalSnapshots();
  gfx::StartScreenWatch();
  sim_trace("gfxInit", "\"status\":%d", RM_OK);
  return RM_OK;
}

extern "C" RMstatus gfxSetOSDParams(struct RUA*, RMuint32 address, RMuint16 width, RMuint16 height) {
  Guard g(Lock());
  RMstatus status = RM_OK;
  gfx::SurfaceView v;
  // On any failure the earlier target stays in force.
  if (!gfx::St().initialised || sim_should_fail("gfxSetOSDParams", nullptr) || width == 0 || height == 0 ||
      !gfx::FindSurface(address, &v) || width > v.width || height > v.height) {
    status = RM_ERROR;
  } else {
    gfx::St().target = address;
    gfx::St().width = width;
    gfx::St().height = height;
  }
  sim_trace("gfxSetOSDParams", "\"surface\":%u,\"w\":%u,\"h\":%u,\"status\":%d", address, width, height, status);
  return status;
}

extern "C" RMstatus gfxUnInit(struct RUA*) {
  // Outside the lock: the threads may be copying.
  gfx::StopSignalSnapshots();
  gfx::StopScreenWatch();
  Guard g(Lock());
  // Forgets target, sizes and last picture, so gfxSetOSDParams fails until the next gfxInit. The
  // probe stays set and answers 0.
  gfx::St() = gfx::State{};
  sim_trace("gfxUnInit", "\"status\":%d", RM_OK);
  return RM_OK;
}

extern "C" RMstatus gfxSetTvType(struct RUA*, RMuint8 tvType) {
  Guard g(Lock());
  gfx::St().tvType = tvType;
  sim_trace("gfxSetTvType", "\"tv\":%u,\"status\":%d", tvType, RM_OK);
  return RM_OK;
}

extern "C" RMstatus gfxResetDisplay(struct RUA*, RMuint8 mode) {
  (void)mode;
  // Resetting and hiding do the same work: both clear the target and differ only in the traced
  // name.
  return gfx::ClearTarget("gfxResetDisplay");
}

extern "C" RMstatus gfxHideDisplay(struct RUA*) { return gfx::ClearTarget("gfxHideDisplay"); }

extern "C" RMuint32 sim_gfx_target(RMuint32* width, RMuint32* height) {
  Guard g(Lock());
  gfx::Canvas c;
  // Goes through TargetCanvas, so asking for the target is noted like a drawing call. Without a
  // target the answer and both sizes are 0.
  if (!gfx::TargetCanvas(&c)) {
    if (width) *width = 0;
    if (height) *height = 0;
    return 0;
  }
  if (width) *width = RMuint32(c.clip.w);
  if (height) *height = RMuint32(c.clip.h);
  return gfx::St().target;
}
