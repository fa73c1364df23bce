// The terminology tools in the main window: a termbase of two languages and
// three concepts, two of which share an English term; the duplicate finder
// filters the document window down to those two; a headword's text-commands
// submenu copies it; the integration window comes and goes with its command.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/listctrl.h>
#include <wx/menu.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/TextCommandMenus.h"
#include "common/CommandRegistry.h"
#include "fendcore/loc/Localisation.h"
#include "common/HtmlPages.h"
#include "common/PreferenceStore.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "frame/AppServices.h"
#include "frame/Termbase.h"
#include "app/main/WindowServices.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/FrameTestFixture.h"
#include "fendcore/app/AppContext.h"
#include "frame/ui/TermbaseDialogs.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/app/ScriptContext.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/ZVListCtrl.h"
#include "terminology/TextCommands.h"
#include "support/FrameDialogsDouble.h"
#include "support/HtmlViewText.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/WxTestEnvironment.h"
#include "terminology/DupFinder.h"
#include "office/Office.h"
#include "terminology/ui/DlgWord.h"
#include "terminology/ui/DupFinderDialog.h"

namespace {
const auto* const g_envTerminologyWindowsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class TerminologyWindowsTest : public FrameTestFixture {
 protected:
  // Writes the termbase and opens it; the first document window.
  CSection* OpenTermbase() {
    tcDocument doc;
    tsTermbaseProperties p;
    p.m_sName = L"Duplicates";
    p.m_aLanguages = {{L"English", L"en"}, {L"French", L"fr"}};
    tBuildNewTermbase(&doc, p, L"test");
    const wchar_t* const concepts[][2] = {{L"house", L"maison"}, {L"House.", L"logement"}, {L"tree", L"arbre"}};
    for (const auto& c : concepts) {
      tcEntry* entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
      for (int i = 0; i < 2; ++i) {
        tcNode* term = doc.AllocateElement(doc.GetDTD()->FindElementByName(i ? L"French" : L"English"));
        term->SetAttributeSByName(L"Term", c[i]);
        entry->AddChildLast(term);
      }
      doc.GetSection(0)->InsertEntry(entry);
    }
    return Open(doc, L"Duplicates.nomyra");
  }
  // For its lifetime: the real window requests, a user to ask and the
  // languages chooser answering Spanish.
  struct tsSpanishChooser {
    static tsServices WithWindowRequests() {
      tsServices services = tInstalledServices();
      services.windows = tWindowServices().windows;
      return services;
    }
    tsSpanishChooser() {
      frameDialogs.dialogs->chooseAddedLanguages = [](tsTermbaseProperties& p) {
        p.m_aLanguages = {{L"Spanish", L"es"}};
        return true;
      };
      tApp()->SetNoUserInteraction(false);
    }
    ~tsSpanishChooser() { tApp()->SetNoUserInteraction(true); }
    tsFrameDialogsDoubleScope frameDialogs;
    tcScopedServices windows{WithWindowRequests()};
  };
  // Runs the controller's "termbase:add_languages" as a script does.
  void AddSpanishThroughTheController() {
    tsSpanishChooser chooser;
    EXPECT_TRUE(ICallMethodInNamedInterface("controller", "termbase:add_languages", {}));
  }
  // Writes the document to a file of that name and opens it; the first
  // document window.
  CSection* Open(const tcDocument& doc, const wchar_t* name) {
    std::vector<uint8_t> bytes;
    std::wstring error;
    EXPECT_TRUE(tHalvorFileWrite(doc, bytes, error));
    const std::wstring path = m_dir.wpath() + L"/" + name;
    EXPECT_TRUE(tWriteFileAtomically(path, bytes, error));
    frame->Documents().OpenDocument(path, true, true);
    wxYield();
    return tGetNumZVWindows() > 0 ? dynamic_cast<CSection*>(tGetZVWindow(0)) : nullptr;
  }
};

// The duplicate finder's dialog that is shown (null: none).
CDlgDupFinder* ShownDupFinder() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<CDlgDupFinder*>(w); d && d->IsShown()) return d;
  return nullptr;
}

// The entry of a menu with this label, searched through submenus.
wxMenuItem* FindItem(wxMenu* menu, const wxString& label) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabelText() == label) return item;
    if (item->GetSubMenu())
      if (wxMenuItem* found = FindItem(item->GetSubMenu(), label)) return found;
  }
  return nullptr;
}

}  // namespace

