// 100,000 tree rows into a private PostgreSQL cluster: the table layer's
// bulk insert beside a bare prepared ODBC statement with the same parameter
// arrays. Loading every entry of a 100,000-entry database document beside
// a bare read of its tree table through the table layer. Exporting a
// generated 100,000-entry termbase beside the bare insert of its rows;
// saving 1,000 changed entries; saving one changed entry in databases of
// 10,000 and 100,000 entries (the time must not grow with the database).
// Opening the 100,000-entry document from a valid local cache beside opening
// it from the database with every entry loaded; the cache file's size over
// ten rounds of unloading and loading every entry of 10,000. A generated
// termbase opened from SQLite beside its native file. The same termbase
// saved into a new SQLite database beside the sqlite3 shell's CSV import of
// the same tables, and saved into PostgreSQL and MariaDB beside a SQLite save.
// A few changed entries saved into a stored SQLite termbase of 100,000
// concepts whose file has pages of 4 KiB beside the same file with 16 KiB.
// The server's look-up of a node ID a client chose in that termbase through
// the tree's node index beside the same statement without it.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlite3.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../tests/storage/LoadFixture.h"
#include "../tests/storage/PgServer.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/render/Render.h"
#include "storage/BulkLoader.h"
#include "storage/cache/Cached.h"
#include "storage/odbc/DbTable.h"
#include "fendcore/base/Files.h"
#include "fendcore/model/Users.h"
#include "../tests/support/MariaDbServer.h"
#include "../tests/support/TestSupport.h"
#include "../tests/support/ServiceDoubles.h"
#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"

