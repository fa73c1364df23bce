#pragma once
// One SAX parse on two threads: Xerces reads the file on a worker thread
// while the calling thread hands the events to the reader's handlers.
//
// The worker's handlers only record: every event (content, lexical,
// declaration, DTD and error events, with the locator's line and column at
// the time) is copied once into a batch, and full batches go to the calling
// thread through a small bounded queue; their buffers are reused (by the
// next parse too). The calling thread replays each event into the handler
// the reader had for it, with a locator and an attribute list of this
// file's own, so a handler
// sees the same calls with the same texts, in the same order, as from a
// direct parse (the pointers differ and live until the handler returns).
// Everything the handlers do (building a model, progress, cancelling) stays
// on the calling thread. See docs/import-pipeline.md.
//
//   - An exception out of the parse (XMLException, OutOfMemoryException,
//     std::bad_alloc, what the entity resolver threw) is raised on the
//     calling thread after the events before it, with the worker joined.
//   - An exception out of a handler passes through tParseInPipeline; the
//     worker is stopped and joined first.
//   - The entity resolver is asked on the calling thread, at its place in the
//     events (the worker waits for the answer), so what it reports lands in
//     order.
//   - `stop` is asked after each event; when it answers true no further event
//     is delivered and the worker is stopped and joined before the return.
// A stopped worker ends at its next event or hand-over: at most the bounded
// queue's batches are parsed beyond the point where the replay stopped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <xercesc/sax2/SAX2XMLReader.hpp>

struct tsSAXPipelineOptions {
  size_t batchUnits = 256 * 1024;  // UTF-16 units of text in a batch before it is handed over
  size_t batchEvents = 16384;      // events likewise (the first batches take a 64th, doubling)
  size_t batches = 4;              // batches in flight (at least 2): the queue's bound
};

struct tsSAXPipelineStats {
  uint64_t eventsRecorded = 0;  // by the worker, up to where it ended
  uint64_t eventsReplayed = 0;
  uint64_t batches = 0;  // batches handed over
  // The worker's time blocked for a free batch (every batch in the queue,
  // the calling thread behind): waiting on its own queue, not for a
  // processor.
  double workerWaitSeconds = 0;
};

// Parses systemId with reader, the events replayed into the handlers
// installed on it. The reader must not be touched until this returns; its
// handlers are back as they were when it does.
tsSAXPipelineStats tParseInPipeline(xercesc::SAX2XMLReader* reader, const XMLCh* systemId,
                                    const std::function<bool()>& stop = nullptr,
                                    const tsSAXPipelineOptions& options = tsSAXPipelineOptions());

// The workers' time blocked for a free batch, summed over every parse in
// the pipeline this process has made (tParseXMLFile hands out no stats):
// tells a worker held back by the calling thread from one that waited for
// a processor. Seconds.
double tSAXPipelineWorkerWaitSeconds();

// Frees the batches kept for the next parse (a few MiB of buffers): for a
// process that parses no more for a while, such as a window once its
// document is open; the next parse makes fresh ones.
void tLetGoOfKeptParseBatches();

// Files below this size are parsed on the calling thread alone: up to about
// there the worker costs as much as it gains.
constexpr int64_t kSAXPipelineMinFileBytes = 1024 * 1024;

// The importers' parse of a file: in the pipeline from kSAXPipelineMinFileBytes
// on (fileBytes -1: unknown, in the pipeline), else on this thread (a
// progressive parse asking `stop` between tokens when one is given).
void tParseXMLFile(xercesc::SAX2XMLReader* reader, const XMLCh* systemId, int64_t fileBytes,
                   const std::function<bool()>& stop = nullptr);
