// File > Compare's actions on a database document another session shares:
// a dictionary of "bank" and "dog" stored by anna for bob and carl, compared
// with a file of "bank", "dog" and "cat". Each action (Add, Replace, Merge,
// Delete, alone and in a batch) is judged by the rights the database holds
// for the user when it is taken, not by those his session read when it
// opened the document, and a Replace or Merge checks the stored entry out
// first, as an edit in the windows does: one carl holds in a session of his
// own is left as it is and the user is told who holds it. A CSV file merged
// into the document updates the entries its lines name under the same
// rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compare/CompareSession.h"
#include "import/ImportCSV.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "section/SectionDocs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/LoadedSession.h"
#include "storage/ODBC.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// A session of the document as the program keeps it: every entry read, its
// check-outs through the document's IO, which tells the test's reporter.
struct tsSession : dbtest::tsSessionOf<tcODBC> {
  tcCheckoutControllerIO keeper{&doc, &io};
  tcTestReporter reporter;
  tsSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) : tsSessionOf(ds, user, password) {
    io.SetReporter(&reporter);
  }
  ~tsSession() { io.SetReporter(nullptr); }
  tcLanguage* Section() { return doc.GetLanguage(0); }
  tcEntry* Find(const wchar_t* headword) {
    const std::vector<tcEntry*> found = Section()->FindEntries(headword);
    return found.empty() ? nullptr : found.front();
  }
  std::wstring Told() const {
    std::wstring all;
    for (teReportSeverity s : {teReportSeverity::Info, teReportSeverity::Warning, teReportSeverity::Error})
      for (const std::wstring& t : reporter.Texts(s)) all += t + L"\n";
    return all;
  }
};

tsCompareItem* ItemOf(tcCompareSession& compare, const wchar_t* headword) {
  for (const auto& item : compare.m_apItems)
    if (item->pRight && item->pRight->GetLemmaSignL() == headword) return item.get();
  return nullptr;
}

class SQLiteCompareRights : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Store(int k) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|cr" + std::to_wstring(k) + L"_";
    sectiontest::Dict dict({L"bank", L"dog"}, true);
    EXPECT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(*dict.doc, ds));
    return ds;
  }
  testsupport::TempDir dir;
};

// The actions, each on a fresh comparison of the session's document.
struct tsAction {
  const char* what;
  int right;              // the privilege it takes
  const wchar_t* entry;   // the entry of the open document it changes (null: it adds "cat")
  bool (*take)(tcCompareSession&);
};

const tsAction kActions[] = {
    {"Add", PRIV_ADDENTRIES, nullptr, [](tcCompareSession& c) { return c.DoAdd(ItemOf(c, L"cat")); }},
    {"Replace", PRIV_EDITENTRIES, L"bank", [](tcCompareSession& c) { return c.DoReplace(ItemOf(c, L"bank")); }},
    {"Merge", PRIV_EDITENTRIES, L"bank", [](tcCompareSession& c) { return c.DoMerge(ItemOf(c, L"bank")); }},
    {"Delete", PRIV_DELETEENTRIES, L"dog",
     [](tcCompareSession& c) { return c.DeleteLeftEntries({ItemOf(c, L"dog")}, true) == 1; }},
    {"a batch's Replace always", PRIV_EDITENTRIES, L"bank",
     [](tcCompareSession& c) {
       tsBatchMergeOptions o;
       o.bAddAll = false;
       o.bReplaceAlways = true;
       // The pair differs only where the comparison says so: it is made to.
       ItemOf(c, L"bank")->nResult = 1;
       tcProgress progress;
       return c.DoBatchMerge(o, progress).nReplaced == 1;
     }},
    {"a batch's Add all", PRIV_ADDENTRIES, nullptr,
     [](tcCompareSession& c) {
       tsBatchMergeOptions o;
       o.bAddAll = true;
       tcProgress progress;
       return c.DoBatchMerge(o, progress).nAdded == 1;
     }},
};

std::unique_ptr<tcDocument> OtherFile() {
  sectiontest::Dict other({L"bank", L"dog", L"cat"}, true);
  return std::move(other.doc);
}

