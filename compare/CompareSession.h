#pragma once
// The state of one comparison of the open (left) document with a document
// read from a file (right): the compare items of the two compared sections,
// the four counters, the rows the list shows, the selection, and the merge
// actions that change the left document from the right one. The right
// document is owned here and never changed.
//
// Windows take part through two interfaces: the host (the document windows
// of the left document) and the view (the compare list, title and buttons).
// Both have neutral defaults, so the session runs and is tested headless.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compare/CompareMerge.h"
#include "compare/CompareSettings.h"
#include "compare/EntryPairing.h"
#include "compare/UnitActions.h"
#include "fendcore/model/NodeSet.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcIDAssigner;
class tcLanguage;
class tcProgress;
class tcProperties;
class tcReferences;
class tiReporter;

// What the comparison asks of the document windows of the left document.
// The default answers for a document without windows: it keeps the
// document's own bookkeeping (homonym numbers, changed marks, dirty mark).
class tiCompareHost {
 public:
  virtual ~tiCompareHost();
  // A new entry was inserted into the section.
  virtual void OnInsertNewLemma(tcLanguage* section, tcEntry* entry);
  // The entry changed: mark it changed, refresh, mark the document dirty.
  virtual void RefreshControls(tcLanguage* section, tcEntry* entry, bool flag);
  // Deletes the entry when the user may (announcing it with
  // Evt_EntryPreDelete first; its homonyms numbered again without it); true
  // when it was deleted. Silent: the user was asked already.
  virtual bool EntryDelete(tcLanguage* section, tcEntry* entry, bool silent);
  // Adds the entry to the section's tagged entries; false without a window.
  virtual bool Tag(tcLanguage* section, tcEntry* entry);
  // Preview rebuild and entry-list redraw requests of the section's window.
  virtual void RefreshPreviewAndList(tcLanguage* section);
  // Selects the entry in the section's window.
  virtual void SelectEntry(tcLanguage* section, uint32_t entryID);
  // The attribute the document's term lists are indexed by (null for none).
  virtual const tcAttribute* GetIndexBy(const tcDocument* doc);
};

// What the comparison tells the compare list.
class tiCompareView {
 public:
  virtual ~tiCompareView();
  // Every row changed (a new comparison, a rebuild); the selection is the
  // session's again.
  virtual void RowsRebuilt() {}
  virtual void RowInserted(int row) { (void)row; }
  virtual void RowChanged(int row) { (void)row; }
  virtual void RowDeleted(int row) { (void)row; }
  // Title, buttons or section controls may have changed.
  virtual void StateChanged() {}
};

// Options of the batch merge.
struct tsBatchMergeOptions {
  bool bSelectionOnly = false;
  bool bAddAll = true;
  bool bReplaceAlways = false;
  bool bReplaceNewer = false;
  bool bMergeAll = false;
};
// The three pair rules act as radio buttons that may all be off: turning
// one on or off clears the other two. rule: 0 replace always, 1 replace
// when newer, 2 merge.
void tSetBatchPairRule(tsBatchMergeOptions& options, int rule, bool on);
struct tsBatchMergeResult {
  int nAdded = 0;
  int nReplaced = 0;
  int nMerged = 0;
  bool bCancelled = false;
};

// The summary of a batch: its title line, then the three counts.
std::wstring tBatchSummaryText(const tsBatchMergeResult& result);
// A path as a column header: longer than 50 characters, "..." and its last 47.
std::wstring tCompareHeaderText(const std::wstring& path);

// A sense reference taken away before a sense is deleted, to be put back on
// the sense with the same sense numbers.
struct tsSavedSenseRef {
  tcReferences* pRefs = nullptr;
  uint32_t nRefType = 0;
  std::vector<uint32_t> anSenseIDs;
  std::vector<int32_t> anSenseNumbers;
};
// Deletes every child of node (in the entry), saving and removing the sense
// references of other entries that point into them.
void tRemoveChildrenKeepingSenseRefs(tcDocument* doc, tcEntry* entry, tcNode* node,
                                     std::vector<tsSavedSenseRef>& saved);
// Appends the chain of senses down to sense (outermost first).
void tGetSensePath(const tcNode* sense, tsSavedSenseRef& record);
// Puts the saved references back on the entry's senses of the same numbers
// (the deepest one reached; dropped when not even the first level exists).
void TryRecreateSenseRefs(tcEntry* entry, const std::vector<tsSavedSenseRef>& saved);

// Enabled states of the action buttons.
struct tsCompareButtons {
  bool bDelete = false;
  bool bAdd = false;
  bool bMerge = false;
  bool bReplace = false;
};

class tcCompareSession {
 public:
  tcCompareSession(tcDocument* left, const std::wstring& otherPath, bool outputText, tiCompareHost* host = nullptr);
  ~tcCompareSession();
  tcCompareSession(const tcCompareSession&) = delete;
  tcCompareSession& operator=(const tcCompareSession&) = delete;

