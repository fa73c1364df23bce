#pragma once
// The connection under the table layer: one ODBC connection (tcDb) and its
// statements (tcDbStatement). tcOdbcDb is the real one over unixODBC; tests
// put a recording connection in its place.
//
// A connection never commits on its own (manual commit); CommitTrans and
// RollbackTrans end its one open transaction. The exception is a connection
// opened to stream its rows (tsDbConnectInfo::streamRows on SQLite), which
// only reads: each of its statements is a transaction of its own. A call that failed because the
// link to the server broke sets the lost-connection flag, which stays set
// until a new connection is made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/ConnectionString.h"

// Database products, numbered as the table layer and the log name them.
enum teDbms {
  dbmsUNIDENTIFIED = 0,
  dbmsORACLE = 1,
  dbmsSYBASE_ASA = 2,
  dbmsSYBASE_ASE = 3,
  dbmsMS_SQL_SERVER = 4,
  dbmsMY_SQL = 5,
  dbmsPOSTGRES = 6,
  dbmsACCESS = 7,
  dbmsDBASE = 8,
  dbmsINFORMIX = 9,
  dbmsVIRTUOSO = 10,
  dbmsDB2 = 11,
  dbmsINTERBASE = 12,
  dbmsPERVASIVE_SQL = 13,
  dbmsXBASE_SEQUITER = 14,
  dbmsFIREBIRD = 15,
  dbmsSQLITE = 17,
};

// The product of a driver's SQL_DBMS_NAME answer.
teDbms tDbmsFromName(const std::wstring& dbmsName);
// "Oracle", "Microsoft SQL Server", ..., "SQLite"; "Unknown" for others.
const wchar_t* tDbmsDisplayName(int dbms);

// Column kinds (also the data types the cursors bind).
enum teDbColumnKind {
  DBCOL_TEXT = 1,
  DBCOL_INTEGER = 2,
  DBCOL_REAL = 3,
  DBCOL_TIMESTAMP = 4,
  DBCOL_BINARYTEXT = 5,  // hexadecimal text, declared and bound as text
  DBCOL_LONGTEXT = 6,
};
inline bool tDbKindIsText(int kind) {
  return kind == DBCOL_TEXT || kind == DBCOL_BINARYTEXT || kind == DBCOL_LONGTEXT;
}

// Layout of the ODBC timestamp structure; fraction in nanoseconds.
struct tsDbTimestamp {
  int16_t year = 0;
  uint16_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t fraction = 0;
};

// One parameter or fetched value.
struct tsDbValue {
  int kind = DBCOL_INTEGER;
  bool isNull = false;
  int32_t i = 0;
  double f = 0;
  tsDbTimestamp ts;
  std::wstring text;
  // A fetched text longer than a field may be (tGetFieldByteLimit): at
  // least this many bytes of UTF-8, and no text. 0 for every other value.
  size_t tooLong = 0;

  static tsDbValue Int(int32_t v) {
    tsDbValue r;
    r.kind = DBCOL_INTEGER;
    r.i = v;
    return r;
  }
  static tsDbValue Real(double v) {
    tsDbValue r;
    r.kind = DBCOL_REAL;
    r.f = v;
    return r;
  }
  static tsDbValue Text(const std::wstring& v, int kind = DBCOL_TEXT) {
    tsDbValue r;
    r.kind = kind;
    r.text = v;
    return r;
  }
  static tsDbValue Time(const tsDbTimestamp& v) {
    tsDbValue r;
    r.kind = DBCOL_TIMESTAMP;
    r.ts = v;
    return r;
  }
  static tsDbValue Null(int kind) {
    tsDbValue r;
    r.kind = kind;
    r.isNull = true;
    return r;
  }
};

// One statement handle: runs a statement (with "?" parameters), then hands
// out its rows one at a time.
class tcDbStatement {
 public:
  virtual ~tcDbStatement() = default;
  // Runs the statement with one row of parameters, or with several rows at
  // once (a parameter array: rows[r][p]); every row has one value per "?".
  virtual bool Execute(const std::wstring& sql, const std::vector<tsDbValue>& params) = 0;
  virtual bool ExecuteArray(const std::wstring& sql, const std::vector<std::vector<tsDbValue>>& rows) = 0;
  // The next row of the result; false after the last one (or on failure).
  virtual bool Fetch() = 0;
  // Column values of the fetched row, columns from 0; false when the column
  // can't be read as the kind.
  virtual bool GetValue(int column, int kind, tsDbValue& value) = 0;
  // Ends the result set.
  virtual void Close() = 0;
  // Asks the driver to stop the running call (from another thread).
  virtual void Cancel() = 0;
  // Whether the last Fetch or GetValue failed (a Fetch past the last row
  // did not); cleared by Execute.
  virtual bool ReadFailed() const { return false; }
};

class tcDb {
 public:
  virtual ~tcDb() = default;

  virtual teDbms Dbms() const = 0;
  virtual std::wstring DbmsName() const = 0;
  // Major, minor and release of the server and of the driver.
  virtual void ServerVersion(int v[3]) const = 0;
  virtual void DriverVersion(int v[3]) const = 0;
  // Precision the driver reports for varchar-like and memo-like types.
  virtual int GetTypeInfVarchar() const = 0;
  virtual int GetTypeInfMemo() const = 0;
  // The SQL type of a column kind, with "%d" where the width goes.
  virtual std::wstring TypeName(int kind) const = 0;
  virtual bool CanSelectForUpdate() const = 0;

