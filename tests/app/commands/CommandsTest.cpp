/*
 * Tests the way from a command item or a link to the call it makes. The menu tests plan rows with
 * tPlanCommandMenu, bind them to ids in a tcCommandTables and, for registered commands, dispatch
 * by id to see which handlers ran. The link test packs a command list into hex and lets a
 * tcRecorder note the calls, so that their order, form and arguments can be compared. The last
 * test covers menu strings that carry a second text after "/mac/" and the unescaping of
 * ampersands.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/CommandItem.h"
#include "app/CommandRouting.h"
#include "app/ControllerInterface.h"
#include "app/LinkCommands.h"
#include "common/CommandRegistry.h"
#include "common/TextUtils.h"
#include "common/MenuStrings.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Text.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

// Records every call it gets, as "method|arg|arg" (variant calls start "new:").
class tcRecorder : public tcInterface {
 public:
  // The "text:" prefix sets these calls apart from the variant ones, so a test can see which of
  // the two forms was used.
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override {
    std::wstring s = L"text:" + std::wstring(method, method + strlen(method));
    for (const auto& p : params) s += L"|" + p;
    calls.push_back(s);
    return true;
  }
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override {
    std::wstring s = L"new:" + std::wstring(method, method + strlen(method));
    for (const auto& a : args) s += L"|" + a.GetString();
    calls.push_back(s);
    return tcVariant(true);
  }
  // Recorded like a text call with an empty list, so a test cannot tell the two apart.
  bool ICallMethod0(const char* method) override { return ICallMethod(method, {}); }
  std::vector<std::wstring> calls;
};

}  // namespace

TEST(CommandItems, PlanGivesTextsStatesAndBindings) {
  std::vector<tcCommandItem> items(6);
  items[0] = tcCommandItem::Command("test.plain", L"Plain");
  items[0].SetProperty(L"description", L"help");
  items[1] = tcCommandItem::Command("test.check", L"Off");
  // Having the "checked" property makes a row a check row, even when its value is "false"; the
  // value only sets the state.
  items[1].SetProperty(L"checked", L"false");
  items[2] = tcCommandItem::Command("test.check", L"On");
  items[2].SetProperty(L"checked", L"yes");
  // items[3] stays empty: a separator.
  items[4] = tcCommandItem::Command("test.ignored", L"Sub");
  items[4].m_aChildren.push_back(tcCommandItem::Command("test.child", L"Child", L"an argument"));
  items[5].m_sLabel = L"Nothing";
  // Neither an empty icon nor an argument gives the row something to run, so it is planned as a
  // separator just like the wholly empty items[3].
  items[5].SetProperty(L"icon", L"");
  items[5].m_aParameters.push_back(L"1");  // arguments but no command: still nothing to run

  const auto plan = tPlanCommandMenu(items, 10);
  ASSERT_EQ(plan.size(), 6u);
  EXPECT_EQ(plan[0].m_eKind, tsCommandMenuEntry::kNormal);
  EXPECT_EQ(plan[0].m_sHelp, L"help");
  EXPECT_EQ(plan[0].m_eBinding, tBindCommand);
  EXPECT_EQ(plan[1].m_eKind, tsCommandMenuEntry::kCheck);
  EXPECT_EQ(plan[1].m_sText, L"[OFF] Off");
  EXPECT_FALSE(plan[1].m_bChecked);
  EXPECT_EQ(plan[2].m_sText, L"[ON] On");
  EXPECT_TRUE(plan[2].m_bChecked);
  EXPECT_EQ(plan[3].m_eKind, tsCommandMenuEntry::kSeparator);
  EXPECT_EQ(plan[4].m_eKind, tsCommandMenuEntry::kSubmenu);
  EXPECT_EQ(plan[4].m_sText, L"Sub ...");
  EXPECT_EQ(plan[4].m_sTitle, L"Sub");
  EXPECT_EQ(plan[4].m_eBinding, tBindNone);  // a submenu's own command is not bound
  ASSERT_EQ(plan[4].m_aChildren.size(), 1u);
  EXPECT_EQ(plan[4].m_aChildren[0].m_eBinding, tBindCommand);
  EXPECT_EQ(plan[5].m_eKind, tsCommandMenuEntry::kSeparator);  // a label alone names nothing to run
  EXPECT_EQ(plan[5].m_eBinding, tBindNone);
  EXPECT_TRUE(plan[5].m_sIcon.empty());

  // Binding keeps each row's command and its own copy of the arguments.
  tcCommandTables tables;
  tBindCommandEntry(tables, 100, plan[0]);
  tBindCommandEntry(tables, 101, plan[4].m_aChildren[0]);
  tBindCommandEntry(tables, 102, plan[5]);  // nothing to run: not bound
  items[4].m_aChildren[0].m_aParameters[0] = L"changed later";
  // The ids are the test's own choice. 102 is missing from the map because plan[5] has no binding,
  // and asking for its arguments gives an empty list.
  EXPECT_EQ(tables.GetCommands(), (std::map<int, std::string>{{100, "test.plain"}, {101, "test.child"}}));
  EXPECT_TRUE(tables.GetCommandArguments(100).empty());
  EXPECT_EQ(tables.GetCommandArguments(101), std::vector<std::wstring>{L"an argument"});
  EXPECT_TRUE(tables.GetCommandArguments(102).empty());

  EXPECT_TRUE(tPlanCommandMenu({}, 10).empty());
  // With 16 the checked text gains a tick that the plan made with 10 did not have; the unchecked
  // text has the same form in both.
  EXPECT_EQ(tCheckEntryText(L"X", true, 16), L"[\u2714 ON] X");
  EXPECT_EQ(tCheckEntryText(L"X", false, 16), L"[OFF] X");
}

// A menu row that names a registered command runs that command as the
// user's choice: its needs are checked before its handler runs; a row whose
// command has gone does nothing; an id of no row travels on.
TEST(CommandRouting, RowsNamingARegisteredCommand) {
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> installed(registry);
  std::vector<std::string> ran;
  const struct {
    int id;
    const char* name;
    teCommandNeed need;
  } commands[] = {{7001, "test.anytime", teCommandNeed::Nothing}, {7002, "test.with_document", teCommandNeed::Document}};
  for (const auto& c : commands) {
    tcCommandDeclarations d(*registry, nullptr);
    const std::string name = c.name;
    // The name is captured by value because the handler runs after this pass of the loop has
    // ended; ran is captured by reference so that the test sees what was added.
    d.Add(c.name, c.id).Needs(c.need).Run([&ran, name](const tsCommandContext&, int) { ran.push_back(name); });
    ASSERT_EQ(d.Done(), c.id);
  }
  const std::vector<tcCommandItem> items{tcCommandItem::Command("test.anytime", L"Any"),
                                         tcCommandItem::Command("test.with_document", L"Doc"),
                                         tcCommandItem::Command("test.gone", L"Gone")};
  const auto plan = tPlanCommandMenu(items, 0);
  ASSERT_EQ(plan.size(), 3u);
  tcCommandTables tables;
  // "test.gone" was never registered, yet it is planned and bound like the others: whether a
  // command exists matters only at dispatch.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plan[i].m_eKind, tsCommandMenuEntry::kNormal) << i;
    EXPECT_EQ(plan[i].m_eBinding, tBindCommand) << i;
    EXPECT_EQ(plan[i].m_sText, items[i].m_sLabel);
    tBindCommandEntry(tables, 100 + i, plan[i]);
  }
  EXPECT_TRUE(tables.DispatchCommand(100));
  // True means that the id belongs to a row, not that a handler ran: 101 lacks its document and
  // 102 its command, and only 103, which has no row, gives false.
  EXPECT_TRUE(tables.DispatchCommand(101));  // no document: nothing runs
  EXPECT_TRUE(tables.DispatchCommand(102));
  EXPECT_FALSE(tables.DispatchCommand(103));
  EXPECT_EQ(ran, std::vector<std::string>{"test.anytime"});
  // From here on the state reports a document, so the same id 101 passes the check and its handler
  // runs.
  registry->SetStateSource(&ran, [] {
    tsCommandState state;
    state.document = true;
    return state;
  });
  EXPECT_TRUE(tables.DispatchCommand(101));
  EXPECT_EQ(ran, (std::vector<std::string>{"test.anytime", "test.with_document"}));
}

TEST(LinkCommands, ParseAndRunWithHandles) {
  tcRecorder target;
  const std::wstring h = tPointerToStringDec(&target);
  ASSERT_NE(h, L"0");
  // Semicolons part the commands and commas their fields. A first field of "call", in either case
  // and with spaces round it, selects the variant form; an empty one or "x" selects the text form.
  // Quotes keep "a,b" together as one argument. Three entries run nothing: the one with only two
  // fields, the one with an empty handle and the one whose number is no live object. That leaves
  // four calls.
  const std::wstring list = L" call ," + h + L",TagAll;" + h + L",OnlyTwo;CALL, " + h + L" ,Copy,\"a,b\",c;," + h +
                            L",Toggle,/Preview,Key;x," + h + L",Plain;,,NoTarget;call,123456789,Stale";
  const std::wstring link = tFromUTF8(tPlovCommandsHexLink(list));
  ASSERT_EQ(link.rfind(L"plov://COMMANDS_HEX/", 0), 0u);
  EXPECT_EQ(tDoCommandsHex(link.substr(20)), 4);
  EXPECT_EQ(target.calls, (std::vector<std::wstring>{L"new:TagAll", L"new:Copy|a,b|c", L"text:Toggle|/Preview|Key",
                                                     L"text:Plain"}));

  struct Case {
    const wchar_t* hex;
    // No digits, an odd digit, letters that are not hex and a lone zero byte: each must run
    // nothing.
    int calls;
  } cases[] = {{L"", 0}, {L"4", 0}, {L"ZZ", 0}, {L"00", 0}};
  for (const auto& c : cases) EXPECT_EQ(tDoCommandsHex(c.hex), c.calls) << c.hex;

  // A handle of an interface that has gone names nothing.
  std::wstring stale;
  {
    // The inner block destroys the recorder, while the handle text taken from it lives on.
    tcRecorder gone;
    stale = tPointerToStringDec(&gone);
  }
  const std::string utf8 = "call," + std::string(stale.begin(), stale.end()) + ",M";
  EXPECT_EQ(tDoCommandsHex(tBinToHex(utf8.data(), utf8.size())), 0);
  // Text after a zero byte is not read.
  const std::string cut = ",0,X\0," + std::string(h.begin(), h.end()) + ",Y";
  EXPECT_EQ(tDoCommandsHex(tBinToHex(cut.data(), cut.size())), 0);
}

TEST(MenuStrings, PlatformVariants) {
  struct Case {
    std::wstring in, menu, button;
  } cases[] = {
      {L"Open\tCtrl+O/mac/Open\u2026\tCmd+O", L"Open\tCtrl+O", L"Open\tCtrl+O"},
      {L"Find\tCtrl+F/mac/Cmd+F", L"Find\tCtrl+F", L"Find\tCtrl+F"},
      {L"Preferences/mac/Settings", L"Preferences", L"Preferences"},
      {L"Save\tCtrl+S", L"Save\tCtrl+S", L"Save\tCtrl+S"},
      {L"A/mac/B/mac/C", L"A/mac/B", L"A/mac/B"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessMenuString(c.in), c.menu);
    EXPECT_EQ(ProcessButtonString(c.in), c.button);
    EXPECT_EQ(ProcessMultiPlatformStringGeneric(c.in), c.button);
  }
  EXPECT_EQ(UnEscapeMenuString(L"R&&D"), L"R&D");
  EXPECT_EQ(UnEscapeMenuString(L"R&D"), L"R&D");
  // Pairs are taken from five ampersands: two pairs give one each and the single one left over
  // stays, which makes three.
  EXPECT_EQ(UnEscapeMenuString(L"&&&&&"), L"&&&");
}
