// The virtual clock of the simulated chip: it moves only when stepped.
// (A lock, not a 64-bit atomic: the device has none.)
#include <mutex>

#include "dcc_internal.h"
#include "sim/sim_dcc.h"

namespace sdk {

namespace {

std::mutex& ClockLock() {
  static std::mutex lock;
  return lock;
}
RMuint64 g_virtualNow = 0;

}  // namespace

RMuint64 VirtualNowMicros() {
  std::lock_guard<std::mutex> lock(ClockLock());
  return g_virtualNow;
}

}  // namespace sdk

extern "C" {

void sim_clock_advance(RMuint64 microseconds) {
  std::lock_guard<std::mutex> lock(sdk::ClockLock());
  sdk::g_virtualNow += microseconds;
}

RMuint64 sim_clock_now(void) { return sdk::VirtualNowMicros(); }

}  // extern "C"
