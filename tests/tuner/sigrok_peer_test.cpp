// An independent decoder reads the bus: sigrok's I2C decoder on the VCD of
// a mixed run must see exactly the transfers the slave logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../common/test_support.h"
#include "bus_fixture.h"
#include "common/process_runner.h"
#include "gpio_i2c.h"

namespace {

using tunertest::BusTest;
using tunertest::Lines;
using tunertest::SlaveLog;

constexpr RMuint8 kDev = 0xa0;

// sigrok's annotations without the channel prefix, bits and direction rows.
std::vector<std::string> Decode(const std::string& vcd, const std::string& outPath) {
  kv::RunOptions opts;
  // The decoder's output goes to a file, which is then parsed line by line below.
  opts.stdoutPath = outPath;
  opts.timeoutMs = 60000;
  // The -P option ties the decoder's scl and sda inputs to the VCD signals of the same names, and
  // -A limits the output to the event kinds that the slave log also has.
  kv::RunResult r = kv::Run({"sigrok-cli", "-i", vcd, "-I", "vcd", "-P", "i2c:scl=scl:sda=sda", "-A",
                             "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write"},
                            opts);
  // An ASSERT cannot be used in a function that returns a value. After a failed run the function
  // goes on and returns whatever events the file yields.
  EXPECT_TRUE(r.status.Ok()) << r.status.Describe();
  std::ifstream in(outPath);
  std::vector<std::string> events;
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "i2c-1: ";
    // Lines that do not carry the decoder's prefix are not events.
    if (line.rfind(prefix, 0) != 0) continue;
    std::string e = line.substr(prefix.size());
    // sigrok prints the direction as a separate "Write" or "Read" row besides the address row. The
    // slave log has no such entry, so keeping it would break the comparison.
    if (e != "Write" && e != "Read") events.push_back(e);  // the direction bit's own row
  }
  return events;
}

class TunerSigrokPeer : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    ASSERT_EQ(sim_llad_add_regfile(kDev, 8, 1), 0);
  }
};

TEST_F(TunerSigrokPeer, DecodesTheSameTransfersTheSlaveLogged) {
  // The cast keeps the low byte: register 7 gets 0x31 * 7 = 0x157, stored as 0x57. Registers 2 to
  // 5, read back below, hold 62, 93, C4 and F5.
  for (int i = 0; i < 8; ++i) sim_llad_reg_set(kDev, static_cast<RMuint16>(i), static_cast<RMuint8>(0x31 * i));
  const RMuint8 data[3] = {0xde, 0xad, 0x5a};
  RMuint32 n = 3;
  ASSERT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x10, data, &n), RM_OK);
  RMuint8 back[4] = {};
  n = 4;
  ASSERT_EQ(I2Cal_Read_Subaddress(&bus_, kDev, 0x02, back, &n), RM_OK);  // repeated START
  sim_llad_fault_nack(kDev, 3);
  n = 3;
  EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x20, data, &n), RM_ERROR);  // NACK on the second data byte
  // Faults stay in force until removed, so each is taken off before the next transfer.
  sim_llad_fault_nack(kDev, -1);
  // A stretch of 40 is more than the 25 allowed by a zero timing, so this write passes only
  // because the fixture's bus has a higher limit.
  sim_llad_fault_stretch(kDev, 1, 40);
  n = 2;
  EXPECT_EQ(I2Cal_Write_Subaddress(&bus_, kDev, 0x30, data, &n), RM_OK);  // stretched sub-address
  sim_llad_fault_stretch(kDev, -1, 0);
  n = 2;
  ASSERT_EQ(I2Cal_Read(&bus_, kDev, back, &n), RM_OK);

  // A folder of the run's own: the same test in another run on the
  // machine writes files of the same names.
  const kvtest::TempDir dir("tuner-sigrok");
  // Without a folder the test stops here, before any file is written.
  ASSERT_FALSE(dir.path().empty());
  const std::string vcd = dir / "mixed.vcd";
  // The VCD is written after the last transfer and the log is not cleared in between, so both
  // cover the same five transfers.
  ASSERT_EQ(sim_llad_write_vcd(vcd.c_str()), 0);
  std::vector<std::string> decoded = Decode(vcd, dir / "mixed.txt");
  std::vector<std::string> logged = SlaveLog(kDev);
  // Two empty lists would compare equal, so a minimum length is required. The five transfers give
  // 12 + 17 + 10 + 10 + 8 = 57 entries.
  EXPECT_GT(logged.size(), 40u);
  EXPECT_EQ(decoded, logged);
}

