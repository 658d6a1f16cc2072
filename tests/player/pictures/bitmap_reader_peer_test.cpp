// The bitmap reader on pictures ImageMagick makes: the colour mode each
// kind of file opens in, run-length compressed BMP pixel for pixel as
// ImageMagick reads it, the pictures it refuses (so that they are
// converted), buffers too small, and pictures fetched from a media server
// (python3's http.server on 127.0.0.1).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "rle_bmp.h"
#include "rmbitmap.h"
#include "sdk_test_support.h"
#include "sim/sim_gfx.h"

namespace {

const char* const kConvert = "/usr/bin/convert";

// Runs the command with DEVICE_ROOT emptied for the call and its output thrown away; true means
// that it ended successfully.
bool Im(const std::vector<std::string>& argv) {
  const sdktest::ScopedEnv host("DEVICE_ROOT", "");
  kv::RunOptions o;
  o.program = argv[0];
  o.stdoutPath = "/dev/null";
  o.stderrPath = "/dev/null";
  return kv::Run(argv, o).status.Ok();
}

// The record is reset first, so a null b->decoded after a failure says something about this call.
// The reset also forgets what the record held, so a picture that was opened has to be closed
// before the record is used again.
RMstatus Open(const std::string& path, RMbitmapFile* b, DCCOSDProfile* p, RMuint8 refused = 0) {
  const RMbitmapRequest request{255, refused, 1};
  *b = RMbitmapFile{RM_BITMAP_FORMAT_NATIVE, nullptr, 0, 0, 0};
  return RMOpenBitmapFile(path.c_str(), b, &request, p);
}

// A file that can't be opened reads as an empty string, so callers check the size or compare the
// contents.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on file before
  // anyone opens the path.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The picture as the graphics library decodes it, as RGBA bytes (rows top
// down); empty when it is refused.
std::string DecodedRgba(const std::string& bytes, RMuint32* w, RMuint32* h) {
  RMuint32* px = nullptr;
  if (sim_gfx_decode_memory(bytes.data(), RMuint32(bytes.size()), &px, w, h) != RM_OK) return "";
  std::string rgba;
  // Widened before multiplying, so that the pixel count can't wrap in 32 bits.
  for (std::size_t i = 0; i < std::size_t(*w) * *h; ++i) {
    // A pixel holds alpha in the top byte, then red, green and blue. The shifts bring out red
    // first and alpha last: 0xffff0000 becomes ff 00 00 ff.
    for (int shift : {16, 8, 0, 24}) rgba.push_back(char((px[i] >> shift) & 0xff));
  }
  // The decoder hands over the buffer, and the caller frees it.
  std::free(px);
  return rgba;
}

class BitmapReader : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kConvert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  }
  // Makes a picture in the temporary directory and returns its path, even when the conversion
  // failed: a fatal assertion can't be used in a function that returns a value.
  std::string Make(const std::string& name, std::vector<std::string> args) {
    const std::string path = dir.Path() + "/" + name;
    args.insert(args.begin(), kConvert);
    // The BMP3: prefix asks for the Windows 3 header, whose fixed offsets the tests below read and
    // rely on.
    args.push_back(path.find(".bmp") != std::string::npos ? "BMP3:" + path : path);
    EXPECT_TRUE(Im(args)) << name;
    return path;
  }
  const sdktest::ScopedEnv root{"DEVICE_ROOT", ""};
  sdktest::TempDir dir;
};

