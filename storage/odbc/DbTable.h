#pragma once
// tcDbTable: one table of a database document on one connection. It
// declares the table's columns and indexes, creates or opens the table,
// reads with retries, writes rows (one at a time or as parameter arrays),
// claims counters, groups the tables of a connection into one transaction
// and hides the differences between the database products.
//
// Values given by callers reach the server as bound parameters: texts of
// InsertRow "?" items and of Update "S" items are never spliced into SQL.
// The only literal SQL callers may hand in are numbers and date-time
// literals made by FormatDateTime ("-" items of InsertRow, "D" items of
// Update); anything else is refused.
//
// Transactions: a connection never commits on its own. Tables of one
// connection join its one transaction (StartAtomicTransaction); the last
// table to leave (EndAtomicTransaction) commits, or rolls back when any
// table left without committing. The bookkeeping is process-wide, kept and
// changed on the main thread only.
#include <wx/datetime.h>
#include <wx/string.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "storage/odbc/Db.h"

// Key kinds of AddColumn.
enum { DBKEY_NONE = 0, DBKEY_PRIMARY = 1, DBKEY_UNIQUE_INDEX = 2, DBKEY_INDEX = 3 };

class tcDbTable {
 public:
  // The full table name (prefix included), its column count and the
  // connection (not owned, must outlive the table).
  tcDbTable(const wxString& name, uint16_t numColumns, tcDb* db);
  ~tcDbTable();
  tcDbTable(const tcDbTable&) = delete;
  tcDbTable& operator=(const tcDbTable&) = delete;

  // Defines the next column (kind 1-6, key kind 0-3). Before CreateTable or
  // Open only.
  void AddColumn(const wxString& name, int kind, int keyKind = DBKEY_NONE);
  // Creates the table and commits; its indexes too unless asked to leave
  // them for CreateIndexes (a new table filled in bulk first: building
  // them once over the rows is cheaper than keeping them up row by row).
  bool CreateTable(bool withIndexes = true);
  // Indexes only the rows that meet the condition (plain SQL over the
  // table's own columns) where the product knows partial indexes (SQLite,
  // PostgreSQL); elsewhere the column's index covers every row. Queries
  // that are to use it must state the condition.
  void SetIndexCondition(const wxString& column, const wxString& condition);
  // Keeps a new table's rows in the order of these columns where the
  // product stores a table in its key's order (SQLite: a table WITHOUT
  // ROWID; MySQL and MariaDB: its primary key, a text column by its first
  // characters as in its indexes): rows read in that order lie together
  // and come without an index, and the first column's own index is not
  // made. The key must be unique over the rows written and its columns
  // never NULL. The columns stay the same, so statements that name them
  // work on either layout. Elsewhere the table is made as without it.
  // Before CreateTable only.
  void SetClusterKey(const std::vector<wxString>& columns);
  // Whether CreateTable made the table in the order of its cluster key.
  bool IsClustered() const { return m_bClustered; }
  bool CreateIndexes();
  bool AreIndexesPending() const { return m_bIndexesPending; }
  bool Open(bool checkTableExists);
  bool IsOpen() const { return m_bCreatedOrOpened; }