#ifdef TUNER_TOOL
// The tool's own VCD: the FQ1216ME's PLL bytes for BG 471.25 MHz as sigrok
// reads them.
TEST(TunerSigrokTool, DecodesThePllBytesOfATune) {
  const kvtest::TempDir dir("tuner-sigrok");
  ASSERT_FALSE(dir.path().empty());
  const std::string vcd = dir / "tool.vcd";
  kv::RunOptions opts;
  opts.stdoutPath = dir / "tool.out";
  opts.timeoutMs = 60000;
  kv::RunResult r = kv::Run({TUNER_TOOL, "--model", "0x10203", "--standard", "0x10101", "--tune", "471250000",
                             "--vcd", vcd},
                            opts);
  ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
  std::ifstream out(opts.stdoutPath);
  std::string printed;
  for (std::string line; std::getline(out, line);) printed += line + "\n";
  // The two lines must follow each other directly in the tool's output.
  EXPECT_NE(printed.find("lock: 1\nAFC: 0"), std::string::npos) << printed;
  EXPECT_NE(printed.find("bus check: 0 violation(s)"), std::string::npos) << printed;

  std::vector<std::string> events = Decode(vcd, dir / "tool.txt");
  // The first two data bytes are the divider: 0x1fe2 = 8162 steps of 62.5 kHz are 510.125 MHz, and
  // less the 38.9 MHz intermediate frequency that is 471.225 MHz, 25 kHz below the channel.
  const std::vector<std::string> pll = {"Address write: 61", "ACK", "Data write: 1F", "ACK", "Data write: E2",
                                        "ACK", "Data write: CE", "ACK", "Data write: 04", "ACK", "Stop"};
  // The tool may put other traffic on the bus as well, so the write is looked for anywhere in the
  // event list.
  EXPECT_NE(std::search(events.begin(), events.end(), pll.begin(), pll.end()), events.end());
}

// The kit models through the tool: lock, quality and strength printed, the
// PLL bytes in the VCD (for the FM2050 modules inside the host I2C window
// writes on the demodulator's address).
struct KitToolCase {
  const char* model;
  const char* standard;
  const char* tune;
  // Only the first entry is used: the 7-bit address, as two upper-case hex digits, to which all
  // writes of the case go.
  std::vector<std::string> address;
  // The writes must show up on the bus in this order; other events may lie between them.
  std::vector<std::vector<RMuint8>> writes;
};

std::vector<std::string> WriteEvents(const std::string& address, const std::vector<RMuint8>& bytes) {
  std::vector<std::string> e = {"Address write: " + address, "ACK"};
  for (RMuint8 b : bytes) {
    char text[20];
    // Upper-case hex with two digits matches sigrok's text, as the events are compared as whole
    // strings: 0x09 becomes "Data write: 09".
    std::snprintf(text, sizeof text, "Data write: %02X", b);
    e.push_back(text);
    e.push_back("ACK");
  }
  e.push_back("Stop");
  return e;
}

TEST(TunerSigrokTool, KitModelsTuneAndShowTheirPllBytes) {
  const KitToolCase cases[] = {
      {"0x10202", "0x1010c", "473000000", {"61"}, {{0x20, 0x50, 0xde, 0xa0}, {0x20, 0x50, 0xce, 0x04}}},
      {"0x1020b", "0x1010e", "474000000", {"08"},
       {{0x09, 0x00, 0xc2, 0x1f, 0xe0, 0xbb, 0x5c}, {0x09, 0x00, 0xc2, 0x1f, 0xe0, 0xe3, 0x5c}}},
      {"0x1020c", "0x1010e", "474000000", {"0B"},
       {{0x09, 0x00, 0xc2, 0x1f, 0xe0, 0xbb, 0x5c}, {0x09, 0x00, 0xc2, 0x1f, 0xe0, 0xe3, 0x5c}}},
      {"0x1020d", "0x1010c", "473000000", {"63"}, {{0x20, 0x50, 0xce, 0x04}}},
  };
  const kvtest::TempDir dir("tuner-sigrok");
  ASSERT_FALSE(dir.path().empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // The folder is shared by all cases, so the model number keeps their files apart.
    const std::string vcd = dir / (std::string("kit_") + c.model + ".vcd");
    kv::RunOptions opts;
    opts.stdoutPath = dir / (std::string("kit_") + c.model + ".out");
    opts.timeoutMs = 120000;
    kv::RunResult r = kv::Run(
        {TUNER_TOOL, "--model", c.model, "--standard", c.standard, "--tune", c.tune, "--vcd", vcd}, opts);
    ASSERT_TRUE(r.status.Ok()) << r.status.Describe();
    std::ifstream out(opts.stdoutPath);
    std::string printed;
    for (std::string line; std::getline(out, line);) printed += line + "\n";
    EXPECT_NE(printed.find("lock: 1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("strength: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("bus check: 0 violation(s)"), std::string::npos) << printed;
    std::vector<std::string> events = Decode(vcd, dir / (std::string("kit_") + c.model + ".txt"));
    auto at = events.begin();
    for (const auto& w : c.writes) {
      std::vector<std::string> want = WriteEvents(c.address[0], w);
      // Each search resumes at the start of the previous match, which enforces the order. Two
      // equal writes in one case would both match the same place, so the listed writes have to
      // differ.
      at = std::search(at, events.end(), want.begin(), want.end());
      // Entry 2 follows the address and its ACK, so the message names the first data byte of the
      // write not found.
      ASSERT_NE(at, events.end()) << want[2];
    }
  }
}
#endif

}  // namespace
