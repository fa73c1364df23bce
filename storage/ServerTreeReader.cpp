#include "storage/ServerTreeReader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/log/Log.h"
#include "storage/odbc/DbTable.h"

namespace {

// Wipes a secret's bytes before its memory goes.
void Wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

// The first of the keys the data source sets: the connection string's own
// attributes first, then those of the data source it names (or that
// `info` names) in odbc.ini.
class tcSourceValues {
 public:
  explicit tcSourceValues(const tsDbConnectInfo& info) {
    if (tIsConnectionString(info.datasource)) {
      m_sString = info.datasource;
      m_sDsn = tConnectionStringValue(info.datasource, L"DSN");
    } else {
      m_sDsn = info.datasource;
    }
  }
  ~tcSourceValues() { std::fill(m_sString.begin(), m_sString.end(), L' '); }
  std::string Get(std::initializer_list<const wchar_t*> keys) const {
    for (const wchar_t* key : keys) {
      const std::wstring v = tConnectionStringValue(m_sString, key);
      if (!v.empty()) return tToUTF8(v);
    }
    if (!m_sDsn.empty())
      for (const wchar_t* key : keys) {
        const std::wstring v = tOdbcDataSourceSetting(m_sDsn, key);
        if (!v.empty()) return tToUTF8(v);
      }
    return std::string();
  }

 private:
  std::wstring m_sString, m_sDsn;
};

// Whether a driver's yes/no attribute is yes ("1", "yes", "on", "true").
bool IsOn(const std::string& v) {
  const std::string l = tToUTF8(tMakeLower(tFromUTF8(v)));
  return l == "1" || l == "yes" || l == "on" || l == "true" || l == "y";
}

// Readers at most a load opens: they keep ahead of the threads that build
// the entries, on the processors this process may run on (more only take
// turns with the builders).
int ReaderConnections(size_t workers) {
  const size_t most = std::clamp<size_t>(static_cast<size_t>(tUsableProcessors()) / 2, 2, 8);
  return static_cast<int>(std::max<size_t>(1, std::min(workers, most)));
}

}  // namespace

tsServerSource::~tsServerSource() { Wipe(password); }

tcServerTreeReader::tcServerTreeReader(tsServerSource source) : m_Source(std::move(source)) {}
tcServerTreeReader::~tcServerTreeReader() = default;

int64_t tcServerTreeReader::tsTextRow::Int(int i) const {
  if (IsNull(i)) return 0;
  const char* p = values[i];
  const char* end = p + lengths[i];
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  int64_t v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
  return negative ? -v : v;
}

namespace {
std::function<void()>& tServerBetweenStatements() {
  static std::function<void()> call;
  return call;
}
}  // namespace

void tcServerTreeReader::SetBetweenStatements(std::function<void()> call) {
  tServerBetweenStatements() = std::move(call);
}
const std::function<void()>& tcServerTreeReader::BetweenStatements() { return tServerBetweenStatements(); }

bool tcServerTreeReader::ReadHeaders(const tcDbTable& sections, const tcDbTable& entries, const tRowHandler& row,
                                     std::string& why) {
  why.clear();
  const std::vector<std::string> statements = HeaderSql(sections, entries);
  if (statements.empty() || !IsUsable()) return false;
  std::unique_ptr<tcConnection> c = Connect(why);
  if (!c) return false;
  return c->ReadInOneState(statements, row, why);
}

