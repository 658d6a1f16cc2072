// The screen watcher: a PNG of the composed screen after each page change
// (SIM_SNAPSHOT_DIR) and, under an X server, the window that shows the same
// frame, also when only a picture under the OSD changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "dcc.h"
#include "gfx_test_osd.h"
#include "gui_test_tree.h"
#include "rua.h"

namespace {

// Polls until `done` holds, at most `seconds` (generous: a loaded machine).
template <typename Fn>
bool WaitFor(Fn done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<RMuint32> DecodeFile(const std::string& path, RMuint32* w, RMuint32* h) {
  const std::string bytes = guitest::ReadFile(path);
  RMuint32* px = nullptr;
  std::vector<RMuint32> out;
  if (sim_gfx_decode_memory(bytes.data(), RMuint32(bytes.size()), &px, w, h) != RM_OK) return out;
  out.assign(px, px + std::size_t(*w) * *h);
  std::free(px);
  return out;
}

// Straight alpha over opaque black, as the TV shows the OSD.
RMuint32 OverBlack(RMuint32 p) {
  const RMuint32 a = p >> 24;
  auto ch = [a](RMuint32 v) { return (v * a + 127) / 255; };
  return 0xff000000u | ch((p >> 16) & 0xff) << 16 | ch((p >> 8) & 0xff) << 8 | ch(p & 0xff);
}

// The first line `fd` gives within `seconds`, without its end ("" if none).
std::string ReadLine(int fd, int seconds = 20) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1 || read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

class Screen : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = tree_.Root() + "/snapshots";
    std::filesystem::create_directories(dir_);
    setenv("SIM_SNAPSHOT_DIR", dir_.c_str(), 1);
    gfxtest::WritePng(tree_.Host("/root/bg1.png"), 320, 180, [](unsigned x, unsigned) {
      return x < 160 ? 0xff2060c0u : 0xffe0e0e0u;
    });
    gfxtest::WritePng(tree_.Host("/root/bg2.png"), 320, 180, [](unsigned, unsigned y) {
      return y < 90 ? 0xff108030u : 0x80ff0000u;
    });
  }
  void TearDown() override {
    gfxUnInit(nullptr);
    if (surface_) sim_surface_destroy(surface_);
    unsetenv("SIM_SNAPSHOT_DIR");
    unsetenv("SIM_WINDOW");
  }
  void Start(unsigned w, unsigned h) {
    ASSERT_EQ(sim_surface_create(w, h, &surface_), RM_OK);
    ASSERT_EQ(gfxInit(nullptr), RM_OK);
    ASSERT_EQ(gfxSetOSDParams(nullptr, surface_, RMuint16(w), RMuint16(h)), RM_OK);
  }
  void Page(const char* file) {
    std::string name = file;
    tagRMPageBackground page{name.data(), 0, 0, 0, 1};
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, nullptr, 0, nullptr, 0), RM_OK);
  }
  std::string Snapshot(unsigned n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/page-%04u.png", n);
    return dir_ + name;
  }
  std::vector<RMuint32> Expected() const {
    RMuint32 w = 0, h = 0;
    sim_surface_size(surface_, &w, &h);
    std::vector<RMuint32> px(std::size_t(w) * h);
    sim_surface_read(surface_, px.data(), RMuint32(px.size()));
    for (RMuint32& p : px) p = OverBlack(p);
    return px;
  }

  // The first page shown in the window; `window` is its program's pid.
  void ShowFirstPage(unsigned w, unsigned h, pid_t* window) {
    ASSERT_NO_FATAL_FAILURE(Start(w, h));
    ASSERT_NO_FATAL_FAILURE(Page("bg1.png"));
    ASSERT_TRUE(WaitFor([] { return sim_screen_window_open() && sim_screen_frames_presented() >= 1; }))
        << "the window did not show the frame";
    *window = pid_t(sim_screen_window_pid());
    ASSERT_GT(*window, 0);
  }
  // Until the X screen (the window on a screen of the frame's size) equals
  // snapshot `n`: the X server draws a presented frame asynchronously.
  ::testing::AssertionResult XScreenShows(unsigned n) { return XScreenShows(Snapshot(n)); }
  ::testing::AssertionResult XScreenShows(const std::string& png) {
    const std::string shot = tree_.Root() + "/window.png";
    double rmse = 1.0;
    const bool same = WaitFor([&] {
      if (!kv::Run({"import", "-window", "root", shot}).status.Ok()) return false;
      kv::RunOptions toFile;
      toFile.stderrPath = "/compare.txt";  // a device path: in the tree
      kv::Run({"compare", "-metric", "RMSE", shot, png, "null:"}, toFile);
      const std::string text = guitest::ReadFile(tree_.Host("/compare.txt"));
      const std::size_t open = text.find('(');
      if (open == std::string::npos) return false;
      rmse = std::atof(text.c_str() + open + 1);
      return rmse < 0.01;
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "X screen against " << png << ": normalised RMSE " << rmse;
  }

  guitest::DeviceTree tree_;
  std::string dir_;
  RMuint32 surface_ = 0;
};

// A display number no X server here uses.
constexpr int kUnusedDisplay = 4093;

bool NeedsXDisplay() {
  const char* display = std::getenv("DISPLAY");
  return !display || !*display;
}

TEST_F(Screen, OnePngPerPageChangeOfTheFinishedFrame) {
  setenv("SIM_WINDOW", "off", 1);
  Start(320, 180);
  Page("bg1.png");
  // Drawn right after the page: part of the same frame.
  ASSERT_EQ(gfxDrawRect(nullptr, 10, 10, 40, 20, 0xffffff00), RM_OK);
  ASSERT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 1; }));
  // A page's file is written again while drawing on it goes on: on a slow
  // machine the first write can come before the rectangle.
  RMuint32 w = 0, h = 0;
  std::vector<RMuint32> first;
  WaitFor([&] { return (first = DecodeFile(Snapshot(1), &w, &h)) == Expected(); });
  ASSERT_EQ(w, 320u);
  ASSERT_EQ(h, 180u);
  EXPECT_EQ(first, Expected());
  EXPECT_EQ(first[std::size_t(15) * 320 + 15], 0xffffff00u);

  // Drawing on the same page writes nothing; the next page writes the next file.
  ASSERT_EQ(gfxDrawRect(nullptr, 100, 100, 10, 10, 0xff00ffff), RM_OK);
  Page("bg2.png");
  ASSERT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 2; }));
  std::vector<RMuint32> second;
  WaitFor([&] { return (second = DecodeFile(Snapshot(2), &w, &h)) == Expected(); });
  EXPECT_EQ(second, Expected());
  EXPECT_EQ(second[std::size_t(170) * 320 + 5], OverBlack(0x80ff0000u));
  EXPECT_EQ(sim_screen_page_snapshots(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Snapshot(3)));
  EXPECT_FALSE(sim_screen_window_open());
}

