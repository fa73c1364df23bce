// The real connection: unixODBC with manual commit.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>

#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "storage/odbc/Db.h"

namespace {

typedef std::basic_string<SQLWCHAR> tSqlWString;

tSqlWString ToSql(const std::wstring& s) {
  tSqlWString out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    uint32_t u = static_cast<uint32_t>(c);
    if (u >= 0x10000) {
      u -= 0x10000;
      out.push_back(static_cast<SQLWCHAR>(0xD800 + (u >> 10)));
      out.push_back(static_cast<SQLWCHAR>(0xDC00 + (u & 0x3FF)));
    } else {
      out.push_back(static_cast<SQLWCHAR>(u));
    }
  }
  return out;
}

std::wstring FromSql(const SQLWCHAR* s, size_t n) {
  std::wstring out(n, L'\0');
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = s[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out[k++] = static_cast<wchar_t>(u);
  }
  out.resize(k);
  return out;
}

// The environment is shared by every connection and freed with the last.
std::mutex g_envMutex;
SQLHENV g_env = SQL_NULL_HENV;
std::atomic<int> g_openConnections{0};

SQLHENV AcquireEnv() {
  std::lock_guard<std::mutex> lock(g_envMutex);
  if (g_env == SQL_NULL_HENV) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &g_env))) return SQL_NULL_HENV;
    SQLSetEnvAttr(g_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLSetEnvAttr(g_env, SQL_ATTR_CONNECTION_POOLING, reinterpret_cast<SQLPOINTER>(SQL_CP_OFF), 0);
  }
  ++g_openConnections;
  return g_env;
}

void ReleaseEnv() {
  std::lock_guard<std::mutex> lock(g_envMutex);
  if (--g_openConnections == 0 && g_env != SQL_NULL_HENV) {
    SQLFreeHandle(SQL_HANDLE_ENV, g_env);
    g_env = SQL_NULL_HENV;
  }
}

