// kelvaro following the USB stick: the status icon changes as the USB
// check's answer does, and a stick pulled while its folder is listed brings
// the main page back with the removal message.
#include <string>

#include "key_session.h"

namespace {

using kelvarotest::Eventually;

constexpr unsigned kVideos = 12, kDown = 19, kSelect = 22;

class KelvaroUsb : public kelvarotest::KeySession {
 protected:
  void SetUp() override {
    tree_.WriteFile("/USB/Videos/Trailer.mp4", "x");
    Plug(true);
  }
  void Plug(bool present) { tree_.WriteFile("/tmp/check_usb.answer", present ? "present\n" : "absent\n"); }
  // Draws of a bitmap file so far.
  size_t Drawn(const std::string& file) {
    size_t n = 0;
    for (const std::string& line : TraceLines("gfxDrawBitmap"))
      if (line.find("\"file\":\"") != std::string::npos && line.find("/" + file + "\"") != std::string::npos) ++n;
    return n;
  }
  // Waits until the bitmap is drawn once more than `before`.
  void DrawnAgain(const std::string& file, size_t before) {
    EXPECT_TRUE(Eventually([&] { return Drawn(file) > before; })) << file << "\n" << run_->Output().substr(at_);
  }
};

TEST_F(KelvaroUsb, IconFollowsTheStickAndPullingItLeavesItsFolder) {
  Start();
  // Present from the start, then gone, then back: each change draws the
  // icon that became visible on the page shown.
  DrawnAgain("usb_logo_f2.png", 0);
  for (bool present : {false, true, false, true}) {
    SCOPED_TRACE(present ? "plugged" : "pulled");
    const std::string icon = present ? "usb_logo_f2.png" : "usb_logo.png";
    const size_t before = Drawn(icon);
    Plug(present);
    DrawnAgain(icon, before);
  }
  // Pulled while "/USB/" is listed: the main page and the message.
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kSelect, "LIST_ACTIVATE_MAIN_COMMAND list type=4\n");
  Expect(0, "DisplayPage() pageId=28\n");  // LocalFileListPage
  WaitIdle();
  Plug(false);
  Expect(0, "USB Eject...\n");
  Expect(0, "DisplayPage() pageId=0\n");
  EXPECT_TRUE(Eventually([&] {
    for (const std::string& line : TraceLines("gfxDrawString"))
      if (line.find("\"text\":\"USB storage removed\"") != std::string::npos) return true;
    return false;
  })) << run_->Output().substr(at_);
}

}  // namespace