// A display that cannot be reached opens no window (none off screen
// either), and the page is written all the same.
TEST_F(Screen, UnreachableDisplayOpensNoWindow) {
  const std::string display = ":" + std::to_string(kUnusedDisplay);
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(kUnusedDisplay)));
  setenv("DISPLAY", display.c_str(), 1);
  Start(320, 180);
  Page("bg1.png");
  // The window is tried before the page is written.
  EXPECT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 1; }));
  unsetenv("DISPLAY");
  EXPECT_FALSE(sim_screen_window_open());
  EXPECT_EQ(sim_screen_window_pid(), 0u);
}

// Times the threads of process `pid` other than `except` gave up the CPU
// to wait: their wake-ups.
long Sleeps(pid_t pid, pid_t except = 0) {
  long total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    if (task.path().filename() == std::to_string(except)) continue;
    const std::string status = guitest::ReadFile(task.path() / "status");
    const std::size_t at = status.find("\nvoluntary_ctxt_switches:");
    if (at != std::string::npos) total += std::atol(status.c_str() + at + 26);
  }
  return total;
}

// Nothing drawn: the watcher sleeps until drawing goes on (it looks at the
// outputs a few times a second) and so does the window's program (where an
// X display is there: also run under xvfb-run), instead of waking every 15
// and every 100 ms.
TEST_F(Screen, RestingScreenSleeps) {
  const bool window = !NeedsXDisplay();
  pid_t windowPid = 0;
  if (window) {
    ASSERT_NO_FATAL_FAILURE(ShowFirstPage(320, 180, &windowPid));
  } else {
    ASSERT_NO_FATAL_FAILURE(Start(320, 180));
    ASSERT_NO_FATAL_FAILURE(Page("bg1.png"));
  }
  ASSERT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the drawing rests
  const pid_t self = pid_t(syscall(SYS_gettid));
  const long watcherBefore = Sleeps(getpid(), self);
  const long windowBefore = window ? Sleeps(windowPid) : 0;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LE(Sleeps(getpid(), self) - watcherBefore, 12);
  if (window) {
    EXPECT_LE(Sleeps(windowPid) - windowBefore, 3);
  }
  // Drawing wakes it at once.
  ASSERT_EQ(gfxDrawRect(nullptr, 10, 10, 40, 20, 0xffffff00), RM_OK);
  Page("bg2.png");
  EXPECT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 2; }));
}

