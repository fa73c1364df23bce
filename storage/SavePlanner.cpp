#include "storage/SavePlanner.h"

#include <algorithm>
#include <map>
#include <utility>

#include "fendcore/model/Language.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "storage/CheckoutKeeper.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"

std::wstring tcSavePlanner::DisplayName(const tcEntry* e) {
  const std::wstring lemma = e->GetLemmaSignL();
  return lemma.empty() ? L"(" + std::to_wstring(e->GetID()) + L")" : lemma;
}

std::wstring tcSavePlanner::Cut(std::wstring text, size_t n) {
  if (text.size() > n) text.resize(n);
  return text;
}

bool tcSavePlanner::ReadOwnHeld(std::set<uint32_t>& held) {
  tcDbTable* checkouts = m_Tables.Checkouts();
  if (!checkouts->StartRead("", checkouts->Col("user_id") + " = ?",
                            {tsDbValue::Int(static_cast<int32_t>(m_Users.CurrentID()))}))
    return false;
  while (checkouts->GetRow()) held.insert(static_cast<uint32_t>(checkouts->GetInt(0)));
  checkouts->EndRead(true);
  const tcDb* db = m_Connection.Main();
  return !(db && db->IsConnectionLost());
}

tsGoneCheckouts tcSavePlanner::FindGone(const std::set<uint32_t>& held) const {
  tsGoneCheckouts gone;
  // An entry deleted here is gone from memory: its id is all there is.
  std::set<uint32_t> deletedHere;
  for (const tsDeletedNode& d : m_IO.GetDoc()->GetDeleted()) deletedHere.insert(d.id);
  for (const auto& [id, node] : m_Checkouts.Held()) {
    if (held.count(id)) continue;
    if (deletedHere.count(id))
      gone.deletedHere.push_back(id);
    else if (node && node->IsKindOfClass(NODE_ENTRY))
      gone.entries.push_back(static_cast<tcEntry*>(node));
  }
  return gone;
}

void tcSavePlanner::Collect(tsSavePlan& plan) const {
  tcDocument* doc = m_IO.GetDoc();
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    tcLanguage* s = doc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (e->IsNew())
        plan.fresh.push_back(e);
      else if (e->HasChanged() && m_IO.IsNodeLoaded(e))
        plan.changed.push_back(e);
      else if (e->HasChanged())
        plan.partial.push_back(e);
    }
  }
  plan.deleted = doc->GetDeleted();
  for (const tsDeletedNode& d : plan.deleted) plan.deletedIDs.insert(d.id);
}

bool tcSavePlanner::LeaveOutHeldElsewhere(tsSavePlan& plan) {
  bool unheld = false;
  for (const std::vector<tcEntry*>* list : {&plan.changed, &plan.partial})
    for (tcEntry* e : *list) unheld = unheld || !m_Checkouts.Holds(e->GetID());
  if (!unheld) return true;
  // The check-outs are read once: node -> holder.
  std::map<uint32_t, int32_t> holders;
  tcDbTable* checkouts = m_Tables.Checkouts();
  if (!checkouts->StartRead("", "")) return false;
  while (checkouts->GetRow()) holders[static_cast<uint32_t>(checkouts->GetInt(0))] = checkouts->GetInt(1);
  checkouts->EndRead(true);
  const tcDb* db = m_Connection.Main();
  if (db && db->IsConnectionLost()) return false;
  std::set<uint32_t> heldElsewhere;
  for (tcEntry* e : plan.changed) {
    const uint32_t id = e->GetID();
    const auto it = holders.find(id);
    if (m_Checkouts.Holds(id) || it == holders.end()) continue;
    tcCheckout row;
    m_Checkouts.Fill(row, CHECKOUT_OTHER, it->second, wxDateTime());
    heldElsewhere.insert(id);
    plan.heldNames += (plan.heldNames.empty() ? L"" : L", ") + Cut(DisplayName(e), 500) + L" (" + row.sUser + L")";
  }
  plan.changed.erase(std::remove_if(plan.changed.begin(), plan.changed.end(),
                                    [&](tcEntry* e) { return heldElsewhere.count(e->GetID()) != 0; }),
                     plan.changed.end());
  return true;
}

namespace {

// Whether the node or a node below it is of an element type, or holds a
// value of an attribute, that the stored structure lacks.
bool HoldsUnstored(const tcNode* n, const std::set<uint32_t>& elements,
                   const std::set<std::pair<uint32_t, uint32_t>>& attributes) {
  if (const tcElement* e = n->GetElement()) {
    if (!elements.count(e->GetID())) return true;
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (n->HasAttribute(a) && !attributes.count({e->GetID(), a->GetID()})) return true;
    }
  }
  for (const tcNode* c : n->GetChildren())
    if (HoldsUnstored(c, elements, attributes)) return true;
  return false;
}

}  // namespace

bool tcSavePlanner::LeaveOutWhatTheStoredStructureLacks(tsSavePlan& plan) {
  if (plan.fresh.empty() && plan.changed.empty()) return true;
  // The element types and attributes (element, attribute) as stored.
  std::set<uint32_t> elements;
  std::set<std::pair<uint32_t, uint32_t>> attributes;
  tcDbTable* t = m_Tables.At(tcODBCTables::T_ELEMENTS);
  if (!t || !t->StartRead("", "")) return false;
  while (t->GetRow()) elements.insert(static_cast<uint32_t>(t->GetInt(0)));
  t->EndRead(true);
  t = m_Tables.At(tcODBCTables::T_ATTRIBUTES);
  if (!t || !t->StartRead("", "")) return false;
  while (t->GetRow()) attributes.emplace(static_cast<uint32_t>(t->GetInt(1)), static_cast<uint32_t>(t->GetInt(0)));
  t->EndRead(true);
  const tcDb* db = m_Connection.Main();
  if (db && db->IsConnectionLost()) return false;
  for (std::vector<tcEntry*>* list : {&plan.fresh, &plan.changed})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](tcEntry* e) {
                                 if (!HoldsUnstored(e, elements, attributes)) return false;
                                 plan.unstoredStructureNames +=
                                     (plan.unstoredStructureNames.empty() ? L"" : L", ") + Cut(DisplayName(e), 500);
                                 return true;
                               }),
                list->end());
  return true;
}
