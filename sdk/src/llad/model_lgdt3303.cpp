// LGDT3303 8-VSB/QAM demodulator: reset and mode registers, carrier and
// data lock and the SNR registers, following the channel the bus PLL was
// tuned to.
#include <cmath>

#include "dvbt_models.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kMode = 0x00;
constexpr std::uint8_t kCarrier = 0x1c;  // bit 1 (QAM) or bit 7 (VSB)
constexpr std::uint8_t kData = 0x38;     // bit 1 clear: data lock
constexpr std::uint32_t kLockWindowHz = 30000;

class Lgdt3303 : public RegisterChip {
 public:
  Lgdt3303(std::uint8_t address, RfWorld& rf) : RegisterChip(address), rf_(rf) { regs[kData] = 0x02; }

 protected:
  std::uint8_t Value(std::uint8_t reg) override {
    if (rf_.tunedHz != refreshedHz_) Refresh();
    return regs[reg];
  }

 private:
  void Refresh() {
    refreshedHz_ = rf_.tunedHz;
    const RfChannel* c = rf_.Near(rf_.tunedHz, kLockWindowHz);
    const bool vsb = (regs[kMode] & 3) == 3;
    if (!c || c->kind != (vsb ? 1 : 3)) {  // SIM_RF_VSB or SIM_RF_QAM
      regs[kCarrier] = 0;
      regs[kData] = 0x02;
      return;
    }
    regs[kCarrier] = vsb ? 0x80 : 0x02;
    regs[kData] = 0x00;
    // SNR = 10 log10(25600 / d) in VSB mode, 10 log10(688128 / d) in QAM.
    const double k = vsb ? 25600.0 : 688128.0;
    const std::uint32_t d = static_cast<std::uint32_t>(k / std::pow(10.0, c->snr / 10.0));
    if (vsb) {
      regs[0x6e] = static_cast<std::uint8_t>((d >> 16) & 7);
      regs[0x71] = static_cast<std::uint8_t>(d >> 8);
      regs[0x72] = static_cast<std::uint8_t>(d);
    } else {
      regs[0x1a] = static_cast<std::uint8_t>(d >> 8);
      regs[0x1b] = static_cast<std::uint8_t>(d);
    }
  }

  RfWorld& rf_;
  std::uint32_t refreshedHz_ = 0xffffffffu;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeLgdt3303(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Lgdt3303>(address, rf);
}

}  // namespace llad_sim
