// DVB scan and watch on the simulated tuners: scans write the table only
// when they find a channel, watching forwards each key as one byte on a
// fresh connection to the player's socket (a real socat listener, or the
// player stand-in that tunes), the channel steps wrap, and a missing or
// hostile peer leaves kelvaro running.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "controller/dvb.h"
#include "controller_fixture.h"
#include "sim/sim_core.h"
#include "../support/tree_program.h"
#include "sim/sim_gfx.h"

#ifndef KV_DVB_SCAN_BIN
#error "KV_DVB_SCAN_BIN must name the built kv-dvb-scan"
#endif

namespace {

using controllertest::FirmwareControllerTest;
using namespace std::chrono_literals;

// Puts the controller in a device tree and checks a scan or a watch by the traces it leaves there.
// The fixture plants a tuner node, a carrier list and the scanner program; Run() performs one
// action and hands back its trace, with the printed text in out_, and the tests then read the
// channel tables and the log of called programs. Watching() enters watch mode on a table of three
// channels, and tests that count bytes call Listen() before it so the socket is there for the
// first key. The selected channel and the watch flags are globals that outlive a test, so SetUp
// resets them.
constexpr const char* kDvbt = "/etc/channels.conf.dvbt";
constexpr const char* kAtsc = "/etc/channels.conf.atsc";
constexpr const char* kSocket = "/tmp/psf_server_socket";
// One simulated carrier a line: the frequency in hertz, the service name and three numbers that a
// scan copies into the table. All three frequencies lie whole steps of 8 MHz apart, 498 to 522
// being three steps and 522 to 746 twenty-eight, so one 8 MHz scan meets them all.
constexpr const char* kThreeCarriers = "498000000 Alpha 101 102 1\n522000000 Beta 201 202 2\n746000000 Gamma 301 302 3\n";

// Polls every 10 ms on the calling thread until `done` holds or the limit has passed. The
// condition is tested before the clock, so it runs at least once even with a limit of zero, and
// the steady clock keeps a change of system time from stretching or cutting the wait.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1. A table
// whose final row lost its line end therefore fails the count.
int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class Dvb : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    // A fatal failure here ends SetUp and googletest skips the test body, so no test runs without
    // its scanner program.
    ASSERT_TRUE(kv_test::InstallTreeProgram(KV_DVB_SCAN_BIN, tree_.Host("/usr/bin/kv-dvb-scan"), KV_TEST_EMULATOR));
    // The presence of this node is what makes a tuner: the test that removes it sees scanning and
    // watching refused.
    tree_.Write("/dev/dvb/adapter0/dvr0", "");
    tree_.Write("/tmp/firmware-answer/rf_channels", kThreeCarriers);
    const char* path = std::getenv("PATH");
    // The value is copied before PATH is changed, because setenv may invalidate the pointer getenv
    // gave. An unset PATH becomes an empty string.
    oldPath_ = path ? path : "";
    ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + oldPath_).c_str(), 1);
    // sizeof gives the room in sel_ch because it is an array, not a pointer. Without this reset a
    // test that stopped on CH3 would make the next one start there.
    std::snprintf(sel_ch, sizeof sel_ch, "CH1");
    ifwatchdvb_mode = 0;
    ifShowDVBInfo = 0;
    dvb_play_table = 0;
  }
  void TearDown() override {
    // The initial -1 and a failed start both fall outside this test, so a process is stopped just
    // when one was started. That happens before the base class tears down, since the listener's
    // socket and log lie in the tree.
    if (listener_ > 0) kv::Stop(listener_, 2000);
    ifwatchdvb_mode = 0;
    ::setenv("PATH", oldPath_.c_str(), 1);
    FirmwareControllerTest::TearDown();
  }
  // Runs `f` with the SDK's trace and standard output captured.
  std::string Run(const std::function<void()>& f) {
    const std::string trace = tree_.Host("/tmp/trace.json");
    // Removing the old trace keeps the text of an earlier action from satisfying a search meant
    // for this one.
    std::filesystem::remove(trace);
    sim_trace_open(trace.c_str());
    // googletest allows one capture of standard output at a time, so `f` must not call Run() or
    // start a capture itself. out_ is replaced by each Run(), so a test has to look at it before
    // the next action.
    testing::internal::CaptureStdout();
    f();
    out_ = testing::internal::GetCapturedStdout();
    sim_trace_open(nullptr);
    return guitest::ReadFile(trace);
  }
  std::string File(const std::string& device) { return guitest::ReadFile(tree_.Host(device)); }
  bool Exists(const std::string& device) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present, and a socket is found
    // without being opened.
    return ::lstat(tree_.Host(device).c_str(), &st) == 0;
  }
  // Returns the logged command lines that begin with `program`, in log order. The log is read
  // whole at each call and keeps earlier actions of the same test, which is why tests compare the
  // full vector for "once" and take back() for the latest call.
  std::vector<std::string> Calls(const std::string& program) {
    std::vector<std::string> out;
    std::string log = File("/tmp/firmware-calls.log");
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      // A last line without a newline ends at the end of the log; `at` then becomes size + 1 and
      // the loop stops.
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      if (line.rfind(program, 0) == 0) out.push_back(line);
      at = end + 1;
    }
    return out;
  }
  // socat writing every byte it is sent to a log, one child a connection.
  void Listen() {
    kv::RunOptions o;
    o.stderrPath = "/tmp/socat.err";
    // The doubled -d makes socat print the notices that Connections() counts. With -u data flows
    // from the socket to the log alone, fork gives each connection a child, and append keeps those
    // children from overwriting one another. The addresses are mapped by tree_.Host because socat
    // opens them itself.
    listener_ = kv::Start({"socat", "-d", "-d", "-u", "UNIX-LISTEN:" + tree_.Host(kSocket) + ",fork",
                           "OPEN:" + tree_.Host("/tmp/psf.log") + ",creat,append"},
                          o);
    ASSERT_GT(listener_, 0);
    // Starting the process does not mean that it has bound its socket yet, so the wait is for the
    // socket file; on a timeout socat's own messages are shown.
    ASSERT_TRUE(Eventually([&] { return Exists(kSocket); })) << File("/tmp/socat.err");
  }
  // A python listener on the socket: `body` follows its bind.
  void PythonListener(const std::string& body) {
    // With -c, sys.argv[0] is "-c" and the host path of the socket arrives as sys.argv[1]. `body`
    // has to call listen itself and must keep the process alive as long as the test needs the
    // peer.
    listener_ = kv::Start({"python3", "-c",
                           "import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\n" + body,
                           tree_.Host(kSocket)});
    ASSERT_GT(listener_, 0);
    ASSERT_TRUE(Eventually([&] { return Exists(kSocket); }));
  }
  size_t Connections() {
    const std::string err = File("/tmp/socat.err");
    size_t n = 0;
    for (size_t at = err.find("accepting connection"); at != std::string::npos; at = err.find("accepting connection", at + 1))
      ++n;
    return n;
  }
  // Watching with the listener above in place of the player.
  RMkelvaroGui& Watching() {
    RMkelvaroGui& gui = Started();
    tree_.Write(kDvbt, "Alpha:498000000:x\nBeta:522000000:x\nGamma:746000000:x\n");
    tree_.Write("/tmp/firmware-fail/dvb_start.sh", "0\n");
    Run([&] { EXPECT_EQ(gui.WatchDVB(800, nullptr), RM_OK); });
    EXPECT_EQ(ifwatchdvb_mode, 1);
    return gui;
  }
  std::string TableItem(RMkelvaroGui& gui, const char* table, RMuint16 item) {
    RMuint32 id = 0;
    guiTextTableType t{};
    // The checks run from left to right, so the item array is touched after the lookup has
    // succeeded and the index is known to be in range. Any miss gives "(none)", which a failed
    // comparison prints plainly.
    if (gui.Navigation()->GetObjectIdByName(table, &id) != RM_OK || gui.Navigation()->GetTextTable(id, &t) != RM_OK ||
        item >= t.nbItems || !t.items[item])
      return "(none)";
    return t.items[item]->row.text;
  }
  std::string oldPath_;
  std::string out_;
  pid_t listener_ = -1;
};

