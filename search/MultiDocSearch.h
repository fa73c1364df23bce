#pragma once
// Searching whole documents of different kinds for one query: translation
// memories (TMX), localisation files (XLIFF), termbases and dictionaries.
// Each routine appends matches (the document, the matching entry when the
// match is one, a text and the lines of the unit) to a result list. Every
// routine holds the searched document's read lock while it reads one entry
// or unit, never across a whole document, so a reader never blocks a writer
// for long and never holds a lock across an event-loop pass.
#include <string>
#include <vector>

#include "fendcore/render/ResultsHTML.h"

class tcDocument;
class tcLanguage;
class tcNode;

// The options of a multi-document search, in this order: subentry search,
// use filters, include incomplete entries, search all term languages,
// partial term matches.
struct tsSearchOptions {
  bool bSubentrySearch = false;
  bool bUseFilters = false;
  bool bIncludeIncompleteEntries = false;
  bool bSearchAllTermLanguages = true;
  // Off: a term matches only when it equals the query (letter case
  // ignored); on: when it holds the query.
  bool bPartialTermMatches = false;
};

// One match: the document it was found in, the matching entry (null for a
// unit of a translation memory or localisation file), its text and the
// lines of the unit (text and language code each).
struct tsMatchInfo {
  tcDocument* pDoc = nullptr;
  tcNode* pNode = nullptr;
  std::wstring sText;
  std::vector<tsLineInfo> aLines;
};

// A result list with the counters the results page shows.
struct tsResultsTest {
  std::vector<tsMatchInfo> aMatches;
  int nEntries = 0;       // matching entries
  int nFieldMatches = 0;  // matching fields (terms, values, segments)
  // Empties the list and restarts the counters.
  void Clear() {
    aMatches.clear();
    nEntries = 0;
    nFieldMatches = 0;
  }
};

// The query of one search: plain text, letter case ignored.
class tcSearchContextTest {
 public:
  explicit tcSearchContextTest(const std::wstring& query);
  const std::wstring& GetQuery() const { return m_sQuery; }
  // The text holds the query (partial) or equals it.
  bool Matches(const std::wstring& text, bool partial = true) const;

 private:
  std::wstring m_sQuery;
  std::wstring m_sFolded;
};

// The units of a TMX document: one match per "tu" whose segments hold the
// query; its text is the first segment as its reader reads it, its lines
// every "tuv" segment with the variant's language. A segment holds the
// query when the words its reader reads do (tSegmentReadingRuns): the
// codes' texts and markers are not searched.
void DoSearchTMX(tcDocument* doc, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                 const tcSearchContextTest& ctx);
// The translation units of an XLIFF document: source and target, with the
// file's source and target languages, read and searched as a memory's are.
void DoSearchXLIFF(tcDocument* doc, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                   const tsSearchOptions& options);
// The entries of a termbase (every section): an entry matches when one of
// its terms matches (see bPartialTermMatches); its lines are its terms.
void DoSearchNomyra(tcDocument* doc, const std::wstring& query, tsResultsTest& results, const tsSearchOptions& options,
                    const tcSearchContextTest& ctx);
// The entries of one section of a dictionary whose texts or values hold the
// query; incomplete entries only when asked for.
void DoSearchPlov(tcDocument* doc, tcLanguage* section, const std::wstring& query, std::vector<tsMatchInfo>& matches,
                  bool includeIncomplete, bool subentrySearch, tsResultsTest* counters = nullptr);
// One section of the open document: as a termbase or as a dictionary.
void DoSearchHelper(tcDocument* doc, bool termDocument, tcLanguage* section, const std::wstring& query,
                    tsResultsTest& results, const tsSearchOptions& options);
// Every unit of a TMX or XLIFF document, in file order.
void DoShowAllTMX(tcDocument* doc, std::vector<tsMatchInfo>& matches);
void DoShowAllXLIFF(tcDocument* doc, std::vector<tsMatchInfo>& matches);

// The term lines of a termbase entry (text and language code), in order.
std::vector<tsLineInfo> tGetTermLines(tcDocument* doc, tcNode* entry);
