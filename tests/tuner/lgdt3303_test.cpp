// The LGDT3303 driver on the LGDT3303 model with a bus PLL and the TDA9885
// model: Init per standard, the digital candidates, SNR arithmetic and
// the analogue scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dvbt_fixture.h"
#include "lgdt3303.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::Pairs;
using tunertest::RegWrites;

constexpr RMuint8 kDemod = 0x1c;
constexpr RMuint8 kIf = 0x86;
constexpr RMuint8 kPll = 0xc2;

// The data bytes of every write transfer the PLL took, from its log.
std::vector<Bytes> PllWrites() {
  std::vector<Bytes> out;
  bool writing = false;
  for (const auto& line : tunertest::SlaveLog(kPll)) {
    if (line.rfind("Address write", 0) == 0) {
      writing = true;
      out.emplace_back();
    } else if (line.rfind("Address read", 0) == 0 || line == "Stop") {
      writing = false;
    } else if (writing && line.rfind("Data write: ", 0) == 0) {
      out.back().push_back(static_cast<RMuint8>(std::strtoul(line.c_str() + 12, nullptr, 16)));
    }
  }
  return out;
}

class Lgdt3303 : public tunertest::BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_lgdt3303(kDemod), 0);
    ASSERT_EQ(sim_llad_add_tda9885(kIf), 0);
  }
  // The driver is closed while bus_ is still there, before the base fixture takes it down.
  void TearDown() override {
    lgdt3303_Close(&inst_);
    BusTest::TearDown();
  }
  // The PLL is added here and not in SetUp because its intermediate frequency depends on the
  // standard: 44 MHz for VSB, 45.75 MHz for NTSC. A failed ASSERT leaves only this helper, so the
  // calling test carries on.
  void Init(RMuint32 standard, RMuint32 pllIf) {
    ASSERT_EQ(sim_llad_add_pll(kPll, pllIf), 0);
    inst_.standard = standard;
    inst_.bus = &bus_;
    inst_.demodAddress = kDemod;
    inst_.tunerAddress = kPll;
    ASSERT_EQ(lgdt3303_Init(&inst_, 0), RM_OK);
  }
  STunerInstance inst_{};
};

TEST_F(Lgdt3303, InitPerStandard) {
  Init(TunerMode_Vsb_Parallel, 44000000);
  // The first two pairs, 0x02 to 0 and then to 1, are written for every standard. The six after
  // them are the VSB table.
  const Pairs vsb = {{0x02, 0x00}, {0x02, 0x01}, {0x00, 0x03}, {0x0d, 0x40},
                     {0x0e, 0x87}, {0x10, 0x01}, {0x47, 0x88}, {0x4c, 0x14}};
  EXPECT_EQ(RegWrites(kDemod), vsb);
  EXPECT_EQ(inst_.lowestFrequency, 57000000u);
  EXPECT_EQ(inst_.highestFrequency, 803000000u);

  const struct {
    RMuint32 standard;
    Bytes tda9885;
  } analog[] = {{TunerMode_Analog_L, {0x06, 0x50, 0x4b}},   {TunerMode_Analog_BG, {0x16, 0x70, 0x49}},
                {TunerMode_Analog_Lp, {0x86, 0x50, 0x53}},  {TunerMode_Analog_NTSC, {0x17, 0x20, 0x44}},
                {TunerMode_Analog_NTSC2, {0x17, 0x20, 0x44}}};
  for (const auto& c : analog) {
    // Dropping the earlier writes lets the comparison below show that an analogue Init sends the
    // two common pairs and nothing else.
    sim_llad_reg_writes_clear(kDemod);
    inst_.standard = c.standard;
    ASSERT_EQ(lgdt3303_Init(&inst_, 0), RM_OK);
    Bytes got = {sim_llad_reg_get(kIf, 0), sim_llad_reg_get(kIf, 1), sim_llad_reg_get(kIf, 2)};
    EXPECT_EQ(got, c.tda9885) << std::hex << c.standard;
    EXPECT_EQ(RegWrites(kDemod), (Pairs{{0x02, 0x00}, {0x02, 0x01}}));  // no VSB table
  }
}

TEST_F(Lgdt3303, DigitalTuneWalksTheCandidates) {
  Init(TunerMode_Vsb_Parallel, 44000000);
  sim_llad_log_clear();
  ASSERT_EQ(lgdt3303_SetFrequency(&inst_, 474000000, nullptr), RM_OK);
  std::vector<Bytes> w = PllWrites();
  // The size is asserted first because the lines below index up to w[3].
  ASSERT_GE(w.size(), 4u);
  // 474 MHz plus 44 MHz is 518 MHz, and 518000000 / 62500 is 8288, or 0x2060. Each candidate takes
  // three writes, all with the same divider, so five candidates make the 15 counted below. The
  // tune returns RM_OK although none of them locked.
  EXPECT_EQ(w[0], (Bytes{0x20, 0x60, 0x86, 0x04}));
  EXPECT_EQ(w[1], (Bytes{0x20, 0x60, 0x9e, 0x50}));
  // The PLL reports lock: the band write again, then 473.9375 MHz.
  EXPECT_EQ(w[2], (Bytes{0x20, 0x60, 0x86, 0x04}));
  EXPECT_EQ(w[3], (Bytes{0x20, 0x5e, 0x86, 0x04}));
  EXPECT_EQ(w.size(), 15u);  // five candidates, none locked

  // With a channel the first candidate locks.
  sim_rf_add_channel(474000000, SIM_RF_VSB, 60, 20);
  sim_llad_log_clear();
  ASSERT_EQ(lgdt3303_SetFrequency(&inst_, 474000000, nullptr), RM_OK);
  // Three writes are one candidate's share, so the walk stops at the first lock.
  EXPECT_EQ(PllWrites().size(), 3u);
  RMuint32 v = 0;
  ASSERT_EQ(lgdt3303_GetData(&inst_, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));
}

