// The hamburger menu's contents and entries, the node command items, the
// target windows of link commands and script shortcuts.
#include "WindowTestSupport.h"

#include <algorithm>

#include "support/ServiceDoubles.h"

#include "app/AppStartup.h"
#include "fendcore/dtd/DTD.h"
#include "app/HamburgerMenu.h"
#include "app/IdleWork.h"
#include "app/NodeCommandItems.h"
#include "app/NodeCommands.h"
#include "common/CommandRegistry.h"
#include "app/Options.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"

namespace {

using Lines = std::vector<std::string>;

// "label" for entries ("[x] label" when checked), "-" for separators,
// "label>" for submenus followed by their entries indented.
void Describe(const std::vector<tsHamburgerEntry>& plan, const std::string& indent, std::vector<std::wstring>& out) {
  // Lines are collected depth first, in the plan's order, so two plans can be compared as flat
  // lists. The caller starts with an empty indent, and each level below adds two spaces.
  for (const tsHamburgerEntry& e : plan) {
    const std::wstring in(indent.begin(), indent.end());
    switch (e.m_eKind) {
      case tsHamburgerEntry::kSeparator:
        out.push_back(in + L"-");
        break;
      case tsHamburgerEntry::kEntry:
        out.push_back(in + (e.m_bChecked ? L"[x] " : L"") + e.m_sLabel);
        break;
      // Whatever is neither a separator nor an entry is written as a submenu. Its child entries
      // come first and may nest further; its command items follow as bare labels, without a check
      // mark.
      default:
        out.push_back(in + e.m_sLabel + L">");
        Describe(e.m_aChildren, indent + "  ", out);
        for (const tcCommandItem& i : e.m_aItems) out.push_back(in + L"  " + i.m_sLabel);
        break;
    }
  }
}

// An empty submenu name searches the top-level entries only; otherwise only the direct children of
// the submenu so named are searched, not its command items. The result points into the plan, so
// the plan must outlive it; null means no match.
const tsHamburgerEntry* Find(const std::vector<tsHamburgerEntry>& plan, const std::wstring& submenu,
                             const std::wstring& label) {
  for (const tsHamburgerEntry& e : plan) {
    if (submenu.empty() && e.m_eKind == tsHamburgerEntry::kEntry && e.m_sLabel == label) return &e;
    if (e.m_eKind == tsHamburgerEntry::kSubmenu && e.m_sLabel == submenu)
      for (const tsHamburgerEntry& c : e.m_aChildren)
        if (c.m_sLabel == label) return &c;
  }
  return nullptr;
}

// Runs the entry's command as the menu does: the registered command of its
// name, with a host that names the program's switches and the section
// window (null: none) as the commands' context; what the run answered.
teCommandRun RunEntry(const std::wstring& submenu, const std::wstring& label, tcFakeSection* window) {
  // The plan is built for no section window, so what it offers only with one, such as "Preview
  // Area print", cannot be run through here. It stays in a local because the entry found points
  // into it.
  const std::vector<tsHamburgerEntry> plan = tHamburgerMenuPlan(nullptr);
  const tsHamburgerEntry* e = Find(plan, submenu, label);
  EXPECT_NE(e, nullptr) << std::string(label.begin(), label.end());
  // EXPECT_NE records the failure but does not stop the function, so this return keeps a missing
  // label from being dereferenced below.
  if (!e) return teCommandRun::Unknown;
  // Each call has a registry of its own, so no registration or source passes from one run to the
  // next.
  tcCommandRegistry registry;
  int next = 1000;
  // Hands out blocks of consecutive IDs and answers the first of the block: a request for 3 when
  // next is 1000 moves next to 1003 and returns 1000.
  registry.SetIdAllocator([&next](int count) {
    next += count;
    return next - count;
  });
  tcUnattendedReporter reporter;
  int host = 0;
  // Both sources are registered under the address of host; its value is never read. The context
  // passes the application's own switches rather than a copy, so a command that flips one changes
  // it for the tests that follow.
  registry.SetContextSource(&host, [&reporter, window] {
    tsCommandContext context;
    context.reporter = &reporter;
    context.switches = &tApp()->Switches();
    context.target = window;
    return context;
  });
  // The state follows the window alone: with null there is neither a document nor a section
  // window, and that is why "Preview Area copy" answers NotEnabled without one.
  registry.SetStateSource(&host, [window] {
    tsCommandState state;
    state.document = state.sectionWindow = window != nullptr;
    state.target = window;
    return state;
  });
  tRegisterQuickSettingsCommands(registry);
  return registry.Run(e->m_sCommand);
}

// For entries that need no section window: the command runs with null and must answer Ran. An
// entry that needs a window has to go through RunEntry instead.
void Choose(const std::wstring& submenu, const std::wstring& label) {
  EXPECT_EQ(teCommandRun::Ran, RunEntry(submenu, label, nullptr)) << std::string(label.begin(), label.end());
}

// Gives the tests an option store with the menu's settings at known values, on top of the windows,
// frame and journal of the base fixture.
class HamburgerTest : public WindowCommandsFixture {
 protected:
  void SetUp() override {
    WindowCommandsFixture::SetUp();
    tInitUserPreferenceProperties(tOptions());
    store = tOptions();
    store->AddProperty(tTYPE_BOOL, L"/App", L"ForceLowPowerMode", L"OFF", L"");
    // Starting at 0 means that a 3, 16 or 32 read back later was stored by the entry the test ran.
    for (const wchar_t* k : {L"Snapshots", L"AdvancedSearch", L"MainToolbarIconSize", L"PreviewToolbarIconSize"})
      store->SetInt(L"/UserInterface", k, 0);
    store->SetBool(L"/App", L"ForceLowPowerMode", false);
  }
  // The same object tOptions() returns, set in SetUp; the fixture does not own it.
  tcOptions* store = nullptr;
};

TEST_F(HamburgerTest, ContentsInOrderWithCurrentStates) {
  // The window submenus' titles are the shipped catalogue's.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  store->SetInt(L"/UserInterface", L"Snapshots", 2);             // not offered: nothing checked
  store->SetInt(L"/UserInterface", L"MainToolbarIconSize", 24);  // not offered: default checked
  store->SetInt(L"/UserInterface", L"PreviewToolbarIconSize", 32);
  store->SetInt(L"/UserInterface", L"AdvancedSearch", 1);
  // The switch belongs to the whole application. It is put back as soon as the plan has been
  // described and before any check, so a failing check cannot leave it changed.
  const bool allSections = tApp()->Switches().bAllSections;
  tApp()->Switches().bAllSections = true;
  // A running server is what puts the check mark on both start entries in the list below; the stop
  // entry carries none.
  windows->serverRunning = true;
  frame.selected = winA.get();
  std::vector<std::wstring> got;
  Describe(tHamburgerMenuPlan(frame.selected), "", got);
  tApp()->Switches().bAllSections = allSections;
  // Marks written out here follow from values set above. For switches the test leaves alone, the
  // mark is computed from their current value, so the list holds whatever their defaults are.
  const std::vector<std::wstring> expected = {
      L"Preview Area Snapshots Toolbar>",
      L"  Snapshots Toolbar: On always",
      L"  Snapshots Toolbar: Hide always",
      L"  Snapshots Toolbar: Use reduced toolbar",
      L"Preview Area Advanced-Search Toolbar>",
      L"  Advanced-Search Toolbar: On always",
      L"  [x] Advanced-Search Toolbar: Hide always",
      L"-",
      L"Main toolbar icon size>",
      L"  [x] Default (auto size)",
      L"  16",
      L"  32",
      L"Preview toolbars icon size>",
      L"  Default (auto size)",
      L"  16",
      L"  [x] 32",
      L"-",
      L"Refresh all Preview Area windows",
      L"Preview Area print",
      L"Preview Area copy",
      L"Preview Area view source HTML",
      L"Preview Area dev tools",
      L"-",
      std::wstring(tApp()->Switches().bNewHTMLAudioTags ? L"[x] " : L"") + L"Use new HTML audio tags instead of old Plov audio embedding",
      L"-",
      std::wstring(tApp()->Switches().bLowPowerMode ? L"[x] " : L"") +
          L"Low-power mode (this may help extend battery life if running on battery)",
      L"Enable force-low-power-mode-always [application restart required]",
      L"-",
      L"AI>",
      L"  [AI] Open integrated ChatGPT browser window",
      L"[Advanced] Integrated Server>",
      L"  [x] Start server",
      L"  [x] Quick-Start server",
      L"  Stop server",
      L"Advanced (XML parse and auto-create settings)>",
      std::wstring(tApp()->Switches().bParseAutoCreateElements ? L"  [x] " : L"  ") +
          L"[Advanced] Auto-create DTD elements in XML parse [DANGEROUS]",
      L"-",
      L"[x] All section windows mode",
      L"-",
      L"Tree View Mini-Config Menu>",
      L"  Tree option",
      L"Attributes and Tools Menu>",
  };
  EXPECT_EQ(got, expected);

  // Without a selected section window the preview's print (a command of
  // the section windows) and the two configuration submenus go.
  frame.selected = nullptr;
  got.clear();
  Describe(tHamburgerMenuPlan(frame.selected), "", got);
  // The separator before the configuration submenus stays, so it becomes the last line.
  EXPECT_EQ(got.back(), L"-");
  // Four lines go: the print entry, the tree submenu with its one item, and the attributes
  // submenu, 42 becoming 38. Only the count is compared because the all-sections switch has been
  // put back by now, which may change that entry's mark but not the number of lines.
  EXPECT_EQ(got.size(), expected.size() - 4);
  EXPECT_EQ(std::find(got.begin(), got.end(), L"Preview Area print"), got.end());
  // Kept in a local because Find returns a pointer into it.
  const std::vector<tsHamburgerEntry> withWindow = tHamburgerMenuPlan(winA.get());
  const tsHamburgerEntry* print = Find(withWindow, L"", L"Preview Area print");
  ASSERT_NE(nullptr, print);
  EXPECT_EQ(std::string(kPreviewPrintCommand), print->m_sCommand);
}

// The configuration submenus are those of the section window of the main
// window that shows the menu, not of the controller's main window.
TEST_F(HamburgerTest, TheConfigurationSubmenusAreThoseOfTheMenusOwnWindow) {
  // A stays selected in both rounds, so the round for B passes only if the plan uses the window it
  // is given.
  frame.selected = winA.get();
  for (tcFakeSection* owner : {winA.get(), winB.get()}) {
    std::vector<std::wstring> shown;
    for (const tsHamburgerEntry& e : tHamburgerMenuPlan(owner))
      for (const tcCommandItem& item : e.m_aItems) shown.insert(shown.end(), item.m_aParameters.begin(), item.m_aParameters.end());
    // Exactly one parameter is expected per plan, so items of both windows shown together would
    // fail as well.
    EXPECT_EQ(shown, std::vector<std::wstring>{owner == winA.get() ? L"A" : L"B"});
  }
}

// Runs the entries one after another against the same fixture. Each journal check expects only
// what was written since the previous one, so the order of the steps matters.
TEST_F(HamburgerTest, EntriesStoreTheirValueAndRefreshWhatDependsOnIt) {
  Choose(L"Preview Area Snapshots Toolbar", L"Snapshots Toolbar: Use reduced toolbar");
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"Snapshots", 0), 3u);
  EXPECT_EQ(Journal(), (Lines{"A: apply preview", "B: apply preview"}));

  Choose(L"Main toolbar icon size", L"16");
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"MainToolbarIconSize", 0), 16u);
  // The main toolbar's size rebuilds the toolbars and the sections, the preview's size only the
  // sections: after both choices the toolbars stand at 1 and the section rebuilds at 2.
  EXPECT_EQ(frame.toolbars, 1);
  EXPECT_EQ(frame.sectionRebuilds, 1);
  Choose(L"Preview toolbars icon size", L"32");
  EXPECT_EQ(store->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0), 32u);
  EXPECT_EQ(frame.toolbars, 1);
  EXPECT_EQ(frame.sectionRebuilds, 2);

  // The preview's entries act on the window the host names; with none
  // they are refused, and the main window's selected one is not guessed.
  frame.selected = winA.get();
  // A is selected while B is the window passed, so the B in the journal shows which of the two the
  // command used. The icon sizes chosen before left no line there.
  EXPECT_EQ(teCommandRun::Ran, RunEntry(L"", L"Preview Area copy", winB.get()));
  EXPECT_EQ(teCommandRun::Ran, RunEntry(L"", L"Preview Area dev tools", winB.get()));
  EXPECT_EQ(Journal(), (Lines{"B: view 0", "B: view 3"}));
  EXPECT_EQ(teCommandRun::NotEnabled, RunEntry(L"", L"Preview Area copy", nullptr));
  EXPECT_TRUE(Journal().empty());
  frame.selected = nullptr;

  // The entry toggles, so the check is against the value found here, not a fixed one. The value is
  // written back directly afterwards, which leaves the journal empty.
  const bool audio = tApp()->Switches().bNewHTMLAudioTags;
  Choose(L"", L"Use new HTML audio tags instead of old Plov audio embedding");
  EXPECT_NE(tApp()->Switches().bNewHTMLAudioTags, audio);
  EXPECT_EQ(Journal(), (Lines{"A: apply preview", "B: apply preview"}));
  tApp()->Switches().bNewHTMLAudioTags = audio;

  Choose(L"", L"Enable force-low-power-mode-always [application restart required]");
  EXPECT_TRUE(store->GetBool(L"/App", L"ForceLowPowerMode", false));
  Choose(L"", L"Low-power mode (this may help extend battery life if running on battery)");
  // A single call is expected: the force entry run just before only stores its option. The list is
  // then cleared so that the server checks below start from nothing.
  EXPECT_EQ(windows->calls, Lines{"lowpower"});
  windows->calls.clear();

  // Both entries flip application-wide switches, so their values are kept here and restored after
  // the checks.
  const bool all = tApp()->Switches().bAllSections, autoCreate = tApp()->Switches().bParseAutoCreateElements;
  Choose(L"", L"All section windows mode");
  Choose(L"Advanced (XML parse and auto-create settings)", L"[Advanced] Auto-create DTD elements in XML parse [DANGEROUS]");
  EXPECT_NE(tApp()->Switches().bAllSections, all);
  EXPECT_NE(tApp()->Switches().bParseAutoCreateElements, autoCreate);
  tApp()->Switches().bAllSections = all;
  tApp()->Switches().bParseAutoCreateElements = autoCreate;

  // Its html double records the address that the AI entry opens at the end of the test.
  tcServiceDoubles services;
  // The server's start and quick start act while no server runs, its stop
  // while one does; in the other state each is refused, the server left
  // as it is.
  const std::wstring server = L"[Advanced] Integrated Server";
  // Six runs, three accepted: without a server the two starts, with one the stop. Only the test
  // moves the flag; if a start set it, the quick start after it would be refused in the same
  // round.
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "a server running" : "no server running");
    windows->serverRunning = running;
    for (const wchar_t* start : {L"Start server", L"Quick-Start server"})
      EXPECT_EQ(running ? teCommandRun::NotEnabled : teCommandRun::Ran, RunEntry(server, start, nullptr));
    EXPECT_EQ(running ? teCommandRun::Ran : teCommandRun::NotEnabled, RunEntry(server, L"Stop server", nullptr));
  }
  windows->serverRunning = false;
  Choose(L"AI", L"[AI] Open integrated ChatGPT browser window");
  // The refused runs left no call, and neither did the AI entry, which goes through the html
  // service instead.
  EXPECT_EQ(windows->calls, (Lines{"start+dialog", "start", "stop"}));
  EXPECT_EQ(services.html->addresses, std::vector<std::string>{kChatPageAddress});
}

