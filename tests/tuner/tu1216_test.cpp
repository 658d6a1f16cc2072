// The TU1216 driver over the NXP BSL stand-ins, on the TDA10046 model with
// its gated PLL: DSP load, translation table, readings, two units, scans.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dvbt_fixture.h"
#include "model_table.h"
#include "sim/sim_nxpbsl.h"
#include "tmbsl10046.h"
#include "tu1216.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::kPll;
using tunertest::kTda10046;
using tunertest::Pairs;
using tunertest::RegWrites;
using tunertest::SlaveLog;

constexpr RMuint32 kTu1216 = TunerModel_Philips_TU1216;

class Tu1216 : public tunertest::Tda10046Bus {
 protected:
  void SetUp() override {
    Tda10046Bus::SetUp();
    tunerapi::ClearTable();
    sim_nxpbsl_reset();
    g_uI2cErrors = 0;
  }
  void TearDown() override {
    for (RMuint32 h : handles_) tunerapiClose(h);
    EXPECT_EQ(sim_nxpbsl_open_units_10046(), 0u) << "a BSL unit left open";
    EXPECT_EQ(sim_nxpbsl_open_units_6651(), 0u);
    tunerapi::ClearTable();
    Tda10046Bus::TearDown();
  }
  RMuint32 Open(SGpioI2cBus* bus = nullptr, RMuint8 demod = kTda10046, RMuint8 pll = kPll,
                RMstatus expect = RM_OK) {
    STunerDeviceConfig config{kTu1216, TunerMode_DvbT_Parallel, TunerInput_1, 0, bus ? bus : &bus_, demod, pll};
    RMuint32 h = 0;
    EXPECT_EQ(tunerapiOpen(&config, &h), expect);
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  RMuint32 Get(RMuint32 h, RMuint32 property, RMstatus expect = RM_OK) {
    RMuint32 v = 0xdeadbeef;
    EXPECT_EQ(tunerapiGetProperty(h, property, &v), expect) << std::hex << property;
    return v;
  }
  std::vector<RMuint32> handles_;
};

TEST_F(Tu1216, LoadDspThenTheBslsOpenBothChips) {
  sim_llad_tda10046_ready_after(kTda10046, 2);
  RMuint32 h = Open();
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 1u);
  // Load DSP: 0x3b bit 0 cleared, 0x07 bit 3 set, 0x57 = 0, the image.
  const Pairs load = {{0x3b, 0x00}, {0x07, 0x08}, {0x57, 0x00}, {0x58, progoak_host_v26[0]}};
  Pairs writes = RegWrites(kTda10046);
  ASSERT_GE(writes.size(), load.size());
  EXPECT_EQ(Pairs(writes.begin(), writes.begin() + 4), load);
  EXPECT_EQ(sim_nxpbsl_open_units_10046(), 1u);
  EXPECT_EQ(sim_nxpbsl_open_units_6651(), 1u);
  RMuint32 low = 0;
  EXPECT_EQ(tunerapiGetProperty(h, TunerLowestFrequency, &low), RM_OK);
  EXPECT_EQ(low, 49000000u);

  // Closed and opened again: the DSP runs, nothing is loaded.
  ASSERT_EQ(tunerapiClose(h), RM_OK);
  handles_.clear();
  EXPECT_EQ(sim_nxpbsl_open_units_10046(), 0u);
  Open();
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 1u);
  EXPECT_EQ(g_uI2cErrors, 0u);
}

class Tu1216Running : public Tu1216 {
 protected:
  void SetUp() override {
    Tu1216::SetUp();
    sim_llad_tda10046_set_running(kTda10046, 1);
    sim_rf_add_channel(482000000, SIM_RF_DVBT, 40, 20);
  }
};

TEST_F(Tu1216Running, WrongChipAndThirdUnitRefused) {
  sim_llad_reg_set(kTda10046, 0x00, 0x47);
  STunerInstance inst = Instance();
  EXPECT_EQ(tu1216_Init(&inst, 0), TUNER_NOTHING_FOUND);
  Open(nullptr, kTda10046, kPll, RM_ERROR);
  EXPECT_EQ(FindEmptyIndex(), 0u);
  sim_llad_reg_set(kTda10046, 0x00, 0x46);
  Open();
  Open();
  Open(nullptr, kTda10046, kPll, RM_ERROR);  // both units taken
  // A standard the driver does not take leaves no BSL unit behind.
  ASSERT_EQ(tunerapiClose(handles_.back()), RM_OK);
  handles_.pop_back();
  STunerDeviceConfig analog{kTu1216, TunerMode_Analog_BG, TunerInput_1, 0, &bus_, kTda10046, kPll};
  RMuint32 h = 0;
  EXPECT_EQ(tunerapiOpen(&analog, &h), RM_ERROR);
  EXPECT_EQ(sim_nxpbsl_open_units_10046(), 1u);
}

