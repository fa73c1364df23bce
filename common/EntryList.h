#pragma once
// The rows of a section window's entry list (m_apSorted): how the whole list
// is built from a section (filtered, indexed by an attribute and sorted once,
// or from the nodes of TMX, XLIFF and generic XML documents), single-entry
// insertion, removal, swapping and re-sorting, row look-ups, the entry
// display text, and the quick search over the list's own order.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcFilter;
class tcLanguage;
class tcNode;
class tcSortedEntry;
class wxStopWatch;

// The language chosen for a TMX document in its main window's toolbar
// (empty: none); its rows show that language's segment. Each document has
// its own choice, a choice made for one leaves every other's as it is, and a
// deleted document's goes with it.
std::wstring tTMXLanguageOf(const tcDocument* doc);
// Sets it (empty: none chosen for it; a null document is ignored).
void tSetTMXLanguageOf(const tcDocument* doc, const std::wstring& language);
// The language a TMX document is listed by before one is chosen: that of
// the first "tuv" of the first "tu" (empty when there is none).
std::wstring tTMXDefaultLanguage(const tcDocument* doc);

// The number of entries of each section ("English: 1,204 entries · German:
// 980 entries", a section without a name named by its language), or of
// translation units of a TMX or XLIFF document ("512 translation units"),
// as the status bar shows it. shown (when given) has, per section, how many
// of its entries the section's filter lets the list show, -1 where none
// filters: such a section says both ("English: 100,000 entries, 6,273 shown
// by the filter").
std::wstring tEntryCountsText(const tcDocument* doc, const std::vector<long long>* shown = nullptr);

// "Entry list: %d/%d (%dms)"
std::wstring tEntryListProgressText(int done, int total, int ms);

// The order a plain entry list gives a user at work who may not see some
// entries' headwords, whose order the section's follows: by what he sees
// of each headword, in the section's collation (a hidden one empty), and
// equal on that by the entries' IDs. Whether (a, idA) comes before (b, idB).
bool tShownOrderBefore(const tcLanguage* section, const std::wstring& a, uint32_t idA, const std::wstring& b,
                       uint32_t idB);
// The section's entries as a plain list lists them for the user at work:
// in the section's order, or, where he may not see some of their headwords
// (tHeadwordShownToUser), in tShownOrderBefore's by what he sees of them.
std::vector<tcEntry*> tSectionEntriesAsListed(const tcLanguage* section);

// Which of a rebuild's progress calls (tcEntryRows::tProgress) are shown: the
// first, then one at least intervalMs after the last shown, and always the
// last (done within 1000 of total), so the text left showing is the same
// however fast the rebuild went.
class tcEntryListProgressPace {
 public:
  explicit tcEntryListProgressPace(int intervalMs = 100) : m_nInterval(intervalMs) {}
  bool Due(int done, int total, int ms);

 private:
  int m_nInterval;
  int m_nLastShown = -1;
};

// The rows a rebuild makes, many at a time: they lie side by side in
// blocks, one allocation a block and not one a row. A row of a block ends
// with the blocks' rows (Clear), never by itself; rows made otherwise (one
// entry inserted, a TMX or XLIFF unit) are not held here.
class tcRowBlocks {
 public:
  tcRowBlocks() = default;
  ~tcRowBlocks() {
    Clear();
    LetGoOfSpare();
  }
  tcRowBlocks(const tcRowBlocks&) = delete;
  tcRowBlocks& operator=(const tcRowBlocks&) = delete;

  // n rows more are to be made: the next blocks hold them, no more (up to
  // the most a block holds).
  void Expect(size_t n);
  // A row of the entry made in the last block (another block when it is
  // full: as large as the rows expected, else larger as more rows are
  // made, a spare one first); with a value, a row that holds it.
  tcSortedEntry* Make(tcEntry* entry);
  tcSortedEntry* Make(tcEntry* entry, const std::wstring& value);
  // Whether the row was made in blocks (these or another list's).
  static bool MadeInBlock(const tcSortedEntry* row);
  // Takes every block of other, its spare ones too (other is left with none).
  void Take(tcRowBlocks& other);
  // Hands other a share of the spare blocks: one in parts of them.
  void ShareSpare(tcRowBlocks& other, int parts);
  // Ends every row made; the blocks of the largest size are kept spare
  // for the rows made next, the others let go.
  void Clear();
  // Lets the spare blocks go: the process keeps some for the next list
  // (which takes them before it asks the heap for new ones) until the next
  // return of the heap's free pages (tReturnFreeHeapPagesIfAsked).
  void LetGoOfSpare();
  // How many blocks the process keeps so.
  static size_t KeptByTheProcess();

