// The section windows' commands in the command registry, with the sample
// termbase open in the main window: every item of the section's pop-up and
// settings menus and every tool of its toolbar belongs to a registered
// command, the window runs the commands chosen in it, and a script runs
// each section command by its name.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "fendcore/base/StrUtil.h"
#include "frame/ui/FrameCommands.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CommandItem.h"
#include "app/Controller.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/render/Render.h"
#include "fendcore/model/Document.h"
#include "fendcore/script/Lua.h"
#include "fendcore/spell/Spellchecker.h"
#include "frame/ui/FrameWindow.h"
#include "lua/LuaAPI.h"
#include "lua/ui/LuaWindows.h"
#include "corpus/Corpus.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "section/SectionToolbar.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SampleInMainWindow.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "support/FrameDialogsDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The id rows of the menu (submenus' rows included): the items routed as
// menu commands. Command-item rows name their command instead and cancel
// rows close the menu; neither has a command's id.
void CollectIdRows(const std::vector<tsSectionMenuRow>& rows, const std::string& path,
                   std::vector<std::pair<int, std::string>>& out) {
  for (const tsSectionMenuRow& r : rows) {
    const std::string here = path + " > " + tToUTF8(r.label);
    if (r.kind == tsSectionMenuRow::kSubmenu) CollectIdRows(r.children, here, out);
    if ((r.kind == tsSectionMenuRow::kItem || r.kind == tsSectionMenuRow::kCheck) && r.id != wxID_CANCEL)
      out.emplace_back(r.id, here);
  }
}

// Every leaf item of the built menu with its path (submenus walked;
// separators, the toolkit's title rows and the closing Cancel row left
// out).
void CollectMenuItems(wxMenu* menu, const std::string& path, std::vector<std::pair<int, std::string>>& out) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || item->GetId() == wxID_CANCEL) continue;
    if (item->GetId() == wxID_NONE && !menu->GetTitle().empty() && item == menu->FindItemByPosition(0)) continue;
    const std::string here = path + " > " + item->GetItemLabelText().ToStdString();
    if (wxMenu* sub = item->GetSubMenu())
      CollectMenuItems(sub, here, out);
    else
      out.emplace_back(item->GetId(), here);
  }
}

// The registered command a built menu's item runs: its id's, or the one its
// command item names on the menu's handler; null for none.
const tsCommand* CommandOfItem(int id, tcEvtHandlerTest& handler) {
  if (const tsCommand* command = tCommands().Find(id)) return command;
  const auto& named = handler.GetTables().GetCommands();
  const auto it = named.find(id);
  return it == named.end() ? nullptr : tCommands().Find(it->second);
}

class SectionCommandRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedOptions = tInterfaceOptions();
    m_savedSwitches = tApp()->Switches();
    m_savedDebugInfo = g_DebugSwitches.bShowDebugInfo;
    m_savedBenchmarkInfo = g_DebugSwitches.bShowBenchmarkInfo;
    m_savedAddChild = tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
    m_savedSuspended = tsSuperuserSettings::EditEventsSuspended();
    m_savedMasked = SExportOptions::bShowMaskedEntries;
    if (tcOptions* store = tOptions()) {
      m_savedArrow = store->GetString(L"/TermDisplay", L"ReferenceArrowString", L"");
      for (const tsStoredFlag& f : kStoredFlags) m_savedFlags.push_back(store->GetBool(f.group, f.key, false));
      m_savedRebuildTime = store->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0);
    }
    m_env.reset(new tsSampleInMainWindow);
    frame = m_env->frame;
    sample = m_env->dir.wpath() + L"/Sample.nomyra";
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    SelectAnEntry();
  }
  void TearDown() override {
    RunPostedCommands();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
    m_env.reset();
    if (tcOptions* store = tOptions()) {
      store->SetString(L"/TermDisplay", L"ReferenceArrowString", m_savedArrow);
      // What the settings commands flipped, as it was.
      for (size_t i = 0; i < m_savedFlags.size(); ++i)
        store->SetBool(kStoredFlags[i].group, kStoredFlags[i].key, m_savedFlags[i]);
      store->SetInt(L"/AttrWindow", L"MaxRebuildTime", m_savedRebuildTime);
    }
    tInterfaceOptions() = m_savedOptions;
    tApp()->Switches() = m_savedSwitches;
    // Spell checking switched on loaded the sample's checkers.
    g_CheckerManager.DestroyCheckers();
    g_DebugSwitches.bShowDebugInfo = m_savedDebugInfo;
    g_DebugSwitches.bShowBenchmarkInfo = m_savedBenchmarkInfo;
    tsSuperuserSettings::bAllowAddChildWithNoChildRelation = m_savedAddChild;
    if (tsSuperuserSettings::EditEventsSuspended() != m_savedSuspended) {
      if (m_savedSuspended)
        tsSuperuserSettings::PushSuspendEditEvents();
      else
        tsSuperuserSettings::PopSuspendEditEvents();
    }
    SExportOptions::bShowMaskedEntries = m_savedMasked;
  }
  struct tsStoredFlag {
    const wchar_t* group;
    const wchar_t* key;
  };
  static constexpr tsStoredFlag kStoredFlags[] = {{L"/Preview", L"NoPreviewHighlights"},
                                                  {L"/Preview", L"SmartPreview"},
                                                  {L"/Preview", L"EditPreview"},
                                                  {L"/TreeView", L"NoIntelliCollapse"},
                                                  {L"/App", L"UseNewerEditController"}};
  CSection* Section() { return m_env->SelectedSection(); }
  void SelectAnEntry() { m_env->SelectAnEntry(); }
  // What a command posted to the main window (the spell checking and the
  // preview-selected-only toggles) runs now, in this test and on this
  // window, not in a later test after the settings were put back.
  static void RunPostedCommands() { ASSERT_TRUE(uitest::RunPosted()) << "the posted commands did not run"; }

  tcServiceDoubles services;
  tsFrameDialogsDoubleScope frameDialogs;
  tcInterfaceOptions m_savedOptions;
  tsCoreSwitches m_savedSwitches;
  bool m_savedDebugInfo = false;
  bool m_savedBenchmarkInfo = false;
  bool m_savedAddChild = false;
  bool m_savedSuspended = false;
  bool m_savedMasked = false;
  std::vector<bool> m_savedFlags;
  uint32_t m_savedRebuildTime = 0;
  std::wstring m_savedArrow;
  std::unique_ptr<tsSampleInMainWindow> m_env;
  CFrameWindow* frame = nullptr;
  std::wstring sample;
};

}  // namespace

