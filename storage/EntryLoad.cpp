#include "storage/EntryLoad.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/ServerTreeReader.h"
#include "storage/odbc/DbTable.h"

namespace {
// The calling worker's table (not owned).
thread_local tcDbTable* t_pWorkerTable = nullptr;
// The entry the calling thread reads or builds now (tNoteLoadEntry).
thread_local int32_t t_nLoadEntry = 0;
// Calls for the tests (tSetBulkLoadCalls).
std::mutex g_callsMutex;
std::function<void()> g_betweenStarts, g_afterFirstBatch;

std::function<void()> TakeCall(const std::function<void()>& call) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return call;
}

// The first value of a statement's first row as text, the rest of the
// result read; false where it fails or gives no row.
bool ReadOneText(tcDb& db, const std::wstring& sql, std::wstring& text) {
  tsDbValue v;
  if (!db.ExecSql(sql) || !db.GetNext() || !db.GetData(0, DBCOL_TEXT, v)) return false;
  text = v.isNull ? std::wstring() : v.text;
  while (db.GetNext()) {
  }
  return true;
}

// Starts a worker's consistent snapshot (MySQL, MariaDB) and reads the
// change stamp in it.
bool StartSnapshot(tcDb& db, const std::wstring& stampSql, std::wstring& stamp) {
  return db.ExecSql(L"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ") &&
         db.ExecSql(L"START TRANSACTION WITH CONSISTENT SNAPSHOT") && ReadOneText(db, stampSql, stamp);
}
}  // namespace

bool tIsSnapshotName(const std::wstring& name) {
  if (name.empty() || name.size() > 64) return false;
  for (wchar_t c : name)
    if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f') || c == L'-'))
      return false;
  return true;
}

void tSetBulkLoadCalls(std::function<void()> betweenStarts, std::function<void()> afterFirstBatch) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_betweenStarts = std::move(betweenStarts);
  g_afterFirstBatch = std::move(afterFirstBatch);
}

namespace {

// The load's read transactions could not be started: every worker's goes,
// and the load stops (a lost connection marked for a reconnect).
int FailOneState(tsBulkLoadJob& job, int threads) {
  std::wstring why;
  bool lost = false;
  for (int i = 0; i < threads; ++i) {
    tcDb& db = *job.tables[i]->GetDb();
    if (why.empty()) why = db.GetLastError();
    if (db.IsConnectionLost())
      lost = true;
    else
      db.RollbackTrans();
  }
  tcLog::LogStr("The load's read transactions could not be started");
  tFailBulkLoad(job,
                tBulkLoadFailureText(0, why.empty() ? loc::Tr("LOAD_ENTRIES_TRANSACTIONS_NOT_STARTED")
                                                    : loc::TrFill("LOAD_ENTRIES_TRANSACTIONS_NOT_STARTED_ANSWERED", {why})),
                lost);
  return 0;
}

// SQLite: one worker reads every batch in one read transaction (the
// database's write-ahead log gives it one snapshot, taken at its first
// read) until the load ends; the others would each read in a state of
// their own.
int SQLiteOneState(tsBulkLoadJob& job, int threads) {
  tcDb& first = *job.tables[0]->GetDb();
  for (int i = 0; i < threads; ++i) job.tables[i]->GetDb()->RollbackTrans();
  if (!first.ExecSql(L"BEGIN")) {
    if (first.IsConnectionLost()) return FailOneState(job, threads);
    kwLog(L"The load's read transaction could not be begun (%ls): batches read apart", first.GetLastError().c_str());
    return threads;
  }
  job.oneState = job.ownReadTransaction = true;
  return 1;
}

// PostgreSQL: the first worker exports its snapshot, every other takes it
// up.
int PostgreSQLOneState(tsBulkLoadJob& job, int threads) {
  tcDb& first = *job.tables[0]->GetDb();
  // Every transaction of a worker reads in REPEATABLE READ (a setting of
  // the session, committed): the export and the taking up of a snapshot are
  // then each the first statement of their transaction, where the driver
  // sets no savepoint (a snapshot is not exported from a subtransaction).
  for (int i = 0; i < threads; ++i) {
    tcDb& db = *job.tables[i]->GetDb();
    if (!db.ExecSql(L"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ") ||
        !db.CommitTrans())
      return FailOneState(job, threads);
  }
  std::wstring snapshot;
  if (!ReadOneText(first, L"SELECT pg_export_snapshot()", snapshot) || !tIsSnapshotName(snapshot)) {
    if (first.IsConnectionLost()) return FailOneState(job, threads);
    // A server that exports no snapshots: one worker reads every batch in
    // its one transaction.
    kwLog(L"No snapshot to share (%ls): the load reads on one connection", first.GetLastError().c_str());
    first.RollbackTrans();
    return 1;
  }
  job.snapshot = snapshot;
  if (auto call = TakeCall(g_betweenStarts)) call();
  for (int i = 1; i < threads; ++i) {
    tcDb& db = *job.tables[i]->GetDb();
    if (!db.ExecSql(L"SET TRANSACTION SNAPSHOT '" + snapshot + L"'")) {
      if (db.IsConnectionLost()) return FailOneState(job, threads);
      kwLog(L"The snapshot could not be taken up (%ls): the load reads on one connection", db.GetLastError().c_str());
      for (int j = 1; j <= i; ++j) job.tables[j]->GetDb()->RollbackTrans();
      return 1;
    }
  }
  return threads;
}

// MySQL and MariaDB: every worker starts a consistent snapshot and must
// find the change stamp the first one read.
int MySQLOneState(tsBulkLoadJob& job, int threads) {
  std::wstring stamp;
  if (!StartSnapshot(*job.tables[0]->GetDb(), job.stampSql, stamp)) return FailOneState(job, threads);
  job.stamp = stamp;
  if (auto call = TakeCall(g_betweenStarts)) call();
  for (int i = 1; i < threads; ++i) {
    tcDb& db = *job.tables[i]->GetDb();
    std::wstring other;
    if (!StartSnapshot(db, job.stampSql, other)) return FailOneState(job, threads);
    if (other != stamp) {
      // A save came in between: the first worker's snapshot is one state
      // by itself.
      tcLog::LogStr("A save came in while the load's snapshots were taken: the load reads on one connection");
      for (int j = 1; j <= i; ++j) job.tables[j]->GetDb()->RollbackTrans();
      return 1;
    }
  }
  return threads;
}

}  // namespace

