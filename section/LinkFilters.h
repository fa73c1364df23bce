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

// A quick-filter link word and how it makes its filter: a building word
// makes a new one from its arguments (build), a ready word picks one of a
// window's user-filter list (findReady) and, while the list has none,
// makes the stand-in the filter pane holds ready (newReady). Each word is a
// command of its own that a link names; the table is where the words'
// commands find what to make.
struct tsLinkFilterWord {
  teLinkWord word;
  // A new filter, which the caller owns; null when the arguments do not
  // resolve (the cases no page writes raise soft assertions).
  tcFilter* (*build)(tcDocument* doc, const tsLink& link);
  // The first filter of the list that the word names, by class identifier
  // and parameters; null when the list has none or the arguments do not
  // resolve.
  tcFilter* (*findReady)(tcDocument* doc, const tsLink& link, const std::vector<tcFilter*>& userFilters);
  // The stand-in, made anew (the caller owns it); null when the arguments
  // do not resolve.
  tcFilter* (*newReady)(tcDocument* doc, const tsLink& link);
};

// The words that build (FILTER_CHILD, FILTER_PARSEERRORTYPE,
// FILTER_CHILD_NUM, FILTER_NUM_LIST_ITEMS_COUNT, FILTER_LIST_ITEM,
// FILTER_NUMREFSCOUNT, FILTER_CHILD_PATTERN_MULTI, FILTER_CHILD_PATTERN,
// FILTER_CHILD_PATTERN_SUB, FILTER_ATTRIBUTE_PATTERN, FILTER/<class name>) or pick a ready
// filter (FILTER_ELEMENT, FILTER_REFTYPE, FILTER_LIST, FILTER_ATTRIBUTE);
// the word's row, null for any other word.
const std::vector<tsLinkFilterWord>& tLinkFilterWords();
const tsLinkFilterWord* tLinkFilterWordOf(teLinkWord word);

// The row's ways by the link's word: a new filter for a building word, the
// ready one of the list and its stand-in for a ready word; null for a null
// document, a word of the other kind or any other word.
tcFilter* tNewLinkFilter(tcDocument* doc, const tsLink& link);
bool tIsBuildingFilterWord(teLinkWord word);
bool tIsReadyFilterWord(teLinkWord word);
tcFilter* tFindReadyFilter(tcDocument* doc, const tsLink& link, const std::vector<tcFilter*>& userFilters);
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
