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

// Steps the state machine on the nominal clock until it answers `until`
// (at most `steps` steps); answers the last event.
RMuint16 StepUntil(RMuint16 until, int steps = 20) {
  RMuint16 ev = 0;
  for (int i = 0; i < steps && ev != until; ++i) {
    mt352_tick();
    ev = TnimMain(&g_TheTnim);
  }
  return ev;
}

// The RF frequency (kHz) the model's tuner took from the port bytes.
RMuint32 PortRfkHz() {
  RMuint8 port[5] = {};
  if (sim_llad_tuner_port_last(kMt352, port, 5) != 5) return 0;
  const RMuint32 n = static_cast<RMuint32>((port[1] & 0x7f) << 8 | port[2]);
  return static_cast<RMuint32>((static_cast<RMuint64>(n) * 166667 - 36166667) / 1000);
}

// By channel of the China plan (the driver's region) and by synthesiser
// bytes: the state machine acquires and locks on the carrier.
TEST_F(Tdte9251, AcquireByChannelAndBySynthesiserLocks) {
  const struct {
    RMuint8 channel;
    RMint8 offset;
    RMuint32 carrierkHz;
  } channels[] = {{48, 0, 794000}, {14, 1, 482167}, {62, -1, 905833}, {13, 0, 474000}};
  for (const auto& c : channels) sim_rf_add_channel(c.carrierkHz * 1000, SIM_RF_DVBT, 60, 25);
  Open();
  for (const auto& c : channels) {
    ASSERT_EQ(TnimAcquireChannel(&g_TheTnim, &c.channel, &c.offset), 1u) << int(c.channel);
    EXPECT_EQ(StepUntil(kEvLocked), kEvLocked) << int(c.channel);
    EXPECT_NEAR(PortRfkHz(), c.carrierkHz, 100) << int(c.channel);
    RMuint8 ch = 0;
    RMint8 off = 0;
    RMuint32 tps = 0, cell = 0;
    TnimReadChannel(&g_TheTnim, &ch, &off, &tps, &cell);
    EXPECT_EQ(ch, c.channel);
    EXPECT_EQ(off, c.offset);
  }
  // Null keeps the channel and offset: the same channel again.
  ASSERT_EQ(TnimAcquireChannel(&g_TheTnim, nullptr, nullptr), 1u);
  EXPECT_EQ(StepUntil(kEvLocked), kEvLocked);
  EXPECT_NEAR(PortRfkHz(), 474000u, 100);

  // 474 MHz as the port takes it, with the 8 MHz bandwidth word.
  const RMuint8 pll[5] = {0xc2, 0x0b, 0xf5, 0xbc, 0x08};
  sim_llad_reg_writes_clear(kMt352);
  ASSERT_EQ(TnimAcquireSynth(&g_TheTnim, pll, 8), 1u);
  EXPECT_EQ(StepUntil(kEvLocked), kEvLocked);
  RMuint8 port[5] = {};
  ASSERT_EQ(sim_llad_tuner_port_last(kMt352, port, 5), 5u);
  EXPECT_EQ(Bytes(port, port + 5), Bytes(pll, pll + 5));
  EXPECT_EQ(WritesOf(kMt352, 0x54), Bytes{0x72});
  EXPECT_EQ(WritesOf(kMt352, 0x55), Bytes{0x49});
  EXPECT_EQ(WritesOf(kMt352, 0x80), Bytes{0x0b});
  RMuint8 ch = 0;
  RMint8 off = 0;
  RMuint32 tps = 0, cell = 0;
  TnimReadChannel(&g_TheTnim, &ch, &off, &tps, &cell);
  EXPECT_EQ(ch, 255) << "tuned by synthesiser, not by channel";
  // A null channel after it acquires the same synthesiser setting again.
  sim_llad_reg_writes_clear(kMt352);
  ASSERT_EQ(TnimAcquireChannel(&g_TheTnim, nullptr, nullptr), 1u);
  EXPECT_EQ(StepUntil(kEvLocked), kEvLocked);
  EXPECT_TRUE(WritesOf(kMt352, 0x59).empty());
  EXPECT_EQ(Bytes(port, port + 5), Bytes(pll, pll + 5));
}

// Nothing to tune is refused at once instead of a request that fails later.
TEST_F(Tdte9251, AcquireRefusesWhatTheTableDoesNotHold) {
  Open();
  const struct {
    RMuint8 channel;
    RMint8 offset;
  } refused[] = {{12, 0}, {63, 0}, {0x80 | 20, 0}, {20, 2}, {20, -2}};
  for (const auto& c : refused) {
    g_TheTnim.request = kReqNone;
    EXPECT_EQ(TnimAcquireChannel(&g_TheTnim, &c.channel, &c.offset), 0u) << int(c.channel) << " " << int(c.offset);
    EXPECT_EQ(g_TheTnim.request, kReqNone);
  }
  EXPECT_EQ(TnimAcquireSynth(&g_TheTnim, nullptr, 8), 0u);
  // A record whose channel lies outside the table, re-acquired with null.
  g_TheTnim.channel = 70;
  EXPECT_EQ(TnimAcquireChannel(&g_TheTnim, nullptr, nullptr), 0u);
}