  // Reads: all columns in column order; clauses without their keywords.
  // False after 51 failed attempts (fewer when the connection is lost).
  bool StartRead(const wxString& orderBy, const wxString& where);
  // The same with "?" in the clauses bound to the values given, in order.
  bool StartRead(const wxString& orderBy, const wxString& where, const std::vector<tsDbValue>& params);
  // The largest value of one of the table's own columns (by name, as
  // AddColumn took it) over its rows, NULLs left out, in the text the
  // server gives for it; found is false when no row has one. One value
  // crosses, however many rows the table holds.
  bool ReadLargest(const wxString& column, std::wstring& text, bool& found);
  // The server's time now; invalid when it could not be read.
  wxDateTime ReadServerNow();
  // A date and time in text as databases and other tools write it:
  // "2024-05-06 07:08:09", with "T" for the space, seconds left out,
  // fractional seconds of any length (after "." or ","), a time zone ("Z",
  // "UTC", "+02", "+0200", "+02:00"; the time then taken to this
  // machine's local time, as the stamps are kept), or the date alone.
  // Fractional seconds are cut to the millisecond; roundUp takes the next
  // millisecond where finer digits were cut. False for anything else.
  static bool ParseDateTimeText(const std::wstring& text, wxDateTime& out, bool roundUp = false);
  // The statement StartRead runs.
  wxString SelectSql(const wxString& orderBy, const wxString& where) const;
  // A whole SELECT that yields the table's columns in order (its "?"
  // bound to params).
  bool StartSQLRead(const wxString& statement, const std::vector<tsDbValue>& params = {});
  // Asks the server to stop the read running on this table (from another
  // thread); reads and row fetches fail from then on until ClearCancel. The
  // driver is only asked while a read waits for the server: a result being
  // fetched is left alone (some drivers free it under the fetching thread).
  void Cancel();
  void ClearCancel() { m_bCancelled = false; }
  bool IsCancelled() const { return m_bCancelled; }
  // The next row; false after the last one, or when it could not be read
  // (ReadFailed, the driver's reason in the connection's GetLastError).
  bool GetRow();
  bool ReadFailed() const { return m_bReadFailed; }
  bool EndRead(bool clearBuffers = true);
  bool IsReading() const { return m_bReading; }
  void ClearReading() { m_bReading = false; }

  wxString GetString(int column) const;
  // A text of the current row longer than a field may be
  // (tGetFieldByteLimit): at least this many bytes, read as empty; 0 for
  // one within it.
  size_t TooLong(int column) const;
  // The text of the current row's column as read (empty for a column out
  // of range); TakeText moves it out, leaving the column empty.
  const std::wstring& GetText(int column) const;
  std::wstring TakeText(int column);
  // A copy the caller frees with delete[].
  wchar_t* GetStringCopy(int column) const;
  wxString GetBinary(int column) const;
  // The buffer of an integer (int32_t) or real (float) column.
  const void* GetField(int column) const;
  int32_t GetInt(int column) const;
  float GetReal(int column) const;
  bool IsNull(int column) const;
  wxDateTime GetDateTime(int column) const;

  int GetMaxTextChars() const { return m_nTextLimit / 2; }
  int GetMaxMemoChars() const { return m_nLongTextLimit / 2; }
  int GetTextLimit() const { return m_nTextLimit; }
  int GetLongTextLimit() const { return m_nLongTextLimit; }
  const wxString& GetTextCastPrefix() const { return m_sTextCastPrefix; }
  const wxString& GetTextCastSuffix() const { return m_sTextCastSuffix; }
  bool QuotesIdentifiers() const { return m_bQuoteIdentifiers; }
  // A column name as it goes into SQL ("name" in double quotes where the
  // product wants that).
  wxString Col(const wxString& name) const;
  // The column as its index is made (on PostgreSQL an indexed text column
  // is indexed on its first 500 characters): conditions written with it can
  // use the index. Only for values shorter than that.
  wxString IndexedCol(const wxString& name) const;

  // Joins the connection's transaction; false for a retired table.
  bool StartAtomicTransaction();
  // Leaves it (the last table to leave commits or rolls back); the table
  // is out of the transaction afterwards, also when the end was delayed
  // for the other tables. False for a retired table.
  bool EndAtomicTransaction(bool commit);
  bool IsInTransaction() const { return m_bInTransaction; }
  bool LockTableForExclusiveWrite();

  // Pattern letters: "?" the next argument by the column's kind (int32_t;
  // double; const tsDbTimestamp*; const wchar_t*), "-" the next argument
  // (const wchar_t*) as an SQL number or date-time literal, "N"/"n" the
  // server's current time.
  bool InsertRow(const char* pattern, ...);
  bool InsertRowV(const char* pattern, va_list args);
  // Rows go to the server in parameter arrays of the write batch size.
  bool StartBulkInsert();
  bool EndBulkInsert();
  const wxString& GetLastFailedInsert() const { return m_sLastFailedInsert; }

