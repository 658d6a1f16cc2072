// The TDA6650 driver over the VA1T5ED5070 NIM on the VA1T5ED5070 model:
// open and tune sequences, PLL words, TPS codec, readings.
#include <gtest/gtest.h>

#include <algorithm>

#include "dvbt_fixture.h"
#include "model_table.h"
#include "tda6650.h"
#include "tunerapi.h"
#include "va1t5ed5070.h"

namespace {

using tunertest::Bytes;
using tunertest::Pairs;
using tunertest::RegWrites;

// Passed both to the simulated chip and to the driver's configuration. The TPS tests also use 0x1e
// as a register number, which has nothing to do with this address.
constexpr RMuint8 kLink = 0x1e;

// Puts a fresh simulated NIM on the bus for each test and empties the tuner table on both sides of
// it. Tests then drive the driver through handles from Open() and judge it by the logged register
// writes or by the bytes that reach the tuner port.
class Tda6650 : public tunertest::BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    tunerapi::ClearTable();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a missing
    // model.
    ASSERT_EQ(sim_llad_add_va1t5ed5070(kLink), 0);
  }
  void TearDown() override {
    // Handles are closed while the table and the bus still exist. The driver refuses a second open
    // while one is live, so a handle left over could spoil the next test.
    for (RMuint32 h : handles_) tunerapiClose(h);
    tunerapi::ClearTable();
    BusTest::TearDown();
  }
  // Checks the open with EXPECT rather than ASSERT, because gtest's fatal assertions need a
  // function returning void. Only opens that are expected to succeed are recorded for TearDown; a
  // refused open returns a handle that must not be used.
  RMuint32 Open(RMstatus expect = RM_OK) {
    STunerDeviceConfig config{TunerModel_Sharp_TDA6650, TunerMode_DvbT_Parallel, TunerInput_1, 0, &bus_, kLink,
                              0xc2};
    RMuint32 h = 0;
    EXPECT_EQ(tunerapiOpen(&config, &h), expect);
    if (expect == RM_OK) handles_.push_back(h);
    return h;
  }
  // The last transfer to the tuner in wire order: address 0xc2, divider high, divider low, control
  // byte 1, control byte 2. The result is as long as the model reports, so a missing transfer
  // shows up as a size mismatch.
  Bytes Port() {
    RMuint8 b[5] = {};
    size_t n = sim_llad_tuner_port_last(kLink, b, 5);
    return Bytes(b, b + n);
  }
  std::vector<RMuint32> handles_;
};

TEST_F(Tda6650, OpenWritesInitInOrder) {
  Open();
  // Order counts here, since the whole log is compared. The divider pair 0x0b, 0xf5 is already the
  // one for 474 MHz, but 0x57 and 0x5b hold other values than a tune writes later (0x06 against
  // 0x05, 0x80 against 0xca).
  const Pairs expect = {{0x89, 0x20}, {0x8a, 0x08}, {0x8a, 0x2f}, {0x89, 0x30}, {0x50, 0x80}, {0x8e, 0x40},
                        {0x68, 0x19}, {0x58, 0xc2}, {0x59, 0x0b}, {0x5a, 0xf5}, {0x5b, 0x80}, {0x5c, 0x94},
                        {0x5d, 0x01}, {0x56, 0x31}, {0x57, 0x06}, {0x7d, 0x4d},
                        // initialize
                        {0x5e, 0x00}, {0x65, 0xff}, {0x66, 0x10}, {0x71, 0x90}, {0x72, 0xb3}, {0x73, 0x61},
                        {0x74, 0x60}, {0x76, 0x24}, {0x77, 0x14}, {0x78, 0x10}, {0x7b, 0x03}, {0x7e, 0x00},
                        {0x93, 0x18}, {0xb5, 0x7a}, {0x79, 0x20}, {0x7a, 0x00}};
  EXPECT_EQ(RegWrites(kLink), expect);
  RMuint32 low = 0;
  EXPECT_EQ(tunerapiGetProperty(handles_[0], TunerLowestFrequency, &low), RM_OK);
  EXPECT_EQ(low, 146000000u);
  Open(RM_ERROR);  // one NIM image
}

