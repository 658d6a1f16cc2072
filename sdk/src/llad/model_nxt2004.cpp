// NXT2004 8-VSB demodulator as its kit drives it: a register file with the
// tuner gate, GPIO, AGC table, MPEG mode and acquisition registers; lock
// and levels come from the RF world at the frequency the PLL is tuned to.
#include <array>

#include "llad_internal.h"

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
constexpr std::int32_t kLevelsPerCoarse = 20;

class Nxt2004 : public I2cSlave {
 public:
  Nxt2004(std::uint8_t address, RfWorld& rf) : I2cSlave(address), rf_(rf) {
    regs_.fill(0);
    regs_[kRegChipId] = kChipId;
  }

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index == 0) {
      pointer_ = byte;
      return true;
    }
    regs_[pointer_++] = byte;
    return true;
  }

  std::uint8_t OnRead(unsigned) override { return Value(pointer_++); }

  bool GateOpen() const override { return (regs_[kRegGate] & 1) != 0; }
  void SetReg(std::uint16_t reg, std::uint8_t value) override { regs_[reg & 0xff] = value; }
  std::uint8_t GetReg(std::uint16_t reg) override { return Value(static_cast<std::uint8_t>(reg)); }

 private:
  const RfChannel* Channel() const {
    const RfChannel* c = rf_.tunedHz ? rf_.Near(rf_.tunedHz, kLockWindowHz) : nullptr;
    return c && c->kind == 1 ? c : nullptr;
  }

  std::uint8_t Value(std::uint8_t reg) const {
    const RfChannel* c = Channel();
    std::int32_t level = c && c->level > 0 ? c->level : 0;
    switch (reg) {
      case kRegLock:
        return regs_[kRegAcquisition] == kAcquireDigital && c ? 1 : 0;
      case kRegCoarse:
        return static_cast<std::uint8_t>(level / kLevelsPerCoarse);
      case kRegFine:
        return static_cast<std::uint8_t>(level % kLevelsPerCoarse);
      default:
        return regs_[reg];
    }
  }

  RfWorld& rf_;
  std::uint8_t pointer_ = 0;
  std::array<std::uint8_t, 256> regs_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeNxt2004(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Nxt2004>(address, rf);
}

}  // namespace llad_sim
