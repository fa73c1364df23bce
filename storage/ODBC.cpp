#include "storage/ODBC.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <chrono>
#include <thread>

#include "common/Privileges.h"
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
#include "storage/LoadSequence.h"
#include "storage/LogOn.h"
#include "storage/SQLiteTarget.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {


using loc::Tr;


}  // namespace

// ---------------------------------------------------------------------------
// Construction

tcODBC::tcODBC() {
  tcDebugInfo scope("tcODBC");
  kwLog(L"Instantiated");
  // Zero ticks mark a stamp as not yet taken: tcNewDatabase::Export tests for exactly this and
  // puts the current time in its place.
  const wxDateTime never(static_cast<time_t>(0));
  m_State.stamps = {never, never, never, never, never};
}

tcODBC::~tcODBC() {
  // The person who logged on through this IO is no longer logged on, also
  // when the document was detached first (closing detaches before the IO
  // goes). The entries it held checked out are given back first, and the
  // document lock it took: a document closed without saving leaves no one
  // else locked out of them.
  m_Checkouts.ReleaseAtClose();
  ReleaseDocLockAtClose();
  m_Users.LogOff();
  m_Loaded.FreeGraveyard();
  Destroy();
  kwLog(L"Destroyed");
}

// Tables are retired before the connection they work through is closed.
void tcODBC::Destroy() {
  tcDebugInfo scope("ODBC_Destroy");
  m_Tables.RetireAll();
  m_Connection.Close();
}

// ---------------------------------------------------------------------------
// Data source

std::wstring tcODBC::GetDatasource() const { return m_Connection.Name() + L"|" + m_Connection.Prefix(); }

int tcODBC::OpenDatasource(const std::wstring& datasource) {
  tcDebugInfo scope("OpenDatasource");
  kwLog(L"Open Datasource %ls", tMaskConnectionString(datasource).c_str());
  if (const std::wstring notStored = m_Connection.TakeDatasource(datasource); !notStored.empty())
    tReporterOf(this).Message(teReportSeverity::Warning, notStored, loc::Tr("MESSAGETITLE_WARNING"));
  if (m_pDoc && m_pDoc->GetUserManager()) {
    m_pDoc->GetUserManager()->SetEnabled(true);
    m_pDoc->GetUserManager()->SetState(0);
  }
  if (m_pDoc && m_pDoc->GetDictionary()) tAssert("ODBC", __LINE__, "!GetDictionary()");
  if (!tcODBCConnection::IsValidPrefix(m_Connection.Prefix())) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("ODBC_PREFIX_INVALID"));
    return -1;
  }
  // A SQLite file that is not Nomyra's is left as it is: a connection
  // would make a file that is not there and turn any file to WAL mode.
  const std::wstring refusal = tSQLiteOpenRefusal(m_Connection.Name());
  if (!refusal.empty()) {
    AddLoadProblem(teReportSeverity::Error, refusal);
    return -1;
  }
  const bool silent = tAppUnattended();
  const bool connected = Connect(silent);
  // A log-on asked for whose password the store could not keep: told at
  // once, as the opening goes on.
  if (const std::wstring notStored = m_Connection.TakePasswordNotStored(); !notStored.empty())
    tReporterOf(this).Message(teReportSeverity::Warning, notStored, loc::Tr("MESSAGETITLE_WARNING"));
  if (!connected) {
    AddLoadProblem(teReportSeverity::Error, m_Connection.Failure());
    return -1;
  }
  const int result = OpenDatabase(true);
  if (result > 0) {
    m_State.nLoadPhase = 0;
    return 1;
  }
  return result;
}

bool tcODBC::Connect(bool silent) {
  kwLog(L"Attempting to open ODBC Datasource:%ls", tMaskConnectionString(m_Connection.Name()).c_str());
  return m_Runner.Connect(silent);
}

// True without a document too; otherwise only while the document's structure is unchanged.
bool tcODBC::CanRestore() { return !(m_pDoc && m_pDoc->m_cStructureChanged); }

// From here on new nodes draw their ids from this database's counter. DetachDoc undoes it.
void tcODBC::AttachDoc(tcDocument* doc) {
  kwLog(L"AttachDoc");
  tcIO::AttachDoc(doc);
  if (doc) doc->ReassignIDAssigner(new tcODBCwassigner(this));
}