// A dictionary whose root has 40 sections with one entry each.
class NodeItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    ASSERT_TRUE(doc.CreateDoc(L"Big"));
    tcElement* lemma = doc.GetDTD()->FindElementByID(4);
    // More sections than the statistics items cover, so the tests can see where the list of other
    // sections ends.
    for (int i = 0; i < 40; ++i) {
      tcLanguage* s = doc.GetDictionary()->AddLanguage(L"S" + std::to_wstring(i));
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      e->SetLemmaSign(L"w" + std::to_wstring(i));
      ASSERT_TRUE(s->InsertEntry(e));
    }
    tRegisterNodeCommands(*registry);
  }
  // The commands the rows name.
  std::shared_ptr<tcCommandRegistry> registry = std::make_shared<tcCommandRegistry>();
  // Declared after the registry it refers to, since members are built in order of declaration.
  tcScopedService<tcCommandRegistry> registryScope{registry};
  tcDocument doc;
};

// The node a row's argument names (its live handle).
const void* NodeOfRow(const tcCommandItem& row) {
  // Null stands for a row without exactly one parameter as well as for a handle whose node is
  // gone.
  return row.m_aParameters.size() == 1 ? tcStringConv::StringDecToPointer(row.m_aParameters[0], tLiveNode) : nullptr;
}