TEST_F(Tda6650, TunePllWordsAndControlSequence) {
  RMuint32 h = Open();
  // The divider adds the 36166.66 kHz IF and counts steps of 166.67 kHz: (474000 + 36166.66) /
  // 166.67 gives 3061, or 0x0bf5. With the half MHz kept, 474.5 MHz would give 3064, so the third
  // row proves the fraction is dropped first. The last byte packs current code, bit 4 and band:
  // 200 MHz has code 1 and band 2, so 0x20 | 0x10 | 0x02 = 0x32.
  const struct {
    RMuint32 hz;
    Bytes port;
  } cases[] = {{474000000, {0xc2, 0x0b, 0xf5, 0xca, 0x94}},
               {650000000, {0xc2, 0x10, 0x15, 0xca, 0xd4}},
               {474500000, {0xc2, 0x0b, 0xf5, 0xca, 0x94}},  // whole MHz
               {200000000, {0xc2, 0x05, 0x89, 0xca, 0x32}}};  // mid band, 54 uA
  for (const auto& c : cases) {
    ASSERT_EQ(tunerapiTune(h, c.hz), RM_OK);
    EXPECT_EQ(Port(), c.port) << c.hz;
  }
  EXPECT_EQ(VA1T5ED5070_InputFreq(), 0x3105u);

  // Dropping the earlier log makes index 0 the first write of this tune.
  sim_llad_reg_writes_clear(kLink);
  ASSERT_EQ(tunerapiTune(h, 474000000), RM_OK);
  Pairs w = RegWrites(kLink);
  ASSERT_GT(w.size(), 8u);
  // The stored transmission parameters (TPS block, bandwidth), then the
  // control sequence.
  EXPECT_EQ(w[0].first, 0x51);
  // Five writes, starting at 0x51, come before the control sequence, which therefore begins at
  // index 5.
  EXPECT_EQ(w[5], (std::pair<RMuint8, RMuint8>{0x89, 0x30}));
  EXPECT_EQ(w[6], (std::pair<RMuint8, RMuint8>{0x8a, 0x2c}));
  EXPECT_EQ(w[7], (std::pair<RMuint8, RMuint8>{0x8e, 0x40}));
  // The divider goes out twice to 0x59/0x5a and is mirrored each time in 0x80/0x81; the control
  // bytes are doubled too. These repeats are part of the expected sequence, so removing one as
  // redundant fails the test.
  const Pairs tail = {{0x56, 0x31}, {0x57, 0x05}, {0x58, 0xc2}, {0x59, 0x0b}, {0x5a, 0xf5}, {0x80, 0x0b},
                      {0x81, 0xf5}, {0x5b, 0xca}, {0x5c, 0x94}, {0x5b, 0xca}, {0x5c, 0x94}, {0x59, 0x0b},
                      {0x5a, 0xf5}, {0x80, 0x0b}, {0x81, 0xf5}, {0x54, 0x72}, {0x55, 0x49}, {0x8c, 0x8f},
                      {0x75, 0x31}, {0x51, 0x40}, {0x52, 0x89}};
  // Located by value, because the number of writes between the control sequence and this point is
  // not fixed here.
  auto at = std::find(w.begin(), w.end(), std::pair<RMuint8, RMuint8>{0x56, 0x31});
  ASSERT_NE(at, w.end());
  // Keeps the range built below inside the log and leaves room for at least three more writes, of
  // which the final two are checked by position from the end.
  ASSERT_GE(static_cast<size_t>(w.end() - at), tail.size() + 3);
  EXPECT_EQ(Pairs(at, at + static_cast<long>(tail.size())), tail);
  EXPECT_EQ(w.back(), (std::pair<RMuint8, RMuint8>{0x5d, 0x04}));
  EXPECT_EQ(w[w.size() - 2], (std::pair<RMuint8, RMuint8>{0x7b, 0x03}));
  EXPECT_EQ(RMuint32{calculate_pll_divider(474000, 0xca)}, 3061u);
  EXPECT_EQ(RMuint32{calculate_pll_divider(650000, 0xca)}, 4117u);
}

