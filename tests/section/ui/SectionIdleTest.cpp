// The section window's idle work while a web view runs a page's script:
// it waits without asking for more idle events, which would keep the
// event loop from ever waiting for as long as the script runs (a print
// dialog the page opens stays open as long as the user likes).
#include <gtest/gtest.h>

#include <wx/event.h>

#include "common/ui/HtmlProvider.h"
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