int tStartOneState(tsBulkLoadJob& job, int threads) {
  job.snapshot.clear();
  job.stamp.clear();
  if (threads <= 0 || job.tables.empty()) return threads;
  const teDbms dbms = job.tables[0]->GetDb()->Dbms();
  const bool postgres = dbms == dbmsPOSTGRES;
  if (dbms != dbmsSQLITE && !postgres && (dbms != dbmsMY_SQL || job.stampSql.empty())) return threads;
  if (dbms == dbmsSQLITE) return SQLiteOneState(job, threads);
  // A worker's own transaction is over (a batch of an earlier load ended
  // it): the isolation level is set for the next one.
  for (int i = 0; i < threads; ++i) job.tables[i]->GetDb()->RollbackTrans();
  job.oneState = true;
  return postgres ? PostgreSQLOneState(job, threads) : MySQLOneState(job, threads);
}

// Ends a worker's read: its transaction, then the rows go on to the
// loading thread, or the failure is recorded and the load stops.
static void tEndBulkRead(tsBulkLoadJob& job, tcDbTable& tableRef, bool ok, std::vector<tsTreeRow>&& rows);

void tNoteLoadEntry(int32_t id) { t_nLoadEntry = id; }
int32_t tLoadEntryNoted() { return t_nLoadEntry; }

std::wstring tBulkLoadFailureText(int32_t lastEntry, const std::wstring& what) {
  if (lastEntry > 0)
    return what.empty() ? loc::TrFill("LOAD_ENTRIES_STOPPED_AT", {std::to_wstring(lastEntry)})
                        : loc::TrFill("LOAD_ENTRIES_STOPPED_AT_WHY", {std::to_wstring(lastEntry), what});
  return what.empty() ? loc::Tr("LOAD_ENTRIES_STOPPED") : loc::TrFill("LOAD_ENTRIES_STOPPED_WHY", {what});
}

void tFailBulkLoad(tsBulkLoadJob& job, const std::wstring& why, bool lost) {
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.results.clear();
    if (job.failure.empty()) job.failure = why;
  }
  job.failed = true;
  if (lost) job.lost = true;
  job.abort = true;
  job.ready.notify_all();
}

void tRunLoadPart(tsBulkLoadJob& job, const std::function<void()>& part) {
  std::wstring what;
  try {
    part();
    return;
  } catch (const std::bad_alloc&) {
    what = loc::Tr("LOAD_ENTRIES_NO_MEMORY");
  } catch (const std::exception& e) {
    what = tFromUTF8(e.what());
  } catch (...) {
    what = loc::Tr("LOAD_ENTRIES_UNKNOWN_FAILURE");
  }
  kwLogError(L"A part of the load failed at the entry %d: %ls", static_cast<int>(t_nLoadEntry), what.c_str());
  tFailBulkLoad(job, tBulkLoadFailureText(t_nLoadEntry, what));
}

namespace {
// The reason a read on table failed, for the user: the database's own
// message where it gave one.
std::wstring ReadFailure(tcDbTable& table) {
  const std::wstring& error = table.GetDb()->GetLastError();
  return error.empty() ? loc::Tr("LOAD_ENTRIES_NO_ROWS") : loc::TrFill("LOAD_ENTRIES_DATABASE_ANSWERED", {error});
}
}  // namespace

int32_t tTreeRowNumber(const std::wstring& text) {
  uint32_t v = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    v = v * 10 + static_cast<uint32_t>(c - L'0');
  }
  return static_cast<int32_t>(v);
}

std::wstring tErrorRowData(int code, const std::wstring& text) {
  std::wstring data = std::to_wstring(code);
  if (!text.empty()) data.append(1, L' ').append(text);
  return data;
}

std::wstring tErrorRowText(const std::wstring& data) {
  size_t i = 0;
  while (i < data.size() && data[i] >= L'0' && data[i] <= L'9') ++i;
  return i < data.size() && data[i] == L' ' ? data.substr(i + 1) : std::wstring();
}

bool tTreeRowHoldsNumber(const tsTreeRow& row) {
  if (row.sortOrder > 0) return true;
  return row.sortOrder < 0 && row.typeID != NODE_TEXTNODE && row.typeID != NODE_CDATA;
}

