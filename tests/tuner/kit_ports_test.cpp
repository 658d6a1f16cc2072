// The kit port layers in-process: FM2050 register forms and wrappers, the
// shared PLL word, the AU8524 delays and register forms, the NXT2004 bus
// calls, critical sections and priority, and the firmware check.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "auvitek_userdef.h"
#include "dtt71300_tuner.h"
#include "fm2050_drivers.h"
#include "fm2050_family.h"
#include "kit_fixture.h"
#include "nxt2004.h"
#include "nxt_priority.h"
#include "tuner_time.h"
#include "tunerapi.h"

namespace {

using tunertest::Bytes;
using tunertest::Stdout;

constexpr RMuint8 kDemod = 0x1e;

class TunerKitPorts : public tunertest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(sim_llad_add_regfile(kDemod, 16, 0), 0);
    // The port layer keeps the bus and the addresses from this call, which is why the tests can
    // pass nullptr as the instance to the Fm_ register functions. Stdout only swallows what it
    // prints.
    Stdout([&] { Fresco_I2CInit(&bus_, kDemod, 0xc2); });
  }
  // Reads the simulator's registers directly, so a check adds no bus traffic of its own.
  Bytes Regs(RMuint16 reg, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(sim_llad_reg_get(kDemod, static_cast<RMuint16>(reg + i)));
    return b;
  }
  // The chip id must lie in the FM2050 range, or the wrappers refuse the instance with 4.
  FmDemodInstance inst_{0, FM2050_CHIP_ID_FIRST, {}, 0, 0};
};

