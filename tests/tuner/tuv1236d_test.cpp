// The TUV1236D module through the loaded library: the NXT2004 kit's
// stand-in on the simulated NXT2004, the PLL and the IF demodulator behind
// its gate.
#include <gtest/gtest.h>

#include "CTuner.h"
#include "kit_fixture.h"
#include "tunerapi.h"
#include "tuv1236d.h"

namespace {

using tunertest::Bytes;
using tunertest::KitLog;
using tunertest::LastFrames;

constexpr RMuint8 kDemod = 0x14;
constexpr RMuint8 kIfDemod = 0x86;
// Intermediate frequencies in Hz. The PLL is programmed for the wanted frequency plus the IF, so a
// digital tune to 473 MHz sets it to 473 + 44 = 517 MHz.
constexpr RMuint32 kDigitalIf = 44000000;
constexpr RMuint32 kAnalogIf = 45750000;

// The demodulator sits on the open bus and the other chips behind it. Handles from Open are kept
// in handles_ and closed at the end of the test, so a test that wants to close earlier goes
// through CloseAll; otherwise TearDown would close the same handle a second time.
class TunerTuv1236d : public tunertest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(sim_llad_add_nxt2004(kDemod), 0);
    ASSERT_EQ(sim_llad_add_tda9885(kIfDemod), 0);
    sim_llad_behind(kIfDemod, kDemod);
  }
  void TearDown() override {
    for (RMuint32 h : handles_) EXPECT_EQ(tunerapiClose(h), RM_OK);
    KitTest::TearDown();
  }
  // SetUp adds no tuner: a test picks the IF that matches the mode it opens, or leaves the tuner
  // out to see the probe fail.
  void AddTuner(RMuint8 address, RMuint32 ifHz) {
    ASSERT_EQ(sim_llad_add_pll(address, ifHz), 0);
    sim_llad_behind(address, kDemod);
  }
  // The handle is kept only when success was expected, so an open that is meant to fail leaves
  // nothing for TearDown to close.
  RMuint32 Open(RMuint32 standard, RMuint32 input = TunerInput_1, RMstatus expect = RM_OK) {
    STunerDeviceConfig config{TunerModel_Philips_TUV1236D, standard, input, 0, &bus_, kDemod, 0xc2};
    RMuint32 h = 0;
    EXPECT_EQ(tunerapiOpen(&config, &h), expect);
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  RMuint32 Get(RMuint32 h, RMuint32 property, RMstatus expect = RM_OK) {
    // A marker value: if the call writes nothing, the caller's comparison fails with a number that
    // is easy to recognise.
    RMuint32 v = 0xdeadbeef;
    EXPECT_EQ(tunerapiGetProperty(h, property, &v), expect) << std::hex << property;
    return v;
  }
  void CloseAll() {
    for (RMuint32 h : handles_) EXPECT_EQ(tunerapiClose(h), RM_OK);
    handles_.clear();
  }
  std::vector<RMuint32> handles_;
};

TEST_F(TunerTuv1236d, AgcDataAsGiven) {
  const RMint32 expected[55] = {0x42, 1, 0x70, 0x57, 1,  7,    0x58, 2, 0x10, 0,    0x5c, 2,    0x68, 0,
                                0x43, 1, 5,    0x46, 2,  0,    0,    0x4b, 2, 0x80, 0,    0x4d, 1,    0,
                                0x55, 1, 0x44, 0x41, 1,  4,    -4,   0x5c, 2, 0xf0, 0,    -2,   0x5c, 2,
                                0x60, 0, -3,   0x5c, 2,  0x60, 0,    -5,   0x87, 0xad, 0x42, 0x8f, -1};
  // Entries are compared as signed numbers here. DigitalOpenTuneReadClose checks what reaches the
  // registers, the low byte, where -4 has become 0xfc.
  for (int i = 0; i < 55; ++i) EXPECT_EQ(tuv1236d_FatAgcData[i], expected[i]) << i;
}

