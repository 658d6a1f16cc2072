// Pictures made by ImageMagick's convert decode to the pixels convert itself
// reads from them (exact; JPEG within 2 per channel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/process_runner.h"
#include "gfx_test_osd.h"
#include "gui_test_tree.h"

namespace {

// Runs the external convert and identify tools as an independent reference for the picture decoder
// and the snapshot writer. Fixtures are made under the device tree's host directory, then decoded
// by the sim_gfx calls, from a device path or from memory. One test compares pixels with convert's
// own raw RGBA dump, one feeds damaged or oversized JPEGs, and one lets identify read a saved
// snapshot. Convert drops the tool's standard output and reports only whether the run succeeded.
bool Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  kv::RunOptions o;
  o.timeoutMs = 60000;
  o.stdoutPath = "/dev/null";
  return kv::Run(argv, o).status.Ok();
}

struct PeerCase {
  const char* name;
  std::vector<std::string> make;  // convert arguments before the output file
  // Largest difference allowed in a single channel of a single pixel, alpha included; 0 demands an
  // exact match.
  int tolerance;
};

class PicturePeer : public testing::Test {
 protected:
  guitest::DeviceTree tree;
};

TEST_F(PicturePeer, DecodesLikeConvert) {
  const PeerCase cases[] = {
      {"rgb.png", {"-size", "37x23", "gradient:red-blue", "PNG24:"}, 0},
      {"alpha.png", {"-size", "37x23", "gradient:#ff000080-#00ff00ff", "PNG32:"}, 0},
      {"palette.png", {"-size", "37x23", "gradient:yellow-purple", "-colors", "16", "PNG8:"}, 0},
      {"gray.png", {"-size", "37x23", "gradient:white-black", "-colorspace", "Gray", "-depth", "8"}, 0},
      // 16 bits a channel: rounded to 8 here, while convert's 8-bit output
      // of such a file may be one lower.
      {"deep.png", {"-size", "37x23", "gradient:red-blue", "-depth", "16", "PNG48:"}, 1},
      {"rgb.bmp", {"-size", "37x23", "gradient:green-yellow", "BMP3:"}, 0},
      {"rgb.jpg", {"-size", "64x48", "gradient:red-blue", "-quality", "90"}, 2},
  };
  for (const PeerCase& c : cases) {
    const std::string out = tree.Host(std::string("/") + c.name);
    std::vector<std::string> args = c.make;
    // A format prefix ("PNG32:") goes in front of the output name.
    std::string prefix;
    // A last argument such as "PNG32:" is joined to the path as one word, while "8" or "90" is an
    // option value and stays, leaving the file extension to choose the format.
    if (!args.empty() && args.back().back() == ':') {
      prefix = args.back();
      args.pop_back();
    }
    args.push_back(prefix + out);
    ASSERT_TRUE(Convert(args)) << c.name;
    const std::string raw = out + ".rgba";
    // The raw dump has no header, just four bytes per pixel in the order R, G, B, A.
    ASSERT_TRUE(Convert({out, "-depth", "8", "rgba:" + raw})) << c.name;
    const std::string ref = guitest::ReadFile(raw);
    RMuint32* px = nullptr;
    RMuint32 w = 0, h = 0;
    ASSERT_EQ(sim_gfx_decode_file((std::string("/") + c.name).c_str(), &px, &w, &h), RM_OK) << c.name;
    // The loop below indexes ref by the decoded size, so a mismatch must stop the test here.
    ASSERT_EQ(ref.size(), std::size_t(w) * h * 4) << c.name;
    int worst = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
      const unsigned char* r = reinterpret_cast<const unsigned char*>(ref.data()) + i * 4;
      const RMuint32 p = px[i];
      // Decoded pixels hold alpha in the top byte, then red, green and blue: 0xff102030 gives 16,
      // 32, 48, 255, matching the dump's order.
      const int got[4] = {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff), int(p >> 24)};
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(got[k] - int(r[k])));
    }
    std::free(px);
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

TEST_F(PicturePeer, TruncatedAndHugeJpegsAreRefused) {
  const std::string jpg = tree.Host("/a.jpg");
  ASSERT_TRUE(Convert({"-size", "64x64", "plasma:fractal", "-seed", "1", jpg}));
  const std::string bytes = guitest::ReadFile(jpg);
  RMuint32* px = nullptr;
  RMuint32 w = 0, h = 0;
  ASSERT_EQ(sim_gfx_decode_memory(bytes.data(), RMuint32(bytes.size()), &px, &w, &h), RM_OK);
  std::free(px);
  // Only the first 60% of the bytes is passed, so the header is there but the image data ends
  // early.
  EXPECT_EQ(sim_gfx_decode_memory(bytes.data(), RMuint32(bytes.size() * 6 / 10), &px, &w, &h), RM_ERROR);
  // Wider than 4096 even at 1/8 (the frame header says 40000): refused.
  std::string wide = bytes;
  const std::size_t sof = wide.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // After the two marker bytes come length (2), precision (1) and height (2), so the big-endian
  // width sits at offsets 7 and 8. Even at 1/8, 40000 gives 5000, above 4096.
  wide[sof + 7] = char(40000 >> 8);
  wide[sof + 8] = char(40000 & 0xff);
  EXPECT_EQ(sim_gfx_decode_memory(wide.data(), RMuint32(wide.size()), &px, &w, &h), RM_ERROR);
  // 5000 wide decodes at 1/2.
  ASSERT_TRUE(Convert({"-size", "5000x16", "xc:white", tree.Host("/half.jpg")}));
  ASSERT_EQ(sim_gfx_decode_file("/half.jpg", &px, &w, &h), RM_OK);
  EXPECT_EQ(w, 2500u);
  EXPECT_EQ(h, 8u);
  std::free(px);
}

TEST_F(PicturePeer, IdentifyReadsTheSnapshot) {
  RMuint32 surface = 0;
  ASSERT_EQ(sim_surface_create(1280, 720, &surface), RM_OK);
  ASSERT_EQ(gfxInit(nullptr), RM_OK);
  ASSERT_EQ(gfxSetOSDParams(nullptr, surface, 1280, 720), RM_OK);
  gfxDrawRect(nullptr, 10, 10, 100, 100, 0xff00ff00);
  const std::string path = tree.Host("/snap.png");
  ASSERT_EQ(sim_gfx_snapshot(path.c_str()), RM_OK);
  kv::RunOptions o;
  o.captureFirstLine = true;
  o.timeoutMs = 60000;
  const kv::RunResult r = kv::Run({"identify", "-format", "%wx%h %[channels]", path}, o);
  EXPECT_TRUE(r.status.Ok());
  // The compared prefix is nine characters long, including the space before the channel list.
  EXPECT_EQ(r.firstLine.substr(0, 9), "1280x720 ");
  EXPECT_NE(r.firstLine.find("a"), std::string::npos) << r.firstLine;  // with alpha
  gfxUnInit(nullptr);
  sim_surface_destroy(surface);
}

}  // namespace
