// MT352 register programming and readings of the Tnim module.
#include <cstdio>

#include "tnim.h"

// Programs the demodulator and the tuner's PLL through the record's callbacks and turns register
// contents into readings. Tnim_Initialise prepares the chip; the tuning functions then write or
// select a frequency and post a request, and Tnim_AcqInit sets up the acquisition. The bandwidth
// and IF words are both derived from Tnim_ADCClock_x3, so they must agree with the option bits in
// the record. Register sequences are chained with &&, so the first failed access stops the rest
// and yields 0.
TnimRecord g_TheTnim;
RMuint32 g_dwClock = 0;
const char g_szVersion[] = "Zarlink Tnim v 0.00";
const char g_szTunerName[] = "SEM TECC2349PG39L 36MHz (default)";

// Tuner PLL address, flags (bit 0: IF-based input frequency), IF 36167 kHz,
// and the block written to 0x67-0x70 at initialisation.
const RMuint8 TnimTunerInfo[22] = {0xc2, 0x00, 0x01, 0x00, 0x8d, 0x47, 0x10, 0x23, 0x00, 0xff, 0xff,
                                   0x00, 0xff, 0x00, 0x40, 0x40, 0, 0, 0, 0, 0, 0};

namespace {

// Option numbers are 16 above their position in the options word: option 27 is tested at bit 11.
constexpr RMuint32 kOptionBase = 16;  // option bits are 16-31 of the first word
constexpr RMuint8 g_tnim2_ucModes = 0;
// ADC clock x 3 (kHz) by ((option bits 17-16) x 2 + high IF) x 2 + option bit 18.
constexpr RMuint32 g_tnim2_wADCClock_x3[16] = {61440, 61440, 61440, 61440, 60000, 60000, 60000, 60000,
                                                61440, 61440, 61440, 61440, 60000, 60000, 60000, 60000};

bool Option(const TnimRecord* t, unsigned bit) { return (t->options >> (bit - kOptionBase)) & 1; }
// Bytes 4 and 5 hold the IF with the high byte first: 0x8d47 is 36167.
RMuint32 IfkHz(const TnimRecord* t) { return static_cast<RMuint32>(t->tunerInfo[4] << 8 | t->tunerInfo[5]); }
RMuint8 TunerFlags(const TnimRecord* t) { return t->tunerInfo[2]; }

// Changes selected bits and keeps the others. When the read fails nothing is written, so unknown
// contents are not overwritten.
RMuint32 Modify(TnimRecord* t, RMuint8 reg, RMuint32 andMask, RMuint32 orMask) {
  RMuint32 v = 0;
  if (!Tnim_ReadRegisterValue(t, reg, &v, 1)) return 0;
  return Tnim_WriteRegisterValue(t, reg, (v & andMask) | orMask, 1);
}

struct Band {
  RMuint32 upTo;  // kHz, inclusive
  RMuint8 byte;
};
const Band kFirstByte[] = {{150000, 0xb4}, {173000, 0xbc}, {250000, 0xb4}, {400000, 0xbc}, {420000, 0xf4},
                           {470000, 0xfc}, {600000, 0xbc}, {730000, 0xf4}, {864000, 0xfc}};
const Band kSecondByte[] = {{173250, 0x01}, {470250, 0x02}, {863999, 0x08}};

// Returns the first entry whose limit reaches f, so the tables must stay in ascending order. For
// 474000 kHz the two tables give 0xbc and 0x08; beyond the last limit the caller's fallback is
// used.
RMuint8 ByteFor(const Band* table, int count, RMuint32 f, RMuint8 outside) {
  for (int i = 0; i < count; ++i) {
    if (f <= table[i].upTo) return table[i].byte;
  }
  std::printf("Error Input Centerfreq\n");
  return outside;
}

// A run of channels with even spacing, both ends included. The frequency is base + mhz * 1000 *
// channel, so base is where channel 0 would lie: in region 1, channel 24 is 370000 + 192000 =
// 562000 kHz and channel 25 is 410000 + 200000 = 610000 kHz.
struct Plan {
  RMuint8 region;
  RMuint8 first;
  RMuint8 last;
  RMuint32 base;
  RMuint8 mhz;
};
const Plan kPlans[] = {
    {0, 2, 4, 36500, 7},    {0, 5, 12, 142500, 7},  {0, 21, 69, 306000, 8}, {1, 13, 24, 370000, 8},
    {1, 25, 62, 410000, 8}, {4, 13, 62, 395000, 6}, {5, 0, 0, 48500, 7},    {5, 1, 2, 52500, 7},
    {5, 3, 3, 67500, 7},    {5, 4, 5, 69500, 7},    {5, 6, 8, 135500, 7},   {5, 9, 11, 142500, 7},
    {5, 28, 69, 333500, 7}, {2, 14, 83, 389000, 6}};

// The table entry of a channel in a region (USA, Canada and unknown regions
// share one plan), or null.
const Plan* PlanFor(RMuint8 channel, RMuint8 region) {
  const RMuint8 r = region == 3 ? 2 : region;
  for (const auto& p : kPlans) {
    if ((p.region == r || (p.region == 2 && r > 5)) && channel >= p.first && channel <= p.last) return &p;
  }
  return nullptr;
}

// The PLL bytes (address, divider high and low, control word) into the
// tuner port registers.
RMuint32 WriteSynth(TnimRecord* t, const RMuint8* pll) {
  // The tuner bytes are grouped as 16-bit writes, control word before divider, and the divider
  // goes to both 0x59 and 0x80.
  return Tnim_WriteRegisterValue(t, 0x58, pll[0], 1) &&
         Tnim_WriteRegisterValue(t, 0x5b, static_cast<RMuint32>(pll[3] << 8 | pll[4]), 2) &&
         Tnim_WriteRegisterValue(t, 0x59, static_cast<RMuint32>(pll[1] << 8 | pll[2]), 2) &&
         Tnim_WriteRegisterValue(t, 0x80, static_cast<RMuint32>(pll[1] << 8 | pll[2]), 2);
}

// Tuned by frequency or synthesiser bytes: acquisition without the table.
RMuint32 RequestAcquisition(TnimRecord* t, RMuint8 bandwidth) {
  // A bandwidth of 0 keeps what is already programmed.
  if (bandwidth && !Tnim_ProgramBW(t, bandwidth)) return 0;
  // Bit 7 makes Tnim_AcqInit skip the channel table; without it the table entry would overwrite
  // the PLL bytes just written. The low bits keep the last channel number.
  t->channel |= 0x80;
  t->request = kReqAcquire;
  return 1;
}

}  // namespace



