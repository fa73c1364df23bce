#include "storage/SQLiteTreeReader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Log.h"
#include "storage/odbc/Db.h"

void tcSQLiteTreeReader::GiveUp(const std::string& why) {
  // Only the first reason is logged: a reader given up is not tried again.
  if (!m_bUnusable.exchange(true)) tcLog::LogStr(("The tree table is read through ODBC: " + why).c_str());
}

bool tsSQLiteFile::Locate(tcDb& connection, std::string& why) {
  path.clear();
  std::wstring file;
  bool listed = connection.ExecSql(L"PRAGMA database_list");
  tsDbValue name, row;
  while (listed && connection.GetNext()) {
    if (!connection.GetData(1, DBCOL_TEXT, name) || !connection.GetData(2, DBCOL_TEXT, row)) break;
    if (name.text == L"main") file = row.text;
  }
  // The statement is read to its end: no read stays open on the connection.
  connection.RollbackTrans();
  if (!listed) {
    why = "the connection does not name its database file";
    return false;
  }
  if (file.empty()) {
    why = "the connection's database has no file";
    return false;
  }
  struct stat st;
  const std::string utf8 = tToUTF8(file);
  if (::stat(utf8.c_str(), &st) != 0) {
    why = "the database file " + utf8 + " can't be found";
    return false;
  }
  path = utf8;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

bool tsSQLiteFile::IsAtPath() const {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool tcSQLiteTreeReader::Locate(tcDb& connection) {
  m_bUnusable = false;
  std::string why;
  if (m_File.Locate(connection, why)) return true;
  GiveUp(why);
  return false;
}

std::unique_ptr<tcSQLiteTreeReader::tcCursor> tcSQLiteTreeReader::Open() {
  if (!IsUsable()) return nullptr;
  const std::string& path = m_File.path;
  if (!m_File.IsAtPath()) {
    GiveUp("the database file " + path + " is no longer the one the connection reads");
    return nullptr;
  }
  std::unique_ptr<tcCursor> cursor(new tcCursor(*this));
  // One connection per thread: SQLite's own locking of it is not needed.
  if (sqlite3_open_v2(path.c_str(), &cursor->m_pDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    GiveUp("the database file " + path + " can't be opened: " +
           (cursor->m_pDb ? sqlite3_errmsg(cursor->m_pDb) : std::string("out of memory")));
    return nullptr;
  }
  // As long as the ODBC connections wait for a writer.
  sqlite3_busy_timeout(cursor->m_pDb, 5000);
  return cursor;
}

namespace {
// Binds the texts to a statement's "?" in order.
bool tBindTexts(sqlite3_stmt* stmt, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i)
    if (sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      return false;
  return true;
}
}  // namespace

bool tcSQLiteTreeReader::Prepare(tcCursor& cursor, const std::wstring& sql, const std::vector<std::string>& texts) {
  if (sqlite3_prepare_v2(cursor.m_pDb, tToUTF8(sql).c_str(), -1, &cursor.m_pStmt, nullptr) == SQLITE_OK &&
      tBindTexts(cursor.m_pStmt, texts))
    return true;
  GiveUp("the database file " + m_File.path + " can't be read: " + sqlite3_errmsg(cursor.m_pDb));
  return false;
}

std::unique_ptr<tcSQLiteTreeReader::tcCursor> tcSQLiteTreeReader::Start(const std::wstring& sql,
                                                                        const std::vector<std::string>& texts) {
  std::unique_ptr<tcCursor> cursor = Open();
  if (!cursor || !Prepare(*cursor, sql, texts)) return nullptr;
  return cursor;
}

bool tcSQLiteTreeReader::PlanKeepsOrder(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
  sqlite3_stmt* plan = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) != SQLITE_OK) return false;
  // The bounds bound as the statement has them: the plan may depend on them.
  bool keeps = tBindTexts(plan, texts);
  int steps = 0;
  bool searches = false;
  for (int rc; keeps && (rc = sqlite3_step(plan)) != SQLITE_DONE;) {
    const unsigned char* detail = rc == SQLITE_ROW ? sqlite3_column_text(plan, 3) : nullptr;
    if (!detail) {
      keeps = false;
      break;
    }
    const std::string_view d(reinterpret_cast<const char*>(detail));
    ++steps;
    // A sort of its own calls the function in the scan's order, not the
    // statement's.
    if (d.find("TEMP B-TREE") != std::string_view::npos) keeps = false;
    if (d.substr(0, 6) == "SEARCH") searches = true;
  }
  sqlite3_finalize(plan);
  // One loop over the table; with bounds, only the rows of their range.
  return keeps && steps == 1 && (texts.empty() || searches);
}

std::unique_ptr<tcSQLiteTreeReader::tcCursor> tcSQLiteTreeReader::StartStreamed(const std::wstring& streamed,
                                                                                const std::wstring& plain,
                                                                                const std::vector<std::string>& texts) {
  std::unique_ptr<tcCursor> cursor = Open();
  if (!cursor) return nullptr;
  // Only the program's own statements call the function (no view or
  // trigger of the file can).
  const std::string sql = tToUTF8(streamed);
  if (sqlite3_create_function(cursor->m_pDb, kRowFunction, 5, SQLITE_UTF8 | SQLITE_DIRECTONLY, cursor.get(),
                              &tcCursor::RowFunction, nullptr, nullptr) == SQLITE_OK &&
      PlanKeepsOrder(cursor->m_pDb, sql, texts) &&
      sqlite3_prepare_v2(cursor->m_pDb, sql.c_str(), -1, &cursor->m_pStmt, nullptr) == SQLITE_OK &&
      tBindTexts(cursor->m_pStmt, texts)) {
    cursor->m_bStreams = true;
    return cursor;
  }
  if (cursor->m_pStmt) sqlite3_finalize(cursor->m_pStmt);
  cursor->m_pStmt = nullptr;
  if (!Prepare(*cursor, plain, texts)) return nullptr;
  return cursor;
}

void tcSQLiteTreeReader::tcCursor::RowFunction(sqlite3_context* context, int, sqlite3_value** values) {
  auto* cursor = static_cast<tcCursor*>(sqlite3_user_data(context));
  sqlite3_result_int(context, 0);
  bool more = false;
  if (cursor->m_pRow) {
    try {
      more = (*cursor->m_pRow)(tcRowValues(values));
    } catch (...) {
      // Nothing is thrown through SQLite: the step ends, Stream throws it.
      cursor->m_Thrown = std::current_exception();
    }
  }
  if (more) return;
  cursor->m_bStopped = true;
  sqlite3_result_error_code(context, SQLITE_INTERRUPT);
}

bool tcSQLiteTreeReader::tcCursor::Stream(const std::function<bool(const tcRowValues&)>& row) {
  if (!m_pStmt || m_bFailed || !m_bStreams) return false;
  m_pRow = &row;
  m_bStopped = false;
  // The WHERE clause is false for every row: its one step ends at the end.
  int rc = sqlite3_step(m_pStmt);
  while (rc == SQLITE_ROW) rc = sqlite3_step(m_pStmt);
  m_pRow = nullptr;
  if (m_Thrown) {
    sqlite3_reset(m_pStmt);
    std::rethrow_exception(std::exchange(m_Thrown, nullptr));
  }
  if (rc == SQLITE_DONE || m_bStopped) return true;
  m_bFailed = true;
  m_owner.GiveUp("reading " + m_owner.m_File.path + " failed: " + sqlite3_errmsg(m_pDb));
  return false;
}

tcSQLiteTreeReader::tcCursor::~tcCursor() {
  if (m_pStmt) sqlite3_finalize(m_pStmt);
  if (m_bInTransaction) sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
  if (m_pDb) sqlite3_close(m_pDb);
}

bool tcSQLiteTreeReader::tcCursor::Run(const char* sql, int64_t* value) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(m_pDb, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt);
  const bool ok = value ? rc == SQLITE_ROW : rc == SQLITE_DONE || rc == SQLITE_ROW;
  if (ok && value) *value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return ok;
}

