#pragma once
// The threaded side of loading entries of a database document: a feeder
// thread cuts the entry ids into batches and posts one query job per batch
// to an event loop that up to ODBCNumThreads worker threads run, each on
// its own connection and tree table. Where nearly every entry is wanted and
// the connection streams its rows, one worker reads the whole tree table in
// one statement instead and cuts the rows into batches of entries. Finished batches wait in a
// mutex-guarded queue; builder threads take them and make their nodes apart
// from the document, and the loading thread joins what they made into it
// (storage/BulkLoader.h, storage/EntryBuilder.h). Only the loading thread
// touches the document.
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "storage/odbc/Db.h"

class tcDbTable;
class tcSQLiteTreeReader;
class tcServerTreeReader;

// One row of the tree table. By sort order: 0 an attribute value (node_id
// the bearing node, type_id the attribute), below 0 a node (node_id the
// parent, type_id 13 text, 14 error, 15 CDATA or the element type, data
// the text or the node's own id), above 0 a cross-reference (node_id the
// holder, type_id the reference type or -1 for a sense, data the target).
// A row's text as the driver gave it, wide: most rows read straight from a
// file or a server's client library have none (their text comes packed, or
// as a number), so an empty one takes a pointer's room, not a string's.
class tcTreeRowText {
 public:
  tcTreeRowText() noexcept = default;
  tcTreeRowText(const tcTreeRowText& o) : m_p(o.empty() ? nullptr : std::make_unique<std::wstring>(*o.m_p)) {}
  tcTreeRowText(tcTreeRowText&&) noexcept = default;
  tcTreeRowText& operator=(const tcTreeRowText& o) {
    if (this != &o) *this = o.str();
    return *this;
  }
  tcTreeRowText& operator=(tcTreeRowText&&) noexcept = default;
  tcTreeRowText& operator=(std::wstring text) {
    if (text.empty())
      m_p.reset();
    else if (m_p)
      *m_p = std::move(text);
    else
      m_p = std::make_unique<std::wstring>(std::move(text));
    return *this;
  }
  const std::wstring& str() const {
    static const std::wstring none;
    return m_p ? *m_p : none;
  }
  bool empty() const noexcept { return !m_p || m_p->empty(); }
  void clear() noexcept { m_p.reset(); }

 private:
  std::unique_ptr<std::wstring> m_p;
};

// A row's packed text in 16 bytes: up to 15 bytes inside the object, as a
// string keeps them, a longer one in a heap block of its own; half a
// string's room, as most rows' texts are short or none.
class tcTreeRowBytes {
 public:
  static constexpr size_t kInline = 15;

  tcTreeRowBytes() noexcept { m_b[kInline] = 0; }
  tcTreeRowBytes(const tcTreeRowBytes& o) : tcTreeRowBytes() { Assign(o.view()); }
  tcTreeRowBytes(tcTreeRowBytes&& o) noexcept {
    std::memcpy(m_b, o.m_b, sizeof m_b);
    o.m_b[kInline] = 0;
  }
  tcTreeRowBytes& operator=(const tcTreeRowBytes& o) {
    if (this != &o) Assign(o.view());
    return *this;
  }
  // The two swap their bytes: what this one held goes with the other.
  tcTreeRowBytes& operator=(tcTreeRowBytes&& o) noexcept {
    std::swap(m_b, o.m_b);
    return *this;
  }
  tcTreeRowBytes& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  ~tcTreeRowBytes() { Release(); }

