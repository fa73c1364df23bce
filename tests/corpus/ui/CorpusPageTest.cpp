// The corpus page of the sample termbase's window, as a user works it: a
// folder of texts added in the configuration dialog, a search, pause and
// resume, a new sort order, a copy of two rows, and the corpus kept in the
// document across saving and reopening.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "app/ZVWindowList.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "corpus/ui/DlgCorpusConfigure.h"
#include "common/PreferenceStore.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/model/Document.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "common/CommandRegistry.h"
#include "common/FileTargets.h"
#include "section/ui/SampleInMainWindow.h"
#include "section/ui/SectionPart.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"

namespace {

const auto* const g_envCorpusPageTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironmentWithSettings);

std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

// The dialog alone, as the user sees it, with a missing file shown in red
// and the sort keys by name.
TEST(CorpusConfigure, LooksRight) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"), "alpha");
  tcCorpus corpus(nullptr, nullptr, L"");
  corpus.AddText(texts.wpath() + L"/alpha.txt", L"alpha.txt");
  corpus.AddText(texts.wpath() + L"/gone.txt", L"gone.txt");
  CDlgCorpusConfigure dlg(nullptr, &corpus);
  dlg.Show();
  EXPECT_EQ(dlg.GetTextsGrid()->GetCellTextColour(1, 1), *wxRED);
  EXPECT_NE(dlg.GetTextsGrid()->GetCellTextColour(0, 1), *wxRED);
  EXPECT_EQ(dlg.GetSortList()->GetItemText(0), wxT("Search Term Match"));
  uitest::Screenshot(&dlg, "corpus_configure.png", 800);

  dlg.GetNotebook()->SetSelection(1);
  EXPECT_EQ(dlg.GetSortList()->GetItemCount(), 10);
  // Moving the first key up changes nothing.
  dlg.GetSortList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dlg.MoveKey(-1);
  EXPECT_FALSE(dlg.SortOrderChanged());
}

// "Add folder": the chooser offers the text types; the chosen one decides
// which files of the folder come in, the subfolder box whether it looks
// below, and the folder is remembered as the next start.
TEST(CorpusConfigure, AddFolderOffersTheTextTypes) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  testsupport::TempDir texts;
  for (const char* f : {"a.txt", "b.html", "c.htm", "d.srt", "e.pos"}) testsupport::WriteFile(texts.file(f), "words");
  ASSERT_EQ(0, system(("mkdir -p '" + texts.path() + "/sub'").c_str()));
  testsupport::WriteFile(texts.file("sub/f.html"), "words");
  struct Case {
    const wchar_t* type;  // the start of the chosen entry
    bool subfolders;
    std::set<std::wstring> added;
  };
  const Case cases[] = {
      {L"HTML (", false, {L"b.html", L"c.htm"}},
      {L"HTML (", true, {L"b.html", L"c.htm", L"f.html"}},
      {L"SRT Subtitles", true, {L"d.srt"}},
      {L"Part-of-speech tagged texts", true, {L"e.pos"}},
      {L"All files", false, {L"a.txt", L"b.html", L"c.htm", L"d.srt", L"e.pos"}},
  };
  for (const Case& c : cases) {
    tcCorpus corpus(nullptr, nullptr, L"");
    CDlgCorpusConfigure dlg(nullptr, &corpus);
    dlg.Show();
    std::vector<wxString> offered;
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      wxChoice* types = nullptr;
      wxCheckBox* below = nullptr;
      for (wxWindow* w : d->GetChildren()) {
        if (!types) types = dynamic_cast<wxChoice*>(w);
        if (!below) below = dynamic_cast<wxCheckBox*>(w);
      }
      ASSERT_NE(types, nullptr);
      ASSERT_NE(below, nullptr);
      for (unsigned i = 0; i < types->GetCount(); ++i) offered.push_back(types->GetString(i));
      for (unsigned i = 0; i < types->GetCount(); ++i)
        if (types->GetString(i).StartsWith(c.type)) types->SetSelection(static_cast<int>(i));
      below->SetValue(c.subfolders);
      static_cast<CDlgSelectDirectory*>(d)->GetFolderCtrl()->SetValue(texts.path());
      d->EndModal(wxID_OK);
    }});
    wxCommandEvent click(wxEVT_BUTTON, CDlgCorpusConfigure::Id(CDlgCorpusConfigure::ID_ADD_MULTI));
    dlg.GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(answers.titles.size(), 1u) << "the folder chooser was shown";
    ASSERT_EQ(offered.size(), 14u);
    EXPECT_EQ(offered.front(), wxT("Text files (*.txt)"));
    EXPECT_EQ(offered.back(), wxT("All files (*.*)"));
    std::set<std::wstring> added;
    for (int i = 0; i < corpus.GetNumTexts(); ++i) {
      const std::wstring path = corpus.GetText(i)->GetFilePath();
      added.insert(path.substr(path.find_last_of(L'/') + 1));
    }
    EXPECT_EQ(added, c.added) << tToUTF8(c.type) << " subfolders=" << c.subfolders;
    EXPECT_EQ(tPreferenceStore()->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L""), texts.wpath());
  }
}