TEST_F(NodeItemsTest, StatisticsItemsForEachLevelAndTheOtherSections) {
  tcLanguage* third = doc.GetDictionary()->GetLanguage(2);
  tcEntry* entry = third->GetEntry(0);
  tcNode* inner = doc.AllocateElement(doc.GetDTD()->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA));
  entry->AddChildLast(inner);
  std::vector<tcCommandItem> items;
  tGenerateCommandsNodeStats(inner, items);
  // Four items for the node's own levels, then 29 other sections: the first 30 of the 40 without
  // the node's own.
  ASSERT_EQ(items.size(), 4u + 29u);
  // Innermost first: the node, its entry, its section, the whole dictionary.
  const tcNode* targets[] = {inner, entry, third, doc.GetDictionary()};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].m_sCommand, kNodeStatsCommand);
    ASSERT_EQ(items[i].m_aParameters.size(), 1u);
    const void* arg = NodeOfRow(items[i]);
    if (i < 4) {
      EXPECT_EQ(arg, targets[i]);
    } else {
      EXPECT_EQ(items[i].m_sLabel, L"[STATS] OCCURRING PARENT-CHILD (OTHER SECTION)");
      // Sections 1, 2, then 4 to 30.
      const int section = (int)i - 4 < 2 ? (int)i - 4 : (int)i - 3;
      EXPECT_EQ(arg, doc.GetDictionary()->GetLanguage(section)) << i;
    }
  }
  EXPECT_EQ(items[1].m_sLabel, L"[STATS] OCCURRING PARENT-CHILD (THIS ENTRY)");
  EXPECT_EQ(items[3].m_sLabel, L"[STATS] OCCURRING PARENT-CHILD (FULL DOCUMENT)");

  // Each step up loses one level: 3 for an entry, 2 for a section. The dictionary gets only its
  // own item and no other sections, and null gets nothing.
  struct Case {
    tcNode* node;
    size_t count;
  } cases[] = {{entry, 3u + 29u}, {third, 2u + 29u}, {doc.GetDictionary(), 1u}, {nullptr, 0u}};
  for (const Case& c : cases) {
    items.clear();
    tGenerateCommandsNodeStats(c.node, items);
    EXPECT_EQ(items.size(), c.count);
  }
  // Without the statistics command there is nothing to offer.
  tUnregisterNodeCommands(*registry);
  // The same node gave 33 items above, so an empty list now can only come from the missing
  // command.
  items.clear();
  tGenerateCommandsNodeStats(inner, items);
  EXPECT_TRUE(items.empty());
}