TEST_F(Lgdt3303, SnrArithmetic) {
  Init(TunerMode_Vsb_Parallel, 44000000);
  const struct {
    RMuint32 d;
    RMuint32 quality, strength;
  } cases[] = {{2560, 40, 30}, {12800, 12, 9}, {30000, 0, 0}, {25600, 0, 0}, {0, 0, 0}, {100, 85, 72}};
  // The 19-bit value is split over three registers, with its top three bits in 0x6e. The strengths
  // equal three times the whole decibels of 25600 / d: 2560 gives 10 dB and 30, 12800 gives 3 dB
  // and 9. A d of 0, or of 25600 and above, gives 0 for both readings.
  RMuint32 v = 0;
  for (const auto& c : cases) {
    sim_llad_reg_set(kDemod, 0x6e, static_cast<RMuint8>((c.d >> 16) & 7));
    sim_llad_reg_set(kDemod, 0x71, static_cast<RMuint8>(c.d >> 8));
    sim_llad_reg_set(kDemod, 0x72, static_cast<RMuint8>(c.d));
    ASSERT_EQ(lgdt3303_GetData(&inst_, SignalQuality, &v), RM_OK);
    EXPECT_EQ(v, c.quality) << c.d;
    ASSERT_EQ(lgdt3303_GetData(&inst_, SignalStrength, &v), RM_OK);
    EXPECT_EQ(v, c.strength) << c.d;
  }
  // Mode 2 has no SNR: the failure and 0.
  sim_llad_reg_set(kDemod, 0x00, 0x02);
  // The output is set to 0 even though the call fails, replacing the last reading from the loop.
  EXPECT_EQ(lgdt3303_GetData(&inst_, SignalQuality, &v), RM_ERROR);
  EXPECT_EQ(v, 0u);
}

// Each standard's exported table, written as a program would, selects its
// operating mode.
TEST_F(Lgdt3303, InitTablesSelectTheirMode) {
  Init(TunerMode_Vsb_Parallel, 44000000);
  // The order matters: Init leaves mode 3, and each table then asks for a mode other than the one
  // before it (2, 0, 1, 3), so no case can pass on a leftover value.
  const struct {
    const RMuint8* table;
    RMuint32 pairs;
    RMuint8 mode;
  } cases[] = {{LGDT3303_INIT_NTSC_I2CDATA, 1, 2},
               {LGDT3303_INIT_QAM64_I2CDATA, 1, 0},
               {LGDT3303_INIT_QAM256_I2CDATA, 1, 1},
               {LGDT3303_INIT_VSB_I2CDATA, 6, 3}};
  for (const auto& c : cases) {
    ASSERT_EQ(tuner_init_i2c(&bus_, kDemod, c.table, c.pairs), RM_OK);
    EXPECT_EQ(sim_llad_reg_get(kDemod, 0x00) & 3, c.mode);
  }
}

TEST_F(Lgdt3303, ScanDigitalAndRange) {
  Init(TunerMode_Vsb_Parallel, 44000000);
  // A digital scan returns RM_OK without tuning and leaves result alone, which the starting value
  // 5 shows. Only a reversed range is reported as nothing found.
  RMuint32 result = 5;
  sim_llad_log_clear();
  EXPECT_EQ(lgdt3303_Scan(&inst_, 474000000, 500000000, nullptr, &result), RM_OK);
  EXPECT_TRUE(PllWrites().empty());
  EXPECT_EQ(result, 5u);
  EXPECT_EQ(lgdt3303_Scan(&inst_, 500000000, 474000000, nullptr, &result), TUNER_NOTHING_FOUND);
}

TEST_F(Lgdt3303, AnalogueScanKeepsTheLastChannel) {
  Init(TunerMode_Analog_NTSC, 45750000);
  sim_rf_add_channel(473000000, SIM_RF_ANALOG, 60, 40);
  sim_rf_add_channel(481000000, SIM_RF_ANALOG, 60, 40);
  RMuint32 result = 0;
  // Time is measured as the sleep counted since this point. The limit below comes to 5 x 4 x
  // 33312, or 666240 us.
  const std::uint64_t t0 = tuner::SleptMicros();
  EXPECT_EQ(lgdt3303_Scan(&inst_, 471000000, 490000000, nullptr, &result), RM_OK);
  // Both carriers lie in the range; the scan goes on after 473 MHz and the later find replaces the
  // earlier.
  EXPECT_EQ(result, 481000000u);
  // 471 and 472 try four steps of ten window tests; each tune at most
  // 4 x (3 x 1024 + 10 x (10 x 200 + 1024)) us.
  EXPECT_LE(tuner::SleptMicros() - t0, 5u * 4u * (3u * 1024u + 10u * (10u * 200u + 1024u)));
  RMuint32 v = 0;
  // The scan ends on the last frequency it tried, not on the one it returns, so a caller has to
  // tune to the result before reading the status.
  ASSERT_EQ(lgdt3303_GetData(&inst_, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_NoSignal));  // 489 MHz: nothing there
}

}  // namespace
