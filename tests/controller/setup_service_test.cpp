// The hidden service popup's items.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "gfxlib.h"
#include "setup_fixture.h"
#include "sim/sim_core.h"
#include "upnp/rmupnp.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using setuptest::Has;
using setuptest::SetupTest;
namespace fs = std::filesystem;

// Opens the service popup with p_secret_popup(2), hands it the value as if typed, and returns what
// both calls printed. Several items are judged by that text, so the capture has to begin before
// the popup opens.
std::string Secret(SetupTest* t, RMkelvaroGui& g, const char* value) {
  (void)t;
  testing::internal::CaptureStdout();
  g.p_secret_popup(2);
  g.p_secret_function(value);
  return testing::internal::GetCapturedStdout();
}

// The value is matched whole: "11" is refused although "1" alone is an item. After a refusal the
// menu state is back at 0 and no outside program has been called.
TEST_F(SetupTest, ServiceItemsRefuseOtherValues) {
  for (const char* v : {"0", "9", "x", "11", ""}) {
    SCOPED_TRACE(v);
    Secret(this, G(), v);
    EXPECT_EQ(G().p_secret_menu, 0);
    EXPECT_TRUE(Calls().empty());
  }
}

// Item 4 prints a "get (" line when it goes on to play the address, so the absence of that text is
// the sign of a refusal in the cases below.
TEST_F(SetupTest, ServiceUrlFileMustBeTrusted) {
  // No file: nothing.
  std::string out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  // A link to another file, a world-writable file, an option: refused.
  tree_.Write("/tmp/target", "http://198.18.0.1/secret\n");
  // The target holds a well-formed address, so it is the link itself that gets refused and not the
  // content behind it.
  fs::create_symlink(tree_.Host("/tmp/target"), tree_.Host("/tmp/http"));
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  // The link is removed so that the next cases work on a plain file of that name.
  fs::remove(tree_.Host("/tmp/http"));
  tree_.Write("/tmp/http", "http://198.18.0.1/a.mp4\n");
  ::chmod(tree_.Host("/tmp/http").c_str(), 0666);
  // The same address is accepted further down with mode 0644, so the write permission for others
  // is what decides here.
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  ::chmod(tree_.Host("/tmp/http").c_str(), 0644);
  // The mode is back at 0644 before this case, which leaves the leading dash as the reason for the
  // refusal.
  tree_.Write("/tmp/http", "-x\n");
  out = Secret(this, G(), "4");
  EXPECT_EQ(out.find("get ("), std::string::npos);
  // A good file plays its first line.
  tree_.Write("/tmp/http", "http://198.18.0.1/a.mp4\nsecond\n");
  ::chmod(tree_.Host("/tmp/http").c_str(), 0644);
  out = Secret(this, G(), "4");
  // The closing bracket straight after ".mp4" proves that the second line of the file was not
  // taken along.
  EXPECT_NE(out.find("get (http://198.18.0.1/a.mp4) \n"), std::string::npos) << out;
  EXPECT_EQ(G().GetPlayerMode(), KELVARO_MODE_FILES);
}

// Item 5 is a switch: the same value opens the log and closes it again. The enable flag and the
// file pointer must change together, or a later log line would meet a flag that is on with no file
// behind it.
TEST_F(SetupTest, ServiceLogSwitchesOnAndOff) {
  fs::create_directories(tree_.Host("/USB/disk1"));
  Secret(this, G(), "5");
  EXPECT_EQ(kq_upnp_log_enable, 1);
  EXPECT_NE(kq_upnp_log_file, nullptr);
  // A line is written while the log is open, between the two switches.
  kq_upnp_log_printf("line\n");
  Secret(this, G(), "5");
  EXPECT_EQ(kq_upnp_log_enable, 0);
  EXPECT_EQ(kq_upnp_log_file, nullptr);
  // Log files are counted by the start of their name. One file after two uses of the item shows
  // that the second use closed the log and did not begin another.
  int files = 0;
  for (const auto& e : fs::directory_iterator(tree_.Host("/USB/disk1")))
    files += e.path().filename().string().rfind("VELD_UPNP_", 0) == 0;
  EXPECT_EQ(files, 1);
}

