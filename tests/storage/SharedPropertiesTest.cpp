// What a shared database can and cannot make the program do, on SQLite
// (another program writing the file), PostgreSQL and MariaDB (a second
// database account with write rights on the tables and no user in the
// document):
//  - rows planted in the properties table: the watch-folder settings are
//    left out with a word at the opening and go at the next save of the
//    properties; a planted script is not trusted by the answer given for
//    the script it replaced, and the question says what changed;
//  - a user without the right to edit the structure and styles changes no
//    property, no script and nothing of the document's record by a save:
//    what was changed anyway is set back and the user told; the rest of
//    the save (an entry) is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/io/DocumentTrust.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "storage/Planting.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/TrustAnswers.h"

using namespace dbtest;
using namespace testsupport;

namespace {

// Statements run by another account (or program) than the users'.
typedef std::function<void(const std::vector<std::wstring>& statements)> tPlant;

// A session of a user on the document.
struct Session {
  tcDocument doc;
  tcODBC io;
  bool ok = false;
  Session(const std::wstring& ds, const wchar_t* user, const wchar_t* password) {
    ok = OpenSession(io, doc, ds, user, password);
  }
  ~Session() { io.DetachDoc(); }
  std::wstring Problems() const {
    std::wstring all;
    for (const std::wstring& e : io.GetLoadErrors()) all += e + L"\n";
    for (const std::wstring& e : io.GetSaveErrors()) all += e + L"\n";
    return all;
  }
  int Save() {
    std::vector<tcEntry*> saved;
    return io.Save(saved);
  }
  tcProperties* Props() { return doc.GetProperties(); }
  std::wstring Script() { return Props()->GetValue(L"Lua", L"OnDocumentOpen", L""); }
};

std::wstring PrefixOf(const std::wstring& ds) { return ds.substr(ds.rfind(L'|') + 1); }

int Count(const std::wstring& ds, const std::wstring& where) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  tsDbValue v;
  if (!db || !db->ExecSql(L"SELECT COUNT(*) FROM " + prefix + L"properties WHERE " + where) || !db->GetNext() ||
      !db->GetData(0, DBCOL_INTEGER, v))
    return -1;
  db->RollbackTrans();
  return v.i;
}

bool Told(const tcServiceDoubles& doubles, const std::wstring& part) {
  for (const auto& shown : doubles.messages->shown)
    if (shown.text.find(part) != std::wstring::npos) return true;
  return false;
}

class SharedProperties {
 public:
  SharedProperties() {
    tcLuaTrust::SetStorePath(m_store.wpath() + L"/trust.txt");
    tcLuaTrust::SetTrustAllDocuments(false);
  }
  ~SharedProperties() { tcLuaTrust::SetStorePath(L""); }

  // anna (every right) stores her script and trusts the document with it.
  void AnnaTrustsHerScript(const std::wstring& ds) {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Problems();
    anna.Props()->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
    anna.Props()->SetString(L"Lua", L"OnDocumentOpen", kAnnasScript);
    anna.doc.UpdatePropertiesBlock();
    ASSERT_EQ(0, anna.Save()) << anna.Problems();
    const tsTrustSubject trusted = tDocumentTrustSubject(&anna.doc, &anna.io);
    ASSERT_EQ(1u, trusted.items.size());
    EXPECT_EQ(L"Document property Lua/OnDocumentOpen", trusted.items[0].name);
    ASSERT_TRUE(tcLuaTrust::Remember(trusted, true));
  }