TEST_F(Tda6650, Readings) {
  RMuint32 h = Open();
  RMuint32 v = 0;
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_NoSignal));
  EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_OK);
  EXPECT_EQ(v, 0u);
  // Sync bits of a lock: 0x03 bit 6, 0x00 bits 5 and 7, 0x02 bit 2.
  sim_llad_reg_set(kLink, 0x03, 0x40);
  sim_llad_reg_set(kLink, 0x00, 0xa0);
  sim_llad_reg_set(kLink, 0x02, 0x04);
  // Registers 0x14 and 0x15 form one raw level, high byte first. The scale is inverted: 0x0fff
  // reads as 61, while the small value 0x0010 further down reads as 100.
  sim_llad_reg_set(kLink, 0x14, 0x0f);
  sim_llad_reg_set(kLink, 0x15, 0xff);
  const struct {
    RMuint8 snr;
    RMuint32 quality;
  } q[] = {{150, 72}, {250, 99}, {0, 0}};
  for (const auto& c : q) {
    sim_llad_reg_set(kLink, 0x09, c.snr);
    EXPECT_EQ(tunerapiGetProperty(h, SignalQuality, &v), RM_OK);
    EXPECT_EQ(v, c.quality);
  }
  EXPECT_EQ(nim_get_signal_level(), 61u);
  EXPECT_EQ(tunerapiGetProperty(h, SignalStrength, &v), RM_OK);
  EXPECT_EQ(v, 61u);  // the level, not five times it
  sim_llad_reg_set(kLink, 0x14, 0x00);
  sim_llad_reg_set(kLink, 0x15, 0x10);
  EXPECT_EQ(tunerapiGetProperty(h, SignalStrength, &v), RM_OK);
  EXPECT_EQ(v, 100u);
  EXPECT_EQ(tunerapiGetProperty(h, SignalStatus, &v), RM_OK);
  EXPECT_EQ(v, static_cast<RMuint32>(TunerSignal_Locked));
  // Viterbi BER with a period of 0 is not a rate.
  bool valid = true;
  // Open leaves 0x4d in 0x7d, so both period bytes must be cleared to get a zero period. The flag
  // starts true and has to be turned false, then true again by a period of 0x10, which shows the
  // function writes it both ways.
  sim_llad_reg_set(kLink, 0x7c, 0x00);
  sim_llad_reg_set(kLink, 0x7d, 0x00);
  calculate_VBER(&valid);
  EXPECT_FALSE(valid);
  sim_llad_reg_set(kLink, 0x7d, 0x10);
  calculate_VBER(&valid);
  EXPECT_TRUE(valid);
  // The sentinel shows that this scan reports success without touching the result, even with a
  // null instance.
  RMuint32 result = 1234;
  EXPECT_EQ(tda6650_Scan(nullptr, 0, 0, nullptr, &result), RM_OK);
  EXPECT_EQ(result, 1234u);
}

