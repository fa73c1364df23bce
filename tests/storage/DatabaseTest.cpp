// Database documents on real servers: a private PostgreSQL cluster through
// psqlODBC and a SQLite file through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include <wx/app.h>
#include <wx/filename.h>

#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/StressTesterDouble.h"
#include "support/TestContext.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/render/Render.h"
#include "storage/ODBC.h"
#include "storage/ODBCUsers.h"
#include "storage/cache/Cached.h"
#include "storage/odbc/DbTable.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"

using namespace testsupport;

using namespace dbtest;

namespace {

// A reporter that answers the database logon and notes the user name the
// prompt came with.
struct LogonNoting : tcTestReporter {
  std::vector<std::wstring> prefilled;
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& pass) override {
    prefilled.push_back(user);
    return tcTestReporter::AskLogon(title, user, pass);
  }
};

// One value of a fresh connection.
int32_t QueryInt(const std::wstring& datasource, const std::wstring& sql) {
  std::wstring name, prefix, error;
  tcODBCConnection::SplitDatasource(datasource, name, prefix);
  tsDbConnectInfo info;
  info.datasource = name;
  auto db = tOpenOdbcConnection(info, error);
  if (!db) return -999;
  tsDbValue v;
  if (!db->ExecSql(sql) || !db->GetNext() || !db->GetData(0, DBCOL_INTEGER, v)) return -998;
  db->RollbackTrans();
  return v.i;
}

// Opens the database and logs anna on; checks loggedin 1 while open and 0
// after the IO is gone.
void OpenAndLogOn(const std::wstring& datasource, const std::wstring& prefix) {
  const std::wstring loggedIn = L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1";
  {
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, io.OpenDatasource(datasource)) << (io.GetNumLoadErrors() ? wxString(io.GetLoadError(0)) : "");
    EXPECT_EQ(0, io.GetLoadPhase());
    tcUser* anna = doc.GetUserManager()->GetCurrentUser();
    ASSERT_TRUE(anna);
    EXPECT_EQ(L"anna", anna->GetName());
    EXPECT_TRUE(doc.GetUserManager()->IsEnabled());
    tcUser* bob = doc.GetUserManager()->FindUserByName(L"bob");
    ASSERT_TRUE(bob);
    EXPECT_FALSE(bob->HasPrivilege(PRIV_DELETEENTRIES));
    EXPECT_TRUE(bob->HasPrivilege(PRIV_EDITENTRIES));
    EXPECT_EQ(3u, doc.GetUserManager()->GetNextID());
    EXPECT_EQ(1, QueryInt(datasource, loggedIn));
    // Closing detaches the document before the IO goes, as the main
    // window does.
    io.DetachDoc();
  }
  EXPECT_EQ(0, QueryInt(datasource, loggedIn)) << "logged off by a clean close";

  // Wrong preset credentials and nobody to ask: not logged on.
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"wrong");
  EXPECT_EQ(0, io.OpenDatasource(datasource));
}

// Rows written in bulk (batches of three, fifteen where rows go as arrays;
// the last batch is short) come back as they went in, texts that need care included; a batch holding a
// row the server refuses (a repeated key) fails the insert, and so does the
// end of the bulk insert when the refused row is in the last batch.
void BulkRowsComeBackAsTheyWentIn(const std::wstring& datasource) {
  std::wstring error;
  tsDbConnectInfo info;
  info.datasource = datasource;
  auto db = tOpenOdbcConnection(info, error);
  ASSERT_TRUE(db) << wxString(error);
  auto table = [&](const wchar_t* name) {
    auto t = std::make_unique<tcDbTable>(name, 4, db.get());
    t->AddColumn("node_id", DBCOL_INTEGER, DBKEY_PRIMARY);
    t->AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
    t->AddColumn("data", DBCOL_LONGTEXT);
    t->AddColumn("sortorder", DBCOL_INTEGER);
    t->SetWriteBatchRows(3);
    return t;
  };
  const std::wstring texts[] = {
      L"plain",
      L"",
      L"\"quoted\" and \\backslashes\\ \\\"",
      L"{braces}, commas, (parens) ; 'single' quotes",
      L"NULL",
      L"  spaces around  ",
      L"line\nbreak\ttab\r",
      L"\u00e9 \u4e2d \U00020000 \U0001F600 \U000E0041",
      L"{\"a\",\"b\"}",
      L"ARRAY[1,2]::text[]",
      std::wstring(5000, L'x') + L"\U0001F600" + std::wstring(10, L'"'),
  };
  const int kinds = static_cast<int>(std::size(texts));
  const int n = 2 * kinds;
  auto rows = table(L"bk_rows");
  ASSERT_TRUE(rows->CreateTable(false));
  ASSERT_TRUE(rows->StartAtomicTransaction());
  ASSERT_TRUE(rows->StartBulkInsert());
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(
        rows->InsertRow("????", int32_t(i), std::to_wstring(-i).c_str(), texts[i % kinds].c_str(), int32_t(-i)));
  ASSERT_TRUE(rows->EndBulkInsert());
  ASSERT_TRUE(rows->EndAtomicTransaction(true));
  ASSERT_TRUE(rows->StartRead(rows->Col("node_id"), ""));
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(rows->GetRow());
    EXPECT_EQ(i, rows->GetInt(0));
    EXPECT_EQ(std::to_wstring(-i), rows->GetText(1));
    EXPECT_EQ(texts[i % kinds], rows->GetText(2));
    EXPECT_EQ(-i, rows->GetInt(3));
  }
  EXPECT_FALSE(rows->GetRow()) << "no row more";
  rows->EndRead(true);

  // The refused row in a full batch, then in the short last one.
  struct tsRefused {
    int total, repeated;
  };
  int k = 0;
  for (const tsRefused& c : {tsRefused{20, 4}, tsRefused{5, 4}}) {
    SCOPED_TRACE(c.total);
    auto t = table((L"bk_refused" + std::to_wstring(k++)).c_str());
    ASSERT_TRUE(t->CreateTable(true));
    ASSERT_TRUE(t->StartAtomicTransaction());
    ASSERT_TRUE(t->StartBulkInsert());
    bool ok = true;
    for (int i = 0; i < c.total && ok; ++i)
      ok = t->InsertRow("????", int32_t(i == c.repeated ? 0 : i), L"1", L"x", int32_t(0));
    ok = t->EndBulkInsert() && ok;
    EXPECT_FALSE(ok) << "a refused row fails the insert";
    t->EndAtomicTransaction(false);
  }
}

// A read of a value past the last column of the fetched row (a caller that
// reads columns until one fails, as a row's dump does) answers false, of
// every kind and as often as asked, and the row's own values still read:
// no driver is asked (MariaDB's answered with a value, or crashed).
void AValuePastTheLastColumnIsNone(const std::wstring& datasource) {
  std::wstring prefix, error;
  auto db = ConnectionOf(datasource, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  ASSERT_TRUE(db->ExecSql(L"SELECT 7, 'two'") && db->GetNext());
  tsDbValue v;
  for (const int kind : {DBCOL_TEXT, DBCOL_LONGTEXT, DBCOL_INTEGER, DBCOL_REAL, DBCOL_TIMESTAMP})
    for (const int column : {2, 3, 64, -1}) EXPECT_FALSE(db->GetData(column, kind, v)) << kind << " " << column;
  ASSERT_TRUE(db->GetData(0, DBCOL_INTEGER, v));
  EXPECT_EQ(7, v.i);
  ASSERT_TRUE(db->GetData(1, DBCOL_TEXT, v));
  EXPECT_EQ(L"two", v.text);
  EXPECT_FALSE(db->GetNext());
  db->RollbackTrans();
}

// A user name given beside a connection string is one value: a name
// holding ";" and another attribute logs on as that whole name (which the
// server does not know) instead of reaching the database the attribute
// names. The name alone still logs on, to the database of the string.
void AUserNameIsOneValue(const std::wstring& withoutUser, const std::wstring& user, const std::wstring& otherDatabase,
                         const std::wstring& isTheStringsDatabase) {
  struct tsCase {
    std::wstring user;
    bool connects;
  } cases[] = {{user, true}, {user + L";Database=" + otherDatabase, false}, {user + L";DATABASE=" + otherDatabase, false}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(wxString(c.user));
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = withoutUser;
    info.user = c.user;
    auto db = tOpenOdbcConnection(info, error);
    if (!c.connects) {
      EXPECT_FALSE(db) << "connected with another database";
      continue;
    }
    ASSERT_TRUE(db) << wxString(error);
    tsDbValue v;
    ASSERT_TRUE(db->ExecSql(isTheStringsDatabase) && db->GetNext() && db->GetData(0, DBCOL_INTEGER, v));
    EXPECT_EQ(1, v.i);
    db->RollbackTrans();
  }
}

class PostgreSQLDatabase : public PgTestSuite {
 protected:
  ScopedSettings settings;
};

TEST_F(PostgreSQLDatabase, CreateOpenLogOnAndLogOff) {
  CreateDatabase(L"NomyraTest|zv_", 3.1f, 1000);
  OpenAndLogOn(L"NomyraTest|zv_", L"zv_");
  // The indexes are the product's: text columns on their first 500
  // characters; the tree's data only where a row is a cross-reference.
  std::wstring cs = server->ConnectionString();
  EXPECT_EQ(1, QueryInt(cs + L"|", L"SELECT count(*) FROM pg_indexes WHERE indexname = 'idx_zv_tree_1' AND "
                                   L"indexdef LIKE '%substr(%entry_id%1, 500)%'"));
  EXPECT_EQ(1, QueryInt(cs + L"|", L"SELECT count(*) FROM pg_indexes WHERE indexname = 'idx_zv_tree_2' AND "
                                   L"indexdef LIKE '%substr(%data%1, 500)%WHERE (sortorder > 0)'"));
  EXPECT_EQ(2, QueryInt(cs + L"|", L"SELECT count(*) FROM pg_indexes WHERE tablename = 'zv_tree'"));
  // A second creation under the same prefix is refused.
  tcDocument doc;
  Creator again;
  again.AttachDoc(&doc);
  EXPECT_EQ(-1, again.Create(L"NomyraTest|zv_"));
}

// The worker connections are made several at a time: every one the
// setting asks for (more than are made at once) is a session of its own at
// the server, and the main connection is none of them.
TEST_F(PostgreSQLDatabase, EveryWorkerConnectionIsASessionOfItsOwn) {
  CreateDatabase(L"NomyraTest|wk_", 3.1f, 1000);
  ScopedSettings threads(L"[Settings]\nODBCNumThreads=11\n");
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, io.OpenDatasource(L"NomyraTest|wk_"));
  const auto pid = tPgBackendPid;
  std::set<int64_t> sessions = {pid(*io.Connection().Main())};
  ASSERT_EQ(11u, io.Connection().Workers().size());
  for (const auto& w : io.Connection().Workers()) {
    const int64_t p = pid(*w);
    EXPECT_GT(p, 0) << "every worker answers";
    sessions.insert(p);
  }
  EXPECT_EQ(12u, sessions.size()) << "the main connection and eleven workers, each a session of its own";
  io.DetachDoc();
}