// Each id item of the entry list's menu and of the preview configuration
// menu, as the window builds them now, is a registered command: the
// section's own items are section commands, the others (tagging, the
// spellchecker and format items the main window owns) the main window's.
TEST_F(SectionCommandRegistryTest, EverySectionMenuItemAndToolHasItsCommand) {
  CSection* s = Section();
  const struct {
    const char* menu;
    std::vector<tsSectionMenuRow> rows;
  } menus[] = {{"Entry list", s->Entries().EntryListMenuRows()},
               {"Preview configuration", s->PreviewTools().ConfigMenuRows()}};
  std::set<std::string> sectionCommands;
  for (const auto& m : menus) {
    std::vector<std::pair<int, std::string>> items;
    CollectIdRows(m.rows, m.menu, items);
    ASSERT_FALSE(items.empty()) << m.menu;
    // The rows build into a menu that holds each item.
    wxMenu menu;
    tcEvtHandlerTest handler;
    tAppendSectionMenuRows(&menu, m.rows, &handler);
    for (const auto& item : items) {
      SCOPED_TRACE(item.second);
      EXPECT_NE(nullptr, menu.FindItem(item.first)) << "not in the built menu";
      const tsCommand* command = tCommands().Find(item.first);
      ASSERT_NE(nullptr, command) << item.first << " has no command";
      EXPECT_TRUE(command->HasHandler());
      EXPECT_TRUE(tIsSectionCommand(*command) || command->owner == tMainWindowCommandsOwner()) << command->name;
      if (tIsSectionCommand(*command)) sectionCommands.insert(command->name);
    }
  }
  for (const char* name : {"section.quick_filter.current_entry", "preview.synonyms_as_references",
                           "preview.reference_arrow", "preview.reference_arrow_custom", "preview.columns_mode",
                           "preview.sense_numbers", "preview.settings", "section.tree_view_settings",
                           "section.attributes_settings", "preview_area.toggle_show_timestamps"})
    EXPECT_TRUE(sectionCommands.count(name)) << name;

  // Every item of the window's built menus, command items and the settings
  // menus included, runs a registered command: the entry list's menu, the
  // preview configuration menu, the tree view's and the attribute panes'
  // settings menus, and the quick-settings menu with the window's two
  // settings submenus. The entry list's menu with its entry selected adds
  // the entry's node-command and text-command submenus.
  if (!s->Tree().IsShown()) s->Tree().ToggleTreeView();
  ASSERT_TRUE(s->Tree().IsShown());
  std::set<std::string> named;
  const struct {
    const char* menu;
    std::function<void(wxMenu*, tcEvtHandlerTest*)> build;
  } built[] = {
      {"Entry list", [s](wxMenu* m, tcEvtHandlerTest* h) { tAppendSectionMenuRows(m, s->Entries().EntryListMenuRows(), h); }},
      {"Entry list, no entry",
       [this, s](wxMenu* m, tcEvtHandlerTest* h) {
         s->Model().Selection().SelectEntry(0, true);
         tAppendSectionMenuRows(m, s->Entries().EntryListMenuRows(), h);
         SelectAnEntry();
       }},
      {"Preview configuration",
       [s](wxMenu* m, tcEvtHandlerTest* h) { tAppendSectionMenuRows(m, s->PreviewTools().ConfigMenuRows(), h); }},
      {"Tree view settings",
       [s](wxMenu* m, tcEvtHandlerTest* h) {
         std::vector<tcCommandItem> items;
         s->Tree().PopulateMenuMiniConfigTreeView(items);
         tCreateCommandMenuItems2(m, items, h);
       }},
      {"Attribute settings", [s](wxMenu* m, tcEvtHandlerTest* h) { tSectionOps(s)->PopulateAttributesMenu(m, h); }},
      {"Quick settings", [s](wxMenu* m, tcEvtHandlerTest* h) { tController()->PopulateHamburgerMenuItems(m, h, s); }},
  };
  for (const auto& b : built) {
    wxMenu menu;
    tcEvtHandlerTest handler;
    b.build(&menu, &handler);
    std::vector<std::pair<int, std::string>> items;
    CollectMenuItems(&menu, b.menu, items);
    ASSERT_GT(items.size(), 3u) << b.menu;
    for (const auto& item : items) {
      const tsCommand* command = CommandOfItem(item.first, handler);
      EXPECT_NE(nullptr, command) << item.second << " (" << item.first << ") runs no registered command";
      if (command) named.insert(command->name);
    }
  }
  // Command items of the window's menus that are section commands, and the
  // settings and quick-settings commands they share with the main window.
  for (const char* name : {"section.apply_action", "section.load_tagged", "section.tree.expand_all",
                           "section.show_hidden_attributes", "preview.masked_entries", "settings.toggle",
                           "settings.set_number", "view.tree_font_size", "view.xml_edit_control",
                           "view.wide_tools_window", "quick.server.stop", "node.info"})
    EXPECT_TRUE(named.count(name)) << name;

  // The toolbar: one tool per preview command, each its command's id.
  wxToolBar* bar = tShownSectionToolbar(s);
  ASSERT_NE(nullptr, bar);
  for (const tsSectionTool& t : tSectionTools()) {
    const std::string name = "preview_area." + tToUTF8(t.command);
    SCOPED_TRACE(name);
    const tsCommand* command = tCommands().Find(name);
    ASSERT_NE(nullptr, command);
    EXPECT_TRUE(tIsSectionCommand(*command));
    const int id = s->PreviewTools().GetToolbar2ToolID(L"preview_area/" + std::wstring(t.command));
    EXPECT_EQ(command->id, id);
    wxToolBarToolBase* tool = bar->FindById(id);
    ASSERT_NE(nullptr, tool);
    // It shows the command's label and help, as the menus do.
    EXPECT_EQ(tStripMenuCodes(tCommandLabel(*command)), tool->GetLabel().ToStdWstring());
    EXPECT_EQ(tCommandHelp(*command), tool->GetShortHelp().ToStdWstring());
    EXPECT_FALSE(tool->GetShortHelp().empty());
    EXPECT_EQ(std::wstring::npos, tool->GetLabel().ToStdWstring().find(L"PREVIEW_")) << "a key the catalogue lacks";
  }
}