// The diagnostic records of a handle: message text and whether one of them
// says the link to the server is gone (class 08, or the server ending the
// session).
std::wstring Diagnostics(SQLSMALLINT type, SQLHANDLE handle, bool& lost) {
  std::wstring text;
  for (SQLSMALLINT rec = 1; rec < 20; ++rec) {
    SQLWCHAR state[6] = {0};
    SQLWCHAR msg[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, rec, state, &native, msg, 1023, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    std::wstring s = FromSql(state, 5);
    if (s.compare(0, 2, L"08") == 0 || s == L"57P01" || s == L"57P02" || s == L"57P03") lost = true;
    if (!text.empty()) text += L"; ";
    text += s + L": " + FromSql(msg, std::min<size_t>(len, 1023));
  }
  return text;
}

class tcOdbcDb;

class tcOdbcStatement : public tcDbStatement {
 public:
  tcOdbcStatement(tcOdbcDb* db, SQLHSTMT stmt) : m_pDb(db), m_hStmt(stmt) {}
  ~tcOdbcStatement() override {
    if (m_hStmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
  }
  bool Execute(const std::wstring& sql, const std::vector<tsDbValue>& params) override;
  bool ExecuteArray(const std::wstring& sql, const std::vector<std::vector<tsDbValue>>& rows) override;
  bool Fetch() override;
  bool GetValue(int column, int kind, tsDbValue& value) override;
  void Close() override {
    SQLFreeStmt(m_hStmt, SQL_CLOSE);
    SQLFreeStmt(m_hStmt, SQL_RESET_PARAMS);
    m_bReadFailed = false;
    m_nColumns = -1;
  }
  void Cancel() override { SQLCancel(m_hStmt); }
  bool ReadFailed() const override { return m_bReadFailed; }

 private:
  bool Fail(SQLRETURN rc, const std::wstring& sql);
  // A text column of the fetched row in units of tUnit (char: UTF-8,
  // SQLWCHAR: UTF-16): a value that fits one chunk is decoded straight
  // from it; a longer one is gathered first, since a character's units may
  // fall into two chunks, up to the field limit (tGetFieldByteLimit): one
  // the driver says is longer is not read at all, one found longer on the
  // way is read no further (tsDbValue::tooLong).
  template <class tUnit>
  bool ReadText(SQLUSMALLINT col, SQLSMALLINT cType, tsDbValue& value);
  bool Run(SQLRETURN rc, const std::wstring& sql) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return true;
    return Fail(rc, sql);
  }

  tcOdbcDb* m_pDb;
  SQLHSTMT m_hStmt;
  bool m_bReadFailed = false;
  // The columns of the result a row was fetched from (-1: none fetched
  // yet): a value past them is not asked of the driver, which may answer
  // from memory past its row or crash (MariaDB's).
  int m_nColumns = -1;
  // The statement the handle holds prepared ("" when none).
  std::wstring m_sPrepared;
  // Runs the prepared statement over rows x params values; value(r, p)
  // gives the value of parameter p in row r.
  template <class tValueAt>
  bool BindAndExecute(const std::wstring& sql, size_t nRows, size_t nParams, const tValueAt& value);
  // Its steps: the statement prepared unless the handle holds it, the
  // buffers sized and the texts laid out (UTF-16, or UTF-8 encoded once),
  // one parameter bound over its rows, the statement run.
  bool Prepare(const std::wstring& sql);
  template <class tValueAt>
  void LayOutTexts(size_t nRows, size_t nParams, const tValueAt& value);
  template <class tValueAt>
  SQLRETURN BindParameter(size_t p, size_t nRows, const tValueAt& value);
  bool ExecuteBound(const std::wstring& sql, size_t nRows);

  // Parameter storage, alive while a statement runs: one buffer per kind,
  // parameter p's rows at p * rows (texts at their own offsets), reused
  // from statement to statement.
  std::vector<SQLWCHAR> m_textBuffer;
  std::vector<char> m_byteBuffer;
  std::vector<std::string> m_utf8;
  std::vector<size_t> m_textOffsets, m_textWidths;
  std::vector<SQLLEN> m_lengths;
  std::vector<int32_t> m_ints;
  std::vector<float> m_floats;
  std::vector<SQL_TIMESTAMP_STRUCT> m_times;
  std::vector<SQLUSMALLINT> m_status;
};

class tcOdbcDb : public tcDb {
 public:
  tcOdbcDb(SQLHENV env, SQLHDBC dbc) : m_hEnv(env), m_hDbc(dbc) {}
  ~tcOdbcDb() override {
    m_direct.reset();
    SQLEndTran(SQL_HANDLE_DBC, m_hDbc, SQL_ROLLBACK);
    SQLDisconnect(m_hDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
    ReleaseEnv();
  }

  bool Init();
  // Init's parts: the SQL type names and widths the driver reports, and
  // the product's own session settings and names.
  void ReadTypeNames();
  void SetUpProduct();
  bool SetAutocommit(bool on) {
    return SQL_SUCCEEDED(SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                           SQL_IS_UINTEGER));
  }

  teDbms Dbms() const override { return m_dbms; }
  std::wstring DbmsName() const override { return m_sDbmsName; }
  void ServerVersion(int v[3]) const override { std::copy(m_server, m_server + 3, v); }
  void DriverVersion(int v[3]) const override { std::copy(m_driver, m_driver + 3, v); }
  int GetTypeInfVarchar() const override { return m_nVarchar; }
  int GetTypeInfMemo() const override { return m_nMemo; }
  std::wstring TypeName(int kind) const override {
    switch (kind) {
      case DBCOL_INTEGER: return m_sInteger;
      case DBCOL_REAL: return m_sReal;
      case DBCOL_TIMESTAMP: return m_sTimestamp;
      case DBCOL_LONGTEXT: return m_sMemo;
      default: return m_sVarchar;
    }
  }
  bool CanSelectForUpdate() const override { return m_bSelectForUpdate; }
  // Texts are bound as UTF-8, which the connection reads as it is; otherwise
  // as UTF-16, which the driver converts.
  bool BindsUtf8() const { return m_bUtf8Texts; }
  // Texts are read as UTF-8 and decoded here: the driver would otherwise
  // convert each one on its own (MariaDB Connector/ODBC opens a character
  // conversion per value, under a lock every thread of the process shares).
  bool ReadsUtf8() const { return m_bUtf8Reads; }

  std::unique_ptr<tcDbStatement> NewStatement() override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &stmt))) {
      NoteFailure(SQL_HANDLE_DBC, m_hDbc, L"SQLAllocHandle");
      return nullptr;
    }
    return std::make_unique<tcOdbcStatement>(this, stmt);
  }
  bool ExecSql(const std::wstring& sql) override {
    if (!m_direct) m_direct = NewStatement();
    if (!m_direct) return false;
    m_direct->Close();
    return m_direct->Execute(sql, {});
  }
  bool GetNext() override { return m_direct && m_direct->Fetch(); }
  bool GetData(int column, int kind, tsDbValue& value) override {
    return m_direct && m_direct->GetValue(column, kind, value);
  }
  bool CommitTrans() override { return EndTran(SQL_COMMIT); }
  bool RollbackTrans() override { return EndTran(SQL_ROLLBACK); }
  bool TableExists(const std::wstring& table) override;
  bool AskIndexBeginsWith(const std::wstring& table, const std::wstring& column, bool& begins) override;

  // Records a failure of a call on the handle; sets the lost flag when the
  // link is gone.
  void NoteFailure(SQLSMALLINT type, SQLHANDLE handle, const std::wstring& what) {
    bool lost = false;
    std::wstring diag = Diagnostics(type, handle, lost);
    if (!lost) {
      SQLUINTEGER dead = SQL_CD_FALSE;
      if (SQL_SUCCEEDED(SQLGetConnectAttr(m_hDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
          dead == SQL_CD_TRUE)
        lost = true;
    }
    if (lost) m_bConnectionLost = true;
    m_sLastError = diag;
    kwLog(L"DB: %ls failed: %ls%ls", what.c_str(), diag.c_str(), lost ? L" (connection lost)" : L"");
  }

 private:
  bool EndTran(SQLSMALLINT how) {
    if (m_direct) m_direct->Close();
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hDbc, how);
    if (SQL_SUCCEEDED(rc)) return true;
    NoteFailure(SQL_HANDLE_DBC, m_hDbc, how == SQL_COMMIT ? L"COMMIT" : L"ROLLBACK");
    return false;
  }
  std::wstring InfoText(SQLUSMALLINT what) {
    SQLWCHAR buf[512] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_hDbc, what, buf, sizeof(buf) - sizeof(SQLWCHAR), &len))) return L"";
    return FromSql(buf, std::min<size_t>(len / sizeof(SQLWCHAR), 511));
  }
  // Product-specific request settings of a MySQL or MariaDB connection.
  void SetUpMySQLRequests();
  // Type name, size and whether the name takes a width, for an SQL type.
  bool TypeInfo(SQLSMALLINT sqlType, std::wstring& name, int& size, bool& takesWidth);

  SQLHENV m_hEnv;
  SQLHDBC m_hDbc;
  std::unique_ptr<tcDbStatement> m_direct;
  teDbms m_dbms = dbmsUNIDENTIFIED;
  std::wstring m_sDbmsName;
  int m_server[3] = {0, 0, 0};
  int m_driver[3] = {0, 0, 0};
  int m_nVarchar = 255, m_nMemo = 65535;
  std::wstring m_sVarchar = L"VARCHAR(%d)", m_sMemo = L"TEXT", m_sInteger = L"INTEGER", m_sReal = L"REAL",
               m_sTimestamp = L"TIMESTAMP";
  bool m_bSelectForUpdate = false;
  bool m_bUtf8Texts = false;
  bool m_bUtf8Reads = false;
  // The database (MySQL, MariaDB) and schema (PostgreSQL) the connection
  // works in, which its unqualified table names mean; "" where the product
  // has none or the driver does not say.
  std::wstring m_sOwnCatalog, m_sOwnSchema;
  // Reads them once the connection is set up.
  void ReadOwnNamespace();
};

void ParseVersion(const std::wstring& text, int v[3]) {
  int part = 0;
  v[0] = v[1] = v[2] = 0;
  bool digits = false;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      v[part] = v[part] * 10 + (c - L'0');
      digits = true;
    } else if (digits) {
      if (++part == 3) break;
      digits = false;
    }
  }
}

bool tcOdbcDb::TypeInfo(SQLSMALLINT sqlType, std::wstring& name, int& size, bool& takesWidth) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &st))) return false;
  bool found = false;
  if (SQL_SUCCEEDED(SQLGetTypeInfoW(st, sqlType)) && SQL_SUCCEEDED(SQLFetch(st))) {
    SQLWCHAR buf[256] = {0};
    SQLLEN ind = 0;
    if (SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_WCHAR, buf, sizeof(buf) - sizeof(SQLWCHAR), &ind)) && ind > 0)
      name = FromSql(buf, std::min<size_t>(ind / sizeof(SQLWCHAR), 255));
    SQLINTEGER col = 0;
    if (SQL_SUCCEEDED(SQLGetData(st, 3, SQL_C_SLONG, &col, 0, &ind)) && ind != SQL_NULL_DATA) size = col;
    SQLWCHAR params[256] = {0};
    takesWidth = false;
    if (SQL_SUCCEEDED(SQLGetData(st, 6, SQL_C_WCHAR, params, sizeof(params) - sizeof(SQLWCHAR), &ind)) && ind > 0)
      takesWidth = true;
    found = !name.empty();
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return found;
}

