#pragma once
// tcBulkLoader: the content of entries not in memory yet, fetched on the
// worker connections while the calling thread builds them (tcODBC's
// LoadEntries), in these steps:
//
//  1. the job: the ids of the entries asked for that are neither loaded,
//     held here nor new;
//  2. how they are read: in batches of ids, the whole tree table (most of
//     the entries on a streaming connection, or from the SQLite file), or
//     ranges of entry ids (most of the entries on a server that hands a
//     result out only whole; through its client library where it can);
//  3. the feeder thread posts the reads (tRunBulkQueryThreads); builder
//     threads make the nodes of each finished batch apart from the document
//     (tcEntryBuilder::Make) while this thread joins the batches they made
//     into it under the document's write lock (tcEntryBuilder::Join) and
//     moves the progress on, also while no batch arrives; Cancel keeps what
//     was built and cancels the statements still waiting;
//  4. a batch whose connection broke: reconnect and start again (entries
//     built already are skipped).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "fendcore/base/System.h"
#include "storage/EntryBuilder.h"
#include "storage/EntryLoad.h"

class tcNode;
class tcODBC;
class tcProgress;

// Threads that make the nodes of a load's batches beside the loading
// thread: one fewer than the processors this process may run on, at least
// one and at most four (the readers take processors too).
int tEntryBuilderThreads();
// For benchmarks and tests: the builder threads of the loads from now on
// (0: the loading thread makes the batches itself); -1 the default.
void tSetEntryBuilderThreads(int n);

class tcBulkLoader {
 public:
  tcBulkLoader(tcODBC& io, tcNode* node, bool& invalidated, bool& cancelled);
  tcBulkLoader(const tcBulkLoader&) = delete;
  tcBulkLoader& operator=(const tcBulkLoader&) = delete;
  // False when a batch could not be read (and no reconnect helped).
  bool Load(const std::vector<tcNode*>& entries, bool longStyle, bool showProgress);

 private:
  // Steps 1 and 2; null when nothing is to be read.
  std::unique_ptr<tsBulkLoadJob> MakeJob(const std::vector<tcNode*>& entries) const;
  void PlanReads(tsBulkLoadJob& job) const;
  // Step 3.
  void Consume(tsBulkLoadJob& job);
  // Joins the batches the builders made.
  void JoinBatches(tsBulkLoadJob& job, std::deque<std::unique_ptr<tsBuiltBatch>>& batches);
  // The progress moved on (more: the load waits for the server); false
  // when the user cancelled, which stops the job.
  bool MoveProgress(tsBulkLoadJob& job, bool more);

  tcODBC& m_IO;
  tcNode* m_pNode;
  bool& m_bInvalidated;
  bool& m_bCancelled;
  std::unique_ptr<tcProgress> m_pProgress;
  tcStopWatch m_Watch;
  tsLoadRate m_Rate;
  int m_nTotal = 0, m_nProcessed = 0;
};
