// The TD1716F and DTT71300 modules through the loaded library: the FM2050
// kit's stand-in on the simulated FM2050, the PLL behind its host I2C.
#include <gtest/gtest.h>

#include <cmath>

#include "CTuner.h"
#include "fm2050_drivers.h"
#include "kit_fixture.h"
#include "sim/sim_core.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::KitLog;
using tunertest::LastFrames;
using tunertest::Stdout;

constexpr RMuint8 kDemod = 0x1e;
constexpr RMuint8 kPll = 0xc2;
// The driver adds this to the wanted frequency before dividing: 474 MHz + 36 MHz = 510 MHz, and
// 510 MHz / 62500 = 8160 = 0x1fe0, the first two PLL bytes.
constexpr RMuint32 kIf = 36000000;

// The PLL sits behind the demodulator, so PLL bytes must pass through the FM2050's host I2C and
// show up in both slaves' logs. Handles are collected so that TearDown can close what a test
// leaves open.
class TunerFm2050 : public tunertest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(sim_llad_add_fm2050(kDemod), 0);
    ASSERT_EQ(sim_llad_add_pll_fm(kPll, kIf), 0);
    sim_llad_behind(kPll, kDemod);
    sim_rf_add_channel(474000000, SIM_RF_DVBT, 70, 40);  // SNR figure 240
  }
  void TearDown() override {
    sim_fail_set(nullptr);
    CloseAll();
    KitTest::TearDown();
  }
  // Returns the handle, or 0 if nothing was stored in it. Only an open expected to succeed is
  // recorded for closing.
  RMuint32 Open(RMuint32 model, RMstatus expect = RM_OK, std::string* out = nullptr) {
    STunerDeviceConfig config{model, TunerMode_DvbT_Parallel, TunerInput_1, 0, &bus_, kDemod, kPll};
    RMuint32 h = 0;
    std::string printed = Stdout([&] { EXPECT_EQ(tunerapiOpen(&config, &h), expect) << std::hex << model; });
    if (out) *out = printed;
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  std::string Tune(RMuint32 h, RMuint32 hz) {
    return Stdout([&] { EXPECT_EQ(tunerapiTune(h, hz), RM_OK) << hz; });
  }
  RMuint32 Get(RMuint32 h, RMuint32 property) {
    RMuint32 v = 0xdeadbeef;
    Stdout([&] { EXPECT_EQ(tunerapiGetProperty(h, property, &v), RM_OK) << std::hex << property; });
    return v;
  }
  // Empties the list as well, so a test can call it halfway and TearDown will not close the same
  // handles again.
  void CloseAll() {
    for (RMuint32 h : handles_) EXPECT_EQ(tunerapiClose(h), RM_OK);
    handles_.clear();
  }
  // The 8044 bytes go out bit by bit on the simulated bus; tests that do
  // not look at the micro let the kit refuse the load (Init still succeeds).
  void SkipFirmware() { sim_kit_fail_set("Fm_Firmware_Load"); }
  std::vector<RMuint32> handles_;
};