TEST_F(Tu1216Running, TuneProgramsThePllBehindTheGate) {
  RMuint32 h = Open();
  sim_llad_reg_writes_clear(kTda10046);
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  // The TDA6651 BSL's divider: N = (f + 36166667 + 83333) / 166667.
  EXPECT_EQ(tunertest::Tda665xLast(kPll), (Bytes{0x0b, 0xf5, 0xca, 0x68}));
  // Gate opened and closed around the tuner's write by the 10046 BSL.
  EXPECT_EQ(tunertest::WritesOf(kTda10046, 0x07), (Bytes{0x02, 0x00}));
  EXPECT_EQ(Get(h, TuneFrequency), 474000000u);
  ASSERT_EQ(tunerapiTune(h, 482000000), RM_OK);
  // Searching for the BSL's two steps (the tune took one), then locked.
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Searching));
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  Get(h, SignalStatus);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_NoSignal));
  EXPECT_EQ(g_uI2cErrors, 0u);
}

struct BlockCase {
  int word;
  RMuint32 value;
  RMstatus expect;
};

TEST_F(Tu1216Running, TranslationTable) {
  STunerInstance inst = Instance();
  inst.unit = 0;
  ASSERT_EQ(tu1216_Init(&inst, 0), RM_OK);
  const BlockCase cases[] = {
      {1, 7000000, RM_OK},     {1, 6000000, RM_OK},     {1, 7500000, TUNER_INVALID_ARGUMENT},
      {2, 0x10a0a, RM_OK},     {2, 0x10a0b, TUNER_INVALID_ARGUMENT}, {3, 0x10b01, TUNER_INVALID_ARGUMENT},
      {3, 0x10b03, RM_OK},     {4, 0x10c0c, RM_OK},     {4, 0x10c0d, TUNER_INVALID_ARGUMENT},
      {5, 0x10d06, TUNER_INVALID_ARGUMENT}, {6, 0x10e04, TUNER_INVALID_ARGUMENT},
      {7, 0x10f05, RM_OK},     {8, 0x11004, TUNER_INVALID_ARGUMENT}, {9, 0x11109, RM_OK},
      {10, 0x1110a, TUNER_INVALID_ARGUMENT},
  };
  for (const auto& c : cases) {
    RMuint32 block[TUNER_PARAM_WORDS] = {};
    block[c.word] = c.value;
    sim_llad_log_clear();
    EXPECT_EQ(tu1216_SetFrequency(&inst, 474000000, block), c.expect) << std::hex << c.value;
    if (c.expect != RM_OK) {
      EXPECT_TRUE(SlaveLog(kTda10046).empty()) << "bus traffic for a refused block";
    }
  }
  EXPECT_EQ(tu1216_SetFrequency(&inst, 48999999, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tu1216_SetFrequency(&inst, 861000001, nullptr), TUNER_INVALID_ARGUMENT);

  // Defaults: spacing 8 MHz, spectral inversion code 1, priority code 1.
  ASSERT_EQ(tu1216_SetFrequency(&inst, 474000000, nullptr), RM_OK);
  RMuint32 v = 0;
  EXPECT_EQ(tu1216_GetData(&inst, ChannelSpacing, &v), RM_OK);
  EXPECT_EQ(v, 8000000u);
  EXPECT_EQ(tu1216_GetData(&inst, SpectralInversion, &v), RM_OK);
  EXPECT_EQ(v, 0x10b02u);
  EXPECT_EQ(tu1216_GetData(&inst, StreamPriority, &v), RM_OK);
  EXPECT_EQ(v, 0x11002u);

  // ExactFrequency: offset code 3 (-125 kHz) plus configuration item 10.
  RMuint32 block[TUNER_PARAM_WORDS] = {0, 0, 0x10a04};
  ASSERT_EQ(tu1216_SetFrequency(&inst, 474000000, block), RM_OK);
  ASSERT_EQ(tmbsl10046SetConfig(0, TMBSL10046_CONFIG_FREQ_ERR, 1000), TM_OK);
  EXPECT_EQ(tu1216_GetData(&inst, FrequencyOffset, &v), RM_OK);
  EXPECT_EQ(v, 0x10a04u);
  EXPECT_EQ(tu1216_GetData(&inst, ExactFrequency, &v), RM_OK);
  EXPECT_EQ(v, 474000000u - 125000u + 1000u);
  EXPECT_EQ(tu1216_GetData(&inst, SignalQuality, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tu1216_GetData(&inst, AnalogStatus, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tu1216_GetData(&inst, ExactFrequency + 1, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tu1216_Close(&inst), RM_OK);
  EXPECT_EQ(tu1216_Close(&inst), RM_ERROR);  // nothing left to close
}

struct TpsCase {
  RMuint8 r4, r5;
  RMuint32 property;
  RMuint32 value;
};

TEST_F(Tu1216Running, DetectedParametersAndLevels) {
  RMuint32 h = Open();
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  const TpsCase cases[] = {
      {0x02, 0x00, Constellation, 0x10c08},    {0x01, 0x00, Constellation, 0x10c06},
      {0x00, 0x00, Constellation, 0x10c03},    {0x0c, 0x00, GuardInterval, 0x10d05},
      {0x10, 0x00, TransmissionMode, 0x10e03}, {0x00, 0x00, TransmissionMode, 0x10e02},
      {0x60, 0x00, Hierarchy, 0x10f05},        {0x00, 0x04, CodeRateHP, 0x11108},
      {0x00, 0x08, CodeRateLP, 0x11103},
  };
  for (const auto& c : cases) {
    sim_llad_reg_set(kTda10046, 0x04, c.r4);
    sim_llad_reg_set(kTda10046, 0x05, c.r5);
    EXPECT_EQ(Get(h, c.property), c.value) << std::hex << c.property;
  }
  // A code the BSL reports outside the table: 9.
  sim_llad_reg_set(kTda10046, 0x04, 0x03);
  Get(h, Constellation, RM_ERROR);

  const struct {
    RMuint8 reg;
    RMuint32 strength;
  } levels[] = {{154 + 40, 40}, {153, 0}, {128, 0}, {255, 100}, {154, 0}, {254, 100}};
  for (const auto& c : levels) {
    sim_llad_reg_set(kTda10046, 0x52, c.reg);
    EXPECT_EQ(Get(h, SignalStrength), c.strength) << int(c.reg);
  }
}

// Two units on two buses: the bus of unit 1 is wired to pins 2 and 3.
TEST_F(Tu1216Running, TwoUnitsOnTwoBusesBothTune) {
  constexpr RMuint8 kDemod2 = 0x12;
  constexpr RMuint8 kPll2 = 0xc0;
  ASSERT_EQ(sim_llad_add_tda665x(kPll2, tunertest::kPllIf), 0);
  ASSERT_EQ(sim_llad_add_tda10046(kDemod2, kPll2), 0);
  sim_llad_tda10046_set_running(kDemod2, 1);
  SGpioI2cBus second = bus_;
  second.sclPin = 2;
  second.sdaPin = 3;

  RMuint32 a = Open();
  sim_llad_set_i2c_pins(2, 3);
  RMuint32 b = Open(&second, kDemod2, kPll2);
  sim_llad_set_i2c_pins(0, 1);
  ASSERT_EQ(tunerapiTune(a, 474000000), RM_OK);
  EXPECT_EQ(tunertest::Tda665xLast(kPll), (Bytes{0x0b, 0xf5, 0xca, 0x68}));
  sim_llad_set_i2c_pins(2, 3);
  ASSERT_EQ(tunerapiTune(b, 482000000), RM_OK);
  EXPECT_EQ(sim_llad_pll_writes(kPll2), 1u);
  sim_llad_set_i2c_pins(0, 1);
  EXPECT_EQ(Get(a, TuneFrequency), 474000000u);
  ASSERT_EQ(tunerapiTune(a, 490000000), RM_OK);
  EXPECT_EQ(sim_llad_pll_writes(kPll), 2u);
  EXPECT_EQ(g_uI2cErrors, 0u);
  sim_llad_set_i2c_pins(2, 3);
  ASSERT_EQ(tunerapiClose(b), RM_OK);
  sim_llad_set_i2c_pins(0, 1);
  handles_ = {a};
}

TEST_F(Tu1216Running, ScanFindsTheChannel) {
  STunerInstance inst = Instance();
  ASSERT_EQ(tu1216_Init(&inst, 0), RM_OK);
  RMuint32 result = 1;
  // Without a start and no tuning yet: 9.
  EXPECT_EQ(tu1216_Scan(&inst, 0, 498000000, &inst.scanAbort, &result), RM_ERROR);
  EXPECT_EQ(result, 0u);

  std::uint64_t t0 = tuner::SleptMicros();
  EXPECT_EQ(tu1216_Scan(&inst, 474000000, 498000000, &inst.scanAbort, &result), RM_OK);
  EXPECT_EQ(result, 482000000u);
  // 474 and 482 each search two steps of 1 ms: far inside 2 s per step.
  EXPECT_LE(tuner::SleptMicros() - t0, 8000u);

  // Without a start: from the current frequency on.
  ASSERT_EQ(tu1216_SetFrequency(&inst, 474000000, nullptr), RM_OK);
  EXPECT_EQ(tu1216_Scan(&inst, 0, 498000000, &inst.scanAbort, &result), RM_OK);
  EXPECT_EQ(result, 482000000u);

  // Nothing up to the end: 18.
  EXPECT_EQ(tu1216_Scan(&inst, 490000000, 506000000, &inst.scanAbort, &result), TUNER_NOTHING_FOUND);
  EXPECT_EQ(result, 0u);
  // Abort byte already set: 18 at the first poll, without a pause.
  inst.scanAbort = 1;
  t0 = tuner::SleptMicros();
  EXPECT_EQ(tu1216_Scan(&inst, 474000000, 498000000, &inst.scanAbort, &result), TUNER_NOTHING_FOUND);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(tuner::SleptMicros() - t0, 0u);
  inst.scanAbort = 0;
  EXPECT_EQ(tu1216_Close(&inst), RM_OK);
}

struct RasterCase {
  RMuint32 spacing;
  RMuint32 offsetWord;  // 0 detects
  RMuint32 start, end, carrier;
  RMstatus expect;
  RMuint32 found, offset;
};

// Scans step by the channel spacing. A carrier off the raster is found at
// its channel when the offset is detected: the first code in order that
// locks (the model locks within 250 kHz), the exact frequency then within
// the lock window of the carrier; with the offset fixed at 0 it is missed.
TEST_F(Tu1216Running, ScanStepsTheSpacingAndDetectsTheOffset) {
  constexpr RMuint32 kLockWindowHz = 250000;
  const RasterCase cases[] = {
      {6000000, 0, 473000000, 497000000, 491000000, RM_OK, 491000000, 0x10a02},
      {6000000, 0, 503000000, 515000000, 509500000, RM_OK, 509000000, 0x10a07},
      {7000000, 0, 177500000, 191500000, 184500000, RM_OK, 184500000, 0x10a02},
      {7000000, 0, 571500000, 585500000, 578833333, RM_OK, 578500000, 0x10a03},
      {8000000, 0, 738000000, 754000000, 745500000, RM_OK, 746000000, 0x10a08},
      {8000000, 0, 474000000, 498000000, 491000000, TUNER_NOTHING_FOUND, 0, 0},
      {6000000, 0x10a02, 503000000, 515000000, 509500000, TUNER_NOTHING_FOUND, 0, 0},
  };
  for (const auto& c : cases) {
    sim_rf_clear();
    sim_rf_add_channel(c.carrier, SIM_RF_DVBT, 40, 20);
    RMuint32 h = Open();
    RMuint32 spacing = c.spacing, offset = c.offsetWord;
    ASSERT_EQ(tunerapiSetProperty(h, ChannelSpacing, &spacing), RM_OK);
    ASSERT_EQ(tunerapiSetProperty(h, FrequencyOffset, &offset), RM_OK);
    RMuint32 found = 1;
    EXPECT_EQ(tunerapiScan(h, c.start, c.end, &found), c.expect) << c.carrier;
    EXPECT_EQ(found, c.found) << c.carrier;
    if (c.expect == RM_OK) {
      EXPECT_EQ(Get(h, FrequencyOffset), c.offset) << c.carrier;
      const RMuint32 exact = Get(h, ExactFrequency);
      EXPECT_LE(exact > c.carrier ? exact - c.carrier : c.carrier - exact, kLockWindowHz) << c.carrier;
    }
    ASSERT_EQ(tunerapiClose(h), RM_OK);
    handles_.clear();
  }
}

TEST_F(Tu1216Running, ScanEndsWhenTheBslSearchesForEver) {
  STunerInstance inst = Instance();
  ASSERT_EQ(tu1216_Init(&inst, 0), RM_OK);
  sim_nxpbsl_search_steps(0xffffffffu);
  RMuint32 result = 1;
  std::uint64_t t0 = tuner::SleptMicros();
  // One channel step: 2 s nominal of 1 ms polls, then 18.
  EXPECT_EQ(tu1216_Scan(&inst, 474000000, 474000000, &inst.scanAbort, &result), TUNER_NOTHING_FOUND);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(tuner::SleptMicros() - t0, 2000u * 1000u);

  // Aborted while searching, from another thread, long before the bound of
  // the whole band (49 steps).
  std::atomic<bool> done{false};
  std::thread aborter([&] {
    while (!done && sim_llad_pll_writes(kPll) < 2) std::this_thread::yield();
    inst.scanAbort = 1;
  });
  t0 = tuner::SleptMicros();
  RMstatus r = tu1216_Scan(&inst, 474000000, 858000000, &inst.scanAbort, &result);
  done = true;
  aborter.join();
  EXPECT_EQ(r, TUNER_NOTHING_FOUND);
  EXPECT_EQ(result, 0u);
  EXPECT_LT(tuner::SleptMicros() - t0, 49u * 2000u * 1000u);
  EXPECT_EQ(tu1216_Close(&inst), RM_OK);
}

}  // namespace
