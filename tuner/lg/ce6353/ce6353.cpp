// CE6353 DVB-T driver: register tables, the tune over five frequency
// offsets with the PLL tables from the builder, lock count and readings.
#include "ce6353.h"

#include <cstdio>

#include "pll_builders.h"
#include "tuner_assert.h"
#include "tuner_time.h"
#include "tunerapi.h"

extern "C" {
// Register, value pairs. Index 3, the value for register 0x51, is rewritten by ce6353_Init, so
// inserting or moving pairs means changing that index too.
RMuint8 CE6353_INIT_I2CDATA[10] = {0x50, 0x0b, 0x51, 0x44, 0x52, 0x46, 0x53, 0x15, 0x54, 0x0f};
// The builder fills in the value bytes before each use, so the values given here are just a
// starting state; the register numbers at the even indices must stay.
RMuint8 CE6353_PLL_I2CDATA[10] = {0x67, 0xc0, 0x68, 0x0f, 0x69, 0x55, 0x6a, 0xbc, 0x6b, 0x0c};
// The pairs of the tune's first step; the tune writes them itself.
RMuint8 CE6353_SET_FREQ_I2CDATA[20] = {0x56, 0x31, 0x57, 0x62, 0x89, 0x03, 0x6e, 0x40, 0x6f, 0x81,
                                       0x5e, 0x40, 0x6c, 0xcd, 0x6d, 0x7e, 0x5a, 0x4c, 0x5f, 0x12};
}

namespace {

constexpr const char* kModule = "lg/ce6353";
constexpr RMuint32 kLowest = 470000000;
constexpr RMuint32 kHighest = 861000000;
// The number of lock bits LockCount can see: four in mask 0x2b and two in mask 0x30. Change a mask
// and this number has to follow.
constexpr int kLocked = 6;
constexpr std::uint64_t kTryMicros = 1024;
constexpr std::uint64_t kStatusMicros = 2048;
constexpr RMuint8 kPllLockBit = 0x40;

// The bus and the two addresses belong to the file, not to an instance, so a second ce6353_Init
// redirects the first instance's calls as well.
const SGpioI2cBus* pI2calContext = nullptr;
RMuint8 g_demod = 0;
RMuint8 g_tuner = 0;

void Pause(std::uint64_t micros) { tuner::SleepMicros(micros); }

// Prints the failure and returns it; most callers go on regardless, so one failed write doesn't
// stop a tune.
RMstatus Write(RMuint8 reg, RMuint8 value, const char* what = nullptr) {
  RMstatus r = tuner_write_i2c(pI2calContext, g_demod, reg, value);
  if (r != RM_OK) {
    std::printf("Failed to write to 0x%x val 0x%x. \n", reg, value);
    if (what) std::printf("%s", what);
  }
  return r;
}

// Callers preset the byte to 0, so a failed read that leaves it alone adds no lock bits and no
// SNR.
RMstatus Read(RMuint8 reg, RMuint8* value) {
  RMstatus r = tuner_read_i2c(pI2calContext, g_demod, reg, value);
  if (r != RM_OK) std::printf("Failed to read reg 0x%x\n", reg);
  return r;
}

// Each round clears the lowest set bit, so the loop runs once per set bit: 0x2b goes to 0x2a,
// 0x28, 0x20 and 0, giving 4.
int Bits(RMuint8 v, RMuint8 mask) {
  int n = 0;
  for (v &= mask; v; v &= static_cast<RMuint8>(v - 1)) ++n;
  return n;
}

// The largest count of lock bits over up to 10 tries, 1024 us apart.
int LockCount() {
  int best = 0;
  for (int i = 0; i < 10; ++i) {
    RMuint8 a = 0, b = 0;
    Read(0x06, &a);
    Read(0x07, &b);
    int n = Bits(a, 0x2b) + Bits(b, 0x30);
    // Tries aren't combined: the six bits must be set in one pair of reads, and two tries with
    // five different bits each still give 5.
    if (n > best) best = n;
    // A full count leaves without waiting; otherwise the pauses add up to about 10 ms.
    if (best == kLocked) break;
    Pause(kTryMicros);
  }
  return best;
}

RMuint8 BandwidthOf(RMuint32 hz, const RMuint32* params) {
  // Without a parameter block the spacing is 0, which matches no width and leads to the choice by
  // frequency.
  const RMuint32 spacing = params ? params[1] : 0;
  if (spacing == 7000000) {
    std::printf("Set freq with band size = 7M\n");
    return 7;
  }
  if (spacing == 8000000) {
    std::printf("Set freq with band size = 8M\n");
    return 8;
  }
  if (spacing == 6000000) {
    std::printf("Set freq with band size = 6M\n");
    return 6;
  }
  std::printf("No support Bandwidth Size. Use Auto band by default \n");
  // The result must stay within 6 to 8, since the tune uses it minus 6 as a table row. 474 MHz
  // gives 8.
  return hz < 155250000 ? 6 : (hz < 440250000 ? 7 : 8);
}

void WritePllTable(float mhz, RMuint32 bandForm) {
  pll_makePllDataForInitI2c(0, g_tuner, CE6353_PLL_I2CDATA, mhz, 3, 5, 1, 4, 3, 1, bandForm);
  // The PLL's address goes into the builder, while the table itself is sent to the demodulator. If
  // the table fails, register 0x70 isn't written.
  if (tuner_init_i2c(pI2calContext, g_demod, CE6353_PLL_I2CDATA, 5) != RM_OK ||
      Write(0x70, 0x01) != RM_OK) {
    std::fprintf(stderr, "Failed to Init CE6353 Tuner. \n");
  }
  Pause(200);
}

// One offset: PLL tables, PLL lock, demodulator lock. `status` gets the
// result of the last PLL status read.
bool TryOffset(float mhz, RMstatus* status) {
  // Both band forms are sent, form 1 first, each followed by 1 in register 0x70; the 2 comes after
  // both.
  WritePllTable(mhz, 1);
  WritePllTable(mhz, 0);
  Write(0x70, 0x02);
  RMuint8 pll = 0;
  bool pllLocked = false;
  // Up to 21 reads with 20 pauses between them, about 41 ms, before the offset is given up.
  for (int i = 0; i <= 20 && !pllLocked; ++i) {
    if (i > 0) Pause(kStatusMicros);
    *status = tuner_read_i2c(pI2calContext, g_demod, 0x08, &pll);
    if (*status != RM_OK) std::printf("Can't Read PLL Status Byte ");
    // The bit counts only together with a good status from the same read, so a byte left from an
    // earlier try can't pass for lock.
    pllLocked = *status == RM_OK && (pll & kPllLockBit);
  }
  if (!pllLocked) {
    std::printf("PLL is Not Lock. May be PLL Address or Band Size invalid !");
    std::printf("PLL Status byte = 0x%x\n", pll);
    return false;
  }
  Pause(kTryMicros);
  bool locked = false;
  // Each round may itself take ten tries, so a demodulator slow to settle gets up to thirty before
  // the next offset is tried.
  for (int i = 0; i < 3 && !locked; ++i) {
    Pause(kTryMicros);
    locked = LockCount() == kLocked;
  }
  if (locked) std::printf("Locked at freq = %2f\n", static_cast<double>(mhz));
  RMuint8 snr = 0, a = 0, b = 0;
  Read(0x10, &snr);
  Read(0x0a, &a);
  Read(0x0b, &b);
  std::printf("SNR = %ld \n", static_cast<long>(snr));
  if (locked) std::printf("Locked at freq = %2f\n", static_cast<double>(mhz));
  return locked;
}

}  // namespace

