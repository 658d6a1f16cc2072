// Playing and saving videos of the video site against the site stand-in
// (python3 http.server), with GNU wget and with busybox wget first on PATH.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "common/process_runner.h"
#include "controller_fixture.h"
#include "sim/sim_core.h"

namespace controllertest {
namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Site() writes this entry file and Ready() makes it the GUI's current one, so both must use the
// same path. Its name, space included, becomes the saved file's name "A clip.mp4".
const char kEntry[] = "/YouTube/most_viewed/All/today/A clip";

// The site stand-in on a free port of 127.0.0.1, its fixtures in the tree.
class SiteServer {
 public:
  // Starts the server and then polls its output until it has told its port. After 60 seconds
  // without one, port_ stays 0; a constructor cannot use ASSERT, so each test that makes a server
  // checks Port() first.
  SiteServer(const guitest::DeviceTree& tree, const std::vector<std::string>& options) : tree_(tree) {
    std::vector<std::string> argv{"python3", std::string(KV_SOURCE_DIR) + "/tests/support/video_site_server.py",
                                  "--fixtures", tree.Host("/tmp/site"), "--log", tree.Host("/tmp/site.log")};
    argv.insert(argv.end(), options.begin(), options.end());
    kv::RunOptions o;
    o.program = "python3";
    o.stdoutPath = "/tmp/site.out";
    o.stderrPath = "/tmp/site.err";
    pid_ = kv::Start(argv, o);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && port_ == 0) {
      const std::string out = ReadFile(tree.Host("/tmp/site.out"));
      // The line counts only once its newline is there: a read in the middle of a write could give
      // "port 80" of "port 8080" and a wrong port.
      if (out.rfind("port ", 0) == 0 && out.find('\n') != std::string::npos) port_ = std::stoi(out.substr(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SiteServer() {
    // For POSIX kill a pid of 0 or less names a group or many processes, so only a positive pid is
    // stopped.
    if (pid_ > 0) kv::Stop(pid_, 2000);
  }
  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return ReadFile(tree_.Host("/tmp/site.log")); }
  std::string Clip() const { return ReadFile(tree_.Host("/tmp/site/clip.mp4")); }

 private:
  // A reference only: the tree must outlive the server. The tests keep the server as a local, so
  // it is stopped at the end of the test body, before TearDown.
  const guitest::DeviceTree& tree_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class VideoSitePlay : public FirmwareControllerTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FirmwareControllerTest::SetUp();
    fs::create_directories(tree_.Host("/opt/youtube"));
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/firmware/youtube/c.py", tree_.Host("/opt/youtube/c.py"));
    fs::create_directories(tree_.Host("/USB/disk1"));
    // wget through a recorder on PATH, GNU's or busybox's behind it.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(tree_.Host("/tmp/bin"));
    const std::string real = GetParam() ? "/usr/bin/busybox wget" : "/usr/bin/wget";
    // Each call adds one line to wget.calls: "$*" joins the arguments for the log, while "$@"
    // hands them on unchanged, spaces included. With exec wget takes the shell's place, so its
    // exit status and any signal are its own.
    tree_.Write("/tmp/bin/wget", "#!/bin/sh\necho \"$*\" >> \"$DEVICE_ROOT/tmp/wget.calls\"\nexec " + real + " \"$@\"\n");
    ::chmod(tree_.Host("/tmp/bin/wget").c_str(), 0755);
    ::setenv("PATH", (tree_.Host("/tmp/bin") + ":" + oldPath_).c_str(), 1);
    // Must be in ctx_ before Started() makes the GUI. ctx_ gets the bare address; player_ owns the
    // object and keeps it until after TearDown.
    player_ = std::make_unique<TimedPlayer>(&ctx_);
    ctx_.player = player_.get();
  }
  // PATH belongs to the whole process: without this the recorder's folder would stay in front for
  // the tests that follow.
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    FirmwareControllerTest::TearDown();
  }
  // The site's answer file and one entry file whose page is on `base`.
  void Site(const std::string& base) {
    tree_.Write("/tmp/firmware-answer/video-site", base + "\n");
    // Nine lines: title, user, seconds, views, rating, category, page link, picture link and
    // description. The page link is also what a stopped clip is remembered by.
    tree_.Write(kEntry, "A clip\nuser\n2\n10\n4.0\nFilm\n" + base + "/watch?v=abc\n" + base +
                            "/vi/abc/default.jpg\nA short clip.\n");
  }
  // Sets the current entry file by hand, as choosing its row would, so no page has to be opened.
  // The GUI must exist first, hence Started() comes before the copy.
  RMkelvaroGui& Ready() {
    RMkelvaroGui& gui = Started();
    std::snprintf(gui.Navigation()->p_yt_get_current_file(), GUI_ISO_TEXT, "%s", kEntry);
    return gui;
  }
  // Returns what the play call printed; the status goes out through the pointer when one is given.
  // GoogleTest allows one stdout capture at a time, so this must not be called inside another.
  std::string Play(RMkelvaroGui& gui, RMstatus* status = nullptr) {
    testing::internal::CaptureStdout();
    const RMstatus s = gui.p_ytHandle_downloading_play();
    if (status) *status = s;
    return testing::internal::GetCapturedStdout();
  }
  std::string WgetCalls() { return ReadFile(tree_.Host("/tmp/wget.calls")); }
  // Traces the drawing of `f`; answers whether the first short message (the
  // busy one around the link script) was taken down before another came.
  bool BusyMessageHidden(const std::function<void()>& f) {
    const std::string trace = tree_.Host("/tmp/draw.trace");
    // The trace is on only while f runs, and is closed before the file is read so that every line
    // is in it.
    sim_trace_open(trace.c_str());
    f();
    sim_trace_open(nullptr);
    int draws = 0;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
      // Draw then hide gives true; draw, draw, hide gives false at the second draw. A hide before
      // the first draw is passed over, and a message that is never hidden ends in the false below.
      if (line.find("\"call\":\"gfxDrawEventBitmap\"") != std::string::npos && ++draws > 1) return false;
      if (line.find("\"call\":\"gfxHideEventBitmap\"") != std::string::npos && draws == 1) return true;
    }
    return false;
  }
  std::unique_ptr<TimedPlayer> player_;
  std::string oldPath_;
};

