// The users of a database document: reading them at opening, logging the
// person on, saving them and the logged-on state.
#include <algorithm>
#include <cwchar>
#include <future>
#include <iterator>
#include <system_error>

#include "common/Services.h"
#include "common/StressTester.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "storage/LogOn.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

std::vector<int> tParseIntList(const std::wstring& text) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) comma = text.size();
    const std::wstring piece = text.substr(start, comma - start);
    const wchar_t* begin = piece.c_str();
    wchar_t* end = nullptr;
    const long v = std::wcstol(begin, &end, 10);
    if (end != begin) {
      while (*end == L' ' || *end == L'\t') ++end;
      if (*end == 0) out.push_back(static_cast<int>(v));
    }
    start = comma + 1;
  }
  return out;
}

std::wstring tPrivilegesToText(const tcDocument*, const tcUser* user) {
  std::wstring text;
  if (!user) return text;
  for (int priv : tcUserManager::GetPrivilegeTypes())
    if (!user->HasPrivilege(priv)) {
      if (!text.empty()) text += L",";
      text += std::to_wstring(priv);
    }
  return text;
}

void tSetUserPrivilegesFromText(const tcDocument*, tcUser* user, const std::wstring& text) {
  if (!user) return;
  user->SetAllPrivileges(true);
  for (int priv : tParseIntList(text)) user->RemovePrivilege(priv);
}

void tcODBC::ApplyUserRow(tcUser* user, const tcDbTable& row) {
  user->SetFullName(row.GetString(3).ToStdWstring());
  user->SetNotes(row.GetString(4).ToStdWstring());
  tSetUserPrivilegesFromText(m_pDoc, user, row.GetString(6).ToStdWstring());
  if (tSchemaUsesCurrentLayouts(m_fSchemaVersion)) {
    user->SetFieldPrivileges(row.GetString(7).ToStdWstring());
    user->SetDeleted(row.GetInt(8) != 0);
  } else {
    user->SetDeleted(row.GetInt(7) != 0);
  }
}

bool tcODBC::ReadUsers() {
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (!users || !m_pUsers) return false;
  if (!m_pUsers->StartRead(m_pUsers->Col("user_id"), "")) return false;
  int32_t last = 0;
  while (m_pUsers->GetRow()) {
    const int32_t id = m_pUsers->GetInt(0);
    const std::wstring name = m_pUsers->GetString(1).ToStdWstring();
    const std::string hash = m_pUsers->GetString(2).ToStdString(wxConvUTF8);
    tcUser* user = users->AddUserLoad(static_cast<uint32_t>(id), name, hash);
    if (!user) user = users->FindUserByID(static_cast<uint32_t>(id));
    if (!user) {
      kwLog(L"Users table: the row of user %d (%ls) was not taken", id, name.c_str());
      continue;
    }
    if (!hash.empty() && user->GetPasswordHashed() != hash)
      kwLog(L"Users table: user %d has a password in an unknown form; that user can't log on", id);
    ApplyUserRow(user, *m_pUsers);
    last = id;
  }
  m_pUsers->EndRead(true);
  users->SetNextID(static_cast<uint32_t>(last) + 1);
  return true;
}

// ---------------------------------------------------------------------------
// Reading ahead of the log-on

// Holds what the steps read ahead of the log-on tell, for later; a question
// spoils the read (the steps run again after the log-on and ask it then).
// Their progress is the load's reporter's.
class tcODBC::tcHeldReporter : public tiReporter {
 public:
  tcHeldReporter(tsReadAhead& held, tiReporter& load) : m_Held(held), m_Load(load) {}
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override {
    return m_Load.StartProgress(title, message, maximum, style);
  }
  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override {
    m_Held.reports.push_back({false, severity, text, caption});
  }
  bool Ask(const std::wstring&, const std::wstring&, bool unattended) override { return Spoil(unattended); }
  bool AskOkCancel(const std::wstring&, const std::wstring&, bool unattended) override { return Spoil(unattended); }
  bool AskLogon(const std::wstring&, std::wstring&, std::wstring&) override { return Spoil(false); }
  bool AskPassword(const std::wstring&, const std::wstring&, std::wstring&) override { return Spoil(false); }
  bool AskForm(std::vector<tsReportField>&, const std::wstring&, const std::wstring&, const std::wstring&) override {
    return Spoil(false);
  }
  int AskChoice(const std::wstring&, const std::wstring&, const std::vector<std::wstring>&) override {
    Spoil(false);
    return -1;
  }
  void Problem(teReportSeverity severity, const std::wstring& text) override {
    m_Held.reports.push_back({true, severity, text, std::wstring()});
  }

