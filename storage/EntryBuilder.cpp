#include "storage/EntryBuilder.h"

#include <algorithm>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "common/Reporters.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/AttributeOrder.h"
#include "storage/CacheFailure.h"
#include "storage/ChangePoll.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadedEntries.h"

// ------------------------------------------------------------ the structure

tcBuildStructure::tcBuildStructure(const tcDTD& dtd) {
  m_aTypes.reserve(static_cast<size_t>(dtd.GetNumElements()));
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const tcElement* e = dtd.GetElement(i);
    // Gaps in the DTD's list are skipped here and in Matches alike, so that both walk the same
    // sequence of types; the attribute gaps are treated the same way.
    if (!e) continue;
    tsType t{static_cast<int32_t>(e->GetID()), e, e->GetNumber(), e->GetClass(), {}};
    t.attrs.reserve(static_cast<size_t>(e->GetNumAttributes()));
    for (int j = 0; j < e->GetNumAttributes(); ++j)
      if (const tcAttribute* a = e->GetAttribute(j)) t.attrs.push_back({a->GetID(), a, a->IsList()});
    m_aTypes.push_back(std::move(t));
  }
}

const tcBuildStructure::tsAttr* tcBuildStructure::tsType::Attr(uint32_t id) const {
  // The first of an id, as the element type's own lookup gives it.
  for (const tsAttr& a : attrs)
    if (a.id == id) return &a;
  return nullptr;
}

const tcBuildStructure::tsType* tcBuildStructure::Type(int32_t id) const {
  for (const tsType& t : m_aTypes)
    if (t.id == id) return &t;
  return nullptr;
}

// Walks the live DTD and the copy in step, so a mere change of order counts as a difference too.
// With 3 types in the copy and 4 in the DTD, the fourth finds k == 3 and fails; with 2 in the DTD,
// the loop ends at k == 2 and the last line fails.
bool tcBuildStructure::Matches(const tcDTD& dtd) const {
  size_t k = 0;
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const tcElement* e = dtd.GetElement(i);
    if (!e) continue;
    if (k == m_aTypes.size()) return false;
    const tsType& t = m_aTypes[k++];
    if (t.element != e || t.id != static_cast<int32_t>(e->GetID()) || t.number != e->GetNumber() ||
        t.classType != e->GetClass())
      return false;
    size_t m = 0;
    for (int j = 0; j < e->GetNumAttributes(); ++j) {
      const tcAttribute* a = e->GetAttribute(j);
      if (!a) continue;
      if (m == t.attrs.size()) return false;
      const tsAttr& own = t.attrs[m++];
      if (own.attribute != a || own.id != a->GetID() || own.list != a->IsList()) return false;
    }
    if (m != t.attrs.size()) return false;
  }
  return k == m_aTypes.size();
}

// ------------------------------------------------------------ making

tsBuiltBatch::~tsBuiltBatch() {
  for (tcNode* n : trees) tDeleteNode(n);
}

namespace {
// A table of element types by id in front of the structure's list: a batch
// asks for the type of every element row.
class tcTypeCache {
 public:
  explicit tcTypeCache(const tcBuildStructure& s) : m_Structure(s) {}
  const tcBuildStructure::tsType* Get(int32_t id) {
    auto it = m_Types.find(id);
    if (it != m_Types.end()) return it->second;
    const tcBuildStructure::tsType* t = m_Structure.Type(id);
    // A type that was not found is remembered as null as well, so many rows of an unknown type
    // search the list only once.
    m_Types.emplace(id, t);
    return t;
  }

 private:
  const tcBuildStructure& m_Structure;
  boost::unordered_flat_map<int32_t, const tcBuildStructure::tsType*> m_Types;
};

// One entry's rows made into trees (steps 1 to 4).
class tcEntryMaker {
 public:
  tcEntryMaker(tcTypeCache& types, tsBuiltBatch& out) : m_Types(types), m_Out(out) {}
  void Make(const tsTreeRow* begin, const tsTreeRow* end);

