// The TU1216's tune-parameter translation: API values of words 1-10 of a
// tune block to the BSL's settings, and BSL codes back to API values.
#pragma once

#include "rmdef.h"

namespace tu1216 {

enum Word { kSpacing = 1, kOffset, kInversion, kConstellation, kGuard, kMode, kHierarchy, kPriority, kRateHP,
            kRateLP, kWords };

// One row per word: the API base, the accepted range, the default code and
// the highest code the BSL reports back.
struct ParamRow {
  RMuint32 property;
  RMuint32 base;
  RMuint32 first;
  RMuint32 last;
  RMuint32 defaultCode;
  RMuint32 highestRead;
};
extern const ParamRow kParamRows[kWords];

struct Settings {
  RMuint32 value[kWords];  // word 1: Hz; others: BSL codes
};

// False (15) when a word is outside its range; a null block gives the defaults.
bool Translate(const RMuint32* block, Settings* out);
// The row of a readable property (SpectralInversion ... CodeRateLP), or null.
const ParamRow* RowOf(RMuint32 property);
// Offset in Hz of offset codes 1-9.
RMint32 OffsetHz(RMuint32 code);

}  // namespace tu1216
