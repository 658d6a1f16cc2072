// The TDA10046AHT driver on the TDA10046 model: boot, PLL bytes, the
// transmission-parameter fields, readings, the bounded status wait and
// the step scan.
#include <gtest/gtest.h>

#include "dvbt_fixture.h"
#include "tda10046aht.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::kPll;
using tunertest::kTda10046;
using tunertest::Pairs;
using tunertest::RegWrites;
using tunertest::Tda665xLast;
using tunertest::WritesOf;

class Tda10046aht : public tunertest::Tda10046Bus {
 protected:
  void SetUp() override {
    Tda10046Bus::SetUp();
    inst_ = Instance();
    g_pI2cE = 0;
  }
  // A running DSP without the load, for the tests that do not boot.
  void Running() {
    sim_llad_tda10046_set_running(kTda10046, 1);
    ASSERT_EQ(tda10046aht_Init(&inst_, 0), RM_OK);
    sim_llad_reg_writes_clear(kTda10046);
  }
  STunerInstance inst_{};
};

struct PllCase {
  float mhz;
  Bytes bytes;
};

TEST(Tda10046ahtPll, BytesByFrequency) {
  const PllCase cases[] = {
      {474.0f, {0xc2, 0x0b, 0xf5, 0xca, 0x68, 0xa1}},
      {600.0f, {0xc2, 0x0e, 0xe9, 0xca, 0x88, 0xa1}},  // F 636.25: 0x80, band 8
      {800.0f, {0xc2, 0x13, 0x99, 0xca, 0xc8, 0xa1}},  // F 836.25: 0xc0
      {150.0f, {0xc2, 0x04, 0x5d, 0xca, 0xc1, 0xa1}},  // F 186.25: 0xc0, band 1
      {300.0f, {0xc2, 0x07, 0xe1, 0xca, 0x62, 0xa1}},  // F 336.25: 0x60, band 2
      {473.833334f, {0xc2, 0x0b, 0xf4, 0xca, 0x68, 0xa1}},
  };
  pllI2cAddr = 0xc2;
  for (const auto& c : cases) {
    RMuint8 out[6] = {};
    P10046_MakePllData(c.mhz, 0, out);
    EXPECT_EQ(Bytes(out, out + 6), c.bytes) << c.mhz;
  }
}

TEST_F(Tda10046aht, BootLoadsTheDspOnceInOrder) {
  sim_llad_tda10046_ready_after(kTda10046, 5);
  ASSERT_EQ(tda10046aht_Init(&inst_, 0), RM_OK);
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 1u);
  EXPECT_EQ(sim_llad_tda10046_rejects(kTda10046), 0u);
  const Pairs boot = {{0x3b, 0x79}, {0x30, 0x00}, {0x37, 0x35}, {0x3d, 0x20}, {0x46, 0x00}, {0x4e, 0x2b},
                      {0x1f, 0xc1}, {0x29, 0x08}, {0x4f, 0x1a}, {0x16, 0xa8}, {0x0a, 0xf0}, {0x0a, 0xf0},
                      {0x3b, 0x78}, {0x3b, 0x78}, {0x07, 0x28}, {0x07, 0x28}, {0x3b, 0x78}, {0x07, 0x28},
                      {0x57, 0x00}, {0x58, DSPcode10046RAM[0]}, {0x11, 0x67},
                      // dual AGC
                      {0x3b, 0x61}, {0x3d, 0x60}, {0x43, 0x1a}, {0x47, 0x00}, {0x48, 0xff}, {0x49, 0x00},
                      {0x4a, 0xf0}};
  EXPECT_EQ(RegWrites(kTda10046), boot);
  EXPECT_EQ(sim_llad_reg_get(kTda10046, 0x14), 40);

  // A later Init finds the DSP running and loads nothing.
  sim_llad_reg_writes_clear(kTda10046);
  ASSERT_EQ(tda10046aht_Init(&inst_, 0), RM_OK);
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 1u);
  EXPECT_EQ(WritesOf(kTda10046, 0x58), Bytes{});
  EXPECT_EQ(g_pI2cE, 0u);
}

