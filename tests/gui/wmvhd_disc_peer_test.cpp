// A disc made by tools/gui/make_wmvhd_disc (ImageMagick pictures, ffmpeg
// media, names in other letter cases than disc.xml writes): read by the
// disc menu reader, checked and taken over by the navigation, and drawn
// with the overlays at their fixed disc-menu positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/process_runner.h"
#include "gui/wmvhd_parser.h"
#include "nav_fixture.h"

#ifndef KV_MAKE_WMVHD_DISC
#error "KV_MAKE_WMVHD_DISC must name the disc tool"
#endif

using namespace guitest;
namespace fs = std::filesystem;

namespace {

constexpr RMuint32 kPopupColour = 0xffc08020;  // b.png of the fixture
// Pixel() forces the top byte to ff, so the colours compared with it must carry ff there too.
constexpr RMuint32 kBackdrop = 0xff102848, kLogo = 0xfff0a030;
constexpr RMuint16 kDiscPopupX = 428, kDiscPopupY = 300, kDiscEventX = 950, kDiscEventY = 30;

// The tool's disc, made once for the suite.
const std::string& ToolDisc() {
  // The static is set by the first call and kept for the whole run, a failure included. An empty
  // string marks the failure, so SetUp() stops each test at its check instead of starting the tool
  // again.
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kvdisc-XXXXXX";
    const std::string d = ::mkdtemp(tmpl) ? tmpl : "";
    kv::RunOptions o;
    o.timeoutMs = 120000;
    const kv::RunResult r = kv::Run({"python3", KV_MAKE_WMVHD_DISC, d + "/disc"}, o);
    // A run stopped by the timeout or a signal has no exit code to trust, so both a normal exit
    // and code 0 are asked for.
    if (r.status.kind != kv::ExitStatus::Kind::Exited || r.status.code != 0) return std::string();
    return d + "/disc";
  }();
  return dir;
}

class DiscMenu : public NavTest {
 protected:
  static void TearDownTestSuite() {
    std::error_code ec;
    // The tool wrote into "disc" below the temporary folder, so the parent is what has to go. With
    // the error code passed in, a failed removal does not throw.
    if (!ToolDisc().empty()) fs::remove_all(fs::path(ToolDisc()).parent_path(), ec);
  }
  void SetUp() override {
    NavTest::SetUp();
    ASSERT_FALSE(ToolDisc().empty()) << "make_wmvhd_disc failed";
    // Each test works on its own copy, so what Edit() changes does not reach the shared disc or
    // the next test.
    fs::copy(ToolDisc(), tree.Host("/mnt"), fs::copy_options::recursive);
  }
  // Replaces text of the tool's disc.xml.
  void Edit(const std::string& from, const std::string& to) {
    std::string xml = ReadFile(tree.Host("/mnt/disc.xml"));
    const std::size_t at = xml.find(from);
    // An ASSERT in a helper returns from the helper alone: the test is marked failed but goes on
    // with the disc unedited.
    ASSERT_NE(at, std::string::npos) << from;
    tree.Write("/mnt/disc.xml", xml.replace(at, from.size(), to));
  }
  // The event bitmap is described at 100, 500, far from where the disc menu draws it, so a pixel
  // check can tell which position was used.
  RMstatus StartGui() {
    return Start(Doc("<screenFormat width=\"1280\" height=\"720\"/><osdPageList>" + NavPage("Main") +
                         "</osdPageList><popupList>" + Popup("Msg") +
                         "</popupList><eventBitmapList><bitmap name=\"Short\" file=\"b.png\" x=\"100\" y=\"500\" "
                         "event=\"OnShortMsg\"/></eventBitmapList><commandList><command name=\"NOP\" id=\"170\"/>"
                         "</commandList>",
                     "mainPage=\"Main\" initLangPage=\"Main\" url=\"gui\" messagePopup=\"Msg\""));
  }
  // Sets the alpha byte to ff so that colours compare whatever alpha the surface stores.
  RMuint32 Pixel(RMuint32 x, RMuint32 y) { return sim_surface_pixel(nav->NavigationSurface(), x, y) | 0xff000000u; }
};

