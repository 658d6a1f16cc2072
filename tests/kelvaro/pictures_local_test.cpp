// kelvaro showing USB photos with remote keys: PICTURES, the folder, SELECT
// on a photo shows it on the TV scaled into the frame (the screen as the
// SIGUSR1 snapshot writes it, against ImageMagick's own fit), with either
// picture decoding setting; NEXT shows the next photo, PREVIOUS the one
// before, and STOP comes back to the list. PLAY runs the show at the slide
// time, PAUSE holds it; the folder's music plays in a loop behind it. A
// photo that cannot be shown says so.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "picture_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;
using kelvarotest::kSamePicture;

constexpr unsigned kDown = 19, kSelect = 22, kInfo = 23, kPrevious = 33, kNext = 34, kPlay = 35, kStop = 36,
                   kPause = 37, kPictures = 15;
constexpr const char* kFolder = "/USB/Photos/";
// The slide time set for the show (seconds) and the time scale the key
// session runs kelvaro at.
constexpr int kSlideSeconds = 4;
constexpr double kTimeScale = 0.25;
constexpr long long kSlideUs = static_cast<long long>(kSlideSeconds * kTimeScale * 1000000);
// The music thread's pause between two files (real ms).
constexpr long long kMusicGapMs = static_cast<long long>(2000 * kTimeScale);
// The photos of the folder, in the show's order.
const std::vector<std::string> kShow = {"a.jpg", "b.jpg", "c.jpg"};
// The screen below the short message box (250 x 40 at 970,96).
constexpr const char* kBelowMessages = "1280x580+0+140";
// The display block's property that puts a picture into the shown surface.
constexpr const char* kPictureShown = "\"property\":4028,";

