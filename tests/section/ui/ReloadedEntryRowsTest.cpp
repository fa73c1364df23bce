// The entry list of a database termbase, indexed by term, after entries
// were read again from the database: by the save that finds a check-out
// taken over (it restores the entry), and by a load after the change poll
// found entries another user saved. Every such entry keeps its rows: its
// term in the first column at its sorted place, its other terms in the
// second, as after a fresh open. And the tree's drop of a node whose
// concept another user deleted meanwhile, which is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "common/Modify.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/TreePointer.h"
#include "section/ui/ZVListCtrl.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The sample termbase in a SQLite database for anna and bob, open in the
// main window as anna.
class ReloadedEntryRows : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/rows.sqlite|tb_";
    ASSERT_NO_FATAL_FAILURE(dbtest::ExportNativeToDatabase(sample, ds, {{L"anna", L"secret"}, {L"bob", L"pw"}}));
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
    ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
    window = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->Model().List().SortBy()) << "a termbase's list is indexed by its terms";
  }
  // The rows' index values, top to bottom ("-" for a row without one).
  std::vector<std::wstring> Values() {
    std::vector<std::wstring> rows;
    for (int i = 0; i < window->Model().List().NumRows(); ++i) rows.push_back(window->Model().List().Rows().GetRowValue(i));
    return rows;
  }
  // What the list shows: both columns of every row.
  std::string Shown() {
    std::string s;
    for (int i = 0; i < window->Entries().ShownRowCount(); ++i)
      s += tToUTF8(window->Entries().ShownText(i, 0)) + " | " + tToUTF8(window->Entries().ShownText(i, 1)) + "\n";
    return s;
  }
  // The "Other" column of the entry's first row.
  std::wstring OtherColumn(const tcEntry* entry) {
    for (int i = 0; i < window->Model().List().NumRows(); ++i)
      if (window->Model().List().RowEntry(i) == entry) return window->Entries().ShownText(i, 1);
    return L"(no row)";
  }
  tcEntry* EntryOfTerm(const std::wstring& english) {
    tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* e = section->GetEntry(i);
      if (e->GetNumChildren() > 0 && !e->IsNew() && e->GetChild(0)->GetAttributeSByName(L"Term") == english) return e;
    }
    return nullptr;
  }
  // Bob, in a session of his own: each English term's concept read and
  // checked out for edit to change, then his changes saved; anna's poll
  // then finds them.
  void AsBob(const std::vector<std::wstring>& englishTerms,
             const std::function<void(tcDocument&, tcEntry*, size_t)>& edit) {
    {
      dbtest::ScopedSettings settings;
      tcDocument doc;
      tcODBC bob;
      bob.AttachDoc(&doc);
      bob.SetAuthCredentials(L"bob", L"pw");
      ASSERT_EQ(1, bob.OpenDatasource(ds));
      int step = 0, r;
      do r = bob.LoadDictionary(step);
      while (r > 0);
      ASSERT_EQ(0, r);
      tcLanguage* section = doc.GetSection(0);
      for (size_t k = 0; k < englishTerms.size(); ++k) {
        tcEntry* e = nullptr;
        for (int i = 0; i < section->GetNumEntries() && !e; ++i) {
          bool invalidated = false;
          ASSERT_TRUE(bob.LoadEntry(section->GetEntry(i), invalidated, false));
          if (section->GetEntry(i)->GetChild(0)->GetAttributeSByName(L"Term") == englishTerms[k])
            e = section->GetEntry(i);
        }
        ASSERT_TRUE(e) << tToUTF8(englishTerms[k]);
        tcCheckout status;
        teChangedStatus changed = CHANGED_NONE;
        ASSERT_TRUE(bob.RequestCheckout(e, status, changed));
        edit(doc, e, k);
      }
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, bob.Save(saved));
      bob.DetachDoc();
    }
    auto* io = tDatabaseIO(tApp()->GetCurrentIO());
    ASSERT_TRUE(io);
    bool invalidated = false;
    ASSERT_TRUE(io->CheckDocUpToDate(nullptr, invalidated));
  }
  // The idle passes a user's pause gives the window.
  void Settle() {
    int rounds = 0;
    uitest::PumpUntil([&] {
      window->Refreshes().DoIdleWork();
      return ++rounds > 4;
    });
  }

  std::wstring ds;
  CSection* window = nullptr;
};

