// A batch action over the entries of a database document that keeps a
// bounded number of entries in memory, and Replace all over them, save as
// they go. When one of those
// saves fails (another session holds the save lock) or stores only part
// (another session, an administrator's, took the user's right to edit
// entries while the run changed them), the run stops there: the entries
// after it are left as they are, what the save left stays in the document,
// unsaved, and the user is told what was left; once the cause is gone the
// user's next save stores it. On SQLite and a private PostgreSQL cluster.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "search/FindReplace.h"
#include "section/EntryActions.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "storage/PgServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// The database IO with room for one changed entry in memory: every entry
// the run changes is saved at once (the program's cached IO saves every 200).
class tcOneInMemory : public tcODBC {
 public:
  int GetMaximumEntriesAllowedInMemory() override { return 1; }
};

// The two runs, each over three entries of which it changes every one: the
// regular expression replacement of the entry list's batch actions (over
// bank 1, bank 2 and apple, in that order) and the find dialog's Replace
// all (over the section: apple, bank 1, bank 2).
// Each calls cause once, after the first entry is checked out and before
// the save that follows its change.
struct tsRun {
  const char* what;
  std::function<void(tcDocument&, tcIO&, tcCheckoutController&, const std::function<void()>& cause)> run;
  uint32_t first, second;  // the entries it changes first and second
  const wchar_t* firstName;
  // Whether the XML of an entry's content holds what the run puts there.
  std::function<bool(const std::wstring&)> changed;
};

bool Has(const std::wstring& xml, std::initializer_list<const wchar_t*> parts) {
  for (const wchar_t* p : parts)
    if (xml.find(p) != std::wstring::npos) return true;
  return false;
}

// The regular expression replacement, with a hook after each entry (the
// entry changed, its save to come).
class tcReplaceWithHook : public tcActionEntriesXMLRegexReplace {
 public:
  std::function<void()> after;
  void DoStuffPostEntry(tcDocument* doc, tcEntry* entry) override {
    tcActionEntriesXMLRegexReplace::DoStuffPostEntry(doc, entry);
    if (after) after();
  }
};

// Runs what on the controller's first notice of an entry about to change.
struct tsOnFirstChange {
  std::function<void()> what;
  bool done = false;
  static void Notice(tcEntry*, void* owner) {
    auto* self = static_cast<tsOnFirstChange*>(owner);
    if (self->done) return;
    self->done = true;
    self->what();
  }
};

const tsRun kRuns[] = {
    {"the batch action",
     [](tcDocument& doc, tcIO& io, tcCheckoutController&, const std::function<void()>& cause) {
       tcReplaceWithHook replace;
       bool caused = false;
       replace.after = [&] {
         if (!caused) cause();
         caused = true;
       };
       replace.m_sPattern = L"(river|rely|fruit)";
       replace.m_sReplacement = L"\\1!";
       tcProgress progress;
       std::vector<tcEntry*> all;
       for (uint32_t id : {100u, 101u, 102u}) all.push_back(static_cast<tcEntry*>(doc.FindNodeInTree(id)));
       tDoStuff_Generic(&doc, all, &replace, nullptr, &progress, &io);
     },
     100, 101, L"bank",
     [](const std::wstring& xml) { return Has(xml, {L"river!", L"rely!", L"fruit!"}); }},
    {"Replace all",
     [](tcDocument& doc, tcIO&, tcCheckoutController& keeper, const std::function<void()>& cause) {
       // Replace all loads every entry first: the cause may come before the
       // first change.
       tsOnFirstChange first{cause};
       keeper.AddPreChangeHandler(&first, &tsOnFirstChange::Notice);
       tcFindReplace f(&doc);
       f.sLiveFind = L"r";
       f.sReplace = L"R";
       f.ReplaceAll(nullptr);
       keeper.RemovePreChangeHandler(&first);
     },
     102, 100, L"apple",
     [](const std::wstring& xml) { return Has(xml, {L"fRuit", L"River", L"Rely"}); }},
};

