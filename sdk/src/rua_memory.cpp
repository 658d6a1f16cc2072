// Chip memory seen by the host: locked and mapped ranges of registry
// surfaces and of chip memory blocks.
#include <map>
#include <mutex>

#include "gfx_internal.h"
#include "rua_internal.h"
#include "rua.h"
#include "sim/sim_core.h"
#include "sim/sim_rua.h"

namespace {

struct Ranges {
  std::mutex lock;
  std::map<RMuint32, RMuint32> locked;   // address -> size
  std::map<RMuint8*, RMuint32> mapped;   // host pointer -> size
  std::map<RMuint8*, bool> surfaceMapped;  // host pointers into surfaces
};

Ranges& R() {
  static Ranges r;
  return r;
}

// The surface holding [address, address + size), its pixels from address
// on (*surface set); else the chip memory block holding the range.
RMuint8* HostPointer(RMuint32 address, RMuint32 size, bool* surface) {
  *surface = false;
  {
    gfx::Guard g(gfx::Lock());
    gfx::SurfaceView v;
    if (gfx::FindSurface(address, &v)) {
      *surface = true;
      const std::size_t bytes = std::size_t(v.width) * v.height * 4u;
      return size <= bytes ? reinterpret_cast<RMuint8*>(v.px) : nullptr;
    }
  }
  std::lock_guard<std::mutex> memory(sdk::ChipMemoryLock());
  return sdk::ChipMemoryHostLocked(address, size);
}

}  // namespace

extern "C" {

RMstatus RUALock(struct RUA*, RMuint32 address, RMuint32 size) {
  RMstatus status = RM_OK;
  {
    std::lock_guard<std::mutex> g(R().lock);
    if (address == 0 || R().locked.count(address)) {
      status = RM_ERROR;
    } else {
      R().locked[address] = size;
    }
  }
  sim_trace("RUALock", "\"address\":%lu,\"size\":%lu,\"status\":%d", static_cast<unsigned long>(address),
            static_cast<unsigned long>(size), status);
  return status;
}

RMuint8* RUAMap(struct RUA*, RMuint32 address, RMuint32 size) {
  RMuint8* p = nullptr;
  bool locked = false;
  {
    std::lock_guard<std::mutex> g(R().lock);
    locked = R().locked.count(address) != 0;
  }
  bool surface = false;
  if (locked) p = HostPointer(address, size, &surface);
  if (p) {
    std::lock_guard<std::mutex> g(R().lock);
    R().mapped[p] = size;
    if (surface) R().surfaceMapped[p] = true;
  }
  // Pixels written through the pointer are unseen by the graphics library.
  if (p && surface) gfx::NoteSurfaceMapped(true);
  sim_trace("RUAMap", "\"address\":%lu,\"size\":%lu,\"mapped\":%s", static_cast<unsigned long>(address),
            static_cast<unsigned long>(size), p ? "true" : "false");
  return p;
}

RMstatus RUAUnMap(struct RUA*, RMuint8* mapped, RMuint32) {
  bool surface = false;
  RMstatus status;
  {
    std::lock_guard<std::mutex> g(R().lock);
    status = R().mapped.erase(mapped) ? RM_OK : RM_ERROR;
    surface = R().surfaceMapped.erase(mapped) != 0;
  }
  if (surface) gfx::NoteSurfaceMapped(false);
  return status;
}

RMstatus RUAUnLock(struct RUA*, RMuint32 address, RMuint32) {
  std::lock_guard<std::mutex> g(R().lock);
  return R().locked.erase(address) ? RM_OK : RM_ERROR;
}

RMuint32 sim_rua_locked_ranges(void) {
  std::lock_guard<std::mutex> g(R().lock);
  return static_cast<RMuint32>(R().locked.size());
}

RMuint32 sim_rua_mapped_ranges(void) {
  std::lock_guard<std::mutex> g(R().lock);
  return static_cast<RMuint32>(R().mapped.size());
}

}  // extern "C"
