/*
 * Calls the controller's commands by their script names through tcInterfaceController and checks
 * both the answer and the state they leave. The fixture declares the commands in a registry of its
 * own, installs it for the length of a test, and registers a section window that counts rebuilds.
 * Options and switches belong to the process, not to the fixture, so values can carry over from
 * test to test: SetUp sets the two preview options afresh, and the tests of toggles mostly flip
 * them back.
 */
#include <gtest/gtest.h>

#include "app/ControllerInterface.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "app/Preferences.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "common/HtmlPages.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/log/Debug.h"
#include "fendcore/props/Properties.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

namespace {
// A section window that counts preview-area rebuilds.
struct tcPreviewWindow : CZVWindowBase, tcSectionWindowOps {
  int GetWindowType() override { return 0; }
  // The base class does not know this object as section operations; handing itself out here is
  // what lets a command reach ReinitializePreviewArea and be counted.
  tcSectionWindowOps* SectionOps() override { return this; }
  void ReinitializePreviewArea() override { ++reinit; }
  int reinit = 0;
};

class ControllerInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tcOptions* store = tOptions();
    ASSERT_NE(store, nullptr);
    store->AddProperty(tTYPE_BOOL, L"/Preview", L"SmartPreview", L"false", L"");
    store->AddProperty(tTYPE_BOOL, L"/Preview", L"EditPreview", L"false", L"");
    // Declaring is not enough: the store outlives a test and may hold a value an earlier one left.
    // The truth table below counts on both options starting as false.
    store->SetBool(L"/Preview", L"SmartPreview", false);
    store->SetBool(L"/Preview", L"EditPreview", false);
    tApp()->Switches().nWebLayoutEngine = 2;  // the web view: no restart notice
    tAddZVWindow(&preview);
  }
  void TearDown() override {
    // The list was given the address of a member, so it has to let go of it before the fixture is
    // destroyed.
    tRemoveZVWindow(&preview);
  }
  bool S() { return tOptions()->GetBool(L"/Preview", L"SmartPreview", false); }
  bool E() { return tOptions()->GetBool(L"/Preview", L"EditPreview", false); }
  // The interface's methods are the controller's commands.
  std::shared_ptr<tcCommandRegistry> commands = [] {
    auto r = std::make_shared<tcCommandRegistry>();
    tDeclareControllerCommands(*r);
    return r;
  }();
  // Declared after the registry it installs and before the interface: members are made in this
  // order and destroyed in reverse, so the service is in place while ic exists.
  tcScopedService<tcCommandRegistry> commandsScope{commands};
  tcInterfaceController ic;
  tcPreviewWindow preview;
};
}  // namespace

TEST_F(ControllerInterfaceTest, KnownMethodsTrueUnknownFalse) {
  // Known methods without what they act on (their parameters, handles naming
  // something live, the controller) change nothing and answer false.
  for (const char* m : {"FilterSimilar", "FilterSimilarChild2", "SimilarSubtreeStats", "SimilarSubtreeStatsFiltered",
                        "FilterParserMatches", "ReloadParserAnalyzerRules", "ShowHelp", "ShowTextCommandsMenu",
                        "PostUICommand", "TreeViewSettingsDialog", "ToggleUserSetting", "ChangeUserSettingInt",
                        "termbase:add_languages"})
    EXPECT_FALSE(ic.ICallMethod(m, {})) << m;
  EXPECT_FALSE(ic.ICallMethod("FilterSimilar", {L"999999"}));
  // Too few parameters count like none: here a group without a key, in the next line a group and
  // key without the new value.
  EXPECT_FALSE(ic.ICallMethod("ToggleUserSetting", {L"/CommandsTest"}));
  EXPECT_FALSE(ic.ICallMethod("ChangeUserSettingInt", {L"/AttrWindow", L"Width"}));
  // Names are compared exactly: other capitals, an empty name and a trailing blank all miss,
  // through either way of calling.
  for (const char* m : {"filtersimilar", "", "FilterSimilar ", "Unknown"}) {
    EXPECT_FALSE(ic.ICallMethod(m, {})) << m;
    EXPECT_FALSE(ic.ICallMethodNew(m, {}).GetBool()) << m;
  }
  EXPECT_FALSE(ic.ICallMethodNew("AttributeSetFlags", {}).GetBool());  // no attribute: nothing
  EXPECT_TRUE(ic.ICallMethodNew("TogglePreviewMaskedEntries", {}).GetBool());
  EXPECT_TRUE(ic.ICallMethodNew("SetOptionShowAllFieldsDuringFind", {tcVariant(true)}).GetBool());
  EXPECT_TRUE(tApp()->Switches().bPreviewShowAllFieldsDuringFind);
  EXPECT_TRUE(ic.ICallMethodNew("SetOptionShowAllFieldsDuringFind", {}).GetBool());
  EXPECT_TRUE(tApp()->Switches().bPreviewShowAllFieldsDuringFind);  // unchanged without an argument
}

