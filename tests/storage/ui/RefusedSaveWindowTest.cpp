// A save of a database document in the main window whose user lost rights
// while he worked, on a SQLite file, a private PostgreSQL cluster and a
// private MariaDB server: bob (in the window) deletes one entry and changes
// another with the rights he had; anna, an administrator in a program
// instance of her own, takes his rights to delete and to edit entries; bob
// saves:
//  - the entry he deleted is listed again at its place, as stored, and the
//    message names it;
//  - the entry he changed keeps his change in the window, unsaved: the
//    document stays marked changed, so closing it asks before that work
//    goes;
//  - with his rights given back, his next save stores the change and the
//    mark goes;
//  - Save As to a file after such a save takes the change left with it.
#include <gtest/gtest.h>

#include <functional>

#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/EntryEditPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

// The first node below n with a "Term" value.
tcNode* FirstTerm(tcNode* n) {
  const tcAttribute* term = n->GetElement() ? n->GetElement()->FindAttributeByName(L"Term") : nullptr;
  if (term && n->HasAttribute(term)) return n;
  for (tcNode* c : n->GetChildren())
    if (tcNode* t = FirstTerm(c)) return t;
  return nullptr;
}

// The first term of the entry as the database holds it, read by anna in a
// session of her own; "(no such entry)" when it holds none of that id.
std::wstring StoredTerm(const std::wstring& ds, uint32_t id) {
  tcDocument stored;
  tcODBC reader;
  if (!OpenSession(reader, stored, ds, L"anna", L"secret")) return L"(not opened)";
  tcNode* read = stored.FindNodeInTree(id);
  bool invalidated = false;
  std::wstring term = L"(no such entry)";
  if (read && reader.LoadEntry(read, invalidated))
    term = FirstTerm(read) ? FirstTerm(read)->GetAttributeSByName(L"Term") : std::wstring();
  reader.DetachDoc();
  return term;
}

bool Told(const tcServiceDoubles& services, const std::wstring& part) {
  for (const auto& m : services.messages->shown)
    if (m.text.find(part) != std::wstring::npos) return true;
  return false;
}

void RefusedWorkStaysInTheWindow(CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds,
                                 const char* screenshot) {
  CSection* section = OpenSampleDatabase(frame, ds, L"bob:pw");
  ASSERT_TRUE(section);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  // The rows' terms (the marks after them left out: a picture, "*" changed).
  auto rows = [&] {
    std::vector<std::wstring> shown = ListRows(section);
    for (std::wstring& text : shown) text = text.substr(0, text.find(L"   "));
    return shown;
  };
  std::vector<std::wstring> before = rows();
  ASSERT_GT(before.size(), 6u);
  tcEntry* doomed = section->Model().List().RowEntry(2);
  tcEntry* edited = section->Model().List().RowEntry(4);
  ASSERT_TRUE(doomed && edited);
  const uint32_t doomedID = doomed->GetID(), editedID = edited->GetID();
  // Named as every save names an entry: by its stored headword, else (a
  // termbase's concept) by its id.
  const std::wstring doomedName =
      doomed->GetLemmaSignL().empty() ? L"(" + std::to_wstring(doomedID) + L")" : doomed->GetLemmaSignL();

  // bob deletes the third row's entry and changes the fifth one's term.
  ASSERT_TRUE(section->EntryEdit().EntryDelete(doomed, true));
  ASSERT_TRUE(uitest::PumpUntil([&] { return rows().size() == before.size() - 1; }, 5000)) << "the row went";
  ASSERT_TRUE(tRequestModify(edited, 1, nullptr));
  tcNode* term = FirstTerm(edited);
  ASSERT_TRUE(term);
  const std::wstring changedTerm = term->GetAttributeSByName(L"Term") + L" (bob's)";
  before[4] = changedTerm;
  term->SetAttributeS(term->GetElement()->FindAttributeByName(L"Term"), changedTerm);
  edited->SetChanged(true, true);
  doc->SetDirty();

  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_DELETEENTRIES, PRIV_EDITENTRIES}, false));
  EXPECT_TRUE(frame->Documents().Save());
  auto joined = [](const std::vector<std::wstring>& list) {
    std::wstring all;
    for (const std::wstring& r : list) all += r + L" | ";
    return wxString(all);
  };
  ASSERT_TRUE(uitest::PumpUntil([&] { return rows() == before; }, 5000))
      << "the deleted entry is listed again: " << joined(rows()) << "\nas before: " << joined(before);
  uitest::Screenshot(frame, screenshot, 300);

  tcNode* back = doc->FindNodeInTree(doomedID);
  ASSERT_TRUE(back) << "back in the document";
  EXPECT_EQ(back, section->Model().List().RowEntry(2)) << "at its place";
  EXPECT_TRUE(Told(services, L"Your user account may not delete entries: these entries were not deleted from the "
                             L"database, where the others still have them; they are back in this window as "
                             L"stored. [" + doomedName + L"]"));
  EXPECT_TRUE(Told(services, L"Your user account may not add or change these entries: they were not saved; they "
                             L"are kept in this window."));
  tcNode* kept = doc->FindNodeInTree(editedID);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(static_cast<tcEntry*>(kept)->HasChanged());
  EXPECT_EQ(changedTerm, FirstTerm(kept)->GetAttributeSByName(L"Term"));
  EXPECT_TRUE(doc->IsDirty()) << "bob's change is kept unsaved: closing asks before it goes";
  EXPECT_EQ(0u, frame->GetStatusBar()->GetStatusText(0).find("Saved in part: ")) << frame->GetStatusBar()->GetStatusText(0);

  // With his rights back, bob's next save stores the change: nothing is
  // left unsaved, and the mark goes.
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_DELETEENTRIES, PRIV_EDITENTRIES}, true));
  EXPECT_TRUE(frame->Documents().Save());
  EXPECT_FALSE(static_cast<tcEntry*>(kept)->HasChanged());
  EXPECT_FALSE(doc->IsDirty()) << "everything stored";
  EXPECT_EQ(0u, frame->GetStatusBar()->GetStatusText(0).find("Saved: ")) << frame->GetStatusBar()->GetStatusText(0);
  EXPECT_EQ(changedTerm, StoredTerm(ds, editedID));
  EXPECT_NE(L"(no such entry)", StoredTerm(ds, doomedID)) << "the deletion refused stays undone";
}

