#include "storage/BulkLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "common/Reporters.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Threads.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/ServerTreeReader.h"
#include "storage/odbc/Db.h"
#include "storage/odbc/DbTable.h"

tcBulkLoader::tcBulkLoader(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                           tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
                           tcLostWorkWarnings& lostWork, tsODBCState& state, tcNode* node, bool& invalidated,
                           bool& cancelled)
    : m_IO(io),
      m_Tables(tables),
      m_Connection(connection),
      m_Runner(runner),
      m_Checkouts(checkouts),
      m_Loaded(loaded),
      m_Poll(poll),
      m_LostWork(lostWork),
      m_State(state),
      m_pNode(node),
      m_bInvalidated(invalidated),
      m_bCancelled(cancelled) {}

bool tcBulkLoader::Load(const std::vector<tcNode*>& entries, bool longStyle, bool showProgress) {
  for (;;) {  // again after a reconnect
    m_bCancelled = false;
    m_bInvalidated = false;
    tcStopWatch callWatch;
    kwLogN(L"<%ls>", L"LoadEntries");
    std::unique_ptr<tsBulkLoadJob> job = MakeJob(entries);
    if (!job) {
      const long ms = callWatch.Time();
      kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
      return true;
    }
    m_nTotal = static_cast<int>(job->ids.size());
    PlanReads(*job);
    if (showProgress)
      m_pProgress = tReporterOf(&m_IO).StartProgress(g_LocEngine.FindTranslation("ZVDICT_LOADING"),
                                                     L"0/" + std::to_wstring(m_nTotal), m_nTotal + 10,
                                                     longStyle ? 15 : 7);
    Consume(*job);
    if (job->readDirectly.load()) ++m_State.nDirectTreeReads;
    m_pProgress.reset();
    const long ms = callWatch.Time();
    kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
    if (!job->failed.load()) return true;
    tcLog::LogStr("LoadEntries failed");
    if (!job->lost.load()) {
      // What stopped it, for the user: the entry and the reason.
      std::wstring why;
      {
        std::lock_guard<std::mutex> lock(job->mutex);
        why = job->failure;
      }
      m_IO.AddLoadProblem(teReportSeverity::Error, why.empty() ? tBulkLoadFailureText(0, L"") : why);
      return false;
    }
    tcLog::LogStr("Fail due to lost connection, attempting reconnection");
    // The main connection is tested by the reconnect; a worker's broken
    // link counts as the main one's.
    if (tcDb* db = m_Connection.Main()) db->SetConnectionLost(true);
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}

std::unique_ptr<tsBulkLoadJob> tcBulkLoader::MakeJob(const std::vector<tcNode*>& entries) const {
  auto job = std::make_unique<tsBulkLoadJob>();
  for (tcNode* n : entries) {
    if (!n || !n->IsKindOfClass(NODE_ENTRY)) continue;
    const uint32_t id = n->GetID();
    if (m_Loaded.Has(id) || m_Loaded.HeldInMemory(id) || static_cast<tcEntry*>(n)->IsNew()) continue;
    job->ids.push_back(static_cast<int32_t>(id));
  }
  if (job->ids.empty()) return nullptr;
  return job;
}

void tcBulkLoader::PlanReads(tsBulkLoadJob& job) const {
  for (auto& t : m_Tables.WorkerTrees()) job.tables.push_back(t.get());
  job.batchSize = m_State.nBatchSize;
  if (const tcDbTable* info = m_Tables.Info())
    job.stampSql = (L"SELECT " + info->Col("document_modified") + L" FROM " + info->GetName()).ToStdWstring();
  const tcDocument* doc = m_IO.GetDoc();
  size_t documentEntries = 0;
  for (int i = 0; doc && i < doc->GetNumSections(); ++i)
    documentEntries += static_cast<size_t>(doc->GetSection(i)->GetNumEntries());
  if (job.tables.empty()) return;
  const bool streams = job.tables[0]->GetDb()->StreamsRows();
  // Read from the SQLite file, the whole table costs no more than one
  // batch: any load of at least half the entries reads it.
  tcSQLiteTreeReader* file = m_Connection.TreeFile();
  const bool fromFile = file && file->IsUsable();
  job.wholeTable = tBulkQueryWholeTable(job.ids.size(), documentEntries, job.batchSize, streams) ||
                   (fromFile && job.ids.size() * 2 >= documentEntries);
  if (job.wholeTable && fromFile) job.directTree = file;
  // A connection that hands out a result only whole reads most of the
  // table in ranges of entries through the entry index, on every worker.
  job.ranges = !job.wholeTable && tBulkQueryInRanges(job.ids.size(), documentEntries, job.batchSize, streams);
  tcServerTreeReader* server = m_Connection.ServerTree();
  if (job.ranges && server && server->IsUsable()) job.serverTree = server;
}

namespace {
// The number of entry-building threads a setting or test chose (-1: by the machine).
std::atomic<int> g_nEntryBuilders{-1};
}

int tEntryBuilderThreads() {
  const int set = g_nEntryBuilders.load();
  return set >= 0 ? set : std::clamp(tUsableProcessors() - 1, 1, 4);
}

void tSetEntryBuilderThreads(int n) { g_nEntryBuilders = n; }

namespace {
// The builder threads of one load: each takes the next finished batch the
// readers queued, makes its nodes on the structure's copy and hands the
// batch to the loading thread. They end when the readers are done and
// every batch is taken, or when the job is stopped.
class tcBuilders {
 public:
  tcBuilders(tsBulkLoadJob& job, const tcBuildStructure& structure, int threads)
      : m_Job(job), m_Structure(structure), m_nRunning(threads) {
    for (int i = 0; i < threads; ++i) m_aThreads.emplace_back([this] { Run(); });
  }
  ~tcBuilders() {
    m_Job.ready.notify_all();
    for (std::thread& t : m_aThreads) t.join();
  }
  tcBuilders(const tcBuilders&) = delete;
  tcBuilders& operator=(const tcBuilders&) = delete;

  // Waits up to `wait` for made batches and takes them; false once every
  // builder has ended and nothing is left to take.
  bool Take(std::deque<std::unique_ptr<tsBuiltBatch>>& out, std::chrono::milliseconds wait) {
    if (m_aThreads.empty()) return MakeHere(out, wait);
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Made.wait_for(lock, wait, [&] { return !m_Batches.empty() || m_nRunning == 0; });
    out.swap(m_Batches);
    return !out.empty() || m_nRunning != 0;
  }

 private:
  // Without builder threads: the batches that came, made on this thread.
  bool MakeHere(std::deque<std::unique_ptr<tsBuiltBatch>>& out, std::chrono::milliseconds wait) {
    std::deque<std::vector<tsTreeRow>> came;
    bool more = false;
    {
      std::unique_lock<std::mutex> lock(m_Job.mutex);
      m_Job.ready.wait_for(lock, wait, [&] {
        return !m_Job.results.empty() || m_Job.done.load() || m_Job.abort.load();
      });
      came.swap(m_Job.results);
      more = !m_Job.done.load() && !m_Job.abort.load();
    }
    for (std::vector<tsTreeRow>& rows : came) {
      auto batch = std::make_unique<tsBuiltBatch>();
      batch->rows = std::move(rows);
      tcEntryBuilder::Make(m_Structure, batch->rows.data(), batch->rows.data() + batch->rows.size(), *batch);
      out.push_back(std::move(batch));
    }
    return more || !out.empty();
  }

  void Run() {
    // Whatever a batch throws stops the load, not the program.
    tRunLoadPart(m_Job, [this] { MakeBatches(); });
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      --m_nRunning;
    }
    m_Made.notify_all();
  }

  void MakeBatches() {
    for (;;) {
      std::vector<tsTreeRow> rows;
      {
        std::unique_lock<std::mutex> lock(m_Job.mutex);
        // Bounded: a stop is also seen without a notice.
        m_Job.ready.wait_for(lock, std::chrono::milliseconds(200), [&] {
          return !m_Job.results.empty() || m_Job.done.load() || m_Job.abort.load();
        });
        if (m_Job.abort.load()) break;
        if (m_Job.results.empty()) {
          if (m_Job.done.load()) break;
          continue;
        }
        rows = std::move(m_Job.results.front());
        m_Job.results.pop_front();
      }
      auto batch = std::make_unique<tsBuiltBatch>();
      batch->rows = std::move(rows);
      if (!batch->rows.empty()) tNoteLoadEntry(batch->rows.front().entryID);
      tcEntryBuilder::Make(m_Structure, batch->rows.data(), batch->rows.data() + batch->rows.size(), *batch);
      {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Batches.push_back(std::move(batch));
      }
      m_Made.notify_one();
    }
  }

  tsBulkLoadJob& m_Job;
  const tcBuildStructure& m_Structure;
  std::mutex m_Mutex;  // guards m_Batches and m_nRunning
  std::condition_variable m_Made;
  std::deque<std::unique_ptr<tsBuiltBatch>> m_Batches;
  int m_nRunning;
  std::vector<std::thread> m_aThreads;
};
}  // namespace

