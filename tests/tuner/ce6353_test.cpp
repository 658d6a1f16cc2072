// The CE6353 driver on the CE6353 model, and both PLL data builders.
#include <gtest/gtest.h>

#include "ce6353.h"
#include "dvbt_fixture.h"
#include "pll_builders.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::Pairs;
using tunertest::RegWrites;

// Drives the CE6353 demodulator code against a simulated chip and compares the exact order of its
// register writes, its status readings and its scan results. The fixture adds the chip to the
// simulated bus and fills the driver instance, and each test calls ce6353_Init before tuning,
// reading or scanning. The two PLL data builders are tested apart from the bus with tables of
// expected bytes, and the first two builder rows are the same bytes that the tuning test sees
// written to the chip.
constexpr RMuint8 kCe6353 = 0x1e;
constexpr RMuint8 kTuner = 0xc0;

class Ce6353 : public tunertest::BusTest {
 protected:
  void SetUp() override {
    // Must come first: it resets the simulation, which would otherwise drop the chip added next,
    // and it fills the bus_ that inst_ points to.
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_ce6353(kCe6353), 0);
    inst_.standard = TunerMode_DvbT_Parallel;
    inst_.bus = &bus_;
    inst_.demodAddress = kCe6353;
    inst_.tunerAddress = kTuner;
  }
  void TearDown() override {
    // Closed while the bus is still open; the base TearDown then checks the wire and closes the
    // bus.
    ce6353_Close(&inst_);
    BusTest::TearDown();
  }
  STunerInstance inst_{};
};

TEST_F(Ce6353, InitOrderPerStandard) {
  ASSERT_EQ(ce6353_Init(&inst_, 0), RM_OK);
  const Pairs parallel = {{0x50, 0x0b}, {0x51, 0x44}, {0x52, 0x46}, {0x53, 0x15},
                          {0x54, 0x0f}, {0x55, 0x80}, {0xea, 0x01}, {0xea, 0x00}};
  EXPECT_EQ(RegWrites(kCe6353), parallel);
  EXPECT_EQ(inst_.lowestFrequency, 470000000u);
  EXPECT_EQ(inst_.highestFrequency, 861000000u);
  sim_llad_reg_writes_clear(kCe6353);
  inst_.standard = TunerMode_DvbT_Serial;
  ASSERT_EQ(ce6353_Init(&inst_, 0), RM_OK);
  // Index 1 is the 0x51 write, the one checked for the serial standard: 0x64 here against 0x44 for
  // parallel.
  EXPECT_EQ(RegWrites(kCe6353)[1], (std::pair<RMuint8, RMuint8>{0x51, 0x64}));
  sim_llad_fault_nack(kCe6353, 1);
  EXPECT_EQ(ce6353_Init(&inst_, 0), RM_ERROR);
  sim_llad_fault_nack(kCe6353, -1);
}

TEST_F(Ce6353, TuneStepsOneToThree) {
  sim_rf_add_channel(474000000, SIM_RF_DVBT, 50, 25);
  ASSERT_EQ(ce6353_Init(&inst_, 0), RM_OK);
  sim_llad_reg_writes_clear(kCe6353);
  // Word 1 is the channel spacing in Hz; the words after it start as zero.
  RMuint32 block[TUNER_PARAM_WORDS] = {0, 8000000};
  ASSERT_EQ(ce6353_SetFrequency(&inst_, 474000000, block), RM_OK);
  // The expected list is one write to 0x55, ten pairs from the driver's own table at indexes 1 to
  // 10, then the writes in rest.
  Pairs expect = {{0x55, 0x40}};
  for (int i = 0; i < 10; ++i) expect.emplace_back(CE6353_SET_FREQ_I2CDATA[2 * i], CE6353_SET_FREQ_I2CDATA[2 * i + 1]);
  // The tuner's five bytes go out twice, each time followed by 0x70 = 0x01. The divider stays
  // 0x0bf5 and just the last two bytes change, from 0xbc 0x0c to 0x9c 0x20.
  const Pairs rest = {{0x65, 0x67}, {0x66, 0xe5}, {0x64, 0x36}, {0x5c, 0x75},
                      {0x67, kTuner}, {0x68, 0x0b}, {0x69, 0xf5}, {0x6a, 0xbc}, {0x6b, 0x0c}, {0x70, 0x01},
                      {0x67, kTuner}, {0x68, 0x0b}, {0x69, 0xf5}, {0x6a, 0x9c}, {0x6b, 0x20}, {0x70, 0x01},
                      {0x70, 0x02}};
  expect.insert(expect.end(), rest.begin(), rest.end());
  EXPECT_EQ(RegWrites(kCe6353), expect);  // locked at the first offset
  // The table comes from the driver, so comparing against it alone would miss a change in it.
  // These two checks pin its first and last pair to literal values.
  EXPECT_EQ(expect[1], (std::pair<RMuint8, RMuint8>{0x56, 0x31}));
  EXPECT_EQ(expect[10], (std::pair<RMuint8, RMuint8>{0x5f, 0x12}));
  RMuint32 v = 0;
  ASSERT_EQ(ce6353_GetData(&inst_, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));

  // Spacing 0 at 300 MHz: the 7 MHz registers.
  sim_llad_reg_writes_clear(kCe6353);
  block[1] = 0;
  // 300 MHz is below the 470 MHz that Init reports as lowest, and no channel is there, yet the
  // call still returns RM_OK.
  ASSERT_EQ(ce6353_SetFrequency(&inst_, 300000000, block), RM_OK);
  Pairs w = RegWrites(kCe6353);
  // Guards the slice below, which reads indexes 11 to 14.
  ASSERT_GT(w.size(), 14u);
  EXPECT_EQ(Pairs(w.begin() + 11, w.begin() + 15), (Pairs{{0x65, 0x5a}, {0x66, 0xe9}, {0x64, 0x35}, {0x5c, 0x86}}));
  // No lock there: all five offsets were tried.
  int tries = 0;
  // Each attempt ends with 0x70 = 0x02, so counting that pair counts the offsets tried.
  for (const auto& p : w) tries += p == std::pair<RMuint8, RMuint8>{0x70, 0x02};
  EXPECT_EQ(tries, 5);
}

