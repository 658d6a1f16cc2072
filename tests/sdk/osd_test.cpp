// OSD sources on scalers, chip memory maps, core bitmaps and the composed
// screen, as the GUI's display set-up uses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dcc.h"
#include "rmbitmap.h"
#include "rua.h"
#include "sim/sim_core.h"
#include "sim/sim_dcc.h"
#include "sim/sim_gfx.h"
#include "sim/sim_rua.h"

namespace {

// Exercises OSD sources, mapped chip memory, screen composition and bitmap files against the
// simulator. The fixture opens a RUA instance and a DCC on top of it, and its tests get their
// sources from one helper that varies only the size. Calls go in through the DCC and RUA
// functions, and the effect is then read back through sim_ functions as pixels, scaler bindings
// and counters. The bitmap test needs no chip, so it stands outside the fixture and works on a PNG
// it writes itself.
class Osd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RUACreateInstance(&rua, 0), RM_OK);
    ASSERT_EQ(DCCOpen(rua, &dcc), RM_OK);
    // The tests compare counters with fixed values such as 0 and 1, so each one has to begin from
    // a reset DCC model.
    sim_dcc_reset();
  }
  void TearDown() override {
    // The DCC was opened on the RUA instance, so it is closed before that instance is destroyed.
    DCCClose(dcc);
    RUADestroyInstance(rua);
    sim_rua_reset();
  }
  DCCVideoSource* Open(RMuint32 w, RMuint32 h) {
    const DCCOSDProfile p{1, 5, 4, w, h, 2, 4, 3};
    DCCVideoSource* s = nullptr;
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // pointer, so a failure here is recorded and the test goes on.
    EXPECT_EQ(DCCOpenOSDVideoSource(dcc, &p, &s), RM_OK);
    return s;
  }
  RUA* rua = nullptr;
  DCC* dcc = nullptr;
};

TEST_F(Osd, ASourceOwnsItsSurfaceAndAClosedOneIsStale) {
  DCCVideoSource* s = Open(64, 32);
  RMuint32 surface = 0, w = 0, h = 0;
  ASSERT_EQ(DCCGetOSDVideoSourceInfo(s, &surface), RM_OK);
  ASSERT_EQ(sim_surface_size(surface, &w, &h), RM_OK);
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 32u);
  // Filling with ones first means the zero read afterwards can only come from the clear call.
  sim_surface_fill(surface, 0xffffffff);
  ASSERT_EQ(DCCClearOSDVideoSource(s), RM_OK);
  EXPECT_EQ(sim_surface_pixel(surface, 3, 3), 0u);
  ASSERT_EQ(DCCSetSurfaceSource(dcc, 6, s), RM_OK);
  EXPECT_EQ(sim_dcc_scaler_source(6), s);
  EXPECT_EQ(sim_dcc_scaler_surface(6), surface);
  EXPECT_EQ(sim_dcc_osd_sources(), 1u);
  // The next two closes answer RM_PENDING and the third completes, so a caller has to repeat the
  // close while it is pending.
  sim_dcc_close_pending(2);
  EXPECT_EQ(DCCCloseVideoSource(s), RM_PENDING);
  EXPECT_EQ(DCCCloseVideoSource(s), RM_PENDING);
  EXPECT_EQ(DCCCloseVideoSource(s), RM_OK);
  EXPECT_EQ(sim_surface_size(surface, &w, &h), RM_ERROR);  // freed with its source
  // Closing the source also unbinds it from scaler 6, which the test never does itself.
  EXPECT_EQ(sim_dcc_scaler_surface(6), 0u);
  EXPECT_EQ(sim_dcc_osd_sources(), 0u);
  EXPECT_EQ(sim_dcc_stale_uses(), 0u);
  // The closed handle is used on purpose here: the call is refused and the stale counter goes from
  // 0 to 1.
  EXPECT_NE(DCCGetOSDVideoSourceInfo(s, &surface), RM_OK);
  EXPECT_EQ(sim_dcc_stale_uses(), 1u);
}

TEST_F(Osd, FaultsAndBadSizes) {
  const DCCOSDProfile big{1, 5, 4, 5000, 10, 2, 4, 3};
  DCCVideoSource* s = nullptr;
  // A width of 5000 is refused, and the output pointer stays null.
  EXPECT_EQ(DCCOpenOSDVideoSource(dcc, &big, &s), RM_INVALID_PARAMETER);
  EXPECT_EQ(s, nullptr);
  sim_fail_set("DCCOpenOSDVideoSource");
  const DCCOSDProfile ok{1, 5, 4, 10, 10, 2, 4, 3};
  EXPECT_EQ(DCCOpenOSDVideoSource(dcc, &ok, &s), RM_ERROR);
  // Setting a new fail name replaces the old one, which is why Open succeeds on the next line
  // although it was made to fail just before.
  sim_fail_set("DCCSetSurfaceSource");
  s = Open(10, 10);
  EXPECT_EQ(DCCSetSurfaceSource(dcc, 6, s), RM_ERROR);
  sim_fail_set(nullptr);
  EXPECT_EQ(DCCCloseVideoSource(s), RM_OK);
}

TEST_F(Osd, ClosingTheDccFreesItsOsdSurfaces) {
  DCCVideoSource* s = Open(16, 16);
  RMuint32 surface = 0, w = 0, h = 0;
  DCCGetOSDVideoSourceInfo(s, &surface);
  DCCClose(dcc);
  EXPECT_EQ(sim_surface_size(surface, &w, &h), RM_ERROR);
  // TearDown closes dcc again, so the test has to leave an open one behind.
  ASSERT_EQ(DCCOpen(rua, &dcc), RM_OK);
}

