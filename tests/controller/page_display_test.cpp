// Pages by id, the OSD brought back, the main and language pages by mode,
// numbered message boxes and the kept event of a muted player.
#include <filesystem>
#include <fstream>

#include "../common/test_support.h"
#include "controller_fixture.h"
#include "sim/sim_core.h"

namespace {

using controllertest::ControllerTest;

// Drives page changes, OSD restore, message boxes and the server-down path on a started
// controller, and checks each by the page name, the player mode or the text in a simulator trace.
// SetUp must start the controller first, because nav_ is borrowed from it and the tests use both
// without further checks. Tests that look at what was drawn open a trace under /tmp, make the
// call, close the trace and then search the file.
class PageDisplay : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    Gui();
    ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
    nav_ = gui_->Navigation();
    std::filesystem::create_directories(tree_.Host("/tmp"));
  }
  std::string Trace() { return guitest::ReadFile(tree_.Host("/tmp/trace.json")); }
  RMkelvaroGuiNavigation* nav_ = nullptr;
  // Set when the fixture is constructed, so it already holds while SetUp starts the controller.
  // Simulated waits shrink to a hundredth: 5 s takes about 50 ms.
  kvtest::ScopedEnv scale_{"SIM_TIME_SCALE", "0.01"};
};

TEST_F(PageDisplay, PagesFollowThePlayerMode) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(gui_->DisplayInitLangPage(), RM_OK);
  EXPECT_EQ(Page(*gui_), "LanguagePage");
  EXPECT_EQ(gui_->DisplayMainPage(), RM_OK);
  EXPECT_EQ(Page(*gui_), "MainPage");
  gui_->SetPlayerMode(KELVARO_MODE_FILES);
  EXPECT_EQ(gui_->ShowPage(nav_->FixedPage(FIXED_SERVER_LIST_PAGE)), RM_OK);
  // In file mode both calls are refused and must leave the server list on screen.
  EXPECT_EQ(gui_->DisplayMainPage(), RM_ERROR);
  EXPECT_EQ(gui_->DisplayInitLangPage(), RM_ERROR);
  EXPECT_EQ(Page(*gui_), "Server_list_page");
  // Back from playback: the current page, or the main page in main mode.
  EXPECT_EQ(gui_->RestoreOsd(0), RM_OK);
  EXPECT_EQ(Page(*gui_), "Server_list_page");
  EXPECT_EQ(gui_->GetPlayerMode(), KELVARO_MODE_FILES);
  // With 1 the mode goes back to main along with the page, while 0 above kept both.
  EXPECT_EQ(gui_->RestoreOsd(1), RM_OK);
  EXPECT_EQ(Page(*gui_), "MainPage");
  EXPECT_EQ(gui_->GetPlayerMode(), KELVARO_MODE_MAIN);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
}

TEST_F(PageDisplay, LeavingTheSetupPageEndsItsScrolling) {
  testing::internal::CaptureStdout();
  const RMuint32 setup = nav_->FixedPage(FIXED_SETUP_PAGE);
  gui_->ShowPage(setup);
  gui_->scrollOn = 1;
  // Showing the setup page again is not leaving it, so the flag has to survive; only the change to
  // the main page clears it.
  gui_->ShowPage(setup);
  EXPECT_EQ(gui_->scrollOn, 1);
  gui_->ShowPage(nav_->FixedPage(FIXED_MAIN_PAGE));
  EXPECT_EQ(gui_->scrollOn, 0);
  testing::internal::GetCapturedStdout();
}

// The two texts lose one line end each; the box takes the focus.
TEST_F(PageDisplay, MessageBoxOfTwoNumberedMessages) {
  // Appended, so the messages already there stay. One line ends in CR LF and the other in LF, so
  // both endings are covered; 990 is looked up as "0990".
  std::ofstream(tree_.Host("/language/EN/message.def"), std::ios::app) << "0990 Caption\r\n0991 Body text\n";
  sim_trace_open(tree_.Host("/tmp/trace.json").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_->p_ShowMessage(990, 991, 0), RM_OK);
  testing::internal::GetCapturedStdout();
  sim_trace_open(nullptr);
  EXPECT_NE(Trace().find("\"caption\":\"Caption\",\"text\":\"Body text\""), std::string::npos) << Trace();
  EXPECT_EQ(nav_->m_currentObject, nav_->FixedPopup(FIXED_MESSAGE_POPUP));
}

TEST_F(PageDisplay, KeptEventOfAMutedOrPausedPlayer) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui_->RestoreNonTimedEvent(), RM_OK);
  typePlayerStateMessage pause{MEDIA_PLAYER_PAUSE, nullptr};
  // The state reaches the controller only through Notify, so it must be sent before the restore
  // that depends on it.
  gui_->Notify(KELVARO_MESSAGE_PLAYER_STATE, &pause);
  // In PAUSE the media information comes back (the navigation's), not the event.
  sim_trace_open(tree_.Host("/tmp/pause.json").c_str());
  gui_->RestoreNonTimedEvent();
  sim_trace_open(nullptr);
  typePlayerStateMessage stop{MEDIA_PLAYER_STOP, nullptr};
  gui_->Notify(KELVARO_MESSAGE_PLAYER_STATE, &stop);
  gui_->muted = 1;
  // A second file keeps this output apart from the pause trace, as the two are searched for
  // opposite results.
  sim_trace_open(tree_.Host("/tmp/trace.json").c_str());
  EXPECT_EQ(gui_->RestoreNonTimedEvent(), RM_OK);
  sim_trace_open(nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(guitest::ReadFile(tree_.Host("/tmp/pause.json")).find("Sound off"), std::string::npos);
  EXPECT_NE(Trace().find("Sound off"), std::string::npos) << Trace();
}

TEST_F(PageDisplay, ServerDownMessageEndsTheBrowsing) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gui_->SetPlayerMode(KELVARO_MODE_FILES);
  gui_->SetMediaServerName("Srv");
  // Mode, name and count all start away from their idle values, so the checks below show that the
  // call itself reset them.
  p_UPNP_lock = 1;
  EXPECT_EQ(gui_->ShowServerDownMessage(), RM_OK);
  testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui_->ServerDown(), 0) << out;
  EXPECT_EQ(p_UPNP_lock, 0);
  EXPECT_STREQ(gui_->MediaServerName(), "");
  EXPECT_EQ(gui_->GetPlayerMode(), KELVARO_MODE_MAIN);
  EXPECT_EQ(Page(*gui_), "MainPage");
}

}  // namespace