 private:
  bool Spoil(bool answer) {
    m_Held.spoiled = true;
    return answer;
  }
  tsReadAhead& m_Held;
  tiReporter& m_Load;
};

bool tcODBC::ReadsAheadOfLogOn() const {
  // A SQLite document whose log-on asks nothing about its text handling
  // (older schemas ask, and schema 2.0 documents are converted at the end).
  return m_pDoc && !m_pDoc->GetDictionary() && m_pDb && m_pDb->Dbms() == dbmsSQLITE &&
         !tSchemaHasOldTextHandling(m_fSchemaVersion) && !tVersionEqual(m_fSchemaVersion, 2.0f);
}

bool tcODBC::ReadAheadOfLogOn() {
  m_ReadAhead = tsReadAhead();
  m_ReadAhead.errorsAtStart = m_aLoadErrors.size();
  m_ReadAhead.timestamp = m_pDoc->GetTimestamp();
  const uint8_t changed[7] = {m_pDoc->m_cUsersChanged,     m_pDoc->m_cStylesChanged,     m_pDoc->m_cStructureChanged,
                              m_pDoc->m_cBlocksChanged,    m_pDoc->m_cSortOrdersChanged, m_pDoc->m_cDocumentChanged,
                              m_pDoc->m_cRefTypesChanged};
  std::copy(std::begin(changed), std::end(changed), m_ReadAhead.changed);
  m_ReadAhead.rootChanged = m_pDoc->m_bRootNodeChanged;
  const wxDateTime times[5] = {m_tDocumentModified, m_tUsersModified, m_tStylesModified, m_tPluginsModified,
                               m_tDTDModified};
  std::copy(std::begin(times), std::end(times), m_ReadAhead.times);
  tcHeldReporter held(m_ReadAhead, tReporterOf(this));
  tiReporter* reporter = m_pReporter;
  m_pReporter = &held;
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  m_ReadAhead.reading = true;
  // As LoadDictionaryPartial runs them: each step ends the main
  // connection's read transaction.
  int steps = 0;
  auto step = [&](bool ok) {
    EndMainReadTransaction();
    m_ReadAhead.reportsAfter[steps++] = m_ReadAhead.reports.size();
    return ok && !m_ReadAhead.spoiled;
  };
  bool ok = step(LoadSO()) && step(LoadDTD()) && step(LoadCrossRefs()) && step(LoadPlugins()) &&
            step(LoadStyles(true)) && step(LoadInfo(&m_ReadAhead.lockUser));
  m_ReadAhead.errorsAtInfo = m_aLoadErrors.size();
  ok = ok && step(ODBCLoadDocument());
  m_ReadAhead.errorsAtEnd = m_aLoadErrors.size();
  m_ReadAhead.reading = false;
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  m_pReporter = reporter;
  return ok;
}

