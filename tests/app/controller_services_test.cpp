// The controller's services for the file player: the picture show state,
// the file parameters from JPEGDECODE, and the recorded notifications.
#include <thread>
#include <vector>

#include "controller/gui_controller.h"
#include "test_support.h"

namespace {

TEST(ControllerServices, FileParametersFollowJpegDecode) {
  typeKelvaroContext ctx{};
  RMkelvaroGui gui(&ctx);
  struct Case {
    RMuint32 setting;
    RMuint8 hardware;
  } cases[] = {{0, 0}, {145, 1}, {146, 0}, {144, 0}};
  for (const Case& c : cases) {
    gui.SetJpegDecodeSetting(c.setting);
    typeKelvaroFileParameters p{0xEE};
    EXPECT_EQ(gui.GetFileParameters(&p), RM_OK);
    EXPECT_EQ(p.hardwarePictureDecoding, c.hardware) << c.setting;
  }
  EXPECT_EQ(gui.GetFileParameters(nullptr), RM_ERROR);
}

TEST(ControllerServices, SlideShowStateAndNotificationsInOrder) {
  typeKelvaroContext ctx{};
  RMkelvaroGui gui(&ctx);
  EXPECT_EQ(gui.GetSlideShowState(), 0u);
  gui.kq_setSlideShow(2);
  EXPECT_EQ(gui.GetSlideShowState(), 2u);
  gui.undisplay_bg();  // no navigation: nothing to hide
  gui.Notify(KELVARO_MESSAGE_PLAYER_STATE, nullptr);
  std::thread other([&] { gui.Notify(KELVARO_MESSAGE_EOS, nullptr); });
  other.join();
  gui.Notify(KELVARO_MESSAGE_DRIVE_ERROR, nullptr);
  EXPECT_EQ(gui.NotifySequence(), (std::vector<typeKelvaroMessage>{KELVARO_MESSAGE_PLAYER_STATE, KELVARO_MESSAGE_EOS,
                                                                    KELVARO_MESSAGE_DRIVE_ERROR}));
  EXPECT_EQ(gui.NotifyCount(), 3u);
}

}  // namespace
