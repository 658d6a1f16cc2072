// AU8524 8-VSB demodulator as its kit drives it: 16-bit sub-addresses,
// writes at register | 0x8000 and reads at register | 0x4000; lock, SNR
// and level come from the RF world at the frequency the PLL is tuned to.
#include <array>

#include "llad_internal.h"

namespace llad_sim {

namespace {

enum : std::uint16_t {
  kRegChipId = 0x0000,
  kRegAcquisition = 0x0020,
  kRegLock = 0x0030,
  kRegSnrHigh = 0x0031,
  kRegSnrLow = 0x0032,
  kRegLevel = 0x0033,
};
constexpr std::uint16_t kWriteFlag = 0x8000;
constexpr std::uint16_t kReadFlag = 0x4000;
constexpr std::uint16_t kRegisterMask = 0x3fff;
constexpr std::uint8_t kChipId = 0x24;
constexpr std::uint32_t kLockWindowHz = 1000000;
constexpr int kVsb = 1;  // SIM_RF_VSB
constexpr std::int32_t kLevelUnit = 10;
constexpr std::int32_t kMaxLevel = 10;

// The two sub-address bytes land in sub_ with their flag bits, and those flags decide whether data
// may be written or read. Lock, SNR and level are worked out at each read, so they follow retuning
// without any refresh.
class Au8524 : public I2cSlave {
 public:
  Au8524(std::uint8_t address, RfWorld& rf) : I2cSlave(address), rf_(rf) {
    regs_.fill(0);
    regs_[kRegChipId] = kChipId;
  }

  // sub_ survives, but OnRead answers only after both address bytes have come since the last
  // OnStart.
  void OnStart() override { subBytes_ = 0; }

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index < 2) {
      // The high byte replaces all of sub_, leaving zeros for the low byte to be ORed into: 0x80,
      // 0x20 gives 0x8020.
      sub_ = index == 0 ? static_cast<std::uint16_t>(byte << 8) : static_cast<std::uint16_t>(sub_ | byte);
      subBytes_ = index + 1;
      return true;
    }
    if (!(sub_ & kWriteFlag)) return false;  // data only at write addresses
    regs_[sub_ & kRegisterMask] = byte;
    // The flag stays in sub_, so a burst from 0x8020 goes on at 0x8021.
    sub_ = static_cast<std::uint16_t>(sub_ + 1);
    return true;
  }

  std::uint8_t OnRead(unsigned) override {
    if (subBytes_ != 2 || !(sub_ & kReadFlag)) return 0xff;
    std::uint8_t v = Value(sub_ & kRegisterMask);
    sub_ = static_cast<std::uint16_t>(sub_ + 1);
    return v;
  }

  // A value set on a lock, SNR or level register is stored, but Value() keeps answering the
  // computed one.
  void SetReg(std::uint16_t reg, std::uint8_t value) override { regs_[reg & kRegisterMask] = value; }
  std::uint8_t GetReg(std::uint16_t reg) override { return Value(reg & kRegisterMask); }

 private:
  std::uint8_t Value(std::uint16_t reg) const {
    // Acquisition must hold exactly 1; otherwise c is null and all four computed registers read 0.
    const RfChannel* c = regs_[kRegAcquisition] == 1 ? rf_.AtTuned(kLockWindowHz, kVsb) : nullptr;
    // Tenths, split over two registers: an snr of 30 gives 300, read as 0x01 and 0x2c.
    std::int32_t snr10 = c && c->snr > 0 ? c->snr * 10 : 0;
    std::int32_t level = c && c->level > 0 ? c->level / kLevelUnit : 0;
    switch (reg) {
      case kRegLock:
        return c ? 1 : 0;
      case kRegSnrHigh:
        return static_cast<std::uint8_t>((snr10 >> 8) & 0xff);
      case kRegSnrLow:
        return static_cast<std::uint8_t>(snr10 & 0xff);
      case kRegLevel:
        return static_cast<std::uint8_t>(level > kMaxLevel ? kMaxLevel : level);
      default:
        return regs_[reg];
    }
  }

  RfWorld& rf_;
  std::uint16_t sub_ = 0;
  unsigned subBytes_ = 0;
  // One entry for each value the mask can leave, so a masked index is always in range.
  std::array<std::uint8_t, kRegisterMask + 1> regs_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeAu8524(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Au8524>(address, rf);
}

}  // namespace llad_sim
