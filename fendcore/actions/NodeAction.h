#pragma once
// Actions on single nodes, and the base of batch actions over entries.
#include <string>
#include <vector>

#include "fendcore/props/Variant.h"

class tcDocument;
class tcEntry;
class tcNode;
class tcElement;
class tcProperties;

class tcNodeAction {
 public:
  // Whether the action applies to the node (the base: any node).
  virtual bool CanApply(tcDocument* doc, tcNode* node);
  // The same, for a node of that entry (the base asks the two-argument form).
  virtual bool CanApply(tcDocument* doc, tcEntry* entry, tcNode* node);
  virtual tcVariant Apply(tcDocument* doc, tcNode* node) = 0;
  virtual ~tcNodeAction();
};

// Joins the text nodes that follow a text node into it. Applies to a text
// node whose next sibling is a text node. Result: true when joined.
class tcNodeActionCombineAdjacentTextNodes : public tcNodeAction {
 public:
  bool CanApply(tcDocument* doc, tcNode* node) override;
  using tcNodeAction::CanApply;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;
};

// Puts a new node of the element type in the node's place, with the node as
// its only child. Applies to nodes below an entry. Result: the new node
// (null when nothing was done).
class tcNodeActionInsertParent : public tcNodeAction {
 public:
  explicit tcNodeActionInsertParent(tcElement* element) : m_pElement(element) {}
  bool CanApply(tcDocument* doc, tcNode* node) override;
  using tcNodeAction::CanApply;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;

 private:
  tcElement* m_pElement;
};

// A batch action over entries. The runner calls, in this order:
// InitialConfigure (false abandons), DoStuffPreAll (false skips the
// entries), then per entry DoStuffPreEntry, DoStuffToEntry once per pass,
// DoStuffPostEntry, and at the end DoStuffPostAll (Stop before it where
// the user cancelled the run part way). The defaults allow the run, do
// nothing and ask for one pass.
class tcActionEntries {
 public:
  // The run stopped before its last entry: what an action writes at its
  // end (a file it was asked for) is not written, as nothing of a
  // cancelled write is left.
  virtual void Stop() { m_bStopped = true; }
  bool IsStopped() const { return m_bStopped; }
  // What the run changed, told to the windows once the entries are done
  // (tEntriesHaveChanged): an action notes each entry whose content it
  // replaced and each entry it added. TakeChanges moves them out (a batch
  // action takes its parts' too).
  void NoteChanged(tcEntry* entry) { m_aChanged.push_back(entry); }
  void NoteAdded(tcEntry* entry) { m_aAdded.push_back(entry); }
  virtual void TakeChanges(std::vector<tcEntry*>& changed, std::vector<tcEntry*>& added);

  virtual std::wstring GetActionName();
  virtual bool InitialConfigure(tcDocument* doc, tcProperties* prefs);
  virtual bool DoStuffPreAll(tcDocument* doc);
  virtual void DoStuffPreEntry(tcDocument* doc, tcEntry* entry);
  virtual void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass);
  virtual void DoStuffPostEntry(tcDocument* doc, tcEntry* entry);
  virtual void DoStuffPostAll(tcDocument* doc);
  virtual unsigned GetNumPasses();
  virtual ~tcActionEntries();

 private:
  std::vector<tcEntry*> m_aChanged;
  std::vector<tcEntry*> m_aAdded;
  bool m_bStopped = false;
};
