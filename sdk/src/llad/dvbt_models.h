// Demodulator models of the DVB-T modules: a register chip with an ordered
// write log that the TDA10046 builds on, and the TDA665x-type PLL that
// the TDA10046 hides behind its I2C gate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "llad_internal.h"

namespace llad_sim {

// 8-bit sub-address, auto-increment; every stored write is logged in
// order as (register, value).
class RegisterChip : public I2cSlave {
 public:
  explicit RegisterChip(std::uint8_t address) : I2cSlave(address) { regs.fill(0); }

  bool OnWrite(unsigned index, std::uint8_t byte) override;
  std::uint8_t OnRead(unsigned index) override;
  void SetReg(std::uint16_t reg, std::uint8_t value) override { regs[reg & 0xff] = value; }
  std::uint8_t GetReg(std::uint16_t reg) override { return regs[reg & 0xff]; }

  std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
  std::array<std::uint8_t, 256> regs;

 protected:
  // A byte the chip takes at `reg` without storing or advancing (a data
  // port); false lets it through as a register write.
  virtual bool Sink(std::uint8_t /*reg*/, std::uint8_t /*byte*/) { return false; }
  // After a register was stored.
  virtual void Written(std::uint8_t /*reg*/, std::uint8_t /*value*/) {}
  // The value a read answers.
  virtual std::uint8_t Value(std::uint8_t reg) { return regs[reg]; }

  std::uint8_t pointer_ = 0;
};

RegisterChip* AsRegisterChip(I2cSlave* slave);

// TDA665x-type PLL: 4 or 5 bytes (divider high, low, control 1, control 2
// [, auxiliary]); the reference ratio in bits 2-0 of control 1 (4 MHz / 64,
// 28, 24, 80, 32). Status byte: bit 6 phase lock once programmed, bits
// 0-2 the level (2 near a channel of the RF world).
std::unique_ptr<I2cSlave> MakeTda665x(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf);
// The divider step of control byte 1, in millihertz.
std::uint64_t Tda665xStepMilliHz(std::uint8_t control1);

// I2C gate of a demodulator in front of a PLL: the PLL at `pll` answers
// only while open. The gate state outlives neither model.
void SetGate(std::uint8_t pll, bool open);
void DropGate(std::uint8_t pll);
bool GateClosed(std::uint8_t pll);

// TDA10046 COFDM demodulator (see sim/sim_llad_dvbt.h).
struct Tda10046State {
  std::uint32_t readyAfter = 3;  // reads of 0x06 after a load until the DSP bit
  std::uint32_t readsLeft = 0;
  bool running = false;
  std::uint32_t loads = 0;
  std::uint32_t rejects = 0;
};
std::unique_ptr<I2cSlave> MakeTda10046(std::uint8_t address, std::uint8_t pll, RfWorld& rf);
Tda10046State* AsTda10046(I2cSlave* slave);

// The bytes a demodulator's tuner port last handed to its PLL (address,
// divider high and low, control 1 and 2) and how often.
struct TunerPort {
  std::uint8_t last[5] = {0, 0, 0, 0, 0};
  std::uint32_t writes = 0;
};

// A demodulator that programs its tuner PLL through registers 0x58-0x5c
// when 0x5d is written ("tuner go"); the chip then follows the channel
// the PLL landed on (null: none).
class PortChip : public RegisterChip {
 public:
  PortChip(std::uint8_t address, RfWorld& rf) : RegisterChip(address), rf_(rf) {}
  TunerPort port;

 protected:
  void Written(std::uint8_t reg, std::uint8_t value) override;
  // The divider step for the control byte 1 in 0x5b, in millihertz.
  virtual std::uint64_t StepMilliHz(std::uint8_t control1) = 0;
  virtual bool Goes(std::uint8_t value) { return value != 0; }
  virtual void Tuned(const RfChannel* channel) = 0;
  RfWorld& rf_;
};
TunerPort* AsPortChip(I2cSlave* slave);

// MT352 and VA1T5ED5070 (see sim/sim_llad_dvbt.h).
std::unique_ptr<I2cSlave> MakeMt352(std::uint8_t address, RfWorld& rf);
std::unique_ptr<I2cSlave> MakeVa1t5ed5070(std::uint8_t address, RfWorld& rf);
std::unique_ptr<I2cSlave> MakeCe6353(std::uint8_t address, RfWorld& rf);
TunerPort* AsCe6353Port(I2cSlave* slave);
std::unique_ptr<I2cSlave> MakeLgdt3303(std::uint8_t address, RfWorld& rf);

// FNV-1a over a byte sequence: how the DSP sinks recognise an image.
inline std::uint32_t Fnv1a(std::uint32_t hash, std::uint8_t byte) { return (hash ^ byte) * 16777619u; }
constexpr std::uint32_t kFnvBasis = 2166136261u;

}  // namespace llad_sim
