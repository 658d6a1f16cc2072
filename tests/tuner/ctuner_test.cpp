// The tuner class (open, tune with lock polling, readings), the logger's
// gating and prefixes, and the exported channel tables.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "CTuner.h"
#include "bus_fixture.h"
#include "model_table.h"
#include "sim/sim_core.h"
#include "sim/sim_llad.h"
#include "tunerdrv.h"

namespace {

using REDEV_TUNER::CTuner;

// Tests the CTuner class on a simulated FQ1216ME module, the redev_log function, and the exported
// channel tables. Much of the class's behaviour shows only in what it prints, so Capture runs an
// action and returns its stdout and stderr for exact comparison. The TunerClass fixture starts
// with logging off and a fresh bus, and afterwards requires a clean wire log and no open register
// access, so a test has to close its tuner. The logger and table tests use no fixture, and the
// logger tests work directly on global masks that they must put back.
struct Captured {
  std::string out;
  std::string err;
};

// Both streams are redirected for the length of f and restored on return. Calls must not be
// nested, since gtest allows one capture per stream at a time.
template <typename F>
Captured Capture(F f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  Captured c;
  c.out = testing::internal::GetCapturedStdout();
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

// Sets the global switch and both masks together. They outlive a test, which is why the fixture
// clears them before and after.
void Logging(RMuint32 on, RMuint32 modules, RMuint32 types) {
  g_enable_redev_logging = on;
  REDEV_DBG_ACTIVE_MODULES = modules;
  REDEV_DBG_ACTIVE_LOG_TYPES = types;
}

// The FQ1216ME module on the simulated bus.
void Fq1216meOnBus() {
  // The reset has to precede the two chips. A failed ASSERT returns only from this helper, but
  // gtest still skips the test body because SetUp recorded a fatal failure.
  sim_llad_reset();
  ASSERT_EQ(sim_llad_add_tda9885(0x86), 0);
  ASSERT_EQ(sim_llad_add_pll(0xc2, 38900000), 0);
}

STunerOpenConfig Config(RMuint32 model, RMuint32 standard = TunerMode_Analog_BG, RMuint32 code = 0) {
  // The third member carries code in its upper 16 bits: code 2 becomes 0x20000.
  return STunerOpenConfig{model, standard, code << 16};
}

class TunerClass : public ::testing::Test {
 protected:
  void SetUp() override {
    Logging(0, 0, 0);
    tunerapi::ClearTable();
    Fq1216meOnBus();
  }
  void TearDown() override {
    EXPECT_EQ(tunertest::Violations(), std::vector<std::string>{}) << "wire checker";
    EXPECT_EQ(sim_llad_open_count(), 0u) << "register access left open";
    tunerapi::ClearTable();
    // Cancels a failure armed by a test, so that the next test can open the bus again.
    sim_fail_set(nullptr);
    Logging(0, 0, 0);
  }
};

TEST_F(TunerClass, ConstructionDefaults) {
  CTuner t;
  EXPECT_EQ(t.GetBandwidth(), 6);
  EXPECT_EQ(t.GetCurrentFrequency(), 0u);
  EXPECT_EQ(t.Close(), 0) << "not open";
  // 0x80000 is the module bit the class logs under, and 0x21 lets its trace messages through in
  // full.
  Logging(1, 0x80000, 0x21);
  Captured c = Capture([] { CTuner a(0x12, 0x34); });
  EXPECT_NE(c.out.find("CTuner::CTuner()+\n"), std::string::npos);
  EXPECT_NE(c.out.find("CTuner::CTuner(0x12,0x34)\n"), std::string::npos);
  // The bracket before the source name closes the time stamp, so this shows that the trace line
  // carries one.
  EXPECT_NE(c.out.find("] [src/CTuner:"), std::string::npos);
}

struct OpenFailCase {
  RMuint32 model;
  const char* printed;
};

TEST_F(TunerClass, OpenFailuresLeaveNoRegisterAccess) {
  // The bus holds chips at 0x86 and 0xc2 only; the first addresses printed below, 0x10, 0x8e and
  // 0x16, have none behind them. Model 0x10209 is turned down before any address is printed.
  const OpenFailCase cases[] = {
      {0x10209, "Have not support this tuner yet!\n"},
      {0x10207, "default i2c addresses 0x10, 0xc2\n*LG TDA10046AHT Tuner selected\n"},
      // The kit drivers print their banners and findings before failing.
      {0x1020d,
       "default i2c addresses 0x8e, 0xc6\n*Auvitek DTT768XX Tuner selected\n"
       "****************************************************************\n"
       " AU8524 ATSC Demodulator Driver Kit, Version 0.01\n"
       " Copyright (c) Auvitek International Ltd. All rights reserved.\n"
       "****************************************************************\n"},
      {0x1020c,
       "default i2c addresses 0x16, 0xc2\n[Orvik] [fresco/common/fm_userdef 712] Fresco_I2CInit \n"
       "CRITICAL ERROR: Fresco device is not responding!!!\n\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.model);
    CTuner t;
    // stdout is compared whole, so an added or missing line of any driver fails the case.
    Captured out = Capture([&] { EXPECT_EQ(t.Open(Config(c.model)), RM_ERROR); });
    EXPECT_EQ(out.out, c.printed);
    EXPECT_EQ(out.err, "") << "logging is off";
    // t is still alive at this point, so the counts show that Open itself gave everything back and
    // did not leave it to the destructor.
    EXPECT_EQ(sim_llad_open_count(), 0u);
    EXPECT_EQ(sim_gbus_open_count(), 0u);
  }
  // Makes llad_open itself fail. Open then stops before it prints the default addresses, so just
  // one line is expected.
  sim_fail_set("llad_open");
  CTuner t;
  Captured out = Capture([&] { EXPECT_EQ(t.Open(Config(0x10203)), RM_ERROR); });
  EXPECT_EQ(out.out, "mum_init FAILED .check your 86xx driver\n");
}

TEST_F(TunerClass, OpenFailureIsLoggedWhenLoggingIsOn) {
  // Both masks are zero, and the failure must still reach stderr; it just has no time stamp.
  Logging(1, 0, 0);
  CTuner t;
  Captured out = Capture([&] { EXPECT_EQ(t.Open(Config(0x10203, TunerMode_Analog_NTSC)), RM_ERROR); });
  // Any line number is accepted, so edits to CTuner do not break the test.
  EXPECT_TRUE(std::regex_search(out.err, std::regex("^\\[src/CTuner:[0-9]+\\] tunerapiOpen\\(\\) failed\n$")))
      << out.err;
  EXPECT_EQ(sim_llad_open_count(), 0u);
}

TEST_F(TunerClass, OpenTuneAndReadFq1216me) {
  sim_rf_add_channel(471250000, SIM_RF_ANALOG, 60, 40);
  CTuner t;
  Captured out = Capture([&] { EXPECT_EQ(t.Open(Config(0x10203, TunerMode_Analog_BG, 2)), RM_OK); });
  EXPECT_EQ(out.out, "default i2c addresses 0x86, 0xc2\n");
  // Open replaces the 6 that a new object reports.
  EXPECT_EQ(t.GetBandwidth(), 0x80);
  out = Capture([&] { EXPECT_EQ(t.Tune(471250000), RM_OK); });
  // The lock status goes to stdout even with logging off.
  EXPECT_EQ(out.out, "\n SignalStatus = Locked \n\n");
  EXPECT_EQ(out.err, "");
  EXPECT_TRUE(t.IsLocked());
  // The analogue driver has no quality reading: the last value (the lock
  // status) stays, limited to 100.
  EXPECT_EQ(t.GetSignalQualityPercent(), 100);
  EXPECT_EQ(t.Close(), 0);
  EXPECT_EQ(sim_llad_open_count(), 0u);
}

TEST_F(TunerClass, TuneClampsButRemembersTheAskedFrequency) {
  CTuner t;
  Capture([&] { ASSERT_EQ(t.Open(Config(0x10203)), RM_OK); });
  Logging(1, 0x80000, 0x21);
  Captured out = Capture([&] { EXPECT_EQ(t.Tune(1000000), RM_OK); });
  // The getter returns the frequency that was asked for, although the hardware was set to the
  // clamped one.
  EXPECT_EQ(t.GetCurrentFrequency(), 1000000u);
  RMuint8 last[5] = {};
  ASSERT_EQ(sim_llad_pll_last(0xc2, last, 5), 4u);
  // The first two PLL bytes form the divider: (48250000 + 38900000) / 62500 is 1394.4, cut to
  // 1394, so the bytes are 0x05 and 0x72.
  EXPECT_EQ((last[0] << 8 | last[1]), (48250000 + 38900000) / 62500) << "tuned the lowest frequency";
  EXPECT_NE(out.out.find("start frequency too low for selected tuner, set to lowest frequency\n"), std::string::npos);
  EXPECT_NE(out.out.find("Tune to Frequency 48250000\n"), std::string::npos);
  EXPECT_NE(out.out.find("\n SignalStatus = no signal \n\n"), std::string::npos);
  // Logging goes off again so that the next capture holds just what the two-argument Tune prints
  // by itself.
  Logging(0, 0, 0);
  out = Capture([&] { EXPECT_EQ(t.Tune(900000000, 8000000), RM_OK); });
  EXPECT_EQ(out.out,
            "end frequency too high for selected tuner, set to highest frequency\n"
            "Tune to Frequency 863250000\n"
            "*tunerapiGetProperty(SignalStatus) = no signal\n"
            "Tune Frequency = 863250000, This is only the CENTER, may have offsets(Dvb-T)\n")
      << "the bandwidth form prints without the logger";
  t.Close();
}

TEST_F(TunerClass, DeadBusEndsThePollAndKeepsTheLastValue) {
  sim_rf_add_channel(471250000, SIM_RF_ANALOG, 60, 40);
  CTuner t;
  Capture([&] { ASSERT_EQ(t.Open(Config(0x10203)), RM_OK); });
  Capture([&] { ASSERT_EQ(t.Tune(471250000), RM_OK); });
  ASSERT_TRUE(t.IsLocked());
  // From here on the chip at 0x86 no longer answers, so status reads fail.
  sim_llad_fault_absent(0x86, 1);
  EXPECT_TRUE(t.IsLocked()) << "a failed read answers from the previous value";
  // Tune still returns RM_OK on the dead bus. The status line is printed only after a successful
  // read, hence the empty output.
  Captured out = Capture([&] { EXPECT_EQ(t.Tune(479250000), RM_OK); });
  EXPECT_EQ(out.out, "") << "no successful status read";
  t.Close();
}

// A driver that never stops searching, and one with out-of-range readings.
RMstatus Searching(STunerInstance*, RMuint32 property, RMuint32* value) {
  *value = property == SignalStatus ? TunerSignal_Searching : 500;
  // Success is reported with the value still searching, so a caller that polls until the state
  // changes must bring its own limit.
  return RM_OK;
}
// Global because the row's GetData is a plain function pointer and cannot carry a counter with it.
int g_polls = 0;
RMstatus CountingSearching(STunerInstance* inst, RMuint32 property, RMuint32* value) {
  // Counts status reads only, so readings of other properties do not disturb the total.
  if (property == SignalStatus) ++g_polls;
  return Searching(inst, property, value);
}

TEST_F(TunerClass, PollIsBoundedAndPercentIsLimited) {
  tunerapi::ModelRow* row = tunerapi::FindModelRow(0x10203);
  // The row is shared by later opens, so it is copied here and put back at the end.
  tunerapi::ModelRow saved = *row;
  // Replaced before Open, so the tuner opened below uses the counting function.
  row->GetData = CountingSearching;
  CTuner t;
  Capture([&] { ASSERT_EQ(t.Open(Config(0x10203)), RM_OK); });
  // Cleared after Open, so the total covers the polls of Tune alone.
  g_polls = 0;
  Capture([&] { EXPECT_EQ(t.Tune(471250000), RM_OK); });
  // The driver never leaves the searching state, so this is the exact limit of the poll loop;
  // without one Tune would not return.
  EXPECT_EQ(g_polls, 5000);
  // The value must be limited before it is narrowed to a byte: 500 modulo 256 is 244, which would
  // hide how far out of range it was.
  EXPECT_EQ(t.GetSignalQualityPercent(), 100) << "500 is not 244";
  EXPECT_EQ(t.GetSignalStrengthPercent(), 100);
  t.Close();
  *row = saved;
}

// ---- logger ----

struct LogCase {
  // module and type describe the message being logged; modules and types are the global masks it
  // is tested against.
  unsigned module;
  unsigned type;
  RMuint32 modules;
  RMuint32 types;
  int stream;  // 0 none, 1 stdout, 2 stderr
  // Whether the line starts with a time stamp; looked at only when stream is not 0.
  bool stamp;
};

long long NowMillisDocumented() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // The arithmetic wraps at 32 bits on purpose and the result is then read as signed. For
  // 1700000000 s the product wraps to 3487918080, which is returned as -807049216.
  std::uint32_t ms = static_cast<std::uint32_t>(tv.tv_sec) * 1000u + static_cast<std::uint32_t>(tv.tv_usec) / 1000u;
  return static_cast<std::int32_t>(ms);
}

TEST(TunerRedevLog, GatingStreamsAndPrefixes) {
  // A message goes out in full when its module is in the mask and type & types has a bit among the
  // low two and one above them. 33 is 0x21: with mask 0x21 both parts are there, with mask 0x20
  // the low bit is missing. A full message has a stamp when it carries 0x20, as 0x21 and 0x25 do,
  // and 9 and 0x11 do not.
  const LogCase cases[] = {
      {0x80000, 33, 0x80000, 0x21, 1, true},   // trace in full
      {0x80000, 33, 0x00001, 0x21, 0, false},  // module excluded
      {0x80000, 9, 0x00001, 0x21, 2, false},   // failures always reach stderr
      {0x80000, 9, 0x80000, 0x09, 2, false},   // in full without a stamp
      {0x80000, 33, 0x80000, 0x20, 0, false},  // no low type bit
      {0x80000, 3, 0x80000, 0x03, 0, false},   // no bit above the low two
      {0x80000, 0x11, 0x80000, 0x11, 1, false},
      {0x80000, 0x24, 0x80000, 0x24, 0, false},  // 0x4 is not a low bit: not in full, but 0x4
      {0x80000, 0x25, 0x80000, 0x25, 1, true},   // in full: the stamp wins over stderr
      {0x80000, 0x24, 0x00000, 0x00, 2, false},
  };
  // Fixed origin: 1 h 2 min 3 s ago (the documented 32-bit form).
  gStartTime = static_cast<RMuint64>(NowMillisDocumented() - 3723000);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " masks " << std::hex << c.modules << "/" << c.types);
    REDEV_DBG_ACTIVE_MODULES = c.modules;
    REDEV_DBG_ACTIVE_LOG_TYPES = c.types;
    // This row has its expectations written out here and does not use its stream column. The last
    // row has the same type but an empty module mask, so it takes the common path below.
    if (c.type == 0x24 && c.modules == 0x80000) {
      // 0x24 & 0x24 has no bit among 0-1: not in full; 0x4 sends it to stderr.
      Captured out = Capture([] { redev_log(0x80000, 0x24, "f/g", 7, "msg %d\n", 5); });
      EXPECT_EQ(out.out, "");
      EXPECT_EQ(out.err, "[f/g:7] msg 5\n");
      continue;
    }
    Captured out = Capture([&] { redev_log(c.module, c.type, "f/g", 7, "msg %d\n", 5); });
    // For stream 0 got is stderr and other is stdout, so the two checks that follow cover both
    // streams.
    const std::string& got = c.stream == 1 ? out.out : out.err;
    const std::string& other = c.stream == 1 ? out.err : out.out;
    EXPECT_EQ(other, "");
    if (c.stream == 0) {
      EXPECT_EQ(out.out + out.err, "");
    } else if (c.stamp) {
      // The origin lies 3723 s back, which is 1 h 2 min 3 s. The clock runs on through the loop,
      // so second 04 is accepted as well as 03.
      EXPECT_TRUE(std::regex_match(got, std::regex("\\[01:02:0[34]\\.[0-9]{3}\\] \\[f/g:7\\] msg 5\n"))) << got;
    } else {
      EXPECT_EQ(got, "[f/g:7] msg 5\n");
    }
  }
  // There is no fixture to restore these globals, so the test clears them itself.
  REDEV_DBG_ACTIVE_MODULES = 0;
  REDEV_DBG_ACTIVE_LOG_TYPES = 0;
  gStartTime = 0;
}

