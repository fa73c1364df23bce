#pragma once
// tcBulkLoader: the content of entries not in memory yet, fetched on the
// worker connections while the calling thread builds them (the database
// IO's LoadEntries), in these steps:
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

class tcChangePoll;
class tcCheckoutKeeper;
class tcIO;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcProgress;
struct tsODBCState;

// Threads that make the nodes of a load's batches beside the loading
// thread: one fewer than the processors this process may run on, at least
// one and at most four (the readers take processors too).
int tEntryBuilderThreads();
// For benchmarks and tests: the builder threads of the loads from now on
// (0: the loading thread makes the batches itself); -1 the default.
void tSetEntryBuilderThreads(int n);

class tcBulkLoader {
 public:
  // io: the IO whose document the entries are built into, with its
  // reporter (the progress) and load problems; tables: the worker
  // connections' tree tables and the info row; connection: the main
  // connection and the readers beside the driver; runner: the reconnect
  // after a broken batch; checkouts, loaded: the entries held here or in
  // memory, which are not read, and with poll and lostWork what the builder
  // is handed; state: the batch size and the count of direct reads.
  // invalidated: the change poll changed or deleted node; cancelled: the
  // user cancelled the progress.
  tcBulkLoader(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
               tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
               tcLostWorkWarnings& lostWork, tsODBCState& state, tcNode* node, bool& invalidated, bool& cancelled);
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

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcChangePoll& m_Poll;
  tcLostWorkWarnings& m_LostWork;
  tsODBCState& m_State;
  tcNode* m_pNode;
  bool& m_bInvalidated;
  bool& m_bCancelled;
  std::unique_ptr<tcProgress> m_pProgress;
  tcStopWatch m_Watch;
  tsLoadRate m_Rate;
  int m_nTotal = 0, m_nProcessed = 0;
};