  void Planted(const std::wstring& ds, const tPlant& plant) {
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(AnnaTrustsHerScript(ds));
    const std::wstring p = PrefixOf(ds);
    const std::wstring victim = tFromUTF8(m_victim.path());
    WriteFile(m_victim.file("private.xml"), "<halvorlexicon/>");
    ASSERT_NO_FATAL_FAILURE(plant(PlantedRows(p, kPlanted, victim,
                                              L", (9005, 0, '/Exporters/XSLT', 'Transforms', 2, 0, '', '', '" +
                                                  victim + L"/evil.xsl')")));
    ASSERT_EQ(5, Count(ds, L"path = 'WatchFolders' OR path = '/Exporters/XSLT'"));

    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Problems();
    // The watch settings and transforms are not the document's: left out,
    // and the opening says so.
    const std::wstring problems = anna.Problems();
    EXPECT_NE(std::wstring::npos, problems.find(L"settings that name folders or programs of this computer")) << problems;
    EXPECT_NE(std::wstring::npos, problems.find(L"WatchFolders/WatchFolders")) << problems;
    EXPECT_NE(std::wstring::npos, problems.find(L"Exporters/XSLT/Transforms")) << problems;
    EXPECT_FALSE(anna.Props()->PropertyExists(L"WatchFolders", L"WatchFolders"));
    EXPECT_FALSE(anna.Props()->PropertyExists(L"/Exporters/XSLT", L"Transforms"));
    // The planted script came in, and the answer anna gave for hers does
    // not hold for it: she is asked again, and the question shows it.
    EXPECT_EQ(kPlanted, anna.Script());
    const tsTrustSubject now = tDocumentTrustSubject(&anna.doc, &anna.io);
    EXPECT_EQ(tcLuaTrust::ANSWER_UNKNOWN, tcLuaTrust::GetRemembered(now));
    auto answers = std::make_shared<tcTrustAnswers>();
    answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_NO; };
    tcScopedService<tiScriptTrustQuestion> question(answers);
    EXPECT_FALSE(tcLuaTrust::IsTrusted(now));
    ASSERT_EQ(1u, answers->asked.size());
    const std::wstring& q = answers->asked[0];
    EXPECT_NE(std::wstring::npos, q.find(L"changed since you answered Yes")) << tToUTF8(q);
    EXPECT_NE(std::wstring::npos, q.find(L"Changed:\n  \u2022 Document property Lua/OnDocumentOpen")) << tToUTF8(q);
    EXPECT_NE(std::wstring::npos, q.find(kPlanted)) << tToUTF8(q);
    EXPECT_EQ(std::wstring::npos, q.find(L"WatchFolders")) << tToUTF8(q);
    EXPECT_TRUE(wxFileExists(m_victim.file("private.xml")));

