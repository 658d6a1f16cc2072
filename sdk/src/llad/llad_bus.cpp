// The simulated chip's register file: GPIO block with the wired-AND I2C
// lines, the two small GPIO banks and the virtual 27 MHz counter.
#include <algorithm>

#include "llad_internal.h"
#include "sim/sim_core.h"

namespace llad_sim {

namespace {

constexpr std::uint32_t kDirection = 0x10500;
constexpr std::uint32_t kData = 0x10504;
constexpr std::uint32_t kBankRegs[2][2] = {{0x6c130, 0x6c134}, {0x6c230, 0x6c234}};
constexpr std::size_t kWireLimit = 1u << 22;  // samples kept; enough for any test run
constexpr int kSettleRounds = 16;             // edges one register write may cause

// Applies a write-enable word: bits [enableShift + p] select which of the
// low `pins` bits take the new value.
std::uint32_t Masked(std::uint32_t old, std::uint32_t value, int pins, int enableShift) {
  const std::uint32_t enable = (value >> enableShift) & ((1u << pins) - 1u);
  return (old & ~enable) | (value & enable);
}

}  // namespace

Bus& TheBus() {
  static Bus bus;
  return bus;
}

I2cSlave* Bus::Find(std::uint8_t address) {
  for (auto& s : slaves) {
    if (s->Address() == (address & 0xfe)) return s.get();
  }
  return nullptr;
}

bool Bus::Add(std::unique_ptr<I2cSlave> slave) {
  if (Find(slave->Address())) return false;
  slaves.push_back(std::move(slave));
  return true;
}

void Bus::Reset() {
  slaves.clear();
  rf.Clear();
  direction = 0;
  level = 0;
  for (auto& b : bank) b[0] = b[1] = 0;
  counter.Reset();
  unknownAccess = 0;
  scl = sda = true;
  sclContention = sdaContention = false;
  wire.clear();
  contentions.clear();
}

bool Bus::Stretching() const {
  return std::any_of(slaves.begin(), slaves.end(), [](const auto& s) { return s->Stretching(); });
}

void Bus::Settle() {
  auto masterLow = [this](int pin) {
    return (direction & (1u << pin)) && !(level & (1u << pin));
  };
  auto masterHigh = [this](int pin) {
    return (direction & (1u << pin)) && (level & (1u << pin));
  };
  auto pulls = [&](bool* slaveScl, bool* slaveSda) {
    *slaveScl = *slaveSda = false;
    const bool sdaHigh = masterHigh(sdaPin);
    for (auto& s : slaves) {
      *slaveScl |= s->PullsScl();
      *slaveSda |= s->PullsSda(sdaHigh, scl);
    }
  };
  // One edge per round; the slaves' pulls after it (a slave that starts
  // stretching is the sample's stretch flag) are read at the next round.
  bool slaveScl = false;
  bool slaveSda = false;
  bool changed = false;
  for (int round = 0;; ++round) {
    pulls(&slaveScl, &slaveSda);
    if (changed && wire.size() < kWireLimit) wire.push_back({counter.Now(), scl, sda, slaveScl});
    changed = false;
    if (round == kSettleRounds) break;
    const bool nowScl = !(masterLow(sclPin) || slaveScl);
    const bool nowSda = !(masterLow(sdaPin) || slaveSda);
    if (nowScl != scl) {
      scl = nowScl;
      for (auto& s : slaves) {
        if (scl) {
          s->SclRise(sda);
        } else {
          s->SclFall();
        }
      }
    } else if (nowSda != sda) {
      sda = nowSda;
      for (auto& s : slaves) s->SdaChange(sda, scl);
    } else {
      break;
    }
    changed = true;
  }
  // Contention: an output driven high against a slave holding the line.
  const bool c0 = masterHigh(sclPin) && slaveScl;
  const bool c1 = masterHigh(sdaPin) && slaveSda;
  if (c0 && !sclContention) contentions.push_back({counter.Now(), 0, slaveScl});
  if (c1 && !sdaContention) contentions.push_back({counter.Now(), 1, slaveScl});
  sclContention = c0;
  sdaContention = c1;
}

std::uint32_t Bus::Read(std::uint32_t address) {
  switch (address) {
    case kCounterAddress:
      return counter.Read();
    case kDirection:
      return direction;
    case kData: {
      // An input reads high (pulled up), an output its latch; the I2C
      // pins read the wire.
      std::uint32_t v = (~direction | level) & 0xffffu;
      v = scl ? v | (1u << sclPin) : v & ~(1u << sclPin);
      return sda ? v | (1u << sdaPin) : v & ~(1u << sdaPin);
    }
    default:
      break;
  }
  for (int b = 0; b < 2; ++b) {
    for (int r = 0; r < 2; ++r) {
      if (address == kBankRegs[b][r]) return bank[b][r];
    }
  }
  ++unknownAccess;
  sim_trace("gbus_read_unknown", "\"address\":%u", address);
  return 0;
}

void Bus::Write(std::uint32_t address, std::uint32_t value) {
  if (address == kDirection || address == kData) {
    std::uint32_t oldDirection = direction;
    if (address == kDirection) {
      direction = Masked(direction, value, 16, 16);
    } else {
      level = Masked(level, value, 16, 16);
    }
    if ((oldDirection & (1u << sclPin)) && !(direction & (1u << sclPin))) {
      for (auto& s : slaves) s->MasterReleasedScl();
    }
    Settle();
    return;
  }
  for (int b = 0; b < 2; ++b) {
    for (int r = 0; r < 2; ++r) {
      if (address == kBankRegs[b][r]) {
        bank[b][r] = Masked(bank[b][r], value, 6, 8);
        return;
      }
    }
  }
  ++unknownAccess;
  sim_trace("gbus_write_unknown", "\"address\":%u,\"value\":%u", address, value);
}

const RfChannel* RfWorld::Near(std::uint32_t hz, std::uint32_t window) const {
  const RfChannel* best = nullptr;
  std::uint32_t bestDistance = 0;
  for (const auto& c : channels) {
    std::uint32_t d = c.hz > hz ? c.hz - hz : hz - c.hz;
    if (d <= window && (!best || d < bestDistance)) {
      best = &c;
      bestDistance = d;
    }
  }
  return best;
}

const RfChannel* RfWorld::AtTuned(std::uint32_t window, int kind) const {
  const RfChannel* c = tunedHz ? Near(tunedHz, window) : nullptr;
  return c && c->kind == kind ? c : nullptr;
}

}  // namespace llad_sim