tsTreeRow tReadTreeRow(tcDbTable& tree) {
  tsTreeRow r;
  r.nodeID = tree.GetInt(0);
  r.entryID = tTreeRowNumber(tree.GetText(1));
  r.typeID = tree.GetInt(2);
  r.data = tree.TakeText(3);
  r.tooLong = tree.TooLong(3);
  r.sortOrder = tree.GetInt(4);
  return r;
}

bool tBulkQueryWholeTable(size_t ids, size_t documentEntries, int batchSize, bool streamsRows) {
  return streamsRows && ids > static_cast<size_t>(std::max(1, batchSize)) && ids * 2 >= documentEntries;
}

void tSortEntryRows(std::vector<tsTreeRow>::iterator begin, std::vector<tsTreeRow>::iterator end) {
  auto before = [](const tsTreeRow& a, const tsTreeRow& b) {
    return a.nodeID != b.nodeID ? a.nodeID < b.nodeID : a.sortOrder < b.sortOrder;
  };
  // A table kept in its key's order gives an entry's rows sorted already.
  if (!std::is_sorted(begin, end, before)) std::stable_sort(begin, end, before);
}

int tBulkQueryThreadCount(size_t ids, size_t tables, int batchSize) {
  size_t n = tables;
  const size_t whole = batchSize > 0 ? ids / static_cast<size_t>(batchSize) : ids;
  if (whole < n) n = whole;
  return static_cast<int>(std::max<size_t>(1, n));
}

std::wstring tBulkQueryWhere(const tcDbTable& table, const int32_t* ids, size_t n, std::vector<tsDbValue>& params) {
  params.clear();
  const std::wstring column = table.IndexedCol("entry_id").ToStdWstring();
  if (table.Dbms() == dbmsPOSTGRES) {
    // One parameter whatever the batch's size: the statement is the same
    // for every batch, and the server plans it once.
    std::wstring list = L"{";
    for (size_t i = 0; i < n; ++i) list += (i ? L"," : L"") + std::to_wstring(ids[i]);
    params.push_back(tsDbValue::Text(list + L"}", DBCOL_LONGTEXT));
    return column + L" = ANY(CAST(? AS text[]))";
  }
  std::wstring where = column + L" IN(";
  for (size_t i = 0; i < n; ++i) {
    where += i ? L",?" : L"?";
    params.push_back(tsDbValue::Text(std::to_wstring(ids[i])));
  }
  return where + L")";
}

bool tBulkQueryInRanges(size_t ids, size_t documentEntries, int batchSize, bool streamsRows) {
  return !streamsRows && ids > static_cast<size_t>(std::max(1, batchSize)) && ids * 2 >= documentEntries;
}

tcEntryIdSet::tcEntryIdSet(const std::vector<int32_t>& ids) {
  uint32_t most = 0;
  for (int32_t id : ids) most = std::max(most, static_cast<uint32_t>(id));
  // Dense: at most 8 bytes of bits for each id asked for (and a few pages
  // for any count).
  const uint64_t bound = static_cast<uint64_t>(most) + 1;
  if (bound <= 64 * static_cast<uint64_t>(ids.size()) + 65536) {
    m_bDense = true;
    m_nBound = static_cast<uint32_t>(bound);
    m_aBits.assign(static_cast<size_t>((bound + 63) / 64), 0);
    for (int32_t id : ids) {
      const uint32_t u = static_cast<uint32_t>(id);
      m_aBits[u >> 6] |= uint64_t{1} << (u & 63);
    }
    return;
  }
  m_Sparse.insert(ids.begin(), ids.end());
}

namespace {

// Where a number's decimal digits sort as texts: each digit as itself and
// one more, in base 11, from the highest place down (at most ten digits),
// the places after the last digit 0, so that "1" < "10" < "2".
uint64_t TextOrderKey(uint32_t v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>(v % 10);
    v /= 10;
  } while (v);
  uint64_t key = 0;
  for (int place = 0; place < 10; ++place) key = key * 11 + (place < n ? static_cast<uint64_t>(digits[n - 1 - place]) + 1 : 0);
  return key;
}

}  // namespace

std::vector<std::wstring> tEntryRangeBounds(const std::vector<int32_t>& ids, size_t perRange) {
  const size_t step = std::max<size_t>(1, perRange);
  std::vector<std::wstring> bounds;
  if (std::any_of(ids.begin(), ids.end(), [](int32_t id) { return id < 0; })) {
    // A sign among them: the texts themselves.
    std::vector<std::string> keys;
    keys.reserve(ids.size());
    for (int32_t id : ids) keys.push_back(std::to_string(id));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (size_t at = step; at < keys.size(); at += step) bounds.emplace_back(keys[at].begin(), keys[at].end());
    return bounds;
  }
  // The ids in the order of their texts without making a text of each: a
  // number whose order is the texts', the id beside it.
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  keyed.reserve(ids.size());
  for (int32_t id : ids) keyed.emplace_back(TextOrderKey(static_cast<uint32_t>(id)), id);
  std::sort(keyed.begin(), keyed.end());
  keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
  for (size_t at = step; at < keyed.size(); at += step) bounds.push_back(std::to_wstring(keyed[at].second));
  return bounds;
}