RMuint32 Tnim_WriteRegisterValue(TnimRecord* t, RMuint8 reg, RMuint32 value, RMuint32 count) {
  RMuint8 b[4];
  // Most significant byte first, and bits that do not fit are dropped: 0x1234 with count 2 becomes
  // 0x12, 0x34. The callback receives count unchanged, so it must not exceed the 4 bytes of the
  // buffer.
  for (RMuint32 i = 0; i < count && i < 4; ++i) b[i] = static_cast<RMuint8>(value >> (8 * (count - 1 - i)));
  return t->write(t->address, reg, b, count) ? 1 : 0;
}

RMuint32 Tnim_ReadRegisterValue(TnimRecord* t, RMuint8 reg, RMuint32* value, RMuint32 count) {
  RMuint8 b[4] = {0, 0, 0, 0};
  // A failed read leaves *value as it was, so callers set a default beforehand.
  if (!t->read(t->address, reg, b, count)) return 0;
  RMuint32 v = 0;
  for (RMuint32 i = 0; i < count && i < 4; ++i) v = v << 8 | b[i];
  *value = v;
  return 1;
}

RMuint32 Tnim_CheckPointers(const TnimRecord* t) {
  // The power callback is not required here, because it is tested for null where it is used.
  return t && t->read && t->write && t->clock && t->tunerInfo && t->tunerTable ? 1 : 0;
}

RMuint32 Tnim_GetClockMode(const TnimRecord*) { return g_tnim2_ucModes; }

