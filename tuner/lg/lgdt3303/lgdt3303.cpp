// LGDT3303 driver: 8-VSB through the demodulator's lock and SNR
// registers, NTSC through the TDA9885 and the PLL's frequency window.
#include "lgdt3303.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"

extern "C" {
// Six register, value pairs. The first puts 3 in register 0x00, the same value as kModeVsb, which
// Init reads back to check.
RMuint8 LGDT3303_INIT_VSB_I2CDATA[12] = {0x00, 0x03, 0x0d, 0x40, 0x0e, 0x87, 0x10, 0x01, 0x47, 0x88, 0x4c, 0x14};
// The other standards' tables select the operating mode in register 0x00
// (2 analogue, 0 and 1 QAM); the driver writes none of them.
RMuint8 LGDT3303_INIT_NTSC_I2CDATA[2] = {0x00, 0x02};
// The values 0 and 1 in the two QAM tables are the modes for which lgdt3303_getSNR uses its QAM
// formula.
RMuint8 LGDT3303_INIT_QAM64_I2CDATA[2] = {0x00, 0x00};
RMuint8 LGDT3303_INIT_QAM256_I2CDATA[2] = {0x00, 0x01};
}

namespace {

constexpr const char* kModule = "lg/lgdt3303";
constexpr RMuint32 kLowest = 57000000;
constexpr RMuint32 kHighest = 803000000;
constexpr RMuint8 kIfDemod = 0x86;
constexpr RMuint8 kModeAnalog = 2;
constexpr RMuint8 kModeVsb = 3;
// In MHz; Divider adds it to the channel frequency, so the PLL is set above the channel by this
// amount.
constexpr double kIfAnalog = 45.75;
constexpr double kIfDigital = 44.0;
constexpr RMuint8 kPllLockBit = 0x40;
constexpr std::uint64_t kStep = 1024;

// File-level state set by Init: a second instance would take over the bus and addresses of the
// first.
const SGpioI2cBus* pI2calContext = nullptr;
RMuint8 g_demod = 0;
RMuint8 g_pll = 0;
RMuint8 g_modeSet = 0;
RMuint8 g_modeRead = 0;
// Failed PLL writes are counted here because WritePll returns nothing.
RMuint32 errors = 0;
// Held during PLL writes from WritePll; the PLL status reads in this file don't take it.
pthread_mutex_t mutexI2Clock = PTHREAD_MUTEX_INITIALIZER;

struct PllLock {
  PllLock() { pthread_mutex_lock(&mutexI2Clock); }
  ~PllLock() { pthread_mutex_unlock(&mutexI2Clock); }
  // A copy would unlock the mutex a second time when destroyed.
  PllLock(const PllLock&) = delete;
  PllLock& operator=(const PllLock&) = delete;
};

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

bool AnalogueTune(RMuint32 standard) {
  return standard == TunerMode_Analog_NTSC || standard == TunerMode_Analog_NTSC2;
}

// Writes 0 and then 1 to register 0x02. The second write is skipped if the first fails, and the
// caller gets that failure.
RMstatus Reset() {
  RMstatus r = tuner_write_i2c(pI2calContext, g_demod, 0x02, 0x00);
  if (r == RM_OK) r = tuner_write_i2c(pI2calContext, g_demod, 0x02, 0x01);
  return r;
}

RMstatus OperMode(RMuint8* mode) {
  RMuint8 v = 0;
  RMstatus r = tuner_read_i2c(pI2calContext, g_demod, 0x00, &v);
  *mode = static_cast<RMuint8>(v & 3);
  return r;
}

// VSB reports carrier lock in bit 7, the other modes in bit 1, so the mode has to be known first.
// A failed read counts as no lock.
bool CarrierLock(RMuint8 mode) {
  RMuint8 v = 0;
  if (tuner_read_i2c(pI2calContext, g_demod, 0x1c, &v) != RM_OK) return false;
  return mode == kModeVsb ? (v & 0x80) != 0 : (v & 0x02) != 0;
}

bool DataLock() {
  RMuint8 v = 0;
  // Here a clear bit means lock. The read status must be checked as well, or a failed read that
  // left v at 0 would look like a lock.
  return tuner_read_i2c(pI2calContext, g_demod, 0x38, &v) == RM_OK && !(v & 0x02);
}

// Four bytes to the PLL, holding the driver's own PLL lock.
void WritePll(const RMuint8* bytes, RMuint32 count, RMuint32 zero = 0) {
  if (!pI2calContext) tuner::AssertFailed(387, kModule);
  if (count == 0) tuner::AssertFailed(388, kModule);
  if (!bytes) tuner::AssertFailed(389, kModule);
  if (zero != 0) tuner::AssertFailed(390, kModule);
  // Repeats the asserted conditions so that a bad argument also ends the call if AssertFailed
  // returns; the mutex isn't taken yet.
  if (!pI2calContext || count == 0 || !bytes || zero != 0) return;
  PllLock lock;
  RMuint8* copy = static_cast<RMuint8*>(std::malloc(count));
  if (!copy) return;
  for (RMuint32 i = 0; i < count; ++i) copy[i] = bytes[i];
  RMuint32 n = count;
  if (I2Cal_Write(pI2calContext, g_pll, copy, &n) != RM_OK) ++errors;
  std::free(copy);
}

// Counts 62.5 kHz steps in channel plus IF. Channel 57 MHz with the digital IF is 101000 kHz, so
// the divider is 1616.
RMuint32 Divider(double mhz, double ifMHz) {
  const double khz = std::trunc((mhz + ifMHz) * 1000);
  return static_cast<RMuint32>(std::trunc(khz / 62.5));
}

// One bit per band; the upper borders are exclusive, so 166 MHz already gives 2 and 452 MHz gives
// 4.
RMuint8 Band(double mhz) { return mhz < 166 ? 1 : (mhz < 452 ? 2 : 4); }

// Sends the divider high byte first, with the top bit kept clear. 1616 is 0x650 and goes out as
// 0x06, 0x50. The divider has 15 bits; 803 MHz with the analogue IF needs 13580, which fits.
void Program(double mhz, double ifMHz, RMuint8 control, RMuint8 fifth) {
  const RMuint32 n = Divider(mhz, ifMHz);
  const RMuint8 b[4] = {static_cast<RMuint8>((n >> 8) & 0x7f), static_cast<RMuint8>(n & 0xff), control, fifth};
  WritePll(b, 4);
}

// Program [N, 0x86, band], [N, 0x9e, aux], and [N, 0x86, band] again when
// the PLL reports lock.
void TunePll(double mhz, double ifMHz, RMuint8 aux) {
  Program(mhz, ifMHz, 0x86, Band(mhz));
  Pause(kStep);
  Program(mhz, ifMHz, 0x9e, aux);
  Pause(kStep);
  RMuint32 status = 0;
  // The read reports success as non-zero, and the status word is used only after that test.
  if (lgdt3303_read_pll(pI2calContext, g_pll, 0, 1, &status) && (status & kPllLockBit)) {
    Program(mhz, ifMHz, 0x86, Band(mhz));
  }
}

// The AFC codes' offsets in kHz (codes 8-12 count nothing).
bool InWindow(RMuint8 code) {
  static const double kOffset[16] = {-12.5, -37.5, -62.5, -87.5, -112.5, -137.5, -137.5, -187.5,
                                     -1e9,  -1e9,  -1e9,  -1e9,  -1e9,   62.5,   37.5,   12.5};
  // One comparison is enough because no offset exceeds 62.5. Codes 0 to 2 and 13 to 15 pass; the
  // large negative entries make codes 8 to 12 fail.
  return kOffset[code & 0xf] >= -62.5;
}

// Takes ten samples of the PLL lock and the TDA9885 AFC code and accepts seven good ones. A failed
// PLL read ends the check at once, while a missing lock or a failed TDA9885 read just loses that
// sample.
RMstatus FrequencyWindow() {
  int counts = 0;
  for (int i = 0; i < 10; ++i) {
    RMuint32 status = 0;
    if (!lgdt3303_read_pll(pI2calContext, g_pll, 0, 1, &status)) {
      std::printf("Can't Get PLL Status ");
      return RM_ERROR;
    }
    if (!(status & kPllLockBit)) continue;
    RMuint8 v = 0;
    if (tda9885_read_i2c(pI2calContext, kIfDemod, &v) != RM_OK) continue;
    // Both top bits must be set before the AFC code counts. For 0xc2, bits 1 to 4 give code 1,
    // which is -37.5 kHz and inside the window.
    if (v < 192) {
      Pause(200);
    } else if (InWindow(static_cast<RMuint8>((v >> 1) & 0xf))) {
      ++counts;
      Pause(200);
    }
  }
  return counts >= 7 ? RM_OK : RM_ERROR;
}

// The caller passes whole MHz, so the four steps cover the quarters above it: 57, 57.25, 57.5 and
// 57.75. Each gets up to ten window checks.
RMstatus TuneAnalogue(RMuint32 mhz) {
  for (int step = 0; step < 4; ++step) {
    const double f = mhz + 0.25 * step;
    Pause(kStep);
    TunePll(f, kIfAnalog, 0x30);
    for (int i = 0; i < 10; ++i) {
      if (FrequencyWindow() == RM_OK) {
        std::printf("Locked at %2f\n", f);
        return RM_OK;
      }
      Pause(kStep);
    }
  }
  // Also RM_OK when no step locked, which is why lgdt3303_Scan runs FrequencyWindow again after
  // the tune.
  return RM_OK;
}

// Maps dB to 0 to 100 in four straight parts that meet at 10 dB (40), 16 dB (65) and 24 dB (85).
// 13 dB gives 3/6 * 25 + 40 = 52.5, cut to 52; from 33 dB up it is 100. The input must not be
// negative, which lgdt3303_getSNR ensures.
RMuint32 Quality(double s) {
  double q;
  if (s <= 10) {
    q = 4 * s;
  } else if (s <= 16) {
    q = (s - 10) / 6 * 25 + 40;
  } else if (s <= 24) {
    q = (s - 16) * 0.125 * 20 + 65;
  } else {
    q = (s - 24) / 9 * 15 + 85;
  }
  const RMuint32 v = static_cast<RMuint32>(q);
  return v > 100 ? 100 : v;
}

}  // namespace