std::vector<std::string> tEntryPartKeys(const std::vector<int32_t>& ids, int parts) {
  std::vector<std::string> keys;
  const size_t n = ids.size();
  if (parts < 2 || n == 0) return keys;
  // Each key is an order statistic: found by partitioning what is left
  // above the one before, not by sorting every id.
  auto positions = [&](auto& items, auto text) {
    size_t from = 0;
    for (int p = 1; p < parts; ++p) {
      const size_t at = n * static_cast<size_t>(p) / static_cast<size_t>(parts);
      std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(from), items.begin() + static_cast<std::ptrdiff_t>(at),
                       items.end());
      keys.push_back(text(items[at]));
      from = at;
    }
  };
  if (std::any_of(ids.begin(), ids.end(), [](int32_t id) { return id < 0; })) {
    // A sign among them: the texts themselves.
    std::vector<std::string> texts;
    texts.reserve(n);
    for (int32_t id : ids) texts.push_back(std::to_string(id));
    positions(texts, [](const std::string& t) { return t; });
    return keys;
  }
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  keyed.reserve(n);
  for (int32_t id : ids) keyed.emplace_back(TextOrderKey(static_cast<uint32_t>(id)), id);
  positions(keyed, [](const std::pair<uint64_t, int32_t>& k) { return std::to_string(k.second); });
  return keys;
}

std::wstring tEntryRangeWhere(const tcDbTable& table, const std::vector<std::wstring>& bounds, size_t k,
                              std::vector<tsDbValue>& params) {
  params.clear();
  const std::wstring column = table.IndexedCol("entry_id").ToStdWstring();
  std::wstring where;
  if (k > 0 && k - 1 < bounds.size()) {
    where = column + L" >= ?";
    params.push_back(tsDbValue::Text(bounds[k - 1]));
  }
  if (k < bounds.size()) {
    where += (where.empty() ? L"" : L" AND ") + column + L" < ?";
    params.push_back(tsDbValue::Text(bounds[k]));
  }
  return where;
}

size_t tEntriesPerRange(size_t ids, int threads, int batchSize) {
  const size_t parts = 4 * static_cast<size_t>(std::max(1, threads));
  const size_t least = static_cast<size_t>(std::max(1, batchSize));
  return std::max(least, std::min<size_t>(2000, (ids + parts - 1) / parts));
}

void tBulkQueryBatch(tsBulkLoadJob& job, const std::wstring& where, std::vector<tsDbValue> params,
                     const std::wstring& orderBy) {
  tcDbTable* table = t_pWorkerTable;
  if (job.abort.load() || !table) return;
  std::vector<tsTreeRow> rows;
  rows.reserve(20000);
  bool ok = table->StartRead(orderBy, where, params);
  if (ok) {
    while (table->GetRow()) {
      rows.push_back(tReadTreeRow(*table));
      tNoteLoadEntry(rows.back().entryID);
    }
    table->EndRead(true);
    // A batch cut short by a cancel or a failed row is not handed on.
    ok = !table->GetDb()->IsConnectionLost() && !table->IsCancelled() && !table->ReadFailed();
  }
  tEndBulkRead(job, *table, ok, std::move(rows));
}

namespace {
// Cuts the rows of a whole-table read, ordered by entry, into batches of
// the wanted entries; full batches go on to the loading thread.
class tcEntryRowBatcher {
 public:
  // entriesSorted: each entry's rows come in their order already.
  tcEntryRowBatcher(tsBulkLoadJob& job, const tcEntryIdSet& wanted, std::atomic<bool>& handedOn,
                    bool entriesSorted = false)
      : m_job(job),
        m_wanted(wanted),
        m_perBatch(static_cast<size_t>(std::max(1, job.batchSize))),
        m_handedOn(handedOn),
        m_entriesSorted(entriesSorted) {}
  // Whether the rows of entry id are kept; a new id closes the entry before.
  bool Wants(int32_t id) {
    if (m_first || id != m_current) {
      EndEntry();
      m_first = false;
      m_current = id;
      // Rows of entries not asked for (loaded already, checked out, new
      // in the database since the document was read) are left out.
      m_keep = m_wanted.Has(id);
    }
    return m_keep;
  }
  void Add(tsTreeRow&& row) { m_rows.push_back(std::move(row)); }
  // An empty row at the end, to be filled in place.
  tsTreeRow& AddEmpty() { return m_rows.emplace_back(); }
  // The rest, the last entry closed.
  std::vector<tsTreeRow> Finish() {
    EndEntry();
    return std::move(m_rows);
  }

