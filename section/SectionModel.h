#pragma once
// The model of one section window: what the window shows, in one place, and
// the notices its parts follow. It holds the rows of the entry list (built,
// listed again, removed in bulk, indexed by the sort-by attribute), the row
// the list shows as selected, the selected entry and node with the load
// state of the entry, the marks the rows and the preview show (tags,
// check-outs since the last save, snapshots), the section's filter and the
// window's per-data-source settings. Every change goes through the model,
// which tells its subscribers (the signals below); the parts of the window
// draw what they show from it and never from each other.
//
// The model follows the document's events that change its rows and its
// selection itself (entries inserted, changed, re-sorted, deleted; index
// nodes; the index-by choice; check-out notices) from FollowDocument() to
// StopFollowing(). Headless: it runs and is tested without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "fendcore/misc/Signal.h"
#include "fendcore/model/NodeSet.h"
#include "section/SectionFiltering.h"
#include "section/SectionMarks.h"
#include "section/SectionWindowSettings.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcEvent;
class tcFilter;
class tcLanguage;
class tcNode;
class tcSortedEntry;

// The views of a window that a change can leave stale (Stale below).
enum teSectionView {
  kViewTree = 1,        // the entry tree
  kViewReferences = 2,  // the bilingual references and linked views
  kViewPanes = 4,       // the attribute panes
  kViewPreview = 8,     // the preview
  kViewList = 16,       // the entry list's rows (drawn again at idle time)
  kViewAll = 31
};

// Whether the selected entry could be loaded.
enum class teEntryLoad { None, Loaded, Failed };

class tcSectionModel {
 public:
  // windowNode: the section, or the document root of a TMX, XLIFF or XML
  // document (a window of no section).
  tcSectionModel(tcDocument* doc, tcNode* windowNode);
  ~tcSectionModel();
  tcSectionModel(const tcSectionModel&) = delete;
  tcSectionModel& operator=(const tcSectionModel&) = delete;

  // ------------------------------------------------------------ what is shown
  tcDocument* Document() const { return m_pDoc; }
  tcNode* WindowNode() const { return m_pNode; }
  bool IsSection() const { return m_bSection; }
  // The section, null for a window of no section.
  tcLanguage* Section() const;
  // The section's index in the document (0 for the document root).
  int SectionIndex() const;
  // Rows are nodes in document order (TMX, XLIFF, XML).
  bool NodeRows() const;
  bool IsTermbase() const { return m_bTermbase; }
  // The node belongs to the window's section.
  bool InThisSection(const tcNode* node) const;
  // The selected entry holds the node (it is in the entry's tree).
  bool SelectedEntryHolds(const tcNode* node) const;
  // The document is locked for writing (a save or a server's update runs).
  bool Locked() const;
  // The window that owns the model: what it sends in the document's events
  // is its own (set once by the window).
  void SetWindow(const void* window) { m_pWindow = window; }
  const void* Window() const { return m_pWindow; }
  // Senders that are the window's own editors (its panes' fields): their
  // entry changes list the entry again and nothing more.
  void SetOwnEditorTest(std::function<bool(const void*)> test) { m_OwnEditor = std::move(test); }

  // ------------------------------------------------------------ rows
  const tcEntryRows& Rows() const { return m_Rows; }
  int NumRows() const { return m_Rows.GetNum(); }
  // The row's entry (null outside or for a node row), its node (the entry
  // or the row's own node), the row object.
  tcEntry* RowEntry(int row) const { return m_Rows.GetLemmaListEntry(row); }
  tcNode* RowNode(int row) const { return m_Rows.GetSortedEntry(row); }
  tcSortedEntry* Row(int row) const { return m_Rows.GetRow(row); }
  int FirstRowOf(const tcEntry* entry) const { return m_Rows.FindFirstRow(entry); }
  bool IsListed(const tcEntry* entry) const { return entry && FirstRowOf(entry) >= 0; }
  // The rows are built anew (the selection dropped without a notice) and
  // told as RowsRebuilt. The progress callback that make gives, when set,
  // sees each rebuild's progress (one callback a rebuild).
  void RebuildRows();
  void SetRebuildProgress(std::function<tcEntryRows::tProgress()> make) { m_RebuildProgress = std::move(make); }
  // The list built anew with the selected entry selected again at idle
  // time, and the section's reference cache; the views follow the
  // selected node.
  void Relist();
  // Lists the entry at its sorted place; its first row.
  // relisted: the entry was listed before (an edit lists it again), so a
  // filter does not count it among the entries shown without a match.
  int ListEntry(tcEntry* entry, bool relisted = false);
  // The entry's rows show its current texts: a list indexed by an attribute
  // lists the entry again (the shown row stays on the selected entry).
  void RelistEntry(tcEntry* entry);
  // A filtered list lists the entry when it is not listed yet.
  void EnsureListed(tcEntry* entry);
  // Removes the entry's rows; the shown row stays on a row. removed gets the
  // removed rows (ascending) when given.
  void UnlistEntry(const tcEntry* entry, std::vector<int>* removed = nullptr);
  // Around the deletion of many entries: the rows of every deleted entry go
  // in one pass at the end, then the row after the selected entry, when it
  // went, is selected. Calls nest.
  void BeginBulkRemoval();
  void EndBulkRemoval();
  bool InBulkRemoval() const { return m_Rows.InBulkRemoval(); }
  // Inside a bulk removal: the row the selected entry had.
  void SetBulkRemovedSelectedRow(int row) { m_nBulkRemovedSelectedRow = row; }
  // Exchanges the rows of two entries.
  void SwapRows(tcEntry* a, tcEntry* b);
  // After the sort-by value of (entry, node) was edited: its row moves.
  void ResortRow(tcEntry* entry, tcNode* node, tcAttribute* attribute);
  // A headword changed: the entry and those renumbered with it take their
  // places again (resortAll: the affected ones too).
  void RelistAfterHeadwordChange(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll);
  // An entry of an indexed list whose rows wait for its content: its index
  // nodes went while the document was being written (a load reading it
  // again, Restore, the change poll clearing an entry someone else saved),
  // or it was listed before its content was read. Once the document's IO
  // has it loaded, the idle pass lists it again by its new index nodes.
  void ListAgainWhenLoaded(tcEntry* entry);
  // Every row is drawn again at idle time (RowsStale).
  void RedrawRows() { RowsStale.Emit(); }
  // Every row goes, without a notice (the window goes).
  void ClearRows() { m_Rows.Clear(); m_nShownRow = -1; }
  // The views named (teSectionView bits) show what they show again.
  void Refresh(int views) { Stale.Emit(views); }