extern "C" {

RMstatus lgdt3303_getSNR(double* snr) {
  *snr = 0;
  RMuint8 mode = 0;
  // The mode is read from the chip instead of taken from g_modeSet, so the registers and formula
  // follow what the demodulator is really running.
  if (OperMode(&mode) != RM_OK) {
    std::printf("lgdt3303_getSNR : Can't get Oper Mode");
    return RM_ERROR;
  }
  RMuint8 a = 0, b = 0, c = 0;
  if (mode == kModeVsb) {
    if (tuner_read_i2c(pI2calContext, g_demod, 0x6e, &a) != RM_OK ||
        tuner_read_i2c(pI2calContext, g_demod, 0x71, &b) != RM_OK ||
        tuner_read_i2c(pI2calContext, g_demod, 0x72, &c) != RM_OK) {
      return RM_ERROR;
    }
    // A 19-bit value, three bits of it from the first register; larger means a worse signal. 256
    // gives 25600 / 256 = 100, or 20 dB.
    const RMuint32 d = static_cast<RMuint32>((a & 7) << 16 | b << 8 | c);
    // A quotient of 0 (d above 25600) has no logarithm: 0 dB.
    const RMuint32 q = d ? 25600 / d : 0;
    *snr = q ? 10 * std::log10(static_cast<double>(q)) : 0;
  } else if (mode == 0 || mode == 1) {
    if (tuner_read_i2c(pI2calContext, g_demod, 0x1a, &a) != RM_OK ||
        tuner_read_i2c(pI2calContext, g_demod, 0x1b, &b) != RM_OK) {
      return RM_ERROR;
    }
    const RMuint32 d = static_cast<RMuint32>(a << 8 | b);
    const RMuint32 k = mode == 0 ? 688128 : 696320;
    // The two extreme readings give 0 dB, and excluding 0 also prevents a division by zero. The
    // division drops the fraction: in mode 0 a reading of 2688 gives 256, about 24.1 dB.
    const RMuint32 q = (d && d != 0xffff) ? k / d : 0;
    *snr = q ? 10 * std::log10(static_cast<double>(q)) : 0;
  } else {
    return RM_ERROR;
  }
  if (*snr < 0) *snr = 0;
  return RM_OK;
}

RMstatus lgdt3303_Init(STunerInstance* inst, RMuint8) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  pI2calContext = inst->bus;
  g_demod = inst->demodAddress;
  g_pll = inst->tunerAddress;
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  if (Reset() != RM_OK) std::printf("Can't full reset tuner.");
  struct Analog {
    RMuint32 standard;
    RMuint8 b[3];
  };
  static const Analog kAnalog[] = {{TunerMode_Analog_BG, {0x16, 0x70, 0x49}},   {TunerMode_Analog_I, {0x16, 0x70, 0x4a}},
                                   {TunerMode_Analog_DK, {0x16, 0x70, 0x4b}},   {TunerMode_Analog_L, {0x06, 0x50, 0x4b}},
                                   {TunerMode_Analog_Lp, {0x86, 0x50, 0x53}},   {TunerMode_Analog_NTSC, {0x17, 0x20, 0x44}},
                                   {TunerMode_Analog_NTSC2, {0x17, 0x20, 0x44}}};
  // A matching analogue standard sets TDA9885 registers 0 to 2 and returns, so the VSB table isn't
  // written. Standards not in the list go on to VSB.
  for (const auto& a : kAnalog) {
    if (a.standard != inst->standard) continue;
    if (AnalogueTune(a.standard)) std::printf("Init NTSC Mode");
    for (RMuint8 r = 0; r < 3; ++r) tda9885_write_i2c(pI2calContext, kIfDemod, r, a.b[r]);
    g_modeSet = kModeAnalog;
    return RM_OK;
  }
  g_modeSet = kModeVsb;
  RMstatus r = tuner_init_i2c(pI2calContext, g_demod, LGDT3303_INIT_VSB_I2CDATA, 6);
  if (r != RM_OK) {
    std::fprintf(stderr, "Failed to Init LGDT3303 Tuner. \n");
    std::printf("Can't Init Mode ");
    return r;
  }
  r = OperMode(&g_modeRead);
  if (r != RM_OK) {
    std::printf("Can't get OperMode");
    return r;
  }
  // A mismatch is just printed; Init still succeeds if the bus transfers did.
  if (g_modeRead != g_modeSet) {
    std::printf("Check oper Mode Failed. Init : %d, Check : %d\n", g_modeSet, g_modeRead);
  }
  return RM_OK;
}

