#include "storage/odbc/DbTable.h"

#include <cwchar>

#include <wx/regex.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fendcore/base/JsonWrite.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"

namespace {

// Upper bound of both text widths, applied after the product's own values: PostgreSQL's long-text
// width of 5242880 ends as 500000.
const int kMaxWidth = 500000;
// Parameters of one statement of many rows: below the products' limits
// (SQLite 32766, PostgreSQL and MariaDB 65535).
const size_t kMaxParamsPerStatement = 30000;
// 51 attempts have 50 pauses between them, so at the default 100 ms a failing read waits about 5
// seconds on top of the time its calls take.
const int kReadAttempts = 51;

// Per connection: the tables whose atomic transaction is open, and whether
// one of them asked for a rollback.
struct tsConnectionTransactions {
  // Table names, not objects: two tcDbTable objects of the same name on one connection can't both
  // have a transaction open.
  std::vector<wxString> open;
  // Set by the first table that closes without commit; from then on each table that closes counts
  // as rolled back, until the last one has closed.
  bool rollbackPending = false;
};
std::map<tcDb*, tsConnectionTransactions>& Registry() {
  static std::map<tcDb*, tsConnectionTransactions> registry;
  return registry;
}

// A format may hold up to three %ls and nothing else, since the arguments are passed as wide
// strings; a number has to be made text first, as GetRow does with its byte count.
void DbLog(const wchar_t* fmt, const wxString& a = wxString(), const wxString& b = wxString(),
           const wxString& c = wxString()) {
  kwLogN(L"DB:");
  kwLog(fmt, a.wc_str(), b.wc_str(), c.wc_str());
}

void LogStr(const wxString& s) { tcLog::LogStr(s.utf8_str().data()); }

// The connection of retired tables: nothing runs, and it reports itself
// lost, so that whoever still holds such a table meets a failure it
// already handles.
class tcRetiredStatement : public tcDbStatement {
 public:
  bool Execute(const std::wstring&, const std::vector<tsDbValue>&) override { return false; }
  bool ExecuteArray(const std::wstring&, const std::vector<std::vector<tsDbValue>>&) override { return false; }
  bool Fetch() override { return false; }
  bool GetValue(int, int, tsDbValue&) override { return false; }
  void Close() override {}
  void Cancel() override {}
};

class tcRetiredDb : public tcDb {
 public:
  tcRetiredDb() {
    // The lost flag makes RunRead give up after its first failed attempt instead of going through
    // all its retries.
    m_bConnectionLost = true;
    m_nRetryPauseMs = 0;
  }
  teDbms Dbms() const override { return dbmsUNIDENTIFIED; }
  std::wstring DbmsName() const override { return L"retired"; }
  void ServerVersion(int v[3]) const override { v[0] = v[1] = v[2] = 0; }
  void DriverVersion(int v[3]) const override { v[0] = v[1] = v[2] = 0; }
  int GetTypeInfVarchar() const override { return 0; }
  int GetTypeInfMemo() const override { return 0; }
  std::wstring TypeName(int) const override { return std::wstring(); }
  bool CanSelectForUpdate() const override { return false; }
  // A real object rather than null, so the read and write statements of a retired table can still
  // be called and simply answer false.
  std::unique_ptr<tcDbStatement> NewStatement() override { return std::make_unique<tcRetiredStatement>(); }
  bool ExecSql(const std::wstring&) override { return false; }
  bool GetNext() override { return false; }
  bool GetData(int, int, tsDbValue&) override { return false; }
  bool CommitTrans() override { return false; }
  bool RollbackTrans() override { return false; }
  bool TableExists(const std::wstring&) override { return false; }
};

// One for the process, never destroyed: retired tables may be freed late.
tcDb* RetiredDb() {
  static tcDb* const db = new tcRetiredDb;
  return db;
}

}  // namespace

tcDbTable::tcDbTable(const wxString& name, uint16_t numColumns, tcDb* db)
    : m_pDb(db), m_nDeclaredColumns(numColumns), m_sName(name) {
  if (!m_pDb) {
    tAssert(__FILE__, __LINE__, "m_pDb");
    return;
  }
  // Reads and writes have a statement each, so that an insert or update does not reuse the handle
  // whose rows are still being fetched.
  m_pRead = m_pDb->NewStatement();
  m_pWrite = m_pDb->NewStatement();
  tsConnectionTransactions& entry = Registry()[m_pDb];
  entry.rollbackPending = false;

  m_dbms = m_pDb->Dbms();
  m_nTextLimit = m_pDb->GetTypeInfVarchar();
  m_nLongTextLimit = m_pDb->GetTypeInfMemo();
  m_bCanSelectForUpdate = m_pDb->CanSelectForUpdate();
  // Set before the switch, so that a product without a case of its own still has a time query and
  // expression; the Use functions overwrite what differs.
  m_sNowQuery = "SELECT Now()";
  m_sNowExpr = "Now()";
  int version[3];
  m_pDb->ServerVersion(version);
  switch (m_dbms) {
    case dbmsORACLE: UseOracle(); break;
    case dbmsMS_SQL_SERVER: UseSqlServer(version[0]); break;
    case dbmsMY_SQL: UseMySQL(version[0], version[1]); break;
    case dbmsPOSTGRES: UsePostgreSQL(); break;
    case dbmsSQLITE: UseSQLite(); break;
    default: break;
  }
  // The cuts come first, then the long width is raised to the plain one: a driver that reports 255
  // for memo and 4000 for varchar ends with 4000 for both, so a long text column is never the
  // narrower.
  if (m_nLongTextLimit > kMaxWidth) m_nLongTextLimit = kMaxWidth;
  if (m_nTextLimit > kMaxWidth) m_nTextLimit = kMaxWidth;
  if (m_nLongTextLimit < m_nTextLimit) m_nLongTextLimit = m_nTextLimit;
}

tcDbTable::~tcDbTable() = default;

// The products' own widths, time expressions, locks and statistics.

void tcDbTable::UseOracle() {
  m_nTextLimit = 4000;
  m_sNowQuery = "SELECT sysdate from dual;";
  m_sNowExpr = "sysdate";
  m_sTextCastPrefix = "to_char(";
  m_sTextCastSuffix = ")";
  m_sReturning.clear();
  m_bQuoteIdentifiers = true;
  m_bLongTextIndexable = false;
  // With this off and m_bCanSelectForUpdate on, Increment selects the counter with a lock and then
  // writes the new value in a second statement.
  m_bServerTimeReturning = false;
  m_bCanSelectForUpdate = true;
}

void tcDbTable::UseSqlServer(int major) {
  m_nTextLimit = 8000;
  if (major >= 9) m_nLongTextLimit = 5242880;
  m_sNowQuery = "SELECT CURRENT_TIMESTAMP AS Expr1";
  m_sNowExpr = "CURRENT_TIMESTAMP";
  // An application lock on the table's name: it holds back only savers that ask for the same name,
  // not other statements on the table. It belongs to the transaction by default, so commit or
  // rollback lets it go.
  m_sLockStatement = "exec sp_getapplock '%s','exclusive';";
  m_sStatistics = "UPDATE STATISTICS %s";
  m_sLockHint = "with (updlock,rowlock)";
  if (major < 9) {
    m_sTextCastPrefix = "CAST(";
    m_sTextCastSuffix = " AS NVARCHAR)";
  }
  m_sReturning = "OUTPUT inserted.%s";
  m_bQuoteIdentifiers = true;
  m_bLongTextIndexable = false;
  m_bCanSelectForUpdate = true;
}

void tcDbTable::UseMySQL(int major, int minor) {
  m_nTextLimit = major < 5 ? 65535 : 2000;
  // Fractional seconds came with 5.6: 5.5 keeps the plain Now() of the constructor, while 5.7, 8.0
  // and MariaDB's 10.x take this branch.
  if (major > 5 || (major == 5 && minor >= 6)) {
    // The server's time with milliseconds, as the stamp columns keep it.
    m_sNowQuery = "SELECT NOW(3)";
    m_sNowExpr = "NOW(3)";
  }
  // A named lock: a second saver waits a few seconds for the first,
  // then fails (GET_LOCK answers 0).
  m_sLockStatement = "SELECT GET_LOCK('%s',5)";
  // A named lock belongs to the session, not to the transaction, so a commit would not release it;
  // EndAtomicTransaction sends this statement itself.
  m_sUnlockStatement = "SELECT RELEASE_LOCK('%s')";
  m_sStatistics = "ANALYZE TABLE %s";
  m_sReturning.clear();
  // MySQL can't index a TEXT column without a length, so CreateTable and CreateIndexes add one to
  // text columns in a key.
  m_bMySQLIndexPrefixes = true;
  // MariaDB 10.6 and later make rows of a JSON array (JSON_TABLE).
  m_bJsonRows = major > 10 || (major == 10 && minor >= 6);
  m_bServerTimeReturning = false;
  m_bCanSelectForUpdate = true;
}

void tcDbTable::UsePostgreSQL() {
  m_nTextLimit = 400000;
  m_nLongTextLimit = 5242880;
  // timeofday() follows the clock, whereas now() stands still at the transaction's start, which
  // would give the same stamp to all updates of a long transaction. It returns text, hence the
  // cast.
  m_sNowQuery = "SELECT CAST(timeofday() AS timestamp)";
  m_sNowExpr = "CAST(timeofday() AS timestamp)";
  // A second saver waits a few seconds for the first, then fails.
  m_sLockPrelude = "SET LOCAL lock_timeout = 5000";
  m_sStatistics = "ANALYZE %s";
  m_bCanSelectForUpdate = true;
}

