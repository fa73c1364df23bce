#include "storage/ODBC.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {

const wchar_t* const kSettingsPath = L"/Settings";
const wchar_t* const kNoConnection =
    L"Error: Could not access the DSN (Data Source Name), or incorrect Username or Password for the ODBC DSN (this "
    L"should be an actual username/password for the relational database, not a Plov/Nomyra/Dorvik "
    L"username/password).";
const wchar_t* const kNoNodeID =
    L"Error! Invalid node Id assigned - please stop all work and contact an administrator immediately to prevent "
    L"loss of work.";

using loc::Tr;


std::wstring ReadSetting(const std::wstring& path, const std::wstring& key) {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return std::wstring();
  wxString value;
  cfg->Read(wxString(path + L"/" + key), &value);
  return value.ToStdWstring();
}

void WriteSetting(const std::wstring& path, const std::wstring& key, const std::wstring& value) {
  tcConfig* cfg = tApp()->Settings();
  if (cfg) cfg->Write(wxString(path + L"/" + key), wxString(value));
}

}  // namespace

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
  tStrReplace(text, L"%s", tMaskConnectionString(datasource), false);
  return text;
}

// ---------------------------------------------------------------------------
// Construction

int tcODBC::ReadThreadCount() {
  tcConfig* cfg = tApp()->Settings();
  long n = static_cast<long>(std::thread::hardware_concurrency()) + 2;
  if (cfg) {
    long stored;
    if (cfg->Read(wxString(kSettingsPath) + "/ODBCNumThreads", &stored)) n = stored;
  }
  return static_cast<int>(std::max(1L, n));
}

int tcODBC::ThreadCountFor(int dbms) {
  // SQLite serialises its connections of one process on its own locks
  // (memory, the file): more readers only wait for each other, so one
  // worker reads unless the setting asks for more.
  tcConfig* cfg = tApp()->Settings();
  if (dbms == dbmsSQLITE && !(cfg && cfg->HasEntry(wxString(kSettingsPath) + "/ODBCNumThreads"))) return 1;
  return ReadThreadCount();
}

tcODBC::tcODBC() {
  tcDebugInfo scope("tcODBC");
  kwLog(L"Instantiated");
  const wxDateTime never(static_cast<time_t>(0));
  m_Stamps = {never, never, never, never, never};
  m_nThreads = ReadThreadCount();
}

tcODBC::~tcODBC() {
  // The person who logged on through this IO is no longer logged on, also
  // when the document was detached first (closing detaches before the IO
  // goes).
  m_Users.LogOff();
  FreeGraveyard();
  Destroy();
  kwLog(L"Destroyed");
}

void tcODBC::Replace(std::unique_ptr<tcDbTable>& slot, std::unique_ptr<tcDbTable> table) {
  if (slot) {
    slot->Retire();
    m_aRetiredTables.push_back(std::move(slot));
  }
  slot = std::move(table);
}

void tcODBC::Destroy() {
  tcDebugInfo scope("ODBC_Destroy");
  // A caller up the stack may still hold a table of this connection (a
  // save whose step reconnected): the tables let go of the connection but
  // stay until the IO goes.
  for (auto& t : m_aTables) Replace(t, nullptr);
  for (auto& t : m_aThreadTrees) Replace(t, nullptr);
  m_aThreadTrees.clear();
  for (auto* t : {&m_pNextID, &m_pUsers, &m_pInfo, &m_pCheckouts, &m_pProperties}) Replace(*t, nullptr);
  // No transaction survives its connection.
  tcDbTable::ForgetConnection(m_pDb.get());
  for (auto& w : m_aWorkerDbs) tcDbTable::ForgetConnection(w.get());
  m_pTreeFile.reset();
  m_pServerTree.reset();
  m_pDb.reset();
  m_aWorkerDbs.clear();
}

// ---------------------------------------------------------------------------
// Data source

