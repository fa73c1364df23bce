#include "storage/ODBCConnection.h"

#include <cwctype>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"
#include "fendcore/io/IO.h"
#include "storage/odbc/DbTable.h"

namespace {

const wchar_t* const kThreadsSettingsPath = L"/Settings";

}  // namespace

tcODBCConnection::tcODBCConnection(const tcIO& io) : m_IO(io), m_nThreads(ReadThreadCount()) {}

std::wstring tcODBCConnection::ReadSetting(const std::wstring& path, const std::wstring& key) {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return std::wstring();
  wxString value;
  cfg->Read(wxString(path + L"/" + key), &value);
  return value.ToStdWstring();
}

void tcODBCConnection::WriteSetting(const std::wstring& path, const std::wstring& key, const std::wstring& value) {
  tcConfig* cfg = tApp()->Settings();
  if (cfg) cfg->Write(wxString(path + L"/" + key), wxString(value));
}

// ---------------------------------------------------------------------------
// The data source

namespace {
// Worker connections made at the same time at most.
const size_t kWorkersConnectedAtOnce = 8;
}  // namespace

int tcODBCConnection::ReadThreadCount() {
  tcConfig* cfg = tApp()->Settings();
  // The processors this program may run on (a machine's, or fewer where
  // it is held to some), and two more that wait for the server.
  long n = static_cast<long>(tUsableProcessors()) + 2;
  if (cfg) {
    long stored;
    if (cfg->Read(wxString(kThreadsSettingsPath) + "/ODBCNumThreads", &stored)) n = stored;
  }
  return static_cast<int>(std::max(1L, n));
}

int tcODBCConnection::ThreadCountFor(int dbms) {
  // SQLite serialises its connections of one process on its own locks
  // (memory, the file): more readers only wait for each other, so one
  // worker reads unless the setting asks for more.
  tcConfig* cfg = tApp()->Settings();
  if (dbms == dbmsSQLITE && !(cfg && cfg->HasEntry(wxString(kThreadsSettingsPath) + "/ODBCNumThreads"))) return 1;
  return ReadThreadCount();
}

void tcODBCConnection::SplitDatasource(const std::wstring& text, std::wstring& name, std::wstring& prefix) {
  // A connection string may hold "|" inside a value in braces (a
  // password): the first bar outside braces splits.
  size_t bar = std::wstring::npos;
  bool braces = false;
  for (size_t i = 0; i < text.size() && bar == std::wstring::npos; ++i) {
    const wchar_t c = text[i];
    if (braces) {
      if (c == L'}' && i + 1 < text.size() && text[i + 1] == L'}')
        ++i;
      else if (c == L'}')
        braces = false;
    } else if (c == L'{' && i > 0 && text[i - 1] == L'=') {
      braces = true;
    } else if (c == L'|' && i > 0) {
      bar = i;
    }
  }
  if (bar == std::wstring::npos) {
    name = text;
    prefix.clear();
  } else {
    name = text.substr(0, bar);
    prefix = text.substr(bar + 1);
  }
}

bool tcODBCConnection::IsValidPrefix(const std::wstring& prefix) {
  if (prefix.size() > 32) return false;
  for (wchar_t c : prefix)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
      return false;
  return true;
}

std::wstring tcODBCConnection::CredentialName(const std::wstring& datasource, const std::wstring& user) {
  return L"ODBC:" + datasource + L":" + user;
}

std::wstring tcODBCConnection::TakeDatasource(const std::wstring& text) {
  SplitDatasource(text, m_sName, m_sPrefix);
  std::wstring rest, secret, notStored;
  if (!tSplitConnectionSecret(m_sName, rest, secret)) return notStored;
  // The password goes to the credential store; the data source the IO
  // names everywhere (log, title, recent list, settings) is without it.
  m_sName = rest;
  const std::wstring user = tConnectionStringValue(m_sName, L"UID", L"User");
  if (!tSetCredential(CredentialName(m_sName, user), secret)) {
    m_sSessionUser = user;
    m_sSessionPassword = secret;
    notStored = loc::TrFill("DATABASE_PASSWORD_NOT_STORED", {tGetCredentialFile()});
  }
  std::fill(secret.begin(), secret.end(), L'D');
  return notStored;
}

// ---------------------------------------------------------------------------
// Connecting

