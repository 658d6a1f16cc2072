// The bit-banged bus on the simulated chip: every transfer form, NACKs at
// each byte, clock stretching at the limit, a held bus, partial reads and
// a counter wrap, each checked on the slave's log and by the wire checker.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "../common/test_support.h"
#include "bus_fixture.h"
#include "gpio_i2c.h"
#include "sim/sim_core.h"
#include "tunerapi.h"

namespace {

using tunertest::BusTest;
using tunertest::SlaveLog;
using Log = std::vector<std::string>;

// Addresses are in 8-bit form with the direction bit clear, so the read address is kDev | 1
// (0xa1), while the slave log prints 0xa0 >> 1 as "50".
constexpr RMuint8 kDev = 0xa0;  // 7-bit 0x50
constexpr RMuint8 kDev16 = 0xa2;

class TunerLine : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    // One register file takes an 8-bit sub-address, the other a 16-bit one. A failed ASSERT in
    // SetUp keeps the test body from running, so no test works on a half-built bus.
    ASSERT_EQ(sim_llad_add_regfile(kDev, 8, 1), 0);
    ASSERT_EQ(sim_llad_add_regfile(kDev16, 16, 0), 0);
  }
};

TEST_F(TunerLine, WritesWithEightBitSubAddress) {
  const RMuint8 data[3] = {0x11, 0x22, 0x33};
  // count is read as the number of bytes to send and written back as the number done, so it has to
  // be set again before each further call.
  RMuint32 count = 3;
  EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x10, data, &count), RM_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(sim_llad_reg_get(kDev, 0x10), 0x11);
  // The slave steps its sub-address after each byte: a write of three bytes from 0x10 puts the
  // third one at 0x12.
  EXPECT_EQ(sim_llad_reg_get(kDev, 0x12), 0x33);
  EXPECT_EQ(SlaveLog(kDev), (Log{"Start", "Address write: 50", "ACK", "Data write: 10", "ACK", "Data write: 11",
                                 "ACK", "Data write: 22", "ACK", "Data write: 33", "ACK", "Stop"}));
}

struct SubAddress16Case {
  RMuint16 sub;
  Log bytes;  // data bytes on the wire
};

// The high sub-address byte goes out only when it is not zero: 0x0012 sends just 12, while 0x0100
// sends 01 and then 00. The 16-bit read further down sends both bytes even for 0x0012.
TEST_F(TunerLine, SixteenBitWriteDropsAZeroHighByte) {
  const SubAddress16Case cases[] = {
      {0x8012, {"Data write: 80", "Data write: 12", "Data write: AA"}},
      {0x0012, {"Data write: 12", "Data write: AA"}},
      {0x0100, {"Data write: 01", "Data write: 00", "Data write: AA"}},
  };
  for (const auto& c : cases) {
    // The log grows from transfer to transfer, so each case has to start with an empty one.
    sim_llad_log_clear();
    const RMuint8 v = 0xaa;
    RMuint32 count = 1;
    EXPECT_EQ(I2Cal_Write_Subaddress_16bit(&bus_, kDev16, c.sub, &v, &count), RM_OK);
    Log data;
    for (const auto& e : SlaveLog(kDev16)) {
      // rfind with position 0 is a prefix test. It keeps the sub-address and data bytes and drops
      // the address, ACK and Stop entries.
      if (e.rfind("Data write", 0) == 0) data.push_back(e);
    }
    EXPECT_EQ(data, c.bytes) << std::hex << c.sub;
  }
}

// The master ACKs each byte it wants followed by another and NACKs the last, which makes the slave
// let go of SDA so that the STOP can be formed.
TEST_F(TunerLine, ReadsWithRepeatedStartAndNackOnTheLast) {
  for (int i = 0; i < 4; ++i) sim_llad_reg_set(kDev, static_cast<RMuint16>(0x20 + i), static_cast<RMuint8>(0xc0 + i));
  RMuint8 out[4] = {0, 0, 0, 0};
  RMuint32 count = 4;
  EXPECT_EQ(I2Cal_Read_Subaddress(&bus_, kDev, 0x20, out, &count), RM_OK);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(out[0], 0xc0);
  EXPECT_EQ(out[3], 0xc3);
  EXPECT_EQ(SlaveLog(kDev),
            (Log{"Start", "Address write: 50", "ACK", "Data write: 20", "ACK", "Start repeat", "Address read: 50",
                 "ACK", "Data read: C0", "ACK", "Data read: C1", "ACK", "Data read: C2", "ACK", "Data read: C3",
                 "NACK", "Stop"}));
}