bool tcOdbcDb::Init() {
  m_sDbmsName = InfoText(SQL_DBMS_NAME);
  m_dbms = tDbmsFromName(m_sDbmsName);
  ParseVersion(InfoText(SQL_DBMS_VER), m_server);
  ParseVersion(InfoText(SQL_DRIVER_VER), m_driver);
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                       SQL_IS_UINTEGER))) {
    NoteFailure(SQL_HANDLE_DBC, m_hDbc, L"manual commit");
    return false;
  }
  SQLUINTEGER conc = 0;
  if (SQL_SUCCEEDED(SQLGetInfoW(m_hDbc, SQL_SCROLL_CONCURRENCY, &conc, sizeof(conc), nullptr)))
    m_bSelectForUpdate = (conc & SQL_SCCO_LOCK) != 0;

  ReadTypeNames();
  SetUpProduct();
  ReadOwnNamespace();
  return true;
}

// The SQLite ODBC driver builds every type-information answer in one
// buffer of the process; connections made at once (a shared database's
// worker connections) would write it together. One connection asks at a
// time: five short questions each, beside a log-on that mostly waits.
std::mutex g_typeInfoMutex;

void tcOdbcDb::ReadTypeNames() {
  const std::lock_guard<std::mutex> alone(g_typeInfoMutex);
  std::wstring name;
  int size = 0;
  bool width = false;
  if (TypeInfo(SQL_WVARCHAR, name, size, width) || TypeInfo(SQL_VARCHAR, name, size, width)) {
    m_sVarchar = width ? name + L"(%d)" : name;
    if (size > 0) m_nVarchar = size;
  }
  size = 0;
  if (TypeInfo(SQL_WLONGVARCHAR, name, size, width) || TypeInfo(SQL_LONGVARCHAR, name, size, width)) {
    m_sMemo = name;
    if (size > 0) m_nMemo = size;
  }
  if (TypeInfo(SQL_INTEGER, name, size, width)) m_sInteger = name;
  // MariaDB Connector/ODBC (3.1) keeps the connection's lock after the
  // type information of SQL_REAL: any other thread's call on the
  // connection then waits for ever. The product's REAL is asked for by
  // name instead.
  if (m_dbms != dbmsMY_SQL && TypeInfo(SQL_REAL, name, size, width)) m_sReal = name;
  if (TypeInfo(SQL_TYPE_TIMESTAMP, name, size, width)) m_sTimestamp = name;
}

void tcOdbcDb::SetUpProduct() {
  switch (m_dbms) {
    case dbmsSQLITE:
      // Readers go on while one writer saves. The journal mode can't change
      // inside a transaction.
      SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
      // A new file gets pages of 16 KiB (SQLite's default is 4 KiB): a
      // load of every entry steps through a quarter as many pages of the
      // tree table, each fetched, read and begun once. It must be
      // set before the journal mode writes the file's first page; a file
      // that has pages keeps its own size (only VACUUM, which the program
      // does not run, would change it, and never in WAL mode), and every
      // SQLite reads either.
      ExecSql(L"PRAGMA page_size=16384");
      ExecSql(L"PRAGMA journal_mode=WAL");
      if (m_direct) m_direct->Close();
      SQLSetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                        SQL_IS_UINTEGER);
      break;
    case dbmsMY_SQL:
      // Stamps keep their milliseconds (from MySQL 5.6 and in every
      // MariaDB): saves a second apart or less must still be told apart
      // by the others' change polls.
      if (m_server[0] > 5 || (m_server[0] == 5 && m_server[1] >= 6)) m_sTimestamp = L"DATETIME(3)";
      SetUpMySQLRequests();
      break;
    case dbmsPOSTGRES:
      // The names psqlODBC gives are internal ("int4", "float4"); the
      // standard names read better in the catalog.
      m_sInteger = L"integer";
      m_sReal = L"real";
      m_sTimestamp = L"timestamp";
      m_sVarchar = L"varchar(%d)";
      m_sMemo = L"text";
      // The program's statements read and write a few thousand rows at a
      // time; compiling one (from PostgreSQL 11, above a cost that a range
      // of a load's entries passes) takes longer than running it.
      if (m_server[0] >= 11) {
        if (ExecSql(L"SET jit = off"))
          CommitTrans();
        else
          RollbackTrans();
      }
      break;
    default: break;
  }
}

void tcOdbcDb::ReadOwnNamespace() {
  const wchar_t* query = nullptr;
  if (m_dbms == dbmsMY_SQL)
    query = L"SELECT DATABASE()";
  else if (m_dbms == dbmsPOSTGRES)
    query = L"SELECT current_schema()";
  if (!query) return;
  if (ExecSql(query) && GetNext()) {
    tsDbValue v;
    if (GetData(0, DBCOL_TEXT, v) && !v.isNull) (m_dbms == dbmsMY_SQL ? m_sOwnCatalog : m_sOwnSchema) = v.text;
  }
  // The question leaves no transaction open.
  RollbackTrans();
  kwLog(L"DB: the connection's own %ls is [%ls]", m_dbms == dbmsMY_SQL ? L"database" : L"schema",
        (m_dbms == dbmsMY_SQL ? m_sOwnCatalog : m_sOwnSchema).c_str());
}

void tcOdbcDb::SetUpMySQLRequests() {
  // MariaDB Connector/ODBC sends a parameter array in one request on a
  // MariaDB server from 10.2.7 (the server's bulk protocol); elsewhere it
  // would run the array row by row, one round trip each.
  auto has = [](const std::wstring& text, const wchar_t* word) {
    return tMakeLower(text).find(word) != std::wstring::npos;
  };
  const bool driver = has(InfoText(SQL_DRIVER_NAME), L"maodbc");
  const bool bulk =
      m_server[0] > 10 || (m_server[0] == 10 && (m_server[1] > 2 || (m_server[1] == 2 && m_server[2] >= 7)));
  m_bArraysWhole = driver && m_driver[0] >= 3 && has(m_sDbmsName, L"mariadb") && bulk;
  // The largest request the server takes, and the character set it reads
  // the client's texts in: in utf8mb4 MariaDB's driver passes UTF-8 (bound
  // as SQL_C_CHAR) on as it is instead of converting each text parameter.
  // A statement or array larger than the request limit is refused by the
  // server.
  std::wstring charset, results;
  if (ExecSql(L"SELECT @@max_allowed_packet, @@character_set_client, @@character_set_results") && GetNext()) {
    tsDbValue v;
    if (GetData(0, DBCOL_INTEGER, v) && !v.isNull && v.i > 0) m_nMaxRequestBytes = static_cast<size_t>(v.i);
    if (GetData(1, DBCOL_TEXT, v) && !v.isNull) charset = v.text;
    if (GetData(2, DBCOL_TEXT, v) && !v.isNull) results = v.text;
  }
  // The question leaves no transaction open.
  RollbackTrans();
  m_bUtf8Texts = driver && charset == L"utf8mb4";
  // The server sends results in UTF-8, which the driver hands on as it is.
  m_bUtf8Reads = driver && results == L"utf8mb4";
}