RMuint32 Tnim_ADCClock_x3(const TnimRecord* t) {
  RMuint32 clockBits = (t->options) & 3;  // option bits 17-16
  RMuint32 highIf = (IfkHz(t) >= 40001 && (TunerFlags(t) & 1)) ? 1 : 0;
  // The index packs the clock bits, the high IF flag and option 18. An IF of 36167 is below 40001,
  // so with the clock bits and option 18 at 0 the index is 0 and the value 61440.
  return g_tnim2_wADCClock_x3[((clockBits * 2 + highIf) * 2 + (Option(t, 18) ? 1 : 0)) & 15];
}

// Computes the IF word for 0x56 and its matching sign bit 0x04 in 0x53. With 61440 and an IF of
// 36167: 40960 - 36167 = 4793, times 49152, divided by 61440 with rounding gives 3834.
RMuint32 Tnim_SetITB(TnimRecord* t) {
  const std::int64_t a = Tnim_ADCClock_x3(t);
  const std::int64_t x = (TunerFlags(t) & 1) ? (a * 2 / 3 - IfkHz(t)) * 49152 : 224673792;
  const std::int64_t q = (x + a / 2) / a;
  // The word is stored as a negative 16-bit number whatever the sign of q: 3834 becomes 0xf106.
  const RMuint32 word = static_cast<RMuint32>(q > 0 ? -q : q) & 0xffff;
  // The direction is a parity: the sign of q and tuner flags 1 and 2 each flip it. With a positive
  // q and both flags clear the bit is 0.
  int odd = (q <= 0) + ((TunerFlags(t) >> 1) & 1) + ((TunerFlags(t) >> 2) & 1);
  if (!Modify(t, 0x53, ~0x04u, (odd & 1) ? 0x04 : 0)) return 0;
  return Tnim_WriteRegisterValue(t, 0x56, word, 2);
}

RMuint32 Tnim_Initialise(TnimRecord* t) {
  if (!Tnim_CheckPointers(t)) return 0;
  // Both starting values contain 0x20, the bit that Tnim_IsLocked and the state machine's watch
  // step require. None of the options below clears it.
  RMuint32 r8a = Option(t, 19) ? 0x6f : 0x2f;
  if (Option(t, 23)) r8a |= 0x10;
  if (Option(t, 20)) r8a &= ~0x08u;
  if (Option(t, 22)) r8a &= ~0x04u;
  if (Option(t, 21)) r8a &= ~0x02u;
  if (Option(t, 24)) r8a &= ~0x01u;
  RMuint32 r89 = 0x30;
  if (Tnim_GetClockMode(t) || Option(t, 26)) {
    r89 = 0x40;
  } else if (Option(t, 25)) {
    r89 = 0x00;
  }
  RMuint32 status = 0;
  RMuint8 block[10];
  // Copied to a local array because the write callback takes a non-const buffer.
  for (int i = 0; i < 10; ++i) block[i] = t->tunerInfo[6 + i];
  // The value read from 0x01 is not used further, but a failed read still ends the initialisation.
  return Tnim_WriteRegisterValue(t, 0x8a, r8a, 1) && Tnim_WriteRegisterValue(t, 0x89, r89, 1) &&
         Tnim_ReadRegisterValue(t, 0x01, &status, 1) && Tnim_WriteRegisterValue(t, 0x50, 0x80, 1) &&
         Tnim_WriteRegisterValue(t, 0x8e, 0x40, 1) && t->write(t->address, 0x67, block, 10) &&
         Tnim_WriteRegisterValue(t, 0xb5, 0x7a, 1) && Tnim_SetITB(t);
}

RMuint32 Tnim_ProgramBW(TnimRecord* t, RMuint8 mhz) {
  const RMuint64 a = Tnim_ADCClock_x3(t);
  // Adding a / 2 rounds to nearest. For 8 MHz and 61440 the word is 29257, or 0x7249.
  const RMuint32 word = static_cast<RMuint32>((mhz * 224694857ull + a / 2) / a);
  if (!Tnim_WriteRegisterValue(t, 0x54, word, 2)) return 0;
  // Kept because Tnim_ReadOffsetkHz scales its result by the programmed bandwidth.
  t->bandwidth = mhz;
  const bool clear = mhz == 8 && (t->options & 3) == 0;
  return Modify(t, 0x89, ~0x08u, clear ? 0 : 0x08);
}