TEST_F(TunerLine, SixteenBitReadSendsBothSubAddressBytes) {
  sim_llad_reg_set(kDev16, 0x0012, 0x5a);
  RMuint8 out = 0;
  RMuint32 count = 1;
  EXPECT_EQ(I2Cal_Read_Subaddress_16bit(&bus_, kDev16, 0x0012, &out, &count), RM_OK);
  EXPECT_EQ(out, 0x5a);
  Log log = SlaveLog(kDev16);
  // Entries 0 to 2 are Start, address and ACK, so the high byte is entry 3 and, after its ACK, the
  // low byte is entry 5. The size check guards both indexes.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[3], "Data write: 00");
  EXPECT_EQ(log[5], "Data write: 12");
}

TEST_F(TunerLine, ReadThroughThePointerCommand) {
  sim_llad_reg_set(kDev, 0x07, 0x77);
  sim_llad_reg_set(kDev, 0x08, 0x88);
  RMuint8 out[2] = {0, 0};
  EXPECT_EQ(I2C_Read_8bit(&bus_, 0x07, out, 2), RM_ERROR) << "device record without addresses";
  SI2cDevice dev = bus_;
  // The low byte holds the write address and the next byte the read address: 0xa0 | 0xa1 << 8
  // gives 0xa1a0.
  dev.addressWord = kDev | ((kDev | 1u) << 8);
  sim_llad_log_clear();
  EXPECT_EQ(I2C_Read_8bit(&dev, 0x07, out, 2), RM_OK);
  EXPECT_EQ(out[0], 0x77);
  EXPECT_EQ(out[1], 0x88);
  // This form sends the command byte FB before the sub-address and then reads after a repeated
  // START.
  EXPECT_EQ(SlaveLog(kDev),
            (Log{"Start", "Address write: 50", "ACK", "Data write: FB", "ACK", "Data write: 07", "ACK", "Start repeat",
                 "Address read: 50", "ACK", "Data read: 77", "ACK", "Data read: 88", "NACK", "Stop"}));
}

// The direction bit comes from the function called, not from the caller's address: a read of 0xa0
// or 0xa1 goes out as a read, and a write to 0xa1 still goes out as a write.
TEST_F(TunerLine, OddAndEvenAddressGiveTheSameTransfer) {
  sim_llad_read_script(kDev, nullptr, 0);
  RMuint8 a[2] = {0, 0};
  RMuint8 b[2] = {0, 0};
  RMuint32 n = 2;
  EXPECT_EQ(I2Cal_Read(&bus_, kDev, a, &n), RM_OK);
  Log even = SlaveLog(kDev);
  sim_llad_log_clear();
  n = 2;
  EXPECT_EQ(I2Cal_Read(&bus_, kDev | 1, b, &n), RM_OK);
  EXPECT_EQ(SlaveLog(kDev), even);
  EXPECT_EQ(even.at(1), "Address read: 50");

  const RMuint8 v[1] = {1};
  n = 1;
  sim_llad_log_clear();
  EXPECT_EQ(I2Cal_Write(&bus_, kDev | 1, v, &n), RM_OK);
  EXPECT_EQ(SlaveLog(kDev).at(1), "Address write: 50");
}

TEST_F(TunerLine, StopAfterSubAddressFlagSplitsTheRead) {
  SEmi2cLine line = Line();
  RMuint8 out = 0;
  RMuint32 count = 1;
  // The flag ends the sub-address phase with a STOP and opens the read with a new START instead of
  // a repeated one.
  EXPECT_EQ(emi2c_read_subaddress(&line, kDev, 0x00, &out, &count, EMI2C_STOP_AFTER_SUBADDRESS), RM_OK);
  Log log = SlaveLog(kDev);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Stop"), 2);
  // std::count compares whole strings, so a "Start repeat" entry would not be counted here.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Start"), 2);
}

// Every transfer function once, as the slave saw it.
struct TransferCase {
  const char* what;
  // Gets the plain bus and the line record; a case that needs device addresses ignores both and
  // uses the captured dev.
  std::function<RMstatus(const SGpioI2cBus*, const SEmi2cLine*)> call;
  RMstatus status;
  Log log;
};