extern "C" {

RMstatus ce6353_Init(STunerInstance* inst, RMuint8) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  pI2calContext = inst->bus;
  g_demod = inst->demodAddress;
  g_tuner = inst->tunerAddress;
  inst->lowestFrequency = kLowest;
  inst->highestFrequency = kHighest;
  // The table is global and keeps its last state; without this line a parallel Init after a serial
  // one would still send 0x64.
  CE6353_INIT_I2CDATA[3] = 0x44;
  if (inst->standard == TunerMode_DvbT_Parallel) {
    std::printf("PN: TunerMode_DvbT_Parallel ");
  } else if (inst->standard == TunerMode_DvbT_Serial) {
    std::printf("PN: TunerMode_DvbT_Serial ");
    CE6353_INIT_I2CDATA[3] = 0x64;
  }
  // From here on failures of single writes are printed but not returned; a failed table is what
  // makes Init fail.
  RMstatus r = tuner_init_i2c(pI2calContext, g_demod, CE6353_INIT_I2CDATA, 5);
  if (r != RM_OK) {
    std::fprintf(stderr, "Failed to Init CE6353 Tuner. \n");
    return r;
  }
  Pause(200);
  Write(0x55, 0x80, "Can't full reset tuner.");
  Write(0xea, 0x01);
  Write(0xea, 0x00, "Can't calibrates ADC ");
  return RM_OK;
}