  // ------------------------------------------------------------ index-by
  tcAttribute* SortBy() const { return m_Rows.m_pSortBy; }
  // The attribute the rows are indexed by from the next rebuild on.
  void SetSortBy(tcAttribute* attribute);
  // The main toolbar chose another index-by attribute (or TMX language):
  // the rows are built again, keeping the selected entry.
  void FollowIndexBy();

  // ------------------------------------------------------------ the shown row
  // The row the list shows as selected (-1 none).
  int ShownRow() const { return m_nShownRow; }
  // The list shows the row selected without it being chosen (RowShown).
  void ShowRow(int row);
  // The list's control reports its selected row (or that none is, -1).
  void ListReportsRow(int row) { m_nShownRow = row; }
  // The row of the selected entry (the shown row where rows are nodes), -1
  // for none.
  int CurrentRow() const;

  // ------------------------------------------------------------ selection
  tcEntry* SelectedEntry() const { return m_pSelectedEntry; }
  tcNode* SelectedNode() const { return m_pSelectedNode; }
  teEntryLoad SelectedEntryLoad() const { return m_eLoad; }
  // The node commands act on: the selected node where rows are nodes (a
  // generic XML document), else the selected entry.
  tcNode* NodeForCommands() const;
  // The selected entry's headword (a termbase: its index-by term) as text.
  std::wstring SelectedEntryTerm() const;
  // Counts selections, so that a view can tell whether it followed this one.
  unsigned SelectionSerial() const { return m_nSelectionSerial; }
  // Selects the row's entry (-1: none); force selects even the selected
  // entry again. An entry that can't be loaded is not selected.
  void SelectRow(int row, bool force);
  // Selects an entry by ID (0: none); a filtered-out entry gets its row.
  void SelectEntry(uint32_t id, bool force);
  // Selects the entry again now, dropping a reselection left to idle time.
  void SelectEntryAgain(uint32_t id);
  // The reselection left to idle time stays only when the rows list its
  // entry (a filter applied may leave it out).
  void KeepReselectIfListed();
  // The node in the selected entry (null none); follow: the views follow at
  // once (else the panes wait for the idle pass). A node of another entry
  // is not selected (in TMX documents it is).
  void SelectNode(tcNode* node, bool follow);
  // Selects the entry (when it is another) and the node in it. False when
  // either went meanwhile (a remote delete).
  bool SelectEntryNode(tcEntry* entry, tcNode* node);
  // The views no longer show the selection (the preview shows another
  // page): the next selection is made even of the selected entry.
  void ExpectReselect() { m_bReselectPending = true; }
  // The selected entry changed through the window: marked changed, its
  // rows, the preview, the document.
  void SelectedEntryHasChanged(bool content);
  // An element type went: no node is selected.
  void ForgetSelectedNode();
  // The selected node was deleted through the window: no node is
  // selected, the entry is marked changed.
  void SelectedNodeDeleted();
  // An entry changed through the window (find and replace, compare): marked
  // changed, its rows, the views that show it, the document.
  void EntryChangedHere(tcEntry* entry, bool content);
  // A value of node (inside entry) was edited in the window and the
  // document told: the views that show it follow (ValueChanged).
  void ValueEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) { ValueChanged.Emit(entry, node, attribute); }
  // A refused edit (status 2: the entry changed elsewhere and was read
  // again): the selected entry is shown again, and its rows.
  void AfterRefusedEdit(tcEntry* entry, int status);
  // The selected entry changed while the document was locked for writing:
  // the idle pass selects it again.
  void ReselectWhenUnlocked() { m_pLockedReselect = m_pSelectedEntry; }
  // The entries of the selection's set (the selected one, in a section).
  void EntriesSelected(std::vector<tcEntry*>& out) const;
  // The entry is no longer the selection (true when it was the selected
  // one): nothing may point at an entry that goes.
  bool ForgetEntry(const tcEntry* entry);
  // A moved entry goes as a deleted one would: rows, marks, selection.
  void ForgetMovedEntry(tcEntry* entry);
  // The window goes: nothing is selected (published).
  void Clear();

  // ------------------------------------------------------------ concerns
  // The marks: tags, check-outs since the last save, snapshots.
  tcSectionMarks& Marks() { return m_Marks; }
  const tcSectionMarks& Marks() const { return m_Marks; }
  // The window's settings kept per data source: the format, the search
  // flags, the preview's limits.
  tcSectionWindowSettings& Settings() { return m_Settings; }
  const tcSectionWindowSettings& Settings() const { return m_Settings; }
  // The filter applied to the section's rows.
  tcSectionFiltering& Filtering() { return m_Filtering; }
  const tcSectionFiltering& Filtering() const { return m_Filtering; }

  // ------------------------------------------------------------ following
  // The document's events and the check-out notices that change the rows
  // and the selection (see the top).
  void FollowDocument();
  void StopFollowing();
  // The idle pass: the reselections left to it and the reference cache.
  void DoIdleWork();

  // ------------------------------------------------------------ notices
  // Every row anew.
  tcSignal<> RowsRebuilt;
  // The rows from this one on changed place or number.
  tcSignal<int> RowsMoved;
  // One row shows another text.
  tcSignal<int> RowChanged;
  // Every row is drawn again at idle time.
  tcSignal<> RowsStale;
  // The list shows this row as selected (-1: none).
  tcSignal<int> RowShown;
  // A bulk removal begins (true) or ends (false).
  tcSignal<bool> BulkRemoval;
  // The entry's short text may have changed (recent entries, references).
  tcSignal<tcEntry*> EntryTextChanged;
  // The entry is about to leave the window (deleted, moved).
  tcSignal<tcEntry*> EntryLeaving;
  // The entry changed elsewhere (another window, a script, the server):
  // the views that show it follow.
  tcSignal<tcEntry*> EntryChanged;
  // A value of the node (in the entry) was edited in this window.
  tcSignal<tcEntry*, tcNode*, tcAttribute*> ValueChanged;
  // The selected node (null: none); whether the views follow at once.
  tcSignal<tcNode*, bool> NodeSelected;
  // A selection was made: the selected entry (null: none, or a node row).
  tcSignal<tcEntry*> EntrySelected;
  // The index-by attribute changed (the rows were built again).
  tcSignal<> SortByChanged;
  // The views named (teSectionView bits) must show what they show again.
  tcSignal<int> Stale;

 private:
  void Publish();
  void OnEvent(tcEvent* evt, void* p1, void* p2);
  void OnEntryPreDelete(const void* sender, tcEntry* entry);
  void OnEntryChangedEvent(const void* sender, tcEntry* entry);
  void OnNodeInserted(tcNode* node);
  void OnNodeRemoved(tcNode* parent, tcNode* removed);
  void OnNodeDeleteFromDoc(tcNode* node);
  void OnLemmaInserted(tcEntry* entry);
  void OnCheckoutStatus(tcEntry* entry);
  void KeepShownRowOnSelected(int previousRow);
  // The entry's content is all here: new, or loaded by the document's IO.
  bool ContentRead(const tcEntry* entry) const;
  void ListLoadedEntriesAgain();
  static void EventHandler(tcEvent* evt, void* owner, void* p1, void* p2);
  static void CheckoutStatusChange(tcEntry* entry, void* owner);

  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;
  bool m_bSection = false;
  bool m_bTermbase = false;
  const void* m_pWindow = nullptr;
  std::function<bool(const void*)> m_OwnEditor;
  bool m_bFollowing = false;

  tcEntryRows m_Rows;
  std::function<tcEntryRows::tProgress()> m_RebuildProgress;
  int m_nShownRow = -1;
  int m_nBulkRemovedSelectedRow = -1;
  // Entries waiting for their content (ListAgainWhenLoaded); the set lets
  // go of deleted entries.
  tcNodeSet m_AwaitingContent;

  tcEntry* m_pSelectedEntry = nullptr;
  tcNode* m_pSelectedNode = nullptr;
  teEntryLoad m_eLoad = teEntryLoad::None;
  unsigned m_nSelectionSerial = 0;
  bool m_bReselectPending = false;
  uint32_t m_nDeferredReselect = 0;      // entry ID to reselect at the next idle pass
  tcEntry* m_pLockedReselect = nullptr;  // selected entry changed under the write lock

  tcSectionMarks m_Marks;
  tcSectionWindowSettings m_Settings;
  tcSectionFiltering m_Filtering;
};