  size_t size() const noexcept {
    if (!IsLong()) return m_b[kInline];
    uint32_t n;
    std::memcpy(&n, m_b + sizeof(char*), sizeof n);
    return n;
  }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return IsLong() ? Ptr() : reinterpret_cast<const char*>(m_b); }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(data(), size()); }
  void clear() noexcept {
    Release();
    m_b[kInline] = 0;
  }
  // s may lie in this object.
  void Assign(std::string_view s) {
    const size_t n = s.size();
    if (n > kInline) {
      AssignLong(s);
      return;
    }
    // A row's text is mostly a few bytes: read into registers first (s may
    // lie inside the object), in two overlapping words where it can, then
    // stored straight into the object. Gathered in a buffer on the stack
    // and read back as whole words, the pieces' stores could not be
    // forwarded to the loads, and each short text waited for them; the
    // bytes past the text's size are never read.
    const char* from = s.data();
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
    } else if (n >= 4) {
      uint32_t h, t;
      std::memcpy(&h, from, 4);
      std::memcpy(&t, from + n - 4, 4);
      head = h;
      tail = t;
    } else if (n > 0) {
      head = static_cast<unsigned char>(from[0]) | uint64_t{static_cast<unsigned char>(from[n / 2])} << 8 |
             uint64_t{static_cast<unsigned char>(from[n - 1])} << 16;
    }
    Release();
    if (n >= 8) {
      std::memcpy(m_b, &head, 8);
      std::memcpy(m_b + n - 8, &tail, 8);
    } else if (n >= 4) {
      const uint32_t h = static_cast<uint32_t>(head), t = static_cast<uint32_t>(tail);
      std::memcpy(m_b, &h, 4);
      std::memcpy(m_b + n - 4, &t, 4);
    } else if (n > 0) {
      m_b[0] = static_cast<unsigned char>(head);
      m_b[n / 2] = static_cast<unsigned char>(head >> 8);
      m_b[n - 1] = static_cast<unsigned char>(head >> 16);
    }
    m_b[kInline] = static_cast<unsigned char>(n);
  }

 private:
  // A text longer than the object's own room, in a heap block of its own.
  void AssignLong(std::string_view s) {
    if (s.size() > UINT32_MAX) throw std::length_error("row text too long");
    char* p = new char[s.size()];
    std::memcpy(p, s.data(), s.size());
    Release();
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(m_b, &p, sizeof p);
    std::memcpy(m_b + sizeof p, &n, sizeof n);
    m_b[kInline] = kLong;
  }

  static constexpr unsigned char kLong = 0xFF;
  bool IsLong() const noexcept { return m_b[kInline] == kLong; }
  char* Ptr() const noexcept {
    char* p;
    std::memcpy(&p, m_b, sizeof p);
    return p;
  }
  void Release() noexcept {
    if (IsLong()) delete[] Ptr();
  }
  alignas(8) unsigned char m_b[16];
};
static_assert(sizeof(tcTreeRowBytes) == 16, "a row's packed text takes 16 bytes");

struct tsTreeRow {
  // The numbers first and the texts last: no room is lost between them (a
  // load holds its rows by the hundred thousand, and a row's bytes are
  // written on a reading thread and read on another processor: 56 bytes,
  // not 96 with two strings).
  int32_t nodeID = 0;
  int32_t entryID = 0;
  int32_t typeID = 0;
  int32_t sortOrder = 0;
  // A row whose data is a number (tTreeRowHoldsNumber) read straight from
  // the file carries the number here and no text.
  int32_t number = 0;
  bool numeric = false;
  // A text read straight from the file whose stored bytes are already its
  // packed form (tPackText of the decoded text) comes in `packed`, and
  // `data` stays empty.
  bool isPacked = false;
  // Its data was longer than a field may be (tGetFieldByteLimit): at least
  // this many bytes, not read; the row is left out with a load error.
  size_t tooLong = 0;
  tcTreeRowBytes packed;
  tcTreeRowText data;
};
static_assert(sizeof(tsTreeRow) == 56, "a tree row takes 56 bytes");

