// The FQ1216ME module through the loaded library, the tuner API and the
// tuner class, on the simulated bus with a PLL, a TDA9885 and an RF world.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_support.h"
#include "CTuner.h"
#include "bus_fixture.h"
#include "fq1216me.h"
#include "tunerapi.h"

namespace {

using Bytes = std::vector<RMuint8>;
using tunertest::BusTest;

constexpr RMuint8 kIf = 0x86;
constexpr RMuint8 kPll = 0xc2;

// The result is as long as the byte count the simulator returns, so comparing it with a four-byte
// list checks the length of the last PLL write as well as its contents.
Bytes PllLast() {
  RMuint8 b[5] = {};
  size_t n = sim_llad_pll_last(kPll, b, 5);
  return Bytes(b, b + n);
}

class TunerFq1216me : public BusTest {
 protected:
  // The PLL model is given 38.9 MHz for every system, although L' tunes with 33.95 MHz. The L'
  // checks therefore look at the divider bytes and not at the simulated tuned frequency.
  void SetUp() override {
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_tda9885(kIf), 0);
    ASSERT_EQ(sim_llad_add_pll(kPll, 38900000), 0);
  }
  // Handles are closed before the base tear-down because they were opened on the fixture's bus_.
  void TearDown() override {
    for (RMuint32 h : handles_) tunerapiClose(h);
    BusTest::TearDown();
  }
  // A handle is kept for TearDown only when success was expected. EXPECT is used because gtest's
  // fatal ASSERT macros need a function that returns void.
  RMuint32 Open(RMuint32 standard, RMstatus expect = RM_OK) {
    STunerDeviceConfig config{TunerModel_Philips_FQ1216ME, standard, TunerInput_1, 0, &bus_, kIf, kPll};
    RMuint32 h = 0;
    EXPECT_EQ(tunerapiOpen(&config, &h), expect);
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  std::vector<RMuint32> handles_;
};

// ifBytes are registers 0 to 2 of the IF chip after the open, aux is the fourth byte of the PLL
// write that Init leaves behind, and ifHz goes into the divider.
struct SystemCase {
  RMuint32 standard;
  Bytes ifBytes;
  RMuint8 aux;
  RMuint32 ifHz;
};

TEST_F(TunerFq1216me, InitPerSystem) {
  const SystemCase cases[] = {
      {TunerMode_Analog_BG, {0x16, 0x70, 0x49}, 0x40, 38900000},
      {TunerMode_Analog_I, {0x16, 0x70, 0x4a}, 0x40, 38900000},
      {TunerMode_Analog_DK, {0x16, 0x70, 0x4b}, 0x40, 38900000},
      {TunerMode_Analog_L, {0x06, 0x50, 0x4b}, 0x50, 38900000},
      {TunerMode_Analog_Lp, {0x86, 0x50, 0x53}, 0x50, 33950000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.standard);
    RMuint32 h = Open(c.standard);
    Bytes regs = {sim_llad_reg_get(kIf, 0), sim_llad_reg_get(kIf, 1), sim_llad_reg_get(kIf, 2)};
    EXPECT_EQ(regs, c.ifBytes);
    // Init leaves a zero divider, with aux in the fourth byte. The tune below replaces that byte
    // with the band, 0x04 for 471.25 MHz.
    EXPECT_EQ(PllLast(), (Bytes{0x00, 0x00, 0xde, c.aux}));
    RMuint32 v = 0;
    EXPECT_EQ(tunerapiGetProperty(h, TunerLowestFrequency, &v), RM_OK);
    EXPECT_EQ(v, 48250000u);
    EXPECT_EQ(tunerapiGetProperty(h, TunerHighestFrequency, &v), RM_OK);
    EXPECT_EQ(v, 863250000u);
    // 471.25 MHz: N = (f + IF) / 62500.
    ASSERT_EQ(tunerapiTune(h, 471250000), RM_OK);
    // Integer division drops the remainder. For BG, 510150000 / 62500 is 8162.4, so N is 8162, or
    // 0x1fe2; for L', 505200000 / 62500 is 8083.2, so N is 8083.
    RMuint32 n = (471250000u + c.ifHz) / 62500u;
    EXPECT_EQ(PllLast(), (Bytes{static_cast<RMuint8>(n >> 8), static_cast<RMuint8>(n & 0xff), 0xce, 0x04}));
  }
}

// The expected values are literals here, so a mistake shared by the driver and the formula in
// InitPerSystem would still show.
TEST_F(TunerFq1216me, PllBytesForBgAndLPrime) {
  RMuint32 h = Open(TunerMode_Analog_BG);
  ASSERT_EQ(tunerapiTune(h, 471250000), RM_OK);
  EXPECT_EQ(PllLast(), (Bytes{0x1f, 0xe2, 0xce, 0x04}));
  RMuint32 k = Open(TunerMode_Analog_Lp);
  ASSERT_EQ(tunerapiTune(k, 471250000), RM_OK);
  Bytes b = PllLast();
  EXPECT_EQ((b.at(0) << 8) | b.at(1), 8083);
}

struct BandCase {
  RMuint32 hz;
  RMuint8 band;
};

TEST_F(TunerFq1216me, BandEdgesAndLimits) {
  RMuint32 h = Open(TunerMode_Analog_BG);
  // A band's upper edge belongs to the next band: 159999999 Hz gives 1 and 160000000 Hz gives 2.
  // Both outer limits, 48.25 and 863.25 MHz, are themselves accepted.
  const BandCase cases[] = {{48250000, 1},  {159999999, 1}, {160000000, 2},
                            {441999999, 2}, {442000000, 4}, {863250000, 4}};
  for (const auto& c : cases) {
    ASSERT_EQ(tunerapiTune(h, c.hz), RM_OK) << c.hz;
    EXPECT_EQ(PllLast().at(3), c.band) << c.hz;
  }
  // Clearing the record here makes the edge counts below cover the refused calls alone.
  sim_llad_wire_clear();
  EXPECT_EQ(tunerapiTune(h, 863250001), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tunerapiTune(h, 48249999), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(sim_llad_wire_edges(0), 0u) << "refused without bus traffic";
  // The driver's own check, called directly.
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.standard = TunerMode_Analog_BG;
  inst.tunerAddress = kPll;
  EXPECT_EQ(fq1216me_SetFrequency(&inst, 863250001, inst.tuneParams), TUNER_INVALID_ARGUMENT);
  // 471.25 MHz is inside the range, so this refusal can come only from the standard.
  inst.standard = TunerMode_Analog_NTSC;
  EXPECT_EQ(fq1216me_SetFrequency(&inst, 471250000, inst.tuneParams), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(sim_llad_wire_edges(0), 0u);
}

TEST_F(TunerFq1216me, RefusedSystemsAndMissingChips) {
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.ifDemodAddress = kIf;
  inst.tunerAddress = kPll;
  inst.standard = TunerMode_Analog_NTSC;
  EXPECT_EQ(fq1216me_Init(&inst, 0), TUNER_INVALID_ARGUMENT);
  Open(TunerMode_Analog_NTSC, RM_ERROR);
  Open(TunerMode_DvbT_Parallel, RM_ERROR);
  // Each fault is lifted before the next is set, so every failure has one cause. The same instance
  // must then initialise normally, which shows that a failed Init does not block a retry.
  sim_llad_fault_stuck_por(kIf, 1);
  inst.standard = TunerMode_Analog_BG;
  EXPECT_EQ(fq1216me_Init(&inst, 0), RM_ERROR);
  sim_llad_fault_stuck_por(kIf, 0);
  sim_llad_fault_absent(kPll, 1);
  EXPECT_EQ(fq1216me_Init(&inst, 0), RM_ERROR);
  sim_llad_fault_absent(kPll, 0);
  EXPECT_EQ(fq1216me_Init(&inst, 0), RM_OK);
  // The capture spans three refused calls, so the search below proves that at least one of them
  // printed the module name, not that each did.
  testing::internal::CaptureStdout();
  EXPECT_EQ(fq1216me_Init(nullptr, 0), TUNER_INVALID_ARGUMENT);
  RMuint32 v = 0;
  EXPECT_EQ(fq1216me_GetData(&inst, SignalStatus, nullptr), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(fq1216me_GetData(nullptr, SignalStatus, &v), TUNER_INVALID_ARGUMENT);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" in philip/src/fq1216me\r\n"), std::string::npos) << out;
}

// Bit 0x40 means lock in the tuner byte and carrier in the IF byte. The AFC value is the signed
// nibble in bits 1 to 4 of the IF byte: 0x5c >> 1 is 0x2e, whose low nibble 14 reads as -2. Lock
// needs both bits and an AFC from -3 to +2. In status, 0x20 marks a tuner without lock and 0x10 a
// missing carrier.
struct StatusCase {
  RMuint8 tuner;
  RMuint8 ifd;
  RMuint8 lock;
  RMuint8 status;
};

TEST_F(TunerFq1216me, LockAndAfcFromTheStatusBytes) {
  const StatusCase cases[] = {
      {0x40, 0x5c, 1, 0x0e},  // AFC nibble 14 = -2
      {0x40, 0x5a, 1, 0x0d},  // -3: still in the window
      {0x40, 0x58, 0, 0x0c},  // -4
      {0x40, 0x44, 1, 0x02},  // +2
      {0x40, 0x46, 0, 0x03},  // +3
      {0x00, 0x40, 0, 0x20},  // tuner not locked
      {0x40, 0x00, 0, 0x10},  // no IF carrier
  };
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.ifDemodAddress = kIf;
  inst.tunerAddress = kPll;
  for (const auto& c : cases) {
    sim_llad_read_script(kPll, &c.tuner, 1);
    sim_llad_read_script(kIf, &c.ifd, 1);
    // Starting at 9, a value no case expects, shows that the call writes lock even when the answer
    // is 0.
    RMuint8 lock = 9;
    RMuint8 status = 0;
    EXPECT_EQ(fq1216me_GetAnalogSignalStatus(&inst, &lock, &status), RM_OK);
    EXPECT_EQ(lock, c.lock) << std::hex << int(c.ifd);
    EXPECT_EQ(status, c.status) << std::hex << int(c.ifd);
  }
  RMuint32 v = 0;
  EXPECT_EQ(fq1216me_GetData(&inst, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_NoSignal));
  EXPECT_EQ(fq1216me_GetData(&inst, SignalQuality, &v), TUNER_INVALID_ARGUMENT);
  inst.defaultStep = 250000;
  EXPECT_EQ(fq1216me_GetData(&inst, ChannelSpacing, &v), RM_OK);
  EXPECT_EQ(v, 250000u);
}

TEST_F(TunerFq1216me, ScanFindsTheSimulatedCarrier) {
  sim_rf_add_channel(471250000, SIM_RF_ANALOG, 60, 45);
  RMuint32 h = Open(TunerMode_Analog_BG);
  RMuint32 result = 0;
  EXPECT_EQ(tunerapiScan(h, 468000000, 476000000, &result), RM_OK);
  EXPECT_EQ(result, 471250000u);
  EXPECT_EQ(tunerapiScan(h, 0, 476000000, &result), TUNER_NOTHING_FOUND) << "continues after the carrier";
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_ERROR) << "no quality reading";
  EXPECT_EQ(tunerapiGetProperty(h, AnalogStatus, &v), RM_OK);
  // Tuning back to the carrier keeps the lock check independent of where the second scan stopped.
  EXPECT_EQ(tunerapiTune(h, 471250000), RM_OK);
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));
}