// Whether the action changed the entry it acts on (or added the cat).
bool Changed(tsSession& s, const tsAction& a) {
  if (!a.entry) return s.Find(L"cat") != nullptr;
  tcEntry* e = s.Find(a.entry);
  return !e || e->HasChanged();
}

TEST_F(SQLiteCompareRights, EachActionTakesTheRightAsStoredWhenItIsTaken) {
  // Who acts: anna with every right; bob, whom another session of anna's
  // makes a reader after he opened the document (his session's copy of
  // the users still grants him everything); bob lacking only the action's
  // right as stored from the start.
  enum teWho { Anna, BobDemotedLater, BobLackingFromTheStart };
  int k = 0;
  for (const tsAction& a : kActions) {
    SCOPED_TRACE(a.what);
    for (teWho who : {Anna, BobDemotedLater, BobLackingFromTheStart}) {
      SCOPED_TRACE(who == Anna ? "anna" : who == BobDemotedLater ? "bob demoted later" : "bob lacking it");
      const std::wstring ds = Store(k++);
      if (who == BobLackingFromTheStart)
        ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, std::to_wstring(a.right).c_str()));
      tsSession s(ds, who == Anna ? L"anna" : L"bob", who == Anna ? L"secret" : L"pw");
      ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
      if (who == BobDemotedLater) {
        ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
        ASSERT_TRUE(s.doc.GetUserManager()->GetCurrentUser()->HasPrivilege(a.right)) << "bob's copy in memory";
      }
      tcCompareSession compare(&s.doc, L"/tmp/other.nomyra", false);
      compare.AdoptRightDocument(OtherFile());
      ASSERT_TRUE(ItemOf(compare, a.entry ? a.entry : L"cat")) << "the pair is listed";
      const bool may = who == Anna;
      EXPECT_EQ(may, a.take(compare));
      EXPECT_EQ(may, Changed(s, a)) << "the open document";
      const std::wstring told = s.Told();
      if (may) {
        EXPECT_EQ(L"", told);
        continue;
      }
      EXPECT_EQ(1u, s.reporter.Texts(teReportSeverity::Warning).size()) << "told once: " << tToUTF8(told);
      const std::wstring refusal = a.right == PRIV_ADDENTRIES    ? L"may not add entries"
                                   : a.right == PRIV_EDITENTRIES ? L"may not edit entries"
                                                                 : L"may not delete entries";
      EXPECT_NE(std::wstring::npos, told.find(refusal)) << tToUTF8(told);
      EXPECT_FALSE(s.doc.IsDirty());
      if (a.entry) EXPECT_FALSE(s.io.SharedStorage()->HoldsCheckout(s.Find(a.entry)->GetID())) << "checked out";
    }
  }
}

TEST_F(SQLiteCompareRights, AReplaceOrMergeLeavesAnEntryAnotherSessionHolds) {
  int k = 100;
  for (const tsAction& a : kActions) {
    if (!a.entry || a.right != PRIV_EDITENTRIES) continue;
    SCOPED_TRACE(a.what);
    const std::wstring ds = Store(k++);
    // carl checks "bank" out in a session of his own.
    tsSession carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    tcCheckout held;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(carl.io.RequestCheckout(carl.Find(L"bank"), held, changed)) << tToUTF8(carl.Errors());
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << tToUTF8(anna.Errors());
    tcCompareSession compare(&anna.doc, L"/tmp/other.nomyra", false);
    compare.AdoptRightDocument(OtherFile());
    EXPECT_FALSE(a.take(compare));
    EXPECT_FALSE(anna.Find(L"bank")->HasChanged()) << "the entry carl holds";
    EXPECT_FALSE(anna.doc.IsDirty());
    const std::wstring told = anna.Told();
    EXPECT_NE(std::wstring::npos, told.find(L"checked out by carl")) << tToUTF8(told);
    // What carl does not hold goes on.
    EXPECT_TRUE(compare.DoReplace(ItemOf(compare, L"dog")));
    EXPECT_TRUE(anna.Find(L"dog")->HasChanged());
    EXPECT_TRUE(anna.io.SharedStorage()->HoldsCheckout(anna.Find(L"dog")->GetID())) << "the dog, as it was replaced";
    // Once carl gives it back, the replace goes on.
    ASSERT_TRUE(carl.io.SharedStorage()->ReleaseAllCheckouts());
    EXPECT_TRUE(a.take(compare)) << tToUTF8(anna.Told());
    EXPECT_TRUE(anna.Find(L"bank")->HasChanged());
  }
}