TEST_F(TunerKitPorts, FmReadLongAndSubForms) {
  const RMuint8 bytes[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
  // The long and sub forms work at the register number with 0x4000 set, so 0x0123 in a call is
  // 0x4123 in the simulator. The byte and field forms further down use the number as given.
  for (int i = 0; i < 5; ++i) sim_llad_reg_set(kDemod, static_cast<RMuint16>(0x4123 + i), bytes[i]);
  RMuint64 v = 0;
  EXPECT_EQ(Fm_ReadLong(nullptr, 0x0123, &v, 5), 0u);
  // The lowest register holds the least significant byte.
  EXPECT_EQ(v, 0x0504030201ull);
  RMuint32 w = 0;
  EXPECT_EQ(Fm_ReadSub(nullptr, 0x0123, &w, 5), 0u);
  EXPECT_EQ(w, 0x04030201u) << "the low four of five";
  // Lengths run from 1 to 5; 0 and 6 are both refused with 16.
  EXPECT_EQ(Fm_ReadSub(nullptr, 0x0123, &w, 6), 16u);
  EXPECT_EQ(Fm_ReadSub(nullptr, 0x0123, &w, 0), 16u);
  EXPECT_EQ(Fm_WriteSub(nullptr, 0x0200, 0xa1b2c3d4, 5), 0u);
  EXPECT_EQ(Regs(0x4200, 5), (Bytes{0xd4, 0xc3, 0xb2, 0xa1, 0x00})) << "four value bytes and a zero fifth";
  // The first value fills the low four bytes and the separate second value supplies the fifth.
  EXPECT_EQ(Fm_WriteLong(nullptr, 0x0300, 0x44332211, 0x55, 5), 0u);
  EXPECT_EQ(Regs(0x4300, 5), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(Fm_WriteLong(nullptr, 0x0300, 1, 2, 6), 16u);
  // Byte and field forms at the plain register.
  EXPECT_EQ(Fm_WriteByte(nullptr, 0x0620, 0xf0), 0u);
  // The value is masked but not shifted: 0xf0 with the 0x3c bits cleared is 0xc0, 0x0a & 0x3c is
  // 0x08, and together they give 0xc8. The masked read below likewise returns 0xc8 & 0x0f
  // unshifted.
  EXPECT_EQ(Fm_WriteField(nullptr, 0x0620, 0x0a, 0x3c), 0u);
  EXPECT_EQ(sim_llad_reg_get(kDemod, 0x0620), 0xc8);
  RMuint8 b = 0;
  EXPECT_EQ(Fm_ReadField(nullptr, 0x0620, &b, 0x0f), 0u);
  EXPECT_EQ(b, 0x08);
  sim_llad_fault_absent(kDemod, 1);
  EXPECT_EQ(Fm_ReadByte(nullptr, 0x0620, &b), 1u) << "bus failure";
  EXPECT_EQ(Fm_WriteSub(nullptr, 0x0200, 1, 1), 1u);
  sim_llad_fault_absent(kDemod, 0);
}

struct RegisterCase {
  RMuint32 size;
  RMuint32 result;
  Bytes bytes;  // at the register | 0x4000
  RMuint32 readBack;
};

TEST_F(TunerKitPorts, FmRegisterSetAndGetSizes) {
  const RMuint32 value = 0x11223344;
  // Sizes 1 to 4 send the low bytes of the value, least significant first. Size 5 puts a zero byte
  // in front and still reads back the whole value. Sizes 0 and 6 to 8 are refused with 16, size 9
  // with 256.
  const RegisterCase cases[] = {
      {0, 16, {}, 0},
      {1, 0, {0x44}, 0x44},
      {2, 0, {0x44, 0x33}, 0x3344},
      {3, 0, {0x44, 0x33, 0x22}, 0x223344},
      {4, 0, {0x44, 0x33, 0x22, 0x11}, value},
      {5, 0, {0x00, 0x44, 0x33, 0x22, 0x11}, value},
      {6, 16, {}, 0},
      {7, 16, {}, 0},
      {8, 16, {}, 0},
      {9, 256, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // The 0xee filler makes a write past the requested size visible: after a size of 2, register
    // 0x4502 must still hold it.
    for (RMuint16 i = 0; i < 8; ++i) sim_llad_reg_set(kDemod, static_cast<RMuint16>(0x4500 + i), 0xee);
    sim_llad_wire_clear();
    EXPECT_EQ(Fm_Register_Set(&inst_, 0x0500, c.size, value), c.result);
    if (c.result != 0) {
      EXPECT_EQ(sim_llad_wire_edges(0), 0u) << "refused without traffic";
      // A refused read must leave the caller's variable alone, which this marker value shows.
      RMuint32 v = 0x5a5a;
      EXPECT_EQ(Fm_Register_Get(&inst_, 0x0500, c.size, &v), c.result);
      EXPECT_EQ(v, 0x5a5au);
      continue;
    }
    EXPECT_EQ(Regs(0x4500, c.bytes.size()), c.bytes);
    EXPECT_EQ(sim_llad_reg_get(kDemod, static_cast<RMuint16>(0x4500 + c.size)), 0xee) << "nothing more";
    RMuint32 v = 0;
    EXPECT_EQ(Fm_Register_Get(&inst_, 0x0500, c.size, &v), 0u);
    EXPECT_EQ(v, c.readBack);
  }
  EXPECT_EQ(Fm_Register_Set(nullptr, 0x0500, 1, 0), 2u);
  RMuint32 v = 0;
  EXPECT_EQ(Fm_Register_Get(nullptr, 0x0500, 1, &v), 2u);
}

TEST_F(TunerKitPorts, FmWrappersCheckInstanceAndChipId) {
  FmDemodInstance bad = inst_;
  // The accepted ids are 0x2050 in the upper half with any lower half tested here. This id lies
  // just above them, 0x204fffff just below, and 0x2050ffff at the upper end opens. A null instance
  // gives 2 and a foreign id 4.
  bad.chipId = 0x20510000;
  RMuint32 v = 0;
  EXPECT_EQ(Fm_Parameter_Get(nullptr, FM_PARM_SNR, &v), 2u);
  EXPECT_EQ(Fm_Parameter_Get(&bad, FM_PARM_SNR, &v), 4u);
  EXPECT_EQ(Fm_Demodulate(&bad, 2, 0, 0), 4u);
  EXPECT_EQ(Fm_Demod_Close(nullptr), 2u);
  FmDemodInstance* out = nullptr;
  const RMuint32 config[FM2050_CONFIG_WORDS] = {};
  EXPECT_EQ(Fm_Demod_Open(0x204fffff, config, 48, &out), 4u);
  EXPECT_EQ(Fm_Demod_Open(0x20510000, config, 48, &out), 4u);
  EXPECT_EQ(out, nullptr);
  int scan = 0;
  EXPECT_EQ(Fm_ChanScan_Set(&inst_, nullptr), 2u);
  EXPECT_EQ(Fm_ChanScan_Get(&inst_, &scan), 0u);
  // Unlike the wrappers above, these two accept a null instance and report success.
  EXPECT_EQ(Fm_Sleep(nullptr), 0u);
  EXPECT_EQ(Fm_SetBulkMode(nullptr, 1), 0u);
  ASSERT_EQ(Fm_Demod_Open(0x2050ffff, config, 48, &out), 0u);
  EXPECT_EQ(out->chipId, 0x2050ffffu);
  EXPECT_EQ(Fm_AGC_Set(out, 7), 0u);
  EXPECT_EQ(Fm_AGC_Get(out, &v), 0u);
  EXPECT_EQ(v, 7u);
  // Without this close, TearDown would report a kit instance left.
  EXPECT_EQ(Fm_Demod_Close(out), 0u);
}

TEST_F(TunerKitPorts, ThWriteSubAndShadow) {
  FmTunerContext ctx{0xc2, &inst_, 3, {}};
  const RMuint8 four[4] = {1, 2, 3, 4};
  sim_llad_wire_clear();
  // Four bytes are refused with 4, before anything is printed or sent.
  std::string out = Stdout([&] { EXPECT_EQ(Th_WriteSub(&ctx, four, 4), 4u); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(sim_llad_wire_edges(0), 0u);
  RMuint8 b = 0;
  EXPECT_EQ(DTT71300_Register_Get(5, &b), 1u);
  EXPECT_EQ(DTT71300_Register_Set(5, 0, &ctx), 1u);
  // Without the send flag only the print.
  ctx.flags = 2;
  out = Stdout([&] { EXPECT_EQ(DTT71300_Tune(474000000, 36000000, 2, &ctx, 0), 0u); });
  EXPECT_EQ(out, "[Zrau] [fresco/common/fm_userdef, 659] Th_WriteSub-> device_addr = 0xc2\n");
  EXPECT_EQ(sim_llad_wire_edges(0), 0u);
  // The shadow is filled even though nothing was sent. 474 MHz plus 36 MHz is 510 MHz, and
  // 510000000 / 62500 is 8160, or 0x1fe0, the first two bytes; the control byte 0xbb and the band
  // byte 0x5c follow.
  EXPECT_EQ(Bytes(ctx.shadow, ctx.shadow + 5), (Bytes{0x1f, 0xe0, 0xbb, 0x5c, 0xe3}));
  // Record hooks.
  FmTunerRecord rec{0, 0xc2, 1, nullptr, 0, 0, 0, 3};
  EXPECT_EQ(Fm_Tuner_Open(&rec), 1u) << "third word set";
  // Open succeeds only once this word is zero. Until then the tune and read hooks answer 2,
  // because the record lacks the marker that Open sets.
  rec.reserved = 0;
  EXPECT_EQ(Fm_Tuner_Tune(&rec), 2u) << "not open";
  EXPECT_EQ(Fm_Tuner_GetParam(&rec), 2u);
  EXPECT_EQ(Fm_Tuner_Open(&rec), 0u);
  EXPECT_EQ(rec.marker, kFmTunerOpen);
  EXPECT_EQ(Fm_Tuner_SetParam(&rec), 0u);
  EXPECT_EQ(Fm_Tuner_GetReg(&rec, 2, &b), 0u);
}

// Here a is the sum of channel and intermediate frequency in Hz, and n, band and control are the
// results expected for it.
struct PllCase {
  RMuint32 a;
  RMuint32 selector;
  RMuint32 flags;
  RMuint32 n;
  RMuint8 band;
  RMuint8 control;
};

TEST_F(TunerKitPorts, PllWordTable) {
  const PllCase cases[] = {
      {510000000, 0, 3, 8160, 0x5c, 0xbb},        {500031249, 0, 3, 8001, 0x1c, 0xbb},
      {510000000, 1, 3, 3060, 0x5c, 0xb8},        {121000000, 0, 0x100 | 3, 1936, 0x01, 0xbb},
      {121000001, 0, 0x31, 1936, 0x51, 0x93},     {905000000, 0, 0x11, 14480, 0x10, 0x83},
      {904999999, 0, 0x100 | 0x11, 14480, 0xcc, 0x83},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    // Selector 0 counts steps of 62500 Hz, so 510 MHz gives 8160; selector 1 counts steps of a
    // sixth of a megahertz, giving 3060. The result is not simply cut off: 904999999 Hz is one
    // hertz short of 14480 steps and still gives 14480.
    EXPECT_EQ(fm2050::Divider(c.a, c.selector), c.n);
    EXPECT_EQ(fm2050::BandByte(c.a, c.flags), c.band);
    EXPECT_EQ(fm2050::ControlByte(c.flags, c.selector), c.control);
  }
}

TEST_F(TunerKitPorts, AuvitekDelayAndRegisterForms) {
  std::uint64_t before = tuner::SleptNominalMicros();
  // Only the low 16 bits count as milliseconds: 0x10005 waits 5 ms, not 65541.
  Auvitek_TimeDelay(0x10005);
  EXPECT_EQ(tuner::SleptNominalMicros() - before, 5000u) << "5 ms nominal";
  Auvitek_I2CInit(&bus_, kDemod, 0xc4);
  ASSERT_EQ(sim_llad_add_regfile(0xc4, 16, 0), 0);
  // Writes go to the register number with 0x8000 set and reads to the number with 0x4000 set. In a
  // plain register file these are separate cells, so the value to be read is placed at 0x4123 by
  // hand.
  EXPECT_EQ(Auvitek_WriteReg(0x0123, 0x77), 0u);
  EXPECT_EQ(sim_llad_reg_get(kDemod, 0x8123), 0x77);
  sim_llad_reg_set(kDemod, 0x4123, 0x66);
  RMuint8 b = 0;
  EXPECT_EQ(Auvitek_ReadReg(0x0123, &b), 0u);
  EXPECT_EQ(b, 0x66);
  sim_llad_log_clear();
  const RMuint8 data[2] = {0xaa, 0xbb};
  EXPECT_EQ(Auvitek_WriteTuner(nullptr, 0x1234, data, 2), 0u);
  EXPECT_EQ(tunertest::WriteFrames(0xc4), (std::vector<Bytes>{{0x34, 0xaa, 0xbb}})) << "one sub-address byte";
  sim_llad_log_clear();
  RMuint8 in[2] = {};
  EXPECT_EQ(Auvitek_ReadTuner(nullptr, 0x1234, in, 2), 0u);
  EXPECT_EQ(tunertest::WriteFrames(0xc4), (std::vector<Bytes>{{0x12, 0x34}})) << "two sub-address bytes";
  sim_llad_fault_absent(kDemod, 1);
  EXPECT_EQ(Auvitek_WriteReg(0x0123, 1), AU_BUS_FAILURE);
  EXPECT_EQ(Auvitek_ReadReg(0x0123, &b), AU_BUS_FAILURE);
  sim_llad_fault_absent(kDemod, 0);
  EXPECT_EQ(Auvitek_ResetChip(), 0u);
}

TEST_F(TunerKitPorts, NxtBusCalls) {
  ASSERT_EQ(sim_llad_add_regfile(0x14, 8, 0), 0);
  STunerInstance inst{};
  inst.bus = &bus_;
  inst.demodAddress = 0x14;
  inst.tunerAddress2 = 0xc2;
  EXPECT_EQ(NxtGetDev0Addr(&inst), 0x14);
  EXPECT_EQ(NxtGetDev1Addr(&inst), 0xc2);
  RMuint8 data[12];
  for (int i = 0; i < 12; ++i) data[i] = static_cast<RMuint8>(0x40 + i);
  sim_llad_log_clear();
  EXPECT_EQ(iicRegWrite(&inst, 0x14, 0x30, 12, data), 0);
  EXPECT_EQ(tunertest::WriteFrames(0x14).size(), 1u) << "one transfer";
  // One register byte and twelve data bytes travel together.
  EXPECT_EQ(tunertest::WriteFrames(0x14)[0].size(), 13u);
  sim_llad_log_clear();
  RMuint8 in[3] = {};
  // Address 0x15, with the read bit already set, reaches the slave at 0x14. Register 0x31 is the
  // second one written, so the data starts at 0x41.
  EXPECT_EQ(iicRegRead(&inst, 0x15, 0x31, 3, in), 0);
  EXPECT_EQ(Bytes(in, in + 3), (Bytes{0x41, 0x42, 0x43}));
  auto log = tunertest::SlaveLog(0x14);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Start"), 2) << "a write, then a separate read";
  EXPECT_EQ(std::count(log.begin(), log.end(), "Stop"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Start repeat"), 0);
  sim_llad_fault_absent(0x14, 1);
  EXPECT_EQ(iicRegRead(&inst, 0x14, 0x31, 1, in), 255);
  EXPECT_EQ(iicWrite(&inst, 0x14, 1, data), 255);
  EXPECT_EQ(iicRead(&inst, 0x14, 1, in), 255);
  sim_llad_fault_absent(0x14, 0);
  std::uint64_t before = tuner::SleptNominalMicros();
  // The call sleeps for the 7 ms asked for, and its return value is 6, not 0.
  EXPECT_EQ(NxtSuspendThread(&inst, 7), 6);
  EXPECT_EQ(tuner::SleptNominalMicros() - before, 7000u);
}

TEST_F(TunerKitPorts, NxtCriticalSections) {
  void* h = nullptr;
  ASSERT_EQ(NxtInitCriticalSection(nullptr, &h), 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(NxtWaitForCriticalSection(nullptr, h), 0);
  // The request form returns nonzero at once when the section is held, even by the same thread,
  // where the waiting form would block. After the leave it succeeds and takes the section, so a
  // second leave is needed before the delete.
  EXPECT_NE(NxtRequestCriticalSection(nullptr, h), 0) << "held";
  EXPECT_EQ(NxtLeaveCriticalSection(nullptr, h), 0);
  EXPECT_EQ(NxtRequestCriticalSection(nullptr, h), 0);
  EXPECT_EQ(NxtLeaveCriticalSection(nullptr, h), 0);
  EXPECT_EQ(NxtDeleteCriticalSection(nullptr, h), 0);
  EXPECT_NE(NxtInitCriticalSection(nullptr, nullptr), 0);
}

// The niceness after many raise/normal cycles is back where it started.
TEST_F(TunerKitPorts, NxtPriorityRestores) {
  // Niceness belongs to the process, so the changes are made in a child and cannot reach the other
  // tests. The child leaves through _exit, which skips the exit handlers inherited from the
  // parent, and its exit code tells which check failed.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int start = getpriority(PRIO_PROCESS, 0);
    bool raised = false;
    for (int i = 0; i < 50; ++i) {
      RMuint8 a = NxtSetHighPriority(nullptr);
      RMuint8 b = NxtSetHighPriority(nullptr);
      if (a != NXT_PRIORITY_FAILED) {
        raised = true;
        // The return value is the niceness cut to a byte: from 0, a raise gives -5, or 251. The
        // second raise must return the same value instead of going five further.
        if (a != static_cast<RMuint8>((start - 5) & 0xff) || b != a) _exit(2);  // repeated raises stay
        if (getpriority(PRIO_PROCESS, 0) != start - 5) _exit(3);
      }
      if (NxtSetNormalPriority(nullptr) != static_cast<RMuint8>(start & 0xff)) _exit(4);
    }
    if (getpriority(PRIO_PROCESS, 0) != start) _exit(5);
    // A raise may be denied to an ordinary user, so never having raised counts as a failure only
    // for root.
    _exit(raised || geteuid() != 0 ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The host I2C pass-through: writes and reads reach the slave behind the
// FM2050 only, through the port layer's register functions.
TEST_F(TunerKitPorts, FmHostI2cPassThrough) {
  // The plain register file from SetUp has to go first, because the FM2050 model takes the same
  // address.
  sim_llad_remove(kDemod);
  ASSERT_EQ(sim_llad_add_fm2050(kDemod), 0);
  ASSERT_EQ(sim_llad_add_pll_fm(0xc2, 36000000), 0);
  // From here the PLL answers only through the demodulator.
  sim_llad_behind(0xc2, kDemod);
  FmDemodInstance* kit = nullptr;
  const RMuint32 config[FM2050_CONFIG_WORDS] = {16, 1, 0, 0, 2, 3, 12, 5, 1, 1, 0, 1};
  ASSERT_EQ(Fm_Demod_Open(FM2050_CHIP_ID_FIRST, config, FM2050_CONFIG_BYTES, &kit), 0u);
  // The divider 0x1fe0 is 8160; 8160 x 62500 Hz is 510 MHz, and less the 36 MHz intermediate
  // frequency that is 474 MHz.
  const RMuint8 word[4] = {0x1f, 0xe0, 0xe3, 0x5c};
  EXPECT_EQ(Fm_HostI2C_Write(kit, 0xc2, 0, word, 4), 0u);
  EXPECT_EQ(tunertest::PllLast(0xc2), (Bytes{0x1f, 0xe0, 0xe3, 0x5c}));
  EXPECT_EQ(sim_rf_tuned_hz(), 474000000u);
  RMuint8 status = 0;
  EXPECT_EQ(Fm_HostI2C_Read(kit, 0xc2, 0, &status, 1), 0u);
  EXPECT_EQ(status & 0x40, 0x40) << "phase lock";
  EXPECT_NE(Fm_HostI2C_Write(kit, 0xc4, 0, word, 4), 0u) << "nothing behind at 0xc4";
  EXPECT_NE(Fm_HostI2C_Read(kit, 0xc4, 0, &status, 1), 0u);
  EXPECT_NE(Fm_HostI2C_Write(kit, 0xc2, 0, word, 9), 0u) << "too long for the window";
  RMuint8 b = 0;
  RMuint32 n = 1;
  EXPECT_EQ(I2Cal_Read(&bus_, 0xc2, &b, &n), RM_ERROR) << "the PLL is not on the open bus";
  EXPECT_EQ(Fm_Demod_Close(kit), 0u);
}

// The FM2050 runs its micro only after the whole placeholder image.
TEST_F(TunerKitPorts, FirmwarePlaceholderChecked) {
  sim_llad_remove(kDemod);
  ASSERT_EQ(sim_llad_add_fm2050(kDemod), 0);
  ASSERT_EQ(sim_llad_add_pll_fm(0xc2, 36000000), 0);
  sim_llad_behind(0xc2, kDemod);
  ASSERT_EQ(sizeof fm2050::FM2050_Firmware.bytes, 8044u);
  std::vector<RMuint8> altered(fm2050::FM2050_Firmware.bytes, fm2050::FM2050_Firmware.bytes + 8044);
  // One flipped bit keeps the length right, so this case tests the content check, while the
  // 8043-byte case tests the length.
  altered[100] ^= 1;
  struct Case {
    const RMuint8* image;
    RMuint32 size;
    bool runs;
  };
  // A null image with size 0 selects the built-in one, so the first case is expected to run.
  const Case cases[] = {{nullptr, 0, true}, {fm2050::FM2050_Firmware.bytes, 8043, false}, {altered.data(), 8044, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    fm2050::SetFirmware(c.image, c.size);
    STunerInstance inst{};
    inst.bus = &bus_;
    inst.demodAddress = kDemod;
    inst.tunerAddress2 = 0xc2;
    // Init returns RM_OK even when the micro does not start. Only register 0x1003 and the printed
    // text tell the cases apart.
    std::string out = Stdout([&] { EXPECT_EQ(dtt71300_Init(&inst, 0), RM_OK); });
    EXPECT_EQ(sim_llad_reg_get(kDemod, 0x1003), c.runs ? 1 : 0);
    EXPECT_EQ(out.find("WARNING: Fresco firmware might not be loaded properly!\n\r") != std::string::npos, !c.runs)
        << out;
    EXPECT_EQ(out.find("Micro is running!!!\n\r") != std::string::npos, c.runs);
    EXPECT_EQ(dtt71300_Close(&inst), RM_OK);
  }
  // The chosen image is not tied to an instance, so it would carry over into later tests if it
  // were not put back.
  fm2050::SetFirmware(nullptr, 0);
}

}  // namespace