// Items 6 and 7 each run an outside program and report on its result. The test takes both through
// success first and then makes each of them fail.
TEST_F(SetupTest, ServiceLogPackageAndFlashTest) {
  std::string out = Secret(this, G(), "6");
  EXPECT_NE(out.find("Writing log package complete...\n"), std::string::npos);
  EXPECT_TRUE(Has(Calls(), "/upgrade/create_log_package.sh"));
  out = Secret(this, G(), "7");
  EXPECT_NE(out.find("Flash app successfully started\n"), std::string::npos);
  EXPECT_TRUE(Has(Calls(), "/usr/local/bin/flash_test '/opt/ch24/NetStream_101.swf'"));
  // The number in a file under firmware-fail, named after the program, comes back as that
  // program's result: 3 here is printed as "ret=3".
  tree_.Write("/tmp/firmware-fail/flash_test", "3\n");
  out = Secret(this, G(), "7");
  EXPECT_NE(out.find("Flash test app failed ret=3\n"), std::string::npos) << out;
  tree_.Write("/tmp/firmware-fail/create_log_package.sh", "1\n");
  out = Secret(this, G(), "6");
  // When the script fails, the line that announces a complete package must not appear.
  EXPECT_EQ(out.find("complete"), std::string::npos);
}

// SELECT while the third mode is on keeps 1080p100.
TEST_F(SetupTest, ServiceSweepStopsAtSelect) {
  // The output tool is found on PATH.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + path).c_str(), 1);
  // The UP key in the second entry does not end the sweep, while SELECT in the third does, so
  // 1080p60 must not show up among the calls.
  Script({{0, 0, nullptr}, {0, RM_HW_UP, nullptr}, {0, RM_HW_SELECT, nullptr}});
  Secret(this, G(), "1");
  const auto calls = Calls();
  EXPECT_TRUE(Has(calls, "set_outports '-digital' '-f' 'HDMI_1080p100' '-analog' '-audio_engine' '0'"));
  EXPECT_FALSE(Has(calls, "set_outports '-digital' '-f' 'HDMI_1080p60' '-analog' '-audio_engine' '0'"));
  // The asterisked modes set the component output too.
  Script({{0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, RM_HW_SELECT, nullptr}});
  // Four entries without a key let the sweep run on before SELECT ends it, far enough to reach
  // 1080p59, one of the modes that also set the component output.
  Secret(this, G(), "1");
  EXPECT_TRUE(Has(Calls(),
                  "set_outports '-digital' '-f' 'HDMI_1080p59' '-component' '-f' '1080p59' '-analog' '-audio_engine' '0'"));
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace

namespace {

using setuptest::SetupTest;

class Upgrade : public SetupTest {
 protected:
  void Answer(const std::string& answer) { tree_.Write("/tmp/firmware-answer/system_upgrade_new.sh", answer + "\n"); }
  // Gives one number per traced bar drawing, in the order drawn. A trace that does not exist yet
  // or has no drawing gives an empty list, which lets the tests call this repeatedly while they
  // wait for the first one.
  std::vector<int> DrawnPercentages(const std::string& trace) {
    std::vector<int> drawn;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"p_gfxDrawPercentage\"") == std::string::npos) continue;
      const std::size_t at = line.find("\"percent\":");
      // The offset 10 is the length of the key with its quotes and colon. atoi then stops at the
      // first character that is not a digit.
      if (at != std::string::npos) drawn.push_back(std::atoi(line.c_str() + at + 10));
    }
    return drawn;
  }
};