TEST_F(TunerLine, EveryTransferFunction) {
  static const RMuint8 two[2] = {0xa1, 0xb2};
  static RMuint8 in[2];
  SI2cDevice dev = bus_;
  dev.addressWord = kDev | ((kDev | 1u) << 8);
  SI2cDevice dev16 = bus_;
  dev16.addressWord = kDev16 | ((kDev16 | 1u) << 8);
  const Log w = {"Start", "Address write: 50", "ACK"};
  // head is taken by value, so the shared prefix w stays unchanged from case to case.
  auto with = [](Log head, std::initializer_list<std::string> tail) {
    head.insert(head.end(), tail);
    return head;
  };
  // The cases share one register file and run in order: the first leaves A1 at 0x05, and the later
  // reads of 0x05 expect that value. Moving a read ahead of the write would break it.
  const TransferCase cases[] = {
      {"I2C_Write", [&](auto, auto) { return I2C_Write(&dev, 0x05, two, 2); }, RM_OK,
       with(w, {"Data write: 05", "ACK", "Data write: A1", "ACK", "Data write: B2", "ACK", "Stop"})},
      {"I2C_Write_NoSubAddr", [&](auto, auto) { return I2C_Write_NoSubAddr(&dev, two, 2); }, RM_OK,
       with(w, {"Data write: A1", "ACK", "Data write: B2", "ACK", "Stop"})},
      {"I2C_Read_NoSubAddr", [&](auto, auto) { return I2C_Read_NoSubAddr(&dev, in, 2); }, RM_OK,
       {"Start", "Address read: 50", "ACK", "Data read: 00", "ACK", "Data read: 00", "NACK", "Stop"}},
      {"I2C_Read", [&](auto, auto) { return I2C_Read(&dev, 0x05, in, 1); }, RM_OK,
       with(w, {"Data write: 05", "ACK", "Start repeat", "Address read: 50", "ACK", "Data read: A1", "NACK",
                "Stop"})},
      {"emi2c_setRegister without stop, then a stop",
       [&](auto, const SEmi2cLine* l) {
         // Without the flag the transfer is left open after the register byte, so the caller has
         // to send the STOP. The log then matches that of the next case, where the flag does it.
         RMstatus r = emi2c_setRegister(l, kDev, 0x06, 0);
         return r == RM_OK ? emi2c_stop(l) : r;
       },
       RM_OK, with(w, {"Data write: FB", "ACK", "Data write: 06", "ACK", "Stop"})},
      {"emi2c_setRegister with stop", [&](auto, const SEmi2cLine* l) {
         return emi2c_setRegister(l, kDev, 0x06, EMI2C_STOP_AFTER_SUBADDRESS);
       },
       RM_OK, with(w, {"Data write: FB", "ACK", "Data write: 06", "ACK", "Stop"})},
      {"emi2c_read_subaddress keeping the last ACK",
       [&](auto, const SEmi2cLine* l) {
         RMuint32 n = 1;
         // With EMI2C_ACK_LAST the final byte is ACKed too, so the log shows ACK before the Stop
         // where the plain read shows NACK.
         return emi2c_read_subaddress(l, kDev, 0x05, in, &n, EMI2C_ACK_LAST);
       },
       RM_OK,
       with(w, {"Data write: 05", "ACK", "Start repeat", "Address read: 50", "ACK", "Data read: A1", "ACK",
                "Stop"})},
      {"emi2c_readbyte NACK unless the expected byte",
       [&](auto, const SEmi2cLine* l) {
         RMuint8 b = 0;
         RMuint8 ack = 1;
         // The script makes the slave answer A1 and then B2, whatever its registers hold; passing
         // nullptr and 0 afterwards removes it.
         sim_llad_read_script(kDev, two, 2);
         if (emi2c_start(l) != RM_OK || emi2c_sendbyte(l, kDev | 1, &ack) != RM_OK) return RMstatus(-1);
         // The expected byte is ORed into the low bits of the mode. A1 equals 0xa1 and is ACKed;
         // B2 differs from 0x00 and is NACKed, which ends the read.
         emi2c_readbyte(l, &b, EMI2C_READ_NACK_UNLESS | 0xa1);  // matches: ACK
         emi2c_readbyte(l, &b, EMI2C_READ_NACK_UNLESS | 0x00);  // differs: NACK
         sim_llad_read_script(kDev, nullptr, 0);
         return emi2c_stop(l);
       },
       RM_OK,
       {"Start", "Address read: 50", "ACK", "Data read: A1", "ACK", "Data read: B2", "NACK", "Stop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_llad_log_clear();
    SEmi2cLine line = Line();
    EXPECT_EQ(c.call(&bus_, &line), c.status);
    EXPECT_EQ(SlaveLog(kDev), c.log);
  }
  // The 16-bit forms on the 16-bit register file.
  sim_llad_log_clear();
  // These sub-addresses all have a non-zero high byte, so the dropping of a zero high byte does
  // not come into play.
  EXPECT_EQ(I2C_Write_16bit(&dev16, 0x0102, two, 2), RM_OK);
  EXPECT_EQ(sim_llad_reg_get(kDev16, 0x0103), 0xb2);
  RMuint8 got[2] = {0, 0};
  EXPECT_EQ(I2C_Read_16bit(&dev16, 0x0102, got, 2), RM_OK);
  EXPECT_EQ(got[1], 0xb2);
  SEmi2cLine line = Line();
  RMuint32 n = 2;
  EXPECT_EQ(emi2c_read_subaddress_16bit(&line, kDev16, 0x0102, got, &n, 0), RM_OK);
  EXPECT_EQ(n, 2u);
  // The emi2c writes take their length by value, while the emi2c reads take a pointer and report
  // the bytes read through it.
  EXPECT_EQ(emi2c_write_subaddress_16bit(&line, kDev16, 0x0200, two, 1), RM_OK);
  EXPECT_EQ(sim_llad_reg_get(kDev16, 0x0200), 0xa1);
}

struct NackCase {
  const char* what;
  // Index of the byte to refuse, counted from the address byte as 0; sub-address and data bytes
  // follow.
  int position;
};

TEST_F(TunerLine, WriteNackAtEachBytePosition) {
  const NackCase cases[] = {{"address", 0}, {"sub-address", 1}, {"first data", 2}, {"last data", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_llad_log_clear();
    // The fault stays set until it is replaced or removed with -1, so both writes below meet it.
    sim_llad_fault_nack(kDev, c.position);
    const RMuint8 data[2] = {1, 2};
    SEmi2cLine line = Line();
    // The emi2c layer reports failure as -1, the I2Cal layer as RM_ERROR with count set to 0.
    EXPECT_EQ(emi2c_write_subaddress(&line, kDev, 0x30, data, 2), -1);
    RMuint32 count = 2;
    EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x30, data, &count), RM_ERROR);
    EXPECT_EQ(count, 0u);
    Log log = SlaveLog(kDev);
    // The byte NACKed is the last one on the wire, then the STOP.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2], "NACK");
    EXPECT_EQ(log.back(), "Stop");
    // The log holds two transfers, each with one ACK for every byte before the refused one:
    // position 3 gives 2 * 3 = 6. "NACK" is a different string and is not counted.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ACK"), 2 * c.position);
  }
  sim_llad_fault_nack(kDev, -1);
}

TEST_F(TunerLine, ReadNackAtEachBytePosition) {
  // Positions run on across the repeated START, so the read address is byte 2.
  const NackCase cases[] = {{"write address", 0}, {"sub-address", 1}, {"read address", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_llad_fault_nack(kDev, c.position);
    RMuint8 out[2] = {0, 0};
    RMuint32 count = 2;
    SEmi2cLine line = Line();
    EXPECT_EQ(emi2c_read_subaddress(&line, kDev, 0, out, &count, 0), -1);
    EXPECT_EQ(count, 0u);
    // The failed call has set count to 0, so it must be restored for the I2Cal read.
    count = 2;
    EXPECT_EQ(I2C_Read(&bus_, 0, out, 2), RM_ERROR);
    EXPECT_EQ(I2Cal_Read_Subaddress(&bus_, kDev, 0, out, &count), RM_ERROR);
    EXPECT_EQ(count, 0u);
  }
}

struct StretchCase {
  // Bits 8 and up carry the stretch limit: 0x8000 gives 0x80 = 128.
  RMuint32 timing;
  // How long the slave holds SCL, in the unit of the limit: a value equal to the limit still
  // passes, one more fails.
  RMuint32 releases;
  bool ok;
};

TEST_F(TunerLine, ClockStretchUpToTheLimit) {
  const StretchCase cases[] = {
      {0x0000, 25, true}, {0x0000, 26, false},  // limit 0 means 25
      {0x8000, 128, true}, {0x8000, 129, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "timing " << std::hex << c.timing << std::dec << " K " << c.releases);
    // Position 1 stretches the sub-address byte.
    sim_llad_fault_stretch(kDev, 1, c.releases);
    // The limit is changed on a copy, so the fixture's own bus keeps its timing.
    SGpioI2cBus bus = bus_;
    bus.timing = c.timing;
    const RMuint8 v = 0x42;
    RMuint32 count = 1;
    EXPECT_EQ(I2Cal_Write_Subaddress(&bus, kDev, 0x40, &v, &count), c.ok ? RM_OK : RM_ERROR);
    // A timeout on the sub-address ends the transfer before the data byte, so the register keeps
    // 0. It is cleared after each case because an old 0x42 would hide that.
    EXPECT_EQ(sim_llad_reg_get(kDev, 0x40), c.ok ? 0x42 : 0x00);
    sim_llad_reg_set(kDev, 0x40, 0);
  }
  sim_llad_fault_stretch(kDev, -1, 0);
  EXPECT_GT(sim_llad_contentions(0), 0u) << "the master drove SCL against the stretch";
}

TEST_F(TunerLine, HeldDataLineFailsTheStartWithoutAClock) {
  // A START is SDA falling while SCL is high. With SDA already held low it cannot be made, so the
  // call has to give up before the first clock.
  sim_llad_fault_stuck_sda(kDev, 1);
  SEmi2cLine line = Line();
  EXPECT_EQ(emi2c_start(&line), -1);
  const RMuint8 v = 1;
  RMuint32 count = 1;
  EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0, &v, &count), RM_ERROR);
  EXPECT_EQ(count, 0u);
  // Wire 0 is SCL and wire 1 is SDA.
  EXPECT_EQ(sim_llad_wire_edges(0), 0u) << "SCL must not move";
  // Register 0x10500 has one direction bit per pin, set for an output; bits 0 and 1 clear mean
  // that the master drives neither line.
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x10500) & 0x3u, 0u) << "both lines released";
  // One expected violation for each of the two failed START attempts above.
  ExpectViolation("SDA contention");
  ExpectViolation("SDA contention");
  sim_llad_fault_stuck_sda(kDev, 0);
}