// "Add text" asks the program's chooser service for the file to open (so
// an unattended run or a test answers it, and the working folder stays),
// offering the text types, and the file it answers comes in; a cancel
// adds nothing.
TEST(CorpusConfigure, AddTextAsksTheChooserService) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  tcServiceDoubles services;
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("chosen.txt"), "harbour light\n");
  tcCorpus corpus(nullptr, nullptr, L"");
  CDlgCorpusConfigure dlg(nullptr, &corpus);
  dlg.Show();
  uitest::ModalAnswers none({});
  for (const bool cancel : {true, false}) {
    if (!cancel) services.files->answers.push_back(tFromUTF8(texts.file("chosen.txt")));
    wxCommandEvent click(wxEVT_BUTTON, CDlgCorpusConfigure::Id(CDlgCorpusConfigure::ID_ADD_SINGLE));
    dlg.GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(corpus.GetNumTexts(), cancel ? 0 : 1);
  }
  EXPECT_EQ(none.titles.size(), 0u) << "a dialog of its own was shown";
  ASSERT_EQ(services.files->kinds, (std::vector<std::string>{"open", "open"}));
  EXPECT_EQ(services.files->wildcards[0].rfind(L"Text files (", 0), 0u) << tToUTF8(services.files->wildcards[0]);
  EXPECT_NE(services.files->wildcards[0].find(L"*.tecrypt"), std::wstring::npos);
  ASSERT_EQ(corpus.GetNumTexts(), 1);
  EXPECT_EQ(corpus.GetText(0)->GetFilePath(), tFromUTF8(texts.file("chosen.txt")));
}