// Another session changed the users, and the read of them fails: the
// server has ended this session's connection. Nothing of the users is
// taken, bob stays logged on with his rights, and he is told once that
// they could not be read (a second failed read of the same change tells
// nothing more).
TEST_F(PostgreSQLDatabase, AUsersReadThatFailsLeavesTheUsersAndTheLogOnAsTheyWere) {
  CreateDatabase(L"NomyraTest|ur_", 3.1f, 1000);
  tcServiceDoubles doubles;
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, io.OpenDatasource(L"NomyraTest|ur_"));
  tcUserManager* users = doc.GetUserManager();
  ASSERT_TRUE(users->GetCurrentUser());
  const int numUsers = users->GetNumUsers();
  const std::wstring rights = tPrivilegesToText(&doc, users->GetCurrentUser());
  ASSERT_TRUE(tEndPgSession(*server, *io.Connection().Main()));
  const wxDateTime changed = wxDateTime::Now() + wxTimeSpan::Hours(1);
  EXPECT_FALSE(io.Users().TakeChanges(changed));
  EXPECT_FALSE(io.Users().TakeChanges(changed));
  if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
  ASSERT_TRUE(users->GetCurrentUser()) << "the failed read left bob logged off";
  EXPECT_EQ(L"bob", users->GetCurrentUser()->GetName());
  EXPECT_EQ(rights, tPrivilegesToText(&doc, users->GetCurrentUser()));
  EXPECT_EQ(numUsers, users->GetNumUsers());
  size_t told = 0;
  for (const auto& shown : doubles.messages->shown)
    if (shown.text.find(loc::Tr("ODBC_USERS_NOT_READ_AGAIN")) != std::wstring::npos) ++told;
  EXPECT_EQ(1u, told) << "told of the failed read once";
  io.DetachDoc();
}

// bob's own row cannot be read (the server ended his session): his rights
// as this session holds them grant nothing meanwhile, and a save first
// makes the connection again and judges him by the row. anna's session has
// taken the right to manage the users from him, which his copy still has:
// his change of the users is refused, told, and not stored.
TEST_F(PostgreSQLDatabase, RightsWhoseRowCannotBeReadGrantNothing) {
  CreateDatabase(L"NomyraTest|rg_", 3.1f, 1000);
  tcServiceDoubles doubles;
  // A session of the document's users alone (no entries are read).
  struct tsUsersSession {
    tcDocument doc;
    tcODBC io;
    int opened;
    tsUsersSession(const wchar_t* user, const wchar_t* password) {
      io.AttachDoc(&doc);
      io.SetAuthCredentials(user, password);
      opened = io.OpenDatasource(L"NomyraTest|rg_");
    }
    ~tsUsersSession() { io.DetachDoc(); }
  };
  tsUsersSession bob(L"bob", L"pw");
  ASSERT_EQ(1, bob.opened);
  tcDocument& doc = bob.doc;
  tcODBC& io = bob.io;
  tcUserManager* users = doc.GetUserManager();
  ASSERT_TRUE(users->GetCurrentUser());
  ASSERT_TRUE(users->GetActingUser()->HasPrivilege(PRIV_ADDENTRIES));
  ASSERT_TRUE(tEndPgSession(*server, *io.Connection().Main()));
  {
    const tcStoredRightsAtWork stored(io.Users(), &doc);
    EXPECT_TRUE(stored.Unread());
    EXPECT_FALSE(users->GetActingUser()->HasPrivilege(PRIV_ADDENTRIES))
        << "an unread row granted the rights held in memory";
  }
  EXPECT_TRUE(users->GetActingUser()->HasPrivilege(PRIV_ADDENTRIES)) << "the copy in memory was changed";
  {
    tsUsersSession anna(L"anna", L"secret");
    ASSERT_EQ(1, anna.opened);
    anna.doc.GetUserManager()->FindUserByName(L"bob")->RemovePrivilege(PRIV_USERMANAGEMENT);
    ASSERT_TRUE(anna.io.SaveUsers());
  }
  // bob's connection is still the one the server ended.
  ASSERT_TRUE(io.Connection().Main()->IsConnectionLost());
  users->FindUserByName(L"anna")->SetNotes(L"bob's note on anna");
  doc.m_cUsersChanged = 1;
  doc.SetDirty(true);
  std::vector<tcEntry*> saved;
  io.Save(saved);
  {
    tsUsersSession anna(L"anna", L"secret");
    ASSERT_EQ(1, anna.opened);
    EXPECT_EQ(L"", anna.doc.GetUserManager()->FindUserByName(L"anna")->GetNotes())
        << "the users were saved by the right held in memory";
  }
  bool refusedTold = false;
  for (const auto& shown : doubles.messages->shown)
    refusedTold |= shown.text.find(loc::Tr("ODBCSAVE_USERS_REFUSED")) != std::wstring::npos;
  EXPECT_TRUE(refusedTold) << "bob was not told his change of the users was refused";
}

// The row of the user at work cannot be read, the connection intact (the
// users' table was taken away under the session): each road that takes a
// right refuses, and tells him that his rights could not be read, not that
// he lacks one: anna's row grants everything. Once the table is back, the
// same roads go on.
TEST_F(PostgreSQLDatabase, RightsWhoseRowCannotBeReadRefuseSayingWhy) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(L"NomyraTest|rw_"));
  tcServiceDoubles doubles;
  tsUserSession anna(L"NomyraTest|rw_", L"anna", L"secret");
  ASSERT_TRUE(anna.ok && anna.Entry(100) && anna.Entry(101));
  tcODBC& io = anna.io;
  tcEntry* entry = anna.Entry(100);
  const struct {
    const char* road;
    std::function<bool()> run;
  } roads[] = {
      {"a check-out",
       [&] {
         tcCheckout status;
         teChangedStatus changed = CHANGED_NONE;
         return io.RequestCheckout(entry, status, changed);
       }},
      {"the document lock", [&] { return io.RequestDocLock() && io.RequestDocUnlock(); }},
      {"the users' save", [&] { return io.SaveUsers(); }},
      {"the statistics", [&] { return io.OptimiseIndexes(); }},
  };
  const auto told = [&] {
    std::wstring all;
    for (const std::wstring& text : doubles.messages->Texts()) all += text + L"\n";
    doubles.messages->shown.clear();
    return all;
  };
  ASSERT_EQ(0, server->Psql("ALTER TABLE rw_users RENAME TO rw_users_away"));
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    EXPECT_FALSE(road.run()) << "done on an unread row";
    const std::wstring heard = told();
    EXPECT_NE(std::wstring::npos, heard.find(loc::Tr("ODBC_RIGHTS_NOT_READ"))) << wxString(heard);
  }
  ASSERT_EQ(0, server->Psql("ALTER TABLE rw_users_away RENAME TO rw_users"));
  entry = anna.Entry(101);
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    EXPECT_TRUE(road.run()) << wxString(told());
  }
  io.ReleaseAllCheckouts();
}