namespace {

const int kRows = 100000;
const int kBatch = 200;

PgServer& Server() {
  static PgServer server;
  return server;
}

std::unique_ptr<tcDb> Connect() {
  tsDbConnectInfo info;
  info.datasource = Server().ConnectionString();
  std::wstring error;
  return tOpenOdbcConnection(info, error);
}

std::unique_ptr<tcDbTable> TreeTable(tcDb* db, const wchar_t* name) {
  auto t = std::make_unique<tcDbTable>(name, 5, db);
  t->AddColumn("node_id", DBCOL_INTEGER, DBKEY_INDEX);
  t->AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
  t->AddColumn("type_id", DBCOL_INTEGER, DBKEY_INDEX);
  t->AddColumn("data", DBCOL_LONGTEXT, DBKEY_INDEX);
  t->AddColumn("sortorder", DBCOL_INTEGER, DBKEY_INDEX);
  t->SetWriteBatchRows(kBatch);
  return t;
}

// Whether the server's table holds rows rows (psql fails where it does
// not).
bool TableHolds(const std::string& table, long long rows) {
  return Server().Psql("DO $$BEGIN IF (SELECT count(*) FROM " + table + ") <> " + std::to_string(rows) +
                       " THEN RAISE EXCEPTION 'rows missing'; END IF; END$$") == 0;
}

// A round's inserts ended with what they wrote read back (the timing
// paused): false, the run skipped with why, when a table lacks rows. The
// caller leaves the loop without resuming the timing.
bool Inserted(benchmark::State& state, std::initializer_list<std::pair<std::string, long long>> tables) {
  static std::string why;
  for (const auto& [table, rows] : tables) {
    if (TableHolds(table, rows)) continue;
    why = "the table " + table + " does not hold the " + std::to_string(rows) + " rows written";
    state.SkipWithError(why.c_str());
    return false;
  }
  return true;
}

void BM_TableLayerBulkInsert(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  auto db = Connect();
  auto table = TreeTable(db.get(), L"bench_layer");
  if (!table->CreateTable()) return state.SkipWithError("table not created");
  for (auto _ : state) {
    table->StartAtomicTransaction();
    table->StartBulkInsert();
    for (int i = 0; i < kRows; ++i) {
      const std::wstring entry = std::to_wstring(i / 10);
      table->InsertRow("?????", int32_t(i), entry.c_str(), int32_t(i % 7), L"some attribute text", int32_t(i % 10 - 10));
    }
    bool ok = table->EndBulkInsert();
    ok = table->EndAtomicTransaction(true) && ok;
    if (!ok) return state.SkipWithError("insert failed");
    state.PauseTiming();
    if (!Inserted(state, {{"bench_layer", kRows}})) break;
    table->StartAtomicTransaction();
    table->Delete("");
    table->EndAtomicTransaction(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows through plain ODBC calls: one prepared INSERT, column-wise
// parameter arrays of the same size, one commit.
void BM_BarePreparedInsert(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  auto db = Connect();
  auto table = TreeTable(db.get(), L"bench_bare");
  if (!table->CreateTable()) return state.SkipWithError("table not created");
  db.reset();
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::wstring cs = Server().ConnectionString();
  std::string narrow(cs.begin(), cs.end());
  SQLDriverConnectA(dbc, nullptr, (SQLCHAR*)narrow.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  SQLPrepareA(st, (SQLCHAR*)"INSERT INTO bench_bare (node_id,entry_id,type_id,data,sortorder) VALUES (?,?,?,?,?)",
              SQL_NTS);
  const int width = 32;
  std::vector<SQLINTEGER> node(kBatch), type(kBatch), order(kBatch);
  std::vector<SQLWCHAR> entry(kBatch * width), data(kBatch * width);
  std::vector<SQLLEN> ind0(kBatch, 0), ind1(kBatch), ind2(kBatch, 0), ind3(kBatch), ind4(kBatch, 0);
  SQLSetStmtAttr(st, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kBatch)), 0);
  SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, node.data(), 0, ind0.data());
  SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, width - 1, 0, entry.data(),
                   width * sizeof(SQLWCHAR), ind1.data());
  SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, type.data(), 0, ind2.data());
  SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, width - 1, 0, data.data(),
                   width * sizeof(SQLWCHAR), ind3.data());
  SQLBindParameter(st, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, order.data(), 0, ind4.data());
  auto put = [&](std::vector<SQLWCHAR>& buf, std::vector<SQLLEN>& ind, int row, const std::string& s) {
    for (size_t k = 0; k < s.size(); ++k) buf[row * width + k] = static_cast<SQLWCHAR>(s[k]);
    buf[row * width + s.size()] = 0;
    ind[row] = static_cast<SQLLEN>(s.size() * sizeof(SQLWCHAR));
  };
  for (auto _ : state) {
    for (int i = 0; i < kRows; i += kBatch) {
      for (int r = 0; r < kBatch; ++r) {
        const int n = i + r;
        node[r] = n;
        type[r] = n % 7;
        order[r] = n % 10 - 10;
        put(entry, ind1, r, std::to_string(n / 10));
        put(data, ind3, r, "some attribute text");
      }
      if (!SQL_SUCCEEDED(SQLExecute(st))) return state.SkipWithError("insert failed");
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    state.PauseTiming();
    if (!Inserted(state, {{"bench_bare", kRows}})) break;
    SQLHSTMT del;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &del);
    SQLExecDirectA(del, (SQLCHAR*)"DELETE FROM bench_bare", SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, del);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// A document of kRows entries in the "NomyraTest" data source (made once):
// each entry has a sense with a text.
const wchar_t* LoadSource() {
  static bool made = false;
  const wchar_t* ds = L"NomyraTest|load_";
  if (made) return ds;
  made = true;
  dbtest::ScopedSettings settings;
  dbtest::CreateDatabase(ds, 3.1f, 10 * kRows);
  dbtest::TableWriter io(ds);
  tcDocument doc;
  dbtest::BuildStructure(doc.GetDTD());
  dbtest::WriteElements(io, doc.GetDTD());
  io.Start(L"sortorders")->InsertRow("??????", int32_t(0), dbtest::kSortGUID, int32_t(0), L"Alpha", int32_t(1), L"00");
  io.Start(L"sections")->InsertRow("?????", int32_t(10), L"English", int32_t(0), L"", int32_t(0));
  tcDbTable* entries = io.Start(L"entries");
  tcDbTable* tree = io.Start(L"tree");
  entries->StartBulkInsert();
  tree->StartBulkInsert();
  for (int32_t id = 1000; id < 1000 + kRows; ++id) {
    const std::wstring eid = std::to_wstring(id);
    entries->InsertRow("?????n", id, int32_t(10), (L"w" + eid).c_str(), int32_t(0), int32_t(0));
    tree->InsertRow("?????", id, eid.c_str(), int32_t(5), std::to_wstring(id + 2 * kRows).c_str(), int32_t(-1));
    tree->InsertRow("?????", id + 2 * kRows, eid.c_str(), int32_t(NODE_TEXTNODE), L"some sense text", int32_t(-1));
  }
  entries->EndBulkInsert();
  tree->EndBulkInsert();
  io.CommitAll();
  return ds;
}

// Opening the document and loading every entry on the worker connections
// (the rate in entries per second of wall time, as the bare read's).
void BM_LoadEveryEntry(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  const std::wstring ds = LoadSource();
  dbtest::ScopedSettings settings(L"[Settings]\nODBCNumThreads=4\n");
  for (auto _ : state) {
    state.PauseTiming();
    tcDocument doc;
    tcODBC io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    if (io.OpenDatasource(ds) != 1) return state.SkipWithError("not opened");
    state.ResumeTiming();
    int step = 0, result;
    do result = io.LoadDictionary(step);
    while (result > 0);
    bool invalidated = false, cancelled = false;
    if (result != 0 || !io.LoadAll(nullptr, false, nullptr, invalidated, cancelled) ||
        io.GetNumLoaded() != static_cast<size_t>(kRows))
      return state.SkipWithError("load failed");
    state.PauseTiming();
    io.DetachDoc();
    doc.Destroy();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: every row of the same tree table read on one connection.
void BM_BareTreeRead(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  LoadSource();
  auto db = Connect();
  auto table = TreeTable(db.get(), L"load_tree");
  if (!table->Open(false)) return state.SkipWithError("table not opened");
  for (auto _ : state) {
    size_t rows = 0;
    if (!table->StartRead("", "")) return state.SkipWithError("read failed");
    while (table->GetRow()) {
      benchmark::DoNotOptimize(table->GetString(3));
      ++rows;
    }
    table->EndRead(true);
    if (rows != 2u * kRows) return state.SkipWithError("rows missing");
  }
  // Entries, as the load counts them.
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A generated termbase of n entries in memory: each entry a sense with a
// text, the two fixture users.
void BuildGenerated(tcDocument& doc, int n) {
  dbtest::BuildStructure(doc.GetDTD());
  tcDTD* dtd = doc.GetDTD();
  auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(dtd->GetElementByID(1), 1));
  doc.SetDictionary(dic);
  auto* en = static_cast<tcLanguage*>(doc.AllocateElementWithID(dtd->GetElementByID(2), 10));
  dic->AddChildLast(en);
  {
    tcSectionBulkInsert bulk(en);
    for (int i = 0; i < n; ++i) {
      const uint32_t id = 1000 + 2 * i;
      auto* e = static_cast<tcEntry*>(doc.AllocateElementWithID(dtd->GetElementByID(4), id));
      e->SetStoredValue(1, L"w" + std::to_wstring(i));
      tcNode* sense = doc.AllocateElementWithID(dtd->GetElementByID(5), id + 1);
      sense->AddChildLast(doc.AllocateTextNodeWithID(NODE_TEXTNODE, 0, std::wstring(L"some sense text")));
      e->AddChildLast(sense);
      en->InsertEntry(e);
    }
  }
  doc.GetUserManager()->SetEnabled(true);
  doc.GetUserManager()->AddUser(L"anna", L"secret");
}

// Exports n generated entries under the prefix; false on failure.
bool Export(const std::wstring& ds, int n) {
  tcDocument doc;
  BuildGenerated(doc, n);
  tcODBC out;
  out.AttachDoc(&doc);
  const bool ok = out.ExportDictionary(ds, SExportOptions(), nullptr) == 1;
  out.DetachDoc();
  return ok;
}

void BM_ExportTermbase(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  dbtest::ScopedSettings settings;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tcDocument doc;
    BuildGenerated(doc, kRows);
    tcODBC out;
    out.AttachDoc(&doc);
    const std::string prefix = "exp" + std::to_string(round++) + "_";
    const std::wstring ds = L"NomyraTest|" + tFromUTF8(prefix);
    state.ResumeTiming();
    const int result = out.ExportDictionary(ds, SExportOptions(), nullptr);
    state.PauseTiming();
    out.DetachDoc();
    // The answer: the database holds every entry exported.
    if (result != 1) {
      state.SkipWithError("export failed");
      break;
    }
    if (!Inserted(state, {{prefix + "entries", kRows}})) break;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference of the export: the same entries and tree rows (an entry,
// its sense and its text) through bare bulk inserts of the table layer.
void BM_BareEntryInsert(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  auto db = Connect();
  auto tree = TreeTable(db.get(), L"bare_tree");
  auto entries = std::make_unique<tcDbTable>(L"bare_entries", 6, db.get());
  for (const char* c : {"node_id", "section_id", "name", "number", "deleted"})
    entries->AddColumn(c, std::string(c) == "name" ? DBCOL_TEXT : DBCOL_INTEGER, DBKEY_INDEX);
  entries->AddColumn("modified", DBCOL_TIMESTAMP, DBKEY_INDEX);
  entries->SetWriteBatchRows(1);
  if (!tree->CreateTable() || !entries->CreateTable()) return state.SkipWithError("tables not created");
  for (auto _ : state) {
    tree->StartAtomicTransaction();
    entries->StartAtomicTransaction();
    tree->StartBulkInsert();
    entries->StartBulkInsert();
    for (int i = 0; i < kRows; ++i) {
      const int32_t id = 1000 + 2 * i;
      const std::wstring eid = std::to_wstring(id);
      entries->InsertRow("?????n", id, int32_t(10), (L"w" + std::to_wstring(i)).c_str(), int32_t(0), int32_t(0));
      tree->InsertRow("?????", id, eid.c_str(), int32_t(5), std::to_wstring(id + 1).c_str(), int32_t(-1));
      tree->InsertRow("?????", id + 1, eid.c_str(), int32_t(NODE_TEXTNODE), L"some sense text", int32_t(-1));
    }
    bool ok = tree->EndBulkInsert() && entries->EndBulkInsert();
    ok = entries->EndAtomicTransaction(true) && ok;
    ok = tree->EndAtomicTransaction(true) && ok;
    if (!ok) return state.SkipWithError("insert failed");
    state.PauseTiming();
    if (!Inserted(state, {{"bare_entries", kRows}, {"bare_tree", 2LL * kRows}})) break;
    for (tcDbTable* t : {tree.get(), entries.get()}) {
      t->StartAtomicTransaction();
      t->Delete("");
      t->EndAtomicTransaction(true);
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Saving `changed` changed entries of a database of `size` entries, each
// checked out first (the check-outs are part of the timing).
void SaveChanged(benchmark::State& state, int size, int changed) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  dbtest::ScopedSettings settings;
  const std::wstring ds = L"NomyraTest|sv" + std::to_wstring(size) + L"_";
  static std::set<std::wstring> made;
  if (!made.count(ds)) {
    if (!Export(ds, size)) return state.SkipWithError("export failed");
    made.insert(ds);
  }
  tcDocument doc;
  tcODBC io;
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  if (io.OpenDatasource(ds) != 1) return state.SkipWithError("not opened");
  int step = 0, result;
  do result = io.LoadDictionary(step);
  while (result > 0);
  if (result != 0) return state.SkipWithError("not loaded");
  tcLanguage* en = doc.GetSection(0);
  int round = 0;
  auto change = [&]() {
    for (int i = 0; i < changed; ++i) {
      tcEntry* e = en->GetEntry((i * 7) % en->GetNumEntries());
      tcCheckout status;
      teChangedStatus was = CHANGED_NONE;
      if (!io.RequestCheckout(e, status, was)) return false;
      e->GetChild(0)->SetAttributeSByID(3, L"note " + std::to_wstring(round));
      e->SetChanged(true, false);
    }
    std::vector<tcEntry*> saved;
    ++round;
    return io.Save(saved) == 0 && saved.size() == static_cast<size_t>(changed);
  };
  // The first round loads the entries as they are checked out; the timed
  // rounds save entries in memory, as an editing session does.
  if (!change()) return state.SkipWithError("save failed");
  for (auto _ : state)
    if (!change()) return state.SkipWithError("save failed");
  state.SetItemsProcessed(state.iterations() * changed);
  io.DetachDoc();
}

void BM_SaveOneChangedEntry(benchmark::State& state) { SaveChanged(state, static_cast<int>(state.range(0)), 1); }
void BM_SaveThousandChangedEntries(benchmark::State& state) { SaveChanged(state, 10000, 1000); }

}  // namespace


// ---------------------------------------------------------------------------
// The local cache

// Rows written by the fixture carry later stamps than its info row (and
// microseconds): as a saved database, entries and info share one stamp.
void AlignStamps(const std::string& prefix) {
  Server().Psql("UPDATE " + prefix + "entries SET modified = date_trunc('milliseconds', modified)");
  Server().Psql("UPDATE " + prefix + "info SET document_modified = (SELECT max(modified) FROM " + prefix + "entries)");
}

// Opens a document through a database IO (cached or not); false when the
// open failed.
bool OpenCached(tcDocument& doc, tcIO& io, const std::wstring& ds) {
  io.AttachDoc(&doc);
  io.SetAuthCredentials(L"anna", L"secret");
  if (io.OpenDatasource(ds) != 1) return false;
  int step = 0, result;
  do result = io.LoadDictionary(step);
  while (result > 0);
  return result == 0;
}

void CloseCached(tcDocument& doc, tcCached& io) {
  if (tcUser* me = doc.GetUserManager()->GetCurrentUser()) io.Database().Users().SetLoggedInState(static_cast<int>(me->GetID()), 0);
  io.DetachDoc();
}

testsupport::TempDir& CacheDir() {
  static testsupport::TempDir dir;
  static testsupport::ScopedEnv env("NOMYRA_USER_CACHE_DIR", dir.path());
  return dir;
}

// Opening the 100,000-entry document from its cache file: every entry comes
// loaded (the reference is BM_LoadEveryEntry, the same document from the
// database with every entry loaded).
void BM_OpenFromCache(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  const std::wstring ds = LoadSource();
  CacheDir();
  dbtest::ScopedSettings settings(L"[Settings]\nODBCNumThreads=4\n");
  static bool filled = false;
  if (!filled) {
    AlignStamps("load_");
    tcDocument doc;
    tcCached io;
    bool invalidated = false, cancelled = false;
    if (!OpenCached(doc, io, ds) || !io.LoadAll(nullptr, false, nullptr, invalidated, cancelled))
      return state.SkipWithError("the cache could not be filled");
    CloseCached(doc, io);
    filled = true;
  }
  int64_t size = 0, libraryReads = 0;
  for (auto _ : state) {
    tcDocument doc;
    tcCached io;
    if (!OpenCached(doc, io, ds) || io.GetCachePhase() != 0 || io.Database().GetNumLoaded() != static_cast<size_t>(kRows))
      return state.SkipWithError("not opened from the cache");
    state.PauseTiming();
    size = tGetFileSize(io.GetCacheFilePath());
    libraryReads = io.GetCacheFile().GetNumLibraryReads();
    CloseCached(doc, io);
    doc.Destroy();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
  // Entry members opened as datasets rather than taken from the file read
  // whole (0 for a file this program wrote).
  state.counters["library_reads"] = static_cast<double>(libraryReads);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Ten rounds of unloading every entry of 10,000 (each goes to "Partial")
// and loading it again (back to "Cached"): the file reuses the space the
// rewritten members leave, and its size stays bounded.
void BM_CacheFileSizeOverRounds(benchmark::State& state) {
  if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
  CacheDir();
  dbtest::ScopedSettings settings(L"[Settings]\nODBCNumThreads=4\n");
  const int n = 10000;
  const std::wstring ds = L"NomyraTest|rounds_";
  if (!Export(ds, n)) return state.SkipWithError("export failed");
  AlignStamps("rounds_");
  for (auto _ : state) {
    tcDocument doc;
    tcCached io;
    bool invalidated = false, cancelled = false;
    if (!OpenCached(doc, io, ds) || !io.LoadAll(nullptr, false, nullptr, invalidated, cancelled))
      return state.SkipWithError("not opened");
    const std::wstring path = io.GetCacheFilePath();
    state.counters["MB_first"] = static_cast<double>(io.GetCacheFile().FileSize()) / (1 << 20);
    for (int round = 0; round < 10; ++round) {
      tcLanguage* s = doc.GetSection(0);
      for (int i = 0; i < s->GetNumEntries(); ++i) {
        tcEntry* e = s->GetEntry(i);
        io.Database().Loaded().Clear(e);
        io.Database().MarkNodeAsNotLoaded(e);
      }
      if (!io.LoadAll(nullptr, false, nullptr, invalidated, cancelled) || io.Database().GetNumLoaded() != static_cast<size_t>(n))
        return state.SkipWithError("reload failed");
    }
    state.counters["MB_after_10"] = static_cast<double>(io.GetCacheFile().FileSize()) / (1 << 20);
    state.counters["MB_live"] = static_cast<double>(io.GetCacheFile().LiveSize()) / (1 << 20);
    CloseCached(doc, io);
    state.counters["MB_closed"] = static_cast<double>(tGetFileSize(path)) / (1 << 20);
  }
}

// A generated termbase (the TBX generator's concepts, imported) saved into
// a new SQLite database and into a native file; then, in turn, the native
// file opened whole and the database opened with every entry loaded, with
// the worker connections chosen for SQLite ("sqlite_s", "x_native": the
// median of the pairs' ratios) and with ten, the count a server database
// gets on an eight-processor machine ("ten_workers_s", "ten_x_native"); the
// processor time of every thread of each ("sqlite_cpu_s", "ten_workers_cpu_s")
// and the steps of the first ("logon_s", "sequence_s", "entries_s").
// Closing either document is not timed. The floor the driver sets: its
// tree table read in one statement through bare ODBC with bound column
// arrays, no document built ("bare_tree_read_s", "bare_x_native").
// Also the database save beside the native save, and both files' sizes.
struct tsOpenedWhole {
  tcDocument doc;
  tcODBC io;
  size_t entries = 0;
  // The open's steps: connecting and logging on (with the given
  // credentials the structure, styles and entry headers are read beside the
  // password's check), the rest of the load sequence, every entry's
  // content.
  double logonSeconds = 0, sequenceSeconds = 0, entriesSeconds = 0;
  // The loading thread's own processor time for the entries (it builds
  // them; the workers read).
  double entriesThreadSeconds = 0;
  bool Open(const std::wstring& ds) {
    bool invalidated = false, cancelled = false;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    int opened = 0, step = 0, result = 0;
    bool ok = false;
    logonSeconds = bench::Seconds([&] { opened = io.OpenDatasource(ds); });
    if (opened != 1) return false;
    sequenceSeconds = bench::Seconds([&] {
      do result = io.LoadDictionary(step);
      while (result > 0);
    });
    if (result != 0) return false;
    entriesSeconds = bench::Seconds([&] {
      entriesThreadSeconds =
          bench::ThreadSeconds([&] { ok = io.LoadAll(nullptr, false, nullptr, invalidated, cancelled); });
    });
    entries = io.GetNumLoaded();
    return ok;
  }
  ~tsOpenedWhole() {
    io.DetachDoc();
    doc.Destroy();
  }
};

// Every row of the SQLite database's tree table through bare ODBC in
// blocks of bound columns (texts cut at 1,024 characters); the rows read.
size_t BareSQLiteTreeRead(const std::wstring& file) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  size_t rows = 0;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  const std::string cs = "Driver=SQLite3;StepAPI=1;Database=" + tToUTF8(file);
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  if (SQL_SUCCEEDED(SQLDriverConnectA(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cs.c_str())),
                                      SQL_NTS, out, sizeof(out), &outLen, SQL_DRIVER_NOPROMPT))) {
    const SQLULEN block = 256;
    const SQLLEN width = 1024;
    std::vector<SQLINTEGER> node(block), type(block), order(block);
    std::vector<SQLWCHAR> entry(block * 32), data(block * width);
    std::vector<SQLLEN> ind(5 * block);
    SQLULEN fetched = 0;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(st, 1, SQL_C_SLONG, node.data(), 0, &ind[0]);
    SQLBindCol(st, 2, SQL_C_WCHAR, entry.data(), 32 * sizeof(SQLWCHAR), &ind[block]);
    SQLBindCol(st, 3, SQL_C_SLONG, type.data(), 0, &ind[2 * block]);
    SQLBindCol(st, 4, SQL_C_WCHAR, data.data(), width * sizeof(SQLWCHAR), &ind[3 * block]);
    SQLBindCol(st, 5, SQL_C_SLONG, order.data(), 0, &ind[4 * block]);
    const char* sql = "SELECT node_id,entry_id,type_id,data,sortorder FROM tree ORDER BY entry_id";
    if (SQL_SUCCEEDED(SQLExecDirectA(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)))
      while (SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0))) rows += fetched;
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rows;
}

// Every row of the SQLite database's tree table through the SQLite library
// itself, on the calling thread: the statement, the connection's flags and
// the six column calls a row of the program's readers of the file, without
// keeping anything; the rows read (0 where the file could not be read) and
// the data's bytes.
size_t LibrarySQLiteTreeRead(const std::wstring& file, size_t& dataBytes) {
  dataBytes = 0;
  sqlite3* db = nullptr;
  size_t rows = 0;
  if (sqlite3_open_v2(tToUTF8(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT node_id,entry_id,type_id,data,sortorder FROM tree ORDER BY entry_id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
      int64_t sum = 0;
      while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const unsigned char* entry = sqlite3_column_text(st, 1);
        sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 2) + sqlite3_column_int(st, 4) + (entry ? *entry : 0);
        const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(st, 3));
        const unsigned char* data = sqlite3_column_text(st, 3);
        if (data) dataBytes += bytes;
      }
      benchmark::DoNotOptimize(sum);
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return rows;
}

// The processor time of the whole process (every thread) so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Saves a termbase of the concepts as a native file and into a new SQLite
// database (ds), timing both saves; "" when both were written, else why
// not.
std::string SaveTermbaseBothWays(int concepts, int shape, const std::wstring& native, const std::wstring& ds,
                                 double& saveSeconds, double& nativeSaveSeconds, bench::tsTermbaseCounts& counts) {
  tcServiceDoubles doubles;
  auto doc = bench::ImportTbx(bench::ShapedTermbase(shape, concepts).path);
  if (!doc) return "import failed";
  counts = bench::CountTermbase(*doc);
  std::wstring error;
  nativeSaveSeconds = bench::Seconds([&] { tHalvorFileSave(*doc, native, error); });
  dbtest::ScopedSettings settings;
  tcODBC out;
  out.AttachDoc(doc.get());
  out.SetAuthCredentials(L"anna", L"secret");  // the first administrator
  SExportOptions options;
  int saved = 0;
  saveSeconds = bench::Seconds([&] { saved = out.ExportDictionary(ds, options, nullptr); });
  out.DetachDoc();
  if (saved == 1) return std::string();
  return "the database save failed: " + (out.GetNumSaveErrors() ? tToUTF8(out.GetSaveError(0)) : std::string());
}

// One sample per iteration of each figure of the opens beside the native
// open, reported as their medians (the ratio's spread too).
struct tsOpenSamples {
  std::vector<double> nativeTimes, sqliteTimes, tenTimes, ratio, tenRatio, oneCpu, tenCpu, bareTimes, bareRatio;
  std::vector<double> logonTimes, sequenceTimes, entriesTimes, loggedTimes, loggedRatio;
  // The SQLite library's own read of the tree table, and the open beside it.
  std::vector<double> libraryTimes, libraryRatio, openByLibrary;

  // A round's native open, one-worker open and library read.
  void AddOpen(double native, double open, double library) {
    nativeTimes.push_back(native);
    sqliteTimes.push_back(open);
    ratio.push_back(open / native);
    libraryTimes.push_back(library);
    libraryRatio.push_back(library / native);
    openByLibrary.push_back(open / library);
  }

  void Report(benchmark::State& state) const {
    state.counters["native_s"] = bench::Median(nativeTimes);
    state.counters["sqlite_s"] = bench::Median(sqliteTimes);
    state.counters["x_native"] = bench::Median(ratio);
    state.counters["x_native_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["x_native_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["bare_tree_read_s"] = bench::Median(bareTimes);
    state.counters["bare_x_native"] = bench::Median(bareRatio);
    state.counters["ten_workers_s"] = bench::Median(tenTimes);
    state.counters["ten_x_native"] = bench::Median(tenRatio);
    state.counters["sqlite_cpu_s"] = bench::Median(oneCpu);
    state.counters["logon_s"] = bench::Median(logonTimes);
    state.counters["sequence_s"] = bench::Median(sequenceTimes);
    state.counters["entries_s"] = bench::Median(entriesTimes);
    state.counters["ten_workers_cpu_s"] = bench::Median(tenCpu);
    state.counters["logged_s"] = bench::Median(loggedTimes);
    state.counters["logged_x_native"] = bench::Median(loggedRatio);
    state.counters["library_read_s"] = bench::Median(libraryTimes);
    state.counters["library_read_x_native"] = bench::Median(libraryRatio);
    state.counters["x_library_read"] = bench::Median(openByLibrary);
    state.counters["x_library_read_min"] = *std::min_element(openByLibrary.begin(), openByLibrary.end());
    state.counters["x_library_read_max"] = *std::max_element(openByLibrary.begin(), openByLibrary.end());
  }
};

// An open that did not bring every entry and term line the saved termbase
// had did less than it was timed for: why, or "".
std::string Incomplete(tcDocument& doc, const bench::tsTermbaseCounts& saved, const char* what) {
  const bench::tsTermbaseCounts c = bench::CountTermbase(doc);
  if (c.entries == saved.entries && c.termLines == saved.termLines && c.languages == saved.languages) return "";
  return std::string(what) + " made " + std::to_string(c.entries) + " entries, " + std::to_string(c.termLines) +
         " term lines in " + std::to_string(c.languages) + " languages of " + std::to_string(saved.entries) + ", " +
         std::to_string(saved.termLines) + " in " + std::to_string(saved.languages);
}

// Arguments: concepts, the shape of the termbase (bench/ShapedFiles.h).
void BM_SQLiteOpenBesideNative(benchmark::State& state) {
  const int concepts = static_cast<int>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  state.SetLabel(bench::ShapeName(shape));
  bench::tsTermbaseCounts saved;
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) return state.SkipWithError("the SQLite ODBC driver is not installed");
  const std::wstring native = dir.wpath() + L"/termbase.nomyra";
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/termbase.sqlite|";
  double saveSeconds = 0, nativeSaveSeconds = 0;
  static std::string why;
  why = SaveTermbaseBothWays(concepts, shape, native, ds, saveSeconds, nativeSaveSeconds, saved);
  if (!why.empty()) return state.SkipWithError(why.c_str());
  tsOpenSamples samples;
  tcServiceDoubles doubles;
  // NOMYRA_BENCH_OPEN_ONLY=1: each round only the native open, the
  // one-worker open and the library's read (the other opens' and the bare
  // ODBC read's counters stay 0), for runs of many pairs.
  const char* only = std::getenv("NOMYRA_BENCH_OPEN_ONLY");
  const bool openOnly = only && std::string(only) == "1";
  for (auto _ : state) {
    std::unique_ptr<tcDocument> doc;
    const double n = bench::Seconds([&] { doc = bench::OpenNative(native); });
    if (!doc) return state.SkipWithError("native open failed");
    why = Incomplete(*doc, saved, "the native open");
    if (!why.empty()) return state.SkipWithError(why.c_str());
    doc.reset();
    size_t entries = 0;
    bool ok = false;
    double one = 0, ten = 0;
    {
      dbtest::ScopedSettings settings(L"");
      tsOpenedWhole opened;
      const double cpu = ProcessCpuSeconds();
      one = bench::Profiled([&] { ok = opened.Open(ds); });
      samples.oneCpu.push_back(ProcessCpuSeconds() - cpu);
      samples.logonTimes.push_back(opened.logonSeconds);
      samples.sequenceTimes.push_back(opened.sequenceSeconds);
      samples.entriesTimes.push_back(opened.entriesSeconds);
      entries = opened.entries;
      // The loads whose rows came straight from the file (1 per open).
      state.counters["direct_reads"] = opened.io.GetDirectTreeReads();
      if (ok) why = Incomplete(opened.doc, saved, "the SQLite open");
      if (!why.empty()) return state.SkipWithError(why.c_str());
    }
    if (!ok || entries < static_cast<size_t>(concepts)) return state.SkipWithError("database open failed");
    if (openOnly) {
      size_t libraryRows = 0, libraryBytes = 0;
      const double library =
          bench::Seconds([&] { libraryRows = LibrarySQLiteTreeRead(dir.wpath() + L"/termbase.sqlite", libraryBytes); });
      if (libraryRows == 0 || libraryBytes == 0) return state.SkipWithError("the SQLite library read no rows");
      samples.AddOpen(n, one, library);
      continue;
    }
    {
      dbtest::ScopedSettings settings(L"[Settings]\nODBCNumThreads=10\n");
      tsOpenedWhole opened;
      const double cpu = ProcessCpuSeconds();
      ten = bench::Seconds([&] { ok = opened.Open(ds); });
      samples.tenCpu.push_back(ProcessCpuSeconds() - cpu);
    }
    if (!ok) return state.SkipWithError("database open with ten workers failed");
    // The same open while the program's log is written, as the application
    // always writes it (a line is flushed as it is written).
    double logged = 0;
    kwLogInit(dir.wpath() + L"/Log64.txt");
    {
      dbtest::ScopedSettings settings(L"");
      tsOpenedWhole opened;
      logged = bench::Seconds([&] { ok = opened.Open(ds); });
    }
    kwLogDone();
    if (!ok) return state.SkipWithError("database open with the log written failed");
    samples.loggedTimes.push_back(logged);
    samples.loggedRatio.push_back(logged / n);
    size_t treeRows = 0;
    const double bare = bench::Seconds([&] { treeRows = BareSQLiteTreeRead(dir.wpath() + L"/termbase.sqlite"); });
    if (treeRows == 0) return state.SkipWithError("the bare read of the tree table failed");
    samples.bareTimes.push_back(bare);
    samples.bareRatio.push_back(bare / n);
    state.counters["tree_rows"] = static_cast<double>(treeRows);
    size_t libraryRows = 0, libraryBytes = 0;
    const double library =
        bench::Seconds([&] { libraryRows = LibrarySQLiteTreeRead(dir.wpath() + L"/termbase.sqlite", libraryBytes); });
    if (libraryRows != treeRows || libraryBytes == 0) {
      why = "the SQLite library read " + std::to_string(libraryRows) + " rows (" + std::to_string(libraryBytes) +
            " bytes of data) of the tree table's " + std::to_string(treeRows);
      return state.SkipWithError(why.c_str());
    }
    state.counters["tree_data_MB"] = static_cast<double>(libraryBytes) / 1e6;
    samples.AddOpen(n, one, library);
    samples.tenTimes.push_back(ten);
    samples.tenRatio.push_back(ten / n);
  }
  samples.Report(state);
  state.counters["db_save_s"] = saveSeconds;
  state.counters["native_save_s"] = nativeSaveSeconds;
  state.counters["db_MB"] = static_cast<double>(tGetFileSize(dir.wpath() + L"/termbase.sqlite")) / 1e6;
  state.counters["native_MB"] = static_cast<double>(tGetFileSize(native)) / 1e6;
}

// ---------------------------------------------------------------------------
// A few changed entries saved into a stored SQLite termbase

void SetMedianAndRange(benchmark::State& state, const std::string& name, const std::string& unit,
                       const std::vector<double>& rounds);

// The first text below the node, in document order (null when none).
tcText* FirstText(tcNode* node) {
  if (node->GetNodeKind() == NODEKIND_TEXT) return static_cast<tcText*>(node);
  for (int i = 0; i < node->GetNumChildren(); ++i)
    if (tcText* t = FirstText(node->GetChild(i))) return t;
  return nullptr;
}

// The generated termbase of 100,000 concepts saved once into a SQLite file
// as the program makes one now (pages of 16 KiB) and the same file with
// SQLite's default pages of 4 KiB, as the files made before have them.
struct tsStoredTermbases {
  testsupport::TempDir dir;
  std::string files[2];  // 4 KiB, 16 KiB
  std::string why;
  tsStoredTermbases() {
    if (!dbtest::HaveSQLite(dir.wpath())) {
      why = "the SQLite ODBC driver is not installed";
      return;
    }
    files[0] = dir.file("pages4k.sqlite");
    files[1] = dir.file("pages16k.sqlite");
    double save = 0, nativeSave = 0;
    bench::tsTermbaseCounts counts;
    why = SaveTermbaseBothWays(100000, bench::kShapeGenerated, dir.wpath() + L"/termbase.nomyra",
                               L"Driver=SQLite3;Database=" + tFromUTF8(files[1]) + L"|", save, nativeSave, counts);
    if (!why.empty()) return;
    std::filesystem::copy_file(files[1], files[0]);
    why = dbtest::SetSQLitePageSize(files[0], 4096);
    if (!why.empty()) why = "the 4 KiB copy was not made: " + why;
    if (why.empty() && (dbtest::SQLitePageSize(files[0]) != 4096 || dbtest::SQLitePageSize(files[1]) != 16384))
      why = "the files' pages are not of 4 and 16 KiB";
  }
};

// One session on a stored file as a user has it: the termbase opened
// (log-on and load sequence, no entry loaded), `changed` entries spread
// over it checked out and edited (a word added to each one's first text),
// saved, the document closed. The seconds of each step and the bytes the
// save added to the write-ahead log; an empty `why` when every step
// succeeded.
struct tsSmallSave {
  double checkoutSeconds = 0, saveSeconds = 0, closeSeconds = 0;
  double walBytes = 0;
  std::vector<uint32_t> ids;
  std::vector<std::wstring> texts;
  std::string why;
};

tsSmallSave SaveFewEntries(const std::string& file, int changed, int round) {
  tsSmallSave r;
  const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|";
  const std::string wal = file + "-wal";
  auto session = std::make_unique<tsOpenedWhole>();
  tsOpenedWhole& s = *session;
  s.io.AttachDoc(&s.doc);
  s.io.SetAuthCredentials(L"anna", L"secret");
  if (s.io.OpenDatasource(ds) != 1) {
    r.why = "not opened";
    return r;
  }
  int step = 0, result;
  do result = s.io.LoadDictionary(step);
  while (result > 0);
  tcLanguage* section = s.doc.GetSection(0);
  if (result != 0 || !section || section->GetNumEntries() < changed) {
    r.why = "the load sequence failed";
    return r;
  }
  const int n = section->GetNumEntries();
  std::vector<tcEntry*> entries;
  for (int i = 0; i < changed; ++i) entries.push_back(section->GetEntry(static_cast<int>((i * 9973LL + round * 131LL) % n)));
  r.checkoutSeconds = bench::Seconds([&] {
    for (tcEntry* e : entries) {
      tcCheckout status;
      teChangedStatus was = CHANGED_NONE;
      if (!s.io.RequestCheckout(e, status, was)) {
        r.why = "an entry was not checked out";
        return;
      }
      tcText* text = FirstText(e);
      if (!text) {
        r.why = "an entry without text";
        return;
      }
      text->SetText(text->GetTextW() + L" r" + std::to_wstring(round));
      e->SetChanged(true, false);
      r.ids.push_back(e->GetID());
      r.texts.push_back(text->GetTextW());
    }
  });
  if (!r.why.empty()) return r;
  const double walBefore = static_cast<double>(tGetFileSize(tFromUTF8(wal)));
  std::vector<tcEntry*> saved;
  int status = -1;
  r.saveSeconds = bench::Seconds([&] { status = s.io.Save(saved); });
  r.walBytes = static_cast<double>(tGetFileSize(tFromUTF8(wal))) - walBefore;
  if (status != 0 || saved.size() != static_cast<size_t>(changed)) {
    r.why = "the save failed";
    return r;
  }
  r.closeSeconds = bench::Seconds([&] { session.reset(); });
  return r;
}

// The entries saved read back in a session of their own: each one's first
// text as it was saved; why not, or "".
std::string ReadBack(const std::string& file, const tsSmallSave& saved) {
  tsOpenedWhole s;
  s.io.AttachDoc(&s.doc);
  s.io.SetAuthCredentials(L"anna", L"secret");
  if (s.io.OpenDatasource(L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|") != 1) return "not opened to read back";
  int step = 0, result;
  do result = s.io.LoadDictionary(step);
  while (result > 0);
  if (result != 0) return "the load sequence failed to read back";
  for (size_t i = 0; i < saved.ids.size(); ++i) {
    auto* e = static_cast<tcEntry*>(s.doc.FindNodeByID(saved.ids[i]));
    bool invalidated = false;
    if (!e || !s.io.LoadEntry(e, invalidated)) return "a saved entry was not read back";
    tcText* text = FirstText(e);
    if (!text || text->GetTextW() != saved.texts[i]) return "a saved entry read back other than saved";
  }
  return "";
}

// The server's look-up of a node ID a client chose, in the stored SQLite
// termbase of 100,000 concepts: the tree rows of a sense whose entry is not
// loaded, read through the tree's node index (made by the first look-up,
// whose time is "index_s") beside the same statement on a copy of the file
// without it, as the file was saved: "indexed_ms", "unindexed_ms" (medians
// of the rounds). The answer: the indexed look-up finds the sense held, the
// unindexed statement the sense's rows.
void BM_SQLiteHeldIDLookup(benchmark::State& state) {
  static tsStoredTermbases stored;
  if (!stored.why.empty()) return state.SkipWithError(stored.why.c_str());
  dbtest::ScopedSettings settings(L"");
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  const std::string files[2] = {dir.file("indexed.sqlite"), dir.file("plain.sqlite")};
  for (const std::string& f : files) std::filesystem::copy_file(stored.files[1], f);
  // A node below the last entry: its rows lie far from the start of the file.
  sqlite3* db = nullptr;
  uint32_t sense = 0;
  if (sqlite3_open_v2(files[1].c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT node_id FROM tree WHERE node_id <> CAST(entry_id AS INTEGER) AND sortorder = 0 "
                           "ORDER BY CAST(entry_id AS INTEGER) DESC LIMIT 1",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      sense = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  if (!sense) return state.SkipWithError("no sense found in the stored file");
  tsOpenedWhole sessions[2];
  for (int k = 0; k < 2; ++k) {
    tsOpenedWhole& s = sessions[k];
    s.io.AttachDoc(&s.doc);
    s.io.SetAuthCredentials(L"anna", L"secret");
    int step = 0, result = -1;
    if (s.io.OpenDatasource(L"Driver=SQLite3;Database=" + tFromUTF8(files[k]) + L"|") == 1) do
        result = s.io.LoadDictionary(step);
      while (result > 0);
    if (result != 0) return state.SkipWithError("the stored file was not opened");
  }
  tcIDAssigner* ids = sessions[0].doc.GetIDAssigner();
  bool failed = false, held = false;
  const double indexSeconds = bench::Seconds([&] { held = ids->HeldInStore(sense, failed); });
  if (!held || failed) return state.SkipWithError("the sense was not found held");
  tcODBCTables& plain = sessions[1].io.Tables();
  std::vector<double> indexed, unindexed;
  static std::string why;
  for (auto _ : state) {
    indexed.push_back(bench::Seconds([&] { held = ids->HeldInStore(sense, failed); }) * 1000);
    size_t rows = 0;
    unindexed.push_back(bench::Seconds([&] {
                          tcDbTable* t = plain.Read(tcODBCTables::T_TREE, "", "node_id = ?",
                                                    {tsDbValue::Int(static_cast<int32_t>(sense))});
                          while (t && t->GetRow()) ++rows;
                          if (t) t->EndRead(true);
                        }) *
                        1000);
    if (!held || failed || rows == 0) {
      why = !held || failed ? "the indexed look-up did not find the sense held" : "the plain file has no row of it";
      return state.SkipWithError(why.c_str());
    }
  }
  state.counters["index_s"] = indexSeconds;
  SetMedianAndRange(state, "indexed", "_ms", indexed);
  SetMedianAndRange(state, "unindexed", "_ms", unindexed);
  for (tsOpenedWhole& s : sessions) s.io.DetachDoc();
}

// Argument: the entries changed. Each round saves as many changed entries
// into the file with pages of 4 KiB and into the one with pages of 16 KiB,
// in turn (the first file alternating round by round), and reads them back
// from both: "save_4k_s", "save_16k_s", "save_16k_x_4k" (the median of the
// rounds' ratios, with its range); the check-outs and the close beside
// them (the last connection's close folds the write-ahead log into the
// file) and the log's bytes a save adds.
void BM_SQLiteSmallSaveByPageSize(benchmark::State& state) {
  static tsStoredTermbases stored;
  if (!stored.why.empty()) return state.SkipWithError(stored.why.c_str());
  const int changed = static_cast<int>(state.range(0));
  dbtest::ScopedSettings settings(L"");
  tcServiceDoubles doubles;
  static int round = 0;
  std::vector<double> save[2], checkout[2], close[2], wal[2], ratio, closeRatio;
  static std::string why;
  for (auto _ : state) {
    tsSmallSave r[2];
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      r[which] = SaveFewEntries(stored.files[which], changed, round);
      if (!r[which].why.empty()) {
        why = r[which].why + (which ? " (16 KiB pages)" : " (4 KiB pages)");
        return state.SkipWithError(why.c_str());
      }
    }
    for (int which = 0; which < 2; ++which) {
      why = ReadBack(stored.files[which], r[which]);
      if (!why.empty()) return state.SkipWithError(why.c_str());
      save[which].push_back(r[which].saveSeconds);
      checkout[which].push_back(r[which].checkoutSeconds);
      close[which].push_back(r[which].closeSeconds);
      wal[which].push_back(r[which].walBytes / 1024);
    }
    ratio.push_back(r[1].saveSeconds / r[0].saveSeconds);
    closeRatio.push_back(r[1].closeSeconds / r[0].closeSeconds);
    ++round;
  }
  const char* size[2] = {"4k", "16k"};
  for (int which = 0; which < 2; ++which) {
    SetMedianAndRange(state, std::string("save_") + size[which], "_s", save[which]);
    state.counters[std::string("checkout_") + size[which] + "_s"] = bench::Median(checkout[which]);
    state.counters[std::string("close_") + size[which] + "_s"] = bench::Median(close[which]);
    state.counters[std::string("wal_") + size[which] + "_KiB"] = bench::Median(wal[which]);
  }
  SetMedianAndRange(state, "save_16k_x_4k", "", ratio);
  state.counters["close_16k_x_4k"] = bench::Median(closeRatio);
}

// Argument: the entries changed. Each round opens the SQLite file of
// 100,000 concepts as a user does, changes that many entries spread over
// it (a word added to each one's first text), saves and closes, and reads
// them back in a session of its own: the time is the save's alone
// ("save_s" with its range), a round counting only where every entry was
// saved and reads back as saved.
void BM_SQLiteSaveChangedEntries(benchmark::State& state) {
  static tsStoredTermbases stored;
  static std::string why;
  static int round = 0;
  if (!stored.why.empty()) return state.SkipWithError(stored.why.c_str());
  std::vector<double> save;
  const int changed = static_cast<int>(state.range(0));
  tcServiceDoubles doubles;
  dbtest::ScopedSettings settings(L"");
  for (auto _ : state) {
    const tsSmallSave r = SaveFewEntries(stored.files[1], changed, round++);
    why = r.why.empty() ? ReadBack(stored.files[1], r) : r.why;
    if (!why.empty()) return state.SkipWithError(why.c_str());
    state.SetIterationTime(r.saveSeconds);
    save.push_back(r.saveSeconds);
  }
  SetMedianAndRange(state, "save", "_s", save);
  state.SetItemsProcessed(state.iterations() * changed);
}

// ---------------------------------------------------------------------------
// Saving a whole termbase into a new database

// Saves the document into a new database; the seconds it took, or a
// negative number with the reason in `why`.
double SaveIntoNewDatabase(tcDocument& doc, const std::wstring& ds, std::string& why, int* updates = nullptr) {
  dbtest::ScopedSettings settings;
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");  // the first administrator
  dbtest::tcReportCounter progress;
  int saved = 0;
  const double s = bench::Seconds([&] { saved = out.ExportDictionary(ds, SExportOptions(), &progress); });
  out.DetachDoc();
  if (updates) *updates = progress.reports;
  if (saved == 1) return s;
  why = "the database save failed: " + (out.GetNumSaveErrors() ? tToUTF8(out.GetSaveError(0)) : std::string());
  return -1;
}

// Whether the SQLite database file a save made holds a row of its entries
// table for each of the document's entries (read back); why not.
bool SavedEveryEntry(tcDocument& doc, const std::string& file, std::string& why) {
  const long long entries = doc.GetSection(0)->GetNumEntries();
  const long long rows = dbtest::SQLiteRowCount(file, "entries");
  if (rows == entries) return true;
  why = "the saved database holds " + std::to_string(rows) + " entries of the document's " + std::to_string(entries);
  return false;
}

// The sqlite3 shell on a script; true when every statement succeeded.
bool RunSqliteShell(const std::string& db, const std::string& script) {
  const std::string command = "sqlite3 -bail '" + db + "' < '" + script + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reference of a database save: a script for the sqlite3 shell that
// creates the tables of a database the program saved, imports their rows
// from CSV files (written here from that database) and creates the same
// indexes after the import, then gathers the statistics as the save does.
bool MakeImportScript(const std::string& saved, const std::string& dir, std::string& script) {
  const std::string ask = dir + "/ask.sql";
  std::ofstream(ask) << ".mode list\n.output " << dir << "/tables.sql\n"
                     << "SELECT sql || ';' FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';\n"
                     << ".output " << dir << "/indexes.sql\n"
                     << "SELECT sql || ';' FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;\n"
                     << ".output " << dir << "/names.txt\n"
                     << "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';\n"
                     << ".output " << dir << "/space.txt\n"
                     << "SELECT name, SUM(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC LIMIT 8;\n"
                     << "SELECT 'tree rows', COUNT(*) FROM tree;\n"
                     << "SELECT 'tree data bytes', SUM(LENGTH(CAST(data AS BLOB))) FROM tree;\n"
                     << "SELECT 'tree text rows', COUNT(*) FROM tree WHERE type_id = 13;\n"
                     << "SELECT 'page size', * FROM pragma_page_size;\n"
                     << "SELECT 'free pages', * FROM pragma_freelist_count;\n"
                     << "SELECT 'encoding', * FROM pragma_encoding;\n"
                     << ".output " << dir << "/page.txt\n"
                     << "SELECT * FROM pragma_page_size;\n";
  if (!RunSqliteShell(saved, ask)) return false;
  // Where the file's bytes are: the largest tables and indexes.
  std::fprintf(stderr, "space of the saved database (bytes):\n%s", ReadWholeFile(dir + "/space.txt").c_str());
  std::istringstream names(ReadWholeFile(dir + "/names.txt"));
  std::ostringstream dump, import;
  // The new file's pages as large as the saved file's.
  std::string page = ReadWholeFile(dir + "/page.txt");
  page.erase(std::remove_if(page.begin(), page.end(), [](char c) { return c < '0' || c > '9'; }), page.end());
  if (!page.empty()) import << "PRAGMA page_size=" << page << ";\n";
  import << "PRAGMA journal_mode=WAL;\n" << ReadWholeFile(dir + "/tables.sql");
  dump << ".mode csv\n";
  for (std::string name; std::getline(names, name);) {
    if (name.empty()) continue;
    dump << ".output " << dir << "/" << name << ".csv\nSELECT * FROM " << name << ";\n";
    import << ".import --csv " << dir << "/" << name << ".csv " << name << "\n";
  }
  import << ReadWholeFile(dir + "/indexes.sql") << "ANALYZE;\n";
  std::ofstream(dir + "/dump.sql") << dump.str();
  if (!RunSqliteShell(saved, dir + "/dump.sql")) return false;
  script = dir + "/import.sql";
  std::ofstream(script) << import.str();
  return true;
}

// The generated termbase saved into a new SQLite database and, in the same
// round, the sqlite3 shell importing the same tables from CSV into a new
// database (same schema and indexes): "save_s" and "import_s" are their
// medians, "x_import" the median of the rounds' ratios with its range.
// Also the database file beside the native file and the progress reports
// of one save.
void BM_SQLiteSaveBesideImport(benchmark::State& state) {
  const int concepts = static_cast<int>(state.range(0));
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) return state.SkipWithError("the SQLite ODBC driver is not installed");
  if (std::system("sqlite3 -version > /dev/null 2>&1") != 0)
    return state.SkipWithError("the sqlite3 shell is not installed (scripts/install-deps installs it)");
  tcServiceDoubles doubles;
  auto doc = bench::ImportTbx(bench::TbxFile(concepts).path);
  if (!doc) return state.SkipWithError("import failed");
  const std::wstring native = dir.wpath() + L"/termbase.nomyra";
  std::wstring error;
  if (!tHalvorFileSave(*doc, native, error)) return state.SkipWithError("native save failed");
  std::vector<double> ours, theirs, ratio;
  std::string script, why;
  int round = 0, updates = 0;
  double dbBytes = 0;
  for (auto _ : state) {
    const std::string db = dir.file("saved" + std::to_string(round) + ".sqlite");
    const double s = SaveIntoNewDatabase(*doc, L"Driver=SQLite3;Database=" + tFromUTF8(db) + L"|", why, &updates);
    if (s < 0) return state.SkipWithError(why.c_str());
    if (!SavedEveryEntry(*doc, db, why)) return state.SkipWithError(why.c_str());
    dbBytes = static_cast<double>(tGetFileSize(tFromUTF8(db)));
    if (script.empty() && !MakeImportScript(db, dir.path(), script))
      return state.SkipWithError("the sqlite3 shell could not read the saved database");
    const std::string ref = dir.file("imported" + std::to_string(round) + ".sqlite");
    bool imported = false;
    const double t = bench::Seconds([&] { imported = RunSqliteShell(ref, script); });
    if (!imported) return state.SkipWithError("the sqlite3 shell's import failed");
    ours.push_back(s);
    theirs.push_back(t);
    ratio.push_back(s / t);
    ++round;
  }
  state.counters["save_s"] = bench::Median(ours);
  state.counters["save_min_s"] = *std::min_element(ours.begin(), ours.end());
  state.counters["save_max_s"] = *std::max_element(ours.begin(), ours.end());
  state.counters["import_s"] = bench::Median(theirs);
  state.counters["x_import"] = bench::Median(ratio);
  state.counters["x_import_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["x_import_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["db_MB"] = dbBytes / 1e6;
  state.counters["native_MB"] = static_cast<double>(tGetFileSize(native)) / 1e6;
  state.counters["x_native_file"] = dbBytes / static_cast<double>(tGetFileSize(native));
  state.counters["progress_updates"] = updates;
}

// The median of the rounds as "<name><unit>" with their range as
// "<name>_min<unit>" and "<name>_max<unit>".
void SetMedianAndRange(benchmark::State& state, const std::string& name, const std::string& unit,
                       const std::vector<double>& rounds) {
  state.counters[name + unit] = bench::Median(rounds);
  state.counters[name + "_min" + unit] = *std::min_element(rounds.begin(), rounds.end());
  state.counters[name + "_max" + unit] = *std::max_element(rounds.begin(), rounds.end());
}

tsMariaDbServer& MariaDb() {
  static tsMariaDbServer server;
  return server;
}

// A server as a user installs it (MariaDB's own sizes and flushes; the
// tests' server is smaller, tests/support/MariaDbServer.h).
tsMariaDbServer& MariaDbAsInstalled() {
  static tsMariaDbServer server(teMariaDbConfig::ServerDefaults);
  return server;
}

// The generated termbase saved into a new PostgreSQL (0) or MariaDB (1:
// the tests' small server, 2: one configured as installed) database, a new
// table prefix each round, and in the same round into a
// new SQLite database file, the yardstick: "save_s" and "sqlite_s" are
// their medians, "x_sqlite" the median of the rounds' ratios with its range.
// The connection to the server a benchmark argument names: 0 PostgreSQL,
// 1 the tests' MariaDB server, 2 one as installed; false (the benchmark
// skipped with the reason) when it is not running.
bool ServerConnection(benchmark::State& state, int64_t which, std::wstring& connection) {
  if (which != 0) {
    tsMariaDbServer& server = which == 2 ? MariaDbAsInstalled() : MariaDb();
    if (!server.Running()) {
      state.SkipWithError(server.Why().c_str());
      return false;
    }
    connection = server.ConnectionString();
    return true;
  }
  if (!Server().Running()) {
    state.SkipWithError(Server().Why().c_str());
    return false;
  }
  connection = L"NomyraTest";
  return true;
}

// Whether the database a save made gives back, through the program's own
// open with every entry loaded, every entry and term line of the document
// and its middle entry as the document holds it; why not.
bool SavedDatabaseReadsBack(tcDocument& doc, const bench::tsTermbaseCounts& saved, const std::wstring& ds,
                            std::string& why) {
  dbtest::ScopedSettings settings(L"");
  tsOpenedWhole opened;
  if (!opened.Open(ds)) {
    why = "the saved database could not be opened with every entry";
    return false;
  }
  why = Incomplete(opened.doc, saved, "the saved database's open");
  if (!why.empty()) return false;
  const tcLanguage* section = doc.GetSection(0);
  const tcEntry* sample = section->GetEntry(section->GetNumEntries() / 2);
  const tcEntry* back = opened.doc.GetNumSections() ? opened.doc.GetSection(0)->FindEntryByID(sample->GetID()) : nullptr;
  if (back && back->GenerateXML(false) == sample->GenerateXML(false)) return true;
  why = "the saved database's entry " + std::to_string(sample->GetID()) + " (" + sample->GetLemmaSign() + ") " +
        (back ? "differs from the document's" : "is missing");
  return false;
}

void BM_ServerSaveAs(benchmark::State& state) {
  std::wstring connection;
  if (!ServerConnection(state, state.range(1), connection)) return;
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) return state.SkipWithError("the SQLite ODBC driver is not installed");
  tcServiceDoubles doubles;
  auto doc = bench::ImportTbx(bench::TbxFile(static_cast<int>(state.range(0))).path);
  if (!doc) return state.SkipWithError("import failed");
  const bench::tsTermbaseCounts saved = bench::CountTermbase(*doc);
  std::vector<double> times, sqlite, ratio;
  static std::string why;
  static int prefix = 0;
  for (auto _ : state) {
    const std::wstring ds = connection + L"|sa" + std::to_wstring(prefix) + L"_";
    const double s = SaveIntoNewDatabase(*doc, ds, why);
    if (s < 0) return state.SkipWithError(why.c_str());
    // What reached the server, read back before the round counts (not
    // timed); a round whose database lacks what it was timed for ends the
    // run here, before the timing resumes.
    state.PauseTiming();
    if (!SavedDatabaseReadsBack(*doc, saved, ds, why)) return state.SkipWithError(why.c_str());
    state.ResumeTiming();
    const std::string file = dir.file("yardstick" + std::to_string(prefix++) + ".sqlite");
    const double y = SaveIntoNewDatabase(*doc, L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|", why);
    if (y < 0) return state.SkipWithError(why.c_str());
    if (!SavedEveryEntry(*doc, file, why)) return state.SkipWithError(why.c_str());
    times.push_back(s);
    sqlite.push_back(y);
    ratio.push_back(s / y);
  }
  SetMedianAndRange(state, "save", "_s", times);
  state.counters["sqlite_s"] = bench::Median(sqlite);
  SetMedianAndRange(state, "x_sqlite", "", ratio);
}

// The generated termbase saved once into a new PostgreSQL (0) or MariaDB
// (1, a server with MariaDB's own defaults, as installed) database and
// into a native file; then, in turn each round, the native file opened
// whole (the reference) and the database opened with every entry loaded,
// as a load of all entries (a filter, the index-by mode) asks for:
// "load_s" the load of the entries (median, "load_min_s", "load_max_s"),
// "open_s" the whole open (log-on, load sequence and entries), "native_s",
// "x_native" (the median of the rounds' open / native open), the peaks of
// the process ("peak_MB" the database open's, "native_peak_MB"). Also the
// save into the server ("db_save_s"), the tree rows, the load's rate and
// the loads read through the server's client library ("library_loads").
// Each round also opens the database with the loading thread making every
// batch's nodes itself, before or after the open with builder threads in
// turn: "one_thread_load_s" (median and range) and its thread's processor
// time, the reference of the builders.
//
// The third argument names the shape of the termbase (bench/ShapedFiles.h).
// Each round also reads the tree table as the server's own client does
// just before the open, the reference of the load: on PostgreSQL psql's
// "\copy (select * from <prefix>tree) to /dev/null", on MariaDB the
// client's "select * from <prefix>tree" read row by row as it comes
// (--quick) into /dev/null: "copy_s" and "x_copy" (the median of the
// rounds' whole open / that read, "x_copy_min", "x_copy_max"). Every open must
// bring every entry and term line the saved termbase had.
void BM_ServerLoadAll(benchmark::State& state) {
  const int concepts = static_cast<int>(state.range(0));
  const bool postgres = state.range(1) == 0;
  const int shape = static_cast<int>(state.range(2));
  state.SetLabel(bench::ShapeName(shape));
  std::wstring connection;
  if (!ServerConnection(state, postgres ? 0 : 2, connection)) return;
  testsupport::TempDir dir;
  const std::wstring native = dir.wpath() + L"/termbase.nomyra";
  const std::string prefix = "la" + std::to_string(concepts) + "s" + std::to_string(shape) + "_";
  const std::wstring ds = connection + L"|" + tFromUTF8(prefix);
  double saveSeconds = 0;
  bench::tsTermbaseCounts saved;
  static std::string why;
  {
    tcServiceDoubles doubles;
    auto doc = bench::ImportTbx(bench::ShapedTermbase(shape, concepts).path);
    if (!doc) return state.SkipWithError("import failed");
    saved = bench::CountTermbase(*doc);
    std::wstring error;
    if (!tHalvorFileSave(*doc, native, error)) return state.SkipWithError("native save failed");
    std::string why;
    // With the connection's own answer time: building MariaDB's indexes
    // over a million concepts' rows takes the server longer than that.
    saveSeconds = SaveIntoNewDatabase(*doc, ds, why);
    if (saveSeconds < 0) return state.SkipWithError(why.c_str());
  }
  std::vector<double> nativeTimes, loadTimes, openTimes, ratio, loadCpu, nativePeaks, openPeaks;
  std::vector<double> oneThreadTimes, oneThreadCpu, copyTimes, copyRatio, logonTimes, sequenceTimes;
  tcServiceDoubles doubles;
  size_t entries = 0;
  int libraryReads = 0;
  for (auto _ : state) {
    double copy = 0;
    int rc = -1;
    if (postgres) {
      copy = bench::Seconds([&] { rc = Server().Psql("\\copy (select * from " + prefix + "tree) to '/dev/null'"); });
      if (rc != 0) return state.SkipWithError("psql's \\copy of the tree table failed");
    } else {
      copy = bench::Seconds([&] { rc = MariaDbAsInstalled().ClientQuick("select * from " + prefix + "tree"); });
      if (rc != 0) return state.SkipWithError("the client's read of the tree table failed");
    }
    std::unique_ptr<tcDocument> doc;
    bench::tcPeakMemory nativeMemory;
    nativeMemory.Start();
    const double n = bench::Seconds([&] { doc = bench::OpenNative(native); });
    if (!doc) return state.SkipWithError("native open failed");
    nativePeaks.push_back(static_cast<double>(nativeMemory.PeakBytes()) / 1e6);
    doc.reset();
    bool ok = false;
    double open = 0;
    // The reference of the builder threads: the same open with the loading
    // thread making every batch itself, before or after it in turn.
    const auto openOnOneThread = [&] {
      tSetEntryBuilderThreads(0);
      dbtest::ScopedSettings settings(L"");
      tsOpenedWhole opened;
      const bool done = opened.Open(ds);
      tSetEntryBuilderThreads(-1);
      oneThreadTimes.push_back(opened.entriesSeconds);
      oneThreadCpu.push_back(opened.entriesThreadSeconds);
      if (done) why = Incomplete(opened.doc, saved, "the open on one thread");
      return done && why.empty();
    };
    const bool oneThreadFirst = nativeTimes.size() % 2 == 1;
    if (oneThreadFirst && !openOnOneThread()) return state.SkipWithError("database open failed");
    {
      dbtest::ScopedSettings settings(L"");
      tsOpenedWhole opened;
      bench::tcPeakMemory openMemory;
      openMemory.Start();
      open = bench::Profiled([&] { ok = opened.Open(ds); });
      openPeaks.push_back(static_cast<double>(openMemory.PeakBytes()) / 1e6);
      entries = opened.entries;
      logonTimes.push_back(opened.logonSeconds);
      sequenceTimes.push_back(opened.sequenceSeconds);
      loadTimes.push_back(opened.entriesSeconds);
      loadCpu.push_back(opened.entriesThreadSeconds);
      libraryReads += opened.io.GetDirectTreeReads();
      if (ok) why = Incomplete(opened.doc, saved, "the open");
      if (!why.empty()) return state.SkipWithError(why.c_str());
    }
    if (!ok || entries < static_cast<size_t>(concepts)) return state.SkipWithError("database open failed");
    if (!oneThreadFirst && !openOnOneThread()) return state.SkipWithError("database open failed");
    nativeTimes.push_back(n);
    openTimes.push_back(open);
    ratio.push_back(open / n);
    copyTimes.push_back(copy);
    copyRatio.push_back(open / copy);
  }
  state.counters["copy_s"] = bench::Median(copyTimes);
  SetMedianAndRange(state, "x_copy", "", copyRatio);
  SetMedianAndRange(state, "load", "_s", loadTimes);
  // The open's first steps: the log-on (with the structure, styles and
  // entry headers read beside the password's check) and the rest of the
  // load sequence.
  state.counters["logon_s"] = bench::Median(logonTimes);
  state.counters["sequence_s"] = bench::Median(sequenceTimes);
  state.counters["open_s"] = bench::Median(openTimes);
  state.counters["native_s"] = bench::Median(nativeTimes);
  SetMedianAndRange(state, "x_native", "", ratio);
  state.counters["load_thread_cpu_s"] = bench::Median(loadCpu);
  SetMedianAndRange(state, "one_thread_load", "_s", oneThreadTimes);
  state.counters["one_thread_cpu_s"] = bench::Median(oneThreadCpu);
  state.counters["db_save_s"] = saveSeconds;
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["entries_per_s"] = static_cast<double>(entries) / bench::Median(loadTimes);
  // The peaks of the process (its high-water mark from before each open).
  SetMedianAndRange(state, "peak", "_MB", openPeaks);
  state.counters["native_peak_MB"] = bench::Median(nativePeaks);
  // Loads whose tree came through the server's client library.
  state.counters["library_loads"] = libraryReads;
}

// The figures of one run of scripts/whole-process on a document: the list
// shown since the process started, its rows, and the samples' shares.
struct tsWholeProcess {
  bool ok = false;
  double shownSeconds = 0;
  long long rows = -1;
  double loader = 0, fonts = 0, own = 0;
  std::string error;
};

// The number after key in text, or -1.
double NumberAfterKey(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size());
}

// scripts/whole-process on a document (with its user's password file, none
// for a file) on the benchmark's display, with the program beside this
// benchmark's folder; its figures, checked to be whole.
tsWholeProcess WholeProcess(const std::string& document, const std::string& passwordFile) {
  tsWholeProcess r;
  std::vector<std::string> argv = {std::string(NOMYRA_SOURCE_DIR) + "/scripts/whole-process"};
  if (!passwordFile.empty()) argv.insert(argv.end(), {"--password-file", passwordFile});
  argv.push_back(document);
  const testsupport::ProgramOutput out = testsupport::RunProgramOutput(argv, 900, "");
  r.shownSeconds = NumberAfterKey(out.out, "list shown: ") / 1000.0;
  r.rows = static_cast<long long>(NumberAfterKey(out.out, "ms since the process started, "));
  r.loader = NumberAfterKey(out.out, "dynamic loader: ");
  r.fonts = NumberAfterKey(out.out, "fontconfig: ");
  r.own = NumberAfterKey(out.out, "the program itself: ");
  if (out.code != 0 || r.shownSeconds <= 0 || r.loader < 0)
    r.error = "the whole process of " + document + " showed no list (" + out.out + out.err + ")";
  else
    r.ok = true;
  return r;
}

// The database rows as a user gets them: the program started on a database
// document (0 a SQLite ODBC file, 1 PostgreSQL, 2 MariaDB as installed),
// "user?odbc|<connection>|<prefix>" with the user's password in a file only
// its owner reads, by scripts/whole-process (perf over the whole process),
// and in the same round, one before the other in turn, on the native file
// of the same termbase, the reference. A round counts only when both lists
// showed a row for every term of the file's first language. Counters:
// shown_s (median and range), native_shown_s, x_native (the rounds'
// ratios), loader_pct, fontconfig_pct and own_pct (the dynamic loader's,
// fontconfig's and the program's own share of the samples, median and
// range), and the same shares of the native file's runs. Run on a display
// (xvfb-run -n N) so that no run starts an Xvfb of its own.
void BM_WholeProcessDatabase(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int concepts = static_cast<int>(state.range(1));
  const int shape = static_cast<int>(state.range(2));
  state.SetLabel(std::string(kind == 0 ? "SQLite file" : kind == 1 ? "PostgreSQL" : "MariaDB") + ", " +
                 bench::ShapeName(shape));
  const char* display = getenv("DISPLAY");
  if (!display || !*display) return state.SkipWithError("no DISPLAY: run it under xvfb-run -n N");
  testsupport::TempDir dir;
  std::wstring ds;
  const std::string prefix = "wp" + std::to_string(concepts) + "s" + std::to_string(shape) + "_";
  if (kind == 0) {
    if (!dbtest::HaveSQLite(dir.wpath())) return state.SkipWithError("the SQLite ODBC driver is not installed");
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/termbase.sqlite";
  } else if (kind == 1) {
    if (!Server().Running()) return state.SkipWithError(Server().Why().c_str());
    ds = Server().ConnectionString();
  } else {
    if (!MariaDbAsInstalled().Running()) return state.SkipWithError(MariaDbAsInstalled().Why().c_str());
    ds = MariaDbAsInstalled().ConnectionString();
  }
  ds += L"|" + tFromUTF8(prefix);
  const std::string native = dir.file("termbase.nomyra");
  bench::tsShapeCounts counts;
  static std::string why;
  {
    tcServiceDoubles doubles;
    auto doc = bench::ImportTbx(bench::ShapedTermbase(shape, concepts, &counts).path);
    if (!doc) return state.SkipWithError("import failed");
    std::wstring error;
    if (!tHalvorFileSave(*doc, tFromUTF8(native), error)) return state.SkipWithError("native save failed");
    if (SaveIntoNewDatabase(*doc, ds, why) < 0) return state.SkipWithError(why.c_str());
  }
  // The first administrator the save made; the password in a file of its
  // owner's, as a user gives it (never on the command line).
  const std::string passwordFile = dir.file("anna.pw");
  testsupport::WriteFile(passwordFile, "secret\n");
  chmod(passwordFile.c_str(), 0600);
  const std::string document = "anna?odbc|" + tToUTF8(ds);
  // The program beside this benchmark's folder (build/bin/nomyra).
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string build = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  build = build.substr(0, build.find_last_of('/'));
  build = build.substr(0, build.find_last_of('/'));
  setenv("NOMYRA_BUILD_DIR", build.c_str(), 1);
  // A warm-up: the program's files, the native file and the database's
  // pages read once.
  WholeProcess(native, "");
  WholeProcess(document, passwordFile);
  std::vector<double> shown, nativeShown, ratio, loader, fonts, own, nativeLoader, nativeFonts, nativeOwn;
  for (auto _ : state) {
    const bool nativeFirst = shown.size() % 2 == 1;
    tsWholeProcess ref;
    if (nativeFirst) ref = WholeProcess(native, "");
    const tsWholeProcess run = WholeProcess(document, passwordFile);
    if (!nativeFirst) ref = WholeProcess(native, "");
    if (!run.ok || !ref.ok) {
      why = run.ok ? ref.error : run.error;
      return state.SkipWithError(why.c_str());
    }
    if (run.rows != counts.firstLanguageTerms || ref.rows != counts.firstLanguageTerms) {
      why = "the lists showed " + std::to_string(run.rows) + " rows (the database) and " + std::to_string(ref.rows) +
            " (the native file) of a termbase with " + std::to_string(counts.firstLanguageTerms) +
            " terms in its first language";
      return state.SkipWithError(why.c_str());
    }
    shown.push_back(run.shownSeconds);
    nativeShown.push_back(ref.shownSeconds);
    ratio.push_back(run.shownSeconds / ref.shownSeconds);
    loader.push_back(run.loader);
    fonts.push_back(run.fonts);
    own.push_back(run.own);
    nativeLoader.push_back(ref.loader);
    nativeFonts.push_back(ref.fonts);
    nativeOwn.push_back(ref.own);
  }
  SetMedianAndRange(state, "shown", "_s", shown);
  state.counters["native_shown_s"] = bench::Median(nativeShown);
  SetMedianAndRange(state, "x_native", "", ratio);
  SetMedianAndRange(state, "loader", "_pct", loader);
  SetMedianAndRange(state, "fontconfig", "_pct", fonts);
  SetMedianAndRange(state, "own", "_pct", own);
  SetMedianAndRange(state, "native_loader", "_pct", nativeLoader);
  SetMedianAndRange(state, "native_fontconfig", "_pct", nativeFonts);
  state.counters["native_own_pct"] = bench::Median(nativeOwn);
}

BENCHMARK(BM_BareEntryInsert)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportTermbase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveOneChangedEntry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveThousandChangedEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareTreeRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenFromCache)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CacheFileSizeOverRounds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BarePreparedInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableLayerBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SQLiteOpenBesideNative)
    ->Args({5783, bench::kShapeGenerated})
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_SQLiteHeldIDLookup)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
BENCHMARK(BM_SQLiteSmallSaveByPageSize)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
BENCHMARK(BM_SQLiteSaveChangedEntries)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_SQLiteSaveBesideImport)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ServerSaveAs)->Args({5783, 0})->Args({5783, 1})->Args({5783, 2})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The concepts, the server (0 PostgreSQL, 1 MariaDB) and the shape: every
// shape on both servers.
void OnBothServersEveryShape(benchmark::internal::Benchmark* b) {
  for (int server = 0; server < 2; ++server)
    for (int shape = 0; shape < bench::kShapes; ++shape)
      b->Args({shape == bench::kShapeManyLanguages ? 13649 : 100000, server, shape});
}
BENCHMARK(BM_ServerLoadAll)
    ->Apply(OnBothServersEveryShape)
    ->Args({1000000, 0, bench::kShapeGenerated})
    ->Args({1000000, 1, bench::kShapeGenerated})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// The database document (0 SQLite, 1 PostgreSQL, 2 MariaDB) of every shape.
void OnEveryDatabaseEveryShape(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 3; ++kind)
    for (int shape = 0; shape < bench::kShapes; ++shape)
      b->Args({kind, shape == bench::kShapeManyLanguages ? 13649 : 100000, shape});
}
BENCHMARK(BM_WholeProcessDatabase)
    ->Apply(OnEveryDatabaseEveryShape)
    ->Unit(benchmark::kSecond)
    ->Iterations(5)
    ->UseRealTime();
