// VA1T5ED5070 NIM's OFDM demodulator: "tuner go" (0x5d = 0x04) hands
// 0x58-0x5c to a TDA6650-type PLL; sync bits, AGC, SNR and the received
// TPS follow the channel the PLL landed on.
#include "dvbt_models.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kGoValue = 0x04;

class Va1t5ed5070 : public PortChip {
 public:
  Va1t5ed5070(std::uint8_t address, RfWorld& rf) : PortChip(address, rf) {}

 protected:
  std::uint64_t StepMilliHz(std::uint8_t control1) override { return Tda665xStepMilliHz(control1); }
  bool Goes(std::uint8_t value) override { return value == kGoValue; }

  void Tuned(const RfChannel* c) override {
    const std::uint8_t sync00 = 0xb0, sync02 = 0x04, sync03 = 0x40;
    if (!c) {
      regs[0x00] = static_cast<std::uint8_t>(regs[0x00] & ~sync00);
      regs[0x02] = static_cast<std::uint8_t>(regs[0x02] & ~sync02);
      regs[0x03] = static_cast<std::uint8_t>(regs[0x03] & ~sync03);
      regs[0x09] = 0;
      regs[0x14] = 0x0f;
      regs[0x15] = 0xff;
      return;
    }
    regs[0x00] |= sync00;
    regs[0x02] |= sync02;
    regs[0x03] |= sync03;
    int snr = c->snr < 0 ? 0 : (c->snr > 31 ? 31 : c->snr);
    regs[0x09] = static_cast<std::uint8_t>(snr * 8);
    // Level = 160 - a, a = AGC / 4095 * 255 * 100 / 256 (100 while a < 60).
    int level = c->level < 61 ? 61 : (c->level > 100 ? 100 : c->level);
    int a = level >= 100 ? 0 : 160 - level;
    int agc = (a * 256 / 100 + 1) * 4095 / 255;
    agc = agc > 4095 ? 4095 : agc;
    regs[0x14] = static_cast<std::uint8_t>((agc >> 8) & 0x0f);
    regs[0x15] = static_cast<std::uint8_t>(agc);
    regs[0x1e] = regs[0x51];  // received TPS as programmed
    regs[0x1f] = regs[0x52];
  }
};

}  // namespace

std::unique_ptr<I2cSlave> MakeVa1t5ed5070(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Va1t5ed5070>(address, rf);
}

}  // namespace llad_sim