bool tcServerTreeReader::SourceSettings(teDbms dbms, const tsDbConnectInfo& info, tsServerSource& source,
                                        std::string& why) {
  const tcSourceValues values(info);
  source.dbms = dbms;
  source.answerSeconds = std::max(2, tGetDatabaseAnswerSeconds());
  source.user = tToUTF8(info.user);
  source.password = tToUTF8(info.password);
  if (dbms == dbmsPOSTGRES) {
    // psqlODBC's names; it hands its pqopt (libpq's own options) on.
    source.host = values.Get({L"Servername", L"Server"});
    source.port = values.Get({L"Port"});
    if (source.user.empty()) source.user = values.Get({L"UID", L"Username", L"User"});
    if (source.password.empty()) source.password = values.Get({L"PWD", L"Password"});
    const std::string sslmode = values.Get({L"SSLmode"});
    if (!sslmode.empty()) source.tls.emplace_back("sslmode", sslmode);
    const std::string pqopt = values.Get({L"pqopt", L"D5"});
    if (!pqopt.empty()) source.tls.emplace_back("pqopt", pqopt);
    return true;
  }
  if (dbms != dbmsMY_SQL) {
    why = "the product has no client library here";
    return false;
  }
  // MariaDB Connector/ODBC's names.
  if (!values.Get({L"USE_MYCNF", L"READMYCNF"}).empty() && IsOn(values.Get({L"USE_MYCNF", L"READMYCNF"}))) {
    why = "the data source reads its settings from my.cnf";
    return false;
  }
  const std::string options = values.Get({L"OPTION", L"OPTIONS"});
  if (!options.empty() && (std::strtoul(options.c_str(), nullptr, 10) & 65536u)) {
    why = "the data source reads its settings from my.cnf";
    return false;
  }
  source.host = values.Get({L"SERVER"});
  source.port = values.Get({L"PORT"});
  source.socket = values.Get({L"SOCKET"});
  if (source.user.empty()) source.user = values.Get({L"UID", L"USER"});
  if (source.password.empty()) source.password = values.Get({L"PWD", L"PASSWORD"});
  for (const wchar_t* key : {L"SSLKEY", L"SSLCERT", L"SSLCA", L"SSLCAPATH", L"SSLCIPHER", L"SSLVERIFY",
                             L"TLSPEERFP", L"TLSPEERFPLIST", L"SSLCRL", L"SSLCRLPATH", L"TLSVERSION", L"FORCETLS",
                             L"SERVERKEY"}) {
    std::string v = values.Get({key});
    // Switches as "1" or nothing.
    if (std::wstring(key) == L"SSLVERIFY" || std::wstring(key) == L"FORCETLS") v = IsOn(v) ? "1" : "";
    if (!v.empty()) source.tls.emplace_back(tToUTF8(key), v);
  }
  const std::string read = values.Get({L"READ_TIMEOUT"});
  if (!read.empty() && std::atoi(read.c_str()) > 0) source.answerSeconds = std::atoi(read.c_str());
  return true;
}

std::unique_ptr<tcServerTreeReader> tcServerTreeReader::Make(const tsDbConnectInfo& info, tcDb& worker) {
  const teDbms dbms = worker.Dbms();
  if (dbms != dbmsPOSTGRES && dbms != dbmsMY_SQL) return nullptr;
  tsServerSource source;
  std::string why;
  if (!SourceSettings(dbms, info, source, why)) {
    tcLog::LogStr(("The tree table is read through ODBC: " + why).c_str());
    return nullptr;
  }
  // The ODBC connection's own database, schema, user and encryption: the
  // reader reads the same tables, as the same user, never less encrypted.
  auto text = [&](int column) {
    tsDbValue v;
    return worker.GetData(column, DBCOL_TEXT, v) && !v.isNull ? tToUTF8(v.text) : std::string();
  };
  bool asked = false;
  std::string user;
  if (dbms == dbmsPOSTGRES) {
    asked = worker.ExecSql(
                L"SELECT current_database(), current_schema(), session_user, CASE WHEN (SELECT ssl FROM pg_stat_ssl "
                L"WHERE pid = pg_backend_pid()) THEN 1 ELSE 0 END") &&
            worker.GetNext();
    if (asked) {
      source.database = text(0);
      source.schema = text(1);
      user = text(2);
      source.odbcTls = text(3) == "1";
    }
  } else {
    asked = worker.ExecSql(L"SELECT DATABASE(), SUBSTRING_INDEX(USER(), '@', 1)") && worker.GetNext();
    if (asked) {
      source.database = text(0);
      user = text(1);
      while (worker.GetNext()) {
      }
      asked = worker.ExecSql(L"SHOW SESSION STATUS LIKE 'Ssl_cipher'");
      if (asked && worker.GetNext()) source.odbcTls = !text(1).empty();
    }
  }
  while (asked && worker.GetNext()) {
  }
  // The questions leave no transaction open.
  worker.RollbackTrans();
  if (!asked || source.database.empty() || (dbms == dbmsPOSTGRES && source.schema.empty())) {
    tcLog::LogStr("The tree table is read through ODBC: the connection's database could not be told");
    return nullptr;
  }
  if (source.user.empty()) source.user = user;
  return dbms == dbmsPOSTGRES ? tMakePgTreeReader(std::move(source)) : tMakeMariaDbTreeReader(std::move(source));
}

