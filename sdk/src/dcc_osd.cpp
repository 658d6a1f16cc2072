// OSD video sources and scaler inputs: an OSD source owns a surface of the
// registry (the pixels the graphics library draws into); a scaler shows the
// source put on its input. The composed screen reads the scaler inputs.
#include <new>

#include "dcc_internal.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim_internal.h"

namespace sdk {

DCCVideoSource* OpenVideoUncountedLocked(const void* handle) {
  for (DccObject* o : DccObjectsLocked()) {
    if (o == handle) return o->kind == DccKind::Video && !o->closed ? static_cast<DCCVideoSource*>(o) : nullptr;
  }
  return nullptr;
}

void ForgetScalerSourceLocked(const DCCVideoSource* source) {
  auto& inputs = DccCountersLocked().scalerSource;
  for (auto it = inputs.begin(); it != inputs.end();) {
    if (it->second == source) {
      it = inputs.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sdk

namespace {

DCCVideoSource* OsdLocked(DCCVideoSource* source) {
  auto* v = static_cast<DCCVideoSource*>(sdk::OpenObjectLocked(source, sdk::DccKind::Video));
  return v && v->osdSurface ? v : nullptr;
}

}  // namespace

RMstatus DCCOpenOSDVideoSource(struct DCC* pDCC, const DCCOSDProfile* profile, DCCVideoSource** source) {
  RMstatus status = RM_OK;
  if (source) *source = nullptr;
  RMuint32 surface = 0;
  if (!source || !profile) {
    status = RM_INVALID_PARAMETER;
  } else if (sim_should_fail("DCCOpenOSDVideoSource", nullptr)) {
    status = RM_ERROR;
  } else if (sim_surface_create(profile->width, profile->height, &surface) != RM_OK) {
    status = RM_INVALID_PARAMETER;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = sdk::ValidDccLocked(pDCC) ? new (std::nothrow) DCCVideoSource : nullptr;
    if (!v) {
      status = sdk::ValidDccLocked(pDCC) ? RM_INSUFFICIENT_MEMORY : RM_INVALID_PARAMETER;
    } else {
      v->osdSurface = surface;
      sdk::AdoptLocked(pDCC, v);
      *source = v;
    }
  }
  if (status != RM_OK && surface) sim_surface_destroy(surface);
  sim_trace("DCCOpenOSDVideoSource", "\"width\":%lu,\"height\":%lu,\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(profile ? profile->width : 0),
            static_cast<unsigned long>(profile ? profile->height : 0),
            static_cast<unsigned long>(status == RM_OK ? surface : 0), RMstatusToString(status));
  return status;
}

RMstatus DCCClearOSDVideoSource(DCCVideoSource* source) {
  RMuint32 surface = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (DCCVideoSource* v = OsdLocked(source)) surface = v->osdSurface;
  }
  RMstatus status = surface ? sim_surface_fill(surface, 0) : RM_INVALID_PARAMETER;
  sim_trace("DCCClearOSDVideoSource", "\"surface\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(surface),
            RMstatusToString(status));
  return status;
}

RMstatus DCCGetOSDVideoSourceInfo(DCCVideoSource* source, RMuint32* surfaceAddress) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    DCCVideoSource* v = OsdLocked(source);
    if (!v || !surfaceAddress) {
      status = RM_INVALID_PARAMETER;
    } else {
      *surfaceAddress = v->osdSurface;
    }
  }
  sim_trace("DCCGetOSDVideoSourceInfo", "\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(status == RM_OK ? *surfaceAddress : 0), RMstatusToString(status));
  return status;
}

RMstatus DCCSetSurfaceSource(struct DCC* pDCC, RMuint32 scalerModuleID, DCCVideoSource* source) {
  RMstatus status = RM_OK;
  RMuint32 surface = 0;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else if (sim_should_fail("DCCSetSurfaceSource", nullptr)) {
      status = RM_ERROR;
    } else if (!source) {
      sdk::DccCountersLocked().scalerSource.erase(scalerModuleID);
    } else if (DCCVideoSource* v = OsdLocked(source)) {
      sdk::DccCountersLocked().scalerSource[scalerModuleID] = v;
      surface = v->osdSurface;
    } else {
      status = RM_INVALID_PARAMETER;
    }
  }
  sim_trace("DCCSetSurfaceSource", "\"scaler\":%lu,\"surface\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(scalerModuleID), static_cast<unsigned long>(surface), RMstatusToString(status));
  return status;
}

RMuint32 sim_dcc_osd_sources(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  RMuint32 n = 0;
  for (sdk::DccObject* o : sdk::DccObjectsLocked()) {
    if (o->kind == sdk::DccKind::Video && !o->closed && static_cast<DCCVideoSource*>(o)->osdSurface) ++n;
  }
  return n;
}

DCCVideoSource* sim_dcc_scaler_source(RMuint32 scalerModuleID) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  auto& inputs = sdk::DccCountersLocked().scalerSource;
  auto it = inputs.find(scalerModuleID);
  return it == inputs.end() || it->second->closed ? nullptr : it->second;
}

RMuint32 sim_dcc_scaler_surface(RMuint32 scalerModuleID) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  auto& inputs = sdk::DccCountersLocked().scalerSource;
  auto it = inputs.find(scalerModuleID);
  return it == inputs.end() || it->second->closed ? 0 : it->second->osdSurface;
}

void sim_dcc_close_pending(RMuint32 times) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  sdk::DccCountersLocked().closePending = times;
}