TEST_F(Tdte9251, SelectLowPriorityOnlyOnALockedHierarchicalSignal) {
  Open();
  const struct {
    RMuint8 status01;  // 0x06: locked
    RMuint8 tps1e;
    RMuint8 flag;
    RMuint32 result;
    RMuint8 r51;  // 0x51 after, from 0x40
  } cases[] = {{0x06, 0x88, 1, 1, 0xc0}, {0x06, 0x90, 1, 1, 0xc0}, {0x06, 0x80, 1, 0, 0x40},
               {0x06, 0x08, 1, 0, 0x40}, {0x00, 0x88, 1, 0, 0x40}, {0x06, 0x80, 0, 1, 0x40},
               {0x00, 0x88, 0, 0, 0x40}};
  for (const auto& c : cases) {
    sim_llad_reg_set(kMt352, 0x51, 0x40);
    sim_llad_reg_set(kMt352, 0x01, c.status01);
    sim_llad_reg_set(kMt352, 0x1e, c.tps1e);
    EXPECT_EQ(TnimSelectLPdata(&g_TheTnim, c.flag), c.result) << std::hex << int(c.tps1e) << " " << int(c.flag);
    EXPECT_EQ(sim_llad_reg_get(kMt352, 0x51), c.r51) << std::hex << int(c.tps1e) << " " << int(c.flag);
  }
  // Clearing takes a set bit back.
  sim_llad_reg_set(kMt352, 0x01, 0x06);
  sim_llad_reg_set(kMt352, 0x51, 0xc0);
  EXPECT_EQ(TnimSelectLPdata(&g_TheTnim, 0), 1u);
  EXPECT_EQ(sim_llad_reg_get(kMt352, 0x51), 0x40);
}

void Set24(RMuint8 reg, RMuint32 v) {
  for (int i = 0; i < 3; ++i) sim_llad_reg_set(kMt352, static_cast<RMuint8>(reg + i), static_cast<RMuint8>(v >> (16 - 8 * i)));
}

TEST_F(Tdte9251, ViterbiErrorRatesAndUncorrectedBlocks) {
  Open();
  const struct {
    RMuint32 prePeriod, preCount;
    RMuint16 postPeriod;
    RMuint32 postCount;
    RMint32 pre, post;
    RMuint32 bothValid;
  } cases[] = {{0x100, 0x10, 0x0f, 0x100, 15, 1024, 1},
               {0, 0x10, 0x0f, 0x100, -1, 1024, 0},  // no pre-Viterbi period: not a rate
               {0x100, 0x10, 0, 0x100, 15, -1, 0},   // no post-Viterbi period
               {0xffffff, 0xffffff, 1, 0xffffff, 250, 1006632900, 1}};
  for (const auto& c : cases) {
    Set24(0xb2, c.prePeriod);
    Set24(0x0a, c.preCount);
    Set24(0x0d, c.postCount);
    sim_llad_reg_set(kMt352, 0x7c, static_cast<RMuint8>(c.postPeriod >> 8));
    sim_llad_reg_set(kMt352, 0x7d, static_cast<RMuint8>(c.postPeriod));
    RMint32 pre = 0, post = 0;
    EXPECT_EQ(Read_TnimBER(&g_TheTnim, &pre, &post), c.bothValid);
    EXPECT_EQ(pre, c.pre);
    EXPECT_EQ(post, c.post);
  }
  // The report keeps the uncorrected blocks and adds them to the total.
  sim_llad_reg_set(kMt352, 0x10, 0x01);
  sim_llad_reg_set(kMt352, 0x11, 0x02);
  const RMuint32 total = Total;
  testing::internal::CaptureStdout();
  Show_Status(&g_TheTnim);
  Show_Status(&g_TheTnim);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_wUBC, 0x102);
  EXPECT_EQ(Total - total, 2u * 0x102);
  EXPECT_NE(out.find("UBC 258"), std::string::npos) << out;
}

TEST_F(Tdte9251, StatusLineAtMostEvery500ms) {
  Open();
  RMuint32 clock = g_dwClock + 1000000;  // far from any earlier line
  const RMuint32* const saved = g_TheTnim.clock;
  g_TheTnim.clock = &clock;
  const struct {
    RMuint32 advance;
    RMuint32 printed;
  } steps[] = {{0, 1}, {0, 0}, {499, 0}, {1, 1}, {200, 0}, {300, 1}, {5000, 1}};
  for (const auto& s : steps) {
    clock += s.advance;
    testing::internal::CaptureStdout();
    EXPECT_EQ(TestPrintStatus(&g_TheTnim), s.printed) << clock;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("State ") != std::string::npos, s.printed == 1) << out;
  }
  g_TheTnim.clock = saved;
}

