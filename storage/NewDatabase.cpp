#include "storage/NewDatabase.h"

#include <functional>
#include <optional>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/log/Log.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"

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

int tcNewDatabase::Export(const std::wstring& path, tcProgress* progress) {
  m_IO.Connection().TakeDatasource(path);
  if (!tcODBCConnection::IsValidPrefix(m_IO.Connection().Prefix())) {
    m_IO.AddSaveProblem(teReportSeverity::Error, L"The table prefix may hold at most 32 letters (A-Z), digits or \"_\".");
    return -1;
  }
  m_IO.m_sDatasource = m_IO.GetDatasource();
  m_IO.Tables().SetVersion(kSchemaVersionCurrent);
  wxDateTime& stamp = m_IO.State().stamps.document;
  if (!stamp.IsValid() || stamp.GetTicks() == 0) stamp = wxDateTime::Now();
  if (!m_IO.Connect(tApp() && tApp()->GetNoUserInteraction())) {
    // The reason itself (no such data source, the server refused the
    // connection or the logon): no table was tried.
    m_IO.AddSaveProblem(teReportSeverity::Error, m_IO.Connection().Failure() + L" Nothing was saved there.");
    return -1;
  }
  if (progress) progress->Update(0, L"Creating Tables");
  // Only the tables this export creates are its own to drop.
  m_IO.Tables().TakeCreated();
  if (!ClearFailedExport()) return -1;
  tcLog::LogStr("Doing WriteAll");
  if (m_IO.OpenDatabase(false, true) != 1 || !WriteRows(progress) || !IndexNewDatabase(progress)) {
    // Nothing half-made stays behind: the tables this export created go
    // again (none when the prefix held a document already).
    DropFailedExport();
    return -1;
  }
  if (progress) progress->Update(100, L"Done");
  Finish();
  return 1;
}

void tcNewDatabase::Finish() {
  m_IO.Tables().TakeCreated();
  // The worker connections' tree tables, for loading entries later.
  for (auto& t : m_IO.Tables().WorkerTrees()) t->Open(false);
  const wxDateTime stamp = m_IO.Stamps().document;
  m_IO.SetStamp(&tcODBC::tsStamps::users, stamp);
  m_IO.SetStamp(&tcODBC::tsStamps::styles, stamp);
  m_IO.SetStamp(&tcODBC::tsStamps::plugins, stamp);
  m_IO.SetStamp(&tcODBC::tsStamps::dtd, stamp);
  m_IO.Connection().EndReadTransaction();
}


bool tcNewDatabase::ClearFailedExport() {
  // An export writes every row, the document row among them, in one
  // transaction after creating its tables, and creates the document table
  // first: a document table without a row is what an export left that
  // failed and could not drop its tables (its connection was lost).
  if (!m_IO.Tables().Setup()) return false;
  tcDbTable* document = m_IO.Tables().At(tcODBCTables::T_DOCUMENT);
  auto isEmpty = [](tcDbTable* t) {
    if (!t->StartRead("", "")) return false;
    const bool empty = !t->GetRow();
    t->EndRead(true);
    return empty;
  };
  // Tables of the connection's own database and schema only (a probe by
  // name alone may reach a table of another schema on the search path).
  auto ownTable = [this](tcDbTable* t) { return t && m_IO.GetMainConnection()->TableExists(t->GetName().ToStdWstring()) && t->Open(false); };
  const bool leftovers = ownTable(document) && isEmpty(document);
  if (!leftovers || m_IO.GetMainConnection()->IsConnectionLost()) {
    if (m_IO.GetMainConnection() && !m_IO.GetMainConnection()->IsConnectionLost()) m_IO.GetMainConnection()->RollbackTrans();
    return true;  // OpenDatabase tells a document (or a lost link) from a free prefix
  }
  // The layouts an export makes.
  m_IO.Tables().UseLayoutsOf(m_IO.Tables().Version());
  std::vector<std::wstring> names;
  for (tcDbTable* t : m_IO.Tables().All())
    if (ownTable(t) && isEmpty(t)) names.push_back(t->GetName().ToStdWstring());
  if (!m_IO.GetMainConnection()->IsConnectionLost()) m_IO.GetMainConnection()->RollbackTrans();
  kwLog(L"Removing the %d empty tables a failed save left under the prefix [%ls]", static_cast<int>(names.size()),
        m_IO.Connection().Prefix().c_str());
  if (!m_IO.Tables().Drop(names)) {
    m_IO.AddSaveProblem(teReportSeverity::Error, L"The tables a failed save left under the table prefix \"" + m_IO.Connection().Prefix() +
                                                L"\" could not be removed: " + m_IO.GetMainConnection()->GetLastError());
    return false;
  }
  return true;
}