// The save finds that the entry's check-out went to another session: it
// keeps a copy of the changes as a new entry and reads the entry again.
TEST_F(ReloadedEntryRows, ASaveThatRestoresAnEntryKeepsItsRow) {
  std::vector<std::wstring> expected = Values();
  ASSERT_NE(expected.end(), std::find(expected.begin(), expected.end(), L"folder")) << Shown();
  tcEntry* entry = EntryOfTerm(L"folder");
  ASSERT_TRUE(entry);
  window->Model().Selection().SelectEntry(entry->GetID(), true);
  ASSERT_TRUE(tRequestModify(entry, 1, nullptr));
  entry->GetChild(1)->SetAttributeSByName(L"Term", L"Verzeichnis");
  entry->SetChanged(true, true);
  tApp()->GetCurrentDoc()->SetDirty();
  {
    // The check-out row goes, as when another session of this account took
    // the entry over.
    dbtest::TableWriter w(ds);
    tcDbTable* checkouts = w.Start(L"checkouts");
    ASSERT_TRUE(checkouts->Delete(checkouts->Col("node_id") + wxString::Format(" = %u", entry->GetID())));
    w.CommitAll();
  }
  ASSERT_TRUE(frame->Documents().Save());
  Settle();
  entry = EntryOfTerm(L"folder");
  ASSERT_TRUE(entry) << "the entry is read again";
  EXPECT_EQ(L"Ordner", entry->GetChild(1)->GetAttributeSByName(L"Term"));
  // The copy of the changes is a new entry with the same term.
  expected.insert(std::find(expected.begin(), expected.end(), L"folder"), L"folder");
  EXPECT_EQ(expected, Values()) << Shown();
  EXPECT_EQ(L"[Ordner, dossier]", OtherColumn(entry)) << Shown();
  tcEntry* copy = nullptr;
  for (int i = 0; i < window->Model().List().NumRows(); ++i)
    if (tcEntry* e = window->Model().List().RowEntry(i); e && e->IsNew()) copy = e;
  ASSERT_TRUE(copy) << Shown();
  EXPECT_EQ(L"[Verzeichnis, dossier]", OtherColumn(copy)) << "a new entry's terms show: it has no other content";
}

// Another user saves three entries (one with a new English term); anna's
// next load finds them changed, reads them again, and the list shows each
// with its new terms at its sorted place.
TEST_F(ReloadedEntryRows, EntriesSavedByAnotherUserKeepTheirRowsWhenReadAgain) {
  const struct {
    const wchar_t *newEnglish, *german;
  } edits[] = {{L"data file", L"Datendatei"}, {L"term", L"Terminus"}, {L"backup", L"Sicherung"}};
  ASSERT_NO_FATAL_FAILURE(AsBob({L"file", L"term", L"backup"}, [&](tcDocument&, tcEntry* e, size_t k) {
    e->GetChild(0)->SetAttributeSByName(L"Term", edits[k].newEnglish);
    e->GetChild(1)->SetAttributeSByName(L"Term", edits[k].german);
    e->SetChanged(true, true);
  }));
  // Anna's poll found the change; her next load reads the three entries.
  ASSERT_EQ(1, tRequestLoadAll(tApp()->GetCurrentDoc(), nullptr, false));
  Settle();
  const std::vector<std::wstring> expected = {L"concept",  L"data file",       L"definition",   L"folder",
                                              L"keyboard shortcut",           L"source language", L"spell checker",
                                              L"target language",             L"term",            L"termbase",
                                              L"translation memory",          L"backup"};
  std::vector<std::wstring> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, Values()) << Shown();
  EXPECT_EQ(L"[Datendatei, fichier]", OtherColumn(EntryOfTerm(L"data file"))) << Shown();
  EXPECT_EQ(L"[Terminus, terme]", OtherColumn(EntryOfTerm(L"term"))) << Shown();
  EXPECT_EQ(L"[Sicherung, copie de sauvegarde]", OtherColumn(EntryOfTerm(L"backup"))) << Shown();
}

// Anna drags a term of a concept in its tree; bob deletes the concept in
// his session before she drops it, and her poll takes it out: nothing
// moves, and she is told to select the entry again, the log keeping the
// line.
TEST_F(ReloadedEntryRows, ADragWhoseNodeAnotherSessionDeletedIsTold) {
  tcEntry* entry = EntryOfTerm(L"folder");
  ASSERT_TRUE(entry);
  window->Model().Selection().SelectEntry(entry->GetID(), true);
  window->Refreshes().DoIdleWork();
  CLemmaTree* tree = tShownEntryTree(window);
  ASSERT_TRUE(tree);
  tree->ThawNow();
  ASSERT_GE(entry->GetNumChildren(), 2);
  const bool dragging = tInterfaceOptions().TreeViewDragAndDrop;
  tInterfaceOptions().TreeViewDragAndDrop = true;
  wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, tree->FindItemForNode(entry->GetChild(1)));
  tree->GetEventHandler()->ProcessEvent(begin);
  ASSERT_TRUE(tree->Pointer().IsDragging());
  const wxTreeItemId target = tree->FindItemForNode(entry->GetChild(0));
  ASSERT_NO_FATAL_FAILURE(AsBob({L"folder"}, [](tcDocument& doc, tcEntry* e, size_t) {
    doc.DeleteTreeFromDoc(e);
    doc.DeleteTreeFromMem(e);
  }));
  EXPECT_FALSE(EntryOfTerm(L"folder")) << "anna's poll took the concept out";
  services->messages->shown.clear();
  const size_t before = kwVisibleWarningCount();
  wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, target);
  tree->GetEventHandler()->ProcessEvent(end);
  tInterfaceOptions().TreeViewDragAndDrop = dragging;
  const std::wstring gone = L"EndDrag: Drag source node may have possibly been deleted (e.g. remotely by another "
                            L"user); please re-select the entry and try again";
  EXPECT_EQ(services->messages->Texts(), std::vector<std::wstring>{gone});
  const std::vector<std::wstring> logged = kwVisibleWarnings(before);
  EXPECT_NE(std::find(logged.begin(), logged.end(), gone), logged.end());
  EXPECT_FALSE(tree->Pointer().IsDragging());
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "nothing moved";
}

}  // namespace