 private:
  struct tsLocal {
    tcNode* node;
    const tcBuildStructure::tsType* type;
  };
  struct tsPending {
    tcNode* node;
    int32_t parent;
  };
  void MakeNode(const tsTreeRow& row);
  void Problem(tsBuiltBatch::teProblem kind, int32_t a, int32_t b = 0) { m_Out.problems.push_back({kind, a, b}); }
  void Link();
  void SetValues();
  void SetNodeValues(const tsLocal& local, size_t begin, size_t end);
  void SetValue(const tsLocal& local, const tsTreeRow& row);
  void AddReferences();

  tcTypeCache& m_Types;
  tsBuiltBatch& m_Out;
  int32_t m_nEntry = 0;
  // Open addressing: one probe of a flat table per row, no node per id.
  boost::unordered_flat_map<int32_t, tsLocal> m_Local;
  std::vector<tsPending> m_aNodes;
  std::vector<const tsTreeRow*> m_aAttrs, m_aRefs;
  std::vector<uint32_t> m_aOrder;  // the ids a node's order row lists
};

void tcEntryMaker::Make(const tsTreeRow* begin, const tsTreeRow* end) {
  m_nEntry = begin->entryID;
  m_Local.clear();
  m_aNodes.clear();
  m_aAttrs.clear();
  m_aRefs.clear();
  tsBuiltBatch::tsEntry e{m_nEntry, m_Out.trees.size(), 0, m_Out.values.size(), 0, m_Out.problems.size(), 0,
                          m_Out.nodes.size(), 0};
  for (const tsTreeRow* r = begin; r != end; ++r) {
    if (r->tooLong) {
      m_Out.problems.push_back({tsBuiltBatch::kTooLong, r->nodeID, r->sortOrder, r->tooLong});
      continue;
    }
    if (r->sortOrder == 0)
      m_aAttrs.push_back(r);
    else if (r->sortOrder > 0)
      m_aRefs.push_back(r);
    else
      MakeNode(*r);
  }
  Link();
  SetValues();
  AddReferences();
  e.treeEnd = m_Out.trees.size();
  e.valueEnd = m_Out.values.size();
  e.problemEnd = m_Out.problems.size();
  e.nodeEnd = m_Out.nodes.size();
  m_Out.entries.push_back(e);
}

void tcEntryMaker::MakeNode(const tsTreeRow& row) {
  tcNode* n = nullptr;
  switch (row.typeID) {
    case NODE_TEXTNODE:
    case NODE_CDATA: {
      // Text carries no id of its own in the database.
      auto* text = static_cast<tcText*>(tcDocument::NewLoadedNode(row.typeID, 0, 0));
      if (row.isPacked)
        text->SetPackedText(row.packed);
      else
        text->SetText(row.data.str());
      n = text;
      break;
    }
    case NODE_ERROR: {
      auto* error = static_cast<tcErrorNode*>(tcDocument::NewLoadedNode(NODE_ERROR, 0, 0));
      error->SetErrorType(tTreeRowDataNumber(row));
      if (!row.numeric) error->SetText(tErrorRowText(row.data.str()));
      n = error;
      break;
    }
    default: {
      const tcBuildStructure::tsType* type = m_Types.Get(row.typeID);
      const int32_t id = tTreeRowDataNumber(row);
      // A node of the batch with this id already: the document would refuse
      // the second one.
      if (!type || (id && m_Local.count(id))) {
        Problem(tsBuiltBatch::kNodeNotMade, id, row.typeID);
        return;
      }
      n = tcDocument::NewLoadedNode(type->classType, type->number, static_cast<uint32_t>(id));
      m_Local[id] = {n, type};
    }
  }
  m_aNodes.push_back({n, row.nodeID});
  m_Out.nodes.push_back(n);
}

void tcEntryMaker::Link() {
  // Children are appended in the order of their rows, so the sort order of the rows decides the
  // order of siblings.
  for (const tsPending& p : m_aNodes) {
    if (p.parent != m_nEntry) {
      auto it = m_Local.find(p.parent);
      if (it != m_Local.end()) {
        it->second.node->AddChildLast(p.node);
        continue;
      }
      Problem(tsBuiltBatch::kOrphan, p.parent);
    }
    // Reached by nodes directly under the entry and by orphans, which keep their content this way
    // instead of being lost with the missing parent.
    m_Out.trees.push_back(p.node);
  }
}

void tcEntryMaker::SetValues() {
  // A node's values by attribute id, whatever order the product read them
  // in; a node whose order is another has an order row (AttributeOrder.h),
  // which sorts first among its node's rows (its type is 0).
  const auto byNodeAndType = [](const tsTreeRow* a, const tsTreeRow* b) {
    return a->nodeID != b->nodeID ? a->nodeID < b->nodeID : a->typeID < b->typeID;
  };
  if (!std::is_sorted(m_aAttrs.begin(), m_aAttrs.end(), byNodeAndType))
    std::stable_sort(m_aAttrs.begin(), m_aAttrs.end(), byNodeAndType);
  for (size_t i = 0; i < m_aAttrs.size();) {
    size_t end = i + 1;
    while (end < m_aAttrs.size() && m_aAttrs[end]->nodeID == m_aAttrs[i]->nodeID) ++end;
    const int32_t nodeID = m_aAttrs[i]->nodeID;
    if (nodeID == m_nEntry) {
      // The entry's own values and order are set where it is found.
      for (size_t k = i; k < end; ++k) m_Out.values.push_back({m_aAttrs[k], nullptr});
    } else if (auto it = m_Local.find(nodeID); it == m_Local.end()) {
      for (size_t k = i; k < end; ++k) Problem(tsBuiltBatch::kMissingNode, nodeID);
    } else {
      SetNodeValues(it->second, i, end);
    }
    i = end;
  }
}

void tcEntryMaker::SetNodeValues(const tsLocal& local, size_t begin, size_t end) {
  // The node's values set in their order at once, as a load of each by id
  // with the order put after it would leave them (tApplyAttributeOrder):
  // the values the order does not list first, by id, then the listed ones
  // in its order (a value given twice takes the second's text in the
  // first's place); an order that is no list of ids, as none.
  const bool ordered = m_aAttrs[begin]->typeID == kAttributeOrderType;
  if (ordered && begin + 1 < end && m_aAttrs[begin + 1]->typeID == kAttributeOrderType) {
    // More than one order (not of this program): each put in turn where
    // the node joins, as they came.
    for (size_t k = begin; k < end; ++k)
      if (m_aAttrs[k]->typeID == kAttributeOrderType)
        m_Out.values.push_back({m_aAttrs[k], local.node});
      else
        SetValue(local, *m_aAttrs[k]);
    return;
  }
  const tsTreeRow* order = ordered ? m_aAttrs[begin++] : nullptr;
  m_aOrder.clear();
  if (order && !(order->isPacked ? tParseAttributeOrderPacked(order->packed, m_aOrder)
                                 : tParseAttributeOrder(order->data.str(), m_aOrder)))
    m_aOrder.clear();
  const auto listed = [&](int32_t type) {
    return std::find(m_aOrder.begin(), m_aOrder.end(), static_cast<uint32_t>(type)) != m_aOrder.end();
  };
  for (size_t k = begin; k < end; ++k)
    if (m_aOrder.empty() || !listed(m_aAttrs[k]->typeID)) SetValue(local, *m_aAttrs[k]);
  for (uint32_t id : m_aOrder)
    for (size_t k = begin; k < end; ++k)
      if (static_cast<uint32_t>(m_aAttrs[k]->typeID) == id) SetValue(local, *m_aAttrs[k]);
}

void tcEntryMaker::SetValue(const tsLocal& local, const tsTreeRow& row) {
  const tcBuildStructure::tsAttr* attribute = local.type->Attr(static_cast<uint32_t>(row.typeID));
  if (!attribute) {
    Problem(tsBuiltBatch::kMissingAttribute, row.typeID);
    return;
  }
  // A list's names become item ids on the loading thread, which reads
  // the lists; any other value keeps its text as stored. The list's
  // value holds its place among the node's values meanwhile (the names
  // as stored, made item ids in place).
  if (attribute->list) m_Out.values.push_back({&row, local.node});
  if (row.isPacked)
    local.node->SetStoredPacked(attribute->id, row.packed);
  else
    local.node->SetStoredValue(attribute->id, row.data.str());
}

void tcEntryMaker::AddReferences() {
  // A sense is tied to its entry reference by row order alone. A row with target 300 and type 2,
  // followed by one with target 301 and type -1, gives AddRefEntry(300, 2) and then
  // AddRefSense(300, 301, 2). A last target of 0 counts as no entry reference.
  uint32_t lastTarget = 0, lastType = 0;
  for (const tsTreeRow* r : m_aRefs) {
    const int32_t target = tTreeRowDataNumber(*r);
    auto it = m_Local.find(r->nodeID);
    tcReferences* holder = it != m_Local.end() && it->second.type->classType == NODE_REFERENCES
                               ? static_cast<tcReferences*>(it->second.node)
                               : nullptr;
    // The cast above is made only for a node whose type has the references class; a nodeID that
    // names another kind of element is reported just like one that names nothing.
    if (!holder) {
      Problem(tsBuiltBatch::kMissingHolder, r->nodeID);
      continue;
    }
    if (r->typeID != -1) {
      lastTarget = static_cast<uint32_t>(target);
      lastType = static_cast<uint32_t>(r->typeID);
      holder->AddRefEntry(lastTarget, lastType);
    } else if (lastTarget) {
      holder->AddRefSense(lastTarget, static_cast<uint32_t>(target), lastType);
    } else {
      Problem(tsBuiltBatch::kSenseWithoutEntry, target);
    }
  }
}
}  // namespace

