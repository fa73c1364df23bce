// Loading the content of entries of a database document: on demand (one
// entry with its related entries, one statement on the main connection)
// and in bulk (batches on the worker connections, storage/EntryLoad.h),
// and ProcessLoad, which turns tree rows into nodes.
#include <wx/utils.h>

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
#include "common/Reporters.h"
#include "fendcore/base/StrUtil.h"

void tcODBC::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) {
  // Own check-outs are in memory too (kept apart from the loaded set).
  info[L"numloaded"] = std::to_wstring(m_Loaded.size() + m_Checkouts.Count());
  info[L"numcheckouts"] = std::to_wstring(m_Checkouts.Count());
}

// ---------------------------------------------------------------------------
// Building entries from tree rows

bool tcODBC::ProcessLoad(bool& invalidated, bool force, tcNode* node, tsTreeRow* begin, tsTreeRow* end) {
  return tcEntryBuilder(*this, invalidated, force, node).Build(begin, end);
}

// ---------------------------------------------------------------------------
// Bulk loading

bool tcODBC::LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                         bool& cancelled, bool showProgress) {
  // What the batches warn of reaches the user once the load is over.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  return tcBulkLoader(*this, node, invalidated, cancelled).Load(entries, longStyle, showProgress);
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
    std::vector<tsTreeRow> rows;
    int step = ReadRelatedRows(node, force, rows);
    if (step > 0) step = BuildRelatedRows(node, force, rows, invalidated);
    if (step == 0) continue;
    invalidated = invalidated || replaced;
    return step > 0;
  }
}

int tcODBC::ReadRelatedRows(tcNode* node, bool force, std::vector<tsTreeRow>& rows) {
  const uint32_t id = node->GetID();
  tcLog::LogStr("Get related references");
  std::vector<tcEntry*> referred, referring;
  if (node->IsKindOfClass(NODE_ENTRY)) tGetRelatedReferences(static_cast<tcEntry*>(node), referred, referring);
  tcLog::LogStr("Done Get related references");
  // Entries already in memory are not read again: related ones by their
  // own state, the entry itself unless forced.
  std::vector<uint32_t> excluded;
  for (const auto* list : {&referring, &referred})
    for (tcEntry* e : *list)
      if (e && (IsInLoadedSet(e->GetID()) || (!force && m_Checkouts.Holds(e->GetID())))) excluded.push_back(e->GetID());
  // Forced, the entry itself is read again whatever its state.
  const bool own = force || !(IsInLoadedSet(id) || m_Checkouts.Holds(id));
  if (!own) excluded.push_back(id);
  tcDbTable* tree = m_aTables[T_TREE].get();
  std::vector<tsDbValue> params;
  const wxString sql = RelatedEntriesSQL(*tree, id, own, excluded, params);
  if (!tree->StartSQLRead(sql, params)) {
    if (m_pDb->IsConnectionLost()) return HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
    tReporterOf(this).Message(
        teReportSeverity::Error,
        L"Failed to retrieve entry information from database.\n Please ensure with your database "
        L"administrator that the database is functioning correctly.\nIf this problem is persistent then it "
        L"could be the result of an unsupported database configuration, or a migration to a newer DBMS that "
        L"has been performed via a database dump instead of via a saved .zvdict file.\nPlease contact "
        L"Quennell support for further information.",
        L"Error");
    EndMainReadTransaction();
    return -1;
  }
  rows.reserve(64);
  while (tree->GetRow()) rows.push_back(tReadTreeRow(*tree));
  tree->EndRead(true);
  const bool lost = m_pDb->IsConnectionLost();
  EndMainReadTransaction();
  if (lost) return HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  return 1;
}

int tcODBC::BuildRelatedRows(tcNode* node, bool force, std::vector<tsTreeRow>& rows, bool& invalidated) {
  if (force && IsInLoadedSet(node->GetID())) MarkNodeAsNotLoaded(node);
  bool rowsInvalidated = false;
  bool built;
  {
    tcWriteLocker lock(m_pDoc->GetLock());
    built = ProcessLoad(rowsInvalidated, force, node, rows.data(), rows.data() + rows.size());
  }
  if (!built) return m_pDb->IsConnectionLost() && HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  if (rowsInvalidated) {
    bool again = false;
    CheckDocUpToDate(node, again);
  }
  invalidated = rowsInvalidated;
  return 1;
}