// A text column of a catalog function's current row (up to 511
// characters; empty for NULL or a column that can't be read).
std::wstring CatalogText(SQLHSTMT st, SQLUSMALLINT n) {
  SQLWCHAR buf[512] = {0};
  SQLLEN ind = 0;
  if (!SQL_SUCCEEDED(SQLGetData(st, n, SQL_C_WCHAR, buf, sizeof(buf) - sizeof(SQLWCHAR), &ind)) || ind <= 0)
    return std::wstring();
  return FromSql(buf, std::min<size_t>(ind / sizeof(SQLWCHAR), 511));
}

bool tcOdbcDb::TableExists(const std::wstring& table) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &st))) return false;
  bool found = false;
  const std::wstring lower = tMakeLower(table), upper = tMakeUpper(table);
  const std::wstring* names[] = {&table, &lower, &upper};
  const tSqlWString kind = ToSql(L"TABLE");
  // Only the connection's own database and schema: a server holds the
  // tables of other databases (MariaDB) and schemas (PostgreSQL) under the
  // same names, and the catalog functions list them all when not told.
  const tSqlWString catalog = ToSql(m_sOwnCatalog), schema = ToSql(m_sOwnSchema);
  auto column = [&](SQLUSMALLINT n) { return CatalogText(st, n); };
  for (const std::wstring* n : names) {
    tSqlWString sn = ToSql(*n);
    SQLFreeStmt(st, SQL_CLOSE);
    SQLRETURN rc = SQLTablesW(st, catalog.empty() ? nullptr : const_cast<SQLWCHAR*>(catalog.c_str()),
                              catalog.empty() ? 0 : SQL_NTS,
                              schema.empty() ? nullptr : const_cast<SQLWCHAR*>(schema.c_str()),
                              schema.empty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(sn.c_str()), SQL_NTS,
                              const_cast<SQLWCHAR*>(kind.c_str()), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
      NoteFailure(SQL_HANDLE_STMT, st, L"SQLTables");
      break;
    }
    // The name is a pattern ("_" matches any character) and a driver may
    // pass over the catalog or schema it was given: each row is checked.
    while (!found && SQL_SUCCEEDED(SQLFetch(st))) {
      if (tMakeLower(column(3)) != lower) continue;
      if (!m_sOwnCatalog.empty() && column(1) != m_sOwnCatalog) continue;
      if (!m_sOwnSchema.empty() && column(2) != m_sOwnSchema) continue;
      found = true;
    }
    if (found) break;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return found;
}

bool tcOdbcDb::AskIndexBeginsWith(const std::wstring& table, const std::wstring& column, bool& begins) {
  begins = false;
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &st))) return false;
  const std::wstring lower = tMakeLower(table), upper = tMakeUpper(table), wanted = tMakeLower(column);
  const std::wstring* names[] = {&table, &lower, &upper};
  const tSqlWString catalog = ToSql(m_sOwnCatalog), schema = ToSql(m_sOwnSchema);
  auto text = [&](SQLUSMALLINT n) { return CatalogText(st, n); };
  auto number = [&](SQLUSMALLINT n) {
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(st, n, SQL_C_SLONG, &v, sizeof v, &ind)) || ind == SQL_NULL_DATA) return -1;
    return static_cast<int>(v);
  };
  bool asked = false;
  for (const std::wstring* n : names) {
    tSqlWString sn = ToSql(*n);
    SQLFreeStmt(st, SQL_CLOSE);
    SQLRETURN rc = SQLStatisticsW(st, catalog.empty() ? nullptr : const_cast<SQLWCHAR*>(catalog.c_str()),
                                  catalog.empty() ? 0 : SQL_NTS,
                                  schema.empty() ? nullptr : const_cast<SQLWCHAR*>(schema.c_str()),
                                  schema.empty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(sn.c_str()), SQL_NTS,
                                  SQL_INDEX_ALL, SQL_QUICK);
    if (!SQL_SUCCEEDED(rc)) {
      NoteFailure(SQL_HANDLE_STMT, st, L"SQLStatistics");
      break;
    }
    asked = true;
    // Column 7 the kind (0: the table's statistics, no index), 8 the
    // column's place in the index, 9 its name (none for an expression).
    bool rows = false;
    while (!begins && SQL_SUCCEEDED(SQLFetch(st))) {
      if (tMakeLower(text(3)) != lower) continue;
      rows = true;
      if (number(7) == SQL_TABLE_STAT) continue;
      if (number(8) == 1 && tMakeLower(text(9)) == wanted) begins = true;
    }
    if (rows || begins) break;
  }
  SQLFreeStmt(st, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return asked;
}

bool tcOdbcStatement::Fail(SQLRETURN rc, const std::wstring& sql) {
  m_pDb->NoteFailure(SQL_HANDLE_STMT, m_hStmt, sql);
  return false;
}

// The time stamp structures have the same fields.
SQL_TIMESTAMP_STRUCT ToOdbc(const tsDbTimestamp& t) {
  return SQL_TIMESTAMP_STRUCT{t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction};
}
tsDbTimestamp FromOdbc(const SQL_TIMESTAMP_STRUCT& s) {
  return tsDbTimestamp{s.year, s.month, s.day, s.hour, s.minute, s.second, s.fraction};
}

// UTF-16 code units of a text: two for a character beyond the BMP.
size_t Utf16Length(const std::wstring& s) {
  size_t n = s.size();
  for (wchar_t c : s)
    if (static_cast<uint32_t>(c) >= 0x10000) ++n;
  return n;
}

// Writes the text as UTF-16 at out; gives the units written.
size_t PutUtf16(const std::wstring& s, SQLWCHAR* out) {
  SQLWCHAR* at = out;
  for (wchar_t c : s) {
    uint32_t u = static_cast<uint32_t>(c);
    if (u >= 0x10000) {
      u -= 0x10000;
      *at++ = static_cast<SQLWCHAR>(0xD800 + (u >> 10));
      *at++ = static_cast<SQLWCHAR>(0xDC00 + (u & 0x3FF));
    } else {
      *at++ = static_cast<SQLWCHAR>(u);
    }
  }
  return static_cast<size_t>(at - out);
}

bool tcOdbcStatement::Execute(const std::wstring& sql, const std::vector<tsDbValue>& params) {
  if (params.empty()) {
    Close();
    m_pDb->LogSql(sql);
    m_sPrepared.clear();
    tSqlWString s = ToSql(sql);
    return Run(SQLExecDirectW(m_hStmt, const_cast<SQLWCHAR*>(s.c_str()), SQL_NTS), sql);
  }
  // One row: a statement of many rows passes its values here, unrolled.
  return BindAndExecute(sql, 1, params.size(), [&](size_t, size_t p) -> const tsDbValue& { return params[p]; });
}

bool tcOdbcStatement::ExecuteArray(const std::wstring& sql, const std::vector<std::vector<tsDbValue>>& rows) {
  if (rows.empty()) {
    Close();
    m_pDb->LogSql(sql);
    return true;
  }
  return BindAndExecute(sql, rows.size(), rows[0].size(),
                        [&](size_t r, size_t p) -> const tsDbValue& { return rows[r][p]; });
}