// The base class detaches last, because the steps before it still need m_pDoc. The assigner is
// replaced only if it is the database's own; another one is left alone.
void tcODBC::DetachDoc() {
  kwLog(L"DetachDoc");
  m_Loaded.FreeGraveyard();
  // The document outlives this IO (an export, a save elsewhere): its ids
  // no longer come from this database.
  if (m_pDoc && dynamic_cast<tcODBCwassigner*>(m_pDoc->GetIDAssigner())) m_pDoc->ReassignIDAssigner(new tcIDAssigner);
  tcIO::DetachDoc();
}

bool tcODBC::IsNodeLoaded(const tcNode* node) {
  if (!node) return false;
  const uint32_t id = node->GetID();
  return m_Loaded.Has(id) || m_Loaded.HeldInMemory(id);
}

bool tcODBC::MarkNodeAsLoaded(tcNode* node) { return m_Loaded.MarkLoaded(node); }

bool tcODBC::MarkNodeAsNotLoaded(tcNode* node) { return m_Loaded.MarkNotLoaded(node); }

void tcODBC::DeleteNode(tcNode* node) { m_Loaded.Delete(node); }

void tcODBC::SetStamp(wxDateTime tsStamps::*which, const wxDateTime& t) { m_State.SetStamp(which, t); }

int tcODBC::LoadDictionary(int& step) { return LoadDictionaryPartial(step); }

int tcODBC::LoadDictionaryPartial(int& step) {
  const int result = tcLoadSequence(*this, m_LoadSteps, m_ReadAhead, m_Connection, m_Tables, m_Runner, m_Users,
                                    m_Checkouts, m_Properties, m_State)
                         .Next(step);
  // A lock the upgrade took would keep the others from the structure until
  // this session logs off. The upgrade is in memory only, and the document
  // opens unchanged: nothing waits for a save under that lock.
  if (result < 0) EndFailedOpening();
  if (result == 0) GiveBackUpgradesLock();
  return result;
}

void tTerminateOnCacheError(const tcIO* io, const char* what, int line) {
  kwLog(L"%hs failed [%ls] [%d], saving automatic backup and terminating.", what, L"ODBC", line);
  tEndAfterCacheFailure(io, "CACHE_WRITE_FAILED_ENDING", L"ODBC");
}

void tEndAfterCacheFailure(const tcIO* io, const char* messageKey, const wchar_t* logName) {
  tReporterOf(io).Message(teReportSeverity::Error, loc::Tr(messageKey), loc::Tr("MESSAGETITLE_ERROR"));
  tiStorageWindows& windows = tService<tiStorageWindows>();
  windows.CreateAutoBackup();
  kwSaveErrorLog(0, logName);
  windows.ExitApplication();
}


// ---------------------------------------------------------------------------
// Node ids

uint32_t tcODBCwassigner::RangeSize() { return tIsStressTestRunning() ? 20 : 200; }

uint32_t tcODBCwassigner::AssignID() {
  // Nodes of a user who may neither add nor edit entries (a preview's, a
  // filter's, a script's) are never saved: the counter every program on
  // the database claims its ranges from is not moved for them. The rights
  // are those of his row as stored now, which an administrator's session
  // may have changed since this one last read the users: asked afresh for
  // each range, a range claimed before (or a run of local IDs as long) is
  // used up first.
  if (HoldsRange()) return AssignIDToStore();
  tcDocument* doc = m_pOwner->GetDoc();
  if (m_nLocalRun == 0 && !StoredUserMayStoreNodes(doc)) m_nLocalRun = RangeSize();
  if (m_nLocalRun == 0) return AssignIDToStore();
  --m_nLocalRun;
  return LocalID(doc);
}

bool tcODBCwassigner::StoredUserMayStoreNodes(tcDocument* doc) {
  // The main connection is the main thread's: elsewhere the rights in
  // memory are asked, which grant nothing beyond those last read or
  // written (tcUser::SetStoredRights): a grant the users page made and
  // did not save claims nothing.
  std::optional<tcStoredRightsAtWork> stored;
  if (doc && wxIsMainThread()) (void)m_pOwner->Runner().ReadStoredRights(stored, doc, ODBC_CALL_SITE);
  return tUserHasPrivilege(PRIV_ADDENTRIES, doc) || tUserHasPrivilege(PRIV_EDITENTRIES, doc);
}

