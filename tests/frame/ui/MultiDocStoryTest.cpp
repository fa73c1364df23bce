// A new user's way through the multi-document search: the sample termbase
// open, a TMX file and a folder (an XLIFF and a TBX file) added, a word
// searched, a result's text-command link and the filter link followed, and
// the TMX units auto-added into the termbase.
#include <gtest/gtest.h>

#include "common/DialogCommands.h"
#include "common/CommandItem.h"
#include "common/CommandRegistry.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>

#include "FrameTestFixture.h"
#include "fendcore/app/AppContext.h"
#include "app/ui/TextCommandMenus.h"
#include "common/ui/HtmlProvider.h"
#include "common/TextUtils.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/MultiDocLoader.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "search/MultiDocManager.h"
#include "section/ui/Section.h"
#include "support/HtmlViewText.h"
#include "support/LogCapture.h"
#include "support/WxTestEnvironment.h"

namespace {

std::wstring FixtureMultiDocStory(const char* name) { return tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name); }

class MultiDocStoryTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // The pictures of the buttons and tools come from the data folders.
    m_context.UseDataFolder(tSourceDataFolder());
    m_context.UseAppDataFolder(tSourceAppDataFolder());
  }
  void TearDown() override {
    FrameTestFixture::TearDown();
    tMultiDocuments().Clear();
  }
  CSection* Window() { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // The sample termbase open (its concepts counted) and the tool window
  // opened as Tools > Multi-Document Smart-Search opens it.
  void OpenSampleAndTheTool() {
    tMultiDocuments().Clear();
    frame->Documents().OpenDocument(sample, true, true);
    w = Window();
    ASSERT_NE(w, nullptr);
    concepts = tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries();
    ASSERT_TRUE(ICallMethodInNamedInterface("TmpWasFrm", "mdm/open", {}));
    dlg = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
    ASSERT_NE(dlg, nullptr);
  }
  CSection* w = nullptr;
  CDlgMultiDocumentManager* dlg = nullptr;
  int concepts = 0;
};