bool tcNewDatabase::WriteRows(tcProgress* progress) {
  auto step = [&](int position, const wchar_t* text) {
    if (progress && text) progress->Update(position, text);
  };
  // Every step but the statistics must succeed; a failed step leaves its
  // transactions rolled back.
  auto t = [this](int i) { return m_IO.Tables().At(i); };
  const std::vector<tcProperty> properties = tcStoredProperties::Of(m_IO.GetDoc());
  const tsWriteStep steps[] = {
      {3, L"Writing plugins", [this] { return m_IO.Writers().WritePlugins(); }, L"Error: Could not write the plugins table",
       {t(tcODBCTables::T_BLOCKS)}},
      {3, L"Writing users", [this] { return m_IO.Writers().WriteUsers(); }, L"Error: Could not write the users table", {}},
      {4, L"Writing DTD", [this] { return m_IO.Writers().WriteDTD(); }, L"Error: Could not write the DTD",
       {t(tcODBCTables::T_ELEMENTS), t(tcODBCTables::T_ATTRIBUTES), t(tcODBCTables::T_RELATIONS), t(tcODBCTables::T_ENTITIES), t(tcODBCTables::T_SPECIALTYPES), t(tcODBCTables::T_LISTS), t(tcODBCTables::T_LISTITEMS),
        t(tcODBCTables::T_LABELSETS), t(tcODBCTables::T_LABELS)}},
      {4, L"Writing Reference tables", [this] { return m_IO.Writers().WriteRefLabelSets(); },
       L"Error: Could not write the reference labels", {t(tcODBCTables::T_REFLABELSETS), t(tcODBCTables::T_REFLABELS)}},
      {4, nullptr, [this] { return m_IO.Writers().WriteRefDescs(); }, L"Error: Could not write the ref descs", {t(tcODBCTables::T_REFTYPES)}},
      {5, L"Writing sort information", [this] { return m_IO.Writers().WriteSortOrders(); }, L"Error: Could not write the Sort orders",
       {t(tcODBCTables::T_SORTORDERS)}},
      {5, L"Writing styles", [this] { return m_IO.Writers().WriteStyles(); }, L"Error: Could not write the Styles",
       {t(tcODBCTables::T_STYLESETS), t(tcODBCTables::T_STYLES), t(tcODBCTables::T_STYLESORDER), t(tcODBCTables::T_STYLESMASKS), t(tcODBCTables::T_STYLESAUTONUMBER)}},
      {5, L"Writing the document's properties", [&properties, this] { return m_IO.Writers().WriteProperties(properties); },
       L"Error: Could not write the document's properties", {m_IO.Tables().Properties()}},
  };
  // The whole document goes in as one transaction: the steps' tables leave
  // it as they finish, and the check-outs table (which an export does not
  // write) holds it open until the last step; its commit is the save's.
  tcDbTable* whole = m_IO.Tables().Checkouts();
  if (!whole || !whole->StartAtomicTransaction()) return false;
  auto failed = [&](const wchar_t* error) {
    m_IO.AddSaveProblem(teReportSeverity::Error, error);
    tcODBCTables::RollBack({whole});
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
  if (!m_IO.Writers().WriteInfo()) return failed(L"Error: Could not write database info");
  step(6, L"Writing data");
  // The entries move the rest of the bar.
  std::optional<tcProgressPart> entries;
  if (progress) entries.emplace(*progress, 6, 94);
  if (!m_IO.Writers().WriteDocumentData(entries ? &*entries : nullptr, m_Options)) {
    tcODBCTables::RollBack({m_IO.Tables().At(tcODBCTables::T_DOCUMENT), m_IO.Tables().At(tcODBCTables::T_SECTIONS), m_IO.Tables().At(tcODBCTables::T_ENTRIES),
              m_IO.Tables().At(tcODBCTables::T_TREE), m_IO.Tables().NextID()});
    return failed(L"Error: Could not write database");
  }
  if (!whole->EndAtomicTransaction(true)) {
    m_IO.AddSaveProblem(teReportSeverity::Error, L"Error: Could not write database");
    return false;
  }
  m_IO.Properties().Written(properties);
  return true;
}


bool tcNewDatabase::IndexNewDatabase(tcProgress* progress) {
  // Indexes over millions of rows take a MariaDB server longer than the
  // connection waits for an answer: they are built through the server's
  // client library, waited for while the server answers, and Cancel
  // stops them.
  const tcLongStatements longStatements(m_IO.GetMainConnection(), m_IO.Connection().ServerTree(), [this, progress] {
    return (!progress || progress->Pulse()) && !tReporterOf(&m_IO).IsCancelled();
  });
  // The indexes of the new tables, built once over their rows.
  if (!m_IO.Tables().CreateIndexes()) {
    m_IO.AddSaveProblem(teReportSeverity::Error, L"Error: Could not create the indexes");
    return false;
  }
  if (!m_IO.OptimiseIndexes())
    m_IO.AddSaveProblem(teReportSeverity::Error,
                   L"Failed to update table statistics for query planner, this is not critical but may result in "
                   L"poor performance.\nThis can be fixed by manually updating the table statistics.");
  return true;
}


void tcNewDatabase::DropFailedExport() {
  for (tcDbTable* t : m_IO.Tables().All()) tcODBCTables::RollBack({t});
  const std::vector<std::wstring> created = m_IO.Tables().TakeCreated();
  if (created.empty()) return;
  tcLog::LogStr("Export failed: dropping the tables it created");
  if (m_IO.GetMainConnection() && !m_IO.GetMainConnection()->IsConnectionLost()) m_IO.GetMainConnection()->RollbackTrans();
  // A lost connection is opened once more, without asking anybody; the
  // server rolled back what the export had written.
  const bool connected = (m_IO.GetMainConnection() && !m_IO.GetMainConnection()->IsConnectionLost()) || m_IO.Connect(true);
  if (connected && m_IO.Tables().Drop(created)) return;
  m_IO.AddSaveProblem(teReportSeverity::Warning,
                 L"The tables the failed save had created could not all be removed (" +
                     std::wstring(connected ? L"the database refused" : L"there is no connection to the database") +
                     L"). The next save under the table prefix \"" + m_IO.Connection().Prefix() + L"\" removes them.");
}

