// MT352 COFDM demodulator with its tuner port: "tuner go" (a write of
// 0x5d) hands 0x58-0x5c to the tuner PLL behind it; lock, interrupts,
// SNR, AGC and TPS registers follow the RF world.
#include "dvbt_models.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kChipIdReg = 0x7f;
constexpr std::uint8_t kChipId = 0x13;
constexpr std::uint8_t kStatus = 0x01;        // bits 1-2 locked
constexpr std::uint8_t kInterrupts = 0x05;    // 0x05-0x08, cleared by reading
constexpr std::uint8_t kSnr = 0x09;
constexpr std::uint8_t kAgc = 0x12;           // 0x12-0x15
constexpr std::uint8_t kTps = 0x1e;           // bit 7 TPS valid
constexpr std::uint8_t kTunerAddress = 0x58;  // 0x58 address, 0x59-0x5a divider, 0x5b-0x5c control
constexpr std::uint8_t kTunerGo = 0x5d;
constexpr std::uint8_t kIntLocked = 0x02;     // 0x05 bit 1
constexpr std::uint8_t kIntNotFound = 0x04;   // 0x05 bit 2
constexpr std::uint32_t kStepHz = 166667;
constexpr std::uint32_t kIfHz = 36166667;  // both modules' tuners
constexpr std::uint32_t kLockWindowHz = 250000;

class Mt352 : public PortChip {
 public:
  Mt352(std::uint8_t address, RfWorld& rf) : PortChip(address, rf) { regs[kChipIdReg] = kChipId; }

 protected:
  std::uint64_t StepMilliHz(std::uint8_t) override { return kStepHz * 1000ull; }

  std::uint8_t Value(std::uint8_t reg) override {
    std::uint8_t v = regs[reg];
    if (reg >= kInterrupts && reg < kInterrupts + 4) regs[reg] = 0;
    return v;
  }

  void Tuned(const RfChannel* c) override {
    if (!c) {
      regs[kStatus] = static_cast<std::uint8_t>(regs[kStatus] & ~0x06);
      regs[kInterrupts] |= kIntNotFound;
      regs[kTps] = static_cast<std::uint8_t>(regs[kTps] & 0x7f);
      regs[kSnr] = 0;
      return;
    }
    int level = c->level < 0 ? 0 : (c->level > 100 ? 100 : c->level);
    int snr = c->snr < 0 ? 0 : (c->snr > 31 ? 31 : c->snr);
    regs[kStatus] |= 0x06;
    regs[kInterrupts] |= kIntLocked;
    regs[kTps] |= 0x80;
    regs[kSnr] = static_cast<std::uint8_t>(snr * 8);
    std::uint32_t total = static_cast<std::uint32_t>(1024 - 10 * level);  // strength (1024 - total) / 10
    regs[kAgc + 2] = static_cast<std::uint8_t>((total >> 8) & 0x0f);
    regs[kAgc + 3] = static_cast<std::uint8_t>(total);
  }
};

}  // namespace

void PortChip::Written(std::uint8_t reg, std::uint8_t value) {
  if (reg != kTunerGo || !Goes(value)) return;
  for (int i = 0; i < 5; ++i) port.last[i] = regs[kTunerAddress + i];
  ++port.writes;
  std::uint64_t n = (static_cast<std::uint64_t>(regs[0x59] & 0x7f) << 8) | regs[0x5a];
  std::uint64_t lo = (n * StepMilliHz(regs[0x5b]) + 500) / 1000;
  rf_.tunedHz = lo > kIfHz ? static_cast<std::uint32_t>(lo - kIfHz) : 0;
  const RfChannel* c = rf_.Near(rf_.tunedHz, kLockWindowHz);
  Tuned(c && c->kind == 2 ? c : nullptr);  // DVB-T only
}

TunerPort* AsPortChip(I2cSlave* slave) {
  auto* chip = dynamic_cast<PortChip*>(slave);
  return chip ? &chip->port : nullptr;
}

std::unique_ptr<I2cSlave> MakeMt352(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Mt352>(address, rf);
}

}  // namespace llad_sim
