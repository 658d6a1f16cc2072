// Pixels of the graphics library: fills, lines, clipping, hides, the
// transparent colour, z order, and the set-up's refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>

#include "gfx_test_osd.h"
#include "rua.h"
#include "gfx_test_parts.h"
#include "gui_test_tree.h"

namespace {

using gfxtest::Osd;

TEST(GfxSetup, RefusesUnknownOrOversizeTargets) {
  RMuint32 s = 0;
  ASSERT_EQ(sim_surface_create(640, 480, &s), RM_OK);
  EXPECT_EQ(gfxSetOSDParams(nullptr, s, 640, 480), RM_ERROR);  // before gfxInit
  ASSERT_EQ(gfxInit(nullptr), RM_OK);
  EXPECT_EQ(gfxSetOSDParams(nullptr, s + 4096, 640, 480), RM_ERROR);
  EXPECT_EQ(gfxSetOSDParams(nullptr, s, 641, 480), RM_ERROR);
  EXPECT_EQ(gfxSetOSDParams(nullptr, s, 640, 0), RM_ERROR);
  EXPECT_EQ(gfxDrawRect(nullptr, 0, 0, 1, 1, 0xffffffff), RM_ERROR);  // no target yet
  EXPECT_EQ(gfxSetOSDParams(nullptr, s, 320, 240), RM_OK);
  EXPECT_EQ(gfxDrawRect(nullptr, 0, 0, 1, 1, 0xffffffff), RM_OK);
  sim_fail_set("gfxSetOSDParams");
  EXPECT_EQ(gfxSetOSDParams(nullptr, s, 320, 240), RM_ERROR);
  sim_fail_set("gfxInit");
  gfxUnInit(nullptr);
  EXPECT_EQ(gfxInit(nullptr), RM_ERROR);
  sim_fail_set(nullptr);
  EXPECT_EQ(gfxDrawRect(nullptr, 0, 0, 1, 1, 0xffffffff), RM_ERROR);  // uninitialised
  EXPECT_EQ(sim_surface_destroy(s), RM_OK);
  EXPECT_EQ(sim_surface_create(5000, 10, &s), RM_ERROR);
}

TEST_F(Osd, NullPartsAnswerError) {
  EXPECT_EQ(gfxDrawButton(nullptr, nullptr, nullptr), RM_ERROR);
  EXPECT_EQ(gfxDrawString(nullptr, 0, 0, nullptr), RM_ERROR);
  EXPECT_EQ(gfxDrawBitmap(nullptr, nullptr), RM_ERROR);
  EXPECT_EQ(gfxDrawList(nullptr, nullptr, nullptr, nullptr, 0, 0), RM_ERROR);
  EXPECT_EQ(gfxDrawMenu(nullptr, nullptr, nullptr, nullptr, 0), RM_ERROR);
  EXPECT_EQ(p_gfxDrawSlider(nullptr, 0, 0, nullptr), RM_ERROR);
  EXPECT_EQ(gfxDrawTextTable(nullptr, nullptr, nullptr, 0), RM_ERROR);
  EXPECT_EQ(gfxHideButton(nullptr, nullptr, nullptr), RM_ERROR);
  EXPECT_EQ(gfxDrawMessageBox(nullptr, nullptr, nullptr, "a", "b", nullptr, 0), RM_ERROR);
  EXPECT_EQ(gfxGetListItemsPerPage(nullptr, nullptr), 1u);
}

TEST_F(Osd, FillsReplaceAndLinesHaveThickness) {
  ASSERT_EQ(gfxDrawRect(nullptr, 10, 10, 20, 20, 0xff0000ff), RM_OK);
  ASSERT_EQ(gfxDrawRect(nullptr, 15, 15, 5, 5, 0x80ff0000), RM_OK);  // replaces, no blending
  EXPECT_EQ(Px(10, 10), 0xff0000ffu);
  EXPECT_EQ(Px(29, 29), 0xff0000ffu);
  EXPECT_EQ(Px(30, 30), 0u);
  EXPECT_EQ(Px(15, 15), 0x80ff0000u);
  EXPECT_EQ(Px(19, 19), 0x80ff0000u);
  EXPECT_EQ(Px(20, 20), 0xff0000ffu);
  ASSERT_EQ(gfxBlankRect(nullptr, 10, 10, 2, 2), RM_OK);
  EXPECT_EQ(Px(11, 11), 0u);
  ASSERT_EQ(gfxDrawHLine(nullptr, 100, 200, 50, 3, 0xffff0000), RM_OK);
  EXPECT_EQ(Px(100, 200), 0xffff0000u);
  EXPECT_EQ(Px(149, 202), 0xffff0000u);
  EXPECT_EQ(Px(150, 200), 0u);
  EXPECT_EQ(Px(100, 203), 0u);
  ASSERT_EQ(gfxDrawVLine(nullptr, 300, 100, 40, 3, 0xffff0000), RM_OK);
  EXPECT_EQ(Px(302, 139), 0xffff0000u);
  EXPECT_EQ(Px(303, 100), 0u);
  EXPECT_EQ(Px(300, 140), 0u);
}

TEST(GfxClip, EveryEdgeOfTheTarget) {
  // A surface larger than the OSD: nothing outside the OSD size changes.
  RMuint32 s = 0;
  ASSERT_EQ(sim_surface_create(1300, 740, &s), RM_OK);
  ASSERT_EQ(gfxInit(nullptr), RM_OK);
  ASSERT_EQ(gfxSetOSDParams(nullptr, s, 1280, 720), RM_OK);
  EXPECT_EQ(gfxDrawRect(nullptr, 1270, 100, 100, 10, 0xff00ff00), RM_OK);  // right edge
  EXPECT_EQ(gfxDrawRect(nullptr, 100, 715, 10, 100, 0xff00ff00), RM_OK);   // bottom edge
  EXPECT_EQ(gfxDrawRect(nullptr, 0, 0, 65535, 65535, 0xff0000ff), RM_OK);  // everything
  EXPECT_EQ(gfxDrawHLine(nullptr, 65000, 5, 5000, 3, 0xffffffff), RM_OK);  // wholly outside
  EXPECT_EQ(sim_surface_pixel(s, 1279, 719), 0xff0000ffu);
  EXPECT_EQ(sim_surface_pixel(s, 1280, 100), 0u);
  EXPECT_EQ(sim_surface_pixel(s, 100, 720), 0u);
  EXPECT_EQ(sim_surface_pixel(s, 1299, 739), 0u);
  // Left and top edges through offsets of a string.
  char text[] = "clip";
  auto str = gfxtest::Shown<tagRMStringObject>(0, 0, 50, 20);
  str.backgroundcolor = 0xffff0000;
  str.text = text;
  EXPECT_EQ(gfxDrawString(nullptr, -30, -10, &str), RM_OK);
  EXPECT_EQ(sim_surface_pixel(s, 0, 0), 0xffff0000u);
  EXPECT_EQ(sim_surface_pixel(s, 19, 9), 0xffff0000u);
  EXPECT_EQ(sim_surface_pixel(s, 20, 0), 0xff0000ffu);
  EXPECT_EQ(sim_surface_pixel(s, 0, 10), 0xff0000ffu);
  gfxUnInit(nullptr);
  sim_surface_destroy(s);
}

class OsdFiles : public Osd {
 protected:
  guitest::DeviceTree tree;
  std::string Host(const std::string& device) { return tree.Host(device); }
};

TEST_F(OsdFiles, HideRepaintsFromTheContainer) {
  gfxtest::WritePng(Host("/bg.png"), 200, 100, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | y; });
  char bgFile[] = "/bg.png";
  auto page = gfxtest::Page(bgFile, 10, 20);
  ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, nullptr, 0, nullptr, 0), RM_OK);
  EXPECT_EQ(Px(10, 20), 0xff000000u);
  EXPECT_EQ(Px(209, 119), 0xff000000u | (199u << 8) | 99u);
  EXPECT_EQ(Px(9, 20), 0u);
  auto b = gfxtest::Shown<tagRMButtonObject>(150, 50, 100, 30);
  b.backgroundcolor = 0xffffffff;
  ASSERT_EQ(gfxDrawButton(nullptr, &page, &b), RM_OK);
  EXPECT_EQ(Px(160, 60), 0xffffffffu);
  ASSERT_EQ(gfxHideButton(nullptr, &page, &b), RM_OK);
  EXPECT_EQ(Px(160, 60), 0xff000000u | (150u << 8) | 40u);  // the picture again
  EXPECT_EQ(Px(240, 60), 0u);                               // beyond the picture: transparent
  ASSERT_EQ(gfxDrawButton(nullptr, &page, &b), RM_OK);
  ASSERT_EQ(gfxHideButton(nullptr, nullptr, &b), RM_OK);  // no container
  EXPECT_EQ(Px(160, 60), 0u);
  // A popup hidden over the page.
  gfxtest::WriteSolidPng(Host("/popup.png"), 40, 40, 0xff123456);
  char popupFile[] = "/popup.png";
  auto popup = gfxtest::Bitmap(popupFile, 30, 30);
  ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, nullptr, 0), RM_OK);
  EXPECT_EQ(Px(50, 50), 0xff123456u);
  ASSERT_EQ(gfxHidePopup(nullptr, &page, &popup), RM_OK);
  EXPECT_EQ(Px(50, 50), 0xff000000u | (40u << 8) | 30u);
  // A container whose picture does not load answers an error.
  char missing[] = "/missing.png";
  page.file = missing;
  EXPECT_EQ(gfxHideButton(nullptr, &page, &b), RM_ERROR);
}

