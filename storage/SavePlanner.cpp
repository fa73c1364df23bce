#include "storage/SavePlanner.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "common/Privileges.h"
#include "fendcore/model/Language.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/References.h"
#include "storage/CheckoutKeeper.h"
#include "storage/EntryLoad.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/TableWriters.h"

std::wstring tcSavePlanner::DisplayName(const tcEntry* e) {
  const std::wstring lemma = tHeadwordShownToUser(e);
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
    for (const tcNode* child : s->GetChildren()) {
      if (!child->IsKindOfClass(NODE_ENTRY)) {
        const tcElement* type = child->GetElement();
        plan.notEntryNames += (plan.notEntryNames.empty() ? L"" : L", ") +
                              (type ? Cut(type->GetName(), 100) + L" (" + std::to_wstring(child->GetID()) + L")"
                                    : std::wstring(L"text"));
        continue;
      }
      tcEntry* e = static_cast<tcEntry*>(const_cast<tcNode*>(child));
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

// What the database holds of the structure: the element types, the
// attributes (element, attribute) and the cross-reference types.
struct tsStoredStructure {
  std::set<uint32_t> elements;
  std::set<std::pair<uint32_t, uint32_t>> attributes;
  std::set<uint32_t> refTypes;
};

// Whether the node or a node below it is of an element type, or holds a
// value of an attribute, that the stored structure lacks, or a reference of
// a type the document has and the database lacks (one the document lacks as
// well is an older dangling reference, stored as it was).
bool HoldsUnstored(const tcNode* n, const tsStoredStructure& stored, const tcDTD* dtd) {
  if (const tcElement* e = n->GetElement()) {
    if (!stored.elements.count(e->GetID())) return true;
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (n->HasAttribute(a) && !stored.attributes.count({e->GetID(), a->GetID()})) return true;
    }
  }
  if (const tcReferences* refs = tNodeCast<tcReferences>(n))
    for (const tcRef& r : refs->GetRefs())
      if (r.idRefType && !stored.refTypes.count(r.idRefType) && dtd->GetCrossRefTypeByID(static_cast<int>(r.idRefType)))
        return true;
  for (const tcNode* c : n->GetChildren())
    if (HoldsUnstored(c, stored, dtd)) return true;
  return false;
}

}  // namespace

bool tcSavePlanner::LeaveOutWhatTheStoredStructureLacks(tsSavePlan& plan) {
  if (plan.fresh.empty() && plan.changed.empty()) return true;
  tsStoredStructure stored;
  tcDbTable* t = m_Tables.At(tcODBCTables::T_ELEMENTS);
  if (!t || !t->StartRead("", "")) return false;
  while (t->GetRow()) stored.elements.insert(static_cast<uint32_t>(t->GetInt(0)));
  t->EndRead(true);
  t = m_Tables.At(tcODBCTables::T_ATTRIBUTES);
  if (!t || !t->StartRead("", "")) return false;
  while (t->GetRow()) stored.attributes.emplace(static_cast<uint32_t>(t->GetInt(1)), static_cast<uint32_t>(t->GetInt(0)));
  t->EndRead(true);
  t = m_Tables.At(tcODBCTables::T_REFTYPES);
  if (!t || !t->StartRead("", "")) return false;
  while (t->GetRow()) stored.refTypes.insert(static_cast<uint32_t>(t->GetInt(0)));
  t->EndRead(true);
  const tcDTD* dtd = m_IO.GetDoc()->GetDTD();
  const tcDb* db = m_Connection.Main();
  if (db && db->IsConnectionLost()) return false;
  for (std::vector<tcEntry*>* list : {&plan.fresh, &plan.changed})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](tcEntry* e) {
                                 if (!HoldsUnstored(e, stored, dtd)) return false;
                                 plan.unstoredStructureNames +=
                                     (plan.unstoredStructureNames.empty() ? L"" : L", ") + Cut(DisplayName(e), 500);
                                 return true;
                               }),
                list->end());
  return true;
}