bool tcODBC::DropReadAhead() {
  const tsReadAhead was = std::move(m_ReadAhead);
  m_ReadAhead = tsReadAhead();
  if (m_aLoadErrors.size() > was.errorsAtStart) m_aLoadErrors.resize(was.errorsAtStart);
  // The document as the log-on found it: nothing but its users.
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  m_pDoc->Destroy();
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  m_pDoc->SetTimestamp(was.timestamp);
  uint8_t* changed[7] = {&m_pDoc->m_cUsersChanged,     &m_pDoc->m_cStylesChanged,     &m_pDoc->m_cStructureChanged,
                         &m_pDoc->m_cBlocksChanged,    &m_pDoc->m_cSortOrdersChanged, &m_pDoc->m_cDocumentChanged,
                         &m_pDoc->m_cRefTypesChanged};
  for (int i = 0; i < 7; ++i) *changed[i] = was.changed[i];
  m_pDoc->m_bRootNodeChanged = was.rootChanged;
  m_tDocumentModified = was.times[0];
  m_tUsersModified = was.times[1];
  m_tStylesModified = was.times[2];
  m_tPluginsModified = was.times[3];
  m_tDTDModified = was.times[4];
  m_Loaded.clear();
  m_CheckedOut.clear();
  EndMainReadTransaction();
  // As the opening reads them, reconnecting where the connection was lost.
  for (;;) {
    if (ReadUsers()) break;
    if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED", m_sDSN));
    return false;
  }
  EndMainReadTransaction();
  return true;
}

void tcODBC::PassOnHeldReports(size_t count) {
  for (; m_ReadAhead.reportsPassed < count && m_ReadAhead.reportsPassed < m_ReadAhead.reports.size();
       ++m_ReadAhead.reportsPassed) {
    const tsHeldReport& r = m_ReadAhead.reports[m_ReadAhead.reportsPassed];
    if (!r.problem)
      tReporterOf(this).Message(r.severity, r.text, r.caption);
    else if (m_pReporter)
      m_pReporter->Problem(r.severity, r.text);
  }
}

int tcODBC::LogOnReadingAhead(const std::wstring& name, const std::wstring& password) {
  tcUserManager* users = m_pDoc->GetUserManager();
  tcUser* user = users->FindUserByName(name);
  // No such user, or one without a password: nothing to wait for.
  if (!user || user->GetPasswordHashed().empty()) return 0;
  const uint32_t id = user->GetID();
  const std::string hash = user->GetPasswordHashed();
  std::future<bool> check;
  try {
    check = std::async(std::launch::async, [&password, &hash] { return tCheckPasswordHash(password, hash); });
  } catch (const std::system_error&) {
    return users->Logon(name, password) ? 1 : 0;
  }
  const bool read = ReadAheadOfLogOn();
  const bool passed = check.get();
  if (!passed) return DropReadAhead() ? 0 : -1;
  if (!read) {
    // Read again after the log-on, as without the read; the users too, so
    // the password is checked against them as read now.
    if (!DropReadAhead()) return -1;
    return users->Logon(name, password) ? 1 : 0;
  }
  m_ReadAhead.done = true;
  ++m_nReadsAheadKept;
  return users->ForceLogon(id) ? 1 : 0;
}

int tcODBC::LogOn() {
  const int result = tcLogOn(*this).Run();
  // Not logged on after all (a question declined, the users table gone):
  // what was read goes.
  if (result != 1 && m_ReadAhead.done && !DropReadAhead()) return -1;
  return result;
}

int tcODBC::ChangeLoggedOnCount(uint32_t userID, int by) {
  tcDbTable* users = m_pUsers.get();
  if (!users || !users->IsOpen() || !m_pDb || !users->StartAtomicTransaction()) return -1;
  // One statement at the server, so that sessions logging on or off at
  // the same moment each count.
  const wxString col = users->Col("loggedin");
  const wxString value = by > 0 ? wxString::Format("CASE WHEN %s > 0 THEN %s + %d ELSE %d END", col, col, by, by)
                                : wxString::Format("CASE WHEN %s > %d THEN %s - %d ELSE 0 END", col, -by, col, -by);
  const wxString sql = wxString::Format("UPDATE %s SET %s = %s WHERE %s = %u", users->GetName(), col, value,
                                        users->Col("user_id"), userID);
  bool ok = m_pDb->ExecSql(sql.ToStdWstring());
  int count = -1;
  if (ok && users->StartRead("", wxString::Format("%s = '%u'", users->Col("user_id"), userID))) {
    if (users->GetRow()) count = users->GetInt(5);
    users->EndRead(true);
  }
  ok = users->EndAtomicTransaction(ok && count >= 0) && ok && count >= 0;
  if (!ok) kwLog(L"The logged-on count of user %u could not be changed", userID);
  return ok ? count : -1;
}

