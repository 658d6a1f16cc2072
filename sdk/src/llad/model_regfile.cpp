// Register-file slave: a pointer set by the first one or two bytes of a
// write, then data at the pointer with auto-increment; reads continue at
// the pointer. Optionally the pointer command 0xFB <sub-address>.
#include <array>

#include "llad_internal.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kPointerCommand = 0xfb;

class RegisterFile : public I2cSlave {
 public:
  RegisterFile(std::uint8_t address, int subaddressBits, bool pointerCommand)
      : I2cSlave(address), wide_(subaddressBits == 16), pointerCommand_(pointerCommand) {
    regs_.fill(0);
  }

  void OnStart() override { command_ = false; }

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index == 0 && pointerCommand_ && byte == kPointerCommand) {
      command_ = true;
      return true;
    }
    unsigned pointerBytes = wide_ ? 2 : 1;
    unsigned at = command_ ? index - 1 : index;
    if (at < pointerBytes) {
      if (!wide_) {
        pointer_ = byte;
      } else if (at == 0) {
        pointer_ = static_cast<std::uint16_t>(byte << 8);
      } else {
        pointer_ = static_cast<std::uint16_t>(pointer_ | byte);
      }
      return true;
    }
    if (command_) return true;  // the command carries no data
    regs_[pointer_] = byte;
    pointer_ = Next(pointer_);
    return true;
  }

  std::uint8_t OnRead(unsigned) override {
    std::uint8_t v = regs_[pointer_];
    pointer_ = Next(pointer_);
    return v;
  }

  void SetReg(std::uint16_t reg, std::uint8_t value) override { regs_[Wrap(reg)] = value; }
  std::uint8_t GetReg(std::uint16_t reg) override { return regs_[Wrap(reg)]; }

 private:
  std::uint16_t Wrap(std::uint16_t r) const { return wide_ ? r : static_cast<std::uint16_t>(r & 0xff); }
  std::uint16_t Next(std::uint16_t r) const { return Wrap(static_cast<std::uint16_t>(r + 1)); }

  bool wide_;
  bool pointerCommand_;
  bool command_ = false;
  std::uint16_t pointer_ = 0;
  std::array<std::uint8_t, 65536> regs_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeRegisterFile(std::uint8_t address, int subaddressBits, bool pointerCommand) {
  return std::make_unique<RegisterFile>(address, subaddressBits, pointerCommand);
}

}  // namespace llad_sim