void tcODBCwassigner::TellLocalIDsUsedUp() {
  const std::wstring told = LocalIDsUsedUpText();
  kwLogWarning(L"%ls", told.c_str());
  tReporterOf(m_pOwner).Message(teReportSeverity::Error, told);
}

uint32_t tcODBCwassigner::AssignIDToStore() {
  // Told outside the claim: a message box lets the server's requests in
  // (network/ServedGate.h), and one asking for IDs would wait for the
  // claim while this thread, back from the box, waits for that request.
  tToTell tell;
  const uint32_t id = ClaimIDToStore(tell);
  for (const auto& t : tell) tReporterOf(m_pOwner).Message(t.first, t.second);
  return id;
}

uint32_t tcODBCwassigner::ClaimIDToStore(tToTell& tell) {
  std::unique_lock<std::mutex> claim(m_ClaimMutex);
  auto warnOnce = [&](bool& told, teReportSeverity severity, const std::wstring& text) {
    kwLogWarning(L"%ls", text.c_str());
    if (told) return;
    told = true;
    tell.emplace_back(severity, text);
  };
  tcStopWatch watch;
  for (;;) {
    // Another thread may have claimed a range while this one waited for a
    // reconnect.
    if (HoldsRange()) {
      NoteUsed(m_nRangeNext);
      return m_nRangeNext++;
    }
    kwLogN(L"<%ls>", L"ASSIGNID");
    const uint32_t step = RangeSize();
    tcDbTable* table = m_pOwner->Tables().NextID();
    uint32_t v = table ? table->Increment("nextnodeid", 0, "", static_cast<int32_t>(step + 1)) : 0;
    if (v == 0) {
      // The reconnect window waits for the user: the claim is let go of
      // meanwhile.
      claim.unlock();
      const bool again = m_pOwner->Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED;
      claim.lock();
      if (again) continue;
      warnOnce(m_bToldNoID, teReportSeverity::Error, Tr("DATABASE_INVALID_NODE_ID"));
      return 0;
    }
    if (v > kLastOutsideID - kOverflowWarningIDs)
      warnOnce(m_bToldOverflow, teReportSeverity::Warning, Tr("DATABASE_IDS_ABOUT_TO_OVERFLOW"));
    if (static_cast<uint64_t>(v) + step > kLastOutsideID) {
      // The range would pass the last id a store hands out: never wrap
      // round, nor go on into the ids of the nodes no store holds.
      warnOnce(m_bToldNoID, teReportSeverity::Error, Tr("DATABASE_INVALID_NODE_ID"));
      return 0;
    }
    m_nRangeEnd = v + step;
    m_nRangeNext = v + 1;
    m_nCounterAtLeast = std::max(m_nCounterAtLeast, m_nRangeEnd);
    NoteUsed(v);
    kwLog(L"<~%ls:%d,%d>", L"ASSIGNID", static_cast<int>(watch.Time()), static_cast<int>(watch.Time() * 1000));
    return v;
  }
}