RMstatus lgdt3303_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32*) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // The fraction is dropped: a request for 195750000 Hz becomes 195 MHz.
  const RMuint32 mhz = frequency / 1000000;
  std::printf("lgdt3303_SetFrequency(%d) Mhz\n", static_cast<int>(mhz));
  if (AnalogueTune(inst->standard)) return TuneAnalogue(mhz);
  Pause(200);
  if (Reset() != RM_OK) std::printf("Can't full reset tuner.");
  // In MHz, tried in this order; the first with data lock ends the tune.
  static const double kCandidates[5] = {0, -0.0625, -0.125, 0.0625, 0.125};
  bool carrierSeen = false;
  for (double offset : kCandidates) {
    const double f = mhz + offset;
    std::printf("tune Freq %f\n", f);
    TunePll(f, kIfDigital, 0x50);
    // The demodulator is reset after each PLL change, before its lock bits are read for the new
    // frequency.
    if (Reset() != RM_OK) std::printf("Can't Reset at lgdt3303_SetFrequency");
    RMuint8 mode = kModeVsb;
    OperMode(&mode);
    bool carrier = false;
    for (int i = 0; i < 20 && !carrier; ++i) {
      carrier = CarrierLock(mode);
      if (!carrier) Pause(200);
    }
    // Stays set across candidates: once one has shown a carrier, the following ones go on to the
    // data lock test even if their own carrier check failed.
    carrierSeen = carrierSeen || carrier;
    if (!carrierSeen) continue;
    bool data = false;
    for (int i = 0; i < 20 && !data; ++i) {
      data = DataLock();
      if (!data) Pause(200);
    }
    if (!data) continue;
    // Keeps the best of ten readings, for the messages; the SNR doesn't decide the result.
    double best = 0;
    for (int i = 0; i < 10; ++i) {
      double s = 0;
      if (lgdt3303_getSNR(&s) != RM_OK) std::printf("lgdt3303_getSNR failed");
      if (s > best) best = s;
      Pause(25);
    }
    std::printf("Freq %2f with snr= %2f\n", f, best);
    if (best > 0) {
      std::printf("Locked, SNR = %2f\n", best);
    } else {
      std::printf("No signal ");
    }
    return RM_OK;
  }
  std::printf("No signal ");
  // The same status as after a lock, so a caller has to ask for SignalStatus to learn whether
  // there is a channel.
  return RM_OK;
}

