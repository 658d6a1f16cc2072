// The shared driver functions: the step-and-lock scan, the channel-spacing
// getter, the register functions with their busy flag, the template driver.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "tunerapi.h"
#include "tunerdrv.h"

namespace {

using tunertest::BusTest;
using tunertest::SlaveLog;

// A scripted driver for generic_Scan.
struct ScanScript {
  // Filled before any failure check, so the frequency whose tune fails is listed too.
  std::vector<RMuint32> tuned;
  RMuint32 lockAt = 0;       // frequency that locks (0: none)
  RMuint32 failTuneAt = 0;   // SetFrequency fails here
  RMuint32 failStatusAt = 0; // GetData fails here
  // 0 turns this off. With 2, the second tune sets the byte while the scan is running.
  RMuint32 abortAfter = 0;   // the driver sets the abort byte after this many tunes
  // Must point at the byte handed to generic_Scan. The case table leaves it null, so the test sets
  // it after copying each script.
  RMuint8* abort = nullptr;
};
// Global because the driver callbacks receive only the instance and have no argument for test
// data. Each case overwrites it whole, which also empties the tuned list.
ScanScript g_script;

// Plays the tune callback. A failing tune returns before currentFrequency changes, so the instance
// keeps the last frequency that was tuned successfully.
RMstatus ScriptSetFrequency(STunerInstance* inst, RMuint32 f, RMuint32*) {
  g_script.tuned.push_back(f);
  if (f == g_script.failTuneAt) return RM_ERROR;
  if (g_script.abortAfter && g_script.tuned.size() == g_script.abortAfter) *g_script.abort = 1;
  inst->currentFrequency = f;
  return RM_OK;
}

// Lock depends on the frequency ScriptSetFrequency stored last, so the scan must tune before it
// asks for the status. A failing read leaves the value unwritten.
RMstatus ScriptGetData(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  EXPECT_EQ(property, static_cast<RMuint32>(SignalStatus));
  if (inst->currentFrequency == g_script.failStatusAt) return RM_ERROR;
  *value = inst->currentFrequency == g_script.lockAt ? TunerSignal_Locked : TunerSignal_NoSignal;
  return RM_OK;
}

// The table fills this by position, so a new or moved field shifts the meaning of every row.
struct ScanCase {
  const char* what;
  RMuint32 current;
  RMuint32 step;      // word 1
  RMuint32 defStep;
  RMuint32 start;
  RMuint32 end;
  RMuint8 abort;
  ScanScript script;
  RMstatus status;
  RMuint32 result;    // 777 = untouched
  std::vector<RMuint32> tuned;
};

// Tells the scan's endings apart by status and result. A range that runs out leaves the result at
// 777, while an abort or a failed tune writes 0, all three with TUNER_NOTHING_FOUND. A failed
// status read gives RM_ERROR and leaves the result alone. In the last row 0xc0000000 + 0x40000000
// wraps to 0, which is still below the end, so the scan has to notice the wrap or it would start
// over from 0.
TEST(TunerGenericScan, Cases) {
  const ScanCase cases[] = {
      {"start 0 without a current frequency", 0, 0, 100, 0, 1000, 0, {}, RM_ERROR, 777, {}},
      {"start 0 continues after the current", 500, 0, 100, 0, 800, 0, {{}, 700}, RM_OK, 700, {600, 700}},
      {"start equals end, no lock", 0, 0, 100, 300, 300, 0, {}, TUNER_NOTHING_FOUND, 777, {300}},
      {"end below start", 0, 0, 100, 300, 200, 0, {}, TUNER_NOTHING_FOUND, 777, {}},
      {"abort already set", 0, 0, 100, 300, 900, 1, {}, TUNER_NOTHING_FOUND, 0, {}},
      {"lock on the third step", 0, 0, 100, 300, 900, 0, {{}, 500}, RM_OK, 500, {300, 400, 500}},
      {"channel spacing wins over the default", 0, 250, 100, 300, 900, 0, {{}, 800}, RM_OK, 800, {300, 550, 800}},
      {"tune failure mid-scan", 0, 0, 100, 300, 900, 0, {{}, 0, 400}, TUNER_NOTHING_FOUND, 0, {300, 400}},
      {"status failure", 0, 0, 100, 300, 900, 0, {{}, 0, 0, 400}, RM_ERROR, 777, {300, 400}},
      {"abort set during the scan", 0, 0, 100, 300, 900, 0, {{}, 0, 0, 0, 2}, TUNER_NOTHING_FOUND, 0, {300, 400}},
      {"step 0 never advances", 0, 0, 0, 300, 900, 0, {}, RM_ERROR, 777, {}},
      {"a step past 2^32 ends the scan", 0, 0, 0x40000000u, 0xc0000000u, 0xffffffffu, 0, {},
       TUNER_NOTHING_FOUND, 777, {0xc0000000u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    STunerInstance inst{};
    inst.currentFrequency = c.current;
    // Word 1 of the tune parameters is the channel spacing. When it is 0 the scan uses
    // defaultStep: 250 gives 300, 550, 800, whereas the default of 100 gives 300, 400, 500.
    inst.tuneParams[1] = c.step;
    inst.defaultStep = c.defStep;
    inst.SetFrequency = ScriptSetFrequency;
    inst.GetData = ScriptGetData;
    inst.scanAbort = c.abort;
    g_script = c.script;
    // Has to follow the copy above, which resets the pointer to null.
    g_script.abort = &inst.scanAbort;
    RMuint32 result = 777;
    EXPECT_EQ(generic_Scan(&inst, c.start, c.end, &inst.scanAbort, &result), c.status);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(g_script.tuned, c.tuned);
  }
}

// The same rule as in the scan: defaultStep is reported while word 1 is 0, and a spacing set there
// replaces it.
TEST(TunerGenericScan, ChannelSpacingGetter) {
  STunerInstance inst{};
  inst.defaultStep = 250000;
  RMuint32 v = 0;
  EXPECT_EQ(generic_GetData_ChannelSpacing(&inst, &v), RM_OK);
  EXPECT_EQ(v, 250000u);
  inst.tuneParams[1] = 8000000;
  EXPECT_EQ(generic_GetData_ChannelSpacing(&inst, &v), RM_OK);
  EXPECT_EQ(v, 8000000u);
}

// The values 1234 and 99 are set beforehand so that a write by the template would show. Each call
// reports RM_OK even though it delivers nothing.
TEST(TunerTemplateDriver, DoesNothingAndWritesNothing) {
  STunerInstance inst{};
  RMuint32 value = 1234;
  RMuint32 result = 99;
  EXPECT_EQ(tunername_Init(&inst, 0), RM_OK);
  EXPECT_EQ(tunername_SetFrequency(&inst, 1, inst.tuneParams), RM_OK);
  EXPECT_EQ(tunername_GetData(&inst, SignalStatus, &value), RM_OK);
  EXPECT_EQ(value, 1234u);
  EXPECT_EQ(tunername_Scan(&inst, 1, 2, &inst.scanAbort, &result), RM_OK);
  EXPECT_EQ(result, 99u);
  EXPECT_EQ(tunername_Close(&inst), RM_OK);
}

// ---- register functions on the bus ----

constexpr RMuint8 kRegs = 0xa0;
constexpr RMuint8 kIf = 0x86;
constexpr RMuint8 kPll = 0xc2;

// Puts three kinds of slave on one bus: a plain register file, the IF demodulator that can refuse
// a register, and a PLL. Each test picks the address whose behaviour it needs.
class TunerRegisterFunctions : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_regfile(kRegs, 8, 0), 0);
    ASSERT_EQ(sim_llad_add_tda9885(kIf), 0);
    ASSERT_EQ(sim_llad_add_pll(kPll, 38900000), 0);
  }
  // Returns what f printed, so the exact error texts can be compared. Expectations inside f still
  // count, but Google Test allows one stdout capture at a time, so calls must not be nested.
  template <typename F>
  std::string Stdout(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(TunerRegisterFunctions, ReadAndWriteOneRegister) {
  EXPECT_EQ(tuner_write_i2c(&bus_, kRegs, 0x05, 0xab), RM_OK);
  RMuint8 v = 0;
  // The address is passed with its lowest bit set here and without it below; the read has to work
  // with either form.
  EXPECT_EQ(tuner_read_i2c(&bus_, kRegs | 1, 0x05, &v), RM_OK);
  EXPECT_EQ(v, 0xab);
  // From here on the slave does not answer. The messages print hex without padding, so register 5
  // appears as 0x5.
  sim_llad_fault_absent(kRegs, 1);
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tuner_read_i2c(&bus_, kRegs, 0x05, &v), RM_ERROR); }),
            "tuner_read_i2c Fail to Read reg 0x5 \n");
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tuner_write_i2c(&bus_, kRegs, 0x06, 0x07), RM_ERROR); }),
            "tuner_write_i2c Fail to write reg 0x6 value 0x7 \n");
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tuner_read_i2c_16bit(&bus_, kRegs, 0x1234, &v), RM_ERROR); }),
            "Fail to Read reg 0x1234 \n");
}

