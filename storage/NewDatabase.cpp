#include "storage/NewDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/SchemaVersion.h"
#include "storage/StoredProperties.h"
#include "storage/TableWriters.h"

namespace {
// One step of a new database's rows: its progress, what it writes into
// which tables, what its failure says.
struct tsWriteStep {
  int position;
  const char* text;  // catalogue keys
  std::function<bool()> run;
  const char* error;
  std::vector<tcDbTable*> tables;
};
}  // namespace

int tcNewDatabase::Export(const std::wstring& path, tcProgress* progress) {
  const int written = Write(path, progress);
  if (written < 0) LeaveTheFileAsItWas();
  return written;
}

int tcNewDatabase::Write(const std::wstring& path, tcProgress* progress) {
  // Told with the save's outcome, once the document's lock is given back.
  if (const std::wstring notStored = m_Connection.TakeDatasource(path); !notStored.empty())
    m_IO.AddSaveProblem(teReportSeverity::Warning, notStored);
  if (!tcODBCConnection::IsValidPrefix(m_Connection.Prefix())) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("ODBC_PREFIX_INVALID"));
    return -1;
  }
  if (!MayWriteTheFile()) return -1;
  m_Tables.SetVersion(kSchemaVersionCurrent);
  wxDateTime& stamp = m_State.stamps.document;
  if (!stamp.IsValid() || stamp.GetTicks() == 0) stamp = wxDateTime::Now();
  const bool connected = m_Runner.Connect(tApp() && tApp()->GetNoUserInteraction());
  // A log-on asked for whose password the store could not keep: told with
  // the save's outcome too.
  if (const std::wstring notStored = m_Connection.TakePasswordNotStored(); !notStored.empty())
    m_IO.AddSaveProblem(teReportSeverity::Warning, notStored);
  if (!connected) {
    // The reason itself (no such data source, the server refused the
    // connection or the logon): no table was tried.
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDATABASE_NOT_CONNECTED", {m_Connection.Failure()}));
    return -1;
  }
  m_bCancelled = false;
  if (!Going(progress, 0, "NEWDATABASE_STEP_CREATING_TABLES")) {
    TellCancelled();
    return -1;
  }
  // Only the tables this export creates are its own to drop.
  m_Tables.TakeCreated();
  if (!TakeTheFile()) return -1;
  if (!ClearFailedExport()) {
    PutBackReplaced();
    return -1;
  }
  tcLog::LogStr("Doing WriteAll");
  if (!m_Tables.Setup() || !m_Tables.CreateNew(false) || !WriteRows(progress) || !IndexNewDatabase(progress)) {
    // Nothing half-made stays behind: the tables this export created go
    // again (none when the prefix held a document already), and the
    // document it was to replace comes back. A cancelled one is told as
    // such, first.
    if (m_bCancelled) TellCancelled();
    DropFailedExport();
    PutBackReplaced();
    return -1;
  }
  if (progress) progress->Update(100, loc::Tr("NEWDATABASE_STEP_DONE"));
  DropReplaced();
  Finish();
  return 1;
}

bool tcNewDatabase::Going(tcProgress* progress, int position, const char* text) {
  const bool going =
      (!progress || !text || progress->Update(position, loc::Tr(text))) && !tReporterOf(&m_IO).IsCancelled();
  if (!going) m_bCancelled = true;
  return going;
}

void tcNewDatabase::TellCancelled() {
  kwLog(L"The save into [%ls] was cancelled", m_Connection.Prefix().c_str());
  m_IO.AddSaveCancelled();
}