class KelvaroPictures : public kelvarotest::PictureSession {
 protected:
  void SetUp() override {
    const std::string dir = tree_.Path(kFolder);
    MakePhoto(dir, "a.jpg", "gradient:red-blue", "1600x1200");
    MakePhoto(dir, "b.jpg", "plasma:fractal", "1200x1600");
    MakePhoto(dir, "c.jpg", "gradient:yellow-green", "2000x1000");
  }
  // Sets one line of the settings file before kelvaro starts.
  void Setting(const std::string& name, const std::string& value) {
    std::istringstream in(tree_.ReadFile("/etc/SETUP"));
    std::string out, line;
    bool set = false;
    while (std::getline(in, line)) {
      if (line.rfind(name + "=", 0) == 0) {
        line = name + "=" + value;
        set = true;
      }
      out += line + "\n";
    }
    if (!set) out += name + "=" + value + "\n";
    tree_.WriteFile("/etc/SETUP", out);
  }
  // From the main page into the photo folder: go-up, a, b, c.
  void OpenFolder() {
    Expect(kPictures, "DisplayPage() pageId=3\n");
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "DisplayPage() pageId=28\n");  // /USB/: go-up, Photos
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "LIST_ACTIVATE_ITEM_COMMAND ()\n");
  }
  // SELECT on the first photo of the folder shows it.
  void ShowFirstPhoto() {
    Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, std::string("PlayFiles(") + kFolder + "a.jpg,");
    Expect(0, "...............kq_rfp_play()");  // the picture show, whatever the setting
    Shows("a.jpg");
  }
  // The photo on screen below the message box PAUSE and PLAY show.
  std::string ShownPhoto() { return Shown(kShow, kBelowMessages); }
  // PAUSE, and the photo then held (its index in kShow), which must be the
  // one the show put on screen last: its pictures since `since` count from
  // kShow[first].
  size_t PauseAndRead(long long since, size_t first) {
    Expect(kPause, "invalid key(37)");
    EXPECT_TRUE(Eventually([&] { return TextDrawn("Paused"); })) << "the message box kept on screen";
    // A picture being put on screen as the key came may still land.
    std::this_thread::sleep_for(std::chrono::microseconds(kSlideUs / 4));
    const size_t put = PicturesShownAfter(since).size();
    const std::string photo = ShownPhoto();
    EXPECT_EQ(PicturesShownAfter(since).size(), put) << "a picture put on screen while paused";
    const auto at = std::find(kShow.begin(), kShow.end(), photo);
    EXPECT_NE(at, kShow.end()) << "no photo on screen\n" << run_->Output().substr(at_);
    EXPECT_EQ(photo, kShow[(first + put - 1) % kShow.size()]);
    return at == kShow.end() ? 0 : size_t(at - kShow.begin());
  }
  // Trace times (µs) of the pictures put on screen after `after`.
  std::vector<long long> PicturesShownAfter(long long after) {
    std::vector<long long> out;
    for (const std::string& line : TraceLines("RUASetProperty")) {
      if (line.find(kPictureShown) == std::string::npos) continue;
      const long long t = TraceTime(line);
      if (t > after) out.push_back(t);
    }
    return out;
  }
  // Trace time of the last read of a key.
  long long KeyTime(unsigned key) {
    long long t = -1;
    const std::string field = "\"key\":" + std::to_string(key);
    for (const std::string& line : TraceLines("RMFremoteWaitSymbol")) {
      const size_t at = line.find(field);
      if (at != std::string::npos && !std::isdigit(static_cast<unsigned char>(line[at + field.size()])))
        t = TraceTime(line);
    }
    return t;
  }
  static long long TraceTime(const std::string& line) {
    const size_t at = line.find("\"t\":");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 4);
  }
  // Starts of a file by the music player, from its log.
  size_t MusicStarts(const std::string& file) {
    std::istringstream lines(tree_.ReadFile("/tmp/test_rmfp-music.log"));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("start " + file + " ", 0) == 0) ++n;
    return n;
  }
  // Real milliseconds from each end of the music player to its next start.
  std::vector<long long> MusicGapsMs() {
    std::istringstream lines(tree_.ReadFile("/tmp/test_rmfp-music.log"));
    std::vector<long long> gaps;
    long long ended = -1;
    for (std::string line; std::getline(lines, line);) {
      const size_t t = line.rfind(" t=");
      if (t == std::string::npos) continue;
      const long long at = std::atoll(line.c_str() + t + 3);
      if (line.rfind("end ", 0) == 0) ended = at;
      if (line.rfind("start ", 0) == 0 && ended >= 0) gaps.push_back(at - ended);
    }
    return gaps;
  }
  // INFO opens the folder's instant menu on "Repeat"; "Sort", "Music" and
  // "Stop music" follow it down.
  void StartFolderMusic() {
    Expect(kInfo, "InterpretCommand(23)->(23)");
    for (int i = 0; i < 2; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
    Expect(kSelect, "START_BACK_MUSIC_COMMAND");
    Expect(0, std::string("p_StartBGMusicCurrentDir(") + kFolder + ") \n");
    Expect(0, "BGMusicThread() start\n");
  }
  // A music player of this tree running.
  bool PlayerRunning() {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      std::ifstream cmd(e.path() / "cmdline");
      std::string text, part;
      while (std::getline(cmd, part, '\0')) text += part + " ";
      if (text.find("test_rmfp") != std::string::npos && text.find(tree_.Root()) != std::string::npos) return true;
    }
    return false;
  }
  // Whether a text was drawn on the OSD.
  bool TextDrawn(const std::string& text) {
    for (const std::string& line : TraceLines("gfxDrawString"))
      if (line.find("\"text\":\"" + text + "\"") != std::string::npos) return true;
    return false;
  }
  size_t Drawn(const std::string& file) {
    size_t n = 0;
    for (const std::string& line : TraceLines("gfxDrawBitmap"))
      if (line.find("/" + file + "\"") != std::string::npos) ++n;
    return n;
  }
};

// The picture decoding setting: the video decoder (145) or software (144).
// A photo of a folder always goes through the picture show, which steps.
struct Decoding {
  const char* name;
  const char* value;
};

void PrintTo(const Decoding& d, std::ostream* out) { *out << d.name << " (JPEGDECODE=" << d.value << ")"; }