// Checks the five items of an entry, then deletes the entry and resolves its handle again. A menu
// row may outlive its node, so the handle must turn into null rather than a stale pointer.
TEST_F(NodeItemsTest, NodeCommandItemsCarryAHandleThatDiesWithTheNode) {
  tcEntry* entry = doc.GetDictionary()->GetLanguage(0)->GetEntry(0);
  std::vector<tcCommandItem> items;
  tGenerateCommandsNode(entry, items);
  ASSERT_EQ(items.size(), 5u);
  const char* commands[] = {"node.info", "node.copy_xml", "node.copy_xml_with_ids", "node.copy_xml_children",
                            "node.copy_xml_children_with_ids"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(items[i].m_sCommand, commands[i]);
    // A row is of use only if its command can be found, so the names are checked against the
    // registry and not just against the list.
    EXPECT_NE(registry->Find(items[i].m_sCommand), nullptr);
    EXPECT_FALSE(items[i].GetProperty(L"description").empty());
    EXPECT_EQ(items[i].HasProperty(L"icon"), i == 0);
    ASSERT_EQ(items[i].m_aParameters.size(), 1u);
  }
  EXPECT_EQ(items[0].m_sLabel, L"Node Info");
  EXPECT_NE(items[0].GetProperty(L"icon").find(L"Images/Menu/Info.png"), std::wstring::npos);
  const std::wstring handle = items[0].m_aParameters[0];
  EXPECT_EQ(tcStringConv::StringDecToPointer(handle, tLiveNode), entry);
  // The parameter is not the node's address in decimal; a plain address could not tell that the
  // node has gone.
  EXPECT_NE(handle, std::to_wstring(reinterpret_cast<uintptr_t>(entry)));
  // The entry is taken out of the document first and freed second. From then on the pointer must
  // not be used, only the handle.
  doc.DeleteTreeFromDoc(entry);
  doc.DeleteTreeFromMem(entry);
  EXPECT_EQ(tcStringConv::StringDecToPointer(handle, tLiveNode), nullptr);

  items.clear();
  tGenerateCommandsNode(nullptr, items);
  EXPECT_TRUE(items.empty());
}