// Ctrl+F7: each selected row's sentence goes to the window as a usage
// example, with the file's name as its source.
// The dialog's buttons are its commands: the button and a run by name do
// the same, and each is greyed as its rule says (Select all, Remove and the
// encryptions without texts, a key's move without a key selected or past
// the list's end).
TEST(CorpusConfigure, TheButtonsAreTheDialogsCommands) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  tcServiceDoubles services;
  testsupport::TempDir texts;
  tcCorpus corpus(nullptr, nullptr, L"");
  for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
    testsupport::WriteFile(texts.file(name), std::string(name) + " harbour light\n");
    corpus.AddText(texts.wpath() + L"/" + tFromUTF8(name), tFromUTF8(name));
  }
  ASSERT_EQ(corpus.GetNumTexts(), 3);
  CDlgCorpusConfigure dlg(nullptr, &corpus);
  dlg.Show();
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* name;
    int button;
  } buttons[] = {{"corpus_config.add_text", CDlgCorpusConfigure::ID_ADD_SINGLE},
                 {"corpus_config.add_folder", CDlgCorpusConfigure::ID_ADD_MULTI},
                 {"corpus_config.select_all", CDlgCorpusConfigure::ID_SELECT_ALL},
                 {"corpus_config.remove", CDlgCorpusConfigure::ID_REMOVE},
                 {"corpus_config.encrypt", CDlgCorpusConfigure::ID_ENCRYPT},
                 {"corpus_config.encrypt_all", CDlgCorpusConfigure::ID_ENCRYPT_ALL},
                 {"corpus_config.move_up", CDlgCorpusConfigure::ID_MOVE_UP},
                 {"corpus_config.move_down", CDlgCorpusConfigure::ID_MOVE_DOWN}};
  auto enabled = [&](int button) {
    dlg.UpdateButtons();
    return dlg.FindWindow(CDlgCorpusConfigure::Id(button))->IsEnabled();
  };
  // Runs the command by its button or by name.
  auto route = [&](const char* name, bool byButton) {
    for (const auto& b : buttons)
      if (std::string(b.name) == name && byButton) {
        wxCommandEvent click(wxEVT_BUTTON, CDlgCorpusConfigure::Id(b.button));
        click.SetEventObject(dlg.FindWindow(click.GetId()));
        dlg.GetEventHandler()->ProcessEvent(click);
        return;
      }
    tcCommandRegistry::tcTargetScope on(registry, &dlg);
    EXPECT_EQ(registry.Run(name), teCommandRun::Ran) << name;
  };
  for (const auto& b : buttons) {
    const tsCommand* c = registry.Find(std::string(b.name));
    ASSERT_NE(c, nullptr) << b.name;
    EXPECT_FALSE(tCommandLabel(*c).empty()) << b.name;
    EXPECT_EQ(tCommandLabel(*c).find(L'\t'), std::wstring::npos) << b.name;
    EXPECT_FALSE(tCommandHelp(*c).empty()) << b.name;
  }
  for (int greyed : {CDlgCorpusConfigure::ID_MOVE_UP, CDlgCorpusConfigure::ID_MOVE_DOWN})
    EXPECT_FALSE(enabled(greyed)) << greyed;
  {
    tcCommandRegistry::tcTargetScope on(registry, &dlg);
    EXPECT_EQ(registry.Run("corpus_config.move_up"), teCommandRun::NotEnabled);
  }

  // Select all selects every text; Encrypt the selected one, Encrypt all
  // the rest, each with the password asked for.
  for (const bool byButton : {true, false}) {
    dlg.GetTextsGrid()->ClearSelection();
    route("corpus_config.select_all", byButton);
    EXPECT_EQ(dlg.GetSelectedTexts().size(), 3u) << byButton;
  }
  services.messages->textAnswer = std::make_unique<std::wstring>(L"secret");
  dlg.GetTextsGrid()->ClearSelection();
  dlg.GetTextsGrid()->SelectRow(0);
  ASSERT_TRUE(enabled(CDlgCorpusConfigure::ID_ENCRYPT));
  route("corpus_config.encrypt", true);
  auto encrypted = [&] {
    int n = 0;
    for (int i = 0; i < corpus.GetNumTexts(); ++i)
      if (corpus.GetText(i)->GetFilePath().find(L".tecrypt") != std::wstring::npos) ++n;
    return n;
  };
  EXPECT_EQ(encrypted(), 1);
  route("corpus_config.encrypt_all", false);
  EXPECT_EQ(encrypted(), 3);
  ASSERT_EQ(corpus.GetNumTexts(), 3);

  // Remove the selected text, by its button and by name; with none left
  // there is nothing to select, remove or encrypt.
  for (const bool byButton : {true, false, false}) {
    const int before = corpus.GetNumTexts();
    dlg.GetTextsGrid()->ClearSelection();
    dlg.GetTextsGrid()->SelectRow(0);
    ASSERT_TRUE(enabled(CDlgCorpusConfigure::ID_REMOVE)) << byButton;
    route("corpus_config.remove", byButton);
    EXPECT_EQ(corpus.GetNumTexts(), before - 1) << byButton;
  }
  ASSERT_EQ(corpus.GetNumTexts(), 0);
  for (const auto& b : buttons) {
    const bool withoutTexts =
        b.button == CDlgCorpusConfigure::ID_ADD_SINGLE || b.button == CDlgCorpusConfigure::ID_ADD_MULTI;
    if (b.button == CDlgCorpusConfigure::ID_MOVE_UP || b.button == CDlgCorpusConfigure::ID_MOVE_DOWN) continue;
    EXPECT_EQ(enabled(b.button), withoutTexts) << b.name;
    if (withoutTexts) continue;
    tcCommandRegistry::tcTargetScope on(registry, &dlg);
    EXPECT_EQ(registry.Run(b.name), teCommandRun::NotEnabled) << b.name;
  }

  // A sort key moves up and down; at the top it goes no higher.
  wxListCtrl* keys = dlg.GetSortList();
  const std::vector<int> order = corpus.GetSortOrders();
  ASSERT_GE(order.size(), 2u);
  keys->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  route("corpus_config.move_up", true);
  EXPECT_EQ(corpus.GetSortOrders()[0], order[1]);
  EXPECT_FALSE(enabled(CDlgCorpusConfigure::ID_MOVE_UP)) << "the top key moved higher";
  route("corpus_config.move_down", false);
  EXPECT_EQ(corpus.GetSortOrders(), order);
  EXPECT_TRUE(dlg.SortOrderChanged());

  // Add folder asks for the folder: cancelled, nothing is added.
  for (const bool byButton : {true, false}) {
    uitest::ModalAnswers answers({});
    route("corpus_config.add_folder", byButton);
    EXPECT_EQ(answers.titles.size(), 1u) << byButton;
  }
  EXPECT_EQ(corpus.GetNumTexts(), 0);
}