 private:
  void EndEntry() {
    if (m_entryStart == m_rows.size()) return;
    if (!m_entriesSorted) tSortEntryRows(m_rows.begin() + static_cast<std::ptrdiff_t>(m_entryStart), m_rows.end());
    if (++m_entries == m_perBatch) {
      // The next batch is about as long as this one (taken before the rows
      // are moved on).
      const size_t size = m_rows.size();
      {
        std::lock_guard<std::mutex> lock(m_job.mutex);
        m_job.results.push_back(std::move(m_rows));
      }
      m_job.ready.notify_all();
      m_handedOn = true;
      m_rows = std::vector<tsTreeRow>();
      m_rows.reserve(size + size / 8);
      m_entries = 0;
    }
    m_entryStart = m_rows.size();
  }
  tsBulkLoadJob& m_job;
  const tcEntryIdSet& m_wanted;
  const size_t m_perBatch;
  // Set once a batch went on to the loading thread.
  std::atomic<bool>& m_handedOn;
  const bool m_entriesSorted;
  std::vector<tsTreeRow> m_rows;
  size_t m_entries = 0, m_entryStart = 0;
  int32_t m_current = 0;
  bool m_first = true, m_keep = false;
};

// Threads that read parts of the SQLite file at once: the reads, not
// the building of the entries, are the longer side of a load. Counted
// from the processors this process may run on (a pinned or limited run
// has fewer than the machine): the readers wait for the file and for the
// builder often enough that one more than the processors keeps them all
// busy (on two processors three readers open in 0.88-0.93 of two's time),
// and at most three.
int tDirectReadParts(size_t ids, int batchSize) {
  const size_t usable = static_cast<size_t>(tUsableProcessors());
  const size_t byIds = ids / static_cast<size_t>(std::max(1, batchSize));
  return static_cast<int>(std::max<size_t>(1, std::min<size_t>({3, usable + 1, byIds})));
}

// The whole table from the SQLite file, the same statement as through ODBC,
// in parts of consecutive entry ids (as texts, the index's order) read at
// once; each entry's rows come as that statement gives them. False where
// the file could not be read before anything was handed on (the caller
// then reads through ODBC).
namespace {

// The statement of the tree table's rows in the order of orderBy that hands
// each row to the reader's row function inside one step, none out
// (tcSQLiteTreeReader::StartStreamed): SQLite's own column calls and a step
// a row were a fifth of an open's processor.
std::wstring StreamedSql(const tcDbTable& table, const std::wstring& orderBy, const std::wstring& where) {
  const wxString columns = table.Col("node_id") + "," + table.Col("entry_id") + "," + table.Col("type_id") + "," +
                           table.Col("data") + "," + table.Col("sortorder");
  wxString sql = "SELECT 1 FROM " + table.GetName() + " WHERE ";
  if (!where.empty()) sql += "(" + where + ") AND ";
  sql += wxString(tcSQLiteTreeReader::kRowFunction) + "(" + columns + ") ORDER BY " + orderBy;
  return sql.ToStdWstring();
}

// The cursors of the file's parts, each from the key at its share of the
// wanted ids (the first from the start) to the next part's key (the last
// to the end), all in one state of the file; the whole table in one
// statement where they can't start together (a save committed between two
// parts' starts would give entries of two states). Empty when the file
// could not be read.
std::vector<std::unique_ptr<tcSQLiteTreeReader::tcCursor>> FileParts(tsBulkLoadJob& job, tcDbTable& table,
                                                                     const std::wstring& orderBy) {
  tcSQLiteTreeReader& reader = *job.directTree;
  const int parts = tDirectReadParts(job.ids.size(), job.batchSize);
  const std::vector<std::string> keys = tEntryPartKeys(job.ids, parts);
  const wxString column = table.Col("entry_id");
  std::vector<std::unique_ptr<tcSQLiteTreeReader::tcCursor>> cursors;
  for (int p = 0; p < parts; ++p) {
    std::wstring where;
    std::vector<std::string> bounds;
    if (p > 0) {
      where = (column + " >= ?").ToStdWstring();
      bounds.push_back(keys[static_cast<size_t>(p - 1)]);
    }
    if (p + 1 < parts) {
      where += (where.empty() ? L"" : L" AND ") + (column + " < ?").ToStdWstring();
      bounds.push_back(keys[static_cast<size_t>(p)]);
    }
    const std::wstring plain = table.SelectSql(orderBy, where).ToStdWstring();
    cursors.push_back(reader.StartStreamed(StreamedSql(table, orderBy, where), plain, bounds));
    if (!cursors.back()) return {};
  }
  std::vector<tcSQLiteTreeReader::tcCursor*> started;
  for (auto& c : cursors) started.push_back(c.get());
  if (tcSQLiteTreeReader::StartTogether(started)) return cursors;
  cursors.clear();
  cursors.push_back(
      reader.StartStreamed(StreamedSql(table, orderBy, L""), table.SelectSql(orderBy, L"").ToStdWstring()));
  if (!cursors.back()) return {};
  return cursors;
}

}  // namespace

bool tWholeTableFromFile(tsBulkLoadJob& job, tcDbTable& table, const std::wstring& orderBy) {
  if (!job.directTree->IsUsable()) return false;
  std::vector<std::unique_ptr<tcSQLiteTreeReader::tcCursor>> cursors = FileParts(job, table, orderBy);
  if (cursors.empty()) return false;
  const tcEntryIdSet wanted(job.ids);
  std::atomic<bool> handedOn{false}, failed{false};
  std::atomic<int32_t> failedAt{0};
  auto readPart = [&](tcSQLiteTreeReader::tcCursor& cursor) {
    tcEntryRowBatcher batcher(job, wanted, handedOn);
    if (cursor.Streams()) {
      cursor.Stream([&](const tcSQLiteTreeReader::tcRowValues& row) {
        if (job.abort.load()) return false;
        const int32_t id = row.EntryID();
        tNoteLoadEntry(id);
        if (batcher.Wants(id)) row.Read(id, batcher.AddEmpty());
        return true;
      });
    } else {
      while (!job.abort.load() && cursor.Next()) {
        const int32_t id = cursor.EntryID();
        tNoteLoadEntry(id);
        if (batcher.Wants(id)) cursor.Read(id, batcher.AddEmpty());
      }
    }
    if (cursor.Failed()) {
      failedAt = tLoadEntryNoted();
      failed = true;
      return;
    }
    std::vector<tsTreeRow> rest = batcher.Finish();
    if (rest.empty() || job.abort.load()) return;
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      job.results.push_back(std::move(rest));
    }
    handedOn = true;
    job.ready.notify_all();
  };
  std::vector<std::thread> others;
  for (size_t p = 1; p < cursors.size(); ++p)
    others.emplace_back([&, p] { tRunLoadPart(job, [&] { readPart(*cursors[p]); }); });
  tRunLoadPart(job, [&] { readPart(*cursors[0]); });
  for (std::thread& t : others) t.join();
  cursors.clear();
  if (failed && !handedOn) return false;
  job.readDirectly = true;
  if (failed)
    tFailBulkLoad(job, tBulkLoadFailureText(failedAt.load(), loc::Tr("LOAD_ENTRIES_FILE_NOT_READ")));
  else if (job.abort.load())
    tEndBulkRead(job, table, false, {});
  return true;
}
}  // namespace