void tcDbTable::UseSQLite() {
  // Local time with milliseconds; no table locks (the database's own
  // write lock serialises savers); counters through RETURNING.
  m_nTextLimit = 400000;
  m_nLongTextLimit = kMaxWidth;
  // SetNowFromText parses the text this produces, so the two have to change together.
  m_sNowQuery = "SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
  m_sNowExpr = "strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
  // A write that changes nothing takes the database's write lock: a
  // second saver fails "busy" here, before anything is written.
  m_sLockStatement = "DELETE FROM %s WHERE 0=1";
  m_sStatistics = "ANALYZE %s";
  m_sReturning.clear();
  // The driver hands back no rows of an UPDATE ... RETURNING; the update
  // takes the database's write lock, so reading the counter back in the
  // same transaction is just as safe.
  m_bServerTimeReturning = false;
  m_bCanSelectForUpdate = false;
  m_bReadBackAfterUpdate = true;
}

// Cuts the table off from its connection for good; a second call does nothing. Rows still waiting
// in the bulk queue are dropped, not written, and no commit or rollback is sent. The registry
// entry stays as it is: ForgetConnection removes that.
void tcDbTable::Retire() {
  if (m_bRetired) return;
  DbLog(L"Retiring table [%ls]", m_sName);
  // The statements go before the connection is swapped, because they were made by the old one.
  m_pRead.reset();
  m_pWrite.reset();
  m_aBulkRows.clear();
  m_nBulkBytes = 0;
  m_bBulk = false;
  m_bInTransaction = false;
  m_bLocked = false;
  m_bReading = false;
  m_pNow.reset();
  m_bRetired = true;
  m_pDb = RetiredDb();
  m_pRead = m_pDb->NewStatement();
  m_pWrite = m_pDb->NewStatement();
}

// tsColumn::name holds the result of this function, so a plain name has to pass through here
// before it is compared with a stored one.
wxString tcDbTable::Col(const wxString& name) const {
  return m_bQuoteIdentifiers ? "\"" + name + "\"" : name;
}

// PostgreSQL uses an expression index only when the query holds the same expression. This has to
// match the substr(...,1,500) that CreateIndexes writes; a condition on the bare column would not
// find the index.
wxString tcDbTable::IndexedCol(const wxString& name) const {
  const wxString c = Col(name);
  if (m_dbms != dbmsPOSTGRES) return c;
  for (const tsColumn& column : m_aColumns)
    if (column.name == c && tDbKindIsText(column.kind) &&
        (column.key == DBKEY_INDEX || column.key == DBKEY_UNIQUE_INDEX))
      return "substr(" + c + ",1,500)";
  return c;
}

// Replaces each %s with the table's name and leaves other percent signs alone, as it is no printf:
// "ANALYZE %s" for a table items becomes "ANALYZE items".
wxString tcDbTable::Expand(const wxString& statement) const {
  wxString s = statement;
  s.Replace("%s", m_sName);
  return s;
}

// The order of the calls fixes each column's number, which the getters, the insert patterns and
// the select list rely on. A kind out of range is stored as text.
void tcDbTable::AddColumn(const wxString& name, int kind, int keyKind) {
  kwLog(L"Adding column:%ls to table :%ls  type:%d", name.wc_str(), m_sName.wc_str(), kind);
  if (m_bCreatedOrOpened) tAssert(__FILE__, __LINE__, "!m_bCreatedOrOpened");
  if (kind < DBCOL_TEXT || kind > DBCOL_LONGTEXT) {
    tAssert(__FILE__, __LINE__, "kind >= 1 && kind <= 6");
    kind = DBCOL_TEXT;
  }
  tsColumn c;
  c.name = Col(name);
  c.kind = kind;
  c.key = keyKind;
  c.value.kind = kind;
  const int pos = (int)m_aColumns.size();
  if (keyKind == DBKEY_UNIQUE_INDEX) m_UniqueIndex[pos] = c.name;
  if (keyKind == DBKEY_INDEX) m_Index[pos] = c.name;
  if (!m_aColumns.empty()) m_sColumnList += ",";
  m_sColumnList += c.name;
  m_aColumns.push_back(c);
  // Both cached statements contain the column list, so a new column makes them stale.
  m_sInsertSql.clear();
  m_sArrayInsertSql.clear();
}

// The column must have been added before, since a name that matches none is ignored. CreateIndexes
// uses the condition for plain indexes on SQLite and PostgreSQL and leaves it out elsewhere.
void tcDbTable::SetIndexCondition(const wxString& column, const wxString& condition) {
  const wxString c = Col(column);
  for (size_t i = 0; i < m_aColumns.size(); ++i)
    if (m_aColumns[i].name == c) m_IndexCondition[static_cast<int>(i)] = condition;
}

// Takes effect in CreateTable, and there only on SQLite and MySQL and when no column is declared
// as primary key. A later call replaces the earlier columns.
void tcDbTable::SetClusterKey(const std::vector<wxString>& columns) {
  m_aClusterKey.clear();
  for (const wxString& c : columns) m_aClusterKey.push_back(Col(c));
}

// A table already created or opened counts as success and nothing is sent. Without indexes the
// table is committed at once and CreateIndexes is left for later, so that a large load need not
// maintain them row by row; otherwise CreateIndexes does the commit.
bool tcDbTable::CreateTable(bool withIndexes) {
  if (m_bRetired) return false;
  DbLog(L"Creating Table: %ls", m_sName);
  if (m_bCreatedOrOpened) return true;
  wxString sql = "CREATE TABLE " + m_sName + " (";
  wxString keys;
  for (size_t i = 0; i < m_aColumns.size(); ++i) {
    const tsColumn& c = m_aColumns[i];
    wxString type = m_pDb->TypeName(c.kind);
    // The type name carries "%d" where a width belongs; a type without one passes through
    // unchanged.
    type.Replace("%d", wxString::Format("%d", c.kind == DBCOL_LONGTEXT ? m_nLongTextLimit : m_nTextLimit));
    if (i) sql += ",";
    sql += c.name + " " + type;
    if (c.key == DBKEY_PRIMARY) {
      sql += " NOT NULL";
      if (!keys.empty()) keys += ",";
      keys += c.name;
    }
  }
  // InnoDB (MySQL, MariaDB) keeps a table in its primary key's order; a
  // text column goes into the key by its first characters, as into its
  // indexes.
  const bool clustered =
      keys.empty() && !m_aClusterKey.empty() && (m_dbms == dbmsSQLITE || m_bMySQLIndexPrefixes);
  // The cluster key becomes the primary key here. With a prefix length of 100, a text column name
  // enters a MySQL key as name(100), while an integer column goes in whole.
  if (clustered) {
    for (const wxString& c : m_aClusterKey) {
      wxString key = c;
      if (m_bMySQLIndexPrefixes)
        for (const tsColumn& column : m_aColumns)
          if (column.name == c && tDbKindIsText(column.kind)) key += wxString::Format("(%d)", m_nMySQLIndexPrefix);
      keys += (keys.empty() ? "" : ",") + key;
    }
  }
  if (!keys.empty()) sql += ",PRIMARY KEY (" + keys + ")";
  sql += ")";
  // Without a rowid SQLite stores the rows in the primary key's own tree, so a range of the key is
  // read from neighbouring pages instead of through a separate index.
  if (clustered && m_dbms == dbmsSQLITE) sql += " WITHOUT ROWID";
  if (!m_pDb->ExecSql(sql.ToStdWstring())) {
    DbLog(L"Failed To Create Table: %ls", m_sName);
    return false;
  }
  m_bCreatedOrOpened = true;
  m_bClustered = clustered;
  if (!withIndexes) {
    m_bIndexesPending = true;
    return m_pDb->CommitTrans();
  }
  return CreateIndexes();
}