TEST(CorpusPage, SelectedRowsBecomeUsageExamples) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"), "Before it. The harbour light was red. After it.\nA harbour.\n");
  tcCorpus corpus(nullptr, nullptr, L"");
  corpus.AddText(texts.wpath() + L"/alpha.txt", L"alpha.txt");
  std::vector<std::pair<std::wstring, std::wstring>> added;
  // The document window: records the examples, adds no node.
  struct tcOwner : CDlgCorpSearch::tiOwner {
    explicit tcOwner(std::vector<std::pair<std::wstring, std::wstring>>& a) : added(a) {}
    tcNode* AddExample(const std::wstring& example, const std::wstring& source) override {
      added.emplace_back(example, source);
      return nullptr;
    }
    void SelectNode(tcNode*) override {}
    std::vector<std::pair<std::wstring, std::wstring>>& added;
  };
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Corpus"), wxDefaultPosition, wxSize(800, 500));
  CDlgCorpSearch* page = new CDlgCorpSearch(&corpus, frame, nullptr, std::make_unique<tcOwner>(added));
  page->Init();
  frame->Show();
  page->SearchFor(wxT("harbour"));
  ASSERT_TRUE(uitest::PumpUntil(
      [&] {
        page->Poll();
        return page->GetGrid()->GetNumberRows() == 2 && corpus.GetCurrentSearch()->GetWorker()->IsFinished();
      },
      20000));
  EXPECT_TRUE(page->GetQueryBox()->GetValue().empty());  // a search from elsewhere leaves the box alone
  page->GetGrid()->SelectRow(0);
  page->GetGrid()->SelectRow(1, true);
  page->DoAddExamples();
  ASSERT_EQ(added.size(), 2u);
  std::set<std::wstring> sentences{added[0].first, added[1].first};
  EXPECT_EQ(sentences, (std::set<std::wstring>{L"The harbour light was red.", L"A harbour."}));
  EXPECT_EQ(added[0].second, L"alpha");
  frame->Destroy();
  wxYield();
}

// The word list is saved through the program's save chooser (which asks
// before replacing), to the file chosen; no choice writes nothing.
TEST(CorpusPage, TheWordListIsSavedThroughTheSaveChooser) {
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  tcServiceDoubles services;
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"), "harbour light harbour\n");
  tcCorpus corpus(nullptr, nullptr, L"");
  corpus.AddText(texts.wpath() + L"/alpha.txt", L"alpha.txt");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Corpus"), wxDefaultPosition, wxSize(800, 500));
  CDlgCorpSearch* page = new CDlgCorpSearch(&corpus, frame, nullptr, nullptr);
  page->Init();
  frame->Show();
  const std::wstring chosen = texts.wpath() + L"/words.txt";
  services.files->answers.push_back(chosen);
  page->DoSaveWordlist();
  page->DoSaveWordlist();  // cancelled
  EXPECT_EQ(services.files->kinds, (std::vector<std::string>{"save", "save"}));
  ASSERT_FALSE(services.files->names.empty());
  EXPECT_EQ(services.files->names[0], L"Wordlist.txt");
  const std::string words = testsupport::ReadFile(tToUTF8(chosen));
  EXPECT_NE(words.find("harbour,2\n"), std::string::npos) << words;
  std::vector<std::wstring> files;
  tFindAllFilesW(files, texts.wpath(), L"*");
  EXPECT_EQ(files.size(), 2u);
  // A folder that is not there: the user is told which file and why.
  const std::wstring nowhere = texts.wpath() + L"/gone/words.txt";
  services.files->answers.push_back(nowhere);
  services.messages->shown.clear();
  page->DoSaveWordlist();
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(services.messages->shown[0].text,
            tCouldNotSaveText(nowhere, L"Could not create a file in the folder: " + tFromUTF8(strerror(ENOENT))));
  frame->Destroy();
  wxYield();
}

