#pragma once
// The section search of a document window without the window: the store of
// the last search's results, the search run over a list of entries, the
// paged results page with its navigator and field breakdown, the one-field
// search filters of the breakdown's links, the search pane's quick-sets,
// its help text and its layout. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/search/Search.h"

class tcAttribute;
class tcCommandRegistry;
class tcDTD;
class tcStyles;
class tcElement;
class tcEntry;
class tcFilterSearchSection;
struct tsHighlight;

// The store keeps at most this many entry records, and the hits of the
// first kSearchMaxStoredHits of them; the counters count on.
const int32_t kSearchMaxStoredEntries = 100000;
const int32_t kSearchMaxStoredHits = 50000;

struct tsSectionSearchEntry {
  uint32_t nID = 0;
  std::vector<tsSearchResult> hits;
};

class tcSectionSearchResults {
 public:
  void Clear();

  std::vector<tsSectionSearchEntry> m_Entries;  // in search order
  int32_t m_nEntriesFound = 0;
  int32_t m_nHitsFound = 0;
  // The field breakdown: hits per attribute, per element type of a text
  // node's parent, and hits outside attributes.
  std::map<tcAttribute*, int32_t> m_AttributeHits;
  std::map<tcElement*, int32_t> m_ElementTextHits;
  int32_t m_nTextHits = 0;
  std::wstring m_sSearchText;
  // The records are units (node IDs of translation units, XLIFF units or
  // XML elements), not entries.
  bool m_bUnits = false;
};

// The search itself, replaceable for tests: tSearch's signature.
typedef std::function<bool(const std::wstring& text, tcNode* node, std::vector<tsSearchResult>& hits,
                           const tsSearchContext& ctx)>
    tSearchFunction;

// What one search run needs besides the text and the context.
struct tsSectionSearchRun {
  // The n entries to search, by position (a position may give null).
  int nEntries = 0;
  std::function<tcEntry*(int position)> entryAt;
  // Instead of entries, the rows of a list of nodes: the unit at each
  // position (a translation unit, an XLIFF unit, an XML element; null for
  // none). With bOwnTextOnly a unit matches by its own attributes and the
  // texts directly inside it, not by those of the elements it holds (each
  // of them is a row of its own). Without it (a translation memory, an
  // XLIFF file) a unit matches by the words its segments' reader reads:
  // not by a code's text (an RTF "{\b ", an HTML "<b>"), its subflows or
  // an XLIFF 2 unit's original data, which a code's marker stands for.
  std::function<tcNode*(int position)> unitAt;
  bool bOwnTextOnly = false;
  // With the field breakdown, every attribute of every element type of dtd
  // (except the dictionary and section types) starts at 0.
  bool bFieldBreakdown = false;
  const tcDTD* pDTD = nullptr;
  // Asked before each position; false cancels. May be empty.
  std::function<bool(int position)> keepGoing;
  tSearchFunction search;  // empty: tSearch
};

// Searches each entry (or unit) once (one listed twice is searched once)
// and counts matches and hits into results (which the caller cleared).
// False when cancelled; results then hold what was found so far.
bool tRunSectionSearch(const std::wstring& text, const tsSearchContext& ctx, const tsSectionSearchRun& run,
                       tcSectionSearchResults& results);

// The entries that match, each once, in the given order, for tagging
// (none for a run over units). False when cancelled (matches then hold
// those found so far).
bool tFindSectionSearchMatches(const std::wstring& text, const tsSearchContext& ctx, const tsSectionSearchRun& run,
                               std::vector<tcEntry*>& matches);

// Page size: the "ResultsPerPage" preference limited to 1..50000.
int tSearchResultsPerPage(int64_t preference);
// The first row a "SEARCH_RESULTS_PAGE:n" link shows: n, or 0 when n is not
// below the number of matched entries.
uint32_t tSearchResultsPageFirst(int64_t n, int32_t entriesFound);

// Appends the page navigator (nothing when found <= perPage). imageURL
// turns a file of the data folder ("Images/Menu/First.png") into the
// address the page uses, "" when there is no picture (a text arrow then
// stands in).
void tAppendSearchResultsNav(std::string& page, int32_t found, uint32_t first, int perPage,
                             const std::function<std::string(const std::wstring& file)>& imageURL);

// Everything the results page reads.
struct tsSearchResultsPage {
  const tcSectionSearchResults* pResults = nullptr;
  // The window's commands, whose link words' labels and help the bar's
  // links show (null: none, and no bar links).
  const tcCommandRegistry* commands = nullptr;
  const tcDTD* pDTD = nullptr;  // orders the breakdown rows
  const tcStyles* pStyles = nullptr;  // the page's colours (null: black on white)
  uint32_t nFirst = 0;
  int nPerPage = 200;
  bool bFilterOn = false;  // "UseFilters" is on and the section has a filter
  bool bIsSection = true;
  bool bArialUnicode = false;
  std::function<std::string(const std::wstring& file)> imageURL;
  std::function<tcEntry*(uint32_t id)> findEntry;
  std::function<bool(const tcEntry*)> isTagged;
  // Appends the entry's rendering with the highlights (null: none).
  std::function<void(std::string& page, const tcEntry*, std::vector<tsHighlight>*)> render;
  // For results of units: the unit of a node ID and its list row (null
  // when it is gone).
  std::function<const tcNode*(uint32_t id, int& row)> findUnit;
  bool bOwnTextOnly = false;  // the units are XML elements (see tsSectionSearchRun)
  // Appends the page head (UTF-8).
  std::function<void(std::string& page)> header;
};
std::string tBuildSearchResultsPage(const tsSearchResultsPage& in);

