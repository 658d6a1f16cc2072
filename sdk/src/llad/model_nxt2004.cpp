// NXT2004 8-VSB demodulator as its kit drives it: a register chip with the
// tuner gate, GPIO, AGC table, MPEG mode and acquisition registers; lock
// and levels come from the RF world at the frequency the PLL is tuned to.
#include "dvbt_models.h"

namespace llad_sim {

namespace {

enum : std::uint8_t {
  kRegChipId = 0x00,
  kRegGate = 0x08,
  kRegAcquisition = 0x70,
  kRegLock = 0x71,
  kRegCoarse = 0x72,
  kRegFine = 0x73,
};
constexpr std::uint8_t kChipId = 0x04;
constexpr std::uint8_t kAcquireDigital = 2;
constexpr std::uint32_t kLockWindowHz = 1000000;
constexpr int kVsb = 1;  // SIM_RF_VSB
constexpr std::int32_t kLevelsPerCoarse = 20;

class Nxt2004 : public RegisterChip {
 public:
  Nxt2004(std::uint8_t address, RfWorld& rf) : RegisterChip(address), rf_(rf) { regs[kRegChipId] = kChipId; }

  bool GateOpen() const override { return (regs[kRegGate] & 1) != 0; }
  std::uint8_t GetReg(std::uint16_t reg) override { return Value(static_cast<std::uint8_t>(reg)); }

 protected:
  std::uint8_t Value(std::uint8_t reg) override {
    const RfChannel* c = rf_.AtTuned(kLockWindowHz, kVsb);
    std::int32_t level = c && c->level > 0 ? c->level : 0;
    switch (reg) {
      case kRegLock:
        return regs[kRegAcquisition] == kAcquireDigital && c ? 1 : 0;
      case kRegCoarse:
        return static_cast<std::uint8_t>(level / kLevelsPerCoarse);
      case kRegFine:
        return static_cast<std::uint8_t>(level % kLevelsPerCoarse);
      default:
        return regs[reg];
    }
  }

 private:
  RfWorld& rf_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeNxt2004(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Nxt2004>(address, rf);
}

}  // namespace llad_sim