TEST_F(TunerLine, ReadFailingAtTheThirdOfFourBytes) {
  // Positions: write address 0, sub-address 1, read address 2, data 3-6.
  for (int i = 0; i < 4; ++i) sim_llad_reg_set(kDev, static_cast<RMuint16>(i), 0xff);
  // Position 5 is the third data byte, and 200 is past the stretch limit, so the read breaks off
  // there.
  sim_llad_fault_stretch(kDev, 5, 200);
  RMuint8 out[4] = {0, 0, 0, 0};
  RMuint32 count = 4;
  SEmi2cLine line = Line();
  EXPECT_EQ(emi2c_read_subaddress(&line, kDev, 0, out, &count, 0), -1);
  // The emi2c layer reports the two bytes that arrived before the failure; the I2Cal layer below
  // reports 0 for the same fault.
  EXPECT_EQ(count, 2u);
  count = 4;
  EXPECT_EQ(I2Cal_Read_Subaddress(&bus_, kDev, 0, out, &count), RM_ERROR);
  EXPECT_EQ(count, 0u);
  count = 4;
  EXPECT_EQ(I2C_Read(&bus_, 0, out, 4), RM_ERROR);
}

TEST_F(TunerLine, CounterWrapDuringAWait) {
  const RMuint8 v[2] = {7, 8};
  RMuint32 count = 2;
  // Virtual ticks are a 64-bit count apart from the chip's 32-bit counter, so the duration can be
  // measured across the wrap.
  RMuint64 t0 = sim_llad_virtual_ticks();
  ASSERT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x50, v, &count), RM_OK);
  RMuint64 plain = sim_llad_virtual_ticks() - t0;

  // The counter passes zero after 201 ticks. At 27 ticks per microsecond that is about 7.4 us,
  // less than one bit time of about 10 us.
  sim_llad_counter_set(0xffffffffu - 200);  // wraps inside the first waits
  t0 = sim_llad_virtual_ticks();
  count = 2;
  ASSERT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x50, v, &count), RM_OK);
  // The same write has to take exactly as long as before, so the waits must measure elapsed ticks
  // by unsigned difference and not compare with an absolute end value.
  EXPECT_EQ(sim_llad_virtual_ticks() - t0, plain);
  EXPECT_LT(gbus_read_uint32(gbus_, 0x10048), 0x10000000u) << "the counter wrapped";
}