TEST_F(TunerTuv1236d, DigitalOpenTuneReadClose) {
  AddTuner(0xc2, kDigitalIf);
  sim_rf_add_channel(473000000, SIM_RF_VSB, 90, 30);
  RMuint32 h = Open(TunerMode_Vsb_Parallel);
  // The log is compared whole, so both the calls and their order are fixed: driver and core first,
  // then GPIO, AGC data and MPEG mode, and the tuner probe last. The probe reads one byte at 0xc0,
  // where this test has no tuner, and then goes on to 0xc2.
  EXPECT_EQ(KitLog("nxt2004"),
            (std::vector<std::string>{"NxtInit2004Driver", "NxtCoreControl 113", "NxtGpioControl 192 68",
                                      "NxtGpioControl 128 68", "NxtGpioControl 64 4", "NxtSetFatAgcData",
                                      "NxtSetMpegMode 1 0 1 1", "NxtIicXfer 0 127 1 0xc0", "NxtIicXfer 0 127 1 0xc2",
                                      "NxtIicXfer 0 127 1 0xc2"}));
  // The 55 entries land one per register from 0x20 up to 0x56.
  for (int i = 0; i < 55; ++i) {
    EXPECT_EQ(sim_llad_reg_get(kDemod, static_cast<RMuint16>(0x20 + i)),
              static_cast<RMuint8>(tuv1236d_FatAgcData[i] & 0xff));
  }
  EXPECT_EQ((Bytes{sim_llad_reg_get(kDemod, 0x10), sim_llad_reg_get(kDemod, 0x11), sim_llad_reg_get(kDemod, 0x12)}),
            (Bytes{68, 68, 4}));
  // These four registers mirror the arguments of NxtSetMpegMode. The third one is 1 for parallel
  // output and 0 for serial, which TunerOnlyBehindTheGate checks.
  EXPECT_EQ((Bytes{sim_llad_reg_get(kDemod, 0x60), sim_llad_reg_get(kDemod, 0x61), sim_llad_reg_get(kDemod, 0x62),
                   sim_llad_reg_get(kDemod, 0x63)}),
            (Bytes{1, 0, 1, 1}));
  EXPECT_EQ(Get(h, TunerLowestFrequency), 55250000u);
  EXPECT_EQ(Get(h, TunerHighestFrequency), 864000000u);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_NoSignal)) << "not tuned yet";

  // Cleared so that the next comparison sees only the calls made by the tune.
  sim_kit_log_clear();
  ASSERT_EQ(tunerapiTune(h, 473000000), RM_OK);
  // The divider counts 62.5 kHz steps: (473000000 + 44000000) / 62500 = 8272 = 0x2050. It is sent
  // twice, first with control byte 0xde and the auxiliary byte, then with 0xce and the band byte,
  // which is 4 for this frequency.
  EXPECT_EQ(LastFrames(0xc2, 2), (std::vector<Bytes>{{0x20, 0x50, 0xde, 0xa0}, {0x20, 0x50, 0xce, 0x04}}));
  // The demodulator is stopped before the two PLL writes and started again after them.
  EXPECT_EQ(KitLog("nxt2004"), (std::vector<std::string>{"NxtStop 128", "NxtIicXfer 1 127 4 0xc2",
                                                         "NxtIicXfer 1 127 4 0xc2", "NxtStart 0x8000"}));
  EXPECT_EQ(sim_llad_reg_get(kDemod, 0x08), 0) << "gate closed after the transfers";
  EXPECT_EQ(Get(h, TuneFrequency), 473000000u);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
  EXPECT_EQ(Get(h, SignalStrength), 98u) << "coarse 4, fine 10";
  EXPECT_EQ(Get(h, ChannelSpacing), 250000u) << "the default step";
  Get(h, SignalQuality, RM_ERROR);  // the driver answers 15, the API 9

  sim_kit_log_clear();
  // Closed here and not left to TearDown, so that the calls made by the close can be checked.
  CloseAll();
  EXPECT_EQ(KitLog("nxt2004"), (std::vector<std::string>{"NxtCoreControl 112", "NxtExitDriver"}));
}

TEST_F(TunerTuv1236d, TunerOnlyBehindTheGate) {
  AddTuner(0xc2, kDigitalIf);
  RMuint8 b = 0;
  RMuint32 n = 1;
  // A direct read has to fail before the open, otherwise the successful open below would not prove
  // that the probe went through the demodulator.
  EXPECT_EQ(I2Cal_Read(&bus_, 0xc2, &b, &n), RM_ERROR) << "the tuner is not on the open bus";
  Open(TunerMode_Vsb_Serial);
  EXPECT_EQ(sim_llad_reg_get(kDemod, 0x62), 0) << "serial transport stream";
}

