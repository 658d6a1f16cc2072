// The DTT768XX module through the loaded library: the AU8524 kit's
// stand-in on the simulated AU8524 with the PLL on the bus.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CTuner.h"
#include "dtt768xx.h"
#include "kit_fixture.h"
#include "sim/sim_core.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::KitLog;
using tunertest::Stdout;

constexpr RMuint8 kDemod = 0x8e;
constexpr RMuint8 kPll = 0xc6;

// Demodulator and PLL are both directly on the bus. The channel at 473 MHz is the only one added,
// so tuning there locks and 600 MHz does not. Its figures 60 and 30 come back as strength 60 and
// quality 75.
class TunerDtt768xx : public tunertest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(sim_llad_add_au8524(kDemod), 0);
    ASSERT_EQ(sim_llad_add_pll(kPll, 44000000), 0);
    sim_rf_add_channel(473000000, SIM_RF_VSB, 60, 30);
  }
  // The injected failure is cleared before the closes so that it cannot affect them, and the
  // handles are closed before the base class takes the bus down. bDebugFlags is global and would
  // otherwise carry over into the next test.
  void TearDown() override {
    sim_fail_set(nullptr);
    bDebugFlags = 0;
    for (RMuint32 h : handles_) EXPECT_EQ(tunerapiClose(h), RM_OK);
    KitTest::TearDown();
  }
  // Opens the module and checks the expected status, handing the printed text to out if one is
  // given. Only handles expected to open are kept, so TearDown never closes a refused one.
  RMuint32 Open(RMuint32 standard = TunerMode_Vsb_Parallel, RMstatus expect = RM_OK, std::string* out = nullptr) {
    STunerDeviceConfig config{TunerModel_Auvitek_DTT768XX, standard, TunerInput_1, 0, &bus_, kDemod, kPll};
    RMuint32 h = 0;
    std::string printed = Stdout([&] { EXPECT_EQ(tunerapiOpen(&config, &h), expect); });
    if (out) *out = printed;
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  RMuint32 Get(RMuint32 h, RMuint32 property) {
    // A value no property should return. A 0 from Get was therefore written during the call and
    // not left over.
    RMuint32 v = 0xdeadbeef;
    EXPECT_EQ(tunerapiGetProperty(h, property, &v), RM_OK) << std::hex << property;
    return v;
  }
  std::vector<RMuint32> handles_;
};

TEST_F(TunerDtt768xx, OpenTuneReadClose) {
  std::string out;
  RMuint32 h = Open(TunerMode_Vsb_Parallel, RM_OK, &out);
  EXPECT_EQ(out.find("****************************************************************\n"), 0u) << out;
  EXPECT_EQ(out.find("[Darmeth]"), std::string::npos) << "debug lines off";
  EXPECT_EQ(KitLog("au8524"), (std::vector<std::string>{"AU_Initialize"}));
  EXPECT_EQ(Get(h, TunerLowestFrequency), 57000000u);
  EXPECT_EQ(Get(h, TunerHighestFrequency), 803000000u);

  sim_kit_log_clear();
  // The kit takes whole MHz, and the fraction is cut off, not rounded. Rounding would give 474 and
  // a divider of 518 MHz / 62500 = 0x2060. The instance still reports the frequency in Hz as
  // requested.
  ASSERT_EQ(tunerapiTune(h, 473999999), RM_OK);
  EXPECT_EQ(KitLog("au8524"),
            (std::vector<std::string>{"AU_SetPara 1 1 2 1 473", "AU_SetChannel", "AU_Timer"}));
  // N = (473 MHz + 44 MHz) / 62500 = 0x2050, 62500 Hz steps, band 4.
  EXPECT_EQ(tunertest::LastFrames(kPll, 1), (std::vector<Bytes>{{0x20, 0x50, 0xce, 0x04}}));
  EXPECT_EQ(sim_llad_reg_get(kDemod, 0x0020), 1) << "acquisition started";
  EXPECT_EQ(Get(h, TuneFrequency), 473999999u);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
  EXPECT_EQ(Get(h, SignalQuality), 75u) << "30 dB";
  EXPECT_EQ(Get(h, SignalStrength), 60u);
  EXPECT_EQ(Get(h, Hierarchy), 0u) << "answered without a value";
  // The scan answers RM_OK without searching, and the unchanged 0x55 shows that it writes no
  // result.
  RMuint32 result = 0x55;
  EXPECT_EQ(tunerapiScan(h, 100000000, 200000000, &result), RM_OK);
  EXPECT_EQ(result, 0x55u);
}

// Register addresses travel as two bytes, high byte first, with the access type in the top bits.
// Writing 1 to 0x0020 sends 80 20 01, and reading 0x0030 sends 40 30.
TEST_F(TunerDtt768xx, RegistersCarryTheirAccessBits) {
  RMuint32 h = Open();
  // Drops the traffic of the open, so frames[0] is the first write made by the tune.
  sim_llad_log_clear();
  ASSERT_EQ(tunerapiTune(h, 473000000), RM_OK);
  auto frames = tunertest::WriteFrames(kDemod);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Bytes{0x80, 0x20, 0x01})) << "write at register | 0x8000";
  EXPECT_EQ(frames[1], (Bytes{0x40, 0x30})) << "read at register | 0x4000";
}

