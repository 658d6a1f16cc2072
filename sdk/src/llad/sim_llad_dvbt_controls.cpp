// Test controls of the DVB-T demodulator models (sim/sim_llad_dvbt.h).
#include <mutex>

#include "dvbt_models.h"
#include "sim/sim_llad_dvbt.h"

using llad_sim::I2cSlave;
using llad_sim::TheBus;

namespace {

// Adds demodulator and tuner models to the simulated bus for tests and reads back what they
// recorded. WithSlave runs a callback under the bus lock on the slave at an address, and
// WithTda10046 narrows that to slaves with TDA10046 state. A missing or differently typed slave is
// skipped silently, so counters then read 0.
template <typename F>
void WithSlave(RMuint8 address, F f) {
  llad_sim::BusLock lock(TheBus().mutex);
  if (I2cSlave* s = TheBus().Find(address)) f(*s);
}

int Add(std::unique_ptr<I2cSlave> slave) {
  llad_sim::BusLock lock(TheBus().mutex);
  return TheBus().Add(std::move(slave)) ? 0 : -1;
}

template <typename F>
void WithTda10046(RMuint8 address, F f) {
  WithSlave(address, [&](I2cSlave& s) {
    if (auto* st = llad_sim::AsTda10046(&s)) f(*st);
  });
}

}  // namespace

extern "C" {

int sim_llad_add_tda10046(RMuint8 address, RMuint8 pll_address) {
  llad_sim::BusLock lock(TheBus().mutex);
  // The check comes before the model is built because the Tda10046 constructor closes the gate of
  // its PLL and the destructor drops the gate entry; a model built only to be turned away would
  // disturb a chip already using that PLL. Add locks again on this thread, so the mutex has to
  // allow recursive locking.
  if (TheBus().Find(address)) return -1;
  return Add(llad_sim::MakeTda10046(address, pll_address, TheBus().rf));
}

// Works before or after the demodulator: a tuner added later starts absent if its gate is closed,
// and one added earlier is hidden by SetGate when the demodulator is built.
int sim_llad_add_tda665x(RMuint8 address, RMuint32 if_hz) {
  return Add(llad_sim::MakeTda665x(address, if_hz, TheBus().rf));
}

int sim_llad_add_mt352(RMuint8 address) { return Add(llad_sim::MakeMt352(address, TheBus().rf)); }
int sim_llad_add_va1t5ed5070(RMuint8 address) { return Add(llad_sim::MakeVa1t5ed5070(address, TheBus().rf)); }
int sim_llad_add_ce6353(RMuint8 address) { return Add(llad_sim::MakeCe6353(address, TheBus().rf)); }
int sim_llad_add_lgdt3303(RMuint8 address) { return Add(llad_sim::MakeLgdt3303(address, TheBus().rf)); }

size_t sim_llad_tuner_port_last(RMuint8 address, RMuint8* bytes, size_t size) {
  size_t n = 0;
  WithSlave(address, [&](I2cSlave& s) {
    llad_sim::TunerPort* p = llad_sim::AsPortChip(&s);
    if (!p) p = llad_sim::AsCe6353Port(&s);
    // Without a tuner go there are no bytes to report, so 0 is returned instead of five
    // meaningless ones.
    if (!p || p->writes == 0) return;
    n = 5;
    for (size_t i = 0; i < n && i < size; ++i) bytes[i] = p->last[i];
  });
  return n;
}

RMuint32 sim_llad_tuner_port_writes(RMuint8 address) {
  RMuint32 n = 0;
  WithSlave(address, [&](I2cSlave& s) {
    llad_sim::TunerPort* p = llad_sim::AsPortChip(&s);
    if (!p) p = llad_sim::AsCe6353Port(&s);
    if (p) n = p->writes;
  });
  return n;
}

size_t sim_llad_reg_writes(RMuint8 address, RMuint8* pairs, size_t max_pairs) {
  size_t n = 0;
  WithSlave(address, [&](I2cSlave& s) {
    if (auto* chip = llad_sim::AsRegisterChip(&s)) {
      n = chip->writes.size();
      // Null pairs turns the call into a query for the count; otherwise the buffer needs two bytes
      // for each of max_pairs.
      for (size_t i = 0; i < n && i < max_pairs && pairs; ++i) {
        pairs[2 * i] = chip->writes[i].first;
        pairs[2 * i + 1] = chip->writes[i].second;
      }
    }
  });
  return n;
}

void sim_llad_reg_writes_clear(RMuint8 address) {
  WithSlave(address, [&](I2cSlave& s) {
    if (auto* chip = llad_sim::AsRegisterChip(&s)) chip->writes.clear();
  });
}

void sim_llad_tda10046_ready_after(RMuint8 address, RMuint32 reads) {
  // Read when a load is accepted, so it must be set before the load. With 2, the second status
  // read reports the DSP running; with 0 it runs at once.
  WithTda10046(address, [&](llad_sim::Tda10046State& st) { st.readyAfter = reads; });
}

void sim_llad_tda10046_set_running(RMuint8 address, RMbool running) {
  WithTda10046(address, [&](llad_sim::Tda10046State& st) {
    st.running = running != 0;
    // A countdown left over from a load would otherwise set running again on a later status read,
    // undoing a stop.
    st.readsLeft = 0;
  });
  WithSlave(address, [&](I2cSlave& s) {
    // Register 0x14 gets the same version value that an accepted load writes.
    if (running) s.SetReg(0x14, 40);
  });
}

RMuint32 sim_llad_tda10046_loads(RMuint8 address) {
  RMuint32 n = 0;
  WithTda10046(address, [&](llad_sim::Tda10046State& st) { n = st.loads; });
  return n;
}

RMuint32 sim_llad_tda10046_rejects(RMuint8 address) {
  RMuint32 n = 0;
  WithTda10046(address, [&](llad_sim::Tda10046State& st) { n = st.rejects; });
  return n;
}

}  // extern "C"