bool tcNewDatabase::MayWriteTheFile() {
  m_sFile = tSQLiteFileOf(m_Connection.Name());
  if (m_sFile.empty()) return true;
  const std::wstring& prefix = m_Connection.Prefix();
  // A new file is made here, new-file-only: one made meanwhile by someone
  // else is looked at as any file there. Nothing is made where another
  // database's journals lie, nor in an empty file another program has open.
  const std::wstring elsewhere = L" " + loc::Tr("NEWDATABASE_NOTHING_SAVED_CHOOSE_ANOTHER_NAME");
  for (int attempt = 0; attempt < 2; ++attempt) {
    m_Target = tInspectSQLiteTarget(m_sFile, prefix);
    const std::wstring taken = tFreshSQLiteFileRefusal(m_Target, m_sFile, elsewhere);
    if (!taken.empty()) {
      m_IO.AddSaveProblem(teReportSeverity::Error, taken);
      return false;
    }
    if (m_Target.kind != teSQLiteTarget::New) break;
    if (tCreatePrivateFile(m_sFile)) {
      m_Target = tInspectSQLiteTarget(m_sFile, prefix);
      m_bMadeFile = m_Target.kind == teSQLiteTarget::Empty;
      break;
    }
  }
  // An empty file of the user's is an empty file again where the save
  // fails (the connection makes a database of it, in WAL mode).
  m_bEmptyFile = !m_bMadeFile && m_Target.kind == teSQLiteTarget::Empty && tGetFileSize(m_sFile) == 0;
  const std::wstring refusal =
      tNotOursText(m_Target, m_sFile, L" " + loc::Tr("NEWDATABASE_NOTHING_SAVED_CHOOSE_NOMYRA_FILE"));
  if (!refusal.empty()) {
    m_IO.AddSaveProblem(teReportSeverity::Error, refusal);
    return false;
  }
  // A new file (still New where it could not be made, its folder missing:
  // the connection says why), an empty one, or one of Nomyra's without a
  // document under the prefix takes the new document.
  if (m_Target.kind != teSQLiteTarget::OursHere) return true;
  if (m_Target.liveSessions > 0) {
    m_IO.AddSaveProblem(teReportSeverity::Error,
                        loc::TrFill(m_Target.liveSessions == 1 ? "NEWDATABASE_DOCUMENT_IN_USE_ONE"
                                                               : "NEWDATABASE_DOCUMENT_IN_USE_MANY",
                                    {m_sFile, prefix, std::to_wstring(m_Target.liveSessions)}));
    return false;
  }
  if (!MayReplaceTheDocument()) return false;
  const std::wstring question = loc::TrFill("NEWDATABASE_REPLACE_QUESTION", {m_sFile, prefix});
  // A script that asked to replace what is there answers it so.
  if (tReporterOf(&m_IO).Ask(question, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), m_IO.IsReplaceAgreed()))
    return true;
  m_IO.AddSaveProblem(teReportSeverity::Warning, loc::TrFill("NEWDATABASE_REPLACE_DECLINED", {m_sFile, prefix}));
  return false;
}

bool tcNewDatabase::MayReplaceTheDocument() {
  // A document without users has no rights to keep: whoever may write the
  // file may replace it, once he agrees.
  if (m_Target.users.empty()) return true;
  const std::wstring& prefix = m_Connection.Prefix();
  tcUserManager users;
  for (const tsSQLiteTarget::tsUser& row : m_Target.users)
    if (tcUser* user = users.AddUserLoad(row.id, row.name, row.passwordHash))
      tSetUserPrivilegesFromText(nullptr, user, row.permissions);
  // The name and password this save logs on with, else those the user
  // gives when asked (nobody to ask, or a cancel, refuses).
  std::wstring name = m_IO.GetAuthUser(), password = m_IO.GetAuthPassword();
  const tcUser* user = name.empty() ? nullptr : users.Authenticate(name, password);
  const std::wstring title = loc::TrFill("NEWDATABASE_REPLACE_LOGON_TITLE", {m_sFile, prefix});
  while (!user && tReporterOf(&m_IO).AskLogon(title, name, password)) user = users.Authenticate(name, password);
  std::fill(password.begin(), password.end(), L'D');
  if (!user) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDATABASE_REPLACE_NOT_LOGGED_ON", {m_sFile, prefix}));
    return false;
  }
  if (user->HasPrivilege(PRIV_USERMANAGEMENT) && user->HasPrivilege(PRIV_DELETEENTRIES)) return true;
  kwLog(L"The user [%ls] may not replace the document under the prefix [%ls] in [%ls]", user->GetName().c_str(),
        prefix.c_str(), m_sFile.c_str());
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      loc::TrFill("NEWDATABASE_REPLACE_NO_RIGHT", {m_sFile, prefix, user->GetName()}));
  return false;
}