// The table holds register and value pairs, and the count of 3 means pairs, not bytes. The middle
// pair addresses register 5, which is refused, so the first is stored and the third must not go
// out.
TEST_F(TunerRegisterFunctions, InitTableStopsAtTheFirstFailure) {
  // The IF demodulator refuses data for registers above 2.
  const RMuint8 table[] = {0x00, 0x16, 0x05, 0x01, 0x01, 0x70};
  std::string out = Stdout([&] { EXPECT_EQ(tuner_init_i2c(&bus_, kIf, table, 3), RM_ERROR); });
  EXPECT_NE(out.find("init_i2c Failed "), std::string::npos);
  EXPECT_EQ(sim_llad_reg_get(kIf, 0), 0x16);
  EXPECT_EQ(sim_llad_reg_get(kIf, 1), 0x00) << "the pair after the failure is not written";
  auto log = SlaveLog(kIf);
  // One Start for the pair that worked and one for the pair that failed.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Start"), 2);
}

TEST_F(TunerRegisterFunctions, PllReadAndWrite) {
  const RMuint8 bytes[4] = {0x1f, 0xe2, 0xce, 0x04};
  std::string out = Stdout([&] { EXPECT_EQ(write_PLL(&bus_, kPll, bytes, 4), RM_OK); });
  EXPECT_EQ(out, "write pData[0]= 0x1f \nwrite pData[1]= 0xe2 \nwrite pData[2]= 0xce \nwrite pData[3]= 0x4 \n");
  // Has room for one byte more than is sent, so the returned length of 4 is not just the size of
  // the buffer.
  RMuint8 last[5] = {};
  ASSERT_EQ(sim_llad_pll_last(kPll, last, 5), 4u);
  EXPECT_EQ(last[1], 0xe2);
  RMuint8 status = 0;
  EXPECT_EQ(read_PLL(&bus_, kPll, &status), RM_OK);
  EXPECT_EQ(status & 0x40, 0x40);
  RMuint32 wide[2] = {0, 0};
  // Reports success as 1 and failure as 0, unlike read_PLL, which returns an RMstatus.
  EXPECT_EQ(lgdt3303_read_pll(&bus_, kPll, 0, 2, wide), 1u);
  EXPECT_EQ(wide[0] & 0x40u, 0x40u);
  sim_llad_fault_absent(kPll, 1);
  // A nonzero start value proves that read_PLL itself clears the output when the read fails.
  status = 0x55;
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(read_PLL(&bus_, kPll, &status), RM_ERROR); }), "Can't Read pllData from tuner !");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lgdt3303_read_pll(&bus_, kPll, 0, 2, wide), 0u);
}