bool tcODBCwassigner::ReadCounter(uint32_t& counter) {
  if (!m_pOwner->Tables().NextID()) return false;
  for (;;) {
    tcDbTable* t = m_pOwner->Tables().NextID();
    if (!t || !t->StartRead("", "")) {
      if (m_pOwner->Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    // No row: the counter counts as 0.
    counter = t->GetRow() ? static_cast<uint32_t>(t->GetInt(0)) : 0;
    t->EndRead(true);
    // Only a look: the connection holds no snapshot after it (on SQLite
    // its read lock would keep every program's claim of a range, this
    // one's too, from going through).
    m_pOwner->Connection().EndReadTransaction();
    if (m_pOwner->GetMainConnection() && m_pOwner->GetMainConnection()->IsConnectionLost()) {
      if (m_pOwner->Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    m_nCounterAtLeast = std::max(m_nCounterAtLeast, counter);
    return true;
  }
}

uint32_t tcODBCwassigner::RetrieveNextIDFromDatabase() {
  tcDebugInfo scope("RetrID");
  if (!m_pOwner->Tables().NextID()) return GetNextID();
  tcLog::LogStr("RetrieveNextID");
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"RETRIEVENEXTID");
  uint32_t counter = 0;
  if (!ReadCounter(counter)) return GetNextID();
  // Past the range too, so that the next AssignID claims a new one.
  {
    const std::lock_guard<std::mutex> claim(m_ClaimMutex);
    m_nRangeNext = counter + 1;
  }
  SetNextID(counter + 1);
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"RETRIEVENEXTID", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return GetNextID();
}

uint32_t tcODBCwassigner::NextIDInDatabase() {
  uint32_t counter = 0;
  if (!ReadCounter(counter)) return 0;
  // Past the last id a store hands out: none is left.
  return counter < kLastOutsideID ? counter + 1 : 0;
}

bool tcODBCwassigner::TakeOutsideID(uint32_t id) {
  if (!tcIDAssigner::TakeOutsideID(id)) return false;
  {
    const std::lock_guard<std::mutex> claim(m_ClaimMutex);
    const bool claimed = m_nRangeEnd != 0xFFFFFFFF && m_nRangeNext != 0;
    if (claimed && id >= m_nRangeNext && id <= m_nRangeEnd) {
      // Past the range's end, the next AssignID claims a new range.
      m_nRangeNext = id + 1;
      return true;
    }
    if (id <= m_nCounterAtLeast) return true;  // claimed already, here or by another program
  }
  return RaiseCounterTo(id);
}

bool tcODBCwassigner::HeldInStore(uint32_t id, bool& failed) {
  failed = false;
  tcDocument* doc = m_pOwner->GetDoc();
  if (!id || !doc) return false;
  tcODBCTables& tables = m_pOwner->Tables();
  if (!m_bNodeIndexAsked) {
    m_bNodeIndexAsked = true;
    tables.EnsureNodeIndex();
  }
  tcDbTable* tree = tables.At(tcODBCTables::T_TREE);
  if (!tree) return failed = true, false;
  // Stored as the 32 bits of the ID, as every node row is written.
  tree = tables.Read(tcODBCTables::T_TREE, "", tree->Col("node_id") + " = ?",
                     {tsDbValue::Int(static_cast<int32_t>(id))});
  if (!tree) {
    kwLogWarning(L"The tree rows of the node %u could not be read", id);
    return failed = true, false;
  }
  std::set<uint32_t> entries;
  while (tree->GetRow()) entries.insert(tStringToID(tree->GetText(1)));
  failed = tree->ReadFailed();
  tree->EndRead(true);
  // Only a look, as the counter's read: the connection holds no snapshot
  // after it, in which its next reads (another session's users, entries)
  // would stay as they were until a save of this session ended it.
  m_pOwner->Connection().EndReadTransaction();
  if (failed) return false;
  // An entry in memory is the document's index to ask: the rows of its
  // nodes are those of its last save.
  for (uint32_t entryID : entries) {
    tcNode* entry = entryID ? doc->FindNodeByID(entryID) : nullptr;
    if (!entry || !m_pOwner->IsNodeLoaded(entry)) {
      kwLog(L"The node %u is held by the stored entry %u, whose content is not in memory", id, entryID);
      return true;
    }
  }
  return false;
}

bool tcODBCwassigner::RaiseCounterTo(uint32_t id) {
  tcDebugInfo scope("RaiseID");
  // Moved only from the value read: another program claiming a range
  // meanwhile makes the update miss, and the counter is read again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    tcDbTable* t = m_pOwner->Tables().NextID();
    if (!t) return false;
    if (!t->StartRead("", "")) {
      if (m_pOwner->Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    const bool row = t->GetRow();
    const uint32_t counter = row ? static_cast<uint32_t>(t->GetInt(0)) : 0;
    t->EndRead(true);
    if (!row) return false;  // no counter: AssignID claims nothing either
    if (counter >= id) {
      // Only a look (ReadCounter): no snapshot is left behind.
      m_pOwner->Connection().EndReadTransaction();
      m_nCounterAtLeast = std::max(m_nCounterAtLeast, counter);
      return true;
    }
    if (!t->StartAtomicTransaction()) return false;
    if (!t->Update("iWi", L"nextnodeid", static_cast<int32_t>(id), L"nextnodeid", static_cast<int32_t>(counter))) {
      t->EndAtomicTransaction(false);
      return false;
    }
    if (!t->EndAtomicTransaction(true)) return false;
  }
  kwLogWarning(L"The nextid counter could not be moved to %u", id);
  return false;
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

// Gives null rather than throwing when the memory for the object cannot be had.
tcIO* tAllocateODBC() { return new (std::nothrow) tcODBC; }

// The directly used database and the one with a local cache both count. A document without an IO
// does not.
bool tIsODBCDocument(const tcDocument* doc) {
  const tcIO* io = tDocumentIO(doc);
  if (!io) return false;
  return io->GetDatasourceType() == ODBCType() || io->GetDatasourceType() == CachedType();
}

// The slash is added only where missing; an empty folder leaves a bare file name, which is
// relative to the working directory.
std::wstring tDefaultODBCDatasource() {
  std::wstring folder = tGetUserDataFolder();
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return L"Driver=SQLite3;Database=" + folder + L"Nomyra.sqlite";
}

bool tSelectDatasource_ODBC(const tcDocument*, tiReporter& reporter, wchar_t* buffer) {
  tcDebugInfo scope("tSelectDatasource_ODBC");
  return tAskForDatasource(buffer, true, reporter);
}

bool tAskForDatasource(wchar_t* buffer, bool recommendCache, tiReporter& reporter) {
  tcConfig* cfg = tApp()->Settings();
  std::wstring last = tcODBCConnection::ReadSetting(L"/ODBC", L"LastDatasource");
  std::wstring prefix = L"zv_";
  if (cfg && cfg->HasEntry("/ODBC/LastPrefix")) prefix = tcODBCConnection::ReadSetting(L"/ODBC", L"LastPrefix");
  if (last.empty()) last = tDefaultODBCDatasource();
  const std::wstring dsLabel = Tr("ODBC_ENTER_DATASOURCE");
  std::vector<tsReportField> fields = {{dsLabel, last}, {Tr("ODBC_ENTER_PREFIX"), prefix}};
  std::wstring note;
  if (recommendCache) note = Tr("ODBC_DATASOURCE_NOTE_CACHE") + L"\n";
  note += Tr("ODBC_DATASOURCE_NOTE");
  if (!reporter.AskForm(fields, note, dsLabel,
                        g_AppFolders.sAppDataPath + L"Images/CrystalProject/48x48/apps/database.png"))
    return false;
  const std::wstring name = fields[0].value;
  const std::wstring pre = fields[1].value;
  if (pre.empty()) return false;
  if (!tcODBCConnection::IsValidPrefix(pre)) {
    reporter.Message(teReportSeverity::Error, loc::Tr("ODBC_PREFIX_INVALID"), loc::Tr("MESSAGETITLE_ERROR"));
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
  tcODBCConnection::WriteSetting(L"/ODBC", L"LastDatasource", remembered);
  tcODBCConnection::WriteSetting(L"/ODBC", L"LastPrefix", pre);
  return true;
}

// With openExisting false it only creates the tables, and indexesLater leaves their indexes to be
// built after the rows are in. With it true, indexesLater has no effect and the result is that of
// the log-on.
int tcODBC::OpenDatabase(bool openExisting, bool indexesLater) {
  tcDebugInfo scope("OpenDatabase");
  if (!m_Tables.Setup()) return -1;
  if (!openExisting) return m_Tables.CreateNew(!indexesLater) ? 1 : -1;
  auto openFailed = [this]() {
    AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED", m_Connection.Name()));
    return -1;
  };
  if (!m_Tables.Open(false)) return openFailed();
  // Repeats reading the users for as long as each failure is followed by a successful reconnect.
  for (;;) {
    if (!m_Users.Read()) {
      if (Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return openFailed();
    }
    break;
  }
  // Not logged on after all (a question declined, the users table gone):
  // what was read ahead of the log-on goes.
  const int result = tcLogOn(*this, m_Tables, m_Runner, m_Users, m_ReadAhead).Run();
  // Only a result of 1 keeps the data read ahead. If dropping it fails, -1 replaces the log-on's
  // own result.
  if (result != 1 && m_ReadAhead.IsDone() && !m_ReadAhead.Drop()) return -1;
  return result;
}