TEST_F(Ce6353, Readings) {
  ASSERT_EQ(ce6353_Init(&inst_, 0), RM_OK);
  sim_llad_reg_set(kCe6353, 0x06, 0x2b);
  sim_llad_reg_set(kCe6353, 0x07, 0x30);
  const struct {
    RMuint8 snr;
    // Strength is the raw value divided by three and cut to a whole number: 100 gives 33 and 255
    // gives 85. Quality follows a different, uneven curve.
    RMuint32 quality, strength;
  } cases[] = {{30, 30, 10}, {100, 58, 33}, {220, 85, 73}, {255, 100, 85}};
  RMuint32 v = 0;
  for (const auto& c : cases) {
    sim_llad_reg_set(kCe6353, 0x10, c.snr);
    ASSERT_EQ(ce6353_GetData(&inst_, SignalQuality, &v), RM_OK);
    EXPECT_EQ(v, c.quality) << int(c.snr);
    ASSERT_EQ(ce6353_GetData(&inst_, SignalStrength, &v), RM_OK);
    EXPECT_EQ(v, c.strength) << int(c.snr);
  }
  sim_llad_reg_set(kCe6353, 0x07, 0x10);  // lock count 5
  ASSERT_EQ(ce6353_GetData(&inst_, SignalStrength, &v), RM_OK);
  // Register 0x10 still holds 255 here, so the zero comes from the lock state and not from the raw
  // reading.
  EXPECT_EQ(v, 0u);
  // ChannelSpacing has no reading in this driver: the call succeeds and must leave the caller's 77
  // alone.
  v = 77;
  EXPECT_EQ(ce6353_GetData(&inst_, ChannelSpacing, &v), RM_OK);
  EXPECT_EQ(v, 77u);
}

TEST_F(Ce6353, ScanReportsTheFirstChannel) {
  sim_rf_add_channel(474000000, SIM_RF_DVBT, 50, 25);
  sim_rf_add_channel(490000000, SIM_RF_DVBT, 50, 25);
  ASSERT_EQ(ce6353_Init(&inst_, 0), RM_OK);
  RMuint32 result = 1;
  const std::uint64_t t0 = tuner::SleptMicros();
  ASSERT_EQ(ce6353_Scan(&inst_, 472000000, 500000000, nullptr, &result), RM_OK);
  EXPECT_EQ(result, 474000000u);
  // 472, 473, 482 and 498 try five offsets of 0.4 + 1 + 3 x 11.3 ms and
  // a last lock count (10 x 1 ms); 474 and 490 lock at once.
  const std::uint64_t empty = 500 + 5 * (400 + 1024 + 3 * (1024 + 10 * 1024)) + 10 * 1024;
  // empty comes to 186820 us, which makes the limit 755280 us. The time is the driver's count of
  // requested sleep, so a slow machine does not affect it.
  EXPECT_LE(tuner::SleptMicros() - t0, 4 * empty + 2 * 4000u);
  ASSERT_EQ(ce6353_Scan(&inst_, 476000000, 478000000, nullptr, &result), RM_OK);
  // Nothing lies between 476 and 478 MHz. That is no error: the call returns RM_OK with a result
  // of 0.
  EXPECT_EQ(result, 0u);
  // An end at the top of the 32-bit range ends instead of wrapping.
  ASSERT_EQ(ce6353_Scan(&inst_, 0xffd00000u, 0xffffffffu, nullptr, &result), RM_OK);
  // Three 1 MHz steps from 0xffd00000 reach 4294821568; a fourth would wrap round to 854272 and
  // start the scan again from the bottom.
  EXPECT_EQ(result, 0u);
}

