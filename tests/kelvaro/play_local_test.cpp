// kelvaro playing a USB folder with remote keys: SELECT on a clip hands its
// path to the external player as one argument, RIGHT and LEFT step through
// the folder, STOP leaves the list, and a chosen clip plays alone; the
// track keys and a digit jump where they say and INFO shows the clip's
// length and position; the instant menu's repeat plays the folder round.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "common/process_runner.h"
#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kLeft = 20, kRight = 21, kSelect = 22, kInfo = 23, kPrevious = 33,
                   kNext = 34, kStop = 36, kPause = 37, kDigit5 = 43;
constexpr int kClips = 4;
constexpr const char* kFolder = "/USB/Videos/Many Clips/";

class KelvaroPlay : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    for (int i = 1; i <= kClips; ++i) tree_.WriteFile(ClipPath(i), "x");
    tree_.WriteFile("/USB/Videos/Trailer.mp4", "x");
    tree_.WriteFile("/USB/Music/tone.mp3", "x");
    // Each clip plays for 4 nominal seconds (1 s at the session's scale).
    tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=4000\n");
  }
  static std::string ClipPath(int i) {
    char name[96];
    std::snprintf(name, sizeof name, "%sClip %02d.mp4", kFolder, i);
    return name;
  }
  // The external player's calls so far, each naming the path it was given.
  size_t PlayerCalls(const std::string& path) {
    size_t n = 0;
    for (const std::string& line : tree_.Calls("test_rmfp.mkv"))
      if (line.find("'" + path + "'") != std::string::npos) ++n;
    return n;
  }
  // The external player's runs that have read their length from
  // test_rmfp.conf (it logs its call before it reads the file).
  size_t LengthsRead(const std::string& path) {
    size_t n = 0;
    for (const std::string& line : TraceLines("test_rmfp.mkv"))
      if (line.find("\"" + path + "\"") != std::string::npos && line.find("\"duration_ms\":") != std::string::npos) ++n;
    return n;
  }
  void WaitPlayed(const std::string& path, size_t times) {
    ASSERT_TRUE(Eventually([&] { return PlayerCalls(path) >= times; }, 30s))
        << path << "\n" << tree_.ReadFile("/tmp/firmware-calls.log") << run_->Output().substr(at_);
  }
  // Clip 04 becomes a real 60-second clip, played for its own length from
  // the list at half speed.
  void PlayMinuteClip(std::map<std::string, std::string> env) {
    tree_.WriteFile("/tmp/test_rmfp.conf", "");
    kv::RunOptions o;
    o.timeoutMs = 120000;
    const kv::RunResult made =
        kv::Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=60:s=320x240", "-f",
                 "lavfi", "-i", "sine=d=60", "-shortest", "-f", "mp4", tree_.Path(ClipPath(4))},
                o);
    ASSERT_EQ(made.status.code, 0);
    env["SIM_TIME_SCALE"] = "0.5";
    Start(env);
    EnterClips();
    for (int i = 0; i < 3; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "PlayFiles(" + ClipPath(4) + ",");
    WaitPlayed(ClipPath(4), 1);
    Playing();
  }
  // The clip plays and the player's start is done: keys are taken again.
  void Playing() {
    Expect(0, "------------notify() STATE_PLAY\n");
    Expect(0, "----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n");
  }
  // From the main page into "Many Clips", the focus on its first clip.
  void EnterClips() {
    Expect(kVideos, "DisplayPage() pageId=3\n");
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "DisplayPage() pageId=28\n");  // /USB/: go-up, Music, Videos
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");  // Videos: go-up, Many Clips, Trailer
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
    Expect(kDown, "InterpretCommand(19)->(19)");
  }
};

TEST_F(KelvaroPlay, RightAndLeftStepThroughTheFolderAndStopEndsIt) {
  // Each clip plays long enough for the keys that follow.
  tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  Start();
  EnterClips();
  Expect(kDown, "InterpretCommand(19)->(19)");  // Clip 02
  Expect(kSelect, "PlayFiles(" + ClipPath(2) + ",");
  WaitPlayed(ClipPath(2), 1);
  Playing();
  Expect(kRight, "InterpretCommand(21)->(21)");
  WaitPlayed(ClipPath(3), 1);
  Playing();
  Expect(kLeft, "InterpretCommand(20)->(20)");
  WaitPlayed(ClipPath(2), 2);
  Playing();
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "------------notify() STATE_CLOSE\n");
  const size_t played = tree_.Calls("test_rmfp.mkv").size();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(tree_.Calls("test_rmfp.mkv").size(), played) << "the list stopped";
}

