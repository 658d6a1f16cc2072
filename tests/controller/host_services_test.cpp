// What the controller offers the navigation before its timer thread and
// dispatch exist: arming and killing timers, random values, commands.
#include <gtest/gtest.h>

#include "controller/gui_controller.h"

namespace {

// Builds a controller on a fresh context for each test and calls its services directly, with no
// navigation behind them. The timer checks form one sequence on the same controller: ticks armed
// by an earlier call are what a later kill has to clear or leave alone.
TEST(HostServices, TimersArmWithTheirDefaultsAndNotInStandby) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  struct Case {
    RMguiTimerType id;
    RMuint32 ticks, armed;
  } cases[] = {{TIMER_EVENT, 0, 20}, {TIMER_EVENT, 7, 7}, {TIMER_SLIDER, 0, 50},
               {TIMER_POPUP_HIDE, 0, 100}, {TIMER_POPUP_NEXT, 0, 20}, {TIMER_POPUP, 300, 300}};
  for (const Case& c : cases) {
    EXPECT_EQ(gui.SetTimer(c.id, c.ticks), RM_OK);
    EXPECT_EQ(gui.TimerTicks(c.id), c.armed) << c.id << " " << c.ticks;
  }
  // kTimerCount is used as an id just past the valid ones and has to be refused.
  EXPECT_EQ(gui.SetTimer(RMkelvaroGui::kTimerCount, 5), RM_ERROR);
  EXPECT_EQ(gui.KillTimer(TIMER_SLIDER, 0), RM_OK);
  EXPECT_EQ(gui.TimerTicks(TIMER_SLIDER), 0u);
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 300u);
  EXPECT_EQ(gui.KillTimer(0, 1), RM_OK);
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 0u);
  // The controller was given a pointer to the context, so it sees this change made after its
  // construction.
  ctx.standbyRequest = 1;
  EXPECT_EQ(gui.SetTimer(TIMER_POPUP, 10), RM_ERROR);
  EXPECT_EQ(gui.TimerTicks(TIMER_POPUP), 0u);
}

TEST(HostServices, RandomValuesStayInTheirRange) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  // A range of 1 or less answers 0, so no division by zero can arise; a range of 7 gives 0 to 6.
  for (RMint32 range : {-5, 0, 1}) EXPECT_EQ(gui.GetRandomValue(range), 0u) << range;
  for (int i = 0; i < 1000; ++i) EXPECT_LT(gui.GetRandomValue(7), 7u);
}

TEST(HostServices, WithoutANavigationNothingIsShown) {
  typeKelvaroContext ctx{};
  InitContext(&ctx);
  RMkelvaroGui gui(&ctx);
  EXPECT_EQ(gui.DisplayMainPage(), RM_ERROR);
  EXPECT_EQ(gui.ShowPopup(1, 1), RM_ERROR);
  gui.undisplay_bg();
  EXPECT_EQ(gui.GetDCCHandle(), nullptr);
  typeCommandInfo info{17, 0, 0, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui.CommandHandler(&info), RM_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Command handler: 17\n");
}

}  // namespace
