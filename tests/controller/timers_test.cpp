// The GUI timers: how each id arms, ticks to expiry, the queue hand-over
// to Update and the actions on the main thread.
#include <chrono>
#include <thread>

#include "../common/test_support.h"
#include "common/time_scale.h"
#include "controller_fixture.h"

namespace {

using controllertest::ControllerTest;
using namespace std::chrono_literals;

TEST_F(ControllerTest, TimersArmAsTheirIdSays) {
  RMkelvaroGui& gui = Gui(false);
  struct Case {
    RMguiTimerType id;
    RMuint32 ticks;
    RMstatus status;
    RMuint32 armed;
  } cases[] = {
      {0, 5, RM_ERROR, 0},     {1, 0, RM_OK, 20},       {1, 7, RM_OK, 7},        {2, 5, RM_OK, 50},
      {3, 9, RM_OK, 50},       {4, 0, RM_OK, 100},      {5, 9, RM_OK, 20},       {6, 5, RM_ERROR, 0},
      {7, 40, RM_OK, 40},      {8, 1, RM_OK, 100},      {9, 5, RM_ERROR, 0},     {10, 5, RM_ERROR, 0},
      {11, 5, RM_ERROR, 0},    {12, 1, RM_OK, 50},      {13, 5, RM_ERROR, 0},    {14, 1, RM_OK, 30},
      {15, 300, RM_OK, 300},   {16, 1, RM_OK, 1},       {17, 50, RM_OK, 50},     {18, 3, RM_OK, 3},
      {19, 0, RM_OK, 150},     {19, 20, RM_OK, 20},     {20, 0, RM_OK, 0},       {21, 1, RM_OK, 1},
      {22, 2, RM_OK, 2},       {23, 0, RM_OK, 5},       {23, 90, RM_OK, 5},      {24, 5, RM_ERROR, 0},
      {31, 5, RM_ERROR, 0},    {1000, 5, RM_ERROR, 0},  {15, 70000, RM_OK, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetTimer(" << c.id << ", " << c.ticks << ")");
    gui.KillTimer(0, 1);
    EXPECT_EQ(gui.SetTimer(c.id, c.ticks), c.status);
    EXPECT_EQ(gui.TimerTicks(c.id), c.armed);
  }
  // Nothing arms in standby.
  gui.KillTimer(0, 1);
  ctx_.standbyRequest = 1;
  EXPECT_EQ(gui.SetTimer(15, 10), RM_ERROR);
  EXPECT_EQ(gui.TimerTicks(15), 0u);
}

// 300 ticks are 30 s, not 300 cut to a byte; the id is queued once, at 0.
TEST_F(ControllerTest, TimerLastsItsTicksThenItsActionRunsOnUpdate) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  // A timed popup: the action removes it. No other timer runs meanwhile.
  gui.KillTimer(0, 1);
  RMkelvaroGuiNavigation* nav = gui.Navigation();
  const RMuint32 popup = nav->FixedPopup(FIXED_UPGRADE_POPUP);
  testing::internal::CaptureStdout();
  gui.ShowPopup(popup, 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(nav->m_currentObject, popup);
  nav->SetTimedPopup(popup);
  ASSERT_EQ(gui.SetTimer(TIMER_POPUP, 300), RM_OK);
  Tick(gui, 299);
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 1u);
  testing::internal::CaptureStdout();
  gui.Update();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nav->m_currentObject, popup);
  Tick(gui, 1);
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 0u);
  Tick(gui, 5);
  testing::internal::CaptureStdout();
  gui.Update();
  gui.Update();
  testing::internal::GetCapturedStdout();
  EXPECT_NE(nav->m_currentObject, popup);
}

TEST_F(ControllerTest, QueuedIdSurvivesKillAndItsActionKillsFirst) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  gui.KillTimer(0, 1);
  gui.SetTimer(TIMER_SAVESETTINGS, 0);
  Tick(gui, 50);
  gui.KillTimer(TIMER_SAVESETTINGS, 0);
  // Armed again after it was queued: the action kills it before it runs.
  gui.SetTimer(TIMER_SAVESETTINGS, 0);
  testing::internal::CaptureStdout();
  gui.Update();
  const std::string out = testing::internal::GetCapturedStdout();
  // The action ran once: the save prints its values, then its tool calls.
  EXPECT_EQ(out.rfind("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)\np_HandleSaveSetting() br=", 0), 0u) << out;
  EXPECT_EQ(out.find("HandleTimerTimeout", 1), std::string::npos) << out;
  EXPECT_EQ(gui.TimerTicks(TIMER_SAVESETTINGS), 0u);
}

