// VA1T5ED5070 register layer: the working and saved images, the
// demodulator's registers, TPS codec and readings.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "va1t5ed5070.h"

// Keeps a working copy of the demodulator's registers and turns its bytes into readings and TPS
// codes. Readings normally fetch their registers through the hook into this image and decode them
// there, while the setters change the image without touching the chip. A second, saved image holds
// the values a tune starts from, and LoadSaved copies it over the working one. The hooks must be
// installed first: without them fetches yield zeros and writes do nothing.
RMuint8 tuner_VA1T5ED5070_Register[kImageSize];
double _link_xtal = 20480000.0;
double _if_frequency = 36166.66;
double _pll_xtal = 4000.0;
RMuint32 PLL_MANUAL_FLAG = 0;
NimRegisterFn pfRegisterRead = nullptr;
NimRegisterFn pfRegisterWrite = nullptr;
// Starting values only: nim_freq_tune stores its bandwidth code here and replaces the mode, rates,
// guard, constellation and spectral codes with those read back. The selectLp and acquisition codes
// stay.
NimTps g_nimTps = {2, 1, 3, 1, 3, 8, 1, 2, 1};
// The divider bytes 0x0b and 0xf5 make 3061, from which nim_open_adapter works back to a
// frequency. Later tunes overwrite them, and ResetImages does not restore them.
RMuint8 g_pllBlock[5] = {0xc2, 0x0b, 0xf5, 0xca, 0xd4};

namespace {

RMuint8 g_saved[kImageSize];
RMuint8* const R = tuner_VA1T5ED5070_Register;

struct Default {
  RMuint8 reg;
  RMuint8 value;
};
// Registers not listed here start at 0, because ResetImages clears the saved image first.
const Default kDefaults[] = {{0x53, 0xf0}, {0x54, 0x72}, {0x55, 0x49}, {0x5e, 0x00}, {0x65, 0xff}, {0x66, 0x10},
                             {0x71, 0x90}, {0x72, 0xb3}, {0x73, 0x61}, {0x74, 0x60}, {0x76, 0x24}, {0x77, 0x14},
                             {0x78, 0x10}, {0x79, 0x20}, {0x7a, 0x00}, {0x7b, 0x03}, {0x7d, 0x4d}, {0x7e, 0x00},
                             {0x8a, 0x2c}, {0x93, 0x18}, {0xb5, 0x7a}};

// Reads `count` registers from `reg` into the image (0 where a read fails).
void Fetch(RMuint8 reg, RMuint32 count) {
  // Clearing the whole range on failure keeps old values from passing as new ones. The range must
  // end within the 256-byte image, as nothing here checks it.
  if (!pfRegisterRead || !pfRegisterRead(kLinkAddress, reg, &R[reg], count)) std::memset(&R[reg], 0, count);
}

RMuint8 Field(RMuint8 v, unsigned shift, RMuint8 mask) { return static_cast<RMuint8>((v >> shift) & mask); }

// HP code rate: bits 1-0 of the first byte as bits 2-1, bit 7 of the second as bit 0.
RMuint32 HpRate(RMuint8 a, RMuint8 b) {
  // With a = 1 and b = 0x00, v is 2 and the code is 3, which RateText prints as 3/4. Raw values 5
  // to 7 give 0, no known rate.
  RMuint32 v = static_cast<RMuint32>((a & 3) << 1 | (b >> 7));
  return v <= 4 ? v + 1 : 0;
}
RMuint32 LpRate(RMuint8 b) {
  RMuint32 v = Field(b, 4, 7);
  return v <= 4 ? v + 1 : 0;
}
RMuint32 Const(RMuint8 a) {
  static const RMuint32 k[4] = {1, 2, 3, 0};
  return k[Field(a, 5, 3)];
}
// All four raw values are valid, so the code is 1 to 4 and never 0.
RMuint32 Guard(RMuint8 b) { return Field(b, 2, 3) + 1u; }
RMuint32 Mode(RMuint8 b) {
  RMuint32 v = b & 3;
  return v == 0 ? 1 : (v == 1 ? 2 : 0);
}

RMuint32 Read24(RMuint8 reg) {
  // The first register is the most significant byte: 0x01, 0x02, 0x03 give 0x010203.
  return static_cast<RMuint32>(R[reg]) << 16 | static_cast<RMuint32>(R[reg + 1]) << 8 | R[reg + 2];
}

// The bits are not masked, so they must lie within the mask or they would set neighbouring fields.
void SetField(RMuint8 reg, RMuint8 mask, RMuint8 bits) { R[reg] = static_cast<RMuint8>((R[reg] & ~mask) | bits); }

}  // namespace

