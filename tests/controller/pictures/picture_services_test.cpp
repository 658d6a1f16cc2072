// Background music through the player's stand-in, the slide shows' state,
// list file and workers through the slide-show program's stand-in, and the
// previews of a file list, with a real http.server for album art.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../controller_fixture.h"
#include "../../support/http_server.h"
#include "common/nominal_wait.h"
#include "common/process_runner.h"
#include "sim/sim_core.h"

namespace {

using controllertest::FirmwareControllerTest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Services : public FirmwareControllerTest {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    // At a hundredth, one nominal second lasts 10 ms, so a 2 s gap takes 20 ms. A test that has to
    // observe a state while it lasts picks a slower scale itself.
    Scale("0.01");
    // The player and the slide-show program are found on PATH.
    const char* path = std::getenv("PATH");
    // Copied into a string before setenv runs, because the pointer from getenv may not survive a
    // change of the environment.
    path_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", (tree_.Host("/usr/bin") + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    // The services stop first, while the tree and the changed PATH still exist, since their
    // threads and child programs use both. gui_ is null when a test made no GUI or has already
    // dropped it.
    if (gui_) Quiet([&] { gui_->StopPictureServices(); });
    // Repeated here because a failed ASSERT leaves a test before its own reset, and the forced
    // failure would then reach the next test.
    sim_fail_set("");
    FirmwareControllerTest::TearDown();
    ::setenv("PATH", path_.c_str(), 1);
  }
  std::string path_;
  void Scale(const char* s) {
    ::setenv("SIM_TIME_SCALE", s, 1);
    // Changing the variable does not by itself touch a scale this process has already loaded,
    // hence the reload after each change.
    kv::ReloadTimeScale();
  }
  // Starts the worker show with its output captured; the answer is checked
  // outside the capture so that a failure is seen and ends the test.
  RMstatus StartShow(RMkelvaroGui& gui) {
    RMstatus status = RM_ERROR;
    Quiet([&] { status = gui.p_sd_start_slideshow(); });
    return status;
  }
  // A file that does not exist yet gives an empty vector, so loops can poll a log before its
  // writer has started. An unfinished last line is returned as well.
  std::vector<std::string> Lines(const std::string& devicePath) {
    std::vector<std::string> lines;
    std::ifstream in(tree_.Host(devicePath));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Makes a real 3 s tone, so the play length is known. The ASSERT leaves just this helper, not
  // the test that called it.
  void Mp3(const std::string& path) {
    fs::create_directories(fs::path(tree_.Host(path)).parent_path());
    ASSERT_TRUE(kv::Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=d=3", tree_.Host(path)})
                    .status.Ok());
  }
  // A local folder listed on the file list page with the focus on `focus`.
  RMkelvaroGui& List(const std::vector<std::string>& files, RMuint32 selection, const std::string& focus = "") {
    // Files already there are kept: tests that need real pictures create them before calling List,
    // and the one-byte filler must not overwrite them. Nothing is deleted either, so files from an
    // earlier call in the same test stay listed.
    for (const std::string& f : files)
      if (!fs::exists(tree_.Host("/USB/" + f))) tree_.Write("/USB/" + f, "x");
    RMkelvaroGui& gui = Started();
    ctx_.mediaChecked = 1;
    ctx_.discType = DISC_TYPE_ISO9660;
    ctx_.discState = 0;
    typeCommandInfo kind{selection, gui.Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE), 1, nullptr};
    Quiet([&] {
      gui.CommandHandler(&kind);
      gui.Update();
      gui.SendKey(RM_HW_DOWN);
      gui.SendKey(RM_HW_SELECT);
    });
    EXPECT_EQ(Page(gui), "LocalFileListPage");
    // Steps down until the focused entry carries the wanted name, comparing names because the row
    // order is the list's own. The limit of 12 steps ends the search for a name that is not found,
    // without reporting a failure.
    for (int i = 0; !focus.empty() && i < 12; ++i) {
      const RMuint32 e = gui.Navigation()->p_get_current_index();
      if (gui.Navigation()->m_isoData.entries && focus == gui.Navigation()->m_isoData.entries[e].name &&
          gui.Navigation()->m_currentObject >= 0x2000)
        break;
      Quiet([&] { gui.SendKey(RM_HW_DOWN); });
    }
    return gui;
  }
  bool Running(const char* name) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream cmd(e.path() / "cmdline");
      std::string text, part;
      while (std::getline(cmd, part, '\0')) text += part + " ";
      if (text.find(name) != std::string::npos && text.find(tree_.Host("/")) != std::string::npos) return true;
    }
    return false;
  }
};

constexpr RMuint32 kVideos = 161, kMusic = 162, kPhotos = 163;

