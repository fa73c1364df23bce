#pragma once
// The saves that stored a document whole where it is kept: the file
// written, or a shared document's save that left no change behind in it. A
// count for each document of the run (by tcDocument::GetSerial), which
// every road that saves a document through the IO that keeps it raises when
// its save stored it whole, and which what waits for such a save reads (the
// watch folders' files, import/WatchFolders.h). Clearing the changed mark
// (a script's doc:ClearDirty) stores nothing and raises nothing. Safe from
// any thread.
#include <cstdint>

class tcDocument;

// The document was just stored whole where it is kept.
void tNoteStoredWhole(const tcDocument* doc);
// How often the document was stored whole in this run (0 for null).
uint64_t tStoredWholeCount(const tcDocument* doc);
