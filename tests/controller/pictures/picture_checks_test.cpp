// The picture checks and conversions on pictures ImageMagick makes, through
// the viewer's and the converter's stand-ins; the disc's name on images
// genisoimage makes; the cache record over trees of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../controller_fixture.h"
#include "../../support/http_server.h"
#include "common/process_runner.h"
#include "controller/picture_tools.h"

namespace {

using controllertest::ControllerTest;
namespace fs = std::filesystem;

class Pictures : public controllertest::FirmwareControllerTest {
 protected:
  void TearDown() override {
    pictures::SetConversionTimeoutMs(0);
    controllertest::FirmwareControllerTest::TearDown();
  }
  // Makes a picture at a device path with convert's arguments.
  void Make(const std::string& path, std::vector<std::string> args) {
    fs::create_directories(fs::path(tree_.Host(path)).parent_path());
    args.insert(args.begin(), "convert");
    args.push_back(tree_.Host(path));
    ASSERT_TRUE(kv::Run(args).status.Ok()) << path;
  }
  std::string Identify(const std::string& path) {
    kv::RunOptions o;
    o.captureFirstLine = true;
    o.stderrPath = "/dev/null";
    return kv::Run({"identify", "-format", "%wx%h", tree_.Host(path)}, o).firstLine;
  }
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    std::ifstream in(tree_.Host("/tmp/firmware-calls.log"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    return calls;
  }
};

// Each picture: what the check decides; the refused ones are converted for
// playback (the converter's argument vector), and what it wrote fits.
TEST_F(Pictures, CheckDecidesAndConversionFitsTheFrame) {
  struct Case {
    std::string path;
    std::vector<std::string> make;  // convert's arguments, or empty: written as text
    RMuint8 check;
    std::string converted;  // identify's size of the playback conversion, "" none
  } cases[] = {
      {"/p/max.jpg", {"-size", "5616x5616", "xc:gray"}, 1, "1080x1080"},
      {"/p/wide.jpg", {"-size", "5617x100", "xc:gray"}, 0, "1910x34"}  /* asked 1920x34 */,
      {"/p/big.bmp", {"-size", "2048x10", "xc:blue"}, 0, "1920x9"}  /* asked 1920x10 */,
      {"/p/small.bmp", {"-size", "2047x10", "xc:blue"}, 1, "1920x9"},
      {"/p/progressive.jpg", {"-size", "640x480", "xc:red", "-interlace", "Plane"}, 1, "640x480"},
      {"/p/cmyk.jpg", {"-size", "320x240", "xc:red", "-colorspace", "CMYK"}, 1, "320x240"},
      {"/p/UPPER.JPG", {"-size", "64x48", "xc:green"}, 1, "64x48"},
      {"/p/archive.tar.gz", {}, 0, ""},
  };
  for (const Case& c : cases) {
    if (c.make.empty()) tree_.Write(c.path, "not a picture");
    else Make(c.path, c.make);
  }
  // A truncated JPEG keeps its header: the size reads, the check passes.
  Make("/p/whole.jpg", {"-size", "800x600", "plasma:"});
  std::string whole = guitest::ReadFile(tree_.Host("/p/whole.jpg"));
  tree_.Write("/p/truncated.jpg", whole.substr(0, whole.size() / 2));
  RMkelvaroGui& gui = Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string out = Quiet([&] { EXPECT_EQ(gui.p_CheckPicResolution(c.path.c_str()), c.check); });
    fs::remove(tree_.Host("/tmp/firmware-calls.log"));
    fs::remove(tree_.Host("/tmp/pic_transcode.jpg"));
    const RMstatus converted = [&] {
      RMstatus s = RM_ERROR;
      Quiet([&] { s = gui.t_PicSoftTranscode(c.path.c_str()); });
      return s;
    }();
    EXPECT_EQ(converted == RM_OK, !c.converted.empty());
    if (c.converted.empty()) continue;
    EXPECT_EQ(Identify("/tmp/pic_transcode.jpg"), c.converted);
    const auto convert = Calls("/opt/imagemagick/bin/convert");
    ASSERT_EQ(convert.size(), 1u);
    EXPECT_NE(convert[0].find("'" + c.path + "' '-sampling-factor' '2x1' '-type' 'TrueColor' '-resize' "),
              std::string::npos) << convert[0];
    EXPECT_NE(convert[0].find("'/tmp/pic_transcode.jpg'"), std::string::npos);
  }
  Quiet([&] { EXPECT_EQ(gui.p_CheckPicResolution("/p/truncated.jpg"), 1); });
  EXPECT_EQ(gui.p_CheckPicResolution(nullptr), 9);
  EXPECT_TRUE(RMkelvaroGui::IsJPEG("/p/UPPER.JPG"));
  EXPECT_TRUE(RMkelvaroGui::IsSupportedPictureFile("/p/a.Png"));
  EXPECT_FALSE(RMkelvaroGui::IsSupportedPictureFile("/p/archive.tar.gz"));
  EXPECT_FALSE(RMkelvaroGui::IsJPEG(nullptr));
  // An extension longer than any is refused, not cut.
  EXPECT_FALSE(RMkelvaroGui::IsJPEG(("/p/x." + std::string(2000, 'j') + ".jpg" + std::string(1100, 'x')).c_str()));
  EXPECT_TRUE(RMkelvaroGui::IsJPEG(("/" + std::string(70000, 'd') + "/x.jpg").c_str()));
}

TEST_F(Pictures, PlaybackSizesFitTheFrameEven) {
  struct Case {
    int w, h;
    std::string target;
  } cases[] = {{4000, 3000, "1440x1080"}, {3840, 1080, "1920x540"}, {3840, 2160, "1920x1080"}, {1001, 701, "1002x702"}};
  RMkelvaroGui& gui = Started();
  for (const Case& c : cases) {
    const std::string path = "/p/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".jpg";
    Make(path, {"-size", std::to_string(c.w) + "x" + std::to_string(c.h), "xc:gray"});
    Quiet([&] { EXPECT_EQ(gui.t_PicSoftTranscode(path.c_str()), RM_OK); });
    EXPECT_EQ(Identify("/tmp/pic_transcode.jpg"), c.target) << path;
  }
  // A picture whose size cannot be read is converted at 0 x 0: refused.
  tree_.Write("/p/unreadable.jpg", "x");
  Quiet([&] { EXPECT_EQ(gui.t_PicSoftTranscode("/p/unreadable.jpg"), RM_ERROR); });
  Quiet([&] { EXPECT_EQ(gui.t_PicSoftTranscode("/p/missing.jpg"), RM_ERROR); });
}

// A media server's picture: the viewer and the converter fetch the URL.
TEST_F(Pictures, PictureFromAnHttpServerIsCheckedAndConverted) {
  Make("/art/big.jpg", {"-size", "3840x2160", "xc:gray"});
  kv_test::HttpServer server(tree_.Host("/art"), tree_.Host("/tmp/http-server.log"));
  ASSERT_FALSE(server.Base().empty());
  const std::string url = server.Base() + "big.jpg";
  RMkelvaroGui& gui = Started();
  Quiet([&] { EXPECT_EQ(gui.p_CheckPicResolution(url.c_str()), 1); });
  Quiet([&] { EXPECT_EQ(gui.t_PicSoftTranscode(url.c_str()), RM_OK); });
  EXPECT_EQ(Identify("/tmp/pic_transcode.jpg"), "1920x1080");
  for (const auto& e : fs::directory_iterator(tree_.Host("/tmp")))
    EXPECT_EQ(e.path().filename().string().find("standin-fetch"), std::string::npos) << "fetched files removed";
}

TEST(ViewerSize, OnlyNonNegativeNumbers) {
  struct Case {
    const char* line;
    bool parsed;
    int w, h;
  } cases[] = {{"640 x 480", true, 640, 480}, {"  1 x 2 trailing", true, 1, 2}, {"-1 x -1", false, 0, 0},
               {"640x480", true, 640, 480},   {"x 480", false, 0, 0},           {"12345678901 x 1", false, 0, 0},
               {"", false, 0, 0},            {"640 480", false, 0, 0}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(pictures::ParseViewerSize(c.line, &w, &h), c.parsed) << c.line;
    EXPECT_EQ(w, c.w) << c.line;
    EXPECT_EQ(h, c.h) << c.line;
  }
}

// A converter that hangs is ended by its time bound, and by a stop.
TEST_F(Pictures, HungConverterIsBoundedAndStopped) {
  Make("/p/a.jpg", {"-size", "64x48", "xc:red"});
  RMkelvaroGui& gui = Started();
  ::setenv("SIM_TIME_SCALE", "1", 1);
  kv::ReloadTimeScale();
  tree_.Write("/tmp/firmware-delay/convert", "30\n");
  pictures::SetConversionTimeoutMs(300);
  auto start = std::chrono::steady_clock::now();
  Quiet([&] { EXPECT_EQ(gui.t_PicSoftTranscode("/p/a.jpg", "/tmp/o.jpg", 10, 10), RM_ERROR); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(pictures::ConversionsRunning(), 0u);
  pictures::SetConversionTimeoutMs(60000);
  std::atomic<RMstatus> status{RM_OK};
  std::thread producer([&] { status = gui.t_PicSoftTranscode("/p/a.jpg", "/tmp/o.jpg", 10, 10); });
  while (pictures::ConversionsRunning() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  start = std::chrono::steady_clock::now();
  pictures::StopConversions();
  producer.join();
  EXPECT_EQ(status.load(), RM_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  fs::remove(tree_.Host("/tmp/firmware-delay/convert"));
  EXPECT_EQ(gui.t_PicSoftTranscode("/p/a.jpg", "/tmp/o.jpg", 10, 10), RM_OK) << "later conversions run";
}

TEST(AudioStreamText, CodecChannelsLanguage) {
  char out[64];
  RMdvdAudioStream french{0, 1, 1, ('f' << 8) | 'r'};
  EXPECT_EQ(RMkelvaroGui::GetAudioStreamInfoText(&french, out, sizeof out), RM_OK);
  EXPECT_STREQ(out, "FR, Dolby Digital 2Ch");
  RMdvdAudioStream dts{6, 5, 0, 0};
  RMkelvaroGui::GetAudioStreamInfoText(&dts, out, sizeof out);
  EXPECT_STREQ(out, "DTS 6Ch");
  RMdvdAudioStream odd{10, 0, 0, 0};
  RMkelvaroGui::GetAudioStreamInfoText(&odd, out, sizeof out);
  EXPECT_STREQ(out, "Unknown 1Ch");
  char small[6];
  RMkelvaroGui::GetAudioStreamInfoText(&french, small, sizeof small);
  EXPECT_STREQ(small, "FR, D");
}

// The disc's name from real ISO 9660 images.
TEST_F(Pictures, VolumeNameFromGenisoimage) {
  struct Case {
    std::string volume;
    RMdiscType type;
    std::string name;
  } cases[] = {{"TWO_WORDS", DISC_TYPE_DVD_VIDEO, "TWO WORDS"},
               {"                                ", DISC_TYPE_DVD_VIDEO, "DVD VIDEO"},
               {"                                ", DISC_TYPE_DVD_VR, "DVD VR"}};
  fs::create_directories(tree_.Host("/disc/content"));
  tree_.Write("/disc/content/a.txt", "a");
  RMkelvaroGui& gui = Started();
  for (const Case& c : cases) {
    const std::string image = tree_.Host("/disc/image.iso");
    ASSERT_TRUE(kv::Run({"genisoimage", "-quiet", "-V", c.volume, "-o", image, tree_.Host("/disc/content")}).status.Ok());
    ctx_.discState = 1;
    ctx_.discType = c.type;
    ctx_.mediaDevice = const_cast<char*>("/disc/image.iso");
    EXPECT_EQ(gui.SetCDROMVolumeName(), RM_OK);
    EXPECT_EQ(gui.VolumeName(), c.name) << c.volume;
  }
  ctx_.mediaDevice = const_cast<char*>("/disc/none.iso");
  EXPECT_EQ(gui.SetCDROMVolumeName(), RM_ERROR);
  EXPECT_STREQ(gui.VolumeName(), "DVD VR");
  ctx_.mediaDevice = nullptr;
  ctx_.discState = 0;
}

class Cache : public ControllerTest {
 protected:
  std::string Init(RMkelvaroGui& gui) {
    testing::internal::CaptureStdout();
    gui.cache_init();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Cache, OnePathIsRecordedTwoDropTheRecord) {
  RMkelvaroGui& gui = Gui(false);
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string recorded;
    bool tooMany;
  } cases[] = {
      {{}, {"/cache/lost+found"}, "", false},
      {{"/cache/HD/"}, {}, "", false},
      {{"/cache/movie.mp4"}, {"/cache/lost+found"}, "/cache/movie.mp4", false},
      {{"/cache/SD/movie.mp4"}, {}, "", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(tree_.Host("/cache"));
    for (const auto& d : c.folders) fs::create_directories(tree_.Host(d));
    for (const auto& f : c.files) {
      if (f.back() == '/') fs::create_directories(tree_.Host(f));
      else tree_.Write(f, "x");
    }
    const std::string out = Init(gui);
    EXPECT_EQ(gui.CacheFileName(), c.recorded == "" && !c.files.empty() && c.files[0].back() == '/'
                                       ? std::string("/cache/HD")
                                       : c.recorded);
    EXPECT_EQ(out.find("too much cached files") != std::string::npos, c.tooMany) << out;
  }
  // Ten thousand files: the walk stops at the second.
  fs::remove_all(tree_.Host("/cache"));
  fs::create_directories(tree_.Host("/cache/many"));
  for (int i = 0; i < 10000; ++i) std::ofstream(tree_.Host("/cache/many/" + std::to_string(i)));
  const std::string out = Init(gui);
  EXPECT_STREQ(gui.CacheFileName(), "");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out.substr(0, 300);
  // No "/cache" at all: nothing.
  fs::remove_all(tree_.Host("/cache"));
  Init(gui);
  EXPECT_STREQ(gui.CacheFileName(), "");
  // A link is recorded as a path, never followed.
  fs::create_directories(tree_.Host("/cache"));
  fs::create_directories(tree_.Host("/elsewhere/a"));
  fs::create_directory_symlink(tree_.Host("/elsewhere"), tree_.Host("/cache/link"));
  Init(gui);
  EXPECT_STREQ(gui.CacheFileName(), "/cache/link");
}

// The record has one slot: a start that finds one path fills it and points
// the next use past it (1); each added file replaces the one in the slot on
// disk, and the next use is the slot again (0). A start that finds two paths
// empties the slot; the next add then removes nothing.
TEST_F(Cache, AddReplacesTheFileInTheOneSlot) {
  RMkelvaroGui& gui = Gui(false);
  tree_.Write("/cache/old.mp4", "x");
  struct Step {
    const char* add;  // null: a start (cache_init)
    const char* recorded;
    RMuint32 next;
    std::vector<std::string> kept, gone;
  } const steps[] = {
      {nullptr, "/cache/old.mp4", 1, {"/cache/old.mp4"}, {}},
      {"/cache/HD/a.mp4", "/cache/HD/a.mp4", 0, {"/cache/HD/a.mp4"}, {"/cache/old.mp4"}},
      {"/cache/SD/b.mp4", "/cache/SD/b.mp4", 0, {"/cache/SD/b.mp4", "/cache/HD"}, {"/cache/HD/a.mp4"}},
      // "/cache/HD", "/cache/SD" and the file: too many, the slot is dropped.
      {nullptr, "", 1, {"/cache/SD/b.mp4"}, {}},
      {"/cache/SD/c.mp4", "/cache/SD/c.mp4", 0, {"/cache/SD/b.mp4", "/cache/SD/c.mp4"}, {}},
      {"/cache/SD/d.mp4", "/cache/SD/d.mp4", 0, {"/cache/SD/b.mp4", "/cache/SD/d.mp4"}, {"/cache/SD/c.mp4"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.add ? s.add : "start");
    if (s.add) {
      tree_.Write(s.add, "x");  // the download is in place before it is added
      testing::internal::CaptureStdout();
      EXPECT_EQ(gui.cache_add(s.add), RM_OK);
      testing::internal::GetCapturedStdout();
    } else {
      Init(gui);
    }
    EXPECT_STREQ(gui.CacheFileName(), s.recorded);
    EXPECT_EQ(gui.CacheLRU(), s.next);
    for (const std::string& k : s.kept) EXPECT_TRUE(fs::exists(tree_.Host(k))) << k;
    for (const std::string& g : s.gone) EXPECT_FALSE(fs::exists(tree_.Host(g))) << g;
  }
}

// The old file goes in process, only below "/cache/": no shell sees the name.
TEST_F(Cache, AddRemovesTheOldFileOnlyInTheCache) {
  RMkelvaroGui& gui = Gui(false);
  const std::string hostile = "/cache/a b\";touch P$(id);\".mp4";
  tree_.Write(hostile, "x");
  tree_.Write("/outside/keep", "x");
  testing::internal::CaptureStdout();
  gui.cache_init();
  EXPECT_EQ(gui.CacheFileName(), hostile);
  gui.cache_add("/cache/../outside");
  EXPECT_FALSE(fs::exists(tree_.Host(hostile)));
  gui.cache_add("/cache/next.mp4");
  EXPECT_TRUE(fs::exists(tree_.Host("/outside/keep"))) << "a path out of the cache is kept";
  gui.cache_add("/cache/");
  gui.cache_add("/etc/SETUP");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(tree_.Host("/cache")));
  EXPECT_TRUE(fs::exists(tree_.Host("/etc/SETUP")));
  for (const auto& e : fs::recursive_directory_iterator(tree_.Host("/")))
    EXPECT_NE(e.path().filename().string().rfind("P", 0), 0u) << e.path();
  // The clean step stays inert.
  tree_.Write("/cache/HD/keep", "x");
  EXPECT_EQ(gui.cache_clean_all(), RM_OK);
  EXPECT_TRUE(fs::exists(tree_.Host("/cache/HD/keep")));
}

}  // namespace