class KelvaroPicturesDecoding : public KelvaroPictures, public testing::WithParamInterface<Decoding> {};

TEST_P(KelvaroPicturesDecoding, SelectShowsThePhotoNextAndPreviousStepAndStopReturns) {
  Setting("JPEGDECODE", GetParam().value);
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  OpenFolder();
  ShowFirstPhoto();
  EXPECT_GT(Distance("b.jpg"), kSamePicture) << "the other photos differ";
  // The track keys step the shown picture; the GUI's key filter takes them
  // no further.
  Expect(kNext, "invalid key(34)");
  Shows("b.jpg");
  Expect(kPrevious, "invalid key(33)");
  Shows("a.jpg");
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "DisplayPage() pageId=28\n");
}

INSTANTIATE_TEST_SUITE_P(JpegDecode, KelvaroPicturesDecoding,
                         testing::Values(Decoding{"Hardware", "145"}, Decoding{"Software", "144"}),
                         [](const testing::TestParamInfo<Decoding>& i) { return std::string(i.param.name); });

// PLAY on a shown photo runs the show: the next photos follow one slide
// time apart, round the folder. PAUSE holds the photo longer than a slide
// time; PLAY goes on. The screen is read while the show is paused: a read
// can take longer than a slide time on a slow machine, so while the show
// runs its pictures are counted in the trace instead.
TEST_F(KelvaroPictures, PlayAdvancesAtTheSlideTimeAndPauseHolds) {
  Setting("SLIDETIME", std::to_string(kSlideSeconds));
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  OpenFolder();
  ShowFirstPhoto();
  Expect(kPlay, "invalid key(35)");
  const long long played = KeyTime(kPlay);
  ASSERT_GT(played, 0);
  // The show starts on the photo shown and then puts one on screen each
  // slide time, never sooner, round the folder.
  ASSERT_TRUE(Eventually([&] { return PicturesShownAfter(played).size() >= 5; }, std::chrono::seconds(60)));
  const std::vector<long long> shown = PicturesShownAfter(played);
  for (size_t i = 1; i < shown.size(); ++i) {
    const long long gap = shown[i] - shown[i - 1];
    EXPECT_GE(gap, kSlideUs * 95 / 100) << "picture " << i;
    EXPECT_LE(gap, kSlideUs * 2) << "picture " << i;
  }

  const size_t held = PauseAndRead(played, 0);
  const long long paused = KeyTime(kPause) + kSlideUs / 4;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSlideUs * 5 / 2);
  std::string seen = kShow[held];
  while (seen == kShow[held] && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(kSlideUs / 5));
    seen = ShownPhoto();
  }
  EXPECT_EQ(seen, kShow[held]) << "paused";
  EXPECT_TRUE(PicturesShownAfter(paused).empty()) << "nothing put on screen while paused";

  // PLAY goes on from the photo held.
  Expect(kPlay, "invalid key(35)");
  const long long resumed = KeyTime(kPlay);
  EXPECT_TRUE(Eventually([&] { return TextDrawn("Playing"); }));
  ASSERT_TRUE(Eventually([&] { return !PicturesShownAfter(resumed).empty(); }));
  PauseAndRead(resumed, (held + 1) % kShow.size());
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "DisplayPage() pageId=28\n");
}

// The instant menu's music on the photo folder: the folder's music file
// plays again and again with its icon lit, and goes on while a photo is
// shown.
// A second of tone in the folder.
std::string MakeTone(DeviceTree& tree) {
  const std::string tone = std::string(kFolder) + "tone.mp3";
  kv::RunOptions o;
  o.timeoutMs = 60000;
  o.stdoutPath = o.stderrPath = "/dev/null";
  EXPECT_TRUE(kv::Run({"ffmpeg", "-y", "-f", "lavfi", "-i", "sine=d=1", tree.Path(tone)}, o).status.Ok());
  return tone;
}