// Run by its own CTest entry under xvfb-run (a 1280 x 720 screen): the
// window's pixels on the X screen equal the page's PNG.
TEST_F(Screen, WindowShowsThePageSnapshot) {
  if (NeedsXDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  Start(1280, 720);
  Page("bg1.png");
  ASSERT_EQ(gfxDrawRect(nullptr, 600, 300, 200, 100, 0xffff8000), RM_OK);
  ASSERT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 1; }));
  ASSERT_TRUE(WaitFor([] { return sim_screen_window_open() && sim_screen_frames_presented() >= 1; }))
      << "the window did not show the frame";
  EXPECT_TRUE(XScreenShows(1));
}

// The chip's OSD (a source on the OSD scaler, drawn on by the library) and
// a true-colour picture on the background scaler, as the picture path
// shows a photo.
class ChipScreen {
 public:
  static constexpr RMuint32 kOsdScaler = 6, kPictureScaler = 8, kScalerEnable = 6016;
  ChipScreen() {
    EXPECT_EQ(RUACreateInstance(&rua_, 0), RM_OK);
    EXPECT_EQ(DCCOpen(rua_, &dcc_), RM_OK);
  }
  ~ChipScreen() {
    DCCSetSurfaceSource(dcc_, kPictureScaler, nullptr);
    DCCSetSurfaceSource(dcc_, kOsdScaler, nullptr);
    if (picture_) DCCCloseVideoSource(picture_);
    if (osd_) DCCCloseVideoSource(osd_);
    DCCClose(dcc_);
    RUADestroyInstance(rua_);
  }
  // The OSD surface of w x h on the OSD scaler; 0 on failure.
  RMuint32 OpenOsd(RMuint32 w, RMuint32 h) {
    const DCCOSDProfile p{1, 5, 4, w, h, 2, 1, 1};
    RMuint32 surface = 0;
    if (DCCOpenOSDVideoSource(dcc_, &p, &osd_) != RM_OK || DCCGetOSDVideoSourceInfo(osd_, &surface) != RM_OK ||
        DCCSetSurfaceSource(dcc_, kOsdScaler, osd_) != RM_OK) {
      return 0;
    }
    return surface;
  }
  // A picture of w x h ARGB pixels `colour`(x, y) on the picture scaler.
  template <typename Colour>
  bool ShowPicture(RMuint32 w, RMuint32 h, Colour colour) {
    const DCCOSDProfile p{1, 5, 4, w, h, 2, 1, 1};
    DCCOSDPictureInfo info{};
    if (DCCOpenMultiplePictureOSDVideoSource(dcc_, &p, 1, &picture_) != RM_OK ||
        DCCInsertPictureInMultiplePictureOSDVideoSource(picture_, 0) != RM_OK ||
        DCCGetOSDPictureInfo(picture_, 0, &info) != RM_OK || RUALock(rua_, info.lumaAddress, info.lumaSize) != RM_OK) {
      return false;
    }
    RMuint8* mapped = RUAMap(rua_, info.lumaAddress, info.lumaSize);
    if (mapped) {
      for (RMuint32 y = 0; y < h; ++y) {
        for (RMuint32 x = 0; x < w; ++x) {
          const RMuint32 argb = colour(x, y);
          std::memcpy(mapped + (std::size_t(y) * w + x) * 4, &argb, 4);
        }
      }
      RUAUnMap(rua_, mapped, info.lumaSize);
    }
    RUAUnLock(rua_, info.lumaAddress, info.lumaSize);
    const RMuint8 on = 1;
    return mapped && DCCSetSurfaceSource(dcc_, kPictureScaler, picture_) == RM_OK &&
           RUASetProperty(rua_, kPictureScaler, kScalerEnable, &on, sizeof on) == RM_OK;
  }

