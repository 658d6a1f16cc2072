// The bitmap reader on pictures ImageMagick makes: the colour mode each
// kind of file opens in, the pictures it refuses (so that they are
// converted), buffers too small, and pictures fetched from a media server
// (python3's http.server on 127.0.0.1).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "rmbitmap.h"
#include "sdk_test_support.h"

namespace {

const char* const kConvert = "/usr/bin/convert";

bool Im(const std::vector<std::string>& argv) {
  const sdktest::ScopedEnv host("DEVICE_ROOT", "");
  kv::RunOptions o;
  o.program = argv[0];
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run(argv, o).status.Ok();
}

RMstatus Open(const std::string& path, RMbitmapFile* b, DCCOSDProfile* p, RMuint8 refused = 0) {
  const RMbitmapRequest request{255, refused, 1};
  *b = RMbitmapFile{RM_BITMAP_FORMAT_NATIVE, nullptr, 0, 0, 0};
  return RMOpenBitmapFile(path.c_str(), b, &request, p);
}

class BitmapReader : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kConvert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  }
  std::string Make(const std::string& name, std::vector<std::string> args) {
    const std::string path = dir.Path() + "/" + name;
    args.insert(args.begin(), kConvert);
    args.push_back(path.find(".bmp") != std::string::npos ? "BMP3:" + path : path);
    EXPECT_TRUE(Im(args)) << name;
    return path;
  }
  const sdktest::ScopedEnv root{"DEVICE_ROOT", ""};
  sdktest::TempDir dir;
};

TEST_F(BitmapReader, EachKindOfPictureOpensInItsColourMode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    RMuint32 mode;
    RMuint8 refused;
  } const cases[] = {
      {"a.jpg", {"-size", "33x17", "gradient:red-blue", "-sampling-factor", "2x2"}, 8, 0},
      {"b.jpg", {"-size", "33x17", "gradient:red-blue", "-sampling-factor", "2x1"}, 7, 0},
      {"c.jpg", {"-size", "33x17", "gradient:red-blue"}, 5, 1},  // the scaler refused mode 8
      {"d.png", {"-size", "33x17", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}, 5, 0},
      {"e.gif", {"-size", "33x17", "xc:red"}, 1, 0},
      {"f.gif", {"-size", "33x17", "-seed", "1", "plasma:", "-colors", "12"}, 3, 0},
      {"g.bmp", {"-size", "33x17", "gradient:red-blue", "-colors", "100", "-type", "Palette", "-compress", "None"}, 4, 0},
      {"h.bmp", {"-size", "33x17", "gradient:red-blue", "-type", "TrueColor"}, 5, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Make(c.name, c.args);
    RMbitmapFile b;
    DCCOSDProfile p{};
    ASSERT_EQ(Open(path, &b, &p, c.refused), RM_OK) << c.name;
    EXPECT_EQ(p.colorMode, c.mode) << c.name;
    EXPECT_EQ(p.width, 33u) << c.name;
    EXPECT_EQ(p.height, 17u) << c.name;
    // Room exactly as the picture memory gives it; one byte less is refused.
    const RMuint32 bits = c.mode == 1 ? 1 : c.mode == 3 ? 4 : 8;
    const RMuint32 luma = c.mode == 5 ? 33 * 17 * 4 : (33 * bits + 7) / 8 * 17;
    const RMuint32 chroma = c.mode == 8 ? 17 * 2 * 9 : c.mode == 7 ? 17 * 2 * 17 : 0;
    std::vector<RMuint8> l(luma), ch(chroma + 1);
    EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma - 1, ch.data(), chroma), RM_ERROR) << c.name;
    if (chroma) {
      EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma, ch.data(), chroma - 1), RM_ERROR) << c.name;
    }
    EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma, ch.data(), chroma), RM_OK) << c.name;
    RMuint32 palette[256];
    EXPECT_EQ(RMBitmapGetPalette(&b, palette), RM_OK);
    if (c.mode == 1) {
      EXPECT_EQ(palette[0], 0xffff0000u) << c.name;
    }
    EXPECT_EQ(RMCloseBitmapFile(&b), RM_OK);
    rfp_window w{};
    EXPECT_EQ(RMBitmapSetSourceWindow(&w, &b), RM_OK);  // works on the closed record
    EXPECT_EQ(w.width, 4096u);
  }
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

TEST_F(BitmapReader, ProgressiveCmykCorruptAndOversizePicturesAreRefused) {
  const std::string good = Make("good.jpg", {"-size", "64x48", "-seed", "1", "plasma:"});
  const std::string cut = dir.Path() + "/cut.jpg";
  std::filesystem::copy_file(good, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(good) / 2);
  const std::string refused[] = {
      Make("progressive.jpg", {"-size", "64x48", "-seed", "1", "plasma:", "-interlace", "Plane"}),
      Make("cmyk.jpg", {"-size", "64x48", "-seed", "1", "plasma:", "-colorspace", "CMYK"}),
      cut,
      Make("wide.png", {"-size", "4097x2", "xc:red"}),
      Make("tall.jpg", {"-size", "2x4097", "xc:red"}),
      dir.Path() + "/missing.jpg",
  };
  for (const std::string& path : refused) {
    RMbitmapFile b;
    DCCOSDProfile p{};
    EXPECT_EQ(Open(path, &b, &p), RM_ERROR) << path;
    EXPECT_EQ(b.decoded, nullptr) << path;
  }
  RMbitmapFile b;
  DCCOSDProfile p{};
  ASSERT_EQ(Open(Make("edge.png", {"-size", "4096x2", "xc:red"}), &b, &p), RM_OK);
  RMCloseBitmapFile(&b);
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

TEST_F(BitmapReader, PicturesComeFromAMediaServer) {
  Make("pic.png", {"-size", "20x10", "xc:green"});
  const int port = 20000 + getpid() % 20000;
  const pid_t server = kv::Start({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                                  "--directory", dir.Path()},
                                 [] {
                                   kv::RunOptions o;
                                   o.stdoutPath = "/dev/null";
                                   o.stderrPath = "/dev/null";
                                   return o;
                                 }());
  ASSERT_GT(server, 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  RMbitmapFile b;
  DCCOSDProfile p{};
  RMstatus status = RM_ERROR;
  for (int i = 0; i < 100 && status != RM_OK; ++i) {
    status = Open(base + "pic.png", &b, &p);
    if (status != RM_OK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, RM_OK);
  EXPECT_EQ(p.width, 20u);
  if (status == RM_OK) RMCloseBitmapFile(&b);
  for (const std::string& url : {base + "none.png", base + "pic png", std::string("http://127.0.0.1:x/pic.png"),
                                 std::string("http://127.0.0.1:1/pic.png")}) {
    EXPECT_EQ(Open(url, &b, &p), RM_ERROR) << url;
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

TEST_F(BitmapReader, AServerThatNeverAnswersTimesOut) {
  // Listening, never accepting: the connection is made, no answer comes.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");  // 10 s nominal: 100 ms
  RMbitmapFile b;
  DCCOSDProfile p{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/p.png", &b, &p), RM_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(fd);
}

}  // namespace
