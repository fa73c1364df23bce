// The users of a database document: reading them at opening, logging the
// person on, saving them and the logged-on state.
#include <algorithm>
#include <cwchar>

#include "common/Services.h"
#include "common/StressTester.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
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

int tcODBC::LogOn() {
  tcConfig* cfg = tApp()->Settings();
  tcUserManager* users = m_pDoc->GetUserManager();
  const bool interactive = !(tApp() && tApp()->GetNoUserInteraction());
  if (tIsStressTestRunning()) {
    // The stress tester's own user (its password is a setting, never logged).
    std::wstring name, password;
    tService<tiStressTester>().LogonUser(name, password);
    kwLog(L"Logging in as MONKEY: [%ls]", name.c_str());
    const bool done = !name.empty() && users->Logon(name, password);
    std::fill(password.begin(), password.end(), L'D');
    if (!done || !users->GetCurrentUser()) return 0;
  } else {
    const std::wstring userPath = tGetPerDatasourcePath(GetDatasource()) + L"/User";
    wxString remembered;
    if (cfg) cfg->Read(wxString(userPath + L"/Username"), &remembered);
    std::wstring name = remembered.ToStdWstring(), password;
    bool done = false;
    if (!GetAuthUser().empty()) {
      name = GetAuthUser();
      password = GetAuthPassword();
      done = users->Logon(name, password);
    }
    while (!done && interactive) {
      if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), name, password)) break;
      if (users->Logon(name, password)) {
        done = true;
        if (cfg) cfg->Write(wxString(userPath + L"/Username"), wxString(name));
      }
    }
    std::fill(password.begin(), password.end(), L'D');
    std::fill(name.begin(), name.end(), L'D');
    if (!done || !users->GetCurrentUser()) return 0;
  }
  tcUser* current = users->GetCurrentUser();
  const int32_t id = static_cast<int32_t>(current->GetID());
  int32_t loggedIn = 0;
  for (;;) {
    if (!m_pUsers->StartRead("", wxString::Format("%s = '%d'", m_pUsers->Col("user_id"), id))) {
      if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return -1;
    }
    if (!m_pUsers->GetRow()) {
      m_pUsers->EndRead(true);
      return -1;
    }
    loggedIn = m_pUsers->GetInt(5);
    m_pUsers->EndRead(true);
    break;
  }
  m_bAccountLoggedOnElsewhere = loggedIn == 1;
  if (loggedIn == 1 && interactive)
    tReporterOf(this).Message(
        teReportSeverity::Warning,
        L"There is already a user with this name logged into the database. This could be because your "
        L"previous session did not terminate normally, or because you are logged on with another computer. "
        L"This is not recommended.",
        L"Warning");
  if (tSchemaHasOldTextHandling(m_fSchemaVersion)) {
    if (current->HasPrivilege(PRIV_STRUCTURE)) {
      const std::wstring question =
          L"The database you are loading uses the old method of handling PCDATA.\nThis version of this application "
          L"uses the new method of handling PCDATA.\nIf you continue loading the database in this version of this "
          L"application then the database will be updated to use the new method of handling PCDATA and all users "
          L"will be required to have a version of this application that can handle this.\nSelect 'cancel' if you "
          L"want to continue using the old method of handling PCDATA.\n";
      // Nobody to answer counts as Cancel.
      if (!tReporterOf(this).AskOkCancel(question, L"Warning", false)) return 0;
    } else {
      tReporterOf(this).Message(
          teReportSeverity::Info,
          L"The database you are loading uses the old method of handling PCDATA.\nThis version of this "
          L"application uses the new method of handling PCDATA.\nThe database must be updated by an "
          L"administrator user before you can load it using this version of this application.\n"
          L"Alternatively you can continue using the database using an older version of this software "
          L"instead.\nContact your database administrator for further advice.",
          L"Warning");
      return 0;
    }
  }
  SetUserLoggedInState(id, 1);
  m_nLoggedOnUserID = static_cast<uint32_t>(id);
  return 1;
}

void tcODBC::SetUserLoggedInState(int userID, unsigned state) {
  if (!m_pUsers || !m_pUsers->IsOpen()) return;
  m_pUsers->StartAtomicTransaction();
  m_pUsers->Update("iWi", L"loggedin", static_cast<int32_t>(state), L"user_id", static_cast<int32_t>(userID));
  m_pUsers->EndAtomicTransaction(true);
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