TEST_P(VideoSitePlay, HdFallsBackToSdAndTheStreamPlays) {
  SiteServer server(tree_, {"--404-hd"});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  RMkelvaroGui& gui = Ready();
  // With hd set the link with fmt=22 is tried first and fmt=18 is the one to fall back on.
  gui.yt.hd = 1;
  std::string out;
  // The busy message goes before the video plays (message 42 follows).
  EXPECT_TRUE(BusyMessageHidden([&] { out = Play(gui); }));
  ASSERT_EQ(player_->opened.size(), 1u) << out;
  EXPECT_EQ(player_->opened[0], server.Base() + "/videoplayback?id=abc&fmt=18");
  EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_PLAY));
  EXPECT_NE(out.find("fmt=22) is not available"), std::string::npos) << out;
  EXPECT_NE(out.find("fmt=18) is available"), std::string::npos) << out;
  const std::string log = server.Log();
  // Had fmt=22 not been asked for, find would give npos, the largest value, and the comparison
  // would fail.
  EXPECT_LT(log.find("fmt=22"), log.find("fmt=18")) << log;
  // One probe for each format; playing the stream itself needs no further probe.
  EXPECT_EQ(Count(WgetCalls(), "--spider"), 2u);
}

TEST_P(VideoSitePlay, NeitherFormatAnswersAndNothingPlays) {
  SiteServer server(tree_, {"--404-all"});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  RMkelvaroGui& gui = Ready();
  gui.yt.hd = 1;
  // A link prepared by hand, without a format. Both formats are still tried on it, which gives the
  // two messages counted below.
  tree_.Write("/tmp/firmware-answer/c.py", server.Base() + "/videoplayback?id=abc\n");
  RMstatus status = RM_OK;
  const std::string out = Play(gui, &status);
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_TRUE(player_->opened.empty());
  EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(Count(out, "is not available"), 2u) << out;
}

TEST_P(VideoSitePlay, CachedPlayerDownloadsThenPlaysTheFileAndLaterPlaysItOffline) {
  SiteServer server(tree_, {});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  RMkelvaroGui& gui = Ready();
  gui.yt.cached = 1;
  const std::string out = Play(gui);
  const std::string cache = "/USB/disk1/Youtube/sd/A clip.mp4";
  ASSERT_EQ(player_->opened.size(), 1u) << out;
  EXPECT_EQ(player_->opened[0], cache);
  // Compared inside EXPECT_TRUE so that a mismatch prints the file's size and not the whole clip.
  EXPECT_TRUE(ReadFile(tree_.Host(cache)) == server.Clip()) << ReadFile(tree_.Host(cache)).size();
  EXPECT_TRUE(fs::exists(tree_.Host("/USB/disk1/.youtube")));
  EXPECT_TRUE(fs::is_directory(tree_.Host("/USB/disk1/Youtube/hd")));
  // Again: the cached file plays, nothing asks the site.
  const std::string before = server.Log();
  // The server is still up, so an unchanged log shows that the second play had no need of it, not
  // that it could not reach it.
  const std::string calls = WgetCalls();
  Play(gui);
  ASSERT_EQ(player_->opened.size(), 2u);
  EXPECT_EQ(player_->opened[1], cache);
  EXPECT_EQ(server.Log(), before);
  EXPECT_EQ(WgetCalls(), calls);
  // Saving it stops at the stored file, also without the site.
  testing::internal::CaptureStdout();
  // The save looks for the same file name as the cached play, so it finds the clip stored above
  // and fetches nothing.
  gui.p_ytHandle_save_disk();
  const std::string saved = testing::internal::GetCapturedStdout();
  EXPECT_NE(saved.find("is existed"), std::string::npos) << saved;
  EXPECT_EQ(server.Log(), before);
}