// A CSV merge whose lines name entries already there updates them: the
// right to edit entries as the database holds it when the first is met,
// and each entry's check-out without a question. bob made a reader by
// another session after he opened the document updates nothing and is
// told; anna, while carl holds "bank", updates "dog" and is told who holds
// "bank"; anna alone updates both.
TEST_F(SQLiteCompareRights, ACSVMergeUpdatesEntriesByTheRightsAsStoredAndTheirCheckOuts) {
  enum teCase { BobDemotedLater, CarlHoldsBank, AnnaAlone };
  int k = 200;
  for (teCase c : {BobDemotedLater, CarlHoldsBank, AnnaAlone}) {
    SCOPED_TRACE(c == BobDemotedLater ? "bob demoted later" : c == CarlHoldsBank ? "carl holds bank" : "anna alone");
    const std::wstring ds = Store(k++);
    std::unique_ptr<tsSession> carl;
    if (c == CarlHoldsBank) {
      carl = std::make_unique<tsSession>(ds, L"carl", L"pw");
      ASSERT_TRUE(carl->ok) << tToUTF8(carl->Errors());
      tcCheckout held;
      teChangedStatus changed = CHANGED_NONE;
      ASSERT_TRUE(carl->io.RequestCheckout(carl->Find(L"bank"), held, changed)) << tToUTF8(carl->Errors());
    }
    const bool bob = c == BobDemotedLater;
    tsSession s(ds, bob ? L"bob" : L"anna", bob ? L"pw" : L"secret");
    ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
    if (bob) {
      ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
      ASSERT_TRUE(s.doc.GetUserManager()->GetCurrentUser()->HasPrivilege(PRIV_EDITENTRIES)) << "bob's copy in memory";
    }
    testsupport::WriteFile(dir.file("in.csv"), "bank,a slope\ndog,an animal\n");
    tcImporterCSV csv;
    csv.SetReporter(&s.reporter);
    csv.AttachDoc(&s.doc);
    tsCSVImportSettings settings;
    settings.bSplitIntoFields = true;
    settings.aColumns = {{L"Lemma::LemmaSign", 0}, {L"Lemma::Sense::Definition::Definition", 0}};
    ASSERT_GT(csv.OpenDatasource(dir.wpath() + L"/in.csv"), 0);
    csv.RunImport(settings, L",", L"\"");
    csv.DetachDoc();
    csv.SetReporter(nullptr);
    const std::wstring told = s.Told();
    const bool bankUpdated = c == AnnaAlone, dogUpdated = c != BobDemotedLater;
    EXPECT_EQ(bankUpdated, s.Find(L"bank")->HasChanged()) << tToUTF8(told);
    EXPECT_EQ(dogUpdated, s.Find(L"dog")->HasChanged()) << tToUTF8(told);
    EXPECT_EQ(2, s.Section()->GetNumEntries()) << "no entry added for a line naming one there";
    for (const wchar_t* hw : {L"bank", L"dog"}) {
      const bool updated = hw[0] == L'b' ? bankUpdated : dogUpdated;
      EXPECT_EQ(updated, s.io.SharedStorage()->HoldsCheckout(s.Find(hw)->GetID())) << tToUTF8(hw) << " checked out";
    }
    if (c == BobDemotedLater) EXPECT_NE(std::wstring::npos, told.find(L"may not edit entries")) << tToUTF8(told);
    if (c == CarlHoldsBank) EXPECT_NE(std::wstring::npos, told.find(L"checked out by carl")) << tToUTF8(told);
    if (c == AnnaAlone) EXPECT_EQ(std::wstring::npos, told.find(L"may not")) << tToUTF8(told);
  }
}

}  // namespace