TEST_F(ControllerInterfaceTest, PreviewToggleTruthTable) {
  // The steps are one sequence, not separate cases: each starts from the state the step before
  // left, the first from both options off. The values s and e are those expected after the call,
  // so moving or adding a step changes what the later ones must expect.
  struct Step {
    const char* method;
    bool s, e;
  } steps[] = {
      {"ToggleSmartPreview", true, false},
      {"ToggleEditPreviewBothAtOnce", true, true},   // S on, E off -> both on
      {"ToggleEditPreviewBothAtOnce", false, false}, // both on -> both off
      {"ToggleEditPreview", true, true},             // E on pulls S on
      {"ToggleEditPreview", true, false},            // E off leaves S
      {"ToggleSmartPreview", false, false},
  };
  for (const auto& st : steps) {
    EXPECT_TRUE(ic.ICallMethod(st.method, {}));
    EXPECT_EQ(S(), st.s) << st.method;
    EXPECT_EQ(E(), st.e) << st.method;
  }
  // One rebuild for each of the six steps, also for those that change both options at once:
  // "ToggleEditPreviewBothAtOnce" must not rebuild twice.
  EXPECT_EQ(preview.reinit, 6);
}

TEST_F(ControllerInterfaceTest, FlagsAndUserSettings) {
  struct Flag {
    const char* method;
    // Points at the live variable, so the loop sees the change a command makes without knowing
    // where the flag is kept.
    bool* flag;
  } flags[] = {{"ToggleBenchmarkInfo", &g_DebugSwitches.bShowBenchmarkInfo},
               {"ToggleDebugInfo", &g_DebugSwitches.bShowDebugInfo},
               {"ToggleRepairDupIDsOnSave", &tApp()->Switches().bRepairDupIDsOnSave},
               {"ToggleNoUpdateTimestamps", &tApp()->Switches().bAdminNoUpdateTimestamps},
               {"ToggleAllowAddChildWithNoChildRelation", &tsSuperuserSettings::bAllowAddChildWithNoChildRelation}};
  for (const auto& f : flags) {
    // The starting value is read, not assumed, and the second call brings it back, so the flags
    // leave the loop as they came in.
    const bool before = *f.flag;
    EXPECT_TRUE(ic.ICallMethod(f.method, {}));
    EXPECT_EQ(*f.flag, !before) << f.method;
    ic.ICallMethod(f.method, {});
    EXPECT_EQ(*f.flag, before) << f.method;
  }
  // Kept out of the table because this state is read through a function and has no flag to point
  // at; the check is otherwise the same.
  const bool suspended = tsSuperuserSettings::EditEventsSuspended();
  ic.ICallMethod("SuspendEditEvents", {});
  EXPECT_NE(tsSuperuserSettings::EditEventsSuspended(), suspended);
  ic.ICallMethod("SuspendEditEvents", {});
  EXPECT_EQ(tsSuperuserSettings::EditEventsSuspended(), suspended);

  // The preference store lasts the process, and the toggle declares the key
  // it is given: each run of the test takes a key not declared yet.
  static int run = 0;
  tcOptions* store = tOptions();
  const std::wstring group = L"/CommandsTest", key = L"Undeclared" + std::to_wstring(++run);
  // A negative index means the key is not declared. The test stops here if it is, because the
  // checks below would then say nothing about the toggle declaring it.
  ASSERT_LT(store->FindPropertyIndex(group, key), 0);
  EXPECT_TRUE(ic.ICallMethod("ToggleUserSetting", {group, key}));
  EXPECT_GE(store->FindPropertyIndex(group, key), 0);
  // A key that did not exist counts as false, so its first toggle gives true. The default passed
  // here is false, so a true can only come from the store.
  EXPECT_TRUE(store->GetBool(group, key, false));

  // The section windows apply a changed attribute-pane setting.
  struct tcWindow : CZVWindowBase, tcSectionWindowOps {
    int GetWindowType() override { return 0; }
    tcSectionWindowOps* SectionOps() override { return this; }
    void ApplySettingsChange_AttributesWindow() override { ++attr; }
    int attr = 0;
  } window;
  // The window is a local, so it must leave the list before the function ends. The check in
  // between is an EXPECT, which goes on after a failure; an ASSERT would return with the window
  // still listed.
  tAddZVWindow(&window);
  store->AddProperty(tTYPE_INTEGER, L"/AttrWindow", L"Width", L"0", L"");
  EXPECT_TRUE(ic.ICallMethod("ChangeUserSettingInt", {L"/AttrWindow", L"Width", L"42"}));
  tRemoveZVWindow(&window);
  // The new value came in as the text "42" and is read back as a number.
  EXPECT_EQ(store->GetInt(L"/AttrWindow", L"Width", 0), 42u);
  EXPECT_EQ(window.attr, 1);
}