TEST_F(Dvb, EightMegahertzScanWritesTheTableAndCountsItsServices) {
  RMkelvaroGui& gui = Started();
  const std::string trace = Run([&] { EXPECT_EQ(gui.ScanDVB(8), RM_OK); });
  const std::string table = File(kDvbt);
  EXPECT_EQ(Lines(table), 3) << table << out_;
  // rfind with position 0 can match at the start alone, so a result of 0 means that the table
  // begins with this text.
  EXPECT_EQ(table.rfind("Alpha:498000000:INVERSION_AUTO:BANDWIDTH_8_MHZ:", 0), 0u) << table;
  EXPECT_NE(table.find("Gamma:746000000:"), std::string::npos);
  EXPECT_NE(trace.find("\"You get 3 services\""), std::string::npos);
  // Comparing the whole vector also proves that the scanner ran exactly once.
  EXPECT_EQ(Calls("w_scan"), (std::vector<std::string>{"w_scan '-X' '-R' '0'"}));
  EXPECT_EQ(Calls("/upgrade/dvb_play_table_save_dvbt.sh").size(), 1u);
  EXPECT_FALSE(Exists(std::string(kDvbt) + ".new"));
  EXPECT_EQ(dvb_play_table, 0);
  // 6 MHz asks the scanner so, which steps the 6 MHz raster: the 8 MHz
  // carriers are off it, the one at 491 MHz on it.
  tree_.Write("/tmp/firmware-answer/rf_channels", std::string(kThreeCarriers) + "491000000 Six 1 2 4\n");
  Run([&] { gui.ScanDVB(6); });
  EXPECT_EQ(Calls("w_scan").back(), "w_scan '-f' 'w' '-X' '-R' '0'");
  EXPECT_EQ(File(kDvbt).rfind("Six:491000000:INVERSION_AUTO:BANDWIDTH_6_MHZ:", 0), 0u) << File(kDvbt);
  // One row is left from the four carriers, so the second scan replaced the three rows of the
  // first and did not append to them.
  EXPECT_EQ(Lines(File(kDvbt)), 1);
}