// Creates one index after another and commits once at the end. A failed statement returns before
// that commit, which leaves the open transaction to the caller.
bool tcDbTable::CreateIndexes() {
  if (m_bRetired) return false;
  m_bIndexesPending = false;
  auto isText = [](int kind) { return kind == DBCOL_TEXT || kind == DBCOL_BINARYTEXT; };
  // Kinds the product can't index are passed over without an error: the column stays without an
  // index and the method can still succeed.
  auto skipped = [&](int kind) {
    return (isText(kind) && !m_bTextIndexable) || (kind == DBCOL_LONGTEXT && !m_bLongTextIndexable);
  };
  int n = 0;
  for (const auto& [pos, name] : m_Index) {
    // Counted before anything is skipped, so a name depends on the declared indexes alone: if the
    // second of three is passed over, the others are still named with 1 and 3.
    ++n;
    // The table's own order serves look-ups by its first key column.
    if (m_bClustered && name == m_aClusterKey.front()) continue;
    const int kind = m_aColumns[pos].kind;
    const bool textual = tDbKindIsText(kind);
    wxString c = name;
    if (m_bMySQLIndexPrefixes && textual) c += wxString::Format("(%d)", m_nMySQLIndexPrefix);
    wxString where;
    auto condition = m_IndexCondition.find(pos);
    if (condition != m_IndexCondition.end() && (m_dbms == dbmsSQLITE || m_dbms == dbmsPOSTGRES))
      where = " WHERE " + condition->second;
    // PostgreSQL limits a B-tree entry to about a third of a page. The first 500 characters take
    // at most 2000 bytes of UTF-8, so a long text can't make an insert fail on the index.
    if (textual && m_dbms == dbmsPOSTGRES) {
      wxString stmt = wxString::Format("CREATE INDEX idx_%s_%d ON %s %s", m_sName, n, m_sName,
                                       wxString::Format("((substr(%s,1,500)))", c)) + where;
      if (!m_pDb->ExecLongSql(stmt.ToStdWstring())) {
        DbLog(L"Could not create index on table: %ls", m_sName);
        return false;
      }
      continue;
    }
    if (skipped(kind)) continue;
    wxString stmt = wxString::Format("CREATE INDEX idx_%s_%d ON %s (%s)", m_sName, n, m_sName, c) + where;
    if (!m_pDb->ExecLongSql(stmt.ToStdWstring())) {
      DbLog(L"Could not create index on  table: %ls", m_sName);
      return false;
    }
  }
  // A count of its own and the idxu_ prefix keep these names apart from those of the first loop.
  int m = 0;
  for (const auto& [pos, name] : m_UniqueIndex) {
    ++m;
    const int kind = m_aColumns[pos].kind;
    wxString c = name;
    if (m_bMySQLIndexPrefixes && kind == DBCOL_LONGTEXT) c += wxString::Format("(%d)", m_nLongTextLimit / 2);
    wxString stmt;
    if (tDbKindIsText(kind) && m_dbms == dbmsPOSTGRES) {
      stmt = wxString::Format("CREATE UNIQUE INDEX idxu_%s_%d ON %s %s", m_sName, m, m_sName,
                              wxString::Format("((substr(%s,1,500)))", c));
    } else {
      if (skipped(kind)) continue;
      stmt = wxString::Format("CREATE INDEX idxu_%s_%d ON %s (%s)", m_sName, m, m_sName, c);
    }
    if (!m_pDb->ExecLongSql(stmt.ToStdWstring())) {
      DbLog(L"Could not create index on  table: %ls", m_sName);
      return false;
    }
  }
  return m_pDb->CommitTrans();
}

// With checkTableExists the catalog's answer is enough. Otherwise a select with WHERE 1=0 brings
// no rows but makes the server resolve the table and all its columns, so a missing column fails as
// well. The rollback after it is left out while a table of the connection has a transaction open,
// since it would undo that table's writes.
bool tcDbTable::Open(bool checkTableExists) {
  if (m_bRetired) return false;
  DbLog(L"Opening Table: %ls", m_sName);
  m_bCreatedOrOpened = true;
  bool ok;
  if (checkTableExists) {
    ok = m_pDb->TableExists(m_sName.ToStdWstring());
  } else {
    // The table is usable when its columns can be selected.
    ok = m_pDb->ExecSql(("SELECT " + m_sColumnList + " FROM " + m_sName + " WHERE 1=0").ToStdWstring());
    // The probe leaves no transaction open behind it.
    if (!m_pDb->IsConnectionLost() && GetOpenTransactionCount(m_pDb) == 0) m_pDb->RollbackTrans();
  }
  if (!ok) {
    DbLog(L"Failed To Open table: [%ls]", m_sName);
    // Taken back so that CreateTable still works after a failed Open; with the flag set it would
    // return true without creating anything.
    m_bCreatedOrOpened = false;
  }
  return ok;
}

namespace {
// A failure the server gives again however often it is asked, by the
// first state of the connection's message ("22021: ERROR: ..."): a data
// exception (SQLSTATE class 22, such as a text the connection's character
// set can't take), or a statement the database refuses as it stands
// (class 42: a table or column it lacks, a right the user lacks, a syntax
// it does not know).
bool LastsWhateverTheAttempt(const std::wstring& error) {
  if (error.size() <= 6 || error[5] != L':') return false;
  return error.compare(0, 2, L"22") == 0 || error.compare(0, 2, L"42") == 0;
}

// A table the statement names that the database lacks (PostgreSQL 42P01,
// MySQL and MariaDB 42S02) may be one another session is making at this
// moment: its export into this prefix (the tables made one after another,
// each committed), its first log-on on a database without the sessions
// table, its first save of the properties. Such a read is tried again for
// as many attempts as this, about two seconds at the usual pause, which
// outlasts the making of the tables; a statement wrong in any other way is
// still tried once.
constexpr int kMissingTableAttempts = 21;
bool NamesAMissingTable(const std::wstring& error) {
  if (error.size() <= 6 || error[5] != L':') return false;
  return error.compare(0, 5, L"42P01") == 0 || error.compare(0, 5, L"42S02") == 0;
}
}  // namespace

bool tcDbTable::RunRead(const wxString& sql, const std::vector<tsDbValue>& params, bool logRetries) {
  m_bReadFailed = false;
  if (!m_pRead) return false;
  const std::wstring text = sql.ToStdWstring();
  for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
    m_pRead->Close();
    {
      std::lock_guard<std::mutex> lock(m_cancelMutex);
      if (m_bCancelled) {
        DbLog(L"Read of [%ls] cancelled", m_sName);
        return false;
      }
      m_bExecuting = true;
    }
    const bool executed = m_pRead->Execute(text, params);
    {
      std::lock_guard<std::mutex> lock(m_cancelMutex);
      m_bExecuting = false;
      if (m_bCancelled) {
        m_pRead->Close();
        DbLog(L"Read of [%ls] cancelled", m_sName);
        return false;
      }
    }
    if (executed) {
      m_bReading = true;
      return true;
    }
    // A lost connection does not come back by waiting: the caller
    // reconnects.
    const std::wstring& error = m_pDb->GetLastError();
    const bool mayYetAppear = NamesAMissingTable(error) && attempt < kMissingTableAttempts;
    if (m_pDb->IsConnectionLost() || (LastsWhateverTheAttempt(error) && !mayYetAppear) || attempt == kReadAttempts)
      break;
    if (logRetries) LogStr("StartSQLRead Retry failed query");
    if (m_pDb->GetRetryPauseMs() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(m_pDb->GetRetryPauseMs()));
  }
  return false;
}

bool tcDbTable::StartRead(const wxString& orderBy, const wxString& where) { return StartRead(orderBy, where, {}); }

// The two clauses go into the statement as they stand, so values belong in "?" parameters. The
// select list follows m_aColumns, which lets GetRow read by position.
wxString tcDbTable::SelectSql(const wxString& orderBy, const wxString& where) const {
  wxString sql = "SELECT " + m_sColumnList + " FROM " + m_sName;
  if (!where.empty()) sql += " WHERE " + where;
  if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
  return sql;
}

// Only the final failure is logged, not the single retries; StartSQLRead logs each retry as well.
bool tcDbTable::StartRead(const wxString& orderBy, const wxString& where, const std::vector<tsDbValue>& params) {
  if (RunRead(SelectSql(orderBy, where), params, false)) return true;
  DbLog(L"StartRead failed [%ls] [%ls] [%ls]", m_sName, orderBy, where);
  return false;
}

// The statement is free, but GetRow still reads the result by the table's column positions and
// kinds, so it has to select matching columns in that order.
bool tcDbTable::StartSQLRead(const wxString& statement, const std::vector<tsDbValue>& params) {
  if (RunRead(statement, params, true)) return true;
  DbLog(L"StartSQLRead failed [%ls] [%ls]", m_sName, statement);
  return false;
}

bool tcDbTable::ReadLargest(const wxString& column, std::wstring& text, bool& found) {
  found = false;
  text.clear();
  const wxString col = Col(column);
  // Only a column the table declares goes into the statement.
  if (std::none_of(m_aColumns.begin(), m_aColumns.end(), [&](const tsColumn& c) { return c.name == col; })) {
    DbLog(L"ReadLargest: [%ls] has no column [%ls]", m_sName, column);
    return false;
  }
  if (!RunRead("SELECT MAX(" + col + ") FROM " + m_sName, {}, false)) {
    DbLog(L"ReadLargest failed [%ls] [%ls]", m_sName, column);
    return false;
  }
  tsDbValue v;
  v.kind = DBCOL_TEXT;
  bool ok = true;
  if (m_pRead->Fetch()) {
    ok = m_pRead->GetValue(0, DBCOL_TEXT, v) || !m_pRead->ReadFailed();
    if (ok && !v.isNull) {
      text = std::move(v.text);
      found = true;
    }
  } else {
    ok = !m_pRead->ReadFailed();
  }
  m_pRead->Close();
  m_bReading = false;
  m_bReadFailed = !ok;
  return ok;
}

wxDateTime tcDbTable::ReadServerNow() {
  if (m_bRetired || !m_pDb->ExecSql(m_sNowQuery.ToStdWstring()) || !m_pDb->GetNext()) return wxDateTime();
  tsDbValue v;
  wxDateTime now;
  if (m_dbms == dbmsSQLITE) {
    // The expression's value is text (with its milliseconds).
    if (m_pDb->GetData(0, DBCOL_TEXT, v) && !v.isNull) ParseDateTimeText(v.text, now);
  } else if (m_pDb->GetData(0, DBCOL_TIMESTAMP, v) && !v.isNull) {
    now = TimestampToDateTime(v.ts);
  }
  return now;
}

namespace {
// Reads exactly count digits at pos into value.
bool TakeDigits(const std::wstring& s, size_t& pos, size_t count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const wchar_t c = s[pos + i];
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  pos += count;
  return true;
}
}  // namespace

