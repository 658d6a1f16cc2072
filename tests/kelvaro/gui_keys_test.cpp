// kelvaro driven by remote keys through the real key filter: focus moves,
// page jumps, the picture slider and its stored values, the hidden popup,
// the boot error report.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>

#include "key_session.h"

namespace {

using namespace std::chrono_literals;
using kelvarotest::Eventually;

constexpr unsigned kGo = 11, kVideos = 12, kSetup = 17, kUp = 18, kDown = 19, kRight = 21,
                   kReturn = 24, kClear = 54;

class KelvaroGui : public kelvarotest::KeySession {
 protected:
  // SETUP_set calls in the stand-ins' log.
  std::vector<std::string> SetupCalls() { return tree_.Calls("/etc/SETUP_set"); }
  // RUA property writes of a property number in the trace.
  size_t PropertyWrites(unsigned property) {
    std::istringstream lines(tree_.ReadFile("/tmp/trace.jsonl"));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("RUASetProperty") != std::string::npos &&
          line.find("\"property\":" + std::to_string(property)) != std::string::npos)
        ++n;
    }
    return n;
  }
};

TEST_F(KelvaroGui, FocusMovesAndPageKeysJump) {
  Start();
  Expect(kDown, "InterpretCommand(19)->(19)");
  Expect(kVideos, "RM_HW_VIDEOS\n");
  Expect(0, "DisplayPage() pageId=3\n");  // Server_list_page
  Expect(kGo, "RM_HW_GO\n");
  Expect(0, "DisplayPage() pageId=0\n");
  // A key the main page does not take.
  Expect(kClear, "invalid key(54)");
}

TEST_F(KelvaroGui, BrightnessSliderChangesThePictureAndLeavingItStoresTheSettings) {
  Start();
  const size_t before = PropertyWrites(4044);
  Expect(kSetup, "InterpretCommand(17)->(17)");
  Expect(kRight, "InterpretCommand(21)->(25)");
  Expect(kRight, "InterpretCommand(21)->(25)");
  ASSERT_TRUE(Eventually([&] { return PropertyWrites(4044) >= before + 2; })) << run_->Output().substr(at_);
  Expect(kUp, "p_HandleSaveSetting() br=");
  ASSERT_TRUE(Eventually([&] { return SetupCalls().size() >= 4; }));
  const std::vector<std::string> calls = SetupCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].rfind("/etc/SETUP_set 'BRIGHTNESS' '", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("/etc/SETUP_set 'CONTRAST' '", 0), 0u) << calls[1];
  EXPECT_EQ(calls[2].rfind("/etc/SETUP_set 'SATUTATION' '", 0), 0u) << calls[2];
  EXPECT_EQ(calls[3].rfind("/etc/SETUP_set 'VOLUME' '", 0), 0u) << calls[3];
}

TEST_F(KelvaroGui, FiveClearPressesShowTheHiddenPopupAndReturnClosesIt) {
  Start();
  // Each press is handled before the next is sent: the first key runs the
  // boot check, which drops keys already waiting in the remote.
  for (int i = 0; i < 4; ++i) Expect(kClear, "invalid key(54)\n");
  Expect(kClear, "p_secret_popup(2)\n");
  Expect(kReturn, "p_FilterCommand() in p_secret_menu");
  Expect(0, "p_secret_popup(3)\n");
  // The popup is gone: the main page takes keys again.
  Expect(kDown, "InterpretCommand(19)->(19)");
}

TEST_F(KelvaroGui, BootErrorsShowTheirBoxesAtTheFirstKey) {
  tree_.WriteFile("/upgrade/sys_boot_error.txt", "12\n34\n");
  Start();
  Expect(kDown, "p_BootCheck(): Boot Status Checking!");
  Expect(0, "Boot Error Code=12\n");
  Expect(0, "Boot Error Code=34\n");
  // Then the upgrade popup holds the focus.
  Expect(kDown, ") in ISPOPUP\n");
}

}  // namespace
