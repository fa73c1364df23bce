#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "StressUiTestSupport.h"
#include "common/DocumentHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "frame/ui/Toolbar.h"
#include "section/ui/SampleInMainWindow.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"

#include <wx/choice.h>

namespace {

using stresstest::LogCapture;
using stresstest::RunningScope;

// The scripted sequence replaces whatever was queued, all due at once.
TEST(MonkeyViewActions, QueueScriptedActionsReplacesTheQueue) {
  tStressRun().aProgrammedActions.clear();
  SProgrammedAction queued;
  queued.id = 27;
  queued.dueMs = 5000;
  queued.parameter = L"kept?";
  tStressRun().aProgrammedActions.push_back(queued);
  tQueueScriptedActions();
  std::vector<int> ids;
  for (const SProgrammedAction& a : tStressRun().aProgrammedActions) {
    ids.push_back(a.id);
    EXPECT_EQ(a.dueMs, 0u);
    EXPECT_TRUE(a.parameter.empty());
  }
  EXPECT_EQ(ids, (std::vector<int>{11, 13, 11, 13, 11, 13, 13, 11}));
  tStressRun().aProgrammedActions.clear();
}

// The enabled-command collector takes enabled commands only, walking into
// submenus in place; the id collector takes every item but separators, a
// submenu's own id before the ids inside it.
TEST(MonkeyViewActions, MenuCollectors) {
  wxMenu menu;
  menu.Append(101, "First");
  menu.AppendSeparator();
  menu.Append(102, "Disabled")->Enable(false);
  wxMenu* sub = new wxMenu;
  sub->Append(201, "Inner");
  sub->AppendSeparator();
  sub->Append(202, "Inner disabled")->Enable(false);
  menu.Append(150, "Sub", sub);
  menu.Append(103, "&Last");

  std::vector<SMonkeyAction> enabled;
  GetEnabledCommandsFromMenu(&menu, enabled);
  std::vector<int> ids;
  for (const SMonkeyAction& a : enabled) {
    ids.push_back(a.id);
    EXPECT_EQ(a.weight, 1);
    EXPECT_FALSE(a.disabled);
  }
  EXPECT_EQ(ids, (std::vector<int>{101, 201, 103}));
  EXPECT_EQ(enabled.back().name, L"Last");

  std::vector<unsigned> all;
  GetCommandListFromMenuIDs(&menu, all);
  EXPECT_EQ(all, (std::vector<unsigned>{101, 102, 150, 201, 202, 103}));
  GetCommandListFromMenuIDs(nullptr, all);
  EXPECT_EQ(all.size(), 6u);
}

// The index-by action: item 0 clears the attribute, item i takes the
// i-th term field; the windows follow the event; the log brackets each run.
TEST(MonkeyViewActions, IndexByFollowsTheTermFields) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  CZVMainToolbar* toolbar = s.frame->Toolbar().GetMainToolbar();
  ASSERT_TRUE(toolbar && toolbar->GetSortChoice());
  const tcSpecialType* terms = s.window->GetDocument()->FindSpecial(SPECIAL_TERM_TERM, false);
  ASSERT_NE(terms, nullptr);
  std::set<int> items;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    RunningScope running(seed);
    LogCapture log;
    tStressRun().monkey.IndexBy(s.window->GetDocument());
    const int i = toolbar->GetSortChoice()->GetSelection();
    items.insert(i);
    EXPECT_TRUE(log.Has(L"Monkey:SetIndexBy " + std::to_wstring(i) + L"\n") ||
                log.Has(L"Monkey:SetIndexBy " + std::to_wstring(i) + L"\r"));
    EXPECT_TRUE(log.Has(L"Monkey:SetIndexBy " + std::to_wstring(i - 1) + L": Done"));
    if (i == 0) {
      EXPECT_EQ(tIndexByOf(s.window->GetDocument()), nullptr);
    } else if (i - 1 < terms->GetNum()) {
      ASSERT_NE(tIndexByOf(s.window->GetDocument()), nullptr);
      EXPECT_EQ(tIndexByOf(s.window->GetDocument())->GetID(), terms->aDesc[i - 1].attr_id);
      EXPECT_EQ(tIndexByOf(s.window->GetDocument())->GetOwnerElement()->GetID(), terms->aDesc[i - 1].element_id);
    }
    EXPECT_EQ(s.window->Model().List().SortBy(), tIndexByOf(s.window->GetDocument()));
  }
  EXPECT_GT(items.size(), 1u);
}

// Preview links: none on the page, one target however often it is linked;
// a link the system would open elsewhere is never followed.
TEST(MonkeyViewActions, PreviewClickTakesThePagesOwnLinks) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  RunningScope running(2);
  {
    s.window->Preview().DisplayHTML("<html><body><p>no links</p></body></html>");
    LogCapture log;
    tStressRun().monkey.PreviewClick();
    EXPECT_TRUE(log.Has(L"LINKS:0"));
    EXPECT_FALSE(log.Has(L"CLICK_LINK:"));
  }
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::srand(seed);
    s.window->Preview().DisplayHTML(
        "<html><body><a href=\"https://example.invalid/x\">web</a>"
        "<a href=\"plov://SEARCH_SHOW_FIELDS/\">a</a><a href=\"plov://SEARCH_SHOW_FIELDS/\">b</a></body></html>");
    LogCapture log;
    tStressRun().monkey.PreviewClick();
    EXPECT_TRUE(log.Has(L"LINKS:2"));
    if (log.Has(L"CLICK_LINK:https://example.invalid/x")) EXPECT_TRUE(log.Has(L"external link left alone"));
  }
}

}  // namespace