bool tcDbTable::ParseDateTimeText(const std::wstring& text, wxDateTime& out, bool roundUp) {
  size_t b = text.find_first_not_of(L" \t"), e = text.find_last_not_of(L" \t");
  if (b == std::wstring::npos) return false;
  const std::wstring s = text.substr(b, e - b + 1);
  size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  if (!TakeDigits(s, pos, 4, y) || pos >= s.size() || s[pos++] != L'-' || !TakeDigits(s, pos, 2, mo) ||
      pos >= s.size() || s[pos++] != L'-' || !TakeDigits(s, pos, 2, d))
    return false;
  bool finer = false;
  if (pos < s.size() && (s[pos] == L' ' || s[pos] == L'T')) {
    ++pos;
    if (!TakeDigits(s, pos, 2, h) || pos >= s.size() || s[pos++] != L':' || !TakeDigits(s, pos, 2, mi)) return false;
    if (pos < s.size() && s[pos] == L':') {
      ++pos;
      if (!TakeDigits(s, pos, 2, sec)) return false;
      if (pos < s.size() && (s[pos] == L'.' || s[pos] == L',')) {
        ++pos;
        const size_t first = pos;
        for (; pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9'; ++pos) {
          const size_t nth = pos - first;
          if (nth < 3)
            ms = ms * 10 + (s[pos] - L'0');
          else if (s[pos] != L'0')
            finer = true;
        }
        if (pos == first) return false;
        for (size_t n = pos - first; n < 3; ++n) ms *= 10;
      }
    }
  }
  // The time zone, if any.
  bool zoned = false;
  long offset = 0;
  if (pos < s.size() && s[pos] == L' ') ++pos;
  if (pos < s.size()) {
    const std::wstring rest = s.substr(pos);
    if (rest == L"Z" || rest == L"UTC" || rest == L"GMT") {
      zoned = true;
    } else if (rest[0] == L'+' || rest[0] == L'-') {
      size_t z = 1;
      int zh = 0, zm = 0;
      if (!TakeDigits(rest, z, 2, zh)) return false;
      if (z < rest.size() && rest[z] == L':') ++z;
      if (z < rest.size() && !TakeDigits(rest, z, 2, zm)) return false;
      if (z != rest.size() || zh > 14 || zm > 59) return false;
      offset = (zh * 3600L + zm * 60L) * (rest[0] == L'-' ? -1 : 1);
      zoned = true;
    } else {
      return false;
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(mo - 1), y) ||
      h > 23 || mi > 59 || sec > 59)
    return false;
  wxDateTime t(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mo - 1), y,
               static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(mi),
               static_cast<wxDateTime::wxDateTime_t>(sec), static_cast<wxDateTime::wxDateTime_t>(ms));
  if (!t.IsValid()) return false;
  if (zoned) {
    // The fields as this machine's local time, moved to the time they name.
    wxDateTime utc(t);
    utc.MakeFromTimezone(wxDateTime::TimeZone::Make(offset));
    t = utc;
  }
  if (roundUp && finer) t += wxTimeSpan::Milliseconds(1);
  out = t;
  return true;
}

// Meant for another thread. The flag outlasts the call it stops: GetRow and the next RunRead see
// it too and return false.
void tcDbTable::Cancel() {
  std::lock_guard<std::mutex> lock(m_cancelMutex);
  m_bCancelled = true;
  // The driver is called only while Execute runs; between fetches the flag alone ends the read.
  if (m_bExecuting && m_pRead) m_pRead->Cancel();
}

// Moves the next row into the column buffers, overwriting the last one. False means either the end
// of the rows or a failure; m_bReadFailed tells the two apart, so a loop over the rows has to look
// at it afterwards or a broken read passes for a short table.
bool tcDbTable::GetRow() {
  if (m_bCancelled || !m_pRead || !m_pRead->Fetch()) {
    m_bReadFailed = m_bReadFailed || (m_pRead && m_pRead->ReadFailed());
    m_bReading = false;
    return false;
  }
  for (size_t i = 0; i < m_aColumns.size(); ++i) {
    tsColumn& c = m_aColumns[i];
    if (!m_pRead->GetValue((int)i, c.kind, c.value)) {
      // A value the driver could not give: the row is not handed on half
      // read, and the read ends as failed.
      if (m_pRead->ReadFailed()) {
        m_bReadFailed = true;
        m_bReading = false;
        return false;
      }
      // GetValue can refuse a column without the read having failed. The row still counts, but
      // this column and the later ones are not filled from it.
      break;
    }
    // Kept as a float beside the double because GetField hands out a pointer to it for real
    // columns.
    c.real = static_cast<float>(c.value.f);
    if (c.value.tooLong)
      DbLog(L"A value of [%ls].%ls is longer than a field may be (at least %ls bytes): read as empty", m_sName,
            c.name, wxString::Format("%zu", c.value.tooLong));
  }
  return true;
}

size_t tcDbTable::TooLong(int column) const {
  return column >= 0 && column < (int)m_aColumns.size() ? m_aColumns[column].value.tooLong : 0;
}

// Without clearBuffers the last row's values stay readable after the read has ended.
bool tcDbTable::EndRead(bool clearBuffers) {
  if (m_pRead) m_pRead->Close();
  if (clearBuffers)
    for (tsColumn& c : m_aColumns) {
      const int kind = c.kind;
      c.value = tsDbValue();
      // The kind belongs to the column and not to the row, so it survives the reset.
      c.value.kind = kind;
      c.real = 0;
    }
  m_bReading = false;
  return true;
}

// The reference points into the column buffer, so the next GetRow, a clearing EndRead or TakeText
// changes what it shows. Copy the text to keep it.
const std::wstring& tcDbTable::GetText(int column) const {
  static const std::wstring none;
  if (column < 0 || column >= (int)m_aColumns.size()) return none;
  return m_aColumns[column].value.text;
}

std::wstring tcDbTable::TakeText(int column) {
  if (column < 0 || column >= (int)m_aColumns.size()) return std::wstring();
  // The move avoids copying a long text but leaves the buffer's content unspecified, so a column
  // is taken once per row.
  return std::move(m_aColumns[column].value.text);
}

wxString tcDbTable::GetString(int column) const {
  if (column < 0 || column >= (int)m_aColumns.size()) return wxString();
  return wxString(m_aColumns[column].value.text);
}

// The caller owns the array and frees it with delete[]. A column out of range gives an empty
// string, not null.
wchar_t* tcDbTable::GetStringCopy(int column) const {
  std::wstring s = GetString(column).ToStdWstring();
  wchar_t* copy = new wchar_t[s.size() + 1];
  std::copy(s.begin(), s.end(), copy);
  copy[s.size()] = 0;
  return copy;
}

wxString tcDbTable::GetBinary(int column) const { return GetString(column); }

// Points to a float for a real column and to an int32_t for the other kinds, so it is of use for
// numbers only. The pointer leads into the buffer that the next GetRow overwrites.
const void* tcDbTable::GetField(int column) const {
  if (column < 0 || column >= (int)m_aColumns.size()) return nullptr;
  const tsColumn& c = m_aColumns[column];
  return c.kind == DBCOL_REAL ? static_cast<const void*>(&c.real) : static_cast<const void*>(&c.value.i);
}

int32_t tcDbTable::GetInt(int column) const {
  return column >= 0 && column < (int)m_aColumns.size() ? m_aColumns[column].value.i : 0;
}

float tcDbTable::GetReal(int column) const {
  return column >= 0 && column < (int)m_aColumns.size() ? m_aColumns[column].real : 0.0f;
}

// A column number out of range counts as null.
bool tcDbTable::IsNull(int column) const {
  return column < 0 || column >= (int)m_aColumns.size() || m_aColumns[column].value.isNull;
}

wxDateTime tcDbTable::GetDateTime(int column) const {
  if (column < 0 || column >= (int)m_aColumns.size()) return wxDateTime();
  return TimestampToDateTime(m_aColumns[column].value.ts);
}

tsDbTimestamp tcDbTable::DateTimeToTimestamp(const wxDateTime& t) {
  tsDbTimestamp ts;
  // An invalid time gives a structure of zeros; its month 0 is one that TimestampToDateTime turns
  // back into an invalid time.
  if (!t.IsValid()) return ts;
  wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
  ts.year = static_cast<int16_t>(tm.year);
  // wxDateTime counts months from 0, the ODBC structure from 1.
  ts.month = static_cast<uint16_t>(tm.mon + 1);
  ts.day = tm.mday;
  ts.hour = tm.hour;
  ts.minute = tm.min;
  ts.second = tm.sec;
  // Milliseconds to nanoseconds: 250 becomes 250000000.
  ts.fraction = static_cast<uint32_t>(tm.msec) * 1000000u;
  return ts;
}

wxDateTime tcDbTable::TimestampToDateTime(const tsDbTimestamp& ts) {
  // Checked before the constructor, because the month is cast to an enum and 0 would become -1.
  // Seconds run to 61, as ODBC leaves room for leap seconds.
  if (ts.month < 1 || ts.month > 12 || ts.day < 1 || ts.day > 31 || ts.hour > 23 || ts.minute > 59 ||
      ts.second > 61) {
    tAssert(__FILE__, __LINE__, "TimestampToDateTime: invalid time stamp");
    return wxDateTime();
  }
  // Anything finer than a millisecond is cut off: a fraction of 123456789 gives 123.
  wxDateTime t(static_cast<wxDateTime::wxDateTime_t>(ts.day), static_cast<wxDateTime::Month>(ts.month - 1), ts.year,
               static_cast<wxDateTime::wxDateTime_t>(ts.hour), static_cast<wxDateTime::wxDateTime_t>(ts.minute),
               static_cast<wxDateTime::wxDateTime_t>(ts.second),
               static_cast<wxDateTime::wxDateTime_t>(ts.fraction / 1000000u));
  // The range check above knows nothing of month lengths: 31 April passes it and shows up only
  // here.
  if (!t.IsValid()) tAssert(__FILE__, __LINE__, "TimestampToDateTime: invalid time stamp");
  return t;
}