  // Stops following the left document and forgets every item (the window
  // that shows the comparison is closing).
  void Detach();
  void SetView(tiCompareView* view) { m_pView = view ? view : &m_NullView; }
  // Reads the view flags from the configuration, the dialog-level
  // preferences and the pairing object's two from the store.
  void ReadSettings(wxConfigBase* config, tcProperties* store);

  // Loads the right document from the path (its scripts do not run), logs
  // on to it when needed and runs the first comparison. False when it
  // cannot be loaded (the load error told) or the logon was cancelled (the
  // user told that the compare was cancelled); the comparison shown before
  // then stays as it was.
  bool LoadAndDoCompare();
  // Takes a document that is already loaded as the right one and compares.
  void AdoptRightDocument(std::unique_ptr<tcDocument> right);

  void CleanExistingCompare();
  // Pairs the compared sections, fills the items, counters and rows.
  void CompareDatabases();

  // Judges an item again with the given entries (the counters stay).
  void Recompare(tsCompareItem* item, tcEntry* left, tcEntry* right);
  // Rebuilds the rows from the items under the view flags.
  void UpdateList();
  bool IsItemShown(const tsCompareItem* item) const;
  uint32_t GetItemColour(const tsCompareItem* item) const;
  // The text of one list cell.
  std::wstring GetLemmaSignF(const tcDocument* doc, const tcEntry* entry, int changed, int extra, bool addOnly) const;
  // The marks of a pair's difference counts that end a cell (DiffCounts).
  std::wstring DiffMarks(int changed, int extra, bool addOnly) const;
  // Column 0 (left) or 1 (right) of an item's row.
  std::wstring GetCellText(const tsCompareItem* item, int column) const;
  std::wstring GetTitle() const;
  // Where the comparison and the merges started from it report (the other
  // document's log-on, a load that failed, the comparing, the report and
  // structure merges): the reporter of the left document's IO, the one its
  // owner handed in (common/Reporters.h tReporterOf).
  tiReporter& Reporter() const;

  // Rows.
  int GetNumRows() const { return (int)m_apRows.size(); }
  tsCompareItem* GetRowItem(int row) const;
  int FindRow(const tsCompareItem* item) const;

  // Selection, in the order of selection.
  void Select(tsCompareItem* item);
  void Deselect(tsCompareItem* item);
  void ClearSelection();
  // A row was selected by the user: with AutoSelect, its left entry is
  // selected in the document window.
  void JumpToLeftEntry(const tsCompareItem* item);
  const std::vector<tsCompareItem*>& GetSelection() const { return m_apSelected; }
  // The selected items Delete acts on: those only in the current document.
  std::vector<tsCompareItem*> DeletableSelection() const;
  // The selected items whose entry is already in the current document (a
  // pair): adding one makes a second copy.
  int SelectedTwins() const;
  tsCompareButtons GetButtonStates() const;

  // Sections.
  bool AreSectionControlsEnabled() const;
  bool IsApplyEnabled() const;
  void SetPendingSections(int left, int right);
  // Compares the pending sections when they differ from the compared ones.
  bool ApplySections();

  // Merge actions on one item. On a document another session may share,
  // each is judged by the rights its store holds for the user now (another
  // session may have taken one since the comparison began) and a replace or
  // merge first checks the entry out as an edit in the windows does; a
  // refusal changes nothing and is told through Reporter(). False where the
  // action was refused.
  bool DoAdd(tsCompareItem* item);
  // Gives an added entry its source's node ID where that is free in a document
  // that hands out its own IDs.
  void KeepSourceID(tcEntry* added, const tcEntry* source);
  // Replace and merge keep the left entry's homonym number; where they give
  // it another headword, it moves to its place and the homonyms of both
  // headwords are numbered again.
  bool DoReplace(tsCompareItem* item);
  bool DoMerge(tsCompareItem* item);
  void DoDeleteLeft(tsCompareItem* item);
  // Deletes the left entries of the items (silent: the user was asked once
  // for them all); the number deleted.
  int DeleteLeftEntries(const std::vector<tsCompareItem*>& items, bool silent);
  // Two TMX or two XLIFF documents compare unit by unit (CompareUnits.h):
  // each item is a translation unit of either side or a pair of them, and
  // the actions add, replace, merge and delete units, inline codes whole,
  // in the open document's one body.
  bool ComparesUnits() const { return m_bUnits; }
  // Whether the user may change the open document as the batch does: edit
  // and add entries, or, comparing units, edit the file's entries.
  bool MayChangeEntries() const;
  // A TMX or XLIFF document compared with a document of another kind: its
  // entries are whole parts of its file (a TMX file's header and body in
  // one entry, an XLIFF file's <file>), adding one makes a second of them,
  // merging two doubles their bodies and takes the segments' inline codes
  // apart, replacing one puts the other document's content in place of
  // the file's. Add, Merge and Replace (alone, selected or in a batch) are
  // refused there, told once per action through Reporter(); Delete acts on
  // the entry whole.
  bool EntriesAreWholeFiles() const;
  // The batch's rules that would only be refused here (all of them where
  // the entries are whole files) are taken out of options and the user is
  // told at once, before anything is asked; false when nothing is left to
  // do.
  bool RefuseBatchRules(tsBatchMergeOptions& options);
  // Adds every selected item that has a right entry; those already paired
  // with an entry here only with twinsToo.
  void AddSelected(bool twinsToo = true);
  // Tags the left entries of the shown rows; false without a window.
  bool TagShown();
  // Whether a row shown has an entry of the open document (one to tag).
  bool HasShownLeftEntry() const;
  tsBatchMergeResult DoBatchMerge(const tsBatchMergeOptions& options, tcProgress& progress);
  // Runs Compare(DOCLeft,DOCRight) of the script file and compares again.
  void RunCompareScript(const std::wstring& path);
  // The strict-types box: stores the preference and compares again.
  void SetAttrTypesStrict(bool strict, tcProperties* store);
  // A compare property was edited: re-read and compare again.
  void OnPropertyEdited(tcProperties* store);