TEST_F(Services, MusicLoopsOneFileWithGapsAndStops) {
  Mp3("/USB/Music/one.mp3");
  RMkelvaroGui& gui = Started();
  Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_OK); });
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/.sync_player_fifo.made-by-us")));
  EXPECT_EQ(Lines("/tmp/.bg_music_list"), (std::vector<std::string>{"/USB/Music/one.mp3"}));
  // 3 s plays and 2 s gaps at a hundredth: three starts within about 0.2 s.
  const auto until = Clock::now() + std::chrono::seconds(5);
  // The log alternates start and end lines, so five lines are start, end, start, end, start: two
  // full plays and the beginning of a third.
  while (Lines("/tmp/test_rmfp-music.log").size() < 5 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto log = Lines("/tmp/test_rmfp-music.log");
  // Must be an ASSERT, as the checks below index into the log.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0].rfind("start /USB/Music/one.mp3 30", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("end /USB/Music/one.mp3 t=", 0), 0u) << log[1];
  // The gap between the end and the next start: 2 s nominal, 20 ms here.
  auto at = [](const std::string& line) { return std::stoll(line.substr(line.rfind("t=") + 2)); };
  // The lower bound is exact because a sleep does not return early. The upper bound is loose, to
  // allow for a busy machine.
  EXPECT_GE(at(log[2]) - at(log[1]), 20);
  EXPECT_LT(at(log[2]) - at(log[1]), 1000);
  EXPECT_EQ(log[2].rfind("start /USB/Music/one.mp3 30", 0), 0u) << log[2];
  EXPECT_TRUE(gui.BGMusicPlaying());
  // The refusal must leave the running music alone; the stop below still has a player to end.
  Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_ERROR) << "refused while playing"; });
  const auto start = Clock::now();
  Quiet([&] { gui.p_StopBGMusic(1); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(gui.BGMusicPlaying());
  EXPECT_FALSE(Running("test_rmfp")) << "no player left";
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/.sync_player_fifo"))) << "the FIFO is the player's, gone with it";
  Quiet([&] { gui.p_StopBGMusic(1); });  // a second stop does nothing
}

// The waits the music thread makes, in nominal microseconds.
std::mutex g_waitsLock;
// Filled on the music thread and read by the test, hence the lock. NoteWait receives just the wait
// and no context argument, so its store has to be global.
std::vector<std::uint64_t> g_waits;
void NoteWait(std::uint64_t nominal) {
  std::lock_guard<std::mutex> lock(g_waitsLock);
  g_waits.push_back(nominal);
}

// After each play, 2 s of nominal time pass before the next one starts.
TEST_F(Services, MusicWaitsTwoNominalSecondsAfterEachPlay) {
  Mp3("/USB/Music/one.mp3");
  RMkelvaroGui& gui = Started();
  g_waits.clear();
  // Installed before the music starts so that the first wait is recorded too. The clear above
  // needs no lock, since nobody is writing yet.
  kv::SetNominalWaitWatcher(NoteWait);
  Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_OK); });
  auto starts = [&] {
    const auto log = Lines("/tmp/test_rmfp-music.log");
    return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("start ", 0) == 0; });
  };
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (starts() < 3 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The stop comes before the watcher is removed and before the plays are counted, so the number
  // of starts and the number of waits are both final when they are compared.
  Quiet([&] { gui.p_StopBGMusic(1); });
  kv::SetNominalWaitWatcher(nullptr);
  const auto played = starts();
  ASSERT_GE(played, 3);
  std::lock_guard<std::mutex> lock(g_waitsLock);
  // One wait after each play; the last may have been cut by the stop.
  EXPECT_GE(g_waits.size(), std::size_t(played - 1));
  // With three plays logged, two or three waits are right: two when the stop arrived during the
  // third play, three when it arrived in the gap after it.
  EXPECT_LE(g_waits.size(), std::size_t(played));
  // The watcher sees nominal time, so the value is 2,000,000 microseconds whatever the scale,
  // although the real pause is 20 ms.
  for (const std::uint64_t w : g_waits) EXPECT_EQ(w, 2000000u);
}

TEST_F(Services, MusicStopEndsAPlayerIgnoringQuit) {
  Mp3("/USB/Music/one.mp3");
  // The player neither obeys quit nor ends soon: even scaled to a hundredth, 600000 ms is 6 s,
  // longer than the 5 s the stop is allowed below. The stop can therefore pass only by ending the
  // process itself.
  tree_.Write("/tmp/test_rmfp.conf", "ignore_quit=1\nduration_ms=600000\n");
  RMkelvaroGui& gui = Started();
  Quiet([&] { gui.p_StartBGMusic("/USB/Music/"); });
  while (Lines("/tmp/test_rmfp-music.log").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto start = Clock::now();
  Quiet([&] { gui.p_StopBGMusic(0); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(Running("test_rmfp"));
  // Started again, one player plays.
  Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_OK); });
  Quiet([&] { gui.p_StopBGMusic(0); });
  EXPECT_FALSE(Running("test_rmfp"));
}

