// The TDTE9251 driver and its MT352 module on the MT352 model: register
// order, tuner and bandwidth words, readings, the state-machine scan and
// its bounds.
#include <gtest/gtest.h>

#include <string>

#include "dvbt_fixture.h"
#include "model_table.h"
#include "tdte9251.h"
#include "tnim.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::Pairs;
using tunertest::RegWrites;
using tunertest::WritesOf;

constexpr RMuint8 kMt352 = 0x1e;
constexpr RMuint32 kModel = TunerModel_Samsung_TDTE9251;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Tdte9251 : public tunertest::BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    tunerapi::ClearTable();
    ASSERT_EQ(sim_llad_add_mt352(kMt352), 0);
  }
  void TearDown() override {
    for (RMuint32 h : handles_) tunerapiClose(h);
    tunerapi::ClearTable();
    BusTest::TearDown();
  }
  RMuint32 Open(RMstatus expect = RM_OK) {
    STunerDeviceConfig config{kModel, TunerMode_DvbT_Parallel, TunerInput_1, 0, &bus_, kMt352, 0xc2};
    RMuint32 h = 0;
    EXPECT_EQ(tunerapiOpen(&config, &h), expect);
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  // The writes since the log was last cleared, without the pairs before.
  Pairs Since(size_t from) {
    Pairs all = RegWrites(kMt352);
    return Pairs(all.begin() + static_cast<long>(from), all.end());
  }
  std::vector<RMuint32> handles_;
};

TEST_F(Tdte9251, InitialisationOrder) {
  Open();
  Pairs expect = {{0x8a, 0x2d}, {0x89, 0x30}, {0x50, 0x80}, {0x8e, 0x40}};
  const Bytes block = {0x10, 0x23, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0x40, 0x40};
  for (size_t i = 0; i < block.size(); ++i) expect.emplace_back(0x67 + i, block[i]);
  const Pairs tail = {{0xb5, 0x7a}, {0x53, 0x00}, {0x56, 0xf1}, {0x57, 0x06}, {0x7d, 0x0f}};
  expect.insert(expect.end(), tail.begin(), tail.end());
  EXPECT_EQ(RegWrites(kMt352), expect);
  RMuint32 low = 0;
  EXPECT_EQ(tunerapiGetProperty(handles_[0], TunerLowestFrequency, &low), RM_OK);
  EXPECT_EQ(low, 474000000u);
  // One demodulator record: a second module does not open.
  Open(RM_ERROR);
}

TEST_F(Tdte9251, WrongChipIdIsNotDetected) {
  sim_llad_reg_set(kMt352, 0x7f, 0x12);
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.demodAddress = kMt352;
  EXPECT_EQ(tdte9251_Init(&inst, 0), TUNER_NOTHING_FOUND);
  Open(RM_ERROR);
}

TEST_F(Tdte9251, TuneWritesTunerAndBandwidthWords) {
  RMuint32 h = Open();
  size_t from = RegWrites(kMt352).size();
  std::uint64_t t0 = tuner::NominalMillis();
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);  // 6 without lock
  // Without lock the poll ran its 500 ms of the nominal clock.
  EXPECT_GE(tuner::NominalMillis() - t0, 500u);
  Pairs w = Since(from);
  ASSERT_GE(w.size(), 9u);
  const Pairs words = {{0x58, 0xc2}, {0x5b, 0xbc}, {0x5c, 0x08}, {0x59, 0x0b}, {0x5a, 0xf5},
                       {0x80, 0x0b}, {0x81, 0xf5}, {0x54, 0x72}, {0x55, 0x49}};
  EXPECT_EQ(Pairs(w.begin(), w.begin() + 9), words);
  EXPECT_EQ(w.back(), (std::pair<RMuint8, RMuint8>{0x5d, 0x01}));
  RMuint8 port[5] = {};
  ASSERT_EQ(sim_llad_tuner_port_last(kMt352, port, 5), 5u);
  EXPECT_EQ(Bytes(port, port + 5), (Bytes{0xc2, 0x0b, 0xf5, 0xbc, 0x08}));
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_NoSignal));

  // The other bandwidths, straight on the module.
  const struct {
    RMuint8 mhz;
    Bytes word;
  } bw[] = {{6, {0x55, 0xb7}}, {7, {0x64, 0x00}}, {8, {0x72, 0x49}}};
  for (const auto& c : bw) {
    sim_llad_reg_writes_clear(kMt352);
    ASSERT_EQ(Tnim_ProgramBW(&g_TheTnim, c.mhz), 1u);
    EXPECT_EQ(WritesOf(kMt352, 0x54), Bytes{c.word[0]});
    EXPECT_EQ(WritesOf(kMt352, 0x55), Bytes{c.word[1]});
  }
}

