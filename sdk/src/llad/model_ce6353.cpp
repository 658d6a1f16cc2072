// CE6353 COFDM demodulator: its tuner PLL is programmed through
// 0x67-0x6b (address, divider, control, band or auxiliary byte) when 0x70
// is written; PLL status 0x08 bit 6, lock bits 0x06/0x07 and SNR 0x10
// follow the channel the PLL landed on.
#include "dvbt_models.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kPllTable = 0x67;
constexpr std::uint8_t kPllGo = 0x70;
constexpr std::uint8_t kPllStatus = 0x08;
constexpr std::uint8_t kPllLockBit = 0x40;
constexpr std::uint64_t kSteps[4] = {50000000, 31250000, 166670000, 62500000};  // control bits 2-1, mHz
constexpr std::uint32_t kIfHz = 36167000;
constexpr std::uint32_t kLockWindowHz = 250000;

class Ce6353 : public RegisterChip {
 public:
  Ce6353(std::uint8_t address, RfWorld& rf) : RegisterChip(address), rf_(rf) {}
  TunerPort port;

 protected:
  void Written(std::uint8_t reg, std::uint8_t value) override {
    if (reg != kPllGo || value == 0) return;
    for (int i = 0; i < 5; ++i) port.last[i] = regs[kPllTable + i];
    ++port.writes;
    std::uint64_t n = (static_cast<std::uint64_t>(regs[0x68] & 0x7f) << 8) | regs[0x69];
    std::uint64_t lo = (n * kSteps[(regs[0x6a] >> 1) & 3] + 500) / 1000;
    rf_.tunedHz = lo > kIfHz ? static_cast<std::uint32_t>(lo - kIfHz) : 0;
    regs[kPllStatus] |= kPllLockBit;
    const RfChannel* c = rf_.Near(rf_.tunedHz, kLockWindowHz);
    if (!c || c->kind != 2) {
      regs[0x06] = 0;
      regs[0x07] = 0;
      regs[0x10] = 0;
      return;
    }
    regs[0x06] = 0x2b;  // bits 0, 1, 3, 5
    regs[0x07] = 0x30;  // bits 4, 5
    int snr = c->snr < 0 ? 0 : c->snr;
    regs[0x10] = static_cast<std::uint8_t>(snr * 8 > 255 ? 255 : snr * 8);
  }

 private:
  RfWorld& rf_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeCe6353(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Ce6353>(address, rf);
}

TunerPort* AsCe6353Port(I2cSlave* slave) {
  auto* chip = dynamic_cast<Ce6353*>(slave);
  return chip ? &chip->port : nullptr;
}

}  // namespace llad_sim