// A page starts from a cleared screen wherever its picture is not opaque
// over it; a list's area starts from its container's picture, or from its
// background colour, which replaces it. A container picture that does not
// load answers an error either way.
TEST_F(OsdFiles, PagesAndListsStartFromAClearScreenOrTheirPicture) {
  gfxtest::WritePng(Host("/bg.png"), 200, 100, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | y; });
  gfxtest::WriteSolidPng(Host("/veil.png"), 1280, 720, 0x80ff0000);
  char bg[] = "/bg.png", veil[] = "/veil.png", missing[] = "/missing.png";
  tagRMPageBackground page{bg, 10, 20, 0, 1};
  ASSERT_EQ(gfxDrawRect(nullptr, 0, 0, 1280, 720, 0xffffffff), RM_OK);
  ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, nullptr, 0, nullptr, 0), RM_OK);
  EXPECT_EQ(Px(5, 5), 0u);
  EXPECT_EQ(Px(60, 60), 0xff000000u | (50u << 8) | 40u);
  tagRMPageBackground veiled{veil, 0, 0, 0, 1};
  ASSERT_EQ(gfxDrawRect(nullptr, 0, 0, 1280, 720, 0xffffffff), RM_OK);
  ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &veiled, nullptr, 0, nullptr, 0), RM_OK);
  EXPECT_EQ(Px(600, 300), 0x80ff0000u);  // over a cleared screen, not over white

  ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, nullptr, 0, nullptr, 0), RM_OK);
  char font[] = "KelvaroOSD118x23";
  auto l = gfxtest::Shown<tagRMListObject>(0, 0, 100, 60);
  l.fontfile = font;
  for (RMuint32 background : {0x00000000u, 0xff202020u}) {
    SCOPED_TRACE(background);
    l.backgroundcolor = background;
    ASSERT_EQ(gfxDrawRect(nullptr, 0, 0, 100, 60, 0xffffffff), RM_OK);
    ASSERT_EQ(gfxDrawList(nullptr, &page, &l, nullptr, 0, 1), RM_OK);
    EXPECT_EQ(Px(5, 5), background);
    EXPECT_EQ(Px(60, 50), background ? background : 0xff000000u | (50u << 8) | 30u);
    page.file = missing;
    EXPECT_EQ(gfxDrawList(nullptr, &page, &l, nullptr, 0, 1), RM_ERROR);
    page.file = bg;
  }
}

