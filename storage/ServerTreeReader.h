#pragma once
// Reads the tree table of a document on a PostgreSQL or MariaDB server
// through the server's own client library (libpq, MariaDB Connector/C)
// beside the ODBC connections, for loads of most entries: psqlODBC and
// MariaDB Connector/ODBC turn every value into text and back, and hand a
// result over only whole. Log-on, locks, check-outs, saving and every other
// read stay on ODBC.
//
// Connecting: the ODBC data source's own settings (the connection string's
// attributes, then the data source's in odbc.ini) with the credentials the
// ODBC connection was given: the server or socket, the port, the user and
// password, the TLS settings; the database (MariaDB) and schema
// (PostgreSQL) the ODBC connection works in. TLS is never less than the
// ODBC connection's: where that one is encrypted, so must this one be,
// else the reader is given up. The password is held in memory only and
// never logged; no file of the client's is handed to the server.
//
// Reading: the connections of a load join the load's one state, the one the
// first ODBC worker took (tStartOneState): on PostgreSQL they take up the
// snapshot it exported, on MariaDB each starts a consistent snapshot and
// must find the change stamp it read there. Each reads ranges of entry ids,
// one statement a range (PostgreSQL: COPY in the text format, MariaDB: a
// streamed result), and hands the rows on as the ODBC ranges do. Where no
// connection can be made or join the state, the load reads through ODBC;
// a range a connection could not finish is read by the first ODBC worker in
// the same state. Why is logged once a load.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/EntryLoad.h"
#include "storage/odbc/Db.h"

class tcDbTable;

// Where the reader connects, taken from the ODBC data source.
struct tsServerSource {
  teDbms dbms = dbmsUNIDENTIFIED;
  std::string host, port, socket, user, password;
  // The database (MariaDB) or the database and schema (PostgreSQL) the
  // ODBC connection works in.
  std::string database, schema;
  // The ODBC connection is encrypted.
  bool odbcTls = false;
  // TLS settings by the client library's names (PostgreSQL: sslmode and
  // libpq's options of the source's pqopt; MariaDB: the driver's SSL and
  // TLS attributes), as given.
  std::vector<std::pair<std::string, std::string>> tls;
  // How long a server that stops answering is waited for (seconds).
  int answerSeconds = 60;
  ~tsServerSource();
};

class tcServerTreeReader {
 public:
  virtual ~tcServerTreeReader();
  tcServerTreeReader(const tcServerTreeReader&) = delete;
  tcServerTreeReader& operator=(const tcServerTreeReader&) = delete;

  // A reader for the server an ODBC connection (`worker`, not in a
  // transaction) reaches, opened with `info`; null where the product has
  // no reader or the data source asks for what the library can't be told
  // as the driver is (logged).
  static std::unique_ptr<tcServerTreeReader> Make(const tsDbConnectInfo& info, tcDb& worker);
  // The settings of an ODBC data source a reader would connect with (the
  // product and the ODBC connection's own database, schema and TLS state
  // come from the caller); false with the reason where it would not.
  static bool SourceSettings(teDbms dbms, const tsDbConnectInfo& info, tsServerSource& source, std::string& why);

  // Not yet found unusable on this connection.
  bool IsUsable() const { return !m_bUnusable.load(); }

  // A statement that may take the server long (an index over millions of
  // rows) on a connection of its own that waits for the answer as long as
  // the server still answers (asked on a second connection every answer
  // time); `goOn`, called about five times a second meanwhile, stops it by
  // saying false. 1 done, 0 failed or stopped (why), -1 not run here:
  // PostgreSQL, whose ODBC connection waits for an answer as long as the
  // server's machine answers, runs it there.
  virtual int RunLong(const std::string& sql, const std::function<bool()>& goOn, std::string& why);
  // Statements RunLong ran.
  int GetLongStatements() const { return m_nLongStatements.load(); }
  // Loads whose ranges it read.
  int GetReads() const { return m_nReads.load(); }

  // Reads the ranges of the load's bounds (tEntryRangeBounds: range 0
  // below bound 0, range k from bound k-1 to bound k, the last from the
  // last bound) of `tree` on up to `connections` connections that join the
  // load's state, handing the rows on; done[k] is set for every range read.
  // False, nothing handed on, where no connection could be made (the
  // reader is then given up) or none could join the state (stateMoved: a
  // save came in between, or the snapshot was not the server's).
  bool ReadRanges(tsBulkLoadJob& job, const tcDbTable& tree, const std::vector<std::wstring>& bounds,
                  int connections, std::vector<char>& done, bool& stateMoved);

  // A row of a statement read as the server's texts: each column's bytes
  // (UTF-8, numbers in decimal), a null value as a null pointer.
  struct tsTextRow {
    const char* const* values;
    const int* lengths;
    int columns;
    bool IsNull(int i) const { return i >= columns || !values[i]; }
    // 0 for null.
    int64_t Int(int i) const;
    // Empty for null.
    std::string_view Bytes(int i) const {
      return IsNull(i) ? std::string_view() : std::string_view(values[i], static_cast<size_t>(lengths[i]));
    }
  };
  typedef std::function<void(size_t statement, const tsTextRow& row)> tRowHandler;

  // The sections (statement 0) and the headers of the entries not marked
  // deleted (statement 1) read in one state of the server (a read-only
  // transaction of their own) on a connection of its own, each row handed
  // to `row`: a section's node, name, options, alphabet and sort method,
  // an entry's node, section, headword and number, and the headword's
  // length in bytes; a text longer than a field may be comes as null. False
  // with why; false with no why where the product's reader has no such
  // read (the caller reads them through ODBC).
  bool ReadHeaders(const tcDbTable& sections, const tcDbTable& entries, const tRowHandler& row, std::string& why);
  // Called by a connection's ReadInOneState after a statement's rows and
  // before the next statement (tests commit there); none by default.
  static void SetBetweenStatements(std::function<void()> call);
  static const std::function<void()>& BetweenStatements();

