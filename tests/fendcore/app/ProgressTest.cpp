/*
 * Tests progress reporting in three layers: the plain tcProgress with its throttle, the dialog
 * that may own a window, and a part that maps its own range onto a share of a whole. Dialogs get
 * their windows from a replaceable factory function, and the fixture installs one that makes
 * FakeWindow objects, whose calls are logged in g_win. The log and the user-interaction flag are
 * both global, so the fixture resets them before each of its tests.
 */
#include "fendcore/app/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "support/ProgressWindowsDouble.h"

namespace {

struct WindowLog {
  int made = 0;
  int closed = 0;
  std::vector<std::wstring> calls;
  // The tests send no negative position to a window, so -1 means that nobody cancels.
  int cancelAtPosition = -1;  // the "user" presses Cancel here
};
WindowLog g_win;

class FakeWindow : public tcProgressWindow {
 public:
  // Destroying a window is what closes it, so closings are counted here.
  ~FakeWindow() override { ++g_win.closed; }
  void Show(const std::wstring& title, const std::wstring& message, int maximum,
            int style) override {
    g_win.calls.push_back(L"show " + title + L"|" + message + L"|" + std::to_wstring(maximum) +
                          L"|" + std::to_wstring(style));
  }
  bool Update(int position, const std::wstring& message) override {
    g_win.calls.push_back(L"update " + std::to_wstring(position) + L"|" + message);
    // False tells the dialog that the user cancelled. The dialog has to remember it, as a later
    // position would get true again.
    return position != g_win.cancelAtPosition;
  }
};

tcProgressWindow* MakeFakeWindow() {
  ++g_win.made;
  return new FakeWindow;
}

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_win = WindowLog();
    tApp()->SetNoUserInteraction(false);
  }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
  // As a member, the factory is in place before SetUp runs and outlives any dialog local to a test
  // body.
  tcScopedProgressWindows m_windows{&MakeFakeWindow};
};

}  // namespace

TEST(Progress, ShouldUpdateThrottles) {
  tcProgress p;
  // One hour cannot pass during the test, so only the rule for the first call lets an update
  // through.
  p.SetUpdateInterval(60 * 60 * 1000);
  EXPECT_TRUE(p.ShouldUpdate());  // the first call always
  EXPECT_FALSE(p.ShouldUpdate());
  EXPECT_FALSE(p.ShouldUpdate());
  p.Init(L"t", L"m", 10, 7);  // a new run starts afresh
  EXPECT_TRUE(p.ShouldUpdate());
  p.SetUpdateInterval(0);
  EXPECT_TRUE(p.ShouldUpdate());
  EXPECT_TRUE(p.ShouldUpdate());
}

TEST(Progress, HeadlessDialogShowsNothingAndGoesOnUntilCancelled) {
  // With a null factory no window can be made. Init and Update must still return true, or
  // unattended work would stop as if cancelled.
  tcScopedProgressWindows none(nullptr);
  tcProgressDialog dlg;
  EXPECT_TRUE(dlg.Init(L"Please wait", L"-", 3, 239));
  EXPECT_FALSE(dlg.HasWindow());
  EXPECT_TRUE(dlg.Update(1, L"1/3"));
  EXPECT_TRUE(dlg.Update(2));  // keeps the last message
  EXPECT_EQ(dlg.GetMessage(), L"1/3");
  EXPECT_EQ(dlg.GetPosition(), 2);
  dlg.Cancel();
  EXPECT_FALSE(dlg.Update(3, L"3/3"));
  EXPECT_FALSE(dlg.Update(3));
  dlg.Init(L"Again", L"-", 1, 7);
  EXPECT_TRUE(dlg.Update(1));
}

