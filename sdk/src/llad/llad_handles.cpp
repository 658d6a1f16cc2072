// LLAD and GBUS handles of the simulated chip: device "0" opens any number
// of times; access through a handle that is not open is counted, traced
// and answers nothing.
#include <algorithm>
#include <cstring>
#include <memory>

#include "llad.h"
#include "llad_internal.h"
#include "sim/sim_core.h"

struct llad {
  int device;
};
struct gbus {
  llad* device;
};

namespace {

using llad_sim::Bus;
using llad_sim::TheBus;

bool Has(const std::vector<void*>& list, const void* h) {
  return std::find(list.begin(), list.end(), h) != list.end();
}

// Closed handles are kept (freed at exit), never reused, so that a later
// open cannot get the same address and a stale handle stays recognisable.
template <typename T>
bool Remove(std::vector<void*>& list, T* h) {
  static std::vector<std::unique_ptr<T>> retired;
  auto it = std::find(list.begin(), list.end(), static_cast<void*>(h));
  if (it == list.end()) return false;
  list.erase(it);
  retired.emplace_back(h);
  return true;
}

// The bus, found once at load: register accesses come by the million.
Bus& g_bus = TheBus();

// A register access's handle check: the handle that passed last is
// compared first.
bool OpenGbus(Bus& bus, gbus* h) {
  if (h != nullptr && h == bus.lastGbus.load(std::memory_order_relaxed)) return true;
  if (!Has(bus.gbusOpen, h)) return false;
  bus.lastGbus.store(h, std::memory_order_release);
  return true;
}

void BadHandle(Bus& bus, const char* call, const void* h) {
  ++bus.badHandle;
  sim_trace("llad_bad_handle", "\"op\":\"%s\",\"handle\":\"%p\"", call, h);
}

// Every read but the lock-free counter's (kept out of line, so that the
// counter's path stays short).
__attribute__((noinline)) RMuint32 ReadLocked(gbus* handle, RMuint32 address) {
  llad_sim::BusLock lock(g_bus.mutex);
  if (!OpenGbus(g_bus, handle)) {
    BadHandle(g_bus, "gbus_read_uint32", handle);
    return 0;
  }
  return g_bus.Read(address);
}

}  // namespace

extern "C" {

llad* llad_open(const char* device) {
  Bus& bus = TheBus();
  llad_sim::BusLock lock(bus.mutex);
  char name[64];
  sim_json_escape(device ? device : "", name, sizeof name);
  if (!device || std::strcmp(device, "0") != 0 || sim_should_fail("llad_open", device)) {
    sim_trace("llad_open", "\"device\":\"%s\",\"ok\":false", name);
    return nullptr;
  }
  auto* h = new llad{0};
  bus.lladOpen.push_back(h);
  sim_trace("llad_open", "\"device\":\"%s\",\"ok\":true,\"handle\":\"%p\"", name, static_cast<void*>(h));
  return h;
}

RMint32 llad_close(llad* handle) {
  Bus& bus = TheBus();
  llad_sim::BusLock lock(bus.mutex);
  if (!Remove(bus.lladOpen, handle)) {
    BadHandle(bus, "llad_close", handle);
    return -1;
  }
  sim_trace("llad_close", "\"handle\":\"%p\"", static_cast<void*>(handle));
  return 0;
}

gbus* gbus_open(llad* handle) {
  Bus& bus = TheBus();
  llad_sim::BusLock lock(bus.mutex);
  if (!Has(bus.lladOpen, handle)) {
    BadHandle(bus, "gbus_open", handle);
    return nullptr;
  }
  if (sim_should_fail("gbus_open", nullptr)) {
    sim_trace("gbus_open", "\"ok\":false");
    return nullptr;
  }
  auto* g = new gbus{handle};
  bus.gbusOpen.push_back(g);
  sim_trace("gbus_open", "\"ok\":true,\"handle\":\"%p\"", static_cast<void*>(g));
  return g;
}

RMint32 gbus_close(gbus* handle) {
  Bus& bus = TheBus();
  llad_sim::BusLock lock(bus.mutex);
  if (!Remove(bus.gbusOpen, handle)) {
    BadHandle(bus, "gbus_close", handle);
    return -1;
  }
  if (bus.lastGbus.load(std::memory_order_relaxed) == handle) bus.lastGbus.store(nullptr, std::memory_order_release);
  sim_trace("gbus_close", "\"handle\":\"%p\"", static_cast<void*>(handle));
  return 0;
}

RMuint32 gbus_read_uint32(gbus* handle, RMuint32 byte_address) {
  // The counter through the handle that passed last needs no lock where
  // the counter has none.
  if (llad_sim::VirtualCounter::kLockFree && byte_address == llad_sim::kCounterAddress && handle != nullptr &&
      handle == g_bus.lastGbus.load(std::memory_order_acquire)) {
    return g_bus.counter.Read();
  }
  return ReadLocked(handle, byte_address);
}

void gbus_write_uint32(gbus* handle, RMuint32 byte_address, RMuint32 data) {
  Bus& bus = g_bus;
  llad_sim::BusLock lock(bus.mutex);
  if (!OpenGbus(bus, handle)) {
    BadHandle(bus, "gbus_write_uint32", handle);
    return;
  }
  bus.Write(byte_address, data);
}

}  // extern "C"