// Three lines give 51, which is 17 per line. Six lines would make 102 and are held at 100, as are
// nine, and an empty file gives 0.
TEST_F(Upgrade, BarFollowsTheProgressFile) {
  const std::string trace = tree_.Host("/trace.json");
  struct Case {
    int lines, percent;
  } cases[] = {{3, 51}, {6, 100}, {9, 100}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string text;
    for (int i = 0; i < c.lines; ++i) text += "step\n";
    // The progress file is complete before the popup opens, so the first drawing already reflects
    // it and drawn.front() can be compared.
    tree_.Write("/tmp/upgrade.tmp", text);
    // Without this removal the wait below could be satisfied by drawings left from the previous
    // case.
    fs::remove(trace);
    sim_trace_open(trace.c_str());
    Out([&] { EXPECT_EQ(G().p_ShowMessage_progress(1008, 100, 1), RM_OK); });
    // The bar is drawn from the popup's own thread, at a time the test does not control. The loop
    // looks every millisecond, up to 2000 times, and ends at the first drawing found.
    for (int i = 0; i < 2000 && DrawnPercentages(trace).empty(); ++i) usleep(1000);
    // Hiding the popup ends its thread, so this comes before the trace is closed and read.
    Out([&] { G().p_HideMessage_progress(); });
    sim_trace_open(nullptr);
    const auto drawn = DrawnPercentages(trace);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), c.percent);
  }
}

// The bar is drawn on the progress popup's picture, clear of its button and
// texts.
TEST_F(Upgrade, BarLiesInsideItsPopup) {
  // The position is taken from the trace of a real drawing and compared with the popup's own
  // layout data, so a change to either the bar or the popup is noticed here.
  const std::string trace = tree_.Host("/trace.json");
  tree_.Write("/tmp/upgrade.tmp", "step\nstep\n");
  sim_trace_open(trace.c_str());
  Out([&] { EXPECT_EQ(G().p_ShowMessage_progress(1008, 100, 1), RM_OK); });
  for (int i = 0; i < 2000 && DrawnPercentages(trace).empty(); ++i) usleep(1000);
  Out([&] { G().p_HideMessage_progress(); });
  sim_trace_open(nullptr);
  std::string line;
  std::ifstream in(trace);
  // The last drawing in the trace is the one that is kept.
  for (std::string l; std::getline(in, l);)
    if (l.find("\"p_gfxDrawPercentage\"") != std::string::npos) line = l;
  ASSERT_FALSE(line.empty());
  // Finds a numeric field by its quoted name. The 3 stands for the two quotes and the colon, so
  // for "x" the number starts 1 + 3 = 4 characters after the match.
  auto field = [&](const char* name) { return std::atoi(line.c_str() + line.find(std::string("\"") + name + "\":") + std::strlen(name) + 3); };
  const int x = field("x"), y = field("y"), w = field("w"), h = field("h");
  guiPopupType popup{};
  ASSERT_EQ(Nav().GetPopup(Nav().FixedPopup(FIXED_PROGRESS_POPUP), &popup), RM_OK);
  RMuint16 pw = 0, ph = 0;
  // The popup record gives the position of its background, but the size has to come from the
  // picture itself.
  ASSERT_EQ(gfxGetBitmapDimensions(nullptr, &popup.background, &pw, &ph), RM_OK);
  EXPECT_TRUE(x >= popup.background.x && y >= popup.background.y && x + w <= popup.background.x + pw &&
              y + h <= popup.background.y + ph)
      << "bar " << x << "," << y << " " << w << "x" << h << " popup " << popup.background.x << ","
      << popup.background.y << " " << pw << "x" << ph;
  // Two rectangles are apart when one ends at or before the start of the other on either axis.
  // Touching edges are accepted: a bar with x 100 and width 50 is apart from a part that starts at
  // 150.
  auto apart = [&](int ox, int oy, int ow, int oh) { return ox >= x + w || ox + ow <= x || oy >= y + h || oy + oh <= y; };
  for (RMuint16 b = 0; b < popup.nbButtons; ++b) {
    const tagRMButtonObject& part = popup.buttons[b]->part;
    EXPECT_TRUE(apart(part.x, part.y, part.width, part.height)) << popup.buttons[b]->name;
  }
  for (RMuint16 s = 0; s < popup.nbStrings; ++s) {
    const tagRMStringObject& part = popup.strings[s]->part;
    EXPECT_TRUE(apart(part.x, part.y, part.width, part.height)) << popup.strings[s]->name;
  }
}