int tcODBC::ReadLoggedOnCount(uint32_t userID) {
  tcDbTable* users = m_pUsers.get();
  if (!users || !users->StartRead("", wxString::Format("%s = '%u'", users->Col("user_id"), userID))) return -1;
  const int count = users->GetRow() ? users->GetInt(5) : -1;
  users->EndRead(true);
  EndMainReadTransaction();
  return count;
}

bool tcODBC::SetUserLoggedInState(int userID, unsigned state) {
  if (!m_pUsers || !m_pUsers->IsOpen() || !m_pUsers->StartAtomicTransaction()) return false;
  const bool set =
      m_pUsers->Update("iWi", L"loggedin", static_cast<int32_t>(state), L"user_id", static_cast<int32_t>(userID));
  return m_pUsers->EndAtomicTransaction(set) && set;
}

bool tcODBC::SaveUsers() {
  kwLog(L"Save users");
  kwLog(L"Users changed saving");
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (!users || !m_pUsers || !m_pInfo) return false;
  std::set<int32_t> existing;
  if (m_pUsers->StartRead("", "")) {
    while (m_pUsers->GetRow()) existing.insert(m_pUsers->GetInt(0));
    m_pUsers->EndRead(true);
  }
  const bool current = tSchemaUsesCurrentLayouts(m_fSchemaVersion);
  m_pUsers->StartAtomicTransaction();
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const tcUser* u = users->GetUser(i);
    const int32_t id = static_cast<int32_t>(u->GetID());
    const std::wstring pass = wxString::FromUTF8(u->GetPasswordHashed()).ToStdWstring();
    const std::wstring perms = tPrivilegesToText(m_pDoc, u);
    const std::wstring fields = u->GetFieldPrivileges();
    const int32_t deleted = u->IsDeleted() ? 1 : 0;
    bool ok;
    if (!existing.count(id)) {
      ok = current ? m_pUsers->InsertRow("?????????", id, u->GetName().c_str(), pass.c_str(),
                                         u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(),
                                         fields.c_str(), deleted)
                   : m_pUsers->InsertRow("????????", id, u->GetName().c_str(), pass.c_str(),
                                         u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(),
                                         deleted);
    } else {
      ok = current ? m_pUsers->Update("ssssssiWi", L"name", u->GetName().c_str(), L"pass", pass.c_str(), L"fullname",
                                      u->GetFullName().c_str(), L"description", u->GetNotes().c_str(), L"permissions",
                                      perms.c_str(), L"fieldpermissions", fields.c_str(), L"deleted", deleted,
                                      L"user_id", id)
                   : m_pUsers->Update("sssssiWi", L"name", u->GetName().c_str(), L"pass", pass.c_str(), L"fullname",
                                      u->GetFullName().c_str(), L"description", u->GetNotes().c_str(), L"permissions",
                                      perms.c_str(), L"deleted", deleted, L"user_id", id);
    }
    if (!ok) {
      m_pUsers->EndAtomicTransaction(false);
      return false;
    }
  }
  const bool ownInfo = !m_pInfo->IsInTransaction();
  if (ownInfo) m_pInfo->StartAtomicTransaction();
  const bool stamped = m_pInfo->Update("n", L"users_modified");
  if (!stamped) {
    m_pUsers->EndAtomicTransaction(false);
    if (ownInfo) m_pInfo->EndAtomicTransaction(false);
    return false;
  }
  // Inside a save the stamp and the mark follow its commit.
  if (ownInfo)
    SetUsersModifiedTime(m_pInfo->GetLastNow());
  else
    m_tPendingUsers = m_pInfo->GetLastNow();
  bool ok = m_pUsers->EndAtomicTransaction(true);
  if (ownInfo) ok = m_pInfo->EndAtomicTransaction(true) && ok;
  if (ok && ownInfo) m_pDoc->m_cUsersChanged = 0;
  return ok;
}