// Decimal digits read from left to right (value * 10 + digit); stops at
// the first character that is not a digit.
int32_t tTreeRowNumber(const std::wstring& text);
// An error node's row: its code's digits, then, where the node keeps the
// text that did not parse, a space and that text. A reader that takes only
// the leading digits (tTreeRowNumber) still finds the code.
std::wstring tErrorRowData(int code, const std::wstring& text);
// The text of an error node's row after its code (empty for a row of the
// code alone).
std::wstring tErrorRowText(const std::wstring& data);
// Whether a row's data is a number by the row's kind: a node's own id, an
// error node's code, a cross-reference's target.
bool tTreeRowHoldsNumber(const tsTreeRow& row);
// The number of such a row: the one read with it, else its text's digits.
inline int32_t tTreeRowDataNumber(const tsTreeRow& row) { return row.numeric ? row.number : tTreeRowNumber(row.data.str()); }

// The current row of a read of the tree table; its text is moved out of
// the table's column.
tsTreeRow tReadTreeRow(tcDbTable& tree);

// Why a load stopped, for the user: the entry whose rows were read last
// (0: none yet) and what went wrong.
std::wstring tBulkLoadFailureText(int32_t lastEntry, const std::wstring& what);

// The entries a load asks for, looked up once for every entry whose rows
// come: a bit for each id up to the largest where the ids are dense among
// the node ids (a termbase's entries are every few dozen nodes), else a
// hash set.
class tcEntryIdSet {
 public:
  explicit tcEntryIdSet(const std::vector<int32_t>& ids);
  bool Has(int32_t id) const {
    const uint32_t u = static_cast<uint32_t>(id);
    if (m_bDense) return u < m_nBound && ((m_aBits[u >> 6] >> (u & 63)) & 1u) != 0;
    return m_Sparse.count(id) != 0;
  }

 private:
  bool m_bDense = false;
  uint32_t m_nBound = 0;
  std::vector<uint64_t> m_aBits;
  std::unordered_set<int32_t> m_Sparse;
};

// One bulk load, shared by the loading thread, the feeder and the workers.
struct tsBulkLoadJob {
  // Set to stop: by the loading thread when the user cancels, by a worker
  // whose batch failed.
  std::atomic<bool> abort{false};
  std::atomic<bool> failed{false};
  // The failed batch's connection reported a broken link.
  std::atomic<bool> lost{false};
  // Why it failed, for the user (tBulkLoadFailureText; the first failure
  // counts); empty where nothing said. Guarded by mutex.
  std::wstring failure;
  std::mutex mutex;               // guards results
  std::condition_variable ready;  // a batch was queued, or the job ended
  std::deque<std::vector<tsTreeRow>> results;
  // Set by the feeder after every worker has ended.
  std::atomic<bool> done{false};
  boost::asio::io_context io;
  std::vector<int32_t> ids;
  std::vector<tcDbTable*> tables;  // one per worker connection, not owned
  int batchSize = 200;
  // One statement reads the whole tree table on one worker; the rows of
  // the wanted entries are handed on batchSize entries at a time.
  bool wholeTable = false;
  // The tree table is read in ranges of entry ids on every worker (a
  // connection that can't stream a whole table): each range one statement
  // through the entry index, its rows put in the order of their entries
  // here; the rows of the wanted entries are handed on batchSize entries
  // at a time.
  bool ranges = false;
  // The wanted ids, for the ranges' reads (made by the feeder).
  std::unique_ptr<tcEntryIdSet> wanted;
  // A SQLite document's file, read directly for the whole table where it
  // can be (not owned); ODBC reads it otherwise.
  tcSQLiteTreeReader* directTree = nullptr;
  // A PostgreSQL or MariaDB server's tree table, read in ranges through
  // the server's own client library where it can be (not owned); ODBC
  // reads it otherwise.
  tcServerTreeReader* serverTree = nullptr;
  // The whole table came from the file, or the ranges from the server's
  // client library, not through ODBC.
  std::atomic<bool> readDirectly{false};
  // The load's state as the first worker took it (tStartOneState): the
  // snapshot it exported (PostgreSQL), the change stamp it read in its
  // snapshot (MySQL, MariaDB); empty where it has none.
  std::wstring snapshot, stamp;
  // Worker threads the feeder started (for the log and the tests).
  std::atomic<int> threadsStarted{0};
  // The statement that reads the document's change stamp (the info row's
  // document_modified, which every save moves forward), for products whose
  // workers can't share one snapshot (MySQL, MariaDB).
  std::wstring stampSql;
  // Every worker reads the batches in one transaction kept for the whole
  // load, all of one state of the database (tStartOneState).
  bool oneState = false;
  // SQLite: the driver starts no transaction for reads; the one worker's
  // is begun and ended by statements of its own.
  bool ownReadTransaction = false;
  // The first finished batch made its call (tSetBulkLoadCalls).
  std::atomic<bool> firstBatchCalled{false};
};