  // Letters up to "W" set columns, letters after it are conditions; each
  // takes a column name (const wchar_t*) and, except N, a value: D a date
  // literal (const wchar_t*), F double, I/U int32_t, N server time,
  // S text (const wchar_t*). Inside a transaction.
  bool Update(const char* pattern, ...);
  bool Delete(const wxString& where);
  // Adds amount to the column at the server and commits: the value before
  // plus one, 0 on failure.
  uint32_t Increment(const wxString& column, int resultColumn, const wxString& where, int32_t amount);
  bool UpdateStatistics();
  wxDateTime GetLastNow();
  bool HasLastNow() const { return m_pNow != nullptr; }
  wxString FormatDateTime(const wxDateTime& t) const;
  // The condition that the date column (by name, as AddColumn took it) is
  // later than t. SQLite keeps dates as the texts written and compares
  // texts, where a date another tool wrote in another form sorts after
  // the same or a later time written as FormatDateTime writes it
  // ("2026-12-28T10:00:00" after "2026-12-28 10:00:00.000", a trailing
  // "Z" or offset after the fraction): there the column is compared as
  // a date (a time zone taken to local time, as the stamps are kept), and
  // a text SQLite reads as no date as a text, as before. Elsewhere the
  // database compares its dates itself.
  wxString LaterThanSql(const wxString& column, const wxDateTime& t) const;

  // Rows per parameter array of bulk inserts (1 on Oracle); the product.
  teDbms SetWriteBatchRows(int rows);
  void SetReadBatchRows(int rows) { m_nReadBatchRows = rows; }
  int GetWriteBatchRows() const { return m_nWriteBatchRows; }
  int GetReadBatchRows() const { return m_nReadBatchRows; }

  // Lets go of the connection before it is closed (a reconnect replaces
  // it): the statements are freed and the table leaves its transaction.
  // The object stays valid for whoever still holds it, and from then on
  // every call fails as on a lost connection (GetDb() is an inert
  // connection whose lost flag is set).
  void Retire();
  bool IsRetired() const { return m_bRetired; }

  const wxString& GetName() const { return m_sName; }
  tcDb* GetDb() const { return m_pDb; }
  teDbms Dbms() const { return m_dbms; }
  int GetNumColumns() const { return (int)m_aColumns.size(); }
  const wxString& GetServerTimeExpression() const { return m_sNowExpr; }

  static tsDbTimestamp DateTimeToTimestamp(const wxDateTime& t);
  static wxDateTime TimestampToDateTime(const tsDbTimestamp& t);
  // A number or a FormatDateTime literal: what "-" and "D" items accept.
  static bool IsSafeLiteral(const wxString& text);

  // The connection's transaction bookkeeping.
  static void ClearTransactionRegistry();
  // Forgets one connection's bookkeeping (when it is closed).
  static void ForgetConnection(tcDb* db);
  static bool IsRollbackPending(tcDb* db);
  static int GetOpenTransactionCount(tcDb* db);