namespace va1t5ed5070 {
// Discards whatever was fetched or set in the working image since the last load.
void LoadSaved() { std::memcpy(R, g_saved, kImageSize); }
void SetSavedReg(RMuint8 reg, RMuint8 value) { g_saved[reg] = value; }
void ResetImages() {
  std::memset(g_saved, 0, sizeof g_saved);
  for (const auto& d : kDefaults) g_saved[d.reg] = d.value;
  LoadSaved();
}
bool InputBw8000() { return calculate_input_bw(static_cast<RMuint32>(R[0x54] << 8 | R[0x55])) == 8000; }
}  // namespace va1t5ed5070

void LINK_setdata(RMuint8 reg, RMuint8 value) {
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, reg, &value, 1);
}

void LINK_setdata_2byte(RMuint8 reg, RMuint8 high, RMuint8 low) {
  RMuint8 b[2] = {high, low};
  if (pfRegisterWrite) pfRegisterWrite(kLinkAddress, reg, b, 2);
}

RMuint8 LINK_getdata(RMuint8 reg) {
  RMuint8 v = 0;
  // A failed read gives the same 0 as a register that holds 0; callers cannot tell them apart.
  if (!pfRegisterRead || !pfRegisterRead(kLinkAddress, reg, &v, 1)) return 0;
  return v;
}

RMuint32 calculate_sync_status(void) {
  Fetch(0x00, 4);
  // Gathers five flags into bits 0 to 4: 0x03 bit 6, 0x00 bits 4, 5 and 7, then 0x02 bit 2.
  return static_cast<RMuint32>(Field(R[0x03], 6, 1) | Field(R[0x00], 4, 1) << 1 | Field(R[0x00], 5, 1) << 2 |
                               Field(R[0x00], 7, 1) << 3 | Field(R[0x02], 2, 1) << 4);
}

// Needs four of the five flags; mask 0x1d leaves out bit 1, the flag from 0x00 bit 4.
bool VA1T5ED5070_locked(void) { return (calculate_sync_status() & 0x1d) == 0x1d; }

RMuint32 calculate_agc(void) {
  Fetch(0x14, 2);
  // A 12-bit value, 0 to 4095, which is why the callers scale it by 4095.
  return static_cast<RMuint32>((R[0x14] & 0x0f) << 8 | R[0x15]);
}

RMuint32 calculate_snr(void) {
  Fetch(0x09, 1);
  return R[0x09];
}

RMuint32 calculate_snr_select(void) {
  Fetch(0x79, 2);
  // The marker cannot clash with a real selection, which has 13 bits and ends at 0x1fff.
  if (R[0x79] & 0x20) return 0xffff;
  return static_cast<RMuint32>((R[0x79] & 0x1f) << 8 | R[0x7a]);
}

double calculate_BER(void) {
  Fetch(0x0a, 3);
  // The largest count, 0xffffff, gives 0.25, so the rate stays between 0 and 0.25.
  return Read24(0x0a) / 67108860.0;
}

void VA1T5ED5070_update_vber(void) {
  Fetch(0x0d, 3);
  Fetch(0x7c, 2);
}