void tcEntryBuilder::Make(const tcBuildStructure& structure, const tsTreeRow* begin, const tsTreeRow* end,
                          tsBuiltBatch& out) {
  for (tcNode* n : out.trees) tDeleteNode(n);
  out.entries.clear();
  out.trees.clear();
  out.values.clear();
  out.problems.clear();
  out.nodes.clear();
  out.structure = &structure;
  // No table grows row by row: a batch holds some ten thousand rows.
  const size_t rows = static_cast<size_t>(end - begin);
  out.trees.reserve(rows / 4);
  out.nodes.reserve(rows / 2);
  tcTypeCache types(structure);
  tcEntryMaker maker(types, out);
  for (const tsTreeRow* r = begin; r != end;) {
    const tsTreeRow* last = r + 1;
    while (last != end && last->entryID == r->entryID) ++last;
    maker.Make(r, last);
    r = last;
  }
}

// ------------------------------------------------------------ joining

tcEntryBuilder::tcEntryBuilder(tcIO& io, tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
                               tcLostWorkWarnings& lostWork, bool& invalidated, bool force, tcNode* node)
    : m_IO(io),
      m_Checkouts(checkouts),
      m_Loaded(loaded),
      m_Poll(poll),
      m_LostWork(lostWork),
      m_bInvalidated(invalidated),
      m_bForce(force),
      m_pNode(node) {}