TEST_P(VideoSitePlay, DroppedDownloadLeavesNoFileUnderTheFinalName) {
  SiteServer server(tree_, {"--drop-after", "4000"});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  RMkelvaroGui& gui = Ready();
  gui.yt.cached = 1;
  RMstatus status = RM_OK;
  const std::string out = Play(gui, &status);
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_TRUE(player_->opened.empty()) << out;
  EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
  std::vector<std::string> left;
  // The iterator throws when the folder is missing, so the play must have come as far as making
  // it. An empty folder also rules out a partial file under another name.
  for (const auto& e : fs::directory_iterator(tree_.Host("/USB/disk1/Youtube/sd"))) left.push_back(e.path().filename());
  // The streamed part runs only when the check fails, and then there is a first element.
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_P(VideoSitePlay, AFolderAsTheDiskMarkMovesTheSaveToTheNextDisk) {
  SiteServer server(tree_, {});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  // With a folder of that name in place the mark file cannot be written, so disk1 is reported as
  // read-only and disk2 is used.
  fs::create_directories(tree_.Host("/USB/disk1/.youtube"));
  fs::create_directories(tree_.Host("/USB/disk2"));
  RMkelvaroGui& gui = Ready();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(BusyMessageHidden([&] { EXPECT_EQ(gui.p_ytHandle_save_disk(), RM_OK); }));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("disk (/USB/disk1) is read-only"), std::string::npos) << out;
  EXPECT_TRUE(ReadFile(tree_.Host("/USB/disk2/Youtube/sd/A clip.mp4")) == server.Clip());
  EXPECT_FALSE(fs::exists(tree_.Host("/USB/disk1/Youtube")));
  EXPECT_TRUE(player_->opened.empty());
}

TEST_P(VideoSitePlay, RefusedLinksReachNoWget) {
  SiteServer server(tree_, {});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  RMkelvaroGui& gui = Ready();
  const std::string longLink = server.Base() + "/videoplayback?id=" + std::string(1023 - server.Base().size() - 18, 'a');
  ASSERT_EQ(longLink.size(), 1023u);
  // One answer wget would read as an option, one with another scheme, one that is too long and one
  // that is only the start of a link.
  for (const std::string& answer : {std::string("-e x"), std::string("file:///etc/passwd"), longLink,
                                    std::string("http")}) {
    tree_.Write("/tmp/firmware-answer/c.py", answer + "\n");
    RMstatus status = RM_OK;
    Play(gui, &status);
    EXPECT_EQ(status, RM_ERROR) << answer.substr(0, 30);
    EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
  }
  EXPECT_TRUE(player_->opened.empty());
  // The recorder makes this file on its first run, so empty text means that wget was not started
  // at all, not even for a probe.
  EXPECT_EQ(WgetCalls(), "");
  EXPECT_EQ(server.Log(), "");
}

TEST_P(VideoSitePlay, APlantedLinkAsTheWorkFileIsNotWrittenThrough) {
  SiteServer server(tree_, {});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  tree_.Write("/etc/keep", "keep\n");
  // The work file's name is taken by a link to /etc/keep: writing through it would change that
  // file. The play must give up and leave both the link and its target as they are.
  fs::create_symlink(tree_.Host("/etc/keep"), tree_.Host("/tmp/.yt_downloading"));
  RMkelvaroGui& gui = Ready();
  RMstatus status = RM_OK;
  const std::string out = Play(gui, &status);
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_EQ(ReadFile(tree_.Host("/etc/keep")), "keep\n");
  EXPECT_TRUE(fs::is_symlink(tree_.Host("/tmp/.yt_downloading")));
  EXPECT_TRUE(player_->opened.empty()) << out;
  EXPECT_NE(out.find("is not available"), std::string::npos) << out;
}