// name:Hz:MHz of each channels.conf line, space-separated.
std::string Summary(const std::string& table) {
  std::string out;
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(at, end - at);
    // For "Alpha:498000000:INVERSION_AUTO:BANDWIDTH_8_MHZ:" the colons are found at 5 and 15.
    // substr(0, 15) gives "Alpha:498000000", and skipping the ten letters of "BANDWIDTH_" leaves
    // "8" before the next underscore, so the result is "Alpha:498000000:8". A line lacking one of
    // the three marks is left out.
    const size_t name = line.find(':'), hz = line.find(':', name + 1), bw = line.find("BANDWIDTH_");
    if (name != std::string::npos && hz != std::string::npos && bw != std::string::npos) {
      out += (out.empty() ? "" : " ") + line.substr(0, hz) + ":" + line.substr(bw + 10, line.find('_', bw + 10) - bw - 10);
    }
    at = end + 1;
  }
  return out;
}

// Carriers on the 6, 7 and 8 MHz rasters, each also off its raster by a
// detectable offset (+500, +333.333 and -166.667 kHz).
constexpr const char* kPlanWorld =
    "491000000 Six 1 2 1\n509500000 SixOff 1 2 2\n184500000 Seven 1 2 3\n578833333 SevenOff 1 2 4\n"
    "498000000 Eight 1 2 5\n521833333 EightOff 1 2 6\n";