namespace {
// One statement through ODBC ordered by entry: the rows of the wanted
// entries go on batchSize entries at a time, each entry's rows sorted.
void tReadEntriesInOrder(tsBulkLoadJob& job, tcDbTable& table, const tcEntryIdSet& wanted,
                         const std::wstring& orderBy, const std::wstring& where, const std::vector<tsDbValue>& params) {
  std::atomic<bool> handedOn{false};
  tcEntryRowBatcher batcher(job, wanted, handedOn);
  bool ok = table.StartRead(orderBy, where, params);
  if (ok) {
    while (table.GetRow()) {
      const int32_t id = tTreeRowNumber(table.GetText(1));
      tNoteLoadEntry(id);
      if (batcher.Wants(id)) batcher.Add(tReadTreeRow(table));
    }
    table.EndRead(true);
    ok = !table.GetDb()->IsConnectionLost() && !table.IsCancelled() && !table.ReadFailed();
  }
  std::vector<tsTreeRow> rest = batcher.Finish();
  if (!ok) rest.clear();
  tEndBulkRead(job, table, ok, std::move(rest));
}
}  // namespace

void tWholeTableQuery(tsBulkLoadJob& job, const std::wstring& orderBy) {
  tcDbTable* table = t_pWorkerTable;
  if (job.abort.load() || !table) return;
  if (job.directTree && tWholeTableFromFile(job, *table, orderBy)) return;
  const tcEntryIdSet wanted(job.ids);
  tReadEntriesInOrder(job, *table, wanted, orderBy, L"", {});
}

void tBulkQueryRange(tsBulkLoadJob& job, const std::wstring& where, std::vector<tsDbValue> params) {
  tcDbTable* table = t_pWorkerTable;
  if (job.abort.load() || !table) return;
  // The rows come in whatever order the server finds them (no sort on the
  // server: the driver hands the range's result over whole anyway); they
  // are put in the order of their entries here.
  std::vector<tsTreeRow> rows;
  bool ok = table->StartRead(L"", where, params);
  if (ok) {
    int32_t last = 0;
    bool keep = false, first = true;
    while (table->GetRow()) {
      const int32_t id = tTreeRowNumber(table->GetText(1));
      if (first || id != last) {
        first = false;
        last = id;
        keep = job.wanted->Has(id);
        tNoteLoadEntry(id);
      }
      if (keep) rows.push_back(tReadTreeRow(*table));
    }
    table->EndRead(true);
    ok = !table->GetDb()->IsConnectionLost() && !table->IsCancelled() && !table->ReadFailed();
  }
  if (!ok) {
    tEndBulkRead(job, *table, false, {});
    return;
  }
  tEndBulkRead(job, *table, true, tBatchRangeRows(job, rows));
}

