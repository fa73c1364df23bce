// The command menu builder and the routing handler on real wxWidgets menus.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "support/WxTestEnvironment.h"

namespace {

// wxWidgets runs for the whole program: tests/app/window/ui/AppWiringTest.cpp
// starts it with the real application object.

// A registry of its own holding the commands the menus name; each run
// (as the menu's handler runs it, after the menu) is recorded as
// "name/argument count".
struct tsMenuCommands {
  std::shared_ptr<tcCommandRegistry> registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> installed{registry};
  std::vector<std::string> calls;

  tsMenuCommands() {
    tcCommandDeclarations d(*registry, nullptr);
    for (const char* name : {"test.run", "test.toggle", "test.sub", "test.deep", "test.x"}) {
      const std::string n = name;
      d.Add(name).Run([this, n](const tsCommandContext&, int) { calls.push_back(n + "/0"); });
      d.RunWith([this, n](const tsCommandContext&, const tsCommandArguments& arguments) {
        calls.push_back(n + "/" + std::to_string(arguments.size()));
      }, {}, 0);
    }
  }
};

// Sends a menu event for id into the handler chain starting at first;
// true when some handler consumed it.
bool tSend(wxEvtHandler* first, int id) {
  wxCommandEvent evt(wxEVT_MENU, id);
  return first->ProcessEvent(evt);
}

}  // namespace

TEST(CommandMenus, EntriesAreBuiltAndChosenIdsRouted) {
  tsMenuCommands target;
  std::vector<tcCommandItem> items(4);
  items[0] = tcCommandItem::Command("test.run", L"Run", L"a");
  items[1] = tcCommandItem::Command("test.toggle", L"Flag");
  items[1].SetProperty(L"checked", L"true");
  items[1].SetProperty(L"icon", L"/nonexistent/icon.png");  // logged, entry still added
  items[3] = tcCommandItem::Command("test.sub", L"More");
  items[3].m_aChildren.push_back(tcCommandItem::Command("test.deep", L"Deep", std::vector<std::wstring>{L"b", L"c"}));

  wxMenu menu;
  tcEvtHandlerTest handler;
  tCreateCommandMenuItems2(&menu, items, &handler);
  ASSERT_EQ(menu.GetMenuItemCount(), 4u);
  wxMenuItem* run = menu.FindItemByPosition(0);
  wxMenuItem* flag = menu.FindItemByPosition(1);
  EXPECT_EQ(run->GetItemLabelText(), "Run");
  EXPECT_TRUE(flag->IsCheckable());
  EXPECT_TRUE(flag->IsChecked());
  EXPECT_TRUE(menu.FindItemByPosition(2)->IsSeparator());
  wxMenuItem* more = menu.FindItemByPosition(3);
  ASSERT_TRUE(more->IsSubMenu());
  EXPECT_EQ(more->GetItemLabelText(), "More ...");
  // The submenu's title may take entries of its own on some platforms: the
  // child is the last entry.
  wxMenu* moreMenu = more->GetSubMenu();
  const int deep = moreMenu->FindItemByPosition(moreMenu->GetMenuItemCount() - 1)->GetId();

  // The handler sits in front of a frame-like next handler that sees what
  // the handler skips.
  wxEvtHandler next;
  int reachedNext = 0;
  next.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reachedNext; });
  handler.SetNextHandler(&next);
  EXPECT_TRUE(tSend(&handler, run->GetId()));
  EXPECT_TRUE(tSend(&handler, deep));
  EXPECT_TRUE(tSend(&handler, more->GetId()));  // a submenu's id is bound to nothing
  EXPECT_EQ(reachedNext, 1);
  handler.SetNextHandler(nullptr);
  // The chosen commands run once the menu has closed, with their arguments.
  ASSERT_TRUE(uitest::PumpUntil([&] { return target.calls.size() >= 2; }, 10000)) << "the chosen commands never ran";
  EXPECT_EQ(target.calls, (std::vector<std::string>{"test.run/1", "test.deep/2"}));

  // A second build gives new ids; the handler keeps both.
  wxMenu again;
  tCreateCommandMenuItems2(&again, items, &handler);
  EXPECT_NE(again.FindItemByPosition(0)->GetId(), run->GetId());
}

TEST(CommandMenus, SubmenuAppendedToParent) {
  tsMenuCommands target;
  wxMenu parent;
  tcEvtHandlerTest handler;
  std::vector<tcCommandItem> items{tcCommandItem::Command("test.x", L"X")};
  wxMenu* sub = tCreateCommandSubmenu(&parent, L"Title", items, &handler);
  ASSERT_EQ(parent.GetMenuItemCount(), 1u);
  EXPECT_EQ(parent.FindItemByPosition(0)->GetSubMenu(), sub);
  EXPECT_EQ(parent.FindItemByPosition(0)->GetItemLabelText(), "Title");
  EXPECT_EQ(sub->FindItemByPosition(sub->GetMenuItemCount() - 1)->GetItemLabelText(), "X");
  wxMenuItem* item = AppendMenuItem(&parent, 7001, "Open\tCtrl+O/mac/Open\tCmd+O", "help");
  EXPECT_EQ(item->GetItemLabel(), "Open\tCtrl+O");
}