TEST_F(TerminologyWindowsTest, DuplicateFinderFiltersTheWindowToTheSharedTerm) {
  CSection* window = OpenTermbase();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Model().List().NumRows(), 3);
  tcDocController* dc = tController()->GetDocController(tApp()->GetCurrentDoc());
  ASSERT_NE(dc, nullptr);
  // The Tools menu's entry starts it.
  ASSERT_TRUE(tRunToolPluginByName(L"Terminology Duplicate Finder [beta]"));
  wxYield();
  EXPECT_EQ(window->Model().List().NumRows(), 2);
  EXPECT_EQ(tcDupResults::Get().m_MatchEntries.count(L"house"), 1u);

  wxDialog* dialog = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == wxT("Duplicate Finder [beta]")) dialog = dynamic_cast<wxDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  CDupFinderPanel* panel = static_cast<CDlgDupFinder*>(dialog)->GetPanel();
  wxListCtrl* list = panel->GetDuplicateListCtrl();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 2), wxT("house"));
  EXPECT_EQ(list->GetItemText(1, 1), wxT("2/2"));
  EXPECT_EQ(list->GetColumnCount(), 7);  // five, then English and French
  uitest::Screenshot(dialog, "DuplicateFinder.png");

  // A second toggle opens a fresh dialog; the window keeps one filter.
  dc->ToggleDuplicateFinder();
  wxYield();
  EXPECT_EQ(window->Model().List().NumRows(), 2);

  // A row whose entry went meanwhile selects nothing, and says so; the log
  // keeps the line.
  tcEntry* gone = nullptr;
  for (uint64_t h : tcDupResults::Get().m_MatchEntries[L"house"])
    if (tcNode* e = tcDupResults::Resolve(h))
      if (e->IsKindOfClass(NODE_ENTRY)) gone = static_cast<tcEntry*>(e);
  ASSERT_NE(gone, nullptr);
  dialog = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == wxT("Duplicate Finder [beta]")) dialog = dynamic_cast<wxDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  panel = static_cast<CDlgDupFinder*>(dialog)->GetPanel();
  list = panel->GetDuplicateListCtrl();
  ASSERT_TRUE(list && list->GetItemCount() == 2);
  ASSERT_TRUE(window->EntryEdit().EntryDelete(gone, true));
  wxYield();
  ASSERT_EQ(window->Model().List().NumRows(), 1);
  const size_t before = kwVisibleWarningCount();
  for (long row = 0; row < list->GetItemCount(); ++row) panel->SelectRow(row);
  const std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_EQ(std::count(warned.begin(), warned.end(), L"Warning: Entry appears to have been deleted"), 1);
  EXPECT_EQ(std::count(warned.begin(), warned.end(), L"MSG:WARNING:Warning: Entry appears to have been deleted"), 1)
      << "told in a warning message";
}