TEST(CorpusPage, AddFolderSearchPauseResortCopySaveAndReopen) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcServiceDoubles services;
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"),
                         "The harbour light was red. A harbour wall stood there.\n" + Lines(3000, "filler words"));
  testsupport::WriteFile(texts.file("beta.txt"), "Every harbour needs a keeper.\nNo match here.\n");

  CDlgCorpSearch* page = tShownCorpusPage(s.window);
  tcCorpus* corpus = s.window->Corpus().GetCorpus();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(corpus, nullptr);
  wxNotebook* nb = s.window->GetNotebook();
  EXPECT_EQ(nb->GetPage(5), page);
  s.window->SetSelectedTab(page, false);

  // The configuration dialog adds the folder; twice adds nothing more.
  {
    CDlgCorpusConfigure dlg(page, corpus);
    dlg.AddFolder(texts.wpath(), L"*.txt", true);
    dlg.AddFolder(texts.wpath(), L"*.txt", true);
    EXPECT_EQ(corpus->GetNumTexts(), 2);
    EXPECT_EQ(dlg.GetTextsGrid()->GetNumberRows(), 2);
    // The key order: the file path first.
    dlg.GetSortList()->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    for (int i = 0; i < 3; ++i) dlg.MoveKey(-1);
    EXPECT_EQ(corpus->GetSortOrders().front(), 9);
    EXPECT_TRUE(dlg.SortOrderChanged());
  }
  corpus->WriteBlocks();

  page->GetQueryBox()->SetValue(wxT("harbour"));
  page->DoSearch();
  tcCorpusSearch* search = corpus->GetCurrentSearch();
  ASSERT_NE(search, nullptr);
  // A translation may give Pause and Resume one word: the button still
  // pauses and resumes by turns (a search that ended meanwhile has nothing
  // left to pause).
  tcCorpusSearchThread* worker = search->GetWorker();
  ASSERT_NE(worker, nullptr);
  testsupport::tcScopedTranslation localised({{"CORPUS_PAUSE", L"Halt"}, {"CORPUS_RESUME", L"Halt"}});
  for (int i = 0; i < 2; ++i) {
    page->DoPauseResume();
    EXPECT_TRUE(worker->IsPaused() || worker->IsFinished()) << i;
    EXPECT_EQ(page->GetPauseButton()->GetLabel(), wxT("Halt"));
    page->DoPauseResume();
    EXPECT_FALSE(worker->IsPaused()) << i;
  }
  localised.Restore();
  page->DoPauseResume();
  EXPECT_EQ(page->GetPauseButton()->GetLabel(), wxT("Resume"));
  page->DoPauseResume();
  EXPECT_EQ(page->GetPauseButton()->GetLabel(), wxT("Pause"));
  EXPECT_FALSE(worker->IsPaused());
  ASSERT_TRUE(uitest::PumpUntil(
      [&] {
        page->Poll();
        return search->GetWorker()->IsFinished() && page->GetGrid()->GetNumberRows() == 3;
      },
      20000))
      << "the search never showed its three rows";
  page->Poll();
  EXPECT_FALSE(page->GetGauge()->IsShown());
  // Sorted by file: alpha's two rows first.
  EXPECT_NE(page->GetGrid()->GetCellValue(0, 3).Find(wxT("alpha.txt")), wxNOT_FOUND);
  EXPECT_NE(page->GetGrid()->GetCellValue(2, 3).Find(wxT("beta.txt")), wxNOT_FOUND);
  EXPECT_EQ(page->GetGrid()->GetCellValue(0, 1), wxT("harbour"));

  page->GetGrid()->SelectRow(0);
  page->GetGrid()->SelectRow(2, true);
  const std::wstring copied = page->GetSelectionCopyText();
  EXPECT_EQ(std::count(copied.begin(), copied.end(), L'\n'), 3);
  EXPECT_NE(copied.find(texts.wpath() + L"/alpha.txt"), std::wstring::npos);  // the whole path
  page->DoCopy();
  EXPECT_EQ(services.clipboard->text, copied);
  page->ResizeColumns();
  // The file's column gives way to the contexts where the page is narrow.
  for (int c = 0; c < 3; ++c) EXPECT_GE(page->GetGrid()->GetColSize(c), 10);
  uitest::Screenshot(s.frame, "corpus_page.png", 800);

  // Automatic search of the selected entry: off, nothing starts; on, the
  // entry's text is searched literally with its hyphens as wildcards.
  page->SetSearchQuery(wxT("harb-"), nullptr);
  EXPECT_EQ(corpus->GetCurrentSearch()->GetQuery(), L"harbour");
  page->SetAutoSearch(true);
  page->SetSearchQuery(wxT("harb-"), nullptr);
  EXPECT_EQ(corpus->GetCurrentSearch()->GetQuery(), L"harb.*");
  page->SetAutoSearch(false);

  // Saved with the document and back on reopening.
  tcDocument* doc = s.window->GetDocument();
  ASSERT_NE(doc, nullptr);
  doc->SetDirty(true);
  ASSERT_TRUE(s.frame->Documents().Save());
  const std::wstring path = s.dir.wpath() + L"/Sample.nomyra";
  ASSERT_TRUE(s.frame->Documents().TryCloseCurrentDocument());
  s.frame->Documents().OpenDocument(path, true, true);
  wxYield();
  CSection* reopened = tGetNumZVWindows() > 0 ? dynamic_cast<CSection*>(tGetZVWindow(0)) : nullptr;
  ASSERT_NE(reopened, nullptr);
  ASSERT_NE(reopened->Corpus().GetCorpus(), nullptr);
  EXPECT_EQ(reopened->Corpus().GetCorpus()->GetNumTexts(), 2);
  EXPECT_EQ(reopened->Corpus().GetCorpus()->GetSortOrders().front(), 9);
}