RMuint32 Tnim_ProgramTuner(TnimRecord* t, RMuint32 kHzAndBandwidth) {
  // Accepts a plain frequency or the packed value of Tnim_GetBWfreqkHz, as the bandwidth in the
  // top byte is masked off.
  const RMuint32 f = kHzAndBandwidth & 0xffffff;
  const RMuint32 ifkHz = IfkHz(t);
  const RMuint32 sum = (TunerFlags(t) & 2) ? f - ifkHz : f + ifkHz;
  // The divider counts steps of 166.67 kHz, rounded to nearest. For 474000 kHz the sum is 510167,
  // which gives 30609, then (30609 + 5) / 10 = 3061, sent as 0x0b and 0xf5.
  const RMuint32 n = static_cast<RMuint32>((static_cast<RMuint64>(sum) * 1000 / 16667 + 5) / 10);
  const RMuint8 first = ByteFor(kFirstByte, 9, f, 0xbc);
  const RMuint8 second = ByteFor(kSecondByte, 3, f, 0x00);
  t->lastTunedkHz = f;
  const RMuint8 pll[5] = {t->tunerInfo[0], static_cast<RMuint8>((n >> 8) & 0x7f), static_cast<RMuint8>(n), first,
                          second};
  return WriteSynth(t, pll);
}

// Returns the bandwidth in the top byte and kHz in the lower 24 bits, or 0 for a channel the
// region lacks. An offset shifts by 167 kHz: channel 13 in region 1 is 474000, or 474167 with
// offset 1.
RMuint32 Tnim_GetBWfreqkHz(RMuint8 channel, RMint8 offset, RMuint8 region) {
  const Plan* p = PlanFor(channel, region);
  if (!p) return 0;
  RMuint32 kHz = p->base + p->mhz * 1000u * channel;
  if (offset > 0) kHz += 167;
  if (offset < 0) kHz -= 167;
  std::printf("dwFrequencykHz : %ld\n", static_cast<long>(kHz));
  return static_cast<RMuint32>(p->mhz) << 24 | kHz;
}

RMuint32 Tnim_AcqInit(TnimRecord* t) {
  // Only a channel tuning programs the PLL and bandwidth here; tuning by frequency or PLL bytes
  // has done so already.
  if (!(t->channel & 0x80)) {
    RMuint32 bwf = Tnim_GetBWfreqkHz(t->channel, t->offset, t->region);
    if (!bwf || !Tnim_ProgramTuner(t, bwf) || !Tnim_ProgramBW(t, static_cast<RMuint8>(bwf >> 24))) return 0;
  }
  // The low two bits of 0x75 become 01, where a scan sets 10, so this also takes the chip out of
  // the scan setting.
  return Modify(t, 0x75, 0xfc, 0x01) && Modify(t, 0x51, 0x7f, 0) && Modify(t, 0x53, 0xf4, 0) &&
         Modify(t, 0x7b, 0xff, 0x03) && Tnim_WriteRegisterValue(t, 0x5d, 0x01, 1);
}

RMuint32 TnimAcquireFrequency(TnimRecord* t, RMuint32 kHz, RMuint8 bandwidth) {
  std::printf("bandwidth : %d    Frequency : %ld\n", bandwidth, static_cast<long>(kHz));
  if (!Tnim_ProgramTuner(t, kHz)) return 0;
  return RequestAcquisition(t, bandwidth);
}

// A channel of the region's table (null keeps the current channel, or the
// frequency when the last tuning was by frequency; null offset keeps it).
// A channel the table does not hold, or an offset other than -1, 0 and +1,
// is refused: the acquisition would find nothing to tune.
RMuint32 TnimAcquireChannel(TnimRecord* t, const RMuint8* channel, const RMint8* offset) {
  // Offset and channel are checked before anything is stored, so a refused call leaves the record
  // unchanged.
  const RMint8 off = offset ? *offset : t->offset;
  if (off < -1 || off > 1) return 0;
  if (channel) {
    if (!PlanFor(*channel, t->region)) return 0;
    t->channel = *channel;
  } else if (!(t->channel & 0x80) && !PlanFor(t->channel, t->region)) {
    return 0;
  }
  t->offset = off;
  t->request = kReqAcquire;
  return 1;
}

