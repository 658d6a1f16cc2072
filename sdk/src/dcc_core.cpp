// DCC handles, microcode, display routes, connectors and the sub-picture
// surface; the registries of the DCC's objects.
#include <algorithm>
#include <new>

#include "dcc_internal.h"
#include "sim/sim_gfx.h"
#include "sim/sim_dcc.h"
#include "sim_internal.h"

namespace sdk {

// Keeps process-wide registries of live DCC handles and of the objects they own, and builds the C
// entry points for opening, configuring and closing a DCC on them. A handle is looked up by
// address before it is dereferenced, so an unknown or already freed pointer yields an error status
// or a neutral value. An object enters through AdoptLocked and stays registered until DCCClose
// deletes it, even once marked closed. The helpers ending in Locked take no lock themselves; the
// entry points hold the chip lock around them and trace after releasing it.
DccCounters& DccCountersLocked() {
  static DccCounters counters;
  return counters;
}

std::set<struct DCC*>& LiveDccsLocked() {
  static std::set<struct DCC*> dccs;
  return dccs;
}

std::set<DccObject*>& DccObjectsLocked() {
  static std::set<DccObject*> objects;
  return objects;
}

// Searches by pointer value only, so a null or already deleted DCC can be passed in without being
// read.
struct DCC* ValidDccLocked(struct DCC* dcc) { return LiveDccsLocked().count(dcc) ? dcc : nullptr; }

DccObject* OpenObjectLocked(const void* handle, DccKind kind) {
  // The handle is compared with the registered objects before it is used.
  for (DccObject* o : DccObjectsLocked()) {
    const void* pub = o;
    // An audio handle is the address of the embedded public record, not of the object itself, so
    // that address is the one to compare.
    if (o->kind == DccKind::Audio) pub = &static_cast<SimAudioSource*>(o)->pub;
    if (pub != handle) continue;
    // A handle of another kind is refused before the closed test and therefore never counts as a
    // stale use.
    if (o->kind != kind) return nullptr;
    if (o->closed) {
      ++DccCountersLocked().staleUses;
      std::fprintf(stderr, "sim: DCC object %p used after it was closed\n", handle);
      return nullptr;
    }
    return o;
  }
  return nullptr;
}

// Walks the registered objects instead of casting back from the record, so a record that belongs
// to no registered source gives null. With countStale false a closed source also gives null, but
// without a count or a message.
SimAudioSource* AudioOfLocked(const DCCAudioSource* pub, bool countStale) {
  for (DccObject* o : DccObjectsLocked()) {
    if (o->kind != DccKind::Audio) continue;
    SimAudioSource* a = static_cast<SimAudioSource*>(o);
    if (&a->pub != pub) continue;
    if (a->closed) {
      if (countStale) {
        ++DccCountersLocked().staleUses;
        std::fprintf(stderr, "sim: DCC audio source %p used after it was closed\n", static_cast<const void*>(pub));
      }
      return nullptr;
    }
    return a;
  }
  return nullptr;
}

// Enters the object in two places: the DCC's own list, from which DCCClose deletes it, and the
// global set, in which handles are recognised. Both must stay in step.
void AdoptLocked(struct DCC* dcc, DccObject* object) {
  object->owner = dcc;
  dcc->objects.push_back(object);
  DccObjectsLocked().insert(object);
}

void SetDecoderStateLocked(RMuint32 board, RMuint32 module, RMuint32 state) {
  Module& m = ChipOfBoard(board).modules[module];
  // The flag is separate from the value, so a state of 0 can be told from no state at all.
  m.hasDecoderState = true;
  m.decoderState = state;
}

void ClearDecoderStateLocked(RMuint32 board, RMuint32 module) {
  Module& m = ChipOfBoard(board).modules[module];
  m.hasDecoderState = false;
  m.decoderState = 0;
}

}  // namespace sdk

namespace {

void Trace(const char* call, RMstatus status) { sim_trace(call, "\"status\":\"%s\"", RMstatusToString(status)); }

}  // namespace

extern "C" {

RMstatus DCCOpen(struct RUA* pRUA, struct DCC** pDCC) {
  if (pDCC) *pDCC = nullptr;
  // The body takes no lock, yet it changes the registry and writes through pDCC. It relies on
  // OnLiveChip to hold the chip lock and to run it only when the pDCC condition passed is true.
  RMstatus status = sdk::OnLiveChip(pRUA, "DCCOpen", pDCC != nullptr, [&] {
    // The non-throwing form turns a failed allocation into a status, so no exception leaves
    // through the C interface.
    DCC* dcc = new (std::nothrow) DCC;
    if (!dcc) return RM_INSUFFICIENT_MEMORY;
    dcc->pRUA = pRUA;
    // The board number is copied so that DCCClose can clear decoder states without reading through
    // pRUA.
    dcc->board = pRUA->boardNumber;
    sdk::LiveDccsLocked().insert(dcc);
    *pDCC = dcc;
    return RM_OK;
  });
  Trace("DCCOpen", status);
  return status;
}

struct RUA* DCCGetRUA(struct DCC* pDCC) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  return sdk::ValidDccLocked(pDCC) ? pDCC->pRUA : nullptr;
}

