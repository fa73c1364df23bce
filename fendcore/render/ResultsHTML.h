#pragma once
// The result lines of search result pages (multi-document search, the XLIFF
// segment view): one formatted row per line, with the links that act on a
// line or on all lines of a result.
#include <string>
#include <vector>

// One line of a search result: its text and the language code of the text.
struct tsLineInfo {
  std::wstring sText;
  std::wstring sLang;
  int nIndex = -1;  // the line's own number, -1 when it has none
  int nFlags = 0;
};

class tcResultsHTMLGenerator {
 public:
  // Appends one row per line to out. With a result index of 0 or more each
  // line's text links to "plov://TEXT_COMMAND_MENU/<result>/<line>", and a
  // result with lines ends with a "plov://MULTIDOC_CREATE_ENTRY_ALL_LINES/<result>"
  // link; with -1 the lines are plain text. Every text is escaped.
  static void GenerateLines(std::wstring& out, int resultIndex, const std::vector<tsLineInfo>& lines);
};