// A log-on whose tables are not there fails once its connections are made,
// and a document that logged on is closed: neither leaves a session of its
// own at the server, the main connection's nor any worker's (four, made at
// the same time). A session ends at the server shortly after its client
// goes, so the count is waited for (5 s at most).
TEST_F(PostgreSQLDatabase, NoSessionStaysAfterAFailedOrAClosedLogOn) {
  CreateDatabase(L"NomyraTest|ss_", 3.1f, 1000);
  ScopedSettings threads(L"[Settings]\nODBCNumThreads=4\n");
  const std::wstring sessions = L"SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'";
  const int32_t before = QueryInt(L"NomyraTest|", sessions);
  struct tsCase {
    const wchar_t* datasource;
    int opened;
  } cases[] = {{L"NomyraTest|nosuch_", -1}, {L"NomyraTest|ss_", 1}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(wxString(c.datasource));
    {
      tcDocument doc;
      tcODBC io;
      io.AttachDoc(&doc);
      io.SetAuthCredentials(L"bob", L"pw");
      EXPECT_EQ(c.opened, io.OpenDatasource(c.datasource));
      if (c.opened == 1) EXPECT_EQ(4u, io.Connection().Workers().size());
      io.DetachDoc();
    }
    int32_t now = QueryInt(L"NomyraTest|", sessions);
    for (int i = 0; i < 100 && now != before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      now = QueryInt(L"NomyraTest|", sessions);
    }
    EXPECT_EQ(before, now) << "the server's sessions after the document went";
  }
}

// A connection made beside others (a worker) through psqlODBC, by data
// source and by connection string, names its client encoding: it leaves
// the process's character type locale as it was, where a connect made
// alone sets it to the environment's (so the workers connect at the same
// time without changing the locale beside each other), and its texts
// still come whole from the server in UTF-8.
TEST_F(PostgreSQLDatabase, AWorkerConnectionLeavesTheProcesssLocaleAlone) {
  // The locale and the environment's LC_ALL as they were, back at the end.
  struct tsRestored {
    std::string locale = std::setlocale(LC_CTYPE, nullptr);
    const char* was = std::getenv("LC_ALL");
    std::string all = was ? was : "";
    ~tsRestored() {
      if (was)
        setenv("LC_ALL", all.c_str(), 1);
      else
        unsetenv("LC_ALL");
      std::setlocale(LC_CTYPE, locale.c_str());
    }
  } restored;
  ASSERT_EQ(0, setenv("LC_ALL", "C.UTF-8", 1));
  for (const std::wstring& source : {std::wstring(L"NomyraTest"), server->ConnectionString()}) {
    SCOPED_TRACE(wxString(source));
    for (const bool beside : {true, false}) {
      SCOPED_TRACE(beside ? "beside others" : "alone");
      ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, "C"));
      tsDbConnectInfo info;
      info.datasource = source;
      info.streamRows = beside;
      info.beside = beside;
      std::wstring error;
      auto db = tOpenOdbcConnection(info, error);
      const std::string after = std::setlocale(LC_CTYPE, nullptr);
      ASSERT_TRUE(db) << wxString(error);
      EXPECT_EQ(beside ? "C" : "C.UTF-8", after) << "the driver read the locale only when made alone";
      tsDbValue v;
      ASSERT_TRUE(db->ExecSql(L"SELECT current_setting('client_encoding'), '\u00c4\u20ac\U0001F600'") &&
                  db->GetNext());
      ASSERT_TRUE(db->GetData(0, DBCOL_TEXT, v));
      EXPECT_EQ(L"UTF8", v.text);
      ASSERT_TRUE(db->GetData(1, DBCOL_TEXT, v));
      EXPECT_EQ(L"\u00c4\u20ac\U0001F600", v.text);
      while (db->GetNext()) {
      }
      db->RollbackTrans();
    }
  }
}

// A server that refuses the connection (it is stopped) is told with the
// driver's reason; no database user or password is asked for, the server
// never having asked for one. The data source's user, which a prompt comes
// with, is odbc.ini's.
TEST_F(PostgreSQLDatabase, AServerThatRefusesTheConnectionAsksForNoPassword) {
  ScopedSettings settings;
  // Told in the catalogue's words, the data source and the driver's reason
  // in their places.
  testsupport::tcScopedTranslation localised("ODBC_NOT_REACHED", L"<%ls nicht erreichbar: %ls>");
  server->Stop();
  const bool unattended = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  LogonNoting reporter;
  reporter.logons.push_back({L"anna", L"secret"});
  io.SetReporter(&reporter);
  EXPECT_EQ(-1, io.OpenDatasource(L"NomyraTest|zv_"));
  io.SetReporter(nullptr);
  tApp()->SetNoUserInteraction(unattended);
  ASSERT_TRUE(server->Start());
  EXPECT_TRUE(reporter.prefilled.empty()) << "no logon asked";
  ASSERT_EQ(1, io.GetNumLoadErrors());
  EXPECT_NE(std::wstring::npos, io.GetLoadError(0).find(L"<NomyraTest nicht erreichbar: 08001"))
      << wxString(io.GetLoadError(0));
  // Where the server does ask, the prompt comes with the data source's own
  // user (odbc.ini's Username).
  EXPECT_EQ(L"nomyra", io.Connection().DatasourceUser());
  io.DetachDoc();
}

TEST_F(PostgreSQLDatabase, AUserNameIsOneValueOfTheConnectionString) {
  std::wstring cs = server->ConnectionString();
  const size_t uid = cs.find(L";UID=nomyra");
  ASSERT_NE(std::wstring::npos, uid);
  cs.erase(uid);
  AUserNameIsOneValue(cs, L"nomyra", L"template1",
                      L"SELECT CASE WHEN current_database() = 'postgres' THEN 1 ELSE 0 END");
}

TEST_F(PostgreSQLDatabase, BulkRowsComeBackAsTheyWentIn) {
  BulkRowsComeBackAsTheyWentIn(server->ConnectionString());
}

TEST_F(PostgreSQLDatabase, AValuePastTheLastColumnIsNone) { AValuePastTheLastColumnIsNone(server->ConnectionString()); }

TEST_F(PostgreSQLDatabase, IdRangesAreDisjointAndSurviveALostConnection) {
  CreateDatabase(L"NomyraTest|ids_", 3.1f, 1000);
  tcDocument docA, docB;
  tcODBC a, b;
  a.AttachDoc(&docA);
  b.AttachDoc(&docB);
  a.SetAuthCredentials(L"anna", L"secret");
  b.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, a.OpenDatasource(L"NomyraTest|ids_"));
  ASSERT_EQ(1, b.OpenDatasource(L"NomyraTest|ids_"));
  tcIDAssigner* ia = docA.GetIDAssigner();
  tcIDAssigner* ib = docB.GetIDAssigner();
  EXPECT_EQ(1001u, ia->AssignID());
  EXPECT_EQ(1202u, ib->AssignID());
  for (int i = 0; i < 200; ++i) ia->AssignID();
  EXPECT_EQ(1403u, ia->AssignID()) << "a's first range 1001..1201 is used up";
  EXPECT_EQ(1203u, ib->AssignID());
  EXPECT_EQ(1603, QueryInt(L"NomyraTest|", L"SELECT nextnodeid FROM ids_nextid")) << "the last id claimed";

  // The server ends every session; b's next claim reconnects and goes on.
  ASSERT_EQ(0, server->Psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'nomyra' AND "
                            "pid <> pg_backend_pid()"));
  for (int i = 0; i < 199; ++i) ib->AssignID();
  EXPECT_EQ(1604u, ib->AssignID()) << "claimed after reconnecting";
  EXPECT_FALSE(b.GetMainConnection()->IsConnectionLost());
  EXPECT_EQ(1, QueryInt(L"NomyraTest|", L"SELECT loggedin FROM ids_users WHERE user_id = 2"));
}