// The closing bar comes after the 5000 characters, so a message cut at a buffer's end would lose
// it and fail.
TEST(TunerRedevLog, LongMessagesArriveWhole) {
  std::string big(5000, 'x');
  Captured out = Capture([&] { redev_log(1, 9, "m", 1, "%s|\n", big.c_str()); });
  EXPECT_EQ(out.err, "[m:1] " + big + "|\n");
}

// ---- channel tables, against a written-out copy ----

struct Entry {
  const char* name;
  RMuint32 hz;
};
// Rows are compared by index, so order and repeats count. DIGITALCH53 stands here three times, and
// dropping one would shift the rows after it.
const Entry kChannels[141] = {
    {"LEGACYCH2", 55250000}, {"LEGACYCH3", 61250000}, {"LEGACYCH4", 67250000}, {"LEGACYCH5", 77250000},
    {"LEGACYCH6", 83250000}, {"LEGACYCH7", 559000000}, {"LEGACYCH8", 181250000}, {"LEGACYCH9", 187250000},
    {"LEGACYCH10", 193250000}, {"LEGACYCH11", 199250000}, {"LEGACYCH12", 205250000}, {"LEGACYCH13", 211250000},
    {"LEGACYCH14", 471250000}, {"LEGACYCH15", 477250000}, {"LEGACYCH16", 483250000}, {"LEGACYCH17", 489250000},
    {"LEGACYCH18", 495250000}, {"LEGACYCH19", 501250000}, {"LEGACYCH20", 507250000}, {"LEGACYCH21", 513250000},
    {"LEGACYCH22", 519250000}, {"LEGACYCH23", 525250000}, {"LEGACYCH24", 531250000}, {"LEGACYCH25", 537250000},
    {"LEGACYCH26", 543250000}, {"LEGACYCH27", 549250000}, {"LEGACYCH28", 555250000}, {"LEGACYCH29", 561250000},
    {"LEGACYCH30", 567250000}, {"LEGACYCH31", 573250000}, {"LEGACYCH32", 579250000}, {"LEGACYCH33", 585250000},
    {"LEGACYCH34", 591250000}, {"LEGACYCH35", 597250000}, {"LEGACYCH36", 603250000}, {"LEGACYCH37", 609250000},
    {"LEGACYCH38", 615250000}, {"LEGACYCH39", 621250000}, {"LEGACYCH40", 627250000}, {"LEGACYCH41", 633250000},
    {"LEGACYCH42", 639250000}, {"LEGACYCH43", 645250000}, {"LEGACYCH44", 651250000}, {"LEGACYCH45", 657250000},
    {"LEGACYCH46", 663250000}, {"LEGACYCH47", 669250000}, {"LEGACYCH48", 675250000}, {"LEGACYCH49", 681250000},
    {"LEGACYCH50", 687250000}, {"LEGACYCH51", 693250000}, {"LEGACYCH52", 699250000}, {"LEGACYCH53", 705250000},
    {"LEGACYCH54", 711250000}, {"LEGACYCH55", 717250000}, {"LEGACYCH56", 723250000}, {"LEGACYCH57", 729250000},
    {"LEGACYCH58", 735250000}, {"LEGACYCH59", 741250000}, {"LEGACYCH60", 747250000}, {"LEGACYCH61", 753250000},
    {"LEGACYCH62", 759250000}, {"LEGACYCH63", 765250000}, {"LEGACYCH64", 771250000}, {"LEGACYCH65", 777250000},
    {"LEGACYCH66", 783250000}, {"LEGACYCH67", 789250000}, {"LEGACYCH68", 795250000}, {"LEGACYCH69", 801250000},
    {"LEGACYCH70", 807250000}, {"LEGACYCH71", 813250000}, {"LEGACYCH72", 819250000}, {"LEGACYCH73", 825250000},
    {"LEGACYCH74", 831250000}, {"LEGACYCH75", 837250000}, {"LEGACYCH76", 843250000}, {"LEGACYCH77", 849250000},
    {"LEGACYCH78", 855250000}, {"LEGACYCH79", 861250000}, {"LEGACYCH80", 867250000}, {"LEGACYCH81", 873250000},
    {"LEGACYCH82", 879250000}, {"LEGACYCH83", 885250000}, {"DIGITALCH3", 562000000}, {"DIGITALCH5", 177500000},
    {"DIGITALCH6", 184500000}, {"DIGITALCH7", 191500000}, {"DIGITALCH8", 198500000}, {"DIGITALCH9", 205500000},
    {"DIGITALCH10", 212500000}, {"DIGITALCH12", 226500000}, {"DIGITALCH21", 474000000},
    {"DIGITALCH22", 482000000}, {"DIGITALCH23", 490000000}, {"DIGITALCH24", 498000000},
    {"DIGITALCH25", 506000000}, {"DIGITALCH26", 514000000}, {"DIGITALCH27", 522000000},
    {"DIGITALCH28", 530000000}, {"DIGITALCH29", 538000000}, {"DIGITALCH30", 546000000},
    {"DIGITALCH31", 554000000}, {"DIGITALCH32", 562000000}, {"DIGITALCH33", 570000000},
    {"DIGITALCH34", 578000000}, {"DIGITALCH35", 586000000}, {"DIGITALCH36", 594000000},
    {"DIGITALCH37", 602000000}, {"DIGITALCH38", 610000000}, {"DIGITALCH39", 618000000},
    {"DIGITALCH40", 626000000}, {"DIGITALCH41", 634000000}, {"DIGITALCH42", 642000000},
    {"DIGITALCH43", 650000000}, {"DIGITALCH44", 658000000}, {"DIGITALCH45", 666000000},
    {"DIGITALCH46", 674000000}, {"DIGITALCH47", 682000000}, {"DIGITALCH48", 690000000},
    {"DIGITALCH49", 698000000}, {"DIGITALCH50", 706000000}, {"DIGITALCH51", 714000000},
    {"DIGITALCH52", 722000000}, {"DIGITALCH53", 730000000}, {"DIGITALCH53", 730000000},
    {"DIGITALCH53", 730000000}, {"DIGITALCH54", 738000000}, {"DIGITALCH55", 746000000},
    {"DIGITALCH56", 754000000}, {"DIGITALCH57", 762000000}, {"DIGITALCH58", 770000000},
    {"DIGITALCH59", 778000000}, {"DIGITALCH60", 786000000}, {"DIGITALCH61", 794000000},
    {"DIGITALCH62", 802000000}, {"DIGITALCH63", 810000000}, {"DIGITALCH64", 818000000},
    {"DIGITALCH65", 826000000}, {"DIGITALCH66", 834000000}, {"DIGITALCH67", 842000000},
    {"DIGITALCH68", 850000000}, {"DIGITALCH69", 858000000},
};
// Whole MHz. The last entry, 781, follows 795 and belongs to no channel of the cable plan, which
// ends at index 123; it is checked by value in the test below.
const RMuint32 kQam[125] = {
    75, 57, 63, 69, 79, 85, 177, 183, 189, 195, 201, 207, 213, 123, 129, 135,
    141, 147, 153, 159, 165, 171, 219, 225, 231, 237, 243, 249, 255, 261, 267, 273,
    279, 285, 291, 297, 303, 309, 315, 321, 327, 333, 339, 345, 351, 357, 363, 369,
    375, 381, 387, 393, 399, 405, 411, 417, 423, 429, 435, 441, 447, 453, 459, 465,
    471, 477, 483, 489, 495, 501, 507, 513, 519, 525, 531, 537, 543, 549, 555, 561,
    567, 573, 579, 585, 591, 597, 603, 609, 615, 621, 627, 633, 639, 645, 93, 99,
    105, 111, 117, 651, 657, 663, 669, 675, 681, 687, 693, 699, 705, 711, 717, 723,
    729, 735, 741, 747, 753, 759, 765, 771, 777, 783, 789, 795, 781,
};
// 68 entries, for channels 2 to 69. The broadcast plan further down runs on to 83 because the
// LEGACYCH names do.
const RMuint32 kVsb[68] = {
    57, 63, 69, 79, 85, 177, 183, 189, 195, 201, 207, 213, 473, 479, 485, 491,
    497, 503, 509, 515, 521, 527, 533, 539, 545, 551, 557, 563, 569, 575, 581, 587,
    593, 599, 605, 611, 617, 623, 629, 635, 641, 647, 653, 659, 665, 671, 677, 683,
    689, 695, 701, 707, 713, 719, 725, 731, 737, 743, 749, 755, 761, 767, 773, 779,
    785, 791, 797, 803,
};