 private:
  struct tsBlock {
    tcSortedEntry* rows;
    size_t made;
    size_t room;
  };
  tcSortedEntry* Room();
  std::vector<tsBlock> m_Blocks;  // in the order made: rows are made in the last
  std::vector<tcSortedEntry*> m_Spare;  // blocks of the largest size, empty
  size_t m_nMade = 0;
  size_t m_nExpected = 0;  // the rows made once those expected are
};

class tcEntryRows {
 public:
  tcEntryRows() = default;
  ~tcEntryRows();
  tcEntryRows(const tcEntryRows&) = delete;
  tcEntryRows& operator=(const tcEntryRows&) = delete;

  // Deletes every row.
  void Clear();

  // Called after every 1000th entry with (entries done, total, elapsed ms).
  typedef std::function<void(int, int, int)> tProgress;
  // Rebuilds every row for the window's node (a section, or the document
  // root of a TMX, XLIFF or generic XML document). Returns the total time in
  // milliseconds.
  int Rebuild(tcDocument* doc, tcNode* windowNode, const tProgress& progress = tProgress());

  int GetNum() const { return static_cast<int>(m_apSorted.size()); }
  // Null outside the list.
  tcSortedEntry* GetRow(int i) const;
  // The row's own node when it has one, else its entry; null outside.
  tcNode* GetSortedEntry(int i) const;
  // The row's entry; null outside the list or when it is not an entry.
  tcEntry* GetLemmaListEntry(int i) const;
  // Every row index of the entry, ascending.
  void GetLBCurrentIndexes(const tcEntry* entry, std::vector<int>& out) const;
  // The first row of the entry, or -1.
  int FindFirstRow(const tcEntry* entry) const;
  // The row's value text (GetVal), empty outside the list.
  std::wstring GetRowValue(int i) const;
  // What a row of a list of nodes stands for: the "tu" of a TMX row, the
  // unit of an XLIFF row, the element of an XML row; null for entry rows,
  // for the heading row of an XLIFF file and outside the list.
  tcNode* GetRowUnit(int i) const;
  // The first row whose unit has that node ID, or -1.
  int FindUnitRow(uint32_t nodeID) const;
  // The first row whose unit is the node or holds it (the unit a match in
  // a segment's text stands in), or -1.
  int FindUnitRowHolding(const tcNode* node) const;
  // The XLIFF file a heading row stands for; null for every other row.
  tcNode* GetRowFile(int i) const;

  // Inserts the entry's rows at their sorted places; returns the first
  // position (-1 for a null entry). filterActive counts it under a filter.
  int InsertEntry(tcEntry* entry, const tcLanguage* section, bool filterActive);
  // Removes (and deletes) the entry's rows; returns the first removed index or -1.
  // During a bulk removal the rows are only emptied (see below).
  int RemoveEntry(const tcEntry* entry);

  // Bulk removal, for deleting many entries: between BeginBulkRemoval and
  // the matching EndBulkRemoval, RemoveEntry finds the entry's rows through
  // an index built once and only empties them, so the rows keep their
  // places and the whole removal costs one pass at the end. An emptied row
  // reads as outside the list (GetRow gives null). Any other change to the
  // rows closes the emptied ones up first. Calls nest.
  void BeginBulkRemoval();
  // At the outermost end closes the emptied rows up in one pass; returns
  // their indexes before that pass, ascending (empty for an inner end).
  std::vector<int> EndBulkRemoval();
  bool InBulkRemoval() const { return m_nBulkDepth > 0; }
  // A node that indexes rows leaves the document: its rows go in one pass
  // (every row of the entry when it is the entry). An entry that lost all
  // its rows that way gets one plain row back at its sorted place (and is
  // added to plain, when given). Returns the number of rows removed.
  int RemoveNodeRows(const tcNode* node, const tcLanguage* section, std::vector<tcEntry*>* plain = nullptr);
  // Lists the entries again as their content stands now, for entries whose
  // index nodes were made anew without the list hearing of each node (a
  // load that read them again): their rows are taken out in one pass and
  // placed again. Entries without a row stay out. Returns the first row
  // that changed, or -1 when none did.
  int ListAgain(const std::vector<tcEntry*>& entries, const tcLanguage* section);
  // Exchanges the first rows of a and b. False when either has no row;
  // exactOne is false when either has not exactly one row.
  bool Swap(const tcEntry* a, const tcEntry* b, int& rowA, int& rowB, bool& exactOne);
  // After the sort-by value of (entry, node) was edited: takes the row out
  // (the preferred row when it holds them) and places it again. Returns the
  // new row, or -1 when no row holds them.
  int ResortRow(const tcEntry* entry, const tcNode* node, int preferredRow, const tcLanguage* section);

