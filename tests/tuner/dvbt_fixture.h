// Shared by the DVB-T driver tests: a TDA10046 with its gated PLL on the
// simulated bus, register write logs as pairs, the PLL's last bytes and
// the nominal clock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "bus_fixture.h"
#include "tunerdrv.h"

namespace tunertest {

using Bytes = std::vector<RMuint8>;
using Pairs = std::vector<std::pair<RMuint8, RMuint8>>;

inline Pairs RegWrites(RMuint8 address) {
  size_t n = sim_llad_reg_writes(address, nullptr, 0);
  std::vector<RMuint8> raw(2 * n + 2);
  sim_llad_reg_writes(address, raw.data(), n);
  Pairs out;
  for (size_t i = 0; i < n; ++i) out.emplace_back(raw[2 * i], raw[2 * i + 1]);
  return out;
}

// The writes to one register, in order.
inline Bytes WritesOf(RMuint8 address, RMuint8 reg) {
  Bytes out;
  for (const auto& p : RegWrites(address)) {
    if (p.first == reg) out.push_back(p.second);
  }
  return out;
}

inline Bytes Tda665xLast(RMuint8 address) {
  RMuint8 b[5] = {};
  size_t n = sim_llad_pll_last(address, b, 5);
  return Bytes(b, b + n);
}

constexpr RMuint8 kTda10046 = 0x10;
constexpr RMuint8 kPll = 0xc2;
constexpr RMuint32 kPllIf = 36166667;

class Tda10046Bus : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_tda665x(kPll, kPllIf), 0);
    ASSERT_EQ(sim_llad_add_tda10046(kTda10046, kPll), 0);
  }
  STunerInstance Instance(RMuint32 standard = 0x1010e) {
    STunerInstance inst{};
    inst.standard = standard;
    inst.bus = &bus_;
    inst.demodAddress = kTda10046;
    inst.tunerAddress = kPll;
    return inst;
  }
};

}  // namespace tunertest