// Both models must produce the same kit calls, PLL bytes and printed text; they differ only in how
// they answer TuneFrequency. The close at the end of each round is required, because the second
// model cannot open while the first is active.
TEST_F(TunerFm2050, OpenTuneReadCloseEachModel) {
  for (RMuint32 model : {TunerModel_Fresco_DTT71300, TunerModel_Fresco_TD1716F}) {
    SCOPED_TRACE(testing::Message() << std::hex << model);
    sim_kit_log_clear();
    sim_llad_log_clear();
    std::string out;
    RMuint32 h = Open(model, RM_OK, &out);
    EXPECT_EQ(KitLog("fm2050"),
              (std::vector<std::string>{"Fm_Demod_Open 0x20500000 48", "Fm_Parameter_Set 36 20480 0",
                                        "Fm_Parameter_Set 20 20 0", "Fm_Parameter_Get 33", "Fm_Firmware_Load 8044",
                                        "Fm_Parameter_Get 34"}));
    EXPECT_EQ(out,
              "[Orvik] [fresco/common/fm_userdef 712] Fresco_I2CInit \n"
              "Firmware download start...\n\rFirmware download complete!\n\r"
              "\n-->MICRORESERVE = 0x0\nMicro is running!!!\n\r");
    EXPECT_EQ(Get(h, TunerLowestFrequency), 212500000u);
    EXPECT_EQ(Get(h, TunerHighestFrequency), 858000000u);

    sim_kit_log_clear();
    out = Tune(h, 474000000);
    EXPECT_EQ(KitLog("fm2050"),
              (std::vector<std::string>{"Fm_Parameter_Set 8 8000000 0", "Fm_HostI2C_Write 0xc2 0 4",
                                        "Fm_HostI2C_Write 0xc2 0 4", "Fm_Demodulate 2 0 0", "Fm_Parameter_Get 2",
                                        "Fm_Parameter_Get 8", "Fm_Parameter_Get 14", "Fm_Parameter_Get 17"}));
    // The PLL is written twice per tune. Divider and band byte are the same in both frames, and
    // only the third byte changes, from 0xbb to 0xe3.
    EXPECT_EQ(LastFrames(kPll, 2), (std::vector<Bytes>{{0x1f, 0xe0, 0xbb, 0x5c}, {0x1f, 0xe0, 0xe3, 0x5c}}));
    // The same bytes inside the window writes on the demodulator's bus.
    EXPECT_EQ(LastFrames(kDemod, 20).size(), 20u);
    // Looks for the first PLL frame wrapped in a demodulator write: two leading bytes, the PLL
    // address 0xc2, then the four PLL bytes. Any position in the log will do, since other register
    // writes surround it.
    bool seen = false;
    for (const auto& f : tunertest::WriteFrames(kDemod)) {
      seen = seen || f == Bytes{0x09, 0x00, 0xc2, 0x1f, 0xe0, 0xbb, 0x5c};
    }
    EXPECT_TRUE(seen) << "host I2C window write";
    EXPECT_NE(out.find("[Zrau] [fresco/common/fm_userdef, 659] Th_WriteSub-> device_addr = 0xc2\n"),
              std::string::npos);
    EXPECT_NE(out.find(" FM_PARM_VID_BNDW      8000000\n\r"), std::string::npos) << out;
    EXPECT_NE(out.find("           status      locked\n\r"), std::string::npos) << out;
    EXPECT_NE(out.find(" -----> BER Current = 0.000000e+00  \n"), std::string::npos) << out;
    EXPECT_EQ(out.find("****************************************************************\n"), 0u) << out;

    EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
    EXPECT_EQ(Get(h, SignalQuality), 95u) << "v = 240";
    EXPECT_EQ(Get(h, SignalStrength), 80u);
    EXPECT_EQ(Get(h, TuneFrequency), model == TunerModel_Fresco_TD1716F ? 474000000u : 0u)
        << "the TD1716F answers from its tuner record, the DTT71300's instance keeps 0";
    EXPECT_EQ(Get(h, Constellation), 0u) << "answered without a value";
    // The preset value must survive, as the scan returns RM_OK without storing a frequency.
    RMuint32 result = 0x55;
    EXPECT_EQ(tunerapiScan(h, 474000000, 480000000, &result), RM_OK);
    EXPECT_EQ(result, 0x55u) << "no scan";

    sim_kit_log_clear();
    CloseAll();
    EXPECT_EQ(KitLog("fm2050"), (std::vector<std::string>{"Fm_Demod_Close"}));
  }
}

TEST_F(TunerFm2050, NoChannelNoLock) {
  SkipFirmware();
  RMuint32 h = Open(TunerModel_Fresco_DTT71300);
  std::string out = Tune(h, 600000000);
  EXPECT_NE(out.find("           status      unlocked\n\r"), std::string::npos);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_NoSignal));
  // With a lock, 240 would read as quality 95 and strength 80. Without one, both must stay 0
  // whatever the parameter says.
  sim_kit_script_u32("fm_param_15", 240);
  EXPECT_EQ(Get(h, SignalQuality), 0u);
  EXPECT_EQ(Get(h, SignalStrength), 0u);
}