namespace {
std::function<void()>& tBetweenSnapshots() {
  static std::function<void()> call;
  return call;
}
std::function<void()>& tBetweenStatements() {
  static std::function<void()> call;
  return call;
}
}  // namespace

void tcSQLiteTreeReader::SetBetweenSnapshots(std::function<void()> call) { tBetweenSnapshots() = std::move(call); }
void tcSQLiteTreeReader::SetBetweenStatements(std::function<void()> call) { tBetweenStatements() = std::move(call); }

bool tcSQLiteTreeReader::tcCursor::Prepare(const std::string& sql) {
  if (m_pStmt) sqlite3_finalize(m_pStmt);
  m_pStmt = nullptr;
  if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &m_pStmt, nullptr) == SQLITE_OK) return true;
  m_bFailed = true;
  m_owner.GiveUp("the database file " + m_owner.m_File.path + " can't be read: " + sqlite3_errmsg(m_pDb));
  return false;
}

bool tcSQLiteTreeReader::ReadInOneState(const std::vector<std::wstring>& statements,
                                        const std::function<void(size_t, const tcCursor&)>& row) {
  if (statements.empty()) return true;
  std::unique_ptr<tcCursor> cursor = Start(statements[0]);
  if (!cursor) return false;
  // The snapshot is taken at the first statement's first step and kept
  // for the others.
  if (!cursor->Run("BEGIN")) {
    GiveUp("the database file " + m_File.path + " can't be read: " + sqlite3_errmsg(cursor->m_pDb));
    return false;
  }
  cursor->m_bInTransaction = true;
  for (size_t i = 0; i < statements.size(); ++i) {
    if (i > 0 && tBetweenStatements()) tBetweenStatements()();
    if (i > 0 && !cursor->Prepare(tToUTF8(statements[i]))) return false;
    while (cursor->Next()) row(i, *cursor);
    if (cursor->Failed()) return false;
  }
  return true;
}