template <class tValueAt>
bool tcOdbcStatement::BindAndExecute(const std::wstring& sql, size_t nRows, size_t nParams, const tValueAt& value) {
  Close();
  m_pDb->LogSql(sql);
  if (!Prepare(sql)) return false;
  SQLSetStmtAttr(m_hStmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(m_hStmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(nRows), 0);
  const size_t cells = nRows * nParams;
  m_lengths.resize(cells);
  m_ints.resize(cells);
  m_floats.resize(cells);
  m_times.resize(cells);
  LayOutTexts(nRows, nParams, value);
  // Bound from the last parameter to the first: drivers that grow their
  // table of bindings to the number bound grow it once, not per parameter.
  for (size_t q = nParams; q-- > 0;) {
    const SQLRETURN rc = BindParameter(q, nRows, value);
    if (!SQL_SUCCEEDED(rc)) return Fail(rc, sql);
  }
  return ExecuteBound(sql, nRows);
}

bool tcOdbcStatement::Prepare(const std::wstring& sql) {
  // A statement run again (the next batch of a bulk insert, the next read
  // of the same shape) keeps its preparation: the driver parses it once.
  if (sql == m_sPrepared) return true;
  m_sPrepared.clear();
  tSqlWString s = ToSql(sql);
  if (!Run(SQLPrepareW(m_hStmt, const_cast<SQLWCHAR*>(s.c_str()), SQL_NTS), sql)) return false;
  m_sPrepared = sql;
  return true;
}

template <class tValueAt>
void tcOdbcStatement::LayOutTexts(size_t nRows, size_t nParams, const tValueAt& value) {
  // The texts' places first: every text of a parameter gets the width of
  // its longest one (and a terminator), so the buffer is filled once.
  m_textOffsets.assign(nParams, 0);
  m_textWidths.assign(nParams, 0);
  size_t textUnits = 0;
  const bool utf8 = m_pDb->BindsUtf8();
  for (size_t p = 0; p < nParams && !utf8; ++p) {
    if (!tDbKindIsText(value(0, p).kind)) continue;
    size_t width = 1;
    for (size_t r = 0; r < nRows; ++r) width = std::max(width, Utf16Length(value(r, p).text) + 1);
    m_textOffsets[p] = textUnits;
    m_textWidths[p] = width;
    textUnits += width * nRows;
  }
  m_textBuffer.resize(std::max<size_t>(textUnits, 1));
  if (!utf8) return;
  // Or in UTF-8, each text encoded once and laid out at the width (in
  // bytes) of its parameter's longest.
  size_t textBytes = 0;
  m_utf8.resize(nRows * nParams);
  for (size_t p = 0; p < nParams; ++p) {
    if (!tDbKindIsText(value(0, p).kind)) continue;
    size_t width = 1;
    for (size_t r = 0; r < nRows; ++r) {
      std::string& u = m_utf8[p * nRows + r];
      u = tToUTF8(value(r, p).text);
      width = std::max(width, u.size() + 1);
    }
    m_textOffsets[p] = textBytes;
    m_textWidths[p] = width;
    textBytes += width * nRows;
  }
  m_byteBuffer.resize(std::max<size_t>(textBytes, 1));
}

template <class tValueAt>
SQLRETURN tcOdbcStatement::BindParameter(size_t p, size_t nRows, const tValueAt& value) {
  const int kind = value(0, p).kind;
  SQLLEN* len = m_lengths.data() + p * nRows;
  const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(p + 1);
  if (tDbKindIsText(kind) && m_pDb->BindsUtf8()) {
    const size_t width = m_textWidths[p];
    char* buf = m_byteBuffer.data() + m_textOffsets[p];
    for (size_t r = 0; r < nRows; ++r) {
      const std::string& u = m_utf8[p * nRows + r];
      char* at = buf + r * width;
      std::memcpy(at, u.data(), u.size());
      at[u.size()] = 0;
      len[r] = value(r, p).isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(u.size());
    }
    return SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, SQL_C_CHAR,
                            kind == DBCOL_LONGTEXT ? SQL_LONGVARCHAR : SQL_VARCHAR, width - 1 ? width - 1 : 1, 0, buf,
                            static_cast<SQLLEN>(width), len);
  }
  if (tDbKindIsText(kind)) {
    const size_t width = m_textWidths[p];
    SQLWCHAR* buf = m_textBuffer.data() + m_textOffsets[p];
    for (size_t r = 0; r < nRows; ++r) {
      const tsDbValue& v = value(r, p);
      SQLWCHAR* at = buf + r * width;
      const size_t units = PutUtf16(v.text, at);
      at[units] = 0;
      len[r] = v.isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(units * sizeof(SQLWCHAR));
    }
    return SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                            kind == DBCOL_LONGTEXT ? SQL_WLONGVARCHAR : SQL_WVARCHAR, width - 1 ? width - 1 : 1, 0,
                            buf, static_cast<SQLLEN>(width * sizeof(SQLWCHAR)), len);
  }
  for (size_t r = 0; r < nRows; ++r) len[r] = value(r, p).isNull ? SQL_NULL_DATA : 0;
  if (kind == DBCOL_INTEGER) {
    int32_t* ints = m_ints.data() + p * nRows;
    for (size_t r = 0; r < nRows; ++r) ints[r] = value(r, p).i;
    return SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ints, 0, len);
  }
  if (kind == DBCOL_REAL) {
    float* floats = m_floats.data() + p * nRows;
    for (size_t r = 0; r < nRows; ++r) floats[r] = static_cast<float>(value(r, p).f);
    return SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, floats, 0, len);
  }
  SQL_TIMESTAMP_STRUCT* times = m_times.data() + p * nRows;
  for (size_t r = 0; r < nRows; ++r) times[r] = ToOdbc(value(r, p).ts);
  return SQLBindParameter(m_hStmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, times, 0,
                          len);
}