// Re-apply is the finder's command "duplicates.reapply" on its dialog: its
// button runs it, a run by name searches again with the settings as they
// are then, it is greyed on a document that is no termbase, and it goes
// with the last dialog.
TEST_F(TerminologyWindowsTest, ReapplyIsTheDuplicateFindersCommand) {
  CSection* window = OpenTermbase();
  ASSERT_NE(window, nullptr);
  tcDocController* dc = tController()->GetDocController(tApp()->GetCurrentDoc());
  ASSERT_NE(dc, nullptr);
  dc->ToggleDuplicateFinder();
  wxYield();
  CDlgDupFinder* dialog = ShownDupFinder();
  ASSERT_NE(dialog, nullptr);
  tcCommandRegistry& registry = tCommands();
  ASSERT_NE(registry.Find("duplicates.reapply"), nullptr);
  wxListCtrl* list = dialog->GetPanel()->GetDuplicateListCtrl();
  wxWindow* apply = dialog->GetPanel()->GetControls().GetControl(L"Apply");
  ASSERT_TRUE(list && apply);
  EXPECT_TRUE(apply->IsEnabled());
  // The button and its command say what the catalogue says.
  EXPECT_EQ(apply->GetLabel(), wxT("Re-apply"));
  EXPECT_EQ(tCommandLabel(*registry.Find("duplicates.reapply")), L"Re-apply");
  EXPECT_EQ(tCommandHelp(*registry.Find("duplicates.reapply")), g_LocEngine.FindTranslation("DUPFINDER_REAPPLY2"));
  ASSERT_EQ(list->GetItemCount(), 2);
  // Case sensitive, "house" and "House." are no duplicates.
  tPreferenceStore()->SetBool(L"/DuplicateFinder", L"CaseSensitive", true);
  {
    tcCommandRegistry::tcTargetScope on(registry, dialog);
    EXPECT_EQ(registry.Run("duplicates.reapply"), teCommandRun::Ran);
  }
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(window->Model().List().NumRows(), 0);
  tPreferenceStore()->SetBool(L"/DuplicateFinder", L"CaseSensitive", false);
  wxCommandEvent click(wxEVT_BUTTON, apply->GetId());
  click.SetEventObject(apply);
  apply->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(list->GetItemCount(), 2) << "the button did not run its command";
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_TRUE(uitest::PumpUntil([&] { return registry.Find("duplicates.reapply") == nullptr; }, 30000))
      << "the command outlived the dialog";

  // A document that is no termbase: the finder opens, says why it finds
  // nothing, and Re-apply is greyed.
  tcDocument plain;
  plain.CreateEmptyPlovDTD();
  plain.CreateDoc(L"Plain");
  plain.GetDictionary()->AddLanguage(L"en");
  ASSERT_NE(Open(plain, L"Plain.nomyra"), nullptr);
  ASSERT_FALSE(tIsTermDocument(tApp()->GetCurrentDoc()));
  dc = tController()->GetDocController(tApp()->GetCurrentDoc());
  ASSERT_NE(dc, nullptr);
  dc->ToggleDuplicateFinder();
  wxYield();
  dialog = ShownDupFinder();
  ASSERT_NE(dialog, nullptr);
  apply = dialog->GetPanel()->GetControls().GetControl(L"Apply");
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->IsEnabled()) << "Re-apply searches termbases only";
  {
    tcCommandRegistry::tcTargetScope on(registry, dialog);
    EXPECT_EQ(registry.Run("duplicates.reapply"), teCommandRun::NotEnabled);
  }
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(TerminologyWindowsTest, HeadwordTextCommandsCopyTheHeadword) {
  CSection* window = OpenTermbase();
  ASSERT_NE(window, nullptr);
  // A click on the first row.
  tShownEntryList(window)->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  ASSERT_TRUE(uitest::PumpUntil([&] { return window->Model().Selection().SelectedEntry() != nullptr; }, 30000)) << "no entry selected";
  std::vector<std::wstring> texts, languages;
  window->Entries().EntryTextCommandTexts(texts, languages);
  ASSERT_FALSE(texts.empty());
  const std::wstring headword = texts[0];
  EXPECT_EQ(languages[0], L"en");
  // The entry list's menu offers the submenu under the headword's title.
  bool offered = false;
  for (const tsSectionMenuRow& r : window->Entries().EntryListMenuRows())
    offered = offered || r.label == tTextCommandsTitle(headword, L"en");
  EXPECT_TRUE(offered);

  // Choosing "Copy to clipboard" in that submenu copies the headword.
  std::vector<tcCommandItem> list;
  tGenerateTextCommands(list, headword, L"en");
  tcEvtHandlerTest handler;
  wxMenu menu;
  wxMenu* sub = tCreateTextCommandSubmenu(&menu, headword, L"en", list, &handler);
  ASSERT_NE(sub, nullptr);
  wxMenuItem* copy = FindItem(sub, wxT("Copy to clipboard"));
  ASSERT_NE(copy, nullptr);
  wxCommandEvent chosen(wxEVT_MENU, copy->GetId());
  handler.ProcessEvent(chosen);
  // The command runs once the menu has closed.
  EXPECT_TRUE(uitest::PumpUntil([&] { return !services->clipboard->text.empty(); }, 30000)) << "nothing copied";
  EXPECT_EQ(services->clipboard->text, headword);
  EXPECT_EQ(tCreateTextCommandSubmenu(&menu, L"", L"", {}, &handler), nullptr);
}