TEST_F(TunerLine, BitTimingIsAboutTenMicroseconds) {
  std::vector<RMuint8> data(64, 0x55);
  RMuint32 count = static_cast<RMuint32>(data.size());
  RMuint64 t0 = sim_llad_virtual_ticks();
  ASSERT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0, data.data(), &count), RM_OK);
  // 27 ticks make a microsecond, and 66 bytes are on the wire: 64 data bytes, the address and the
  // sub-address. Nine clocks of 10 us give 90 us per byte, and the upper bound leaves room for
  // START, STOP and overhead.
  double microsPerByte = static_cast<double>(sim_llad_virtual_ticks() - t0) / 27.0 / 66.0;
  EXPECT_GE(microsPerByte, 90.0);
  EXPECT_LE(microsPerByte, 120.0);
}

struct NullCase {
  const char* what;
  // In these three flags true passes a valid pointer and false passes null; each case leaves out
  // exactly one.
  bool bus;
  bool data;
  bool count;
};

TEST_F(TunerLine, NullPointersFailWithoutTraffic) {
  const NullCase cases[] = {{"bus", false, true, true}, {"data", true, false, true}, {"count", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RMuint8 b[1] = {0};
    RMuint32 count = 1;
    // The failed check prints to stdout, so the output is captured to test its text.
    testing::internal::CaptureStdout();
    RMstatus r = I2Cal_Write_Subaddress(c.bus ? &bus_ : nullptr, kDev, 0, c.data ? b : nullptr,
                                        c.count ? &count : nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, RM_ERROR);
    EXPECT_NE(out.find("**** ASSERT failed: line "), std::string::npos);
    EXPECT_NE(out.find(" in helper/helper\r\n"), std::string::npos);
    if (c.count) {
      // Where count itself is valid it is set to 0 even though another pointer was null.
      EXPECT_EQ(count, 0u);
    }
    count = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(I2Cal_Read(c.bus ? &bus_ : nullptr, kDev, c.data ? b : nullptr, c.count ? &count : nullptr), RM_ERROR);
    // The text is not needed, but the capture has to be ended: gtest allows only one stdout
    // capture at a time.
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(sim_llad_wire_edges(0), 0u);
  EXPECT_EQ(sim_llad_wire_edges(1), 0u);
}

TEST_F(TunerLine, TraceHoldsOpensClosesAndDecodedTransfers) {
  const kvtest::TempDir dir("kv-tuner-line");
  const std::string path = dir / "tuner_trace.jsonl";
  sim_trace_open(path.c_str());
  struct llad* l = llad_open("0");
  const RMuint8 v = 0x3c;
  RMuint32 count = 1;
  EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x01, &v, &count), RM_OK);
  llad_close(l);
  // The second close is deliberate: the handle is already closed, which gives the llad_bad_handle
  // entry looked for below.
  llad_close(l);
  // The trace is closed before the file is read back, so that all of its lines are there.
  sim_trace_open(nullptr);
  std::ifstream in(path);
  std::string text;
  for (std::string line; std::getline(in, line);) text += line + "\n";
  EXPECT_NE(text.find("\"call\":\"llad_open\""), std::string::npos);
  EXPECT_NE(text.find("\"call\":\"llad_close\""), std::string::npos);
  EXPECT_NE(text.find("\"call\":\"llad_bad_handle\""), std::string::npos);
  EXPECT_NE(text.find("Address write: 50, ACK, Data write: 01, ACK, Data write: 3C, ACK, Stop"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("SCL"), std::string::npos) << "no line per edge";
}

// ---- GPIO and device access ----

class TunerGpio : public BusTest {};

TEST_F(TunerGpio, BanksWriteOnlyTheirPin) {
  SGpioRecord bank1{gbus_, 0x40002};
  // Bank 1 takes pins 0 to 5. Pin 6 is refused before the register is written, so it still reads
  // 0.
  EXPECT_EQ(mum_gpioSet(&bank1, 6, 1), TUNER_INVALID_ARGUMENT);
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x6c134), 0u);
  EXPECT_EQ(mum_gpioSet(&bank1, 5, 1), RM_OK);
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x6c134), 0x20u);
  EXPECT_EQ(mum_gpioSet(&bank1, 2, 1), RM_OK);
  EXPECT_EQ(mum_gpioSet(&bank1, 5, 0), RM_OK);
  // Each set changes one bit of the bank: 0x20 for pin 5, then 0x24 with pin 2, then 0x04 once pin
  // 5 is cleared.
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x6c134), 0x04u) << "pin 2 kept";
  SGpioRecord bank2{gbus_, 0x40003};
  EXPECT_EQ(mum_gpioSetDir(&bank2, 0, 1), RM_OK);
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x6c230), 0x01u);
  SGpioRecord none{gbus_, 0x40004};
  RMuint8 level = 9;
  EXPECT_EQ(mum_gpioGet(&none, 0, &level), TUNER_INVALID_ARGUMENT);
  // A refused read leaves the caller's variable alone, so the 9 set above is still there.
  EXPECT_EQ(level, 9);
  EXPECT_EQ(sim_llad_unknown_access_count(), 0u);
}

