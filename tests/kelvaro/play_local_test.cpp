// kelvaro playing a USB folder with remote keys: SELECT on a clip hands its
// path to the external player as one argument, RIGHT and LEFT step through
// the folder, STOP leaves the list, and a chosen clip plays alone.
#include <cstdio>
#include <string>
#include <thread>

#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kLeft = 20, kRight = 21, kSelect = 22, kStop = 36;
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
  void WaitPlayed(const std::string& path, size_t times) {
    ASSERT_TRUE(Eventually([&] { return PlayerCalls(path) >= times; }, 30s))
        << path << "\n" << tree_.ReadFile("/tmp/firmware-calls.log") << run_->Output().substr(at_);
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
  Expect(0, "------------notify() STATE_PLAY\n");
  Expect(kRight, "InterpretCommand(21)->(21)");
  WaitPlayed(ClipPath(3), 1);
  Expect(0, "------------notify() STATE_PLAY\n");
  Expect(kLeft, "InterpretCommand(20)->(20)");
  WaitPlayed(ClipPath(2), 2);
  Expect(0, "------------notify() STATE_PLAY\n");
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

}  // namespace