// With all sections on, a quick filter reaches every document window of the
// window's own main window, in its order, and none of another main window:
// it reached every main window's.
TEST_F(WindowCommandsFixture, TargetWindowsFollowTheAllSectionsMode) {
  // B before A is the reverse of the order expected without a main window, so the result shows
  // which list was followed.
  frame.windows = {winB.get(), winA.get()};
  tcFakeFrame other;
  tcFakeSection otherWindow("C", &doc, secA, &journal);
  // Makes the third window known outside its frame too; the last case, which has no main window to
  // go by, expects it after A and B.
  tAddZVWindow(&otherWindow);
  other.windows = {&otherWindow};
  const struct {
    const char* name;
    bool allSections;
    CZVWindowBase* window;
    CFrameWindowBase* mainWindow;
    std::vector<CZVWindowBase*> expected;
  } cases[] = {
      {"one window", false, winB.get(), &frame, {winB.get()}},
      {"no window", false, nullptr, &frame, {}},
      {"all sections, its main window's", true, winA.get(), &frame, {winB.get(), winA.get()}},
      {"all sections, the other main window's", true, &otherWindow, &other, {&otherWindow}},
      {"all sections without a main window", true, winA.get(), nullptr, {winA.get(), winB.get(), &otherWindow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode comes from a local set of switches passed in, so the application's own are not
    // touched.
    tsCoreSwitches switches;
    switches.bAllSections = c.allSections;
    std::vector<CZVWindowBase*> out;
    tGetTargetSectionWindows(out, c.window, c.mainWindow, switches);
    EXPECT_EQ(c.expected, out);
  }
  // The window is a local of this test, so it must leave the list of windows before it is
  // destroyed.
  tRemoveZVWindow(&otherWindow);
}

TEST_F(WindowCommandsFixture, ScriptShortcutsRunWithTheSelectedEntry) {
  ASSERT_TRUE(tLuaInit());
  // The shortcuts are application-wide, so the whole list is kept here and put back at the end.
  const std::vector<KeyboardShortcut> saved = tInterfaceOptions().m_aShortcuts;
  KeyboardShortcut run;
  run.nKeyCode = 'K';
  run.bCtrl = true;
  // The prefix marks the text as a script. Lua's print separates its values with a tab, so an
  // entry and a node both present come out as "true\ttrue".
  run.sText = L"$LUA$:function main() print(gCurrentEntry ~= nil, gCurrentNode ~= nil) end";
  KeyboardShortcut empty;
  empty.nKeyCode = 'E';
  empty.sText = L"$LUA$:";
  KeyboardShortcut text;
  text.nKeyCode = 'T';
  text.sText = L"plain text";
  tInterfaceOptions().m_aShortcuts = {text, run, empty};

  // The main window's selected section window has an entry; the other
  // window's (B, of another main window) has none.
  winA->selected = secA->GetEntry(0);
  frame.selected = winA.get();
  const struct {
    CZVWindowBase* keyedIn;
    const wchar_t* printed;
  } cases[] = {{winA.get(), L"true\ttrue"}, {winB.get(), L"false\tfalse"}, {nullptr, L"false\tfalse"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyedIn == winA.get() ? "A" : c.keyedIn ? "B" : "none");
    // Cleared in each round, otherwise the output of an earlier one could satisfy the search.
    tcLua::ClearCapturedOutput();
    EXPECT_TRUE(tRunScriptShortcut('K', true, false, false, c.keyedIn));
    EXPECT_NE(tcLua::GetCapturedOutput().find(c.printed), std::wstring::npos) << tcLua::GetCapturedOutput();
    // The script's globals are null again after the run, so no later script meets an entry of a
    // window it was not started from.
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
  }

  // One clearing serves all three calls: the final check then shows that none of them printed
  // anything, including the empty script, which still answers true.
  tcLua::ClearCapturedOutput();
  EXPECT_FALSE(tRunScriptShortcut('K', true, false, true, winA.get()));  // Ctrl+Shift is another key
  EXPECT_TRUE(tRunScriptShortcut('E', false, false, false, winA.get()));  // consumed, nothing run
  EXPECT_FALSE(tRunScriptShortcut('T', false, false, false, winA.get()));  // not a script
  EXPECT_TRUE(tcLua::GetCapturedOutput().empty());
  tInterfaceOptions().m_aShortcuts = saved;
}

}  // namespace