TEST_F(ControllerTest, UpdateTakesOnlyWhatWasQueuedAndAFullQueueRefuses) {
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(gui.QueueTimerCommand(TIMER_FRONTPANEL), RM_OK);
  EXPECT_EQ(gui.QueueTimerCommand(TIMER_FRONTPANEL), RM_ERROR);
  gui.Update();
  EXPECT_EQ(gui.QueueTimerCommand(TIMER_SAVESETTINGS), RM_OK);
  testing::internal::CaptureStdout();
  gui.Update();
  gui.Update();
  const std::string out = testing::internal::GetCapturedStdout();
  // The action ran once: the save prints its values, then its tool calls.
  EXPECT_EQ(out.rfind("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)\np_HandleSaveSetting() br=", 0), 0u) << out;
  EXPECT_EQ(out.find("HandleTimerTimeout", 1), std::string::npos) << out;
}

TEST_F(ControllerTest, TimeoutsBeforeInitialiseAndOfUnusedIdsAnswerRefused) {
  RMkelvaroGui& gui = Gui(false);
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_STARTPAGE), RM_ERROR);
  char path[] = "gui/kelvaro.xml";
  testing::internal::CaptureStdout();
  ASSERT_EQ(gui.Initialize(reinterpret_cast<RMuint8*>(path)), RM_OK);
  for (RMguiTimerType id : {0u, 6u, 9u, 13u, 24u, 31u}) EXPECT_EQ(gui.HandleTimerTimeout(id), RM_ERROR) << id;
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_DVB), RM_ERROR);
  EXPECT_EQ(gui.HandleTimerTimeout(TIMER_FRONTPANEL), RM_OK);
  testing::internal::GetCapturedStdout();
}

// The start timer shows the main page once a language was chosen, else the
// first-start language page.
TEST_F(ControllerTest, StartTimerFollowsTheLanguageSetting) {
  struct Case {
    const char* settings;
    const char* page;
  } cases[] = {{"LANGUAGESET=0\n", "MainPage"}, {"LANGUAGE=EN\n", "LanguagePage"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    tree_.Write("/etc/SETUP", c.settings);
    RMkelvaroGui& gui = Gui();
    ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
    EXPECT_EQ(Page(gui), "SplashPage");
    EXPECT_EQ(gui.TimerTicks(TIMER_STARTPAGE), 1u);
    Tick(gui, 1);
    testing::internal::CaptureStdout();
    gui.Update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Page(gui), c.page);
  }
}

// The thread itself, on the scaled clock: an armed timer expires and its
// action runs on the next Update.
TEST_F(ControllerTest, TimerThreadCountsDownOnItsOwn) {
  kvtest::ScopedEnv scale("SIM_TIME_SCALE", "0.01");
  kv::ReloadTimeScale();
  GuiTimersManualTicks(false);
  RMkelvaroGui& gui = Gui();
  ASSERT_EQ(initStatus_, RM_OK) << startOutput_;
  gui.SetTimer(TIMER_SAVESETTINGS, 0);
  // At 0 the thread has queued the id.
  for (auto end = std::chrono::steady_clock::now() + 30s;
       gui.TimerTicks(TIMER_SAVESETTINGS) != 0 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(gui.TimerTicks(TIMER_SAVESETTINGS), 0u);
  testing::internal::CaptureStdout();
  gui.Update();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HandleTimerTimeout, timer:(TIMER_SAVESETTINGS)"), std::string::npos) << out;
  gui_.reset();
  kv::ReloadTimeScale();
}

// Close while the thread queues expiries: the queue leaves under the lock
// the thread inserts under and is freed after the thread ended.
TEST_F(ControllerTest, CloseWhileTimersExpire) {
  kvtest::ScopedEnv scale("SIM_TIME_SCALE", "0.001");
  kv::ReloadTimeScale();
  GuiTimersManualTicks(false);
  for (int round = 0; round < 40; ++round) {
    RMkelvaroGui& gui = Gui(false);
    for (RMguiTimerType id : {1u, 4u, 7u, 15u, 16u, 17u, 18u, 21u, 22u}) gui.SetTimer(id, 1 + round % 3);
    std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    EXPECT_EQ(gui.Close(), RM_OK);
    EXPECT_EQ(gui.Close(), RM_OK);
    EXPECT_EQ(gui.QueueTimerCommand(1), RM_ERROR);
    EXPECT_EQ(gui.Update(), RM_OK);
    gui_.reset();
  }
  kv::ReloadTimeScale();
}

}  // namespace