TEST_F(OsdFiles, PopupObjectsDrawnAgainStartFromWhatLayUnderThem) {
  // A page of a gradient, a translucent popup over it, a translucent button
  // and a string in the popup: drawn again in another state and back, they
  // look as they did at first.
  gfxtest::WritePng(Host("/bg.png"), 300, 200, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | y; });
  gfxtest::WriteSolidPng(Host("/popup.png"), 160, 100, 0x80102030);
  char bgFile[] = "/bg.png", popupFile[] = "/popup.png";
  auto page = gfxtest::Page(bgFile);
  auto popup = gfxtest::Bitmap(popupFile, 20, 20);
  auto b = gfxtest::Shown<tagRMButtonObject>(40, 40, 60, 24);
  b.backgroundcolor = 0x80ff0000;
  b.outlinecolor = 0xffffffff;
  char shown[] = "Aa";
  tagRMStringObject s = gfxtest::WhiteText(shown, 40, 80, 100, 24);
  tagRMButtonObject* buttons[] = {&b};
  auto drawPage = [&] { ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, nullptr, 0, nullptr, 0), RM_OK); };
  drawPage();
  ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, buttons, 1), RM_OK);
  ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
  const std::vector<std::uint32_t> first = All();
  for (RMuint32 state : {1u, 0u, 1u, 0u}) {
    b.state = state;
    ASSERT_EQ(gfxDrawPopupButton(nullptr, &popup, 0, 0, &b), RM_OK);
  }
  ASSERT_EQ(gfxReplacePopupString(nullptr, &popup, &s, "Bb"), RM_OK);
  ASSERT_EQ(gfxReplacePopupString(nullptr, &popup, &s, "Aa"), RM_OK);
  ASSERT_EQ(p_gfxReplacePopupString_transparent(nullptr, &popup, &s, "Cc"), RM_OK);
  ASSERT_EQ(p_gfxReplacePopupString_transparent(nullptr, &popup, &s, "Aa"), RM_OK);
  EXPECT_TRUE(All() == first) << "a redrawn popup object blends over its previous look";
  // A selected look differs (the test would not see a redraw otherwise).
  b.state = 1;
  b.outlinecolor = 0xff00ff00;
  ASSERT_EQ(gfxDrawPopupButton(nullptr, &popup, 0, 0, &b), RM_OK);
  EXPECT_FALSE(All() == first);
  // Once the popup is hidden, or the page drawn over it, nothing of the
  // popup comes back under a button drawn there.
  drawPage();
  ASSERT_EQ(gfxDrawPopupButton(nullptr, &popup, 0, 0, &b), RM_OK);
  const std::vector<std::uint32_t> overPage = All();
  ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, buttons, 1), RM_OK);
  drawPage();
  ASSERT_EQ(gfxDrawPopupButton(nullptr, &popup, 0, 0, &b), RM_OK);
  EXPECT_TRUE(All() == overPage);
  ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, buttons, 1), RM_OK);
  ASSERT_EQ(gfxHidePopup(nullptr, &page, &popup), RM_OK);
  ASSERT_EQ(gfxDrawPopupButton(nullptr, &popup, 0, 0, &b), RM_OK);
  EXPECT_TRUE(All() == overPage);
  EXPECT_EQ(Px(30, 30), 0xff000000u | (30u << 8) | 30u);  // the page, no popup
}