TEST_F(Services, MusicListsEmptyOrUnsafeStopAndAFailedThreadStartsAgain) {
  fs::create_directories(tree_.Host("/USB/Empty"));
  RMkelvaroGui& gui = Started();
  std::string out = Quiet([&] {
    gui.p_StartBGMusic("/USB/Empty/");
    // The thread finds nothing to play and ends by itself, without a stop from here. The loop
    // gives it 500 steps of 5 ms, about 2.5 s.
    for (int i = 0; i < 500 && gui.BGMusicPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_FALSE(gui.BGMusicPlaying());
  EXPECT_NE(out.find("is empty !!"), std::string::npos) << out;
  // Over-long lines and relative names are passed over.
  tree_.Write("/tmp/list", std::string(3000, 'a') + "\n-x.mp3\nrelative.mp3\n/USB/Music/one.mp3\n");
  testing::internal::CaptureStdout();
  // The list is replaced and the playlist functions are called directly on the test's thread,
  // which works because the music thread has already ended and no longer reads the file.
  ASSERT_EQ(std::rename(tree_.Host("/tmp/list").c_str(), tree_.Host("/tmp/.bg_music_list").c_str()), 0);
  ASSERT_EQ(gui.p_BGMusicThread_open_playlist(), RM_OK);
  char line[1024];
  // Just the last of the four lines is acceptable. The 3000-character line exceeds the 1024-byte
  // buffer, and its remainder must not come back as a name of its own.
  EXPECT_EQ(gui.p_BGMusicThread_get_next_playlist(line, sizeof line), 1);
  EXPECT_STREQ(line, "/USB/Music/one.mp3");
  EXPECT_EQ(gui.p_BGMusicThread_get_next_playlist(line, sizeof line), 1);
  EXPECT_STREQ(line, "/USB/Music/one.mp3") << "the list loops";
  gui.p_BGMusicThread_close_playlist();
  testing::internal::GetCapturedStdout();
  // A thread that cannot be made leaves the music stopped, icons off.
  Mp3("/USB/Music/one.mp3");
  // The setting names the call to fail and, after the colon, the thread it is for, so other
  // threads can still be created.
  sim_fail_set("RMCreateThread:p_BGMusicThread");
  out = Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_ERROR); });
  EXPECT_NE(out.find("Cannot create p_BGMusicThread thread"), std::string::npos);
  EXPECT_FALSE(gui.BGMusicPlaying());
  sim_fail_set("");
  // The failed start must not leave the music marked as playing, or this one would be refused like
  // a second start.
  Quiet([&] { EXPECT_EQ(gui.p_StartBGMusic("/USB/Music/"), RM_OK); });
  EXPECT_TRUE(gui.BGMusicPlaying());
  Quiet([&] { gui.p_StopBGMusic(0); });
}

TEST_F(Services, SlideShowStateStampsItsStart) {
  RMkelvaroGui& gui = Gui(false);
  gui.kq_setSlideShow(1);
  const RMuint64 first = gui.SlideShowStartMs();
  EXPECT_EQ(gui.SlideShowStarted(), 1);
  EXPECT_GT(first, 0u);
  // Lets the millisecond clock move on, so a stamp wrongly renewed by the next call would differ
  // from the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  gui.kq_setSlideShow(0);
  EXPECT_EQ(gui.SlideShowStartMs(), first);
  EXPECT_EQ(gui.GetSlideShowState(), 0u);
}

TEST_F(Services, ListFileStartsAtTheFocusAndLeavesOutOtherNames) {
  // The list file holds one path per line, so a name containing a newline would read as two
  // entries and has to be left out; song.mp3 goes because it is no picture. The remaining five are
  // rotated to begin at the focus: 3, 4, 5, then 1, 2.
  const std::vector<std::string> files = {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "song.mp3", "bad\nname.jpg"};
  RMkelvaroGui& gui = List(files, kPhotos, "3.jpg");
  ASSERT_EQ(gui.p_isoDate2file("/tmp/.slide_show_list"), RM_OK);
  EXPECT_EQ(Lines("/tmp/.slide_show_list"),
            (std::vector<std::string>{"/USB/3.jpg", "/USB/4.jpg", "/USB/5.jpg", "/USB/1.jpg", "/USB/2.jpg"}));
}

