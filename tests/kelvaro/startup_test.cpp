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
    int status;
    std::vector<std::string> texts;
  };
  const std::string longFolder = "/" + std::string(1022, 'f');
  const Case cases[] = {
      {{}, {}, 255, {"Usage : ", "\t-di: initialize build-in HDMI support"}},
      {{"-m"}, {}, 255, {"Usage : "}},
      {{longFolder}, {}, 1, {"Folder path too long: 1023 characters (at most 1022)"}},
      {{"-m", "3", "/media/sample"}, {}, 1, {"board number 3", "Creating Em86xx decoder ..."}},
      {{"/media/sample"}, {{"SIM_FAIL", "RUACreateInstance"}}, 1, {"Creating Em86xx decoder ..."}},
      {{"/media/sample", "/dev/no-such-remote"}, {}, 1,
       {"Cannot open remote control \"/dev/no-such-remote\"", "interface closed, no error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    DeviceTree tree;
    KelvaroRun run(tree, c.args, KelvaroRun::Input::Pipe, c.env);
    EXPECT_EQ(run.WaitExit(60s), c.status) << run.Output();
    for (const auto& t : c.texts) EXPECT_NE(run.WaitFor(t, 1s), std::string::npos) << t << "\n" << run.Output();
  }
}

TEST(KelvaroStartup, GuiDescriptionThatIsNoFileShutsDown) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
  };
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
  EXPECT_NE(run.WaitFor("** Type ? to see this layout again **", 30s, at), std::string::npos);
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
  EXPECT_NE(run.Output().find("interface closed, no error"), std::string::npos);
}

}  // namespace

namespace {

// The user's first sight: the main page, as the navigation draws it, on the
// simulated TV.
TEST(KelvaroStartup, ShowsTheMainPage) {
  DeviceTree tree;
  const std::string dir = tree.Path("/tmp/snapshots");
  std::filesystem::create_directories(dir);
  const std::string screen = dir + "/screen.png";
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe,
                 {{"SIM_SNAPSHOT_DIR", dir}, {"SIM_SNAPSHOT", screen}});
  // The main page is drawn during start-up, before the main loop's first
  // pass makes the player: after that line the screen is the whole page.
  ASSERT_NE(run.WaitFor("DiscType : ISO 9660"), std::string::npos) << run.Output();
  run.Signal(SIGUSR1);
  const std::string page = dir + "/page-0001.png";
  for (int i = 0; i < 3000 && !(std::filesystem::exists(page) && std::filesystem::exists(screen)); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(std::filesystem::exists(page)) << "the watcher wrote no page\n" << run.Output();
  ASSERT_TRUE(std::filesystem::exists(screen)) << "SIGUSR1 wrote no screen\n" << run.Output();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
  // Equal to the reference drawing of the main page, with room for the
  // font's anti-aliasing where text is drawn.
  kv::RunOptions quiet;
  quiet.stdoutPath = "/dev/null";
  quiet.stderrPath = "/dev/null";
  const kv::RunResult compared =
      kv::Run({"compare", "-metric", "AE", "-fuzz", "8%", screen,
               std::string(KV_SOURCE_DIR) + "/tests/fixtures/gui/nav/EN/page_00_MainPage.png", "null:"},
              quiet);
  EXPECT_TRUE(compared.status.Ok()) << "compare: " << compared.status.Describe();
}

}  // namespace
