// TDA10046 chip functions of the TDA10046AHT driver: gate, PLL bytes,
// AGC and channel set-up, readings, and the DSP boot by the host.
#include <cstdio>

#include "tda10046aht_internal.h"
#include "tunerapi.h"

using namespace tda10046aht;

namespace {

// Turns frequencies and settings into register writes, and raw registers into readings. A
// frequency goes through P10046_MakePllData, which puts the tuner address and five PLL bytes in a
// buffer, to P10046_SetPll, which opens the gate in register 0x07, sends them and closes it again.
// P10046_TunerPllLockStatus brackets its reads the same way, and P10046_GetSignalStrength uses it
// for low AGC readings. P10046_BootByHost loads the DSP program and has to precede tuning on a
// chip whose DSP is not running.
constexpr RMuint32 kChipIdReg = 0x00;
constexpr RMuint32 kStatusReg = 0x06;
constexpr RMuint32 kGateReg = 0x07;
constexpr RMuint32 kDspVersionReg = 0x14;
constexpr RMuint32 kDspPort = 0x58;
constexpr RMuint8 kGateOpen = 0x22;
constexpr RMuint8 kGateClosed = 0x20;
constexpr RMuint8 kPllLockBit = 0x40;
constexpr RMuint32 kChipId = 0x46;
constexpr RMuint32 kIfHz = 36249999;
constexpr RMuint32 kStepHz = 166666;

struct ChargePump {
  RMuint32 fromMHz;
  RMuint8 bits;
};
// F in MHz, each range from its lower bound up to the next.
const ChargePump kChargePump[] = {{0, 0x20},   {92, 0x40},  {144, 0x60}, {156, 0x80}, {176, 0xa0}, {184, 0xc0},
                                  {196, 0x20}, {224, 0x40}, {296, 0x60}, {380, 0x80}, {404, 0xa0}, {448, 0xc0},
                                  {484, 0x60}, {604, 0x80}, {676, 0xa0}, {752, 0xc0}};

RMuint8 ChargePumpBits(RMuint32 fHz) {
  RMuint8 bits = kChargePump[0].bits;
  // The table ascends, so the last entry not above the frequency wins: 510249999 Hz passes 484 but
  // not 604 and gets 0x60.
  for (const auto& c : kChargePump) {
    if (fHz >= c.fromMHz * 1000000u) bits = c.bits;
  }
  return bits;
}

struct ChannelRegs {
  RMuint8 v[5];
};
const ChannelRegs kChannelRegs[] = {{{0x60, 0x12, 0xa8, 0xe4, 0xbd}},   // 8 MHz
                                    {{0x6e, 0x02, 0x53, 0xc8, 0x25}},   // 7 MHz
                                    {{0x80, 0x19, 0xfe, 0xab, 0x8e}}};  // 6 MHz

}  // namespace