namespace {

// What the database holds of one entry's fields: the element type of each
// of its nodes (the entry's own included) and the data of each attribute
// row, by node.
struct tsStoredFields {
  std::map<uint32_t, uint32_t> elements;                             // node -> element type
  std::map<uint32_t, std::map<uint32_t, std::wstring>> values;       // node -> attribute -> data
};

bool IsTextRow(int32_t type) { return type == NODE_TEXTNODE || type == NODE_ERROR || type == NODE_CDATA; }

// The first field locked for the user at work whose stored data the entry
// in memory would change (see LeaveOutLockedFieldChanges); empty when none.
std::wstring ChangedLockedField(const tcDocument* doc, const tcEntry* entry, const tsStoredFields& stored) {
  const tcDTD* dtd = doc->GetDTD();
  std::vector<tcNode*> nodes{const_cast<tcEntry*>(entry)};
  entry->GetAllDescendants(nodes);
  std::map<uint32_t, const tcNode*> here;
  for (const tcNode* n : nodes) {
    const tcElement* e = n->GetElement();
    if (!e || !n->GetID()) continue;
    here[n->GetID()] = n;
    auto was = stored.elements.find(n->GetID());
    if (was == stored.elements.end() || was->second != e->GetID()) {
      // A node the database does not hold as this element type: new.
      std::wstring field;
      if (tNodeBringsLockedField(doc, n, &field, false)) return field;
      continue;
    }
    auto rows = stored.values.find(n->GetID());
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      // The entry's headword and number are the header's, not rows
      // (LeaveOutLockedHeaderChanges).
      if (n == entry && (a->GetID() == kHeadwordAttributeID || a->GetID() == kHomNumAttributeID)) continue;
      if (!tFieldLockedForUser(doc, e, a)) continue;
      std::wstring now, then;
      tcTableWriters::AttributeRowValue(n, a, now);
      if (rows != stored.values.end()) {
        auto v = rows->second.find(a->GetID());
        if (v != rows->second.end()) then = v->second;
      }
      if (now != then) return e->GetName() + L"/" + a->GetName();
    }
  }
  // A stored node holding such a value that is no more, or is now another
  // element type, takes the value with it.
  for (const auto& [node, rows] : stored.values) {
    auto type = stored.elements.find(node);
    const tcElement* e = type != stored.elements.end() ? dtd->GetElementByID(type->second) : nullptr;
    if (!e) continue;
    auto now = here.find(node);
    if (now != here.end() && now->second->GetElementTypeID() == e->GetID()) continue;
    for (const auto& [attribute, data] : rows) {
      const tcAttribute* a = e->FindAttributeByID(attribute);
      if (!data.empty() && tFieldLockedForUser(doc, e, a)) return e->GetName() + L"/" + a->GetName();
    }
  }
  return std::wstring();
}

}  // namespace

namespace {

// The header fields of the entry the user at work may not see or edit:
// the headword's and the homonym number's attribute IDs.
std::vector<uint32_t> LockedHeaderFields(const tcEntry* e) {
  std::vector<uint32_t> ids;
  for (uint32_t id : {kHeadwordAttributeID, kHomNumAttributeID})
    if (tEntryFieldLockedForUser(e, id)) ids.push_back(id);
  return ids;
}

}  // namespace

bool tcSavePlanner::LeaveOutLockedHeaderChanges(tsSavePlan& plan,
                                                const std::function<void(const tcEntry*, const std::wstring&)>& leaveOut) {
  // The headers as stored (name, number) of the entries whose header holds
  // such a field, in batches of ids.
  std::vector<tcEntry*> asked;
  for (const std::vector<tcEntry*>* list : {&plan.changed, &plan.partial})
    for (tcEntry* e : *list)
      if (!LockedHeaderFields(e).empty()) asked.push_back(e);
  if (asked.empty()) return true;
  std::map<uint32_t, std::pair<std::wstring, int>> stored;
  tcDbTable* entries = m_Tables.At(tcODBCTables::T_ENTRIES);
  if (!entries) return false;
  for (size_t at = 0; at < asked.size(); at += 100) {
    wxString where;
    std::vector<tsDbValue> batch;
    for (size_t i = at; i < asked.size() && i < at + 100; ++i) {
      where += batch.empty() ? "?" : ",?";
      batch.push_back(tsDbValue::Int(static_cast<int32_t>(asked[i]->GetID())));
    }
    if (!entries->StartRead("", entries->Col("node_id") + " IN (" + where + ")", batch)) return false;
    while (entries->GetRow())
      stored[static_cast<uint32_t>(entries->GetInt(0))] = {entries->GetString(2).ToStdWstring(), entries->GetInt(3)};
    entries->EndRead(true);
    const tcDb* db = m_Connection.Main();
    if (db && db->IsConnectionLost()) return false;
  }
  // A changed entry writes its header whole; one not in memory its number
  // only (tcTableWriters::RewriteEntry, RenumberEntry).
  auto changes = [&](const tcEntry* e, bool numberOnly) {
    const auto it = stored.find(e->GetID());
    if (it == stored.end()) return false;  // not stored (any more): nothing to keep
    for (uint32_t id : LockedHeaderFields(e)) {
      const bool differs = id == kHeadwordAttributeID ? !numberOnly && e->GetLemmaSignL() != it->second.first
                                                       : e->GetHomNum() != it->second.second;
      if (!differs) continue;
      const tcAttribute* a = e->GetElement()->FindAttributeByID(id);
      leaveOut(e, e->GetElement()->GetName() + L"/" + a->GetName());
      return true;
    }
    return false;
  };
  plan.changed.erase(std::remove_if(plan.changed.begin(), plan.changed.end(),
                                    [&](const tcEntry* e) { return changes(e, false); }),
                     plan.changed.end());
  plan.partial.erase(std::remove_if(plan.partial.begin(), plan.partial.end(),
                                    [&](const tcEntry* e) { return changes(e, true); }),
                     plan.partial.end());
  return true;
}

