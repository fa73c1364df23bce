// Several termbases on one database server: a MariaDB server holding one
// termbase per database and a PostgreSQL database holding one per schema,
// every termbase under the same table prefix. A termbase saved into a new,
// empty database (or schema) beside another one goes in whole with the
// current table layouts and opens with its own content; the one beside it
// stays as it was; a new database whose tables can't be created says what
// failed in words.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "fendcore/model/Language.h"
#include "fendcore/styles/Styles.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

using namespace dbtest;

namespace {

// The fixture's document with its users and a style set, its first entry
// named after the termbase so that each termbase can be told apart.
void BuildNamedTermbase(tcDocument& doc, const std::wstring& name) {
  BuildFixtureDocument(doc);
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  auto* screen = new tcStyles(L"Screen");
  auto* lemma = new tcStyleElement(4);
  lemma->nB = 1;
  lemma->sColourF = L"0000FF";
  screen->AddStyle(lemma);
  doc.AddStyleSet(screen);
  doc.GetSection(0)->GetEntry(0)->SetLemmaSign(name);
}

// Saves a new termbase into the data source (Save as), anna logging on;
// the save's errors, "" when it succeeded.
std::wstring SaveNamedTermbase(const std::wstring& ds, const std::wstring& name) {
  tcDocument doc;
  BuildNamedTermbase(doc, name);
  if (::testing::Test::HasFatalFailure()) return L"the document could not be built";
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");
  const int result = out.SaveAs(ds);
  std::wstring errors;
  for (const std::wstring& e : out.GetSaveErrors()) errors += e + L"\n";
  out.DetachDoc();
  return result == 1 ? std::wstring() : L"failed: " + errors;
}

// What a termbase opened from the data source holds: the headwords of its
// first section in alphabetical order and the colour of its headword style
// ("" where it can't be opened).
struct tsOpenedTermbase {
  std::wstring headwords, colour, errors;
};
tsOpenedTermbase OpenNamedTermbase(const std::wstring& ds) {
  tsOpenedTermbase out;
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  int loaded = -1;
  if (io.OpenDatasource(ds) == 1) {
    int step = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  for (const std::wstring& e : io.GetLoadErrors()) out.errors += e + L"\n";
  if (loaded == 0) {
    std::multiset<std::wstring> sorted;
    for (int i = 0; i < doc.GetSection(0)->GetNumEntries(); ++i) sorted.insert(doc.GetSection(0)->GetEntry(i)->GetLemmaSignL());
    for (const std::wstring& h : sorted) out.headwords += h + L";";
    if (doc.GetNumStyleSets() > 0)
      if (const tcStyleElement* s = doc.GetStyleSet(0)->FindElementStyle(4)) out.colour = s->sColourF;
  }
  io.DetachDoc();
  return out;
}

// The one result a statement gives on a connection to the data source
// (without its prefix); "" with the driver's error.
std::wstring AskServer(const std::wstring& connection, const std::wstring& sql) {
  std::wstring error;
  std::unique_ptr<tcDb> db = ConnectTo(connection, error);
  if (!db) return L"no connection: " + error;
  tsDbValue v;
  if (!db->ExecSql(sql) || !db->GetNext() || !db->GetData(0, DBCOL_TEXT, v)) return L"failed: " + db->GetLastError();
  db->RollbackTrans();
  return v.isNull ? L"NULL" : v.text;
}

// Two termbases side by side: the first saved into place A, then the
// second into the new, empty place B under the same prefix. Each opens with
// its own content and the current layout of the styles (4 columns), and a
// second save into B is refused as B now holds a termbase.
void TwoTermbasesSideBySide(const std::wstring& a, const std::wstring& b,
                            const std::function<std::wstring(const std::wstring& table)>& columnsOfB) {
  tcServiceDoubles doubles;
  ASSERT_EQ(L"", SaveNamedTermbase(a + L"|zv_", L"first termbase"));
  // The catalog, asked on a connection to B, knows only B's tables.
  auto inB = [&](const wchar_t* table) {
    std::wstring error;
    std::unique_ptr<tcDb> db = ConnectTo(b, error);
    EXPECT_TRUE(db) << wxString(error);
    return db && db->TableExists(table);
  };
  EXPECT_FALSE(inB(L"zv_document")) << "A's table is not B's";
  ASSERT_EQ(L"", SaveNamedTermbase(b + L"|zv_", L"second termbase"));
  EXPECT_TRUE(inB(L"zv_document"));
  const tsOpenedTermbase first = OpenNamedTermbase(a + L"|zv_");
  const tsOpenedTermbase second = OpenNamedTermbase(b + L"|zv_");
  EXPECT_EQ(L"apple;bank;first termbase;", first.headwords) << first.errors;
  EXPECT_EQ(L"apple;bank;second termbase;", second.headwords) << second.errors;
  EXPECT_EQ(L"0000FF", second.colour) << "the styles were written and read in one layout";
  EXPECT_EQ(L"4", columnsOfB(L"zv_styles")) << "the current layout of the styles";
  EXPECT_EQ(L"9", columnsOfB(L"zv_users"));

  // B holds a termbase now: another save into it is refused, and neither
  // termbase is touched.
  const std::wstring again = SaveNamedTermbase(b + L"|zv_", L"third termbase");
  EXPECT_NE(L"", again);
  EXPECT_EQ(L"apple;bank;second termbase;", OpenNamedTermbase(b + L"|zv_").headwords);
  EXPECT_EQ(L"apple;bank;first termbase;", OpenNamedTermbase(a + L"|zv_").headwords);
}

// A new place B whose tables can't be created (one of them is there
// already, not a termbase's): the save fails saying so in words, naming
// the table and the server's reason, never an interface text's key; the
// tables it made are gone again and the termbase in A is untouched.
void AFailedCreationIsSaidInWords(const std::wstring& a, const std::wstring& b,
                                  const std::function<std::wstring(const std::wstring& table)>& tablesOfB) {
  tcServiceDoubles doubles;
  ASSERT_EQ(L"", SaveNamedTermbase(a + L"|zv_", L"first termbase"));
  const std::wstring errors = SaveNamedTermbase(b + L"|zv_", L"second termbase");
  EXPECT_NE(std::wstring::npos, errors.find(L"could not be created")) << errors;
  EXPECT_NE(std::wstring::npos, errors.find(L"zv_styles")) << errors;
  EXPECT_NE(std::wstring::npos, errors.find(L"exist")) << "the server's own reason: " << errors;
  EXPECT_EQ(std::wstring::npos, errors.find(L"ODBC_")) << errors;
  EXPECT_EQ(L"zv_styles", tablesOfB(L"zv_")) << "only the table that was there before";
  EXPECT_EQ(L"apple;bank;first termbase;", OpenNamedTermbase(a + L"|zv_").headwords);
}

class MariaDbServerDatabases : public MariaDbTestSuite {
 protected:
  // A connection string to another database of the server, made empty.
  static std::wstring FreshDatabase(const std::string& name) {
    server->Client("DROP DATABASE IF EXISTS " + name);
    server->Client("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    std::wstring s = server->ConnectionString();
    const std::wstring from = L"Database=nomyra";
    s.replace(s.find(from), from.size(), L"Database=" + std::wstring(name.begin(), name.end()));
    return s;
  }
  static std::wstring Columns(const std::string& database, const std::wstring& table) {
    return AskServer(server->ConnectionString(),
                     L"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" +
                         std::wstring(database.begin(), database.end()) + L"' AND table_name = '" + table + L"'");
  }
  ScopedSettings settings;
};

TEST_F(MariaDbServerDatabases, ASecondTermbaseGoesIntoANewDatabase) {
  const std::wstring a = FreshDatabase("project_a"), b = FreshDatabase("project_b");
  TwoTermbasesSideBySide(a, b, [](const std::wstring& table) { return Columns("project_b", table); });
}

TEST_F(MariaDbServerDatabases, AFailedCreationIsSaidInWords) {
  const std::wstring a = FreshDatabase("failing_a"), b = FreshDatabase("failing_b");
  server->Client("CREATE TABLE failing_b.zv_styles (x INTEGER)");
  AFailedCreationIsSaidInWords(a, b, [](const std::wstring& prefix) {
    return AskServer(server->ConnectionString(),
                     L"SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables WHERE "
                     L"table_schema = 'failing_b' AND table_name LIKE '" + prefix + L"%'");
  });
}

class PostgreSQLServerSchemas : public PgTestSuite {
 protected:
  // A connection string whose sessions work in the schema (first on their
  // search path, the public schema after it), made empty.
  static std::wstring FreshSchema(const std::string& name) {
    EXPECT_EQ(0, server->Psql("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name));
    return server->ConnectionString() + L";ConnSettings=SET search_path TO " + std::wstring(name.begin(), name.end()) +
           L", public";
  }
  static std::wstring Columns(const std::string& schema, const std::wstring& table) {
    return AskServer(server->ConnectionString(),
                     L"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" +
                         std::wstring(schema.begin(), schema.end()) + L"' AND table_name = '" + table + L"'");
  }
  ScopedSettings settings;
};

// The first termbase in the public schema, which every session's search
// path holds: the second goes into its own schema all the same.
TEST_F(PostgreSQLServerSchemas, ASecondTermbaseGoesIntoANewSchema) {
  const std::wstring b = FreshSchema("project_b");
  TwoTermbasesSideBySide(server->ConnectionString(), b,
                         [](const std::wstring& table) { return Columns("project_b", table); });
}

TEST_F(PostgreSQLServerSchemas, AFailedCreationIsSaidInWords) {
  const std::wstring a = FreshSchema("failing_a"), b = FreshSchema("failing_b");
  ASSERT_EQ(0, server->Psql("CREATE TABLE failing_b.zv_styles (x integer)"));
  AFailedCreationIsSaidInWords(a, b, [](const std::wstring& prefix) {
    return AskServer(server->ConnectionString(),
                     L"SELECT string_agg(table_name, ',' ORDER BY table_name) FROM information_schema.tables WHERE "
                     L"table_schema = 'failing_b' AND table_name LIKE '" + prefix + L"%'");
  });
}

}  // namespace