TEST_F(PostgreSQLDatabase, SaveUsersInBothLayoutsKeepsDeletedUsers) {
  for (float version : {3.1f, 3.0f}) {
    SCOPED_TRACE(version);
    const std::wstring prefix = version > 3.05f ? L"cur_" : L"old_";
    const std::wstring ds = L"NomyraTest|" + prefix;
    CreateDatabase(ds, version, 10);
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, io.OpenDatasource(ds));
    EXPECT_EQ(version > 3.05f ? 9 : 8, io.Tables().Users()->GetNumColumns());
    tcUserManager* users = doc.GetUserManager();
    users->FindUserByName(L"bob")->SetDeleted(true);
    tcUser* cleo = users->AddUser(L"cleo", L"pw3");
    ASSERT_TRUE(cleo);
    cleo->SetAttrPrivileges(5, 6, ATTRRIGHT_SHOW);
    doc.m_cUsersChanged = 1;
    ASSERT_TRUE(io.SaveUsers());
    EXPECT_EQ(0, doc.m_cUsersChanged);
    EXPECT_EQ(3, QueryInt(ds, L"SELECT count(*) FROM " + prefix + L"users"));
    EXPECT_EQ(1, QueryInt(ds, L"SELECT deleted FROM " + prefix + L"users WHERE name = 'bob'"));
    EXPECT_EQ(1, QueryInt(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE name = 'anna'"))
        << "saving leaves loggedin as it is";
    EXPECT_EQ(1, QueryInt(ds, L"SELECT count(*) FROM " + prefix +
                                  L"users WHERE name = 'bob' AND permissions = '100,302' AND pass LIKE 'pbkdf2-sha256$%'"));
    if (version > 3.05f)
      EXPECT_EQ(1, QueryInt(ds, L"SELECT count(*) FROM " + prefix + L"users WHERE name = 'cleo' AND "
                                                                    L"fieldpermissions <> ''"));
  }
}

TEST(SQLiteDatabase, OneWorkerConnectionUnlessTheSettingAsksForMore) {
  // SQLite's connections in one process wait on each other's locks: a
  // document there reads on one worker connection; the setting still rules.
  TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|wk_";
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  {
    ScopedSettings settings;
    CreateDatabase(ds, 3.1f, 1000);
  }
  struct {
    std::wstring settings;
    size_t workers;
  } const cases[] = {{L"", 1}, {L"[Settings]\nODBCNumThreads=3\n", 3}};
  for (const auto& c : cases) {
    ScopedSettings settings(c.settings);
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw");
    ASSERT_EQ(1, io.OpenDatasource(ds));
    EXPECT_EQ(c.workers, io.Connection().Workers().size()) << wxString(c.settings);
    EXPECT_EQ(static_cast<int>(c.workers), io.Connection().ThreadCount());
  }
}

// A shared database's worker connections are made several at a time: each
// asks the driver for the product's type names while the others do, and
// each gets those of a connection made alone. (The SQLite ODBC driver
// writes every type-information answer into one buffer of the process:
// asked at once, the connections wrote it together, which the thread
// checker reports.)
TEST(SQLiteDatabase, ConnectionsMadeAtOnceEachReadTheTypeNames) {
  TempDir dir;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  std::wstring error;
  const std::unique_ptr<tcDb> alone = ConnectTo(L"Driver=SQLite3;Database=" + dir.wpath() + L"/alone.sqlite", error);
  ASSERT_TRUE(alone) << wxString(error);
  // What a connection read: its type names and the widths of its texts.
  const auto typesOf = [](const tcDb& db) {
    std::wstring types;
    for (int kind : {DBCOL_TEXT, DBCOL_LONGTEXT, DBCOL_INTEGER, DBCOL_REAL, DBCOL_TIMESTAMP})
      types += db.TypeName(kind) + L" | ";
    return types + std::to_wstring(db.GetTypeInfVarchar()) + L" | " + std::to_wstring(db.GetTypeInfMemo());
  };
  // As many threads as a document's worker connections are made at once,
  // each making connections one after another (each closed once read).
  constexpr int kThreads = 8, kEach = 24;
  std::vector<std::wstring> read(kThreads * kEach);
  tRunParts(kThreads, [&](int part) {
    const std::wstring file = dir.wpath() + L"/part" + std::to_wstring(part) + L".sqlite";
    for (int i = 0; i < kEach; ++i) {
      std::wstring why;
      const std::unique_ptr<tcDb> db = ConnectTo(L"Driver=SQLite3;Database=" + file, why);
      read[static_cast<size_t>(part * kEach + i)] = db ? typesOf(*db) : L"not connected: " + why;
    }
  });
  const std::wstring expected = typesOf(*alone);
  for (size_t at = 0; at < read.size(); ++at) EXPECT_EQ(expected, read[at]) << "connection " << at;
}

TEST(SQLiteDatabase, BulkRowsComeBackAsTheyWentIn) {
  TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/bulk.sqlite";
  {
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = ds;
    if (!tOpenOdbcConnection(info, error)) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc): " + wxString(error).ToStdString());
  }
  BulkRowsComeBackAsTheyWentIn(ds);
}

TEST(SQLiteDatabase, AValuePastTheLastColumnIsNone) {
  TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  AValuePastTheLastColumnIsNone(L"Driver=SQLite3;Database=" + dir.wpath() + L"/columns.sqlite");
}

// The names a SQLite file's tables are told Nomyra's by (a Save As into a
// file holding others is refused) are those of every table a database
// document has.
TEST(SQLiteDatabase, TheTableNamesAreEveryTablesOfADocument) {
  ScopedSettings settings;
  TempDir dir;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcDocument doc;
  Creator creator;
  creator.AttachDoc(&doc);
  ASSERT_EQ(1, creator.Create(L"Driver=SQLite3;Database=" + dir.wpath() + L"/names.sqlite|Zv_"));
  std::set<std::wstring> objects, names(tcODBCTables::Names().begin(), tcODBCTables::Names().end());
  for (tcDbTable* t : creator.Tables().All()) objects.insert(t->GetName().ToStdWstring());
  std::set<std::wstring> prefixed;
  for (const std::wstring& n : names) prefixed.insert(L"Zv_" + n);
  EXPECT_EQ(prefixed, objects);
  EXPECT_EQ(names.size(), tcODBCTables::Names().size()) << "each once";
  creator.DetachDoc();
}

TEST(SQLiteDatabase, CreateOpenLogOnAndLogOff) {
  ScopedSettings settings;
  TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|zv_";
  {
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = L"Driver=SQLite3;Database=" + dir.wpath() + L"/probe.sqlite";
    if (!tOpenOdbcConnection(info, error)) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc): " + wxString(error).ToStdString());
  }
  CreateDatabase(ds, 3.1f, 1000);
  OpenAndLogOn(ds, L"zv_");

  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"bob", L"pw");
  ASSERT_EQ(1, io.OpenDatasource(ds));
  EXPECT_EQ(1001u, doc.GetIDAssigner()->AssignID());
  EXPECT_EQ(1002u, doc.GetIDAssigner()->AssignID());
  EXPECT_EQ(1201, QueryInt(ds, L"SELECT nextnodeid FROM zv_nextid"));

  // While the stress tester runs: its user, ranges of 21.
  tsScopedStressTester tester;
  tester.stress->logonUser = L"anna";
  tester.stress->logonPassword = L"secret";
  tSetStressTestRunning(true);
  tcDocument stressDoc;
  tcODBC stress;
  stress.AttachDoc(&stressDoc);
  const int opened = stress.OpenDatasource(ds);
  const uint32_t first = stressDoc.GetIDAssigner()->AssignID();
  tSetStressTestRunning(false);
  ASSERT_EQ(1, opened);
  EXPECT_EQ(L"anna", stressDoc.GetUserManager()->GetCurrentUser()->GetName());
  EXPECT_EQ(1202u, first);
  EXPECT_EQ(1222, QueryInt(ds, L"SELECT nextnodeid FROM zv_nextid"));
}

// A database password given in a connection string: the IO keeps it in the
// credential store and names its data source without it (the recent list,
// the title, the settings and the log show that), and a later opening of
// that data source finds it there. The server refuses the account without
// it.
// An odbc.ini in dir with a data source of the given name on the suite's
// MariaDB server; its path.
std::string WriteMariaDbSource(const TempDir& dir, const std::string& name, const tsMariaDbServer& mariadb) {
  const std::string open = tToUTF8(mariadb.ConnectionString());
  const std::string ini = dir.file("odbc.ini");
  WriteFile(ini, "[" + name + "]\nDriver=MariaDB Unicode\nSocket=" + mariadb.Socket() +
                     "\nDatabase=nomyra\nUser=" + open.substr(open.find(";User=") + 6) + "\n");
  return ini;
}

class MariaDbDatabase : public MariaDbTestSuite {};