void tcServerTreeReader::GiveUp(const std::string& why) {
  if (!m_bUnusable.exchange(true)) tcLog::LogStr(("The tree table is read through ODBC: " + why).c_str());
}

bool tcServerTreeReader::ReadRanges(tsBulkLoadJob& job, const tcDbTable& tree, const std::vector<std::wstring>& bounds,
                                    int connections, std::vector<char>& done, bool& stateMoved) {
  stateMoved = false;
  const size_t ranges = bounds.size() + 1;
  done.assign(ranges, 0);
  const size_t n = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(std::max(1, connections)), ranges));
  std::vector<std::unique_ptr<tcConnection>> open = OpenInState(job, n, stateMoved);
  if (open.empty()) return false;
  ReadOnEach(open, job, tree, bounds, done);
  open.clear();
  ++m_nReads;
  return true;
}

std::vector<std::unique_ptr<tcServerTreeReader::tcConnection>> tcServerTreeReader::OpenInState(tsBulkLoadJob& job,
                                                                                                size_t n,
                                                                                                bool& stateMoved) {
  // Every connection is made and joins the state on a thread of its own.
  std::vector<std::unique_ptr<tcConnection>> open(n);
  std::vector<std::string> whys(n);
  std::vector<char> connected(n, 0);
  {
    std::vector<std::thread> starts;
    for (size_t i = 0; i < n; ++i)
      starts.emplace_back([&, i] {
        tRunLoadPart(job, [&] {
          std::unique_ptr<tcConnection> c = Connect(whys[i]);
          if (!c) return;
          connected[i] = 1;
          if (c->Join(job, whys[i])) open[i] = std::move(c);
        });
      });
    for (std::thread& t : starts) t.join();
  }
  open.erase(std::remove(open.begin(), open.end(), nullptr), open.end());
  if (!open.empty()) return open;
  const std::string why = whys.empty() ? std::string("no connection") : whys[0];
  // A connection that can't be made won't be made at the next load either;
  // a state that can't be joined (a save came in between) may.
  if (std::find(connected.begin(), connected.end(), 1) == connected.end()) {
    GiveUp(why);
  } else {
    stateMoved = true;
    tcLog::LogStr(("This load's tree table is read through ODBC: " + why).c_str());
  }
  return open;
}

void tcServerTreeReader::ReadOnEach(std::vector<std::unique_ptr<tcConnection>>& open, tsBulkLoadJob& job,
                                    const tcDbTable& tree, const std::vector<std::wstring>& bounds,
                                    std::vector<char>& done) {
  const size_t ranges = bounds.size() + 1;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable ended;
  size_t running = open.size();
  std::vector<std::thread> readers;
  for (auto& c : open)
    readers.emplace_back([&, c = c.get()] {
      tRunLoadPart(job, [&] {
        std::vector<tsTreeRow> rows;
        std::string why;
        while (!job.abort.load()) {
          const size_t k = next++;
          if (k >= ranges) break;
          rows.clear();
          if (!c->Read(RangeSql(tree, tEntryRangeLiteralWhere(tree, bounds, k)), job, rows, why)) {
            // Its range is left to the first worker.
            if (!job.abort.load()) tcLog::LogStr(("A range of the tree table is read through ODBC: " + why).c_str());
            break;
          }
          if (job.abort.load()) break;
          std::vector<tsTreeRow> rest = tBatchRangeRows(job, rows);
          tQueueBatch(job, std::move(rest));
          done[k] = 1;
        }
      });
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      ended.notify_all();
    });
  {
    // A cancelled load ends the reads that wait for the server.
    std::unique_lock<std::mutex> lock(mutex);
    bool cancelled = false;
    while (running > 0) {
      ended.wait_for(lock, std::chrono::milliseconds(100));
      if (!cancelled && job.abort.load()) {
        cancelled = true;
        for (auto& c : open) c->Cancel();
      }
    }
  }
  for (std::thread& t : readers) t.join();
}

