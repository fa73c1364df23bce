// The server's own client library beside the ODBC connections: the
// settings it takes from an ODBC data source, and the long statements of a
// save (a new database's indexes) that outlast the connection's answer time
// on a private MariaDB server.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fendcore/base/Text.h"
#include "storage/DatabaseSupport.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "storage/ServerTreeReader.h"
#include "support/TestSupport.h"

using namespace dbtest;

namespace {

std::string TlsOf(const tsServerSource& s, const std::string& key) {
  for (const auto& [k, v] : s.tls)
    if (k == key) return v;
  return "<none>";
}

}  // namespace

// What a connection string gives the library: the server, socket, port and
// user as the driver names them, the password handed in, every TLS setting;
// a source that reads my.cnf (whose settings the library would not read as
// the driver does) is refused.
TEST(ServerSource, SettingsOfAConnectionString) {
  struct tsCase {
    const char* name;
    teDbms dbms;
    const wchar_t* source;
    bool taken;
    const char *host, *port, *socket, *user, *password;
    std::vector<std::pair<std::string, std::string>> tls;
  };
  const tsCase cases[] = {
      {"psqlODBC's names", dbmsPOSTGRES,
       L"Driver=PostgreSQL Unicode;Servername=db.example;Port=5433;UID=anna;SSLmode=verify-full;"
       L"pqopt={sslrootcert=/etc/ca.pem sslcrl=/etc/crl.pem}",
       true, "db.example", "5433", "", "anna", "secret",
       {{"sslmode", "verify-full"}, {"pqopt", "sslrootcert=/etc/ca.pem sslcrl=/etc/crl.pem"}}},
      {"a unix socket's folder as the server", dbmsPOSTGRES, L"Driver=PostgreSQL Unicode;Server=/run/pg;Username=bob",
       true, "/run/pg", "", "", "bob", "secret", {}},
      {"MariaDB Connector/ODBC's names", dbmsMY_SQL,
       L"Driver=MariaDB Unicode;SERVER=db;PORT=3307;USER=anna;SSLCA=/etc/ca.pem;SSLCERT=/etc/c.pem;SSLKEY=/etc/k.pem;"
       L"SSLVERIFY=yes;FORCETLS=1;TLSVERSION=6;TLSPEERFP=ab12",
       true, "db", "3307", "", "anna", "secret",
       {{"SSLKEY", "/etc/k.pem"}, {"SSLCERT", "/etc/c.pem"}, {"SSLCA", "/etc/ca.pem"}, {"SSLVERIFY", "1"},
        {"TLSPEERFP", "ab12"}, {"TLSVERSION", "6"}, {"FORCETLS", "1"}}},
      {"a socket", dbmsMY_SQL, L"Driver=MariaDB Unicode;Socket=/run/my.sock;UID=bob;SSLVERIFY=0", true, "", "",
       "/run/my.sock", "bob", "secret", {}},
      {"my.cnf read by the driver", dbmsMY_SQL, L"Driver=MariaDB Unicode;SERVER=db;USE_MYCNF=1", false},
      {"my.cnf read by an option bit", dbmsMY_SQL, L"Driver=MariaDB Unicode;SERVER=db;OPTION=65539", false},
      {"a product without a library here", dbmsSQLITE, L"Driver=SQLite3;Database=/tmp/x.sqlite", false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsDbConnectInfo info;
    info.datasource = c.source;
    info.password = L"secret";
    tsServerSource source;
    std::string why;
    ASSERT_EQ(c.taken, tcServerTreeReader::SourceSettings(c.dbms, info, source, why)) << why;
    if (!c.taken) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(c.host, source.host);
    EXPECT_EQ(c.port, source.port);
    EXPECT_EQ(c.socket, source.socket);
    EXPECT_EQ(c.user, source.user);
    EXPECT_EQ(c.password, source.password);
    EXPECT_EQ(c.tls.size(), source.tls.size());
    for (const auto& [key, value] : c.tls) EXPECT_EQ(value, TlsOf(source, key)) << key;
  }
}

class PgServerLibrary : public PgTestSuite {};

// A data source name: the library takes its settings from odbc.ini, and
// the ODBC connection's own database, schema and user.
TEST_F(PgServerLibrary, TakesANamedDataSourcesSettings) {
  tsDbConnectInfo info;
  info.datasource = L"NomyraTest";
  tsServerSource source;
  std::string why;
  ASSERT_TRUE(tcServerTreeReader::SourceSettings(dbmsPOSTGRES, info, source, why)) << why;
  EXPECT_EQ(server->Socket(), source.host);
  EXPECT_EQ("5432", source.port);
  EXPECT_EQ("nomyra", source.user);
  std::wstring error;
  auto db = tOpenOdbcConnection(info, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  EXPECT_TRUE(tcServerTreeReader::Make(info, *db)) << "a reader for the server the data source names";
}

class MariaDbLongStatements : public MariaDbTestSuite {
 protected:
  // The connection waits for an answer 2 s (the least it takes).
  void SetUp() override {
    MariaDbTestSuite::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    m_nAnswer = tGetDatabaseAnswerSeconds();
    tSetDatabaseAnswerSeconds(2);
    info.datasource = server->ConnectionString();
    std::wstring error;
    db = tOpenOdbcConnection(info, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    reader = tcServerTreeReader::Make(info, *db);
    ASSERT_TRUE(reader);
  }
  void TearDown() override {
    if (m_nAnswer) tSetDatabaseAnswerSeconds(m_nAnswer);
  }
  // A table of one row that another session reads in an open transaction:
  // an index of it waits for that session's metadata lock.
  std::unique_ptr<tcDb> HeldTable(const std::string& table) {
    EXPECT_EQ(0, server->Client("CREATE TABLE " + table + " (a INT, b VARCHAR(20)); INSERT INTO " + table +
                                " VALUES (1, 'x')")
                     .code);
    std::wstring error;
    auto holder = tOpenOdbcConnection(info, error);
    EXPECT_TRUE(holder) << tToUTF8(error);
    if (!holder) return nullptr;
    EXPECT_TRUE(holder->ExecSql(L"SELECT COUNT(*) FROM " + tFromUTF8(table)) && holder->GetNext());
    while (holder->GetNext()) {
    }
    return holder;
  }
  // Waits (at most 60 s) until the index statement on table has waited on
  // the server at least `seconds`; false when it never did.
  bool IndexWaited(const std::string& table, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      for (const std::string& t : server->Rows("SELECT time FROM information_schema.processlist WHERE info LIKE "
                                               "'CREATE INDEX%" +
                                               table + "%'"))
        if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) && std::atoi(t.c_str()) >= seconds)
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool IndexGone(const std::string& table) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (server->Rows("SELECT id FROM information_schema.processlist WHERE info LIKE 'CREATE INDEX%" + table + "%'")
              .empty())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  tsDbConnectInfo info;
  std::unique_ptr<tcDb> db;
  std::unique_ptr<tcServerTreeReader> reader;

 private:
  int m_nAnswer = 0;
};

// An index the server works on longer than the connection waits for an
// answer: through ODBC the statement fails at the answer time (what a save
// of a million concepts met), through the library it is waited for and
// made.
TEST_F(MariaDbLongStatements, AnIndexOutlastsTheAnswerTime) {
  for (bool library : {false, true}) {
    SCOPED_TRACE(library ? "through the library" : "through ODBC");
    const std::string table = library ? "lsl" : "lso";
    auto holder = HeldTable(table);
    ASSERT_TRUE(holder);
    auto made = std::async(std::launch::async, [&] {
      const tcLongStatements longStatements(db.get(), library ? reader.get() : nullptr, [] { return true; });
      return db->ExecLongSql(L"CREATE INDEX i_" + tFromUTF8(table) + L" ON " + tFromUTF8(table) + L" (a)");
    });
    if (library) {
      ASSERT_TRUE(IndexWaited(table, 4)) << "the index statement never waited twice the answer time";
      EXPECT_EQ(std::future_status::timeout, made.wait_for(std::chrono::seconds(0)));
    } else {
      ASSERT_EQ(std::future_status::ready, made.wait_for(std::chrono::seconds(60))) << "no answer time";
    }
    holder->RollbackTrans();
    ASSERT_EQ(std::future_status::ready, made.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ(library, made.get()) << tToUTF8(db->GetLastError());
    if (!library) {
      // The ODBC connection gave up; the server may still make the index.
      db.reset();
      std::wstring error;
      db = tOpenOdbcConnection(info, error);
      ASSERT_TRUE(db) << tToUTF8(error);
    }
  }
  EXPECT_EQ(1, reader->GetLongStatements());
  EXPECT_EQ(std::vector<std::string>{"i_lsl"},
            server->Rows("SELECT index_name FROM information_schema.statistics WHERE table_name = 'lsl'"));
}

// Cancel stops a long statement on the server, and a server that stops
// answering ends the wait after about the answer time.
TEST_F(MariaDbLongStatements, CancelOrAServerThatStopsAnsweringEndsTheWait) {
  {
    SCOPED_TRACE("cancelled");
    auto holder = HeldTable("lsc");
    ASSERT_TRUE(holder);
    std::atomic<bool> cancel{false};
    std::string why;
    auto ran = std::async(std::launch::async, [&] {
      return reader->RunLong("CREATE INDEX i_lsc ON lsc (a)", [&] { return !cancel.load(); }, why);
    });
    ASSERT_TRUE(IndexWaited("lsc", 3));
    cancel = true;
    ASSERT_EQ(std::future_status::ready, ran.wait_for(std::chrono::seconds(60))) << "Cancel did not end the wait";
    EXPECT_EQ(0, ran.get());
    EXPECT_EQ("stopped", why);
    EXPECT_TRUE(IndexGone("lsc")) << "the statement still runs on the server";
    holder->RollbackTrans();
  }
  {
    SCOPED_TRACE("the server stops answering");
    auto holder = HeldTable("lsp");
    ASSERT_TRUE(holder);
    std::string why;
    auto ran = std::async(std::launch::async,
                          [&] { return reader->RunLong("CREATE INDEX i_lsp ON lsp (a)", [] { return true; }, why); });
    ASSERT_TRUE(IndexWaited("lsp", 1));
    ASSERT_TRUE(server->Pause());
    const bool ended = ran.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ASSERT_TRUE(server->Resume());
    ASSERT_TRUE(ended) << "the wait went on while the server did not answer";
    EXPECT_EQ(0, ran.get());
    EXPECT_EQ("the server stopped answering", why);
    holder->RollbackTrans();
  }
}
