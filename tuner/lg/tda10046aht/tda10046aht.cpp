// TDA10046AHT DVB-T driver: Init with the DSP boot, SetFrequency with the
// transmission parameters, signal status and readings, and the step scan.
#include <cstdio>

#include "tda10046aht_internal.h"
#include "tuner_assert.h"
#include "tunerapi.h"

using namespace tda10046aht;

namespace {

// Takes the chip from start-up to a tuned or scanned channel. Init stores the bus and the two chip
// addresses in globals that the bus layer uses, so it must come before calls that touch the chip;
// it then boots the DSP if needed and waits for its ready bit. SetFrequency sets the PLL, applies
// the parameter words or a plain 8 MHz channel, and polls the status until the search ends. Scan
// repeats SetFrequency with a fixed parameter block and ranks locked frequencies by strength.
constexpr RMuint32 kLowest = 470000000;
constexpr RMuint32 kHighest = 861000000;
constexpr RMuint32 kDspBit = 0x20;
constexpr RMuint8 kDspVersion = 40;
constexpr int kDspTests = 100;
constexpr int kLockTests = 20;
constexpr std::uint64_t kLockTestMicros = 100;
constexpr std::uint64_t kStatusPollMicros = 1000;
// The status wait has no end of its own while the chip keeps searching.
constexpr int kStatusPolls = 2000;  // 2 s nominal
constexpr RMuint32 kMHz = 1000000;

// Indexes into the parameter words given to SetFrequency. They start at 1 because word 0 is not
// read here; Scan's block follows the same order.
enum Word { kSpacing = 1, kOffset, kInversion, kConstellation, kGuard, kMode, kHierarchy, kPriority, kRateHP, kRateLP };

// Field value of a code in a table, or -1 when the code is not in it.
int FieldOf(RMuint32 code, const RMuint32* codes, int count) {
  for (int i = 0; i < count; ++i) {
    if (codes[i] == code) return i;
  }
  return -1;
}

const RMuint32 kConstellations[] = {0x10c03, 0x10c06, 0x10c08};
const RMuint32 kRates[] = {0x11102, 0x11103, 0x11104, 0x11106, 0x11108};
const RMint32 kOffsetHz[] = {0, 166666, -166666, 333333, -333333, 500000, -500000};

void SetPllFor(float mhz) {
  RMuint8 pll[6];
  P10046_MakePllData(mhz, 0, pll);
  P10046_SetPll(pll);
}

void ApplyHierarchy(RMuint32 v) {
  if (v < 0x10f02 || v > 0x10f05) return;  // automatic or unknown
  SetBits(0x01, 0x01, 0x01);
  SetBits(0x02, 0x60, (v - 0x10f02) << 5);
}

void ApplyMode(RMuint32 v) {
  if (v == 0x10e01) {
    SetBits(0x01, 0x04, 0x04);
  } else if (v == 0x10e02 || v == 0x10e03) {
    SetBits(0x01, 0x04, 0x00);
    SetBits(0x02, 0x10, v == 0x10e03 ? 0x10 : 0x00);
  }
}

void ApplyGuard(RMuint32 v) {
  if (v == 0x10d01) {
    SetBits(0x01, 0x02, 0x02);
  } else if (v >= 0x10d02 && v <= 0x10d05) {
    SetBits(0x01, 0x02, 0x00);
    SetBits(0x02, 0x0c, (v - 0x10d02) << 2);
  }
}

void ApplyConstellation(RMuint32 v) {
  int field = FieldOf(v, kConstellations, 3);
  if (field < 0) return;
  SetBits(0x01, 0x01, 0x01);
  SetBits(0x02, 0x03, static_cast<RMuint32>(field));
}

// `shift` picks the field in 0x03: 0 for the HP rate, 3 for the LP rate. Code 0x11104 is entry 2,
// so it becomes 0x02 under mask 0x07 or 0x10 under mask 0x38; bits 7-6 are left to ApplyOffset.
void ApplyRate(RMuint32 v, int shift) {
  int field = FieldOf(v, kRates, 5);
  if (field < 0) return;
  SetBits(0x01, 0x01, 0x01);
  SetBits(0x03, 7u << shift, static_cast<RMuint32>(field) << shift);
}

void ApplyOffset(RMuint32 frequency, RMuint32 v) {
  RMuint32 n = 0;
  if (v >= 0x10a05 && v <= 0x10a0a) {
    // Codes 0x10a05 to 0x10a0a become 1 to 6, which is both the index into kOffsetHz and the field
    // value. 0x10a09 gives 5: +500000 Hz, 0x80 in 0x02 and 0x40 in 0x03. Other codes keep 0, no
    // shift.
    n = v - 0x10a04;
  } else if (v != 0x10a00 && v != 0x10a01) {
    std::printf("tda10046aht_SetRFOffset() offset option not handled, defaulting to tmhalFERfOffsetAuto\n");
  }
  SetBits(0x01, 0x10, 0x00);
  SetBits(0x02, 0x80, (n & 4) << 5);
  SetBits(0x03, 0xc0, (n & 3) << 6);
  SetBits(0x43, 0x04, 0x00);
  SetPllFor(static_cast<float>((static_cast<double>(frequency) + kOffsetHz[n]) / kMHz));
  SetBits(0x01, 0x40, 0x40);
  SetBits(0x43, 0x04, 0x04);
}

void ApplySpacing(RMuint32 v) {
  if (v == 7000000) {
    P10046_ChannelChange(0, 1);
    ChipWrite(0x0c, 0x00);
  } else if (v == 8000000) {
    P10046_ChannelChange(0, 0);
    ChipWrite(0x0c, 0xff);
  } else if (v == 6000000) {
    P10046_ChannelChange(0, 2);
    ChipWrite(0x0c, 0x00);
  }
}

void ApplyParams(RMuint32 frequency, const RMuint32* p) {
  ApplyHierarchy(p[kHierarchy]);
  SetBits(0x01, 0x08, p[kPriority] == 0x11003 ? 0x08 : 0x00);
  ApplyMode(p[kMode]);
  ApplyGuard(p[kGuard]);
  ApplyConstellation(p[kConstellation]);
  ApplyRate(p[kRateHP], 0);
  ApplyRate(p[kRateLP], 3);
  SetBits(0x16, 0x20, p[kInversion] == 0x10b03 ? 0x20 : 0x00);
  ApplyOffset(frequency, p[kOffset]);
  ApplySpacing(p[kSpacing]);
}

// Gives up after 20 tests, about 2 ms of pauses plus bus time. The outcome is only printed, and
// SetFrequency polls the status either way.
void WaitFrontEndLock() {
  std::printf("Checking PLL lock status ..");
  for (int i = 0; i < kLockTests; ++i) {
    if (P10046_IsFELock()) {
      std::printf(" LOCKED ! \n");
      return;
    }
    std::printf(".");
    Pause(kLockTestMicros);
  }
  std::printf(" NO SIGNAL\n");
}

bool DspRunning() {
  return (ChipRead(0x06) & kDspBit) && ChipRead(0x14) == kDspVersion;
}

}  // namespace