  // Quick search: the row that text names in the list's own order — the
  // first of a run of equal rows, else the first row after the text, the last
  // row for a text after every row; -1 for an empty list.
  int QuickSearch(const std::wstring& text, const tcLanguage* section) const;
  // The comparison the list is ordered by: numbers for an integer sort-by
  // attribute (not of the user-name kinds), else the section's headword
  // comparison.
  int CompareValues(const std::wstring& a, const std::wstring& b, const tcLanguage* section) const;

  // Entries and rows from which a rebuild of an indexed list makes its rows
  // and their sort keys in parts on several threads.
  static constexpr size_t kEntriesPerPart = 20000;
  static constexpr size_t kRowsPerPart = 40000;

  // The attribute the rows are indexed and sorted by (none: section order);
  // a rebuild takes the one the user at work sees in place of one he may
  // not see (tSortByTheUserSees), and takes the chosen one up again once he
  // may see it (ChosenSortBy).
  tcAttribute* m_pSortBy = nullptr;
  // The attribute chosen to sort by, whether or not the rows are sorted by
  // it now; ChooseSortBy makes the choice for the next rebuild.
  tcAttribute* ChosenSortBy() const { return m_pHiddenSortBy ? m_pHiddenSortBy : m_pSortBy; }
  void ChooseSortBy(tcAttribute* attribute) {
    m_pSortBy = attribute;
    m_pHiddenSortBy = nullptr;
  }
  // A plain list of a user who may not see some entries' headwords: the
  // section's order follows those headwords, so the rows go by what he
  // sees of them (such a headword empty) and, equal on that, by their IDs.
  bool m_bShownOrder = false;
  // Whether the rows of the section, as they stand, are due that order for
  // the user at work now (a rebuild sets m_bShownOrder to it).
  bool ShownOrderDue(const tcDocument* doc, const tcLanguage* section) const;
  std::vector<tcSortedEntry*> m_apSorted;
  // Counters of the last rebuild and of insertions since.
  int m_nRowsCounted = 0;
  int m_nFilterMatches = 0;
  bool m_bCountMatches = false;
  int m_nAddedUnderFilter = 0;
  // Timings of the last rebuild (ms): building and sorting.
  int m_nBuildMs = 0;
  int m_nSortMs = 0;