TEST_F(ControllerInterfaceTest, FontSizeNeedsFloatAndKnownItem) {
  // The first case gives the size as an integer, 12 and not 12.0f, which makes another type of
  // variant. The other two have a float size, but an id of no known item and a text that is no id
  // at all.
  struct Case {
    tcVariant size;
    std::wstring id;
  } cases[] = {{tcVariant(12), L"{38176E56-80D8-4C0B-B26C-15DDD51FFE7A}"},
               {tcVariant(12.0f), L"{00000000-0000-0000-0000-0000000000AB}"},
               {tcVariant(12.0f), L"not a guid"}};
  for (const auto& c : cases) EXPECT_FALSE(ic.ICallMethodNew("OptionsSetFontSize", {c.size, tcVariant(c.id)}).GetBool());
  // The size is of the right type here, but the id is missing.
  EXPECT_FALSE(ic.ICallMethodNew("OptionsSetFontSize", {tcVariant(12.0f)}).GetBool());
}

// A superuser switch a script flips is asked of the script's document: a
// user there who may not change the structure flips nothing, whatever
// document is open, and so does a section window's command for its window's
// document (tMayUseSuperuserSwitches). Without a document anyone may.
TEST_F(ControllerInterfaceTest, SuperuserSwitchesAskTheScriptsDocument) {
  tcDocument managed, open;
  tcUser* bob = managed.GetUserManager()->AddUser(L"bob", L"b");
  bob->RemovePrivilege(PRIV_STRUCTURE);
  managed.GetUserManager()->SetEnabled(true);
  // Without bob logged on, the refusals below would not show that it is his missing privilege that
  // counts, so the test stops if this fails.
  ASSERT_TRUE(managed.GetUserManager()->Logon(L"bob", L"b"));
  // The open document has no restricted user, so asking it instead of the script's document would
  // allow the switch and the first block below would fail.
  tApp()->AppSetDoc(&open);
  EXPECT_FALSE(tMayUseSuperuserSwitches(&managed));
  EXPECT_TRUE(tMayUseSuperuserSwitches(&open));
  EXPECT_TRUE(tMayUseSuperuserSwitches(nullptr));

  bool& timestamps = tApp()->Switches().bAdminNoUpdateTimestamps;
  const bool before = timestamps;
  {
    // Makes managed the script's document until the block ends.
    tcScriptDocumentScope run(&managed);
    // The call answers true although the switch is refused, so only the unchanged flag shows the
    // refusal.
    EXPECT_TRUE(ic.ICallMethod("ToggleNoUpdateTimestamps", {}));
    EXPECT_EQ(before, timestamps) << "refused for the script's document";
  }
  {
    tcScriptDocumentScope run(&open);
    EXPECT_TRUE(ic.ICallMethod("ToggleNoUpdateTimestamps", {}));
    EXPECT_NE(before, timestamps);
    // Flips the switch back, since it belongs to the process and later tests would see it.
    ic.ICallMethod("ToggleNoUpdateTimestamps", {});
  }
  EXPECT_EQ(before, timestamps);
  // The application holds the address of a local document and has to drop it before the function
  // returns.
  tApp()->AppSetDoc(nullptr);
}