// A period of 0 gives no rate ("VBER: -"), not a division by zero.
double calculate_VBER(bool* valid) {
  VA1T5ED5070_update_vber();
  const RMuint32 period = static_cast<RMuint32>(R[0x7c] << 8 | R[0x7d]);
  *valid = period != 0;
  // For example, a count of 1671168 over a period of 100 gives 0.01, since 1024 x 1632 is 1671168.
  return period ? Read24(0x0d) / static_cast<double>(period) / 1024.0 / 1632.0 : 0.0;
}

RMuint32 calculate_rs_ubc(void) {
  Fetch(0x10, 2);
  return static_cast<RMuint32>(R[0x10] << 8 | R[0x11]);
}

// kHz: the signed 24-bit offset at 0x17-0x19 while 0x00 bit 4 is set.
double calculate_df(void) {
  Fetch(0x00, 1);
  if (!(R[0x00] & 0x10)) return 0.0;
  Fetch(0x17, 3);
  Fetch(0x52, 1);
  std::int32_t raw = static_cast<std::int32_t>(Read24(0x17));
  // Extends the 24-bit sign: 0xffffff becomes -1.
  if (raw & 0x800000) raw -= 0x1000000;
  // A raw offset of 16384 gives 9142.857 / 2048 = 4.464 kHz, or 1.116 kHz once mode code 2 divides
  // it by four.
  double df = raw * std::ldexp(1.0, -14) * 9142.857142857143 * std::ldexp(1.0, -11);
  if (Mode(R[0x52]) == 2) df /= 4;
  // x bandwidth / 8 MHz
  return df * calculate_input_bw(static_cast<RMuint32>(R[0x54] << 8 | R[0x55])) / 8000.0;
}

RMuint32 VA1T5ED5070_TpsGivenConst(void) { Fetch(0x51, 1); return Const(R[0x51]); }
// Fetches both registers because the code rate is split across 0x51 and 0x52.
RMuint32 VA1T5ED5070_TpsGivenHpCodeRate(void) { Fetch(0x51, 2); return HpRate(R[0x51], R[0x52]); }
RMuint32 VA1T5ED5070_TpsGivenLpCodeRate(void) { Fetch(0x52, 1); return LpRate(R[0x52]); }
RMuint32 VA1T5ED5070_TpsGivenGuardRatio(void) { Fetch(0x52, 1); return Guard(R[0x52]); }
RMuint32 VA1T5ED5070_TpsGivenMode(void) { Fetch(0x52, 1); return Mode(R[0x52]); }
RMuint32 VA1T5ED5070_TpsReceivedConst(void) { Fetch(0x1e, 1); return Const(R[0x1e]); }
RMuint32 VA1T5ED5070_TpsReceivedHpCodeRate(void) { Fetch(0x1e, 2); return HpRate(R[0x1e], R[0x1f]); }
RMuint32 VA1T5ED5070_TpsReceivedLpCodeRate(void) { Fetch(0x1f, 1); return LpRate(R[0x1f]); }
RMuint32 VA1T5ED5070_TpsReceivedGuardRatio(void) { Fetch(0x1f, 1); return Guard(R[0x1f]); }
RMuint32 VA1T5ED5070_TpsReceivedMode(void) { Fetch(0x1f, 1); return Mode(R[0x1f]); }
RMuint32 VA1T5ED5070_TpsGivenSelectLP(void) { Fetch(0x1f, 1); return (R[0x1f] & 0x80) ? 2 : 1; }

RMuint32 VA1T5ED5070_TpsSpectral(void) {
  Fetch(0x53, 1);
  // Bit 2 counts only while bit 3 is set; codes 1, 2 and 3 match those VA1T5ED5070_set_Spectral
  // takes.
  if (!(R[0x53] & 0x08)) return 1;
  return (R[0x53] & 0x04) ? 3 : 2;
}

// Answers from the image alone, so 0x53 must have been fetched or set before.
RMuint32 VA1T5ED5070_AcquisitionControl(void) { return (R[0x53] & 0x40) ? 1 : 2; }

