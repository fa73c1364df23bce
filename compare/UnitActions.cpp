#include "compare/UnitActions.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "compare/CompareSession.h"
#include "compare/CompareUnits.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"

void tcUnitActions::Pair(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right) {
  for (const tsUnitPair& p : tPairUnits(left, right)) {
    tsCompareItem* item =
        m_S.NewItem(p.pLeftUnit ? -1 : 1, p.pLeftUnit ? p.pLeft : nullptr, p.pRightUnit ? p.pRight : nullptr);
    item->pLeftUnit = p.pLeftUnit;
    item->pRightUnit = p.pRightUnit;
    if (p.pLeftUnit) m_LiveUnits.AddNode(p.pLeftUnit);
    if (p.pLeftUnit && p.pRightUnit) {
      tJudgePair(*item, m_S.m_CompareMerge, m_S.m_Settings, m_S.m_bOutputText);
      ++(item->nResult == 0 ? m_S.m_nSame : m_S.m_nDifferent);
    } else {
      ++(p.pLeftUnit ? m_S.m_nOnlyLeft : m_S.m_nOnlyRight);
    }
  }
}

tcNode* tcUnitActions::LiveLeft(const tsCompareItem* item) const {
  return item && m_LiveUnits.NodeInSet(item->pLeftUnit) ? item->pLeftUnit : nullptr;
}

bool tcUnitActions::Add(tsCompareItem* item) {
  if (!item->pRightUnit) return false;
  // The unit goes after the one here that pairs with the unit before it
  // there, else before the one that pairs with the unit after it, else at
  // the end of the units of the entry of its file (an XLIFF file of the
  // same "original"), in the open document's one body.
  const auto at = std::find_if(m_S.m_apItems.begin(), m_S.m_apItems.end(), [item](const auto& p) { return p.get() == item; });
  tcNode* after = nullptr;
  tcNode* before = nullptr;
  for (auto it = at; it != m_S.m_apItems.begin() && !after;) {
    --it;
    if ((*it)->pRight == item->pRight) after = LiveLeft(it->get());
  }
  for (auto it = at; it != m_S.m_apItems.end() && !after && !before; ++it)
    if (it->get() != item && (*it)->pRight == item->pRight) before = LiveLeft(it->get());
  tcEntry* entry = nullptr;
  if (tcNode* near = after ? after : before) {
    for (tcNode* n = near; n && !entry; n = n->GetParent())
      if (n->GetClassType() == NODE_ENTRY) entry = static_cast<tcEntry*>(n);
  }
  tcLanguage* section = m_S.LeftSection();
  if (!entry) {
    const std::wstring original = item->pRight->GetAttributeSByName(L"original");
    for (int i = 0; section && i < section->GetNumEntries() && !entry; ++i)
      if (section->GetEntry(i)->GetAttributeSByName(L"original") == original) entry = section->GetEntry(i);
    for (int i = 0; section && i < section->GetNumEntries() && !entry; ++i) {
      std::vector<tcNode*> units;
      tCollectUnits(section->GetEntry(i), units);
      if (!units.empty()) entry = section->GetEntry(i);
    }
  }
  // The entry that takes the unit is changed as any edit changes it: by
  // the rights as stored, checked out (one another session holds is
  // refused, the user told who holds it).
  if (!entry || !m_S.TakeForChange(entry)) return false;
  const auto indexIn = [](const tcNode* parent, const tcNode* child) {
    for (int i = 0; i < parent->GetNumChildren(); ++i)
      if (parent->GetChild(i) == child) return i;
    return parent->GetNumChildren();
  };
  // Beside a unit here its container is known; else the entry is looked
  // through for where its units stand.
  tcNode* container = after || before ? nullptr : tUnitContainer(entry);
  int index = -1;
  if (after) {
    container = after->GetParent();
    index = indexIn(container, after) + 1;
  } else if (before) {
    container = before->GetParent();
    index = indexIn(container, before);
  }
  tcCloneContext ctx;
  ctx.pTargetDoc = m_S.m_pDocLeft;
  ctx.pSourceDoc = m_S.m_pDocRight.get();
  ctx.bOverwriteAttributes = true;
  ctx.bAsTheSourceHolds = true;
  tcNode* fresh = tAddUnitCopy(m_S.m_pDocLeft, container, index, item->pRightUnit, ctx, &m_Taken);
  m_S.NoteNotCopied(ctx);
  if (!fresh) return false;
  m_LiveUnits.AddNode(fresh);
  ++m_S.m_nAdded;
  entry->SetChanged(true, false);
  m_S.m_pHost->RefreshControls(tGetNodeSection(entry), entry, false);
  m_S.m_bPreviewStale = true;
  if (!item->pLeftUnit) {
    item->pLeftUnit = fresh;
    m_S.Recompare(item, entry, item->pRight);
    --m_S.m_nOnlyRight;
    ++(item->nResult == 0 ? m_S.m_nSame : m_S.m_nDifferent);
    m_S.m_pView->StateChanged();
    return true;
  }
  // A pair: the copy is a unit of its own, right after it.
  auto added = std::make_unique<tsCompareItem>();
  added->nResult = -1;
  added->pLeft = entry;
  added->pLeftUnit = fresh;
  tsCompareItem* row = added.get();
  m_S.m_apItems.insert(at == m_S.m_apItems.end() ? at : at + 1, std::move(added));
  ++m_S.m_nOnlyLeft;
  if (m_S.FindRow(item) >= 0 && m_S.IsItemShown(row)) m_S.InsertRow(m_S.FindRow(item) + 1, row);
  m_S.m_pView->StateChanged();
  return true;
}