// The scanner steps the raster of its bandwidth at that channel spacing;
// without one, band III at 7 MHz and UHF at 8 MHz.
TEST_F(Dvb, ScannerStepsTheChannelPlanOfItsBandwidth) {
  tree_.Write("/tmp/firmware-answer/rf_channels", kPlanWorld);
  const struct {
    std::vector<std::string> args;
    const char* channels;
  } cases[] = {
      {{"--bandwidth", "6"}, "Six:491000000:6 SixOff:509500000:6"},
      {{"--bandwidth", "7"}, "Seven:184500000:7 SevenOff:578833333:7"},
      {{"--bandwidth", "8"}, "Eight:498000000:8 EightOff:521833333:8"},
      {{}, "Seven:184500000:7 Eight:498000000:8 EightOff:521833333:8"},
  };
  // The last case drops SevenOff: 578.833333 MHz lies in UHF, which the mixed plan steps at 8 MHz,
  // and the nearest centre there is 578 MHz, 833.333 kHz away. Seven stays because 184.5 MHz is in
  // band III, stepped at 7 MHz.
  for (const auto& c : cases) {
    std::vector<std::string> argv{"/usr/bin/kv-dvb-scan"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    kv::RunOptions o;
    o.stdoutPath = "/tmp/scan.out";
    o.stderrPath = "/dev/null";
    ASSERT_TRUE(kv::Run(argv, o).status.Ok()) << argv.size();
    // The bandwidth is the second argument, so the empty list has to be tested before args[1] is
    // read for the message.
    EXPECT_EQ(Summary(File("/tmp/scan.out")), c.channels) << (c.args.empty() ? "mixed plan" : c.args[1]);
  }
  // The 7 MHz scan of the page (w_scan without -f) finds band III.
  RMkelvaroGui& gui = Started();
  Run([&] { EXPECT_EQ(gui.ScanDVB(7), RM_OK); });
  EXPECT_EQ(Summary(File(kDvbt)), "Seven:184500000:7 Eight:498000000:8 EightOff:521833333:8");
}

TEST_F(Dvb, AtscScanFindsItsChannel) {
  tree_.Write("/tmp/firmware-answer/rf_channels", "509000000 KXYZ 49 52 3\n");
  RMkelvaroGui& gui = Started();
  const std::string trace = Run([&] { EXPECT_EQ(gui.ScanDVB(10), RM_OK); });
  // The table row keeps the last three numbers of the carrier line in their order, 49, 52 and 3,
  // behind the name, the frequency and the modulation.
  EXPECT_EQ(File(kAtsc), "KXYZ:509000000:8VSB:49:52:3\n") << out_;
  EXPECT_EQ(dvb_play_table, 1);
  EXPECT_NE(trace.find("\"You get 1 services\""), std::string::npos);
  EXPECT_EQ(Calls("w_scan").back(), "w_scan '-f' 'a' '-X' '-R' '0'");
  EXPECT_EQ(Calls("/upgrade/dvb_play_table_save_atsc.sh").size(), 1u);
  EXPECT_FALSE(Exists(kDvbt));
}

// A failing scanner, a scan that finds nothing: the old table stays byte
// for byte and no save runs.
TEST_F(Dvb, FailedOrEmptyScanKeepsTheTable) {
  const std::string old = "Old:474000000:INVERSION_AUTO:x:1:2:3\nOlder:482000000:x:4:5:6\n";
  tree_.Write(kDvbt, old);
  RMkelvaroGui& gui = Started();
  tree_.Write("/tmp/firmware-fail/w_scan", "1\n");
  std::string trace = Run([&] { EXPECT_EQ(gui.ScanDVB(8), RM_ERROR); });
  EXPECT_EQ(File(kDvbt), old);
  EXPECT_NE(trace.find("\"Cannot get any services!!\""), std::string::npos);
  // The failure file has to go first, otherwise the second scan would fail for the same reason as
  // the first and the empty carrier list would never be tried.
  std::filesystem::remove(tree_.Host("/tmp/firmware-fail/w_scan"));
  tree_.Write("/tmp/firmware-answer/rf_channels", "");
  trace = Run([&] { EXPECT_EQ(gui.ScanDVB(7), RM_ERROR); });
  EXPECT_EQ(File(kDvbt), old);
  EXPECT_NE(trace.find("\"Cannot get any services!!\""), std::string::npos);
  EXPECT_TRUE(Calls("/upgrade/dvb_play_table_save_dvbt.sh").empty());
  EXPECT_FALSE(Exists(std::string(kDvbt) + ".new"));
}

TEST_F(Dvb, UnknownBandwidthOrNoTunerRunsNoScanner) {
  RMkelvaroGui& gui = Started();
  // The tuner is still present here, so the refusal comes from the number 9 and not from missing
  // hardware.
  std::string trace = Run([&] { EXPECT_EQ(gui.ScanDVB(9), RM_ERROR); });
  EXPECT_NE(trace.find("\"Unknown digital TV!!\""), std::string::npos);
  std::filesystem::remove(tree_.Host("/dev/dvb/adapter0/dvr0"));
  Run([&] { EXPECT_EQ(gui.ScanDVB(8), RM_ERROR); });
  Run([&] { EXPECT_EQ(gui.ScanDVB("/USB/scan/de-Berlin"), RM_ERROR); });
  Run([&] { EXPECT_EQ(gui.WatchDVB(800, nullptr), RM_ERROR); });
  EXPECT_TRUE(Calls("w_scan").empty());
  EXPECT_TRUE(Calls("/usr/local/bin/DVBscan").empty());
  EXPECT_TRUE(Calls("/upgrade/dvb_start.sh").empty());
  EXPECT_EQ(ifwatchdvb_mode, 0);
  // A tuner but no channel table: nothing starts either.
  tree_.Write("/dev/dvb/adapter0/dvr0", "");
  Run([&] { EXPECT_EQ(gui.WatchDVB(808, nullptr), RM_ERROR); });
  EXPECT_TRUE(Calls("/upgrade/dvb_start.sh").empty());
}

TEST_F(Dvb, ScanTableFileKeepsTheChannelsItLists) {
  // The file lists 498 and 746 MHz but not 522 MHz, where Beta is on the air. Beta's absence from
  // the table shows that the scan followed the file and not the simulated carriers.
  tree_.Write("/USB/scan/de-Berlin", "# Berlin\nT 498000000 8MHz 2/3 NONE QAM16 8k 1/4 NONE\nT 746000000 8MHz 2/3 NONE QAM16 8k 1/4 NONE\n");
  RMkelvaroGui& gui = Started();
  const std::string trace = Run([&] { EXPECT_EQ(gui.ScanDVB("/USB/scan/de-Berlin"), RM_OK); });
  EXPECT_NE(out_.find("SCAN_DVB_COMMAND error number:0\n"), std::string::npos) << out_;
  const std::string table = File(kDvbt);
  EXPECT_EQ(Lines(table), 2) << table;
  EXPECT_EQ(table.find("Beta"), std::string::npos);
  EXPECT_NE(trace.find("\"You get 2 services\""), std::string::npos);
  EXPECT_EQ(Calls("/usr/local/bin/DVBscan"), (std::vector<std::string>{"/usr/local/bin/DVBscan '-t' '1' '/USB/scan/de-Berlin'"}));
  // A file that lists nothing found keeps the table.
  tree_.Write("/USB/scan/none", "T 858000000 8MHz\n");
  Run([&] { EXPECT_EQ(gui.ScanDVB("/USB/scan/none"), RM_ERROR); });
  EXPECT_EQ(File(kDvbt), table);
}

// The picker by keys: the television page's last row opens "/mnt/", a
// folder is entered, the go-up row leaves it, a file is scanned.
TEST_F(Dvb, ScanFilePickerEntersFoldersAndScansTheChosenFile) {
  tree_.Write("/mnt/scan/de-Berlin", "T 498000000 8MHz 2/3 NONE QAM16 8k 1/4 NONE\nT 746000000 8MHz 2/3 NONE QAM16 8k 1/4 NONE\n");
  tree_.Write("/mnt/clip.mp4", "x");
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  RMuint32 tv = 0, picker = 0;
  ASSERT_EQ(nav->GetObjectIdByName("Serv_TV_page", &tv), RM_OK);
  ASSERT_EQ(nav->GetObjectIdByName("Serv_DVB_scan_page", &picker), RM_OK);
  // The television page's last row.
  auto open = [&] {
    Run([&] { gui.ShowPage(tv); });
    // Six presses reach the last row for the page as it stands; a row added to or taken from that
    // page changes the number needed.
    for (int i = 0; i < 6; ++i) Run([&] { gui.SendKey(RM_HW_DOWN); });
    Run([&] { gui.SendKey(RM_HW_SELECT); });
  };
  // Presses DOWN until the picker's focused row reads `text`, then SELECT;
  // answers the trace of SELECT.
  auto choose = [&](const std::string& text) -> std::string {
    // The list is read anew on each pass because DOWN moves its focus. The bound of eight turns a
    // missing row into a failure instead of an endless loop.
    for (int i = 0; i < 8; ++i) {
      guiListType list;
      if (nav->GetList(picker, &list) != RM_OK) break;
      const guiListItemType* item = list.items[list.part.focusRow];
      if (item && text == item->row.text) return Run([&] { gui.SendKey(RM_HW_SELECT); });
      Run([&] { gui.SendKey(RM_HW_DOWN); });
    }
    ADD_FAILURE() << "no row " << text;
    return "";
  };
  open();
  ASSERT_EQ(Page(gui), "Serv_DVB_scan_page") << out_;
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  // The count covers directory entries, here the folder and the clip. The go-up row is not part of
  // it, as the folder with a single file gives 1 below.
  ASSERT_EQ(nav->m_isoData.numItems, 2u);
  choose("scan");
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/scan/");
  ASSERT_EQ(nav->m_isoData.numItems, 1u);
  EXPECT_TRUE(Calls("/usr/local/bin/DVBscan").empty());
  // The message may end in line breaks that the row text does not have, so they are stripped
  // before the two are compared.
  std::string up = nav->p_LocaleMessage(43);  // the go-up row
  while (!up.empty() && up.back() == '\n') up.pop_back();
  choose(up);
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  choose("scan");
  const std::string trace = choose("de-Berlin");
  EXPECT_EQ(Calls("/usr/local/bin/DVBscan"), (std::vector<std::string>{"/usr/local/bin/DVBscan '-t' '1' '/mnt/scan/de-Berlin'"}));
  EXPECT_EQ(Lines(File(kDvbt)), 2) << out_;
  EXPECT_NE(trace.find("\"You get 2 services\""), std::string::npos);
  // Coming back reads "/mnt/" afresh.
  open();
  EXPECT_STREQ(nav->m_isoData.directory, "/mnt/");
  EXPECT_EQ(nav->m_isoData.numItems, 2u);
}

TEST_F(Dvb, EachKeyIsOneByteOnItsOwnConnection) {
  Listen();
  RMkelvaroGui& gui = Watching();
  EXPECT_EQ(Calls("/upgrade/dvb_start.sh"),
            (std::vector<std::string>{"/upgrade/dvb_start.sh '/etc/channels.conf.dvbt' 'CH1' '1'"}));
  EXPECT_NE(out_.find("WATCH_DVB_COMMAND error number:0\n"), std::string::npos);
  EXPECT_EQ(gui.Settings().volume, 0x10000000u);
  // socat writes each connection's byte from a child of its own: one key
  // at a time keeps them in order.
  size_t sent = 0;
  for (RMremoteKey key : {RM_HW_PAGE_UP, RM_HW_PAGE_DOWN, RM_HW_VOL_PLUS, RM_HW_VOL_MINUS, RM_HW_MUTE}) {
    Run([&] { gui.SendKey(key); });
    ++sent;
    ASSERT_TRUE(Eventually([&] { return File("/tmp/psf.log").size() >= sent; })) << key << " " << File("/tmp/psf.log");
  }
  // The bytes follow the order of the keys: page up 1, page down 2, volume up 4, volume down 5 and
  // mute 6. The 3 added further down is STOP.
  EXPECT_EQ(File("/tmp/psf.log"), "12456");
  EXPECT_EQ(gui.muted, 1);
  // Muted, VOL+ sends nothing.
  Run([&] { gui.SendKey(RM_HW_VOL_PLUS); });
  Run([&] { gui.SendKey(RM_HW_STOP); });
  ASSERT_TRUE(Eventually([&] { return File("/tmp/psf.log").size() >= 6; }));
  // The wait above ends as soon as six bytes are there, so a late seventh, such as one from the
  // muted VOL+, would be missed without this pause.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(File("/tmp/psf.log"), "124563");
  EXPECT_EQ(Connections(), 6u) << File("/tmp/socat.err");
  EXPECT_EQ(ifwatchdvb_mode, 0) << "STOP ends watching";
}

TEST_F(Dvb, ChannelStepsWrapAndInfoShowsTheChannel) {
  Listen();
  RMkelvaroGui& gui = Watching();
  EXPECT_EQ(TableItem(gui, "WatchDVBTable", 0), "CH1");
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  EXPECT_STREQ(sel_ch, "CH2");
  EXPECT_EQ(TableItem(gui, "WatchDVBTable", 0), "CH2");
  Run([&] { gui.SendKey(RM_HW_INFO); });
  EXPECT_EQ(ifShowDVBInfo, 1);
  EXPECT_EQ(TableItem(gui, "DVBInfoTable", 0), "Total number of channels: 3 ");
  EXPECT_EQ(TableItem(gui, "DVBInfoTable", 1), "Current channel: CH2 ");
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  // Two presses go from CH2 to CH3 and then past the end of the three channels to CH1.
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  EXPECT_STREQ(sel_ch, "CH1") << "after the last channel the first";
  Run([&] { gui.SendKey(RM_HW_PAGE_DOWN); });
  EXPECT_STREQ(sel_ch, "CH3") << "before the first channel the last";
  // Timer 23 hides the channel again; watching again starts on CH3.
  Run([&] { gui.SendKey(RM_HW_STOP); });
  Run([&] { gui.WatchDVB(800, nullptr); });
  EXPECT_NE(Calls("/upgrade/dvb_start.sh").back().find("'CH3'"), std::string::npos);
  // Stepping tables.
  EXPECT_EQ(DvbStepChannel(3, 3, true), 1);
  // The arguments are the current channel, the number of channels and whether to step up. Channels
  // count from 1, so stepping down from 1 of 3 gives 3. A current channel beyond the table, 7 of
  // 3, also lands on 3, and an empty table answers 1.
  EXPECT_EQ(DvbStepChannel(1, 3, false), 3);
  EXPECT_EQ(DvbStepChannel(7, 3, false), 3);
  EXPECT_EQ(DvbStepChannel(1, 0, true), 1);
}

TEST_F(Dvb, PicturesOfTheTwoTables) {
  Listen();
  RMkelvaroGui& gui = Watching();
  const std::string dir = std::string(KV_DVB_PICTURES);
  std::filesystem::create_directories(dir);
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  ASSERT_EQ(sim_gfx_snapshot((dir + "/watch_dvb_table.png").c_str()), RM_OK);
  Run([&] { gui.SendKey(RM_HW_INFO); });
  ASSERT_EQ(sim_gfx_snapshot((dir + "/dvb_info_table.png").c_str()), RM_OK);
  const std::string watch = guitest::ReadFile(dir + "/watch_dvb_table.png");
  const std::string info = guitest::ReadFile(dir + "/dvb_info_table.png");
  EXPECT_FALSE(watch.empty());
  // The PNG files are compared byte for byte, so this shows that the picture changed, not what it
  // shows; the files stay in their directory for a look by eye.
  EXPECT_NE(watch, info) << "the information table was drawn";
  Run([&] { gui.SendKey(RM_HW_INFO); });
  EXPECT_EQ(ifShowDVBInfo, 0);
}

TEST_F(Dvb, NoListenerOrAClosingPeerLeavesWatchingOn) {
  RMkelvaroGui& gui = Watching();
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  EXPECT_NE(out_.find(">>>[KELVARO]connect error!!\n"), std::string::npos) << out_;
  EXPECT_EQ(ifwatchdvb_mode, 1);
  // The channel advances although the byte reached nobody: the step does not depend on delivery.
  EXPECT_STREQ(sel_ch, "CH2");
  // A peer that closes every connection at once: no SIGPIPE ends us.
  PythonListener("s.listen(64)\nwhile True:\n c,_=s.accept()\n c.close()\n");
  // Whether the peer closes before or after the byte is written varies from run to run, so the
  // keys are repeated. Down and up alternate, 25 of each, which brings the channel back to where
  // it began.
  for (int i = 0; i < 50; ++i) {
    Run([&] { gui.SendKey(i % 2 ? RM_HW_PAGE_UP : RM_HW_PAGE_DOWN); });
  }
  EXPECT_EQ(ifwatchdvb_mode, 1);
}

// A listener that never accepts: the connect gives up after its second.
TEST_F(Dvb, ConnectIsBoundedAndATooLongPathIsAnError) {
  PythonListener("s.listen(0)\nimport time\ntime.sleep(600)\n");
  testing::internal::CaptureStdout();
  bool failed = false;
  const auto t0 = std::chrono::steady_clock::now();
  // Connections that are never accepted pile up in the listener's queue. The first few may
  // succeed, so the loop goes on until one fails and gives up after eight.
  for (int i = 0; i < 8 && !failed; ++i) failed = !socket_client('1');
  const auto took = std::chrono::steady_clock::now() - t0;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(failed) << "the queue never filled";
  EXPECT_LT(took, 10s);
  EXPECT_NE(out.find(">>>[KELVARO]connect error!!"), std::string::npos);
  // A mapped path that does not fit a socket address is never cut.
  const std::string root = std::getenv("DEVICE_ROOT");
  // A Unix socket address holds 108 bytes on Linux, so 120 letters exceed it whatever the length
  // of the root. DEVICE_ROOT is put back right after the call, before the result is checked.
  const std::string deep = root + "/" + std::string(120, 'd');
  ::setenv("DEVICE_ROOT", deep.c_str(), 1);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(socket_client('1'));
  const std::string tooLong = testing::internal::GetCapturedStdout();
  ::setenv("DEVICE_ROOT", root.c_str(), 1);
  EXPECT_NE(tooLong.find("File name too long"), std::string::npos) << tooLong;
}

TEST_F(Dvb, PlayerStandInStepsTheFrequency) {
  RMkelvaroGui& gui = Started();
  tree_.Write(kDvbt, "");
  Run([&] { ASSERT_EQ(gui.ScanDVB(8), RM_OK); });
  Run([&] { ASSERT_EQ(gui.WatchDVB(800, nullptr), RM_OK); });
  // There is no wait here: the player's socket has to exist by the time WatchDVB returns, or the
  // first key would find no one.
  ASSERT_TRUE(Exists(kSocket)) << File("/tmp/play_psfdemux.log") << out_;
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  Run([&] { gui.SendKey(RM_HW_PAGE_UP); });
  Run([&] { gui.SendKey(RM_HW_STOP); });
  ASSERT_TRUE(Eventually([&] { return !Exists(kSocket); })) << "the player ends on '3'";
  // Each byte is logged with the channel on which it arrived, so "byte 1 CH1" comes before the
  // tuning to CH2. The frequencies are those the scan found, which ties the scan, the table and
  // the player together.
  EXPECT_EQ(File("/tmp/psf-commands.log"),
            "tune CH1 498000000 lock 1\nbyte 1 CH1\ntune CH2 522000000 lock 1\nbyte 1 CH2\n"
            "tune CH3 746000000 lock 1\nbyte 3 CH3\n")
      << File("/tmp/play_psfdemux.log");
}

}  // namespace