struct StrengthCase {
  RMuint32 coarse, fine, percent;
};

TEST_F(TunerTuv1236d, StrengthMappingAndLimit) {
  AddTuner(0xc2, kDigitalIf);
  RMuint32 h = Open(TunerMode_Vsb_Parallel);
  // The rows fit 11 * coarse + fine on a scale of 55. For 4 and 10 that is 54, and 54 * 100 / 55 =
  // 98, the same as for 0 and 54. From 55 on the answer stays at 100, also for the largest coarse
  // value.
  const StrengthCase cases[] = {{4, 10, 98}, {0, 0, 0}, {0, 54, 98}, {5, 0, 100},
                                {5, 1, 100}, {0, 255, 100}, {0xffffffff, 255, 100}};
  for (const auto& c : cases) {
    // The values are scripted after the open and read without any tune, so each Get has to fetch
    // them anew from the kit.
    sim_kit_script_u32("nxt_coarse", c.coarse);
    sim_kit_script_u32("nxt_fine", c.fine);
    EXPECT_EQ(Get(h, SignalStrength), c.percent) << c.coarse << "/" << c.fine;
  }
}

struct BandCase {
  RMuint32 hz;
  RMuint32 input;
  RMuint8 band;
};

TEST_F(TunerTuv1236d, BandBytesAndInputs) {
  AddTuner(0xc2, kDigitalIf);
  // The band is 1 below 160 MHz, 2 from there to just below 442 MHz and 4 above; the rows sit on
  // both sides of each limit. TunerInput_3 adds 8, so 473 MHz gives 4 + 8 = 12 and 100 MHz gives 1
  // + 8 = 9, while inputs 1 and 2 add nothing.
  const BandCase cases[] = {{55250000, TunerInput_1, 1},  {159999999, TunerInput_2, 1}, {160000000, TunerInput_1, 2},
                            {441999999, TunerInput_1, 2}, {442000000, TunerInput_1, 4}, {473000000, TunerInput_3, 12},
                            {100000000, TunerInput_3, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    // The input is part of the open configuration, so each row needs its own open and close.
    RMuint32 h = Open(TunerMode_Vsb_Parallel, c.input);
    ASSERT_EQ(tunerapiTune(h, c.hz), RM_OK);
    EXPECT_EQ(tunertest::PllLast(0xc2).at(3), c.band);
    CloseAll();
  }
  // An unknown input passes the open and is refused only by the tune, even at a frequency that is
  // in range.
  RMuint32 h = Open(TunerMode_Vsb_Parallel, 0x10304);
  EXPECT_EQ(tunerapiTune(h, 473000000), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiTune(h, 55249999), TUNER_INVALID_ARGUMENT);
}

struct AnalogCase {
  RMuint32 hz;
  RMuint8 aux;
  RMuint8 band;
};

TEST_F(TunerTuv1236d, AnalogAuxByteAndFineRetune) {
  AddTuner(0xc2, kAnalogIf);
  RMuint32 h = Open(TunerMode_Analog_NTSC);
  // Compared with the digital open, the GPIO values differ, there are no AGC data or MPEG mode
  // calls, and the IF demodulator is written before the tuner is probed.
  EXPECT_EQ(KitLog("nxt2004"),
            (std::vector<std::string>{"NxtInit2004Driver", "NxtCoreControl 113", "NxtGpioControl 192 4",
                                      "NxtGpioControl 128 4", "NxtGpioControl 64 0", "NxtIicXfer 1 127 4 0x86",
                                      "NxtIicXfer 0 127 1 0xc0", "NxtIicXfer 0 127 1 0xc2", "NxtIicXfer 0 127 1 0xc2"}));
  // The first byte is the register to start at; the other three land in registers 0 to 2, as the
  // next check shows.
  EXPECT_EQ(tunertest::WriteFrames(kIfDemod).at(0), (Bytes{0x00, 0x16, 0x10, 0x44}));
  EXPECT_EQ((Bytes{sim_llad_reg_get(kIfDemod, 0), sim_llad_reg_get(kIfDemod, 1), sim_llad_reg_get(kIfDemod, 2)}),
            (Bytes{0x16, 0x10, 0x44}));
  EXPECT_EQ((Bytes{sim_llad_reg_get(kDemod, 0x10), sim_llad_reg_get(kDemod, 0x11), sim_llad_reg_get(kDemod, 0x12)}),
            (Bytes{4, 4, 0}));
  sim_kit_log_clear();
  ASSERT_EQ(tunerapiTune(h, 213000000), RM_OK);
  // An analogue tune goes on after the two coarse writes: it reads the tuner's status byte and
  // then writes the PLL a third time with the fine divider.
  EXPECT_EQ(KitLog("nxt2004"),
            (std::vector<std::string>{"NxtStop 128", "NxtIicXfer 1 127 4 0xc2", "NxtIicXfer 1 127 4 0xc2",
                                      "NxtIicXfer 0 127 1 0xc2", "NxtIicXfer 1 127 4 0xc2", "NxtStart 0x0"}));
  // The auxiliary byte is 0x50 up to and including 213 MHz and 0x40 from 1 Hz above it. The band
  // byte follows the same limits as in digital mode.
  const AnalogCase cases[] = {{213000000, 0x50, 2}, {213000001, 0x40, 2}, {61250000, 0x50, 1}, {801250000, 0x40, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    ASSERT_EQ(tunerapiTune(h, c.hz), RM_OK);
    // For 213 MHz the sum is 258750000, which gives n = 4140 = 0x102c and, with half the step,
    // fine = 8280 = 0x2058. The division rounds down, so 213000001 gives the same dividers and
    // differs only in the auxiliary byte.
    const RMuint32 n = (c.hz + kAnalogIf) / 62500;
    const RMuint32 fine = (c.hz + kAnalogIf) / 31250;
    auto hi = [](RMuint32 v) { return static_cast<RMuint8>((v >> 8) & 0x7f); };
    auto lo = [](RMuint32 v) { return static_cast<RMuint8>(v & 0xff); };
    EXPECT_EQ(LastFrames(0xc2, 3), (std::vector<Bytes>{{hi(n), lo(n), 0xde, c.aux},
                                                       {hi(n), lo(n), 0xce, c.band},
                                                       {hi(fine), lo(fine), 0xca, c.band}}));
  }
  // Status bit 6 clear: no fine re-tune.
  const RMuint8 unlocked = 0x00;
  sim_llad_read_script(0xc2, &unlocked, 1);
  // Taken as a starting count, because the tunes above have already written to this PLL.
  RMuint32 writes = sim_llad_pll_writes(0xc2);
  ASSERT_EQ(tunerapiTune(h, 213000000), RM_OK);
  EXPECT_EQ(sim_llad_pll_writes(0xc2), writes + 2);
  sim_llad_read_script(0xc2, nullptr, 0);
}

TEST_F(TunerTuv1236d, AnalogStatusFromTunerAndIfDemodulator) {
  AddTuner(0xc2, kAnalogIf);
  sim_rf_add_channel(211250000, SIM_RF_ANALOG, 60, 40);
  RMuint32 h = Open(TunerMode_Analog_NTSC);
  ASSERT_EQ(tunerapiTune(h, 211250000), RM_OK);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_Locked));
  // A set bit means that lock is missing: both are clear on the carrier, and 0x10 is set after the
  // tune to an empty frequency below.
  EXPECT_EQ(Get(h, AnalogStatus) & 0x30u, 0u) << "both lock bits seen";
  Get(h, SignalStrength, RM_ERROR);
  // A missing carrier is no tune error; it shows only in the status read afterwards.
  ASSERT_EQ(tunerapiTune(h, 500000000), RM_OK);
  EXPECT_EQ(Get(h, SignalStatus), static_cast<RMuint32>(TunerSignal_NoSignal)) << "no carrier there";
  EXPECT_EQ(Get(h, AnalogStatus) & 0x10u, 0x10u);
}

