#pragma once
// The batch of entries tEntriesHaveChanged (fendcore/model/Document.h) is
// telling one by one, while it tells them.
#include <cstdint>
#include <vector>

class tcDocument;
class tcEntry;

// A batch edit (a batch action, a conversion) makes the nodes of its entries
// anew without a node notice each, then tells the entries one by one. A
// list whose rows hold nodes of entries (an index-by list) lists every entry
// of the batch again at its first notice of the batch, in one pass: placing
// one told entry compares it with the rows of the others, whose nodes may
// have been freed. entries is null outside the telling and for another
// document; number tells one batch from the next (never 0).
struct tsEntriesBeingTold {
  uint64_t number = 0;
  const std::vector<tcEntry*>* entries = nullptr;
};
tsEntriesBeingTold tEntriesBeingTold(const tcDocument* doc);