void tcBulkLoader::Consume(tsBulkLoadJob& job) {
  m_Watch.Restart();
  m_Rate = tsLoadRate();
  m_nProcessed = 0;
  tcDocument* doc = m_IO.GetDoc();
  // Entries come in the order of their ids as texts, not as numbers:
  // without a bound the node index would take many of the higher ids into
  // its map first and move them into its table later. Every id so far
  // handed out is below the assigner's next one; the index makes pages
  // only where ids fall.
  if (doc && doc->GetIDAssigner()) doc->ExpectNodes(doc->GetIDAssigner()->GetNextID() / 2 + 1);
  // The builders read this copy, never the structure itself; a batch made
  // on it is made again where the structure changed before it joins.
  std::unique_ptr<tcBuildStructure> structure;
  if (doc) {
    tcReadLocker lock(doc->GetLock());
    structure = std::make_unique<tcBuildStructure>(*doc->GetDTD());
  } else {
    tcDTD none;
    structure = std::make_unique<tcBuildStructure>(none);
  }
  {
    const tcODBCRunner::tcBulkLoad bulkLoad(m_Runner);
    std::thread feeder(tRunBulkQueryThreads, std::ref(job));
    {
      tcBuilders builders(job, *structure, tEntryBuilderThreads());
      std::deque<std::unique_ptr<tsBuiltBatch>> own;
      // A failure here (memory ran out) stops the threads too: they are
      // joined before the call returns, whatever happened.
      tRunLoadPart(job, [&] {
        for (;;) {
          const bool more = builders.Take(own, std::chrono::milliseconds(200));
          JoinBatches(job, own);
          // A load that makes no progress (the server does not answer) can
          // be cancelled too.
          if (m_pProgress && !m_bCancelled) MoveProgress(job, true);
          if (!more) break;
        }
      });
    }
    feeder.join();
    // Batches no builder took (the job was stopped) go with the job.
  }
  if (doc) doc->ExpectNodes(0);
}