// Gives '2024-03-05 14:07:09.250', or for Oracle a TO_DATE call without milliseconds, which its
// DATE type can't hold. IsSafeLiteral accepts exactly these two shapes, so a change here needs one
// there, or inserts and updates will refuse the value.
wxString tcDbTable::FormatDateTime(const wxDateTime& t) const {
  if (m_dbms == dbmsORACLE)
    return wxString::Format("TO_DATE('%s:%s','yyyy/mm/dd:hh24:mi:ss')", t.FormatISODate(), t.FormatISOTime());
  return wxString::Format("'%s %s.%03d'", t.FormatISODate(), t.FormatISOTime(), (int)t.GetMillisecond());
}

wxString tcDbTable::LaterThanSql(const wxString& column, const wxDateTime& t) const {
  const wxString c = Col(column), at = FormatDateTime(t);
  if (m_dbms != dbmsSQLITE) return c + " > " + at;
  // julianday() reads "T" for the space and any fraction; with a zone
  // ("Z", "+02:00") it gives the time in UTC, which 'localtime' takes to
  // this machine's time, the stamps' (SQLite runs in this process).
  // The plain bound in front lets the index on the column pick the rows:
  // a text the CASE finds later than the stamp is, as text, no earlier
  // than the stamp less two days (a zone's offset and this machine's
  // differ by less than that; "T" sorts after the space), so the
  // result is the CASE's alone.
  const wxString bound = FormatDateTime(t - wxTimeSpan::Days(2));
  return "(" + c + " >= " + bound + " AND CASE WHEN julianday(" + c + ") IS NULL THEN " + c + " > " + at + " WHEN " + c + " GLOB '*[Zz]' OR " + c +
         " GLOB '*[+-][0-9][0-9]:[0-9][0-9]' THEN julianday(" + c + ", 'localtime') > julianday(" + at +
         ") ELSE julianday(" + c + ") > julianday(" + at + ") END)";
}

// Literals are written straight into the SQL text, so the whole string must be a plain number, a
// quoted time stamp or FormatDateTime's TO_DATE call. -12.5 passes; 1e5, an empty text and a
// quoted word do not.
bool tcDbTable::IsSafeLiteral(const wxString& text) {
  static const wxRegEx number("^[-+]?[0-9]+(\\.[0-9]+)?$", wxRE_ADVANCED);
  static const wxRegEx stamp("^'[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,3})?'$",
                             wxRE_ADVANCED);
  static const wxRegEx oracle(
      "^TO_DATE\\('[0-9]{4}-[0-9]{2}-[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}','yyyy/mm/dd:hh24:mi:ss'\\)$",
      wxRE_ADVANCED);
  return number.Matches(text) || stamp.Matches(text) || oracle.Matches(text);
}

// ---------------------------------------------------------------------------
// Transactions

void tcDbTable::ClearTransactionRegistry() { Registry().clear(); }

// Entries are keyed by address. Left behind, one would pass its open tables and pending rollback
// to a later connection that happens to be allocated at the same place.
void tcDbTable::ForgetConnection(tcDb* db) { Registry().erase(db); }

bool tcDbTable::IsRollbackPending(tcDb* db) {
  // Looked up with find, because operator[] would add an entry for each connection merely asked
  // about.
  auto it = Registry().find(db);
  return it != Registry().end() && it->second.rollbackPending;
}

int tcDbTable::GetOpenTransactionCount(tcDb* db) {
  auto it = Registry().find(db);
  return it == Registry().end() ? 0 : (int)it->second.open.size();
}

// Sends nothing to the database: on a manual-commit connection the first statement opens the
// transaction. This only enters the table's name among those that must close before a commit or
// rollback is sent.
bool tcDbTable::StartAtomicTransaction() {
  DbLog(L"Start Atomic Transaction [%ls]", m_sName);
  if (m_bRetired) {
    DbLog(L"The table [%ls] was retired with its connection", m_sName);
    return false;
  }
  // Drops the stamp of an earlier transaction, so that GetLastNow can't return it for this one.
  m_pNow.reset();
  tsConnectionTransactions& entry = Registry()[m_pDb];
  if (std::find(entry.open.begin(), entry.open.end(), m_sName) != entry.open.end()) {
    DbLog(L"ERROR!!! Cannot begin atomic transaction for table [%ls] as we already have an unclosed transaction "
          L"for this table",
          m_sName);
    tAssert(__FILE__, __LINE__, "no unclosed transaction for this table");
    return false;
  }
  entry.open.push_back(m_sName);
  DbLog(L"Succeeded Begin transaction: [%ls]", m_sName);
  m_bInTransaction = true;
  return true;
}

// Closes this table's part of the shared transaction. With A and B open, A's commit only removes
// A, and B's commit then writes both. If A closes without commit, the rollback stays pending and
// B's close rolls both back, even when B asked for a commit. True therefore means that the close
// went through, not that the rows were kept.
bool tcDbTable::EndAtomicTransaction(bool commit) {
  if (m_bRetired) return false;
  if (m_bLocked) {
    m_bLocked = false;
    DbLog(L"Unlock table [%ls]", m_sName);
    if (!m_sUnlockStatement.empty() && !m_pDb->ExecSql(Expand(m_sUnlockStatement).ToStdWstring())) {
      DbLog(L"Error Unlocking table [%ls]", m_sName);
      return false;
    }
  }
  tsConnectionTransactions& entry = Registry()[m_pDb];
  const bool rollbackPending = entry.rollbackPending;
  auto it = std::find(entry.open.begin(), entry.open.end(), m_sName);
  if (it == entry.open.end())
    tAssert(__FILE__, __LINE__, "table in the connection's open transactions");
  else
    entry.open.erase(it);
  if (commit && !rollbackPending) {
    DbLog(L"Committing Changes [%ls]", m_sName);
    // Other tables still have writes in the same transaction, and committing now would make their
    // half-finished work permanent.
    if (!entry.open.empty()) {
      LogStr("Delaying commit until all other open transactions are also closed");
      m_bInTransaction = false;
      return true;
    }
    return FinishTransaction(true);
  }
  if (rollbackPending)
    LogStr("Other tables have failed so this table will also be rolled back.");
  else
    entry.rollbackPending = true;
  DbLog(L"Not Committing Changes %ls", m_sName);
  if (!entry.open.empty()) {
    LogStr("Delaying rollback until all other open transactions are also closed");
    m_bInTransaction = false;
    return true;
  }
  // This was the last open table, so the mark has done its work; left set, it would turn the
  // connection's next commit into a rollback.
  entry.rollbackPending = false;
  return FinishTransaction(false);
}

bool tcDbTable::FinishTransaction(bool commit) {
  if (commit ? m_pDb->CommitTrans() : m_pDb->RollbackTrans()) {
    m_bInTransaction = false;
    return true;
  }
  const wchar_t* const doing = commit ? L"committing" : L"rolling back";
  // A lost link is an outcome callers must expect, so it is only logged; any other failure also
  // raises the soft assertion.
  if (m_pDb->IsConnectionLost()) {
    DbLog(L"Connection fail while %ls changes [%ls]", doing, m_sName);
  } else {
    DbLog(L"Unknown error %ls changes [%ls]", doing, m_sName);
    tSoftAssert(false, __FILE__, __LINE__,
                commit ? "nDATABASEUNKNOWNERRORDURINGCOMMIT==0" : "nDATABASEUNKNOWNERRORDURINGROLLBACK==0");
  }
  return false;
}

bool tcDbTable::LockTableForExclusiveWrite() {
  if (m_bRetired) return false;
  if (!m_bInTransaction) {
    DbLog(L"ERROR!!! Attempting to do EXCLUSIVELY LOCK TABLE [%ls] - without first starting a transaction", m_sName);
    tAssert(__FILE__, __LINE__, "m_bInTransaction");
  }
  DbLog(L"Lock table for exclusive write [%ls]", m_sName);
  // Has to come before the lock statement, as the time-out applies to the statements after it. A
  // failure here is ignored: the lock is still tried.
  if (!m_sLockPrelude.empty()) m_pDb->ExecSql(m_sLockPrelude.ToStdWstring());
  if (!m_sLockStatement.empty() && !m_pDb->ExecSql(Expand(m_sLockStatement).ToStdWstring())) {
    DbLog(L"Error locking table for exclusive write [%ls]", m_sName);
    return false;
  }
  // GET_LOCK is a select that runs without error even when the lock was not obtained, so its
  // answer has to be read; NULL counts as not taken.
  if (m_dbms == dbmsMY_SQL) {
    // The named lock answers 1 when it was taken, 0 when it timed out.
    tsDbValue taken;
    if (!m_pDb->GetNext() || !m_pDb->GetData(0, DBCOL_INTEGER, taken) || taken.isNull || taken.i != 1) {
      DbLog(L"Error locking table for exclusive write [%ls]", m_sName);
      return false;
    }
  }
  // Set only once the lock is held, so that EndAtomicTransaction does not try to release one that
  // was refused.
  m_bLocked = true;
  return true;
}

// ---------------------------------------------------------------------------
// Writing