TEST_F(Tdte9251, ControlWordAtTheTopOfTheBand) {
  Open();
  const struct {
    RMuint32 kHz;
    Bytes control;
    int errors;
  } cases[] = {{864000, {0xfc, 0x00}, 1}, {864001, {0xbc, 0x00}, 2}, {863999, {0xfc, 0x08}, 0},
               {470000, {0xfc, 0x02}, 0}, {150000, {0xb4, 0x01}, 0}};
  for (const auto& c : cases) {
    sim_llad_reg_writes_clear(kMt352);
    testing::internal::CaptureStdout();
    ASSERT_EQ(Tnim_ProgramTuner(&g_TheTnim, c.kHz), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(WritesOf(kMt352, 0x5b), Bytes{c.control[0]}) << c.kHz;
    EXPECT_EQ(WritesOf(kMt352, 0x5c), Bytes{c.control[1]}) << c.kHz;
    EXPECT_EQ(Count(out, "Error Input Centerfreq"), c.errors) << c.kHz;
  }
}

TEST_F(Tdte9251, Readings) {
  RMuint32 h = Open();
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 0u);  // not locked
  sim_llad_reg_set(kMt352, 0x01, 0x06);
  const struct {
    RMuint8 snr;
    RMuint32 quality;
  } q[] = {{220, 100}, {255, 100}, {110, 50}, {0, 0}};
  for (const auto& c : q) {
    sim_llad_reg_set(kMt352, 0x09, c.snr);
    EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_OK);
    EXPECT_EQ(v, c.quality) << int(c.snr);
  }
  const struct {
    RMuint16 total;
    RMuint32 strength;
  } s[] = {{24, 100}, {1030, 0}, {524, 50}, {4095, 0}, {0, 100}};
  for (const auto& c : s) {
    sim_llad_reg_set(kMt352, 0x14, static_cast<RMuint8>(c.total >> 8));
    sim_llad_reg_set(kMt352, 0x15, static_cast<RMuint8>(c.total));
    EXPECT_EQ(tunerapiGetProperty(h, SignalStrength, &v), RM_OK);
    EXPECT_EQ(v, c.strength) << c.total;
  }
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));
  STunerInstance inst{};
  inst.bus = &bus_;
  EXPECT_EQ(tdte9251_GetData(&inst, TuneFrequency, &v), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(tdte9251_GetData(&inst, ChannelSpacing, &v), TUNER_INVALID_ARGUMENT);
}

TEST_F(Tdte9251, ScanFromTheBandStartFindsTheChannel) {
  sim_rf_add_channel(858000000, SIM_RF_DVBT, 60, 25);
  RMuint32 h = Open();
  sim_llad_reg_writes_clear(kMt352);
  RMuint32 result = 0;
  std::uint64_t t0 = tuner::NominalMillis();
  STunerInstance inst{};
  inst.bus = &bus_;
  ASSERT_EQ(tdte9251_Scan(&inst, 0, 0xffffffffu, nullptr, &result), RM_OK);
  EXPECT_EQ(result, 858000000u);
  // From channel 13 (474 MHz): the first divider is 474 MHz's.
  Bytes dividers = WritesOf(kMt352, 0x59);
  ASSERT_FALSE(dividers.empty());
  EXPECT_EQ(dividers[0], 0x0b);
  EXPECT_EQ(WritesOf(kMt352, 0x5a)[0], 0xf5);
  // Within the loop's bound of (channels + 1) x 2 s.
  EXPECT_LT(tuner::NominalMillis() - t0, (57u - 13u + 2u) * 2000u);
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));

  // Requests nothing would take end at once.
  Tnim_NewState(&g_TheTnim, kStIdle);
  EXPECT_EQ(mt352_scan(0, 0, 0, 0, 1), kEvError);
  EXPECT_EQ(mt352_scan(0, 0, 0, 0, 2), kEvError);
}

// The loop's own bound: a chip that never raises an interrupt and a state
// machine whose clock stands still (no channel wait times out): only the
// bound ends the scan.
TEST_F(Tdte9251, ScanLoopEndsAtItsBoundOnTheNominalClock) {
  Open();
  const RMuint8 silent = 0x00;
  sim_llad_read_script(kMt352, &silent, 1);
  RMuint32 frozen = g_dwClock;
  const RMuint32* const clock = g_TheTnim.clock;
  g_TheTnim.clock = &frozen;
  const std::uint64_t t0 = tuner::NominalMillis();
  // 474 to 482 MHz: two channels, so (2 + 1) x 2 s.
  const RMuint16 ev = mt352_scan(474000, 482000, 0, 0, 0);
  const std::uint64_t took = tuner::NominalMillis() - t0;
  g_TheTnim.clock = clock;
  sim_llad_read_script(kMt352, nullptr, 0);
  EXPECT_EQ(ev, kEvError);
  EXPECT_GE(took, 6000u);
  EXPECT_LT(took, 6000u + 2000u);  // one step past the bound at most
}

// The API answers TuneFrequency itself with the instance's current
// frequency, which this driver leaves at 0 (its own GetData refuses the
// id, see Readings).
TEST_F(Tdte9251, TuneFrequencyComesFromTheApi) {
  RMuint32 h = Open();
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  RMuint32 v = 7;
  EXPECT_EQ(tunerapiGetProperty(h, TuneFrequency, &v), RM_OK);
  EXPECT_EQ(v, 0u);
}

TEST_F(Tdte9251, ScanWithoutAChannelGives9) {
  RMuint32 h = Open();
  RMuint32 result = 7;
  ASSERT_EQ(tunerapiScan(h, 474000000, 490000000, &result), RM_ERROR);
  EXPECT_EQ(result, 0u);
  // Closed, the module opens again.
  ASSERT_EQ(tunerapiClose(h), RM_OK);
  handles_.clear();
  Open();
}

}  // namespace