void tcBulkLoader::JoinBatches(tsBulkLoadJob& job, std::deque<std::unique_ptr<tsBuiltBatch>>& batches) {
  while (!batches.empty()) {
    std::unique_ptr<tsBuiltBatch> batch = std::move(batches.front());
    batches.pop_front();
    if (job.failed.load() || job.lost.load() || m_bCancelled) continue;
    if (!batch->rows.empty()) tNoteLoadEntry(batch->rows.front().entryID);
    {
      // The document is written per batch, never across a database wait.
      tcWriteLocker lock(m_IO.GetDoc()->GetLock());
      bool batchInvalidated = false;
      const tsTreeRow* rows = batch->rows.data();
      if (!tcEntryBuilder(m_IO, m_Checkouts, m_Loaded, m_Poll, m_LostWork, batchInvalidated, false, m_pNode)
               .Join(*batch, rows, rows + batch->rows.size()))
        kwLogWarning(L"%ls", L"LoadAll error during process load");
      m_bInvalidated = m_bInvalidated || batchInvalidated;
      // Its nodes no entry took go while the document is still locked.
      batch.reset();
    }
    ++m_nProcessed;
    if (m_pProgress && m_pProgress->ShouldUpdate() && !MoveProgress(job, false)) batches.clear();
  }
}

bool tcBulkLoader::MoveProgress(tsBulkLoadJob& job, bool more) {
  const int done = std::min(m_nTotal, m_nProcessed * job.batchSize);
  const std::wstring text = tLoadProgressText(done, m_nTotal, m_Watch.Time(), m_Rate);
  if (m_pProgress->Update(done, more ? text + L" ..." : text)) return true;
  m_bCancelled = true;
  tcLog::LogStr("Cancelling remaining query batches.");
  tcLog::LogStr("Resume work");
  job.abort = true;
  // Statements still waiting for the server end now.
  for (tcDbTable* t : job.tables) t->Cancel();
  return false;
}