void tcNewDatabase::LeaveTheFileAsItWas() {
  if (!m_bMadeFile && !m_bEmptyFile) return;
  const bool made = m_bMadeFile;
  m_bMadeFile = m_bEmptyFile = false;
  // The connections let go of the file first: an open one would write its
  // journal and WAL files again.
  m_Tables.RetireAll();
  m_Connection.Close();
  // Only the file looked at: one put there meanwhile is somebody else's.
  const std::string file = tToUTF8(m_sFile);
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0 || st.st_dev != m_Target.device || st.st_ino != m_Target.inode) return;
  // A program that opened it meanwhile has it, and its journals, in use.
  if (tSQLiteFileHeldElsewhere(m_sFile)) {
    kwLog(L"The file [%ls] the failed save %ls is open in another program: left as it is", m_sFile.c_str(),
          made ? L"made" : L"wrote into");
    m_IO.AddSaveProblem(teReportSeverity::Warning,
                        loc::TrFill(made ? "NEWDATABASE_MADE_FILE_IN_USE_LEFT" : "NEWDATABASE_WRITTEN_FILE_IN_USE_LEFT",
                                    {m_sFile}));
    return;
  }
  const bool undone = made ? ::unlink(file.c_str()) == 0 : ::truncate(file.c_str(), 0) == 0;
  const std::wstring why = undone ? std::wstring() : tFromUTF8(std::strerror(errno));
  // Its journals hold nothing but what the failed save wrote.
  if (undone)
    for (const char* journal : {"-wal", "-shm", "-journal"}) ::unlink((file + journal).c_str());
  kwLog(L"The file [%ls] the failed save %ls was %ls", m_sFile.c_str(), made ? L"made" : L"wrote into",
        undone ? (made ? L"removed" : L"emptied again") : L"left");
  if (!undone)
    m_IO.AddSaveProblem(teReportSeverity::Warning,
                        loc::TrFill(made ? "NEWDATABASE_MADE_FILE_NOT_REMOVED" : "NEWDATABASE_WRITTEN_FILE_NOT_EMPTIED",
                                    {m_sFile, why}));
}

bool tcNewDatabase::TakeTheFile() {
  if (m_sFile.empty()) return true;
  // The file may have been replaced between the look and the connection.
  const tsSQLiteFile& connected = m_Connection.DatabaseFile();
  if (connected.path.empty() || !connected.IsAtPath() || connected.device != m_Target.device ||
      connected.inode != m_Target.inode) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDATABASE_FILE_REPLACED_WHILE_OPENED", {m_sFile}));
    return false;
  }
  if (m_Target.kind != teSQLiteTarget::OursHere) return true;
  kwLog(L"Replacing the document under the prefix [%ls] in [%ls], as the user agreed", m_Connection.Prefix().c_str(),
        m_sFile.c_str());
  return SetAsideReplaced();
}

std::wstring tcNewDatabase::AsideName(const std::wstring& table) const {
  return m_Aside.prefix + table.substr(m_Connection.Prefix().size());
}

bool tcNewDatabase::SetAsideReplaced() {
  // One transaction renames the old document's tables and drops their
  // indexes (the new tables' indexes take their names): the old document
  // stays whole, here or there, whatever happens to the write.
  std::wstring why;
  tcDb* db = m_Connection.Main();
  bool done = tPlanSQLiteAside(m_sFile, m_Target.tables, m_Aside, why);
  if (done) {
    if (!db->IsConnectionLost()) db->RollbackTrans();
    for (const std::wstring& index : m_Aside.indexNames) done = done && db->ExecSql(L"DROP INDEX \"" + index + L"\"");
    for (const std::wstring& table : m_Target.tables)
      done = done && db->ExecSql(L"ALTER TABLE \"" + table + L"\" RENAME TO \"" + AsideName(table) + L"\"");
    done = done && db->CommitTrans();
    if (!done) {
      why = db->GetLastError();
      if (!db->IsConnectionLost()) db->RollbackTrans();
    }
  }
  if (done) {
    m_bAside = true;
    kwLog(L"The document to replace waits under the prefix [%ls] until the new one is written", m_Aside.prefix.c_str());
    return true;
  }
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      loc::TrFill("NEWDATABASE_NOT_REPLACED", {m_Connection.Prefix(), m_sFile, why}));
  return false;
}