TEST_F(TunerGpio, MainBankDrivesAndReadsPins) {
  SGpioRecord bank0{gbus_, 0x40001};
  RMuint8 level = 0;
  EXPECT_EQ(mum_gpioGet(&bank0, 7, &level), RM_OK);
  EXPECT_EQ(level, 1) << "an input reads high";
  // The level is set before the pin becomes an output, so it drives low from the moment it is
  // switched.
  EXPECT_EQ(mum_gpioSet(&bank0, 7, 0), RM_OK);
  EXPECT_EQ(mum_gpioSetDir(&bank0, 7, 1), RM_OK);
  EXPECT_EQ(mum_gpioGet(&bank0, 7, &level), RM_OK);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(mum_gpioSetDir(&bank0, 16, 1), TUNER_INVALID_ARGUMENT);
  // Only 1 << 7 = 0x80 is set: this bank takes pins 0 to 15, and the refused pin 16 changed
  // nothing.
  EXPECT_EQ(gbus_read_uint32(gbus_, 0x10500), 0x80u);
}

TEST(TunerDeviceAccess, OpenFailuresHoldNoHandle) {
  struct Case {
    const char* fail;
    RMuint8 device;
  } cases[] = {{"llad_open", 0}, {"gbus_open", 0}, {"", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    sim_fail_set(c.fail);
    struct llad* l = reinterpret_cast<struct llad*>(1);
    struct gbus* g = reinterpret_cast<struct gbus*>(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mum_init(c.device, &l, &g), RM_ERROR);
    std::string out = testing::internal::GetCapturedStdout();
    // Only the device number past 15 fails the argument check and prints; a failed open returns
    // RM_ERROR quietly.
    EXPECT_EQ(out.find("ASSERT") != std::string::npos, c.device > 15);
    // When gbus_open fails the llad handle is already open, so mum_init has to close it again for
    // this count to be 0.
    EXPECT_EQ(sim_llad_open_count(), 0u);
    EXPECT_EQ(sim_gbus_open_count(), 0u);
  }
  sim_fail_set(nullptr);
}

TEST(TunerDeviceAccess, ExitPassesTheCloseResult) {
  struct llad* l = nullptr;
  struct gbus* g = nullptr;
  ASSERT_EQ(mum_init(0, &l, &g), RM_OK);
  struct llad* l2 = nullptr;
  struct gbus* g2 = nullptr;
  ASSERT_EQ(mum_init(0, &l2, &g2), RM_OK) << "device 0 opens twice";
  EXPECT_EQ(sim_llad_open_count(), 2u);
  EXPECT_EQ(mum_exit(g2, l2), 0);
  EXPECT_EQ(mum_exit(g, l), 0);
  // Both handles are closed by now. The negative close result comes through mum_exit, and each
  // handle counts as a bad one, hence at least 2.
  EXPECT_LT(mum_exit(g, l), 0);
  EXPECT_EQ(sim_llad_open_count(), 0u);
  EXPECT_GE(sim_llad_bad_handle_count(), 2u);
}

}  // namespace