  virtual std::unique_ptr<tcDbStatement> NewStatement() = 0;
  // A statement on the connection's own statement; its rows come from
  // GetNext and GetData.
  virtual bool ExecSql(const std::wstring& sql) = 0;
  virtual bool GetNext() = 0;
  virtual bool GetData(int column, int kind, tsDbValue& value) = 0;

  virtual bool CommitTrans() = 0;
  virtual bool RollbackTrans() = 0;
  // Whether the named table exists (catalog lookup).
  virtual bool TableExists(const std::wstring& table) = 0;
  // Whether an index of the named table begins with the column (catalog
  // lookup); false when the catalog could not be asked, which a connection
  // without a catalog never can.
  virtual bool AskIndexBeginsWith(const std::wstring& table, const std::wstring& column, bool& begins) {
    (void)table;
    (void)column;
    begins = false;
    return false;
  }

  // Rows of a read come as they are fetched, not the whole result first
  // (the SQLite driver's step mode, outside a transaction): one statement
  // may read a whole table.
  bool StreamsRows() const { return m_bStreamsRows; }
  void SetStreamsRows(bool on) { m_bStreamsRows = on; }

  // The driver hands a parameter array to the server in one request that
  // the server runs as one statement (MariaDB Connector/ODBC on a MariaDB
  // server, through the server's bulk protocol); other drivers may send it
  // row by row.
  bool SendsArraysWhole() const { return m_bArraysWhole; }
  // The largest request the server takes, in bytes; 0 when not known.
  size_t MaxRequestBytes() const { return m_nMaxRequestBytes; }

  bool IsConnectionLost() const { return m_bConnectionLost; }
  void SetConnectionLost(bool lost) { m_bConnectionLost = lost; }

  // Statements are appended to the file while logging is on: with append
  // to file, else to a new file of that name (the next free "<stem> (2).ext"
  // when it is taken).
  void SetSqlLogging(bool on, const std::wstring& file, bool append);
  const std::wstring& SqlLogFile() const { return m_sSqlLogFile; }  // the file logged to
  bool IsSqlLogging() const { return m_bSqlLogging; }
  void LogSql(const std::wstring& sql);

  // The pause between read attempts (100 ms unless set otherwise).
  int GetRetryPauseMs() const { return m_nRetryPauseMs; }
  void SetRetryPauseMs(int ms) { m_nRetryPauseMs = ms; }

  // The driver's message of the last failure ("" when none).
  const std::wstring& GetLastError() const { return m_sLastError; }
  void SetLastError(const std::wstring& e) { m_sLastError = e; }

  // Statements that may take the server long (a new database's indexes
  // over millions of rows) go through ExecLongSql: to the runner set here
  // (1 done, 0 failed with its message, -1 not run there), else, or where
  // it did not run them, to ExecSql.
  using tLongStatementRunner = std::function<int(const std::wstring& sql, std::wstring& error)>;
  void SetLongStatements(tLongStatementRunner run) { m_LongStatements = std::move(run); }
  bool ExecLongSql(const std::wstring& sql);
  // A long statement on a statement handle of its own, run on another
  // thread while this one asks goOn every few hundredths of a second
  // whether to go on (a progress window's pulse): a no asks the driver to
  // stop it (SQLCancel; the SQLite driver interrupts SQLite). 1 done, 0
  // failed, error the driver's reason or that it was stopped. The
  // connection is the other thread's until it returns.
  int ExecWatchedSql(const std::wstring& sql, const std::function<bool()>& goOn, std::wstring& error);

 protected:
  bool m_bConnectionLost = false;
  bool m_bStreamsRows = false;
  bool m_bArraysWhole = false;
  size_t m_nMaxRequestBytes = 0;
  bool m_bSqlLogging = false;
  std::wstring m_sSqlLogFile;
  int m_nRetryPauseMs = 100;
  std::wstring m_sLastError;
  tLongStatementRunner m_LongStatements;
};

// What to connect to: an ODBC data source name or a whole connection string
// (a text holding "="), and the database user and password for a DSN.
struct tsDbConnectInfo {
  std::wstring datasource;
  std::wstring user;
  std::wstring password;
  // Asks for rows as they are fetched where the driver can be told (a
  // SQLite connection string): for connections that only read, whole
  // tables at a time; such a connection commits each statement itself.
  bool streamRows = false;
  // Made at the same time as other connections of the process (the worker
  // connections): through psqlODBC's Unicode library the client encoding
  // is named to the driver, which then leaves the process's locale alone,
  // so such connects need not wait for each other.
  bool beside = false;
};


// Opens a real connection (manual commit); null when it can't be made, with
// the driver's message in error.
std::unique_ptr<tcDb> tOpenOdbcConnection(const tsDbConnectInfo& info, std::wstring& error);
// Connections of the process that are open now.
int tOdbcOpenConnectionCount();
// A setting of a data source in odbc.ini (the user's, then the system's);
// empty when it has none.
std::wstring tOdbcDataSourceSetting(const std::wstring& dsn, const std::wstring& key);
// The longest text a field of a database may give the program, in bytes
// of UTF-8 (16 MiB unless set otherwise): a longer one is read no further
// than that and comes as tsDbValue::tooLong, and the readers beside the
// driver refuse it too, so that one row another account wrote can't make
// a load hold gigabytes. Tests set a small one.
size_t tGetFieldByteLimit();
void tSetFieldByteLimit(size_t bytes);
// How long a connection waits for a database server that stops answering
// before the link counts as lost (seconds, default 60; set before the
// connection is opened): MariaDB's read and write time-outs; PostgreSQL's
// keep-alive probes find a server whose machine or network went away
// after about as long.
int tGetDatabaseAnswerSeconds();
void tSetDatabaseAnswerSeconds(int seconds);