// The XML of an entry's content.
std::wstring XMLOf(tcNode* entry) { return entry->GenerateXMLChildren(false, true); }

// The XML of the entry's content as anna reads it from the store.
std::wstring StoredXML(const std::wstring& ds, uint32_t id) {
  tcDocument doc;
  tcODBC io;
  if (!dbtest::OpenSession(io, doc, ds, L"anna", L"secret")) return L"(not opened)";
  tcNode* entry = doc.FindNodeInTree(id);
  bool invalidated = false;
  const std::wstring xml = entry && io.LoadEntry(entry, invalidated) ? XMLOf(entry) : L"(not read)";
  io.DetachDoc();
  return xml;
}

struct tsCase {
  const char* what;
  const wchar_t* user;
  const wchar_t* password;
  // Makes the run's first save fail or store in part, from another
  // session; undo takes the cause away again.
  std::function<void(const std::wstring& ds, std::unique_ptr<dbtest::TableWriter>& other)> cause, undo;
  // What the user is told (%ls: the first entry's name).
  std::vector<std::wstring> told;
  teReportSeverity severity;
};

void SavesThatFailStopTheRun(const std::function<std::wstring(const std::wstring&)>& source) {
  const tsCase cases[] = {
      {"another session holds the save lock", L"anna", L"secret",
       [](const std::wstring& ds, std::unique_ptr<dbtest::TableWriter>& other) {
         other = std::make_unique<dbtest::TableWriter>(ds);
         ASSERT_TRUE(other->Start(L"info")->LockTableForExclusiveWrite());
       },
       [](const std::wstring&, std::unique_ptr<dbtest::TableWriter>& other) {
         other->CommitAll();
         other.reset();
       },
       {L" stopped after 1 of 3 entries: the save it makes as it goes failed. The entries it changed are kept in "
        L"the document, unsaved",
        L"Save lock is busy"},
       teReportSeverity::Error},
      {"an administrator takes the user's right to edit entries", L"bob", L"pw",
       [](const std::wstring& ds, std::unique_ptr<dbtest::TableWriter>&) {
         dbtest::SetLackingPrivileges(ds, 2, L"100,300,301,302");
       },
       [](const std::wstring& ds, std::unique_ptr<dbtest::TableWriter>&) { dbtest::SetLackingPrivileges(ds, 2, L""); },
       {L" stopped after 1 of 3 entries: the save it makes as it goes could not store 1 of the entries it changed, "
        L"which are kept in the document, unsaved: %ls."},
       teReportSeverity::Warning},
  };
  int n = 0;
  for (const tsRun& r : kRuns)
    for (const tsCase& c : cases) {
      SCOPED_TRACE(std::string(r.what) + ": " + c.what);
      const std::wstring ds = source(L"ps" + std::to_wstring(n++) + L"_");
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
      tcDocument doc;
      tcOneInMemory io;
      tcTestReporter reporter;
      io.SetReporter(&reporter);
      ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, c.user, c.password));
      tcCheckoutControllerIO keeper(&doc, &io);
      auto entry = [&](uint32_t id) { return static_cast<tcEntry*>(doc.FindNodeInTree(id)); };
      for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(entry(id));

      std::unique_ptr<dbtest::TableWriter> other;
      bool caused = false;
      r.run(doc, io, keeper, [&] {
        caused = true;
        c.cause(ds, other);
      });
      ASSERT_TRUE(caused);

      EXPECT_TRUE(entry(r.first)->HasChanged()) << "kept in the document, unsaved";
      EXPECT_TRUE(r.changed(XMLOf(entry(r.first)))) << wxString(XMLOf(entry(r.first)));
      EXPECT_FALSE(entry(r.second)->HasChanged()) << "the run stopped before the second entry";
      EXPECT_FALSE(r.changed(XMLOf(entry(r.second)))) << wxString(XMLOf(entry(r.second)));
      std::wstring told;
      for (const std::wstring& t : reporter.Texts(teReportSeverity::Error)) told += t + L"\n";
      for (const std::wstring& t : reporter.Texts(teReportSeverity::Warning)) told += t + L"\n";
      for (std::wstring part : c.told) {
        const size_t at = part.find(L"%ls");
        if (at != std::wstring::npos) part.replace(at, 3, r.firstName);
        EXPECT_NE(std::wstring::npos, told.find(part)) << wxString(told) << "\nlacks: " << wxString(part);
      }
      size_t stops = 0;
      for (const std::wstring& t : reporter.Texts(c.severity)) stops += t.find(L" stopped after ") != std::wstring::npos;
      EXPECT_EQ(1u, stops) << "told once: " << wxString(told);
      EXPECT_EQ(0, io.GetNumSaveErrors()) << "the reasons told are not told again at the next save";

      // With the cause gone, nothing of it is stored yet, and the user's
      // save stores what the run left.
      ASSERT_NO_FATAL_FAILURE(c.undo(ds, other));
      EXPECT_FALSE(r.changed(StoredXML(ds, r.first))) << "nothing of it stored";
      std::vector<tcEntry*> saved;
      EXPECT_EQ(0, io.Save(saved)) << wxString(io.GetNumSaveErrors() ? io.GetSaveError(0) : std::wstring());
      EXPECT_FALSE(entry(r.first)->HasChanged());
      EXPECT_TRUE(r.changed(StoredXML(ds, r.first))) << wxString(StoredXML(ds, r.first));
      io.SetReporter(nullptr);
      io.ReleaseAllCheckouts();
      io.DetachDoc();
    }
}