TEST_F(OsdFiles, TransparentColourAndSourceOver) {
  // Magenta marks holes; one pixel is half-transparent white.
  gfxtest::WritePng(Host("/t.png"), 4, 1, [](unsigned x, unsigned) {
    return x == 0 ? 0xffff00ffu : x == 1 ? 0x80ffffffu : x == 2 ? 0xff00ff00u : 0x00000000u;
  });
  ASSERT_EQ(gfxDrawRect(nullptr, 0, 0, 10, 10, 0xff000000), RM_OK);
  char file[] = "/t.png";
  tagRMBitmapObject bm{};
  bm.file = file;
  bm.visible = 1;
  bm.transparentcolor = 0x00ff00ff;  // alpha ignored in the comparison
  bm.usetransparentcolor = 1;
  ASSERT_EQ(gfxDrawBitmap(nullptr, &bm), RM_OK);
  EXPECT_EQ(Px(0, 0), 0xff000000u);  // skipped
  EXPECT_EQ(Px(1, 0), 0xff808080u);  // half white over black
  EXPECT_EQ(Px(2, 0), 0xff00ff00u);
  EXPECT_EQ(Px(3, 0), 0xff000000u);  // alpha 0 leaves the pixel
  bm.usetransparentcolor = 0;
  ASSERT_EQ(gfxDrawBitmap(nullptr, &bm), RM_OK);
  EXPECT_EQ(Px(0, 0), 0xffff00ffu);
  bm.visible = 0;
  bm.x = 5;
  ASSERT_EQ(gfxDrawBitmap(nullptr, &bm), RM_OK);  // invisible: nothing
  EXPECT_EQ(Px(7, 0), 0xff000000u);
  char none[] = "/none.png";
  bm.visible = 1;
  bm.file = none;
  EXPECT_EQ(gfxDrawBitmap(nullptr, &bm), RM_ERROR);
  RMuint16 w = 0, h = 0;
  bm.file = file;
  EXPECT_EQ(gfxGetBitmapDimensions(nullptr, &bm, &w, &h), RM_OK);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 1);
}

TEST_F(OsdFiles, PageDrawsByZIndexStably) {
  gfxtest::WriteSolidPng(Host("/bg.png"), 1280, 720, 0xff101010);
  gfxtest::WriteSolidPng(Host("/red.png"), 50, 50, 0xffff0000);
  gfxtest::WriteSolidPng(Host("/green.png"), 50, 50, 0xff00ff00);
  char bg[] = "/bg.png", red[] = "/red.png", green[] = "/green.png";
  tagRMPageBackground page{bg, 0, 0, 0, 1};
  tagRMBitmapObject high{red, 100, 100, 1, 0, 0, 5};
  tagRMBitmapObject low{green, 120, 120, 1, 0, 0, 1};
  tagRMBitmapObject sameAsButton{green, 300, 300, 1, 0, 0, 2};
  auto button = gfxtest::Shown<tagRMButtonObject>(110, 110, 100, 20);
  button.backgroundcolor = 0xff0000ff;
  button.zIndex = 2;
  auto over = gfxtest::Shown<tagRMButtonObject>(310, 310, 10, 10);
  over.backgroundcolor = 0xffffffff;
  over.zIndex = 2;
  tagRMBitmapObject* bitmaps[] = {&high, &low, &sameAsButton};
  tagRMButtonObject* buttons[] = {&button, &over};
  ASSERT_EQ(gfxDrawRect(nullptr, 1000, 600, 10, 10, 0xffffffff), RM_OK);
  ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, bitmaps, 3, buttons, 2), RM_OK);
  EXPECT_EQ(Px(1005, 605), 0xff101010u);  // the page replaced everything
  EXPECT_EQ(Px(105, 105), 0xffff0000u);
  EXPECT_EQ(Px(125, 125), 0xffff0000u);  // red (5) over the blue button (2) over green (1)
  EXPECT_EQ(Px(155, 115), 0xff0000ffu);
  EXPECT_EQ(Px(160, 160), 0xff00ff00u);
  EXPECT_EQ(Px(315, 315), 0xffffffffu);  // equal zIndex: the button after the bitmap
}

TEST_F(Osd, PercentageClampsAndSliderThumb) {
  ASSERT_EQ(p_gfxDrawPercentage(nullptr, 200, 400, 500, 10, 10, 0xff111111, 0xff00ff00, 0xff333333, 150), RM_OK);
  EXPECT_EQ(Px(690, 405), 0xff00ff00u);  // clamped to 100
  ASSERT_EQ(p_gfxDrawPercentage(nullptr, 200, 400, 500, 10, 10, 0xff111111, 0xff00ff00, 0xff333333, -5), RM_OK);
  EXPECT_EQ(Px(205, 405), 0xff333333u);
  EXPECT_EQ(Px(200, 400), 0xff111111u);
  ASSERT_EQ(p_gfxDrawPercentage(nullptr, 200, 400, 500, 10, 10, 0xff111111, 0xff00ff00, 0xff333333, 50), RM_OK);
  EXPECT_EQ(Px(400, 405), 0xff00ff00u);
  EXPECT_EQ(Px(500, 405), 0xff333333u);

  // steps 0 counts as 256: a thumb step of 128 sits in the middle.
  auto s = gfxtest::Shown<tagRMSliderObject>(100, 100, 516, 40);
  s.foregroundcolor = 0xffffffff;
  s.backgroundcolor = 0xff000000;
  s.steps = 0;
  s.thumbStep = 128;
  ASSERT_EQ(p_gfxDrawSlider(nullptr, 0, 0, &s), RM_OK);
  const unsigned thumbX = 108 + 500 * 128 / 256;
  EXPECT_EQ(Px(thumbX + 5, 130), 0xffffffffu);
  EXPECT_EQ(Px(thumbX - 2, 125), 0xff000000u);  // above the track, outside the thumb
  s.steps = 2;
  s.thumbStep = 200;  // beyond the last step: kept inside the track
  ASSERT_EQ(p_gfxDrawSlider(nullptr, 0, 0, &s), RM_OK);
  EXPECT_EQ(Px(100 + 516 - 8 - 5, 130), 0xffffffffu);
}