RMstatus DCCClose(struct DCC* pDCC) {
  RMstatus status = RM_OK;
  // Surface and picture handles are gathered under the lock and released after it, since
  // FreeSourcePictures must run outside the chip lock.
  std::vector<RMuint32> osdSurfaces, pictures;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else {
      // Visits closed objects too, because they stay allocated until this point.
      for (sdk::DccObject* o : pDCC->objects) {
        if (o->kind == sdk::DccKind::Video) {
          auto* v = static_cast<DCCVideoSource*>(o);
          sdk::ClearDecoderStateLocked(pDCC->board, v->decoderModule);
          sdk::ForgetScalerSourceLocked(v);
          // Only a source still open hands over its surface and pictures; those of a closed one
          // went with it. A surface of 0 means there is none.
          if (v->osdSurface && !v->closed) osdSurfaces.push_back(v->osdSurface);
          if (!v->closed) pictures.insert(pictures.end(), v->pictures.begin(), v->pictures.end());
        }
        if (o->kind == sdk::DccKind::Audio)
          sdk::ClearDecoderStateLocked(pDCC->board, static_cast<sdk::SimAudioSource*>(o)->pub.audioDecoderModuleID);
        // Unregistered before deletion, so the global set holds no pointer to freed memory.
        sdk::DccObjectsLocked().erase(o);
        delete o;
      }
      pDCC->objects.clear();
      sdk::LiveDccsLocked().erase(pDCC);
      delete pDCC;
    }
  }
  for (RMuint32 surface : osdSurfaces) sim_surface_destroy(surface);
  sdk::FreeSourcePictures(pictures);
  Trace("DCCClose", status);
  return status;
}

RMstatus DCCInitMicroCodeEx(struct DCC* pDCC, RMuint32 mode) {
  RMstatus status = RM_OK;
  if (sdk::ShouldFailNumber("DCCInitMicroCodeEx", mode)) {
    status = RM_ERROR;
  } else {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    // The mode indexes a two-element counter array, so 2 and above are refused before the
    // increment.
    if (!sdk::ValidDccLocked(pDCC) || mode > 1) {
      status = RM_INVALID_PARAMETER;
    } else {
      ++sdk::DccCountersLocked().microcode[mode];
    }
  }
  sim_trace("DCCInitMicroCodeEx", "\"mode\":%lu,\"status\":\"%s\"", static_cast<unsigned long>(mode),
            RMstatusToString(status));
  return status;
}

RMstatus DCCSetRouteDisplayAspectRatio(struct DCC* pDCC, RMuint32 route, RMuint8 x, RMuint8 y) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    if (!sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else {
      // Setting a route again replaces its earlier pair.
      pDCC->aspects[route] = {x, y};
    }
  }
  sim_trace("DCCSetRouteDisplayAspectRatio", "\"route\":%lu,\"x\":%u,\"y\":%u,\"status\":\"%s\"",
            static_cast<unsigned long>(route), static_cast<unsigned>(x), static_cast<unsigned>(y),
            RMstatusToString(status));
  return status;
}

RMstatus DCCEnableVideoConnector(struct DCC* pDCC, RMuint32 route, DCCVideoConnector connector, RMbool on) {
  RMstatus status;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    // Connectors 0 to 7 pass; the unsigned cast makes a negative value large, so it fails the same
    // test.
    status = sdk::ValidDccLocked(pDCC) && static_cast<RMuint32>(connector) <= 7 ? RM_OK : RM_INVALID_PARAMETER;
  }
  sim_trace("DCCEnableVideoConnector", "\"route\":%lu,\"connector\":%u,\"on\":%u,\"status\":\"%s\"",
            static_cast<unsigned long>(route), static_cast<unsigned>(connector), static_cast<unsigned>(on),
            RMstatusToString(status));
  return status;
}

RMstatus DCCSetSCART(struct DCC* pDCC, RMuint32 route, RMuint32 connector, RMbool on, RMuint32 signalA,
                     RMuint32 valueA, RMuint32 signalB, RMuint32 valueB, RMuint32 mode) {
  RMstatus status;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    status = sdk::ValidDccLocked(pDCC) ? RM_OK : RM_INVALID_PARAMETER;
  }
  sim_trace("DCCSetSCART", "\"route\":%lu,\"connector\":%lu,\"on\":%u,\"args\":[%lu,%lu,%lu,%lu,%lu],\"status\":\"%s\"",
            static_cast<unsigned long>(route), static_cast<unsigned long>(connector), static_cast<unsigned>(on),
            static_cast<unsigned long>(signalA), static_cast<unsigned long>(valueA),
            static_cast<unsigned long>(signalB), static_cast<unsigned long>(valueB), static_cast<unsigned long>(mode),
            RMstatusToString(status));
  return status;
}