extern "C" {

void P10046_TunerI2C_Connect(RMuint32 on) { ChipWrite(kGateReg, on ? kGateOpen : kGateClosed); }

RMuint32 ReadLockI2cStatus(void) {
  RMuint32 v = 0;
  tda10046aht_I2cRead(pllI2cAddr, 0, 1, &v);
  std::printf("ReadLockI2cStatus() called. It may be 0x54,0x5b,0x5a and 0x59 \n");
  return v;
}

RMuint32 P10046_TunerPllLockStatus(RMuint8* status) {
  RMuint32 v = 0;
  P10046_TunerI2C_Connect(1);
  Pause(20);
  for (int i = 0; i < 5; ++i) {
    // A failed read counts as not locked and is retried, up to five tries in all. The last byte
    // also goes to *status, whose low bits P10046_GetSignalStrength needs.
    if (tda10046aht_I2cRead(pllI2cAddr, 0, 1, &v) && (v & kPllLockBit)) break;
    Pause(10);
  }
  Pause(20);
  P10046_TunerI2C_Connect(0);
  if (status) *status = static_cast<RMuint8>(v);
  return (v & kPllLockBit) ? 1 : 0;
}

void P10046_MakePllData(float mhz, RMuint32, RMuint8* out) {
  // For 474 MHz, F is 510249999 and n is 3061 (0x0bf5) after truncation, so out[1] is 0x0b and
  // out[2] is 0xf5. Band 8 with charge pump bits 0x60 makes out[4] 0x68.
  const RMuint32 f = static_cast<RMuint32>(static_cast<double>(mhz) * 1e6);
  const RMuint32 F = f + kIfHz;
  const RMuint32 n = F / kStepHz;
  RMuint8 band = 2;
  if (mhz > 443.25f) {
    band = 8;
  } else if (mhz < 158.0f) {
    band = 1;
  }
  out[0] = pllI2cAddr;
  out[1] = static_cast<RMuint8>((n >> 8) & 0x7f);
  out[2] = static_cast<RMuint8>(n & 0xff);
  out[3] = 0xca;
  out[4] = static_cast<RMuint8>(band | ChargePumpBits(F));
  out[5] = 0xa1;
}

void P10046_SetPll(const RMuint8* bytes) {
  P10046_TunerI2C_Connect(1);
  Pause(20);
  RMuint32 words[5];
  for (int i = 0; i < 5; ++i) words[i] = bytes[i + 1];
  tda10046aht_I2cWrite(bytes[0], 0, 5, words);
  Pause(50);
  P10046_TunerI2C_Connect(0);
}

void P10046_SetDualAgc(void) {
  const RMuint8 regs[][2] = {{0x3b, 0x61}, {0x3d, 0x60}, {0x43, 0x1a}, {0x47, 0x00},
                             {0x48, 0xff}, {0x49, 0x00}, {0x4a, 0xf0}};
  for (const auto& r : regs) ChipWrite(r[0], r[1]);
}

void P10046_ChannelChange(RMuint32, RMuint32 type) {
  // Keeps a larger type from reading past the three rows of kChannelRegs.
  if (type > 2) return;
  WriteBytes(dmI2cAddr_tda10046aht, 0x31, kChannelRegs[type].v, 5);
  SetBits(0x01, 0x40, 0x40);
}

RMuint32 P10046_GetChipID(void) { return ChipRead(kChipIdReg); }
RMuint32 P10046_GetDspVersion(void) { return ChipRead(kDspVersionReg); }
RMuint32 P10046_GetLockStatus(void) { return ChipRead(kStatusReg); }
RMuint32 P10046_IsFELock(void) { return (ChipRead(kStatusReg) >> 3) & 1; }
RMuint32 P10046_DspOk(void) { return (ChipRead(kStatusReg) >> 5) & 1; }
RMuint32 P10046_GetAGC(void) { return 255 - ChipRead(0x52); }

RMuint32 P10046_GetSignalCN(void) {
  RMuint32 v = ChipRead(0x1c);
  return v == 0 ? 250 : static_cast<RMuint32>(v / 255.0 * 10);
}

RMuint32 P10046_GetError(void) {
  RMuint32 v = ChipRead(0x27) & 0x7f;
  for (int i = 0; i < 3; ++i) ChipWrite(0x27, 0);
  return v;
}

RMint32 P10046_GetBER(void) {
  static const RMuint32 kDivisors[4] = {99552, 1000416, 9999264, 100000800};
  RMuint32 flags = ChipRead(0x4f);
  if (!(flags & 0x04)) return -1;
  // Blocks for about 4 s before the 24-bit count is read: 0x24 holds the high byte, 0x25 the
  // middle, 0x26 the low.
  for (int i = 0; i < 4; ++i) Pause(1000000);
  RMuint32 count = ChipRead(0x25) * 256 + ChipRead(0x24) * 65536 + ChipRead(0x26);
  return static_cast<RMint32>(count / kDivisors[(flags >> 4) & 3]);
}

void P10046_GetTPS(RMuint8* out) {
  // Register 0x04 has the layout the Apply functions write to 0x02: 0x11 gives out[0] = 1 (mode),
  // out[1] = 1 (constellation) and out[2] = 0 (guard). `out` needs room for six bytes.
  RMuint32 a = ChipRead(0x04);
  RMuint32 b = ChipRead(0x05);
  out[0] = static_cast<RMuint8>((a >> 4) & 1);
  out[1] = static_cast<RMuint8>(a & 3);
  out[2] = static_cast<RMuint8>((a >> 2) & 3);
  out[3] = static_cast<RMuint8>(b & 3);
  out[4] = static_cast<RMuint8>((b >> 3) & 7);
  out[5] = static_cast<RMuint8>((a >> 5) & 3);
}

void P10046_SetRFOffset(float mhz) {
  // The index has three bits, so the table has eight entries and code 7 means no shift. With 0x80
  // in 0x04 and 0x40 in 0x05 it is 5, which tunes 0.5 MHz higher.
  static const float kOffsets[8] = {0.0f, 0.166666f, -0.166666f, 0.333333f, -0.333333f, 0.5f, -0.5f, 0.0f};
  RMuint32 a = ChipRead(0x04);
  RMuint32 b = ChipRead(0x05);
  ChipWrite(0x02, a);
  ChipWrite(0x03, b);
  std::printf("data[2]>>5 = %d\n", static_cast<int>(a >> 5));
  // The offset code as SetFrequency writes it: 0x02 bit 7, 0x03 bits 7-6.
  RMuint32 n = ((a >> 5) & 4) | ((b >> 6) & 3);
  RMuint8 pll[6];
  ChipWrite(0x01, 0x07);
  P10046_MakePllData(mhz + kOffsets[n], 0, pll);
  P10046_SetPll(pll);
  ChipWrite(0x01, 0x47);
}

RMuint32 P10046_GetSignalQuality(void) {
  if (!(ChipRead(0x4f) & 0x04)) return 0;
  ChipRead(0x26);
  ChipRead(0x25);
  ChipRead(0x24);
  for (int i = 0; i < 4; ++i) Pause(1000000);
  RMuint32 v = ChipRead(0x23) & 0x1f;
  return v < 26 ? v * 4 : 100;
}

RMuint32 P10046_GetSignalStrength(void) {
  RMuint32 a = P10046_GetAGC();
  if (a <= 50) {
    RMuint8 status = 0;
    P10046_TunerPllLockStatus(&status);
    RMuint32 s = status & 7;
    if (s < 2) return 100;
    if (s == 2) return 80;
    if (s == 3) return 60;
  }
  // A low AGC reading with status bits 4 to 7 falls through to here. The test keeps 101 - a from
  // wrapping; the rest is clamped to 10..50, so a = 40 gives 50, 70 gives 31 and 95 gives 10.
  if (a > 101) return 1;
  RMuint32 v = 101 - a;
  return v < 10 ? 10 : (v > 50 ? 50 : v);
}

// 6 booted, 18 not a TDA10046, 9 a step that must succeed failed.
RMstatus P10046_BootByHost(void) {
  // The ID is checked before the first write, so another chip is left unchanged.
  if (P10046_GetChipID() != kChipId) {
    std::printf("Please reset board and try again !\n");
    return TUNER_NOTHING_FOUND;
  }
  const RMuint8 oneTime[][2] = {{0x3b, 0x79}, {0x30, 0x00}, {0x37, 0x35}, {0x3d, 0x20}, {0x46, 0x00}, {0x4e, 0x2b},
                                {0x1f, 0xc1}, {0x29, 0x08}, {0x4f, 0x1a}, {0x16, 0xa8}, {0x0a, 0xf0}};
  for (const auto& r : oneTime) ChipWrite(r[0], r[1]);
  SetBits(0x0a, 0xf0, 0xf0);
  ChipRead(0x0a);

  ChipWrite(0x3b, 0x78);
  SetBits(0x3b, 0x01, 0x00);
  ChipWrite(kGateReg, 0x28);
  SetBits(kGateReg, 0x08, 0x08);
  // Repeats the two bit writes above, this time with their results checked: a failure stops the
  // boot before the download.
  if (!SetBits(0x3b, 0x01, 0x00) || !SetBits(kGateReg, 0x08, 0x08)) return RM_ERROR;
  RMuint32 zero = 0;
  if (!tda10046aht_I2cWriteSubaddress(dmI2cAddr_tda10046aht, 0x57, 1, &zero)) return RM_ERROR;

  std::printf("Dsp is downloading. Please wait ...\n");
  // The download's result is not used; Init learns from P10046_DspOk whether the DSP came up.
  WriteBytes(dmI2cAddr_tda10046aht, kDspPort, DSPcode10046RAM, TDA10046AHT_DSP_SIZE);
  std::printf("completed !\n");
  Pause(50);
  ChipWrite(0x11, 0x67);
  P10046_GetDspVersion();
  return RM_OK;
}

}  // extern "C"