TEST_F(MultiDocStoryTest, AddSearchFollowLinksAndAutoAdd) {
  // Tools > Multi-Document Smart-Search.
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndTheTool());
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_EQ(dlg->GetTitle(), "Multi-Document Smart-Search");

  // One TMX file, then a folder holding an XLIFF and a TBX file.
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.tmx"), tmx));
  tcMultiDocumentController::LoadDocuments({tmx}, nullptr, tMessagesReporter());
  const std::wstring folder = m_dir.wpath() + L"/more";
  ASSERT_TRUE(wxMkdir(folder));
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.xlf"), folder + L"/strings.xliff"));
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("csv2tbx_terms.tbx"), folder + L"/terms.tbx"));
  services->files->answers.push_back(folder);
  wxButton* addFolder = nullptr;
  for (wxWindow* c : dlg->GetDocumentList()->GetParent()->GetChildren())
    if (wxButton* b = dynamic_cast<wxButton*>(c); b && b->GetLabel().StartsWith("Add folder")) addFolder = b;
  ASSERT_NE(addFolder, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, addFolder->GetId());
  click.SetEventObject(addFolder);
  addFolder->GetEventHandler()->ProcessEvent(click);
  ASSERT_EQ(dlg->GetDocumentList()->GetItemCount(), 3);
  EXPECT_EQ(dlg->GetDocumentList()->GetItemText(0).ToStdWstring(), tmx);
  EXPECT_EQ(dlg->GetDocumentList()->GetItemText(1).ToStdWstring(), folder + L"/terms.tbx") << "TBX before XLIFF";

  // A word searched in the search field.
  CPanelMultiDocumentManagerSearch* panel = dlg->GetSearchPanel();
  panel->GetSearchField()->SetValue("file");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, panel->GetSearchField()->GetId());
  enter.SetEventObject(panel->GetSearchField());
  panel->GetSearchField()->GetEventHandler()->ProcessEvent(enter);
  const std::string& page = panel->GetLastPage();
  EXPECT_NE(page.find("Documents: 4<br><b>Results: 3 (Entries: 1 Field matches: 1)</b>"), std::string::npos) << page;
  EXPECT_NE(page.find("Result 2/3: <a href=\"plov://TEXT_COMMAND_MENU/1\">Open &lt;b&gt;file&lt;/b&gt;</a>"),
            std::string::npos);
  // A script's search ("multidoc.search") runs the window's own search
  // command on the window; that command without a query is refused.
  {
    const std::string before = panel->GetLastPage();
    EXPECT_EQ(teCommandRun::Ran, tCommands().Run("multidoc.search", {L"zzqq-nothing"}, false));
    EXPECT_NE(panel->GetLastPage(), before);
    EXPECT_EQ(teCommandRun::TooFewArguments, tcDialogCommands::RunOn(dlg, "multidoc.search_documents", {}));
    EXPECT_EQ(teCommandRun::Ran, tcDialogCommands::RunOn(dlg, "multidoc.search_documents", {L"file"}));
    EXPECT_EQ(panel->GetLastPage(), before);
  }
  // The timings are no part of what the user reads.
  EXPECT_EQ(page.find("Timing stats"), std::string::npos) << page;
  EXPECT_EQ(page.find("_Search:"), std::string::npos) << page;
  // The page as the view shows it.
  CHtmlProvider* view = panel->GetView();
  ASSERT_NE(view, nullptr);
  if (view->CanRunScripts())
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return view->RunScriptWithResult(L"document.body.innerText").find(L"Results: 3") != std::wstring::npos; },
        20000))
        << "the results page did not show";
  // Without a window manager the main window may cover the tool window.
  const wxPoint home = frame->GetPosition();
  dlg->Move(0, 0);
  frame->Move(home.x, 620);
  uitest::Screenshot(dlg, "multidoc_search.png");
  frame->Move(home);

  // A result line's text-command link opens the menu for that line.
  std::vector<std::wstring> menus;
  panel->SetTextCommandsMenu([&](const std::wstring& text) { menus.push_back(text); });
  EXPECT_TRUE(panel->LinkClicked(L"plov://TEXT_COMMAND_MENU/1/1"));
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], L"Datei <b>\u00f6ffnen</b>");
  EXPECT_GT(tTextCommandPopupItems(menus[0], L"").size(), 2u);
  // The query's link in the header opens the menu for the query.
  ASSERT_NE(page.find("plov://TEXT_COMMAND_MENU_SEARCHSTRING/"), std::string::npos);
  EXPECT_TRUE(panel->LinkClicked(L"plov://TEXT_COMMAND_MENU_SEARCHSTRING/"));
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1], L"file");

  // The filter link shows only the open document's matching concept.
  const std::string filter = tCommandLink("multidoc.filter_matches");
  ASSERT_NE(page.find("\"" + filter + "\""), std::string::npos);
  EXPECT_TRUE(panel->LinkClicked(tFromUTF8(filter)));
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(w->Model().List().NumRows(), 1);

  // The TMX units auto-added: two new concepts, the last one selected.
  ASSERT_TRUE(ICallMethodInNamedInterface("multidoc", "auto_add_all_from_selected_documents", {tmx}));
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), concepts + 2);
  EXPECT_EQ(w->Model().List().NumRows(), concepts + 2) << "the entry list shows them all again";
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(tGetTermLines(tApp()->GetCurrentDoc(), w->Model().Selection().SelectedEntry()).at(0).sText, L"Save & close");
  const std::vector<std::wstring> all = tTermbaseConceptTerms(tApp()->GetCurrentDoc());
  EXPECT_NE(std::find(all.begin(), all.end(), L"English=Save & close; German=Speichern & schlie\u00dfen; French="),
            all.end());

  // Closing hides the window; opening it again shows the same rows.
  dlg->Close();
  EXPECT_FALSE(dlg->IsShown());
  ICallMethodInNamedInterface("TmpWasFrm", "mdm/open", {});
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_EQ(dlg->GetDocumentList()->GetItemCount(), 3);
  // A window made anew lists the documents loaded before it.
  frame->ToolWindows().CloseOpenDialogs();
  ICallMethodInNamedInterface("TmpWasFrm", "mdm/open", {});
  dlg = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->GetDocumentList()->GetItemCount(), 3);
}