RMstatus lgdt3303_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (!inst) tuner::AssertFailed(1146, kModule);
  if (!value) tuner::AssertFailed(1147, kModule);
  if (!inst || !value) return RM_OK;
  if (property == SignalStatus) {
    if (AnalogueTune(inst->standard)) {
      RMuint8 v = 0;
      *value = TunerSignal_NoSignal;
      if (tda9885_read_i2c(pI2calContext, kIfDemod | 1, &v) == RM_OK) {
        std::printf("Data Byte = 0x%x\n", v);
        // The byte's top bit is tested first, so the ten-sample window check is skipped when it is
        // clear.
        if ((v & 0x80) && FrequencyWindow() == RM_OK) *value = TunerSignal_Locked;
      }
      return RM_OK;
    }
    RMuint8 mode = kModeVsb;
    OperMode(&mode);
    *value = TunerSignal_NoSignal;
    // Up to 20 rounds of 200 us. Data lock is read 170 us after the carrier and only if the
    // carrier was there, so both must hold in the same round.
    for (int i = 0; i < 20; ++i) {
      Pause(30);
      const bool carrier = CarrierLock(mode);
      Pause(170);
      if (carrier && DataLock()) {
        *value = TunerSignal_Locked;
        break;
      }
    }
    return RM_OK;
  }
  // Other properties return RM_OK and leave the value as it was.
  if (property != SignalQuality && property != SignalStrength) return RM_OK;
  double s = 0;
  RMstatus r = lgdt3303_getSNR(&s);
  if (r != RM_OK) {
    std::printf("lgdt3303_getSNR failed");
    *value = 0;
    return r;
  }
  if (property == SignalQuality) {
    *value = Quality(s);
  } else {
    // Three points per dB: 20 dB gives 60, and from 33.4 dB up the result is held at 100.
    const RMuint32 v = static_cast<RMuint32>(3 * s);
    *value = v >= 100 ? 100 : v;
  }
  return RM_OK;
}

