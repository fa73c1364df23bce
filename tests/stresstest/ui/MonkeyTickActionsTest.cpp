#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/treectrl.h>

#include "StressUiTestSupport.h"
#include "corpus/Corpus.h"
#include "fendcore/base/Files.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/styles/Styles.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/DictWindow.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"
#include "section/ui/SectionSearch.h"
#include "section/ui/SampleInMainWindow.h"
#include "stresstest/Monkey.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"

namespace {

using stresstest::DictInMainWindow;
using stresstest::LogCapture;
using stresstest::RunningScope;

// A window on a document without sections (XML mode): selecting writes
// only the XML-mode line, and selects nothing.
TEST(MonkeyTickActions, SelectEntryInXMLModeOnlyLogs) {
  sectiontest::Dict d({L"one", L"two"});
  d.doc->SetDocumentType(L"XML");  // a generic XML document: every element is a row
  tApp()->SetNoUserInteraction(true);
  tApp()->AppSetDoc(d.doc.get());
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("XML"), wxDefaultPosition, wxSize(900, 700));
  frame->Show();
  CSection* w = new CSection(frame, tSectionWindowID(d.doc->GetDictionary()), d.doc.get(), d.doc->GetDictionary());
  tAddZVWindow(w);
  ASSERT_FALSE(w->IsSectionNode());
  ASSERT_GT(w->Model().List().NumRows(), 0) << "the window lists no rows";
  for (unsigned seed = 1; seed <= 5; ++seed) {
    RunningScope running(seed);
    LogCapture log;
    tTickSelectEntry();
    EXPECT_EQ(log.Count(L"MONKEY: SELECT:"), 0);
    EXPECT_EQ(log.Count(L"MONKEY: XMLMODE SELECT: "), w->Model().List().NumRows() > 0 ? 1 : 0);
    EXPECT_EQ(w->Model().Selection().SelectedEntry(), nullptr);
  }
  CloseSectionWindows({w}, frame);
}

// The program's slot of the selected section names a section of another
// document (one the window does not show): the ticks that select and
// delete entries take them from the selected window's own section.
TEST(MonkeyTickActions, SelectAndDeleteEntryTakeTheWindowsOwnSection) {
  DictInMainWindow s({L"alpha", L"beta", L"gamma"});
  ASSERT_NE(s.window, nullptr);
  sectiontest::Dict other({L"one", L"two", L"three", L"four", L"five", L"six", L"seven"});
  const int n = tGetZVWindowIndex(s.window);
  ASSERT_GE(n, 0);
  auto otherInSlot = [&] {
    if (tApp()->aSections.size() <= static_cast<size_t>(n)) tApp()->aSections.resize(n + 1);
    tApp()->aSections[n].pLanguage = other.section;
    tApp()->SetSelectedSection(n);
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    otherInSlot();
    RunningScope running(seed);
    LogCapture log;
    tTickSelectEntry();
    EXPECT_EQ(log.Count(L"MONKEY: SELECT: NumEntries 3"), 1);
    ASSERT_NE(s.window->Model().Selection().SelectedEntry(), nullptr);
    EXPECT_EQ(s.window->Model().Selection().SelectedEntry()->GetParent(), s.Section());
  }
  otherInSlot();
  RunningScope running(2);
  LogCapture log;
  tTickDeleteEntry();
  EXPECT_EQ(log.Count(L"MONKEY: DELETE: NumEntries 3"), 1);
  EXPECT_EQ(other.section->GetNumEntries(), 7);
  tApp()->aSections[n].pLanguage = s.Section();
}

// The Delete key goes to a node below the entry, never to the entry; an
// entry without descendants is left alone.
TEST(MonkeyTickActions, DeleteSubElementNeverTheEntry) {
  DictInMainWindow s({L"alpha", L"beta"});
  ASSERT_NE(s.window, nullptr);
  tcEntry* e = s.Section()->GetEntry(0);
  tcNodeSet alive;
  alive.AddNode(e);
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    if (e->GetNumChildren() == 0) e->AddChildLast(s.window->GetDocument()->AllocateElementByID(5));
    s.window->Model().Selection().SelectEntry(e->GetID(), true);
    RunningScope running(seed);
    tTickDeleteSubElement();
    EXPECT_NE(s.window->Model().Selection().SelectedNode(), e);
    for (int i = 0; i < 5; ++i) wxYield();  // the tree view takes the key
    ASSERT_TRUE(alive.NodeInSet(e));
  }
  // No descendants: nothing is selected or deleted.
  while (e->GetNumChildren() > 0) {
    tcNode* c = e->GetChild(0);
    s.window->GetDocument()->DeleteTreeFromDoc(c);
    s.window->GetDocument()->DeleteTreeFromMem(c);
  }
  s.window->Model().Selection().SelectEntry(e->GetID(), true);
  RunningScope running(3);
  tTickDeleteSubElement();
  wxYield();
  EXPECT_TRUE(alive.NodeInSet(e));
}