// The list's Load and Folder buttons are the window's commands on it: run
// by name in its scope, the folder's documents are loaded as the button
// loads them, and Load asks the chooser service for its files (cancelled,
// nothing is loaded); with no such window chosen neither runs. A window
// made anew declares them again.
TEST_F(MultiDocStoryTest, TheListsButtonsRunTheWindowsCommands) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndTheTool());
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"multidoc.load", "multidoc.add_folder"}) ASSERT_NE(registry.Find(name), nullptr) << name;
  const std::wstring folder = m_dir.wpath() + L"/by_name";
  ASSERT_TRUE(wxMkdir(folder));
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.tmx"), folder + L"/memory.tmx"));
  services->files->answers = {L"", folder};
  EXPECT_EQ(registry.Run("multidoc.add_folder"), teCommandRun::NotEnabled) << "no window chosen";
  EXPECT_EQ(dlg->GetDocumentList()->GetItemCount(), 0);
  {
    tcCommandRegistry::tcTargetScope on(registry, dlg);
    EXPECT_EQ(registry.Run("multidoc.load"), teCommandRun::Ran);
    EXPECT_EQ(dlg->GetDocumentList()->GetItemCount(), 0);
    EXPECT_EQ(registry.Run("multidoc.add_folder"), teCommandRun::Ran);
  }
  ASSERT_EQ(dlg->GetDocumentList()->GetItemCount(), 1);
  EXPECT_EQ(dlg->GetDocumentList()->GetItemText(0).ToStdWstring(), folder + L"/memory.tmx");
  EXPECT_EQ(services->files->kinds, (std::vector<std::string>{"open several", "folder"}));
  frame->ToolWindows().CloseOpenDialogs();
  ASSERT_TRUE(ICallMethodInNamedInterface("TmpWasFrm", "mdm/open", {}));
  dlg = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(dlg, nullptr);
  for (const char* name : {"multidoc.load", "multidoc.add_folder"}) EXPECT_NE(registry.Find(name), nullptr) << name;
}

// The results page in the tool window at the widths a user sizes it to:
// the search box beside the list of documents has 350 pixels of a window
// 800 wide. A result's path, whose names have nowhere to break a line (no
// blank or hyphen), breaks within them, and nothing of the page stands past
// the view's right edge that the user cannot scroll to.
TEST_F(MultiDocStoryTest, TheResultsPageFitsTheSearchBoxAtEveryWidth) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndTheTool());
  const std::wstring folder = m_dir.wpath() + L"/customer_glossaries_and_translation_memories_2026";
  ASSERT_TRUE(wxMkdir(folder));
  const std::wstring tmx = folder + L"/software_user_interface_strings_memory.tmx";
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.tmx"), tmx));
  tcMultiDocumentController::LoadDocuments({tmx}, nullptr, tMessagesReporter());
  CPanelMultiDocumentManagerSearch* panel = dlg->GetSearchPanel();
  panel->DoSearch(L"file");
  ASSERT_NE(panel->GetLastPage().find("software_user_interface_strings_memory.tmx"), std::string::npos);
  CHtmlProvider* view = panel->GetView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(uitest::HtmlViewText(view).Contains("strings_memory.tmx")) << "the page did not show";
  dlg->Move(0, 0);
  frame->Move(frame->GetPosition().x, 620);
  for (int width : {800, 720, 960, 1200}) {
    SCOPED_TRACE(testing::Message() << "the tool window " << width << " wide");
    dlg->SetSize(width, 600);
    ASSERT_TRUE(uitest::PumpUntil([&] {
      return dlg->GetSize().x == width && view->GetWindow()->GetSize().x == panel->GetClientSize().x;
    })) << "the window " << dlg->GetSize().x << " wide, its view " << view->GetWindow()->GetSize().x << " in "
        << panel->GetClientSize().x;
    EXPECT_EQ(uitest::HtmlPageCut(view), "");
    if (width == 800) uitest::Screenshot(dlg, "multidoc_search_paths.png", 300);
  }
}