extern "C" {

RMstatus tda10046aht_GetSignalStatus(RMuint32* status) {
  RMuint32 v = 0;
  if (!tda10046aht_I2cReadSubaddress(dmI2cAddr_tda10046aht, 0x06, 1, &v)) return RM_ERROR;
  if (v & 0x08) {
    *status = TunerSignal_Locked;
    return RM_OK;
  }
  // Without the lock bit, register 0x10 decides: 9 still counts as searching, 10 as no signal. A
  // failed read returns before *status is written.
  if (!tda10046aht_I2cReadSubaddress(dmI2cAddr_tda10046aht, 0x10, 1, &v)) return RM_ERROR;
  *status = v < 10 ? TunerSignal_Searching : TunerSignal_NoSignal;
  return RM_OK;
}

RMstatus tda10046aht_Init(STunerInstance* inst, RMuint8 reinitialise) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // These globals serve the whole driver, so the chip reached is the one from the latest Init,
  // whichever instance a later call passes.
  g_pI2c = inst->bus;
  dmI2cAddr_tda10046aht = inst->demodAddress;
  pllI2cAddr = inst->tunerAddress;
  // Reinitialising only rebinds the bus and addresses; the chip is not touched.
  if (reinitialise) return RM_OK;
  if (!DspRunning()) {
    RMstatus boot = P10046_BootByHost();
    // A board that is no TDA10046 is not booted and must not open.
    if (boot == TUNER_NOTHING_FOUND) return boot;
  }
  std::printf("Checking Dsp ...");
  bool ok = false;
  for (int i = 0; i < kDspTests && !ok; ++i) {
    ok = P10046_DspOk() != 0;
    if (!ok) {
      std::printf(".");
      Pause(10);
    }
  }
  std::printf(ok ? " OK !\n" : "\n");
  if (!ok) return RM_ERROR;  // the DSP never started
  // Must follow the boot, which leaves other values in 0x3b and 0x3d that this call replaces.
  P10046_SetDualAgc();
  return RM_OK;
}