TEST_F(Services, WorkersAlternateAndAFailedStartAnswers9) {
  std::vector<std::string> files = {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"};
  for (const auto& f : files) {
    fs::create_directories(tree_.Host("/USB"));
    ASSERT_TRUE(kv::Run({"convert", "-size", "8x8", "xc:red", tree_.Host("/USB/" + f)}).status.Ok());
  }
  RMkelvaroGui& gui = List(files, kPhotos, "3.jpg");
  p_sd_slide_time = 1;
  ASSERT_EQ(StartShow(gui), RM_OK);
  EXPECT_TRUE(p_sd_is_slideshow_mode());
  const auto until = Clock::now() + std::chrono::seconds(10);
  // Six lines are one more than there are pictures, so the wait covers the wrap from the last
  // picture to the first.
  while (Lines("/tmp/slide_show-shown.log").size() < 6 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Quiet([&] { gui.p_sd_stop_slideshow(); });
  EXPECT_FALSE(p_sd_is_slideshow_mode());
  const auto shown = Lines("/tmp/slide_show-shown.log");
  ASSERT_GE(shown.size(), 6u);
  // Each line is the worker's number and the picture. Workers 1 and 3 take turns, and because five
  // is odd the second round swaps them: 3.jpg is shown first by worker 1 and then by worker 3.
  const std::vector<std::string> expected = {"1 /USB/3.jpg", "3 /USB/4.jpg", "1 /USB/5.jpg",
                                             "3 /USB/1.jpg", "1 /USB/2.jpg", "3 /USB/3.jpg"};
  // More pictures may have been shown before the stop took effect, so the comparison covers the
  // first six.
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6), expected);
  EXPECT_FALSE(Running("slide_show"));
  // The second worker cannot start: the first is stopped, 9.
  sim_fail_set("RMCreateThread:p_sd_thread_fun1");
  // The first worker already exists when the second fails, so the start has to undo it: afterwards
  // neither the mode nor a slide-show process may remain.
  const std::string out = Quiet([&] { EXPECT_EQ(gui.p_sd_start_slideshow(), RM_ERROR); });
  EXPECT_NE(out.find("create thread 1 failed"), std::string::npos) << out;
  EXPECT_FALSE(p_sd_is_slideshow_mode());
  EXPECT_FALSE(Running("slide_show"));
  sim_fail_set("");
  // A slide time of 0 s is kept as a setting but does not start the workers.
  p_sd_slide_time = 0;
  Quiet([&] { EXPECT_EQ(gui.p_sd_start_slideshow(), RM_ERROR); });
}

TEST_F(Services, PreviewsOfAPhotoAndAClipThenCleared) {
  fs::create_directories(tree_.Host("/USB"));
  ASSERT_TRUE(kv::Run({"convert", "-size", "800x600", "xc:red", tree_.Host("/USB/a.jpg")}).status.Ok());
  ASSERT_TRUE(kv::Run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=d=1:s=640x360",
                       tree_.Host("/USB/b.mp4")})
                  .status.Ok());
  // Off: nothing made.
  RMkelvaroGui& gui = List({"a.jpg", "b.mp4"}, kVideos);
  p_preview_media = 0;
  // Removed after the list was shown, so that the folder's existence alone tells whether the next
  // call made anything.
  fs::remove_all(tree_.Host("/tmp/preview"));
  const RMuint32 a = 0, b = 1;
  gui.p_preview_prefetch(a, 0);
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/preview")));
  p_preview_media = 1;
  Quiet([&] {
    for (RMuint32 e = 0; e < gui.Navigation()->m_isoData.numItems; ++e) gui.p_preview_prefetch(e, 0);
  });
  for (RMuint32 e : {a, b}) {
    kv::RunOptions o;
    o.captureFirstLine = true;
    const std::string file = tree_.Host("/tmp/preview/" + std::to_string(e) + "_s.jpg");
    const std::string size = kv::Run({"identify", "-format", "%w %h", file}, o).firstLine;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << file;
    EXPECT_LE(w, 200);
    EXPECT_LE(h, 150);
    // The picture is fitted into 200x150 with its proportions kept, so one side reaches its limit.
    // 800x600 gives 200x150 exactly; 640x360 is limited by its width and comes out about 112 high.
    EXPECT_TRUE(w == 200 || h == 150) << size;
  }
  // A foreign process of the same kind lives through the clear.
  const pid_t foreign = kv::Start({"sleep", "30"});
  Quiet([&] { gui.p_preview_prefetch_clear(); });
  EXPECT_TRUE(fs::is_empty(tree_.Host("/tmp/preview")));
  // Signal 0 delivers nothing and just tells whether the process exists.
  EXPECT_EQ(::kill(foreign, 0), 0);
  kv::Stop(foreign, 100);
  p_preview_media = 0;
}

