#pragma once
// Reads the tree table of a SQLite document straight from its database file
// with the SQLite library, beside the ODBC connections: a load of nearly
// every entry streams millions of rows, and the SQLite ODBC driver turns
// every cell into text, allocates it and takes SQLite's memory mutex on the
// way. Everything else (log-on, locks, check-outs, saving) stays on ODBC.
//
// The file is the one the worker connection has open (its main database in
// "PRAGMA database_list"), remembered with its device and inode when the
// document connects; a read opens it read-only only while the same file is
// still at that path. Rows come in the order of the same statement the ODBC
// path runs, texts decoded from the stored UTF-8 as the driver decodes them,
// NULL texts as empty ones and NULL integers as 0. Where the file can't be
// found or read the caller reads through ODBC; why is logged once.
#include <sys/types.h>

#include <atomic>
#include <exception>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/EntryLoad.h"

class tcDb;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

// The main database file of an ODBC connection to SQLite, with the device
// and inode it had when found. SQLite goes on reading and writing a file
// it has open after the file was deleted, its folder removed or the file
// moved: what it then commits is in no file at that path any more.
struct tsSQLiteFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  // Asks the connection (not in a transaction) for its main file; false
  // with the reason where it has none on disk.
  bool Locate(tcDb& connection, std::string& why);
  // Located, and the same file is still at its path.
  bool IsAtPath() const;
};

class tcSQLiteTreeReader {
 public:
  tcSQLiteTreeReader() = default;
  tcSQLiteTreeReader(const tcSQLiteTreeReader&) = delete;
  tcSQLiteTreeReader& operator=(const tcSQLiteTreeReader&) = delete;

  // Finds the database file of an ODBC connection to SQLite (one that is
  // not in a transaction); false, logged, where it has none on disk.
  bool Locate(tcDb& connection);
  const std::string& GetPath() const { return m_File.path; }
  // Located and not yet found unreadable.
  bool IsUsable() const { return !m_File.path.empty() && !m_bUnusable.load(); }

  // The name of the SQL function a streamed statement (StartStreamed)
  // calls once a row with the tree table's columns node_id, entry_id,
  // type_id, data and sortorder, in that order; it gives 0.
  static constexpr const char* kRowFunction = "nomyra_tree_row";

  // A row of a streamed statement, as its row function was given it: the
  // same values a cursor's EntryID and Read take from its columns.
  class tcRowValues {
   public:
    int32_t EntryID() const;
    void Read(int32_t entryID, tsTreeRow& r) const;

   private:
    friend class tcSQLiteTreeReader;
    explicit tcRowValues(sqlite3_value** values) : m_pValues(values) {}
    sqlite3_value** m_pValues;
  };

  // One read of the file: a read-only connection of its own (used by one
  // thread at a time) and one statement.
  class tcCursor {
   public:
    ~tcCursor();
    tcCursor(const tcCursor&) = delete;
    tcCursor& operator=(const tcCursor&) = delete;
    // The next row; false at the end or on a failure (Failed(); the
    // reader is then unusable for the rest of the connection).
    bool Next();
    bool Failed() const { return m_bFailed; }
    // The current row's entry id (column 1, its leading decimal digits).
    int32_t EntryID() const;
    // The current row (columns node_id, entry_id, type_id, data, sortorder)
    // whose entry id was read as entryID, into r as newly made (rows are
    // filled where they are kept). A text that is well-formed UTF-8 without
    // NUL comes as its packed form (tsTreeRow::packed), others decoded
    // (DecodeText).
    void Read(int32_t entryID, tsTreeRow& r) const;
    // A column of the current row: an integer (NULL 0), the stored bytes
    // of a text (NULL empty; valid until the next row).
    int32_t Int(int column) const;
    std::string_view Bytes(int column) const;

    // Whether the statement hands its rows to the row function
    // (StartStreamed) instead of one step each.
    bool Streams() const { return m_bStreams; }
    // Runs a streamed statement to its end in one step, each row handed to
    // row in the statement's order; row gives false to stop there (not a
    // failure). False on a failure (Failed()); what row threw is thrown
    // again here, the statement ended.
    bool Stream(const std::function<bool(const tcRowValues&)>& row);

