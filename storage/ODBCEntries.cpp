// Loading the content of entries of a database document: on demand (one
// entry with its related entries, one statement on the main connection)
// and in bulk (batches on the worker connections, storage/EntryLoad.h),
// and ProcessLoad, which turns tree rows into nodes.
#include <wx/utils.h>

#include <boost/unordered/unordered_flat_map.hpp>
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
#include "storage/ODBC.h"
#include "common/Reporters.h"
#include "fendcore/base/StrUtil.h"

void tcODBC::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) {
  // Own check-outs are in memory too (kept apart from the loaded set).
  info[L"numloaded"] = std::to_wstring(m_Loaded.size() + m_CheckedOut.size());
  info[L"numcheckouts"] = std::to_wstring(m_CheckedOut.size());
}

// ---------------------------------------------------------------------------
// Building entries from tree rows

bool tcODBC::ProcessLoad(bool& invalidated, bool force, tcNode* node, tsTreeRow* begin, tsTreeRow* end) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"ProcLoad");
  invalidated = false;
  tcEventSuppressor noModified(Evt_NodeModified), noInserted(Evt_NodeInserted);
  struct tsPending {
    tcEntry* entry;
    tcNode* node;
    int32_t parent;
  };
  struct tsAttr {
    tcEntry* entry;
    const tsTreeRow* row;
  };
  struct tsRef {
    tcEntry* entry;
    int32_t holder;
    int32_t type;
    int32_t target;
  };
  // Open addressing: one probe of a flat table per row, no node per id.
  boost::unordered_flat_map<int32_t, tcNode*> local;
  std::vector<tsPending> nodes;
  std::vector<tsAttr> attrs;
  std::vector<tsRef> refs;
  std::vector<tcEntry*> loaded;
  // No table grows row by row: a batch holds some ten thousand rows.
  const size_t rows = static_cast<size_t>(end - begin);
  local.reserve(rows / 2);
  nodes.reserve(rows / 2);
  attrs.reserve(rows / 2);
  tcDTD* dtd = m_pDoc->GetDTD();
  int32_t previous = -1;
  tcEntry* entry = nullptr;
  auto findEntry = [&](int32_t id) -> tcEntry* {
    tcNode* n = m_pDoc->FindNodeInTree(static_cast<uint32_t>(id));
    return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
  };
  // Whether the rows of the entry met last are passed over (loaded already
  // or checked out): asked once per entry, not per row.
  bool haveSkip = false, skip = false;
  uint32_t skipID = 0;
  for (tsTreeRow* r = begin; r != end; ++r) {
    const uint32_t entryID = static_cast<uint32_t>(r->entryID);
    if (!haveSkip || entryID != skipID) {
      haveSkip = true;
      skipID = entryID;
      skip = (!force && m_CheckedOut.count(entryID)) || m_Loaded.count(entryID);
    }
    if (skip) continue;
    if (r->entryID != previous) {
      entry = findEntry(r->entryID);
      if (!entry) {
        tcLog::LogStr("ProcessLoad: Entry still NULL, make sure it is not a referenced entry that we have deleted");
        bool deleted = false;
        for (const tsDeletedNode& d : m_pDoc->GetDeleted()) deleted = deleted || d.id == entryID;
        if (deleted) {
          tcLog::LogStr("ProcessLoad: Entry deleted, skipping");
        } else {
          tcLog::LogStr("ProcessLoad: CheckDocUptodate  <---- Warning this should not happen");
          if (!CheckDocUpToDate(node, invalidated)) return false;
          haveSkip = false;  // the loaded set may have changed
          entry = findEntry(r->entryID);
          if (!entry) {
            kwLog(L"Node Does not exist aborting... [%d]", r->entryID);
            m_LostWork.Warn(tStrFormat(
                L"Error - Encountered non-existent entry during load, this could indicate a severe problem, please "
                L"close the database, do 'Tools/Reset cache', and log back in before doing any further work. If the "
                L"problem persists please contact support [%d]",
                r->entryID));
          }
        }
        if (!entry) {
          // The rest of this entry's rows go with it.
          while (r + 1 != end && (r + 1)->entryID == r->entryID) ++r;
          previous = -1;
          continue;
        }
      }
      previous = r->entryID;
      ClearNode(entry);
      loaded.push_back(entry);
      local[r->entryID] = entry;
    }
    if (r->sortOrder == 0) {
      attrs.push_back({entry, r});
    } else if (r->sortOrder > 0) {
      refs.push_back({entry, r->nodeID, r->typeID, tTreeRowDataNumber(*r)});
    } else {
      tcNode* n = nullptr;
      switch (r->typeID) {
        case NODE_TEXTNODE:
        case NODE_CDATA: {
          // Text carries no id of its own in the database.
          tcText* text = m_pDoc->AllocateTextNodeWithID(r->typeID, 0, std::move(r->data));
          if (text && r->isPacked) text->SetPackedText(r->packed);
          n = text;
          break;
        }
        case NODE_ERROR: n = m_pDoc->AllocateTextNodeWithID(NODE_ERROR, 0, std::wstring(), tTreeRowDataNumber(*r)); break;
        default: {
          tcElement* element = dtd->GetElementByID(static_cast<uint32_t>(r->typeID));
          const int32_t id = tTreeRowDataNumber(*r);
          n = element ? m_pDoc->AllocateElementWithID(element, static_cast<uint32_t>(id)) : nullptr;
          if (!n) {
            AddLoadProblemF(teReportSeverity::Error,
                            L"Entry %u: the node %d of element type %d could not be made and was left out.", entryID,
                            id, r->typeID);
            continue;
          }
          local[id] = n;
        }
      }
      if (n) nodes.push_back({entry, n, r->nodeID});
    }
  }
  auto find = [&](tcEntry* e, int32_t id) -> tcNode* {
    auto it = local.find(id);
    if (it != local.end()) return it->second;
    tcNode* n = e->FindDescendantByID(static_cast<uint32_t>(id));
    if (n) local[id] = n;
    return n;
  };
  for (const tsPending& p : nodes) {
    tcNode* parent = find(p.entry, p.parent);
    if (!parent) {
      kwLog(L"orphaned[%d]", p.parent);
      parent = p.entry;
    }
    parent->AddChildLast(p.node);
  }
  {
    tcEventSuppressor noAttribute(Evt_AttributeModified);
    for (const tsAttr& a : attrs) {
      const tsTreeRow& row = *a.row;
      tcNode* n = find(a.entry, row.nodeID);
      if (!n) {
        AddLoadProblemF(teReportSeverity::Error,
                        L"Entry %u [%ls]: a value of a missing node was left out.", a.entry->GetID(),
                        a.entry->GetLemmaSignL().c_str());
        continue;
      }
      const tcAttribute* attribute =
          n->GetElement() ? n->GetElement()->FindAttributeByID(static_cast<uint32_t>(row.typeID)) : nullptr;
      if (!attribute) {
        AddLoadProblemF(teReportSeverity::Error, L"Entry %u: a value of the missing attribute %d was left out.",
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
  uint32_t lastTarget = 0, lastType = 0;
  for (const tsRef& r : refs) {
    auto it = local.find(r.holder);
    tcReferences* holder = it != local.end() && it->second->IsClass(NODE_REFERENCES)
                               ? static_cast<tcReferences*>(it->second)
                               : nullptr;
    if (!holder) {
      AddLoadProblemF(teReportSeverity::Error,
                      L"Entry %u: a cross-reference names a missing holder (%d) and was left out.", r.entry->GetID(),
                      r.holder);
      continue;
    }
    if (tcLanguage* section = r.entry->GetSection()) section->m_bRebuildRefCache = true;
    if (r.type == -1) {
      if (lastTarget)
        holder->AddRefSense(lastTarget, static_cast<uint32_t>(r.target), lastType);
      else
        AddLoadProblemF(teReportSeverity::Error,
                        L"Entry %u [%ls]: a reference to the sense %d names no entry and was left out.",
                        r.entry->GetID(), r.entry->GetLemmaSignL().c_str(), r.target);
    } else {
      lastTarget = static_cast<uint32_t>(r.target);
      holder->AddRefEntry(lastTarget, static_cast<uint32_t>(r.type));
      lastType = static_cast<uint32_t>(r.type);
    }
  }
  for (tcEntry* e : loaded)
    if (!MarkNodeAsLoaded(e)) {
      TerminateOnCacheError("MarkNodeAsLoaded", __LINE__);
      return false;
    }
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"ProcLoad", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// ---------------------------------------------------------------------------
// Bulk loading

bool tcODBC::LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                         bool& cancelled, bool showProgress) {
  // What the batches warn of reaches the user once the load is over.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  for (;;) {  // again after a reconnect
    cancelled = false;
    invalidated = false;
    tcStopWatch callWatch;
    kwLogN(L"<%ls>", L"LoadEntries");
    auto job = std::make_unique<tsBulkLoadJob>();
    for (tcNode* n : entries) {
      if (!n || !n->IsKindOfClass(NODE_ENTRY)) continue;
      const uint32_t id = n->GetID();
      if (m_Loaded.count(id) || m_CheckedOut.count(id) || static_cast<tcEntry*>(n)->IsNew()) continue;
      job->ids.push_back(static_cast<int32_t>(id));
    }
    if (job->ids.empty()) {
      const long ms = callWatch.Time();
      kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
      return true;
    }
    const int total = static_cast<int>(job->ids.size());
    for (auto& t : m_aThreadTrees) job->tables.push_back(t.get());
    job->batchSize = m_nBatchSize;
    if (m_pInfo)
      job->stampSql = (L"SELECT " + m_pInfo->Col("document_modified") + L" FROM " + m_pInfo->GetName()).ToStdWstring();
    size_t documentEntries = 0;
    for (int i = 0; m_pDoc && i < m_pDoc->GetNumSections(); ++i)
      documentEntries += static_cast<size_t>(m_pDoc->GetSection(i)->GetNumEntries());
    // Read from the SQLite file, the whole table costs no more than one
    // batch: any load of at least half the entries reads it.
    const bool fromFile = !job->tables.empty() && m_pTreeFile && m_pTreeFile->IsUsable();
    job->wholeTable = !job->tables.empty() &&
                      (tBulkQueryWholeTable(job->ids.size(), documentEntries, job->batchSize,
                                            job->tables[0]->GetDb()->StreamsRows()) ||
                       (fromFile && job->ids.size() * 2 >= documentEntries));
    if (job->wholeTable && fromFile) job->directTree = m_pTreeFile.get();
    // A connection that hands out a result only whole reads most of the
    // table in ranges of entries through the entry index, on every worker.
    job->ranges = !job->wholeTable && !job->tables.empty() &&
                  tBulkQueryInRanges(job->ids.size(), documentEntries, job->batchSize,
                                     job->tables[0]->GetDb()->StreamsRows());
    if (job->ranges && m_pServerTree && m_pServerTree->IsUsable()) job->serverTree = m_pServerTree.get();

    std::unique_ptr<tcProgress> progress;
    if (showProgress)
      progress = tReporterOf(this).StartProgress(g_LocEngine.FindTranslation("ZVDICT_LOADING"),
                                                 L"0/" + std::to_wstring(total), total + 10, longStyle ? 15 : 7);
    tcStopWatch watch;
    tsLoadRate rate;
    int processed = 0;
    // Entries come in the order of their ids as texts, not as numbers:
    // without a bound the node index would take many of the higher ids
    // into its map first and move them into its table later. Every id so
    // far handed out is below the assigner's next one; the index makes
    // pages only where ids fall.
    if (m_pDoc && m_pDoc->GetIDAssigner()) m_pDoc->ExpectNodes(m_pDoc->GetIDAssigner()->GetNextID() / 2 + 1);
    auto bulkLoad = std::make_unique<tcODBCRunner::tcBulkLoad>(m_Runner);
    std::thread feeder(tRunBulkQueryThreads, std::ref(*job));
    std::deque<std::vector<tsTreeRow>> own;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(job->mutex);
        job->ready.wait_for(lock, std::chrono::milliseconds(200),
                            [&] { return !job->results.empty() || job->done.load() || job->abort.load(); });
        own.swap(job->results);
      }
      while (!own.empty()) {
        std::vector<tsTreeRow> batch = std::move(own.front());
        own.pop_front();
        if (job->failed.load() || job->lost.load() || cancelled) continue;
        {
          // The document is written per batch, never across a database wait.
          tcWriteLocker lock(m_pDoc->GetLock());
          bool batchInvalidated = false;
          if (!ProcessLoad(batchInvalidated, false, node, batch.data(), batch.data() + batch.size()))
            kwLogWarning(L"%ls", L"LoadAll error during process load");
          invalidated = invalidated || batchInvalidated;
        }
        ++processed;
        if (progress && progress->ShouldUpdate()) {
          const int done = std::min(total, processed * job->batchSize);
          if (!progress->Update(done, tLoadProgressText(done, total, watch.Time(), rate))) {
            cancelled = true;
            tcLog::LogStr("Cancelling remaining query batches.");
            tcLog::LogStr("Resume work");
            job->abort = true;
            // Statements still waiting for the server end now.
            for (tcDbTable* t : job->tables) t->Cancel();
            own.clear();
          }
        }
      }
      if (progress && !cancelled) {
        const int done = std::min(total, processed * job->batchSize);
        if (!progress->Update(done, tLoadProgressText(done, total, watch.Time(), rate) + L" ...")) {
          cancelled = true;
          tcLog::LogStr("Cancelling remaining query batches.");
          tcLog::LogStr("Resume work");
          job->abort = true;
          // A load that makes no progress (the server does not answer)
          // ends too: its waiting statements are cancelled.
          for (tcDbTable* t : job->tables) t->Cancel();
        }
      }
      bool finished;
      {
        std::lock_guard<std::mutex> lock(job->mutex);
        finished = job->abort.load() || (job->done.load() && job->results.empty());
      }
      if (finished) break;
    }
    feeder.join();
    if (m_pDoc) m_pDoc->ExpectNodes(0);
    bulkLoad.reset();
    if (job->readDirectly.load()) ++m_nDirectTreeReads;
    progress.reset();
    const long ms = callWatch.Time();
    kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
    if (!job->failed.load()) return true;
    tcLog::LogStr("LoadEntries failed");
    if (!job->lost.load()) return false;
    tcLog::LogStr("Fail due to lost connection, attempting reconnection");
    // The main connection is tested by the reconnect; a worker's broken
    // link counts as the main one's.
    if (m_pDb) m_pDb->SetConnectionLost(true);
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}

bool tcODBC::LoadAll(tcLanguage* section, bool longStyle, tcNode* node, bool& invalidated, bool& cancelled) {
  tcLog::LogStr("ODBCTIMING_LOADALL");
  invalidated = false;
  cancelled = false;
  while (!CheckDocUpToDate(node, invalidated)) {
    if (!m_pDb || !m_pDb->IsConnectionLost() || HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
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

// ---------------------------------------------------------------------------
// One entry and its related entries

bool tcODBC::LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate) {
  return LoadEntryAndRelated(entry, invalidated, false, checkUpToDate);
}

wxString tcODBC::RelatedEntriesSQL(const tcDbTable& tree, uint32_t id, bool withOwn,
                                   const std::vector<uint32_t>& excluded, std::vector<tsDbValue>& params) {
  const wxString n = tree.GetName();
  const bool mssql = tree.Dbms() == dbmsMS_SQL_SERVER;
  const wxString p = tree.GetTextCastPrefix(), q = tree.GetTextCastSuffix();
  auto c = [&](const char* column) { return tree.Col(column); };
  // Conditions on the ids use the columns' indexes.
  auto ix = [&](const char* column) { return tree.IndexedCol(column); };
  wxString columns = n + ".*";
  if (!mssql && !p.empty())
    columns = n + "." + c("node_id") + "," + n + "." + c("entry_id") + "," + n + "." + c("type_id") + "," + p + n +
              "." + c("data") + q + "," + n + "." + c("sortorder");
  const std::wstring idText = std::to_wstring(id);
  params.clear();
  // Entries the entry refers to.
  wxString related = "(SELECT " + p + c("data") + q + " AS " + c("entry_id") + " FROM " + n + " WHERE (" +
                     ix("entry_id") + " = ? and " + c("sortorder") + " > 0 and " + c("type_id") + " != -1)";
  params.push_back(tsDbValue::Text(idText));
  // Entries that refer to it, and the entry itself.
  related += " union SELECT " + p + c("entry_id") + q + " FROM " + n + " WHERE ((" + c("sortorder") + " > 0 and " +
             c("type_id") + " != -1 and " + (mssql ? c("data") : p + ix("data") + q) + " = ?)";
  params.push_back(tsDbValue::Text(idText));
  if (withOwn) {
    related += " or (" + ix("entry_id") + " = ?)";
    params.push_back(tsDbValue::Text(idText));
  }
  related += ")";
  if (!excluded.empty()) {
    related += " AND " + c("entry_id") + " NOT IN(";
    for (size_t i = 0; i < excluded.size(); ++i) {
      related += i ? ",?" : "?";
      params.push_back(tsDbValue::Text(std::to_wstring(excluded[i])));
    }
    related += ")";
  }
  related += ")";
  wxString joined = ix("entry_id");
  joined.Replace(c("entry_id"), n + "." + c("entry_id"));
  wxString sql = "SELECT DISTINCT " + columns + " from " + n + ", " + related + " temp WHERE " + joined +
                 " = temp." + c("entry_id") + " ORDER BY " + n + "." + c("entry_id") + "," + n +
                 "." + c("node_id") + "," + n + "." + c("sortorder");
  if (mssql) {
    int major[3];
    tree.GetDb()->ServerVersion(major);
    if (major[0] < 9) {
      sql.Replace(" DISTINCT", "");
      sql.Replace(" = ", " LIKE ");
    }
  }
  return sql;
}

bool tcODBC::LoadEntryAndRelated(tcNode* node, bool& invalidated, bool force, bool checkUpToDate) {
  // What the entry's rows warn of reaches the user once the load is over.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  for (;;) {  // again after a reconnect
    invalidated = false;
    if (!m_pDb || !node) return false;
    // A check ran recently enough (the idle poll or an earlier load): the
    // entry is taken as it stands.
    if (checkUpToDate && (m_nLastUpToDate < 0 || Now() - m_nLastUpToDate > m_nStatusRefreshLimitMs)) {
      if (!CheckDocUpToDate(node, invalidated)) {
        if (!m_pDb->IsConnectionLost() || HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
        continue;
      }
      m_nLastUpToDate = Now();
    }
    // Deleted by someone else: nothing to load. Changed: it is read fresh,
    // and the caller learns that its copy was replaced.
    const bool replaced = invalidated;
    if (replaced && !node->GetParent()) return false;
    if (node->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(node)->IsNew()) return true;
    const uint32_t id = node->GetID();
    // An entry in memory (held here or loaded) is taken as it is: no load
    // runs while its user types into it, which would rebuild the field
    // being typed in.
    if (!m_bReloadOnCheckout && !force && IsNodeLoaded(node)) return true;
    // A forced reload (Restore) reads the entry itself.
    if (tGetIndexBy() && !force) {
      tcLog::LogStr("Index by mode enabled, doing LoadAll instead...");
      bool cancelled = false;
      const bool ok = LoadAll(nullptr, false, node, invalidated, cancelled);
      return ok && !invalidated;
    }
    tcLog::LogStr("Get related references");
    std::vector<tcEntry*> referred, referring;
    if (node->IsKindOfClass(NODE_ENTRY)) tGetRelatedReferences(static_cast<tcEntry*>(node), referred, referring);
    tcLog::LogStr("Done Get related references");
    // Entries already in memory are not read again: related ones by their
    // own state, the entry itself unless forced.
    std::vector<uint32_t> excluded;
    for (const auto* list : {&referring, &referred})
      for (tcEntry* e : *list)
        if (e && (IsInLoadedSet(e->GetID()) || (!force && IsOwnCheckout(e->GetID())))) excluded.push_back(e->GetID());
    // Forced, the entry itself is read again whatever its state.
    const bool own = force || !(IsInLoadedSet(id) || IsOwnCheckout(id));
    if (!own) excluded.push_back(id);
    tcDbTable* tree = m_aTables[T_TREE].get();
    std::vector<tsDbValue> params;
    const wxString sql = RelatedEntriesSQL(*tree, id, own, excluded, params);
    if (!tree->StartSQLRead(sql, params)) {
      if (m_pDb->IsConnectionLost()) {
        if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        return false;
      }
      tReporterOf(this).Message(
          teReportSeverity::Error,
          L"Failed to retrieve entry information from database.\n Please ensure with your database "
          L"administrator that the database is functioning correctly.\nIf this problem is persistent then it "
          L"could be the result of an unsupported database configuration, or a migration to a newer DBMS that "
          L"has been performed via a database dump instead of via a saved .zvdict file.\nPlease contact "
          L"Quennell support for further information.",
          L"Error");
      EndMainReadTransaction();
      return false;
    }
    std::vector<tsTreeRow> rows;
    rows.reserve(64);
    while (tree->GetRow()) rows.push_back(tReadTreeRow(*tree));
    tree->EndRead(true);
    const bool lost = m_pDb->IsConnectionLost();
    EndMainReadTransaction();
    if (lost) {
      if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    if (force && IsInLoadedSet(id)) MarkNodeAsNotLoaded(node);
    bool rowsInvalidated = false;
    bool built;
    {
      tcWriteLocker lock(m_pDoc->GetLock());
      built = ProcessLoad(rowsInvalidated, force, node, rows.data(), rows.data() + rows.size());
    }
    if (!built) {
      if (m_pDb->IsConnectionLost() && HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    if (rowsInvalidated) {
      bool again = false;
      CheckDocUpToDate(node, again);
    }
    invalidated = rowsInvalidated || replaced;
    return true;
  }
}
