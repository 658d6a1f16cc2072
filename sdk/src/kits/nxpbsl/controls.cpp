// Test controls of the BSL stand-ins (sim/sim_nxpbsl.h).
#include <atomic>

#include "nxpbsl_internal.h"
#include "sim/sim_nxpbsl.h"

namespace {
constexpr RMuint32 kDefaultSearchSteps = 2;
std::atomic<RMuint32> g_searchSteps{kDefaultSearchSteps};
}  // namespace

namespace nxpbsl {
std::uint32_t SearchSteps() { return g_searchSteps.load(); }
}  // namespace nxpbsl

extern "C" {

// Picked up at the next tuning or scan start, not by a running search.
void sim_nxpbsl_search_steps(RMuint32 steps) { g_searchSteps = steps; }
RMuint32 sim_nxpbsl_open_units_10046(void) { return nxpbsl::OpenUnits10046(); }
RMuint32 sim_nxpbsl_open_units_6651(void) { return nxpbsl::OpenUnits6651(); }

void sim_nxpbsl_reset(void) {
  nxpbsl::Reset10046();
  nxpbsl::Reset6651();
  g_searchSteps = kDefaultSearchSteps;
}

}  // extern "C"