TEST_F(Tda6650, TpsDecodeEveryPattern) {
  Open();
  // Indexed by the raw two-bit field. The decoded codes start at 1, and 0 stands for a pattern
  // with no meaning.
  const RMuint32 kConst[4] = {1, 2, 3, 0};
  const RMuint32 kMode[4] = {1, 2, 0, 0};
  const RMuint32 kSpectral[4] = {1, 1, 2, 3};
  for (RMuint32 a = 0; a < 4; ++a) {
    sim_llad_reg_set(kLink, 0x51, static_cast<RMuint8>(a << 5));
    EXPECT_EQ(VA1T5ED5070_TpsGivenConst(), kConst[a]);
    sim_llad_reg_set(kLink, 0x1e, static_cast<RMuint8>(a << 5));
    EXPECT_EQ(VA1T5ED5070_TpsReceivedConst(), kConst[a]);
  }
  for (RMuint32 v = 0; v < 8; ++v) {
    // The HP rate's three bits straddle two registers: the upper two are bits 1..0 of 0x51, the
    // lowest is bit 7 of 0x52. The LP rate sits whole in bits 6..4 of 0x52. For v = 5 that gives
    // 0x02 and 0xd0, and both rates decode to 0.
    sim_llad_reg_set(kLink, 0x51, static_cast<RMuint8>(v >> 1));
    sim_llad_reg_set(kLink, 0x52, static_cast<RMuint8>((v & 1) << 7 | v << 4));
    const RMuint32 expect = v <= 4 ? v + 1 : 0;
    EXPECT_EQ(VA1T5ED5070_TpsGivenHpCodeRate(), expect) << v;
    EXPECT_EQ(VA1T5ED5070_TpsGivenLpCodeRate(), expect) << v;
    sim_llad_reg_set(kLink, 0x1e, static_cast<RMuint8>(v >> 1));
    sim_llad_reg_set(kLink, 0x1f, static_cast<RMuint8>((v & 1) << 7 | v << 4));
    EXPECT_EQ(VA1T5ED5070_TpsReceivedHpCodeRate(), expect) << v;
    EXPECT_EQ(VA1T5ED5070_TpsReceivedLpCodeRate(), expect) << v;
  }
  for (RMuint32 v = 0; v < 4; ++v) {
    // Guard and mode share 0x52 and are loaded with the same pattern: v = 2 writes 0x0a, which
    // must read as guard 3 and mode 0.
    sim_llad_reg_set(kLink, 0x52, static_cast<RMuint8>(v << 2 | v));
    EXPECT_EQ(VA1T5ED5070_TpsGivenGuardRatio(), v + 1);
    EXPECT_EQ(VA1T5ED5070_TpsGivenMode(), kMode[v]);
    sim_llad_reg_set(kLink, 0x53, static_cast<RMuint8>(v << 2));
    EXPECT_EQ(VA1T5ED5070_TpsSpectral(), kSpectral[v]);
  }
  sim_llad_reg_set(kLink, 0x1f, 0x80);
  EXPECT_EQ(VA1T5ED5070_TpsGivenSelectLP(), 2u);
}

// Each setter clears its field: every value reads back whatever was set
// before it.
TEST_F(Tda6650, SettersRoundTrip) {
  Open();
  // The range covers only meaningful codes; 0, the answer for an unused pattern, is never set.
  struct Field {
    void (*set)(RMuint32);
    RMuint32 (*given)(void);
    RMuint32 first, last;
  };
  const Field fields[] = {
      {VA1T5ED5070_set_TpsMode, VA1T5ED5070_TpsGivenMode, 1, 2},
      {VA1T5ED5070_set_TpsLpCodeRate, VA1T5ED5070_TpsGivenLpCodeRate, 1, 5},
      {VA1T5ED5070_set_TpsHpCodeRate, VA1T5ED5070_TpsGivenHpCodeRate, 1, 5},
      {VA1T5ED5070_set_TpsGuard, VA1T5ED5070_TpsGivenGuardRatio, 1, 4},
      {VA1T5ED5070_set_TpsConstellation, VA1T5ED5070_TpsGivenConst, 1, 3},
      {VA1T5ED5070_set_Spectral, VA1T5ED5070_TpsSpectral, 1, 3},
  };
  for (const auto& f : fields) {
    for (RMuint32 before = f.first; before <= f.last; ++before) {
      for (RMuint32 v = f.first; v <= f.last; ++v) {
        // Every ordered pair is tried, because a setter that only ORs its bits in would pass from
        // a clear field. Guard 4 (raw 3) followed by guard 1 (raw 0) would then still read as 4.
        f.set(before);
        f.set(v);
        // The setters change the register image while the getters ask the chip, so the image has
        // to be copied over before reading back.
        for (RMuint8 reg = 0x51; reg <= 0x53; ++reg) LINK_setdata(reg, tuner_VA1T5ED5070_Register[reg]);
        EXPECT_EQ(f.given(), v) << "after " << before;
      }
    }
  }
  for (RMuint32 v = 1; v <= 2; ++v) {
    // 3 - v picks the other of the two values, so each one is set over its opposite.
    VA1T5ED5070_set_AcquisitionControl(3 - v);
    VA1T5ED5070_set_AcquisitionControl(v);
    EXPECT_EQ(VA1T5ED5070_AcquisitionControl(), v);
  }
  // Input bandwidth words and what they read back as.
  const struct {
    // Not a plain round trip: code 8 reads back as 1. The words scale with the bandwidth, 0x7249
    // for 8 MHz, 0x6400 for 7 MHz (code 2) and 0x55b7 for 6 MHz (code 3).
    RMuint32 code;
    RMuint8 high, low;
    RMuint32 readBack;
  } bw[] = {{8, 0x72, 0x49, 1}, {2, 0x64, 0x00, 2}, {3, 0x55, 0xb7, 3}};
  for (const auto& c : bw) {
    VA1T5ED5070_set_InputBw(c.code);
    EXPECT_EQ(tuner_VA1T5ED5070_Register[0x54], c.high);
    EXPECT_EQ(tuner_VA1T5ED5070_Register[0x55], c.low);
    LINK_setdata_2byte(0x54, c.high, c.low);
    EXPECT_EQ(VA1T5ED5070_InputBw(), c.readBack);
  }
}

