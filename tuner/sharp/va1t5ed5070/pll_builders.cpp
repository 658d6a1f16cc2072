// PLL data builders: divider, control and band or auxiliary bytes by tuner
// kind, reference, charge pump, band, AL and ATC selects.
#include "pll_builders.h"

namespace {

// Turns a frequency and a set of selects into the bytes a PLL takes: address, 15-bit divider,
// control byte and a last byte holding either the band or AL and ATC. The init builder starts from
// defaults for the tuner kind, lets the selects override them and rounds the divider to the
// nearest step. The write builder uses fixed values per kind and truncates the divider. Both take
// bandForm to choose the meaning of the last byte, and neither keeps state.
struct Kind {
  float ifMHz;
  float stepMHz;
  RMuint8 ratioBits;
  RMuint8 al;   // default AL
  RMuint8 atc;  // default ATC
};

Kind KindOf(RMuint32 kind, RMuint32 ifMode) {
  Kind k{36.1667f, 0.16667f, 4, 2, 1};
  if (kind == 0) k.ifMHz = 36.167f;
  if (kind == 1 || kind == 2) k = Kind{45.75f, 0.0625f, 0, static_cast<RMuint8>(kind == 1 ? 5 : 3), 0};
  // Applied after the kind, so it replaces the IF and step of any kind but keeps its ratio bits,
  // AL and ATC.
  if (ifMode == 1) {
    k.ifMHz = 36.125f;
    k.stepMHz = 0.125f;
  }
  return k;
}

bool Narrow(RMuint32 kind) { return kind == 1 || kind == 2; }

}  // namespace

extern "C" {

RMstatus pll_makePllDataForInitI2c(RMuint32 kind, RMuint8 pllAddress, RMuint8* table, float mhz,
                                   RMuint32 referenceSelect, RMuint32 ifMode, RMuint32 bandSelect,
                                   RMuint32 chargePumpSelect, RMuint32 alSelect, RMuint32 atcSelect,
                                   RMuint32 bandForm) {
  Kind k = KindOf(kind, ifMode);
  RMuint8 d = 0x80;
  RMuint8 e = 7;
  switch (chargePumpSelect) {
    case 1: d = 0x80; e = 0; break;
    case 2: d = 0xc0; e = 0; break;
    case 3: d = 0x80; e = 6; break;
    case 5: d = 0xc0; e = 6; break;
    case 6: d = 0xc0; e = 7; break;
    default: break;
  }
  // Without the band form the charge pump select still decides d, but its e is replaced by 3.
  if (!bandForm) e = 3;
  float step = k.stepMHz;
  RMuint8 ratio = k.ratioBits;
  // Runs after the charge pump choice because it edits e: selects 1 and 2 keep only its low bit (7
  // becomes 1), 5 and 6 set its upper two bits (0 becomes 6).
  switch (referenceSelect) {
    case 1: step = 0.05f; ratio = 0; e &= 1; break;
    case 2: step = 0.03125f; ratio = 2; e &= 1; break;
    case 3: step = 0.16667f; ratio = 4; break;
    case 4: step = 0.0625f; ratio = 6; break;
    case 5: step = 0.125f; ratio = 0; e |= 6; break;
    case 6: step = 0.14286f; ratio = 2; e |= 6; break;
    default: break;
  }
  // Single precision as the builder computes it; the remainder in double.
  const float sum = mhz + k.ifMHz;
  const float F = sum / step;
  RMuint32 n = static_cast<RMuint32>(F);
  const double stepkHz = static_cast<double>(step) * 1000.0;
  // Rounds to the nearest step. With the default kind, 474 MHz gives 510.1667 / 0.16667 = 3060.94;
  // the remainder of about 156 kHz exceeds half a step, so n becomes 3061 (0x0b, 0xf5).
  if (static_cast<double>(sum) * 1000.0 - n * stepkHz > stepkHz / 2) ++n;
  RMuint8 last;
  if (bandForm) {
    RMuint8 high = Narrow(kind) ? 4 : 12;
    if (bandSelect == 1) {
      last = high;
    } else if (bandSelect == 2) {
      last = 2;
    } else if (bandSelect == 3) {
      last = 1;
    } else {
      // Without a band select the frequency decides; exactly 158 and 443.25 MHz both fall in the
      // middle band, 2.
      last = mhz > 443.25f ? high : (mhz < 158.0f ? 1 : 2);
    }
  } else {
    // Selects count from 1, so 1 to 8 become AL 0 to 7; other values keep the default of the kind.
    const RMuint8 al = alSelect >= 1 && alSelect <= 8 ? static_cast<RMuint8>(alSelect - 1) : k.al;
    const RMuint8 atc = atcSelect == 1 ? 0 : (atcSelect == 2 ? 1 : k.atc);
    last = static_cast<RMuint8>(atc << 7 | al << 4);
  }
  // Only the odd entries up to 9 are written, so the table needs at least ten bytes and its even
  // entries stay the caller's.
  table[1] = pllAddress;
  table[3] = static_cast<RMuint8>((n >> 8) & 0x7f);
  table[5] = static_cast<RMuint8>(n & 0xff);
  table[7] = static_cast<RMuint8>(d | e << 3 | ratio);
  table[9] = last;
  return RM_OK;
}

RMstatus pll_makePllDataForWritePLL(RMuint32 kind, RMuint8 pllAddress, RMuint8* out, float mhz, RMuint32 bandForm) {
  const bool narrow = Narrow(kind);
  const double ifHz = narrow ? 45750000.0 : 36170000.0;
  const double stepHz = narrow ? 62500.0 : 166670.0;
  // At 474 MHz a kind that is not narrow gives 3060.96, kept as 3060 (0x0b, 0xf4).
  const RMuint32 n = static_cast<RMuint32>((static_cast<double>(mhz) * 1e6 + ifHz) / stepHz);  // truncated
  out[0] = pllAddress;
  out[1] = static_cast<RMuint8>((n >> 8) & 0x7f);
  out[2] = static_cast<RMuint8>(n & 0xff);
  if (bandForm) {
    out[3] = narrow ? 0x86 : 0xc4;
    out[4] = mhz > 443.25f ? (narrow ? 4 : 8) : (mhz < 158.0f ? 1 : 2);
  } else {
    out[3] = narrow ? 0x9e : 0xdc;
    out[4] = kind == 1 ? 0x50 : (kind == 2 ? 0x30 : 0xa0);
  }
  return RM_OK;
}

}  // extern "C"
