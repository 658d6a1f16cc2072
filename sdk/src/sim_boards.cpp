// Boards present in the simulated system: SIM_BOARDS, or set by a test.
#include <atomic>
#include <cstdlib>

#include "sim/sim_core.h"

namespace {

std::atomic<RMint32> g_boardOverride{-1};

RMuint32 FromEnvironment() {
  const char* env = std::getenv("SIM_BOARDS");
  if (!env || !*env) return 1;
  char* end = nullptr;
  unsigned long v = std::strtoul(env, &end, 10);
  if (end == env || *end != '\0' || v > 64) return 1;
  return static_cast<RMuint32>(v);
}

}  // namespace

extern "C" {

RMuint32 sim_board_count(void) {
  RMint32 o = g_boardOverride.load();
  return o >= 0 ? static_cast<RMuint32>(o) : FromEnvironment();
}

void sim_board_count_set(RMint32 count) { g_boardOverride.store(count < 0 ? -1 : count); }

}  // extern "C"
