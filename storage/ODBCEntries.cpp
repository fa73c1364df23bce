// Loading the content of entries of a database document: on demand (one
// entry with its related entries, tcRelatedLoad) and in bulk (batches on the worker connections, storage/EntryLoad.h),
// and ProcessLoad, which turns tree rows into nodes.
#include <wx/thread.h>
#include <wx/utils.h>

#include <cwchar>
#include <set>
#include <thread>

#include "common/DocumentHelpers.h"
#include "common/Services.h"
#include "fendcore/app/Progress.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/work/Locks.h"
#include "storage/BulkLoader.h"
#include "storage/EntryBuilder.h"
#include "storage/ODBC.h"
#include "storage/RelatedLoad.h"
#include "common/Reporters.h"
#include "fendcore/base/StrUtil.h"

void tcODBC::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) {
  // Own check-outs are in memory too (kept apart from the loaded set).
  info[L"numloaded"] = std::to_wstring(m_Loaded.Count() + m_Checkouts.Count());
  info[L"numcheckouts"] = std::to_wstring(m_Checkouts.Count());
}

// ---------------------------------------------------------------------------
// Building entries from tree rows

bool tcODBC::ProcessLoad(bool& invalidated, bool force, tcNode* node, tsTreeRow* begin, tsTreeRow* end) {
  return tcEntryBuilder(*this, m_Checkouts, m_Loaded, m_Poll, m_LostWork, invalidated, force, node).Build(begin, end);
}

// ---------------------------------------------------------------------------
// Bulk loading

bool tcODBC::LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                         bool& cancelled, bool showProgress) {
  // What the batches warn of reaches the user once the load is over.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  return tcBulkLoader(*this, m_Tables, m_Connection, m_Runner, m_Checkouts, m_Loaded, m_Poll, m_LostWork, m_State, node,
                      invalidated, cancelled).Load(entries, longStyle, showProgress);
}

bool tcODBC::LoadAll(tcLanguage* section, bool longStyle, tcNode* node, bool& invalidated, bool& cancelled) {
  tcLog::LogStr("ODBCTIMING_LOADALL");
  invalidated = false;
  cancelled = false;
  while (!CheckDocUpToDate(node, invalidated)) {
    if (!GetMainConnection() || !GetMainConnection()->IsConnectionLost() || Runner().HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
      return false;
  }
  if (!m_pDoc) return true;
  std::vector<tcNode*> entries;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    if (section && s != section) continue;
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!IsNodeLoaded(e)) entries.push_back(e);
    }
  }
  bool entryInvalidated = false;
  const bool ok = LoadEntries(entries, longStyle, node, entryInvalidated, cancelled, true);
  invalidated = invalidated || entryInvalidated;
  return ok;
}

tcIO::teStoreAnswer tcODBC::FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                                          bool checkUpToDate) {
  entryIDs.clear();
  for (;;) {  // again after a reconnect
    bool invalidated = false;
    if (checkUpToDate && !CheckDocUpToDate(nullptr, invalidated)) {
      if (!GetMainConnection() || !GetMainConnection()->IsConnectionLost() ||
          Runner().HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
        return kFailed;
      continue;
    }
    // A node's row is a child row of its parent: a negative sort order,
    // the node's type as its type.
    const wxString where = m_Tables.Q("type_id") + " = ? and " + m_Tables.Q("sortorder") + " < 0";
    tcDbTable* tree = m_Tables.Read(tcODBCTables::T_TREE, "", where, {tsDbValue::Int(static_cast<int32_t>(elementTypeID))});
    if (!tree) return kFailed;
    std::set<uint32_t> ids;
    while (tree->GetRow()) ids.insert(static_cast<uint32_t>(std::wcstoul(tree->GetText(1).c_str(), nullptr, 10)));
    const bool failed = tree->ReadFailed();
    tree->EndRead();
    if (failed) {
      if (Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return kFailed;
    }
    entryIDs.assign(ids.begin(), ids.end());
    return kAnswered;
  }
}

// ---------------------------------------------------------------------------
// One entry and its related entries

bool tcODBC::LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate) {
  // A node inside an entry is loaded as its entry: the load may read the
  // entry again, and the node with it, so that it goes on with the entry,
  // never with a node the reading freed.
  for (tcNode* n = entry; n; n = n->GetParent())
    if (n->GetClassType() == NODE_ENTRY) {
      entry = n;
      break;
    }
  // A header a read again could not read is read with the entry, also for
  // a request of the document server (whose client would be handed the
  // header never stored otherwise).
  if (entry && entry->GetClassType() == NODE_ENTRY && m_Loaded.HeaderUnread(entry->GetID()))
    ReadStoredHeader(static_cast<tcEntry*>(entry));
  return tcRelatedLoad(*this, m_Tables, m_Connection, m_Runner, m_Checkouts, m_Loaded, m_Poll, m_LostWork, entry, false,
                       invalidated).Run(checkUpToDate);
}
