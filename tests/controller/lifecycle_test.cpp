// The controller's lifecycle: Initialize twice, Close twice, a timer
// thread that could not start, a description that breaks on reload, and
// power with and without a navigation.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "../common/test_support.h"
#include "controller_fixture.h"
#include "sim/sim_core.h"

namespace {

using controllertest::ControllerTest;
using controllertest::KeyPlayer;

char kPath[] = "gui/kelvaro.xml";
RMuint8* Path() { return reinterpret_cast<RMuint8*>(kPath); }

TEST_F(ControllerTest, StartReadsTheSettingsAndShowsTheSplash) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  EXPECT_NE(startOutput_.find("Reading XML file\n"), std::string::npos);
  EXPECT_TRUE(controllertest::LinesInOrder(startOutput_,
                                           {"RetrievePlayerSettings()\n", "LoadSettings()\n", "ApplyPlayerSettings()\n"}));
  EXPECT_NE(startOutput_.find("PLAYER REGION: 2\n"), std::string::npos);
  EXPECT_EQ(Page(gui), "SplashPage");
  EXPECT_STREQ(gui.Settings().hostName, "kelvaro");
  typeKelvaroFileParameters p{0};
  EXPECT_EQ(gui.GetFileParameters(&p), RM_OK);
  EXPECT_EQ(p.hardwarePictureDecoding, 1);  // JPEGDECODE=145
}

TEST_F(ControllerTest, SecondInitializeReadsTheDescriptionAgainInPlace) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.Initialize(Path()), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui.Navigation(), nav);
  EXPECT_TRUE(nav->Initialized());
}

TEST_F(ControllerTest, CloseTwiceAndAgainInTheDestructor) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.Close(), RM_OK);
  EXPECT_EQ(gui.Close(), RM_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(gui.Navigation(), nullptr);
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_STARTPAGE), RM_ERROR);
  EXPECT_EQ(gui.DisplayMainPage(), RM_ERROR);
}

// A message box shown for its time on another thread (the UPnP thread's
// server-down box) ends its wait when the program begins to stop, so the
// stop does not wait the box's 5 s.
TEST_F(ControllerTest, BeginStopEndsATimedMessageBoxWait) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  std::atomic<bool> shown{false};
  testing::internal::CaptureStdout();
  std::thread upnp([&] {
    gui.p_ShowMessage(1016, 87, 5);
    shown.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(shown.load()) << "the box does not stay for its time";
  const auto begun = std::chrono::steady_clock::now();
  gui.BeginStop();
  upnp.join();
  testing::internal::GetCapturedStdout();
  // Far below the box's 5 s, generous for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(3));
}

// Without its timers the GUI cannot run: Initialize refuses.
TEST_F(ControllerTest, NoTimerThreadRefusesInitialize) {
  sim_fail_set("RMCreateThread:GuiTimerThread");
  RMkelvaroGui& gui = Gui();
  sim_fail_set("");
  EXPECT_EQ(initStatus_, RM_ERROR);
  EXPECT_NE(startOutput_.find("Initialize(): no GUI timers (queue ok, thread missing)"), std::string::npos)
      << startOutput_;
  EXPECT_EQ(gui.Navigation(), nullptr);
}

TEST_F(ControllerTest, MissingSettingsFileRefusesTheStartAndKeepsValuesOnReload) {
  std::filesystem::remove(tree_.Host("/etc/SETUP"));
  Gui();
  EXPECT_EQ(initStatus_, RM_ERROR);
  EXPECT_NE(startOutput_.find("LoadSettings() error, open /etc/SETUP failed\n"), std::string::npos) << startOutput_;
  EXPECT_EQ(gui_->Navigation(), nullptr);

  tree_.Write("/etc/SETUP", "HOSTNAME=first\nLANGUAGESET=1\n");
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  std::filesystem::remove(tree_.Host("/etc/SETUP"));
  testing::internal::CaptureStdout();
  gui.p_HandlePower_resume();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(controllertest::LinesInOrder(
      out, {"p_HandlePower_resume()\n", "LoadSettings()\n", "LoadSettings() error, open /etc/SETUP failed\n"}));
  EXPECT_STREQ(gui.Settings().hostName, "first");
  EXPECT_NE(gui.Navigation(), nullptr);
}

// A description that breaks on reload leaves no navigation; keys go to the
// player, timers run without screen work, POWER still enters standby, and
// the wake-up builds a new navigation.
TEST_F(ControllerTest, FailedReInitializeRunsOnWithoutNavigation) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  const std::string description = guitest::ReadFile(tree_.Host("/root/gui/kelvaro.xml"));
  tree_.Description("<?xml version=\"1.0\"?>\n<RMPLAYER_GUI>\n  <pageList>\n    <page\n");
  testing::internal::CaptureStdout();
  EXPECT_NE(gui.ReInitialize(Path()), RM_OK);
  EXPECT_EQ(gui.Navigation(), nullptr);
  KeyPlayer player(&ctx_);
  ctx_.player = &player;
  EXPECT_EQ(gui.SendKey(RM_HW_DOWN), RM_OK);
  EXPECT_EQ(gui.SetTimer(TIMER_STARTPAGE, 1), RM_OK);
  Tick(gui, 1);
  EXPECT_EQ(gui.Update(), RM_OK);
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_UPNP), RM_OK);
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_SLIDER), RM_ERROR);
  EXPECT_EQ(gui.ShowPage(0), RM_ERROR);
  EXPECT_EQ(gui.RestoreOsd(1), RM_ERROR);
  EXPECT_EQ(gui.p_ShowMessage(1016, 84, 0), RM_ERROR);
  EXPECT_EQ(gui.SendKey(RM_HW_POWER), RM_OK);
  EXPECT_EQ(ctx_.standbyRequest, 1);
  ctx_.player = nullptr;
  ASSERT_EQ(player.keys.size(), 1u);
  EXPECT_EQ(player.keys[0], RM_HW_DOWN);

  tree_.Description(description);
  ctx_.standbyRequest = 0;
  gui.p_HandlePower_resume();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(gui.Navigation(), nullptr) << out;
  EXPECT_EQ(Page(gui), "MainPage");
  EXPECT_EQ(gui.GetPlayerMode(), KELVARO_MODE_MAIN);
}