// One colour opens in mode 1, 12 colours in 3 and 100 in 4; true colour and alpha open in 5. A
// JPEG opens in 8 or 7 by its chroma sampling, or in 5 when the request says that the scaler
// refused.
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
    // Rows are rounded up to whole bytes. For 33x17 that is 5 * 17 = 85 bytes at 1 bit, 17 * 17 =
    // 289 at 4 bits, 561 at 8 bits and 2244 at four bytes a pixel.
    const RMuint32 luma = c.mode == 5 ? 33 * 17 * 4 : (33 * bits + 7) / 8 * 17;
    // Chroma is two bytes for each pair of columns, and 33 columns round up to 17 pairs. Mode 8
    // also halves the rows, 17 to 9, which gives 306 bytes; mode 7 keeps all 17 rows and needs
    // 578.
    const RMuint32 chroma = c.mode == 8 ? 17 * 2 * 9 : c.mode == 7 ? 17 * 2 * 17 : 0;
    // The extra byte keeps the chroma vector from being empty, as data() of an empty vector may be
    // null.
    std::vector<RMuint8> l(luma), ch(chroma + 1);
    // A refusal for lack of room must leave the picture usable, because the same record is
    // converted further down.
    EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma - 1, ch.data(), chroma), RM_ERROR) << c.name;
    if (chroma) {
      EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma, ch.data(), chroma - 1), RM_ERROR) << c.name;
    }
    EXPECT_EQ(RMBitmapToRaw(&b, l.data(), luma, ch.data(), chroma), RM_OK) << c.name;
    RMuint32 palette[256];
    EXPECT_EQ(RMBitmapGetPalette(&b, palette), RM_OK);
    if (c.mode == 1) {
      // The palette entry has alpha in its top byte, so this is opaque red.
      EXPECT_EQ(palette[0], 0xffff0000u) << c.name;
    }
    EXPECT_EQ(RMCloseBitmapFile(&b), RM_OK);
    rfp_window w{};
    EXPECT_EQ(RMBitmapSetSourceWindow(&w, &b), RM_OK);  // works on the closed record
    EXPECT_EQ(w.width, 4096u);
  }
  // Each successful open above was paired with a close, so a count other than 0 is a leak.
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

// ImageMagick writes RLE8 (also for 16 colours); the RLE4 and the top-down
// files, with skips, odd absolute runs and rows ended early, are made here.
TEST_F(BitmapReader, RunLengthBmpDecodesAsImageMagickReadsIt) {
  using picturetest::RleBmp;
  // Rows run from the bottom up. The first is 1 2 1 2 1 2 1. The second is 3 4 5 6 7, with a zero
  // byte to make the data even, then a b. The third has c at 0 to 2; the skip moves 2 right and 1
  // up, to column 5 of the fourth, where d e fill the last two places.
  const RleBmp rle4{7, 4, 4, picturetest::SixteenColours(),
                    {7, 0x12, 0, 0,                    // a run of alternating nibbles
                     0, 5, 0x34, 0x56, 0x70, 0,        // 5 nibbles as they are, padded
                     2, 0xab, 0, 0, 3, 0xcc, 0, 2, 2, 1,  // a skip right and up
                     2, 0xde, 0, 0, 0, 1}};
  // A negative height puts the first row at the top. That row is 1 2 3 4 4 4. The second has 5 5,
  // then the skip goes one column on and one row down, so the three 6s fill columns 3 to 5 of the
  // last row.
  const RleBmp rle8TopDown{6, -3, 8, picturetest::SixteenColours(),
                           {0, 3, 1, 2, 3, 0, 3, 4, 0, 0, 2, 5, 0, 2, 1, 1, 3, 6, 0, 1}};
  WriteAll(dir.Path() + "/rle4.bmp", picturetest::RleBmpFile(rle4));
  WriteAll(dir.Path() + "/rle8_top_down.bmp", picturetest::RleBmpFile(rle8TopDown));
  struct Case {
    const char* name;
    std::vector<std::string> args;  // ImageMagick makes it; none: made above
    // The mode follows the number of colours rather than the bits in the file: both 8-bit files
    // with sixteen colours open in mode 3.
    RMuint32 mode;
  } const cases[] = {
      {"rle8.bmp", {"-size", "61x23", "gradient:orange-navy", "-colors", "200", "-type", "Palette", "-compress", "RLE"}, 4},
      {"rle8_16.bmp", {"-size", "61x23", "gradient:orange-navy", "-colors", "16", "-compress", "RLE"}, 3},
      {"rle8_plasma.bmp", {"-size", "64x40", "-seed", "3", "plasma:", "-colors", "60", "-type", "Palette", "-compress", "RLE"}, 4},
      {"rle4.bmp", {}, 3},
      {"rle8_top_down.bmp", {}, 3},
  };
  for (const Case& c : cases) {
    const std::string path = c.args.empty() ? dir.Path() + "/" + c.name : Make(c.name, c.args);
    const std::string bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 34u) << c.name;
    if (!c.args.empty()) {
      // Byte 30 starts the header's compression field, where 1 is RLE8. Without this check an
      // uncompressed file would pass and prove nothing about runs.
      ASSERT_EQ(bytes[30], 1) << c.name << ": ImageMagick wrote no RLE8";
    }
    const std::string ref = dir.Path() + "/ref.rgba";
    // The RGBA: output is bare samples without a header, one byte each at depth 8, so it compares
    // directly with DecodedRgba.
    ASSERT_TRUE(Im({kConvert, path, "-depth", "8", "RGBA:" + ref})) << c.name;
    RMuint32 w = 0, h = 0;
    const std::string ours = DecodedRgba(bytes, &w, &h);
    const std::string theirs = ReadAll(ref);
    // Two empty strings would compare equal, so a refused picture has to be caught separately.
    EXPECT_FALSE(ours.empty()) << c.name;
    EXPECT_EQ(ours.size(), theirs.size()) << c.name;
    // With both ends given, the comparison stops at the shorter string. The offset divided by 4 is
    // the pixel.
    const auto differ = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    EXPECT_TRUE(ours == theirs) << c.name << ": first difference at byte " << (differ.first - ours.begin());
    RMbitmapFile b;
    DCCOSDProfile p{};
    ASSERT_EQ(Open(path, &b, &p), RM_OK) << c.name;
    EXPECT_EQ(p.colorMode, c.mode) << c.name;
    EXPECT_EQ(p.width, w) << c.name;
    EXPECT_EQ(p.height, h) << c.name;
    RMCloseBitmapFile(&b);
  }
}

