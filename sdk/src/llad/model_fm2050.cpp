// FM2050 DVB-T demodulator as its kit drives it: 16-bit sub-addresses, a
// firmware intake checked by length and checksum, the host I2C window that
// forwards transfers to the slave behind the chip, and status, SNR and bit
// error rate from the RF world at the frequency the PLL is tuned to.
#include <array>
#include <vector>

#include "fm2050/fm2050_registers.h"
#include "llad_internal.h"

namespace llad_sim {

namespace {

using namespace fm2050regs;
constexpr std::uint16_t kRegChipId = kFmSubFlag | kFmSubChipId;
constexpr std::uint16_t kRegStatus = kFmSubFlag | kFmSubStatus;
constexpr std::uint16_t kRegSnr = kFmSubFlag | kFmSubSnr;
constexpr std::uint16_t kRegBer = kFmSubFlag | kFmSubBer;
constexpr std::uint32_t kChipId = 0x20500001;
constexpr std::size_t kFirmwareSize = 8044;
constexpr std::uint8_t kDemodulating = 2;
constexpr std::uint32_t kLockWindowHz = 1000000;
constexpr std::int32_t kSnrFactor = 6;
constexpr std::int32_t kBerFreeSnr = 20;  // dB from which no bit errors are seen
constexpr std::uint32_t kBerPerDb = 4096;  // 2^-24 units per dB below it
constexpr std::size_t kFifoSize = 16;

// Byte 0 is the lowest, so four-byte registers read low byte first: kChipId gives 0x01, 0x00,
// 0x50, 0x20.
std::uint8_t ByteOf(std::uint32_t v, unsigned i) { return static_cast<std::uint8_t>((v >> (8 * i)) & 0xff); }

// start_ keeps the sub-address a write began at and selects what its data bytes do, while pointer_
// moves on through plain registers. Forwarded transfers are collected in window_ and run at STOP;
// their result is left in the host ACK register and, for reads, in fifo_.
class Fm2050 : public I2cSlave {
 public:
  Fm2050(std::uint8_t address, RfWorld& rf) : I2cSlave(address), rf_(rf) {
    regs_.fill(0);
    for (unsigned i = 0; i < 4; ++i) regs_[kRegChipId + i] = ByteOf(kChipId, i);
  }

  // firmware_ is left alone, so an image may arrive over several transfers. pointer_ is kept too.
  void OnStart() override {
    count_ = 0;
    window_.clear();
  }

  bool OnWrite(unsigned index, std::uint8_t byte) override {
    if (index < 2) {
      pointer_ = index == 0 ? static_cast<std::uint16_t>(byte << 8) : static_cast<std::uint16_t>(pointer_ | byte);
      if (index == 0) start_ = 0;
      if (index == 1) start_ = pointer_;
      return true;
    }
    ++count_;
    // Chosen by start_, not pointer_: a burst that begins at a plain register stores plain bytes
    // even when it runs across a special address.
    switch (start_) {
      case kFmRegFirmwareData:
        firmware_.push_back(byte);
        return true;
      // The data byte's value is ignored. The old image must be dropped here, or new bytes would
      // be appended to it and the length check would fail.
      case kFmRegFirmwareBegin:
        firmware_.clear();
        regs_[kFmRegMicroRunning] = 0;
        return true;
      case kFmRegFirmwareEnd:
        regs_[kFmRegMicroRunning] = FirmwareGood() ? 1 : 0;
        return true;
      case kFmRegHostWrite:
      case kFmRegHostRead:
        window_.push_back(byte);
        return true;
      default:
        regs_[pointer_] = byte;
        pointer_ = static_cast<std::uint16_t>(pointer_ + 1);
        return true;
    }
  }

  void OnStop() override {
    // Only at STOP is the length of the forwarded transfer known. A write holds the target address
    // and its payload; a read needs two bytes, the address and the count.
    if (start_ == kFmRegHostWrite && !window_.empty()) HostWrite();
    if (start_ == kFmRegHostRead && window_.size() >= 2) HostRead();
    start_ = 0;
  }

