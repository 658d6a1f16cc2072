// TDA10046 COFDM demodulator: register file with the DSP program port at
// 0x58, the I2C gate to the tuner PLL in 0x07 bit 1, and the lock and
// quality registers taken from the RF world once the DSP runs.
#include "dvbt_models.h"

namespace llad_sim {

namespace {

constexpr std::uint8_t kChipId = 0x00;
constexpr std::uint8_t kStatus = 0x06;         // bit 5 DSP running, bit 3 front-end lock
constexpr std::uint8_t kGate = 0x07;           // bit 1 gate open; bit 3 boot port enable
constexpr std::uint8_t kConfig = 0x3b;         // bit 0 must be clear to boot
constexpr std::uint8_t kBootAddress = 0x57;    // must be 0
constexpr std::uint8_t kDspPort = 0x58;
constexpr std::uint8_t kDspVersion = 0x14;
constexpr std::uint8_t kSnr = 0x10;
constexpr std::uint8_t kCn = 0x1c;
constexpr std::uint8_t kQuality = 0x23;
constexpr std::uint8_t kBerFlags = 0x4f;       // bit 2 measurement valid
constexpr std::uint8_t kAgc = 0x52;
constexpr std::uint8_t kDspBit = 0x20;
constexpr std::uint8_t kLockBit = 0x08;
constexpr std::uint8_t kVersion = 40;
constexpr std::uint8_t kNoSignalSnr = 50;
constexpr std::uint32_t kLockWindowHz = 250000;

struct Image {
  std::size_t size;
  std::uint32_t hash;
};
// The two stand-in programs of the tuner library (fixed-seed placeholders).
constexpr Image kImages[] = {{24532, 0xc6619c1fu}, {24528, 0xcda9c72bu}};

class Tda10046 : public RegisterChip {
 public:
  Tda10046(std::uint8_t address, std::uint8_t pll, RfWorld& rf) : RegisterChip(address), pll_(pll), rf_(rf) {
    regs[kChipId] = 0x46;
    SetGate(pll_, false);
  }
  ~Tda10046() override { DropGate(pll_); }

  void OnStart() override {
    loading_ = false;
    size_ = 0;
    hash_ = kFnvBasis;
  }

  void OnStop() override {
    if (!loading_) return;
    loading_ = false;
    bool known = false;
    for (const auto& image : kImages) known = known || (image.size == size_ && image.hash == hash_);
    if (known && armed_) {
      ++state.loads;
      state.readsLeft = state.readyAfter;
      regs[kDspVersion] = kVersion;
      if (state.readsLeft == 0) state.running = true;
    } else {
      ++state.rejects;
    }
  }

  Tda10046State state;

 protected:
  bool Sink(std::uint8_t reg, std::uint8_t byte) override {
    if (reg != kDspPort) return false;
    if (!loading_) {
      loading_ = true;
      armed_ = !(regs[kConfig] & 0x01) && (regs[kGate] & 0x08) && regs[kBootAddress] == 0;
      writes.emplace_back(reg, byte);
    }
    ++size_;
    hash_ = Fnv1a(hash_, byte);
    return true;
  }

  void Written(std::uint8_t reg, std::uint8_t value) override {
    if (reg == kGate) SetGate(pll_, (value & 0x02) != 0);
  }

  std::uint8_t Value(std::uint8_t reg) override {
    Refresh();
    if (reg == kStatus) {
      if (!state.running && state.readsLeft > 0 && --state.readsLeft == 0) state.running = true;
      std::uint8_t v = static_cast<std::uint8_t>(regs[kStatus] & ~(kDspBit | kLockBit));
      if (state.running) v |= kDspBit;
      if (Locked()) v |= kLockBit;
      return v;
    }
    return regs[reg];
  }

 private:
  const RfChannel* Channel() const {
    const RfChannel* c = rf_.Near(rf_.tunedHz, kLockWindowHz);
    return c && c->kind == 2 ? c : nullptr;  // SIM_RF_DVBT
  }
  bool Locked() const { return state.running && Channel() != nullptr; }

  // The measurement registers follow a new tuning once; a test may set
  // them afterwards.
  void Refresh() {
    const RfChannel* c = state.running ? Channel() : nullptr;
    const bool locked = c != nullptr;
    if (rf_.tunedHz == refreshedHz_ && locked == refreshedLock_) return;
    refreshedHz_ = rf_.tunedHz;
    refreshedLock_ = locked;
    if (!c) {
      regs[kSnr] = kNoSignalSnr;
      regs[kBerFlags] = static_cast<std::uint8_t>(regs[kBerFlags] & ~0x04);
      return;
    }
    int level = c->level < 0 ? 0 : (c->level > 100 ? 100 : c->level);
    int snr = c->snr < 0 ? 0 : (c->snr > 31 ? 31 : c->snr);
    regs[kSnr] = static_cast<std::uint8_t>(snr * 8);
    regs[kCn] = static_cast<std::uint8_t>(snr * 8);
    regs[kQuality] = static_cast<std::uint8_t>(snr);
    regs[kBerFlags] = static_cast<std::uint8_t>(regs[kBerFlags] | 0x04);
    regs[kAgc] = static_cast<std::uint8_t>(154 + level);  // AGC 255 - 0x52 = 101 - level
  }

  std::uint8_t pll_;
  RfWorld& rf_;
  bool loading_ = false;
  bool armed_ = false;
  std::size_t size_ = 0;
  std::uint32_t hash_ = kFnvBasis;
  std::uint32_t refreshedHz_ = 0xffffffffu;
  bool refreshedLock_ = false;
};

}  // namespace

std::unique_ptr<I2cSlave> MakeTda10046(std::uint8_t address, std::uint8_t pll, RfWorld& rf) {
  return std::make_unique<Tda10046>(address, pll, rf);
}

Tda10046State* AsTda10046(I2cSlave* slave) {
  auto* chip = dynamic_cast<Tda10046*>(slave);
  return chip ? &chip->state : nullptr;
}

}  // namespace llad_sim