bool tcDbTable::InsertRow(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  bool ok = InsertRowV(pattern, args);
  va_end(args);
  return ok;
}

bool tcDbTable::InsertRowV(const char* pattern, va_list args) {
  const size_t n = std::strlen(pattern);
  if (n != m_aColumns.size()) tAssert(__FILE__, __LINE__, "strlen(pattern) == number of columns");
  // The values part of the statement; rows of one pattern without
  // literals share it, and it is made once for them.
  const bool sameShape = !m_sInsertSql.empty() && !m_sInsertPattern.empty() && m_sInsertPattern == pattern;
  std::wstring values;
  if (!sameShape) values.reserve(2 * n);
  std::vector<tsDbValue> params;
  params.reserve(n);
  bool literals = false;
  for (size_t i = 0; i < n && i < m_aColumns.size(); ++i) {
    if (i && !sameShape) values += L',';
    const char letter = pattern[i];
    if (letter == '?') {
      tsDbValue v;
      v.kind = m_aColumns[i].kind;
      switch (v.kind) {
        case DBCOL_INTEGER: v.i = va_arg(args, int32_t); break;
        // A float arrives as a double through varargs; it is cut back to float, the precision
        // GetReal reads it with.
        case DBCOL_REAL: v.f = static_cast<float>(va_arg(args, double)); break;
        case DBCOL_TIMESTAMP:
          if (const tsDbTimestamp* ts = va_arg(args, const tsDbTimestamp*)) v.ts = *ts;
          break;
        default:
          // A null pointer leaves the text empty; it does not bind NULL.
          if (const wchar_t* text = va_arg(args, const wchar_t*)) v.text = text;
          break;
      }
      if (!sameShape) values += L'?';
      params.push_back(std::move(v));
    } else if (letter == '-') {
      const wchar_t* text = va_arg(args, const wchar_t*);
      wxString literal = text ? text : L"";
      // The values part becomes SQL, so a row with any other text is refused before something is
      // sent or queued.
      if (!IsSafeLiteral(literal)) {
        DbLog(L"Refused literal value [%ls] for table [%ls]", literal, m_sName);
        m_sLastFailedInsert = values;
        return false;
      }
      literals = true;
      values += literal.ToStdWstring();
    } else if (letter == 'N' || letter == 'n') {
      if (!sameShape) values += m_sNowExpr.ToStdWstring();
    } else {
      tAssert(__FILE__, __LINE__, "InsertRow pattern letter");
      if (!sameShape) values += L"NULL";
    }
  }
  // A pattern with literals never counts as the same shape: its values
  // part is compared with the last row's.
  if (!sameShape && (m_sInsertSql.empty() || values != m_sInsertValues)) {
    // The rows of the statement before go first.
    if (m_bBulk && !FlushBulk()) return false;
    // Replaced only after the flush, because FlushBulk builds the statements of the waiting rows
    // from these two strings.
    m_sInsertValues = values;
    m_sInsertSql = ("INSERT INTO " + m_sName + " (" + m_sColumnList + ") VALUES (").ToStdWstring() + values + L")";
  }
  // Left empty for a row with literals, which makes the next row build its values part anew and
  // keeps CanInsertAsArrays from treating the rows as all parameters.
  m_sInsertPattern = literals ? std::string() : std::string(pattern);
  // In bulk mode true may only mean that the row was queued; a failure can come with a later row
  // or with EndBulkInsert.
  if (m_bBulk) return QueueBulkRow(std::move(params));
  if (m_pWrite && m_pWrite->Execute(m_sInsertSql, params)) return true;
  m_sLastFailedInsert = m_sInsertValues;
  return false;
}

bool tcDbTable::QueueBulkRow(std::vector<tsDbValue>&& params) {
  // A request stays within what the server takes: rows that would make it
  // larger go in the next one.
  const size_t bytes = RequestBytes(params);
  // Half of the server's limit, as a margin: 16777216 bytes allow 8388608 here. 0 means the limit
  // is unknown, and then only the row count ends a batch.
  const size_t most = m_pDb ? m_pDb->MaxRequestBytes() / 2 : 0;
  // Skipped for an empty queue, so a single row above the limit still goes out, alone.
  if (most && !m_aBulkRows.empty() && m_nBulkBytes + bytes > most && !FlushBulk()) return false;
  m_aBulkRows.push_back(std::move(params));
  // Added after the possible flush, which sets the count back to 0.
  m_nBulkBytes += bytes;
  // Rows sent as arrays cost the server and the driver little per row: five
  // batches go in one statement, one round trip.
  const size_t batch = static_cast<size_t>(std::max(1, m_nWriteBatchRows));
  // With 200 rows per batch, the array forms go out at 1000 rows and the others at 200. A batch
  // setting of 0 or less counts as 1.
  if (m_aBulkRows.size() >= (CanInsertAsArrays(m_aBulkRows[0].size()) ? 5 * batch : batch)) return FlushBulk();
  return true;
}

// Appends the decimal digits of v (the library's formatting goes through
// the locale for every number, a tenth of a bulk insert's time).
static void AppendDecimal(std::wstring& out, int32_t v) {
  // Filled from the end backwards. The longest value, -2147483648, takes 11 characters.
  wchar_t digits[12];
  wchar_t* at = digits + 12;
  // Negated as an unsigned number, because -INT32_MIN does not fit an int32_t; this way it gives
  // 2147483648.
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // The digit is written before the test, so 0 gives "0" and not an empty text.
  do *--at = static_cast<wchar_t>(L'0' + u % 10);
  while (u /= 10);
  if (v < 0) *--at = L'-';
  out.append(at, static_cast<size_t>(digits + 12 - at));
}

// PostgreSQL's array literal of one column of the rows: texts quoted with
// '"' and '\\' escaped, NULL unquoted, integers as they are.
static void AppendPgArrayLiteral(std::wstring& out, const std::vector<std::vector<tsDbValue>>& rows, size_t column) {
  out += L'{';
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r) out += L',';
    const tsDbValue& v = rows[r][column];
    if (v.isNull) {
      out += L"NULL";
    } else if (v.kind == DBCOL_INTEGER) {
      AppendDecimal(out, v.i);
    } else {
      // Always quoted, so that commas, braces, an empty text and the word NULL stay data: a"b is
      // written as "a\"b".
      out += L'"';
      for (wchar_t c : v.text) {
        if (c == L'"' || c == L'\\') out += L'\\';
        out += c;
      }
      out += L'"';
    }
  }
  out += L'}';
}

// The rows as one JSON array of arrays (MariaDB's JSON_TABLE): texts as
// JSON strings, NULL as null.
static void AppendJsonRows(std::wstring& out, const std::vector<std::vector<tsDbValue>>& rows) {
  // Rows (1, x) and (2, NULL) become [[1,"x"],[2,null]]. The position inside the inner array is
  // the column number that the paths of FlushAsJsonRows refer to.
  out += L'[';
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r ? L",[" : L"[";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c) out += L',';
      const tsDbValue& v = rows[r][c];
      if (v.isNull)
        out += L"null";
      else if (v.kind == DBCOL_INTEGER)
        AppendDecimal(out, v.i);
      else
        tAppendJSONString(v.text, out);
    }
    out += L']';
  }
  out += L']';
}

// The most a row can add to a request, in bytes: a text character is at
// most four bytes of UTF-8 in a parameter and six in a JSON string (a
// control character escaped), a value's framing a few more.
size_t tcDbTable::RequestBytes(const std::vector<tsDbValue>& row) {
  size_t n = 0;
  // A row of an integer and a ten-letter text counts as 16 + 16 + 60 = 92 bytes.
  for (const tsDbValue& v : row) n += 16 + 6 * v.text.size();
  return n;
}

// True when a batch can go as arrays: PostgreSQL, or MySQL with JSON_TABLE or a driver that sends
// arrays whole, and a last pattern of nothing but "?" on integer and text columns. The array
// statements declare only these two types, so one real or time stamp column, literal or "N" sends
// the batch another way.
bool tcDbTable::CanInsertAsArrays(size_t perRow) const {
  const bool mysql = m_dbms == dbmsMY_SQL && (m_bJsonRows || (m_pDb && m_pDb->SendsArraysWhole()));
  if (!(m_dbms == dbmsPOSTGRES || mysql) || perRow != m_aColumns.size() ||
      m_sInsertPattern.size() != perRow)
    return false;
  for (size_t i = 0; i < perRow; ++i)
    if (m_sInsertPattern[i] != '?' || !(m_aColumns[i].kind == DBCOL_INTEGER || tDbKindIsText(m_aColumns[i].kind)))
      return false;
  return true;
}

