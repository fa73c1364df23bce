#include "compare/ChildMerge.h"

#include <set>
#include <unordered_map>

#include "compare/CompareSession.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/NodeTools.h"

tcChildMerge::tcChildMerge(tcDocument* left, const tsCompareSettings& settings, const tcCompareMerge& cm,
                           const std::vector<std::pair<const tcAttribute*, uint32_t>>& conditions)
    : m_pDoc(left), m_Settings(settings), m_CompareMerge(cm), m_Conditions(conditions) {}

bool tcChildMerge::PassesConditions(const tcNode* child) const {
  if (m_Conditions.empty()) return true;
  for (const auto& cond : m_Conditions) {
    const tcAttribute* a = cond.first;
    if (!a || !child->GetElement()) continue;
    const tcAttribute* own = child->GetElement()->FindAttributeByID(a->GetID());
    if (own != a) own = child->GetElement()->FindAttributeByName(a->GetName());
    if (!own) continue;
    bool passes = false;
    if (own->GetType() == ATTR_LIST)
      passes = child->GetAttributeListID(own) == cond.second;
    else if (own->GetType() == ATTR_LISTN || own->GetType() == ATTR_LISTNS)
      passes = child->HasAttributeListID(own, cond.second);
    if (passes) return true;
  }
  return false;
}

bool tcChildMerge::SharesChildIDs(const tcEntry* L, const tcEntry* R, const tcCloneContext& main) const {
  // Every document numbers its nodes itself: a node ID names the same
  // sub-element in two documents only where one came from the other (a
  // copy of the file), and then the entry kept its ID and a sub-element of
  // an ID is of one element on both sides. Two files numbered apart meet
  // on IDs by chance, mostly on sub-elements of other elements.
  if (!L || !R || L->GetID() != R->GetID()) return false;
  std::unordered_map<uint32_t, const tcNode*> leftByID;
  for (const tcNode* c : L->GetChildren())
    if (c->GetID()) leftByID.emplace(c->GetID(), c);
  const tcDTD* dtd = m_pDoc->GetDTD();
  bool any = false;
  for (const tcNode* C : R->GetChildren()) {
    auto it = C->GetID() ? leftByID.find(C->GetID()) : leftByID.end();
    if (it == leftByID.end()) continue;
    const tcNode* D = it->second;
    if (!C->GetElement() || !D->GetElement() || C->GetClassType() != D->GetClassType()) return false;
    if (D->GetElement() != dtd->FindElementByName(tCloneTargetName(C->GetElement()->GetName(), main))) return false;
    any = true;
  }
  return any;
}

void tcChildMerge::ByID(tcEntry* L, const tcEntry* R, tcCloneContext& main) {
  // Sub-elements pair by ID only where the two entries share their IDs;
  // elsewhere, and for the other entry's sub-elements without a partner
  // of their ID, by content. A sub-element here pairs once, and never with
  // one the merge brought in (its new ID may be another one's there).
  std::vector<const tcNode*> byContent;
  if (!SharesChildIDs(L, R, main)) {
    for (const tcNode* C : R->GetChildren())
      if (!C->GetElement() || PassesConditions(C)) byContent.push_back(C);
    ByContent(L, byContent, main);
    return;
  }
  tcDTD* dtd = m_pDoc->GetDTD();
  const std::vector<tcNode*> before(L->GetChildren().begin(), L->GetChildren().end());
  std::set<const tcNode*> paired;
  for (const tcNode* C : R->GetChildren()) {
    if (!C->GetElement()) {
      byContent.push_back(C);
      continue;
    }
    tcElement* e = dtd->FindElementByName(tCloneTargetName(C->GetElement()->GetName(), main));
    if (!e) {
      main.NoteNotCopied(C->GetElement()->GetName());
      continue;
    }
    if (!PassesConditions(C) || main.IsIgnored(e->GetID(), 0)) continue;
    tcNode* D = nullptr;
    for (tcNode* c : before)
      if (c->GetElement() == e && c->GetID() == C->GetID() && !paired.count(c)) {
        D = c;
        break;
      }
    if (!D) {
      byContent.push_back(C);
      continue;
    }
    paired.insert(D);
    std::vector<tsSavedSenseRef> saved;
    tRemoveChildrenKeepingSenseRefs(m_pDoc, L, D, saved);
    tcCloneContext byID;
    byID.pTargetDoc = m_pDoc;
    byID.pSourceDoc = main.pSourceDoc;
    byID.bOverwriteAttributes = true;
    byID.bSkipDuplicates = false;
    D->CloneTreeFrom(C, byID);
    for (const std::wstring& field : byID.aNotCopied) main.NoteNotCopied(field);
    TryRecreateSenseRefs(L, saved);
  }
  ByContent(L, byContent, main);
}