bool tcODBCConnection::Open(bool silent) {
  tsDbConnectInfo info;
  info.datasource = m_sName;
  const std::wstring userPath = tGetPerDatasourcePath(m_sName + L"|" + m_sPrefix) + L"/User";
  TakeStoredCredentials(userPath, info);
  std::wstring error;
  m_sFailure.clear();
  m_sPasswordNotStored.clear();
  m_pMain = tOpenOdbcConnection(info, error);
  // A user and password are asked for only where the server refused the
  // logon: a data source that does not exist, or a server that refuses the
  // connection, asks for none.
  if (!m_pMain && !silent && IsLogonRefusal(error)) ConnectAskingForLogon(userPath, info, error);
  if (m_pMain) {
    SetUp(info);
    return true;
  }
  // The opening says why in its problems, a save in its own, a reconnect
  // in its window.
  kwLog(L"Connection failed: %ls", error.c_str());
  m_sFailure = loc::TrFill("ODBC_NOT_REACHED",
                           {tMaskConnectionString(m_sName), error.empty() ? loc::Tr("ODBC_NO_ACCESS") : error});
  kwLogWarning(L"%ls", m_sFailure.c_str());
  return false;
}

bool tcODBCConnection::IsLogonRefusal(const std::wstring& reason) {
  // SQLSTATE 28000 (invalid authorisation: MariaDB's "Access denied", the
  // SQLite driver's none), PostgreSQL's 28P01, and the servers' words where
  // the drivers report the refusal as a failed connection (psqlODBC: 08001).
  std::wstring lower = reason;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  for (const wchar_t* mark : {L"28000", L"28p01", L"password authentication failed", L"no password supplied",
                              L"access denied for user", L"authentication failed", L"password is required"})
    if (lower.find(mark) != std::wstring::npos) return true;
  return false;
}

std::wstring tcODBCConnection::DatasourceUser() const {
  if (tIsConnectionString(m_sName)) return tConnectionStringValue(m_sName, L"UID", L"User");
  for (const wchar_t* key : {L"UID", L"Username", L"UserName", L"User"}) {
    const std::wstring user = tOdbcDataSourceSetting(m_sName, key);
    if (!user.empty()) return user;
  }
  return std::wstring();
}

void tcODBCConnection::TakeStoredCredentials(const std::wstring& userPath, tsDbConnectInfo& info) {
  std::wstring user = ReadSetting(userPath, L"ODBCUsername");
  std::wstring password;
  // A connection string names its user itself; its password was kept
  // under that name (TakeDatasource).
  const bool named = user.empty() && tIsConnectionString(m_sName);
  if (named) user = tConnectionStringValue(m_sName, L"UID", L"User");
  if (!user.empty() || named) {
    if (user == m_sSessionUser && !m_sSessionPassword.empty())
      password = m_sSessionPassword;
    else
      tGetCredential(CredentialName(m_sName, user), password);
  }
  if (!password.empty()) {
    if (!named) info.user = user;
    info.password = password;
  }
  std::fill(password.begin(), password.end(), L'D');
}

bool tcODBCConnection::ConnectAskingForLogon(const std::wstring& userPath, tsDbConnectInfo& info,
                                             std::wstring& error) {
  kwLog(L"Connection failed: %ls", error.c_str());
  // The user the settings remember for this data source, else the one the
  // data source names.
  std::wstring user = ReadSetting(userPath, L"ODBCUsername");
  if (user.empty()) user = DatasourceUser();
  // Asked again while the server refuses the logon, until the user gives
  // up; any other failure ends the asking.
  for (;;) {
    std::wstring password;
    if (!tReporterOf(&m_IO).AskLogon(loc::Tr("ODBC_ENTER_USERNAME"), user, password)) return false;
    info.user = user;
    info.password = password;
    m_pMain = tOpenOdbcConnection(info, error);
    std::fill(password.begin(), password.end(), L'D');
    if (m_pMain) break;
    kwLog(L"Connection failed: %ls", error.c_str());
    std::fill(info.password.begin(), info.password.end(), L'D');
    info.password.clear();
    if (!IsLogonRefusal(error)) return false;
  }
  WriteSetting(userPath, L"ODBCUsername", info.user);
  if (!tSetCredential(CredentialName(m_sName, info.user), info.password)) {
    m_sSessionUser = info.user;
    m_sSessionPassword = info.password;
    m_sPasswordNotStored = loc::TrFill("DATABASE_PASSWORD_NOT_STORED", {tGetCredentialFile()});
  }
  return true;
}

std::wstring tcODBCConnection::TakePasswordNotStored() {
  std::wstring notStored;
  notStored.swap(m_sPasswordNotStored);
  return notStored;
}

