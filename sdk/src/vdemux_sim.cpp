// Test controls and counters of the simulated demultiplexer.
#include "sim/sim_vdemux.h"
#include "vdemux_internal.h"

namespace kv_vdemux {

namespace {
// Holds the test settings and counters, one set for the whole process, so all demultiplexers share
// them. Sim hands out a reference through which the C setters write.
SimState g_sim = {-1, 0, RM_OK};
SimVdemuxCounters g_counters = {};
}  // namespace

SimState& Sim() { return g_sim; }
void CountCreated() { g_counters.created++; }
void CountDeleted() { g_counters.deleted++; }
void CountPacket() { g_counters.packets++; }
void CountSyncLoss(RMuint32 n) { g_counters.syncLosses += n; }
void CountPesStarted() { g_counters.pesStarted++; }
void CountPesDropped() { g_counters.pesDropped++; }
void CountPiece(RMuint32 bytes) {
  g_counters.pieces++;
  g_counters.bytes += bytes;
}

}  // namespace kv_vdemux

using kv_vdemux::Sim;

extern "C" {

void sim_vdemux_pin_pid(RMint32 pid) { Sim().pinnedPid = pid; }
// Emit reads this on entry, so a new size applies from its next call; 0 turns cutting off.
void sim_vdemux_set_piece_size(RMuint32 bytes) { Sim().pieceSize = bytes; }
void sim_vdemux_fail_create(RMstatus status) { Sim().failCreate = status; }
void sim_vdemux_counters(SimVdemuxCounters* out) {
  if (out) *out = kv_vdemux::g_counters;
}
// Restores the settings as well as the counters, including the unpinned PID of -1.
void sim_vdemux_reset(void) {
  Sim() = kv_vdemux::SimState{-1, 0, RM_OK};
  kv_vdemux::g_counters = SimVdemuxCounters{};
}

}  // extern "C"