// The page's Search, Configure, "...", Pause and Save wordlist are the
// window's commands: the button and a run by name do the same (Enter in
// the query box runs Search too), and each button is greyed as its
// command's rule says (Pause while no search runs, the word list without
// texts, "..." while the options show on the row).
TEST(CorpusPage, ThePagesButtonsAreTheWindowsCommands) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcServiceDoubles services;
  testsupport::TempDir texts;
  testsupport::WriteFile(texts.file("alpha.txt"), "The harbour light was red.\nEvery harbour needs a keeper.\n");
  CDlgCorpSearch* page = tShownCorpusPage(s.window);
  ASSERT_NE(page, nullptr);
  tcCorpus* corpus = s.window->Corpus().GetCorpus();
  ASSERT_NE(corpus, nullptr);
  ASSERT_EQ(corpus->GetNumTexts(), 0);
  tcCommandRegistry& registry = tCommands();
  const char* const names[] = {"section.corpus.search", "section.corpus.configure", "section.corpus.options",
                               "section.corpus.pause", "section.corpus.save_wordlist"};
  for (const char* name : names) {
    const tsCommand* c = registry.Find(std::string(name));
    ASSERT_NE(c, nullptr) << name;
    EXPECT_FALSE(tCommandLabel(*c).empty()) << name;
    EXPECT_FALSE(tCommandHelp(*c).empty()) << name;
    ASSERT_NE(page->GetCommandButton(name), nullptr) << name;
  }
  auto enabled = [&](const char* name) {
    page->Poll();
    return page->GetCommandButton(name)->IsEnabled();
  };
  auto press = [&](const char* name) {
    wxWindow* button = page->GetCommandButton(name);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  };
  auto run = [&](const char* name, const tsCommandArguments& arguments = {}) {
    tcSectionChoosingScope on(s.window);
    return registry.Run(name, arguments, true);
  };

  // Greyed: no texts to list the words of, no search to pause.
  for (const char* name : {"section.corpus.save_wordlist", "section.corpus.pause"}) {
    EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(run(name), teCommandRun::NotEnabled) << name;
  }
  EXPECT_TRUE(enabled("section.corpus.search"));
  EXPECT_TRUE(enabled("section.corpus.configure"));

  // Configure opens the configuration dialog, by its button as by name.
  for (const bool byButton : {true, false}) {
    uitest::ModalAnswers answers({[](wxDialog* d) { d->EndModal(wxID_CANCEL); }});
    if (byButton)
      press("section.corpus.configure");
    else
      EXPECT_EQ(run("section.corpus.configure"), teCommandRun::Ran);
    ASSERT_EQ(answers.titles.size(), 1u) << byButton;
    EXPECT_EQ(answers.titles[0], wxString(g_LocEngine.FindTranslation("CORPUS_CONFIGURE"))) << byButton;
  }

  // With a text, the word list is saved where the user chooses.
  corpus->AddText(texts.wpath() + L"/alpha.txt", L"alpha.txt");
  EXPECT_TRUE(enabled("section.corpus.save_wordlist"));
  for (const bool byButton : {true, false}) {
    const std::wstring chosen = texts.wpath() + (byButton ? L"/pressed.txt" : L"/named.txt");
    services.files->answers.push_back(chosen);
    if (byButton)
      press("section.corpus.save_wordlist");
    else
      EXPECT_EQ(run("section.corpus.save_wordlist"), teCommandRun::Ran);
    EXPECT_NE(testsupport::ReadFile(tToUTF8(chosen)).find("harbour,2\n"), std::string::npos) << byButton;
  }

  // Search: the query box's text by the button, a script's text by name
  // (the box keeps its own).
  page->GetQueryBox()->SetValue(wxT("harbour"));
  press("section.corpus.search");
  ASSERT_NE(corpus->GetCurrentSearch(), nullptr);
  EXPECT_EQ(corpus->GetCurrentSearch()->GetQuery(), L"harbour");
  EXPECT_EQ(run("section.corpus.search", {L"keeper"}), teCommandRun::Ran);
  EXPECT_EQ(corpus->GetCurrentSearch()->GetQuery(), L"keeper");
  EXPECT_EQ(page->GetQueryBox()->GetValue(), wxT("harbour"));
  // Enter in the query box is the Search button's command.
  page->GetQueryBox()->SetValue(wxT("light"));
  wxCommandEvent enter(wxEVT_TEXT_ENTER, page->GetQueryBox()->GetId());
  enter.SetEventObject(page->GetQueryBox());
  page->GetQueryBox()->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(corpus->GetCurrentSearch()->GetQuery(), L"light");
  tcCorpusSearch* search = corpus->GetCurrentSearch();
  ASSERT_TRUE(uitest::PumpUntil([&] { return search->GetWorker()->IsFinished() && !enabled("section.corpus.pause"); },
                                20000))
      << "Pause stayed enabled after the search ended";

  // Pause and Resume, while the page shows its Pause (as it does while a
  // search runs).
  page->GetPauseButton()->Show();
  corpus->ClearSearches();
  EXPECT_TRUE(enabled("section.corpus.pause"));
  press("section.corpus.pause");
  EXPECT_EQ(page->GetPauseButton()->GetLabel(), wxT("Resume"));
  EXPECT_EQ(run("section.corpus.pause"), teCommandRun::Ran);
  EXPECT_EQ(page->GetPauseButton()->GetLabel(), wxT("Pause"));

  // "..." greyed where the options have room on the page's row; where the
  // page is too narrow for them it shows and hides them.
  s.frame->SetSize(wxSize(1260, 1000));
  ASSERT_TRUE(uitest::PumpUntil([&] { return !enabled("section.corpus.options"); }, 10000))
      << "the options had no room on a wide page's row";
  EXPECT_TRUE(page->OptionsShown());
  EXPECT_EQ(run("section.corpus.options"), teCommandRun::NotEnabled);
  s.frame->SetSize(wxSize(360, 700));
  ASSERT_TRUE(uitest::PumpUntil([&] { return enabled("section.corpus.options"); }, 10000))
      << "the options stayed on a narrow page's row";
  ASSERT_FALSE(page->OptionsShown());
  press("section.corpus.options");
  EXPECT_TRUE(uitest::PumpUntil([&] { return page->OptionsShown(); }, 10000));
  EXPECT_EQ(run("section.corpus.options"), teCommandRun::Ran);
  EXPECT_TRUE(uitest::PumpUntil([&] { return !page->OptionsShown(); }, 10000));
}

