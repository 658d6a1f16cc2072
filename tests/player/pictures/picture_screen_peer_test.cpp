// Pictures through the file player, on the composed screen (without the
// OSD), against ImageMagick's own letterboxed 1280x720 screen:
//   convert SRC -resize 1280x720 -background black -gravity center -extent 1280x720
// compared by `compare -metric RMSE` (normalised below 0.03). The same
// reference shifted by 8 pixels or with red and blue swapped must fail.
// Fixtures are made here by ImageMagick. A picture that cannot be shown
// writes no screen and is told to the controller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "picture_snapshot.h"
#include "player_test_support.h"
#include "sdk_test_support.h"
#include "rmbitmap.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim/sim_rua.h"

namespace {

using namespace std::chrono_literals;

constexpr double kMatch = 0.03;
constexpr std::chrono::milliseconds kShowLimit = 20s;
const char* const kConvert = "/usr/bin/convert";
const char* const kCompare = "/usr/bin/compare";

// ImageMagick runs on host paths: the device root is left aside meanwhile.
bool Im(const std::vector<std::string>& argv) {
  const sdktest::ScopedEnv host("DEVICE_ROOT", "");
  kv::RunOptions o;
  o.program = argv[0];
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run(argv, o).status.Ok();
}

// The normalised RMSE of two pictures (host paths), or 1 when compare failed.
double Rmse(const std::string& a, const std::string& b, const std::string& scratch) {
  const sdktest::ScopedEnv host("DEVICE_ROOT", "");
  kv::RunOptions o;
  o.program = kCompare;
  o.stdoutPath = "/dev/null";
  o.stderrPath = scratch;
  kv::Run({kCompare, "-metric", "RMSE", a, b, "null:"}, o);
  std::ifstream in(scratch);
  std::string text;
  std::getline(in, text);
  const std::size_t open = text.find('(');
  return open == std::string::npos ? 1.0 : std::strtod(text.c_str() + open + 1, nullptr);
}

class PictureScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kConvert, X_OK) != 0 || access(kCompare, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    tree.reset(new playertest::DeviceTree("0.05"));
    sim_rua_reset();
    sim_dcc_reset();
    std::system(("mkdir -p " + tree->Path("/m")).c_str());
  }
  void TearDown() override { tree.reset(); }
  std::string Host(const std::string& name) { return tree->Path("/m/" + name); }
  // Opens the picture as the controller opens a photo, writes the screen
  // once it shows, then stops and closes the player.
  bool ShowAndSnapshot(const std::string& name, RMuint32 jpegDecode, const std::string& out, int* notShown = nullptr) {
    playertest::HostDouble host;
    host.SetJpegDecodeSetting(jpegDecode);
    bool written = false;
    playertest::Stdout([&] { written = ShowPictureAndSnapshot(&host, "/m/" + name, out, kShowLimit); });
    if (notShown) *notShown = host.picturesNotShown.load();
    return written;
  }
  std::unique_ptr<playertest::DeviceTree> tree;
};

TEST_F(PictureScreen, JpegPngGifAndBmpMatchImageMagicksScreenAndTheControlsFail) {
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::string> make;  // convert arguments before the output
    bool alpha;
    RMuint32 jpegDecode;
  } const cases[] = {
      {"4000x3000 jpeg", "big.jpg",
       {"-size", "480x360", "pattern:checkerboard", "-resize", "4000x3000!", "(", "-size", "4000x3000",
        "gradient:orange-navy", ")", "-compose", "multiply", "-composite", "-quality", "92"},
       false, 0},
      {"4000x3000 jpeg through the video decoder", "big.jpg", {}, false, kJpegDecodeOn},
      {"png with alpha", "alpha.png",
       {"-size", "960x540", "pattern:checkerboard", "-resize", "1600x900!", "(", "-size", "1600x900",
        "gradient:orange-navy", ")", "-compose", "multiply", "-composite", "(", "-size", "900x1600",
        "gradient:white-gray50", "-rotate", "90", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite"},
       true, 0},
      {"palette gif", "pal.gif",
       {"-size", "240x180", "pattern:checkerboard", "-resize", "320x240!", "(", "-size", "320x240",
        "gradient:orange-navy", ")", "-compose", "multiply", "-composite", "-colors", "64"},
       false, 0},
      {"8-bit bmp", "pal.bmp",
       {"-size", "240x180", "pattern:checkerboard", "-resize", "640x480!", "(", "-size", "640x480",
        "gradient:orange-navy", ")", "-compose", "multiply", "-composite", "-colors", "200", "-type", "Palette", "-compress", "None"},
       false, 0},
      {"8-bit run-length bmp", "rle.bmp",
       {"-size", "240x180", "pattern:checkerboard", "-resize", "640x480!", "(", "-size", "640x480",
        "gradient:orange-navy", ")", "-compose", "multiply", "-composite", "-colors", "200", "-type", "Palette", "-compress", "RLE"},
       false, 0},
  };
  for (const Case& c : cases) {
    const std::string src = Host(c.name), ours = Host("ours.png"), ref = Host("ref.png");
    if (!c.make.empty()) {
      std::vector<std::string> argv{kConvert};
      argv.insert(argv.end(), c.make.begin(), c.make.end());
      argv.push_back(std::string(c.name).find(".bmp") != std::string::npos ? "BMP3:" + src : src);
      ASSERT_TRUE(Im(argv)) << c.what;
    }
    ASSERT_TRUE(ShowAndSnapshot(c.name, c.jpegDecode, ours)) << c.what;
    std::vector<std::string> reference{kConvert, src, "-resize", "1280x720", "-background", "black",
                                       "-gravity", "center", "-extent", "1280x720"};
    if (c.alpha) reference.insert(reference.end(), {"-alpha", "remove"});  // the screen is opaque
    reference.push_back(ref);
    ASSERT_TRUE(Im(reference)) << c.what;
    ASSERT_TRUE(Im({kConvert, ref, "-roll", "+8+0", Host("shifted.png")}));
    ASSERT_TRUE(Im({kConvert, ref, "-separate", "-swap", "0,2", "-combine", Host("swapped.png")}));
    const std::string scratch = Host("compare.txt");
    EXPECT_LT(Rmse(ours, ref, scratch), kMatch) << c.what;
    EXPECT_GT(Rmse(ours, Host("shifted.png"), scratch), kMatch) << c.what;
    EXPECT_GT(Rmse(ours, Host("swapped.png"), scratch), kMatch) << c.what;
  }
  RMuint32 blocks = 0;
  sim_dcc_picture_memory_live(&blocks, nullptr);
  EXPECT_EQ(blocks, 0u);
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

// The player plays on over the black screen of a picture it could not
// read: no screen is written (picture_show fails), the controller is told.
TEST_F(PictureScreen, APictureThatCannotBeShownWritesNoScreen) {
  const std::string whole = Host("whole.bmp");
  ASSERT_TRUE(Im({kConvert, "-size", "320x240", "gradient:orange-navy", "-colors", "100", "-type", "Palette",
                  "-compress", "RLE", "BMP3:" + whole}));
  std::ifstream in(whole, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string bytes = read.str();
  std::ofstream(Host("cut.bmp"), std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  const std::string out = Host("ours.png");
  int notShown = 0;
  EXPECT_FALSE(ShowAndSnapshot("cut.bmp", 0, out, &notShown));
  EXPECT_FALSE(std::ifstream(out).good()) << "a screen was written";
  EXPECT_EQ(notShown, 1);
  EXPECT_TRUE(ShowAndSnapshot("whole.bmp", 0, out, &notShown));
  EXPECT_EQ(notShown, 0);
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

}  // namespace