   private:
    friend class tcSQLiteTreeReader;
    explicit tcCursor(tcSQLiteTreeReader& owner) : m_owner(owner) {}
    // The row function: each row to m_pRow.
    static void RowFunction(sqlite3_context* context, int n, sqlite3_value** values);
    tcSQLiteTreeReader& m_owner;
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStmt = nullptr;
    bool m_bFailed = false;
    bool m_bStreams = false;
    // While Stream runs: the caller's row call, whether it stopped the
    // statement, and what it threw.
    const std::function<bool(const tcRowValues&)>* m_pRow = nullptr;
    bool m_bStopped = false;
    std::exception_ptr m_Thrown;
    // In a read transaction of its own (StartTogether).
    bool m_bInTransaction = false;
    // Runs a statement of no rows or one integer (into *value); false on a
    // failure or where a wait would be needed.
    bool Run(const char* sql, int64_t* value = nullptr);
    // Ends the statement and starts another on the same connection.
    bool Prepare(const std::string& sql);
  };
  // Opens the file read-only and starts a statement (the ODBC path's
  // SELECT of the tree table) with its "?" bound to the texts in order.
  // Null when it can't: the reader is then unusable for the rest of the
  // connection, the reason logged.
  std::unique_ptr<tcCursor> Start(const std::wstring& sql, const std::vector<std::string>& texts = {});
  // The same for a statement that calls kRowFunction in its WHERE clause,
  // its rows to be read with tcCursor::Stream: SQLite calls the function
  // inside one step for every row its scan meets, with no column read and
  // no step a row. That is only the statement's order where SQLite's plan
  // reads the table in it without a sort of its own (and, with bounds,
  // searches their range rather than scanning past it): where its plan
  // sorts or scans, or it can't be prepared, the cursor is made as Start
  // makes it (Streams() false) and the statement `plain` runs instead, one
  // step a row. Null where the file can't be read, as Start.
  std::unique_ptr<tcCursor> StartStreamed(const std::wstring& streamed, const std::wstring& plain,
                                          const std::vector<std::string>& texts = {});

  // Starts several cursors' reads on one state of the file. Each cursor
  // takes its snapshot in a read transaction of its own, one after the
  // other; they hold the same state when no other connection committed
  // between the first snapshot and the last, which the last cursor's data
  // version tells (asked before the first snapshot and again inside its
  // own). False, the cursors left as made, where a commit came in between
  // or a snapshot could not be taken at once: the caller then reads in one
  // statement, which is one state by itself. A writer waiting to commit is
  // not waited for (the first cursor's snapshot does not end before the
  // others are taken).
  static bool StartTogether(const std::vector<tcCursor*>& cursors);
  // Called by StartTogether after the first cursor's snapshot and before
  // the others' (tests commit there); none by default.
  static void SetBetweenSnapshots(std::function<void()> call);
  // Called by ReadInOneState after a statement's rows and before the next
  // statement's (tests commit there); none by default.
  static void SetBetweenStatements(std::function<void()> call);

  // Runs statements one after the other on one read-only connection inside
  // one read transaction, so that their rows come from one state of the
  // file: row(i, cursor) for every row of statement i. False where the file
  // can't be opened or read (the reader is then unusable, the reason
  // logged); rows handed out before a failure are to be dropped.
  bool ReadInOneState(const std::vector<std::wstring>& statements,
                      const std::function<void(size_t, const tcCursor&)>& row);

  // Stored UTF-8 as the SQLite ODBC driver hands it out as wide text: a
  // byte that can't start a sequence (0x80-0xC1, 0xF5-0xFF) is dropped, a
  // sequence cut short gives its lead byte as a character, a surrogate pair
  // written as two three-byte sequences becomes one character, and the
  // text ends at a NUL byte or a sequence that decodes to NUL. Correct
  // UTF-8 decodes to its characters, those of the last plane too (the
  // driver gives others there).
  static std::wstring DecodeText(const unsigned char* text, size_t bytes);
  // Whether stored bytes are well-formed UTF-8 (no overlong form, no
  // surrogate, nothing past U+10FFFF) without a NUL: for those DecodeText
  // gives their characters and packing them (tPackText) gives the same
  // bytes back.
  static bool IsPackedText(const unsigned char* text, size_t bytes);

 private:
  // Logs the reason once and gives the file up for this connection.
  void GiveUp(const std::string& why);
  // A cursor on a read-only connection of its own to the file, no
  // statement yet; null (given up) where it can't be opened.
  std::unique_ptr<tcCursor> Open();
  // Prepares the cursor's statement with its "?" bound to the texts;
  // false (given up) where it can't.
  bool Prepare(tcCursor& cursor, const std::wstring& sql, const std::vector<std::string>& texts);
  // Whether SQLite reads a streamed statement's rows in its order: no sort
  // of its own, and with bounds a search of their range.
  static bool PlanKeepsOrder(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts);
  tsSQLiteFile m_File;
  std::atomic<bool> m_bUnusable{false};
};