TEST_F(Osd, TextTableCellsOutsideColumnsAreNotDrawn) {
  auto t = gfxtest::Shown<tagRMTextTableObject>(100, 100, 200, 100);
  t.columns = 2;
  t.backgroundcolor = 0xff000000;
  tagRMTextItemRow inside{}, outside{};
  std::snprintf(inside.text, sizeof inside.text, "WWWW");
  inside.column = 1;
  inside.foregroundcolor = 0xffffffff;
  std::snprintf(outside.text, sizeof outside.text, "WWWWWWWW");
  outside.column = 2;  // past the two columns
  outside.row = 2;
  outside.foregroundcolor = 0xffffffff;
  tagRMTextItemRow* items[] = {&outside};
  ASSERT_EQ(gfxDrawTextTable(nullptr, &t, items, 1), RM_OK);
  const std::vector<std::uint32_t> withOutside = All();
  tagRMTextItemRow* none[] = {nullptr};
  ASSERT_EQ(gfxDrawTextTable(nullptr, &t, none, 1), RM_OK);
  EXPECT_TRUE(All() == withOutside);
  tagRMTextItemRow* one[] = {&inside};
  ASSERT_EQ(gfxDrawTextTable(nullptr, &t, one, 1), RM_OK);
  // Column 1 starts at width / columns = 100: ink there, none in column 0.
  bool inkRight = false, inkLeft = false;
  for (unsigned y = 100; y < 130; ++y)
    for (unsigned x = 100; x < 300; ++x) {
      if (Px(x, y) == 0xff000000u) continue;
      (x >= 200 ? inkRight : inkLeft) = true;
    }
  EXPECT_TRUE(inkRight);
  EXPECT_FALSE(inkLeft);
}

TEST_F(Osd, ListRowsPerPageAndFocusRow) {
  char font[] = "KelvaroOSD118x23";
  auto l = gfxtest::Shown<tagRMListObject>(100, 100, 300, 330);
  l.fontfile = font;
  l.focused = 1;
  l.focusRow = 1;
  l.backgroundcolor = 0xff000000;
  l.foregroundcolor = 0xffffffff;
  l.outlinecolor = 0xff0000ff;
  EXPECT_EQ(gfxGetListItemsPerPage(nullptr, &l), 330u / 33u);  // 23 + 10 pixels a row
  l.height = 5;
  EXPECT_EQ(gfxGetListItemsPerPage(nullptr, &l), 1u);  // never below 1
  l.height = 330;
  tagRMListItemRow r0{}, r1{};
  std::snprintf(r0.text, sizeof r0.text, "first");
  std::snprintf(r1.text, sizeof r1.text, "second");
  tagRMListItemRow* rows[] = {&r0, &r1};
  ASSERT_EQ(gfxDrawList(nullptr, nullptr, &l, rows, 2, 1), RM_OK);
  EXPECT_EQ(Px(398, 100 + 33 + 1), 0xff0000ffu);  // focus row filled
  EXPECT_EQ(Px(398, 100 + 1), 0xff000000u);
}

}  // namespace

