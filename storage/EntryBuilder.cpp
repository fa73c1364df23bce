#include "storage/EntryBuilder.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "storage/EntryLoad.h"
#include "storage/ODBC.h"

tcEntryBuilder::tcEntryBuilder(tcODBC& io, bool& invalidated, bool force, tcNode* node)
    : m_IO(io), m_bInvalidated(invalidated), m_bForce(force), m_pNode(node) {}

bool tcEntryBuilder::Build(tsTreeRow* begin, tsTreeRow* end) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"ProcLoad");
  m_bInvalidated = false;
  tcEventSuppressor noModified(Evt_NodeModified), noInserted(Evt_NodeInserted);
  // No table grows row by row: a batch holds some ten thousand rows.
  const size_t rows = static_cast<size_t>(end - begin);
  m_Local.reserve(rows / 2);
  m_aNodes.reserve(rows / 2);
  m_aAttrs.reserve(rows / 2);
  for (tsTreeRow* r = begin; r != end; ++r) {
    if (Skipped(static_cast<uint32_t>(r->entryID))) continue;
    if (r->entryID != m_nPrevious) {
      if (!EnterEntry(*r)) return false;
      if (!m_pEntry) {
        // The rest of this entry's rows go with it.
        while (r + 1 != end && (r + 1)->entryID == r->entryID) ++r;
        m_nPrevious = -1;
        continue;
      }
    }
    if (r->sortOrder == 0)
      m_aAttrs.push_back({m_pEntry, r});
    else if (r->sortOrder > 0)
      m_aRefs.push_back({m_pEntry, r->nodeID, r->typeID, tTreeRowDataNumber(*r)});
    else
      MakeNode(*r);
  }
  LinkNodes();
  SetValues();
  AddReferences();
  if (!MarkLoaded()) return false;
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"ProcLoad", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

bool tcEntryBuilder::Skipped(uint32_t entryID) {
  if (!m_bHaveSkip || entryID != m_nSkipID) {
    m_bHaveSkip = true;
    m_nSkipID = entryID;
    m_bSkip = (!m_bForce && m_IO.Checkouts().Holds(entryID)) || m_IO.m_Loaded.count(entryID);
  }
  return m_bSkip;
}