bool tcEntryBuilder::Build(tsTreeRow* begin, tsTreeRow* end) {
  tcDocument* doc = m_IO.GetDoc();
  if (!doc) return true;
  // Declared before the batch, which keeps a pointer to it, so that it is still there while Join
  // compares it with the DTD.
  const tcBuildStructure structure(*doc->GetDTD());
  tsBuiltBatch batch;
  Make(structure, begin, end, batch);
  return Join(batch, begin, end);
}

bool tcEntryBuilder::Join(tsBuiltBatch& batch, const tsTreeRow* begin, const tsTreeRow* end) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"ProcLoad");
  m_bInvalidated = false;
  tcDocument* doc = m_IO.GetDoc();
  if (!doc) return true;
  // The structure changed after the batch was made: made again on this one.
  std::unique_ptr<tcBuildStructure> now;
  if (!batch.structure || !batch.structure->Matches(*doc->GetDTD())) {
    now = std::make_unique<tcBuildStructure>(*doc->GetDTD());
    Make(*now, begin, end, batch);
  }
  tcEventSuppressor noModified(Evt_NodeModified), noInserted(Evt_NodeInserted);
  tcEventSuppressor noAttribute(Evt_AttributeModified);
  m_aLoaded.reserve(batch.entries.size());
  for (const tsBuiltBatch::tsEntry& e : batch.entries) {
    if (Skipped(static_cast<uint32_t>(e.id))) continue;
    tcEntry* entry = nullptr;
    if (!EnterEntry(e.id, entry)) return false;
    if (!entry) continue;
    JoinTrees(batch, e, entry);
    m_aOrders.clear();
    for (size_t v = e.valueBegin; v < e.valueEnd; ++v) {
      tcNode* n = batch.values[v].node ? batch.values[v].node : entry;
      if (batch.values[v].row->typeID == kAttributeOrderType)
        m_aOrders.push_back({n, batch.values[v].row});
      else
        SetValue(entry, n, *batch.values[v].row);
    }
    for (const auto& o : m_aOrders)
      tApplyAttributeOrder(*o.first, o.second->isPacked ? tUnpackText(o.second->packed) : o.second->data.str());
    for (size_t p = e.problemBegin; p < e.problemEnd; ++p) Tell(batch.problems[p], entry);
  }
  if (!MarkLoaded()) return false;
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"ProcLoad", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