// Ticking include conditions toggles at most two of them and never the
// tree's root.
TEST(MonkeyTickActions, FilterTickConditionsPicksUpToTwoNeverTheRoot) {
  DictInMainWindow s({L"alpha", L"beta"});
  ASSERT_NE(s.window, nullptr);
  CFilter* pane = tShownFilterPane(s.window);
  ASSERT_NE(pane, nullptr);
  wxTreeCtrl* tree = pane->GetTreeI();
  ASSERT_NE(tree, nullptr);
  auto states = [&] {
    std::vector<wxTreeItemId> items;
    GetAllTreeIDs(tree, tree->GetRootItem(), items);
    std::vector<int> out;
    for (const wxTreeItemId& i : items) out.push_back(tree->GetItemState(i));
    return out;
  };
  std::set<int> changes;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    RunningScope running(seed);
    const std::vector<int> before = states();
    ASSERT_GT(before.size(), 2u);
    tTickFilterTickConditions(true);
    const std::vector<int> after = states();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]) << "the root was toggled";
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_LE(changed, 2);
    changes.insert(changed);
  }
  EXPECT_TRUE(changes.count(0));
  EXPECT_GT(*changes.rbegin(), 0);
  tTickFilterClearConditions();
  const std::vector<int> cleared = states();
  for (size_t i = 1; i < cleared.size(); ++i) EXPECT_NE(cleared[i], 1) << i;
}

// The filter and search ticks run the panes' commands by name, as the
// buttons run them: applying filters the window (and unapplies the filter
// applied before), unapplying unfilters it, and the F3 search searches the
// text it typed into the pane.
TEST(MonkeyTickActions, FilterAndSearchTicksRunThePanesCommands) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  ASSERT_EQ(s.window, GetSectionWindowForAction());
  RunningScope running(3);
  for (int round = 0; round < 2; ++round) {
    tTickFilterInclude();
    EXPECT_TRUE(s.window->Filters().IsFiltered()) << "the tick applied no filter";
  }
  tTickFilterUnapply();
  EXPECT_FALSE(s.window->Filters().IsFiltered()) << "the tick left the filter applied";
  tTickF3Search();
  CSearch* pane = tShownSearchPane(s.window);
  ASSERT_NE(pane, nullptr);
  EXPECT_FALSE(pane->GetSearchText().empty());
  EXPECT_EQ(pane->GetSearchText().ToStdWstring(), s.window->Search().LastSearchText())
      << "the tick searched other than the pane's text";
}

// Sort-by picks any item but the first; clearing picks the first.
TEST(MonkeyTickActions, SortByNeverTheFirstItem) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  ASSERT_NE(tShownFormatPane(s.window), nullptr);
  wxChoice* choice = tShownFormatPane(s.window)->GetSortByChoice();
  ASSERT_NE(choice, nullptr);
  ASSERT_GT(choice->GetCount(), 1u);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RunningScope running(seed);
    tTickSortBy();
    EXPECT_GT(choice->GetSelection(), 0);
    tTickSortByClear();
    EXPECT_EQ(choice->GetSelection(), 0);
  }
}

// Fake idle lasts 2 to 119 whole seconds.
TEST(MonkeyTickActions, FakeIdleLength) {
  std::set<long> lengths;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    RunningScope running(seed);
    tTickFakeIdle();
    EXPECT_GE(tStressRun().nFakeIdleMS, 2000);
    EXPECT_LE(tStressRun().nFakeIdleMS, 119000);
    EXPECT_EQ(tStressRun().nFakeIdleMS % 1000, 0);
    lengths.insert(tStressRun().nFakeIdleMS);
  }
  EXPECT_GT(lengths.size(), 50u);
  tStressRun().nFakeIdleMS = -1;
}