// One unit as a results row shows it: a line per element that holds text
// ("en: Open the valve."; the language of the element or its unit, else the
// element's name), or only the unit's own text with ownTextOnly, then a
// line per matched attribute ("tu tuid: 3"), the hits highlighted, text as
// the user reads it (line breaks kept). A segment ("seg", "source",
// "target") is one line as its reader reads it, each code by its marker
// in its place (tCodeMarkerHTML), as the unit's page shows it; an XLIFF 2
// unit's original data is no line.
void tAppendSearchUnitHTML(std::string& page, const tcNode* unit, const std::vector<tsSearchResult>& hits,
                           bool ownTextOnly);

// The field restriction of a "SEARCH_AS_FILTER:e,a" link into the filter:
// args is the text after the colon. False (nothing more set than the
// emptied excluded attributes) when it is not two decimal numbers or a
// names no attribute of element type e.
bool tApplySearchFieldRestriction(const tcDTD* dtd, const std::wstring& args, tcFilterSearchSection& filter);

// The search pane's quick-sets: menu rows (index 0..26, -1 a separator).
struct tsQuicksetRow {
  int index;
  const wchar_t* label;
};
const std::vector<tsQuicksetRow>& tSearchQuicksetRows();
const int kSearchQuicksetReset = 27;  // "Reset settings"

// The text handed to the quick-set lookup to learn whether it sets one.
extern const wchar_t* const kSearchLeaveUnchangedMarker;
typedef bool (*tSearchShortcutFunction)(int n, std::wstring& text, int& regEx, int& wholeWord, int& caseSensitive);
// What a quick-set changes: the text when it set one, and each option
// whose value is not 0 (on when above 0).
struct tsQuicksetOutcome {
  bool bSetText = false;
  std::wstring sText;
  int nRegEx = 0, nWholeWord = 0, nCaseSensitive = 0;
};
tsQuicksetOutcome tSearchQuickset(int index, tSearchShortcutFunction lookup = nullptr);
// A new filter of the entries that quick-set index matches: its text and
// options, lists and every text searched, every hit reported (the field
// restriction and ApplySearchSettings are the caller's). Null for an index
// the quick-sets do not have.
tcFilterSearchSection* tNewQuicksetFilter(int index, tSearchShortcutFunction lookup = nullptr);

// A new filter of the entries the text is found in under the context's
// options and field restriction (the excluded attributes, the searched and
// the skipped text elements), or with show off of those it is not found
// in, as a search's Filter + and Filter - apply it to a section.
tcFilterSearchSection* tNewSearchFilter(const std::wstring& text, const tsSearchContext& ctx, bool show);

// The text of the pane's "?" tip.
std::wstring tSearchRegexHelpText();

// The pane's layout from its size and its controls' preferred sizes.
struct tsPaneRect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct tsSearchPaneSizes {
  int width = 0, height = 0;
  int textH = 0, searchButtonW = 0, searchButtonH = 0, fieldsButtonW = 0;
  int checkH = 0, quicksetsW = 0;
  // The check boxes' widths with their labels: case, whole word, regular
  // expression, filters (0: not known). Where two columns of them do not
  // fit beside the buttons, the four stand in one column; where not even
  // one column fits, the boxes take the pane's width and the quick-sets
  // and "?" buttons a row below them.
  int caseW = 0, wholeWordW = 0, regExW = 0, useFiltersW = 0;
  bool hasFieldList = true, showFields = false;
  // The width of a vertical scroll bar, taken from the query's width where
  // the query scrolls.
  int scrollBarW = 0;
};
struct tsSearchPaneLayout {
  // The query: the box, its buttons and the options, placed in the query
  // area (their places in the area's own extent, queryExtent high).
  tsPaneRect searchBox, searchButton, fieldsButton;
  tsPaneRect caseSensitive, wholeWord, regEx, useFilters, quicksets, help;
  // The query area on the pane; where the query is taller than the pane
  // leaves it beside the results' least height it scrolls.
  tsPaneRect query;
  int queryExtent = 0;
  bool queryScrolls = false;
  tsPaneRect results, fields;  // fields.w 0 when the list is hidden
};
// The least height of the results below the query: the report's count line
// and a few of its lines, or half the pane where that is less.
int tSearchResultsLeastHeight(const tsSearchPaneSizes& s);
// The least width of the search box beside its buttons: in a narrower pane
// the field restriction button, then the Search button, go to a row below.
constexpr int kSearchBoxLeastWidth = 100;
tsSearchPaneLayout tLayoutSearchPane(const tsSearchPaneSizes& s);
