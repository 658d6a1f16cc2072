// TDA665x-type tuner PLL: the common PLL model with the reference ratio
// in bits 2-0 of control byte 1 (4 MHz crystal), hidden while its
// demodulator's I2C gate is closed.
#include "dvbt_models.h"

namespace llad_sim {

namespace {
constexpr std::uint64_t kReferenceMilliHz = 4000000000ull;
constexpr std::uint32_t kRatios[5] = {64, 28, 24, 80, 32};
}  // namespace

std::uint64_t Tda665xStepMilliHz(std::uint8_t control1) {
  unsigned r = control1 & 7;
  return r < 5 ? kReferenceMilliHz / kRatios[r] : kReferenceMilliHz;
}

std::unique_ptr<I2cSlave> MakeTda665x(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf) {
  auto pll = MakePllWithSteps(address, ifHz, rf, Tda665xStepMilliHz);
  pll->absent = GateClosed(address);
  return pll;
}

}  // namespace llad_sim
