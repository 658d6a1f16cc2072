/*
 * Translates tune-block words into BSL codes through one table row per word, and hands out the
 * same rows for turning codes back into API values. Both directions rely on the row's base: code =
 * value - base.
 */
#include "tu1216_params.h"

#include "tunerapi.h"

namespace tu1216 {

// Translate indexes this by Word, so the rows must keep the enum's order.
const ParamRow kParamRows[kWords] = {
    {0, 0, 0, 0, 0, 0},
    {ChannelSpacing, 0, 6000000, 8000000, 8000000, 0},
    {FrequencyOffset, 0x10a01, 0x10a01, 0x10a0a, 0, 9},
    {SpectralInversion, 0x10b01, 0x10b02, 0x10b03, 1, 2},
    {Constellation, 0x10c01, 0x10c01, 0x10c0c, 0, 11},
    {GuardInterval, 0x10d01, 0x10d01, 0x10d05, 0, 4},
    {TransmissionMode, 0x10e01, 0x10e01, 0x10e03, 0, 2},
    {Hierarchy, 0x10f01, 0x10f01, 0x10f05, 0, 4},
    {StreamPriority, 0x11001, 0x11001, 0x11003, 1, 2},
    {CodeRateHP, 0x11101, 0x11101, 0x11109, 0, 8},
    {CodeRateLP, 0x11101, 0x11101, 0x11109, 0, 8},
};

bool Translate(const RMuint32* block, Settings* out) {
  for (int w = kSpacing; w < kWords; ++w) {
    const ParamRow& row = kParamRows[w];
    const RMuint32 v = block ? block[w] : 0;
    if (v == 0) {
      out->value[w] = row.defaultCode;
    } else if (w == kSpacing) {
      if (v != 6000000 && v != 7000000 && v != 8000000) return false;
      out->value[w] = v;
    } else {
      if (v < row.first || v > row.last) return false;
      // For example 0x10c03 - 0x10c01 gives code 2.
      out->value[w] = v - row.base;
    }
  }
  return true;
}

const ParamRow* RowOf(RMuint32 property) {
  for (int w = kInversion; w < kWords; ++w) {
    if (kParamRows[w].property == property) return &kParamRows[w];
  }
  return nullptr;
}

RMint32 OffsetHz(RMuint32 code) {
  static const RMint32 kHz[10] = {0, 0, 125000, -125000, 166666, -166666, 333333, -333333, 500000, -500000};
  // Codes 0 and 1 both mean no shift, and codes above 9 also give 0.
  return code < 10 ? kHz[code] : 0;
}

}  // namespace tu1216
