/*
 * Decides, node by node, which nodes the filter builder's conditions accept, and carries out one
 * node action. The tests read the node and its neighbours, change nothing and answer false for a
 * null node, so a caller may pass one. Tests on cross-references check the node's class before
 * they cast it to tcReferences.
 */
#include "search/FilterKinds.h"

#include "common/DocumentHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"

// Of the two lists filled by the helper only the referring side counts: an entry that merely
// refers to others does not pass.
bool tcFilterReferenced::Pass(tcNode* node, std::vector<tsHighlight>*) {
  if (!node || !node->IsClass(NODE_ENTRY)) return false;
  std::vector<tcEntry*> referred, referring;
  tGetRelatedReferences(static_cast<tcEntry*>(node), referred, referring);
  return !referring.empty();
}

bool tcFilterElementTypeNodes::NodeMatch(tcNode* node) { return node && node->GetElement(); }

bool tcFilterHasNoChildren::NodeMatch(tcNode* node) { return node && node->GetNumChildren() == 0; }

bool tcFilterHasOneChild::NodeMatch(tcNode* node) { return node && node->GetNumChildren() == 1; }

// The count is tested first, so GetChild(0) is asked for only when a child exists.
bool tcFilterHasOneTextChild::NodeMatch(tcNode* node) {
  return node && node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE);
}

bool tcFilterIsEmpty::NodeMatch(tcNode* node) { return node && NodeIsEmpty(node); }

bool tcFilterEmptyRef::NodeMatch(tcNode* node) {
  return node && node->IsClass(NODE_REFERENCES) && static_cast<tcReferences*>(node)->GetNumRefEntries() == 0;
}

bool tcFilterSenseRef::NodeMatch(tcNode* node) {
  if (!node || !node->IsClass(NODE_REFERENCES)) return false;
  const tcReferences* refs = static_cast<tcReferences*>(node);
  for (int i = 0; i < refs->GetNumRefEntries(); ++i)
    if (refs->GetNumRefSenses(refs->GetRefEntryID(i)) > 0) return true;
  return false;
}

std::wstring tcFilterRefError::GetFilterString() {
  return m_bCheckSenses ? L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")"
                        : L"[Ref-to-entry] Unknown cross-reference target entry";
}

// An unknown target entry matches only under m_bCheckEntries; under m_bCheckSenses alone it is
// passed over, since senses are looked up only for a target that was found. With both flags off
// nothing matches.
bool tcFilterRefError::NodeMatch(tcNode* node) {
  if (!node || !node->IsClass(NODE_REFERENCES)) return false;
  const tcReferences* refs = static_cast<tcReferences*>(node);
  for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
    tcEntry* target = refs->GetRefEntry(i);
    if (m_bCheckEntries && !target) return true;
    if (m_bCheckSenses && target) {
      const uint32_t id = refs->GetRefEntryID(i);
      for (int j = 0; j < refs->GetNumRefSenses(id); ++j)
        if (!refs->GetRefSense(id, j)) return true;
    }
  }
  return false;
}

bool tcConditionEmptyTextNode::NodeMatches(tcNode* node) {
  return node && node->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(node)->GetTextStr().empty();
}

bool tcConditionIsFirstChild::NodeMatches(tcNode* node) { return node && !node->GetPrevious(); }

bool tcConditionIsLastChild::NodeMatches(tcNode* node) { return node && !node->GetNext(); }

bool tcConditionNoSiblings::NodeMatches(tcNode* node) { return node && !node->GetPrevious() && !node->GetNext(); }

bool tcNodeActionPullRug::CanApply(tcDocument*, tcEntry* entry, tcNode* node) {
  return node && node != static_cast<tcNode*>(entry) && !node->IsClass(NODE_ENTRY);
}

// Repeats the class test of CanApply, so an entry stays untouched even when Apply is called
// directly.
tcVariant tcNodeActionPullRug::Apply(tcDocument*, tcNode* node) {
  if (node && !node->IsClass(NODE_ENTRY)) tPullRug(node);
  return tcVariant();
}
