#pragma once
// The pages of the two word-count commands of the Tools menu, built from
// counts the commands gather.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "statistics/WordCounts.h"

class tcDocument;
class tcLanguage;
class tcStyles;

// One record per counted tree: index 0 the whole document, index k section
// k (only when the document has more than one section); styledTotals runs
// parallel to records; sectionNames[k - 1] names section k. In the colours
// of the styles (the document's current set; null: black on white).
std::string tWordCountPage(const std::vector<tsWordCounts>& records,
                           const std::vector<uint64_t>& styledTotals,
                           const std::vector<std::wstring>& sectionNames, const tcStyles* styles);

struct tsTaggedWordCount {
  unsigned words = 0;
  std::wstring entryText;  // the entry's friendly text, at most 100 characters
};

// One list per section window that has tagged entries, each in headword
// order.
std::string tTaggedWordCountPage(const std::vector<std::vector<tsTaggedWordCount>>& sections,
                                 const tcStyles* styles);

// The counts of the Word count command. Record 0 is the whole document;
// with more than one section, record k and styledTotals[k] are section k and
// styledTotals[0] is their sum; with one section or none only record 0 is
// made. styled adds the rendered words of a section to its total and returns
// false when the user cancelled, which ends the run (false, nothing kept).
bool tCountDocumentWords(tcDocument* doc, const std::function<bool(tcLanguage*, uint64_t&)>& styled,
                         std::vector<tsWordCounts>& records, std::vector<uint64_t>& styledTotals,
                         std::vector<std::wstring>& sectionNames);