struct BandCase {
  RMuint32 a;  // f + IF
  RMuint8 band;
};

// The band byte is chosen from f + IF. Most edges belong to the lower band: 466000000 still gives
// 0xd6 and one Hz more gives 0x1c. The edge at 446000000 is the exception and already belongs to
// the upper band. Turning a < into a <= would therefore break one of these rows.
TEST_F(TunerFm2050, BandEdgesAndSinglePrecisionDivider) {
  SkipFirmware();
  RMuint32 h = Open(TunerModel_Fresco_DTT71300);
  const BandCase cases[] = {{445999999, 0x96}, {446000000, 0xd6}, {466000000, 0xd6}, {466000001, 0x1c},
                            {506000000, 0x1c}, {566000000, 0x5c}, {566000001, 0x9c}, {846000000, 0x9c},
                            {846000001, 0xdc}, {250000000, 0x16}, {286000001, 0x56}};
  for (const auto& c : cases) {
    // The table lists sums, so the IF is taken off here and the driver adds it back.
    Tune(h, c.a - kIf);
    EXPECT_EQ(tunertest::PllLast(kPll).at(3), c.band) << c.a;
  }
  // a = 500031249: float(a) is 500031264, a / 62500 in single precision
  // rounds up to 8001; in double it would give 8000.
  const RMuint32 a = 500031249;
  // Confirms that the chosen value can tell the two precisions apart: 500031249 / 62500 is
  // 8000.499984, and adding 0.5 stays just below 8001. If this did not hold, the check below would
  // prove nothing.
  ASSERT_EQ(static_cast<RMuint32>(static_cast<double>(a) / 62500.0 + 0.5), 8000u);
  Tune(h, a - kIf);
  Bytes b = tunertest::PllLast(kPll);
  // The divider is sent high byte first, so 8001 arrives as 0x1f 0x41.
  EXPECT_EQ((b.at(0) << 8) | b.at(1), 8001);
}

struct SnrCase {
  // The raw parameter, which the driver reads as a signed number: 0xffffff9c is -100.
  RMuint32 v;
  RMuint32 quality;
  RMuint32 strength;
};

// Quality follows three slopes: v itself up to 50, then 50 + (v - 50) / 6 up to 200, then 75 + (v
// - 200) / 2, capped at 100. So 120 gives 50 + 11 = 61 and 230 gives 75 + 15 = 90. Strength is v /
// 3 with the same cap, so 120 gives 40. Negative values read as 0 in both.
TEST_F(TunerFm2050, QualityAndStrengthMappings) {
  SkipFirmware();
  RMuint32 h = Open(TunerModel_Fresco_DTT71300);
  Tune(h, 474000000);
  const SnrCase cases[] = {{0, 0, 0},       {49, 49, 16},   {50, 50, 16},    {120, 61, 40},  {199, 74, 66},
                           {200, 75, 66},   {230, 90, 76},  {249, 99, 83},   {260, 100, 86}, {302, 100, 100},
                           {303, 100, 100}, {0xffffff9c, 0, 0}, {0x80000000, 0, 0}, {0x7fffffff, 100, 100}};
  for (const auto& c : cases) {
    sim_kit_script_u32("fm_param_15", c.v);
    EXPECT_EQ(Get(h, SignalQuality), c.quality) << static_cast<RMint32>(c.v);
    EXPECT_EQ(Get(h, SignalStrength), c.strength) << static_cast<RMint32>(c.v);
  }
}