// The background colour of the entry style becomes one of the four fixed
// colours or a light colour written in lower case, each channel ec..ff.
TEST(MonkeyTickActions, StylesLightColour) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcStyles* styles = s.window->GetDocument()->GetCurrentStyles();
  ASSERT_NE(styles, nullptr);
  tcStyle* style = styles->FindElementStyleByID(4);
  ASSERT_NE(style, nullptr);
  const std::set<std::wstring> fixed = {L"FFFFFF", L"FFE0E0", L"E0FFE0", L"E0E0FF"};
  int light = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    RunningScope running(seed);
    tTickStyles(s.window->GetDocument());
    const std::wstring c = style->GetColourB();
    if (fixed.count(c)) continue;
    ++light;
    ASSERT_EQ(c.size(), 6u) << tToUTF8(c);
    for (int ch = 0; ch < 3; ++ch) {
      const std::wstring part = c.substr(ch * 2, 2);
      for (wchar_t x : part) EXPECT_TRUE(iswdigit(x) || (x >= L'a' && x <= L'f')) << tToUTF8(c);
      const long v = std::wcstol(part.c_str(), nullptr, 16);
      EXPECT_GE(v, 0xec) << tToUTF8(c);
      EXPECT_LE(v, 0xff) << tToUTF8(c);
    }
  }
  EXPECT_GT(light, 0);
}

// The corpus action's encrypted text: its key derivations run on a worker,
// so the GUI thread handles events while they run (the worker is held at
// its start to show it); once collected, the text is in the corpus with its
// password, and every key check passed. A second one waits its turn, and
// work whose window went is collected without adding anything.
TEST(MonkeyTickActions, EncryptedTextIsPreparedOffTheGuiThread) {
  DictInMainWindow d({L"alpha"});
  ASSERT_TRUE(d.window);
  tcCorpus* corpus = d.window->Corpus().GetCorpus();
  ASSERT_TRUE(corpus);
  LogCapture log;
  RunningScope running(7);
  const std::wstring path = d.dir.wpath() + L"/Plain text.txt";
  testsupport::WriteFile(tToUTF8(path), "A few words to hide.\nAnd a second line.\n");
  const int before = corpus->GetNumTexts();

  tTickHoldBackgroundWork(true);
  ASSERT_TRUE(tTickStartEncryptedText(d.window, path, L"Plain text"));
  EXPECT_FALSE(tTickStartEncryptedText(d.window, path, L"Other")) << "one at a time";
  bool handled = false;
  wxTheApp->CallAfter([&handled] { handled = true; });
  EXPECT_TRUE(uitest::PumpUntil([&] { return handled; }, 10000)) << "the GUI thread handled no event";
  EXPECT_TRUE(tTickBackgroundWorkPending());
  EXPECT_FALSE(tTickBackgroundWorkFinished()) << "the worker ran although held";
  EXPECT_EQ(before, corpus->GetNumTexts());
  tTickHoldBackgroundWork(false);
  // The main timer's tick collects finished work too: while this waits it
  // may take the job first, and then the job is no longer pending.
  ASSERT_TRUE(
      uitest::PumpUntil([] { return tTickBackgroundWorkFinished() || !tTickBackgroundWorkPending(); }, 120000))
      << "the key derivations did not finish within two minutes";
  tTickCollectBackgroundWork(false);
  EXPECT_FALSE(tTickBackgroundWorkPending());
  ASSERT_EQ(before + 1, corpus->GetNumTexts());
  tcCorpusText* text = corpus->GetText(before);
  ASSERT_TRUE(text);
  EXPECT_EQ(path + L".tecrypt", text->GetFilePath());
  EXPECT_TRUE(log.Has(L"ROUNDTRIP TEST PASSED!")) << log.Text();
  EXPECT_TRUE(log.Has(L"[DONE DOING GenerateKeyFromPassword TESTS]")) << log.Text();
  EXPECT_EQ(0, log.Count(L"_ERROR_FAIL_")) << log.Text();

  // The window goes while the work is held: nothing is added, nothing fails.
  // The text's encrypted copy, which the corpus reads, is not written over:
  // this job's copy goes beside it and, never added, goes again.
  const std::string encrypted = testsupport::ReadFile(tToUTF8(path + L".tecrypt"));
  tTickHoldBackgroundWork(true);
  ASSERT_TRUE(tTickStartEncryptedText(d.window, path, L"Gone"));
  ASSERT_TRUE(d.frame->Documents().TryCloseCurrentDocument());
  tTickHoldBackgroundWork(false);
  tTickCollectBackgroundWork(true);
  EXPECT_FALSE(tTickBackgroundWorkPending());
  EXPECT_TRUE(log.Has(L"ADDTEXT:ENCRYPTED:Gone: the corpus window went meanwhile")) << log.Text();
  EXPECT_EQ(encrypted, testsupport::ReadFile(tToUTF8(path + L".tecrypt")));
  EXPECT_FALSE(tFileExists(d.dir.wpath() + L"/Plain text.txt (2).tecrypt"));
}