TEST_P(VideoSitePlay, ASilentPortEndsWithinTheTimeOut) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one, which getsockname reads back below.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes connections for a listening socket by itself. The client therefore
  // connects and then waits for an answer that never comes, which a closed port would not test.
  ASSERT_EQ(::listen(s, 8), 0);  // never accepted, never answered
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  Site("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  RMkelvaroGui& gui = Ready();
  const auto start = std::chrono::steady_clock::now();
  RMstatus status = RM_OK;
  const std::string out = Play(gui, &status);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  ::close(s);
  EXPECT_EQ(status, RM_ERROR);
  // The limit is for the whole play call. The cast drops fractions, so 25.9 seconds still passes.
  EXPECT_LE(seconds, 25) << out;
  EXPECT_TRUE(player_->opened.empty());
  EXPECT_NE(out.find("is not available"), std::string::npos) << out;
}

TEST_P(VideoSitePlay, NoSelectedFileGivesUpAtOnce) {
  // Started() and not Ready(): no entry file is set, and no server is needed.
  RMkelvaroGui& gui = Started();
  RMstatus status = RM_OK;
  const std::string out = Play(gui, &status);
  EXPECT_EQ(status, RM_ERROR);
  EXPECT_NE(out.find("p_ytHandle_downloading_play() no selected file!"), std::string::npos);
  EXPECT_EQ(gui.PlayerState(), RMuint32(MEDIA_PLAYER_CLOSE));
  EXPECT_EQ(WgetCalls(), "");
}

// A clip stopped midway is kept by its page URL; playing it again asks
// first and opens nothing, and the answer plays it from the kept second or
// from the start.
TEST_P(VideoSitePlay, ClipStoppedMidwayIsOfferedForResumeOnReplay) {
  // The popup's keys, and where the clip starts then.
  const std::pair<std::vector<RMremoteKey>, RMuint32> answers[] = {
      {{RM_HW_SELECT}, 42},
      {{RM_HW_DOWN, RM_HW_SELECT}, 0},
  };
  SiteServer server(tree_, {});
  ASSERT_NE(server.Port(), 0);
  Site(server.Base());
  const std::string link = server.Base() + "/videoplayback?id=abc&fmt=18";
  for (const auto& [keys, from] : answers) {
    SCOPED_TRACE(from);
    RMkelvaroGui& gui = Started();
    Quiet([&] { gui.PlayYoutube(nullptr); });
    std::snprintf(gui.Navigation()->p_yt_get_current_file(), GUI_ISO_TEXT, "%s", kEntry);
    // The same player serves both rounds, so the links of the round before are dropped first.
    player_->opened.clear();
    std::string out = Play(gui);
    ASSERT_EQ(player_->opened, (std::vector<std::string>{link})) << out;
    // The first play of a round starts without a question. In the second round this also shows
    // that the first round's stop is no longer offered.
    EXPECT_EQ(out.find("wait for resume"), std::string::npos) << out;
    // Stands for 42 seconds played; the stop keeps this value for the resume.
    gui.fileInfo.playTime = 42;
    Quiet([&] { gui.SendKey(RM_HW_STOP); });
    // Looked up by the /watch page, not by the /videoplayback link that the player opened.
    EXPECT_EQ(gui.p_hit_video_record((server.Base() + "/watch?v=abc").c_str()), 0u);
    State(gui, MEDIA_PLAYER_CLOSE);
    // The row chosen again.
    std::snprintf(gui.Navigation()->p_yt_get_current_file(), GUI_ISO_TEXT, "%s", kEntry);
    RMstatus status = RM_OK;
    out = Play(gui, &status);
    // An error although nothing failed: no play has begun, as the popup's answer must come first.
    EXPECT_EQ(status, RM_ERROR);
    EXPECT_EQ(player_->opened.size(), 1u) << out;
    EXPECT_EQ(gui.wait_for_user_resume, 1) << out;
    EXPECT_EQ(gui.resumeTime, 42u);
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    ASSERT_EQ(nav->m_currentObject, nav->FixedPopup(FIXED_REPLAY_POPUP));
    out = Quiet([&] {
      for (RMremoteKey k : keys) gui.SendKey(k);
    });
    EXPECT_EQ(player_->opened, (std::vector<std::string>{link, link})) << out;
    EXPECT_EQ(gui.resumeTime, from);
    RMuint8 times[8] = {};
    // The jump waits for the media information, so a notification with zeroed times is sent by
    // hand. Only the resume from 42 jumps; a start from 0 prints no jump line.
    out = Quiet([&] { gui.Notify(KELVARO_MESSAGE_MEDIA_INFO, times); });
    EXPECT_EQ(out.find("p_File_jump() special=0 seeksec=42") != std::string::npos, from != 0) << out;
    EXPECT_EQ(gui.wait_for_user_resume, 0);
    State(gui, MEDIA_PLAYER_CLOSE);
  }
}

// The names end in /Gnu or /Busybox, which tells the two runs apart in the results and in a test
// filter.
INSTANTIATE_TEST_SUITE_P(Wget, VideoSitePlay, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Busybox" : "Gnu"; });

}  // namespace
}  // namespace controllertest