// Charge pump and band of control byte 2 at the edges of the frequency
// table, as the tune writes them (8 MHz input bandwidth: bit 4).
TEST_F(Tda6650, ControlByteTwoAcrossTheBand) {
  RMuint32 h = Open();
  // Rows come in pairs on either side of a step. Band and current do not always change together:
  // at 430 MHz the band goes from 2 to 4 while the current stays at 163 uA.
  const struct {
    RMuint32 mhz;
    RMuint32 band, microAmps, code;
  } cases[] = {{146, 1, 83, 2}, {147, 2, 54, 1}, {239, 2, 54, 1}, {240, 2, 83, 2}, {309, 2, 83, 2},
               {310, 2, 122, 3}, {379, 2, 122, 3}, {380, 2, 163, 4}, {429, 2, 163, 4}, {430, 4, 163, 4},
               {577, 4, 163, 4}, {578, 4, 254, 5}, {649, 4, 254, 5}, {650, 4, 400, 6}, {862, 4, 400, 6}};
  for (const auto& c : cases) {
    const RMuint32 kHz = c.mhz * 1000;
    EXPECT_EQ(calculate_pll_band(kHz), c.band) << c.mhz;
    EXPECT_EQ(calculate_pll_ic(kHz), c.microAmps) << c.mhz;
    EXPECT_EQ(calculate_uv_cp(c.microAmps), c.code) << c.mhz;
    ASSERT_EQ(tunerapiTune(h, c.mhz * 1000000), RM_OK);
    const Bytes port = Port();
    ASSERT_EQ(port.size(), 5u);
    // For 146 MHz this is 2 << 5 | 0x10 | 1 = 0x51.
    EXPECT_EQ(port[4], static_cast<RMuint8>(c.code << 5 | 0x10 | c.band)) << c.mhz;
  }
  // Currents the table does not list take the next one up; above 400 uA, 400.
  const struct {
    RMuint32 microAmps, code;
  } currents[] = {{0, 1}, {38, 1}, {55, 2}, {123, 4}, {255, 6}, {400, 6}, {580, 6}};
  // 55 uA is just past the 54 uA step, so it takes 83 uA, code 2; 255 uA likewise passes 254 and
  // takes 400 uA, code 6.
  for (const auto& c : currents) EXPECT_EQ(calculate_uv_cp(c.microAmps), c.code) << c.microAmps;
}

// Open sets the crystal and IF constants again, whatever they were.
TEST_F(Tda6650, OpenRestoresTheConstants) {
  // These are globals that outlive a test, so wrong values are planted before the open. An IF left
  // at 43000 would shift the 474 MHz divider from 3061 to about 3102.
  _link_xtal = 1;
  _if_frequency = 43000;
  _pll_xtal = 1;
  Open();
  EXPECT_EQ(calculate_pll_divider(474000, 0xca), 3061u);
  EXPECT_EQ(VA1T5ED5070_InputFreq(), 0x3105u);
  // Units differ between these: the link crystal is in Hz, the IF and the PLL crystal in kHz.
  EXPECT_EQ(calculate_link_xtal(), 20480000.0);
  EXPECT_EQ(calculate_if(), 36166.66);
  EXPECT_EQ(calculate_pll_xtal(), 4000.0);
}

