// The program's display record (gdata) and the helpers that apply it.
#include "gfxlib.h"
#include "rmdisplay.h"
#include "sim/sim_core.h"
#include "sim/sim_hdmi.h"

// Holds the display record that the Invoke helpers read, and the last TV ratio set.
// InvokeSetOsdSurfaceSize hands the record's surface to gfxSetOSDParams, InvokeSetOutputSurface
// only traces the record, and InvokeDoTVRatio stores a ratio that sim_display_applied_tv_ratio
// reads back.
rmdisplay_gdata gdata = {0, 0, 0, {0, 0}, 0};

RMstatus InvokeSetOsdSurfaceSize(RMuint32 width, RMuint32 height) {
  // The sides are passed on as 16-bit values, so larger ones are refused first; 65536 would
  // otherwise be cast to 0.
  const RMstatus status = width > 0xffff || height > 0xffff
                              ? RM_ERROR
                              : gfxSetOSDParams(nullptr, gdata.surface, RMuint16(width), RMuint16(height));
  sim_trace("InvokeSetOsdSurfaceSize", "\"surface\":%lu,\"width\":%lu,\"height\":%lu,\"status\":%d",
            static_cast<unsigned long>(gdata.surface), static_cast<unsigned long>(width),
            static_cast<unsigned long>(height), status);
  return status;
}

RMstatus InvokeSetOutputSurface(struct RUA*) {
  sim_trace("InvokeSetOutputSurface", "\"surface\":%lu,\"mode\":[%u,%u],\"status\":%d",
            static_cast<unsigned long>(gdata.surface), gdata.outputMode[0], gdata.outputMode[1], RM_OK);
  return RM_OK;
}

namespace {
RMuint32 g_appliedRatio = 0;
}

RMuint32 sim_display_applied_tv_ratio(void) { return g_appliedRatio; }

RMstatus InvokeDoTVRatio(struct RUA*, RMuint32 ratio) {
  g_appliedRatio = ratio;
  sim_trace("InvokeDoTVRatio", "\"ratio\":%lu,\"status\":%d", static_cast<unsigned long>(ratio), RM_OK);
  return RM_OK;
}