struct Tda9885NackCase {
  const char* what;
  int position;
};

// The fault position counts bytes on the wire: 0 is the address, 1 the register, 2 the value.
// Wherever the NACK falls, the function must return -1 and still end the transfer with a Stop, or
// the bus would stay occupied.
TEST_F(TunerRegisterFunctions, Tda9885WriteReportsANackOnAnyByte) {
  EXPECT_EQ(tda9885_write_i2c(&bus_, kIf, 1, 0x70), RM_OK);
  EXPECT_EQ(sim_llad_reg_get(kIf, 1), 0x70);
  const Tda9885NackCase cases[] = {{"address", 0}, {"register", 1}, {"value", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_llad_fault_nack(kIf, c.position);
    // Limits the log to the failing transfer, so its last two entries belong to it.
    sim_llad_log_clear();
    std::string out = Stdout([&] { EXPECT_EQ(tda9885_write_i2c(&bus_, kIf, 2, 0x49), -1); });
    EXPECT_EQ(out, "Fail to connect to dev 0x86\n");
    auto log = SlaveLog(kIf);
    // Stops the test on a short log, since size() - 2 is unsigned and would wrap to a huge index.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "NACK");
    EXPECT_EQ(log.back(), "Stop");
  }
}

TEST_F(TunerRegisterFunctions, Tda9885AndLgdt3304Reads) {
  RMuint8 v = 0;
  EXPECT_EQ(tda9885_read_i2c(&bus_, kIf, &v), RM_OK);
  EXPECT_EQ(v & 0x01, 0x01) << "power-on flag on the first read";
  // A null bus and a null output are each refused with their own message.
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tda9885_read_i2c(nullptr, kIf, &v), RM_ERROR); }), "g_pI2c = NULL");
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tda9885_read_i2c(&bus_, kIf, nullptr), RM_ERROR); }), "regVal==NULL");
  sim_llad_fault_absent(kIf, 1);
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(tda9885_read_i2c(&bus_, kIf, &v), -1); }), "Fail to connect to dev 0x86\n");
  sim_llad_reg_set(kRegs, 0x34, 0x99);
  EXPECT_EQ(lgdt3304_read_i2c(&bus_, kRegs, 0x0034, &v), RM_OK);
  // The IF demodulator is still absent from the step above, so this takes the failure path.
  EXPECT_EQ(Stdout([&] { EXPECT_EQ(lgdt3304_read_i2c(&bus_, kIf, 0x0034, &v), -1); }),
            "Fail to connect to dev 0x86\n");
}

