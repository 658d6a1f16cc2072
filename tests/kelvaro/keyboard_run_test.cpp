#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "common/process_runner.h"
#include "kelvaro_harness.h"

namespace {

using namespace std::chrono_literals;

termios SlaveSettings(const std::string& path) {
  termios t{};
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  return t;
}

termios FreshTerminalSettings() {
  termios t{};
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  t = SlaveSettings(ptsname(master));
  close(master);
  return t;
}

TEST(KelvaroKeyboard, KeysStandbyAndStop) {
  DeviceTree tree;
  // The suspend stand-in also switches the terminal to raw mode, as a
  // careless firmware program might.
  tree.WriteFile("/upgrade/suspend.sh",
                 "#!/bin/sh\n"
                 "echo \"suspend.sh $*\" >> \"$DEVICE_ROOT/tmp/firmware-calls.log\"\n"
                 "stty raw < \"$KV_TEST_TTY\"\n",
                 true);
  // kelvaro's terminal starts as every new one does.
  const termios before = FreshTerminalSettings();
  ASSERT_TRUE(before.c_lflag & ICANON);
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Terminal);

  size_t at = run.WaitFor("** Type ? to see this layout again **");
  ASSERT_NE(at, std::string::npos) << run.Output();
  // Key by key while kelvaro reads it: no line editing, no echo, Ctrl-C on.
  const termios running = SlaveSettings(run.TerminalPath());
  EXPECT_FALSE(running.c_lflag & ICANON);
  EXPECT_FALSE(running.c_lflag & ECHO);
  EXPECT_TRUE(running.c_lflag & ISIG);
  EXPECT_NE(run.WaitFor("Opening FOLDER : /media/sample", 30s), std::string::npos);
  at = run.WaitFor("DiscType : ISO 9660", 30s, at);
  ASSERT_NE(at, std::string::npos);

  run.Type("?\n");
  at = run.WaitFor("** Type ? to see this layout again **", 30s, at);
  ASSERT_NE(at, std::string::npos);
  run.Type("p\n");
  at = run.WaitFor("Key pressed : PLAY", 30s, at);
  ASSERT_NE(at, std::string::npos);

  run.Type("q\n");
  at = run.WaitFor("Standby Mode: press POWER to restart", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  at = run.WaitFor("p_HandlePower_resume()", 30s, at);
  ASSERT_NE(at, std::string::npos);
  at = run.WaitFor("Just killed the old player", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  EXPECT_EQ(tree.Calls("suspend.sh").size(), 1u);
  EXPECT_EQ(run.Count("init_video_command() called: standard=0 actvid=0 resol=0"), 2u);

  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
  EXPECT_NE(run.WaitFor("interface closed, no error", 5s, at), std::string::npos) << run.Output();
  const termios after = SlaveSettings(run.TerminalPath());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace

// A media folder that cannot be listed is said in one line at start; kelvaro
// goes on (the folder may appear later). A readable one says nothing.
TEST(KelvaroStartup, UnusableMediaFolderIsSaidAndKelvaroGoesOn) {
  struct Case {
    const char* folder;
    const char* line;  // null: no such line
  };
  const Case cases[] = {
      {"/media/none", "Media folder /media/none: No such file or directory; its lists stay empty"},
      {"/media/file", "Media folder /media/file: not a folder;"},
      {"/media/sample", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    DeviceTree tree;
    tree.WriteFile("/media/file", "not a folder\n");
    KelvaroRun run(tree, {c.folder});
    size_t at = run.WaitFor("DiscType : ISO 9660", 30s);
    ASSERT_NE(at, std::string::npos) << run.Output();
    EXPECT_EQ(run.Count("Media folder "), c.line ? 1u : 0u) << run.Output();
    if (c.line) {
      EXPECT_NE(run.Output().find(c.line), std::string::npos) << run.Output();
    }
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitExit(60s), 0);
  }
}

namespace {

// The brightest channel of a PNG (0 for all black), by ImageMagick.
int Brightest(const std::string& png) {
  kv::RunOptions o;
  o.captureFirstLine = true;
  const kv::RunResult r = kv::Run({"convert", png, "-format", "%[fx:int(255*max(maxima.r,max(maxima.g,maxima.b)))]",
                                   "info:"},
                                  o);
  return r.status.Ok() && !r.firstLine.empty() ? std::atoi(r.firstLine.c_str()) : -1;
}

// The TV follows the outputs: black while the box sleeps in standby (the
// suspend script blanks them), the page again after the wake-up.
TEST(KelvaroStandby, TheScreenIsBlackWhileTheBoxSleeps) {
  DeviceTree tree;
  const std::string shot = tree.Path("/tmp/screen.png");
  KelvaroRun run(tree, {"/media/sample"}, KelvaroRun::Input::Pipe,
                 {{"SIM_SNAPSHOT", shot}, {"SIM_WINDOW", "off"}, {"SIM_SNAPSHOT_DIR", tree.Path("/tmp")}});
  size_t at = run.WaitFor("DisplayPage() pageId=0\n", 30s);
  ASSERT_NE(at, std::string::npos) << run.Output();
  auto snapshot = [&] {
    std::filesystem::remove(shot);
    run.Signal(SIGUSR1);
    for (int i = 0; i < 200 && !std::filesystem::exists(shot); ++i) std::this_thread::sleep_for(20ms);
    return Brightest(shot);
  };
  // Polled: the screen follows within a few of the watcher's looks.
  auto eventually = [&](bool black) {
    for (int i = 0; i < 100; ++i) {
      const int b = snapshot();
      if (b >= 0 && (b == 0) == black) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  EXPECT_TRUE(eventually(false)) << "the main page";
  run.Type("q");
  at = run.WaitFor("Standby Mode: press POWER to restart", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  EXPECT_TRUE(eventually(true)) << "the screen in standby";
  run.Type("q");  // POWER wakes the box
  at = run.WaitFor("/upgrade/suspend.sh returned", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  at = run.WaitFor("DisplayPage() pageId=0\n", 30s, at);
  ASSERT_NE(at, std::string::npos) << run.Output();
  EXPECT_TRUE(eventually(false)) << "the main page after the wake-up";
  run.Signal(SIGTERM);
  EXPECT_EQ(run.WaitExit(60s), 0);
}

}  // namespace