bool tcOdbcStatement::ExecuteBound(const std::wstring& sql, size_t nRows) {
  m_status.assign(nRows, SQL_PARAM_UNUSED);
  SQLSetStmtAttr(m_hStmt, SQL_ATTR_PARAM_STATUS_PTR, m_status.data(), 0);
  SQLRETURN rc = SQLExecute(m_hStmt);
  bool failed = !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA;
  for (SQLUSMALLINT st : m_status) failed = failed || st == SQL_PARAM_ERROR;
  // The diagnostics first: the handle's next call clears them.
  if (failed) {
    m_sPrepared.clear();
    m_pDb->NoteFailure(SQL_HANDLE_STMT, m_hStmt, sql);
  }
  SQLSetStmtAttr(m_hStmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
  SQLSetStmtAttr(m_hStmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
  return !failed;
}

bool tcOdbcStatement::Fetch() {
  SQLRETURN rc = SQLFetch(m_hStmt);
  if (SQL_SUCCEEDED(rc)) {
    SQLSMALLINT columns = 0;
    if (m_nColumns < 0) m_nColumns = SQL_SUCCEEDED(SQLNumResultCols(m_hStmt, &columns)) ? columns : SHRT_MAX;
    return true;
  }
  if (rc != SQL_NO_DATA) {
    m_bReadFailed = true;
    Fail(rc, L"SQLFetch");
  }
  return false;
}

void AppendDecoded(std::wstring& out, const char* s, size_t n) { tFromUTF8Append(out, s, n); }
void AppendDecoded(std::wstring& out, const SQLWCHAR* s, size_t n) { out += FromSql(s, n); }

// Bytes of UTF-8 the units take: a UTF-16 unit one to three, a surrogate
// two (a pair four).
size_t Utf8Bytes(const char*, size_t n) { return n; }
size_t Utf8Bytes(const SQLWCHAR* s, size_t n) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += s[i] < 0x80 ? 1 : s[i] < 0x800 || (s[i] >= 0xD800 && s[i] < 0xE000) ? 2 : 3;
  return bytes;
}

template <class tUnit>
bool tcOdbcStatement::ReadText(SQLUSMALLINT col, SQLSMALLINT cType, tsDbValue& value) {
  const size_t limit = tGetFieldByteLimit();
  std::basic_string<tUnit> all;
  tUnit chunk[8192 / sizeof(tUnit)];
  SQLLEN ind = 0;
  size_t bytes = 0;
  for (bool first = true;; first = false) {
    const SQLRETURN rc = SQLGetData(m_hStmt, col, cType, chunk, sizeof(chunk), &ind);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      m_bReadFailed = true;
      return Fail(rc, L"SQLGetData");
    }
    if (ind == SQL_NULL_DATA) {
      value.isNull = true;
      break;
    }
    // The whole value's length where the driver knows it: each unit is at
    // least one byte of UTF-8.
    if (first && ind != SQL_NO_TOTAL && static_cast<size_t>(ind) / sizeof(tUnit) > limit) {
      value.tooLong = static_cast<size_t>(ind) / sizeof(tUnit);
      return true;
    }
    // A chunk cut short holds one terminating unit.
    const size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof(chunk)))
                           ? sizeof(chunk) / sizeof(tUnit) - 1
                           : static_cast<size_t>(ind) / sizeof(tUnit);
    bytes += Utf8Bytes(chunk, got);
    if (bytes > limit) {
      // The rest of the value stays with the driver; the next column or
      // row is read as usual.
      value.tooLong = bytes;
      value.text.clear();
      return true;
    }
    if (rc == SQL_SUCCESS && all.empty()) {
      AppendDecoded(value.text, chunk, got);
      return true;
    }
    all.append(chunk, got);
    if (rc == SQL_SUCCESS) break;
  }
  AppendDecoded(value.text, all.data(), all.size());
  return true;
}

bool tcOdbcStatement::GetValue(int column, int kind, tsDbValue& value) {
  value = tsDbValue();
  value.kind = kind;
  if (column < 0 || (m_nColumns >= 0 && column >= m_nColumns)) return false;
  SQLUSMALLINT col = static_cast<SQLUSMALLINT>(column + 1);
  SQLLEN ind = 0;
  SQLRETURN rc;
  if (tDbKindIsText(kind)) {
    // As UTF-8 where the connection reads it so, else as UTF-16.
    const bool utf8 = m_pDb->ReadsUtf8();
    return utf8 ? ReadText<char>(col, SQL_C_CHAR, value) : ReadText<SQLWCHAR>(col, SQL_C_WCHAR, value);
  }
  if (kind == DBCOL_INTEGER) {
    SQLINTEGER v = 0;
    rc = SQLGetData(m_hStmt, col, SQL_C_SLONG, &v, 0, &ind);
    value.i = v;
  } else if (kind == DBCOL_REAL) {
    float v = 0;
    rc = SQLGetData(m_hStmt, col, SQL_C_FLOAT, &v, 0, &ind);
    value.f = v;
  } else {
    SQL_TIMESTAMP_STRUCT t;
    std::memset(&t, 0, sizeof(t));
    rc = SQLGetData(m_hStmt, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof(t), &ind);
    value.ts = FromOdbc(t);
  }
  if (!SQL_SUCCEEDED(rc)) {
    m_bReadFailed = true;
    return Fail(rc, L"SQLGetData");
  }
  value.isNull = ind == SQL_NULL_DATA;
  return true;
}

}  // namespace

