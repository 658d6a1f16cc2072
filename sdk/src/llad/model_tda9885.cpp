// TDA9885 analogue IF demodulator: three control registers by sub-address;
// a read without sub-address answers the status byte computed from the RF
// world around the frequency the PLL is tuned to.
#include <cmath>

#include "llad_internal.h"

namespace llad_sim {

namespace {

// Answers reads with a status byte worked out afresh from the shared RfWorld, and keeps three
// control registers that do not influence it. The first byte of a write sets the pointer and the
// rest are stored from there on. A carrier can show only after a tuned frequency has been left in
// RfWorld.
constexpr std::uint8_t kPowerOn = 0x01;
constexpr std::uint8_t kCarrier = 0x40;
constexpr std::uint8_t kAfcWindow = 0x80;
constexpr std::uint32_t kCarrierWindowHz = 500000;
constexpr double kAfcUnitHz = 62500.0;

class Tda9885 : public I2cSlave {
 public:
  Tda9885(std::uint8_t address, RfWorld& rf) : I2cSlave(address), rf_(rf) {}

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index == 0) {
      pointer_ = byte;
      return true;
    }
    // The pointer moves on after each stored byte, so a fourth data byte after sub-address 0 is
    // refused.
    if (pointer_ > 2) return false;
    regs_[pointer_++] = byte;
    return true;
  }

  std::uint8_t OnRead(unsigned) override {
    std::uint8_t status = 0;
    if (por_) status |= kPowerOn;
    // One read reports the power-on flag and drops it, unless the stuck fault holds it.
    if (!stuckPor) por_ = false;
    const RfChannel* c = rf_.tunedHz ? rf_.Near(rf_.tunedHz, kCarrierWindowHz) : nullptr;
    if (c && c->kind == 0) {
      double offset = static_cast<double>(rf_.tunedHz) - static_cast<double>(c->hz);
      long afc = std::lround(offset / kAfcUnitHz);
      if (afc < -8) afc = -8;
      if (afc > 7) afc = 7;
      // Packs afc as a four-bit two's complement number into bits 1-4. Tuned 125 kHz below the
      // channel, afc is -2, which gives 0x1c; carrier and window bits make that 0xdc.
      status |= static_cast<std::uint8_t>((static_cast<unsigned>(afc) & 0x0f) << 1);
      status |= kCarrier;
      if (afc >= -2 && afc <= 2) status |= kAfcWindow;
    }
    return status;
  }

  void SetReg(std::uint16_t reg, std::uint8_t value) override {
    if (reg < 3) regs_[reg] = value;
  }
  std::uint8_t GetReg(std::uint16_t reg) override { return reg < 3 ? regs_[reg] : 0; }

 private:
  RfWorld& rf_;
  std::uint8_t regs_[3] = {0, 0, 0};
  std::uint8_t pointer_ = 0;
  bool por_ = true;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeTda9885(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Tda9885>(address, rf);
}

}  // namespace llad_sim
