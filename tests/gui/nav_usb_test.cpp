// The USB icon of the five status pages through the firmware's check script.
#include <gtest/gtest.h>

#include <filesystem>

#include "nav_fixture.h"

using namespace guitest;

namespace {

// Drives the navigation's two USB checks with a script answer that the test writes, and reads the
// result from the icon flags, the kept state and a drawn pixel. SetUp builds six pages, numbered
// in document order, of which page 1 ("Lang") has no icons, and draws page 0, because p_CheckUSB
// depends on the page being shown. Storage only sets the next answer; nothing changes until a
// check runs.
const char* kRoot = "mainPage=\"Main\" initLangPage=\"Lang\" url=\"gui\" messagePopup=\"Msg\"";

// Both icons cover the same 20 by 20 spot, from 100 to 119, so the pixel at 105,105 tells which
// one was drawn: grey for off, green for on.
std::string Icons() {
  return "<bitmapList><bitmap name=\"usb_logo\" file=\"off.png\" x=\"100\" y=\"100\"/>"
         "<bitmap name=\"usb_logo_f2\" file=\"on.png\" x=\"100\" y=\"100\" visible=\"FALSE\"/></bitmapList>";
}

class NavUsb : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    WritePicture(tree, "/root/gui/off.png", 20, 20, 0xff808080);
    WritePicture(tree, "/root/gui/on.png", 20, 20, 0xff00ff00);
    std::filesystem::create_directories(tree.Host("/tmp"));
    const std::string pages = NavPage("Main", Icons()) + NavPage("Lang") + NavPage("Server_list_page", Icons()) +
                              NavPage("LocalFileListPage", Icons()) + NavPage("YoutubePage", Icons()) +
                              NavPage("DLNAServerFileList", Icons());
    ASSERT_EQ(Start(Doc("<screenFormat width=\"1280\" height=\"720\"/><osdPageList>" + pages + "</osdPageList>",
                        kRoot)),
              RM_OK);
    Draw(0);
  }
  void Draw(RMuint32 page) {
    testing::internal::CaptureStdout();
    nav->DisplayPage(page);
    testing::internal::GetCapturedStdout();
  }
  void Storage(bool present) { tree.Write("/tmp/check_usb.answer", present ? "present\n" : "absent\n"); }
  // The visible flags of "usb_logo" and "usb_logo_f2" on a page: 1 off icon, 2 on icon, 3 both, 0 none.
  int Icon(RMuint32 page) {
    guiOsdPageType* p = nav->Page(page);
    // Slots 0 and 1 follow the order of the bitmaps in Icons().
    if (!p || p->nbBitmaps < 2) return 0;
    return (p->bitmaps[0]->bitmap.visible ? 1 : 0) | (p->bitmaps[1]->bitmap.visible ? 2 : 0);
  }
  RMuint32 Pixel() { return sim_surface_pixel(nav->NavigationSurface(), 105, 105); }
};

}  // namespace

TEST_F(NavUsb, TheFirstCheckSetsTheIconsOnAllFivePagesAndDrawsTheCurrentOne) {
  Storage(true);
  EXPECT_EQ(nav->p_CheckUSB(1), RM_OK);
  // The state is 0 before the first check, 1 for present and 2 for absent.
  EXPECT_EQ(nav->UsbState(true), 1);
  for (RMuint32 page : {0u, 2u, 3u, 4u, 5u}) EXPECT_EQ(Icon(page), 2) << page;
  EXPECT_EQ(Icon(1), 0);  // not a status page
  EXPECT_EQ(Pixel(), 0xff00ff00u);
  EXPECT_TRUE(std::filesystem::exists(tree.Host("/tmp/_usb_mount_")));
}

TEST_F(NavUsb, RepeatsChangeNothingAndRemovalShowsTheOtherIcon) {
  Storage(true);
  nav->p_CheckUSB(1);
  int calls = 0;
  // The hook gets the address of calls back as its argument.
  nav->SetUsbEjectHook([](void* n) { ++*static_cast<int*>(n); }, &calls);
  nav->p_SetPageBitmap(0, "usb_logo_f2", 0, 0);  // a repeat must not set it again
  nav->p_CheckUSB(1);
  EXPECT_EQ(Icon(0), 0);
  EXPECT_EQ(calls, 0);
  Storage(false);
  nav->p_CheckUSB(1);
  EXPECT_EQ(nav->UsbState(true), 2);
  EXPECT_EQ(Icon(0), 1);
  EXPECT_EQ(Pixel(), 0xff808080u);
  EXPECT_EQ(calls, 1);  // the eject handling runs once per removal
  nav->p_CheckUSB(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(NavUsb, TheTwoChecksKeepSeparateStates) {
  Storage(true);
  nav->p_CheckUSBNoUpdate(0);
  EXPECT_EQ(nav->UsbState(false), 1);
  EXPECT_EQ(nav->UsbState(true), 0);
  EXPECT_EQ(Icon(0), 2);
  EXPECT_EQ(Pixel(), 0xff808080u);  // flags only: nothing drawn
  nav->p_CheckUSB(1);               // seen again, and drawn
  EXPECT_EQ(nav->UsbState(true), 1);
  EXPECT_EQ(Pixel(), 0xff00ff00u);
}

TEST_F(NavUsb, OtherPagesRunNothingAndAFailingScriptMeansAbsent) {
  // Page 1 is no status page: the check returns 1, and the call log shows that the script was not
  // started.
  Draw(1);
  EXPECT_EQ(nav->p_CheckUSB(1), 1);
  EXPECT_EQ(ReadFile(tree.Host("/tmp/firmware-calls.log")).find("check_usb.sh"), std::string::npos);
  Draw(0);
  Storage(true);
  // The answer file still says present, but the script's failure outweighs it, so the state
  // becomes 2.
  tree.Write("/tmp/firmware-fail/check_usb.sh", "3\n");
  nav->p_CheckUSB(1);
  EXPECT_EQ(nav->UsbState(true), 2);
  EXPECT_EQ(Icon(0), 1);
}