TEST_F(DiscMenu, ToolDiscReadsWithPathsAsStoredOnTheDisc) {
  RMWmvHDParser reader("/mnt/");
  ASSERT_EQ(reader.DoParsing(), RM_OK);
  guiOsdPageType* pages[GUI_MAX_PAGES] = {};
  unsigned short n = 0;
  ASSERT_EQ(reader.GetPages(pages, &n), RM_OK);
  ASSERT_EQ(n, 3);
  const guiOsdPageType* main = pages[0];
  EXPECT_STREQ(main->name, "MainMenu");
  EXPECT_STREQ(main->background.file, "/mnt/Menus/Main/Background.png");
  ASSERT_EQ(main->nbBitmaps, 3);
  EXPECT_STREQ(main->bitmaps[0]->bitmap.file, "/mnt/Menus/Main/Frame.png");
  EXPECT_STREQ(main->bitmaps[2]->bitmap.file, "/mnt/Menus/Main/Logo.PNG");
  ASSERT_EQ(main->nbButtons, 4);
  EXPECT_STREQ(main->buttons[0]->part.selectedFile, "/mnt/Buttons/Play_Hover.png");
  EXPECT_STREQ(main->buttons[1]->part.file, "/mnt/Buttons/Chapters.png");
  EXPECT_STREQ(main->buttons[2]->events[0]->command, "SET_AUDIO_TRACK_COMMAND");
  EXPECT_STREQ(main->buttons[3]->events[0]->value, "1");
  EXPECT_STREQ(pages[1]->background.file, "/mnt/Menus/Chapters/BACKGROUND.png");
  // The third page is written with more buttons than a page keeps; the surplus is dropped and the
  // page itself stays.
  EXPECT_EQ(pages[2]->nbButtons, 28);  // of 30
  guiMediaType* media[GUI_MAX_MEDIA] = {};
  ASSERT_EQ(reader.GetMediaFiles(media, &n), RM_OK);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(media[0]->file, "/mnt/Video/Feature.wmv");
  // Durations are whole seconds.
  EXPECT_EQ(media[0]->duration, 2u);
  EXPECT_EQ(media[0]->nbChapters, 2);
  EXPECT_STREQ(media[1]->file, "/mnt/Video/Trailer.WMV");
  EXPECT_GT(fs::file_size(tree.Host(media[0]->file)), 1000u);  // a real ASF file
  guiWmvHDMetadataType meta{};
  ASSERT_EQ(reader.GetMetadata(&meta), RM_OK);
  EXPECT_STREQ(meta.title, "Kelvaro Test Disc");
}

TEST_F(DiscMenu, RegionDecidesAndAMismatchLeavesNoReader) {
  ASSERT_EQ(StartGui(), RM_OK);
  // InitWMVHD() works on the reader that a successful CheckWMVHDRequirements() leaves behind, so
  // the check has to come first.
  EXPECT_EQ(nav->InitWMVHD(), RM_ERROR);  // not checked yet
  // The disc's 0x00100000 reads as region 1, so a player of region 2 is turned away and the disc
  // information stays empty.
  EXPECT_EQ(nav->CheckWMVHDRequirements(2), RM_ERROR);
  EXPECT_FALSE(nav->HasWmvHDReader());
  EXPECT_EQ(nav->m_wmvhdMode, 0);
  EXPECT_EQ(nav->WmvHDDisc().id, nullptr);
  // Region 0 on the player's side accepts the disc of region 1 as well.
  for (RMuint8 region : {1, 0}) {
    ASSERT_EQ(nav->CheckWMVHDRequirements(region), RM_OK) << int(region);
    EXPECT_EQ(nav->m_wmvhdMode, 1);
    EXPECT_STREQ(nav->WmvHDDisc().id, "KVDISC01");
    EXPECT_EQ(nav->WmvHDDisc().region, 1u);
  }
  Edit("region=\"0x00100000\"", "region=\"0x2000000\"");
  // The loop left an accepted reader and mode 1. A later check that fails must take both back, or
  // the navigation would go on with a disc it has just turned down.
  EXPECT_EQ(nav->CheckWMVHDRequirements(1), RM_ERROR);
  EXPECT_FALSE(nav->HasWmvHDReader());
  EXPECT_EQ(nav->m_wmvhdMode, 0);
  ASSERT_EQ(nav->CheckWMVHDRequirements(2), RM_OK);
  Edit("region=\"0x2000000\"", "region=\"0x90000000\"");
  // Region 0 takes any disc region, but this value cannot be read as a region at all, so the
  // reading itself fails.
  EXPECT_EQ(nav->CheckWMVHDRequirements(0), RM_ERROR);  // refused disc
  EXPECT_FALSE(nav->HasWmvHDReader());
  EXPECT_EQ(nav->m_wmvhdMode, 0);
}

