#pragma once
// The selection part of a section window: the selected entry and node, how
// a list row, an entry ID or a node becomes the selection, the soft mark in
// the preview, the reselection the idle pass makes after the list was
// rebuilt, and the program-wide record of each section's selection
// (SectionSelection.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "section/ui/SectionPart.h"

class tcEntry;
class tcNode;
class tcNodeSet;

class CSelectionPart : public CSectionPart {
 public:
  explicit CSelectionPart(CSection& host);
  ~CSelectionPart() override;

  tcEntry* GetSelectedEntry() const { return m_pSelectedEntry; }
  tcNode* GetSelectedNode() const { return m_pSelectedNode; }
  // Selects the list's row (-1: none); force refreshes even when the row
  // shows the selected entry already.
  void UpdateSelectedEntry(int row, bool force);
  // Selects an entry by ID (0: none); a filtered-out entry gets its row.
  void SetSelectedEntry(uint32_t id, bool force);
  // Selects the entry again now, dropping a reselection left to idle time.
  void SelectEntryAgain(uint32_t id);
  // The list is about to be built anew: the idle pass selects the selected
  // entry again.
  void ReselectAtIdle();
  void SetSelectedNode(tcNode* node, bool emit);
  // The panes, the delete button and the preview follow the selected node.
  void SelectedNodeChanged();
  // The entry list's rows were built anew: no entry is selected (the
  // selected node stays until the next selection).
  void DropSelectedEntry();
  bool SetNodeSelection(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute, bool focusWindow);
  // Marks a node softly in the preview (null clears the mark); deferred
  // leaves it to the idle pass.
  void SoftHighlightNode(tcNode* node, bool deferred);
  void SelectedEntryHasChanged(bool flag);
  void SelectedNodeHasBeenDeleted();
  // After a node command added the node: the tree shows and selects it,
  // the panes and the preview follow.
  void OnNodeAdded(tcNode* node);
  // The node commands act on: the selected node of a generic XML document,
  // else the selected entry.
  tcNode* GetCurrentNodeForCommands() const;
  // The selected entry's headword (a termbase: its index-by term) as text.
  wxString GetSelectedEntryTerm() const;
  void GetEntriesSelected(std::vector<tcEntry*>& out) const;

  // What the core events ask of the selection.
  // An element type went: no node is selected.
  void ForgetSelectedNode();
  // The entry is about to be deleted: it is no longer the selection (true
  // when it was the selected entry).
  bool ForgetEntry(tcEntry* entry);
  // Nor is it reselected after a write lock.
  void ForgetLockedReselect(const tcEntry* entry) {
    if (entry == m_pLockedReselect) m_pLockedReselect = nullptr;
  }
  // A node left the document: the selection moves to next (null: none)
  // while the panes wait for the idle pass.
  void MoveOffRemovedNode(tcNode* next);
  // The selected entry changed while the document was locked for writing:
  // the idle pass selects it again.
  void ReselectWhenUnlocked() { m_pLockedReselect = m_pSelectedEntry; }
  // The idle pass: the reselections first, the deferred soft mark once the
  // preview is built.
  void DoIdleReselect();
  void DoIdleSoftHighlight();
  // The program-wide record of the section's selection (the context's sections).
  void PublishSelection();
  // The window goes: nothing is selected (published).
  void Clear();
  // Raised while a node leaves the selected entry: a node change then
  // leaves the panes' rebuild to the next idle time (all windows).
  static bool AttributeRebuildSuppressed() { return s_nSuppressAttributeRebuild > 0; }

 private:
  tcEntry* m_pSelectedEntry = nullptr;
  tcNode* m_pSelectedNode = nullptr;
  uint32_t m_nDeferredReselect = 0;      // entry ID to reselect at the next idle pass
  tcEntry* m_pLockedReselect = nullptr;  // selected entry changed under the write lock
  std::unique_ptr<tcNodeSet> m_pDeferredSoftHighlight;
  static int s_nSuppressAttributeRebuild;
};
