#pragma once
// The result lines of search result pages (multi-document search, the XLIFF
// segment view): one formatted row per line, with the links that act on a
// line or on all lines of a result.
#include <string>
#include <vector>

#include "fendcore/search/Highlight.h"
#include "fendcore/sort/SortedEntry.h"

// One line of a search result: its text and the language code of the text.
struct tsLineInfo {
  std::wstring sText;
  std::wstring sLang;
  int nIndex = -1;  // the line's own number, -1 when it has none
  int nFlags = 0;
  // A segment's line as its reader reads it (tSegmentReadingRuns): shown
  // in place of sText, its codes by their markers. Empty: sText is shown.
  std::vector<tsSegmentRun> runs;
};

// The line's words as its reader reads them, without its codes (what a
// term or a text command made of the line takes); sText when it has no
// runs. Model text.
std::wstring tLineWords(const tsLineInfo& line);

// A code's marker on a page (tSegmentReadingRuns): what it says, small, in
// a shaded box of its own, set apart from the words around it. The one
// look of a code on the preview's entries, the translation-memory and
// XLIFF pages and the search results. label is model text.
std::wstring tCodeMarkerHTML(const std::wstring& label);
// A segment's runs on a page: its words escaped, their line breaks kept,
// each code by its marker. A highlight on a text node of the words (a
// find's match) is marked as an entry's page marks it; a code's marker
// is never marked.
std::wstring tSegmentRunsHTML(const std::vector<tsSegmentRun>& runs,
                              const std::vector<tsHighlight>* highlights = nullptr);

class tcResultsHTMLGenerator {
 public:
  // Appends one row per line to out. With a result index of 0 or more each
  // line's text links to "plov://TEXT_COMMAND_MENU/<result>/<line>", and a
  // result with lines ends with a "plov://MULTIDOC_CREATE_ENTRY_ALL_LINES/<result>"
  // link; with -1 the lines are plain text. Every text is escaped; a
  // line's codes show by their markers (tCodeMarkerHTML), the highlights
  // on its runs' text nodes marked (tSegmentRunsHTML).
  static void GenerateLines(std::wstring& out, int resultIndex, const std::vector<tsLineInfo>& lines,
                            const std::vector<tsHighlight>* highlights = nullptr);
};
