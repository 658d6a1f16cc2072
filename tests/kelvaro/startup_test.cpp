/*
 * Runs kelvaro on a device tree made anew for each run and judges it from outside, by its exit
 * status, its output, the firmware calls and the picture it draws. A test changes the tree before
 * it constructs the KelvaroRun, because that starts the program. WaitFor answers a position in the
 * output, and handing it to the next WaitFor makes the order of the texts part of the check. A
 * start that must fail is expected to end by itself with a status other than 0, while a running
 * kelvaro is ended with SIGTERM and must answer 0.
 */
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/process_runner.h"
#include "kelvaro_harness.h"

namespace {

using namespace std::chrono_literals;

TEST(KelvaroStartup, UsageAndRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // An exit status keeps only the low eight bits, so a program that exits with -1 is seen here
    // as 255.
    int status;
    std::vector<std::string> texts;
  };
  // The slash and 1022 letters make 1023 characters, the shortest path over the limit of 1022.
  const std::string longFolder = "/" + std::string(1022, 'f');
  // The cases reach further and further into the start: the arguments, the decoder, the GUI timers
  // and last the remote control. SIM_FAIL names the call to fail, with a thread's name after a
  // colon where only that thread is meant.
  const Case cases[] = {
      {{}, {}, 255, {"Usage : ", "\t-di: initialize build-in HDMI support"}},
      {{"-m"}, {}, 255, {"Usage : "}},
      {{longFolder}, {}, 1, {"Folder path too long: 1023 characters (at most 1022)"}},
      {{"-m", "3", "/media/sample"}, {}, 1, {"board number 3", "Creating Em86xx decoder ..."}},
      {{"/media/sample"}, {{"SIM_FAIL", "RUACreateInstance"}}, 1, {"Creating Em86xx decoder ..."}},
      {{"/media/sample"}, {{"SIM_FAIL", "RMCreateThread:GuiTimerThread"}}, 1,
       {"Initialize(): no GUI timers (queue ok, thread missing)", "Cannot Initialize gui -> EXIT"}},
      {{"/media/sample", "/dev/no-such-remote"}, {}, 1,
       {"Cannot open remote control \"/dev/no-such-remote\"", "interface closed, no error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    DeviceTree tree;
    KelvaroRun run(tree, c.args, KelvaroRun::Input::Pipe, c.env);
    EXPECT_EQ(run.WaitExit(60s), c.status) << run.Output();
    // One second is enough, as the program has already ended and no new text is to come.
    for (const auto& t : c.texts) EXPECT_NE(run.WaitFor(t, 1s), std::string::npos) << t << "\n" << run.Output();
  }
}

TEST(KelvaroStartup, GuiDescriptionThatIsNoFileShutsDown) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
  };
  // The file is removed first because mkdir and mkfifo refuse a path that exists; a failed step
  // gives a value other than 0 and stops the test. The FIFO matters most: a plain blocking open
  // for reading would wait forever for a writer, which the limit on WaitExit turns into a failure.
  const Case cases[] = {
      {"missing", [](const char* path) { return std::remove(path); }},
      {"a folder", [](const char* path) { return std::remove(path) || mkdir(path, 0755) ? -1 : 0; }},
      {"a FIFO without writer", [](const char* path) { return std::remove(path) || mkfifo(path, 0644) ? -1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceTree tree;
    ASSERT_EQ(c.make(tree.Path("/gui/kelvaro.xml").c_str()), 0);
    KelvaroRun run(tree, {"/media/sample"});
    EXPECT_EQ(run.WaitExit(60s), 1);
    std::string out = run.Output();
    EXPECT_NE(out.find("Reading XML file"), std::string::npos);
    EXPECT_NE(out.find("Failed parsing gui/kelvaro.xml in (row, col) (0, 0)"), std::string::npos) << out;
    EXPECT_NE(out.find("Cannot Initialize gui -> EXIT"), std::string::npos);
    // These last two texts show that the orderly shutdown ran although the start had failed.
    EXPECT_NE(out.find("Zone statistics: "), std::string::npos);
    EXPECT_NE(out.find("interface closed, no error"), std::string::npos) << out;
  }
}

TEST(KelvaroStartup, BrokenGuiDescriptionNamesTheSpot) {
  DeviceTree tree;
  tree.WriteFile("/gui/kelvaro.xml", "<?xml version=\"1.0\"?>\n<RMPLAYER_GUI>\n  <pageList>\n    <page\n");
  KelvaroRun run(tree, {"/media/sample"});
  EXPECT_EQ(run.WaitExit(60s), 1);
  std::string out = run.Output();
  EXPECT_NE(out.find("Failed parsing"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot Initialize gui -> EXIT"), std::string::npos);
  EXPECT_NE(out.find("interface closed, no error"), std::string::npos);
}

TEST(KelvaroStartup, RunsOnWithoutTheUpnpThread) {
  DeviceTree tree;
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe, {{"SIM_FAIL", "RMCreateThread:upnpThread"}});
  ASSERT_NE(run.WaitFor("Cannot create upnp thread"), std::string::npos) << run.Output();
  size_t at = run.WaitFor("DiscType : ISO 9660");
  ASSERT_NE(at, std::string::npos) << run.Output();
  run.Type("?");
  // Searched from the disc message on, so a layout printed earlier cannot pass for the answer to
  // the key.
  EXPECT_NE(run.WaitFor("** Type ? to see this layout again **", 30s, at), std::string::npos);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
  EXPECT_NE(run.Output().find("interface closed, no error"), std::string::npos);
}

}  // namespace

namespace {

// The user's first sight: the splash page, then the main page once the
// start timer expired, as the navigation draws them, on the simulated TV.
bool SameDrawing(const std::string& png, const std::string& reference) {
  // The compare tool prints its count of differing pixels to stderr and tells the result by its
  // exit status, so its output is dropped. A picture that cannot be read also counts as different.
  kv::RunOptions quiet;
  quiet.stdoutPath = "/dev/null";
  quiet.stderrPath = "/dev/null";
  // Room for the font's anti-aliasing where text is drawn.
  return kv::Run({"compare", "-metric", "AE", "-fuzz", "8%", png,
                  std::string(KV_SOURCE_DIR) + "/tests/fixtures/gui/nav/EN/" + reference, "null:"},
                 quiet)
      .status.Ok();
}

TEST(KelvaroStartup, ShowsTheSplashThenTheMainPage) {
  DeviceTree tree;
  const std::string dir = tree.Path("/tmp/snapshots");
  std::filesystem::create_directories(dir);
  const std::string screen = dir + "/screen.png";
  const std::string trace = tree.Path("/tmp/trace.json");
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe,
                 {{"SIM_SNAPSHOT", screen}, {"SIM_TRACE", trace}});
  const size_t splash = run.WaitFor("DisplayPage() pageId=1\n");
  ASSERT_NE(splash, std::string::npos) << run.Output();
  const size_t main = run.WaitFor("DisplayPage() pageId=0\n", 30s, splash);
  ASSERT_NE(main, std::string::npos) << run.Output();
  // Keys are read on the main loop's thread, after the timer's action: once
  // the layout is printed, the main page is drawn whole.
  run.Type("?");
  ASSERT_NE(run.WaitFor("** Type ? to see this layout again **", 30s, main), std::string::npos) << run.Output();
  run.Signal(SIGUSR1);
  // At most 3000 waits of 10 ms, about 30 s. Existing does not yet mean complete, so the picture
  // is compared only after kelvaro has ended.
  for (int i = 0; i < 3000 && !std::filesystem::exists(screen); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(screen)) << "SIGUSR1 wrote no screen\n" << run.Output();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
  EXPECT_TRUE(SameDrawing(screen, "page_00_MainPage.png"));
  // The splash page was drawn first, then the main page.
  const std::string calls = tree.ReadFile("/tmp/trace.json");
  const size_t splashDraw = calls.find("\"call\":\"gfxDrawPageWithBitmaps\",\"t\"");
  ASSERT_NE(splashDraw, std::string::npos) << calls.substr(0, 2000);
  const size_t splashFile = calls.find("splash.jpg\"", splashDraw);
  const size_t mainFile = calls.find("background.jpg\",\"bitmaps\"", splashDraw);
  EXPECT_NE(splashFile, std::string::npos);
  EXPECT_NE(mainFile, std::string::npos);
  EXPECT_LT(splashFile, mainFile);
  const std::string out = run.Output();
  // Also fails when the text is missing, because npos is larger than any position.
  EXPECT_LT(out.find("RetrievePlayerSettings()"), splash);
  EXPECT_NE(out.find("LoadSettings()"), std::string::npos);
}

// POWER: standby until POWER again, and on wake-up the settings are read
// again and the main page comes back.
TEST(KelvaroStartup, StandbyAndWakeUpReadTheSettingsAgain) {
  DeviceTree tree;
  KelvaroRun run(tree, {"/media/sample"});
  size_t at = run.WaitFor("DisplayPage() pageId=1\n");
  ASSERT_NE(at, std::string::npos) << run.Output();
  at = run.WaitFor("DisplayPage() pageId=0\n", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  // The count before standby, so that a later LoadSettings() can only come from the wake-up.
  EXPECT_EQ(run.Count("LoadSettings()\n"), 1u);
  run.Type("q");
  at = run.WaitFor("Standby Mode: press POWER to restart", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  // Asleep until POWER: another key does not wake the box.
  run.Type("p");
  // Here the wait must run out: finding the text within the second would mean that the key woke
  // the box.
  EXPECT_EQ(run.WaitFor("/upgrade/suspend.sh returned", 1s, at), std::string::npos) << run.Output();
  run.Type("q");
  at = run.WaitFor("/upgrade/suspend.sh returned: exit 0", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  const size_t page = run.WaitFor("DisplayPage() pageId=0\n", 30s, at);
  EXPECT_NE(page, std::string::npos) << run.Output();
  // Both lines are one search text, so the settings must be read directly after the resume, with
  // nothing printed between.
  EXPECT_NE(run.WaitFor("p_HandlePower_resume()\nLoadSettings()\n", 30s, at), std::string::npos) << run.Output();
  // The second POWER must end the sleep, not start another one.
  EXPECT_EQ(tree.Calls("suspend.sh").size(), 1u);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
}

// A stop asked for while the box sleeps ends the suspend script and kelvaro.
TEST(KelvaroStartup, StopDuringStandbyEndsTheSleep) {
  DeviceTree tree;
  KelvaroRun run(tree, {"/media/sample"});
  size_t at = run.WaitFor("DisplayPage() pageId=0\n");
  ASSERT_NE(at, std::string::npos) << run.Output();
  run.Type("q");
  at = run.WaitFor("Standby Mode: press POWER to restart", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(30s), 0) << run.Output();
  // Only the start of the line is awaited, without the exit 0 of a normal wake-up, since the stop
  // may end the script in another way.
  EXPECT_NE(run.WaitFor("/upgrade/suspend.sh returned: ", 1s, at), std::string::npos) << run.Output();
}

TEST(KelvaroStartup, WithoutSettingsFileStopsAtStart) {
  DeviceTree tree;
  ASSERT_EQ(std::remove(tree.Path("/etc/SETUP").c_str()), 0);
  KelvaroRun run(tree, {"/media/sample"});
  EXPECT_EQ(run.WaitExit(60s), 1);
  const std::string out = run.Output();
  EXPECT_NE(out.find("LoadSettings() error, open /etc/SETUP failed"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot Initialize gui -> EXIT"), std::string::npos);
  // The splash page must not have been shown, so the missing file was noticed before anything was
  // displayed.
  EXPECT_EQ(out.find("DisplayPage() pageId=1"), std::string::npos);
}

}  // namespace
