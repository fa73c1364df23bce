#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/menu.h>

#include "StressUiTestSupport.h"
#include "stresstest/Monkey.h"

namespace {

// The scripted sequence replaces whatever was queued, all due at once.
TEST(MonkeyViewActions, QueueScriptedActionsReplacesTheQueue) {
  g_aProgrammedActions.clear();
  SProgrammedAction queued;
  queued.id = 27;
  queued.dueMs = 5000;
  queued.parameter = L"kept?";
  g_aProgrammedActions.push_back(queued);
  tQueueScriptedActions();
  std::vector<int> ids;
  for (const SProgrammedAction& a : g_aProgrammedActions) {
    ids.push_back(a.id);
    EXPECT_EQ(a.dueMs, 0u);
    EXPECT_TRUE(a.parameter.empty());
  }
  EXPECT_EQ(ids, (std::vector<int>{11, 13, 11, 13, 11, 13, 13, 11}));
  g_aProgrammedActions.clear();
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

}  // namespace