// The corpus's texts and sort order are kept in the document's corpus
// block, which every user of the document shares: Configure takes the right
// to edit the structure and styles. A reader and an editor see it greyed,
// a chosen run is refused with the rights sentence, and the document gets
// no block and nothing unsaved; a structure editor configures: a dialog
// closed with nothing changed leaves the document as it was, a change
// writes the block and marks the document changed.
TEST(CorpusPage, ConfigureTakesTheRightToEditTheStructure) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcServiceDoubles services;
  tcDocument* doc = s.window->GetDocument();
  ASSERT_NE(doc, nullptr);
  CDlgCorpSearch* page = tShownCorpusPage(s.window);
  ASSERT_NE(page, nullptr);
  const tsCommand* configure = tCommands().Find(std::string("section.corpus.configure"));
  ASSERT_NE(configure, nullptr);
  const tGUID corpusBlock = tGUIDFromString(L"{2c50cbf2-909e-4c5a-a8d8-1577dcfebda1}");
  ASSERT_EQ(doc->GetBlockByID(corpusBlock, 0), nullptr);
  for (const tsUserRole& u : tReaderEditorStructureEditor()) {
    SCOPED_TRACE(u.who);
    tcUserAtWork user(doc, u);
    ASSERT_TRUE(user.LoggedOn());
    const bool may = u.EditsStructure();
    doc->ClearDirty();
    page->Poll();
    EXPECT_EQ(may, page->GetCommandButton("section.corpus.configure")->IsEnabled());
    services.messages->shown.clear();
    uitest::ModalAnswers answers({[](wxDialog* d) { d->EndModal(wxID_OK); }});
    tcSectionChoosingScope on(s.window);
    const teCommandRun run = tCommands().Run("section.corpus.configure", {}, true);
    if (!may) {
      // Chosen, it is refused and the user told why at once.
      EXPECT_EQ(teCommandRun::Refused, run);
      EXPECT_TRUE(answers.titles.empty()) << "the dialog came up";
      const std::wstring why = tCommands().WhyNotEnabled(*configure, configure->id);
      EXPECT_EQ(0u, why.find(L"Your user account may not edit the structure and styles of this document")) << tToUTF8(why);
      ASSERT_EQ(1u, services.messages->shown.size());
      EXPECT_EQ(why, services.messages->shown.back().text);
      EXPECT_EQ(doc->GetBlockByID(corpusBlock, 0), nullptr) << "the corpus block was written";
      EXPECT_FALSE(doc->IsDirty());
    } else {
      // Closed with nothing changed: the document is as it was.
      EXPECT_EQ(teCommandRun::Ran, run);
      EXPECT_EQ(answers.titles.size(), 1u);
      EXPECT_EQ(doc->GetBlockByID(corpusBlock, 0), nullptr) << "an unchanged corpus was written";
      EXPECT_FALSE(doc->IsDirty()) << "an unchanged corpus marked the document changed";
      // A key moved up in the dialog: the block is written, the document
      // has an unsaved change.
      uitest::ModalAnswers moved({[](wxDialog* d) {
        CDlgCorpusConfigure* dlg = dynamic_cast<CDlgCorpusConfigure*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->GetSortList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        tcCommandRegistry::tcTargetScope in(tCommands(), dlg);
        EXPECT_EQ(teCommandRun::Ran, tCommands().Run("corpus_config.move_up"));
        d->EndModal(wxID_OK);
      }});
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run("section.corpus.configure", {}, true));
      EXPECT_EQ(moved.titles.size(), 1u);
      EXPECT_NE(doc->GetBlockByID(corpusBlock, 0), nullptr) << "the corpus block was not written";
      EXPECT_TRUE(doc->IsDirty());
    }
  }
  doc->ClearDirty();
}

}  // namespace
