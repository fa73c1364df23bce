// The export of a whole document into a new database, which Save as uses
// too: the tables created, every part written through the table writers
// in one transaction, the indexes built over the rows.
#include <functional>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Hex.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

// ---------------------------------------------------------------------------
// The whole document into new tables

namespace {
// One step of a new database's rows: its progress, what it writes into
// which tables, what its failure says.
struct tsWriteStep {
  int position;
  const wchar_t* text;
  std::function<bool()> run;
  const wchar_t* error;
  std::vector<tcDbTable*> tables;
};
}  // namespace

void tcODBC::AddWriteProblem(const tcDbTable& table, const std::wstring& what) {
  // The statement and its values go to the log only.
  kwLog(L"Failed statement on [%ls]: %ls", table.GetName().wc_str(), table.GetLastFailedInsert().wc_str());
  const std::wstring driver = m_pDb ? m_pDb->GetLastError() : std::wstring();
  if (m_pDb && m_pDb->IsConnectionLost())
    AddSaveProblem(teReportSeverity::Error, what + L": the connection to the database was lost.");
  else if (!driver.empty())
    AddSaveProblem(teReportSeverity::Error, what + L". The database answered: " + driver);
  else
    AddSaveProblem(teReportSeverity::Error, what + L".");
}

bool tcODBC::WriteDictionary(tcProgress* progress) { return m_Writers.WriteDocumentData(progress); }

bool tcODBC::WriteAll(tcProgress* progress) {
  tcLog::LogStr("Doing WriteAll");
  if (!WriteRows(progress) || !IndexNewDatabase(progress)) return false;
  if (progress) progress->Update(100, L"Done");
  return true;
}

bool tcODBC::WriteRows(tcProgress* progress) {
  auto step = [&](int position, const wchar_t* text) {
    if (progress && text) progress->Update(position, text);
  };
  // Every step but the statistics must succeed; a failed step leaves its
  // transactions rolled back.
  auto t = [this](int i) { return m_aTables[i].get(); };
  const std::vector<tcProperty> properties = tcStoredProperties::Of(m_pDoc);
  const tsWriteStep steps[] = {
      {3, L"Writing plugins", [this] { return m_Writers.WritePlugins(); }, L"Error: Could not write the plugins table",
       {t(T_BLOCKS)}},
      {3, L"Writing users", [this] { return m_Writers.WriteUsers(); }, L"Error: Could not write the users table", {}},
      {4, L"Writing DTD", [this] { return m_Writers.WriteDTD(); }, L"Error: Could not write the DTD",
       {t(T_ELEMENTS), t(T_ATTRIBUTES), t(T_RELATIONS), t(T_ENTITIES), t(T_SPECIALTYPES), t(T_LISTS), t(T_LISTITEMS),
        t(T_LABELSETS), t(T_LABELS)}},
      {4, L"Writing Reference tables", [this] { return m_Writers.WriteRefLabelSets(); },
       L"Error: Could not write the reference labels", {t(T_REFLABELSETS), t(T_REFLABELS)}},
      {4, nullptr, [this] { return m_Writers.WriteRefDescs(); }, L"Error: Could not write the ref descs", {t(T_REFTYPES)}},
      {5, L"Writing sort information", [this] { return WriteSortOrders(); }, L"Error: Could not write the Sort orders",
       {t(T_SORTORDERS)}},
      {5, L"Writing styles", [this] { return WriteStyles(); }, L"Error: Could not write the Styles",
       {t(T_STYLESETS), t(T_STYLES), t(T_STYLESORDER), t(T_STYLESMASKS), t(T_STYLESAUTONUMBER)}},
      {5, L"Writing the document's properties", [&properties, this] { return m_Writers.WriteProperties(properties); },
       L"Error: Could not write the document's properties", {m_pProperties.get()}},
  };
  // The whole document goes in as one transaction: the steps' tables leave
  // it as they finish, and the check-outs table (which an export does not
  // write) holds it open until the last step; its commit is the save's.
  tcDbTable* whole = m_pCheckouts.get();
  if (!whole || !whole->StartAtomicTransaction()) return false;
  auto failed = [&](const wchar_t* error) {
    AddSaveProblem(teReportSeverity::Error, error);
    RollBack({whole});
    return false;
  };
  for (const tsWriteStep& s : steps) {
    step(s.position, s.text);
    for (tcDbTable* table : s.tables) table->StartAtomicTransaction();
    const bool ok = s.run();
    bool committed = true;
    for (tcDbTable* table : s.tables) committed = table->EndAtomicTransaction(ok) && committed;
    if (!ok || !committed) return failed(s.error);
  }
  step(6, L"Writing database information");
  if (!m_Writers.WriteInfo()) return failed(L"Error: Could not write database info");
  step(6, L"Writing data");
  if (!WriteDictionary(progress)) {
    RollBack({m_aTables[T_DOCUMENT].get(), m_aTables[T_SECTIONS].get(), m_aTables[T_ENTRIES].get(),
              m_aTables[T_TREE].get(), m_pNextID.get()});
    return failed(L"Error: Could not write database");
  }
  if (!whole->EndAtomicTransaction(true)) {
    AddSaveProblem(teReportSeverity::Error, L"Error: Could not write database");
    return false;
  }
  m_Properties.Written(properties);
  return true;
}