struct ProbeCase {
  std::vector<RMuint8> present;
  RMstatus init;
  RMuint8 found;
};

TEST_F(TunerTuv1236d, TunerProbeAndFailedInitsLeaveNothing) {
  // The second row adds 0xc6 before 0xc2 and still expects 0xc2, so the probe goes by address and
  // not by the order in which tuners were added.
  const ProbeCase cases[] = {{{0xc4}, RM_OK, 0xc4}, {{0xc6, 0xc2}, RM_OK, 0xc2}, {{}, TUNER_NOTHING_FOUND, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present.size());
    // The bus lives on from row to row, so the tuners of the previous row have to go first.
    for (RMuint8 a : {0xc0, 0xc2, 0xc4, 0xc6}) sim_llad_remove(a);
    for (RMuint8 a : c.present) AddTuner(a, kDigitalIf);
    // Zeroed for each row, so that a non-zero tunerAddress can only come from the probe.
    STunerInstance inst{};
    inst.bus = &bus_;
    inst.standard = TunerMode_Vsb_Parallel;
    inst.input = TunerInput_1;
    inst.demodAddress = kDemod;
    EXPECT_EQ(tuv1236d_Init(&inst, 0), c.init);
    if (c.init == RM_OK) {
      EXPECT_EQ(inst.tunerAddress, c.found);
      EXPECT_EQ(tuv1236d_SetFrequency(&inst, 473000000, inst.tuneParams), RM_OK);
      EXPECT_EQ(sim_llad_pll_writes(c.found), 2u);
      EXPECT_EQ(tuv1236d_Close(&inst), RM_OK);
    }
    // Holds for the failed row as well, where there is no close: the init has to release the kit
    // itself.
    EXPECT_EQ(sim_kit_instances("nxt2004"), 0u);
  }
  // The last row left the bus without a tuner. The API turns the driver's own code into a plain
  // RM_ERROR.
  Open(TunerMode_Vsb_Parallel, TunerInput_1, RM_ERROR);  // 18 from the driver
  // With a tuner present again, the failures that follow cannot come from the probe.
  AddTuner(0xc2, kDigitalIf);
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.demodAddress = kDemod;
  inst.standard = TunerMode_Analog_BG;
  EXPECT_EQ(tuv1236d_Init(&inst, 0), TUNER_INVALID_ARGUMENT) << "after the kit was initialised";
  // In a digital open the driver init comes first, core control second and the MPEG mode later.
  // The three injected failures therefore stop the init at different depths.
  sim_kit_fail_set("NxtSetMpegMode");
  inst.standard = TunerMode_Vsb_Parallel;
  EXPECT_EQ(tuv1236d_Init(&inst, 0), RM_ERROR);
  sim_kit_fail_set("NxtInit2004Driver");
  EXPECT_EQ(tuv1236d_Init(&inst, 0), RM_ERROR);
  sim_kit_fail_set("NxtCoreControl");
  EXPECT_EQ(tuv1236d_Init(&inst, 0), RM_ERROR);
  sim_kit_fail_set(nullptr);
  // The injected failure is cleared first, so this error comes from the silent demodulator alone.
  sim_llad_fault_absent(kDemod, 1);
  EXPECT_EQ(tuv1236d_Init(&inst, 0), RM_ERROR) << "no demodulator";
  sim_llad_fault_absent(kDemod, 0);
}

TEST_F(TunerTuv1236d, ThroughTheTunerClass) {
  AddTuner(0xc2, kDigitalIf);
  sim_rf_add_channel(473000000, SIM_RF_VSB, 90, 30);
  REDEV_TUNER::CTuner t(kDemod, 0xc2);
  // Keeps whatever the class prints out of the test's output. The captured text is fetched at the
  // end only to finish the capture, and is dropped.
  testing::internal::CaptureStdout();
  ASSERT_EQ(t.Open(STunerOpenConfig{TunerModel_Philips_TUV1236D, TunerMode_Vsb_Parallel, 0}), RM_OK);
  EXPECT_EQ(t.Tune(473000000), RM_OK);
  EXPECT_TRUE(t.IsLocked());
  EXPECT_EQ(t.GetSignalStrengthPercent(), 98);
  EXPECT_EQ(t.GetCurrentFrequency(), 473000000u);
  EXPECT_EQ(t.Close(), 0);
  testing::internal::GetCapturedStdout();
}

}  // namespace