// One thread writes and the other reads the same register through the same bus handle. The busy
// flag has to hold each call back until the other's transfer is finished; otherwise Starts and
// Stops would interleave in the log.
TEST_F(TunerRegisterFunctions, BusyFlagKeepsTwoThreadsApart) {
  constexpr int kRounds = 150;
  // Each thread fills only its own vector, and both are read after the joins, so the results need
  // no lock.
  std::vector<RMstatus> a(kRounds), b(kRounds);
  std::thread t1([&] {
    for (int i = 0; i < kRounds; ++i) a[i] = tuner_write_i2c(&bus_, kRegs, 0x10, static_cast<RMuint8>(i));
  });
  std::thread t2([&] {
    RMuint8 v = 0;
    for (int i = 0; i < kRounds; ++i) b[i] = tuner_read_i2c(&bus_, kRegs, 0x10, &v);
  });
  t1.join();
  t2.join();
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(a[i], RM_OK);
    EXPECT_EQ(b[i], RM_OK);
  }
  // Every transfer runs from its Start to its Stop before the next begins.
  auto log = SlaveLog(kRegs);
  // 1 between a Start and its Stop. A second Start while it is 1 means two transfers overlapped.
  int open = 0;
  int transfers = 0;
  for (const auto& e : log) {
    if (e == "Start") {
      EXPECT_EQ(open, 0);
      open = 1;
      ++transfers;
    } else if (e == "Stop") {
      EXPECT_EQ(open, 1);
      open = 0;
    }
  }
  // A read logs a single Start just as a write does, so 150 writes and 150 reads make 300.
  EXPECT_EQ(transfers, 2 * kRounds);
}

}  // namespace