// After a save in part, Save As of the database document to a file of the
// program's own takes what the save left, unsaved, with it: the file holds
// bob's change, which the database still lacks, and the window's document,
// now the file's, has nothing left unsaved.
void KeptWorkGoesWithSaveAs(CFrameWindow* frame, const std::wstring& ds, const std::wstring& file) {
  CSection* section = OpenSampleDatabase(frame, ds, L"bob:pw");
  ASSERT_TRUE(section);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcEntry* edited = section->Model().List().RowEntry(4);
  ASSERT_TRUE(doc && edited);
  const uint32_t editedID = edited->GetID();
  ASSERT_TRUE(tRequestModify(edited, 1, nullptr));
  tcNode* term = FirstTerm(edited);
  ASSERT_TRUE(term);
  const std::wstring storedTerm = term->GetAttributeSByName(L"Term"), changedTerm = storedTerm + L" (bob's)";
  term->SetAttributeS(term->GetElement()->FindAttributeByName(L"Term"), changedTerm);
  edited->SetChanged(true, true);
  doc->SetDirty();
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, false));
  EXPECT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(doc->IsDirty()) << "the save was in part";
  ASSERT_TRUE(frame->Documents().SaveAs(kGuidHalvorFile, file));
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(file, tApp()->GetCurrentIO()->GetDatasource());
  tcDocument copy;
  ASSERT_TRUE(ReadNativeFile(file, copy));
  tcNode* inFile = copy.FindNodeInTree(editedID);
  ASSERT_TRUE(inFile && FirstTerm(inFile));
  EXPECT_EQ(changedTerm, FirstTerm(inFile)->GetAttributeSByName(L"Term")) << "what the save left";
  EXPECT_EQ(storedTerm, StoredTerm(ds, editedID)) << "the database refused it";
}

class RefusedSaveWindow : public FrameTestFixture {};

TEST_F(RefusedSaveWindow, SaveAsAfterASaveInPartTakesWhatWasLeft) {
  KeptWorkGoesWithSaveAs(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/kept.sqlite|kp_",
                         m_dir.wpath() + L"/kept.nomyra");
}

TEST_F(RefusedSaveWindow, OnASQLiteFile) {
  RefusedWorkStaysInTheWindow(frame, *services, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/refused.sqlite|rf_",
                              "refused_save_sqlite.png");
}

class RefusedSaveWindowOnPostgreSQL : public PgWindowSuite {};

TEST_F(RefusedSaveWindowOnPostgreSQL, TheDeletedEntryIsBackAndTheChangeKept) {
  RefusedWorkStaysInTheWindow(frame, *services, L"NomyraTest|rf_", "refused_save_postgresql.png");
}

TEST_F(RefusedSaveWindowOnPostgreSQL, SaveAsAfterASaveInPartTakesWhatWasLeft) {
  KeptWorkGoesWithSaveAs(frame, L"NomyraTest|kp_", m_dir.wpath() + L"/kept.nomyra");
}

class RefusedSaveWindowOnMariaDb : public MariaDbWindowSuite {};

TEST_F(RefusedSaveWindowOnMariaDb, TheDeletedEntryIsBackAndTheChangeKept) {
  RefusedWorkStaysInTheWindow(frame, *services, server->ConnectionString() + L"|rf_", "refused_save_mariadb.png");
}

}  // namespace