// Five PLL bytes as the tuner port takes them: address, divider high (7
// bits) and low, control word.
RMuint32 TnimAcquireSynth(TnimRecord* t, const RMuint8* pll, RMuint8 bandwidth) {
  if (!pll) return 0;
  const RMuint32 n = static_cast<RMuint32>((pll[1] & 0x7f) << 8 | pll[2]);
  const RMuint32 ifkHz = IfkHz(t);
  // Turns the divider back into kHz for the status report: 3061 gives 510176, and less the IF
  // 474009, the frequency after rounding to PLL steps.
  const RMuint32 rf = n * 16667u / 100u;
  t->lastTunedkHz = (TunerFlags(t) & 2) ? rf + ifkHz : (rf > ifkHz ? rf - ifkHz : 0);
  if (!WriteSynth(t, pll)) return 0;
  return RequestAcquisition(t, bandwidth);
}

// Needs bit 0x20 of 0x8a, set by initialisation and absent after power-off, and both bits of 0x06
// in 0x01. A failed read counts as not locked.
RMuint32 Tnim_IsLocked(TnimRecord* t) {
  RMuint32 a = 0;
  RMuint32 s = 0;
  if (!Tnim_ReadRegisterValue(t, 0x8a, &a, 1) || !Tnim_ReadRegisterValue(t, 0x01, &s, 1)) return 0;
  return (a & 0x20) && (s & 0x06) == 0x06 ? 1 : 0;
}

RMuint32 TnimReadSNRx8(TnimRecord* t) {
  RMuint32 v = 0;
  if (!Tnim_IsLocked(t) || !Tnim_ReadRegisterValue(t, 0x09, &v, 1)) return 0;
  return v;
}

RMuint32 TnimReadAGC(TnimRecord* t, RMuint32* first, RMuint32* second, RMuint32* total) {
  RMuint32 w = 0;
  // One 4-byte read supplies all three values, split into 10, 10 and 12 bits. The outputs are
  // untouched on failure.
  if (!Tnim_ReadRegisterValue(t, 0x12, &w, 4)) return 0;
  *first = w >> 22;
  *second = (w >> 12) & 0x3ff;
  *total = w & 0xfff;
  return 1;
}

RMint32 TnimReadPreViterbiBER(TnimRecord* t) {
  RMuint32 period = 0, count = 0, flags = 0;
  // Bit 0x02 of 0xb5 must be set for a valid result; the 0x7a written at initialisation includes
  // it. The zero check also guards the division.
  if (!Tnim_ReadRegisterValue(t, 0xb2, &period, 3) || !Tnim_ReadRegisterValue(t, 0x0a, &count, 3) ||
      !Tnim_ReadRegisterValue(t, 0xb5, &flags, 1) || period == 0 || !(flags & 0x02)) {
    return -1;
  }
  return static_cast<RMint32>(static_cast<RMuint64>(count) * 250 / period);
}

RMint32 TnimReadPostViterbiBER(TnimRecord* t) {
  RMuint32 count = 0, period = 0;
  if (!Tnim_ReadRegisterValue(t, 0x0d, &count, 3) || !Tnim_ReadRegisterValue(t, 0x7c, &period, 2)) return -1;
  // Without option 27 the rate is refused once the stored block count reaches 50. With it that
  // count is not consulted.
  if (period == 0 || !(t->rsCount < 50 || Option(t, 27))) return -1;
  // The shift by 2 with 2 added rounds to nearest: count 100 over period 1000 gives 24, then 26 >>
  // 2 = 6.
  return static_cast<RMint32>((static_cast<RMuint64>(count) * 240 / period + 2) >> 2);
}

RMuint32 TnimReadRSUBC(TnimRecord* t) {
  // Without option 27 the state machine refreshes rsCount while locked; with it that path is not
  // reached, so the register is read here.
  if (!Option(t, 27)) return t->rsCount;
  RMuint32 v = 0;
  return Tnim_ReadRegisterValue(t, 0x10, &v, 2) ? v : 0;
}