int32_t tcSQLiteTreeReader::tcCursor::Int(int column) const { return sqlite3_column_int(m_pStmt, column); }

std::string_view tcSQLiteTreeReader::tcCursor::Bytes(int column) const {
  const unsigned char* text = sqlite3_column_text(m_pStmt, column);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column)));
}


bool tcSQLiteTreeReader::StartTogether(const std::vector<tcCursor*>& cursors) {
  if (cursors.size() < 2) return true;
  tcCursor& last = *cursors.back();
  // "PRAGMA data_version" differs between two asks on one connection when
  // another connection committed in between; asked inside a read
  // transaction it is that of the transaction's snapshot.
  int64_t before = 0, after = 0;
  if (!last.Run("PRAGMA data_version", &before)) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < cursors.size(); ++i) {
    tcCursor& c = *cursors[i];
    // The first waits for a writer's lock as any read does; the others
    // must not wait while the first holds its snapshot.
    if (i > 0) sqlite3_busy_timeout(c.m_pDb, 0);
    ok = c.Run("BEGIN");
    c.m_bInTransaction = ok;
    // The snapshot is taken at the transaction's first read.
    int64_t version = 0;
    ok = ok && c.Run("PRAGMA data_version", &version);
    if (i > 0) sqlite3_busy_timeout(c.m_pDb, 5000);
    if (i + 1 == cursors.size()) after = version;
    if (ok && i == 0 && tBetweenSnapshots()) tBetweenSnapshots()();
  }
  if (ok && before == after) return true;
  for (tcCursor* c : cursors)
    if (c->m_bInTransaction) {
      sqlite3_exec(c->m_pDb, "COMMIT", nullptr, nullptr, nullptr);
      c->m_bInTransaction = false;
    }
  tcLog::LogStr(ok ? "The tree table is read in one part: the database changed while its parts started"
                   : "The tree table is read in one part: its parts could not start together");
  return false;
}

bool tcSQLiteTreeReader::tcCursor::Next() {
  if (!m_pStmt || m_bFailed) return false;
  const int rc = sqlite3_step(m_pStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    m_bFailed = true;
    m_owner.GiveUp("reading " + m_owner.m_File.path + " failed: " + sqlite3_errmsg(m_pDb));
  }
  return false;
}

namespace {
// The digits as the ODBC path reads them from the column's text.
int32_t tStoredEntryID(const unsigned char* text) {
  uint32_t v = 0;
  for (; text && *text >= '0' && *text <= '9'; ++text) v = v * 10 + static_cast<uint32_t>(*text - '0');
  return static_cast<int32_t>(v);
}

// A row's node_id, type_id, data and sortorder.
void tReadRowValues(sqlite3_value* node, sqlite3_value* type, sqlite3_value* data, sqlite3_value* sort,
                    int32_t entryID, tsTreeRow& r) {
  r.nodeID = sqlite3_value_int(node);
  r.entryID = entryID;
  r.typeID = sqlite3_value_int(type);
  r.sortOrder = sqlite3_value_int(sort);
  // A text longer than a field may be is not asked for.
  const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(data));
  if (bytes > tGetFieldByteLimit()) {
    r.tooLong = bytes;
    return;
  }
  const unsigned char* text = sqlite3_value_text(data);
  if (text) tSetTreeRowData(r, text, bytes);
}
}  // namespace

int32_t tcSQLiteTreeReader::tcCursor::EntryID() const { return tStoredEntryID(sqlite3_column_text(m_pStmt, 1)); }