std::vector<tsTreeRow> tBatchRangeRows(tsBulkLoadJob& job, std::vector<tsTreeRow>& rows) {
  // The rows go on in the order the batches want: by entry where an
  // entry's rows come apart (a scan of the table in its own order after
  // entries were saved again), the rows of one entry as they came; each
  // entry's rows by node and sort order (rows equal in both as they came).
  // The order is found on the rows' positions and each row moved once, into
  // its batch: a row is a hundred bytes, and a server hands an entry's rows
  // in the order they were written.
  std::vector<uint32_t> order;  // empty: the rows as they are
  {
    // The entries where each run of rows starts: one found twice came apart.
    std::vector<int32_t> starts;
    for (size_t i = 0; i < rows.size(); ++i)
      if (!i || rows[i].entryID != rows[i - 1].entryID) starts.push_back(rows[i].entryID);
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) {
      std::vector<uint64_t> byEntry;
      byEntry.reserve(rows.size());
      for (size_t k = 0; k < rows.size(); ++k)
        byEntry.push_back((static_cast<uint64_t>(static_cast<uint32_t>(rows[k].entryID)) << 32) | k);
      std::sort(byEntry.begin(), byEntry.end());
      order.reserve(rows.size());
      for (uint64_t e : byEntry) order.push_back(static_cast<uint32_t>(e & 0xFFFFFFFFu));
    }
  }
  auto at = [&](size_t i) -> const tsTreeRow& { return rows[order.empty() ? i : order[i]]; };
  auto before = [](const tsTreeRow& a, const tsTreeRow& b) {
    return a.nodeID != b.nodeID ? a.nodeID < b.nodeID : a.sortOrder < b.sortOrder;
  };
  for (size_t i = 0; i < rows.size();) {
    size_t j = i + 1;
    bool sorted = true;
    for (; j < rows.size() && at(j).entryID == at(i).entryID; ++j)
      if (sorted && before(at(j), at(j - 1))) sorted = false;
    if (!sorted) {
      if (order.empty()) {
        order.resize(rows.size());
        for (size_t k = 0; k < rows.size(); ++k) order[k] = static_cast<uint32_t>(k);
      }
      // Positions rise within an entry's run: the last key keeps the rows
      // equal in node and sort order as they came.
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j),
                [&](uint32_t a, uint32_t b) {
                  const tsTreeRow &x = rows[a], &y = rows[b];
                  return before(x, y) || (!before(y, x) && a < b);
                });
    }
    i = j;
  }
  std::atomic<bool> handedOn{false};
  tcEntryRowBatcher batcher(job, *job.wanted, handedOn, true);
  for (size_t i = 0; i < rows.size(); ++i) {
    tsTreeRow& r = rows[order.empty() ? i : order[i]];
    if (batcher.Wants(r.entryID)) batcher.Add(std::move(r));
  }
  return batcher.Finish();
}

void tQueueBatch(tsBulkLoadJob& job, std::vector<tsTreeRow>&& rows) {
  // A range's rest may hold no row: nothing to build, and no batch for the
  // progress to count.
  if (!rows.empty()) {
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      job.results.push_back(std::move(rows));
    }
    job.ready.notify_all();
  }
  if (!job.firstBatchCalled.exchange(true))
    if (auto call = TakeCall(g_afterFirstBatch)) call();
}

void tEndBulkRead(tsBulkLoadJob& job, tcDbTable& tableRef, bool ok, std::vector<tsTreeRow>&& rows) {
  tcDbTable* table = &tableRef;
  // The read's transaction ends with the batch: an idle worker holds no
  // snapshot. Reads of one state keep theirs until the load ends.
  if (!job.oneState && !table->GetDb()->IsConnectionLost()) table->GetDb()->RollbackTrans();
  if (ok) {
    tQueueBatch(job, std::move(rows));
    return;
  }
  // Cancelled by the loading thread (a read the cancel cut short fails),
  // or stopped by another part's failure, told already: not a failure of
  // its own.
  if (job.abort.load() && !table->GetDb()->IsConnectionLost()) {
    tcLog::LogStr("Threaded query cancelled");
    return;
  }
  tcLog::LogStr("Threaded query failed");
  tFailBulkLoad(job, tBulkLoadFailureText(t_nLoadEntry, ReadFailure(*table)), table->GetDb()->IsConnectionLost());
}

void tBulkQueryWorkerLoop(tsBulkLoadJob& job, tcDbTable* table) {
  t_pWorkerTable = table;
  tNoteLoadEntry(0);
  tRunLoadPart(job, [&] {
    while (!job.abort.load() && job.io.run_one() > 0) tNoteLoadEntry(0);
  });
  t_pWorkerTable = nullptr;
}