bool tcEntryBuilder::Skipped(uint32_t entryID) {
  if (!m_bHaveSkip || entryID != m_nSkipID) {
    m_bHaveSkip = true;
    m_nSkipID = entryID;
    m_bSkip = (!m_bForce && m_Loaded.HeldInMemory(entryID)) || m_Loaded.Has(entryID);
  }
  return m_bSkip;
}

tcEntry* tcEntryBuilder::FindEntry(int32_t id) const {
  tcNode* n = m_IO.GetDoc()->FindNodeInTree(static_cast<uint32_t>(id));
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

bool tcEntryBuilder::EnterEntry(int32_t id, tcEntry*& entry) {
  entry = FindEntry(id);
  if (!entry) {
    tcLog::LogStr("ProcessLoad: Entry still NULL, make sure it is not a referenced entry that we have deleted");
    bool deleted = false;
    for (const tsDeletedNode& d : m_IO.GetDoc()->GetDeleted()) deleted = deleted || d.id == static_cast<uint32_t>(id);
    if (deleted) {
      tcLog::LogStr("ProcessLoad: Entry deleted, skipping");
      return true;
    }
    tcLog::LogStr("ProcessLoad: CheckDocUptodate  <---- Warning this should not happen");
    if (!m_Poll.Run(m_pNode, m_bInvalidated)) return false;
    m_bHaveSkip = false;  // the loaded set may have changed
    entry = FindEntry(id);
    if (!entry) {
      kwLog(L"Node Does not exist aborting... [%u]", static_cast<uint32_t>(id));
      m_LostWork.Warn(loc::TrFill("DATABASE_LOAD_ENTRY_GONE", {std::to_wstring(id)}));
      return true;
    }
  }
  m_Loaded.Clear(entry);
  m_aLoaded.push_back(entry);
  return true;
}

void tcEntryBuilder::JoinTrees(tsBuiltBatch& batch, const tsBuiltBatch::tsEntry& e, tcEntry* entry) {
  tcDocument* doc = m_IO.GetDoc();
  // Mostly no node's id is held: the entry's nodes join from their list.
  if (doc->JoinLoadedNodes(batch.nodes.data() + e.nodeBegin, batch.nodes.data() + e.nodeEnd)) {
    for (size_t t = e.treeBegin; t < e.treeEnd; ++t) {
      entry->AddChildLast(batch.trees[t]);
      batch.trees[t] = nullptr;
    }
    return;
  }
  m_aTaken.clear();
  for (size_t t = e.treeBegin; t < e.treeEnd; ++t) {
    tcNode* tree = batch.trees[t];
    batch.trees[t] = nullptr;
    // Indexed first, so that linking it finds it of the document already;
    // a tree whose own node is left out is not linked.
    doc->JoinLoadedTree(tree, m_aTaken);
    if (tree->GetDoc() == doc)
      entry->AddChildLast(tree);
  }
  // A node whose id another node of the document holds is left out; its
  // children, which joined, go under the entry.
  for (tcNode* n : m_aTaken) {
    m_IO.AddLoadProblem(teReportSeverity::Error,
                        loc::TrFill("DATABASE_ENTRY_NODE_NOT_MADE",
                                    {std::to_wstring(entry->GetID()), std::to_wstring(n->GetID()),
                                     std::to_wstring(n->GetElement() ? static_cast<int>(n->GetElement()->GetID()) : 0)}));
    while (tcNode* child = n->GetFirstChild()) entry->AddChildLast(child);
    n->RemoveNode();
    tDeleteNode(n);
  }
}

void tcEntryBuilder::SetValue(tcEntry* entry, tcNode* n, const tsTreeRow& row) {
  const tcAttribute* attribute =
      n->GetElement() ? n->GetElement()->FindAttributeByID(static_cast<uint32_t>(row.typeID)) : nullptr;
  if (!attribute) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_ENTRY_VALUE_OF_MISSING_ATTRIBUTE",
                                                             {std::to_wstring(entry->GetID()), std::to_wstring(row.typeID)}));
    if (n != entry) n->RemoveAttribute(static_cast<uint32_t>(row.typeID));  // its place, held since it was made
    return;
  }
  // A value that is no list keeps its text as stored; a list's names
  // become item ids.
  if (!row.isPacked)
    n->SetAttributeRawByString(attribute, row.data.str());
  else if (!attribute->IsList())
    n->SetStoredPacked(attribute->GetID(), row.packed);
  else
    n->SetAttributeRawByString(attribute, tUnpackText(row.packed));
}

