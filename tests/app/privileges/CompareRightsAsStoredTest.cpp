// File > Compare's actions on a database document another session shares:
// a dictionary of "bank" and "dog" stored by anna for bob and carl, compared
// with a file of "bank", "dog" and "cat". Each action (Add, Replace, Merge,
// Delete, alone and in a batch) is judged by the rights the database holds
// for the user when it is taken, not by those his session read when it
// opened the document, and a Replace or Merge checks the stored entry out
// first, as an edit in the windows does: one carl holds in a session of his
// own is left as it is and the user is told who holds it. Two TMX files
// compared unit by unit (the open one stored in the database) change the
// file's entry under the same rules, and count only what they did. A CSV
// file merged into the document updates the entries its lines name under
// the same rules, each line all its entries or none, its refusals told
// once at the end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compare/CompareSession.h"
#include "compare/CompareUnits.h"
#include "import/ImportCSV.h"
#include "import/TMXXLIFFImporter.h"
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
#include "support/KeptFiles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

// Named after the file, not anonymous: a unity batch joins the anonymous
// namespaces of its files, where another file's tsSession would clash.
namespace comparerightsasstored {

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
  // The entry checked out in this session.
  bool CheckOut(tcEntry* entry) {
    tcCheckout held;
    teChangedStatus changed = CHANGED_NONE;
    return entry && io.RequestCheckout(entry, held, changed);
  }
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
  std::wstring Store(int k, const std::vector<std::wstring>& words = {L"bank", L"dog"}) {
    sectiontest::Dict dict(words, true);
    return StoreDocument(k, *dict.doc);
  }
  std::wstring StoreDocument(int k, tcDocument& doc) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|cr" + std::to_wstring(k) + L"_";
    EXPECT_NO_FATAL_FAILURE(dbtest::StoreWithAccounts(doc, ds));
    return ds;
  }
  // A CSV file of headword and definition merged into the session's
  // document (applyToAll: a line updates every entry of its headword).
  void MergeCSV(tsSession& s, const std::string& content, bool applyToAll = false) {
    testsupport::WriteFile(dir.file("in.csv"), content);
    tcImporterCSV csv;
    csv.SetReporter(&s.reporter);
    csv.AttachDoc(&s.doc);
    tsCSVImportSettings settings;
    settings.bSplitIntoFields = true;
    settings.bApplyToAll = applyToAll;
    settings.aColumns = {{L"Lemma::LemmaSign", 0}, {L"Lemma::Sense::Definition::Definition", 0}};
    ASSERT_GT(csv.OpenDatasource(dir.wpath() + L"/in.csv"), 0);
    csv.RunImport(settings, L",", L"\"");
    csv.DetachDoc();
    csv.SetReporter(nullptr);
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
    ASSERT_TRUE(carl.CheckOut(carl.Find(L"bank"))) << tToUTF8(carl.Errors());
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
      ASSERT_TRUE(carl->CheckOut(carl->Find(L"bank"))) << tToUTF8(carl->Errors());
    }
    const bool bob = c == BobDemotedLater;
    tsSession s(ds, bob ? L"bob" : L"anna", bob ? L"pw" : L"secret");
    ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
    if (bob) {
      ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
      ASSERT_TRUE(s.doc.GetUserManager()->GetCurrentUser()->HasPrivilege(PRIV_EDITENTRIES)) << "bob's copy in memory";
    }
    ASSERT_NO_FATAL_FAILURE(MergeCSV(s, "bank,a slope\ndog,an animal\n"));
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

// The warnings of the session that hold the text.
size_t Warnings(const tsSession& s, const std::wstring& part) {
  size_t n = 0;
  for (const std::wstring& t : s.reporter.Texts(teReportSeverity::Warning)) n += t.find(part) != std::wstring::npos;
  return n;
}