TEST_F(Tda10046aht, InitRefusesWhatDoesNotBoot) {
  sim_llad_reg_set(kTda10046, 0x00, 0x47);
  EXPECT_EQ(tda10046aht_Init(&inst_, 0), TUNER_NOTHING_FOUND);
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 0u);
  EXPECT_EQ(WritesOf(kTda10046, 0x58), Bytes{});
  // A reinitialising Init only takes the bus and addresses.
  sim_llad_log_clear();
  EXPECT_EQ(tda10046aht_Init(&inst_, 1), RM_OK);
  EXPECT_TRUE(tunertest::SlaveLog(kTda10046).empty());
}

TEST_F(Tda10046aht, InitFailsWhenTheDspNeverStarts) {
  // The load is taken, but the DSP bit stays clear past the 100 tests.
  sim_llad_tda10046_ready_after(kTda10046, 1000);
  EXPECT_EQ(tda10046aht_Init(&inst_, 0), RM_ERROR);
  EXPECT_EQ(sim_llad_tda10046_loads(kTda10046), 1u);
}

TEST_F(Tda10046aht, OutOfRangeTouchesNoBus) {
  Running();
  sim_llad_log_clear();
  EXPECT_EQ(tda10046aht_SetFrequency(&inst_, 469999999, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tda10046aht_SetFrequency(&inst_, 861000001, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_TRUE(tunertest::SlaveLog(kTda10046).empty());
  EXPECT_TRUE(tunertest::SlaveLog(kPll).empty());
}

TEST_F(Tda10046aht, TuneWritesPllBehindTheGate) {
  Running();
  sim_rf_add_channel(474000000, SIM_RF_DVBT, 40, 20);
  ASSERT_EQ(tda10046aht_SetFrequency(&inst_, 474000000, nullptr), RM_OK);
  EXPECT_EQ(Tda665xLast(kPll), (Bytes{0x0b, 0xf5, 0xca, 0x68, 0xa1}));
  // Gate opened for the write, closed after; 8 MHz channel registers.
  EXPECT_EQ(WritesOf(kTda10046, 0x07), (Bytes{0x22, 0x20}));
  EXPECT_EQ(WritesOf(kTda10046, 0x31), (Bytes{0x60}));
  RMuint32 status = 0;
  ASSERT_EQ(tda10046aht_GetData(&inst_, SignalStatus, &status), RM_OK);
  EXPECT_EQ(status, static_cast<RMuint32>(TunerSignal_Locked));
  // A closed gate hides the PLL.
  sim_llad_log_clear();
  RMuint32 v = 0;
  EXPECT_EQ(tda10046aht_I2cRead(kPll, 0, 1, &v), 0u);
  EXPECT_EQ(g_pI2cE, 1u);
}

TEST_F(Tda10046aht, OffsetRetunesThePll) {
  Running();
  RMuint32 block[TUNER_PARAM_WORDS] = {0, 8000000, 0x10a06, 0x10b02, 0x10c01, 0x10d01,
                                       0x10e01, 0x10f01, 0x11001, 0x11101, 0x11101};
  ASSERT_EQ(tda10046aht_SetFrequency(&inst_, 474000000, block), RM_OK);
  // 473.833334 MHz: N 0x0bf4; code 2 in 0x02 bit 7 (0) and 0x03 bits 7-6 (2).
  EXPECT_EQ(Tda665xLast(kPll), (Bytes{0x0b, 0xf4, 0xca, 0x68, 0xa1}));
  EXPECT_EQ(sim_llad_pll_writes(kPll), 2u);
  EXPECT_EQ(sim_llad_reg_get(kTda10046, 0x03) & 0xc0, 0x80);
  EXPECT_EQ(sim_llad_reg_get(kTda10046, 0x02) & 0x80, 0x00);
  EXPECT_EQ(sim_llad_reg_get(kTda10046, 0x43) & 0x04, 0x04);
}

struct FieldCase {
  int word;
  RMuint32 value;
  RMuint8 reg;
  RMuint8 mask;
  RMuint8 expect;
};

TEST_F(Tda10046aht, ParameterFields) {
  const FieldCase cases[] = {
      {6, 0x10e03, 0x02, 0x10, 0x10}, {6, 0x10e02, 0x02, 0x10, 0x00}, {6, 0x10e01, 0x01, 0x04, 0x04},
      {5, 0x10d05, 0x02, 0x0c, 0x0c}, {5, 0x10d03, 0x02, 0x0c, 0x04}, {5, 0x10d01, 0x01, 0x02, 0x02},
      {4, 0x10c08, 0x02, 0x03, 0x02}, {4, 0x10c06, 0x02, 0x03, 0x01}, {7, 0x10f05, 0x02, 0x60, 0x60},
      {9, 0x11108, 0x03, 0x07, 0x04}, {10, 0x11106, 0x03, 0x38, 0x18}, {8, 0x11003, 0x01, 0x08, 0x08},
      {8, 0x11002, 0x01, 0x08, 0x00}, {3, 0x10b03, 0x16, 0x20, 0x20}, {3, 0x10b02, 0x16, 0x20, 0x00},
  };
  Running();
  for (const auto& c : cases) {
    // Start from the opposite bits so that a field that writes nothing shows.
    sim_llad_reg_set(kTda10046, c.reg, static_cast<RMuint8>(~c.expect & c.mask));
    RMuint32 block[TUNER_PARAM_WORDS] = {};
    block[c.word] = c.value;
    ASSERT_EQ(tda10046aht_SetFrequency(&inst_, 474000000, block), RM_OK);
    EXPECT_EQ(sim_llad_reg_get(kTda10046, c.reg) & c.mask, c.expect) << std::hex << c.value;
  }
  // 7 MHz: channel registers of type 1 and 0x0c cleared.
  sim_llad_reg_writes_clear(kTda10046);
  RMuint32 block[TUNER_PARAM_WORDS] = {0, 7000000};
  ASSERT_EQ(tda10046aht_SetFrequency(&inst_, 474000000, block), RM_OK);
  EXPECT_EQ(WritesOf(kTda10046, 0x31), Bytes{0x6e});
  EXPECT_EQ(WritesOf(kTda10046, 0x0c), Bytes{0x00});
}

struct TpsCase {
  RMuint8 r4;
  RMuint8 r5;
  Bytes out;
};

TEST_F(Tda10046aht, TpsBitPositions) {
  const TpsCase cases[] = {
      {0x10, 0x00, {1, 0, 0, 0, 0, 0}}, {0x03, 0x00, {0, 3, 0, 0, 0, 0}}, {0x0c, 0x00, {0, 0, 3, 0, 0, 0}},
      {0x60, 0x00, {0, 0, 0, 0, 0, 3}}, {0x00, 0x03, {0, 0, 0, 3, 0, 0}}, {0x00, 0x38, {0, 0, 0, 0, 7, 0}},
  };
  Running();
  for (const auto& c : cases) {
    sim_llad_reg_set(kTda10046, 0x04, c.r4);
    sim_llad_reg_set(kTda10046, 0x05, c.r5);
    RMuint8 out[6] = {};
    P10046_GetTPS(out);
    EXPECT_EQ(Bytes(out, out + 6), c.out) << int(c.r4) << " " << int(c.r5);
  }
}

TEST_F(Tda10046aht, Readings) {
  Running();
  RMuint32 v = 0;
  const struct {
    RMuint8 agc;
    RMuint32 strength;
  } strengths[] = {{200, 46}, {100, 1}, {204, 50}, {160, 10}};
  for (const auto& c : strengths) {
    sim_llad_reg_set(kTda10046, 0x52, c.agc);
    ASSERT_EQ(tda10046aht_GetData(&inst_, SignalStrength, &v), RM_OK);
    EXPECT_EQ(v, c.strength) << int(c.agc);
  }
  // AGC at most 50 asks the PLL: unprogrammed it reads 0 -> 100.
  sim_llad_reg_set(kTda10046, 0x52, 230);
  ASSERT_EQ(tda10046aht_GetData(&inst_, SignalStrength, &v), RM_OK);
  EXPECT_EQ(v, 100u);

  // Quality 0 at once without a valid measurement; else 4 s nominal.
  sim_llad_reg_set(kTda10046, 0x4f, 0x00);
  std::uint64_t t0 = tuner::SleptMicros();
  ASSERT_EQ(tda10046aht_GetData(&inst_, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 0u);
  EXPECT_LT(tuner::SleptMicros() - t0, 1000u);
  sim_llad_reg_set(kTda10046, 0x4f, 0x04);
  sim_llad_reg_set(kTda10046, 0x23, 0x14);
  t0 = tuner::SleptMicros();
  std::uint64_t m0 = tuner::NominalMillis();
  ASSERT_EQ(tda10046aht_GetData(&inst_, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 80u);
  EXPECT_EQ(tuner::SleptMicros() - t0, 4000000u);
  EXPECT_GE(tuner::NominalMillis() - m0, 4000u);
  sim_llad_reg_set(kTda10046, 0x23, 0x1f);
  ASSERT_EQ(tda10046aht_GetData(&inst_, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 100u);

  EXPECT_EQ(tda10046aht_GetData(&inst_, ChannelSpacing, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tda10046aht_GetData(&inst_, SignalStatus, nullptr), TUNER_INVALID_ARGUMENT);
}

TEST_F(Tda10046aht, StatusWaitIsBounded) {
  Running();
  // Every read 0x05: 0x06 without lock, 0x10 below 10 ("searching").
  std::uint64_t t0 = tuner::SleptMicros();
  RMuint8 low = 0x05;
  sim_llad_read_script(kTda10046, &low, 1);
  ASSERT_EQ(tda10046aht_SetFrequency(&inst_, 474000000, nullptr), RM_OK);
  // Gate pauses, 20 lock tests of 100 us, then 2000 polls of 1 ms.
  EXPECT_EQ(tuner::SleptMicros() - t0, 70u + 20 * 100u + 2000 * 1000u);
  sim_llad_read_script(kTda10046, nullptr, 0);
}

TEST_F(Tda10046aht, ScanKeepsTheFirstOfTheBestGrade) {
  Running();
  sim_rf_add_channel(474000000, SIM_RF_DVBT, 30, 20);  // Normal
  sim_rf_add_channel(482000000, SIM_RF_DVBT, 48, 20);  // Very good
  sim_rf_add_channel(490000000, SIM_RF_DVBT, 48, 20);  // as good: not taken
  RMuint32 result = 0;
  std::uint64_t t0 = tuner::SleptMicros();
  EXPECT_EQ(tda10046aht_Scan(&inst_, 473000000, 496000000, nullptr, &result), RM_OK);
  EXPECT_EQ(result, 482000000u);
  // 473, 474, 482, 490 and 492 (then 500 > 496): at most 2 ms of lock
  // tests and the pauses of two PLL writes per step.
  EXPECT_LE(tuner::SleptMicros() - t0, 5 * (2000u + 2 * 70u + 40u));

  sim_rf_clear();
  result = 7;
  EXPECT_EQ(tda10046aht_Scan(&inst_, 474000000, 480000000, nullptr, &result), TUNER_NOTHING_FOUND);
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(tda10046aht_Scan(&inst_, 480000000, 474000000, nullptr, &result), RM_ERROR);
  // A range that leaves the driver's limits fails on the tune.
  EXPECT_EQ(tda10046aht_Scan(&inst_, 860000000, 0xffffffffu, nullptr, &result), RM_ERROR);
}

}  // namespace
