// The main window's timer periods and the decisions of its main tick.
#include <gtest/gtest.h>

#include "frame/FrameTimers.h"

// Checks the timing rules of the main window as plain functions, with no timer running and no
// window open. Modes, elapsed times and counts go in as arguments, and a period, a decision or a
// text comes out. Most cases sit right at a limit, where a changed comparison would show.
TEST(FrameTimers, PeriodsInNormalDeveloperAndLowPowerMode) {
  struct Case {
    teFrameTimer timer;
    int normal, dev, lowPower;
  } cases[] = {{teFrameTimer::Main, 100, 50, 250},
               {teFrameTimer::UserIdle, 250, 250, 500},
               {teFrameTimer::EditQueue, 100, 100, 500}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.normal, tFrameTimerPeriod(c.timer, false, false));
    EXPECT_EQ(c.dev, tFrameTimerPeriod(c.timer, false, true));
    // Low-power mode wins over a developer build.
    EXPECT_EQ(c.lowPower, tFrameTimerPeriod(c.timer, true, true));
    EXPECT_EQ(c.lowPower, tFrameTimerPeriod(c.timer, true, false));
  }
  EXPECT_EQ(100, tEditQueueElapsed(false));
  EXPECT_EQ(500, tEditQueueElapsed(true));
}

TEST(FrameTimers, PowerCheckEnablesLowPowerModeOnlyOnTheWayToBattery) {
  // The limit itself is not yet due: 20000 waits, 20001 checks. The idle limit of 30 works the
  // same way.
  EXPECT_FALSE(tPowerCheckDue(20000));
  EXPECT_TRUE(tPowerCheckDue(20001));
  EXPECT_TRUE(tEnterLowPowerMode(true, false));
  // Already in low-power mode, so there is nothing to enter.
  EXPECT_FALSE(tEnterLowPowerMode(true, true));
  // Back on mains power low-power mode stays as it is.
  EXPECT_FALSE(tEnterLowPowerMode(false, true));
  EXPECT_FALSE(tEnterLowPowerMode(false, false));
  EXPECT_FALSE(tUserIdleDue(30));
  EXPECT_TRUE(tUserIdleDue(31));
}

TEST(FrameTimers, WordCountTextAndStatusBarRefresh) {
  EXPECT_EQ(L"12", tWordCountText(true, true, true, 12));
  EXPECT_EQ(L"0", tWordCountText(true, true, true, 0));
  // Zero is a real count and is shown, while a negative one gives an empty text.
  EXPECT_EQ(L"", tWordCountText(true, true, true, -1));
  EXPECT_EQ(L"", tWordCountText(false, true, true, 12));
  EXPECT_EQ(L"", tWordCountText(true, false, true, 12));
  EXPECT_EQ(L"", tWordCountText(true, true, false, 12));

  EXPECT_TRUE(tStatusBarRefreshDue(true, false, 0));
  EXPECT_TRUE(tStatusBarRefreshDue(false, true, 0));
  EXPECT_FALSE(tStatusBarRefreshDue(false, false, 1000));
  EXPECT_TRUE(tStatusBarRefreshDue(false, false, 1001));
}