    // anna's next save of the properties takes the planted local settings
    // out of the table; the rest stays as it is.
    anna.Props()->SetString(L"Options", L"Zoom", L"2");
    ASSERT_EQ(0, anna.Save()) << anna.Problems();
    EXPECT_EQ(0, Count(ds, L"path = 'WatchFolders' OR path = '/Exporters/XSLT'"));
    EXPECT_EQ(1, Count(ds, L"path = 'Options' AND name = 'Zoom'"));
  }

  void PropertiesTakeTheStructureRight(const std::wstring& ds) {
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(AnnaTrustsHerScript(ds));
    {
      // bob lacks the right: his script, a property of his, the document's
      // name and a style's modifier do not reach the database; his entry
      // does, and he is told what was refused.
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok) << bob.Problems();
      bob.Props()->SetString(L"Lua", L"OnDocumentOpen", L"print('bob was here')");
      bob.Props()->SetString(L"Options", L"Bobs", L"mine");
      bob.doc.GetDictionary()->SetDatabaseName(L"Bob's termbase");
      bob.doc.GetSection(0)->SetClickScript(L"return 'bob'");
      bob.doc.m_cSortOrdersChanged = 1;  // the sections' rows are written with a sort change
      tcStyles* styles = bob.doc.GetCurrentStyles();
      ASSERT_TRUE(styles && styles->GetNumStyles() > 0);
      styles->GetStyle(0)->SetLuaModifier(L"gCurrentStyle.sBeforeO = 'bob'");
      bob.doc.m_cStylesChanged = 1;
      bob.doc.UpdatePropertiesBlock();
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      tcNode* entry = bob.doc.FindNodeInTree(102);
      ASSERT_TRUE(entry && bob.io.RequestCheckout(entry, status, changed)) << bob.Problems();
      entry->GetChild(0)->SetAttributeSByID(3, L"bob's note");
      static_cast<tcEntry*>(entry)->SetChanged(true, false);
      ASSERT_EQ(0, bob.Save()) << bob.Problems();
      EXPECT_TRUE(Told(doubles, L"takes the right to edit the structure and styles")) << "bob was not told";
      EXPECT_TRUE(Told(doubles, L"Lua/OnDocumentOpen"));
      EXPECT_TRUE(Told(doubles, L"The changes to the structure and styles were not saved"));
      EXPECT_TRUE(Told(doubles, L"sections' names, options, quick links or scripts"));
      EXPECT_EQ(kAnnasScript, bob.Script()) << "set back as it was read";
      EXPECT_EQ(L"Termbase", bob.doc.GetDictionary()->GetName());
      EXPECT_EQ(L"", bob.doc.GetSection(0)->GetClickScript());
      // Nothing changed since: no second word of the properties.
      auto ofProperties = [&] {
        return std::count_if(doubles.messages->shown.begin(), doubles.messages->shown.end(),
                             [](const auto& m) { return m.text.find(L"Lua/OnDocumentOpen") != std::wstring::npos; });
      };
      const auto told = ofProperties();
      ASSERT_EQ(0, bob.Save()) << bob.Problems();
      EXPECT_EQ(told, ofProperties());
    }
    EXPECT_EQ(0, Count(ds, L"value LIKE '%bob%' OR name = 'Bobs'"));
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Problems();
    EXPECT_EQ(kAnnasScript, anna.Script());
    EXPECT_EQ(L"Termbase", anna.doc.GetDictionary()->GetName());
    EXPECT_EQ(L"", anna.doc.GetCurrentStyles()->GetStyle(0)->GetLuaModifier());
    EXPECT_EQ(L"", anna.doc.GetSection(0)->GetClickScript());
    // The trust anna gave still holds: nothing that runs has changed.
    EXPECT_EQ(tcLuaTrust::ANSWER_YES, tcLuaTrust::GetRemembered(tDocumentTrustSubject(&anna.doc, &anna.io)));
    bool invalidated = false;
    tcNode* entry = anna.doc.FindNodeInTree(102);
    ASSERT_TRUE(entry && anna.io.LoadEntry(entry, invalidated));
    EXPECT_EQ(L"bob's note", entry->GetChild(0)->GetAttributeSByID(3)) << "the rest of bob's save was stored";
  }

  // Settings nobody stored yet, set the first time once the document is
  // open (as a tool or a script sets one): anna's save stores them, and
  // her next session finds them as she set them. bob, without the right
  // to edit the structure and styles, sets one of his own: it is not
  // stored, he is told its name, and his document no longer holds his
  // value.
  void FirstSetsReachTheNextSession(const std::wstring& ds) {
    tcServiceDoubles doubles;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    {
      Session anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok) << anna.Problems();
      ASSERT_FALSE(anna.Props()->PropertyExists(L"Options", L"Shown"));
      anna.Props()->SetString(L"Options", L"Shown", L"terms first");
      anna.Props()->SetBool(L"Options", L"Wrap", true);
      anna.Props()->SetInt(L"Options", L"Columns", 3);
      // Declared at its default by the program, then set.
      EXPECT_EQ(L"", anna.Props()->GetString(L"Options", L"Later", L""));
      anna.Props()->SetString(L"Options", L"Later", L"set");
      ASSERT_EQ(0, anna.Save()) << anna.Problems();
    }
    EXPECT_EQ(4, Count(ds, L"path = 'Options' AND name IN ('Shown', 'Wrap', 'Columns', 'Later')"));
    {
      Session again(ds, L"anna", L"secret");
      ASSERT_TRUE(again.ok) << again.Problems();
      EXPECT_EQ(L"terms first", again.Props()->GetValue(L"Options", L"Shown", L"(none)"));
      EXPECT_TRUE(again.Props()->GetBool(L"Options", L"Wrap", false));
      EXPECT_EQ(3u, again.Props()->GetInt(L"Options", L"Columns", 0));
      EXPECT_EQ(L"set", again.Props()->GetValue(L"Options", L"Later", L"(none)"));
    }
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok) << bob.Problems();
      bob.Props()->SetString(L"Options", L"Bobs", L"mine");
      ASSERT_EQ(0, bob.Save()) << bob.Problems();
      EXPECT_TRUE(Told(doubles, L"Options/Bobs")) << "bob was not told";
      EXPECT_NE(L"mine", bob.Props()->GetValue(L"Options", L"Bobs", L"")) << "set back";
    }
    EXPECT_EQ(0, Count(ds, L"name = 'Bobs'"));
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok) << anna.Problems();
    EXPECT_FALSE(anna.Props()->PropertyExists(L"Options", L"Bobs"));
    EXPECT_EQ(L"terms first", anna.Props()->GetValue(L"Options", L"Shown", L"(none)"));
  }

  static constexpr const wchar_t* kAnnasScript = L"print('anna')";
  static constexpr const wchar_t* kPlanted = L"tDoCommand(\"file_delete_everything\")";
  TempDir m_store, m_victim;
};