tcEntry* tcEntryBuilder::FindEntry(int32_t id) const {
  tcNode* n = m_IO.GetDoc()->FindNodeInTree(static_cast<uint32_t>(id));
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

bool tcEntryBuilder::EnterEntry(const tsTreeRow& row) {
  m_pEntry = FindEntry(row.entryID);
  if (!m_pEntry) {
    tcLog::LogStr("ProcessLoad: Entry still NULL, make sure it is not a referenced entry that we have deleted");
    bool deleted = false;
    for (const tsDeletedNode& d : m_IO.GetDoc()->GetDeleted())
      deleted = deleted || d.id == static_cast<uint32_t>(row.entryID);
    if (deleted) {
      tcLog::LogStr("ProcessLoad: Entry deleted, skipping");
      return true;
    }
    tcLog::LogStr("ProcessLoad: CheckDocUptodate  <---- Warning this should not happen");
    if (!m_IO.CheckDocUpToDate(m_pNode, m_bInvalidated)) return false;
    m_bHaveSkip = false;  // the loaded set may have changed
    m_pEntry = FindEntry(row.entryID);
    if (!m_pEntry) {
      kwLog(L"Node Does not exist aborting... [%d]", row.entryID);
      m_IO.m_LostWork.Warn(tStrFormat(
          L"Error - Encountered non-existent entry during load, this could indicate a severe problem, please "
          L"close the database, do 'Tools/Reset cache', and log back in before doing any further work. If the "
          L"problem persists please contact support [%d]",
          row.entryID));
      return true;
    }
  }
  m_nPrevious = row.entryID;
  m_IO.ClearNode(m_pEntry);
  m_aLoaded.push_back(m_pEntry);
  m_Local[row.entryID] = m_pEntry;
  return true;
}

void tcEntryBuilder::MakeNode(tsTreeRow& row) {
  tcDocument* doc = m_IO.GetDoc();
  tcNode* n = nullptr;
  switch (row.typeID) {
    case NODE_TEXTNODE:
    case NODE_CDATA: {
      // Text carries no id of its own in the database.
      tcText* text = doc->AllocateTextNodeWithID(row.typeID, 0, std::move(row.data));
      if (text && row.isPacked) text->SetPackedText(row.packed);
      n = text;
      break;
    }
    case NODE_ERROR: n = doc->AllocateTextNodeWithID(NODE_ERROR, 0, std::wstring(), tTreeRowDataNumber(row)); break;
    default: {
      tcElement* element = doc->GetDTD()->GetElementByID(static_cast<uint32_t>(row.typeID));
      const int32_t id = tTreeRowDataNumber(row);
      n = element ? doc->AllocateElementWithID(element, static_cast<uint32_t>(id)) : nullptr;
      if (!n) {
        m_IO.AddLoadProblemF(teReportSeverity::Error,
                             L"Entry %u: the node %d of element type %d could not be made and was left out.",
                             static_cast<uint32_t>(row.entryID), id, row.typeID);
        return;
      }
      m_Local[id] = n;
    }
  }
  if (n) m_aNodes.push_back({m_pEntry, n, row.nodeID});
}

tcNode* tcEntryBuilder::Find(tcEntry* entry, int32_t id) {
  auto it = m_Local.find(id);
  if (it != m_Local.end()) return it->second;
  tcNode* n = entry->FindDescendantByID(static_cast<uint32_t>(id));
  if (n) m_Local[id] = n;
  return n;
}

void tcEntryBuilder::LinkNodes() {
  for (const tsPending& p : m_aNodes) {
    tcNode* parent = Find(p.entry, p.parent);
    if (!parent) {
      kwLog(L"orphaned[%d]", p.parent);
      parent = p.entry;
    }
    parent->AddChildLast(p.node);
  }
}

void tcEntryBuilder::SetValues() {
  tcEventSuppressor noAttribute(Evt_AttributeModified);
  for (const tsAttr& a : m_aAttrs) {
    const tsTreeRow& row = *a.row;
    tcNode* n = Find(a.entry, row.nodeID);
    if (!n) {
      m_IO.AddLoadProblemF(teReportSeverity::Error, L"Entry %u [%ls]: a value of a missing node was left out.",
                           a.entry->GetID(), a.entry->GetLemmaSignL().c_str());
      continue;
    }
    const tcAttribute* attribute =
        n->GetElement() ? n->GetElement()->FindAttributeByID(static_cast<uint32_t>(row.typeID)) : nullptr;
    if (!attribute) {
      m_IO.AddLoadProblemF(teReportSeverity::Error, L"Entry %u: a value of the missing attribute %d was left out.",
                           a.entry->GetID(), row.typeID);
      continue;
    }
    // A value that is no list keeps its text as stored; a list's names
    // become item ids.
    if (!row.isPacked)
      n->SetAttributeRawByString(attribute, row.data);
    else if (!attribute->IsList())
      n->SetStoredPacked(attribute->GetID(), row.packed);
    else
      n->SetAttributeRawByString(attribute, tUnpackText(row.packed));
  }
}

void tcEntryBuilder::AddReferences() {
  uint32_t lastTarget = 0, lastType = 0;
  for (const tsRef& r : m_aRefs) {
    auto it = m_Local.find(r.holder);
    tcReferences* holder = it != m_Local.end() && it->second->IsClass(NODE_REFERENCES)
                               ? static_cast<tcReferences*>(it->second)
                               : nullptr;
    if (!holder) {
      m_IO.AddLoadProblemF(teReportSeverity::Error,
                           L"Entry %u: a cross-reference names a missing holder (%d) and was left out.",
                           r.entry->GetID(), r.holder);
      continue;
    }
    if (tcLanguage* section = r.entry->GetSection()) section->m_bRebuildRefCache = true;
    if (r.type != -1) {
      lastTarget = static_cast<uint32_t>(r.target);
      holder->AddRefEntry(lastTarget, static_cast<uint32_t>(r.type));
      lastType = static_cast<uint32_t>(r.type);
    } else if (lastTarget) {
      holder->AddRefSense(lastTarget, static_cast<uint32_t>(r.target), lastType);
    } else {
      m_IO.AddLoadProblemF(teReportSeverity::Error,
                           L"Entry %u [%ls]: a reference to the sense %d names no entry and was left out.",
                           r.entry->GetID(), r.entry->GetLemmaSignL().c_str(), r.target);
    }
  }
}

bool tcEntryBuilder::MarkLoaded() {
  for (tcEntry* e : m_aLoaded)
    if (!m_IO.MarkNodeAsLoaded(e)) {
      m_IO.TerminateOnCacheError("MarkNodeAsLoaded", __LINE__);
      return false;
    }
  return true;
}