namespace {

// The attributes of an installed driver ("Driver=<library>" among them),
// by its name; empty when there is no such driver.
std::wstring DriverAttributes(SQLHENV env, const std::wstring& driver) {
  SQLWCHAR name[256], attributes[2048];
  SQLSMALLINT nameLen = 0, attributesLen = 0;
  for (SQLUSMALLINT dir = SQL_FETCH_FIRST;
       SQL_SUCCEEDED(SQLDriversW(env, dir, name, 255, &nameLen, attributes, 2047, &attributesLen));
       dir = SQL_FETCH_NEXT) {
    if (tMakeLower(FromSql(name, std::min<size_t>(nameLen, 255))) != tMakeLower(driver)) continue;
    // A list of "key=value" texts, each ended by a zero.
    std::wstring all = FromSql(attributes, std::min<size_t>(attributesLen, 2047));
    std::replace(all.begin(), all.end(), L'\0', L';');
    return all;
  }
  return std::wstring();
}

// The driver a data source name uses; empty when there is no such source.
std::wstring DataSourceDriver(SQLHENV env, const std::wstring& dsn) {
  SQLWCHAR name[256], driver[256];
  SQLSMALLINT nameLen = 0, driverLen = 0;
  for (SQLUSMALLINT dir = SQL_FETCH_FIRST;
       SQL_SUCCEEDED(SQLDataSourcesW(env, dir, name, 255, &nameLen, driver, 255, &driverLen));
       dir = SQL_FETCH_NEXT)
    if (tMakeLower(FromSql(name, std::min<size_t>(nameLen, 255))) == tMakeLower(dsn))
      return FromSql(driver, std::min<size_t>(driverLen, 255));
  return std::wstring();
}

// The drivers whose connections the program sets up further.
enum class tDriverKind { other, mariadb, postgres };

// The driver a connection goes through: the driver named (or the library
// it loads), or the one of the data source named.
tDriverKind DriverKind(SQLHENV env, std::wstring driver, const std::wstring& dsn) {
  if (driver.empty() && !dsn.empty()) driver = DataSourceDriver(env, dsn);
  if (driver.empty()) return tDriverKind::other;
  const std::wstring text = tMakeLower(driver + L";" + DriverAttributes(env, driver));
  if (text.find(L"maodbc") != std::wstring::npos || text.find(L"mariadb") != std::wstring::npos)
    return tDriverKind::mariadb;
  if (text.find(L"psqlodbc") != std::wstring::npos || text.find(L"postgres") != std::wstring::npos)
    return tDriverKind::postgres;
  return tDriverKind::other;
}

// Whether a data source sets an attribute, by its name or its short name.
bool DataSourceSets(const std::wstring& dsn, const std::wstring& key, const std::wstring& shortKey) {
  return !dsn.empty() &&
         (!tOdbcDataSourceSetting(dsn, key).empty() || (!shortKey.empty() && !tOdbcDataSourceSetting(dsn, shortKey).empty()));
}

// MariaDB Connector/ODBC (3.1) hands the server any file of the client's
// that the server asks for in answer to a statement (LOAD DATA LOCAL
// INFILE) unless local files are switched off; it has no way to allow
// only a file the client named. The program loads no files that way, so
// every connection through that driver switches them off (the driver
// takes the last of a repeated attribute): a server could otherwise read
// the user's files.
const wchar_t kNoLocalFiles[] = L";NOLOCALINFILE=1";

// How long a statement may wait for the server's answer (tests shorten it).
std::atomic<int> g_nAnswerSeconds{60};
// How long a connection may take to be made (seconds).
constexpr int kLoginSeconds = 15;

// What bounds the wait for a server that stops answering, as attributes
// to add to a connection string, leaving out any the connection string or
// the data source sets itself (given). Without them a connection waits
// for a server whose machine or network went away for as long as the
// system keeps the link: hours where nothing was being sent, and the
// window with it.
// - MariaDB: the driver's read and write time-outs, which end any wait
//   for an answer (a server that stopped as well): longer than the
//   server's own lock waits (50 s by default; saves wait 5 s). They start
//   once the server has greeted the connection; until then the connect
//   time-out, given as well, bounds the wait (the log-on time-out alone
//   bounds only reaching the server).
// - PostgreSQL: keep-alive probes, a quarter of the time idle and the
//   rest in the system's nine probes, and libpq's time for sent data to
//   be taken (a connection string's or data source's own libpq options
//   stay, and then go without it); the driver has no read time-out,
//   so a server whose process stops while its machine still answers is
//   waited for (its own statement and lock time-outs apply while it runs).
std::wstring AnswerLimits(tDriverKind kind, const std::function<bool(const std::wstring&, const std::wstring&)>& given) {
  const int seconds = std::max(2, g_nAnswerSeconds.load());
  std::wstring add;
  auto put = [&](const std::wstring& key, const std::wstring& shortKey, const std::wstring& value) {
    if (!given(key, shortKey)) add += L";" + key + L"=" + value;
  };
  auto text = [](int n) { return std::to_wstring(n); };
  if (kind == tDriverKind::mariadb) {
    put(L"READ_TIMEOUT", std::wstring(), text(seconds));
    put(L"WRITE_TIMEOUT", std::wstring(), text(seconds));
    put(L"CONN_TIMEOUT", std::wstring(), text(std::min(seconds, kLoginSeconds)));
  } else if (kind == tDriverKind::postgres) {
    const int idle = std::max(1, seconds / 4);
    put(L"KeepaliveTime", L"D1", text(idle));
    put(L"KeepaliveInterval", L"D2", text(std::max(1, (seconds - idle) / 9)));
    // What was sent and is not taken by the other side ends the link too
    // (keep-alive probes wait while anything is unanswered).
    put(L"pqopt", L"D5", L"{tcp_user_timeout=" + text(seconds * 1000) + L"}");
  }
  return add;
}

}  // namespace

namespace {

// psqlODBC sets the process's character type locale at every connect
// (setlocale(LC_CTYPE, "") to read the environment's encoding, never set
// back) unless its ConnSettings name a client encoding: such connects are
// made one at a time, so that no two of them change the locale at once.
std::mutex g_LocaleSettingConnects;

// Held around a connect through a driver that changes the process's
// locale; nothing for another driver, nor for a psqlODBC connection whose
// client encoding is named (encodingNamed).
std::unique_lock<std::mutex> ConnectingThrough(tDriverKind kind, bool encodingNamed = false) {
  return kind == tDriverKind::postgres && !encodingNamed ? std::unique_lock<std::mutex>(g_LocaleSettingConnects)
                                                         : std::unique_lock<std::mutex>();
}

// What a connection made beside others adds for psqlODBC's Unicode library
// (whose texts go as UTF-16 and come from the server in UTF-8 whatever the
// locale says): its client encoding named in ConnSettings, so that the
// driver does not read it from the process's locale. Nothing where the
// connection string or the data source has ConnSettings of its own (they
// stay, and the connect waits its turn), for the ANSI library, or for a
// connection made alone. named: whether it was added.
std::wstring ClientEncodingNamed(SQLHENV env, tDriverKind kind, const tsDbConnectInfo& info,
                                 const std::wstring& driver, const std::wstring& dsn,
                                 const std::function<bool(const std::wstring&, const std::wstring&)>& given,
                                 bool& named) {
  named = false;
  if (!info.beside || kind != tDriverKind::postgres || given(L"ConnSettings", L"A6")) return std::wstring();
  const std::wstring library = driver.empty() ? DataSourceDriver(env, dsn) : driver;
  if (tMakeLower(library + L";" + DriverAttributes(env, library)).find(L"psqlodbcw") == std::wstring::npos)
    return std::wstring();
  named = true;
  return L";ConnSettings={set client_encoding to 'UTF8'}";
}

SQLRETURN DriverConnect(SQLHDBC dbc, const std::wstring& cs, tDriverKind kind, bool encodingNamed) {
  const std::unique_lock<std::mutex> alone = ConnectingThrough(kind, encodingNamed);
  tSqlWString s = ToSql(cs);
  SQLWCHAR out[1024];
  SQLSMALLINT outLen = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR*>(s.c_str()), SQL_NTS, out, 1023, &outLen,
                                         SQL_DRIVER_NOPROMPT);
  // The string may hold the password; so may the driver's completed one.
  std::fill(s.begin(), s.end(), SQLWCHAR(' '));
  std::fill(std::begin(out), std::end(out), SQLWCHAR(0));
  return rc;
}