 private:
  // Update's parts: the pattern read into the statement's pieces, the
  // server time the update wrote read back (m_pNow), and SQLite's time
  // text (with its milliseconds) taken as that time.
  // The product's own settings, from the server's version.
  void UseOracle();
  void UseSqlServer(int major);
  void UseMySQL(int major, int minor);
  void UsePostgreSQL();
  void UseSQLite();
  struct tsUpdate;
  void ParseUpdate(const char* pattern, va_list args, tsUpdate& update) const;
  bool ReadBackNow(const tsUpdate& update);
  void SetNowFromText(const std::wstring& text);
  struct tsColumn {
    wxString name;  // as it goes into SQL
    int kind = DBCOL_TEXT;
    int key = DBKEY_NONE;
    tsDbValue value;
    float real = 0;
  };
  bool RunRead(const wxString& sql, const std::vector<tsDbValue>& params, bool logRetries);
  // Commits or rolls back the connection's transaction; logs a failure.
  bool FinishTransaction(bool commit);
  bool FlushBulk();
  // A bulk insert's row kept for the next request (sent when its batch is
  // full or the request would grow past the server's limit).
  bool QueueBulkRow(std::vector<tsDbValue>&& params);
  // FlushBulk's ways: one JSON array of the rows (MariaDB from 10.6), one
  // array per column (PostgreSQL), one statement of many rows; statement:
  // the one that ran, for a failure.
  bool FlushAsJsonRows(std::wstring& statement);
  bool FlushAsColumnArrays(std::wstring& statement);
  bool FlushAsRowsOfOneStatement();
  // Whether rows of perRow values go in as arrays (every column bound,
  // integers and texts only; PostgreSQL, MariaDB 10.6 and later, and
  // MariaDB through a driver that sends arrays whole).
  bool CanInsertAsArrays(size_t perRow) const;
  static size_t RequestBytes(const std::vector<tsDbValue>& row);
  wxString Expand(const wxString& statement) const;

  std::unique_ptr<wxDateTime> m_pNow;
  std::map<int, wxString> m_Index, m_UniqueIndex, m_IndexCondition;
  std::vector<wxString> m_aClusterKey;
  bool m_bClustered = false;
  int m_nTextLimit = 0, m_nLongTextLimit = 0;
  int m_nMySQLIndexPrefix = 20;
  wxString m_sLockHint = "FOR UPDATE";
  wxString m_sNowQuery, m_sNowExpr;
  wxString m_sLockStatement = "LOCK TABLE %s IN EXCLUSIVE MODE;";
  wxString m_sUnlockStatement;
  // Run before the lock statement (how long the lock may be waited for).
  wxString m_sLockPrelude;
  wxString m_sTextCastPrefix, m_sTextCastSuffix;
  wxString m_sStatistics;
  wxString m_sReturning = "RETURNING %s";
  bool m_bCanSelectForUpdate = false;
  bool m_bCreatedOrOpened = false;
  bool m_bInTransaction = false;
  bool m_bLocked = false;
  bool m_bReading = false;
  bool m_bReadFailed = false;
  std::atomic<bool> m_bCancelled{false};
  // Guards m_bExecuting against Cancel from another thread.
  std::mutex m_cancelMutex;
  bool m_bExecuting = false;
  bool m_bQuoteIdentifiers = false;
  bool m_bMySQLIndexPrefixes = false;
  bool m_bJsonRows = false;
  bool m_bTextIndexable = true;
  bool m_bLongTextIndexable = true;
  bool m_bServerTimeReturning = true;
  bool m_bReadBackAfterUpdate = false;
  bool m_bRetired = false;
  bool m_bIndexesPending = false;
  tcDb* m_pDb;
  teDbms m_dbms = dbmsUNIDENTIFIED;
  std::unique_ptr<tcDbStatement> m_pRead, m_pWrite;
  std::vector<tsColumn> m_aColumns;
  uint16_t m_nDeclaredColumns;
  wxString m_sName;
  int m_nWriteBatchRows = 1, m_nReadBatchRows = 1;
  // The column names joined by ",", as SELECT and INSERT name them.
  wxString m_sColumnList;
  // The last INSERT statement and the values part it was made from.
  std::wstring m_sInsertValues;
  // The pattern the last row's values part was made from ("" after a
  // pattern with literals, whose values part differs from row to row).
  std::string m_sInsertPattern;
  // The statement of many rows last made, and its row count.
  std::wstring m_sMultiRowSql;
  size_t m_nMultiRowRows = 0;
  std::wstring m_sInsertSql;
  // The INSERT of rows from column arrays (PostgreSQL), made once.
  std::wstring m_sArrayInsertSql;
  bool m_bBulk = false;
  std::vector<std::vector<tsDbValue>> m_aBulkRows;
  // The most the waiting rows can add to a request (RequestBytes).
  size_t m_nBulkBytes = 0;
  wxString m_sLastFailedInsert;
};