// A second popup takes the place of the first: its thread is stopped and
// joined, not left running.
TEST_F(Upgrade, SecondPopupJoinsTheFirstThread) {
  // The results are collected inside Out and compared afterwards. The two shows follow each other
  // with no hide between them, which is the case where a first thread could be left behind.
  RMstatus a = RM_ERROR, b = RM_ERROR, c = RM_ERROR, d = RM_ERROR;
  Out([&] {
    a = G().p_ShowMessage_progress(1000, 70, 0);
    b = G().p_ShowMessage_progress(1000, 78, 0);
    c = G().p_HideMessage_progress();
    // Hiding without a thread only hides.
    d = G().p_HideMessage_progress();
  });
  EXPECT_EQ(a, RM_OK);
  EXPECT_EQ(b, RM_OK);
  EXPECT_EQ(c, RM_OK);
  (void)d;  // the popup was hidden already
  // Makes the creation of the progress thread fail, so the show has to report an error. The hide
  // that follows must still succeed although there is no thread to join.
  sim_fail_set("RMCreateThread:progress thread");
  Out([&] { EXPECT_EQ(G().p_ShowMessage_progress(1000, 70, 0), RM_ERROR); });
  // The forced failure is lifted at once, so that it does not reach thread creation in later
  // steps.
  sim_fail_set(nullptr);
  Out([&] { EXPECT_EQ(G().p_HideMessage_progress(), RM_OK); });
}

