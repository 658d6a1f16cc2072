// Pictures: refusals, the cache keyed by file identity, scale types.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx_test_osd.h"
#include "gui_test_tree.h"

namespace {

// Tests picture loading from refusal to drawing, on PNGs made on the spot. Hand-built headers and
// stray bytes go straight to the memory decoder, which must refuse them. The fixture tests write
// files into a device tree and load them by device path, so decoding, caching and drawing work on
// files. The cache and its limit outlast a single test, hence the clearing in SetUp and the limit
// set again after the bound test.
void Be32(std::vector<unsigned char>* out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back((unsigned char)(v >> s));
}

// A PNG that declares w x h and holds almost nothing else.
std::vector<unsigned char> PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
  Be32(&chunk, w);
  Be32(&chunk, h);
  for (unsigned char b : {8, 6, 0, 0, 0}) chunk.push_back(b);
  // The length counts only the data, 4 + 4 + 5 = 13; the four type bytes at the front of chunk are
  // left out.
  Be32(&png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  // A PNG checksum covers type and data but not the length, so chunk is built apart from png.
  Be32(&png, std::uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
  const unsigned char iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  png.insert(png.end(), iend, iend + sizeof iend);
  return png;
}

TEST(GfxPicture, RefusesOversizeAndGarbage) {
  RMuint32* px = nullptr;
  RMuint32 w = 0, h = 0;
  // The file is 45 bytes, yet its pixels would take 20000 x 20000 x 4 = 1.6 GB.
  const auto huge = PngHeaderOnly(20000, 20000);
  EXPECT_EQ(sim_gfx_decode_memory(huge.data(), RMuint32(huge.size()), &px, &w, &h), RM_ERROR);
  const auto wide = PngHeaderOnly(4097, 1);
  EXPECT_EQ(sim_gfx_decode_memory(wide.data(), RMuint32(wide.size()), &px, &w, &h), RM_ERROR);
  const auto fits = PngHeaderOnly(16, 16);  // no image data: a clean error
  EXPECT_EQ(sim_gfx_decode_memory(fits.data(), RMuint32(fits.size()), &px, &w, &h), RM_ERROR);
  const unsigned char junk[] = {'B', 'M', 1, 2, 3};
  EXPECT_EQ(sim_gfx_decode_memory(junk, sizeof junk, &px, &w, &h), RM_ERROR);
  const unsigned char jpegStart[] = {0xff, 0xd8, 0xff, 0xe0, 0, 16};
  EXPECT_EQ(sim_gfx_decode_memory(jpegStart, sizeof jpegStart, &px, &w, &h), RM_ERROR);
  EXPECT_EQ(sim_gfx_decode_memory("GIF89a", 6, &px, &w, &h), RM_ERROR);
}

class Pictures : public gfxtest::Osd {
 protected:
  // The cache test expects exact hit and miss counts, so no picture loaded by an earlier test may
  // remain.
  void SetUp() override {
    Osd::SetUp();
    sim_gfx_cache_clear();
  }
  // Returns the top left pixel, which is enough for solid pictures. A failed load gives 1, which
  // cannot pass for an expected colour because those are all opaque. The buffer is freed here
  // after a cache hit as well.
  RMuint32 First(const char* file) {
    RMuint32* px = nullptr;
    RMuint32 w = 0, h = 0;
    if (sim_gfx_decode_file(file, &px, &w, &h) != RM_OK) return 1;
    const RMuint32 v = px[0];
    std::free(px);
    return v;
  }
  guitest::DeviceTree tree;
};

TEST_F(Pictures, CacheFollowsTheFileNotThePath) {
  gfxtest::WriteSolidPng(tree.Host("/a.png"), 8, 8, 0xffff0000);
  EXPECT_EQ(First("/a.png"), 0xffff0000u);
  EXPECT_EQ(First("/a.png"), 0xffff0000u);
  RMuint32 hits = 0, misses = 0;
  sim_gfx_cache_stats(&hits, &misses, nullptr);
  EXPECT_EQ(hits, 1u);
  EXPECT_EQ(misses, 1u);
  // Replaced by a rename: another inode at the same path.
  gfxtest::WriteSolidPng(tree.Host("/b.png"), 8, 8, 0xff0000ff);
  std::filesystem::rename(tree.Host("/b.png"), tree.Host("/a.png"));
  EXPECT_EQ(First("/a.png"), 0xff0000ffu);
  // The locale link re-pointed by a language switch.
  gfxtest::WriteSolidPng(tree.Host("/language/EN/logo.png"), 4, 4, 0xff00ff00);
  gfxtest::WriteSolidPng(tree.Host("/language/DE/logo.png"), 4, 4, 0xff123456);
  std::filesystem::create_directories(tree.Host("/etc"));
  // The relative target resolves from the tree's own /etc, so the link stays inside the tree.
  std::filesystem::create_directory_symlink("../language/EN", tree.Host("/etc/kelvaro_locale"));
  EXPECT_EQ(First("/etc/kelvaro_locale/logo.png"), 0xff00ff00u);
  // Removes the link, not the directory behind it; creating the new link would throw while the old
  // one stood.
  std::filesystem::remove(tree.Host("/etc/kelvaro_locale"));
  std::filesystem::create_directory_symlink("../language/DE", tree.Host("/etc/kelvaro_locale"));
  EXPECT_EQ(First("/etc/kelvaro_locale/logo.png"), 0xff123456u);
}

TEST_F(Pictures, CacheStaysWithinItsBound) {
  // Room for three pictures of 64 x 64 x 4 = 16384 bytes, 49152 in all, so the fourth load already
  // forces something out.
  sim_gfx_cache_limit(3 * 64 * 64 * 4);
  for (int i = 0; i < 6; ++i) {
    const std::string f = "/p" + std::to_string(i) + ".png";
    gfxtest::WriteSolidPng(tree.Host(f), 64, 64, 0xff000000u + RMuint32(i));
    EXPECT_EQ(First(f.c_str()), 0xff000000u + RMuint32(i));
    RMuint64 bytes = 0;
    sim_gfx_cache_stats(nullptr, nullptr, &bytes);
    EXPECT_LE(bytes, 3u * 64 * 64 * 4);
  }
  sim_gfx_cache_limit(64u << 20);
}

TEST_F(Pictures, InjectedLoadFailure) {
  gfxtest::WriteSolidPng(tree.Host("/a.png"), 2, 2, 0xff00ff00);
  gfxtest::WriteSolidPng(tree.Host("/b.png"), 2, 2, 0xff00ff00);
  // Both files hold the same picture, so only the path can explain the different results.
  // Osd::TearDown clears the failure.
  sim_fail_set("gfxLoadPicture:/a.png");
  char a[] = "/a.png", b[] = "/b.png";
  tagRMBitmapObject bm{a, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(gfxDrawBitmap(nullptr, &bm), RM_ERROR);
  bm.file = b;
  EXPECT_EQ(gfxDrawBitmap(nullptr, &bm), RM_OK);
}

TEST_F(Pictures, ScaleTypes) {
  gfxtest::WriteSolidPng(tree.Host("/pic.png"), 100, 50, 0xffff0000);
  EXPECT_EQ(gfxDrawPicture(nullptr, "/pic.png", GFXLib_scale_native, 0xff000000), RM_OK);
  EXPECT_EQ(Px(640, 360), 0xffff0000u);
  // Left edge (1280 - 100) / 2 = 590, top edge (720 - 50) / 2 = 335.
  EXPECT_EQ(Px(590, 335), 0xffff0000u);  // native size, centred
  EXPECT_EQ(Px(589, 335), 0xff000000u);
  EXPECT_EQ(Px(640, 334), 0xff000000u);
  // Fit takes the smaller of 1280 / 100 = 12.8 and 720 / 50 = 14.4, so the height is 50 x 12.8 =
  // 640 and rows 40 to 679 are covered.
  EXPECT_EQ(gfxDrawPicture(nullptr, "/pic.png", GFXLib_scale_fit, 0xff000000), RM_OK);
  EXPECT_EQ(Px(0, 40), 0xffff0000u);  // 1280 x 640, centred
  EXPECT_EQ(Px(1279, 679), 0xffff0000u);
  EXPECT_EQ(Px(0, 39), 0xff000000u);
  EXPECT_EQ(Px(0, 680), 0xff000000u);
  EXPECT_EQ(gfxStopPictureDisplay(nullptr), RM_OK);
  EXPECT_EQ(Px(640, 360), 0u);
  EXPECT_EQ(Px(0, 10), 0xff000000u);  // only the picture's area is cleared
  tagRect r{100, 100, 50, 50};
  // The scale is 50 / 100 = 0.5. The pixels checked around the picture are 0 because the stop
  // above cleared them and this call paints no background.
  EXPECT_EQ(p_gfxDrawPicture_with_rect(nullptr, nullptr, "/pic.png", GFXLib_scale_fit, &r), RM_OK);
  EXPECT_EQ(Px(100, 112), 0xffff0000u);  // 50 x 25 in the middle of the rectangle
  EXPECT_EQ(Px(100, 110), 0u);
  EXPECT_EQ(Px(151, 125), 0u);
  EXPECT_EQ(gfxDrawPicture(nullptr, "/none.png", GFXLib_scale_fit, 0), RM_ERROR);
}

}  // namespace