// Sends the waiting rows in the best form for the product and empties the queue. An empty queue is
// a success, so it can be called at any time.
bool tcDbTable::FlushBulk() {
  m_nBulkBytes = 0;
  if (m_aBulkRows.empty()) return true;
  const size_t rows = m_aBulkRows.size(), perRow = m_aBulkRows[0].size();
  const bool multiRow = m_dbms == dbmsSQLITE || m_dbms == dbmsPOSTGRES || m_dbms == dbmsMY_SQL;
  bool ok = m_pWrite != nullptr;
  // The text reported if the flush fails; the array forms replace it with their own statement.
  std::wstring statement = m_sInsertSql;
  if (ok && rows > 1 && CanInsertAsArrays(perRow)) {
    // PostgreSQL: one array per column, the rows made by unnest on the
    // server; MariaDB: one JSON array of the rows, made rows by JSON_TABLE.
    // Each row of a VALUES list is an expression the server sets up again
    // on every execution, and the driver converts every value on its own.
    // MariaDB's bulk protocol: the rows' values in one request, bound as
    // arrays, the prepared insert run over them by the server. It spares
    // the server the JSON text and the statement over its rows.
    if (m_dbms == dbmsMY_SQL && m_pDb->SendsArraysWhole())
      ok = m_pWrite->ExecuteArray(m_sInsertSql, m_aBulkRows);
    else if (m_dbms == dbmsMY_SQL)
      ok = FlushAsJsonRows(statement);
    else
      ok = FlushAsColumnArrays(statement);
  } else if (ok && multiRow && rows > 1 && perRow > 0) {
    ok = FlushAsRowsOfOneStatement();
  } else {
    // For products without a many-row form, and for a single row, which gains nothing from one.
    ok = ok && m_pWrite->ExecuteArray(m_sInsertSql, m_aBulkRows);
  }
  if (!ok) m_sLastFailedInsert = statement;
  // The rows go even after a failure: they are not tried again, so the caller has to roll back and
  // start the load over.
  m_aBulkRows.clear();
  return ok;
}

bool tcDbTable::FlushAsJsonRows(std::wstring& statement) {
  const size_t perRow = m_aBulkRows[0].size();
  // Made once, since it depends on the columns alone and not on the number of rows; AddColumn
  // clears it. For an integer and a text column it reads JSON_TABLE(?, '$[*]' COLUMNS(c0 INT PATH
  // '$[0]',c1 LONGTEXT PATH '$[1]')).
  if (m_sArrayInsertSql.empty()) {
    m_sArrayInsertSql =
        ("INSERT INTO " + m_sName + " (" + m_sColumnList + ") SELECT * FROM JSON_TABLE(?, '$[*]' COLUMNS(")
            .ToStdWstring();
    for (size_t i = 0; i < perRow; ++i)
      m_sArrayInsertSql += std::wstring(i ? L"," : L"") + L"c" + std::to_wstring(i) +
                           (m_aColumns[i].kind == DBCOL_INTEGER ? L" INT" : L" LONGTEXT") + L" PATH '$[" +
                           std::to_wstring(i) + L"]'";
    m_sArrayInsertSql += L")) AS rows_in";
  }
  statement = m_sArrayInsertSql;
  std::vector<tsDbValue> json(1);
  json[0].kind = DBCOL_LONGTEXT;
  // The whole batch is one parameter, so the limit on parameters per statement plays no part here.
  AppendJsonRows(json[0].text, m_aBulkRows);
  return m_pWrite->Execute(m_sArrayInsertSql, json);
}

bool tcDbTable::FlushAsColumnArrays(std::wstring& statement) {
  const size_t perRow = m_aBulkRows[0].size();
  if (m_sArrayInsertSql.empty()) {
    m_sArrayInsertSql = ("INSERT INTO " + m_sName + " (" + m_sColumnList + ") SELECT * FROM unnest(").ToStdWstring();
    for (size_t i = 0; i < perRow; ++i)
      m_sArrayInsertSql += std::wstring(i ? L"," : L"") + L"CAST(? AS " +
                           (m_aColumns[i].kind == DBCOL_INTEGER ? L"integer" : L"text") + L"[])";
    m_sArrayInsertSql += L")";
  }
  statement = m_sArrayInsertSql;
  // The rows are turned into columns: (1, a) and (2, b) become the parameters {1,2} and {"a","b"}.
  // Each row adds one element to each array, so they have equal length and unnest pairs them up
  // again. The parameter count stays that of the columns, however large the batch.
  std::vector<tsDbValue> arrays(perRow);
  for (size_t i = 0; i < perRow; ++i) {
    arrays[i].kind = DBCOL_LONGTEXT;
    AppendPgArrayLiteral(arrays[i].text, m_aBulkRows, i);
  }
  return m_pWrite->Execute(m_sArrayInsertSql, arrays);
}

bool tcDbTable::FlushAsRowsOfOneStatement() {
  // One statement of many rows ("VALUES (...),(...)"), prepared once for
  // every full batch: drivers that run a parameter array row by row
  // (parsing the statement again for each, or one round trip each) get one
  // execution per batch.
  const size_t rows = m_aBulkRows.size(), perRow = m_aBulkRows[0].size();
  // With 7 columns 30000 / 7 allows 4285 rows, so 10000 rows go out as 4285, 4285 and 1430. At
  // least one row is sent per statement, however many columns it has.
  const size_t most = std::max<size_t>(1, kMaxParamsPerStatement / perRow);
  bool ok = true;
  for (size_t at = 0; ok && at < rows; at += most) {
    const size_t n = std::min(most, rows - at);
    std::vector<tsDbValue> flat;
    flat.reserve(n * perRow);
    // The values are moved out, so the queued rows are used up and can't be sent a second time.
    for (size_t r = at; r < at + n; ++r)
      for (tsDbValue& v : m_aBulkRows[r]) flat.push_back(std::move(v));
    // Full batches of one insert keep the same text, which lets the prepared statement be reused.
    // It is built anew when the row count differs or it no longer begins with the current insert.
    if (n != m_nMultiRowRows || m_sMultiRowSql.compare(0, m_sInsertSql.size(), m_sInsertSql) != 0) {
      m_nMultiRowRows = n;
      m_sMultiRowSql = m_sInsertSql;
      m_sMultiRowSql.reserve(m_sInsertSql.size() + (n - 1) * (m_sInsertValues.size() + 3));
      // The first row's values are already in m_sInsertSql, so the loop starts at 1. Each further
      // row adds its values and three characters, as reserved above.
      for (size_t r = 1; r < n; ++r) m_sMultiRowSql += L",(" + m_sInsertValues + L")";
    }
    ok = m_pWrite->Execute(m_sMultiRowSql, flat);
  }
  return ok;
}

bool tcDbTable::StartBulkInsert() {
  if (m_bRetired) return false;
  // A second start without an end first sends what is waiting, so no rows get lost between two
  // loads.
  if (m_bBulk && !FlushBulk()) return false;
  m_bBulk = true;
  return true;
}

// Sends the last, partly filled batch, so a load is complete only when this has returned true.
// Bulk mode ends even when the flush fails.
bool tcDbTable::EndBulkInsert() {
  // A retired table's waiting rows went with its connection.
  bool ok = !m_bRetired && FlushBulk();
  m_bBulk = false;
  return ok;
}

teDbms tcDbTable::SetWriteBatchRows(int rows) {
  // Oracle is held to one row per batch whatever is asked for; the returned product lets the
  // caller see that case.
  m_nWriteBatchRows = m_dbms == dbmsORACLE ? 1 : rows;
  return m_dbms;
}

// An update's statement as its pattern gives it.
struct tcDbTable::tsUpdate {
  wxString set, where, nowColumn;
  std::vector<tsDbValue> params;
  // whereParams notes that the condition holds a "?"; ReadBackNow then can't repeat it through
  // ExecSql, which takes no parameters.
  bool hasNow = false, refused = false, whereParams = false;
};

// Letters before "W" fill the SET part, those after it the condition. Each other letter takes a
// column name and then its value, except "N", which takes the name alone. "SNWI" with name, a
// text, stamp, id and 7 gives SET name = ?,stamp = Now() and the condition id = '7'.
void tcDbTable::ParseUpdate(const char* pattern, va_list args, tsUpdate& u) const {
  bool inWhere = false;
  for (const char* p = pattern; *p; ++p) {
    const char letter = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    if (letter == 'W') {
      inWhere = true;
      continue;
    }
    const wchar_t* colName = va_arg(args, const wchar_t*);
    wxString item = Col(colName ? colName : L"") + " = ";
    switch (letter) {
      case 'D': {
        const wchar_t* lit = va_arg(args, const wchar_t*);
        wxString literal = lit ? lit : L"";
        // Only noted here; Update checks the mark and returns before anything is sent.
        if (!IsSafeLiteral(literal)) u.refused = true;
        item += literal;
        break;
      }
      // Independent of the locale's decimal separator.
      case 'F': item += "'" + wxString::FromCDouble(va_arg(args, double), 6) + "'"; break;
      case 'I':
      case 'U': item += wxString::Format("'%d'", va_arg(args, int32_t)); break;
      case 'N':
        item += m_sNowExpr;
        // The first SET column that receives the server's time, which is the one read back after
        // the update; a time used only in the condition is not stored.
        if (!u.hasNow && !inWhere) u.nowColumn = Col(colName ? colName : L"");
        u.hasNow = true;
        break;
      case 'S': {
        const wchar_t* text = va_arg(args, const wchar_t*);
        item += "?";
        u.params.push_back(tsDbValue::Text(text ? text : L""));
        u.whereParams = u.whereParams || inWhere;
        break;
      }
      default: tAssert(__FILE__, __LINE__, "Update pattern letter"); break;
    }
    wxString& part = inWhere ? u.where : u.set;
    if (!part.empty()) part += inWhere ? " AND " : ",";
    part += item;
  }
}

