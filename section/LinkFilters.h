#pragma once
// The filters that quick-filter links build, without the window: each word
// reads its arguments, resolves them against the document's structure and
// makes one core filter; the ready-filter words pick a filter from a
// window's user-filter list instead. Next-match navigation over a window's
// rows. GUI thread only.
#include <functional>
#include <vector>

#include "section/LinkWords.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcEntryRows;
class tcFilter;
class tcNode;

// A new filter for a building word (FILTER_CHILD, FILTER_PARSEERRORTYPE,
// FILTER_CHILD_NUM, FILTER_NUM_LIST_ITEMS_COUNT, FILTER_LIST_ITEM,
// FILTER_NUMREFSCOUNT, FILTER_CHILD_PATTERN_MULTI, FILTER_CHILD_PATTERN
// and _SUB, FILTER_ATTRIBUTE_PATTERN); the caller owns it. Null for any
// other word and when the arguments do not resolve (the cases no page
// writes raise soft assertions).
tcFilter* tNewLinkFilter(tcDocument* doc, const tsLink& link);

// Whether the word builds its own filter (tNewLinkFilter) or picks a ready
// one (tFindReadyFilter).
bool tIsBuildingFilterWord(teLinkWord word);
bool tIsReadyFilterWord(teLinkWord word);

// The first ready filter of the list that a ready-filter word names
// (FILTER_ELEMENT, FILTER_REFTYPE, FILTER_LIST, FILTER_ATTRIBUTE), by class
// identifier and parameters; null when the list has none or the arguments
// do not resolve.
tcFilter* tFindReadyFilter(tcDocument* doc, const tsLink& link, const std::vector<tcFilter*>& userFilters);

// The filter the filter pane holds ready for a ready-filter word, made
// anew: the stand-in while a window's list has none. Null when the
// arguments do not resolve; the caller owns it.
tcFilter* tNewReadyFilter(tcDocument* doc, const tsLink& link);

// A match of the next-filter-match step.
struct tsFilterMatch {
  tcEntry* entry = nullptr;
  tcNode* node = nullptr;
  const tcAttribute* attr = nullptr;
  int row = -1;
};

// From the current row (whose entry is the current entry) and the start
// node inside it: the first highlight of the current entry after the start
// node in document order, else the next passing row, wrapping from the last
// row to row 0 and ending with the current entry from its beginning. A row
// is passed through the filter at most once. False when no row passes.
bool tFindNextFilterMatch(tcFilter* filter, const tcEntryRows& rows, int currentRow, tcNode* startNode,
                          tsFilterMatch& out);

// The row after the current one (the first row for none) whose entry is
// tagged, up to the last row; -1 when there is none (no wrap-around).
int tFindNextTaggedRow(const tcEntryRows& rows, int currentRow, const std::function<bool(const tcEntry*)>& tagged);