// A menu event of a section command sent to the window runs the command on
// that window; an id of the main window's travels on to the main window.
TEST_F(SectionCommandRegistryTest, TheWindowRunsTheCommandsChosenInIt) {
  CSection* s = Section();
  ASSERT_FALSE(s->Filters().IsFiltered());
  const tsCommand* nothing = tCommands().Find(std::string("section.quick_filter.nothing"));
  ASSERT_NE(nullptr, nothing);
  wxCommandEvent choose(wxEVT_MENU, nothing->id);
  s->GetEventHandler()->ProcessEvent(choose);
  EXPECT_TRUE(s->Filters().IsFiltered());
  EXPECT_EQ(0, s->Model().List().NumRows());

  // The arrows are one block: the chosen one of the three is set.
  const tsCommand* arrows = tCommands().Find(std::string("preview.reference_arrow"));
  ASSERT_NE(nullptr, arrows);
  ASSERT_EQ(3, arrows->count);
  const wchar_t* expected[] = {L" \u2192 ", L" \u21D2 ", L" \u21E8 "};
  for (int i : {2, 0, 1}) {
    wxCommandEvent arrow(wxEVT_MENU, arrows->id + i);
    s->GetEventHandler()->ProcessEvent(arrow);
    EXPECT_EQ(expected[i], tOptions()->GetString(L"/TermDisplay", L"ReferenceArrowString", L"")) << i;
  }

  // A tool click reaches the window from the toolbar.
  const bool notes = s->Model().Settings().Format().ExportOptions.bNotes;
  wxCommandEvent click(wxEVT_TOOL, s->PreviewTools().GetToolbar2ToolID(L"preview_area/ToggleNotes"));
  tShownSectionToolbar(s)->ProcessWindowEvent(click);
  EXPECT_NE(notes, s->Model().Settings().Format().ExportOptions.bNotes);
  uitest::Screenshot(frame, "section-commands.png");
}

