#pragma once
// The rows of one section window's entry list and their order: built,
// listed again, removed in bulk, indexed by the sort-by (index-by)
// attribute, homonyms renumbered with a headword. Each change is an intent
// that tells its notice (rows rebuilt, moved, changed, stale; a bulk removal;
// an entry's text; the sort-by); nothing hands out the rows to change. Part
// of the section window's model (section/SectionModel.h), which owns it and
// whose selection it keeps on the selected entry; headless.
#include <functional>
#include <utility>
#include <vector>

#include "common/EntryList.h"
#include "fendcore/misc/Signal.h"
#include "fendcore/model/NodeSet.h"

class tcAttribute;
class tcEntry;
class tcNode;
class tcSectionModel;
class tcSortedEntry;

// Makes the progress callback of one rebuild of the rows.
using tMakeRowsProgress = std::function<tcEntryRows::tProgress()>;

class tcSectionList {
 public:
  explicit tcSectionList(tcSectionModel& model);
  tcSectionList(const tcSectionList&) = delete;
  tcSectionList& operator=(const tcSectionList&) = delete;

  // ------------------------------------------------------------ the rows
  const tcEntryRows& Rows() const { return m_Rows; }
  int NumRows() const { return m_Rows.GetNum(); }
  // The row's entry (null outside or for a node row), its node (the entry
  // or the row's own node), the row object.
  tcEntry* RowEntry(int row) const { return m_Rows.GetLemmaListEntry(row); }
  tcNode* RowNode(int row) const { return m_Rows.GetSortedEntry(row); }
  tcSortedEntry* Row(int row) const { return m_Rows.GetRow(row); }
  int FirstRowOf(const tcEntry* entry) const { return m_Rows.FindFirstRow(entry); }

  // ------------------------------------------------------------ listing
  // The rows are built anew (the selection dropped without a notice) and
  // told as RowsRebuilt. The progress callback that make gives, when set,
  // sees each rebuild's progress (one callback a rebuild).
  void RebuildRows();
  void SetRebuildProgress(tMakeRowsProgress make) { m_RebuildProgress = std::move(make); }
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
  // The entries of a batch edit, whose nodes it made anew without a notice
  // each, before it tells them one by one: an indexed list lists those of
  // this section again in one pass first, as placing one told entry alone
  // compares it with the rows of the others, whose index nodes were freed.
  void RelistEntry(const std::vector<tcEntry*>& batch);
  // A filtered list lists the entry when it is not listed yet.
  void EnsureListed(tcEntry* entry);
  // An entry of the section was inserted elsewhere: it is listed, and the
  // shown row stays on the same entry.
  void EntryInserted(tcEntry* entry);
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
  // Every row is drawn again at idle time (RowsStale).
  void RedrawRows() { RowsStale.Emit(); }
  // Every row goes, without a notice (the window goes).
  void ClearRows();

  // ------------------------------------------------------------ order
  // The attribute the rows are indexed and sorted by now; the one chosen,
  // which the rows do not go by while the user at work may not see it
  // (tSortByTheUserSees).
  // chosen: the one chosen instead of the one gone by now.
  tcAttribute* SortBy(bool chosen = false) const { return chosen ? m_Rows.ChosenSortBy() : m_Rows.m_pSortBy; }
  // The attribute the rows are indexed by from the next rebuild on.
  void SetSortBy(tcAttribute* attribute) { m_Rows.ChooseSortBy(attribute); }
  // The user at work or his rights changed (a log-on, a log-off, the users
  // read again, the users window; tcSectionFollower calls it at the next
  // idle pass): a list whose chosen attribute the user may now see, or may
  // no longer see, is built again (sorted by it, or by the field he sees in
  // its place), and so is a plain list that takes up or leaves the order of
  // what he sees of the headwords (tcEntryRows::m_bShownOrder), the
  // selected entry kept; else every row is drawn again with the texts he
  // may see.
  void FollowFieldRights();
  // The main toolbar chose another index-by attribute (or TMX language):
  // the rows are built again, keeping the selected entry.
  void FollowIndexBy();
  // Exchanges the rows of two entries.
  void SwapRows(tcEntry* a, tcEntry* b);
  // After the sort-by value of (entry, node) was edited: its row moves.
  void ResortRow(tcEntry* entry, tcNode* node, tcAttribute* attribute);
  // A headword changed: the entry and those renumbered with it take their
  // places again (resortAll: the affected ones too).
  void RelistAfterHeadwordChange(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll);
  // A node left the document: a node that indexes rows takes its rows
  // along, in this section as in others (an entry's own rows go before its
  // deletion).
  void NodeLeavesDocument(tcNode* node);
  // An entry of an indexed list whose rows wait for its content: its index
  // nodes went while the document was being written (a load reading it
  // again, Restore, the change poll clearing an entry someone else saved),
  // or it was listed before its content was read. Once the document's IO
  // has it loaded, the idle pass lists it again by its new index nodes.
  void ListAgainWhenLoaded(tcEntry* entry);
  // The idle pass: the waiting entries that are loaded now, in one pass.
  void ListLoadedEntriesAgain();

  // ------------------------------------------------------------ notices
  // Every row anew.
  tcSignal<> RowsRebuilt;
  // The rows from this one on changed place or number.
  tcSignal<int> RowsMoved;
  // One row shows another text.
  tcSignal<int> RowChanged;
  // Every row is drawn again at idle time.
  tcSignal<> RowsStale;
  // A bulk removal begins (true) or ends (false).
  tcSignal<bool> BulkRemoval;
  // The entry's short text may have changed (recent entries, references).
  tcSignal<tcEntry*> EntryTextChanged;
  // The index-by attribute changed (the rows were built again).
  tcSignal<> SortByChanged;

 private:
  tcSectionModel& m_Model;
  tcEntryRows m_Rows;
  tMakeRowsProgress m_RebuildProgress;
  int m_nBulkRemovedSelectedRow = -1;
  // Entries waiting for their content (ListAgainWhenLoaded); the set lets
  // go of deleted entries.
  tcNodeSet m_AwaitingContent;
};