void tcNewDatabase::PutBackReplaced() {
  if (!m_bAside) return;
  m_bAside = false;
  const std::wstring& prefix = m_Connection.Prefix();
  tcDb* db = m_Connection.Main();
  const bool connected = (db && !db->IsConnectionLost()) || m_Runner.Connect(true);
  db = m_Connection.Main();
  bool done = connected && db;
  if (done) {
    if (!db->IsConnectionLost()) db->RollbackTrans();
    for (const std::wstring& table : m_Target.tables)
      done = done && db->ExecSql(L"ALTER TABLE \"" + AsideName(table) + L"\" RENAME TO \"" + table + L"\"");
    for (const std::wstring& index : m_Aside.indexStatements) done = done && db->ExecSql(index);
    done = done && db->CommitTrans();
  }
  if (done) {
    m_IO.AddSaveProblem(teReportSeverity::Warning, loc::TrFill("NEWDATABASE_REPLACED_PUT_BACK", {prefix, m_sFile}));
    return;
  }
  const std::wstring why = db && connected ? db->GetLastError() : loc::Tr("NEWDATABASE_NO_CONNECTION");
  if (db && connected && !db->IsConnectionLost()) db->RollbackTrans();
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      loc::TrFill("NEWDATABASE_REPLACED_NOT_PUT_BACK", {prefix, m_sFile, why, m_Aside.prefix}));
}

void tcNewDatabase::DropReplaced() {
  if (!m_bAside) return;
  m_bAside = false;
  tcDb* db = m_Connection.Main();
  bool done = db && !db->IsConnectionLost();
  if (done) db->RollbackTrans();
  for (const std::wstring& table : m_Target.tables) done = done && db->ExecSql(L"DROP TABLE \"" + AsideName(table) + L"\"");
  done = done && db->CommitTrans();
  if (done) return;
  const std::wstring why = db ? db->GetLastError() : std::wstring();
  if (db && !db->IsConnectionLost()) db->RollbackTrans();
  m_IO.AddSaveProblem(teReportSeverity::Warning,
                      loc::TrFill("NEWDATABASE_REPLACED_NOT_REMOVED", {why, m_Aside.prefix, m_sFile}));
}

void tcNewDatabase::Finish() {
  m_Tables.TakeCreated();
  // The worker connections' tree tables, for loading entries later.
  for (auto& t : m_Tables.WorkerTrees()) t->Open(false);
  const wxDateTime stamp = m_State.stamps.document;
  m_State.SetStamp(&tsODBCState::tsStamps::users, stamp);
  m_State.SetStamp(&tsODBCState::tsStamps::styles, stamp);
  m_State.SetStamp(&tsODBCState::tsStamps::plugins, stamp);
  m_State.SetStamp(&tsODBCState::tsStamps::dtd, stamp);
  m_Connection.EndReadTransaction();
}


bool tcNewDatabase::ClearFailedExport() {
  // An export writes every row, the document row among them, in one
  // transaction after creating its tables, and creates the document table
  // first: a document table without a row is what an export left that
  // failed and could not drop its tables (its connection was lost).
  if (!m_Tables.Setup()) return false;
  tcDbTable* document = m_Tables.At(tcODBCTables::T_DOCUMENT);
  auto isEmpty = [](tcDbTable* t) {
    if (!t->StartRead("", "")) return false;
    const bool empty = !t->GetRow();
    t->EndRead(true);
    return empty;
  };
  // Tables of the connection's own database and schema only (a probe by
  // name alone may reach a table of another schema on the search path).
  auto ownTable = [this](tcDbTable* t) { return t && m_Connection.Main()->TableExists(t->GetName().ToStdWstring()) && t->Open(false); };
  const bool leftovers = ownTable(document) && isEmpty(document);
  if (!leftovers || m_Connection.Main()->IsConnectionLost()) {
    if (m_Connection.Main() && !m_Connection.Main()->IsConnectionLost()) m_Connection.Main()->RollbackTrans();
    return true;  // OpenDatabase tells a document (or a lost link) from a free prefix
  }
  // The layouts an export makes.
  m_Tables.UseLayoutsOf(m_Tables.Version());
  std::vector<std::wstring> names;
  for (tcDbTable* t : m_Tables.All())
    if (ownTable(t) && isEmpty(t)) names.push_back(t->GetName().ToStdWstring());
  if (!m_Connection.Main()->IsConnectionLost()) m_Connection.Main()->RollbackTrans();
  kwLog(L"Removing the %d empty tables a failed save left under the prefix [%ls]", static_cast<int>(names.size()),
        m_Connection.Prefix().c_str());
  if (!m_Tables.Drop(names)) {
    m_IO.AddSaveProblem(teReportSeverity::Error,
                        loc::TrFill("NEWDATABASE_LEFTOVER_TABLES_NOT_REMOVED",
                                    {m_Connection.Prefix(), m_Connection.Main()->GetLastError()}));
    return false;
  }
  return true;
}