  // The statements of one range of the tree table. rows: its five columns,
  // the data left out (NULL) where it is longer than a field may be, and,
  // unless longTexts is given, that length in bytes as a sixth (where it
  // was left out at least). longTexts: the node, type, sort order, entry
  // and length of each of the range's rows whose data is longer than that,
  // asked for after rows where some row's data came as NULL.
  struct tsRangeSql {
    std::string rows, longTexts;
  };

  // One connection of a load, used by one thread at a time.
  class tcConnection {
   public:
    virtual ~tcConnection() = default;
    // The rows of the statements, one after the other in one state of the
    // server, handed to row; false with why (no why: the product's reader
    // has no such read).
    virtual bool ReadInOneState(const std::vector<std::string>& statements, const tRowHandler& row,
                                std::string& why) {
      (void)statements, (void)row;
      why.clear();
      return false;
    }
    // Joins the load's state (its snapshot or stamp); false with why.
    virtual bool Join(const tsBulkLoadJob& job, std::string& why) = 0;
    // Reads the rows of one range (RangeSql): the rows of wanted entries
    // are added to rows. False with why.
    virtual bool Read(const tsRangeSql& sql, const tsBulkLoadJob& job, std::vector<tsTreeRow>& rows,
                      std::string& why) = 0;
    // Makes the running read end (from another thread).
    virtual void Cancel() = 0;
  };

 protected:
  explicit tcServerTreeReader(tsServerSource source);
  // A connection with the source's settings; null with why.
  virtual std::unique_ptr<tcConnection> Connect(std::string& why) = 0;
  // The statements of one range (the tree table under a condition on its
  // entry column).
  virtual tsRangeSql RangeSql(const tcDbTable& tree, const std::string& where) const = 0;
  // The statements of ReadHeaders; none where the product's reader has no
  // such read.
  virtual std::vector<std::string> HeaderSql(const tcDbTable& sections, const tcDbTable& entries) const {
    (void)sections, (void)entries;
    return {};
  }
  const tsServerSource& Source() const { return m_Source; }
  std::atomic<int> m_nLongStatements{0};

 private:
  void GiveUp(const std::string& why);
  // ReadRanges' parts: up to n connections made, each joining the load's
  // state on a thread of its own (none: given up, or the state moved);
  // the ranges read one after the other on every connection, their rows
  // handed on (done marks those read).
  std::vector<std::unique_ptr<tcConnection>> OpenInState(tsBulkLoadJob& job, size_t n, bool& stateMoved);
  void ReadOnEach(std::vector<std::unique_ptr<tcConnection>>& open, tsBulkLoadJob& job, const tcDbTable& tree,
                  const std::vector<std::wstring>& bounds, std::vector<char>& done);
  tsServerSource m_Source;
  std::atomic<bool> m_bUnusable{false};
  std::atomic<int> m_nReads{0};
};

// The reader of each product (storage/PgTreeReader.cpp,
// storage/MariaDbTreeReader.cpp).
std::unique_ptr<tcServerTreeReader> tMakePgTreeReader(tsServerSource source);
std::unique_ptr<tcServerTreeReader> tMakeMariaDbTreeReader(tsServerSource source);

// A load of ranges through the job's server reader: the first worker takes
// the load's state (tStartOneState) and the reader's connections join it;
// done[k] is set for every range they read; where they could not join it,
// none is (the first worker then reads every range in its state). False
// where the reader could not take the load (the caller then reads every
// range through ODBC, the state taken again); true when it did, or the
// state could not be taken (the job's failure set).
bool tReadRangesThroughServerLibrary(tsBulkLoadJob& job, const std::vector<std::wstring>& bounds,
                                     std::vector<char>& done);

// The condition of range k of the bounds on the entry column as indexed,
// the bounds as literals (they are the decimal digits of entry ids).
std::string tEntryRangeLiteralWhere(const tcDbTable& table, const std::vector<std::wstring>& bounds, size_t k);

// Adds one row read from a server to a range's rows where its entry is
// wanted: the entry id's leading digits, the data's stored UTF-8 (null:
// an empty text). storedBytes: the data's length as the server counted
// it, which the range's statement gives beside data left out for being
// longer than a field may be (the row is then refused,
// tsTreeRow::tooLong). `last`/`keep` cache the answer for the entry met
// last.
struct tsWantedCache {
  int32_t last = 0;
  bool known = false, keep = false;
};
void tAddServerRow(const tsBulkLoadJob& job, tsWantedCache& cache, std::vector<tsTreeRow>& rows, int32_t node,
                   const char* entry, size_t entryBytes, int32_t type, const char* data, size_t dataBytes,
                   int32_t sortOrder, uint64_t storedBytes);

// For its length, the connection's long statements (tcDb::ExecLongSql) go
// through the reader's RunLong, `goOn` saying whether to go on (the save's
// progress and its reporter's cancel); a SQLite connection's, which runs
// them in the process, through tcDb::ExecWatchedSql; nothing where the
// connection is missing, or is another's without a reader.
class tcLongStatements {
 public:
  tcLongStatements(tcDb* db, tcServerTreeReader* reader, std::function<bool()> goOn);
  ~tcLongStatements();
  tcLongStatements(const tcLongStatements&) = delete;
  tcLongStatements& operator=(const tcLongStatements&) = delete;

 private:
  tcDb* m_pDb;
};