RMstatus tda10046aht_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  if (frequency < kLowest || frequency > kHighest) return TUNER_INVALID_ARGUMENT;
  // Integer division keeps whole megahertz: 474500000 tunes 474. With params, ApplyOffset sets the
  // PLL again from the full frequency plus the offset.
  SetPllFor(static_cast<float>(frequency / kMHz));
  if (params) {
    ApplyParams(frequency, params);
  } else {
    P10046_ChannelChange(0, 0);
  }
  WaitFrontEndLock();
  for (int i = 0; i < kStatusPolls; ++i) {
    RMuint32 status = 0;
    if (tda10046aht_GetSignalStatus(&status) != RM_OK) return RM_ERROR;
    if (status != TunerSignal_Searching) break;
    Pause(kStatusPollMicros);
  }
  // RM_OK means the tuning ran, not that it locked: no signal and an expired wait end here too, so
  // Scan tests the lock itself.
  return RM_OK;
}

RMstatus tda10046aht_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (!inst) tuner::AssertFailed(685, kModule);
  if (!value) tuner::AssertFailed(686, kModule);
  if (!inst || !value) return TUNER_INVALID_ARGUMENT;
  switch (property) {
    case SignalStatus:
      return tda10046aht_GetSignalStatus(value);
    case SignalQuality:
      *value = P10046_GetSignalQuality();
      return RM_OK;
    case SignalStrength:
      *value = P10046_GetSignalStrength();
      return RM_OK;
    default:
      return TUNER_INVALID_ARGUMENT;
  }
}

RMstatus tda10046aht_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8*, RMuint32* result) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && result != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // Keeps `end - f` below from wrapping: f starts no higher than end and never steps past it.
  if (end < start) return RM_ERROR;
  RMuint32 block[TUNER_PARAM_WORDS] = {0,       8000000, 0x10a01, 0x10b03, 0x10c06, 0x10d02,
                                       0x10e03, 0x10f01, 0x11002, 0x11104, 0x11104};
  int best = 0;
  RMuint32 f = start;
  for (;;) {
    std::printf("Test frequency : %ld  ...", static_cast<long>(f));
    if (tda10046aht_SetFrequency(inst, f, block) != RM_OK) return RM_ERROR;
    if (P10046_IsFELock()) {
      RMuint32 b = P10046_GetSignalStrength();
      int grade = 2;
      if (b > 45) {
        grade = 4;
        std::printf("Very Good !\n");
      } else if (b > 40) {
        grade = 3;
        std::printf("Good !\n");
      } else if (b <= 20) {
        grade = 1;
        std::printf("Bad !\n");
      } else {
        std::printf("Normal !\n");
      }
      // Strictly greater, so the first frequency of the best grade wins; strengths of 46, 43, 30
      // and 20 grade 4, 3, 2 and 1. *result stays unwritten if nothing locks.
      if (grade > best) {
        best = grade;
        *result = f;
      }
    } else {
      std::printf("..No\n");
    }
    // On an even megahertz the step is 2 MHz until something has locked and 8 MHz from then on;
    // elsewhere it is 1 MHz. From 471 MHz an empty band gives 472, 474, 476; once 474 locks, the
    // next is 482.
    RMuint32 step = f % (2 * kMHz) == 0 ? 2 * kMHz + (best ? 6 * kMHz : 0) : kMHz;
    if (step > end - f) break;  // past the end (a step that would wrap ends it too)
    f += step;
  }
  return best ? RM_OK : TUNER_NOTHING_FOUND;
}

RMstatus tda10046aht_Close(STunerInstance*) { return RM_OK; }

}  // extern "C"
