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
  int cancelAtPosition = -1;  // the "user" presses Cancel here
};
WindowLog g_win;

class FakeWindow : public tcProgressWindow {
 public:
  ~FakeWindow() override { ++g_win.closed; }
  void Show(const std::wstring& title, const std::wstring& message, int maximum,
            int style) override {
    g_win.calls.push_back(L"show " + title + L"|" + message + L"|" + std::to_wstring(maximum) +
                          L"|" + std::to_wstring(style));
  }
  bool Update(int position, const std::wstring& message) override {
    g_win.calls.push_back(L"update " + std::to_wstring(position) + L"|" + message);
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
  tcScopedProgressWindows m_windows{&MakeFakeWindow};
};

}  // namespace

TEST(Progress, ShouldUpdateThrottles) {
  tcProgress p;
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
  EXPECT_EQ(g_win.made, 2);
  EXPECT_EQ(g_win.closed, 1);
  EXPECT_TRUE(dlg.Update(3, L"c"));
}