RMstatus lgdt3303_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8*, RMuint32* result) {
  if (TUNER_ASSERT_FAILS(inst != nullptr && result != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  // Must come before the loop, whose exit test computes end - f and would wrap if start were above
  // end.
  if (end < start) return TUNER_NOTHING_FOUND;
  std::printf("lgdt3303_Scan Called");
  if (!AnalogueTune(inst->standard)) return RM_OK;
  bool found = false;
  for (RMuint32 f = start;;) {
    lgdt3303_SetFrequency(inst, f, nullptr);
    // Each hit overwrites the result, so the last frequency found remains. Without a hit the
    // result isn't written.
    if (FrequencyWindow() == RM_OK) {
      *result = f;
      found = true;
      std::printf("./bramsolt T 7 M m C %ld \n", static_cast<long>(f));
    }
    // Moves by 1 MHz until the first hit and by 8 MHz from then on, whether or not later
    // frequencies lock.
    const RMuint32 step = found ? 8000000 : 1000000;
    // The loop's only exit. As f moves on only when the step fits, it stays at or below end.
    if (step > end - f) break;  // past the end (a step that would wrap ends it too)
    f += step;
  }
  std::printf("Scan Finish");
  return RM_OK;
}

// Clears the bus pointer but keeps addresses and modes; Init must run before the next use.
RMstatus lgdt3303_Close(STunerInstance*) {
  pI2calContext = nullptr;
  return RM_OK;
}

}  // extern "C"