RMuint32 calculate_input_bw(RMuint32 word) {
  // One unit of the word is 0.2734375 kHz. The default 0x7249 (29257) gives 7999.96, and the
  // rounding makes it exactly 8000, which the comparisons in InputBw8000 and VA1T5ED5070_InputBw
  // rely on.
  return static_cast<RMuint32>(std::lround(word * 20480.0 * 56 / 64 / 65536));
}

RMuint32 VA1T5ED5070_InputBw(void) {
  Fetch(0x54, 2);
  switch (calculate_input_bw(static_cast<RMuint32>(R[0x54] << 8 | R[0x55]))) {
    case 8000: return 1;
    case 7000: return 2;
    case 6000: return 3;
    default: return 0;
  }
}

void VA1T5ED5070_update(void) {
  struct Range {
    RMuint8 from;
    RMuint32 count;
  };
  // Leaves out 0x54 and 0x55, so the bandwidth word set for the tune survives the refresh and
  // calculate_df can scale by it.
  static const Range kRanges[] = {{0x00, 0x16}, {0x17, 0x10}, {0x50, 4}, {0x56, 8}, {0x5f, 6},
                                  {0x67, 10},   {0x75, 1},    {0x79, 2}, {0x7c, 2}, {0x7f, 1}};
  for (const auto& r : kRanges) Fetch(r.from, r.count);
}

void VA1T5ED5070_set_TpsMode(RMuint32 v) { SetField(0x52, 0x03, v == 2 ? 0x01 : 0x00); }

void VA1T5ED5070_set_TpsLpCodeRate(RMuint32 v) {
  // Inverse of LpRate: code 3 stores 2 in bits 6-4. Code 1 and values out of range store 0, which
  // reads back as 1.
  SetField(0x52, 0x70, v >= 2 && v <= 5 ? static_cast<RMuint8>((v - 1) << 4) : 0);
}

void VA1T5ED5070_set_TpsHpCodeRate(RMuint32 v) {
  // Each row holds bits 1-0 of 0x51 and bit 7 of 0x52, the split HpRate joins again: code 4 stores
  // 1 and 1, read as 3 and returned as 4.
  static const RMuint8 kBits[6][2] = {{0, 0}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
  const RMuint8* b = kBits[v <= 5 ? v : 0];
  SetField(0x51, 0x03, b[0]);
  SetField(0x52, 0x80, static_cast<RMuint8>(b[1] << 7));
}

void VA1T5ED5070_set_TpsGuard(RMuint32 v) {
  SetField(0x52, 0x0c, v >= 2 && v <= 4 ? static_cast<RMuint8>((v - 1) << 2) : 0);
}

void VA1T5ED5070_set_TpsConstellation(RMuint32 v) {
  SetField(0x51, 0x60, v == 2 ? 0x20 : (v == 3 ? 0x40 : 0));
}

void VA1T5ED5070_set_InputBw(RMuint32 code) {
  const double kHz = code == 2 ? 8000.0 : (code == 3 ? 6857.142857142857 : 9142.857142857143);
  // The words are 25600 for code 2, 21943 for code 3 and 29257 otherwise; calculate_input_bw turns
  // them into 7000, 6000 and 8000 kHz.
  const long word = std::lround(kHz / 20480 * 65536);
  R[0x54] = static_cast<RMuint8>(word >> 8);
  R[0x55] = static_cast<RMuint8>(word);
}

void VA1T5ED5070_set_SelectLp(RMuint32) { SetField(0x51, 0x80, 0); }

void VA1T5ED5070_set_AcquisitionControl(RMuint32 v) {
  // Code 1 sets bit 6 and clears bits 1-0, code 2 does the reverse, and other codes leave the
  // register alone. Thus 0x5f with code 2 becomes 0x1f.
  if (v == 1) R[0x53] = static_cast<RMuint8>((R[0x53] & 0xbc) | 0x40);
  if (v == 2) R[0x53] = static_cast<RMuint8>((R[0x53] & 0xbf) | 0x03);
}

void VA1T5ED5070_set_Spectral(RMuint32 v) {
  SetField(0x53, 0x0c, v == 1 ? 0 : (v == 3 ? 0x0c : 0x08));
}