TEST_F(Osd, ChipMemoryIsMappedOnlyWhileLocked) {
  DCCVideoSource* s = Open(8, 8);
  RMuint32 surface = 0;
  DCCGetOSDVideoSourceInfo(s, &surface);
  // The surface is 8 x 8 pixels of 4 bytes, 256 bytes in all. Even this exact size cannot be
  // mapped before the range is locked.
  EXPECT_EQ(RUAMap(rua, surface, 256), nullptr);
  ASSERT_EQ(RUALock(rua, surface, 256), RM_OK);
  EXPECT_EQ(RUAMap(rua, surface, 257), nullptr);  // past the surface
  RMuint8* p = RUAMap(rua, surface, 256);
  ASSERT_NE(p, nullptr);
  p[0] = 0x11;
  // The mapping is the surface itself and not a copy: a byte written at offset 0 shows up as the
  // low byte of pixel (0, 0).
  EXPECT_EQ(sim_surface_pixel(surface, 0, 0) & 0xff, 0x11u);
  EXPECT_EQ(sim_rua_mapped_ranges(), 1u);
  // The steps are undone in reverse order, first the mapping and then the lock.
  EXPECT_EQ(RUAUnMap(rua, p, 256), RM_OK);
  EXPECT_EQ(RUAUnLock(rua, surface, 256), RM_OK);
  EXPECT_EQ(sim_rua_locked_ranges(), 0u);
  DCCCloseVideoSource(s);
}

TEST_F(Osd, TheComposedScreenMixesTheOsdOverTheBackgroundByAlpha) {
  DCCVideoSource* osd = Open(4, 2);
  DCCVideoSource* pic = Open(2, 1);
  // 7777 belongs to no opened source. The link array pairs it with the picture surface, so the
  // picture is reached only through that pairing.
  RMuint32 osdSurface = 0, picSurface = 0, bgSurface = 7777;
  DCCGetOSDVideoSourceInfo(osd, &osdSurface);
  DCCGetOSDVideoSourceInfo(pic, &picSurface);
  DCCSetSurfaceSource(dcc, 6, osd);
  sim_surface_fill(picSurface, 0xff00ff00);
  sim_surface_fill(osdSurface, 0x00000000);
  const RMuint32 link[4] = {bgSurface, picSurface, 0, 0}, on = 1;
  RUASetProperty(rua, 3, 4028, link, sizeof link);
  RUASetProperty(rua, 10, 6019, &bgSurface, 4);
  RUASetProperty(rua, 10, 6016, &on, 4);
  const RMuint8 alphaOn = 1, alphaOff = 0;
  RUASetProperty(rua, 6, 6025, &alphaOn, 1);
  RMuint32 px[8], w = 0, h = 0;
  // The OSD is 4 x 2, so the screen needs 8 pixels, exactly what px holds.
  ASSERT_EQ(sim_screen_compose(px, 8, &w, &h), RM_OK);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(px[0], 0xff00ff00u);  // a transparent OSD pixel shows the picture
  RUASetProperty(rua, 6, 6025, &alphaOff, 1);
  ASSERT_EQ(sim_screen_compose(px, 8, &w, &h), RM_OK);
  EXPECT_EQ(px[0], 0xff00ff00u);  // alpha off: a cleared OSD still shows what is below
  sim_surface_fill(osdSurface, 0x80112233);
  ASSERT_EQ(sim_screen_compose(px, 8, &w, &h), RM_OK);
  EXPECT_EQ(px[0], 0xff112233u);  // alpha off: a drawn OSD pixel hides the layer, opaque
  // One pixel fewer than the 8 needed is refused.
  EXPECT_EQ(sim_screen_compose(px, 7, &w, &h), RM_ERROR);
  DCCCloseVideoSource(osd);
  DCCCloseVideoSource(pic);
}

TEST(CoreBitmap, OpensFillsTheProfileAndRefusesFaults) {
  char dir[] = "/tmp/kvbmp-XXXXXX";
  // mkdtemp writes the final name into dir, so the array must be writable and the path can be
  // built only after this call.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/p.png";
  std::vector<RMuint32> px(6, 0xff102030);
  ASSERT_EQ(sim_png_write(path.c_str(), px.data(), 3, 2), RM_OK);
  RMbitmapFile b{2, nullptr, 0, 0, 0};
  DCCOSDProfile p{};
  const RMbitmapRequest r{0xff, 0, 1};
  ASSERT_EQ(RMOpenBitmapFile(path.c_str(), &b, &r, &p), RM_OK);
  EXPECT_EQ(p.width, 3u);
  EXPECT_EQ(p.height, 2u);
  RMuint32 raw[6] = {};
  // The picture takes 3 x 2 x 4 = 24 bytes, so 23 is one byte short.
  EXPECT_EQ(RMBitmapToRaw(&b, reinterpret_cast<RMuint8*>(raw), 23, nullptr, 0), RM_ERROR);  // too small
  ASSERT_EQ(RMBitmapToRaw(&b, reinterpret_cast<RMuint8*>(raw), sizeof raw, nullptr, 0), RM_OK);
  EXPECT_EQ(raw[5], 0xff102030u);
  EXPECT_EQ(RMCloseBitmapFile(&b), RM_OK);
  EXPECT_EQ(sim_bitmap_open_count(), 0u);
  sim_fail_set("RMOpenBitmapFile");
  EXPECT_EQ(RMOpenBitmapFile(path.c_str(), &b, &r, &p), RM_ERROR);
  sim_fail_set(nullptr);
  EXPECT_EQ(RMOpenBitmapFile((std::string(dir) + "/none.png").c_str(), &b, &r, &p), RM_ERROR);
  // rmdir removes only an empty directory, so the file has to go first.
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