TEST_F(ProgressDialogTest, WindowShownOnlyWithUserInteractionOnTheGuiThread) {
  struct Case {
    const char* name;
    bool noUserInteraction;
    bool workerThread;
    bool expectWindow;
  };
  const std::vector<Case> cases = {
      {"interactive, GUI thread", false, false, true},
      {"no user interaction", true, false, false},
      {"worker thread", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_win = WindowLog();
    tApp()->SetNoUserInteraction(c.noUserInteraction);
    bool hasWindow = false, updated = false;
    // The dialog lives inside the lambda, so it is made, used and destroyed on the thread under
    // test, and the closed count is final once run returns.
    auto run = [&] {
      tcProgressDialog dlg;
      dlg.Init(L"Saving", L"   ", 100, 227);
      hasWindow = dlg.HasWindow();
      updated = dlg.Update(40, L"half");
    };
    if (c.workerThread)
      std::thread(run).join();
    else
      run();
    EXPECT_EQ(hasWindow, c.expectWindow);
    EXPECT_TRUE(updated);
    EXPECT_EQ(g_win.made, c.expectWindow ? 1 : 0);
    EXPECT_EQ(g_win.closed, g_win.made);
  }
  tApp()->SetNoUserInteraction(false);
  g_win = WindowLog();
  {
    tcProgressDialog dlg;
    dlg.Init(L"Saving", L"   ", 100, 227);
    dlg.Update(40, L"half");
  }
  EXPECT_EQ(g_win.calls,
            (std::vector<std::wstring>{L"show Saving|   |100|227", L"update 40|half"}));
}

TEST_F(ProgressDialogTest, UserCancelIsSticky) {
  // The window refuses position 2 only. It would accept 3, so the false for 3 below can come only
  // from the dialog's own memory of the cancel.
  g_win.cancelAtPosition = 2;
  tcProgressDialog dlg;
  dlg.Init(L"Loading", L"", 5, 7);
  EXPECT_TRUE(dlg.Update(1, L"a"));
  EXPECT_FALSE(dlg.Update(2, L"b"));
  EXPECT_FALSE(dlg.Update(3, L"c"));
  EXPECT_TRUE(dlg.IsCancelled());
  // The window is not asked again once the user cancelled.
  EXPECT_EQ(g_win.calls.back(), L"update 2|b");
  // A new Init replaces the window and starts uncancelled.
  dlg.Init(L"Loading", L"", 5, 7);
  // The second Init destroys the first window, so two were made and one is closed while the new
  // one is still open.
  EXPECT_EQ(g_win.made, 2);
  EXPECT_EQ(g_win.closed, 1);
  EXPECT_TRUE(dlg.Update(3, L"c"));
}

// A step's progress inside a whole's: its positions move the whole within
// its share (clamped to it, a part without a maximum staying at its start),
// its messages are the whole's, and a stop of the whole stops it.
TEST(Progress, APartMovesTheWholeWithinItsShare) {
  struct Case {
    const char* name;
    int from, share, maximum, position;
    int whole;  // the whole's position after the part's Update
  };
  // The whole stands at from + share * position / maximum, with position held between 0 and
  // maximum. Half way gives 20 + 50 * 2 / 4 = 45. For 999 of 1000 it is 6 + 93.9, cut down to 99,
  // so the whole does not reach 100 before the part is finished.
  const std::vector<Case> cases = {
      {"the start", 20, 50, 4, 0, 20},
      {"half way", 20, 50, 4, 2, 45},
      {"the end", 20, 50, 4, 4, 70},
      {"past the end", 20, 50, 4, 9, 70},
      {"before the start", 20, 50, 4, -3, 20},
      {"no maximum", 20, 50, 0, 3, 20},
      {"more positions than the share", 6, 94, 1000, 999, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tcProgress whole;
    whole.Init(L"Saving", L"", 100, 7);
    whole.Update(c.from, L"before");
    tcProgressPart part(whole, c.from, c.share);
    EXPECT_TRUE(part.Init(L"Loading", L"", c.maximum, 15));
    EXPECT_EQ(L"Saving", whole.GetTitle()) << "the whole keeps its title";
    EXPECT_EQ(L"before", whole.GetMessage()) << "an empty message keeps the whole's";
    EXPECT_TRUE(part.Update(c.position, L"step"));
    EXPECT_EQ(c.whole, whole.GetPosition());
    EXPECT_EQ(L"step", whole.GetMessage());
  }
  tcProgress whole;
  whole.Init(L"Saving", L"", 100, 7);
  tcProgressPart part(whole, 10, 10);
  part.Init(L"", L"0/2", 2, 0);
  EXPECT_EQ(L"0/2", whole.GetMessage()) << "the part's first message is shown";
  EXPECT_TRUE(part.Pulse(L"waiting"));
  EXPECT_EQ(L"waiting", whole.GetMessage());
  // Cancelling the whole is enough: the part reports it from Update, IsCancelled and Pulse alike.
  whole.Cancel();
  EXPECT_FALSE(part.Update(1, L"1/2"));
  EXPECT_TRUE(part.IsCancelled());
  EXPECT_FALSE(part.Pulse());
}

// A part of a progress window is that window: a user can cancel it there, and
// no second window is made for it.
TEST_F(ProgressDialogTest, APartOfAWindowIsCancelledInThatWindow) {
  // The part covers 50 to 100, so its position 1 of 10 reaches the window as 50 + 50 * 1 / 10 =
  // 55.
  g_win.cancelAtPosition = 55;
  tcProgressDialog dlg;
  dlg.Init(L"Saving", L"", 100, 227);
  tcProgressPart part(dlg, 50, 50);
  part.Init(L"Loading", L"0/10", 10, 7);
  EXPECT_TRUE(part.HasWindow());
  EXPECT_TRUE(part.Update(0, L"0/10"));
  EXPECT_FALSE(part.Update(1, L"1/10")) << "the user pressed Cancel at the whole's 55";
  EXPECT_TRUE(part.IsCancelled());
  EXPECT_EQ(1, g_win.made);
  // The part's Init already sends its first message to the window, so "update 50|0/10" appears
  // twice, once from Init and once from Update(0).
  EXPECT_EQ((std::vector<std::wstring>{L"show Saving||100|227", L"update 50|0/10", L"update 50|0/10", L"update 55|1/10"}),
            g_win.calls);
}
