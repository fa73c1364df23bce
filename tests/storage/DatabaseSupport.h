#pragma once
// Helpers of the database tests: settings in memory and a freshly created
// database with the rows a document needs to open.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/model/Users.h"
#include "storage/ODBC.h"
#include "support/TestContext.h"

namespace dbtest {

// Settings in memory with one worker connection per IO.
class ScopedSettings {
 public:
  explicit ScopedSettings(const std::wstring& text = L"[Settings]\nODBCNumThreads=1\n") {
    m_context.UseSettings(text);
  }

 private:
  tcTestContext m_context;
};

// Whether the SQLite ODBC driver is installed (a probe file in folder).
inline bool HaveSQLite(const std::wstring& folder) {
  std::wstring error;
  tsDbConnectInfo info;
  info.datasource = L"Driver=SQLite3;Database=" + folder + L"/probe.sqlite";
  return tOpenOdbcConnection(info, error) != nullptr;
}

// The page size of a SQLite database file; -1 where it can't be read.
inline int SQLitePageSize(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int size = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    size = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return size;
}

// The rows of a table of a SQLite database file; -1 where it can't be
// read (no such file or table).
inline long long SQLiteRowCount(const std::string& file, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  long long rows = -1;
  const std::string sql = "SELECT count(*) FROM \"" + table + "\"";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    rows = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Gives a SQLite database file (in WAL mode, no connection open) pages of
// the size, as a file made with them has; why not, or "". Pages change
// size only in a rollback journal's VACUUM.
inline std::string SetSQLitePageSize(const std::string& file, int size) {
  sqlite3* db = nullptr;
  const std::string sql =
      "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(size) + "; VACUUM; PRAGMA journal_mode=WAL;";
  char* error = nullptr;
  std::string why;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    why = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  sqlite3_close(db);
  return why;
}

// A connection to a data source name or connection string (nullptr with
// the driver's error).
inline std::unique_ptr<tcDb> ConnectTo(const std::wstring& source, std::wstring& error) {
  tsDbConnectInfo info;
  info.datasource = source;
  return tOpenOdbcConnection(info, error);
}

// A connection of its own to a document's data source (nullptr with the
// driver's error); prefix: the document's table prefix.
inline std::unique_ptr<tcDb> ConnectionOf(const std::wstring& datasource, std::wstring& prefix,
                                          std::wstring& error) {
  std::wstring name;
  tcODBCConnection::SplitDatasource(datasource, name, prefix);
  tsDbConnectInfo info;
  info.datasource = name;
  return tOpenOdbcConnection(info, error);
}

// The PostgreSQL server's number for db's session (its backend's pid);
// -1 where it could not be asked.
inline int64_t tPgBackendPid(tcDb& db) {
  tsDbValue v;
  const bool asked = db.ExecSql(L"SELECT pg_backend_pid()") && db.GetNext() && db.GetData(0, DBCOL_INTEGER, v);
  while (asked && db.GetNext()) {
  }
  db.RollbackTrans();
  return asked ? static_cast<int64_t>(v.i) : int64_t{-1};
}
// Ends db's session at the PostgreSQL server (a PgServer), as an
// administrator or a restart would: its next statement fails, the
// connection lost.
template <class Server>
bool tEndPgSession(Server& server, tcDb& db) {
  const int64_t pid = tPgBackendPid(db);
  return pid > 0 && server.Psql("SELECT pg_terminate_backend(" + std::to_string(pid) + ")") == 0;
}

// Connects to a data source and creates a new database there.
struct Creator : tcODBC {
  int Create(const std::wstring& datasource) {
    Connection().UseDatasource(datasource);
    return Connect(true) ? OpenDatabase(false) : -2;
  }
};

// Creates the database named by the data source and gives it the rows a
// document needs to open: the document row, nextid, info and two users
// (anna with every privilege, bob without 100 and 302).
inline void CreateDatabase(const std::wstring& datasource, float version, int32_t nextID) {
  tcDocument doc2;
  Creator creator;
  creator.AttachDoc(&doc2);
  creator.Tables().SetVersion(version);
  ASSERT_EQ(1, creator.Create(datasource));
  tcDbTable* document = creator.Tables().Find(L"document");
  ASSERT_TRUE(document->StartAtomicTransaction());
  ASSERT_TRUE(document->InsertRow("????????", int32_t(1), L"Termbase", L"", L"", L"", L"", double(version), L""));
  ASSERT_TRUE(document->EndAtomicTransaction(true));
  tcDbTable* next = creator.Tables().NextID();
  ASSERT_TRUE(next->StartAtomicTransaction());
  ASSERT_TRUE(next->InsertRow("?", nextID));
  ASSERT_TRUE(next->EndAtomicTransaction(true));
  tcDbTable* info = creator.Tables().Info();
  ASSERT_TRUE(info->StartAtomicTransaction());
  ASSERT_TRUE(info->InsertRow("nnnnn?", int32_t(0)));
  ASSERT_TRUE(info->EndAtomicTransaction(true));
  tcUserManager* users = doc2.GetUserManager();
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  tcUser* bob = users->AddUser(L"bob", L"pw");
  ASSERT_TRUE(bob);
  bob->RemovePrivilege(PRIV_STRUCTURE);
  bob->RemovePrivilege(PRIV_DELETEENTRIES);
  ASSERT_TRUE(creator.SaveUsers());
  creator.DetachDoc();
}

// A native file read whole into doc.
inline bool ReadNativeFile(const std::wstring& path, tcDocument& doc) {
  tcHalvorFile io;
  io.AttachDoc(&doc);
  if (io.OpenDatasource(path) <= 0) return false;
  int step = 0, r;
  do r = io.LoadDictionary(step);
  while (r > 0);
  io.DetachDoc();
  return r == 0;
}

// A program session's open of a database document as user: the data
// source opened with the credentials and every stub loaded; true when both
// went through. The document stays attached to io.
inline bool OpenSession(tcODBC& io, tcDocument& doc, const std::wstring& datasource, const wchar_t* user,
                        const wchar_t* password) {
  io.AttachDoc(&doc);
  io.SetAuthCredentials(user, password);
  if (io.OpenDatasource(datasource) != 1) return false;
  int step = 0, loaded = 0;
  do loaded = io.LoadDictionary(step);
  while (loaded > 0);
  return loaded == 0;
}

// The document of a native file written into a new database with these
// users (name, password) in place of its own, each with every privilege;
// the first one writes it. adjust may change the document first.
inline void ExportNativeToDatabase(const std::wstring& path, const std::wstring& datasource,
                                   const std::vector<std::pair<std::wstring, std::wstring>>& users,
                                   const std::function<void(tcDocument&)>& adjust = nullptr) {
  ScopedSettings settings;
  tcDocument doc;
  ASSERT_TRUE(ReadNativeFile(path, doc));
  tcUserManager* manager = doc.GetUserManager();
  while (manager->GetNumUsers() > 0) manager->PurgeUser(manager->GetUser(0)->GetID());
  for (const auto& user : users) ASSERT_TRUE(manager->AddUser(user.first, user.second));
  if (adjust) adjust(doc);
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(users.at(0).first, users.at(0).second);
  ASSERT_EQ(1, out.ExportDictionary(datasource, SExportOptions(), nullptr));
  out.DetachDoc();
}

// Another program's session on a SQLite file: a process of its own that
// ran the statements through SQLite and keeps the file open, as a
// program's connection does, until it is ended.
struct OtherProgramSession {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  bool ready = false;
  OtherProgramSession(const std::string& file, const std::string& sql) {
    static const char* const kScript =
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "c.executescript(sys.argv[2])\n"
        "c.execute('SELECT count(*) FROM sqlite_master').fetchall()\n"
        "print('ready', flush=True)\n"
        "sys.stdin.read()\n";
    // Close-on-exec: a process another thread starts meanwhile holds no
    // end of them (its input would never end).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execlp("python3", "python3", "-c", kScript, file.c_str(), sql.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input = in[1];
    // Its output stays open until it ends: Python may write the line's end
    // apart from its word, and a closed pipe would end the program there.
    output = out[0];
    pollfd p{output, POLLIN, 0};
    char line[6] = {0};
    int polled = -1;
    do polled = poll(&p, 1, 20000);
    while (polled < 0 && errno == EINTR);
    ready = pid > 0 && polled == 1 && read(output, line, 5) == 5 && std::string(line) == "ready";
  }
  // Its input closed, it ends; one that does not within 20 s is killed.
  void End() {
    if (input >= 0) close(input);
    input = -1;
    if (pid <= 0) {
      if (output >= 0) close(output);
      output = -1;
      return;
    }
    int status = 0;
    for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      ADD_FAILURE() << "the other program's session did not end";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    pid = -1;
    if (output >= 0) close(output);
    output = -1;
  }
  ~OtherProgramSession() { End(); }
};

}  // namespace dbtest