// The signed 24-bit offset at 0x17-0x19, scaled by the bandwidth.
RMint32 Tnim_ReadOffsetkHz(TnimRecord* t) {
  RMuint32 raw = 0, mode = 0;
  if (!Tnim_ReadRegisterValue(t, 0x17, &raw, 3) || !Tnim_ReadRegisterValue(t, 0x1f, &mode, 1)) return 0;
  // Extends the sign from 24 bits: 0xffffff becomes -1. At 8 MHz a raw value of 367000 then gives
  // 100 kHz, or 25 when the mode bit divides by 4.
  std::int64_t v = (raw & 0x800000) ? static_cast<std::int64_t>(raw) - 0x1000000 : raw;
  v *= t->bandwidth;
  if (mode & 1) v /= 4;
  return static_cast<RMint32>(v / 29360);
}

RMuint32 TnimReadChannel(TnimRecord* t, RMuint8* channel, RMint8* offset, RMuint32* tps, RMuint32* cellId) {
  *channel = (t->channel & 0x80) ? 255 : t->channel;
  *offset = (t->channel & 0x80) ? 0 : t->offset;
  // The offset is measured only while a scan is stopped on a find. The limit of 84 is about half
  // the 167 kHz step, so the nearest offset is chosen.
  if (t->state == kStStopped && !(t->channel & 0x80)) {
    RMint32 off = Tnim_ReadOffsetkHz(t);
    *offset = off > 84 ? 1 : (off < -84 ? -1 : 0);
  }
  *tps = 0;
  *cellId = 0;
  if (Tnim_IsLocked(t)) {
    RMuint32 w = 0, r51 = 0, cell = 0, r02 = 0;
    // Bit 15 marks the TPS word as valid and is then replaced by bit 7 of 0x51, the stream choice
    // that TnimSelectLPdata writes.
    if (Tnim_ReadRegisterValue(t, 0x1e, &w, 2) && (w & 0x8000) && Tnim_ReadRegisterValue(t, 0x51, &r51, 1)) {
      *tps = (w & 0x7fff) | ((r51 & 0x80) << 8);
    }
    if (Tnim_ReadRegisterValue(t, 0x22, &cell, 2)) *cellId = cell;
    if (Tnim_ReadRegisterValue(t, 0x02, &r02, 1)) *cellId |= (r02 & 1) << 16;
  }
  // Reading a find also asks the scan to move on at the next TnimMain, and replaces any request
  // still waiting.
  t->request = kReqContinue;
  return 1;
}

RMuint32 Tnim_ReadInterrupts(TnimRecord* t) {
  RMuint8 b[4] = {0, 0, 0, 0};
  if (!t->read(t->address, 0x05, b, 4)) return 0;
  // Bits are added to those not yet handled, and their users clear them one by one. The first byte
  // is the lowest here, unlike in the register helpers, so bit 17 is bit 1 of the third byte.
  t->interrupts |= static_cast<RMuint32>(b[0]) | static_cast<RMuint32>(b[1]) << 8 |
                   static_cast<RMuint32>(b[2]) << 16 | static_cast<RMuint32>(b[3]) << 24;
  return 1;
}

// Selects the low-priority stream of a hierarchical transmission (0x1e &
// 0x9c above 0x80: TPS valid, hierarchy non-zero) or the high-priority one;
// 0 without lock or for low priority of a non-hierarchical transmission.
RMuint32 TnimSelectLPdata(TnimRecord* t, RMuint8 lowPriority) {
  if (!Tnim_IsLocked(t)) return 0;
  if (lowPriority) {
    RMuint32 tps = 0;
    // A value of exactly 0x80 is valid TPS without hierarchy and is refused, while 0x84 passes.
    if (!Tnim_ReadRegisterValue(t, 0x1e, &tps, 1) || (tps & 0x9c) <= 0x80) return 0;
  }
  return Modify(t, 0x51, 0x7f, lowPriority ? 0x80 : 0);
}

const char* TnimReadDriverVersion(void) { return g_szVersion; }