// Starts the read transactions of the first `threads` workers on one state
// of the database, so that a save committed by another user while the
// batches are read reaches none of them or, on a later load, all:
// PostgreSQL: the first worker's REPEATABLE READ snapshot is exported and
// taken up by the others; MySQL and MariaDB: every worker starts a
// consistent snapshot and reads the change stamp there; where the stamps
// differ (a save came in between) one worker reads every batch in its
// snapshot. Gives how many workers may read, 0 where a transaction could
// not be started (the job's failure set). Other products: threads, each
// batch in a transaction of its own.
int tStartOneState(tsBulkLoadJob& job, int threads);
// A snapshot name as PostgreSQL makes them (hexadecimal numbers and "-"):
// it goes into a statement as a literal.
bool tIsSnapshotName(const std::wstring& name);
// Calls made by tStartOneState after the first worker's state was taken
// and before the others', and by the first worker that finished a batch
// before it reads another (tests commit there); none by default.
void tSetBulkLoadCalls(std::function<void()> betweenStarts, std::function<void()> afterFirstBatch);

// Worker threads for a load: one per table, fewer when the ids fill fewer
// whole batches, at least one.
int tBulkQueryThreadCount(size_t ids, size_t tables, int batchSize);
// The WHERE clause of one batch and its values, on the entry column as it
// is indexed: on PostgreSQL one array of the ids
// ("substr(entry_id,1,500) = ANY(CAST(? AS text[]))", the same statement
// for every batch, planned once), elsewhere "entry_id IN(?,...)" (the
// column quoted as the table wants).
std::wstring tBulkQueryWhere(const tcDbTable& table, const int32_t* ids, size_t n, std::vector<tsDbValue>& params);

// Whether a load of ids entries out of a document's entries reads the tree
// table in ranges of entry ids (a connection that does not stream a whole
// table): more than one batch is wanted and at least half of the
// document's entries are.
bool tBulkQueryInRanges(size_t ids, size_t documentEntries, int batchSize, bool streamsRows);
// The bounds of the ranges a load of these entries reads: the ids as texts
// in their order, cut every `perRange` ids. Range 0 is everything below
// bound 0, range k from bound k-1 up to bound k, the last one everything
// from the last bound on: the ranges cover every id, in whatever order the
// server compares texts (an order other than this one only makes ranges
// overlap, and rows of an entry already built are passed over).
std::vector<std::wstring> tEntryRangeBounds(const std::vector<int32_t>& ids, size_t perRange);

// Where the SQLite file's parts read from: of the ids as texts in their
// order (an id given twice counted twice), the one at k * ids / parts for
// each k from 1 to parts - 1; part 0 is everything below the first, part
// k from key k-1 up to key k, the last from the last key on. Empty for
// fewer than two parts or no ids.
std::vector<std::string> tEntryPartKeys(const std::vector<int32_t>& ids, int parts);
// The WHERE clause of range k of those bounds (its one or two values).
std::wstring tEntryRangeWhere(const tcDbTable& table, const std::vector<std::wstring>& bounds, size_t k,
                              std::vector<tsDbValue>& params);