TEST_F(TunerDtt768xx, SerialModeAndDebugLines) {
  // Set before the open because Init already prints a debug line.
  bDebugFlags = 1;
  std::string out;
  RMuint32 h = Open(TunerMode_Vsb_Serial, RM_OK, &out);
  EXPECT_NE(out.find("\n [Darmeth]:: Init: \n\t Demodulator address = 0x8e \n\t RF address = 0xc6\n"),
            std::string::npos)
      << out;
  sim_kit_log_clear();
  out = Stdout([&] { ASSERT_EQ(tunerapiTune(h, 473000000), RM_OK); });
  EXPECT_EQ(out,
            "\n [Darmeth]:: SetFrequency:\n\t Input Mode = AIR_MODE\n\t Tuner Mode = SERIAL\n\t Set Freq   = 1"
            "\n\t Freq MHz   = 473\n\t TV Format  = TV_VSB\n");
  // Only the third number depends on the mode: 1 for serial here, 2 for parallel in the test
  // above.
  EXPECT_EQ(KitLog("au8524").at(0), "AU_SetPara 1 1 1 1 473");
}

struct QualityCase {
  double db;
  RMuint32 percent;
};

// Quality is dB * 100 / 40, cut to a whole number and held to 0 to 100: 30.5 gives 76.25 and so
// 76, while 0.39 gives 0.975 and so 0. Infinities, 1e300 and NaN must be settled before the
// conversion, because casting a double that does not fit an integer is undefined in C++.
TEST_F(TunerDtt768xx, QualityAndStrengthMappings) {
  RMuint32 h = Open();
  ASSERT_EQ(tunerapiTune(h, 473000000), RM_OK);
  const double inf = std::numeric_limits<double>::infinity();
  const QualityCase cases[] = {{30.5, 76}, {39.99, 99}, {40.0, 100}, {0.0, 0},  {-0.5, 0},      {-inf, 0},
                               {inf, 100}, {1e300, 100}, {0.39, 0},  {0.4, 1}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    sim_kit_script_double("au_quality", c.db);
    EXPECT_EQ(Get(h, SignalQuality), c.percent) << c.db;
  }
  // Strength is the level times 10 with a ceiling of 100, so 11 gives 100 and not 110.
  const RMuint32 levels[][2] = {{0, 0}, {6, 60}, {10, 100}, {11, 100}, {65535, 100}};
  for (const auto& l : levels) {
    sim_kit_script_u32("au_level", l[0]);
    EXPECT_EQ(Get(h, SignalStrength), l[1]) << l[0];
  }
}

// The scripted 35 dB and level 8 would read as 87 and 80 with a lock. Both must be 0 here, so the
// lock is checked before either figure is used. The tuned frequency is reported regardless.
TEST_F(TunerDtt768xx, WithoutLockEverythingReadsZero) {
  RMuint32 h = Open();
  ASSERT_EQ(tunerapiTune(h, 600000000), RM_OK) << "6 without lock";
  sim_kit_script_double("au_quality", 35.0);
  sim_kit_script_u32("au_level", 8);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_NoSignal));
  EXPECT_EQ(Get(h, SignalQuality), 0u);
  EXPECT_EQ(Get(h, SignalStrength), 0u);
  EXPECT_EQ(Get(h, TuneFrequency), 600000000u);
}

// Goes through an unsupported standard, register access that cannot be opened, and a second open
// while one is active. A good open after the first two shows they left nothing blocking, and the
// last refusal must not disturb the handle already in use.
TEST_F(TunerDtt768xx, RefusedOpens) {
  std::string out;
  Open(TunerMode_Analog_NTSC, RM_ERROR, &out);
  EXPECT_EQ(KitLog("au8524"), (std::vector<std::string>{"AU_Initialize"})) << "after the kit was initialised";
  EXPECT_EQ(sim_llad_open_count(), 1u) << "register access closed";
  // Stays in force until it is cleared, so it has to be reset before the open that should succeed.
  sim_fail_set("llad_open");
  Open(TunerMode_Vsb_Parallel, RM_ERROR, &out);
  EXPECT_NE(out.find("main !mum_init FAILED 9\ncheck your 86xx driver\n"), std::string::npos) << out;
  sim_fail_set(nullptr);
  RMuint32 h = Open();
  Open(TunerMode_Vsb_Parallel, RM_ERROR);
  ASSERT_EQ(tunerapiTune(h, 473000000), RM_OK);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked)) << "the first still works";
}

// Follows the same path through CTuner, which closes its own tuner, so nothing goes into handles_.
// The capture only keeps the module's output off the console.
TEST_F(TunerDtt768xx, ThroughTheTunerClass) {
  REDEV_TUNER::CTuner t(kDemod, kPll);
  Stdout([&] {
    ASSERT_EQ(t.Open(STunerOpenConfig{TunerModel_Auvitek_DTT768XX, TunerMode_Vsb_Parallel, 0}), RM_OK);
    EXPECT_EQ(t.Tune(473000000), RM_OK);
    EXPECT_TRUE(t.IsLocked());
    EXPECT_EQ(t.GetSignalQualityPercent(), 75);
    EXPECT_EQ(t.GetSignalStrengthPercent(), 60);
    EXPECT_EQ(t.GetCurrentFrequency(), 473000000u);
    EXPECT_EQ(t.Close(), 0);
  });
}

}  // namespace