// A number from 1 to 3 digits in the cases is reported as it stands, also when padded with spaces:
// "code:  7" gives 7. A text without a number, a 0 and the oversized 99999 all end as 105. An
// empty report is an error without a failure line, and a missing one names the file that could not
// be opened.
TEST_F(Upgrade, EachResultItsMessage) {
  struct Case {
    const char* answer;
    RMstatus status;
    const char* printed;  // null: no failure line
  } cases[] = {
      {"ok", RM_OK, nullptr},
      {"code:110", RM_ERROR, "p_SystemUpgrade() is failed error=\"qorbe\" (110)\n"},
      {"code:  7", RM_ERROR, "p_SystemUpgrade() is failed error=\"qorbe\" (7)\n"},
      {"text:qorbe", RM_ERROR, "p_SystemUpgrade() is failed error=\"qorbe\" (105)\n"},
      {"text:qorbe: 0", RM_ERROR, "p_SystemUpgrade() is failed error=\"qorbe\" (105)\n"},
      {"code:99999", RM_ERROR, "(105)\n"},
      {"long", RM_ERROR, "p_SystemUpgrade() is failed error=\"xxxxx\" (105)\n"},
      {"empty", RM_ERROR, nullptr},
      {"missing", RM_ERROR, "p_SystemUpgrade() open /upgrade/qorbe.result failed!!!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.answer);
    const std::string out = Out([&] { EXPECT_EQ(G().p_SystemUpgrade(), c.status); });
    // These two lines are expected for every answer, success included, because they are printed
    // whatever the script reports.
    EXPECT_TRUE(controllertest::LinesInOrder(out, {"p_SystemUpgrade()\n", "Wait...Never PowerOff !!\n"}));
    if (c.printed) {
      EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    } else {
      // Both "ok" and "empty" come here. The status checked above is what tells them apart.
      EXPECT_EQ(out.find("is failed"), std::string::npos) << out;
    }
    EXPECT_TRUE(setuptest::Has(Calls(), "/upgrade/system_upgrade_new.sh"));
  }
  // A script that cannot run: 1008/104.
  fs::remove(tree_.Host("/upgrade/system_upgrade_new.sh"));
  // Out still returns the printed text here, so the failure to run the script is told from a bad
  // report by its own line.
  const std::string out = Out([&] { EXPECT_EQ(G().p_SystemUpgrade(), RM_ERROR); });
  EXPECT_NE(out.find("p_SystemUpgrade() run /upgrade/system_upgrade_new.sh is failed\n"), std::string::npos) << out;
}

// The stand-in flashes nothing unless told it has an image: the box then
// says what it reported, never that the upgrade was done.
TEST_F(Upgrade, BoxShowsWhatTheScriptReported) {
  // The message boxes are read back from the trace, so the test compares the words put on the
  // screen and not just the returned status.
  const std::string trace = tree_.Host("/trace.json");
  const struct {
    const char* answer;  // null: none written
    RMstatus status;
    const char* shown;
  } cases[] = {{nullptr, RM_ERROR, "No upgrade image found"},
               {"ok", RM_OK, "Upgrade done: the player restarts"},
               {"code:108", RM_ERROR, "The disk is full"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    // The answer of the previous case is removed, otherwise a case with a null answer would still
    // find one.
    fs::remove(tree_.Host("/tmp/firmware-answer/system_upgrade_new.sh"));
    if (c.answer) Answer(c.answer);
    fs::remove(trace);
    sim_trace_open(trace.c_str());
    Out([&] { EXPECT_EQ(G().p_SystemUpgrade(), c.status); });
    sim_trace_open(nullptr);
    std::vector<std::string> shown;
    std::ifstream in(trace);
    // The text is cut out between its key, 8 characters with the quotes and colon, and the
    // "buttons" field that follows it. Cutting at that field and not at the next quote keeps a
    // text with quotes in it whole.
    for (std::string line; std::getline(in, line);)
      if (line.find("\"gfxDrawMessageBox\"") != std::string::npos)
        shown.push_back(line.substr(line.find("\"text\":\"") + 8, line.find("\",\"buttons\"") - line.find("\"text\":\"") - 8));
    // The whole list is compared, so a second box during the same upgrade would fail the test as
    // well.
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
  }
}

// The body is split into rows at the line break and into two columns at the equals sign. The first
// digit of a LineNN name is the row and the second the column: "alpha=beta" fills Line00 and
// Line01, and "gamma" goes to Line10.
TEST_F(SetupTest, TextMessageBoxLines) {
  const RMuint32 popup = Nav().FixedPopup(FIXED_NEW_MESSAGE_POPUP);
  Out([&] { EXPECT_EQ(G().p_show_new_messagebox("Title", "alpha=beta\ngamma", 0), RM_OK); });
  guiPopupType record{};
  ASSERT_EQ(Nav().GetPopup(popup, &record), RM_OK);
  // Looks a string up by name in the popup record. "(none)" marks a name that is not there, so it
  // cannot be confused with a string whose text is null, which comes back empty.
  auto text = [&](const char* name) -> std::string {
    for (RMuint16 i = 0; i < record.nbStrings; ++i)
      if (record.strings[i] && record.strings[i]->name && std::string(record.strings[i]->name) == name)
        return record.strings[i]->part.text ? record.strings[i]->part.text : "";
    return "(none)";
  };
  EXPECT_EQ(text("Caption"), "Title");
  EXPECT_EQ(text("Line00"), "alpha");
  EXPECT_EQ(text("Line01"), "beta");
  EXPECT_EQ(text("Line10"), "gamma");
  // Fields with nothing to show hold a single space and not an empty text, both beside a row
  // without an equals sign and in rows past the end of the body.
  EXPECT_EQ(text("Line11"), " ");
  EXPECT_EQ(text("Line61"), " ");
}

TEST_F(SetupTest, SystemInformationPages) {
  const std::string out = Out([&] { EXPECT_EQ(G().p_show_system_info(176, "Software"), RM_OK); });
  EXPECT_TRUE(setuptest::Has(Calls(), "/upgrade/get_sys_info_sw.sh"));
  EXPECT_EQ(Nav().m_currentObject, Nav().FixedPopup(FIXED_NEW_MESSAGE_POPUP2));
  // A link in place of the text file is not read.
  fs::remove(tree_.Host("/upgrade/get_sys_info_hw.sh"));
  tree_.Write("/secret", "Key=secret\n");
  fs::create_symlink(tree_.Host("/secret"), tree_.Host("/upgrade/get_sys_info_hw.txt"));
  Out([&] { EXPECT_EQ(G().p_show_system_info(177, "Hardware"), RM_ERROR); });
  // No wireless card: 1002/83 and no script.
  tree_.Write("/tmp/firmware-answer/wireless_load", "nocard\n");
  Out([&] { EXPECT_EQ(G().p_show_system_info(190, "Wireless"), RM_ERROR); });
  // The refused request is made before the accepted one, so the absence of the call can be checked
  // here.
  EXPECT_FALSE(setuptest::Has(Calls(), "/upgrade/get_sys_info_net.sh 'wireless'"));
  // With the card the wireless page is asked for and shown.
  fs::remove(tree_.Host("/tmp/firmware-answer/wireless_load"));
  Out([&] { EXPECT_EQ(G().p_show_system_info(190, "Wireless"), RM_OK); });
  EXPECT_TRUE(setuptest::Has(Calls(), "/upgrade/get_sys_info_net.sh 'wireless'"));
}

}  // namespace

namespace {

// Typed or authored values of the service, language and HDMI audio
// commands never reach a shell or the settings file as text.
TEST_F(SetupTest, CommandValuesNeverRunAsText) {
  // The values cover command separators, both forms of command substitution, single and double
  // quotes, a leading dash that a program could read as an option, and line breaks that could
  // start a new line in the settings file.
  const char* values[] = {"a;touch P", "$(touch P)", "`touch P`", "it's", "q\"x", "-n", "x\nIP=1", "x\rY"};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    for (RMuint32 id : {947u, 914u, 942u}) {
      // A copy is made for each command because the command record takes a pointer to writable
      // characters.
      std::string text = v;
      typeCommandInfo info{id, 0, 0, &text[0]};
      const_cast<typeKelvaroSettings&>(G().Settings()).activeVideoOutput = 290;
      Out([&] { G().CommandHandler(&info); });
    }
    // Had "touch P" been run, it would have left a file P in the working directory. Both the
    // player's /root and the test's own directory are looked at.
    EXPECT_FALSE(fs::exists(tree_.Host("/root/P")));
    EXPECT_FALSE(fs::exists("P"));
    for (const std::string& call : Calls()) {
      EXPECT_EQ(call.find("touch"), std::string::npos) << call;
      EXPECT_EQ(call.find("IP=1"), std::string::npos) << call;
    }
    // The value "x\nIP=1" written unchanged would leave IP=1 on a line of its own, where it would
    // count as a setting.
    EXPECT_EQ(SetupFile().find("IP=1\n"), std::string::npos);
  }
}

}  // namespace