RMstatus DCCEnableSPUSurface(struct DCC* pDCC, RMuint32 route, RMuint32 surface, DCCVideoSource* source, RMbool on) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    // The source is looked up only when switching on; switching off accepts a null or closed
    // source.
    if (!sdk::ValidDccLocked(pDCC)) {
      status = RM_INVALID_PARAMETER;
    } else if (on && !sdk::OpenObjectLocked(source, sdk::DccKind::Video)) {
      status = RM_INVALID_PARAMETER;
    } else {
      // Becomes 1 or 0 here; the initial -1 remains until the first successful call.
      pDCC->spuSurface = on ? 1 : 0;
    }
  }
  sim_trace("DCCEnableSPUSurface", "\"route\":%lu,\"surface\":%lu,\"source\":%s,\"on\":%u,\"status\":\"%s\"",
            static_cast<unsigned long>(route), static_cast<unsigned long>(surface), source ? "true" : "null",
            static_cast<unsigned>(on), RMstatusToString(status));
  return status;
}

RMstatus DCCGetScalerModuleID(struct DCC* pDCC, RMuint32 route, RMuint32 surface, RMuint32 kind, RMuint32* module) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> lock(sdk::ChipLock());
    // The kind is checked after this and before the table is indexed: kind 1 gives module 10,
    // while kind 3 gives RM_NOT_FOUND and leaves the output unwritten.
    if (!sdk::ValidDccLocked(pDCC) || !module) {
      status = RM_INVALID_PARAMETER;
    } else if (kind > 2) {
      status = RM_NOT_FOUND;
    } else {
      // kind 0 the OSD scaler, 1 (bitmaps) the graphics scaler, 2 (JPEG)
      // the background scaler
      constexpr RMuint32 kScalerOfKind[3] = {6, 10, 8};
      *module = kScalerOfKind[kind];
    }
  }
  // The output is read back only on RM_OK, which implies that module is not null.
  sim_trace("DCCGetScalerModuleID", "\"route\":%lu,\"surface\":%lu,\"kind\":%lu,\"module\":%lu,\"status\":\"%s\"",
            static_cast<unsigned long>(route), static_cast<unsigned long>(surface), static_cast<unsigned long>(kind),
            static_cast<unsigned long>(status == RM_OK ? *module : 0), RMstatusToString(status));
  return status;
}

RMuint32 sim_dcc_stale_uses(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  return sdk::DccCountersLocked().staleUses;
}

// Adds live DCCs and unclosed objects: one DCC with two open sources and one closed source gives
// 3.
RMuint32 sim_dcc_open_count(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  RMuint32 n = static_cast<RMuint32>(sdk::LiveDccsLocked().size());
  for (sdk::DccObject* o : sdk::DccObjectsLocked()) {
    if (!o->closed) ++n;
  }
  return n;
}

void sim_dcc_reset(void) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  // Replaces the whole record, including the engine volumes, the scaler inputs and the pending
  // closes. Live DCCs and their objects stay registered.
  sdk::DccCountersLocked() = sdk::DccCounters();
}

RMstatus sim_dcc_route_aspect(struct DCC* pDCC, RMuint32 route, RMuint8* x, RMuint8* y) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  if (!sdk::ValidDccLocked(pDCC) || !x || !y) return RM_INVALID_PARAMETER;
  // Uses find, since indexing would insert a 0:0 entry for a route that was never set.
  auto it = pDCC->aspects.find(route);
  if (it == pDCC->aspects.end()) return RM_NOT_FOUND;
  *x = it->second.first;
  *y = it->second.second;
  return RM_OK;
}

RMstatus sim_dcc_engine_volume(RMuint32 board, RMuint32 engineModuleID, RMuint32* volume) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  auto& v = sdk::DccCountersLocked().engineVolume;
  auto it = v.find({board, engineModuleID});
  // A null output pointer is answered with RM_NOT_FOUND as well.
  if (it == v.end() || !volume) return RM_NOT_FOUND;
  *volume = it->second;
  return RM_OK;
}

RMuint32 sim_dcc_microcode_loads(RMuint32 mode) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  return mode <= 1 ? sdk::DccCountersLocked().microcode[mode] : 0;
}

RMint32 sim_dcc_spu_surface(struct DCC* pDCC) {
  std::lock_guard<std::mutex> lock(sdk::ChipLock());
  // The result -1 stands both for an invalid DCC and for one whose surface was never switched.
  return sdk::ValidDccLocked(pDCC) ? pDCC->spuSurface : -1;
}

}  // extern "C"