// The steps no sequence calls, on the model: the tuner port takes what
// they wrote, resets and the tuner test bit reach the chip.
TEST_F(Tda6650, StepsOutsideTheSequences) {
  Open();
  sim_llad_reg_writes_clear(kLink);
  VA1T5ED5070_soft_reset_part();
  VA1T5ED5070_soft_reset();
  EXPECT_EQ(RegWrites(kLink), (Pairs{{0x50, 0x40}, {0x50, 0x80}}));

  // The control bytes from the image (TA0) or from the PLL block (TA1).
  tuner_VA1T5ED5070_Register[0x5b] = 0xcb;
  tuner_VA1T5ED5070_Register[0x5c] = 0x86;
  VA1T5ED5070_TunerAddr();
  // 4117 is 0x1015, the divider for 650 MHz. It is loaded once and serves both transfers below;
  // only the control bytes are replaced in between.
  VA1T5ED5070_InputStart(4117);
  VA1T5ED5070_InputCont_TA0();
  VA1T5ED5070_TunerGo();
  EXPECT_EQ(Port(), (Bytes{0xc2, 0x10, 0x15, 0xcb, 0x86}));
  VA1T5ED5070_InputCont_TA1();
  VA1T5ED5070_TunerGo();
  EXPECT_EQ(Port(), (Bytes{0xc2, 0x10, 0x15, g_pllBlock[3], g_pllBlock[4]}));

  // Bit 5 of 0x5f over the chip's value; nothing written without a read.
  sim_llad_reg_set(kLink, 0x5f, 0x41);
  // A read-modify-write: 0x41 | 0x20 = 0x61, with the other bits kept.
  EXPECT_EQ(VA1T5ED5070_tun_test(), 1u);
  EXPECT_EQ(sim_llad_reg_get(kLink, 0x5f), 0x61);
  sim_llad_reg_set(kLink, 0x5f, 0x41);
  sim_llad_reg_writes_clear(kLink);
  // With the chip absent the read fails, and going on to write would replace the unknown bits with
  // a made-up value. The chip is brought back before its register is inspected.
  sim_llad_fault_absent(kLink, 1);
  EXPECT_EQ(VA1T5ED5070_tun_test(), 0u);
  sim_llad_fault_absent(kLink, 0);
  EXPECT_TRUE(RegWrites(kLink).empty());
  EXPECT_EQ(sim_llad_reg_get(kLink, 0x5f), 0x41);

  // Four distinct values in 0x05 to 0x08 make a swapped or skipped register visible in the printed
  // line.
  const RMuint8 flags[4] = {0x01, 0x20, 0x00, 0xff};
  for (RMuint8 i = 0; i < 4; ++i) sim_llad_reg_set(kLink, static_cast<RMuint8>(0x05 + i), flags[i]);
  testing::internal::CaptureStdout();
  show_interrupt();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Interrupt: 0x01, 0x20, 0x00, 0xff\n");
}

TEST_F(Tda6650, ViterbiCountAndPeriodIntoTheImage) {
  Open();
  const RMuint8 regs[] = {0x0d, 0x0e, 0x0f, 0x7c, 0x7d};
  // 1632 is 204 x 8, the bits of one coded DVB packet. The expected rate of 1/1024 therefore means
  // that one period unit spans 1024 such packets.
  const RMuint8 values[] = {0x00, 0x06, 0x60, 0x00, 0x01};  // 1632 errors in a period of 1
  for (int i = 0; i < 5; ++i) sim_llad_reg_set(kLink, regs[i], values[i]);
  VA1T5ED5070_update_vber();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tuner_VA1T5ED5070_Register[regs[i]], values[i]) << int(regs[i]);
  bool valid = false;
  EXPECT_DOUBLE_EQ(calculate_VBER(&valid), 1.0 / 1024);
  EXPECT_TRUE(valid);
  // A failed read leaves zeros, not the old values: no rate.
  sim_llad_fault_absent(kLink, 1);
  VA1T5ED5070_update_vber();
  sim_llad_fault_absent(kLink, 0);
  for (RMuint8 reg : regs) EXPECT_EQ(tuner_VA1T5ED5070_Register[reg], 0) << int(reg);
}

}  // namespace