// With "apply to all" a line updates every entry of its headword: both
// entries of "bank" or neither. Whichever of them carl holds, anna's line
// leaves both as they are and checks neither out; the other line goes on;
// she is told once, at the end, which entry was left. Once carl gives it
// back, the line updates both.
TEST_F(SQLiteCompareRights, ACSVLineWithApplyToAllUpdatesAllItsEntriesOrNone) {
  int k = 300;
  for (size_t heldByCarl : {0u, 1u}) {
    SCOPED_TRACE(heldByCarl == 0 ? "carl holds the first bank" : "carl holds the second bank");
    const std::wstring ds = Store(k++, {L"bank", L"bank", L"dog"});
    tsSession carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    const std::vector<tcEntry*> carlsBanks = carl.Section()->FindEntries(L"bank");
    ASSERT_EQ(2u, carlsBanks.size());
    ASSERT_TRUE(carl.CheckOut(carlsBanks[heldByCarl])) << tToUTF8(carl.Errors());
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << tToUTF8(anna.Errors());
    ASSERT_NO_FATAL_FAILURE(MergeCSV(anna, "bank,a slope\ndog,an animal\n", true));
    const std::wstring told = anna.Told();
    const std::vector<tcEntry*> banks = anna.Section()->FindEntries(L"bank");
    ASSERT_EQ(2u, banks.size());
    for (tcEntry* bank : banks) {
      EXPECT_FALSE(bank->HasChanged()) << "homonym " << bank->GetHomNum() << ": " << tToUTF8(told);
      EXPECT_FALSE(anna.io.SharedStorage()->HoldsCheckout(bank->GetID())) << "homonym " << bank->GetHomNum();
    }
    EXPECT_TRUE(anna.Find(L"dog")->HasChanged()) << tToUTF8(told);
    EXPECT_EQ(3, anna.Section()->GetNumEntries());
    EXPECT_NE(std::wstring::npos, told.find(L"checked out by carl")) << tToUTF8(told);
    EXPECT_EQ(1u, Warnings(anna, L"could not be modified")) << tToUTF8(told);
    EXPECT_NE(std::wstring::npos, told.find(L"An entry could not be modified")) << tToUTF8(told);
    ASSERT_TRUE(carl.io.SharedStorage()->ReleaseAllCheckouts());
    const size_t before = Warnings(anna, L"could not be modified");
    ASSERT_NO_FATAL_FAILURE(MergeCSV(anna, "bank,a slope\n", true));
    for (tcEntry* bank : anna.Section()->FindEntries(L"bank"))
      EXPECT_TRUE(bank->HasChanged()) << "homonym " << bank->GetHomNum() << ": " << tToUTF8(anna.Told());
    EXPECT_EQ(before, Warnings(anna, L"could not be modified")) << tToUTF8(anna.Told());
  }
}