TEST_F(Services, MusicSelectionMakesNoPreviews) {
  RMkelvaroGui& gui = List({"a.mp3"}, kMusic);
  fs::remove_all(tree_.Host("/tmp/preview"));
  p_preview_media = 1;
  Quiet([&] { gui.p_preview_prefetch(0, 0); });
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/preview")));
  p_preview_media = 0;
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A TCP port on 127.0.0.1 that accepts connections and never answers.
class SilentPort {
 public:
  SilentPort() {
    // Close-on-exec keeps the programs the test starts from inheriting the socket, which would
    // hold the port open after this object is gone.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one and getsockname reads it back. Nothing ever
    // calls accept: the kernel completes connections from the listen queue, so a client connects,
    // sends its request and waits.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Reuses the local list of the base fixture and then rewrites its entries as a media server's, so
// the rows come from real files while the addresses are chosen by the test. ServerFolder leaves
// previews switched on; its callers switch them off again.
class ServerPreviews : public Services {
 protected:
  // A media-server folder of `count` videos whose album art is `uri(i)`.
  RMkelvaroGui& ServerFolder(int count, const std::function<std::string(int)>& uri) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) files.push_back("v" + std::to_string(i) + ".mp4");
    RMkelvaroGui& gui = List(files, kVideosSelection);
    Quiet([&] { gui.SetPlayerMode(KELVARO_MODE_FILES); });
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    // The entries are written straight into the navigation's own pool, so the test has nothing to
    // free.
    nav->m_isoData.entries = nav->IsoPool();
    nav->m_isoData.numItems = RMuint32(count);
    for (int i = 0; i < count; ++i) {
      typeIsoFile& e = nav->m_isoData.entries[i];
      std::snprintf(e.name, sizeof e.name, "v%d.mp4", i);
      std::snprintf(e.albumArtUri, sizeof e.albumArtUri, "%s", uri(i).c_str());
      e.isDir = 0;
    }
    fs::remove_all(tree_.Host("/tmp/preview"));
    p_preview_media = 1;
    return gui;
  }
  static constexpr RMuint32 kVideosSelection = 161;
  // This process's children whose command line names `url`: the fetch
  // tool, or what it runs in its place.
  static std::vector<pid_t> Fetching(const std::string& url) {
    std::vector<pid_t> pids;
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = pid_t(std::stol(name));
      std::ifstream cmd(e.path() / "cmdline");
      std::string text, part;
      while (std::getline(cmd, part, '\0')) text += part + " ";
      // Limited to children of this process, as another process could carry the same address on
      // its command line.
      if (text.find(url) != std::string::npos && kv::IsOwnChild(pid)) pids.push_back(pid);
    }
    // The order of /proc entries is not guaranteed, and HeldFetches compares two of these lists
    // for equality.
    std::sort(pids.begin(), pids.end());
    return pids;
  }
  // The fetches of `url` once `count` run, after a pause that a fetch which
  // could end would not outlast.
  static std::vector<pid_t> HeldFetches(const std::string& url, std::size_t count) {
    // Waits up to about 5 s for the wanted number, then looks again 100 ms later. If the process
    // ids changed, a fetch ended or was replaced and the result is empty, so a caller checking the
    // size fails.
    std::vector<pid_t> pids;
    for (int i = 0; i < 500 && (pids = Fetching(url)).size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Fetching(url) == pids ? pids : std::vector<pid_t>{};
  }
  std::vector<std::string> PreviewFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tree_.Host("/tmp/preview"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ServerPreviews, AlbumArtFromAnHttpServer) {
  fs::create_directories(tree_.Host("/art"));
  ASSERT_TRUE(kv::Run({"convert", "-size", "200x150", "xc:blue", tree_.Host("/art/cover.jpg")}).status.Ok());
  kv_test::HttpServer server(tree_.Host("/art"), tree_.Host("/tmp/http-server.log"));
  const std::string base = server.Base();
  ASSERT_FALSE(base.empty());
  // Three cases by index: a proper address, one that begins like a command-line option, and none
  // at all.
  RMkelvaroGui& gui = ServerFolder(3, [&](int i) {
    return i == 0 ? base + "cover.jpg" : i == 1 ? std::string("-o/tmp/owned") : std::string();
  });
  Quiet([&] {
    for (RMuint32 e = 0; e < 3; ++e) gui.p_preview_prefetch(e, 0);
  });
  for (int i = 0; i < 500 && gui.PreviewJobs() && fs::file_size(tree_.Host("/tmp/preview/0_s.jpg")) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // With 1 as second argument the call waits for the job, so the comparison below does not read a
  // half-written file.
  Quiet([&] { gui.p_preview_prefetch(0, 1); });  // waited for
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/preview/0_s.jpg")), guitest::ReadFile(tree_.Host("/art/cover.jpg")));
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/preview/1_s.jpg"))) << "an address read as an option is refused";
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/owned")));
  Quiet([&] { gui.p_preview_prefetch_clear(); });
  p_preview_media = 0;
}

// A page change on the file list: the fetches of the page left, held open
// by a server that never answers, are ended and reaped and their files gone
// before the new page's start; a foreign job lives.
TEST_F(ServerPreviews, PageChangeEndsTheFirstPagesJobs) {
  SilentPort silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/art.jpg";
  // The go-up row and 11 files on the first page, 3 on the second.
  std::vector<std::string> files;
  // Numbering starts at 10 so that all names have two digits and sort in numeric order; v2 would
  // sort after v10. Together with the go-up row there are 15 rows, 12 on the first page and 3 on
  // the second.
  for (int i = 0; i < 14; ++i) files.push_back("v" + std::to_string(10 + i) + ".mp4");
  RMkelvaroGui& gui = List(files, kVideosSelection);
  Quiet([&] { gui.SetPlayerMode(KELVARO_MODE_FILES); });
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  for (RMuint32 i = 0; i < nav->m_isoData.numItems; ++i) {
    typeIsoFile& e = nav->m_isoData.entries[i];
    std::snprintf(e.albumArtUri, sizeof e.albumArtUri, "%s", url.c_str());
  }
  fs::remove_all(tree_.Host("/tmp/preview"));
  p_preview_media = 1;
  const pid_t foreign = kv::Start({"sleep", "30"});
  Quiet([&] { gui.SendKey(RM_HW_PAGE_DOWN); });
  ASSERT_EQ(gui.PreviewJobs(), 3u);
  const std::vector<std::string> pageLeft = PreviewFiles();
  ASSERT_EQ(pageLeft.size(), 3u);
  const std::vector<pid_t> held = HeldFetches(url, 3);
  ASSERT_EQ(held.size(), 3u);
  const auto start = Clock::now();
  Quiet([&] { gui.SendKey(RM_HW_PAGE_UP); });
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  for (pid_t pid : held) {
    // An ended process that has not been reaped still accepts signal 0. ESRCH therefore proves
    // both that the fetch ended and that it was collected.
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << pid << " still there (running or not reaped)";
    EXPECT_EQ(errno, ESRCH) << pid;
  }
  // Twelve rows are shown, but the go-up row has no preview, which leaves 11 jobs.
  EXPECT_EQ(gui.PreviewJobs(), 11u);
  const std::vector<std::string> pageShown = PreviewFiles();
  EXPECT_EQ(pageShown.size(), 11u);
  for (const std::string& f : pageLeft)
    EXPECT_EQ(std::count(pageShown.begin(), pageShown.end(), f), 0) << f << " of the page left";
  EXPECT_EQ(HeldFetches(url, 11).size(), 11u);
  Quiet([&] { gui.p_preview_prefetch_clear(); });
  EXPECT_TRUE(Fetching(url).empty());
  EXPECT_TRUE(kv::IsOwnChild(foreign)) << "a foreign job lives";
  EXPECT_EQ(::kill(foreign, 0), 0);
  kv::Stop(foreign, 100);
  p_preview_media = 0;
}

// INFO during the worker show over names a shell would run: exiftool's
// values are shown, and no name runs anything.
TEST_F(Services, WorkerInfoOverHostileNames) {
  // If a shell interpreted the first name, its touch would create a file beginning with P. The
  // others try backquotes, a leading dash and an unpaired quote.
  const std::vector<std::string> names = {"a b;touch P$(id).jpg", "`id`.jpg", "-x.jpg", "it's.jpg"};
  fs::create_directories(tree_.Host("/USB"));
  int model = 0;
  for (const std::string& n : names) {
    const std::string host = tree_.Host("/USB/" + n);
    ASSERT_TRUE(kv::Run({"convert", "-size", "16x12", "xc:red", host}).status.Ok());
    ASSERT_TRUE(kv::Run({"exiftool", "-q", "-overwrite_original", "-Make=Kelva", "-Model=K" + std::to_string(model++),
                         "--", host})
                    .status.Ok());
  }
  RMkelvaroGui& gui = List(names, kPhotos, names[0]);
  gui.infoShown = 1;
  p_sd_slide_time = 1;
  ASSERT_EQ(StartShow(gui), RM_OK);
  const auto until = Clock::now() + std::chrono::seconds(20);
  // Five lines over four pictures mean that each name has been shown at least once.
  while (Lines("/tmp/slide_show-shown.log").size() < 5 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Quiet([&] { gui.p_sd_stop_slideshow(); });
  ASSERT_GE(Lines("/tmp/slide_show-shown.log").size(), 5u);
  const std::string current = SlideShowCurrentFile();
  ASSERT_FALSE(current.empty());
  guiTextTableType table{};
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  ASSERT_EQ(nav->GetTextTable(nav->FixedTextTable(FIXED_PHOTO_INFO_TABLE), &table), RM_OK);
  ASSERT_GE(table.nbItems, 2);
  // The last information drawn is one picture's, as exiftool gives it.
  const std::string line = table.items[1]->row.text;
  EXPECT_TRUE(line == "Kelva K0" || line == "Kelva K1" || line == "Kelva K2" || line == "Kelva K3") << line;
  // Each name reached the script as one argument.
  std::string calls = guitest::ReadFile(tree_.Host("/tmp/firmware-calls.log"));
  EXPECT_NE(calls.find("/upgrade/exif.sh '/USB/a b;touch P$(id).jpg'"), std::string::npos);
  EXPECT_NE(calls.find("slide_show '-oscaler' '1' '-asp' '0' '0' '-p_slidetime' '1' '/USB/a b;touch P$(id).jpg'"),
            std::string::npos) << calls.substr(0, 2000);
  // A touch run by a shell would write to its working directory, so both the tree and the test's
  // own directory are searched.
  for (const auto& e : fs::recursive_directory_iterator(tree_.Host("/")))
    EXPECT_NE(e.path().filename().string().rfind("P", 0), 0u) << e.path();
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_NE(e.path().filename().string().rfind("P", 0), 0u) << e.path();
}

// The music thread draws its icons under the display mutex.
TEST_F(Services, MusicThreadDrawsUnderTheDisplayMutex) {
  Mp3("/USB/Music/one.mp3");
  RMkelvaroGui& gui = Started();
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  std::string out;
  testing::internal::CaptureStdout();
  // Taken before the music starts, so the thread cannot draw first. The 300 ms below are ample for
  // a first play at this scale, which makes an empty log mean that the thread is waiting.
  nav->kq_enter_screensaver_lock();
  gui.p_StartBGMusic("/USB/Music/");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const bool drawnWhileHeld = !Lines("/tmp/test_rmfp-music.log").empty();
  nav->kq_leave_screensaver_lock();
  for (int i = 0; i < 500 && Lines("/tmp/test_rmfp-music.log").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  gui.p_StopBGMusic(0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(drawnWhileHeld) << "the thread waited for the mutex before its first file";
  EXPECT_FALSE(Lines("/tmp/test_rmfp-music.log").empty());
}

}  // namespace

namespace {

// The slide time the picture threads and workers read follows the setting.
TEST_F(Services, SlideTimeSettingSetsTheSharedTime) {
  RMkelvaroGui& gui = Started();
  Quiet([&] {
    EXPECT_EQ(gui.p_sd_set_slidetime("119"), RM_OK);
    EXPECT_EQ(p_sd_slide_time.load(), 119u);
    EXPECT_EQ(gui.p_sd_set_slidetime("0"), RM_OK);
    EXPECT_EQ(p_sd_slide_time.load(), 0u);
    // 119 is the largest value accepted, and a refused one leaves the previous setting, here 0, in
    // place.
    EXPECT_EQ(gui.p_sd_set_slidetime("120"), RM_ERROR);
    EXPECT_EQ(p_sd_slide_time.load(), 0u);
  });
}

// A media server's list: the URI, then the entry index, per picture.
TEST_F(ServerPreviews, ServerListFileHoldsUriAndIndexLines) {
  RMkelvaroGui& gui = ServerFolder(3, [](int) { return std::string(); });
  typeIsoFile* e = gui.Navigation()->m_isoData.entries;
  // The clip in the middle is dropped, yet c.png keeps index 2: the number is the entry's place in
  // the folder, not its position among the pictures.
  const char* uris[] = {"http://127.0.0.1:1/a.jpg", "http://127.0.0.1:1/b.mp4", "http://127.0.0.1:1/c.png"};
  for (int i = 0; i < 3; ++i) std::snprintf(e[i].uri, sizeof e[i].uri, "%s", uris[i]);
  ASSERT_EQ(gui.p_isoDate2file("/tmp/.slide_show_list"), RM_OK);
  EXPECT_EQ(Lines("/tmp/.slide_show_list"),
            (std::vector<std::string>{"http://127.0.0.1:1/a.jpg", "0", "http://127.0.0.1:1/c.png", "2"}));
  p_preview_media = 0;
}

// On a media server the worker show takes the file list with the picture
// shown: its row is remembered and, the OSD hidden, its page becomes the
// list's page.
TEST_F(ServerPreviews, WorkerShowTurnsTheServerListToThePicturesPage) {
  constexpr int kCount = 30;
  RMkelvaroGui& gui = ServerFolder(kCount, [](int) { return std::string(); });
  p_preview_media = 0;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const std::string one = tree_.Host("/USB/one.jpg");
  ASSERT_TRUE(kv::Run({"convert", "-size", "8x8", "xc:red", one}).status.Ok());
  for (int i = 0; i < kCount; ++i) {
    const std::string uri = "/USB/p" + std::to_string(i) + ".jpg";
    fs::copy_file(one, tree_.Host(uri), fs::copy_options::overwrite_existing);
    std::snprintf(nav->m_isoData.entries[i].uri, sizeof nav->m_isoData.entries[i].uri, "%s", uri.c_str());
  }
  typeIsoListData& list = nav->m_isoList;
  ASSERT_GT(list.rowsPerPage, 0);
  ASSERT_GT(list.numRows, list.rowsPerPage + 1u);
  // The last row's picture is on a later page than the list shows.
  const RMuint32 row = list.numRows - 1;
  // Rows and entries are numbered separately, so the row's picture has to be looked up through
  // this table.
  const RMuint32 entry = list.isDataIndex[row];
  ASSERT_GT(row / list.rowsPerPage, 0u);
  const std::string target = "/USB/p" + std::to_string(entry) + ".jpg";
  list.currentPage = 0;
  Scale("0.1");  // a picture stays long enough to be seen
  p_sd_slide_time = 1;
  ASSERT_EQ(StartShow(gui), RM_OK);
  bool followed = false;
  RMuint32 page = 0, remembered = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(60); !followed && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
      // The worker changes the page and the remembered row while the show runs, so both are read
      // under the list's mutex. The inner block releases it before the rest of the loop goes on.
      RMkelvaroGuiNavigation::ListLock lock(nav->ListMutex());
      page = list.currentPage;
      remembered = nav->m_rememberedRow;
    }
    // The row splits into page and place on the page: at 12 rows a page, for example, row 30 is
    // place 6 of page 2, both counted from 0.
    followed = SlideShowCurrentFile() == target && page == row / list.rowsPerPage &&
               remembered == row % list.rowsPerPage;
  }
  Quiet([&] { gui.p_sd_stop_slideshow(); });
  EXPECT_TRUE(followed) << target << " page " << page << " row " << remembered << "\n"
                        << guitest::ReadFile(tree_.Host("/tmp/slide_show-shown.log"));
}

}  // namespace

namespace {

// PAUSE holds the show (both pause files), another key goes on; a folder
// without pictures ends the show at once, OSD back.
TEST_F(Services, WorkerPauseHoldsAndAnEmptyListEnds) {
  std::vector<std::string> files = {"1.jpg", "2.jpg"};
  fs::create_directories(tree_.Host("/USB"));
  for (const auto& f : files)
    ASSERT_TRUE(kv::Run({"convert", "-size", "8x8", "xc:red", tree_.Host("/USB/" + f)}).status.Ok());
  tree_.Write("/USB/song.mp3", "x");
  RMkelvaroGui& gui = List({"1.jpg", "2.jpg", "song.mp3"}, kPhotos);
  p_sd_slide_time = 1;
  ASSERT_EQ(StartShow(gui), RM_OK);
  const auto first = Clock::now() + std::chrono::seconds(10);
  while (Lines("/tmp/slide_show-shown.log").empty() && Clock::now() < first)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_FALSE(Lines("/tmp/slide_show-shown.log").empty()) << "no picture shown";
  Quiet([&] { gui.p_sd_pause_slideshow(); });
  EXPECT_TRUE(fs::exists(tree_.Host("/tmp/.slide_show_token_halt1")));
  EXPECT_TRUE(fs::exists(tree_.Host("/tmp/.slide_show_token_halt3")));
  const std::size_t held = Lines("/tmp/slide_show-shown.log").size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // six slide times
  EXPECT_LE(Lines("/tmp/slide_show-shown.log").size(), held + 1) << "at most the one waiting its token";
  Quiet([&] { gui.p_sd_restart_slideshow(); });
  EXPECT_FALSE(fs::exists(tree_.Host("/tmp/.slide_show_token_halt1")));
  const auto until = Clock::now() + std::chrono::seconds(10);
  // One further picture may be the one that was already waiting at the pause, so three more are
  // needed to show that the workers really go on.
  while (Lines("/tmp/slide_show-shown.log").size() < held + 3 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(Lines("/tmp/slide_show-shown.log").size(), held + 3) << "going on after the pause";
  Quiet([&] { gui.p_sd_stop_slideshow(); });
  // No pictures: the workers end the show themselves.
  fs::remove(tree_.Host("/USB/1.jpg"));
  // List adds missing files but removes none, so both pictures have to go before the folder is
  // listed again.
  fs::remove(tree_.Host("/USB/2.jpg"));
  RMkelvaroGui& empty = List({"song.mp3"}, kPhotos);
  // The worker says so after the show's mode is off: the stop, which joins
  // it, is captured with the wait.
  bool ended = false;
  const std::string out = Quiet([&] {
    ASSERT_EQ(empty.p_sd_start_slideshow(), RM_OK);
    for (int i = 0; i < 500 && p_sd_is_slideshow_mode(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Noted before the stop, which would switch the mode off itself and hide a show that had not
    // ended on its own.
    ended = !p_sd_is_slideshow_mode();
    empty.p_sd_stop_slideshow();
  });
  EXPECT_TRUE(ended);
  EXPECT_NE(out.find("main stop by thread"), std::string::npos) << out;
  EXPECT_TRUE(empty.Navigation()->OsdVisible());
}

}  // namespace
