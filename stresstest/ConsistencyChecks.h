#pragma once
// Checks of a document's bookkeeping after each stress-test action: each
// section's reference cache against the reference nodes really in its tree
// (and that referenced entries and senses are where they belong), and a
// database document's deleted-node bookkeeping. Findings go to the log; a
// wrong cache is rebuilt.
class tcDocument;
class tcIO;

void DoRefCacheConsistencyChecks(tcDocument* doc, bool rebuildFirst);
void DoCheckoutChecks(tcDocument* doc, tcIO* io);