// Streams that leave their picture or end early are refused whole, by the
// drawing's decoder and by the bitmap reader alike.
TEST_F(BitmapReader, BrokenRunLengthStreamsAreRefused) {
  using picturetest::RleBmp;
  // Two colours, so 0 and 1 are the only valid indexes.
  const std::vector<std::uint32_t> two = {0x000000, 0xffffff};
  // The streams are in file order: a count and a value, or 0 followed by 0 for the row's end, 1
  // for the picture's end, 2 for a skip and 3 or more for absolute data. On padding, a row 3 wide
  // takes 4 bytes, so a run of 4 fills it and one more pixel leaves it; at 4 bits the same 4 bytes
  // hold 8 pixels.
  struct Case {
    const char* what;
    RleBmp bmp;
    std::size_t patchAt = 0;  // a header byte changed after the making, 0 none
    char patch = 0;
  } const cases[] = {
      {"a run past its row", {4, 2, 8, two, {5, 1, 0, 0, 4, 1, 0, 1}}},
      {"a run past its row's padding", {3, 1, 8, two, {4, 1, 1, 1, 0, 1}}},
      {"an RLE4 run past its row's padding", {3, 1, 4, two, {8, 0x11, 1, 0x11, 0, 1}}},
      {"a run past the last row", {4, 1, 8, two, {4, 1, 0, 0, 1, 1, 0, 1}}},
      {"an absolute run past its row", {4, 2, 8, two, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}}},
      {"a skip past the last row", {4, 2, 8, two, {0, 2, 0, 2, 0, 1}}},
      {"a skip past the row's end", {4, 2, 8, two, {2, 1, 0, 2, 3, 0, 0, 1}}},
      {"an index outside the palette", {4, 1, 8, two, {4, 2, 0, 1}}},
      {"a nibble outside the palette", {4, 1, 4, two, {4, 0x12, 0, 1}}},
      {"no end mark", {2, 1, 8, two, {2, 1, 0, 0}}},
      {"absolute data cut short", {4, 1, 8, two, {0, 4, 1, 1}}},
      {"a skip cut short", {4, 2, 8, two, {0, 2, 1}}},
      {"an odd byte at the end", {2, 1, 8, two, {2, 1, 0}}},
      {"a palette past the pixels", {2, 1, 8, two, {2, 1, 0, 1}}, 46, 0},  // 0 entries named: all 256
      {"RLE4 with 8 bits a pixel", {2, 1, 8, two, {2, 1, 0, 1}}, 30, 2},
      {"no width", {0, 1, 8, two, {0, 1}}},
      {"too wide", {4097, 1, 8, two, {0, 1}}},
  };
  for (const Case& c : cases) {
    std::string bytes = picturetest::RleBmpFile(c.bmp);
    if (c.patchAt) bytes[c.patchAt] = c.patch;
    RMuint32 w = 0, h = 0;
    EXPECT_EQ(DecodedRgba(bytes, &w, &h), "") << c.what;
    const std::string path = dir.Path() + "/broken.bmp";
    WriteAll(path, bytes);
    RMbitmapFile b;
    DCCOSDProfile p{};
    EXPECT_EQ(Open(path, &b, &p), RM_ERROR) << c.what;
    // Nothing may be left allocated after a refusal, which is why this loop closes nothing.
    EXPECT_EQ(b.decoded, nullptr) << c.what;
  }
  // ImageMagick's file cut anywhere in its stream.
  const std::string whole =
      ReadAll(Make("whole.bmp", {"-size", "40x20", "gradient:red-blue", "-type", "Palette", "-compress", "RLE"}));
  // Bytes 10 and 11 are the low half of the offset to the pixels, low byte first. That is enough,
  // as the headers and 256 palette entries come to 1078 bytes. The casts keep a byte above 127
  // from turning negative.
  const std::size_t pixelsAt = std::size_t(std::uint8_t(whole[10])) | std::size_t(std::uint8_t(whole[11])) << 8;
  // The first cut leaves no pixel data at all. The odd step makes cuts fall on both even and odd
  // offsets, so pairs are split as well.
  for (std::size_t cut = pixelsAt; cut < whole.size(); cut += 7) {
    RMuint32 w = 0, h = 0;
    EXPECT_EQ(DecodedRgba(whole.substr(0, cut), &w, &h), "") << "cut at " << cut << " of " << whole.size();
  }
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
}