TEST_F(KelvaroPictures, FolderMusicLoopsBehindThePhotos) {
  const std::string tone = MakeTone(tree_);
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  OpenFolder();
  const size_t litBefore = Drawn("bg_music_logo_f2.png");
  StartFolderMusic();
  EXPECT_EQ(tree_.ReadFile("/tmp/.bg_music_list"), tone + "\n");
  // Played in a loop by the music player, the file as one argument.
  EXPECT_TRUE(Eventually([&] { return MusicStarts(tone) >= 2; })) << tree_.ReadFile("/tmp/test_rmfp-music.log");
  // The pause between two plays.
  const std::vector<long long> gaps = MusicGapsMs();
  EXPECT_FALSE(gaps.empty());
  for (const long long gap : gaps) EXPECT_GE(gap, kMusicGapMs * 95 / 100);
  EXPECT_GE(tree_.Calls("test_rmfp '-nosubs' '" + tone + "'").size(), 2u) << tree_.ReadFile("/tmp/firmware-calls.log");
  EXPECT_TRUE(Eventually([&] { return Drawn("bg_music_logo_f2.png") > litBefore; })) << "the lit icon drawn";
  EXPECT_TRUE(Eventually([&] { return PlayerRunning(); })) << "seen by its command line";
  // The photos show while the music goes on.
  ShowFirstPhoto();
  const size_t starts = MusicStarts(tone);
  EXPECT_TRUE(Eventually([&] { return MusicStarts(tone) > starts; })) << tree_.ReadFile("/tmp/test_rmfp-music.log");
  Expect(kStop, "InterpretCommand(36)->(36)");
  Expect(0, "DisplayPage() pageId=28\n");
  // kelvaro ends cleanly with the music playing, and no player is left.
  remote_.reset();
  run_->Signal(SIGTERM);
  EXPECT_EQ(run_->WaitExit(60s), 0);
  EXPECT_NE(run_->Output().find("interface closed, no error"), std::string::npos) << run_->Output().substr(at_);
  EXPECT_FALSE(PlayerRunning()) << tree_.ReadFile("/tmp/test_rmfp-music.log");
  run_.reset();
}

// "Stop music", below "Music", ends the player and the loop.
// SELECT on a photo that neither opens nor converts (a run-length BMP cut
// short): the show says so.
TEST_F(KelvaroPictures, AnUnreadablePhotoSaysSo) {
  const std::string cut = tree_.Path(std::string(kFolder) + "d.bmp");
  ASSERT_TRUE(kv::Run({"convert", "-size", "320x240", "gradient:red-blue", "-colors", "100", "-type", "Palette",
                       "-compress", "RLE", "BMP3:" + cut})
                  .status.Ok());
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  Start({{"SIM_SNAPSHOT", tree_.Path("/tmp/screen.png")}});
  OpenFolder();
  for (int i = 0; i < 4; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, std::string("PlayFiles(") + kFolder + "d.bmp,");
  EXPECT_TRUE(Eventually([&] { return TextDrawn("The picture cannot be shown"); }))
      << run_->Output().substr(at_);
}

TEST_F(KelvaroPictures, StopMusicInTheFolderMenuEndsThePlayer) {
  const std::string tone = MakeTone(tree_);
  Start();
  OpenFolder();
  StartFolderMusic();
  ASSERT_TRUE(Eventually([&] { return MusicStarts(tone) >= 1 && PlayerRunning(); }))
      << tree_.ReadFile("/tmp/test_rmfp-music.log");
  Expect(kInfo, "InterpretCommand(23)->(23)");
  for (int i = 0; i < 3; ++i) Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "STOP_BACK_MUSIC_COMMAND");
  EXPECT_TRUE(Eventually([&] { return !PlayerRunning(); })) << tree_.ReadFile("/tmp/test_rmfp-music.log");
  // No further start: the gap between two plays is 2 s nominal.
  const size_t starts = MusicStarts(tone);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kMusicGapMs));
  EXPECT_EQ(MusicStarts(tone), starts) << tree_.ReadFile("/tmp/test_rmfp-music.log");
}

}  // namespace