void tcODBC::SplitDatasource(const std::wstring& text, std::wstring& name, std::wstring& prefix) {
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

bool tcODBC::IsValidPrefix(const std::wstring& prefix) {
  if (prefix.size() > 32) return false;
  for (wchar_t c : prefix)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
      return false;
  return true;
}

std::wstring tcODBC::GetDatasource() const { return m_sDSN + L"|" + m_sPrefix; }

std::wstring tcODBC::CredentialName(const std::wstring& datasource, const std::wstring& user) {
  return L"ODBC:" + datasource + L":" + user;
}

void tcODBC::TakeDatasource(const std::wstring& text) {
  SplitDatasource(text, m_sDSN, m_sPrefix);
  std::wstring rest, secret;
  if (!tSplitConnectionSecret(m_sDSN, rest, secret)) return;
  // The password goes to the credential store; the data source this IO
  // names everywhere (log, title, recent list, settings) is without it.
  m_sDSN = rest;
  const std::wstring user = tConnectionStringValue(m_sDSN, L"UID", L"User");
  if (!tSetCredential(CredentialName(m_sDSN, user), secret)) {
    m_sSessionUser = user;
    m_sSessionPassword = secret;
    kwLog(L"The database password could not be stored in the credential store; it is kept for this session");
  }
  std::fill(secret.begin(), secret.end(), L'D');
}

int tcODBC::OpenDatasource(const std::wstring& datasource) {
  tcDebugInfo scope("OpenDatasource");
  kwLog(L"Open Datasource %ls", tMaskConnectionString(datasource).c_str());
  TakeDatasource(datasource);
  if (m_pDoc && m_pDoc->GetUserManager()) {
    m_pDoc->GetUserManager()->SetEnabled(true);
    m_pDoc->GetUserManager()->SetState(0);
  }
  if (m_pDoc && m_pDoc->GetDictionary()) tAssert("ODBC", __LINE__, "!GetDictionary()");
  if (!IsValidPrefix(m_sPrefix)) {
    AddLoadProblem(teReportSeverity::Error, L"The table prefix may hold at most 32 letters (A-Z), digits or \"_\".");
    return -1;
  }
  m_sDatasource = GetDatasource();
  const bool silent = tAppUnattended();
  if (!Connect(silent)) {
    if (silent) AddLoadProblem(teReportSeverity::Error, kNoConnection);
    return -1;
  }
  const int result = OpenDatabase(true);
  if (result > 0) {
    m_nLoadPhase = 0;
    return 1;
  }
  return result;
}

bool tcODBC::Connect(bool silent) {
  kwLog(L"Attempting to open ODBC Datasource:%ls", tMaskConnectionString(m_sDSN).c_str());
  Destroy();
  tsDbConnectInfo info;
  info.datasource = m_sDSN;
  const std::wstring userPath = tGetPerDatasourcePath(GetDatasource()) + L"/User";
  TakeStoredCredentials(userPath, info);
  std::wstring error;
  m_pDb = tOpenOdbcConnection(info, error);
  if (!m_pDb && !silent && !ConnectAskingForLogon(userPath, info, error)) return false;
  if (m_pDb) {
    SetUpConnections(info);
    return true;
  }
  // Without asking: the opening says so in its problems, a reconnect in its
  // window, a save in its own.
  kwLog(L"Connection failed: %ls", error.c_str());
  kwLogWarning(L"%ls", kNoConnection);
  return false;
}

void tcODBC::TakeStoredCredentials(const std::wstring& userPath, tsDbConnectInfo& info) {
  std::wstring user = ReadSetting(userPath, L"ODBCUsername");
  std::wstring password;
  // A connection string names its user itself; its password was kept
  // under that name (TakeDatasource).
  const bool named = user.empty() && tIsConnectionString(m_sDSN);
  if (named) user = tConnectionStringValue(m_sDSN, L"UID", L"User");
  if (!user.empty() || named) {
    if (user == m_sSessionUser && !m_sSessionPassword.empty())
      password = m_sSessionPassword;
    else
      tGetCredential(CredentialName(m_sDSN, user), password);
  }
  if (!password.empty()) {
    if (!named) info.user = user;
    info.password = password;
  }
  std::fill(password.begin(), password.end(), L'D');
}

bool tcODBC::ConnectAskingForLogon(const std::wstring& userPath, tsDbConnectInfo& info, std::wstring& error) {
  kwLog(L"Connection failed: %ls", error.c_str());
  std::wstring user, password;
  if (!tReporterOf(this).AskLogon(Tr("ODBC_ENTER_USERNAME"), user, password)) return false;
  info.user = user;
  info.password = password;
  m_pDb = tOpenOdbcConnection(info, error);
  std::fill(password.begin(), password.end(), L'D');
  if (!m_pDb) {
    kwLog(L"Connection failed: %ls", error.c_str());
    tReporterOf(this).Message(teReportSeverity::Error,
                              L"Error: Could not access the DSN, or incorrect Username or Password", L"Error");
    return false;
  }
  WriteSetting(userPath, L"ODBCUsername", info.user);
  if (!tSetCredential(CredentialName(m_sDSN, info.user), info.password)) {
    m_sSessionUser = info.user;
    m_sSessionPassword = info.password;
    tReporterOf(this).Message(teReportSeverity::Warning,
                              L"The database password could not be stored in the credential file (" +
                                  tGetCredentialFile() + L"); it is kept until the program ends.",
                              L"Warning");
  }
  return true;
}

void tcODBC::SetUpConnections(const tsDbConnectInfo& info) {
  ++m_nConnectionGeneration;
  m_nThreads = ThreadCountFor(m_pDb->Dbms());
  kwLog(L"Worker connections: %d", m_nThreads);
  // The workers only read the tree table, a whole one at a time when
  // nearly every entry is wanted.
  tsDbConnectInfo workerInfo = info;
  workerInfo.streamRows = true;
  for (int i = 0; i < m_nThreads; ++i) {
    std::wstring e;
    auto worker = tOpenOdbcConnection(workerInfo, e);
    if (worker) m_aWorkerDbs.push_back(std::move(worker));
  }
  std::fill(workerInfo.password.begin(), workerInfo.password.end(), L'D');
  // A SQLite file streams its tree table faster read directly than
  // through the driver.
  m_pTreeFile.reset();
  if (m_pDb->Dbms() == dbmsSQLITE && !m_aWorkerDbs.empty() && m_aWorkerDbs[0]->StreamsRows()) {
    m_pTreeFile = std::make_unique<tcSQLiteTreeReader>();
    m_pTreeFile->Locate(*m_aWorkerDbs[0]);
  }
  // A server's tree table streams faster through its own client library.
  m_pServerTree.reset();
  if (!m_aWorkerDbs.empty()) m_pServerTree = tcServerTreeReader::Make(info, *m_aWorkerDbs[0]);
  // The file a save commits into, so that it can tell the file is still
  // the document's.
  m_DatabaseFile = tsSQLiteFile();
  if (m_pDb->Dbms() == dbmsSQLITE) {
    std::string why;
    if (!m_DatabaseFile.Locate(*m_pDb, why))
      tcLog::LogStr(("The database file is not checked at saves: " + why).c_str());
  }
  if (m_pDb->Dbms() == dbmsMY_SQL) {
    // Each read sees what was committed before it, on every connection
    // and again after a reconnect.
    const wchar_t* isolation = L"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED";
    m_pDb->ExecSql(isolation);
    m_pDb->CommitTrans();
    for (auto& w : m_aWorkerDbs) {
      w->ExecSql(isolation);
      w->CommitTrans();
    }
  }
}

bool tcODBC::CanRestore() { return !(m_pDoc && m_pDoc->m_cStructureChanged); }

void tcODBC::AttachDoc(tcDocument* doc) {
  kwLog(L"AttachDoc");
  tcIO::AttachDoc(doc);
  if (doc) doc->ReassignIDAssigner(new tcODBCwassigner(this));
}

void tcODBC::DetachDoc() {
  kwLog(L"DetachDoc");
  FreeGraveyard();
  // The document outlives this IO (an export, a save elsewhere): its ids
  // no longer come from this database.
  if (m_pDoc && dynamic_cast<tcODBCwassigner*>(m_pDoc->GetIDAssigner())) m_pDoc->ReassignIDAssigner(new tcIDAssigner);
  tcIO::DetachDoc();
}

int64_t tcODBC::Now() const {
  if (m_fnClock) return m_fnClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool tcODBC::IsNodeLoaded(const tcNode* node) {
  if (!node) return false;
  const uint32_t id = node->GetID();
  return m_Loaded.count(id) || m_Checkouts.Holds(id);
}

bool tcODBC::MarkNodeAsLoaded(tcNode* node) {
  if (node && !m_Checkouts.Holds(node->GetID())) m_Loaded[node->GetID()] = node;
  return true;
}

bool tcODBC::MarkNodeAsNotLoaded(tcNode* node) {
  if (node) m_Loaded.erase(node->GetID());
  return true;
}

void tcODBC::DetachDeletedNode(tcNode* node) {
  if (!node || !m_pDoc) return;
  m_Loaded.erase(node->GetID());
  m_Checkouts.LetGo(node->GetID());
  if (!node->GetParent()) return;
  // Deleted in the database already: the windows and selections let go of
  // the nodes, but the document does not note a deletion for its next save.
  std::function<void(tcNode*)> gone = [&](tcNode* n) {
    Evt_NodeDeleteFromDoc.Trigger(nullptr, n);
    tcNodeSet::NodeGone(n);
    for (tcNode* c : n->GetChildren()) gone(c);
  };
  gone(node);
  node->RemoveNode();
}

void tcODBC::DeleteNode(tcNode* node) {
  if (!node || !m_pDoc) return;
  kwLog(L"DeleteNode");
  DetachDeletedNode(node);
  m_pDoc->DeleteTreeFromMem(node);
}

void tcODBC::FreeGraveyard() {
  if (m_pDoc)
    for (tcNode* n : m_aGraveyard) m_pDoc->DeleteTreeFromMem(n);
  m_aGraveyard.clear();
}

void tcODBC::DebugConsistencyCheck_Deleteds() {
  kwLog(L"Deleteds: %d node(s) awaiting release", static_cast<int>(m_aGraveyard.size()));
  for (tcNode* n : m_aGraveyard)
    if (n && n->GetParent())
      kwLog(L"DELETED NODE STILL ATTACHED: ID=%d", static_cast<int>(n->GetID()));
}

void tcODBC::ClearNode(tcNode* node) {
  if (!node) return;
  // Nothing is logged here: a load clears every entry it reads, and the
  // log flushes each line it is given.
  // The windows let go of the nodes that go (a list indexed by terms has
  // rows that point at them).
  std::function<void(tcNode*)> gone = [&](tcNode* n) {
    Evt_NodeDeleteFromDoc.Trigger(nullptr, n);
    tcNodeSet::NodeGone(n);
    for (tcNode* c : n->GetChildren()) gone(c);
  };
  while (tcNode* child = node->GetFirstChild()) {
    if (m_pDoc) gone(child);
    child->RemoveNode();
    if (m_pDoc)
      m_pDoc->DeleteTreeFromMem(child);
    else
      delete child;
  }
  std::vector<uint32_t> ids;
  for (const tsAttrValue& a : node->GetAttributeValues())
    if (a.id != 1 && a.id != 6) ids.push_back(a.id);
  for (uint32_t id : ids) node->RemoveAttribute(id);
  if (auto* entry = dynamic_cast<tcEntry*>(node))
    if (tcLanguage* section = entry->GetSection()) section->m_bRebuildRefCache = true;
}

tcDbTable* tcODBC::GetTable(const std::wstring& name) const {
  static const wchar_t* const names[T_COUNT] = {
      L"blocks",          L"sortorders",        L"elements",     L"attributes",  L"relations",  L"entities",
      L"lists",           L"listitems",         L"reference_types", L"reference_labelsets", L"reference_labels",
      L"specialtypes",    L"stylesets",         L"styles",       L"styles_order", L"styles_masks",
      L"styles_autonumber", L"document",        L"sections",     L"entries",     L"tree",       L"labelsets",
      L"labels"};
  for (int i = 0; i < T_COUNT; ++i)
    if (name == names[i]) return m_aTables[i].get();
  if (name == L"nextid") return m_pNextID.get();
  if (name == L"users") return m_pUsers.get();
  if (name == L"info") return m_pInfo.get();
  if (name == L"checkouts") return m_pCheckouts.get();
  if (name == L"properties") return m_pProperties.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Node ids

void tcODBCwassigner::WarnOnce(bool& told, teReportSeverity severity, const wchar_t* text) {
  kwLogWarning(L"%ls", text);
  if (told) return;
  told = true;
  tReporterOf(m_pOwner).Message(severity, text);
}

uint32_t tcODBCwassigner::AssignID() {
  if (m_nRangeEnd != 0xFFFFFFFF && m_nRangeNext != 0 && m_nRangeNext <= m_nRangeEnd) {
    NoteUsed(m_nRangeNext);
    return m_nRangeNext++;
  }
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"ASSIGNID");
  const uint32_t step = tIsStressTestRunning() ? 20 : 200;
  for (;;) {
    tcDbTable* table = m_pOwner->GetNextIDTable();
    uint32_t v = table ? table->Increment("nextnodeid", 0, "", static_cast<int32_t>(step + 1)) : 0;
    if (v == 0 && m_pOwner->HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    if (v == 0) {
      WarnOnce(m_bToldNoID, teReportSeverity::Error, kNoNodeID);
      return 0;
    }
    if (v > 0xFFFE795Fu)
      WarnOnce(m_bToldOverflow, teReportSeverity::Warning,
               L"Warning! The database ids are about to overflow, please stop all work immediately and request "
               L"assistance from an administrator (the administrator of this database).");
    if (static_cast<uint64_t>(v) + step > 0xFFFFFFFFull) {
      // The range would pass the largest id: never wrap round.
      WarnOnce(m_bToldNoID, teReportSeverity::Error, kNoNodeID);
      return 0;
    }
    m_nRangeEnd = v + step;
    m_nRangeNext = v + 1;
    NoteUsed(v);
    kwLog(L"<~%ls:%d,%d>", L"ASSIGNID", static_cast<int>(watch.Time()), static_cast<int>(watch.Time() * 1000));
    return v;
  }
}

uint32_t tcODBCwassigner::RetrieveNextIDFromDatabase() {
  tcDebugInfo scope("RetrID");
  if (!m_pOwner->GetNextIDTable()) return GetNextID();
  tcLog::LogStr("RetrieveNextID");
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"RETRIEVENEXTID");
  for (;;) {
    tcDbTable* t = m_pOwner->GetNextIDTable();
    if (!t || !t->StartRead("", "")) {
      if (m_pOwner->HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return GetNextID();
    }
    // No row: the counter counts as 0.
    const uint32_t counter = t->GetRow() ? static_cast<uint32_t>(t->GetInt(0)) : 0;
    t->EndRead(true);
    if (m_pOwner->GetMainConnection() && m_pOwner->GetMainConnection()->IsConnectionLost()) {
      if (m_pOwner->HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return GetNextID();
    }
    // Past the range too, so that the next AssignID claims a new one.
    m_nRangeNext = counter + 1;
    SetNextID(counter + 1);
    const long ms = watch.Time();
    kwLog(L"<~%ls:%d,%d>", L"RETRIEVENEXTID", static_cast<int>(ms), static_cast<int>(ms * 1000));
    return GetNextID();
  }
}

// ---------------------------------------------------------------------------
// The IO type

namespace {
const tGUID& ODBCType() {
  static const tGUID g = tGUIDFromString(L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}");
  return g;
}
const tGUID& CachedType() {
  static const tGUID g = tGUIDFromString(L"{58459134-0213-4978-8AF3-B9D06BAEF904}");
  return g;
}
}  // namespace

const tGUID& tGetODBCIOType() { return ODBCType(); }
const tGUID& tGetCachedIOType() { return CachedType(); }

tcIO* tAllocateODBC() { return new (std::nothrow) tcODBC; }

bool tIsODBCDocument(const tcDocument* doc) {
  const tcIO* io = tDocumentIO(doc);
  if (!io) return false;
  return io->GetDatasourceType() == ODBCType() || io->GetDatasourceType() == CachedType();
}

std::wstring tDefaultODBCDatasource() {
  std::wstring folder = tGetUserDataFolder();
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return L"Driver=SQLite3;Database=" + folder + L"Nomyra.sqlite";
}

bool tSelectDatasource_ODBC(const tcDocument*, wchar_t* buffer) {
  tcDebugInfo scope("tSelectDatasource_ODBC");
  return tAskForDatasource(buffer, true);
}

bool tAskForDatasource(wchar_t* buffer, bool recommendCache) {
  tcConfig* cfg = tApp()->Settings();
  std::wstring last = ReadSetting(L"/ODBC", L"LastDatasource");
  std::wstring prefix = L"zv_";
  if (cfg && cfg->HasEntry("/ODBC/LastPrefix")) prefix = ReadSetting(L"/ODBC", L"LastPrefix");
  if (last.empty()) last = tDefaultODBCDatasource();
  const std::wstring dsLabel = Tr("ODBC_ENTER_DATASOURCE");
  std::vector<tsReportField> fields = {{dsLabel, last}, {Tr("ODBC_ENTER_PREFIX"), prefix}};
  std::wstring note;
  if (recommendCache)
    note =
        L"NB: If loading a database, it is recommended that you rather use 'ODBC (with local cache)' when opening a "
        L"database, as it is faster. (The 'local cache' system speeds up work by storing cached copies on your "
        L"local computer of entries that have not changed since they were last retrieved.)\r\n";
  note +=
      L"Please enter the ODBC data source name, as configured in your system's ODBC data source administrator, as "
      L"well as the table prefix. If you do not know these, ask your system administrator.\r\n"
      L"\r\n"
      L"Technical Tips for ODBC Configuration:\r\n"
      L"* If loading from a PostgreSQL server is very slow (fewer than 10 or 20 entries per second, where hundreds "
      L"or thousands are normal), set the data source's option UseDeclareFetch=0 in odbc.ini; see the PostgreSQL "
      L"ODBC driver's documentation at https://odbc.postgresql.org/docs/config.html\r\n"
      L"* If you are unable to load the database, please try 'Tools / Reset cache' and try again.\r\n"
      L"* Further tips on ODBC data sources: https://www.unixodbc.org/doc/\r\n"
      L"\r\n"
      L"About ODBC: ODBC stands for Object DataBase Connectivity and is a standard system for applications such as "
      L"this one to connect to database servers such as PostgreSQL, MySQL or Microsoft SQL Server. Please also see "
      L"the User Guide for further details.\r\n"
      L"ODBC drivers for PostgreSQL are in the package odbc-postgresql of your distribution.\r\n"
      L"\r\n"
      L"* Data sources are configured in odbc.ini (your own ~/.odbc.ini or the system's /etc/odbc.ini) and drivers "
      L"in /etc/odbcinst.ini; 'odbcinst -q -s' lists the data sources this program can see. A connection string "
      L"(such as Driver=SQLite3;Database=/path/file.sqlite) may stand in place of a data source name.";
  if (!tMessagesReporter().AskForm(fields, note, dsLabel,
                                   g_AppFolders.sAppDataPath + L"Images/CrystalProject/48x48/apps/database.png"))
    return false;
  const std::wstring name = fields[0].value;
  const std::wstring pre = fields[1].value;
  if (pre.empty()) return false;
  if (!tcODBC::IsValidPrefix(pre)) {
    tMessagesReporter().Message(teReportSeverity::Error,
                                L"The table prefix may hold at most 32 letters (A-Z), digits or \"_\".", L"Error");
    return false;
  }
  const std::wstring text = name + L"|" + pre;
  if (text.size() + 1 > static_cast<size_t>(kIODatasourceBufferSize)) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  // Remembered without its password (the opening keeps that in the
  // credential store).
  std::wstring remembered, secret;
  tSplitConnectionSecret(name, remembered, secret);
  std::fill(secret.begin(), secret.end(), L'D');
  WriteSetting(L"/ODBC", L"LastDatasource", remembered);
  WriteSetting(L"/ODBC", L"LastPrefix", pre);
  return true;
}