TEST_F(MariaDbDatabase, PasswordOfAConnectionStringGoesToTheCredentialStore) {
  const std::string password = "p w/:@%;x}y";
  ASSERT_EQ(0, server->Client("CREATE USER IF NOT EXISTS 'tb'@'localhost' IDENTIFIED BY '" + password +
                              "'; GRANT ALL ON nomyra.* TO 'tb'@'localhost'")
                   .code);
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  const std::string settingsFile = home.file("Nomyra.conf");
  tcConfig settings(wxString(settingsFile).ToStdWstring(), L"");
  tcTestContext context;
  context.UseSettings(&settings);
  settings.Write("/Settings/ODBCNumThreads", 1L);
  const std::wstring open = server->ConnectionString();
  const std::wstring account = open.substr(0, open.find(L";User=")) + L";User=tb";
  const std::wstring withPassword = account + L";PWD=" + tQuoteConnectionValue(tFromUTF8(password));
  CreateDatabase(withPassword + L"|cs_", 3.1f, 1000);
  {
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, io.OpenDatasource(withPassword + L"|cs_")) << (io.GetNumLoadErrors() ? wxString(io.GetLoadError(0)) : "");
    EXPECT_EQ(account + L"|cs_", io.GetDatasource());
    io.DetachDoc();
  }
  {
    // The data source as the recent list keeps it: the password comes from
    // the store.
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    EXPECT_EQ(1, io.OpenDatasource(account + L"|cs_"));
    io.DetachDoc();
  }
  settings.Flush();
  const std::string credentials = ReadFile(home.file("config/Quennell/Nomyra.credentials"));
  EXPECT_FALSE(credentials.empty()) << "the password was kept";
  for (const std::string& place : {ReadFile(settingsFile), credentials})
    EXPECT_EQ(std::string::npos, place.find("x}y")) << place;
  // Without the store, the account is refused.
  ASSERT_EQ(0, remove(home.file("config/Quennell/Nomyra.credentials").c_str()));
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(-1, io.OpenDatasource(account + L"|cs_"));
  tApp()->SetNoUserInteraction(false);
  io.DetachDoc();
  // A store that cannot keep it (its file a folder): the opening goes on
  // with the password for this session, and the user hears that it was not
  // kept (not the password).
  const std::string file = home.file("config/Quennell/Nomyra.credentials");
  ASSERT_TRUE(wxFileName::Mkdir(file, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  {
    tcDocument again;
    tcODBC opening;
    tcTestReporter told;
    opening.SetReporter(&told);
    opening.AttachDoc(&again);
    opening.SetAuthCredentials(L"anna", L"secret");
    EXPECT_EQ(1, opening.OpenDatasource(withPassword + L"|cs_"))
        << (opening.GetNumLoadErrors() ? wxString(opening.GetLoadError(0)) : "");
    std::wstring warned;
    for (const auto& r : told.Reports())
      if (!r.question && r.severity == teReportSeverity::Warning) warned += r.text + L"\n";
    EXPECT_NE(std::wstring::npos, warned.find(loc::TrFill("DATABASE_PASSWORD_NOT_STORED", {tGetCredentialFile()})))
        << wxString(warned);
    EXPECT_EQ(std::wstring::npos, warned.find(L"x}y")) << wxString(warned);
    opening.SetReporter(nullptr);
    opening.DetachDoc();
  }
  EXPECT_TRUE(wxRmdir(file));
}


// The database user and password are asked for only where the server
// refused the logon, with the data source's user filled in; a data source
// that does not exist or a server that can't be reached asks for nothing,
// and the opening's problem gives the driver's own reason.
TEST_F(MariaDbDatabase, TheDatabaseLogonIsAskedOnlyWhenTheServerRefusesIt) {
  ASSERT_EQ(0, server->Client("CREATE USER IF NOT EXISTS 'lg'@'localhost' IDENTIFIED BY 'right'; GRANT ALL ON "
                              "nomyra.* TO 'lg'@'localhost'")
                   .code);
  ScopedSettings settings;
  const std::wstring open = server->ConnectionString();
  const std::wstring socket = open.substr(0, open.find(L";Database="));
  struct tsCase {
    const char* what;
    std::wstring datasource;
    bool asked;
    const wchar_t* reason;  // in the failure, where it fails
  } const cases[] = {
      {"a wrong password", socket + L";Database=nomyra;User=lg;PWD=wrong", true, nullptr},
      {"no server at the socket", L"Driver=MariaDB Unicode;Socket=/nonexistent/mysqld.sock;Database=nomyra;User=lg",
       false, L"Can't connect"},
      {"no such data source", L"NomyraNoSuchDataSource", false, L"IM002"},
  };
  const bool unattended = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    LogonNoting reporter;
    reporter.logons.push_back({L"lg", L"right"});
    io.SetReporter(&reporter);
    io.Connection().TakeDatasource(c.datasource + L"|lg_");
    const bool connected = io.Connect(false);
    EXPECT_EQ(c.asked, connected);
    EXPECT_EQ(c.asked ? std::vector<std::wstring>{L"lg"} : std::vector<std::wstring>{}, reporter.prefilled)
        << "asked with the data source's user";
    if (c.reason) {
      EXPECT_NE(std::wstring::npos, io.Connection().Failure().find(L"could not be reached: ")) << io.Connection().Failure();
      EXPECT_NE(std::wstring::npos, io.Connection().Failure().find(c.reason)) << io.Connection().Failure();
      // The opening says so among its problems.
      tcDocument again;
      tcODBC opening;
      opening.AttachDoc(&again);
      opening.SetReporter(&reporter);
      EXPECT_EQ(-1, opening.OpenDatasource(c.datasource + L"|lg_"));
      ASSERT_EQ(1, opening.GetNumLoadErrors());
      EXPECT_NE(std::wstring::npos, opening.GetLoadError(0).find(c.reason)) << wxString(opening.GetLoadError(0));
      opening.SetReporter(nullptr);
      opening.DetachDoc();
    }
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  // Nobody to answer (a script's reporter): the question reaches the
  // reporter, is cancelled, and the connection fails with the reason.
  {
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    tcTestReporter unattended;
    io.SetReporter(&unattended);
    io.Connection().TakeDatasource(cases[0].datasource + L"|lg_");
    EXPECT_FALSE(io.Connect(false));
    EXPECT_EQ(1u, unattended.Unanswered(teReportQuestion::Logon).size());
    EXPECT_NE(std::wstring::npos, io.Connection().Failure().find(L"28000")) << io.Connection().Failure();
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  tApp()->SetNoUserInteraction(unattended);
}

// The log-on the server asked for, whose password the credential store
// cannot keep (its file a folder): an opening goes on and tells it at once;
// a Save As into a new database tells it with the save's outcome (its
// problems, told once the document's lock is given back), never in a
// message in the middle of the save. Neither says the password.
TEST_F(MariaDbDatabase, AnAskedLogOnsPasswordTheStoreCannotKeepIsToldWhereItsCallIs) {
  ASSERT_EQ(0, server->Client("CREATE USER IF NOT EXISTS 'ks'@'localhost' IDENTIFIED BY 'Kq9-right'; GRANT ALL ON "
                              "nomyra.* TO 'ks'@'localhost'")
                   .code);
  ScopedSettings settings;
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  ASSERT_TRUE(wxFileName::Mkdir(tGetCredentialFile(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << tGetCredentialFile();
  const std::wstring notStored = loc::TrFill("DATABASE_PASSWORD_NOT_STORED", {tGetCredentialFile()});
  const std::wstring open = server->ConnectionString();
  // The data source names the user and no password: the server refuses
  // the log-on, and it is asked for.
  const std::wstring datasource = open.substr(0, open.find(L";User=")) + L";User=ks|ks_";
  const bool unattended = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  {
    tcDocument doc;
    BuildFixtureDocument(doc);
    tcODBC io;
    io.AttachDoc(&doc);
    LogonNoting told;
    // The server's log-on, then the new database's first administrator.
    told.logons = {{L"ks", L"Kq9-right"}, {L"root", L"R00t-pw"}};
    io.SetReporter(&told);
    EXPECT_GE(io.SaveAs(datasource), 0) << (io.GetNumSaveErrors() ? wxString(io.GetSaveError(0)) : "");
    ASSERT_FALSE(told.prefilled.empty()) << "the server's log-on was not asked for";
    EXPECT_EQ(L"ks", told.prefilled.front());
    std::wstring problems;
    for (const std::wstring& e : io.GetSaveErrors()) problems += e + L"\n";
    EXPECT_NE(std::wstring::npos, problems.find(notStored)) << wxString(problems);
    EXPECT_EQ(std::wstring::npos, problems.find(L"Kq9-right"));
    for (const auto& r : told.Reports())
      EXPECT_FALSE(!r.problem && r.text == notStored) << "told in a message in the middle of the save";
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  {
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"root", L"R00t-pw");
    LogonNoting told;
    told.logons = {{L"ks", L"Kq9-right"}};
    io.SetReporter(&told);
    EXPECT_EQ(1, io.OpenDatasource(datasource)) << (io.GetNumLoadErrors() ? wxString(io.GetLoadError(0)) : "");
    EXPECT_EQ(std::vector<std::wstring>{L"ks"}, told.prefilled);
    int warned = 0;
    for (const auto& r : told.Reports()) {
      if (!r.question && r.severity == teReportSeverity::Warning && r.text == notStored) ++warned;
      EXPECT_EQ(std::wstring::npos, r.text.find(L"Kq9-right"));
    }
    EXPECT_EQ(1, warned) << "the opening did not tell once that the password was not kept";
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  tApp()->SetNoUserInteraction(unattended);
  EXPECT_TRUE(wxRmdir(tGetCredentialFile()));
}

// A Save As into a new database whose connection string holds a password
// the credential store cannot keep (its file a folder): the save goes
// through with the password for this session, and the warning comes with
// the save's outcome (its problems, told once the document's lock is given
// back), not as a message in the middle of the save; without the password.
TEST(SQLiteDatabase, APasswordTheStoreCannotKeepIsToldWithTheSaveAs) {
  ScopedSettings settings;
  TempDir dir, home;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  ASSERT_TRUE(wxFileName::Mkdir(tGetCredentialFile(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << tGetCredentialFile();
  const std::wstring notStored = loc::TrFill("DATABASE_PASSWORD_NOT_STORED", {tGetCredentialFile()});
  tcDocument doc;
  BuildFixtureDocument(doc);
  tcODBC io;
  io.AttachDoc(&doc);
  tcTestReporter told;
  told.logons = {{L"root", L"R00t-pw"}};  // the new database's first administrator
  io.SetReporter(&told);
  const std::wstring target = L"Driver=SQLite3;Database=" + dir.wpath() + L"/kept.sqlite;UID=u;PWD=Zq7-kept|pk_";
  EXPECT_GE(io.SaveAs(target), 0) << (io.GetNumSaveErrors() ? wxString(io.GetSaveError(0)) : "");
  std::wstring problems;
  for (const std::wstring& e : io.GetSaveErrors()) problems += e + L"\n";
  EXPECT_NE(std::wstring::npos, problems.find(notStored)) << wxString(problems);
  EXPECT_EQ(std::wstring::npos, problems.find(L"Zq7-kept"));
  for (const auto& r : told.Reports())
    EXPECT_FALSE(!r.problem && r.text == notStored) << "told in a message in the middle of the save";
  io.SetReporter(nullptr);
  io.DetachDoc();
  EXPECT_TRUE(wxRmdir(tGetCredentialFile()));
}

// The questions of opening and saving a database document go to the IO's
// reporter: a user's reporter answers them (log-ons, the first
// administrator, the OK/Cancel question about the old text handling); the
// unattended one cancels each (no log-on, no made-up password) and the
// call fails or goes on without, as it does when the user cancels. No
// password reaches the log.
TEST(SQLiteDatabase, QuestionsOfOpeningAndSavingGoToTheReporter) {
  ScopedSettings settings;
  TempDir dir;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const bool before = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  const std::wstring base = L"Driver=SQLite3;Database=" + dir.wpath();
  const std::wstring current = base + L"/current.sqlite|qa_", old = base + L"/old.sqlite|qo_";
  CreateDatabase(current, 3.1f, 1000);
  CreateDatabase(old, 2.0f, 1000);
  const std::wstring logonTitle = g_LocEngine.FindTranslation("LOGON_TITLE");
  const std::wstring pcdata = L"The database you are loading uses the old method of handling PCDATA.";
  const std::wstring kNewPassword = L"N3w-Pa55";
  int serial = 0;  // new databases' names
  // A refusal is told in the catalogue's words.
  testsupport::tcScopedTranslation localised("NEWDB_LOGON_NEEDED", L"<Erst anmelden>");

  // One call: it sets up its IO and document, runs with the reporter and
  // tells what came of it.
  struct tsOutcome {
    int result = 0;
    std::wstring user;  // the user logged on afterwards
    std::wstring error;  // the first load or save error
  };
  auto outcome = [](tcODBC& io, tcDocument& doc, int result) {
    tsOutcome o;
    o.result = result;
    if (tcUser* u = doc.GetUserManager()->GetCurrentUser()) o.user = u->GetName();
    if (io.GetNumLoadErrors()) o.error = io.GetLoadError(0);
    if (io.GetNumSaveErrors()) o.error = io.GetSaveError(0);
    return o;
  };
  struct tsCase {
    const char* what;
    std::function<tsOutcome(tcTestReporter&)> run;
    std::wstring question;  // its title or text (start)
    teReportQuestion kind;
    tsOutcome unattended, answered;
  };
  const tsCase cases[] = {
      {"log-on at opening",
       [&](tcTestReporter& r) {
         r.logons = {{L"anna", L"secret"}};
         tcDocument doc;
         tcODBC io;
         io.AttachDoc(&doc);
         io.SetReporter(&r);
         const tsOutcome o = outcome(io, doc, io.OpenDatasource(current));
         io.DetachDoc();
         return o;
       },
       logonTitle, teReportQuestion::Logon, {0, L"", L""}, {1, L"anna", L""}},
      {"old text handling, asked of an administrator",
       [&](tcTestReporter& r) {
         r.okCancel = true;
         tcDocument doc;
         tcODBC io;
         io.AttachDoc(&doc);
         io.SetReporter(&r);
         io.SetAuthCredentials(L"anna", L"secret");
         const tsOutcome o = outcome(io, doc, io.OpenDatasource(old));
         io.DetachDoc();
         return o;
       },
       pcdata, teReportQuestion::OkCancel, {0, L"anna", L""}, {1, L"anna", L""}},
      {"the first administrator of a new database",
       [&](tcTestReporter& r) {
         r.logons = {{L"root", L"toor-R00t"}};
         tcDocument doc;
         BuildFixtureDocument(doc);
         tcODBC io;
         io.AttachDoc(&doc);
         io.SetReporter(&r);
         const std::wstring target = base + L"/new" + std::to_wstring(++serial) + L".sqlite|nw_";
         const tsOutcome o = outcome(io, doc, io.ExportDictionary(target, SExportOptions(), nullptr));
         io.DetachDoc();
         return o;
       },
       g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR"), teReportQuestion::Logon,
       {-1, L"", g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR_MISSING")}, {1, L"root", L""}},
      {"log-on before saving into a database",
       [&](tcTestReporter& r) {
         r.logons = {{L"cleo", L"Cl30-pw"}};
         tcDocument doc;
         BuildFixtureDocument(doc);
         doc.GetUserManager()->AddUser(L"cleo", L"Cl30-pw");
         doc.GetUserManager()->Logoff();
         tcODBC io;
         io.AttachDoc(&doc);
         io.SetReporter(&r);
         const std::wstring target = base + L"/saved" + std::to_wstring(++serial) + L".sqlite|sv_";
         tsOutcome o = outcome(io, doc, io.SaveAs(target));
         o.result = o.result >= 0 ? 1 : -1;
         io.DetachDoc();
         return o;
       },
       logonTitle, teReportQuestion::Logon, {-1, L"", L"<Erst anmelden>"}, {1, L"cleo", L""}},
      {"a password changed by another session",
       [&](tcTestReporter& r) {
         r.logons = {{L"bob", kNewPassword}};
         tcDocument doc;
         tcODBC io;
         io.AttachDoc(&doc);
         io.SetAuthCredentials(L"bob", L"pw");
         EXPECT_EQ(1, io.OpenDatasource(current));
         {
           // Another session gives bob a new password.
           tcDocument other;
           tcODBC admin;
           admin.AttachDoc(&other);
           admin.SetAuthCredentials(L"anna", L"secret");
           EXPECT_EQ(1, admin.OpenDatasource(current));
           other.GetUserManager()->FindUserByName(L"bob")->SetPassword(kNewPassword);
           EXPECT_TRUE(admin.SaveUsers());
           admin.DetachDoc();
         }
         io.SetReporter(&r);
         const bool read = io.Users().TakeChanges(wxDateTime::Now() + wxTimeSpan::Hours(1));
         io.Users().LogOnAgainWhenFree();
         const tsOutcome o = outcome(io, doc, read ? 1 : 0);
         io.DetachDoc();
         // bob's password back for the next run.
         tcDocument other;
         tcODBC admin;
         admin.AttachDoc(&other);
         admin.SetAuthCredentials(L"anna", L"secret");
         EXPECT_EQ(1, admin.OpenDatasource(current));
         other.GetUserManager()->FindUserByName(L"bob")->SetPassword(L"pw");
         EXPECT_TRUE(admin.SaveUsers());
         admin.DetachDoc();
         return o;
       },
       logonTitle, teReportQuestion::Logon, {1, L"", L""}, {1, L"bob", L""}},
  };
  TempDir logDir;
  const std::string logPath = logDir.file("log.txt");
  ASSERT_TRUE(kwLogInit(tFromUTF8(logPath)));
  for (const tsCase& c : cases) {
    for (bool answering : {false, true}) {
      const std::string label = std::string(c.what) + (answering ? ", answered" : ", unattended");
      tcTestReporter reporter;
      tsOutcome got;
      if (answering) {
        got = c.run(reporter);
      } else {
        // The same call with nothing to answer from: the answers are
        // dropped before it runs.
        struct tcNoAnswers : tcTestReporter {
          bool AskLogon(const std::wstring& t, std::wstring& u, std::wstring& p) override {
            return tcUnattendedReporter::AskLogon(t, u, p);
          }
          bool AskOkCancel(const std::wstring& t, const std::wstring& c, bool a) override {
            return tcUnattendedReporter::AskOkCancel(t, c, a);
          }
        } unattended;
        got = c.run(unattended);
        EXPECT_TRUE(unattended.answered.empty()) << label;
        const std::vector<std::wstring> questions = unattended.Unanswered(c.kind);
        ASSERT_FALSE(questions.empty()) << label << ": the question never reached the reporter";
        EXPECT_EQ(0u, questions[0].find(c.question)) << label << ": " << wxString(questions[0]);
      }
      const tsOutcome& want = answering ? c.answered : c.unattended;
      EXPECT_EQ(want.result, got.result) << label << ": " << wxString(got.error);
      EXPECT_EQ(want.user, got.user) << label;
      if (!want.error.empty()) EXPECT_EQ(want.error, got.error) << label;
      if (answering) {
        ASSERT_FALSE(reporter.answered.empty()) << label << ": the question never reached the reporter";
        EXPECT_EQ(c.kind, reporter.answered[0].first) << label;
        EXPECT_EQ(0u, reporter.answered[0].second.find(c.question)) << label;
      }
    }
  }
  kwLogDone();
  const std::string log = ReadFile(logPath);
  for (const char* secret : {"secret", "toor-R00t", "Cl30-pw", "N3w-Pa55"})
    EXPECT_EQ(std::string::npos, log.find(secret)) << "a password reached the log: " << secret;
  EXPECT_NE(std::string::npos, log.find("MSG:QUESTION:")) << "the unattended answers are logged";
  tApp()->SetNoUserInteraction(before);
}

// Another session changes bob's account, and the read of the users logs
// his session off; logging him on again fails. He is told why, in words of
// each case's own: a new password he was asked for and did not give, his
// account marked deleted (he is not asked: nothing he could type logs him
// on), a new password with nobody there to ask.
TEST(SQLiteDatabase, ALogOnAgainThatFailsSaysWhy) {
  ScopedSettings settings;
  TempDir dir;
  tcServiceDoubles doubles;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const bool before = tApp()->GetNoUserInteraction();
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/again.sqlite|la_";
  CreateDatabase(ds, 3.1f, 1000);
  // anna's session of her own sets bob's account and saves it.
  const auto setBob = [&ds](const std::function<void(tcUser&)>& change) {
    tcDocument other;
    tcODBC admin;
    admin.AttachDoc(&other);
    admin.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, admin.OpenDatasource(ds));
    // Marked deleted too.
    tcUser* bob = nullptr;
    for (int i = 0; i < other.GetUserManager()->GetNumUsers(); ++i)
      if (other.GetUserManager()->GetUser(i)->GetName() == L"bob") bob = other.GetUserManager()->GetUser(i);
    ASSERT_TRUE(bob);
    change(*bob);
    EXPECT_TRUE(admin.SaveUsers());
    admin.DetachDoc();
  };
  const struct {
    const char* what;
    std::function<void(tcUser&)> change;
    bool unattended, asked;
    const char* told;
  } cases[] = {
      {"a new password, not given", [](tcUser& u) { u.SetPassword(L"N3w-Pa55"); }, false, true,
       "ODBC_LOGON_AGAIN_FAILED"},
      {"the account marked deleted", [](tcUser& u) { u.SetDeleted(true); }, false, false,
       "ODBC_LOGON_AGAIN_ACCOUNT_GONE"},
      {"a new password, nobody to ask", [](tcUser& u) { u.SetPassword(L"N3w-Pa55"); }, true, false,
       "ODBC_LOGON_AGAIN_NOT_ASKED"},
  };
  const char* const keys[] = {"ODBC_LOGON_AGAIN_FAILED", "ODBC_LOGON_AGAIN_ACCOUNT_GONE", "ODBC_LOGON_AGAIN_NOT_ASKED"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(setBob([](tcUser& u) {
      u.SetPassword(L"pw");
      u.SetDeleted(false);
    }));
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"bob", L"pw");
    ASSERT_EQ(1, io.OpenDatasource(ds));
    ASSERT_NO_FATAL_FAILURE(setBob(c.change));
    doubles.messages->shown.clear();
    doubles.messages->asked.clear();
    tApp()->SetNoUserInteraction(c.unattended);
    EXPECT_TRUE(io.Users().TakeChanges(wxDateTime::Now() + wxTimeSpan::Hours(1)));
    io.Users().LogOnAgainWhenFree();
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
    tApp()->SetNoUserInteraction(before);
    EXPECT_FALSE(doc.GetUserManager()->GetCurrentUser()) << "logged on again";
    EXPECT_EQ(c.asked, !doubles.messages->asked.empty());
    std::wstring heard;
    for (const std::wstring& text : doubles.messages->Texts()) heard += text + L"\n";
    SCOPED_TRACE(wxString(heard).ToStdString());
    for (const char* key : keys)
      EXPECT_EQ(key == std::string(c.told), heard.find(loc::Tr(key)) != std::wstring::npos) << key;
    io.DetachDoc();
  }
}

// A problem of opening a database (here its users table is gone) is raised
// as an error: the reporter and the IO's list get the same words.
TEST(SQLiteDatabase, AnOpeningProblemReachesTheReporterAndTheList) {
  ScopedSettings settings;
  TempDir dir;
  if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/gone.sqlite|gt_";
  CreateDatabase(ds, 3.1f, 1000);
  {
    std::wstring prefix, error;
    auto db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << wxString(error);
    ASSERT_TRUE(db->ExecSql(L"DROP TABLE gt_users"));
    ASSERT_TRUE(db->CommitTrans());
  }
  tcTestReporter reporter;
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetReporter(&reporter);
  io.SetAuthCredentials(L"anna", L"secret");
  EXPECT_LT(io.OpenDatasource(ds), 1);
  io.DetachDoc();
  ASSERT_GE(io.GetNumLoadErrors(), 1);
  // The catalogue's "could not be opened" text about this data source.
  EXPECT_EQ(tLocAboutDatasource("ODBC_OPEN_FAILED", io.GetDatasourceName()), io.GetLoadError(0));
  std::vector<std::wstring> problems;
  for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
    if (r.problem) {
      problems.push_back(r.text);
      EXPECT_EQ(teReportSeverity::Error, r.severity) << wxString(r.text);
    }
  EXPECT_EQ(io.GetLoadErrors(), problems);
}

}  // namespace

TEST_F(MariaDbDatabase, AUserNameIsOneValueOfTheConnectionString) {
  std::wstring cs = server->ConnectionString();
  const size_t user = cs.find(L";User=");
  ASSERT_NE(std::wstring::npos, user);
  const std::wstring name = cs.substr(user + 6);
  cs.erase(user);
  AUserNameIsOneValue(cs, name, L"information_schema",
                      L"SELECT CASE WHEN DATABASE() = 'nomyra' THEN 1 ELSE 0 END");
}

TEST_F(MariaDbDatabase, BulkRowsComeBackAsTheyWentIn) { BulkRowsComeBackAsTheyWentIn(server->ConnectionString()); }

TEST_F(MariaDbDatabase, AValuePastTheLastColumnIsNone) { AValuePastTheLastColumnIsNone(server->ConnectionString()); }

namespace {

// The rows of a table in node_id order as (id, text) pairs.
std::vector<std::pair<int, std::wstring>> ReadBack(tcDbTable& t) {
  std::vector<std::pair<int, std::wstring>> rows;
  if (!t.StartRead(t.Col("node_id"), "")) return rows;
  while (t.GetRow()) rows.emplace_back(t.GetInt(0), t.GetText(1));
  t.EndRead(true);
  return rows;
}

std::unique_ptr<tcDbTable> TextTable(tcDb& db, const wchar_t* name, int batch) {
  auto t = std::make_unique<tcDbTable>(name, 2, &db);
  t->AddColumn("node_id", DBCOL_INTEGER, DBKEY_PRIMARY);
  t->AddColumn("data", DBCOL_LONGTEXT);
  t->SetWriteBatchRows(batch);
  return t;
}

}  // namespace

// Rows in bulk whose texts together pass the server's request limit
// (max_allowed_packet, here 1 MiB; the server refuses a larger request and
// ends the session) go in several requests, and every row comes back; so
// does a single row of a third of the limit.
TEST_F(MariaDbDatabase, BulkRowsStayWithinTheServersRequestLimit) {
  ASSERT_EQ(0, server->Client("SET GLOBAL max_allowed_packet = 1048576").code);
  struct tsRestore {
    ~tsRestore() { server->Client("SET GLOBAL max_allowed_packet = DEFAULT"); }
  } restore;
  std::wstring error;
  tsDbConnectInfo info;
  info.datasource = server->ConnectionString();
  auto db = tOpenOdbcConnection(info, error);
  ASSERT_TRUE(db) << wxString(error);
  EXPECT_EQ(1048576u, db->MaxRequestBytes());
  auto t = TextTable(*db, L"rq_rows", 200);
  ASSERT_TRUE(t->CreateTable(false));
  std::vector<std::pair<int, std::wstring>> rows;
  for (int i = 0; i < 60; ++i)
    rows.emplace_back(i, std::wstring(20000, static_cast<wchar_t>(L'a' + i % 26)) + L"\u00e9\U0001F600");
  rows.emplace_back(60, std::wstring(350000, L'z'));
  rows.emplace_back(61, L"short");
  ASSERT_TRUE(t->StartAtomicTransaction());
  ASSERT_TRUE(t->StartBulkInsert());
  for (const auto& [id, text] : rows) ASSERT_TRUE(t->InsertRow("??", int32_t(id), text.c_str())) << id;
  ASSERT_TRUE(t->EndBulkInsert()) << wxString(db->GetLastError());
  ASSERT_TRUE(t->EndAtomicTransaction(true));
  const auto back = ReadBack(*t);
  ASSERT_EQ(rows.size(), back.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == back[i]) << "row " << i;
}

// Texts reach the server in the character set the connection reads: on
// utf8mb4 (the driver's own choice) as UTF-8, on a connection asking for
// latin1 converted by the driver. Rows in bulk and single rows come back
// as they went in.
TEST_F(MariaDbDatabase, TextsKeepTheirCharactersInTheConnectionsCharacterSet) {
  struct tsCase {
    const wchar_t* options;
    std::vector<std::wstring> texts;
  };
  const tsCase cases[] = {
      {L"",
       {L"\u00e9t\u00e9 \u00df", L"\u4e2d \U0001F600 \U00020000", L"plain", L"", L"'quote' \\ \"", L"tab\tline\n"}},
      {L";CHARSET=latin1", {L"\u00e9t\u00e9 \u00df \u00fc", L"plain", L"", L"'quote' \\ \""}},
  };
  int k = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(wxString(c.options));
    std::wstring error;
    tsDbConnectInfo info;
    info.datasource = server->ConnectionString() + c.options;
    auto db = tOpenOdbcConnection(info, error);
    ASSERT_TRUE(db) << wxString(error);
    auto t = TextTable(*db, (L"cs_rows" + std::to_wstring(k++)).c_str(), 2);
    ASSERT_TRUE(t->CreateTable(false));
    std::vector<std::pair<int, std::wstring>> rows;
    ASSERT_TRUE(t->StartAtomicTransaction());
    ASSERT_TRUE(t->StartBulkInsert());
    for (const std::wstring& text : c.texts) {
      rows.emplace_back(static_cast<int>(rows.size()), text);
      ASSERT_TRUE(t->InsertRow("??", int32_t(rows.back().first), text.c_str()));
    }
    ASSERT_TRUE(t->EndBulkInsert());
    for (const std::wstring& text : c.texts) {
      rows.emplace_back(static_cast<int>(rows.size()), text);
      ASSERT_TRUE(t->InsertRow("??", int32_t(rows.back().first), text.c_str()));
    }
    ASSERT_TRUE(t->EndAtomicTransaction(true));
    const auto back = ReadBack(*t);
    ASSERT_EQ(rows.size(), back.size());
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_TRUE(rows[i] == back[i]) << "row " << i << ": " << wxString(back[i].second);
  }
}

// The server gets no file of the client's in answer to a statement that
// loads nothing. A server may ask for any file (LOAD DATA LOCAL INFILE)
// in answer to any statement; here a statement that does not begin with
// LOAD asks for one, as such a server would. MariaDB Connector/ODBC from
// 3.1.16 hands over whatever file is asked for unless local files are
// switched off (3.1.15 leaves it to the client library, which takes only
// requests after statements beginning with LOAD). A connection of the
// program refuses: by connection string, with local files asked for in
// it, and by data source name.
TEST_F(MariaDbDatabase, TheServerGetsNoFileOfTheClients) {
  TempDir dir;
  const std::string file = dir.file("private.txt");
  WriteFile(file, "private\n");
  ASSERT_EQ(0, server->Client("CREATE TABLE lf_rows (a VARCHAR(100))").code);
  ScopedEnv odbcIni("ODBCINI", WriteMariaDbSource(dir, "NomyraMariaDb", *server));
  for (const std::wstring& source :
       {server->ConnectionString(), server->ConnectionString() + L";NOLOCALINFILE=0", std::wstring(L"NomyraMariaDb")}) {
    SCOPED_TRACE(wxString(source));
    std::wstring error;
    auto db = ConnectTo(source, error);
    ASSERT_TRUE(db) << wxString(error);
    EXPECT_FALSE(db->ExecSql(tFromUTF8("/* r */ LOAD DATA LOCAL INFILE '" + file + "' INTO TABLE lf_rows (a)")));
    db->CommitTrans();
    EXPECT_EQ((std::vector<std::string>{"0"}), server->Rows("SELECT COUNT(*) FROM lf_rows"));
  }
}

// A server that stops answering (its process stopped: the connection stays
// open and nothing comes back) ends a statement within the time the
// program allows, as a lost link, whether the connection was named by a
// connection string or by a data source; once the server goes on, a new
// connection works. Without the bound the statement waits for as long as
// the server stays stopped.
TEST_F(MariaDbDatabase, AServerThatStopsAnsweringEndsTheWaitAsALostLink) {
  TempDir dir;
  ScopedEnv odbcIni("ODBCINI", WriteMariaDbSource(dir, "NomyraMariaDbStops", *server));
  const int allowed = tGetDatabaseAnswerSeconds();
  tSetDatabaseAnswerSeconds(2);
  for (const std::wstring& source : {server->ConnectionString(), std::wstring(L"NomyraMariaDbStops")}) {
    SCOPED_TRACE(wxString(source));
    std::wstring error;
    auto db = ConnectTo(source, error);
    ASSERT_TRUE(db) << wxString(error);
    ASSERT_TRUE(db->ExecSql(L"SELECT 1")) << wxString(db->GetLastError());
    ASSERT_TRUE(server->Pause());
    bool answered = true, letGo = false;
    {
      ActAfter bound(60, [] { server->Resume(); });
      answered = db->ExecSql(L"SELECT 2");
      letGo = bound.Fired();
    }
    ASSERT_TRUE(server->Resume());
    EXPECT_FALSE(letGo) << "the statement waited for the stopped server until the test let the server go on";
    EXPECT_FALSE(answered);
    EXPECT_TRUE(db->IsConnectionLost()) << wxString(db->GetLastError());
    db.reset();
    auto again = ConnectTo(source, error);
    ASSERT_TRUE(again) << wxString(error);
    EXPECT_TRUE(again->ExecSql(L"SELECT 3")) << wxString(again->GetLastError());
  }
  tSetDatabaseAnswerSeconds(allowed);
}

// A link to a PostgreSQL server over the network sends keep-alive probes
// after a quarter of the allowed time of silence and then every few
// seconds, and gives up what it sent when the other side has not taken it
// in that time, so that a server whose machine or network went away is
// given up in about that time (the system's default waits two hours
// before its first probe, and a quarter of an hour for sent data). What
// the connection string sets itself is kept.
TEST(PostgreSQLOverTheNetwork, TheLinkProbesASilentServer) {
  PgServer cluster(true);
  RequirePgCluster(cluster);
  // The options of this process's sockets linked to the cluster's port.
  auto probes = [&cluster] {
    std::vector<std::vector<int>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const int fd = std::atoi(e.path().filename().c_str());
      sockaddr_in peer{};
      socklen_t len = sizeof(peer);
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET ||
          ntohs(peer.sin_port) != cluster.Port())
        continue;
      int on = 0, idle = 0, interval = 0;
      unsigned sentMs = 0;
      socklen_t n = sizeof(int);
      getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n);
      getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n);
      getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &n);
      n = sizeof(sentMs);
      getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &sentMs, &n);
      found.push_back({on, idle, interval, static_cast<int>(sentMs)});
    }
    return found;
  };
  struct {
    const wchar_t* extra;
    // Keep-alive on, seconds idle, seconds between probes, milliseconds
    // for sent data to be taken.
    std::vector<int> expected;
  } const cases[] = {{L"", {1, 15, 5, 60000}},
                     {L";KeepaliveTime=40", {1, 40, 5, 60000}},
                     {L";pqopt={application_name=mine}", {1, 15, 5, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(wxString(c.extra));
    std::wstring error;
    auto db = ConnectTo(cluster.LoopbackConnectionString() + c.extra, error);
    ASSERT_TRUE(db) << wxString(error);
    ASSERT_TRUE(db->ExecSql(L"SELECT 1")) << wxString(db->GetLastError());
    EXPECT_EQ((std::vector<std::vector<int>>{c.expected}), probes());
  }
}

// The data-source form's note is the catalogue's: the plain database
// type's recommends the cache, the cached type's does not.
TEST(DatasourceForm, ItsNoteSpeaksTheCatalogue) {
  ScopedSettings settings;
  testsupport::tcScopedTranslation localised({
      {"ODBC_DATASOURCE_NOTE_CACHE", L"<Cache empfohlen>"},
      {"ODBC_DATASOURCE_NOTE", L"<Datenquelle angeben>"},
  });
  struct tcNoteReporter : tcTestReporter {
    std::wstring note;
    bool AskForm(std::vector<tsReportField>& fields, const std::wstring& asked, const std::wstring& title,
                 const std::wstring& image) override {
      note = asked;
      return tcTestReporter::AskForm(fields, asked, title, image);
    }
  };
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "plain");
    tcNoteReporter reporter;
    reporter.form = std::vector<std::wstring>{L"Team", L"tb_"};
    wchar_t buffer[kIODatasourceBufferSize] = {0};
    ASSERT_TRUE(cached ? tSelectDatasource_Cached(nullptr, reporter, buffer)
                       : tSelectDatasource_ODBC(nullptr, reporter, buffer));
    EXPECT_EQ(std::wstring(L"Team|tb_"), buffer);
    EXPECT_EQ(cached ? L"<Datenquelle angeben>" : L"<Cache empfohlen>\n<Datenquelle angeben>", reporter.note);
  }
}