bool tcNewDatabase::WriteRows(tcProgress* progress) {
  // Every step but the statistics must succeed; a failed step leaves its
  // transactions rolled back.
  auto t = [this](int i) { return m_Tables.At(i); };
  const std::vector<tcProperty> properties = tcStoredProperties::Of(m_IO.GetDoc());
  const tsWriteStep steps[] = {
      {3, "NEWDATABASE_STEP_PLUGINS", [this] { return m_Writers.WritePlugins(); }, "NEWDATABASE_FAILED_PLUGINS",
       {t(tcODBCTables::T_BLOCKS)}},
      {3, "NEWDATABASE_STEP_USERS", [this] { return m_Writers.WriteUsers(); }, "NEWDATABASE_FAILED_USERS", {}},
      {4, "NEWDATABASE_STEP_DTD", [this] { return m_Writers.WriteDTD(); }, "NEWDATABASE_FAILED_DTD",
       {t(tcODBCTables::T_ELEMENTS), t(tcODBCTables::T_ATTRIBUTES), t(tcODBCTables::T_RELATIONS), t(tcODBCTables::T_ENTITIES), t(tcODBCTables::T_SPECIALTYPES), t(tcODBCTables::T_LISTS), t(tcODBCTables::T_LISTITEMS),
        t(tcODBCTables::T_LABELSETS), t(tcODBCTables::T_LABELS)}},
      {4, "NEWDATABASE_STEP_REFERENCES", [this] { return m_Writers.WriteRefLabelSets(); },
       "NEWDATABASE_FAILED_REFERENCE_LABELS", {t(tcODBCTables::T_REFLABELSETS), t(tcODBCTables::T_REFLABELS)}},
      {4, nullptr, [this] { return m_Writers.WriteRefDescs(); }, "NEWDATABASE_FAILED_REFERENCE_TYPES", {t(tcODBCTables::T_REFTYPES)}},
      {5, "NEWDATABASE_STEP_SORTING", [this] { return m_Writers.WriteSortOrders(); }, "NEWDATABASE_FAILED_SORTING",
       {t(tcODBCTables::T_SORTORDERS)}},
      {5, "NEWDATABASE_STEP_STYLES", [this] { return m_Writers.WriteStyles(); }, "NEWDATABASE_FAILED_STYLES",
       {t(tcODBCTables::T_STYLESETS), t(tcODBCTables::T_STYLES), t(tcODBCTables::T_STYLESORDER), t(tcODBCTables::T_STYLESMASKS), t(tcODBCTables::T_STYLESAUTONUMBER)}},
      {5, "NEWDATABASE_STEP_PROPERTIES", [&properties, this] { return m_Writers.WriteProperties(properties); },
       "NEWDATABASE_FAILED_PROPERTIES", {m_Tables.Properties()}},
  };
  // The whole document goes in as one transaction: the steps' tables leave
  // it as they finish, and the check-outs table (which an export does not
  // write) holds it open until the last step; its commit is the save's.
  tcDbTable* whole = m_Tables.Checkouts();
  if (!whole || !whole->StartAtomicTransaction()) return false;
  auto failed = [&](const char* error) {
    m_IO.AddSaveProblem(teReportSeverity::Error, WithLostConnection(loc::Tr(error)));
    tcODBCTables::RollBack({whole});
    return false;
  };
  // A cancel stops the save between steps, and in the data before the
  // next entry: nothing it wrote stays.
  auto cancelled = [&] {
    tcODBCTables::RollBack({whole});
    return false;
  };
  for (const tsWriteStep& s : steps) {
    if (!Going(progress, s.position, s.text)) return cancelled();
    for (tcDbTable* table : s.tables) table->StartAtomicTransaction();
    const bool ok = s.run();
    bool committed = true;
    for (tcDbTable* table : s.tables) committed = table->EndAtomicTransaction(ok) && committed;
    if (!ok || !committed) return failed(s.error);
  }
  if (!Going(progress, 6, "NEWDATABASE_STEP_INFO")) return cancelled();
  if (!m_Writers.WriteInfo()) return failed("NEWDATABASE_FAILED_INFO");
  if (!Going(progress, 6, "NEWDATABASE_STEP_DATA")) return cancelled();
  // The entries move the rest of the bar.
  std::optional<tcProgressPart> entries;
  if (progress) entries.emplace(*progress, 6, 94);
  if (!m_Writers.WriteDocumentData(entries ? &*entries : nullptr, m_Options)) {
    tcODBCTables::RollBack({m_Tables.At(tcODBCTables::T_DOCUMENT), m_Tables.At(tcODBCTables::T_SECTIONS), m_Tables.At(tcODBCTables::T_ENTRIES),
              m_Tables.At(tcODBCTables::T_TREE), m_Tables.NextID()});
    if ((entries && entries->IsCancelled()) || tReporterOf(&m_IO).IsCancelled()) {
      m_bCancelled = true;
      return cancelled();
    }
    return failed("NEWDATABASE_FAILED_DATA");
  }
  if (!whole->EndAtomicTransaction(true)) {
    m_IO.AddSaveProblem(teReportSeverity::Error, WithLostConnection(loc::Tr("NEWDATABASE_FAILED_DATA")));
    return false;
  }
  m_Properties.Written(properties);
  return true;
}