 private:
  struct RUA* rua_ = nullptr;
  struct DCC* dcc_ = nullptr;
  DCCVideoSource* osd_ = nullptr;
  DCCVideoSource* picture_ = nullptr;
};

// Run by its own CTest entry under xvfb-run: a photo put on its scaler after
// the OSD was drawn (no drawing follows) reaches the window: the X screen
// equals the composed screen, picture and OSD.
TEST_F(Screen, WindowShowsAPictureUnderTheOsd) {
  if (NeedsXDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ChipScreen chip;
  const RMuint32 osd = chip.OpenOsd(1280, 720);
  ASSERT_NE(osd, 0u);
  ASSERT_EQ(gfxInit(nullptr), RM_OK);
  ASSERT_EQ(gfxSetOSDParams(nullptr, osd, 1280, 720), RM_OK);
  ASSERT_EQ(gfxDrawRect(nullptr, 600, 300, 200, 100, 0xffff8000), RM_OK);
  ASSERT_TRUE(WaitFor([] { return sim_screen_window_open() && sim_screen_frames_presented() >= 1; }))
      << "the window did not show the OSD";
  const std::string osdOnly = tree_.Root() + "/osd_only.png";
  ASSERT_EQ(sim_screen_snapshot(osdOnly.c_str()), RM_OK);
  ASSERT_TRUE(XScreenShows(osdOnly));

  ASSERT_TRUE(chip.ShowPicture(320, 180, [](RMuint32 x, RMuint32 y) {
    return 0xff000000u | (x * 255 / 320) << 16 | (y * 255 / 180) << 8 | 0x60;
  }));
  const std::string composed = tree_.Root() + "/composed.png";
  ASSERT_EQ(sim_screen_snapshot(composed.c_str()), RM_OK);
  RMuint32 w = 0, h = 0;
  const std::vector<RMuint32> px = DecodeFile(composed, &w, &h);
  ASSERT_EQ(px.size(), std::size_t(1280) * 720);
  EXPECT_NE(px[std::size_t(100) * 1280 + 1000], 0xff000000u) << "the picture is not on the composed screen";
  EXPECT_EQ(px[std::size_t(350) * 1280 + 700], 0xffff8000u) << "the OSD is not over the picture";
  EXPECT_TRUE(XScreenShows(composed));
}

// Run by its own CTest entry under xvfb-run: the window's program is
// killed; the window is lost, its program reaped, and the screen and its
// snapshots go on as before.
TEST_F(Screen, KilledWindowProgramLeavesTheScreenAndSnapshots) {
  if (NeedsXDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  pid_t window = 0;
  ASSERT_NO_FATAL_FAILURE(ShowFirstPage(320, 180, &window));
  ASSERT_TRUE(kv::Signal(window, SIGKILL, false));
  ASSERT_EQ(gfxDrawRect(nullptr, 10, 10, 40, 20, 0xffffff00), RM_OK);
  EXPECT_TRUE(WaitFor([] { return !sim_screen_window_open(); })) << "the window was not given up";
  EXPECT_EQ(sim_screen_window_pid(), 0u);
  EXPECT_FALSE(kv::IsOwnChild(window));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(window))) << "left a zombie";
  Page("bg2.png");
  ASSERT_EQ(gfxDrawRect(nullptr, 100, 100, 10, 10, 0xff00ffff), RM_OK);
  ASSERT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 2; })) << "snapshots stopped";
  RMuint32 w = 0, h = 0;
  // The page file ends as the page ends (it is written again while drawn on).
  EXPECT_TRUE(WaitFor([&] { return DecodeFile(Snapshot(2), &w, &h) == Expected(); }));
  EXPECT_FALSE(sim_screen_window_open());
}