bool tcDbTable::Update(const char* pattern, ...) {
  if (m_bRetired) return false;
  if (!m_bInTransaction) {
    DbLog(L"ERROR!!! Attempting to do update statement: [%ls] into table: [%ls] - without first starting a "
          L"transaction",
          wxString(pattern), m_sName);
    tAssert(__FILE__, __LINE__, "m_bInTransaction");
  }
  tsUpdate u;
  va_list args;
  va_start(args, pattern);
  ParseUpdate(pattern, args, u);
  va_end(args);
  if (u.refused) {
    DbLog(L"Refused literal value in update of table [%ls]", m_sName);
    return false;
  }
  // The time written is handed back as the row holds it: the clock
  // expression read a second time can fall in the next millisecond, and a
  // stamp kept from it would then never match the stored one.
  const wxString stamped = u.nowColumn.empty() ? m_sNowExpr : u.nowColumn;
  wxString output, tail = ";";
  // PostgreSQL returns the stored stamp through RETURNING at the end, SQL Server through OUTPUT,
  // which has to stand between SET and WHERE. MySQL and SQLite are left out because ReadBackNow
  // selects the value separately.
  if (u.hasNow && m_dbms != dbmsMY_SQL && m_dbms != dbmsSQLITE) {
    if (m_dbms == dbmsMS_SQL_SERVER)
      output = " OUTPUT inserted." + stamped;
    else if (m_dbms == dbmsORACLE)
      tail.clear();
    else
      tail = " RETURNING " + stamped;
  }
  wxString sql = "UPDATE " + m_sName + " SET " + u.set + output;
  if (!u.where.empty()) sql += " WHERE " + u.where;
  sql += tail;
  if (!m_pWrite || !m_pWrite->Execute(sql.ToStdWstring(), u.params)) {
    DbLog(L"%ls", sql);
    return false;
  }
  return ReadBackNow(u);
}

// Puts the time the update wrote into m_pNow for GetLastNow. It comes either from the rows the
// update itself returned on the write statement or from a separate select on the connection's own
// statement, and separate tells which of the two to fetch from.
bool tcDbTable::ReadBackNow(const tsUpdate& u) {
  tcDbStatement* rows = m_pWrite.get();
  bool separate = false;
  // The row is selected by the update's own condition. Where that has parameters, the server's
  // clock is asked instead, and its time can be a little later than the stored one.
  if (m_dbms == dbmsMY_SQL || m_dbms == dbmsORACLE || (m_dbms == dbmsSQLITE && u.hasNow)) {
    // Read back from the row where the condition needs no parameters.
    const wxString query = u.hasNow && !u.nowColumn.empty() && !u.whereParams
                               ? "SELECT " + u.nowColumn + " FROM " + m_sName +
                                     (u.where.empty() ? "" : " WHERE " + u.where)
                               : m_sNowQuery;
    if (!m_pDb->ExecSql(query.ToStdWstring())) {
      LogStr("SELECT Now() failed");
      return false;
    }
    separate = true;
  }
  if (u.hasNow) {
    bool got = separate ? m_pDb->GetNext() : rows->Fetch();
    // An update that matched no row returns none, so the server's clock stands in for the stored
    // stamp.
    if (!got) {
      LogStr("Warning: Executing m_pNow fallback");
      got = m_pDb->ExecSql(m_sNowQuery.ToStdWstring()) && m_pDb->GetNext();
      separate = true;
      if (!got) {
        LogStr("Error fetching m_pNow");
        // Still true, as the update itself went through; only the stamp is missing.
        return true;
      }
    }
    tsDbValue v;
    if (m_dbms == dbmsSQLITE && separate) {
      // The expression's value is text; read as a time stamp the driver
      // drops its milliseconds, and a stamp without them sorts before the
      // rows written with them.
      if (m_pDb->GetData(0, DBCOL_TEXT, v) && !v.isNull) SetNowFromText(v.text);
    } else {
      bool read = separate ? m_pDb->GetData(0, DBCOL_TIMESTAMP, v) : rows->GetValue(0, DBCOL_TIMESTAMP, v);
      if (read && !v.isNull) m_pNow = std::make_unique<wxDateTime>(TimestampToDateTime(v.ts));
    }
  }
  // Ends the result of RETURNING or OUTPUT, so that the write statement is free for the next
  // insert or update.
  if (!separate) rows->Close();
  return true;
}

void tcDbTable::SetNowFromText(const std::wstring& text) {
  wxDateTime t;
  if (ParseDateTimeText(text, t)) m_pNow = std::make_unique<wxDateTime>(t);
}

// An empty condition deletes all rows of the table, so a caller that builds one must make sure it
// is not empty by accident. The text goes into the statement as it stands.
bool tcDbTable::Delete(const wxString& where) {
  if (m_bRetired) return false;
  DbLog(L"Delete (%ls %ls)", m_sName, where);
  if (!m_bInTransaction) {
    DbLog(L"ERROR!!! Attempting to do DELETE statement: [%ls] FROM table: [%ls] - without first starting a "
          L"transaction",
          where, m_sName);
    tAssert(__FILE__, __LINE__, "m_bInTransaction");
  }
  wxString sql = where.empty() ? "DELETE FROM " + m_sName + ";" : "DELETE FROM " + m_sName + " WHERE " + where + ";";
  if (!m_pDb->ExecSql(sql.ToStdWstring())) {
    LogStr("Delete Failed");
    return false;
  }
  LogStr("Delete succeeded");
  return true;
}

// Claims amount numbers from a counter and returns the first of them. With the counter at 10 and
// amount 5, it stores 15 and returns 11, so the caller owns 11 to 15. 0 means that nothing was
// claimed. Each of the three ways holds the row's or database's write lock from the change or the
// locking read until the commit, so two callers can't get the same numbers.
uint32_t tcDbTable::Increment(const wxString& column, int resultColumn, const wxString& where, int32_t amount) {
  if (m_bRetired) return 0;
  if (m_bReading) tAssert(__FILE__, __LINE__, "!m_bReading");
  const wxString col = Col(column);
  const wxString cond = where.empty() ? wxString() : " WHERE " + where;
  wxString sql;
  if (m_bServerTimeReturning) {
    wxString returning = m_sReturning;
    returning.Replace("%s", col);
    sql = wxString::Format("UPDATE %s SET %s = (%s+%d)%s %s;", m_sName, col, col, amount, cond, returning);
  } else if (m_bReadBackAfterUpdate) {
    if (!m_pDb->ExecSql(wxString::Format("UPDATE %s SET %s = (%s+%d)%s;", m_sName, col, col, amount, cond)
                            .ToStdWstring()))
      return 0;
    sql = wxString::Format("SELECT %s FROM %s%s;", col, m_sName, cond);
  } else if (m_bCanSelectForUpdate) {
    // SQL Server takes its lock hint right after the table name; the others take the lock clause
    // at the end of the statement.
    if (m_dbms == dbmsMS_SQL_SERVER)
      sql = wxString::Format("SELECT %s FROM %s %s%s;", col, m_sName, m_sLockHint, cond);
    else
      sql = wxString::Format("SELECT %s FROM %s%s %s;", col, m_sName, cond, m_sLockHint);
  } else {
    tAssert(__FILE__, __LINE__, "Increment: no way to claim the counter");
    return 0;
  }
  if (!m_pDb->ExecSql(sql.ToStdWstring())) return 0;
  if (!m_pDb->GetNext()) return 0;
  tsDbValue v;
  if (!m_pDb->GetData(resultColumn, DBCOL_INTEGER, v) || v.isNull) return 0;
  // 64 bits, so that adding the amount to a counter near the int32_t limit does not overflow.
  int64_t old;
  if (m_bServerTimeReturning || m_bReadBackAfterUpdate) {
    // Here the value read is the counter after the update, so the amount is taken off again: 15 -
    // 5 = 10.
    old = static_cast<int64_t>(v.i) - amount;
  } else {
    old = v.i;
    wxString upd = wxString::Format("UPDATE %s SET %s = '%lld' WHERE %s = '%d';", m_sName, col,
                                    static_cast<long long>(old + amount), col, v.i);
    if (!m_pDb->ExecSql(upd.ToStdWstring())) return 0;
  }
  // The numbers are the caller's only once committed. This commits all open work of the
  // connection, including that of other tables, without regard to the registry.
  if (!m_pDb->CommitTrans()) return 0;
  return static_cast<uint32_t>(old) + 1u;
}

// Does nothing and succeeds for a product without such a statement. Inside an atomic transaction
// it neither commits nor rolls back, since that would end the other tables' work too;
// EndAtomicTransaction settles it.
bool tcDbTable::UpdateStatistics() {
  if (m_sStatistics.empty()) return true;
  const bool inTransaction = GetOpenTransactionCount(m_pDb) > 0;
  if (!m_pDb->ExecLongSql(Expand(m_sStatistics).ToStdWstring())) {
    // PostgreSQL refuses further statements in a transaction after an error, so the failed one is
    // ended here.
    if (!inTransaction && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
    return false;
  }
  // The connection never commits on its own, and PostgreSQL and SQLite
  // keep the statistics in tables of the transaction: left open, the next
  // rollback of the connection would take them away again, and the planner
  // would go on guessing (every batch of a load a scan of the whole tree).
  return inTransaction || m_pDb->CommitTrans();
}

// Hands out the stamp of the last update once: the value is dropped, and a second call falls back
// to this machine's clock. Call it right after the Update whose time is wanted, because the
// fallback time need not match what the row holds.
wxDateTime tcDbTable::GetLastNow() {
  if (!m_pNow) {
    LogStr("ERROR: m_pNow NULL!!!!!!!!");
    return wxDateTime::Now();
  }
  if (!m_pNow->IsValid()) {
    kwLogN(L"DB:");
    kwLog(L"ERROR: m_pNow Not Valid [%ls]", L"invalid");
    return wxDateTime::Now();
  }
  wxDateTime t = *m_pNow;
  m_pNow.reset();
  return t;
}