struct BuilderCase {
  RMuint32 kind, ref, ifMode, band, cp, al, atc, bandForm;
  float mhz;
  Bytes values;  // address, N high, N low, control, last
};

TEST(Ce6353Builders, InitI2cBuilder) {
  const BuilderCase cases[] = {
      {0, 3, 5, 1, 4, 3, 1, 1, 474.0f, {0xc0, 0x0b, 0xf5, 0xbc, 0x0c}},
      {0, 3, 5, 1, 4, 3, 1, 0, 474.0f, {0xc0, 0x0b, 0xf5, 0x9c, 0x20}},
      {1, 0, 0, 1, 4, 3, 1, 1, 474.0f, {0xc0, 0x20, 0x7c, 0xb8, 0x04}},
      {1, 0, 0, 1, 4, 3, 1, 0, 474.0f, {0xc0, 0x20, 0x7c, 0x98, 0x20}},
      {1, 0, 0, 0, 1, 0, 0, 0, 474.0f, {0xc0, 0x20, 0x7c, 0x98, 0x50}},  // kind 1 defaults AL 5, ATC 0
      {2, 0, 0, 0, 2, 9, 3, 0, 474.0f, {0xc0, 0x20, 0x7c, 0xd8, 0x30}},  // kind 2 AL 3
      {0, 0, 0, 0, 2, 0, 2, 0, 474.0f, {0xc0, 0x0b, 0xf5, 0xdc, 0xa0}},  // ATC 1, AL 2
      {0, 1, 0, 2, 3, 0, 0, 1, 474.0f, {0xc0, 0x27, 0xdb, 0x80, 0x02}},  // 50 kHz, E 6 & 1
      {0, 5, 0, 3, 1, 0, 0, 1, 474.0f, {0xc0, 0x0f, 0xf1, 0xb0, 0x01}},  // 125 kHz, E 0 | 6
      {0, 4, 0, 0, 5, 0, 0, 1, 150.0f, {0xc0, 0x0b, 0xa3, 0xf6, 0x01}},  // 62.5 kHz, below 158 MHz
      {0, 0, 1, 0, 6, 0, 0, 1, 300.0f, {0xc0, 0x0a, 0x81, 0xfc, 0x02}},  // IF mode 1: 36.125, 125 kHz
      {3, 2, 0, 0, 0, 0, 0, 1, 500.0f, {0xc0, 0x43, 0x05, 0x8a, 0x0c}},  // 31.25 kHz, kind 3
  };
  for (const auto& c : cases) {
    // Register numbers sit at the even indexes, and the builder fills the odd ones between them.
    RMuint8 table[10] = {0x67, 0, 0x68, 0, 0x69, 0, 0x6a, 0, 0x6b, 0};
    ASSERT_EQ(pll_makePllDataForInitI2c(c.kind, 0xc0, table, c.mhz, c.ref, c.ifMode, c.band, c.cp, c.al, c.atc,
                                        c.bandForm),
              RM_OK);
    Bytes got = {table[1], table[3], table[5], table[7], table[9]};
    EXPECT_EQ(got, c.values) << "kind " << c.kind << " ref " << c.ref << " cp " << c.cp;
    EXPECT_EQ(table[0], 0x67);  // registers untouched
  }
}

// This builder cuts N off where the other one rounds. At 300 MHz, 336.1667 MHz in steps of 1/6 MHz
// is nominally 2017, but the expected bytes 0x07 0xe0 are 2016.
TEST(Ce6353Builders, WritePllBuilderTruncates) {
  const struct {
    RMuint32 kind, bandForm;
    float mhz;
    Bytes out;
  } cases[] = {
      {0, 1, 474.0f, {0xc2, 0x0b, 0xf4, 0xc4, 0x08}},  // N 3060, not 3061
      {0, 0, 474.0f, {0xc2, 0x0b, 0xf4, 0xdc, 0xa0}},
      {1, 1, 474.0f, {0xc2, 0x20, 0x7c, 0x86, 0x04}},
      {1, 0, 474.0f, {0xc2, 0x20, 0x7c, 0x9e, 0x50}},
      {2, 0, 150.0f, {0xc2, 0x0c, 0x3c, 0x9e, 0x30}},
      {0, 1, 150.0f, {0xc2, 0x04, 0x5c, 0xc4, 0x01}},
      {0, 1, 300.0f, {0xc2, 0x07, 0xe0, 0xc4, 0x02}},
  };
  for (const auto& c : cases) {
    RMuint8 out[5] = {};
    ASSERT_EQ(pll_makePllDataForWritePLL(c.kind, 0xc2, out, c.mhz, c.bandForm), RM_OK);
    EXPECT_EQ(Bytes(out, out + 5), c.out) << c.kind << " " << c.mhz;
  }
}

}  // namespace