class SQLiteSharedProperties : public ::testing::Test, public SharedProperties {
 protected:
  void SetUp() override {
    if (!HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Source(const wchar_t* prefix) {
    return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix;
  }
  TempDir m_dir;
  ScopedSettings m_settings;
};

TEST_F(SQLiteSharedProperties, PlantedRowsActOnNothingAndAreAskedAbout) {
  // Another program writing the file.
  const std::wstring file = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite";
  Planted(Source(L"pr_"), [&](const std::vector<std::wstring>& sql) { RunOn(file, sql); });
}
TEST_F(SQLiteSharedProperties, PropertiesTakeTheStructureRight) { PropertiesTakeTheStructureRight(Source(L"sr_")); }
TEST_F(SQLiteSharedProperties, FirstSetsReachTheNextSession) { FirstSetsReachTheNextSession(Source(L"fs_")); }

class PostgreSQLSharedProperties : public PgTestSuite, public SharedProperties {
 protected:
  ScopedSettings m_settings;
};

TEST_F(PostgreSQLSharedProperties, PlantedRowsActOnNothingAndAreAskedAbout) {
  const std::wstring ds = L"NomyraTest|pr_";
  // A role of its own with write rights on the tables, and no user in the
  // document.
  Planted(ds, [&](const std::vector<std::wstring>& sql) { RunOn(PlanterOn(*server), sql); });
}
TEST_F(PostgreSQLSharedProperties, PropertiesTakeTheStructureRight) { PropertiesTakeTheStructureRight(L"NomyraTest|sr_"); }
TEST_F(PostgreSQLSharedProperties, FirstSetsReachTheNextSession) { FirstSetsReachTheNextSession(L"NomyraTest|fs_"); }

class MariaDbSharedProperties : public MariaDbTestSuite, public SharedProperties {
 protected:
  ScopedSettings m_settings;
};

TEST_F(MariaDbSharedProperties, PlantedRowsActOnNothingAndAreAskedAbout) {
  Planted(Source(L"pr_"), [&](const std::vector<std::wstring>& sql) { RunOn(PlanterOn(*server), sql); });
}
TEST_F(MariaDbSharedProperties, PropertiesTakeTheStructureRight) { PropertiesTakeTheStructureRight(Source(L"sr_")); }
TEST_F(MariaDbSharedProperties, FirstSetsReachTheNextSession) { FirstSetsReachTheNextSession(Source(L"fs_")); }

}  // namespace