TEST_F(TerminologyWindowsTest, IntegrationWindowTogglesWithItsCommand) {
  // The simple engine draws into the screen the picture is taken from.
  const int engine = tApp()->Switches().nWebLayoutEngine;
  tApp()->Switches().nWebLayoutEngine = 0;
  OpenTermbase();
  ASSERT_EQ(frame->ToolWindows().GetWordWindow(), nullptr);
  frame->ToolWindows().ToggleWordIntegration();
  CDlgWord* word = dynamic_cast<CDlgWord*>(frame->ToolWindows().GetWordWindow());
  ASSERT_NE(word, nullptr);
  EXPECT_TRUE(tOptions()->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", false));
  EXPECT_TRUE(word->IsShown());
  ASSERT_TRUE(uitest::PumpUntil([&] { return !word->GetLookup().GetPage().empty(); }, 30000))
      << "the first tick builds the page";
  // No office answers on the user's pipe here: the window says how to start
  // one (or, in a build without the integration, that it is not there).
  ASSERT_TRUE(uitest::PumpUntil([&] { return !word->GetLookup().GetWordProblem().empty(); }, 10000));
  const char* const says = tOfficeBuiltWithUno() ? "soffice --accept=&quot;pipe,name=nomyra;urp;" : "no LibreOffice integration";
  EXPECT_NE(word->GetLookup().GetPage().find(says), std::string::npos) << word->GetLookup().GetPage();
  // The window manager's close leaves it open.
  word->Close();
  EXPECT_EQ(frame->ToolWindows().GetWordWindow(), word);
  const wxString shown = uitest::HtmlViewText(word->GetPane());
  EXPECT_NE(shown.Find(wxT("LibreOffice")), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find(wxT("Close")), wxNOT_FOUND);
  // Without a window manager the main window stays in front: out of the
  // way for the picture.
  frame->Hide();
  uitest::Screenshot(word, "WordIntegration.png", 1500);
  frame->Show();
  frame->ToolWindows().ToggleWordIntegration();
  EXPECT_EQ(frame->ToolWindows().GetWordWindow(), nullptr);
  EXPECT_FALSE(tOptions()->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", true));
  tApp()->Switches().nWebLayoutEngine = engine;
}

// The integration window reads the source it is made with, and inserts
// into it.
TEST_F(TerminologyWindowsTest, IntegrationWindowReadsTheSourceItIsGiven) {
  struct tcFakeSource : tiWordSource {
    bool Init() override { return true; }
    bool IsInitialised() const override { return true; }
    bool GetWordText(std::vector<std::wstring>& words, std::wstring& sentence, int& start, int& end,
                     int& caret) override {
      words.push_back(L"lexicon");
      start = end = caret = -1;
      return true;
    }
    bool InsertText(const std::wstring& text) override {
      inserted.push_back(text);
      return true;
    }
    std::vector<std::wstring> inserted;
  };
  auto* source = new tcFakeSource;
  CDlgWord* word = new CDlgWord(frame, [] { return tApp()->GetCurrentDoc(); }, std::unique_ptr<tiWordSource>(source));
  word->GetLookup().bWordOn = true;
  word->DoTick();
  EXPECT_EQ(word->GetLookup().GetLastWord(), L"lexicon");
  word->GenericCommandTest("inserttext", {L"lemma"});
  EXPECT_EQ(source->inserted, std::vector<std::wstring>{L"lemma"});
  word->Destroy();
}

// A link of the integration window's page is one of the document's pages,
// whoever the document is shared with: a script link runs only when the
// document is trusted, and then sandboxed in the document scripts' state,
// never in the user's own (where it would reach his files and scripts).
TEST_F(TerminologyWindowsTest, IntegrationWindowLinksRunScriptsAsTheDocumentsOwn) {
  ASSERT_NE(OpenTermbase(), nullptr);
  CDlgWord* word = new CDlgWord(frame, [] { return tApp()->GetCurrentDoc(); });
  testsupport::TempDir trustDir;
  tcLuaTrust::SetStorePath(trustDir.wpath() + L"/trust.txt");
  for (const bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "a trusted document" : "a document not trusted");
    tcLuaTrust::SetTrustAllDocuments(trusted);
    std::wstring result;
    ASSERT_EQ(0, tLuaExecuteScriptFromString(L"linked = nil", result, "main", 0)) << tToUTF8(result);
    tcLogCapture log;
    word->OnLink(L"plov://[0]LUA_CMD:linked = 42 return 6*7");
    EXPECT_EQ(trusted, log.Has(L"RET[42]")) << log.Text();
    ASSERT_EQ(0, tLuaExecuteScriptFromString(L"return tostring(linked)", result, "main", 0)) << tToUTF8(result);
    EXPECT_EQ(L"nil", result) << "the page's script ran in the user's own state";
  }
  tcLuaTrust::SetTrustAllDocuments(false);
  tcLuaTrust::SetStorePath(L"");
  word->Destroy();
}

// The integration window's links are its declared commands, run on the
// window: each click and a run of its command by name do the same; an
// argument not of its kind, or naming nothing of the window's, does
// nothing; and the words of other pages' links are none of the window's.
TEST_F(TerminologyWindowsTest, IntegrationWindowLinksAreItsDeclaredCommands) {
  ASSERT_NE(OpenTermbase(), nullptr);
  struct tcRecordingLinks : tiWordWindowLinks {
    const char* ImplementationName() const override { return "test"; }
    void CloseIntegration(wxWindow*) override { calls.push_back(L"close"); }
    void EditEntry(wxWindow*, uint32_t id) override { calls.push_back(L"edit " + std::to_wstring(id)); }
    void AddNew(wxWindow*, const std::wstring& word) override { calls.push_back(L"add " + word); }
    void SearchF3(wxWindow*, const std::wstring& word) override { calls.push_back(L"F3 " + word); }
    void SearchF6(wxWindow*, const std::wstring& word) override { calls.push_back(L"F6 " + word); }
    void MultiDocumentSearch(wxWindow*) override { calls.push_back(L"mdm"); }
    void TextCommands(wxWindow*, wxWindow*, const std::wstring& text) override { calls.push_back(L"text " + text); }
    std::vector<std::wstring> calls;
  };
  auto links = std::make_shared<tcRecordingLinks>();
  tcScopedService<tiWordWindowLinks> linksScope(links);
  struct tcFakeSource : tiWordSource {
    bool Init() override { return true; }
    bool IsInitialised() const override { return true; }
    bool GetWordText(std::vector<std::wstring>& words, std::wstring&, int& start, int& end, int& caret) override {
      words.push_back(L"house");
      start = end = caret = -1;
      return true;
    }
    bool InsertText(const std::wstring&) override { return true; }
  };
  CDlgWord* word = new CDlgWord(frame, [] { return tApp()->GetCurrentDoc(); }, std::make_unique<tcFakeSource>());
  word->GetLookup().bWordOn = true;
  word->DoTick();
  ASSERT_EQ(word->GetLookup().GetLastWord(), L"house");
  ASSERT_FALSE(word->GetLookup().GetResultStrings().empty()) << "no results for the word";
  const std::wstring result = word->GetLookup().GetResultStrings()[0];
  tcCommandRegistry& registry = tCommands();
  auto byName = [&](const char* name, const std::wstring& argument) {
    tcCommandRegistry::tcTargetScope on(registry, word, true);
    return registry.Run(name, argument.empty() ? tsCommandArguments() : tsCommandArguments({argument}), true);
  };

  const struct {
    const wchar_t* link;
    const char* command;
    const wchar_t* argument;
    std::wstring call;
  } cases[] = {
      {L"plov://EDIT:5/", "word_integration.edit_entry", L"5", L"edit 5"},
      {L"plov://ADD/", "word_integration.add_entry", L"", L"add " + word->GetLookup().GetAddWord()},
      {L"plov://CLOSE/", "word_integration.close", L"", L"close"},
      {L"plov://RESULTSTRING_POPUP/0", "word_integration.result_text_commands", L"0", L"text " + result},
      {L"plov://DOCOMMAND/F6", "word_integration.toolbar", L"F6", L"F6 house"},
      {L"plov://DOCOMMAND/F3/", "word_integration.toolbar", L"F3", L"F3 house"},
      {L"plov://DOCOMMAND/MDM", "word_integration.toolbar", L"MDM", L"mdm"},
      {L"plov://DOCOMMAND/WORDVALUE_MENU", "word_integration.toolbar", L"WORDVALUE_MENU", L"text house"},
      {L"plov://DOCOMMAND/EXCELVALUE_MENU", "word_integration.toolbar", L"EXCELVALUE_MENU", L"text "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    std::wstring w, a;
    ASSERT_TRUE(tSplitPageLink(c.link, w, a));
    const tsCommand* command = registry.FindLink(kWordIntegrationPage, w);
    ASSERT_NE(nullptr, command);
    EXPECT_EQ(c.command, command->name);
    EXPECT_FALSE(tCommandLabel(*command).empty());
    EXPECT_FALSE(tCommandHelp(*command).empty());
    links->calls.clear();
    EXPECT_TRUE(word->OnLink(c.link));
    EXPECT_EQ(links->calls, std::vector<std::wstring>{c.call});
    links->calls.clear();
    EXPECT_EQ(teCommandRun::Ran, byName(c.command, c.argument));
    EXPECT_EQ(links->calls, std::vector<std::wstring>{c.call});
  }
  // The bar's commands by their own names.
  for (const char* name : {"word_integration.search_f6", "word_integration.search_f3",
                           "word_integration.multi_document_search", "word_integration.word_commands",
                           "word_integration.spreadsheet_value_commands"}) {
    links->calls.clear();
    EXPECT_EQ(teCommandRun::Ran, byName(name, L"")) << name;
    EXPECT_EQ(1u, links->calls.size()) << name;
  }
  // An option's switch, and the application's name, which shows the main
  // window.
  for (const bool click : {true, false}) {
    word->GetLookup().bUseFilters = false;
    if (click)
      EXPECT_TRUE(word->OnLink(L"plov://OPTION/UseFilters/ON"));
    else
      EXPECT_EQ(teCommandRun::Ran, byName("word_integration.option", L"UseFilters/ON"));
    EXPECT_TRUE(word->GetLookup().bUseFilters) << click;
    frame->Hide();
    if (click)
      EXPECT_TRUE(word->OnLink(L"plov://OPEN/"));
    else
      EXPECT_EQ(teCommandRun::Ran, byName("word_integration.show_main_window", L""));
    EXPECT_TRUE(frame->IsShown()) << click;
  }

  // Arguments that name nothing of the window's.
  const struct {
    const wchar_t* link;
    const char* command;
    const wchar_t* argument;
    teCommandRun run;
  } bad[] = {
      {L"plov://EDIT:abc", "word_integration.edit_entry", L"abc", teCommandRun::BadArgument},
      {L"plov://EDIT:0", "word_integration.edit_entry", L"0", teCommandRun::BadArgument},
      {L"plov://EDIT:", "word_integration.edit_entry", L"", teCommandRun::TooFewArguments},
      {L"plov://RESULTSTRING_POPUP/99", "word_integration.result_text_commands", L"99", teCommandRun::Refused},
      {L"plov://RESULTSTRING_POPUP/-1", "word_integration.result_text_commands", L"-1", teCommandRun::Refused},
      {L"plov://RESULTSTRING_POPUP/x", "word_integration.result_text_commands", L"x", teCommandRun::BadArgument},
      {L"plov://OPTION/Nothing/ON", "word_integration.option", L"Nothing/ON", teCommandRun::Refused},
      {L"plov://OPTION/UseFilters", "word_integration.option", L"UseFilters", teCommandRun::Refused},
      {L"plov://DOCOMMAND/FORMAT_DISK", "word_integration.toolbar", L"FORMAT_DISK", teCommandRun::Refused},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(tToUTF8(c.link));
    word->GetLookup().bUseFilters = false;
    links->calls.clear();
    word->OnLink(c.link);
    EXPECT_EQ(c.run, byName(c.command, c.argument));
    EXPECT_TRUE(links->calls.empty());
    EXPECT_FALSE(word->GetLookup().bUseFilters);
  }
  // Other pages' words, and a word of the page given an argument it does
  // not take.
  for (const wchar_t* other : {L"plov://OPEN_RECENT/zvdict|x", L"plov://SP_TASKS/", L"plov://FILTER_NODE_ID/5",
                               L"plov://tCopyUTF32CharToClipboard(65)", L"plov://CLOSE/now"}) {
    links->calls.clear();
    EXPECT_FALSE(word->OnLink(other)) << tToUTF8(other);
    EXPECT_TRUE(links->calls.empty()) << tToUTF8(other);
  }
  word->Destroy();
}

TEST_F(TerminologyWindowsTest, AddLanguagesCommandExtendsTheOpenTermbase) {
  CSection* window = OpenTermbase();
  ASSERT_NE(window, nullptr);
  AddSpanishThroughTheController();
  const tcElement* spanish = tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"Spanish");
  ASSERT_NE(spanish, nullptr);
  EXPECT_EQ(spanish->FindAttributeByName(L"xml:lang")->GetDefault(), L"es");
  const tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  for (int i = 0; i < section->GetNumChildren(); ++i)
    EXPECT_NE(section->GetChild(i)->GetNthChildOfElementType(spanish->GetID(), 0), nullptr) << i;
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(window->Model().List().NumRows(), 3);
}

// A script working on a termbase of its own beside the window's runs the
// command on its document, whose user's rights the command's rule judged:
// the languages go there, and the window's termbase stays as it was.
TEST_F(TerminologyWindowsTest, AddLanguagesCommandOfAScriptsTermbaseExtendsThatOne) {
  ASSERT_NE(OpenTermbase(), nullptr);
  tcDocument* shown = tApp()->GetCurrentDoc();
  tcDocument own;
  tsTermbaseProperties p;
  p.m_sName = L"The script's";
  p.m_aLanguages = {{L"English", L"en"}, {L"German", L"de"}};
  tBuildNewTermbase(&own, p, L"test");
  tcEntry* entry = static_cast<tcEntry*>(own.AllocateElement(own.GetDTD()->GetElementByID(4)));
  own.GetSection(0)->InsertEntry(entry);
  // A document of the program (the document manager's) is a live object.
  tcLiveObjects::Register(&own, tLiveDocument);
  {
    tcScriptDocumentScope script(&own);
    AddSpanishThroughTheController();
  }
  const tcElement* spanish = own.GetDTD()->FindElementByName(L"Spanish");
  ASSERT_NE(spanish, nullptr) << "the script's termbase got no language";
  EXPECT_NE(entry->GetNthChildOfElementType(spanish->GetID(), 0), nullptr);
  EXPECT_EQ(shown->GetDTD()->FindElementByName(L"Spanish"), nullptr) << "the window's termbase got the language";
  EXPECT_FALSE(shown->IsDirty());
  // A handle that names no live document opens nothing.
  tcLiveObjects::Unregister(&own);
  EXPECT_FALSE(tWindowServices().windows->Open(tWindow::TermbaseAddLanguages, {tPointerToStringDec(&own)}));
  EXPECT_FALSE(tWindowServices().windows->Open(tWindow::TermbaseAddLanguages, {}));
}

// The languages are asked for over the window that asks: the document
// properties dialog's button over that dialog, a script's run over the
// main window; the button's run adds them to the dialog's termbase.
TEST_F(TerminologyWindowsTest, AddedLanguagesAreAskedForOverTheWindowThatAsks) {
  ASSERT_NE(OpenTermbase(), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tsSpanishChooser chooser;
  tsFrameDialogsDoubleScope& frameDialogs = chooser.frameDialogs;
  {
    CDlgDocumentProperties dialog(doc->GetDictionary(), L"Properties", frame);
    wxWindow* add = dialog.GetControlMap().GetControl(L"termbase/add_languages");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, add->GetId());
    click.SetEventObject(add);
    add->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(frameDialogs.dialogs->addedLanguagesParents, std::vector<wxWindow*>{&dialog});
  }
  EXPECT_NE(doc->GetDTD()->FindElementByName(L"Spanish"), nullptr);
  frameDialogs.dialogs->chooseAddedLanguages = nullptr;  // cancelled
  EXPECT_TRUE(ICallMethodInNamedInterface("controller", "termbase:add_languages", {}));
  ASSERT_EQ(frameDialogs.dialogs->addedLanguagesParents.size(), 2u);
  EXPECT_EQ(frameDialogs.dialogs->addedLanguagesParents[1], frame);
  doc->ClearDirty();
}

TEST_F(TerminologyWindowsTest, AIAnswerEntriesBecomeNewEntriesOfTheWindow) {
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(v);
  CSection* window = OpenTermbase();
  ASSERT_NE(window, nullptr);
  tcLoopbackServer server([](const tsHttpRequest&) {
    return tcLoopbackServer::Answer(
        200, "{\"choices\":[{\"message\":{\"content\":\"<entry><headword>kennel</headword></entry>\"}}]}",
        "application/json");
  });
  const std::wstring url = server.BaseW() + L"/v1/chat/completions";
  ASSERT_TRUE(ICallMethodInNamedInterface(
      "OpenAI", "DoQuery.LMStudio",
      {L"house", L"Create an entry for '$term$'", L"Entry", L"XML", L"127.0.0.1:1234", url, L"", L"LMStudio"}));
  ASSERT_EQ(server.Requests().size(), 1u);
  ASSERT_FALSE(services->html->popups.empty());
  EXPECT_NE(services->html->popups.back().html.find(L"&lt;headword&gt;kennel"), std::wstring::npos);
  EXPECT_EQ(window->Model().List().NumRows(), 4);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
}