// POWER while a file plays stops it through the key path first, from
// inside the POWER key (upnp_mutex is taken again): the STOP key reaches
// the filter and the play list's stop.
TEST_F(ControllerTest, PowerStopsAPlayingFileThroughTheKeyPath) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  KeyPlayer player(&ctx_);
  ctx_.player = &player;
  struct Case {
    typeMediaPlayerSate state;
    bool stops;
  } cases[] = {{MEDIA_PLAYER_PLAY, true}, {MEDIA_PLAYER_PAUSE, true}, {MEDIA_PLAYER_STOP, false},
               {MEDIA_PLAYER_CLOSE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    testing::internal::CaptureStdout();
    gui.playList.active = 1;
    ctx_.standbyRequest = 0;
    typeCommandInfo video{12, 0, 1, nullptr};  // the video selection
    gui.CommandHandler(&video);
    typePlayerStateMessage m{c.state, nullptr};
    gui.Notify(KELVARO_MESSAGE_PLAYER_STATE, &m);
    gui.SetTimer(TIMER_POPUP, 30);
    EXPECT_EQ(gui.SendKey(RM_HW_POWER), RM_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("InterpretCommand(36)->(36)") != std::string::npos, c.stops) << out;
    EXPECT_EQ(gui.playList.active == 0, c.stops) << "the play list stopped";
    EXPECT_TRUE(player.keys.empty());
    EXPECT_EQ(ctx_.standbyRequest, 1);
    EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 0u);
    EXPECT_EQ(gui.SetTimer(TIMER_POPUP, 30), RM_ERROR);
  }
  ctx_.player = nullptr;
}

TEST_F(ControllerTest, PlayerModeChangesAreFlaggedOnce) {
  RMkelvaroGui& gui = Gui(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gui.SetPlayerMode(KELVARO_MODE_MAIN), RM_OK);
  EXPECT_EQ(ctx_.modeChanged, 0);
  EXPECT_EQ(gui.SetPlayerMode(KELVARO_MODE_FILES), RM_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PLAYER MODE CHANGE: \n Old mode: 300 -> New mode 307 \n");
  EXPECT_EQ(ctx_.modeChanged, 1);
  EXPECT_EQ(ctx_.playerMode, KELVARO_MODE_FILES);
}

}  // namespace
