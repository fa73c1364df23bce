/*
 * Implements two edits of the node tree and the defaults of the batch action base. Both edits test
 * CanApply again inside Apply, so a caller may call Apply directly and learn from the result
 * whether anything happened. After an edit they mark the document dirty. The batch base gathers
 * changed and added entries until TakeChanges hands them over.
 */
#include "fendcore/actions/NodeAction.h"

#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"

tcNodeAction::~tcNodeAction() = default;

bool tcNodeAction::CanApply(tcDocument*, tcNode* node) { return node != nullptr; }

// The inner call is virtual, so a class that overrides only the two-argument form is asked through
// this one as well.
bool tcNodeAction::CanApply(tcDocument* doc, tcEntry*, tcNode* node) { return CanApply(doc, node); }

bool tcNodeActionCombineAdjacentTextNodes::CanApply(tcDocument*, tcNode* node) {
  if (!node || !node->IsClass(NODE_TEXTNODE)) return false;
  const tcNode* next = node->GetNext();
  return next && next->IsClass(NODE_TEXTNODE);
}

tcVariant tcNodeActionCombineAdjacentTextNodes::Apply(tcDocument* doc, tcNode* node) {
  if (!CanApply(doc, node)) return tcVariant(false);
  tcText* text = static_cast<tcText*>(node);
  std::wstring joined = text->GetTextW();
  // GetNext is asked anew each round because the previous sibling has been removed. Text nodes
  // "a", "b", "c" followed by an element become one node "abc"; the element ends the loop.
  while (tcNode* next = node->GetNext()) {
    if (!next->IsClass(NODE_TEXTNODE)) break;
    joined += static_cast<tcText*>(next)->GetTextW();
    // With a document the node is taken out of it first and freed second. Without one the parent
    // gives it up before it is deleted; a node with a sibling has a parent.
    if (doc) {
      doc->DeleteTreeFromDoc(next);
      doc->DeleteTreeFromMem(next);
    } else {
      node->GetParent()->RemoveChild(next);
      tDeleteNode(next);
    }
  }
  text->SetText(joined);
  if (doc) doc->SetDirty();
  return tcVariant(true);
}

// A parent is required because the new node takes over the place among its children. Entries,
// sections and the dictionary are refused, as is a node for which GetClosestLemmaParent finds
// nothing.
bool tcNodeActionInsertParent::CanApply(tcDocument*, tcNode* node) {
  return node && m_pElement && node->GetParent() && !node->IsKindOfClass(NODE_ENTRY) &&
         !node->IsClass(NODE_SECTION) && !node->IsClass(NODE_DICTIONARY) && GetClosestLemmaParent(node);
}

tcVariant tcNodeActionInsertParent::Apply(tcDocument* doc, tcNode* node) {
  if (!doc || !CanApply(doc, node)) return tcVariant(static_cast<void*>(nullptr));
  tcNode* parent = node->GetParent();
  // Allocated before the tree is touched, so a failure leaves everything as it was.
  tcNode* wrapper = doc->AllocateElement(m_pElement);
  if (!wrapper) return tcVariant(static_cast<void*>(nullptr));
  // The index must be read while the node is still in place. With children A, B, C and node B it
  // is 1: removal leaves A, C, the insertion gives A, W, C, and B then goes under W.
  const int index = node->FindOurIndex();
  parent->RemoveChildByIndex(index);
  parent->InsertChild(wrapper, index);
  wrapper->AddChildLast(node);
  doc->SetDirty();
  return tcVariant(wrapper);
}

std::wstring tcActionEntries::GetActionName() { return L"Action"; }
bool tcActionEntries::InitialConfigure(tcDocument*, tcProperties*) { return true; }
bool tcActionEntries::DoStuffPreAll(tcDocument*) { return true; }
void tcActionEntries::DoStuffPreEntry(tcDocument*, tcEntry*) {}
void tcActionEntries::DoStuffToEntry(tcDocument*, tcEntry*, unsigned) {}
void tcActionEntries::DoStuffPostEntry(tcDocument*, tcEntry*) {}
void tcActionEntries::DoStuffPostAll(tcDocument*) {}
unsigned tcActionEntries::GetNumPasses() { return 1; }
// Appends to the caller's lists without clearing them or dropping duplicates, then empties its
// own, so a second call adds nothing until more is noted.
void tcActionEntries::TakeChanges(std::vector<tcEntry*>& changed, std::vector<tcEntry*>& added) {
  changed.insert(changed.end(), m_aChanged.begin(), m_aChanged.end());
  added.insert(added.end(), m_aAdded.begin(), m_aAdded.end());
  m_aChanged.clear();
  m_aAdded.clear();
}
tcActionEntries::~tcActionEntries() = default;
