// The controller's services for the file player: the file parameters from
// JPEGDECODE.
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

}  // namespace