// A run whose saves store everything goes to its end, and tells nothing.
void SavesThatStoreLetTheRunGoOn(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  tcDocument doc;
  tcOneInMemory io;
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
  tcCheckoutControllerIO keeper(&doc, &io);
  tcLanguage* english = doc.GetSection(0);
  std::vector<tcEntry*> all;
  for (int i = 0; i < english->GetNumEntries(); ++i) all.push_back(english->GetEntry(i));
  tcActionEntriesXMLRegexReplace replace;
  replace.m_sPattern = L"(river|rely)";
  replace.m_sReplacement = L"\\1!";
  tcProgress progress;
  tDoStuff_Generic(&doc, all, &replace, nullptr, &progress, &io);
  EXPECT_NE(std::wstring::npos, StoredXML(ds, 100).find(L"river!"));
  EXPECT_NE(std::wstring::npos, StoredXML(ds, 101).find(L"rely!"));
  for (tcEntry* e : all) EXPECT_FALSE(e->HasChanged()) << e->GetID();
  EXPECT_TRUE(reporter.Texts(teReportSeverity::Error).empty());
  EXPECT_TRUE(reporter.Texts(teReportSeverity::Warning).empty());
  io.SetReporter(nullptr);
  io.DetachDoc();
}

class SQLitePeriodicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    tApp()->SetNoUserInteraction(true);
    doubles.messages->answer = wxYES;  // Replace all's questions
  }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
  std::wstring Source(const std::wstring& prefix) const {
    return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix;
  }
  testsupport::TempDir dir;
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
};

TEST_F(SQLitePeriodicSave, ASaveThatFailsOrStoresInPartStopsTheRun) {
  SavesThatFailStopTheRun([this](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(SQLitePeriodicSave, SavesThatStoreEverythingLetTheRunGoOn) { SavesThatStoreLetTheRunGoOn(Source(L"ok_")); }

class PostgreSQLPeriodicSave : public PgTestSuite {
 protected:
  void SetUp() override {
    PgTestSuite::SetUp();
    tApp()->SetNoUserInteraction(true);
    doubles.messages->answer = wxYES;  // Replace all's questions
  }
  void TearDown() override { tApp()->SetNoUserInteraction(false); }
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
};

TEST_F(PostgreSQLPeriodicSave, ASaveThatFailsOrStoresInPartStopsTheRun) {
  SavesThatFailStopTheRun([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

}  // namespace
