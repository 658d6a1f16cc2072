// Test controls of the kit demodulators (sim/sim_llad_kits.h).
#include "llad_internal.h"
#include "sim/sim_llad_kits.h"

namespace llad_sim {

// Tells whether the slave at an address holds its I2C gate open, with a missing slave counting as
// closed. The functions below put kit chips on the shared bus and name, through gateOwner, the
// chip whose gate a slave sits behind.
bool GateOpenAt(std::uint8_t owner) {
  I2cSlave* s = TheBus().Find(owner);
  return s && s->GateOpen();
}

}  // namespace llad_sim

namespace {

// Steps in hertz, used with shift 0, so control bits 0-1 choose the entry: control 0x02 gives
// 80000.
constexpr std::uint32_t kFmSteps[4] = {166667, 142857, 80000, 62500};

int AddSlave(std::unique_ptr<llad_sim::I2cSlave> slave) {
  auto& bus = llad_sim::TheBus();
  llad_sim::BusLock lock(bus.mutex);
  return bus.Add(std::move(slave)) ? 0 : -1;
}

}  // namespace

extern "C" {

int sim_llad_add_nxt2004(RMuint8 address) { return AddSlave(llad_sim::MakeNxt2004(address, llad_sim::TheBus().rf)); }
int sim_llad_add_fm2050(RMuint8 address) { return AddSlave(llad_sim::MakeFm2050(address, llad_sim::TheBus().rf)); }
int sim_llad_add_au8524(RMuint8 address) { return AddSlave(llad_sim::MakeAu8524(address, llad_sim::TheBus().rf)); }
int sim_llad_add_pll_fm(RMuint8 address, RMuint32 if_hz) {
  return AddSlave(llad_sim::MakePllStepped(address, if_hz, llad_sim::TheBus().rf, kFmSteps, 0));
}

void sim_llad_behind(RMuint8 address, RMuint8 owner) {
  auto& bus = llad_sim::TheBus();
  llad_sim::BusLock lock(bus.mutex);
  if (llad_sim::I2cSlave* s = bus.Find(address)) s->gateOwner = static_cast<std::uint8_t>(owner & 0xfe);
}

}  // extern "C"
