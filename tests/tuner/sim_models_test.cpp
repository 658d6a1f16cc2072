// The slave models of the simulated bus: PLL writes and status, the
// TDA9885's AFC from the RF world, registers and unknown addresses.
#include <gtest/gtest.h>

#include "bus_fixture.h"
#include "tunerdrv.h"

namespace {

using tunertest::BusTest;
using Bytes = std::vector<RMuint8>;

constexpr RMuint8 kPll = 0xc6;
constexpr RMuint8 kIf = 0x86;

class TunerSimModels : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    // The second argument is the intermediate frequency that the model subtracts from the
    // programmed divider frequency.
    ASSERT_EQ(sim_llad_add_pll(kPll, 38900000), 0);
    ASSERT_EQ(sim_llad_add_tda9885(kIf), 0);
    ASSERT_EQ(sim_llad_add_pll(kPll, 1), -1) << "address taken";
  }
  void Write(const Bytes& b) {
    RMuint32 n = static_cast<RMuint32>(b.size());
    // A failed ASSERT returns only from this helper; the test that called it runs on.
    ASSERT_EQ(I2Cal_Write(&bus_, kPll, b.data(), &n), RM_OK);
  }
  RMuint8 Status(RMuint8 address) {
    RMuint8 v = 0;
    RMuint32 n = 1;
    EXPECT_EQ(I2Cal_Read(&bus_, address, &v, &n), RM_OK);
    return v;
  }
};

TEST_F(TunerSimModels, PllTakesFourOrFiveBytes) {
  EXPECT_EQ(Status(kPll), 0) << "not programmed: no lock";
  Write({0x1f, 0xe2, 0xce, 0x04, 0x50});
  RMuint8 last[5] = {};
  EXPECT_EQ(sim_llad_pll_last(kPll, last, 5), 5u);
  EXPECT_EQ(last[4], 0x50);
  Write({0x01, 0x02, 0x03});
  // The short write is still ACKed, since Write expects RM_OK, but the count stays at 1.
  EXPECT_EQ(sim_llad_pll_writes(kPll), 1u) << "three bytes program nothing";
  // 0x1fe2 * 62500 - 38.9 MHz
  EXPECT_EQ(sim_rf_tuned_hz(), 8162u * 62500u - 38900000u);
  EXPECT_EQ(Status(kPll), 0x40);
  // The carrier is 25 kHz from the tuned frequency, which adds bit 1 to the lock bit 0x40.
  sim_rf_add_channel(471250000, SIM_RF_ANALOG, 60, 40);
  EXPECT_EQ(Status(kPll), 0x42) << "a carrier near the tuned frequency";
  Write({0x20, 0x50, 0xca, 0x04});  // step code 1: 31250 Hz
  // 0x2050 is 8272; at 31250 Hz that is 258500000, less 38900000 gives 219600000 Hz.
  EXPECT_EQ(sim_rf_tuned_hz(), 0x2050u * 31250u - 38900000u);
}

struct AfcCase {
  RMuint32 carrier;
  RMuint8 status;  // after the power-on read
};

TEST_F(TunerSimModels, Tda9885AfcFollowsTheTunedOffset) {
  EXPECT_EQ(Status(kIf) & 0x01, 0x01);
  EXPECT_EQ(Status(kIf) & 0x01, 0x00) << "the power-on flag clears on read";
  Write({0x1f, 0xe2, 0xce, 0x04});  // tuned 471225000 Hz
  // The offset is the tuned frequency minus the carrier, held in bits 1 to 4 as a 4-bit two's
  // complement number: +2 gives 0x04, and -3 is 13, giving 0x1a and a status of 0x5a.
  const AfcCase cases[] = {
      {471225000, 0xc0},               // on the carrier
      {471100000, 0xc4},               // +125 kHz: +2, in the window
      {471412500, 0x40 | (13 << 1)},   // -187.5 kHz: -3, outside the window
      {472000000, 0x00},               // too far: no carrier
  };
  for (const auto& c : cases) {
    // Without the clear, the carrier of the previous case would still be there.
    sim_rf_clear();
    sim_rf_add_channel(c.carrier, SIM_RF_ANALOG, 60, 40);
    EXPECT_EQ(Status(kIf), c.status) << c.carrier;
  }
  sim_rf_clear();
  sim_rf_add_channel(471225000, SIM_RF_DVBT, 60, 40);
  EXPECT_EQ(Status(kIf), 0x00) << "a digital channel gives no picture carrier";
}

TEST_F(TunerSimModels, UnknownRegistersReadZeroAndAreCounted) {
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x20000), 0u);
  gbus_write_uint32(gbus_, 0x20004, 1);
  EXPECT_EQ(sim_llad_unknown_access_count(), 2u);
  // This handle is still open; it is used below as a handle of the wrong type.
  struct gbus* stale = gbus_;
  struct llad* l = llad_open("0");
  struct gbus* g = gbus_open(l);
  EXPECT_EQ(sim_gbus_open_count(), 2u);
  EXPECT_EQ(gbus_close(g), 0);
  EXPECT_EQ(gbus_read_uint32(g, 0x10504), 0u) << "a closed handle reads nothing";
  EXPECT_EQ(gbus_open(reinterpret_cast<struct llad*>(stale)), nullptr);
  EXPECT_EQ(llad_close(l), 0);
  EXPECT_EQ(llad_open("1"), nullptr);
  // The two are the read through the closed g and the gbus handle passed to gbus_open.
  EXPECT_EQ(sim_llad_bad_handle_count(), 2u);
}

}  // namespace