  std::uint8_t OnRead(unsigned) override {
    // pointer_ stays on the FIFO, so successive reads drain it byte by byte; once it is empty they
    // give 0xff.
    if (pointer_ == kFmRegHostFifo) {
      if (fifoPos_ >= fifo_.size()) return 0xff;
      return fifo_[fifoPos_++];
    }
    std::uint8_t v = Value(pointer_);
    pointer_ = static_cast<std::uint16_t>(pointer_ + 1);
    return v;
  }

  void SetReg(std::uint16_t reg, std::uint8_t value) override { regs_[reg] = value; }
  std::uint8_t GetReg(std::uint16_t reg) override { return Value(reg); }

 private:
  // The last four bytes hold, low byte first, the sum of the 8040 before them. That sum is at most
  // 8040 * 255 = 2050200, so 32 bits cannot overflow.
  bool FirmwareGood() const {
    if (firmware_.size() != kFirmwareSize) return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 < kFirmwareSize; ++i) sum += firmware_[i];
    std::uint32_t stored = 0;
    for (unsigned i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(firmware_[kFirmwareSize - 4 + i]) << (8 * i);
    return sum == stored;
  }

  // A slave on the bus that is not gated by this chip counts as missing, and the forwarded
  // transfer then reports no ACK.
  I2cSlave* Behind(std::uint8_t address) {
    I2cSlave* s = TheBus().Find(address);
    return s && s->gateOwner == Address() ? s : nullptr;
  }

  void HostWrite() {
    I2cSlave* s = Behind(window_[0]);
    bool ok = s && s->ForwardWrite(window_.data() + 1, window_.size() - 1);
    regs_[kFmRegHostAck] = ok ? 1 : 0;
  }

  void HostRead() {
    // A request for 20 bytes is cut to 16. The 0xff fill is what the host reads when no slave is
    // behind the chip.
    fifo_.assign(window_[1] < kFifoSize ? window_[1] : kFifoSize, 0xff);
    fifoPos_ = 0;
    I2cSlave* s = Behind(window_[0]);
    bool ok = s && s->ForwardRead(fifo_.data(), fifo_.size());
    regs_[kFmRegHostAck] = ok ? 1 : 0;
  }

  const RfChannel* Channel() const {
    if (regs_[kFmRegDemodulate] != kDemodulating || !rf_.tunedHz) return nullptr;
    // Near() looks at channels of every kind, so a closer one of another kind means no lock, even
    // with a DVB-T channel inside the window.
    const RfChannel* c = rf_.Near(rf_.tunedHz, kLockWindowHz);
    return c && c->kind == 2 ? c : nullptr;
  }

  std::uint8_t Value(std::uint16_t reg) const {
    const RfChannel* c = Channel();
    if (reg >= kRegStatus && reg < kRegStatus + 4) return ByteOf(c ? 1 : 0, reg - kRegStatus);
    if (reg >= kRegSnr && reg < kRegSnr + 4) {
      std::uint32_t snr = c && c->snr > 0 ? static_cast<std::uint32_t>(c->snr * kSnrFactor) : 0;
      return ByteOf(snr, reg - kRegSnr);
    }
    if (reg >= kRegBer && reg < kRegBer + 4) {
      std::uint32_t ber = 0;
      // An snr of 17 gives 3 * 4096 = 12288. Negative values count as 0, which caps the rate at
      // 81920. Without a channel the rate reads 0, so it means something only together with lock.
      if (c && c->snr < kBerFreeSnr) ber = static_cast<std::uint32_t>(kBerFreeSnr - (c->snr > 0 ? c->snr : 0)) * kBerPerDb;
      return ByteOf(ber, reg - kRegBer);
    }
    return regs_[reg];
  }

  // Held by reference, so the RF world must outlive the model; tuning changes show at the next
  // read.
  RfWorld& rf_;
  std::uint16_t pointer_ = 0;
  std::uint16_t start_ = 0;
  unsigned count_ = 0;
  std::vector<std::uint8_t> window_;
  std::vector<std::uint8_t> firmware_;
  std::vector<std::uint8_t> fifo_;
  std::size_t fifoPos_ = 0;
  // Covers the full 16-bit range, so any pointer_ is a valid index, also after it wraps from
  // 0xffff to 0.
  std::array<std::uint8_t, 65536> regs_;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeFm2050(std::uint8_t address, RfWorld& rf) {
  return std::make_unique<Fm2050>(address, rf);
}

}  // namespace llad_sim