namespace {

// The scroll indicator says where more rows are: its picture (pointing
// down; here red above green) at the bottom while rows follow, upside down
// at the top while rows precede; the last page has no mark below.
TEST_F(OsdFiles, ScrollIndicatorMarksWhereMoreRowsAre) {
  gfxtest::WritePng(Host("/arrow.png"), 20, 20, [](unsigned, unsigned y) { return y < 10 ? 0xffff0000u : 0xff00ff00u; });
  std::string indicator = "/arrow.png";
  char font[] = "KelvaroOSD118x23";
  auto l = gfxtest::Shown<tagRMListObject>(100, 100, 300, 330);
  l.fontfile = font;
  l.backgroundcolor = 0xff000000;
  l.scrollIndicator = indicator.data();
  l.scrollIndicatorWidth = 20;
  struct Case {
    RMuint32 state;
    RMuint32 top, bottom;  // the first pixel row of the indicator column, the last
  } const cases[] = {{GFX_SCROLL_NONE, 0xff000000u, 0xff000000u},
                     {GFX_SCROLL_FIRST, 0xff000000u, 0xff00ff00u},
                     {GFX_SCROLL_MIDDLE, 0xff00ff00u, 0xff00ff00u},
                     {GFX_SCROLL_LAST, 0xff00ff00u, 0xff000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    l.scrollState = c.state;
    ASSERT_EQ(gfxDrawList(nullptr, nullptr, &l, nullptr, 0, 1), RM_OK);
    EXPECT_EQ(Px(390, 100), c.top);
    EXPECT_EQ(Px(390, 100 + 330 - 1), c.bottom);
  }
}

}  // namespace

// A string drawn and then emptied leaves the page as its drawing and the
// bitmaps drawn or hidden on it since left it: over the page's picture, a
// translucent page picture over the cleared screen, a layer bitmap, a
// button's picture wider than the button, and after more bitmap draws than
// the kept page holds apart.
TEST_F(OsdFiles, EmptiedStringsLeaveThePageAsItsBitmapsLeftIt) {
  gfxtest::WritePng(Host("/bg.png"), 600, 400, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | y; });
  gfxtest::WritePng(Host("/glass.png"), 600, 400, [](unsigned x, unsigned y) { return 0x80000000u | (y << 16) | x; });
  gfxtest::WriteSolidPng(Host("/layer.png"), 80, 40, 0xc0ff8000);
  gfxtest::WriteSolidPng(Host("/wide.png"), 200, 60, 0xff2040c0);
  gfxtest::WriteSolidPng(Host("/dot.png"), 12, 12, 0x8000ff00);
  char bgFile[] = "/bg.png", glassFile[] = "/glass.png", layerFile[] = "/layer.png", wideFile[] = "/wide.png",
       dotFile[] = "/dot.png";
  auto page = gfxtest::Page(nullptr, 20, 10);
  auto layer = gfxtest::Bitmap(layerFile, 100, 100);
  tagRMButtonObject button{};
  button.file = wideFile;
  button.x = 300;
  button.y = 200;
  button.width = 50;  // the picture reaches 150 pixels further
  button.height = 20;
  button.visible = 1;
  tagRMBitmapObject* bitmaps[] = {&layer};
  tagRMButtonObject* buttons[] = {&button};
  char text[] = "Wg", none[] = "";
  tagRMStringObject s{};
  s.fontfile = const_cast<char*>("KelvaroOSD127x36");
  s.visible = 1;
  s.transparentbackground = 1;
  s.foregroundcolor = 0xffffffff;
  // Strings over the background alone, the layer, the button's picture
  // beyond the button and across all of them.
  int fields[][4] = {{40, 40, 60, 40}, {110, 105, 60, 30}, {380, 210, 60, 30}, {90, 90, 400, 150}, {90, 90, 60, 30}};
  auto stringsLeave = [&](const std::vector<std::uint32_t>& before, const char* what) {
    for (const auto& f : fields) {
      s.x = RMuint16(f[0]);
      s.y = RMuint16(f[1]);
      s.width = RMuint16(f[2]);
      s.height = RMuint16(f[3]);
      s.text = text;
      ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
      ASSERT_FALSE(All() == before) << what << ": the string drew nothing";
      s.text = none;
      ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
      EXPECT_TRUE(All() == before) << what << ": field at " << f[0] << "," << f[1];
    }
  };
  for (char* file : {bgFile, glassFile}) {
    page.file = file;
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, bitmaps, 1, buttons, 1), RM_OK);
    stringsLeave(All(), file);
    // A bitmap drawn on the page, then hidden, is part of it each time.
    tagRMBitmapObject over = layer;
    over.x = 380;
    over.y = 215;
    ASSERT_EQ(gfxDrawBitmap(nullptr, &over), RM_OK);
    stringsLeave(All(), "a bitmap drawn");
    ASSERT_EQ(gfxHideBitmap(nullptr, &page, &over), RM_OK);
    stringsLeave(All(), "a bitmap hidden");
    // A bitmap over one that holds it and one that it crosses.
    tagRMBitmapObject dot{};
    dot.file = dotFile;
    dot.visible = 1;
    over.x = 200;
    over.y = 300;
    ASSERT_EQ(gfxDrawBitmap(nullptr, &over), RM_OK);
    for (RMuint16 x : {275, 268}) {
      dot.x = x;
      dot.y = 312;
      ASSERT_EQ(gfxDrawBitmap(nullptr, &dot), RM_OK);
    }
    fields[4][0] = 260, fields[4][1] = 300;
    stringsLeave(All(), "a bitmap over two");
    // Many small bitmaps, overlapping each other and the layers.
    for (int i = 0; i < 150; ++i) {
      dot.x = RMuint16(90 + (i * 37) % 400);
      dot.y = RMuint16(90 + (i * 23) % 150);
      ASSERT_EQ(gfxDrawBitmap(nullptr, &dot), RM_OK);
    }
    stringsLeave(All(), "many bitmaps");
  }
}

namespace {

// The "repainted" count of the last page drawing in a trace file.
long LastRepainted(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::string all;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  std::fclose(f);
  const std::size_t page = all.rfind("\"call\":\"gfxDrawPageWithBitmaps\"");
  const std::size_t at = page == std::string::npos ? page : all.find("\"repainted\":", page);
  return at == std::string::npos ? -1 : std::atol(all.c_str() + at + 12);
}

}  // namespace

