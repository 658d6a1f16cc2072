// Random key sequences with timer ticks between them: every key returns,
// and at most eight rounds of RETURN, STOP and GO bring back the main page
// with no popup focused.
#include <gtest/gtest.h>

#include <random>

#include "common/time_scale.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;

TEST_F(ControllerTest, RandomKeySequencesComeBackToTheMainPage) {
  ::setenv("SIM_TIME_SCALE", "0.0001", 1);
  // The scale is reloaded before Gui() builds the controller, and again at the end once the
  // variable is gone, so later tests do not run on this one.
  kv::ReloadTimeScale();
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  // The fixed seed gives the same generator output on each run, so a failing sequence can be
  // repeated.
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> key(RM_HW_POWER, RM_HW_CLEAR);
  std::uniform_int_distribution<int> tick(0, 9);
  testing::internal::CaptureStdout();
  int failures = 0;
  // One controller serves all the sequences, so each starts from the state the one before left
  // behind; the first failure ends the loop.
  for (int sequence = 0; sequence < 60 && failures == 0; ++sequence) {
    for (int i = 0; i < 25; ++i) {
      if (tick(random) == 0) {
        Tick(gui, 60);
        gui.Update();
      }
      gui.SendKey(key(random));
      // The drawn range includes POWER, which can leave a standby request set; it is cleared
      // before the next key.
      ctx_.standbyRequest = 0;
    }
    RMkelvaroGuiNavigation* nav = gui.Navigation();
    auto atMain = [&] {
      return nav->m_currentPage == nav->FixedPage(FIXED_MAIN_PAGE) && GuiIdBand(nav->m_currentObject) != GUI_ID_POPUP;
    };
    for (int round = 0; round < 8 && !atMain(); ++round) {
      for (RMremoteKey k : {RM_HW_RETURN, RM_HW_STOP, RM_HW_GO}) gui.SendKey(k);
    }
    if (!atMain()) {
      ++failures;
      ADD_FAILURE() << "sequence " << sequence << ": page " << nav->m_currentPage << ", focus 0x" << std::hex
                    << nav->m_currentObject;
    }
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // Only the last 4000 characters are shown, the part nearest the failure.
  if (failures) ADD_FAILURE() << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  ::unsetenv("SIM_TIME_SCALE");
  kv::ReloadTimeScale();
}

}  // namespace
