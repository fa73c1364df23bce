/*
 * Maps driver product names to teDbms and back, and implements the parts of tcDb that need no
 * driver of their own: the SQL log and the running of long statements. SetSqlLogging settles the
 * log's file name, and LogSql then appends to that file. ExecLongSql prefers the runner set by
 * SetLongStatements, while ExecWatchedSql runs its statement on a second thread. Failure texts
 * reach callers through m_sLastError or an error argument.
 */
#include "storage/odbc/Db.h"

#include <cstdio>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

teDbms tDbmsFromName(const std::wstring& dbmsName) {
  const std::wstring n = tMakeLower(dbmsName);
  struct {
    const wchar_t* key;
    teDbms dbms;
  } const table[] = {
      {L"oracle", dbmsORACLE},
      {L"adaptive server anywhere", dbmsSYBASE_ASA},
      {L"sql anywhere", dbmsSYBASE_ASA},
      {L"adaptive server enterprise", dbmsSYBASE_ASE},
      {L"sql server", dbmsMS_SQL_SERVER},
      {L"mysql", dbmsMY_SQL},
      {L"mariadb", dbmsMY_SQL},
      {L"postgres", dbmsPOSTGRES},
      {L"access", dbmsACCESS},
      {L"dbase", dbmsDBASE},
      {L"informix", dbmsINFORMIX},
      {L"virtuoso", dbmsVIRTUOSO},
      {L"db2", dbmsDB2},
      {L"interbase", dbmsINTERBASE},
      {L"pervasive", dbmsPERVASIVE_SQL},
      {L"xbase", dbmsXBASE_SEQUITER},
      {L"firebird", dbmsFIREBIRD},
      {L"sqlite", dbmsSQLITE},
  };
  // The first key found anywhere in the lowercased name wins, so table order matters if a name
  // holds two keys. "Microsoft SQL Server" contains "sql server" and gives dbmsMS_SQL_SERVER;
  // "MariaDB" gives dbmsMY_SQL.
  for (const auto& t : table)
    if (n.find(t.key) != std::wstring::npos) return t.dbms;
  return dbmsUNIDENTIFIED;
}

const wchar_t* tDbmsDisplayName(int dbms) {
  switch (dbms) {
    case dbmsORACLE: return L"Oracle";
    case dbmsSYBASE_ASA: return L"Adaptive Server Anywhere";
    case dbmsSYBASE_ASE: return L"Adaptive Server Enterprise";
    case dbmsMS_SQL_SERVER: return L"Microsoft SQL Server";
    case dbmsMY_SQL: return L"MySQL";
    case dbmsPOSTGRES: return L"PostgreSQL";
    case dbmsACCESS: return L"Microsoft Access";
    case dbmsDBASE: return L"DBASE";
    case dbmsINFORMIX: return L"Informix";
    case dbmsVIRTUOSO: return L"Virtuoso";
    case dbmsDB2: return L"DB2";
    case dbmsINTERBASE: return L"Interbase";
    case dbmsPERVASIVE_SQL: return L"Pervasive SQL";
    case dbmsXBASE_SEQUITER: return L"XBASE Sequiter";
    case dbmsFIREBIRD: return L"Firebird";
    case dbmsSQLITE: return L"SQLite";
    // Takes dbmsUNIDENTIFIED and numbers outside the enum, such as 16.
    default: return L"Unknown";
  }
}

void tcDb::SetSqlLogging(bool on, const std::wstring& file, bool append) {
  m_bSqlLogging = on;
  m_sSqlLogFile = file;
  if (on && !append) {
    // A new log never cuts an earlier one: when the name is taken it is
    // "<stem> (2).ext", "(3)", ... (SqlLogFile says which), and when none can
    // be made nothing is logged.
    const size_t slash = file.find_last_of(L'/');
    // "logs/a.sql" is claimed as "a.sql" in "logs"; a bare name is claimed in the current
    // directory.
    m_sSqlLogFile = slash == std::wstring::npos ? tClaimNewFile(L".", file)
                                                : tClaimNewFile(file.substr(0, slash), file.substr(slash + 1));
    if (m_sSqlLogFile.empty()) kwLogError(L"The SQL log %ls could not be created", file.c_str());
  }
}

void tcDb::LogSql(const std::wstring& sql) {
  // Logging can be on with an empty name, after a failed claim.
  if (!m_bSqlLogging || m_sSqlLogFile.empty()) return;
  // Opened at its name each time, never through a link put there since.
  FILE* f = tCreateUTF8TextFile(m_sSqlLogFile, true);
  if (!f) return;
  const std::string line = tToUTF8(tMaskConnectionString(sql)) + "\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

bool tcDb::ExecLongSql(const std::wstring& sql) {
  if (m_LongStatements) {
    LogSql(sql);
    std::wstring error;
    const int ran = m_LongStatements(sql, error);
    // A failure (0) is final and is not run again; only a negative answer falls through to
    // ExecSql.
    if (ran >= 0) {
      if (!ran) m_sLastError = error;
      return ran == 1;
    }
  }
  return ExecSql(sql);
}

int tcDb::ExecWatchedSql(const std::wstring& sql, const std::function<bool()>& goOn, std::wstring& error) {
  const std::wstring kStopped = loc::Tr("DATABASE_STATEMENT_STOPPED");
  if (!goOn()) {
    error = kStopped;
    return 0;
  }
  std::unique_ptr<tcDbStatement> statement = NewStatement();
  if (!statement) {
    error = m_sLastError;
    return 0;
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false, ran = false;
  std::thread worker([&] {
    // Runs without the mutex, so the waiting thread can keep polling goOn.
    const bool ok = statement->Execute(sql, {});
    std::lock_guard<std::mutex> lock(mutex);
    ran = ok;
    done = true;
    ended.notify_one();
  });
  bool stopped = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Testing done also covers a worker that finished before this wait began.
    while (!ended.wait_for(lock, std::chrono::milliseconds(40), [&] { return done; })) {
      // After a stop, goOn and Cancel are not called again, but the wait goes on because the
      // worker still uses these locals.
      if (stopped) continue;
      // The pulse may show a window: not under the lock the worker ends by.
      lock.unlock();
      stopped = !goOn();
      if (stopped) statement->Cancel();
      lock.lock();
    }
  }
  // After the join, ran and m_sLastError can be read without the lock.
  worker.join();
  statement->Close();
  // A statement that completes despite the cancel still counts as done.
  if (!ran) error = stopped ? std::wstring(kStopped) : m_sLastError;
  kwLog(L"Watched statement %ls%ls", ran ? L"done" : L"failed: ", ran ? L"" : error.c_str());
  return ran ? 1 : 0;
}