// A page drawn again on the background already on the screen repaints only
// what was drawn over it since, and looks as if drawn whole: after strings,
// a list, bitmaps drawn and hidden and a button over its own layers, and
// with other layers on the same background. After a popup (a call that names
// no area) or a write through the surface's mapping it is drawn whole.
TEST_F(OsdFiles, APageAgainOnItsBackgroundRepaintsOnlyWhatWasDrawnOverIt) {
  gfxtest::WritePng(Host("/bg.png"), 1280, 720, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | (y & 0xff); });
  gfxtest::WritePng(Host("/glass.png"), 600, 400, [](unsigned x, unsigned y) { return 0x80000000u | (y << 16) | x; });
  gfxtest::WriteSolidPng(Host("/layer.png"), 80, 40, 0xc0ff8000);
  gfxtest::WriteSolidPng(Host("/wide.png"), 200, 60, 0xff2040c0);
  gfxtest::WriteSolidPng(Host("/popup.png"), 300, 200, 0xe0101010);
  char bgFile[] = "/bg.png", glassFile[] = "/glass.png", layerFile[] = "/layer.png", wideFile[] = "/wide.png",
       popupFile[] = "/popup.png", text[] = "Wg", font[] = "KelvaroOSD118x23";
  char trace[] = "/tmp/kvgfx-repaint-XXXXXX";
  const int fd = ::mkstemp(trace);
  ASSERT_GE(fd, 0);
  ::close(fd);
  sim_trace_open(trace);
  constexpr long kWhole = 1280L * 720L;
  auto page = gfxtest::Page(nullptr, 20, 10);
  auto layer = gfxtest::Bitmap(layerFile, 100, 100);
  auto button = gfxtest::Shown<tagRMButtonObject>(300, 200, 50, 20);
  button.file = wideFile;
  tagRMBitmapObject* bitmaps[] = {&layer};
  tagRMButtonObject* buttons[] = {&button};
  auto popup = gfxtest::Bitmap(popupFile, 400, 300);
  auto drawPage = [&](bool withLayers) {
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, bitmaps, withLayers ? 1 : 0, buttons, withLayers ? 1 : 0), RM_OK);
  };
  auto drawOver = [&] {
    tagRMStringObject s = gfxtest::WhiteText(text, 90, 90, 400, 150);
    s.fontfile = font;
    ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    auto l = gfxtest::Shown<tagRMListObject>(500, 400, 300, 200);
    l.fontfile = font;
    l.backgroundcolor = 0xff203040;
    ASSERT_EQ(gfxDrawList(nullptr, &page, &l, nullptr, 0, 1), RM_OK);
    tagRMBitmapObject over = layer;
    over.x = 700;
    over.y = 100;
    ASSERT_EQ(gfxDrawEventBitmap(nullptr, &over), RM_OK);
    over.x = 900;
    ASSERT_EQ(gfxDrawBitmap(nullptr, &over), RM_OK);
    ASSERT_EQ(gfxHideBitmap(nullptr, &page, &over), RM_OK);
    auto other = gfxtest::Shown<tagRMButtonObject>(320, 190, 90, 40);
    other.backgroundcolor = 0xff00ff00;
    ASSERT_EQ(gfxDrawButton(nullptr, &page, &other), RM_OK);
  };
  for (char* file : {bgFile, glassFile}) {
    SCOPED_TRACE(file);
    page.file = file;
    // Whole on another background, then again over what was drawn on it.
    drawPage(true);
    EXPECT_EQ(LastRepainted(trace), kWhole);
    const std::vector<std::uint32_t> whole = All();
    drawOver();
    ASSERT_FALSE(All() == whole);
    drawPage(true);
    EXPECT_TRUE(All() == whole);
    const long some = LastRepainted(trace);
    EXPECT_GT(some, 0);
    EXPECT_LT(some, kWhole / 4);
    // Without its layers, then with them again.
    ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, nullptr, 0), RM_OK);
    drawPage(false);
    EXPECT_EQ(LastRepainted(trace), kWhole) << "after a popup";
    const std::vector<std::uint32_t> bare = All();
    drawPage(true);
    EXPECT_LT(LastRepainted(trace), kWhole);
    EXPECT_TRUE(All() == whole);
    drawOver();
    drawPage(false);
    EXPECT_LT(LastRepainted(trace), kWhole);
    EXPECT_TRUE(All() == bare);
    // Pixels written through a mapping of the surface.
    drawPage(true);
    const RMuint32 bytes = 1280u * 720u * 4u;
    ASSERT_EQ(RUALock(nullptr, surface, bytes), RM_OK);
    RMuint8* mapped = RUAMap(nullptr, surface, bytes);
    ASSERT_NE(mapped, nullptr);
    drawPage(true);
    std::memset(mapped + 4u * (1280u * 600u + 50u), 0x7f, 400);
    drawPage(true);
    EXPECT_EQ(LastRepainted(trace), kWhole) << "while mapped";
    EXPECT_TRUE(All() == whole);
    std::memset(mapped + 4u * (1280u * 650u + 50u), 0x3f, 400);
    ASSERT_EQ(RUAUnMap(nullptr, mapped, bytes), RM_OK);
    ASSERT_EQ(RUAUnLock(nullptr, surface, bytes), RM_OK);
    drawPage(true);
    EXPECT_EQ(LastRepainted(trace), kWhole) << "after the mapping";
    EXPECT_TRUE(All() == whole);
  }
  sim_trace_open(nullptr);
  ::unlink(trace);
}