namespace {

// How many workers read, the ranges' bounds (a load in ranges) and the
// ranges the server's client library read already; the load's one state
// taken where its batches need one.
int PlanBulkThreads(tsBulkLoadJob& job, std::vector<std::wstring>& bounds, std::vector<char>& readAlready) {
  const size_t tables = job.tables.size();
  // Ranges of entries: a few per worker, each at least a batch.
  if (job.ranges && tables) {
    const int most = tBulkQueryThreadCount(job.ids.size(), tables, job.batchSize);
    bounds = tEntryRangeBounds(job.ids, tEntriesPerRange(job.ids.size(), most, job.batchSize));
    job.wanted = std::make_unique<tcEntryIdSet>(job.ids);
  }
  int threads = tables ? (job.wholeTable ? 1
                          : job.ranges   ? static_cast<int>(std::min(tables, bounds.size() + 1))
                                         : tBulkQueryThreadCount(job.ids.size(), tables, job.batchSize))
                       : 0;
  // Batches read in transactions of their own could each see another
  // state: a save by another user between two of them would give some
  // entries as they were before it and others as they were after it. A
  // load of one batch is one statement, one state by itself. Ranges read
  // through the server's own client library: the first worker takes the
  // load's state, which the library's connections join, and reads
  // whatever range they could not.
  if (threads > 0 && job.ranges && job.serverTree && tReadRangesThroughServerLibrary(job, bounds, readAlready))
    return 1;
  if (threads > 0 && !job.wholeTable && job.ids.size() > static_cast<size_t>(std::max(1, job.batchSize)))
    threads = tStartOneState(job, threads);
  return threads;
}

// Posts every read the job has (the whole table, its ranges or its
// batches), stopping when the job does.
void PostBulkReads(tsBulkLoadJob& job, int threads, const std::vector<std::wstring>& bounds,
                   const std::vector<char>& readAlready) {
  const tcDbTable& first = *job.tables[0];
  const std::wstring orderBy =
      (first.Col("entry_id") + "," + first.Col("node_id") + "," + first.Col("sortorder")).ToStdWstring();
  if (job.wholeTable)
    boost::asio::post(job.io, [&job, orderBy = first.Col("entry_id").ToStdWstring()] { tWholeTableQuery(job, orderBy); });
  const size_t step = static_cast<size_t>(std::max(1, job.batchSize));
  const size_t posts = job.wholeTable ? 0 : job.ranges ? bounds.size() + 1 : (job.ids.size() + step - 1) / step;
  for (size_t k = 0; k < posts; ++k) {
    std::vector<tsDbValue> params;
    if (k < readAlready.size() && readAlready[k]) continue;
    if (job.ranges) {
      std::wstring where = tEntryRangeWhere(first, bounds, k, params);
      boost::asio::post(job.io, [&job, where = std::move(where), params = std::move(params)]() mutable {
        tBulkQueryRange(job, where, std::move(params));
      });
    } else {
      const size_t at = k * step, n = std::min(step, job.ids.size() - at);
      std::wstring where = tBulkQueryWhere(first, job.ids.data() + at, n, params);
      boost::asio::post(job.io, [&job, where = std::move(where), params = std::move(params), orderBy]() mutable {
        tBulkQueryBatch(job, where, std::move(params), orderBy);
      });
    }
    if (job.abort.load() || job.failed.load()) {
      // Statements still running end early.
      for (int i = 0; i < threads; ++i) job.tables[i]->Cancel();
      break;
    }
  }
  tcLog::LogStr("Done queuing query batches");
}

// The workers run the posted reads; once they have ended, each worker's
// read and the load's one state end.
void RunBulkWorkers(tsBulkLoadJob& job, int threads, const std::vector<std::wstring>& bounds,
                    const std::vector<char>& readAlready) {
  for (tcDbTable* t : job.tables) t->ClearCancel();
  auto guard = boost::asio::make_work_guard(job.io);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back(tBulkQueryWorkerLoop, std::ref(job), job.tables[i]);
    ++job.threadsStarted;
  }
  // The workers are joined whatever the posting meets.
  tRunLoadPart(job, [&] { PostBulkReads(job, threads, bounds, readAlready); });
  guard.reset();
  for (std::thread& t : workers) t.join();
  job.io.stop();
  tcLog::LogStr("Done fetching query batches");
  for (int i = 0; i < threads; ++i) {
    job.tables[i]->EndRead(true);
    // The load's one state ends with it.
    if (job.oneState && !job.tables[i]->GetDb()->IsConnectionLost()) {
      if (job.ownReadTransaction)
        job.tables[i]->GetDb()->ExecSql(L"ROLLBACK");
      else
        job.tables[i]->GetDb()->RollbackTrans();
    }
  }
}

}  // namespace

void tRunBulkQueryThreads(tsBulkLoadJob& job) {
  const size_t tables = job.tables.size();
  kwLog(L"RUNTHREADS:NumThreadsIN:%d,Tables=%d", static_cast<int>(tables), static_cast<int>(tables));
  std::vector<std::wstring> bounds;
  std::vector<char> readAlready;
  int threads = 0;
  tRunLoadPart(job, [&] { threads = PlanBulkThreads(job, bounds, readAlready); });
  kwLog(L"RUNTHREADS:NumThreads:%d,Tables=%d", threads, static_cast<int>(tables));
  if (threads == 0) {
    job.failed = true;
    job.abort = true;
  } else {
    RunBulkWorkers(job, threads, bounds, readAlready);
  }
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.done = true;
  }
  job.ready.notify_all();
}

std::wstring tFormatDuration(int seconds) {
  wchar_t buffer[64];
  if (seconds < 60) {
    swprintf(buffer, 64, L"%ds", seconds);
    return buffer;
  }
  int m = seconds / 60;
  const int s = seconds % 60;
  std::wstring text;
  if (m >= 60) {
    swprintf(buffer, 64, L"%d:", m / 60);
    text = buffer;
    m %= 60;
  }
  swprintf(buffer, 64, L"%02d:%02d", m, s);
  return text + buffer;
}

std::wstring tLoadProgressText(int done, int total, long elapsedMs, tsLoadRate& rate) {
  const int second = static_cast<int>(elapsedMs / 1000);
  if (second != rate.lastSecond && elapsedMs > 0) {
    rate.lastSecond = second;
    rate.rate = done * 1000.0 / static_cast<double>(elapsedMs);
  }
  const int percent = static_cast<int>(static_cast<float>(done) / static_cast<float>(total + 1) * 100.0f);
  std::wstring text = loc::TrFill("LOAD_PROGRESS", {std::to_wstring(percent), std::to_wstring(done),
                                                     std::to_wstring(total), std::to_wstring(static_cast<int>(rate.rate))});
  if (rate.lastSecond > 4 && total > 10 && rate.rate > 0.001) {
    text += L" " + loc::TrFill("LOAD_PROGRESS_ELAPSED", {tFormatDuration(rate.lastSecond)});
    if (total - done >= 2) {
      text += L" " + loc::TrFill("LOAD_PROGRESS_REMAINING", {tFormatDuration(static_cast<int>((total - done) / rate.rate))});
      text += L" " + loc::TrFill("LOAD_PROGRESS_TOTAL", {tFormatDuration(static_cast<int>(total / rate.rate))});
    }
  }
  return text;
}