  // Core events.
  void OnEntryChanged(void* sender, tcEntry* entry);
  void OnEntryPreDelete(tcEntry* entry);

  // Merge restrictions: the fields a merge leaves out, and list values a
  // sub-element must carry to be added or replaced (with SameID).
  std::vector<tcCloneContext::tcField> m_aIgnoreFields;
  std::vector<std::pair<const tcAttribute*, uint32_t>> m_aConditions;
  // The list attributes of the elements the right entry element may hold.
  std::vector<const tcAttribute*> GetOfferedListAttributes() const;
  void SetCondition(const tcAttribute* attr, uint32_t itemID, bool on);

  // State (read by the windows, the preview and the report).
  tcDocument* m_pDocLeft = nullptr;
  tcDocument* GetRight() const { return m_pDocRight.get(); }
  std::wstring m_sOtherDatasource;
  bool m_bOutputText = false;
  int m_nSectionLeft = 0, m_nSectionRight = 0;
  int m_nPendingSectionLeft = 0, m_nPendingSectionRight = 0;
  std::vector<std::unique_ptr<tsCompareItem>> m_apItems;
  int m_nSame = 0, m_nDifferent = 0, m_nOnlyLeft = 0, m_nOnlyRight = 0, m_nAdded = 0;
  bool m_bCompared = false;  // the report buttons follow it
  bool m_bPreviewStale = false;
  tsCompareSettings m_Settings;
  tcCompareMerge m_CompareMerge;

 private:
  tcLanguage* LeftSection() const;
  tcLanguage* RightSection() const;
  tsCompareItem* NewItem(int32_t result, tcEntry* left, tcEntry* right);
  // CompareDatabases' pairing of the two sections' entries into items.
  friend class tcEntryPairing;
  tcEntryPairing m_Pairing{*this};
  // The values the merge actions could not copy into this document's
  // structure (tcCloneContext::aNotCopied), gathered while one action or
  // batch runs and told once, as a warning, when the outermost scope ends.
  struct tsMergeScope {
    explicit tsMergeScope(tcCompareSession& s);
    ~tsMergeScope();
    tcCompareSession& session;
  };
  void NoteNotCopied(const tcCloneContext& ctx);
  tcCloneContext m_NotCopied;
  int m_nMergeScopes = 0;
  // Notes a refused Add or Merge (told when the action ends) where the
  // entries are whole files; false elsewhere.
  bool RefuseWholeFile();
  bool m_bWholeFileRefused = false;
  // The privileges refused as stored in this action, each told once when it
  // ends.
  std::vector<int> m_aRightsRefused;
  // Whether the stored rights let the user at work do what takes privilege
  // now; a refusal is noted for the end of the action.
  bool MayNow(int privilege);
  // MayNow(PRIV_EDITENTRIES), then the entry checked out as the windows'
  // edit checks it out (one someone else holds is refused, the user told
  // who holds it).
  bool TakeForChange(tcEntry* entry);
  // The unit comparison's pairing and actions, which keep the items, rows
  // and counters up through the members below.
  friend class tcUnitActions;
  tcUnitActions m_Units{*this};
  // The item loses its left side (an entry or unit deleted): it becomes
  // only in the other document, or goes with its row; the counters follow.
  void LeftSideGone(tsCompareItem* item);
  bool m_bUnits = false;
  void RowsFromScratch();
  void InsertRow(int row, tsCompareItem* item);
  void DeleteRow(int row);
  void RowChanged(tsCompareItem* item);
  void RemoveFromSelection(tsCompareItem* item);
  bool Logon(tcDocument* right);
  // The left document's ID assigner where it hands out its own IDs (not a
  // shared document's), else null.
  tcIDAssigner* OwnIDs() const;

  tiCompareHost* m_pHost;
  tiCompareHost m_DefaultHost;
  tiCompareView m_NullView;
  tiCompareView* m_pView = &m_NullView;
  std::unique_ptr<tcDocument> m_pDocRight;
  std::vector<tsCompareItem*> m_apRows;
  std::unordered_map<const tsCompareItem*, int> m_RowOf;
  std::vector<tsCompareItem*> m_apSelected;
  // The entry announced for deletion while the view is told of it.
  const tcEntry* m_pLeaving = nullptr;
  // The last note of a hidden pairing key the user was told.
  std::wstring m_sToldKeyNote;
};