// A list over its page's picture, where nothing was drawn since the page,
// looks as one repainted from its container first: straight on the page,
// over a string, over an earlier list, over a layer of the page, on an
// opaque picture and on a translucent one.
TEST_F(OsdFiles, AListOnAnUntouchedPageLooksAsOneRepaintedFirst) {
  gfxtest::WritePng(Host("/bg.png"), 1280, 720, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | (y & 0xff); });
  gfxtest::WritePng(Host("/glass.png"), 1280, 720, [](unsigned x, unsigned y) { return 0x80000000u | (y << 16) | x; });
  gfxtest::WriteSolidPng(Host("/layer.png"), 80, 40, 0xc0ff8000);
  char bgFile[] = "/bg.png", glassFile[] = "/glass.png", layerFile[] = "/layer.png", font[] = "KelvaroOSD118x23",
       text[] = "Wg";
  auto page = gfxtest::Page(nullptr);
  auto layer = gfxtest::Bitmap(layerFile, 150, 180);
  auto l = gfxtest::Shown<tagRMListObject>(100, 150, 400, 330);
  l.fontfile = font;
  l.foregroundcolor = 0xffffffff;
  tagRMListItemRow a{}, b{};
  std::snprintf(a.text, sizeof a.text, "a much longer first row");
  std::snprintf(b.text, sizeof b.text, "b");
  tagRMListItemRow* first[] = {&a, &a, &a};
  tagRMListItemRow* second[] = {&b};
  tagRMBitmapObject* layers[] = {&layer};
  auto drawPage = [&](bool withLayer) {
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, layers, withLayer ? 1 : 0, nullptr, 0), RM_OK);
  };
  auto drawList = [&](tagRMListItemRow* const* rows, RMuint8 n) {
    ASSERT_EQ(gfxDrawList(nullptr, &page, &l, rows, n, 1), RM_OK);
  };
  // The list over a string that covers its area repaints it: the reference.
  auto reference = [&](bool withLayer) {
    drawPage(withLayer);
    tagRMStringObject s = gfxtest::WhiteText(text, l.x, l.y, l.width, l.height);
    s.fontfile = font;
    EXPECT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    drawList(second, 1);
    return All();
  };
  for (char* file : {bgFile, glassFile}) {
    page.file = file;
    for (bool withLayer : {false, true}) {
      SCOPED_TRACE(std::string(file) + (withLayer ? " with a layer" : ""));
      const std::vector<std::uint32_t> want = reference(withLayer);
      drawPage(withLayer);
      drawList(second, 1);
      EXPECT_TRUE(All() == want) << "straight on the page";
      drawPage(withLayer);
      drawList(first, 3);
      drawList(second, 1);
      EXPECT_TRUE(All() == want) << "over an earlier list";
    }
  }
}

// A page drawn again on its background puts off repainting what was drawn
// over it; whatever comes next sees the page as if drawn whole at once: a
// read of the screen, a list with and without a background colour, a
// string, the page again with a layer across those areas, and a page on
// another picture.
TEST_F(OsdFiles, APageRepaintPutOffLooksAsOneDoneAtOnce) {
  gfxtest::WritePng(Host("/bg.png"), 1280, 720, [](unsigned x, unsigned y) { return 0xff000000u | (x << 8) | (y & 0xff); });
  gfxtest::WritePng(Host("/other.png"), 1280, 720, [](unsigned x, unsigned y) { return 0xff000000u | (y << 12) | x; });
  gfxtest::WriteSolidPng(Host("/layer.png"), 80, 40, 0xc0ff8000);
  gfxtest::WriteSolidPng(Host("/popup.png"), 300, 200, 0xe0101010);
  char bgFile[] = "/bg.png", otherFile[] = "/other.png", layerFile[] = "/layer.png", popupFile[] = "/popup.png",
       font[] = "KelvaroOSD118x23", text[] = "Wg";
  char trace[] = "/tmp/kvgfx-putoff-XXXXXX";
  const int fd = ::mkstemp(trace);
  ASSERT_GE(fd, 0);
  ::close(fd);
  sim_trace_open(trace);
  auto page = gfxtest::Page(bgFile);
  auto other = gfxtest::Page(otherFile);
  auto layer = gfxtest::Bitmap(layerFile, 150, 180);
  auto popup = gfxtest::Bitmap(popupFile, 400, 300);
  tagRMBitmapObject* layers[] = {&layer};
  auto l = gfxtest::Shown<tagRMListObject>(100, 150, 400, 330);
  l.fontfile = font;
  l.foregroundcolor = 0xffffffff;
  tagRMListItemRow row{};
  std::snprintf(row.text, sizeof row.text, "a row");
  tagRMListItemRow* rows[] = {&row};
  auto drawList = [&](RMuint32 background) {
    l.backgroundcolor = background;
    ASSERT_EQ(gfxDrawList(nullptr, &page, &l, rows, 1, 1), RM_OK);
  };
  // One inside the list's area, one beside it.
  auto drawString = [&] {
    for (RMuint16 x : {120, 700}) {
      tagRMStringObject s = gfxtest::WhiteText(text, x, 200, 200, 40);
      s.fontfile = font;
      ASSERT_EQ(gfxDrawString(nullptr, 0, 0, &s), RM_OK);
    }
  };
  struct Case {
    const char* what;
    std::function<void()> next;
  } const cases[] = {
      {"a read", [] {}},
      {"a list with a background", [&] { drawList(0x90000000); }},
      {"a list without", [&] { drawList(0); }},
      {"a string", drawString},
      {"the page with a layer", [&] { ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, layers, 1, nullptr, 0), RM_OK); }},
      {"another page", [&] { ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &other, nullptr, 0, nullptr, 0), RM_OK); }},
  };
  // After a popup nothing of the screen is known: the page is drawn whole.
  auto wholePage = [&] {
    ASSERT_EQ(p_gfxDrawPopupWithBitmaps_transp(nullptr, &popup, nullptr, 0, nullptr, 0), RM_OK);
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, layers, 1, nullptr, 0), RM_OK);
    ASSERT_EQ(LastRepainted(trace), 1280L * 720L);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Again over a list, a string and a bitmap: the repaint is put off.
    wholePage();
    drawList(0x90000000);
    drawString();
    ASSERT_EQ(gfxDrawBitmap(nullptr, &popup), RM_OK);
    ASSERT_EQ(gfxDrawPageWithBitmaps(nullptr, &page, layers, 1, nullptr, 0), RM_OK);
    ASSERT_LT(LastRepainted(trace), 1280L * 720L);
    k.next();
    const std::vector<std::uint32_t> got = All();
    wholePage();
    k.next();
    EXPECT_TRUE(All() == got);
  }
  sim_trace_open(nullptr);
  ::unlink(trace);
}