// One open, tune and close through the class, written as a VCD.
std::string RunAndDump(const char* path) {
  // The reset gives both runs the same starting state, so the chips and the channel have to be
  // added again each time.
  sim_llad_reset();
  sim_llad_add_tda9885(kIf);
  sim_llad_add_pll(kPll, 38900000);
  sim_rf_add_channel(471250000, SIM_RF_ANALOG, 60, 45);
  REDEV_TUNER::CTuner tuner;
  testing::internal::CaptureStdout();
  EXPECT_EQ(tuner.Open(STunerOpenConfig{TunerModel_Philips_FQ1216ME, TunerMode_Analog_BG, 0}), RM_OK);
  EXPECT_EQ(tuner.Tune(471250000), RM_OK);
  EXPECT_TRUE(tuner.IsLocked());
  EXPECT_EQ(tuner.Close(), 0);
  testing::internal::GetCapturedStdout();
  // The dump is written after Close so that the closing traffic is part of the comparison too.
  EXPECT_EQ(sim_llad_write_vcd(path), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(TunerFq1216me, SameRunGivesTheSameVcd) {
  const kvtest::TempDir dir("kv-fq1216me");
  std::string a = RunAndDump((dir / "fq_a.vcd").c_str());
  std::string b = RunAndDump((dir / "fq_b.vcd").c_str());
  // RunAndDump returns an empty string if the file cannot be read, and two empty strings would
  // compare equal; the size check rules that out.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(sim_llad_open_count(), 1u) << "only the fixture's handle";
}

}  // namespace