// Entries per range for a load of ids entries on `threads` workers: a few
// ranges per worker, each at least one batch and at most 2,000 entries
// (the driver may hold a range's rows in memory until the last is read).
size_t tEntriesPerRange(size_t ids, int threads, int batchSize);

// Hands a range's rows on: put in the order of their entries (the rows of
// one entry as they came), those of wanted entries go on batchSize
// entries at a time, each entry's rows sorted by node; gives the last
// batch, not yet handed on.
std::vector<tsTreeRow> tBatchRangeRows(tsBulkLoadJob& job, std::vector<tsTreeRow>& rows);
// Queues a finished batch for the loading thread (and makes the call of
// the first finished batch, tSetBulkLoadCalls).
void tQueueBatch(tsBulkLoadJob& job, std::vector<tsTreeRow>&& rows);
// A tree row's data from its stored UTF-8 (a row read without the
// driver): a number by the row's kind where its digits can be taken as
// they are (tsTreeRow::numeric), a well-formed text as its packed form
// (tsTreeRow::isPacked), any other decoded as the SQLite driver decodes
// it. The row's sort order and type are set already.
void tSetTreeRowData(tsTreeRow& row, const unsigned char* data, size_t bytes);

// Whether a load of ids entries out of a document's entries reads the whole
// tree table in one statement: where the connection hands rows out as they
// are fetched, more than one batch is wanted and at least half of the
// document's entries are.
bool tBulkQueryWholeTable(size_t ids, size_t documentEntries, int batchSize, bool streamsRows);
// Sorts one entry's rows into the order the batches' statement gives them:
// by node, then by sort order (rows equal in both keep their order).
void tSortEntryRows(std::vector<tsTreeRow>::iterator begin, std::vector<tsTreeRow>::iterator end);

// Stops the job as failed, keeping the first reason given (a worker's,
// a reader's or a builder's); `lost` where its connection broke.
void tFailBulkLoad(tsBulkLoadJob& job, const std::wstring& why, bool lost = false);
// The entry the calling thread of a load reads or builds now (0: none),
// for the text of a failure.
void tNoteLoadEntry(int32_t id);
int32_t tLoadEntryNoted();
// Runs a part of a load on a thread of the load (a worker's reads, a
// reader's, a builder's batches): whatever it throws (memory ran out)
// stops the load as failed, naming the entry the thread noted last, and
// never leaves the thread.
void tRunLoadPart(tsBulkLoadJob& job, const std::function<void()>& part);

// The feeder: starts the workers, posts the batches, waits for the
// workers, sets done.
void tRunBulkQueryThreads(tsBulkLoadJob& job);
// The body of a worker thread with its table.
void tBulkQueryWorkerLoop(tsBulkLoadJob& job, tcDbTable* table);
// The whole tree table, ordered by entry: from the job's SQLite file where
// it can be read, else on the calling worker's table.
void tWholeTableQuery(tsBulkLoadJob& job, const std::wstring& orderBy);
// One batch on the calling worker's table.
void tBulkQueryBatch(tsBulkLoadJob& job, const std::wstring& where, std::vector<tsDbValue> params,
                     const std::wstring& orderBy);
// One range of entry ids on the calling worker's table; its rows are put
// in the order of their entries, nodes and sort orders here.
void tBulkQueryRange(tsBulkLoadJob& job, const std::wstring& where, std::vector<tsDbValue> params);

// A duration for the progress: "45s" below a minute (negative values
// too), "01:05" below an hour, "1:02:05" from an hour on.
std::wstring tFormatDuration(int seconds);

// The progress text of a load: done of total entries with the rate, and
// from five seconds on the elapsed, remaining and total times.
struct tsLoadRate {
  int lastSecond = 0;
  double rate = 0;  // entries per second
};
std::wstring tLoadProgressText(int done, int total, long elapsedMs, tsLoadRate& rate);