bool tcChildMerge::HasEqualChild(const tcEntry* L, const tcNode* C, const tcElement* e, bool plain) const {
  tsCompareContext base = m_CompareMerge.m_BaseContext;
  base.bStrictAttrTypes = m_Settings.bAttrTypesStrict;
  base.bElementTypesByName = m_Settings.bCompareElementTypesByName;
  base.bNodeIDs = m_Settings.bCompareNodeIDs;
  base.bElementTypeIDs = false;
  // A child that differs only in a field the user may not see is the one
  // already there, as the verdicts judge it: adding it would show him what
  // looks like a duplicate and tell him that the hidden value differs.
  m_CompareMerge.IgnoreHiddenFields(base);
  const int cls = C->GetClassType();
  for (const tcNode* c : L->GetChildren()) {
    if (plain ? c->GetClassType() != cls : c->GetElement() != e) continue;
    tsCompareContext ctx = base;
    ctx.aLeft.clear();
    ctx.aRight.clear();
    ctx.nDiffering = ctx.nOnlyLeft = ctx.nOnlyRight = 0;
    if (c->CompareTree(C, ctx)) return true;
  }
  return false;
}

void tcChildMerge::ByContent(tcEntry* L, const std::vector<const tcNode*>& children, tcCloneContext& main) {
  tcDTD* dtd = m_pDoc->GetDTD();
  for (const tcNode* C : children) {
    const int cls = C->GetClassType();
    const bool plain = cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR;
    tcElement* e = nullptr;
    if (!plain) {
      if (!C->GetElement()) continue;
      // The other file's name of a namespace under this one's prefix.
      e = dtd->FindElementByName(tCloneTargetName(C->GetElement()->GetName(), main));
      if (!e) main.NoteNotCopied(C->GetElement()->GetName());
      if (!e || main.IsIgnored(e->GetID(), 0)) continue;
    }
    if (HasEqualChild(L, C, e, plain)) continue;
    if (!plain && L->GetElement()) {
      const tcChildRelation rel = L->GetElement()->GetChildByID(e->GetID());
      if ((rel.GetConstraint() == CHILD_ONE || rel.GetConstraint() == CHILD_ZEROORONE) && rel.GetElement()) {
        if (tcNode* first = L->GetNthChildOfElementType(e->GetID(), 0)) {
          // Overwritten, not doubled.
          std::vector<tsSavedSenseRef> saved;
          tRemoveChildrenKeepingSenseRefs(m_pDoc, L, first, saved);
          first->CloneTreeFrom(C, main);
          TryRecreateSenseRefs(L, saved);
          continue;
        }
      }
    }
    tcNode* fresh = nullptr;
    if (cls == NODE_TEXTNODE)
      fresh = m_pDoc->AllocateTextNode();
    else if (cls == NODE_CDATA)
      fresh = m_pDoc->AllocateCDataNode();
    else if (cls == NODE_ERROR)
      fresh = m_pDoc->AllocateErrorNode(0, L"");
    else
      fresh = m_pDoc->AllocateElement(e, true, false);
    // A failed allocation ends the merge of the children; the entry is
    // still marked, compared and refreshed.
    if (tSoftAssert(fresh != nullptr, __FILE__, __LINE__, "pNewChild!=NULL")) break;
    L->AddChildOrdered(fresh);
    fresh->CloneTreeFrom(C, main);
  }
}