void tcODBCConnection::SetUp(const tsDbConnectInfo& info) {
  ++m_nGeneration;
  m_nThreads = ThreadCountFor(m_pMain->Dbms());
  kwLog(L"Worker connections: %d", m_nThreads);
  // The workers only read the tree table, a whole one at a time when
  // nearly every entry is wanted.
  tsDbConnectInfo workerInfo = info;
  workerInfo.streamRows = true;
  workerInfo.beside = true;
  // Made several at a time: each mostly waits for the server (a new
  // session and its settings), one after the other they took most of the
  // log-on (through psqlODBC too: named their client encoding, they leave
  // the process's locale alone). The main connection was made first, so
  // every driver's library is set up, and the locale read, before threads
  // use it.
  std::vector<std::unique_ptr<tcDb>> made(static_cast<size_t>(std::max(0, m_nThreads)));
  {
    std::atomic<size_t> next{0};
    const auto connect = [&] {
      for (size_t i = next++; i < made.size(); i = next++) {
        std::wstring e;
        try {
          made[i] = tOpenOdbcConnection(workerInfo, e);
        } catch (const std::exception& x) {
          kwLogError(L"A worker connection could not be made: %hs", x.what());
        }
      }
    };
    // Where the system refuses a thread, the connections it would have
    // made are made by the threads that did start.
    const size_t at = std::min<size_t>(made.size(), kWorkersConnectedAtOnce);
    tRunParts(static_cast<int>(std::max<size_t>(at, 1)), [&](int) { connect(); });
  }
  for (auto& worker : made)
    if (worker) m_aWorkers.push_back(std::move(worker));
  std::fill(workerInfo.password.begin(), workerInfo.password.end(), L'D');
  OpenReaders(info);
  if (m_pMain->Dbms() == dbmsMY_SQL) {
    // Each read sees what was committed before it, on every connection
    // and again after a reconnect.
    const wchar_t* isolation = L"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED";
    m_pMain->ExecSql(isolation);
    m_pMain->CommitTrans();
    for (auto& w : m_aWorkers) {
      w->ExecSql(isolation);
      w->CommitTrans();
    }
  }
}

void tcODBCConnection::OpenReaders(const tsDbConnectInfo& info) {
  // A SQLite file streams its tree table faster read directly than
  // through the driver.
  m_pTreeFile.reset();
  if (m_pMain->Dbms() == dbmsSQLITE && !m_aWorkers.empty() && m_aWorkers[0]->StreamsRows()) {
    m_pTreeFile = std::make_unique<tcSQLiteTreeReader>();
    m_pTreeFile->Locate(*m_aWorkers[0]);
  }
  // A server's tree table streams faster through its own client library.
  m_pServerTree.reset();
  if (!m_aWorkers.empty()) m_pServerTree = tcServerTreeReader::Make(info, *m_aWorkers[0]);
  // The file a save commits into, so that it can tell the file is still
  // the document's.
  m_DatabaseFile = tsSQLiteFile();
  if (m_pMain->Dbms() == dbmsSQLITE) {
    std::string why;
    if (!m_DatabaseFile.Locate(*m_pMain, why))
      tcLog::LogStr(("The database file is not checked at saves: " + why).c_str());
  }
}

void tcODBCConnection::Close() {
  // No transaction survives its connection.
  tcDbTable::ForgetConnection(m_pMain.get());
  for (auto& w : m_aWorkers) tcDbTable::ForgetConnection(w.get());
  m_pTreeFile.reset();
  m_pServerTree.reset();
  m_pMain.reset();
  m_aWorkers.clear();
}

void tcODBCConnection::EndReadTransaction() {
  if (m_pMain && !m_pMain->IsConnectionLost() && tcDbTable::GetOpenTransactionCount(m_pMain.get()) == 0)
    m_pMain->RollbackTrans();
}

std::wstring tLocAboutDatasource(const char* key, const std::wstring& datasource) {
  // The words themselves where the interface texts are not loaded (a run
  // without the program's data, a catalogue of another version): a user is
  // never shown the key.
  static const std::pair<const char*, const wchar_t*> kWords[] = {
      {"ODBC_OPEN_FAILED", L"The database %s could not be opened: its tables are missing or cannot be read."},
      {"ODBC_OPEN_FAILED_LOCKED",
       L"The database %s is locked by another user who is logged on; it can be opened once that user has released "
       L"the lock or logged off."},
      {"ODBC_EXPORT_FAILED", L"The tables of the new database %s could not be created."},
  };
  std::wstring text = g_LocEngine.FindTranslation(key);
  if (text == tFromUTF8(key))
    for (const auto& [k, words] : kWords)
      if (std::strcmp(k, key) == 0) text = words;
  return tFormatCatalogText(text, {tMaskConnectionString(datasource)});
}