bool tcSavePlanner::LeaveOutLockedFieldChanges(tsSavePlan& plan) {
  const tcDocument* doc = m_IO.GetDoc();
  if (!doc || !tAnyFieldLocked(doc) || (plan.fresh.empty() && plan.changed.empty() && plan.partial.empty()))
    return true;
  auto leaveOut = [&plan](const tcEntry* e, const std::wstring& field) {
    plan.lockedFieldNames += (plan.lockedFieldNames.empty() ? L"" : L", ") + Cut(DisplayName(e), 500) + L" (" +
                             field + L")";
  };
  if (!LeaveOutLockedHeaderChanges(plan, leaveOut)) return false;
  plan.fresh.erase(std::remove_if(plan.fresh.begin(), plan.fresh.end(),
                                  [&](tcEntry* e) {
                                    std::wstring field;
                                    if (!tNodeBringsLockedField(doc, e, &field)) return false;
                                    leaveOut(e, field);
                                    return true;
                                  }),
                   plan.fresh.end());
  // The stored rows of the changed entries, in batches.
  std::map<uint32_t, tsStoredFields> stored;
  tcDbTable* tree = m_Tables.At(tcODBCTables::T_TREE);
  if (!tree) return false;
  for (size_t at = 0; at < plan.changed.size(); at += 100) {
    std::vector<int32_t> ids;
    for (size_t i = at; i < plan.changed.size() && i < at + 100; ++i)
      ids.push_back(static_cast<int32_t>(plan.changed[i]->GetID()));
    std::vector<tsDbValue> params;
    const std::wstring where = tBulkQueryWhere(*tree, ids.data(), ids.size(), params);
    if (!tree->StartRead("", where, params)) return false;
    while (tree->GetRow()) {
      const tsTreeRow row = tReadTreeRow(*tree);
      tsStoredFields& f = stored[static_cast<uint32_t>(row.entryID)];
      if (row.sortOrder == 0)
        f.values[static_cast<uint32_t>(row.nodeID)][static_cast<uint32_t>(row.typeID)] = row.data.str();
      else if (row.sortOrder < 0 && !IsTextRow(row.typeID))
        f.elements[static_cast<uint32_t>(tTreeRowDataNumber(row))] = static_cast<uint32_t>(row.typeID);
    }
    tree->EndRead(true);
    const tcDb* db = m_Connection.Main();
    if (db && db->IsConnectionLost()) return false;
  }
  plan.changed.erase(std::remove_if(plan.changed.begin(), plan.changed.end(),
                                    [&](tcEntry* e) {
                                      tsStoredFields& f = stored[e->GetID()];
                                      // The entry's own rows: its element is its header's.
                                      f.elements[e->GetID()] = e->GetElementTypeID();
                                      const std::wstring field = ChangedLockedField(doc, e, f);
                                      if (field.empty()) return false;
                                      leaveOut(e, field);
                                      return true;
                                    }),
                     plan.changed.end());
  return true;
}