// carl takes the second "bank" between anna's check of the line's entries
// (both free then) and her check-out of it, just after she checked out the
// first: the line changes nothing, and the first bank's check-out it took
// is given back at once (carl may take it), while one anna held before the
// line stays hers; the next line goes on.
TEST_F(SQLiteCompareRights, ACSVLineRefusedPartWayGivesBackWhatItCheckedOut) {
  int k = 500;
  for (bool heldBefore : {false, true}) {
    SCOPED_TRACE(heldBefore ? "anna held the first bank before the merge" : "the first bank free before the merge");
    const std::wstring ds = Store(k++, {L"bank", L"bank", L"dog"});
    tsSession carl(ds, L"carl", L"pw");
    ASSERT_TRUE(carl.ok) << tToUTF8(carl.Errors());
    tsSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << tToUTF8(anna.Errors());
    const std::vector<tcEntry*> banks = anna.Section()->FindEntries(L"bank");
    ASSERT_EQ(2u, banks.size());
    const auto in = [](tsSession& s, const tcEntry* e) { return static_cast<tcEntry*>(s.doc.FindNodeInTree(e->GetID())); };
    if (heldBefore) ASSERT_TRUE(anna.CheckOut(banks[0])) << tToUTF8(anna.Errors());
    // Once the line has taken its first entry, carl takes the second bank.
    struct tsRace {
      tsSession* carl;
      tcEntry* second;
      bool taken = false;
    } race{&carl, in(carl, banks[1])};
    anna.keeper.AddPreChangeHandler(&race, [](tcEntry*, void* owner) {
      auto* r = static_cast<tsRace*>(owner);
      if (!r->taken) r->taken = r->carl->CheckOut(r->second);
    });
    ASSERT_NO_FATAL_FAILURE(MergeCSV(anna, "bank,a slope\ndog,an animal\n", true));
    anna.keeper.RemovePreChangeHandler(&race);
    const std::wstring told = anna.Told();
    ASSERT_TRUE(race.taken) << "carl took the second bank during the line";
    for (tcEntry* bank : banks) EXPECT_FALSE(bank->HasChanged()) << "homonym " << bank->GetHomNum();
    EXPECT_EQ(heldBefore, anna.io.SharedStorage()->HoldsCheckout(banks[0]->GetID()))
        << "given back at once unless held before the line";
    EXPECT_FALSE(anna.io.SharedStorage()->HoldsCheckout(banks[1]->GetID()));
    EXPECT_TRUE(anna.Find(L"dog")->HasChanged()) << tToUTF8(told);
    EXPECT_EQ(1u, Warnings(anna, L"could not be modified")) << tToUTF8(told);
    // Another session may take the first bank now, unless anna held it.
    tsSession bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok) << tToUTF8(bob.Errors());
    EXPECT_EQ(!heldBefore, bob.CheckOut(in(bob, banks[0]))) << tToUTF8(bob.Errors());
    // What anna reads of its check-out now is the store's.
    tcCheckout status;
    anna.io.ReadCheckoutStatus(banks[0], status);
    EXPECT_EQ(heldBefore ? CHECKOUT_MINE : CHECKOUT_OTHER, status.nStatus);
    ASSERT_TRUE(bob.io.SharedStorage()->ReleaseAllCheckouts());
    ASSERT_TRUE(carl.io.SharedStorage()->ReleaseAllCheckouts());
    ASSERT_TRUE(anna.io.SharedStorage()->ReleaseAllCheckouts());
  }
}

// bob, made a reader by another session after he opened the document,
// merges a file of 25 lines, each naming an entry there: nothing changes,
// and he is told once that he may not edit entries and once, at the end,
// of the 25 entries left, the first twenty named.
TEST_F(SQLiteCompareRights, ACSVMergeTellsTheEntriesItLeftOnceAtTheEnd) {
  std::vector<std::wstring> words;
  std::string lines;
  for (int i = 0; i < 25; ++i) {
    const std::string w = std::string("word") + char('a' + i / 10) + char('a' + i % 10);
    words.push_back(tFromUTF8(w));
    lines += w + ",a definition\n";
  }
  const std::wstring ds = Store(400, words);
  tsSession bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok) << tToUTF8(bob.Errors());
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
  ASSERT_NO_FATAL_FAILURE(MergeCSV(bob, lines));
  const std::wstring told = bob.Told();
  EXPECT_FALSE(bob.doc.IsDirty()) << tToUTF8(told);
  for (const std::wstring& w : words) EXPECT_FALSE(bob.Find(w.c_str())->HasChanged()) << tToUTF8(w);
  EXPECT_EQ(1u, Warnings(bob, L"may not edit entries of this document")) << tToUTF8(told);
  ASSERT_EQ(1u, Warnings(bob, L"could not be modified")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"25 entries could not be modified")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"wordaa, wordab, ")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"wordbj (and 5 more)")) << "the first twenty named: " << tToUTF8(told);
  EXPECT_EQ(std::wstring::npos, told.find(L"wordca")) << tToUTF8(told);
}