namespace {

constexpr RMremoteKey kU = RM_HW_UP, kD = RM_HW_DOWN, kL = RM_HW_LEFT, kR = RM_HW_RIGHT;

// The six-key code on the main page: the keys go in runs of six, each run
// compared whole, so a key out of place spoils the run it falls in and the
// code counts again once a new run begins.
TEST_F(SetupTest, SecretCodeComparesEachRunOfSixKeys) {
  // With a stray key in front, the first run is left, up, up, down, down, left and fails, and the
  // last key already belongs to the second run. When the first run is filled up to six keys, the
  // code lies whole in the second and matches at position 12.
  struct Case {
    const char* what;
    std::vector<RMremoteKey> keys;
    std::vector<size_t> matches;  // 1-based positions answering 6
  } cases[] = {
      {"the code", {kU, kU, kD, kD, kL, kR}, {6}},
      {"up and down swapped", {kU, kD, kU, kD, kL, kR}, {}},
      {"left and right swapped", {kU, kU, kD, kD, kR, kL}, {}},
      {"five keys of it", {kU, kU, kD, kD, kL}, {}},
      {"a stray key before it", {kL, kU, kU, kD, kD, kL, kR}, {}},
      {"a stray key, the run filled, then the code", {kL, kU, kU, kD, kD, kL, kU, kU, kD, kD, kL, kR}, {12}},
      {"the code twice", {kU, kU, kD, kD, kL, kR, kU, kU, kD, kD, kL, kR}, {6, 12}},
      {"a stray key inside the second run", {kU, kU, kD, kD, kL, kR, kU, kR, kD, kD, kL, kR}, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh controller: the keys of one case do not carry into the next.
    gui_.reset();
    Started();
    std::vector<size_t> matched;
    for (size_t i = 0; i < c.keys.size(); ++i)
      if (G().CheckForSecretCode(c.keys[i]) == RM_OK) matched.push_back(i + 1);
    // Comparing the full list also proves that the other positions gave no match.
    EXPECT_EQ(matched, c.matches);
  }
}

// Keys are kept only on the main page with no popup open.
TEST_F(SetupTest, SecretCodeIgnoresKeysOffTheMainPageAndUnderAPopup) {
  // Three keys are sent under a popup and two on the setup page. Had these five been kept, the
  // first key of the code would complete their run and the match at position 6 would be lost.
  RMkelvaroGuiNavigation& nav = Nav();
  const RMuint32 popup = Id("NewMessagePopup");
  Out([&] { G().ShowPopup(popup, 1); });
  ASSERT_EQ(nav.m_currentObject, popup);
  for (RMremoteKey k : {kL, kL, kL}) EXPECT_EQ(G().CheckForSecretCode(k), RM_ERROR);
  Out([&] { G().ShowPopup(popup, 0); });
  Out([&] { G().ShowPage(nav.FixedPage(FIXED_SETUP_PAGE)); });
  for (RMremoteKey k : {kR, kR}) EXPECT_EQ(G().CheckForSecretCode(k), RM_ERROR);
  Out([&] { G().DisplayMainPage(); });
  std::vector<size_t> matched;
  const RMremoteKey code[] = {kU, kU, kD, kD, kL, kR};
  for (size_t i = 0; i < 6; ++i)
    if (G().CheckForSecretCode(code[i]) == RM_OK) matched.push_back(i + 1);
  // A match at exactly the sixth key shows that the run began with the first key sent on the main
  // page.
  EXPECT_EQ(matched, std::vector<size_t>{6});
}

}  // namespace

namespace {

using setuptest::SetupTest;
namespace fs = std::filesystem;

// The values of one field of the traced calls of one name, in order.
std::vector<std::string> TracedValues(const std::string& trace, const std::string& call, const std::string& field) {
  std::vector<std::string> values;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The closing quote is part of the search, so a call whose name merely begins with the wanted
    // one is not taken.
    if (line.find("\"call\":\"" + call + "\"") == std::string::npos) continue;
    const std::size_t at = line.find("\"" + field + "\":\"");
    if (at == std::string::npos) continue;
    // The 4 covers the two quotes around the field name, the colon and the opening quote of the
    // value: for "text" the value starts 8 characters after the match.
    const std::size_t from = at + field.size() + 4;
    values.push_back(line.substr(from, line.find('"', from) - from));
  }
  return values;
}

// Runs the service popup with the language files within reach and records what is drawn, so that
// the tests can compare the texts on the screen in English and German.
class ServiceLanguages : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The link is relative, so it resolves from /root inside the test tree and leads to the
    // language directory of that tree.
    fs::create_directory_symlink("../language", tree_.Host("/root/language"));
    trace_ = tree_.Host("/trace.json");
  }
  // The assertion leaves just the lambda, so a language that cannot be set marks the test as
  // failed but does not stop it.
  void Language(const char* code) { Out([&] { ASSERT_EQ(G().p_SetLanguage(code), RM_OK); }); }
  template <class F>
  void Recorded(F f) {
    // Each recording starts without an old file and is closed before anyone reads it, so the
    // values found belong to the calls in f.
    fs::remove(trace_);
    sim_trace_open(trace_.c_str());
    Out(f);
    sim_trace_open(nullptr);
  }
  std::string trace_;
};

