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
//  3. the feeder thread posts the reads (tRunBulkQueryThreads) while this
//     thread builds each finished batch under the document's write lock
//     and moves the progress on, also while no batch arrives; Cancel keeps
//     what was built and cancels the statements still waiting;
//  4. a batch whose connection broke: reconnect and start again (entries
//     built already are skipped).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "fendcore/base/System.h"
#include "storage/EntryLoad.h"

class tcNode;
class tcODBC;
class tcProgress;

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
  // Builds the batches that came; false once the job ended.
  void BuildBatches(tsBulkLoadJob& job, std::deque<std::vector<tsTreeRow>>& batches);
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