bool tcODBC::IndexNewDatabase(tcProgress* progress) {
  // Indexes over millions of rows take a MariaDB server longer than the
  // connection waits for an answer: they are built through the server's
  // client library, waited for while the server answers, and Cancel
  // stops them.
  const tcLongStatements longStatements(m_pDb.get(), m_pServerTree.get(), [this, progress] {
    return (!progress || progress->Pulse()) && !tReporterOf(this).IsCancelled();
  });
  // The indexes of the new tables, built once over their rows.
  if (!CreateIndexes()) {
    AddSaveProblem(teReportSeverity::Error, L"Error: Could not create the indexes");
    return false;
  }
  if (!OptimiseIndexes())
    AddSaveProblem(teReportSeverity::Error,
                   L"Failed to update table statistics for query planner, this is not critical but may result in "
                   L"poor performance.\nThis can be fixed by manually updating the table statistics.");
  return true;
}

std::vector<tcDbTable*> tcODBC::ExportTables() const {
  std::vector<tcDbTable*> tables;
  for (const auto& t : m_aTables) tables.push_back(t.get());
  for (tcDbTable* t : {m_pNextID.get(), m_pUsers.get(), m_pInfo.get(), m_pCheckouts.get(), m_pProperties.get()})
    tables.push_back(t);
  return tables;
}

bool tcODBC::DropTables(const std::vector<std::wstring>& names) {
  bool all = true;
  for (const std::wstring& name : names) {
    // One transaction each: a failed drop (PostgreSQL then refuses every
    // later statement of its transaction) keeps the others going.
    if (m_pDb && m_pDb->ExecSql(L"DROP TABLE " + name) && m_pDb->CommitTrans()) continue;
    kwLog(L"Could not drop table [%ls]: %ls", name.c_str(), m_pDb ? m_pDb->GetLastError().c_str() : L"no connection");
    if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
    all = false;
  }
  return all;
}

void tcODBC::DropFailedExport() {
  for (tcDbTable* t : ExportTables()) RollBack({t});
  const std::vector<std::wstring> created = std::move(m_aCreatedTables);
  m_aCreatedTables.clear();
  if (created.empty()) return;
  tcLog::LogStr("Export failed: dropping the tables it created");
  if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
  // A lost connection is opened once more, without asking anybody; the
  // server rolled back what the export had written.
  const bool connected = (m_pDb && !m_pDb->IsConnectionLost()) || Connect(true);
  if (connected && DropTables(created)) return;
  AddSaveProblem(teReportSeverity::Warning,
                 L"The tables the failed save had created could not all be removed (" +
                     std::wstring(connected ? L"the database refused" : L"there is no connection to the database") +
                     L"). The next save under the table prefix \"" + m_sPrefix + L"\" removes them.");
}

