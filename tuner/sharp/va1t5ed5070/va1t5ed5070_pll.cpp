// VA1T5ED5070 PLL arithmetic: the module's crystal and IF constants, the
// TDA6650 divider and step, and control byte 2 (charge pump and band).
#include <cmath>

#include "va1t5ed5070.h"

namespace {

constexpr double kLinkXtalHz = 20480000.0;
constexpr double kIfkHz = 36166.66;
constexpr double kPllXtalkHz = 4000.0;

struct Range {
  RMuint32 below;  // kHz
  RMuint32 value;
};
const Range kBands[] = {{147000, 1}, {430000, 2}, {0xffffffffu, 4}};
const Range kCurrents[] = {{147000, 83}, {240000, 54}, {310000, 83},  {380000, 122},
                           {430000, 163}, {578000, 163}, {650000, 254}, {0xffffffffu, 400}};

RMuint32 ValueAt(const Range* table, RMuint32 fkHz) {
  while (fkHz >= table->below) ++table;
  return table->value;
}

}  // namespace

double calculate_link_xtal(void) { return _link_xtal = kLinkXtalHz; }
double calculate_if(void) { return _if_frequency = kIfkHz; }
double calculate_pll_xtal(void) { return _pll_xtal = kPllXtalkHz; }

double calculate_pll_step(RMuint8 control1) {
  static const double kRatios[5] = {64, 28, 24, 80, 32};
  const unsigned r = control1 & 7;
  return _pll_xtal / (r < 5 ? kRatios[r] : 1) + 0.0005;
}

RMuint32 calculate_pll_divider(double fkHz, RMuint8 control1) {
  return static_cast<RMuint32>(std::lround((fkHz + _if_frequency) / calculate_pll_step(control1)));
}

RMuint32 calculate_pll_band(RMuint32 fkHz) { return ValueAt(kBands, fkHz); }
RMuint32 calculate_pll_ic(RMuint32 fkHz) { return ValueAt(kCurrents, fkHz); }

// The code of the charge-pump current: a current between two the PLL
// offers takes the higher one; above 400 uA, 400 uA.
RMuint32 calculate_uv_cp(RMuint32 microAmps) {
  static const RMuint32 kCurrentOfCode[] = {0, 54, 83, 122, 163, 254, 400};
  const RMuint32 kCodes = sizeof kCurrentOfCode / sizeof kCurrentOfCode[0];
  for (RMuint32 code = 1; code < kCodes; ++code) {
    if (microAmps <= kCurrentOfCode[code]) return code;
  }
  return kCodes - 1;
}

// Charge pump and band by frequency, bit 3 kept; bit 4 for an 8000 kHz
// input bandwidth.
RMuint8 VA1T5ED5070_optimize_parameter(RMuint32 fkHz, RMuint8 control2) {
  RMuint8 c = static_cast<RMuint8>(calculate_uv_cp(calculate_pll_ic(fkHz)) << 5 | (control2 & 0x18) |
                                   calculate_pll_band(fkHz));
  c = static_cast<RMuint8>(c & ~0x10);
  if (va1t5ed5070::InputBw8000()) c |= 0x10;
  return c;
}