// The corpus texts are the document's (its corpus block): the actions that
// add and remove one hold to the rights of the page's Configure. A reader
// and an editor get the rights sentence in the log, no text file is made,
// no text goes or comes and the document is left as it was; a structure
// editor's removal writes the block and marks the document changed. An
// encrypted text whose user lost the right while its worker ran is not
// added.
TEST(MonkeyTickActions, CorpusActionsHoldToTheRightsOfConfigure) {
  DictInMainWindow d({L"alpha"});
  ASSERT_TRUE(d.window);
  tcCorpus* corpus = d.window->Corpus().GetCorpus();
  ASSERT_TRUE(corpus);
  tcDocument* doc = d.window->GetDocument();
  ASSERT_TRUE(doc);
  const tGUID corpusBlock = tGUIDFromString(L"{2c50cbf2-909e-4c5a-a8d8-1577dcfebda1}");
  const std::wstring text = d.dir.wpath() + L"/Harbour.txt";
  testsupport::WriteFile(tToUTF8(text), "The harbour light was red.\n");
  const std::wstring refusal = L"Your user account may not edit the structure and styles of this document";
  for (const tsUserRole& u : tReaderEditorStructureEditor()) {
    SCOPED_TRACE(u.who);
    tcUserAtWork user(doc, u);
    ASSERT_TRUE(user.LoggedOn());
    const bool may = u.EditsStructure();
    while (corpus->GetNumTexts() > 0) corpus->RemoveTextByIndex(0);
    ASSERT_TRUE(corpus->AddText(text, L"Harbour"));
    doc->DeleteBlock(corpusBlock, 0);
    doc->ClearDirty();
    LogCapture log;
    RunningScope running(3);

    tTickCorpusRemoveFile();
    EXPECT_EQ(may ? 0 : 1, corpus->GetNumTexts());
    EXPECT_EQ(may, doc->IsDirty());
    EXPECT_EQ(may, doc->GetBlockByID(corpusBlock, 0) != nullptr);
    EXPECT_EQ(may ? 0 : 1, log.Count(L"MONKEY: CORPUS:Remove refused: " + refusal)) << log.Text();
    if (may) continue;

    tTickF6CreateFile();
    EXPECT_EQ(1, corpus->GetNumTexts());
    EXPECT_EQ(0, log.Count(L"F6_CREATEFILE:")) << "a text file was made for nothing";
    EXPECT_EQ(1, log.Count(L"MONKEY: CORPUS:AddText refused: " + refusal)) << log.Text();
    EXPECT_FALSE(tTickStartEncryptedText(d.window, text, L"Hidden"));
    EXPECT_FALSE(tTickBackgroundWorkPending());
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(nullptr, doc->GetBlockByID(corpusBlock, 0));
  }

  tcUserAtWork user(doc, L"sara");
  ASSERT_TRUE(user.LoggedOn());
  user.Take(PRIV_USERMANAGEMENT);
  while (corpus->GetNumTexts() > 0) corpus->RemoveTextByIndex(0);
  doc->ClearDirty();
  LogCapture log;
  RunningScope running(5);
  tTickHoldBackgroundWork(true);
  ASSERT_TRUE(tTickStartEncryptedText(d.window, text, L"Hidden"));
  user.Take(PRIV_STRUCTURE);
  tTickHoldBackgroundWork(false);
  tTickCollectBackgroundWork(true);
  EXPECT_FALSE(tTickBackgroundWorkPending());
  EXPECT_EQ(0, corpus->GetNumTexts());
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(1, log.Count(L"MONKEY: CORPUS:AddText refused: " + refusal)) << log.Text();
}

// The corpus action's new text file keeps a file another program made at
// its name after the look (here in the gap before the write) and takes the
// next name; a name taken at the look is passed over.
TEST(MonkeyTickActions, NewTextFileKeepsAFileMadeAtItsNameMeanwhile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("taken.txt"), "there before");
  const std::vector<std::wstring> names = {L"taken", L"raced", L"free"};
  size_t next = 0;
  int gaps = 0;
  const auto [name, path] = tTickNewTextFile(
      dir.wpath(), [&] { return names.at(next++); },
      [&](const std::wstring& at) {
        if (gaps++ == 0) testsupport::WriteFile(tToUTF8(at), "theirs");
      });
  EXPECT_EQ(L"free", name);
  EXPECT_EQ(dir.wpath() + L"/free.txt", path);
  EXPECT_TRUE(tFileExists(path));
  EXPECT_EQ("there before", testsupport::ReadFile(dir.file("taken.txt")));
  EXPECT_EQ("theirs", testsupport::ReadFile(dir.file("raced.txt")));
  EXPECT_EQ(2, gaps);
}

}  // namespace