// The document list's context menu is the registry's auto-add commands: the
// one for the selected documents is greyed while none is selected, and
// chosen with a row selected adds that document's units into the open
// termbase after asking about its path.
// The search panel's show-all tool is the command "multidoc.show_all",
// run by the registry as a script's or a page's call of it is: the page
// then lists every entry of the loaded documents.
TEST_F(MultiDocStoryTest, TheShowAllToolRunsItsCommand) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndTheTool());
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.tmx"), tmx));
  tcMultiDocumentController::LoadDocuments({tmx}, nullptr, tMessagesReporter());
  CPanelMultiDocumentManagerSearch* panel = dlg->GetSearchPanel();
  wxToolBar* tools = nullptr;
  for (wxWindow* c : panel->GetChildren())
    if (auto* t = dynamic_cast<wxToolBar*>(c)) tools = t;
  ASSERT_NE(tools, nullptr);
  const wxToolBarToolBase* showAll = nullptr;
  for (size_t i = 0; i < tools->GetToolsCount(); ++i)
    if (tools->GetToolByPos(static_cast<int>(i))->GetShortHelp() == "Show all entries in selected document(s)")
      showAll = tools->GetToolByPos(static_cast<int>(i));
  ASSERT_NE(showAll, nullptr);
  tcLogCapture log;
  wxCommandEvent click(wxEVT_TOOL, showAll->GetId());
  click.SetEventObject(tools);
  tools->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(log.Has(L"multidoc:show_all")) << "the tool did not run the command";
  const std::string& page = panel->GetLastPage();
  EXPECT_NE(page.find("Save &amp; close"), std::string::npos) << page.substr(0, 2000);
}

TEST_F(MultiDocStoryTest, TheListMenuAddsTheSelectedDocumentsAndIsGreyedWithoutOne) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleAndTheTool());
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(FixtureMultiDocStory("sample.tmx"), tmx));
  tcMultiDocumentController::LoadDocuments({tmx}, nullptr, tMessagesReporter());
  wxListCtrl* list = dlg->GetDocumentList();
  ASSERT_EQ(list->GetItemCount(), 1);

  struct tsRowSeen {
    std::string label;
    bool enabled;
    int id;
  };
  std::vector<tsRowSeen> seen;
  std::string choose;  // the label of the row to choose ("": none)
  dlg->SetListMenuChooser([&](wxMenu* menu) {
    seen.clear();
    int id = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->IsSeparator()) continue;
      seen.push_back({item->GetItemLabelText().ToStdString(), item->IsEnabled(), item->GetId()});
      if (seen.back().label == choose) id = item->GetId();
    }
    return id;
  });
  auto rightClick = [&] {
    wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
  };
  const std::string selected = "Auto-add all entries from selected document(s)";
  const std::string all = "Auto-add all entries from all documents";

  // Nothing selected, then the row selected: the rows and their states.
  const struct {
    bool rowSelected;
    bool selectedEnabled;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rowSelected ? "the row selected" : "no row selected");
    list->SetItemState(0, c.rowSelected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    rightClick();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].label, selected);
    EXPECT_EQ(seen[0].enabled, c.selectedEnabled);
    EXPECT_EQ(seen[1].label, all);
    EXPECT_TRUE(seen[1].enabled);
    EXPECT_EQ(seen[2].label, "Cancel");
  }
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), concepts) << "nothing chosen, nothing added";

  // Chosen with the row selected: the user is asked about that path, and
  // on yes its two units become concepts.
  tApp()->SetNoUserInteraction(false);
  services->messages->answer = wxYES;
  choose = selected;
  rightClick();
  EXPECT_TRUE(uitest::PumpUntil([&] { return !services->messages->asked.empty(); }, 20000))
      << "the chosen command did not run";
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 1u);
  EXPECT_EQ(services->messages->asked[0].text, L"Auto-add all entries from the following 1 file(s):\r\n" + tmx);
  w->Refreshes().DoIdleWork();
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), concepts + 2);
}

}  // namespace
