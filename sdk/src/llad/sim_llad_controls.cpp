// Test controls of the simulated chip bus (sim/sim_llad.h).
#include <cstring>
#include <string>

#include "llad_internal.h"
#include "sim/sim_llad.h"

using llad_sim::Bus;
using llad_sim::I2cSlave;
using llad_sim::TheBus;

namespace {

// Gives tests C functions that set up, disturb and inspect the simulated bus. Entry points take
// the bus mutex through Locked, directly or by way of AddSlave and WithSlave; in Locked, bus
// stands before lock because members are initialised in that order and the lock needs the
// reference. Slaves are found by address, faults are set as fields on them, and results come out
// as counts, bytes or copied text. The edge counter, the checker and the VCD writer share one wire
// recording.
struct Locked {
  Locked() : bus(TheBus()), lock(bus.mutex) {}
  Bus& bus;
  llad_sim::BusLock lock;
};

// Returns the full text length even when the copy is cut, so a caller can notice truncation or ask
// for the length with a null buffer. With size 4, "abcdef" is stored as "abc" plus the terminator
// and 6 is returned.
size_t CopyOut(const std::string& text, char* out, size_t size) {
  if (out && size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return text.size();
}

// The current levels are recorded again at once, because edges and violations are found by
// comparing neighbouring samples and the first later change needs a sample before it.
void ClearWire(Bus& bus) {
  bus.wire.clear();
  bus.contentions.clear();
  bus.wire.push_back({bus.counter.Now(), bus.scl, bus.sda, bus.Stretching()});
}

int AddSlave(std::unique_ptr<I2cSlave> slave) {
  Locked l;
  return l.bus.Add(std::move(slave)) ? 0 : -1;
}

// Runs f under the bus lock, and does nothing when no slave has the address; getters built on it
// then return their initial 0.
template <typename F>
void WithSlave(RMuint8 address, F f) {
  Locked l;
  if (I2cSlave* s = l.bus.Find(address)) f(*s);
}

}  // namespace

extern "C" {

RMuint32 sim_llad_open_count(void) {
  Locked l;
  return static_cast<RMuint32>(l.bus.lladOpen.size());
}
RMuint32 sim_gbus_open_count(void) {
  Locked l;
  return static_cast<RMuint32>(l.bus.gbusOpen.size());
}
RMuint32 sim_llad_bad_handle_count(void) {
  Locked l;
  return l.bus.badHandle;
}
RMuint32 sim_llad_unknown_access_count(void) {
  Locked l;
  return l.bus.unknownAccess;
}

void sim_llad_reset(void) {
  Locked l;
  l.bus.Reset();
  // Clearing comes after the reset, so the new first sample holds the levels the reset left.
  ClearWire(l.bus);
}

void sim_llad_set_i2c_pins(RMuint8 scl, RMuint8 sda) {
  Locked l;
  // An unusable pair is ignored as a whole, so the two lines can never share a pin.
  if (scl < 16 && sda < 16 && scl != sda) {
    l.bus.sclPin = scl;
    l.bus.sdaPin = sda;
  }
}

void sim_llad_counter_set(RMuint32 value) {
  Locked l;
  l.bus.counter.Set(value);
}
void sim_llad_counter_step_set(RMuint32 ticks_per_read) {
  Locked l;
  l.bus.counter.SetStep(ticks_per_read ? ticks_per_read : 1);
}
RMuint32 sim_llad_counter_reads(void) {
  Locked l;
  return l.bus.counter.Reads();
}
RMuint64 sim_llad_virtual_ticks(void) {
  Locked l;
  return l.bus.counter.Now();
}

int sim_llad_add_regfile(RMuint8 address, int subaddress_bits, RMbool pointer_command) {
  return AddSlave(llad_sim::MakeRegisterFile(address, subaddress_bits, pointer_command != 0));
}
int sim_llad_add_pll(RMuint8 address, RMuint32 if_hz) {
  return AddSlave(llad_sim::MakePll(address, if_hz, TheBus().rf));
}
int sim_llad_add_tda9885(RMuint8 address) { return AddSlave(llad_sim::MakeTda9885(address, TheBus().rf)); }

void sim_llad_remove(RMuint8 address) {
  Locked l;
  auto& v = l.bus.slaves;
  for (auto it = v.begin(); it != v.end(); ++it) {
    // Bit 0 of an I2C address byte is the read/write flag, so it is masked off: 0xc3 removes the
    // slave at 0xc2.
    if ((*it)->Address() == (address & 0xfe)) {
      v.erase(it);
      // Settle has to see the bus without the slave, and the return is needed because erase has
      // made the iterator invalid.
      l.bus.Settle();
      return;
    }
  }
}

void sim_llad_reg_set(RMuint8 address, RMuint16 reg, RMuint8 value) {
  WithSlave(address, [&](I2cSlave& s) { s.SetReg(reg, value); });
}
RMuint8 sim_llad_reg_get(RMuint8 address, RMuint16 reg) {
  RMuint8 v = 0;
  WithSlave(address, [&](I2cSlave& s) { v = s.GetReg(reg); });
  return v;
}
void sim_llad_read_script(RMuint8 address, const RMuint8* bytes, size_t count) {
  WithSlave(address, [&](I2cSlave& s) {
    // A null pointer gives an empty script whatever the count; the position goes back to the start
    // with every new script.
    s.script.assign(bytes, bytes + (bytes ? count : 0));
    s.scriptPos = 0;
  });
}
size_t sim_llad_pll_last(RMuint8 address, RMuint8* bytes, size_t size) {
  size_t n = 0;
  WithSlave(address, [&](I2cSlave& s) {
    if (auto* p = llad_sim::AsPll(&s)) {
      // The result is the length of the last accepted write, 4 or 5, even if the buffer held fewer
      // bytes.
      n = p->lastCount;
      for (size_t i = 0; i < n && i < size; ++i) bytes[i] = p->last[i];
    }
  });
  return n;
}
RMuint32 sim_llad_pll_writes(RMuint8 address) {
  RMuint32 n = 0;
  WithSlave(address, [&](I2cSlave& s) {
    if (auto* p = llad_sim::AsPll(&s)) n = p->writes;
  });
  return n;
}

void sim_llad_fault_nack(RMuint8 address, int position) {
  WithSlave(address, [&](I2cSlave& s) { s.nackAt = position; });
}
void sim_llad_fault_stretch(RMuint8 address, int position, RMuint32 releases) {
  WithSlave(address, [&](I2cSlave& s) {
    s.stretchAt = position;
    s.stretchReleases = releases;
  });
}
void sim_llad_fault_stuck_sda(RMuint8 address, RMbool on) {
  Locked l;
  if (I2cSlave* s = l.bus.Find(address)) {
    s->stuckSda = on != 0;
    // Stuck SDA acts on the line itself, so the bus is settled under the same lock that changed
    // the flag.
    l.bus.Settle();
  }
}
void sim_llad_fault_absent(RMuint8 address, RMbool on) {
  WithSlave(address, [&](I2cSlave& s) { s.absent = on != 0; });
}
void sim_llad_fault_stuck_por(RMuint8 address, RMbool on) {
  WithSlave(address, [&](I2cSlave& s) { s.stuckPor = on != 0; });
}

// The text is gathered under the lock and copied out after WithSlave has released it.
size_t sim_llad_log(RMuint8 address, char* out, size_t size) {
  std::string text;
  WithSlave(address, [&](I2cSlave& s) {
    for (const auto& line : s.log) {
      text += line;
      text += '\n';
    }
  });
  return CopyOut(text, out, size);
}
void sim_llad_log_clear(void) {
  Locked l;
  for (auto& s : l.bus.slaves) s->log.clear();
}

void sim_rf_add_channel(RMuint32 frequency_hz, enum sim_rf_kind kind, RMint32 level, RMint32 snr) {
  Locked l;
  l.bus.rf.channels.push_back({frequency_hz, static_cast<int>(kind), level, snr});
}
void sim_rf_clear(void) {
  Locked l;
  l.bus.rf.channels.clear();
}
RMuint32 sim_rf_tuned_hz(void) {
  Locked l;
  return l.bus.rf.tunedHz;
}

void sim_llad_wire_clear(void) {
  Locked l;
  ClearWire(l.bus);
}
RMuint32 sim_llad_wire_edges(int line) {
  Locked l;
  RMuint32 n = 0;
  const auto& w = l.bus.wire;
  for (size_t i = 1; i < w.size(); ++i) {
    if (line == 0 ? w[i].scl != w[i - 1].scl : w[i].sda != w[i - 1].sda) ++n;
  }
  return n;
}
RMuint32 sim_llad_contentions(int line) {
  Locked l;
  RMuint32 n = 0;
  for (const auto& c : l.bus.contentions) n += c.line == line ? 1 : 0;
  return n;
}
int sim_llad_check(char* out, size_t size) {
  Locked l;
  auto v = llad_sim::CheckWire(l.bus.wire, l.bus.contentions);
  std::string text;
  for (const auto& line : v) {
    text += line;
    text += '\n';
  }
  CopyOut(text, out, size);
  // Returns the number of violations, which stays complete even when the text was cut to fit the
  // buffer.
  return static_cast<int>(v.size());
}
int sim_llad_write_vcd(const char* path) {
  Locked l;
  return llad_sim::WriteVcd(l.bus.wire, path) ? 0 : -1;
}

}  // extern "C"