TEST_F(KelvaroPlay, ChosenClipPlaysAloneWithRepeatOff) {
  Start();
  EnterClips();
  Expect(kSelect, "PlayFiles(" + ClipPath(1) + ",");
  WaitPlayed(ClipPath(1), 1);
  Expect(0, "------------notify() STATE_CLOSE\n", 30s);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(PlayerCalls(ClipPath(2)), 0u) << tree_.ReadFile("/tmp/firmware-calls.log");
}

// INFO on the list opens the instant menu on "Repeat"; its SELECT plays the
// focused clip with the folder repeated: after the last clip the first
// comes again, and STOP ends the list.
TEST_F(KelvaroPlay, InstantMenuRepeatPlaysTheFolderRoundAgain) {
  Start();
  EnterClips();
  for (int i = 0; i < 2; ++i) Expect(kDown, "InterpretCommand(19)->(19)");  // Clip 03
  Expect(kInfo, "InterpretCommand(23)->(23)");
  Expect(kSelect, "SET_REPEAT_COMMAND ");
  WaitPlayed(ClipPath(3), 1);
  WaitPlayed(ClipPath(4), 1);
  WaitPlayed(ClipPath(1), 1);
  WaitPlayed(ClipPath(2), 1);
  // The round's second Clip 03 plays long enough for STOP to find it (once
  // Clip 02 has its own length).
  ASSERT_TRUE(Eventually([&] { return LengthsRead(ClipPath(2)) >= 1; }, 30s));
  tree_.WriteFile("/tmp/test_rmfp.conf", "duration_ms=600000\n");
  WaitPlayed(ClipPath(3), 2);
  const std::string started = "----------notify() KELVARO_MESSAGE_DECODER_INITIALIZED\n";
  const auto starts = [&] {
    size_t n = 0;
    const std::string out = run_->Output();
    for (size_t at = out.find(started); at != std::string::npos; at = out.find(started, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(Eventually([&] { return starts() >= 5; }, 30s)) << run_->Output().substr(at_);
  at_ = run_->Output().size();
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "------------notify() STATE_CLOSE\n");
  const size_t played = tree_.Calls("test_rmfp.mkv").size();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(tree_.Calls("test_rmfp.mkv").size(), played) << "the list stopped";
  EXPECT_EQ(PlayerCalls("/USB/Videos/Trailer.mp4"), 0u) << "only the folder's clips";
}

// A number field of a trace line (-1 when absent).
long long Field(const std::string& line, const std::string& name) {
  const size_t at = line.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + name.size() + 3);
}

std::string TimeText(long long seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

TEST_F(KelvaroPlay, TrackKeysAndDigitsJumpWhereTheySayAndInfoShowsTheTimes) {
  constexpr long long kClipMs = 60000, kJumpMs = 30000, kMarginMs = 1000;
  PlayMinuteClip({});
  const auto answers = [&] { return TraceLines("test_rmfp.command"); };
  ASSERT_TRUE(Eventually([&] { return !answers().empty() && Field(answers().back(), "current_ms") > 0; }));
  ASSERT_EQ(Field(answers().back(), "total_ms"), kClipMs);

  // One jump: the command the player got, the time before it, the time its
  // answer and the answer after it report.
  struct Landing {
    std::string command;
    long long before, landed, next;
  };
  const auto jump = [&](unsigned key, const std::string& letter) {
    const size_t seen = answers().size();
    Expect(key, "p_File_jump() special=");
    Landing l{"", -1, -1, -1};
    size_t at = 0;
    EXPECT_TRUE(Eventually([&] {
      const std::vector<std::string> a = answers();
      for (at = seen; at < a.size(); ++at)
        if (a[at].find("\"letter\":\"" + letter + "\"") != std::string::npos) return at + 1 < a.size();
      return false;
    })) << run_->Output().substr(at_);
    const std::vector<std::string> a = answers();
    if (at + 1 >= a.size() || at == 0) return l;
    l = {a[at], Field(a[at - 1], "current_ms"), Field(a[at], "current_ms"), Field(a[at + 1], "current_ms")};
    return l;
  };
  const auto lands = [&](const Landing& l, long long target) {
    EXPECT_NEAR(l.landed, target, kMarginMs) << l.command;
    EXPECT_NEAR(l.next, target, kMarginMs) << l.command;
  };

  const Landing half = jump(kDigit5, "P");  // 50 %, not 5 %
  EXPECT_EQ(Field(half.command, "argument"), 50) << half.command;
  lands(half, kClipMs / 2);
  const Landing back = jump(kPrevious, "z");
  EXPECT_EQ(Field(back.command, "argument"), 30) << back.command;
  lands(back, std::max(back.before - kJumpMs, 0LL));
  const Landing forward = jump(kNext, "x");
  EXPECT_EQ(Field(forward.command, "argument"), 30) << forward.command;
  lands(forward, forward.before + kJumpMs);

  // INFO draws the clip's length and where it plays.
  const auto traced = [&] {
    std::vector<std::string> lines;
    std::istringstream in(tree_.ReadFile("/tmp/trace.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const size_t drawn = traced().size();
  Expect(kInfo, "InterpretCommand(23)->(23)");
  const auto shows = [&](const std::string& text) {
    const std::vector<std::string> lines = traced();
    for (size_t i = drawn; i < lines.size(); ++i)
      if (lines[i].find("\"text\":\"" + text + "\"") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Eventually([&] { return shows(TimeText(kClipMs / 1000)); })) << TimeText(kClipMs / 1000);
  // The position drawn lies between where NEXT landed and where the player
  // has got to since.
  const long long from = forward.landed / 1000, to = Field(answers().back(), "current_ms") / 1000 + 1;
  bool drawnInRange = false;
  for (long long second = from; second <= to && !drawnInRange; ++second) drawnInRange = shows(TimeText(second));
  EXPECT_TRUE(drawnInRange) << TimeText(from) << " .. " << TimeText(to);
}

// INFO on a paused clip, as the TV shows it: the popup with the clip's
// name, length and the repeat state, equal to the reference picture but
// for the position field, which depends on when the pause came.
TEST_F(KelvaroPlay, InfoOnAPausedClipLooksAsTheReference) {
  const std::string screen = tree_.Path("/tmp/screen.png");
  PlayMinuteClip({{"SIM_SNAPSHOT", screen}});
  const auto answers = [&] { return TraceLines("test_rmfp.command"); };
  ASSERT_TRUE(Eventually([&] { return !answers().empty() && Field(answers().back(), "current_ms") >= 2000; }));
  Expect(kPause, "InterpretCommand(37)->(37)");
  Expect(0, "notify() STATE_PAUSE");
  const size_t drawn = TraceLines("gfxDrawString").size();
  Expect(kInfo, "InterpretCommand(23)->(23)");
  const std::string length = "\"text\":\"" + TimeText(60) + "\"";
  ASSERT_TRUE(Eventually([&] {
    const std::vector<std::string> lines = TraceLines("gfxDrawString");
    for (size_t i = drawn; i < lines.size(); ++i)
      if (lines[i].find(length) != std::string::npos) return true;
    return false;
  })) << run_->Output().substr(at_);
  // The position: the drawn time that is neither the length nor zero.
  std::string position;
  for (const std::string& line : TraceLines("gfxDrawString")) {
    const size_t at = line.find("\"text\":\"00:0");
    if (at != std::string::npos && line.find(length) == std::string::npos) position = line;
  }
  ASSERT_FALSE(position.empty()) << "no position drawn";
  WaitIdle();  // the popup drawn whole
  const size_t before = TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size();
  run_->Signal(SIGUSR1);
  ASSERT_TRUE(Eventually([&] {
    return TraceLines("sim_screen_signal_snapshot").size() + TraceLines("sim_gfx_signal_snapshot").size() > before;
  }));
  // The clip's size too: the encoder's output varies by a few hundred bytes.
  std::string size;
  for (const std::string& line : TraceLines("gfxDrawString"))
    if (line.find(" KB\"") != std::string::npos) size = line;
  ASSERT_FALSE(size.empty()) << "no size drawn";
  const auto rectangle = [&](const std::string& line) {
    char box[96];
    std::snprintf(box, sizeof box, "rectangle %lld,%lld %lld,%lld ", Field(line, "x"), Field(line, "y"),
                  Field(line, "x") + Field(line, "w") - 1, Field(line, "y") + Field(line, "h") - 1);
    return std::string(box);
  };
  const std::string box = rectangle(position) + rectangle(size);
  const std::string reference = std::string(KV_SOURCE_DIR) + "/tests/fixtures/kelvaro/media_info_paused.png";
  kv::RunOptions quiet;
  quiet.stdoutPath = "/dev/null";
  quiet.stderrPath = "/dev/null";
  const auto blanked = [&](const std::string& from, const std::string& to) {
    return kv::Run({"convert", from, "-fill", "black", "-draw", box, to}, quiet).status.Ok();
  };
  const std::string shown = tree_.Path("/tmp/shown.png"), expected = tree_.Path("/tmp/expected.png");
  ASSERT_TRUE(blanked(screen, shown));
  ASSERT_TRUE(blanked(reference, expected));
  // Room for the font's anti-aliasing where text is drawn.
  EXPECT_TRUE(kv::Run({"compare", "-metric", "AE", "-fuzz", "8%", shown, expected, "null:"}, quiet).status.Ok())
      << "the screen is kept in " << screen << "; position " << position;
}

}  // namespace
