#pragma once
// What the entry editor's logic asks of the windows above it: the document
// window that shows a node (node commands, the edit queue), the preview's
// soft highlight, and the friendly names the application keeps for a
// document's elements. A service (common/Services.h, "The services of one
// subsystem"); its own bodies are what happens without windows: nothing,
// and an edit runs as it is.
#include <functional>

#include "common/Services.h"

class tcDocDTDInfo;
class tcDocument;
class tcEntry;
class tcNode;

class tiEditingWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "editing_windows";
  const char* ImplementationName() const override { return "unattended"; }

  // ---- The node commands (editing/NodeEdits.h, NodeMoves.h,
  // StructureCommands.h): the document window that shows the node.
  // The window (the sender of Evt_EntryChanged), or null.
  virtual void* WindowOf(tcNode*) { return nullptr; }
  virtual void NodeAdded(tcNode*) {}
  // (node, content, rebuildAttributes)
  virtual void LemmaHasChanged(tcNode*, bool, bool) {}
  virtual void SelectedNodeHasBeenDeleted(tcNode*) {}
  // (node, reason)
  virtual void UpdateIfEntryChanged(tcNode*, int) {}
  virtual void RecreateBilingualRefs(tcNode*) {}
  // An entry moved past its neighbour (entry, other): the window's list
  // follows and the entry stays selected.
  virtual void EntriesSwapped(tcEntry*, tcEntry*) {}
  // Carries out a node command (teNodeCommandID) in the entry tree of the
  // document window whose selected entry holds the node (doc, node, id);
  // false when no window shows it.
  virtual bool NodeCommand(tcDocument*, tcNode*, int) { return false; }

  // ---- Carrying out a queued edit (editing/EditQueue.h).
  // Runs the step with the top window's painting frozen and the entry
  // tree's scroll position of the node's document window kept.
  virtual void AroundEdit(tcNode*, const std::function<void()>& step) { step(); }
  // The document window of the entry's section brings its list row and
  // preview widgets up to date.
  virtual void EntryRowChanged(tcEntry*) {}

  // ---- The preview.
  // The document window of the node (the one whose selected entry holds
  // it, else the one of its section) marks it softly in its preview;
  // deferred: at its next idle pass, after a pending preview rebuild.
  virtual void SoftHighlight(tcNode*, bool /*deferred*/) {}

  // ---- The document's derived information.
  // The friendly names of the document's elements, or null.
  virtual const tcDocDTDInfo* FriendlyNames(const tcDocument*) { return nullptr; }
};

// The window that shows the node (the sender of Evt_EntryChanged), or null.
inline void* tEditingWindowOf(tcNode* node) { return tService<tiEditingWindows>().WindowOf(node); }