void tcEntryBuilder::Tell(const tsBuiltBatch::tsProblem& p, tcEntry* entry) {
  const std::wstring id = std::to_wstring(entry->GetID());
  auto tell = [this](const char* key, const std::initializer_list<std::wstring>& args) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill(key, args));
  };
  switch (p.kind) {
    case tsBuiltBatch::kNodeNotMade:
      tell("DATABASE_ENTRY_NODE_NOT_MADE", {id, std::to_wstring(p.a), std::to_wstring(p.b)});
      break;
    case tsBuiltBatch::kOrphan: kwLog(L"orphaned[%d]", p.a); break;
    case tsBuiltBatch::kMissingNode:
      tell("DATABASE_ENTRY_VALUE_OF_MISSING_NODE", {id, entry->GetLemmaSignL()});
      break;
    case tsBuiltBatch::kMissingAttribute:
      tell("DATABASE_ENTRY_VALUE_OF_MISSING_ATTRIBUTE", {id, std::to_wstring(p.a)});
      break;
    case tsBuiltBatch::kMissingHolder:
      tell("DATABASE_ENTRY_REFERENCE_MISSING_HOLDER", {id, std::to_wstring(p.a)});
      break;
    case tsBuiltBatch::kSenseWithoutEntry:
      tell("DATABASE_ENTRY_REFERENCE_SENSE_WITHOUT_ENTRY", {id, entry->GetLemmaSignL(), std::to_wstring(p.a)});
      break;
    case tsBuiltBatch::kTooLong:
      tell("DATABASE_ENTRY_VALUE_TOO_LONG", {id, entry->GetLemmaSignL(), std::to_wstring(p.bytes), std::to_wstring(p.a),
                                             std::to_wstring(tGetFieldByteLimit())});
      break;
  }
}

// Stops at the first entry that cannot be marked; those before it stay marked.
bool tcEntryBuilder::MarkLoaded() {
  for (tcEntry* e : m_aLoaded)
    if (!m_Loaded.MarkLoaded(e)) {
      tTerminateOnCacheError(&m_IO, "MarkNodeAsLoaded", __LINE__);
      return false;
    }
  return true;
}