// The size limit is tested from both sides: 4097 is refused as a width and as a height, while a
// width of 4096 still opens.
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
  // Derived from the process id so that test processes running side by side seldom share a port:
  // id 41234 gives 21234.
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
  // The server needs a while before it listens, and until then the open fails. The loop allows 100
  // tries with 50 ms between them, at least 5 s in all.
  for (int i = 0; i < 100 && status != RM_OK; ++i) {
    status = Open(base + "pic.png", &b, &p);
    if (status != RM_OK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Not a fatal check, so that the server is still stopped below when the fetch failed.
  EXPECT_EQ(status, RM_OK);
  EXPECT_EQ(p.width, 20u);
  if (status == RM_OK) RMCloseBitmapFile(&b);
  // In turn: a name the server doesn't have, a space in the address, a port that isn't a number,
  // and a port where no server is expected.
  for (const std::string& url : {base + "none.png", base + "pic png", std::string("http://127.0.0.1:x/pic.png"),
                                 std::string("http://127.0.0.1:1/pic.png")}) {
    EXPECT_EQ(Open(url, &b, &p), RM_ERROR) << url;
  }
  kill(server, SIGTERM);
  // Collects the ended child, so that no zombie process stays behind.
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
  // The port is still 0 here, so the system picks a free one; getsockname then writes it back into
  // the same address.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The system completes connections for a listening socket by itself, so the client connects
  // although accept isn't called.
  ASSERT_EQ(listen(fd, 4), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  // Has to be set before the open, whose time limit it shortens.
  const sdktest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");  // 10 s nominal: 100 ms
  RMbitmapFile b;
  DCCOSDProfile p{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/p.png", &b, &p), RM_ERROR);
  // The bound lies under the nominal 10 s, so it fails if the scale is ignored, and far enough
  // above 100 ms for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(fd);
}

}  // namespace