// The limit covers the two models together, so either one blocks the other as well as itself. A
// refused open must leave the active tuner working, and closing it frees the place for the other
// model.
TEST_F(TunerFm2050, OneMemberOfTheFamilyAtATime) {
  SkipFirmware();
  RMuint32 first = Open(TunerModel_Fresco_TD1716F);
  Open(TunerModel_Fresco_DTT71300, RM_ERROR);
  Open(TunerModel_Fresco_TD1716F, RM_ERROR);
  // Taken after the refused opens, so the difference of 2 comes from the tune alone.
  RMuint32 writes = sim_llad_pll_writes(kPll);
  Tune(first, 474000000);
  EXPECT_EQ(sim_llad_pll_writes(kPll), writes + 2) << "the first still tunes";
  EXPECT_EQ(Get(first, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
  CloseAll();
  Open(TunerModel_Fresco_DTT71300);
}

// Breaks the init at successive stages: register access, the answer to parameter 33, the kit's own
// open, and a chip missing from the bus. Each must return RM_ERROR, and each injected fault is
// removed before the next so that every open fails for its own reason.
TEST_F(TunerFm2050, FailedInitsReturnAndLeakNothing) {
  std::string out;
  sim_fail_set("llad_open");
  Open(TunerModel_Fresco_DTT71300, RM_ERROR, &out);
  EXPECT_NE(out.find("main !mum_init FAILED 9\ncheck your 86xx driver\n"), std::string::npos) << out;
  sim_fail_set(nullptr);

  // Parameter 33 is read before the firmware load, and 0 counts as no answer. The kit instance is
  // already open by then, so the error path has to close it again.
  sim_kit_script_u32("fm_param_33", 0);
  Open(TunerModel_Fresco_TD1716F, RM_ERROR, &out);
  EXPECT_NE(out.find("CRITICAL ERROR: Fresco device is not responding!!!\n\r"), std::string::npos);
  EXPECT_EQ(sim_kit_instances("fm2050"), 0u);
  sim_kit_script_clear();

  sim_kit_fail_set("Fm_Demod_Open");
  sim_kit_log_clear();
  Open(TunerModel_Fresco_DTT71300, RM_ERROR, &out);
  EXPECT_EQ(out,
            "[Orvik] [fresco/common/fm_userdef 712] Fresco_I2CInit \n"
            "WARNING: Fresco firmware failed to open demodulator instance!\n\r"
            "CRITICAL ERROR: Fresco device is not responding!!!\n\r");
  // After a failed kit open, the init must stop before it tries to load firmware.
  for (const auto& line : KitLog("fm2050")) EXPECT_EQ(line.find("Fm_Firmware_Load"), std::string::npos);
  sim_kit_fail_set(nullptr);

  sim_llad_fault_absent(kDemod, 1);
  Open(TunerModel_Fresco_DTT71300, RM_ERROR, &out);
  EXPECT_NE(out.find("CRITICAL ERROR"), std::string::npos) << "a chip that does not answer";
  sim_llad_fault_absent(kDemod, 0);
  EXPECT_EQ(sim_llad_open_count(), 1u);
}

// The instance count is checked after every close, so a leak shows in the round that caused it and
// not only once some limit is reached.
TEST_F(TunerFm2050, HundredOpenCloseCycles) {
  SkipFirmware();
  for (int i = 0; i < 100; ++i) {
    Open(TunerModel_Fresco_DTT71300);
    CloseAll();
    ASSERT_EQ(sim_kit_instances("fm2050"), 0u) << i;
  }
}

TEST_F(TunerFm2050, ThroughTheTunerClass) {
  REDEV_TUNER::CTuner t(kDemod, kPll);
  Stdout([&] {
    ASSERT_EQ(t.Open(STunerOpenConfig{TunerModel_Fresco_TD1716F, TunerMode_DvbT_Parallel, 0}), RM_OK);
    // The second argument is the bandwidth in Hz, 8 MHz for this channel. The figures expected
    // below are again those for the parameter value 240.
    EXPECT_EQ(t.Tune(474000000, 8000000), RM_OK);
    EXPECT_TRUE(t.IsLocked());
    EXPECT_EQ(t.GetSignalQualityPercent(), 95);
    EXPECT_EQ(t.GetSignalStrengthPercent(), 80);
    EXPECT_EQ(t.Close(), 0);
  });
}

}  // namespace