bool tcUnitActions::ReplaceOrMerge(tsCompareItem* item, bool merge) {
  tcNode* unit = LiveLeft(item);
  if (!unit || !item->pRightUnit || !item->pLeft || !m_S.TakeForChange(item->pLeft)) return false;
  tcCloneContext ctx;
  ctx.pTargetDoc = m_S.m_pDocLeft;
  ctx.pSourceDoc = m_S.m_pDocRight.get();
  ctx.bOverwriteAttributes = true;
  ctx.bAsTheSourceHolds = true;
  ctx.aIgnoreFields = merge ? m_S.m_aIgnoreFields : std::vector<tcCloneContext::tcField>();
  const bool wasDifferent = item->nResult != 0;
  if (merge)
    tMergeUnit(m_S.m_pDocLeft, unit, item->pRightUnit, ctx);
  else
    tReplaceUnit(m_S.m_pDocLeft, unit, item->pRightUnit, ctx);
  // What the unit holds now is taken for the run's Adds after it.
  tNoteUnitIDs(*unit, m_Taken);
  m_S.NoteNotCopied(ctx);
  tcEntry* entry = item->pLeft;
  entry->SetChanged(true, merge);
  m_S.Recompare(item, entry, item->pRight);
  if (!merge && wasDifferent && item->nResult == 0) {
    ++m_S.m_nSame;
    --m_S.m_nDifferent;
  }
  m_S.m_pHost->RefreshControls(tGetNodeSection(entry), entry, merge);
  m_S.m_pView->StateChanged();
  return true;
}

int tcUnitActions::Delete(const std::vector<tsCompareItem*>& items) {
  tcCompareSession::tsMergeScope scope(m_S);
  m_Taken.Forget();
  // Deleting a unit may free its item: the units are taken first.
  std::vector<std::pair<tcNode*, tcEntry*>> units;
  for (const tsCompareItem* item : items)
    if (tcNode* unit = LiveLeft(item)) units.emplace_back(unit, item->pLeft);
  int deleted = 0;
  std::vector<tcEntry*> changed;
  // Each entry that holds a unit to delete is taken for the change once
  // (the rights as stored, its check-out); a refused one keeps its units.
  std::vector<tcEntry*> taken, refused;
  const auto take = [&](tcEntry* entry) {
    if (std::find(taken.begin(), taken.end(), entry) != taken.end()) return true;
    if (std::find(refused.begin(), refused.end(), entry) != refused.end()) return false;
    const bool ok = entry && m_S.TakeForChange(entry);
    (ok ? taken : refused).push_back(entry);
    return ok;
  };
  for (const auto& [unit, entry] : units) {
    if (!m_LiveUnits.NodeInSet(unit) || !take(entry)) continue;
    auto it = std::find_if(m_S.m_apItems.begin(), m_S.m_apItems.end(),
                           [unit = unit](const auto& p) { return p->pLeftUnit == unit; });
    tcDocument* doc = unit->GetDoc();
    tDeleteUnit(doc, unit);
    ++deleted;
    if (std::find(changed.begin(), changed.end(), entry) == changed.end()) changed.push_back(entry);
    if (it != m_S.m_apItems.end()) m_S.LeftSideGone(it->get());
  }
  for (tcEntry* entry : changed) {
    entry->SetChanged(true, false);
    m_S.m_pHost->RefreshControls(tGetNodeSection(entry), entry, false);
  }
  m_S.m_bPreviewStale = true;
  m_S.m_pView->StateChanged();
  return deleted;
}