bool tcNewDatabase::IndexNewDatabase(tcProgress* progress) {
  // Indexes over millions of rows take a MariaDB server longer than the
  // connection waits for an answer: they are built through the server's
  // client library, waited for while the server answers, and Cancel
  // stops them; SQLite's are built on a thread of their own while the
  // progress pulses, and Cancel interrupts them.
  const tcLongStatements longStatements(m_Connection.Main(), m_Connection.ServerTree(), [this, progress] {
    return (!progress || progress->Pulse()) && !tReporterOf(&m_IO).IsCancelled();
  });
  if (progress && !progress->Pulse(loc::Tr("NEWDATABASE_STEP_INDEXES"))) m_bCancelled = true;
  if (m_bCancelled || tReporterOf(&m_IO).IsCancelled()) {
    m_bCancelled = true;
    return false;
  }
  // The indexes of the new tables, built once over their rows; a cancel
  // stops the one being built (a server's, or SQLite's in this process),
  // and one that came as the last finished is a cancel all the same.
  auto cancelled = [&] {
    if ((progress && progress->IsCancelled()) || tReporterOf(&m_IO).IsCancelled()) m_bCancelled = true;
    return m_bCancelled;
  };
  if (!m_Tables.CreateIndexes()) {
    if (!cancelled()) m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("NEWDATABASE_FAILED_INDEXES"));
    return false;
  }
  const bool gathered = m_Tables.UpdateStatistics();
  if (cancelled()) return false;
  if (!gathered)
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("NEWDATABASE_STATISTICS_FAILED"));
  return true;
}


std::wstring tcNewDatabase::WithLostConnection(const std::wstring& error) const {
  tcDb* db = m_Connection.Main();
  if (!db || !db->IsConnectionLost()) return error;
  const std::wstring why = db->GetLastError();
  return why.empty() ? loc::TrFill("NEWDATABASE_CONNECTION_LOST", {error})
                     : loc::TrFill("NEWDATABASE_CONNECTION_LOST_WHY", {error, why});
}

void tcNewDatabase::DropFailedExport() {
  for (tcDbTable* t : m_Tables.All()) tcODBCTables::RollBack({t});
  const std::vector<std::wstring> created = m_Tables.TakeCreated();
  if (created.empty()) return;
  tcLog::LogStr("Export failed: dropping the tables it created");
  if (m_Connection.Main() && !m_Connection.Main()->IsConnectionLost()) m_Connection.Main()->RollbackTrans();
  // A lost connection is opened once more, without asking anybody; the
  // server rolled back what the export had written.
  const bool lost = !m_Connection.Main() || m_Connection.Main()->IsConnectionLost();
  const bool connected = !lost || m_Runner.Connect(true);
  if (connected && m_Tables.Drop(created)) {
    if (lost)
      m_IO.AddSaveProblem(teReportSeverity::Warning,
                          loc::TrFill("NEWDATABASE_ROLLED_BACK_TABLES_REMOVED", {m_Connection.Prefix()}));
    return;
  }
  m_IO.AddSaveProblem(teReportSeverity::Warning,
                      loc::TrFill("NEWDATABASE_CREATED_TABLES_NOT_REMOVED",
                                  {loc::Tr(connected ? "NEWDATABASE_DATABASE_REFUSED" : "NEWDATABASE_NO_CONNECTION"),
                                   m_Connection.Prefix()}));
}

