// PLL slave of a tuner module: 4- or 5-byte writes (divider high and low,
// control, band, optional auxiliary byte) taken at the STOP; the status
// byte reports phase lock in bit 6 and a level in bits 0-2.
#include "llad_internal.h"

namespace llad_sim {

namespace {

// Models a tuner PLL that buffers the bytes of one write and acts on them only at the STOP.
// OnStart empties the buffer, OnWrite fills it, and OnStop turns divider and step into an
// oscillator frequency, takes off the intermediate frequency and puts the result into the shared
// RfWorld, where demodulator models find it. OnRead answers from the tuning left by the last
// accepted write.
constexpr std::uint32_t kSteps[4] = {50000, 31250, 166700, 62500};  // control bits 1-2

constexpr std::uint8_t kLockBit = 0x40;
constexpr std::uint32_t kLevelWindowHz = 1000000;

class Pll : public I2cSlave {
 public:
  Pll(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf, const std::uint32_t* steps = kSteps, int shift = 1,
      PllStepFn step = nullptr)
      : I2cSlave(address), ifHz_(ifHz), rf_(rf), shift_(shift), step_(step) {
    for (int i = 0; i < 4; ++i) steps_[i] = steps[i];
  }

  void OnStart() override { count_ = 0; }

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index >= 5) return false;
    bytes_[index] = byte;
    count_ = index + 1;
    return true;
  }

  // Answers 0 until a first write has been accepted. Nothing clears the lock after that, so a
  // tuning with no channel near reads 0x40 and one inside the window 0x42.
  std::uint8_t OnRead(unsigned) override {
    if (!locked_) return 0;
    std::uint8_t status = kLockBit;
    if (rf_.Near(tunedHz_, kLevelWindowHz)) status |= 2;
    return status;
  }

  void OnStop() override {
    // A write of another length leaves the earlier tuning in force.
    if (count_ != 4 && count_ != 5) return;
    for (unsigned i = 0; i < 5; ++i) state.last[i] = i < count_ ? bytes_[i] : 0;
    state.lastCount = count_;
    ++state.writes;
    std::uint32_t divider = (static_cast<std::uint32_t>(bytes_[0] & 0x7f) << 8) | bytes_[1];
    // The step rule gives millihertz, hence the rounded division; the table holds hertz. With
    // kSteps and shift 1, divider 0x0b00 (2816) and control 0x8e pick entry 3, so lo is 2816 *
    // 62500 = 176 MHz, and an ifHz of 36 MHz leaves 140 MHz.
    std::uint64_t lo = step_ ? (static_cast<std::uint64_t>(divider) * step_(bytes_[2]) + 500) / 1000
                             : static_cast<std::uint64_t>(divider) * steps_[(bytes_[2] >> shift_) & 3];
    tunedHz_ = lo > ifHz_ ? static_cast<std::uint32_t>(lo - ifHz_) : 0;
    locked_ = true;
    rf_.tunedHz = tunedHz_;
    count_ = 0;
  }

  PllState state;

 private:
  std::uint32_t ifHz_;
  RfWorld& rf_;
  std::uint8_t bytes_[5] = {0, 0, 0, 0, 0};
  unsigned count_ = 0;
  std::uint32_t tunedHz_ = 0;
  bool locked_ = false;
  std::uint32_t steps_[4];
  int shift_;
  PllStepFn step_;  // when set, the step rule instead of the table
};

}  // namespace

std::unique_ptr<I2cSlave> MakePll(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf) {
  return std::make_unique<Pll>(address, ifHz, rf);
}

std::unique_ptr<I2cSlave> MakePllWithSteps(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf, PllStepFn step) {
  return std::make_unique<Pll>(address, ifHz, rf, kSteps, 1, step);
}

std::unique_ptr<I2cSlave> MakePllStepped(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf,
                                         const std::uint32_t steps[4], int shift) {
  return std::make_unique<Pll>(address, ifHz, rf, steps, shift);
}

PllState* AsPll(I2cSlave* slave) {
  auto* pll = dynamic_cast<Pll*>(slave);
  return pll ? &pll->state : nullptr;
}

}  // namespace llad_sim
