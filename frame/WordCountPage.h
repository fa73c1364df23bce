#pragma once
// The pages of the two word-count commands of the Tools menu, built from
// counts the commands gather.
#include <cstdint>
#include <string>
#include <vector>

#include "statistics/WordCounts.h"

// One record per counted tree: index 0 the whole document, index k section
// k (only when the document has more than one section); styledTotals runs
// parallel to records; sectionNames[k - 1] names section k.
std::string tWordCountPage(const std::vector<tsWordCounts>& records,
                           const std::vector<uint64_t>& styledTotals,
                           const std::vector<std::wstring>& sectionNames);

struct tsTaggedWordCount {
  unsigned words = 0;
  std::wstring entryText;  // the entry's friendly text, at most 100 characters
};

// One list per section window that has tagged entries, each in headword
// order.
std::string tTaggedWordCountPage(const std::vector<std::vector<tsTaggedWordCount>>& sections);