bool tReadRangesThroughServerLibrary(tsBulkLoadJob& job, const std::vector<std::wstring>& bounds,
                                     std::vector<char>& done) {
  tcServerTreeReader* reader = job.serverTree;
  if (!reader || !reader->IsUsable() || job.tables.empty()) return false;
  if (tStartOneState(job, 1) == 0) return true;
  // A state the reader's connections can join: PostgreSQL's exported
  // snapshot, MariaDB's stamp in a consistent snapshot.
  if (!job.oneState || (job.tables[0]->Dbms() == dbmsPOSTGRES && job.snapshot.empty())) return false;
  bool stateMoved = false;
  if (reader->ReadRanges(job, *job.tables[0], bounds, ReaderConnections(job.tables.size()), done, stateMoved)) {
    job.readDirectly = true;
    return true;
  }
  // The connections were made but could not join the first worker's state
  // (a save came in between): that worker reads every range in its
  // snapshot, one state by itself, as ODBC workers whose stamps differ do.
  if (stateMoved) tcLog::LogStr("A save came in while the load's snapshots were taken: the load reads on one connection");
  return stateMoved;
}

std::string tEntryRangeLiteralWhere(const tcDbTable& table, const std::vector<std::wstring>& bounds, size_t k) {
  const std::string column = tToUTF8(table.IndexedCol("entry_id").ToStdWstring());
  // The bounds are entry ids in decimal: nothing else goes into the text.
  auto literal = [](const std::wstring& bound) {
    std::string s = "'";
    for (wchar_t c : bound)
      if ((c >= L'0' && c <= L'9') || c == L'-') s += static_cast<char>(c);
    return s + "'";
  };
  std::string where;
  if (k > 0 && k - 1 < bounds.size()) where = column + " >= " + literal(bounds[k - 1]);
  if (k < bounds.size()) where += (where.empty() ? "" : " AND ") + column + " < " + literal(bounds[k]);
  return where;
}

void tAddServerRow(const tsBulkLoadJob& job, tsWantedCache& cache, std::vector<tsTreeRow>& rows, int32_t node,
                   const char* entry, size_t entryBytes, int32_t type, const char* data, size_t dataBytes,
                   int32_t sortOrder, uint64_t storedBytes) {
  // The entry id's leading digits, as the ODBC path reads them.
  uint32_t v = 0;
  for (size_t i = 0; i < entryBytes && entry[i] >= '0' && entry[i] <= '9'; ++i)
    v = v * 10 + static_cast<uint32_t>(entry[i] - '0');
  const int32_t id = static_cast<int32_t>(v);
  if (!cache.known || id != cache.last) {
    cache.known = true;
    cache.last = id;
    tNoteLoadEntry(id);
    cache.keep = job.wanted && job.wanted->Has(id);
  }
  if (!cache.keep) return;
  tsTreeRow& r = rows.emplace_back();
  r.nodeID = node;
  r.entryID = id;
  r.typeID = type;
  r.sortOrder = sortOrder;
  // The server left out a text longer than a field may be.
  if (!data && storedBytes > tGetFieldByteLimit()) {
    r.tooLong = static_cast<size_t>(storedBytes);
    return;
  }
  // NULL data is an empty text.
  if (data) tSetTreeRowData(r, reinterpret_cast<const unsigned char*>(data), dataBytes);
}

int tcServerTreeReader::RunLong(const std::string&, const std::function<bool()>&, std::string&) { return -1; }

tcLongStatements::tcLongStatements(tcDb* db, tcServerTreeReader* reader, std::function<bool()> goOn)
    : m_pDb(db && (reader || db->Dbms() == dbmsSQLITE) ? db : nullptr) {
  if (!m_pDb) return;
  if (!reader) {
    m_pDb->SetLongStatements([db, goOn = std::move(goOn)](const std::wstring& sql, std::wstring& error) {
      return db->ExecWatchedSql(sql, goOn, error);
    });
    return;
  }
  m_pDb->SetLongStatements([reader, goOn = std::move(goOn)](const std::wstring& sql, std::wstring& error) {
    std::string why;
    const int ran = reader->RunLong(tToUTF8(sql), goOn, why);
    if (ran == 0) error = tFromUTF8(why);
    if (ran >= 0) kwLog(L"Long statement %ls: %ls", ran ? L"done" : L"failed", tFromUTF8(why).c_str());
    return ran;
  });
}

tcLongStatements::~tcLongStatements() {
  if (m_pDb) m_pDb->SetLongStatements(nullptr);
}