RMstatus ce6353_SetFrequency(STunerInstance* inst, RMuint32 frequency, RMuint32* params) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  Write(0x55, 0x40, "Can't soft reset tuner.");
  struct Step {
    RMuint8 reg, value;
    const char* what;
  };
  static const Step kSteps[] = {{0x56, 0x31, nullptr},
                                {0x57, 0x62, "Can't set AGC "},
                                {0x89, 0x03, "Can't set AGC Control "},
                                {0x6e, 0x40, nullptr},
                                {0x6f, 0x81, nullptr},
                                {0x5e, 0x40, "Can't set TPS_of_OFDM "},
                                {0x6c, 0xcd, nullptr},
                                {0x6d, 0x7e, "can't set Input Freq (IF) To SamplingRate"},
                                {0x5a, 0x4c, nullptr},
                                {0x5f, 0x12, "Can't set control out put "}};
  for (const auto& s : kSteps) Write(s.reg, s.value, s.what);

  // Registers and value columns run in the same order, and the rows are 6, 7 and 8 MHz. For 8 MHz,
  // 0x65 gets 0x67, 0x66 gets 0xe5, 0x64 gets 0x36 and 0x5c gets 0x75.
  static const RMuint8 kBandRegs[4] = {0x65, 0x66, 0x64, 0x5c};
  static const RMuint8 kBandValues[3][4] = {{0x4d, 0xec, 0x34, 0x9c}, {0x5a, 0xe9, 0x35, 0x86},
                                            {0x67, 0xe5, 0x36, 0x75}};
  const RMuint8 mhz = BandwidthOf(frequency, params);
  for (int i = 0; i < 4; ++i) Write(kBandRegs[i], kBandValues[mhz - 6][i], "Can't set Bandwidth ");
  Pause(500);

  // In MHz, the nominal frequency first. A request for 474 MHz tries 474, 474.0625, 474.125,
  // 473.9375 and 473.875, and stops at the first lock.
  static const float kOffsets[5] = {0.0f, 0.0625f, 0.125f, -0.0625f, -0.125f};
  RMstatus status = RM_OK;
  for (float offset : kOffsets) {
    const float f = static_cast<float>(frequency / 1e6) + offset;
    if (TryOffset(f, &status)) break;
  }
  // This is the status of the last PLL read: RM_OK says the bus worked, not that a channel locked.
  // Callers check the lock themselves, as ce6353_Scan does.
  return status;
}

RMstatus ce6353_GetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  if (!inst) tuner::AssertFailed(1185, kModule);
  if (!value) tuner::AssertFailed(1186, kModule);
  // A null argument still yields RM_OK, with nothing written.
  if (!inst || !value) return RM_OK;
  RMuint8 v = 0;
  switch (property) {
    case SignalStatus:
      *value = LockCount() == kLocked ? TunerSignal_Locked : TunerSignal_NoSignal;
      break;
    // Piecewise scale whose parts meet: a reading of 49 gives 49, 110 gives 60/6 + 50 = 60, 199
    // gives 74, 200 gives 75, and 250 or more gives 100.
    case SignalQuality:
      Read(0x10, &v);
      *value = v < 50 ? v : (v < 200 ? (v - 50) / 6 + 50 : (v < 250 ? (v - 200) / 2 + 75 : 100));
      break;
    case SignalStrength: {
      RMuint8 a = 0, b = 0;
      Read(0x0a, &a);
      Read(0x0b, &b);
      // Without all six lock bits the strength is 0. With them it is a third of the SNR byte, so
      // it can't exceed 85.
      if (LockCount() < kLocked) {
        *value = 0;
      } else {
        Read(0x10, &v);
        *value = v / 3u;
      }
      break;
    }
    default:
      break;
  }
  return RM_OK;
}

RMstatus ce6353_Scan(STunerInstance* inst, RMuint32 start, RMuint32 end, RMuint8*, RMuint32* result) {
  if (TUNER_ASSERT_FAILS(inst != nullptr, kModule)) return TUNER_INVALID_ARGUMENT;
  RMuint32 block[TUNER_PARAM_WORDS] = {};
  bool found = false;
  // The caller learns the first channel found (0: none).
  if (result) *result = 0;
  // If end lies below start the body doesn't run, and the caller gets RM_OK with a result of 0.
  for (RMuint32 f = start; f <= end;) {
    std::printf("Test frequency : %ld  ...", static_cast<long>(f));
    const RMuint32 mhz = f <= 155249999 ? 6 : (f < 440250000 ? 7 : 8);
    block[1] = mhz * 1000000;
    if (ce6353_SetFrequency(inst, f, block) != RM_OK) return RM_ERROR;
    RMuint8 snr = 0;
    const bool locked = LockCount() > 5;
    Read(0x10, &snr);
    RMuint32 step = 1000000;
    // A hit needs full lock and an SNR byte of at least 200; lock with less is treated as no
    // signal.
    if (locked && snr >= 200) {
      std::printf("locked ");
      if (!found && result) *result = f;
      found = true;
      step = mhz * 1000000;
    } else {
      if (locked) std::printf("no signal ");
      // Until the first hit the scan moves by 1 MHz; afterwards by whole channels, hit or not.
      // With 8 MHz channels, a first hit at 474 MHz leads to 482 and 490.
      if (found) step = mhz * 1000000;
    }
    // The loop condition keeps f at or below end, so this subtraction can't wrap.
    if (step > end - f) break;  // past the end (a step that would wrap ends it too)
    f += step;
  }
  return RM_OK;
}

// Drops the bus pointer, so Init must run again before any other call; the instance itself isn't
// touched.
RMstatus ce6353_Close(STunerInstance*) {
  std::printf("Kvel_TEST: ce6353_Close");
  pI2calContext = nullptr;
  return RM_OK;
}

}  // extern "C"
