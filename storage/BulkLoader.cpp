#include "storage/BulkLoader.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "common/Reporters.h"
#include "fendcore/app/Progress.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"
#include "storage/ODBC.h"

tcBulkLoader::tcBulkLoader(tcODBC& io, tcNode* node, bool& invalidated, bool& cancelled)
    : m_IO(io), m_pNode(node), m_bInvalidated(invalidated), m_bCancelled(cancelled) {}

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
    if (job->readDirectly.load()) ++m_IO.m_nDirectTreeReads;
    m_pProgress.reset();
    const long ms = callWatch.Time();
    kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
    if (!job->failed.load()) return true;
    tcLog::LogStr("LoadEntries failed");
    if (!job->lost.load()) return false;
    tcLog::LogStr("Fail due to lost connection, attempting reconnection");
    // The main connection is tested by the reconnect; a worker's broken
    // link counts as the main one's.
    if (tcDb* db = m_IO.GetMainConnection()) db->SetConnectionLost(true);
    if (m_IO.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}

std::unique_ptr<tsBulkLoadJob> tcBulkLoader::MakeJob(const std::vector<tcNode*>& entries) const {
  auto job = std::make_unique<tsBulkLoadJob>();
  for (tcNode* n : entries) {
    if (!n || !n->IsKindOfClass(NODE_ENTRY)) continue;
    const uint32_t id = n->GetID();
    if (m_IO.m_Loaded.count(id) || m_IO.Checkouts().Holds(id) || static_cast<tcEntry*>(n)->IsNew()) continue;
    job->ids.push_back(static_cast<int32_t>(id));
  }
  if (job->ids.empty()) return nullptr;
  return job;
}

void tcBulkLoader::PlanReads(tsBulkLoadJob& job) const {
  for (auto& t : m_IO.m_aThreadTrees) job.tables.push_back(t.get());
  job.batchSize = m_IO.m_nBatchSize;
  if (const tcDbTable* info = m_IO.m_pInfo.get())
    job.stampSql = (L"SELECT " + info->Col("document_modified") + L" FROM " + info->GetName()).ToStdWstring();
  const tcDocument* doc = m_IO.GetDoc();
  size_t documentEntries = 0;
  for (int i = 0; doc && i < doc->GetNumSections(); ++i)
    documentEntries += static_cast<size_t>(doc->GetSection(i)->GetNumEntries());
  if (job.tables.empty()) return;
  const bool streams = job.tables[0]->GetDb()->StreamsRows();
  // Read from the SQLite file, the whole table costs no more than one
  // batch: any load of at least half the entries reads it.
  tcSQLiteTreeReader* file = m_IO.m_pTreeFile.get();
  const bool fromFile = file && file->IsUsable();
  job.wholeTable = tBulkQueryWholeTable(job.ids.size(), documentEntries, job.batchSize, streams) ||
                   (fromFile && job.ids.size() * 2 >= documentEntries);
  if (job.wholeTable && fromFile) job.directTree = file;
  // A connection that hands out a result only whole reads most of the
  // table in ranges of entries through the entry index, on every worker.
  job.ranges = !job.wholeTable && tBulkQueryInRanges(job.ids.size(), documentEntries, job.batchSize, streams);
  tcServerTreeReader* server = m_IO.m_pServerTree.get();
  if (job.ranges && server && server->IsUsable()) job.serverTree = server;
}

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
  {
    const tcODBCRunner::tcBulkLoad bulkLoad(m_IO.m_Runner);
    std::thread feeder(tRunBulkQueryThreads, std::ref(job));
    std::deque<std::vector<tsTreeRow>> own;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.ready.wait_for(lock, std::chrono::milliseconds(200),
                           [&] { return !job.results.empty() || job.done.load() || job.abort.load(); });
        own.swap(job.results);
      }
      BuildBatches(job, own);
      // A load that makes no progress (the server does not answer) can be
      // cancelled too.
      if (m_pProgress && !m_bCancelled) MoveProgress(job, true);
      std::lock_guard<std::mutex> lock(job.mutex);
      if (job.abort.load() || (job.done.load() && job.results.empty())) break;
    }
    feeder.join();
  }
  if (doc) doc->ExpectNodes(0);
}

void tcBulkLoader::BuildBatches(tsBulkLoadJob& job, std::deque<std::vector<tsTreeRow>>& batches) {
  while (!batches.empty()) {
    std::vector<tsTreeRow> batch = std::move(batches.front());
    batches.pop_front();
    if (job.failed.load() || job.lost.load() || m_bCancelled) continue;
    {
      // The document is written per batch, never across a database wait.
      tcWriteLocker lock(m_IO.GetDoc()->GetLock());
      bool batchInvalidated = false;
      if (!m_IO.ProcessLoad(batchInvalidated, false, m_pNode, batch.data(), batch.data() + batch.size()))
        kwLogWarning(L"%ls", L"LoadAll error during process load");
      m_bInvalidated = m_bInvalidated || batchInvalidated;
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