TEST(TunerChannelTables, MatchTheWrittenOutCopies) {
  for (int i = 0; i < 141; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(ChannelTable[i].name, kChannels[i].name);
    EXPECT_EQ(ChannelTable[i].frequency, kChannels[i].hz);
  }
  // The nine rows after the last channel must be blank, with an empty name rather than a null one,
  // so a reader can detect the end.
  for (int i = 141; i < 150; ++i) {
    EXPECT_STREQ(ChannelTable[i].name, "");
    EXPECT_EQ(ChannelTable[i].frequency, 0u);
  }
  // Compares 125 words of 4 bytes at once. A mismatch gives no index here; the plan test below
  // names the channel.
  EXPECT_EQ(std::memcmp(channelFreqQAM, kQam, sizeof kQam), 0);
  EXPECT_EQ(std::memcmp(channelFreqVSB, kVsb, sizeof kVsb), 0);
  EXPECT_EQ(channelFreqQAM[124], 781u);
  EXPECT_EQ(ChannelTable[5].frequency, 559000000u);
}

// The North American 6-MHz plans, from each band's lower channel edge:
// broadcast (70-83 being the former UHF channels) and standard cable
// (EIA-542) channels.
struct Band {
  // Both ends are part of the band.
  int first, last;
  RMuint32 edgeMHz;  // lower edge of `first`
};
constexpr Band kBroadcast[] = {{2, 4, 54}, {5, 6, 76}, {7, 13, 174}, {14, 83, 470}};
// Listed by channel number and not by frequency: channels 95 to 99 lie at 90 MHz and up, below
// channel 14 at 120.
constexpr Band kCable[] = {{1, 1, 72},     {2, 4, 54},      {5, 6, 76},    {7, 13, 174},
                           {14, 22, 120}, {23, 94, 216}, {95, 99, 90}, {100, 124, 648}};