// Each button of the service popup is drawn with its item's name as the
// focus walks down it.
TEST_F(ServiceLanguages, PopupButtonsNameTheirItems) {
  const struct {
    const char* code;
    std::vector<std::string> names;
  } cases[] = {
      {"EN", {"HDMI modes", "All messages", "All screens", "Play URL", "Server log", "Log package", "Flash test"}},
      {"DE", {"HDMI-Modi", "Alle Meldungen", "Alle Seiten", "URL abspielen", "Server-Log", "Log-Paket", "Flash-Test"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Language(c.code);
    Recorded([&] {
      G().DisplayMainPage();
      G().p_secret_popup(2);
      // Six steps down from the first button reach the last of the seven.
      for (int i = 0; i < 6; ++i) G().SendKey(RM_HW_DOWN);
    });
    std::vector<std::string> drawn;
    // Redrawn buttons repeat their names, and the main page draws buttons too. Keeping the first
    // appearance of each expected name leaves the order in which they were first drawn, so a
    // missing or misplaced item shows up.
    for (const std::string& text : TracedValues(trace_, "gfxDrawButton", "text"))
      if (std::find(drawn.begin(), drawn.end(), text) == drawn.end() &&
          std::find(c.names.begin(), c.names.end(), text) != c.names.end())
        drawn.push_back(text);
    EXPECT_EQ(drawn, c.names) << ::testing::PrintToString(TracedValues(trace_, "gfxDrawButton", "text"));
    Out([&] { G().p_secret_popup(3); });
  }
}

// The walk through every message of the service popup, and the settings
// summary, find each numbered message in both languages: no caption or
// text is empty or the lookup's "unknown" answer.
TEST_F(ServiceLanguages, EveryMessageShownExistsInBothLanguages) {
  for (const char* code : {"EN", "DE"}) {
    SCOPED_TRACE(code);
    Language(code);
    Recorded([&] {
      G().p_secret_popup(2);
      G().p_secret_function("2");
    });
    const auto captions = TracedValues(trace_, "gfxDrawMessageBox", "caption");
    const auto bodies = TracedValues(trace_, "gfxDrawMessageBox", "text");
    // The lower limit keeps the loop below from passing on a trace with few or no messages in it.
    EXPECT_GT(captions.size(), 60u);
    // Captions and texts are paired by index, which relies on each traced message box carrying
    // both fields.
    for (std::size_t i = 0; i < captions.size(); ++i) {
      SCOPED_TRACE(captions[i] + " / " + bodies[i]);
      EXPECT_FALSE(captions[i].empty());
      EXPECT_FALSE(bodies[i].empty());
      EXPECT_EQ((captions[i] + bodies[i]).find("Unknow message code"), std::string::npos);
    }
    for (const std::string& text : TracedValues(trace_, "gfxDrawString", "text"))
      EXPECT_EQ(text.find("Unknow message code"), std::string::npos) << text;
    char summary[1024] = {};
    Out([&] { G().p_GetPlayerSettings(summary, sizeof summary); });
    EXPECT_EQ(std::string(summary).find("Unknow"), std::string::npos) << summary;
    // An entry whose label is empty would begin with the equals sign. This line looks for that at
    // the start of the summary and the next one after a separator.
    EXPECT_EQ(summary[0] == '=', false) << summary;
    EXPECT_EQ(std::string(summary).find(",     =", 0), std::string::npos) << summary;
  }
}

}  // namespace
