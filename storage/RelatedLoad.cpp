#include "storage/RelatedLoad.h"

#include <algorithm>

#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/References.h"
#include "fendcore/work/Locks.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/ChangePoll.h"
#include "storage/CheckoutKeeper.h"
#include "storage/EntryBuilder.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/odbc/Db.h"

wxString tcRelatedLoad::RelatedEntriesSQL(const tcDbTable& tree, uint32_t id, bool withOwn,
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

bool tcRelatedLoad::Run(bool checkUpToDate) {
  // What the entry's rows warn of reaches the user once the load is over.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  bool replacedMeanwhile = false;
  for (;;) {  // again after a reconnect
    m_bInvalidated = false;
    if (!m_Connection.Main() || !m_pNode) return false;
    // A check ran recently enough (the idle poll or an earlier load): the
    // entry is taken as it stands.
    if (checkUpToDate && m_Poll.IsDue()) {
      if (!m_Poll.Run(m_pNode, m_bInvalidated)) {
        if (!m_Connection.Main()->IsConnectionLost() || m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
        continue;
      }
      m_Poll.NoteRun();
    }
    // Deleted by someone else: nothing to load. Changed: it is read fresh,
    // and the caller learns that its copy was replaced.
    const bool replaced = m_bInvalidated;
    if (replaced && !m_pNode->GetParent()) return false;
    if (m_pNode->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(m_pNode)->IsNew()) return true;
    // An entry in memory (held here or loaded) is taken as it is: no load
    // runs while its user types into it, which would rebuild the field
    // being typed in.
    if (!m_bForce && (m_Loaded.Has(m_pNode->GetID()) || m_Loaded.HeldInMemory(m_pNode->GetID()))) return true;
    // A forced reload (Restore) reads the entry itself.
    if (tIndexByOf(tGetNodeDoc(m_pNode)) && !m_bForce) {
      tcLog::LogStr("Index by mode enabled, doing LoadAll instead...");
      bool cancelled = false;
      const bool ok = m_IO.LoadAll(nullptr, false, m_pNode, m_bInvalidated, cancelled);
      return ok && !m_bInvalidated;
    }
    std::vector<tsTreeRow> rows;
    int step = ReadRows(rows);
    // Not a row of the entry's own: it may have been deleted elsewhere since
    // the list was read (a load without the up-to-date check). The store's
    // changes tell; a deleted entry is not built as an empty one, which an
    // export would write and a save would store.
    const uint32_t id = m_pNode->GetID();
    if (step > 0 && !replacedMeanwhile &&
        std::none_of(rows.begin(), rows.end(),
                     [id](const tsTreeRow& r) { return static_cast<uint32_t>(r.entryID) == id; })) {
      bool changed = false;
      if (m_Poll.Run(m_pNode, changed)) {
        m_Poll.NoteRun();
        if (changed && !m_pNode->GetParent()) return false;
        if (changed) {
          replacedMeanwhile = true;  // read again as it now stands
          continue;
        }
      }
    }
    if (step > 0) step = BuildRows(rows);
    if (step == 0) continue;
    m_bInvalidated = m_bInvalidated || replaced || replacedMeanwhile;
    return step > 0;
  }
}

int tcRelatedLoad::ReadRows(std::vector<tsTreeRow>& rows) {
  const uint32_t id = m_pNode->GetID();
  tcLog::LogStr("Get related references");
  std::vector<tcEntry*> referred, referring;
  if (m_pNode->IsKindOfClass(NODE_ENTRY)) tGetRelatedReferences(static_cast<tcEntry*>(m_pNode), referred, referring);
  tcLog::LogStr("Done Get related references");
  // Entries already in memory are not read again: related ones by their
  // own state, the entry itself unless forced.
  std::vector<uint32_t> excluded;
  for (const auto* list : {&referring, &referred})
    for (tcEntry* e : *list)
      if (e && (m_Loaded.Has(e->GetID()) || (!m_bForce && m_Loaded.HeldInMemory(e->GetID()))))
        excluded.push_back(e->GetID());
  // Forced, the entry itself is read again whatever its state.
  const bool own = m_bForce || !(m_Loaded.Has(id) || m_Loaded.HeldInMemory(id));
  if (!own) excluded.push_back(id);
  tcDbTable* tree = m_Tables.At(tcODBCTables::T_TREE);
  std::vector<tsDbValue> params;
  const wxString sql = RelatedEntriesSQL(*tree, id, own, excluded, params);
  if (!tree->StartSQLRead(sql, params)) {
    if (m_Connection.Main()->IsConnectionLost()) return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
    tReporterOf(&m_IO).Message(teReportSeverity::Error, loc::Tr("DATABASE_ENTRY_INFORMATION_NOT_READ"),
                               loc::Tr("MESSAGETITLE_ERROR"));
    m_Connection.EndReadTransaction();
    return -1;
  }
  rows.reserve(64);
  while (tree->GetRow()) rows.push_back(tReadTreeRow(*tree));
  tree->EndRead(true);
  const bool lost = m_Connection.Main()->IsConnectionLost();
  const bool failed = !lost && tree->ReadFailed();
  m_Connection.EndReadTransaction();
  if (lost) return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  if (failed) {
    // Rows the database could not give: the entry is not built from the
    // others, which a save would then write as all it holds.
    tReporterOf(&m_IO).Message(
        teReportSeverity::Error,
        loc::TrFill("DATABASE_ENTRY_NOT_READ_ANSWERED", {std::to_wstring(id), m_Connection.Main()->GetLastError()}),
        loc::Tr("MESSAGETITLE_ERROR"));
    return -1;
  }
  return 1;
}

int tcRelatedLoad::BuildRows(std::vector<tsTreeRow>& rows) {
  if (m_bForce && m_Loaded.Has(m_pNode->GetID())) m_Loaded.MarkNotLoaded(m_pNode);
  bool rowsInvalidated = false;
  bool built;
  {
    tcWriteLocker lock(m_IO.GetDoc()->GetLock());
    built = tcEntryBuilder(m_IO, m_Checkouts, m_Loaded, m_Poll, m_LostWork, rowsInvalidated, m_bForce, m_pNode)
                .Build(rows.data(), rows.data() + rows.size());
  }
  if (!built) return m_Connection.Main()->IsConnectionLost() && m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  if (rowsInvalidated) {
    bool again = false;
    m_Poll.Run(m_pNode, again);
  }
  m_bInvalidated = rowsInvalidated;
  return 1;
}