// Channels are 6 MHz wide, so the edge grows by 6 for each channel past first. Broadcast channel
// 16 is in the band that starts at 14 and 470 MHz: 470 + 6 * 2 = 482.
RMuint32 LowerEdge(const Band* bands, size_t n, int channel) {
  for (size_t i = 0; i < n; ++i) {
    if (channel >= bands[i].first && channel <= bands[i].last) {
      return bands[i].edgeMHz + 6u * static_cast<RMuint32>(channel - bands[i].first);
    }
  }
  // A channel outside the bands yields 0, which the tests turn into a centre of 3 MHz; no table
  // entry has that value, so a gap in the bands fails the comparison.
  return 0;
}

TEST(TunerChannelTables, FollowTheNorthAmericanPlans) {
  // Centre frequencies (MHz): broadcast by channel - 2, cable by channel - 1.
  for (int ch = 2; ch <= 69; ++ch) {
    // Adding 3 moves from the lower edge to the middle of the 6 MHz channel.
    EXPECT_EQ(channelFreqVSB[ch - 2], LowerEdge(kBroadcast, 4, ch) + 3) << ch;
  }
  for (int ch = 1; ch <= 124; ++ch) {
    EXPECT_EQ(channelFreqQAM[ch - 1], LowerEdge(kCable, 8, ch) + 3) << ch;
  }
  EXPECT_EQ(channelFreqVSB[14 - 2], 473u);
  EXPECT_EQ(channelFreqQAM[95 - 1], 93u);
  EXPECT_EQ(channelFreqQAM[99 - 1], 117u);
  // Analogue picture carriers (Hz): lower edge + 1.25 MHz; channel 7's
  // entry is the table's own.
  for (int i = 0; std::strncmp(ChannelTable[i].name, "LEGACYCH", 8) == 0; ++i) {
    // The number is read from the name and not derived from i. The loop ends at the first name
    // without this prefix, which is DIGITALCH3 at index 82.
    const int ch = std::atoi(ChannelTable[i].name + std::strlen("LEGACYCH"));
    if (ch == 7) continue;
    // Channel 14 gives 470000000 + 1250000 = 471250000. The largest, channel 83 at 885250000,
    // still fits 32 bits.
    EXPECT_EQ(ChannelTable[i].frequency, LowerEdge(kBroadcast, 4, ch) * 1000000u + 1250000u) << ch;
  }
}

}  // namespace