// A connection string as given, with the program's settings added (the
// SQLite driver's wait and step mode, the user and password, the answer
// limits, no local files); streams: the connection streams its rows; kind:
// the driver it goes through.
std::wstring CompletedConnectionString(SQLHENV env, const tsDbConnectInfo& info, bool& streams, tDriverKind& kind,
                                      bool& encodingNamed) {
  std::wstring cs = info.datasource;
  // The SQLite driver waits 100 s for another writer unless told: a second
  // saver is to fail "busy" after a few seconds.
  const std::wstring lower = tMakeLower(cs);
  const bool sqlite = lower.find(L"sqlite") != std::wstring::npos;
  if (sqlite && lower.find(L"timeout=") == std::wstring::npos) cs += L";Timeout=5000";
  // A new SQLite database holds the users' password hashes and the whole
  // document: its file is made for its owner only (the driver would make
  // it readable by everyone); SQLite takes an empty file as a new
  // database, and its journal files take the database file's mode.
  if (sqlite) {
    const std::wstring file = tConnectionStringValue(cs, L"Database");
    if (!file.empty() && file != L":memory:" && file.rfind(L"file:", 0) != 0 && !tFileExists(file) &&
        !tFolderExists(file))
      tCreatePrivateFile(file);
  }
  // Without step mode the SQLite driver reads a whole result into memory
  // before the first row is handed out.
  if (sqlite && info.streamRows) {
    const size_t given = lower.find(L"stepapi=");
    if (given == std::wstring::npos) cs += L";StepAPI=1";
    streams = given == std::wstring::npos || lower.compare(given + 8, 1, L"1") == 0;
  }
  // The user name is one value, whatever it holds: a ";" in it must not
  // add attributes (another server or database, with the password).
  if (!info.user.empty()) cs += L";UID=" + tConnectionValue(info.user);
  if (!info.password.empty()) cs += L";PWD=" + tQuoteConnectionValue(info.password);
  const std::wstring dsn = tConnectionStringValue(cs, L"DSN");
  const std::wstring driver = tConnectionStringValue(cs, L"Driver");
  kind = DriverKind(env, driver, dsn);
  const auto given = [&](const std::wstring& key, const std::wstring& shortKey) {
    return !tConnectionStringValue(cs, key, shortKey).empty() || DataSourceSets(dsn, key, shortKey);
  };
  cs += AnswerLimits(kind, given);
  cs += ClientEncodingNamed(env, kind, info, driver, dsn, given, encodingNamed);
  if (kind == tDriverKind::mariadb) cs += kNoLocalFiles;
  return cs;
}

// A data source of MariaDB Connector/ODBC or psqlODBC as a connection
// string with the settings above.
std::wstring DataSourceConnectionString(SQLHENV env, tDriverKind kind, const tsDbConnectInfo& info,
                                       bool& encodingNamed) {
  std::wstring cs = L"DSN=" + tConnectionValue(info.datasource);
  if (!info.user.empty())
    cs += L";UID=" + (kind == tDriverKind::postgres ? info.user : tQuoteConnectionValue(info.user));
  if (!info.password.empty()) cs += L";PWD=" + tQuoteConnectionValue(info.password);
  const auto given = [&](const std::wstring& key, const std::wstring& shortKey) {
    return DataSourceSets(info.datasource, key, shortKey);
  };
  cs += AnswerLimits(kind, given);
  cs += ClientEncodingNamed(env, kind, info, std::wstring(), info.datasource, given, encodingNamed);
  if (kind == tDriverKind::mariadb) cs += kNoLocalFiles;
  return cs;
}

SQLRETURN ConnectTo(SQLHENV env, SQLHDBC dbc, const tsDbConnectInfo& info, bool& streams) {
  if (tIsConnectionString(info.datasource)) {
    tDriverKind kind = tDriverKind::other;
    bool encodingNamed = false;
    std::wstring cs = CompletedConnectionString(env, info, streams, kind, encodingNamed);
    const SQLRETURN rc = DriverConnect(dbc, cs, kind, encodingNamed);
    std::fill(cs.begin(), cs.end(), L' ');
    return rc;
  }
  // A data source through those drivers goes as a connection string. (A
  // PostgreSQL source or user name that would need braces goes without:
  // psqlODBC reads a braced user name as it stands, braces and all.)
  const tDriverKind kind = DriverKind(env, std::wstring(), info.datasource);
  if (kind == tDriverKind::mariadb ||
      (kind == tDriverKind::postgres && tConnectionValue(info.datasource) == info.datasource &&
       tConnectionValue(info.user) == info.user)) {
    bool encodingNamed = false;
    std::wstring cs = DataSourceConnectionString(env, kind, info, encodingNamed);
    const SQLRETURN rc = DriverConnect(dbc, cs, kind, encodingNamed);
    std::fill(cs.begin(), cs.end(), L' ');
    return rc;
  }
  tSqlWString dsn = ToSql(info.datasource), user = ToSql(info.user), pwd = ToSql(info.password);
  const std::unique_lock<std::mutex> alone = ConnectingThrough(kind);
  return SQLConnectW(dbc, const_cast<SQLWCHAR*>(dsn.c_str()), SQL_NTS,
                     info.user.empty() ? nullptr : const_cast<SQLWCHAR*>(user.c_str()), info.user.empty() ? 0 : SQL_NTS,
                     info.password.empty() ? nullptr : const_cast<SQLWCHAR*>(pwd.c_str()),
                     info.password.empty() ? 0 : SQL_NTS);
}

}  // namespace

std::unique_ptr<tcDb> tOpenOdbcConnection(const tsDbConnectInfo& info, std::wstring& error) {
  SQLHENV env = AcquireEnv();
  if (env == SQL_NULL_HENV) {
    error = loc::Tr("ODBC_ENVIRONMENT_NOT_SET_UP");
    return nullptr;
  }
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    ReleaseEnv();
    error = loc::Tr("ODBC_NO_CONNECTION_HANDLE");
    return nullptr;
  }
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginSeconds), 0);
  bool streams = false;
  const SQLRETURN rc = ConnectTo(env, dbc, info, streams);
  if (!SQL_SUCCEEDED(rc)) {
    bool lost = false;
    error = Diagnostics(SQL_HANDLE_DBC, dbc, lost);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    ReleaseEnv();
    return nullptr;
  }
  auto db = std::make_unique<tcOdbcDb>(env, dbc);
  if (!db->Init()) {
    error = db->GetLastError();
    return nullptr;
  }
  // The driver steps through a result only outside a transaction it
  // opened itself: a streaming connection, which only reads, commits each
  // statement on its own (a statement still reads one snapshot).
  if (streams && !db->SetAutocommit(true)) streams = false;
  db->SetStreamsRows(streams);
  return db;
}

int tOdbcOpenConnectionCount() { return g_openConnections.load(); }

std::wstring tOdbcDataSourceSetting(const std::wstring& dsn, const std::wstring& key) {
  SQLWCHAR value[1024] = {0};
  const tSqlWString section = ToSql(dsn), entry = ToSql(key), fallback = ToSql(std::wstring()),
                    file = ToSql(L"ODBC.INI");
  const int n = SQLGetPrivateProfileStringW(section.c_str(), entry.c_str(), fallback.c_str(), value, 1023, file.c_str());
  std::wstring v = n > 0 ? FromSql(value, std::min(n, 1023)) : std::wstring();
  std::fill(std::begin(value), std::end(value), SQLWCHAR(0));
  return v;
}

namespace {
// The longest text a field may be read as (tests lower it).
std::atomic<size_t> g_nFieldBytes{size_t(16) << 20};
}

size_t tGetFieldByteLimit() { return g_nFieldBytes.load(); }
void tSetFieldByteLimit(size_t bytes) { g_nFieldBytes = bytes; }

int tGetDatabaseAnswerSeconds() { return g_nAnswerSeconds.load(); }
void tSetDatabaseAnswerSeconds(int seconds) { g_nAnswerSeconds = seconds; }