TEST_F(DiscMenu, InitWMVHDDrawsTheDiscPagesAndTheOverlaysAtFixedPlaces) {
  ASSERT_EQ(StartGui(), RM_OK);
  ASSERT_EQ(nav->CheckWMVHDRequirements(1), RM_OK);
  // The capture keeps the navigation's output out of the test log. Only one capture of stdout can
  // run at a time, so it must be ended before the next one starts.
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->InitWMVHD(), RM_OK);
  ASSERT_EQ(nav->PageCount(), 3);
  const guiOsdPageType* first = nav->Page(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "MainMenu");
  EXPECT_EQ(nav->FixedPage(FIXED_MAIN_PAGE), 0u);
  // 99 is no answer the disc can give, so the 0 below must have been written by the call.
  RMuint32 startup = 99;
  ASSERT_EQ(nav->GetStartUpObject(&startup), RM_OK);
  EXPECT_EQ(startup, 0u);
  guiWmvHDMetadataType meta{};
  ASSERT_EQ(nav->GetMetadata(&meta), RM_OK);
  EXPECT_STREQ(meta.director, "Nobody");
  guiScreenFormatType format{};
  ASSERT_EQ(nav->GetScreenFormat(&format), RM_OK);
  EXPECT_EQ(format.width, 1280);
  RMuint32 id = 0;
  EXPECT_EQ(nav->GetCommandByName("NOP", &id), RM_OK);  // the description's commands stay
  EXPECT_EQ(id, 170u);

  nav->DisplayPage(0);
  EXPECT_EQ(Pixel(5, 5), kBackdrop);
  EXPECT_EQ(Pixel(405, 85), kLogo);
  EXPECT_EQ(Pixel(5, 222), kLogo);  // the frame strip
  // The popup is placed at 428, 300 whatever the description says.
  RMuint32 popup = 0;
  ASSERT_EQ(nav->GetObjectIdByName("Msg", &popup), RM_OK);
  ASSERT_EQ(nav->p_DisplayPopup_transp(popup, 1), RM_OK);
  // Two pixels in from the corner, so the sample lies inside the picture and not on its edge.
  EXPECT_EQ(Pixel(kDiscPopupX + 2, kDiscPopupY + 2), kPopupColour);
  EXPECT_EQ(Pixel(102, 102), kBackdrop);
  ASSERT_EQ(nav->p_DisplayPopup_transp(popup, 0), RM_OK);
  // Hiding the popup must bring back the page below it, not just stop drawing.
  EXPECT_EQ(Pixel(kDiscPopupX + 2, kDiscPopupY + 2), kBackdrop);
  // The event bitmap at 950, 30.
  ASSERT_EQ(nav->DisplayEventBitmap(0), RM_OK);
  EXPECT_EQ(Pixel(kDiscEventX + 2, kDiscEventY + 2), kPopupColour);
  EXPECT_EQ(Pixel(102, 502), kBackdrop);
  testing::internal::GetCapturedStdout();

  // The disc is not replaced under the pages shown; the description's
  // pages come back with ReInit, and the disc can be checked again.
  EXPECT_EQ(nav->CheckWMVHDRequirements(1), RM_ERROR);
  // Unlike a mismatch before InitWMVHD(), this refusal keeps the reader, because the pages on
  // screen come from it.
  EXPECT_TRUE(nav->HasWmvHDReader());
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->ReInit("gui/kelvaro.xml"), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nav->m_wmvhdMode, 0);
  const guiOsdPageType* back = nav->Page(0);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "Main");
  EXPECT_EQ(nav->CheckWMVHDRequirements(1), RM_OK);
}

TEST_F(DiscMenu, StartUpObjectPrefersMedia) {
  Edit("startupObject=\"MainMenu\"", "startupObject=\"feature\"");
  ASSERT_EQ(StartGui(), RM_OK);
  ASSERT_EQ(nav->CheckWMVHDRequirements(1), RM_OK);
  testing::internal::CaptureStdout();
  ASSERT_EQ(nav->InitWMVHD(), RM_OK);
  testing::internal::GetCapturedStdout();
  RMuint32 id = 0;
  ASSERT_EQ(nav->GetStartUpObject(&id), RM_OK);
  // The start-up object now names a media file, so the answer is a media id; the first media has
  // the base value itself.
  EXPECT_EQ(id, GUI_ID_MEDIA);
  Edit("startupObject=\"feature\"", "startupObject=\"Nothing\"");
  testing::internal::CaptureStdout();
  // The edited disc.xml is not looked at until the next check, and that check is refused while the
  // disc's pages are shown. ReInit() has to come between.
  ASSERT_EQ(nav->ReInit("gui/kelvaro.xml"), RM_OK);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(nav->CheckWMVHDRequirements(1), RM_OK);
  // A start-up name that matches nothing does not refuse the disc. The check passes and the lookup
  // alone fails.
  EXPECT_EQ(nav->GetStartUpObject(&id), RM_ERROR);
}

}  // namespace