// Run by its own CTest entry under xvfb-run: a window that takes no frames
// (stopped) holds up neither drawing nor snapshots; once it goes on it shows
// the latest frame, the ones between dropped.
TEST_F(Screen, StalledWindowHoldsNothingUpAndShowsTheLatestFrame) {
  if (NeedsXDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  pid_t window = 0;
  ASSERT_NO_FATAL_FAILURE(ShowFirstPage(1280, 720, &window));
  ASSERT_TRUE(kv::Signal(window, SIGSTOP, false));
  const char* pages[] = {"bg2.png", "bg1.png", "bg2.png"};
  unsigned page = 1;
  for (const char* file : pages) {
    Page(file);
    ASSERT_EQ(gfxDrawRect(nullptr, 100 * page, 50, 80, 80, 0xffff8000), RM_OK);
    ++page;
    ASSERT_TRUE(WaitFor([page] { return sim_screen_page_snapshots() >= page; })) << "page " << page;
  }
  EXPECT_TRUE(sim_screen_window_open());
  EXPECT_TRUE(kv::Signal(window, SIGCONT, false));
  EXPECT_TRUE(XScreenShows(page));
}

// Run by its own CTest entry under xvfb-run: a program that shows the
// window and is killed takes the window's program with it.
TEST_F(Screen, WindowProgramEndsWithTheProgramThatShowsIt) {
  if (NeedsXDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t shower = fork();
  ASSERT_GE(shower, 0);
  if (shower == 0) {
    // The program that shows the window: it tells the window's pid, then
    // waits to be killed.
    close(report[0]);
    pid_t window = 0;
    ShowFirstPage(320, 180, &window);
    (void)!write(report[1], &window, sizeof window);
    for (;;) pause();
  }
  close(report[1]);
  pid_t window = 0;
  pollfd p{report[0], POLLIN, 0};
  const bool told = poll(&p, 1, 30000) == 1 && read(report[0], &window, sizeof window) == ssize_t(sizeof window);
  close(report[0]);
  kill(shower, SIGKILL);
  waitpid(shower, nullptr, 0);
  ASSERT_TRUE(told && window > 0) << "the window did not open";
  // Gone, or a zombie that is its new parent's to reap.
  const std::string stat = "/proc/" + std::to_string(window) + "/stat";
  EXPECT_TRUE(WaitFor([&] {
    const std::string text = guitest::ReadFile(stat);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 3, ") Z") == 0;
  })) << "the window's program outlived its parent";
}

}  // namespace

namespace {

// Run by its own CTest entry where Xvfb exists: an X server of the test's
// own goes away under the open window; kelvaro's screen must not: the window
// closes, snapshots go on.
TEST_F(Screen, WindowGoesWithItsDisplayAndSnapshotsGoOn) {
  const char* xvfb = std::getenv("KV_TEST_XVFB");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "KV_TEST_XVFB names no Xvfb";
  // The server picks a free display and writes its number once clients
  // can connect.
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  kv::RunOptions background;
  background.stdoutPath = "/xvfb.log";  // device paths: in the tree
  background.stderrPath = "/xvfb.log";
  background.program = xvfb;
  background.programOnHost = true;
  background.passFds = {ready[1]};
  const pid_t server = kv::Start({"Xvfb", "-displayfd", "3", "-screen", "0", "640x360x24", "-nolisten", "tcp"},
                                 background);
  close(ready[1]);
  const std::string number = ReadLine(ready[0]);
  close(ready[0]);
  ASSERT_GT(server, 0);
  if (number.empty()) {
    kv::Stop(server, 2000);
    GTEST_SKIP() << "the test's X server did not start: " << guitest::ReadFile(tree_.Host("/xvfb.log"));
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  Start(320, 180);
  Page("bg1.png");
  const bool shown = WaitFor([] { return sim_screen_window_open() && sim_screen_frames_presented() >= 1; });
  if (!shown) kv::Stop(server, 2000);
  ASSERT_TRUE(shown) << "the window did not open on the test's X server";
  kv::Stop(server, 2000);  // the display goes away
  ASSERT_EQ(gfxDrawRect(nullptr, 10, 10, 40, 20, 0xffffff00), RM_OK);  // a frame for the window
  EXPECT_TRUE(WaitFor([] { return !sim_screen_window_open(); })) << "the window was not closed";
  Page("bg2.png");
  EXPECT_TRUE(WaitFor([] { return sim_screen_page_snapshots() >= 2; })) << "snapshots stopped";
  unsetenv("DISPLAY");
}

}  // namespace