// A TMX file of three units (1, 2, 3) stored in the database, compared
// unit by unit with its other version (2 translated anew, 3 gone, 4 new).
const char kThreeUnits[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
    "  <header creationtool=\"SampleTool\" creationtoolversion=\"1\" datatype=\"plaintext\" segtype=\"sentence\""
    " adminlang=\"en-US\" srclang=\"en-US\" o-tmf=\"SampleTM\"/>\n  <body>\n"
    "    <tu tuid=\"1\"><tuv xml:lang=\"en-US\"><seg>Open the file.</seg></tuv>"
    "<tuv xml:lang=\"de-DE\"><seg>Datei \xC3\xB6" "ffnen.</seg></tuv></tu>\n"
    "    <tu tuid=\"2\"><tuv xml:lang=\"en-US\"><seg>Save the file.</seg></tuv>"
    "<tuv xml:lang=\"de-DE\"><seg>Datei sichern.</seg></tuv></tu>\n"
    "    <tu tuid=\"3\"><tuv xml:lang=\"en-US\"><seg>Close the file.</seg></tuv>"
    "<tuv xml:lang=\"de-DE\"><seg>Datei schlie\xC3\x9F" "en.</seg></tuv></tu>\n"
    "  </body>\n</tmx>\n";

std::string OtherVersion() {
  std::string other = kThreeUnits;
  other.replace(other.find("sichern"), 7, "speichern");
  const size_t three = other.find("    <tu tuid=\"3\"");
  other.erase(three, other.find("  </body>") - three);
  other.insert(other.find("  </body>"),
               "    <tu tuid=\"4\"><tuv xml:lang=\"en-US\"><seg>Print the file.</seg></tuv>"
               "<tuv xml:lang=\"de-DE\"><seg>Datei drucken.</seg></tuv></tu>\n");
  return other;
}

// A TMX file read as File > Compare reads it.
std::unique_ptr<tcDocument> ReadTMX(const std::string& path) {
  auto doc = std::make_unique<tcDocument>();
  tcTMXImporter reader;
  EXPECT_TRUE(testsupport::LoadThrough(reader, path, *doc))
      << (reader.GetLoadErrors().empty() ? std::string() : tToUTF8(reader.GetLoadErrors()[0]));
  reader.DetachDoc();
  return doc;
}

tsCompareItem* UnitItem(tcCompareSession& c, const wchar_t* tuid) {
  for (const auto& item : c.m_apItems) {
    const tcNode* unit = item->pRightUnit ? item->pRightUnit : item->pLeftUnit;
    if (unit && unit->GetAttributeSByName(L"tuid") == tuid) return item.get();
  }
  return nullptr;
}

size_t UnitsIn(tsSession& s) {
  std::vector<tcNode*> units;
  for (int i = 0; i < s.Section()->GetNumEntries(); ++i) tCollectUnits(s.Section()->GetEntry(i), units);
  return units.size();
}

// Each unit action (Add, Replace, Merge, Delete, and a batch's Replace
// always) on the file stored in the database: anna's is done and counted;
// bob's, made a reader by another session after he opened it, is refused
// as stored, counted as nothing and told; anna's while carl holds the
// file's entry in a session of his own leaves it as it is and says who
// holds it. The buttons follow what bob's session may do: on for him then,
// off for bob whose rights lacked the edit when he logged on.
TEST_F(SQLiteCompareRights, AUnitActionTakesTheRightAsStoredAndTheFilesCheckOut) {
  const std::string tmx = dir.file("memory.tmx"), otherTMX = dir.file("other.tmx");
  testsupport::WriteFile(tmx, kThreeUnits);
  testsupport::WriteFile(otherTMX, OtherVersion());
  struct tsUnitAction {
    const char* what;
    bool (*take)(tcCompareSession&);
    // The counters after it is done: only right, different, same.
    int onlyRight, different, same;
  };
  const tsUnitAction actions[] = {
      {"Add", [](tcCompareSession& c) { return c.DoAdd(UnitItem(c, L"4")); }, 0, 1, 2},
      {"Replace", [](tcCompareSession& c) { return c.DoReplace(UnitItem(c, L"2")); }, 1, 0, 2},
      {"Merge", [](tcCompareSession& c) { return c.DoMerge(UnitItem(c, L"2")); }, 1, 1, 1},
      {"Delete", [](tcCompareSession& c) { return c.DeleteLeftEntries({UnitItem(c, L"3")}, true) == 1; }, 1, 1, 1},
      {"a batch's Replace always",
       [](tcCompareSession& c) {
         tsBatchMergeOptions o;
         o.bAddAll = false;
         o.bReplaceAlways = true;
         tcProgress progress;
         return c.DoBatchMerge(o, progress).nReplaced == 1;
       },
       1, 0, 2},
  };
  enum teWho { Anna, BobDemotedLater, AnnaWhileCarlHolds };
  const char* const whoNames[] = {"anna", "bob demoted later", "carl holds the file"};
  int k = 500;
  for (teWho who : {Anna, BobDemotedLater, AnnaWhileCarlHolds}) {
    for (const tsUnitAction& a : actions) {
      SCOPED_TRACE(std::string(whoNames[who]) + ": " + a.what);
      const std::wstring ds = StoreDocument(k++, *ReadTMX(tmx));
      std::unique_ptr<tsSession> carl;
      if (who == AnnaWhileCarlHolds) {
        carl = std::make_unique<tsSession>(ds, L"carl", L"pw");
        ASSERT_TRUE(carl->ok) << tToUTF8(carl->Errors());
        ASSERT_TRUE(carl->CheckOut(carl->Section()->GetEntry(0))) << tToUTF8(carl->Errors());
      }
      const bool bob = who == BobDemotedLater;
      tsSession s(ds, bob ? L"bob" : L"anna", bob ? L"pw" : L"secret");
      ASSERT_TRUE(s.ok) << tToUTF8(s.Errors());
      if (bob) ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
      tcCompareSession compare(&s.doc, tFromUTF8(otherTMX), false);
      compare.AdoptRightDocument(ReadTMX(otherTMX));
      ASSERT_TRUE(compare.ComparesUnits()) << "the stored file is still a TMX file";
      ASSERT_EQ(1, compare.m_nOnlyRight);
      ASSERT_EQ(1, compare.m_nDifferent);
      ASSERT_EQ(1, compare.m_nSame);
      compare.ClearSelection();
      compare.Select(UnitItem(compare, L"2"));
      EXPECT_TRUE(compare.GetButtonStates().bReplace) << "what the session may do";
      const size_t units = UnitsIn(s);
      const bool may = who == Anna;
      EXPECT_EQ(may, a.take(compare));
      const std::wstring told = s.Told();
      if (may) {
        EXPECT_EQ(a.onlyRight, compare.m_nOnlyRight);
        EXPECT_EQ(a.different, compare.m_nDifferent);
        EXPECT_EQ(a.same, compare.m_nSame);
        EXPECT_TRUE(s.Section()->GetEntry(0)->HasChanged());
        EXPECT_EQ(L"", told);
        continue;
      }
      EXPECT_EQ(1, compare.m_nOnlyRight) << "counted as done";
      EXPECT_EQ(1, compare.m_nDifferent);
      EXPECT_EQ(1, compare.m_nSame);
      EXPECT_EQ(0, compare.m_nAdded);
      EXPECT_EQ(units, UnitsIn(s));
      EXPECT_FALSE(s.Section()->GetEntry(0)->HasChanged());
      EXPECT_FALSE(s.doc.IsDirty());
      EXPECT_FALSE(s.io.SharedStorage()->HoldsCheckout(s.Section()->GetEntry(0)->GetID()));
      EXPECT_NE(std::wstring::npos, told.find(bob ? L"may not edit entries" : L"checked out by carl")) << tToUTF8(told);
    }
  }
  // bob lacking the right as he logs on is offered none of the actions.
  const std::wstring ds = StoreDocument(k++, *ReadTMX(tmx));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"300,301,302"));
  tsSession bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok) << tToUTF8(bob.Errors());
  tcCompareSession compare(&bob.doc, tFromUTF8(otherTMX), false);
  compare.AdoptRightDocument(ReadTMX(otherTMX));
  for (const wchar_t* tuid : {L"2", L"3", L"4"}) {
    compare.ClearSelection();
    compare.Select(UnitItem(compare, tuid));
    const tsCompareButtons b = compare.GetButtonStates();
    EXPECT_FALSE(b.bAdd || b.bReplace || b.bMerge || b.bDelete) << tToUTF8(tuid);
  }
}

}  // namespace comparerightsasstored