bool tcODBC::ClearFailedExport() {
  // An export writes every row, the document row among them, in one
  // transaction after creating its tables, and creates the document table
  // first: a document table without a row is what an export left that
  // failed and could not drop its tables (its connection was lost).
  if (!SetupTables()) return false;
  tcDbTable* document = m_aTables[T_DOCUMENT].get();
  auto isEmpty = [](tcDbTable* t) {
    if (!t->StartRead("", "")) return false;
    const bool empty = !t->GetRow();
    t->EndRead(true);
    return empty;
  };
  // Tables of the connection's own database and schema only (a probe by
  // name alone may reach a table of another schema on the search path).
  auto ownTable = [this](tcDbTable* t) { return t && m_pDb->TableExists(t->GetName().ToStdWstring()) && t->Open(false); };
  const bool leftovers = ownTable(document) && isEmpty(document);
  if (!leftovers || m_pDb->IsConnectionLost()) {
    if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
    return true;  // OpenDatabase tells a document (or a lost link) from a free prefix
  }
  // The layouts an export makes.
  UseLayoutsOf(m_fSchemaVersion);
  std::vector<std::wstring> names;
  for (tcDbTable* t : ExportTables())
    if (ownTable(t) && isEmpty(t)) names.push_back(t->GetName().ToStdWstring());
  if (!m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
  kwLog(L"Removing the %d empty tables a failed save left under the prefix [%ls]", static_cast<int>(names.size()),
        m_sPrefix.c_str());
  if (!DropTables(names)) {
    AddSaveProblem(teReportSeverity::Error, L"The tables a failed save left under the table prefix \"" + m_sPrefix +
                                                L"\" could not be removed: " + m_pDb->GetLastError());
    return false;
  }
  return true;
}

int tcODBC::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("ODBCExport");
  if (!m_pDoc) return -1;
  m_bExportUseFilter = options.bUseFilter;
  m_bExportIncludeIncomplete = options.bIncludeIncomplete;
  TakeDatasource(path);
  if (!IsValidPrefix(m_sPrefix)) {
    AddSaveProblem(teReportSeverity::Error, L"The table prefix may hold at most 32 letters (A-Z), digits or \"_\".");
    return -1;
  }
  m_sDatasource = GetDatasource();
  m_fSchemaVersion = kSchemaVersionCurrent;
  if (!m_Stamps.document.IsValid() || m_Stamps.document.GetTicks() == 0)
    m_Stamps.document = wxDateTime::Now();
  if (!Connect(tApp() && tApp()->GetNoUserInteraction())) {
    AddSaveProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_EXPORT_FAILED", m_sDSN));
    return -1;
  }
  if (progress) progress->Update(0, L"Creating Tables");
  // Only the tables this export creates are its own to drop.
  m_aCreatedTables.clear();
  if (!ClearFailedExport()) return -1;
  if (OpenDatabase(false, true) != 1 || !WriteAll(progress)) {
    // Nothing half-made stays behind: the tables this export created go
    // again (none when the prefix held a document already).
    DropFailedExport();
    return -1;
  }
  m_aCreatedTables.clear();
  // The worker connections' tree tables, for loading entries later.
  for (auto& t : m_aThreadTrees) t->Open(false);
  SetUsersModifiedTime(m_Stamps.document);
  SetStylesModifiedTime(m_Stamps.document);
  SetPluginsModifiedTime(m_Stamps.document);
  SetDTDModifiedTime(m_Stamps.document);
  EndMainReadTransaction();
  return 1;
}

int tcODBC::SaveAs(const std::wstring& name, tcProgress* progress) {
  tcLog::LogStr("ODBCSaveAs");
  if (!m_pDoc) return -1;
  SetDocumentModifiedTime(wxDateTime::Now());
  tcUserManager* users = m_pDoc->GetUserManager();
  // The first save into a database: the users (the first administrator
  // among them) are set up in the users dialog. There is no built-in
  // account; a document still without users asks for its first
  // administrator when the users are written (WriteUsers).
  if (users->GetNumUsers() == 0) tService<tiStorageWindows>().SetUpUsers(m_pDoc);
  users->SetEnabled(true);
  users->SetAllowWithoutLogon(false);
  // The database document is worked on by a logged-on user.
  if (users->GetNumUsers() > 0 && !users->GetCurrentUser()) {
    std::wstring user = GetAuthUser(), password = GetAuthPassword();
    bool done = !user.empty() && users->Logon(user, password);
    while (!done && !(tApp() && tApp()->GetNoUserInteraction())) {
      if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password)) break;
      done = users->Logon(user, password);
    }
    std::fill(password.begin(), password.end(), L'D');
    if (!done) {
      AddSaveProblem(teReportSeverity::Error,
                     L"A user of the document must log on before it is saved into a database.");
      return -1;
    }
  }
  const int result = ExportDictionary(name, SExportOptions(), progress);
  if (result == -1) return result;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!MarkNodeAsLoaded(e)) {
        TerminateOnCacheError("MarkNodeAsLoaded", __LINE__);
        return 0;
      }
      e->ClearEditedFlags();
    }
  }
  m_pDoc->m_cUsersChanged = m_pDoc->m_cStylesChanged = m_pDoc->m_cStructureChanged = 0;
  m_pDoc->m_cBlocksChanged = m_pDoc->m_cSortOrdersChanged = m_pDoc->m_cDocumentChanged = 0;
  m_pDoc->m_cRefTypesChanged = 0;
  m_pDoc->m_bPropertiesChanged = false;
  // From now on the document lives here, with its user logged on (and
  // logged off again when this IO goes).
  if (tcUser* me = users->GetCurrentUser()) {
    m_Users.ChangeLoggedOnCount(me->GetID(), 1);
    m_Users.NoteLoggedOn(me->GetID(), false);
  }
  return result;
}