 private:
  // The chosen attribute the last rebuild set aside (the user at work may
  // not see it); the rows go by tSortByTheUserSees meanwhile.
  tcAttribute* m_pHiddenSortBy = nullptr;
  // Closes up the rows emptied in a bulk removal; returns their indexes.
  std::vector<int> CloseUpRemovedRows();
  // The plain rows in the order m_bShownOrder gives, and a row's place
  // in it.
  void SortInShownOrder(const tcLanguage* section);
  int ShownOrderPosition(const tcLanguage* section, tcSortedEntry* row);
  void AddXLIFFUnits(tcNode* node);
  // Rebuild's rows by the document's type: a generic XML document's nodes,
  // a TMX document's units (valued and sorted by the chosen language), an
  // XLIFF document's files and units, and a section's entries (on one
  // thread, or in parts on several when many entries are indexed without a
  // filter; values then takes the rows' values for the sort).
  void AddXMLRows(tcDocument* doc, tcNode* windowNode);
  void AddTMXRows(tcDocument* doc);
  void AddXLIFFRows(tcDocument* doc);
  void AddSectionRows(tcDocument* doc, tcLanguage* section, const tProgress& progress, const wxStopWatch& watch,
                      std::vector<std::wstring>& values);
  void AddSectionRowsOneByOne(tcLanguage* section, tcFilter* filter, const tProgress& progress,
                              const wxStopWatch& watch);
  void AddSectionRowsInParts(tcLanguage* section, int parts, std::vector<std::wstring>& values);
  // The section's rows sorted by their values (read here for the rows
  // without); the values go.
  void SortSectionRows(const tcLanguage* section, std::vector<std::wstring>& values);
  // Appends to found the entry's nodes of the sort-by attribute's element,
  // or one null for an entry without one, and to ids and values (when
  // given) their node IDs and values (0 and "-" for the null); stack is the
  // walk's room, kept between entries.
  void FindIndexNodes(tcEntry* entry, std::vector<tcNode*>& stack, std::vector<tcNode*>& found,
                      std::vector<uint32_t>* ids, std::vector<std::wstring>* values) const;
  // The entry's row for a node FindIndexNodes found (the row "-" for null),
  // made in blocks.
  tcSortedEntry* MakeIndexRow(tcRowBlocks& blocks, tcEntry* entry, tcNode* found) const;
  // Ends a row taken out of the list: one of a block stays until the
  // blocks' rows end.
  static void DeleteRow(tcSortedEntry* row);
  // Deletes every row, the blocks they lay in kept for a rebuild's rows.
  void EndRows();
  // The rows the last rebuild made.
  tcRowBlocks m_RowBlocks;
  // Every row's value (GetVal) in the rows' order; inParts reads many rows
  // in parts on several threads, so only for rows whose GetVal reads the
  // document (the rows of a section).
  static void ReadRowValues(const std::vector<tcSortedEntry*>& rows, std::vector<std::wstring>& values,
                            bool inParts);
  // made: the rows' values in their order, as ReadRowValues gives them;
  // null reads each row's value (GetVal).
  void SortByValues(const tcLanguage* section, const std::vector<std::wstring>* made);
  // Rows that mostly stand in order already (a list made in the section's
  // own sorted order): the rows out of their place are set aside, sorted
  // by themselves and merged back, so that most rows need neither a key
  // nor a place in the sort. order as SortByValues's sort would leave it;
  // false (nothing done) where too many rows are out of place.
  bool SortNearlyOrdered(const tcLanguage* section, const std::vector<const std::wstring*>& values,
                         std::vector<size_t>& order) const;
  // values[order[i]] sorted, as a stable sort by CompareValues orders them.
  void SortAll(const tcLanguage* section, const std::vector<const std::wstring*>& values,
               std::vector<size_t>& order) const;
  // False (nothing done) where the section sorts only by its comparison.
  static bool SortByCollationKeys(const tcLanguage* section, const std::vector<const std::wstring*>& values,
                                  std::vector<size_t>& order);

  int m_nBulkDepth = 0;
  size_t m_nEmptiedRows = 0;
  // Rows of each entry, built on the first removal of a bulk removal.
  std::unordered_map<const tcEntry*, std::vector<size_t>> m_BulkRowIndex;
  bool m_bBulkRowIndexBuilt = false;
};

// What a list indexed by the attribute goes by for the user at work: that
// attribute, unless he may not see it; then, in a termbase, the first term
// field he may see, as a termbase's list goes by its terms; else none (the
// section's order).
tcAttribute* tSortByTheUserSees(const tcDocument* doc, tcAttribute* sortBy);

// The short text of an entry for the recent-entries and references lists:
// "(null)" for none; with an index-by attribute (the one the user sees,
// tSortByTheUserSees) its value on the entry's
// first node of that element (only when the entry has a row; "-" when there
// is none, the value is empty or the user at work may not see it); else
// the long headword (none where he may not see it); as plain text on
// one line (tMarkupToUserText). withMark appends
// " (*)" to a changed entry.
std::wstring tEntryDisplayText(const tcEntry* entry, const tcEntryRows& rows, const tcAttribute* indexBy,
                               bool withMark);

// The row of the selected entry: the control's selected row when it holds
// the entry, else the entry's first row, else -1. Documents whose rows are
// nodes (TMX, XLIFF, XML) use the control's selected row.
int tCurrentEntryListIndex(const tcEntryRows& rows, const tcEntry* selected, int controlSelected, bool nodeRows);
