#pragma once
// The selection of one section window: the row its entry list shows as
// selected, the selected entry with its load state and the selected node in
// it (a node row's node in a TMX, XLIFF or XML document), and the
// reselections left to the idle pass. A selection is told node first
// (NodeSelected), then the entry (EntrySelected), and published in the
// section slots its window hands in. Part of the section
// window's model (section/SectionModel.h), which owns it and whose rows it
// reads; headless.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/misc/Signal.h"

class tcEntry;
class tcNode;
class tcSection;
class tcSectionModel;

// Whether the selected entry could be loaded.
enum class teEntryLoad { None, Loaded, Failed };

class tcSectionSelection {
 public:
  // slots: the section slots the selection is published in, at the slot of
  // the window's section (the main window's, which its section windows
  // hand in: what the rest of the program reads as the sections' selected
  // entries); null: published nowhere, as by a model of a document no
  // window of the program shows.
  tcSectionSelection(tcSectionModel& model, std::vector<tcSection>* slots);
  tcSectionSelection(const tcSectionSelection&) = delete;
  tcSectionSelection& operator=(const tcSectionSelection&) = delete;

  // ------------------------------------------------------------ the shown row
  // The row the list shows as selected (-1 none).
  int ShownRow() const { return m_nShownRow; }
  // The list shows the row selected without it being chosen (RowShown).
  void ShowRow(int row);
  // The list's control reports its selected row (or that none is, -1).
  void ListReportsRow(int row) { m_nShownRow = row; }
  // The rows the shown row pointed at went (told by the rows' own notice):
  // no row is shown, without a notice of its own.
  void ForgetShownRow() { m_nShownRow = -1; }
  // The row of the selected entry (the shown row where rows are nodes), -1
  // for none.
  int CurrentRow() const;

  // ------------------------------------------------------------ what is selected
  tcEntry* SelectedEntry() const { return m_pSelectedEntry; }
  tcNode* SelectedNode() const { return m_pSelectedNode; }
  teEntryLoad SelectedEntryLoad() const { return m_eLoad; }
  // The selected entry holds the node (it is in the entry's tree).
  bool SelectedEntryHolds(const tcNode* node) const;
  // The node commands act on: the selected node where rows are nodes (a
  // generic XML document), else the selected entry.
  tcNode* NodeForCommands() const;
  // The selected entry's headword as text, empty where the user at work
  // may not see it; a termbase's concept: the term the list goes by, else
  // (the concept has none of that field) its first term he may see. from,
  // where given, is set to the node the text stands in (the term's node,
  // the entry for a headword; null where the text is empty), whose
  // language the text is in.
  std::wstring SelectedEntryTerm(const tcNode** from = nullptr) const;
  // The entries of the selection's set (the selected one, in a section).
  void EntriesSelected(std::vector<tcEntry*>& out) const;
  // Counts selections, so that a view can tell whether it followed this one.
  unsigned SelectionSerial() const { return m_nSelectionSerial; }

  // ------------------------------------------------------------ selecting
  // Selects the row's entry (-1: none); force selects even the selected
  // entry again. An entry that can't be loaded is not selected.
  void SelectRow(int row, bool force);
  // Selects an entry by ID (0: none); a filtered-out entry gets its row.
  void SelectEntry(uint32_t id, bool force);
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
  // The views follow the selected node at once (NodeSelected), the rows
  // that showed it having been built anew.
  void TellSelectedNode() { NodeSelected.Emit(m_pSelectedNode, true); }
  // An element type went: no node is selected.
  void ForgetSelectedNode();
  // The entry is no longer the selection (true when it was the selected
  // one): nothing may point at an entry that goes.
  bool ForgetEntry(const tcEntry* entry);
  // The rows that held the selection were built anew: no entry is selected
  // (published; told by the rows' notice; the selected node stays until the
  // next selection).
  void RowsWentAway();
  // The window goes: nothing is selected (published).
  void Clear();

  // ------------------------------------------------------------ reselecting
  // Selects the entry again now, dropping a reselection left to idle time.
  void SelectEntryAgain(uint32_t id);
  // The selected entry is selected again at the idle pass (the rows are
  // being built anew).
  void ReselectAtIdle();
  // The reselection left to idle time stays only when the rows list its
  // entry (a filter applied may leave it out).
  void KeepReselectIfListed();
  // The selected entry changed while the document was locked for writing:
  // the idle pass selects it again.
  void ReselectWhenUnlocked() { m_pLockedReselect = m_pSelectedEntry; }
  // The entry goes from the document: no reselection waits for it.
  void EntryGoes(const tcEntry* entry);
  // The idle pass: the reselections left to it.
  void DoIdleWork();

  // ------------------------------------------------------------ notices
  // The list shows this row as selected (-1: none).
  tcSignal<int> RowShown;
  // The selected node (null: none); whether the views follow at once.
  tcSignal<tcNode*, bool> NodeSelected;
  // A selection was made: the selected entry (null: none, or a node row).
  tcSignal<tcEntry*> EntrySelected;

 private:
  void Publish();

  tcSectionModel& m_Model;
  std::vector<tcSection>* m_pSlots = nullptr;  // not owned
  int m_nShownRow = -1;
  tcEntry* m_pSelectedEntry = nullptr;
  tcNode* m_pSelectedNode = nullptr;
  teEntryLoad m_eLoad = teEntryLoad::None;
  unsigned m_nSelectionSerial = 0;
  bool m_bReselectPending = false;
  uint32_t m_nDeferredReselect = 0;      // entry ID to reselect at the next idle pass
  tcEntry* m_pLockedReselect = nullptr;  // selected entry changed under the write lock
};

// The selected entry's headword or term as a label (the status line, a
// page's heading): where it is withheld from the user at work, the entry's
// id in brackets; a termbase's concept goes by the first term he sees.
std::wstring tSelectedEntryLabel(const tcSectionSelection& selection, bool termbase);
// Why Copy headword has nothing to copy of the selected entry (its
// SelectedEntryTerm is empty): it has no headword (a termbase's concept:
// no term), or none the user at work may see. Empty when it has a term to
// copy, or no entry is selected.
std::wstring tWhyNoSelectedEntryTerm(const tcSectionSelection& selection, bool termbase);