TEST_F(Tdte9251, TransmissionParametersPrint) {
  const struct {
    RMuint32 tps;
    const char* text;
  } cases[] = {
      {0x408d, "64-QAM, non-hierarchical, HP 2/3, LP 1/2, guard 1/4, 8k\n"},
      {0x2000 | 0x0400 | 0x0100 | 0x0040 | 0x0001, "16-QAM, alpha 1, HP 3/4, LP 7/8, guard 1/32, 8k\n"},
      {0x8000 | 0x0c00 | 0x0010 | 0x0004, "QPSK, alpha 4, HP 1/2, LP 2/3, guard 1/16, 2k, LP stream\n"},
      // Values the standard leaves unused.
      {0x7fff, "?, ?, HP ?, LP ?, guard 1/4, ?\n"},
      {0x0280 | 0x0050, "QPSK, non-hierarchical, HP ?, LP ?, guard 1/32, 2k\n"}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    TestPrintTPSdata(c.tps);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
  // From the chip: 64-QAM, alpha 2, HP 3/4, LP 1/2, guard 1/8, 8k.
  Open();
  sim_llad_reg_set(kMt352, 0x01, 0x06);
  sim_llad_reg_set(kMt352, 0x1e, 0x80 | 0x40 | 0x08 | 0x01);
  sim_llad_reg_set(kMt352, 0x1f, 0x00 | 0x08 | 0x01);
  RMuint8 ch = 0;
  RMint8 off = 0;
  RMuint32 tps = 0, cell = 0;
  TnimReadChannel(&g_TheTnim, &ch, &off, &tps, &cell);
  testing::internal::CaptureStdout();
  TestPrintTPSdata(tps);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("64-QAM, alpha 2, HP 3/4, LP 1/2, guard 1/8, 8k\n"), std::string::npos) << out;
}

TEST_F(Tdte9251, RegisterListingAndReinitialisation) {
  Open();
  const Pairs init = RegWrites(kMt352);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Show_List(&g_TheTnim), 1u);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(out, "ADR["), 0x90);
  EXPECT_NE(out.find("ADR[7f]=13 \n"), std::string::npos);
  EXPECT_EQ(out.find("ADR[90]"), std::string::npos);
  // Listed, then initialised again: the open's writes without the 0x7d of
  // the glue.
  sim_llad_reg_writes_clear(kMt352);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Register_List(&g_TheTnim), 1u);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(RegWrites(kMt352), Pairs(init.begin(), init.end() - 1));
  // A chip that does not answer: a failure, and no initialisation.
  sim_llad_reg_writes_clear(kMt352);
  sim_llad_fault_absent(kMt352, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Show_List(&g_TheTnim), 0u);
  EXPECT_EQ(Register_List(&g_TheTnim), 0u);
  out = testing::internal::GetCapturedStdout();
  sim_llad_fault_absent(kMt352, 0);
  EXPECT_EQ(Count(out, "ADR["), 0);
  EXPECT_TRUE(RegWrites(kMt352).empty());
}

TEST_F(Tdte9251, FoundChannelsList) {
  TestClearChannelList();
  sim_rf_add_channel(482000000, SIM_RF_DVBT, 60, 25);
  sim_rf_add_channel(498000000, SIM_RF_DVBT, 60, 25);
  Open();
  testing::internal::CaptureStdout();
  ASSERT_EQ(mt352_scan(474000, 506000, 0, 0, 0), kEvFound);
  EXPECT_EQ(TestAddChannel(&g_TheTnim), 1u);
  ASSERT_EQ(mt352_scan(0, 0, 0, 0, 1), kEvFound);
  EXPECT_EQ(TestAddChannel(&g_TheTnim), 1u);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_ChannelCount, 2u);
  const struct {
    RMuint32 index;
    RMuint32 found;
    RMuint8 channel;
    RMuint32 kHz;
  } entries[] = {{0, 1, 14, 482000}, {1, 1, 16, 498000}, {2, 0, 0, 0}, {0xffffffffu, 0, 0, 0}};
  for (const auto& e : entries) {
    RMuint8 ch = 0;
    RMint8 off = 9;
    RMuint32 kHz = 0;
    EXPECT_EQ(TestGetChannelFromList(e.index, &ch, &off, &kHz), e.found) << e.index;
    if (!e.found) continue;
    EXPECT_EQ(ch, e.channel);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(kHz, e.kHz);
  }
  // A tuning by frequency has no channel to list.
  testing::internal::CaptureStdout();
  TnimAcquireFrequency(&g_TheTnim, 474000, 8);
  EXPECT_EQ(TestAddChannel(&g_TheTnim), 0u);
  TestPrintStatusHdr(&g_TheTnim);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Channels 2"), std::string::npos) << out;
  TestClearChannelList();
  EXPECT_EQ(g_ChannelCount, 0u);
  EXPECT_EQ(g_pScanListHead, nullptr);
  EXPECT_EQ(TestGetChannelFromList(0, nullptr, nullptr, nullptr), 0u);
}

}  // namespace
