// The section window's idle work while a web view runs a page's script:
// it waits without asking for more idle events, which would keep the
// event loop from ever waiting for as long as the script runs (a print
// dialog the page opens stays open as long as the user likes).
#include <gtest/gtest.h>

#include <wx/event.h>

#include <chrono>
#include <functional>

#include <wx/app.h>

#include "common/ui/HtmlProvider.h"
#include "fendcore/base/System.h"
#include "section/ui/ZVListCtrl.h"
#include "section/ui/SectionRefresh.h"
#include "support/TestSupport.h"
#include "SampleInMainWindow.h"

TEST(SectionIdle, WhileAPageScriptRunsTheIdleWorkWaitsWithoutAskingForMoreIdleEvents) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  tsSampleInMainWindow s;
  ASSERT_NE(nullptr, s.window);
  {
    tcHtmlViewQuery query;
    ASSERT_TRUE(tHtmlViewQueryRunning());
    tcHtmlViewQuery nested;
    wxIdleEvent idle;
    s.window->Refreshes().OnIdle(idle);
    EXPECT_FALSE(idle.MoreRequested());
    EXPECT_FALSE(s.window->Refreshes().InIdle());
  }
  EXPECT_FALSE(tHtmlViewQueryRunning());
  wxIdleEvent idle;
  s.window->Refreshes().OnIdle(idle);
  EXPECT_FALSE(idle.MoreRequested());
}

namespace {

// Paints the list and runs idle times until done() or about five seconds.
bool PaintUntil(CZVListCtrl* list, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < until) {
    list->Refresh();
    list->Update();
    wxYield();
    tReturnFreeHeapPagesIfAsked();
  }
  return done();
}

}  // namespace

// A long list's sort leaves its passing texts to be freed at the next idle
// time: one that comes before the list has painted its new rows waits, so
// the rows show first; a list off the screen holds it back no longer than
// its own next idle time.
TEST(SectionIdle, TheListsPassingTextsAreFreedOnlyOnceItsRowsArePainted) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  tsSampleInMainWindow s;
  ASSERT_NE(nullptr, s.window);
  CZVListCtrl* list = tFindWindowOfType<CZVListCtrl>(s.window);
  ASSERT_NE(nullptr, list);
  ASSERT_TRUE(list->IsShownOnScreen());
  ASSERT_GT(list->GetItemCount(), 0);
  // What the open asked for goes once its rows are painted.
  bool earlier = false;
  tAskToReturnFreeHeapPages([&earlier]() { earlier = true; });
  ASSERT_TRUE(PaintUntil(list, [&earlier]() { return earlier; })) << "the open's sweep never ran";

  bool freed = false;
  list->SetRowCount(list->GetItemCount());  // the rows of a rebuild, not painted yet
  tAskToReturnFreeHeapPages([&freed]() { freed = true; });
  EXPECT_FALSE(tReturnFreeHeapPagesIfAsked());
  EXPECT_FALSE(freed) << "freed before the list painted its rows";
  EXPECT_TRUE(PaintUntil(list, [&freed]() { return freed; })) << "the texts were never freed after the paint";

  // A list off the screen is painted no sooner than it is shown: its idle
  // time lets the sweep go, the window's own idle time before it runs it.
  s.frame->Hide();
  ASSERT_FALSE(list->IsShownOnScreen());
  freed = false;
  list->SetRowCount(list->GetItemCount());
  tAskToReturnFreeHeapPages([&freed]() { freed = true; });
  wxIdleEvent idle;
  list->ProcessWindowEvent(idle);
  EXPECT_TRUE(tReturnFreeHeapPagesIfAsked()) << "a list off the screen held the sweep back";
  EXPECT_TRUE(freed);
}