void tcSQLiteTreeReader::tcCursor::Read(int32_t entryID, tsTreeRow& r) const {
  // Each column's value as the statement holds it (one call a column).
  tReadRowValues(sqlite3_column_value(m_pStmt, 0), sqlite3_column_value(m_pStmt, 2),
                 sqlite3_column_value(m_pStmt, 3), sqlite3_column_value(m_pStmt, 4), entryID, r);
}

int32_t tcSQLiteTreeReader::tcRowValues::EntryID() const { return tStoredEntryID(sqlite3_value_text(m_pValues[1])); }

void tcSQLiteTreeReader::tcRowValues::Read(int32_t entryID, tsTreeRow& r) const {
  tReadRowValues(m_pValues[0], m_pValues[2], m_pValues[3], m_pValues[4], entryID, r);
}

namespace {
// The leading decimal digits of stored UTF-8, as tTreeRowNumber reads them
// from the decoded text; false where the digits end at a byte DecodeText
// might drop or join (the text is decoded then).
bool tReadStoredNumber(const unsigned char* text, size_t bytes, int32_t& number) {
  uint32_t v = 0;
  size_t i = 0;
  for (; i < bytes && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
  if (i < bytes && text[i] >= 0x80) return false;
  number = static_cast<int32_t>(v);
  return true;
}
}  // namespace


void tSetTreeRowData(tsTreeRow& r, const unsigned char* data, size_t bytes) {
  if (bytes > tGetFieldByteLimit()) {
    r.tooLong = bytes;
    return;
  }
  // A number is not made a text first; an error node's row may hold its
  // text after the code.
  const bool errorText = r.typeID == NODE_ERROR && r.sortOrder < 0;
  if (tTreeRowHoldsNumber(r)) {
    size_t digits = 0;
    while (digits < bytes && data[digits] >= '0' && data[digits] <= '9') ++digits;
    if ((!errorText || digits == bytes) && tReadStoredNumber(data, bytes, r.number))
      r.numeric = true;
    else
      r.data = tcSQLiteTreeReader::DecodeText(data, bytes);
  } else if (tcSQLiteTreeReader::IsPackedText(data, bytes)) {
    r.isPacked = true;
    r.packed.Assign(std::string_view(reinterpret_cast<const char*>(data), bytes));
  } else {
    r.data = tcSQLiteTreeReader::DecodeText(data, bytes);
  }
}

bool tcSQLiteTreeReader::IsPackedText(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    // ASCII eight bytes at a time: no byte with its high bit set, none 0.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      const uint64_t high = w & 0x8080808080808080ull;
      const uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
      if ((high | zero) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c == 0) return false;
      ++i;
      continue;
    }
    // The second byte's range by the lead byte (RFC 3629), the rest
    // 0x80-0xBF.
    size_t len;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < len || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::wstring tcSQLiteTreeReader::DecodeText(const unsigned char* s, size_t n) {
  std::wstring out(n, L'\0');
  size_t k = 0, i = 0;
  bool ended = false;
  // One decoded unit: a low surrogate after a high one joins it; a NUL
  // (an overlong sequence) ends the text.
  auto put = [&](uint32_t u) {
    if (u == 0) {
      ended = true;
      return;
    }
    if (u >= 0xDC00 && u < 0xE000 && k > 0) {
      const uint32_t high = static_cast<uint32_t>(out[k - 1]);
      if (high >= 0xD800 && high < 0xDC00) {
        out[k - 1] = static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        return;
      }
    }
    out[k++] = static_cast<wchar_t>(u);
  };
  auto cont = [&](size_t at) { return at < n && (s[at] & 0xC0) == 0x80; };
  while (i < n && !ended) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c == 0) break;
      out[k++] = static_cast<wchar_t>(c);
      ++i;
    } else if (c <= 0xC1 || c >= 0xF5) {
      ++i;
    } else if (c < 0xE0) {
      if (cont(i + 1)) {
        put(((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu));
        i += 2;
      } else {
        put(c);
        ++i;
      }
    } else if (c < 0xF0) {
      if (cont(i + 1) && cont(i + 2)) {
        put(((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu));
        i += 3;
      } else {
        put(c);
        ++i;
      }
    } else {
      if (cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        const uint32_t u = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                           (s[i + 3] & 0x3Fu);
        // Characters beyond the first plane come whole (the driver's two
        // halves joined again).
        if (u >= 0x10000)
          out[k++] = static_cast<wchar_t>(u);
        else
          put(u);
        i += 4;
      } else {
        put(c);
        ++i;
      }
    }
  }
  out.resize(k);
  return out;
}