// A script runs each section command by its name with the sample open and
// an entry selected; tDoCommand says true only when the handler ran. Left
// out is the configuration menu's tool (a popup menu waits for the user).
// Without a selected entry the commands that need one are refused.
TEST_F(SectionCommandRegistryTest, AScriptRunsEverySectionCommand) {
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_EQ(1, tInitLuaAPI());
  auto run = [](const std::string& name, const std::vector<std::wstring>& arguments = {}) {
    std::wstring result, call = L"tDoCommand('" + tFromUTF8(name) + L"'";
    for (const std::wstring& a : arguments) call += L", '" + a + L"'";
    const std::wstring script = L"function main() return tostring(" + call + L")) end";
    EXPECT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << tToUTF8(result);
    return result;
  };
  // The page links' words, whose commands the links run with their text,
  // are followed in the links' own tests.
  std::vector<std::string> names, skipped;
  for (const tsCommand* c : tCommands().Commands()) {
    if (!tIsSectionCommand(*c) || !c->links.empty()) continue;
    (c->popup ? skipped : names).push_back(c->name);
  }
  // What waits for the user in a popup menu or the system's print dialog.
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ((std::vector<std::string>{"preview_area.config_menu", "preview_area.print", "section.tree_menu"}), skipped);
  // The commands that take arguments get them as the window's menus give
  // them.
  const std::map<std::string, std::vector<std::wstring>> arguments = {
      {"section.apply_action", {L"Tag", L"selected"}},
      {"section.export_entries", {L"ExportSnapshots", L"selected"}},
      {"section.change_entries", {L"ReparseXML", L"selected"}},
      {"settings.toggle", {L"/TreeView", L"NoIntelliCollapse"}},
      {"settings.set_number", {L"/AttrWindow", L"MaxRebuildTime", L"200"}},
      {"view.tree_font_size", {L"10.5"}},
      // The next entry with a snapshot, then its differences shown.
      {"section.snapshots.first", {}},
      {"section.snapshots.next", {L"1"}},
      // The text the preview's search box gives.
      {"preview.find_next", {L"word"}},
      {"preview.find_previous", {L"word"}},
      // A script's text for the corpus page's search.
      {"section.corpus.search", {L"term"}},
  };
  // The preview toolbar's styling tools and element tags work in an
  // editable page only.
  const std::set<std::string> editablePage = {"preview.bold",        "preview.italics",   "preview.underline",
                                              "preview.strikethrough", "preview.superscript", "preview.subscript",
                                              "preview.show_edit_tags"};
  for (const std::string& name : names)
    if (tCommands().Find(name)->TakesArguments()) EXPECT_TRUE(arguments.count(name)) << name << " takes arguments";

  uitest::ModalAnswers cancelEveryDialog({});
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    if (!tApp()->GetCurrentDoc()) frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    // A command before may have filtered the list or moved the selection.
    Section()->Filters().UnapplyFilterIfAny();
    SelectAnEntry();
    // Expanding all needs a row collapsed: with none it is refused.
    if (name == "section.tree.expand_all") {
      Section()->Tree().CollapseAll();
      EXPECT_TRUE(Section()->Tree().CanExpandAll());
    }
    // Unapplying needs a filter applied, the pane's search a text in its box.
    if (name == "section.filter.unapply") {
      Section()->Filters().ApplyFilter();
      EXPECT_TRUE(Section()->Filters().IsFiltered());
    }
    if (name == "section.search") {
      CSearch* pane = tShownSearchPane(Section());
      ASSERT_NE(nullptr, pane);
      pane->SetSearchText(wxT("term"));
    }
    // The corpus page's Pause needs a search running (its Pause shown), its
    // "..." the options behind it (a narrow page shows it), its word list a
    // text in the corpus.
    std::unique_ptr<testsupport::TempDir> corpusTexts;
    if (name == "section.corpus.pause" || name == "section.corpus.options" || name == "section.corpus.save_wordlist") {
      Section()->Corpus().DoCorpusSearch(L"");
      CDlgCorpSearch* page = tShownCorpusPage(Section());
      ASSERT_NE(nullptr, page);
      if (name == "section.corpus.pause") page->GetPauseButton()->Show();
      if (name == "section.corpus.options") page->GetOptionsButton()->Show();
      if (name == "section.corpus.save_wordlist") {
        corpusTexts = std::make_unique<testsupport::TempDir>();
        testsupport::WriteFile(corpusTexts->file("a.txt"), "a term\n");
        Section()->Corpus().GetCorpus()->AddText(corpusTexts->wpath() + L"/a.txt", L"a.txt");
      }
      page->Poll();
    }
    // Loading a saved filter needs one saved (in a home of the test's own)
    // and the filter pane's list of them read.
    std::unique_ptr<testsupport::TempDir> home;
    std::unique_ptr<testsupport::ScopedEnv> homeEnv, configEnv;
    if (name == "section.filter.load_saved") {
      home = std::make_unique<testsupport::TempDir>();
      homeEnv = std::make_unique<testsupport::ScopedEnv>("HOME", home->path());
      configEnv = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", home->path());
      ASSERT_TRUE(tEnsureFolderTreeExists(CFilter::SavedFiltersFolder()));
      testsupport::WriteFile(tToUTF8(CFilter::SavedFiltersFolder()) + "/mine.txt",
                             "Format:Plov_Saved_Filter\nVersion:1\n");
      CFilter* pane = tShownFilterPane(Section());
      ASSERT_NE(nullptr, pane);
      pane->RefreshSavedFiltersList();
      ASSERT_EQ(1u, pane->GetSavedFilterFiles().size());
    }
    const auto given = arguments.find(name);
    const bool editable = editablePage.count(name) > 0;
    const bool editPreview = tOptions()->GetBool(L"/Preview", L"EditPreview", false);
    const bool smartPreview = tOptions()->GetBool(L"/Preview", L"SmartPreview", false);
    if (editable) {
      tOptions()->SetBool(L"/Preview", L"EditPreview", true);
      tOptions()->SetBool(L"/Preview", L"SmartPreview", true);
    }
    EXPECT_EQ(L"true", run(name, given == arguments.end() ? std::vector<std::wstring>() : given->second));
    if (editable) {
      tOptions()->SetBool(L"/Preview", L"EditPreview", editPreview);
      tOptions()->SetBool(L"/Preview", L"SmartPreview", smartPreview);
    }
    RunPostedCommands();
    if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
  }

  // What some of them did, run by name.
  // The interface items whose font sizes the options keep.
  tInterfaceOptions().BuildUIItems();
  float treeFontSize = 0;
  // The toggles the window posts to the main window, as they were before
  // the command ran.
  bool spellCheckBefore = false, selectedOnlyBefore = false;
  const struct {
    const char* name;
    std::vector<std::wstring> arguments;
    std::function<bool(CSection*)> done;
  } effects[] = {
      {"section.quick_filter.current_entry", {},
       [](CSection* s) { return s->Filters().IsFiltered() && s->Model().List().NumRows() == 1; }},
      {"section.quick_filter.nothing", {}, [](CSection* s) { return s->Model().List().NumRows() == 0; }},
      {"preview.sense_numbers", {},
       [this](CSection*) {
         return tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced != m_savedSwitches.bShowSenseNumbersIfAllSensesReferenced;
       }},
      // The batch action on the window's selected entry.
      {"section.apply_action", {L"Untag", L"selected"},
       [](CSection* s) { return !s->Tags().IsTagged(s->Model().Selection().SelectedEntry()); }},
      {"section.apply_action", {L"Tag", L"selected"},
       [](CSection* s) { return s->Tags().IsTagged(s->Model().Selection().SelectedEntry()); }},
      {"settings.set_number", {L"/AttrWindow", L"MaxRebuildTime", L"500"},
       [](CSection*) { return tOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0) == 500u; }},
      {"view.tree_font_size", {L"10.5"},
       [&treeFontSize](CSection*) {
         for (const UIConfigItem& i : tInterfaceOptions().m_aUIConfig)
           if (i.ID == UI_ID_TREE) treeFontSize = i.fSize;
         return treeFontSize == 10.5f;
       }},
      // Posted to the main window, they have run once the event loop is
      // back, both ways.
      {"preview_area.toggle_spellchecking", {},
       [&spellCheckBefore](CSection*) { return tApp()->Switches().bSpellCheckEnabled != spellCheckBefore; }},
      {"preview_area.toggle_spellchecking", {},
       [&spellCheckBefore](CSection*) { return tApp()->Switches().bSpellCheckEnabled != spellCheckBefore; }},
      {"preview_area.ToggleSelectedEntryOnly", {},
       [&selectedOnlyBefore](CSection*) { return tInterfaceOptions().PreviewSelectedOnly != selectedOnlyBefore; }},
  };
  for (const auto& e : effects) {
    SCOPED_TRACE(e.name);
    Section()->Filters().UnapplyFilterIfAny();
    SelectAnEntry();
    tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced = m_savedSwitches.bShowSenseNumbersIfAllSensesReferenced;
    spellCheckBefore = tApp()->Switches().bSpellCheckEnabled;
    selectedOnlyBefore = tInterfaceOptions().PreviewSelectedOnly;
    ASSERT_EQ(L"true", run(e.name, e.arguments));
    RunPostedCommands();
    EXPECT_TRUE(e.done(Section()));
  }

  // A number setting is given no other text: the stored number stays.
  EXPECT_EQ(L"false", run("settings.set_number", {L"/AttrWindow", L"MaxRebuildTime", L"5OO"}));
  EXPECT_EQ(500u, tOptions()->GetInt(L"/AttrWindow", L"MaxRebuildTime", 0));

  // Without a selected entry the entry's commands are refused.
  Section()->Filters().UnapplyFilterIfAny();
  Section()->Model().Selection().SelectEntry(0, true);
  ASSERT_EQ(nullptr, Section()->Model().Selection().SelectedEntry());
  EXPECT_EQ(L"false", run("section.quick_filter.current_entry"));
  EXPECT_EQ(L"false", run("entry.run_script"));
  EXPECT_FALSE(Section()->Filters().IsFiltered());
}
