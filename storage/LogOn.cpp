/*
 * Settles who is using the document and registers that session, with 1, 0 and -1 as the results
 * passed up from the helpers. Either the stress tester's user or a named one is logged on through
 * the document's user manager, which then supplies the current user to the later steps. The stored
 * count is read before the sessions are opened and before this session adds itself, so it
 * describes the others only. Every refusal or read failure returns ahead of those two steps, so a
 * declined log-on leaves neither a session nor a count behind.
 */
#include "storage/LogOn.h"

#include <algorithm>
#include <string>

#include "common/Services.h"
#include "common/StressTester.h"
#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/ReadAhead.h"
#include "storage/SchemaVersion.h"

int tcLogOn::Run() {
  const int on = tIsStressTestRunning() ? StressTester() : NamedUser();
  if (on != 1) return on;
  const bool interactive = !(tApp() && tApp()->GetNoUserInteraction());
  tcUser* current = m_IO.GetDoc()->GetUserManager()->GetCurrentUser();
  const int32_t id = static_cast<int32_t>(current->GetID());
  int32_t loggedIn = 0;
  if (!ReadLoggedInMark(id, loggedIn)) return -1;
  if (!AcceptsTextHandling(*current)) return 0;
  // This session's row, and the account's other sessions as their rows
  // show them (where the database keeps none, the count alone tells).
  tcSessions& sessions = m_Users.Sessions();
  const bool rows = sessions.Open(static_cast<uint32_t>(id), loggedIn);
  // Where rows exist they overrule the count: with a stored count of 1 but no other session in the
  // rows, this is false; without rows the same 1 makes it true.
  const bool elsewhere = rows ? sessions.AnyElsewhere() : loggedIn > 0;
  // Another account's sessions that ended without logging off lock nobody
  // out of the entries they held.
  if (rows) m_Users.ReleaseEndedSessions();
  if (elsewhere && interactive)
    tReporterOf(&m_IO).Message(
        teReportSeverity::Warning,
        loc::Tr("LOGON_ALREADY_LOGGED_ON"), loc::Tr("MESSAGETITLE_WARNING"));
  // This session counts itself in; another one (open, or ended without
  // logging off) keeps its check-outs unless the user takes them over
  // (tcCheckoutKeeper::LoadOwn).
  m_Users.NoteLoggedOn(static_cast<uint32_t>(id), elsewhere);
  m_Users.ChangeLoggedOnCount(static_cast<uint32_t>(id), 1);
  return 1;
}

int tcLogOn::StressTester() {
  tcUserManager* users = m_IO.GetDoc()->GetUserManager();
  // The stress tester's own user (its password is a setting, never logged).
  std::wstring name, password;
  tService<tiStressTester>().LogonUser(name, password);
  kwLog(L"Logging in as MONKEY: [%ls]", name.c_str());
  const bool done = !name.empty() && users->Logon(name, password);
  std::fill(password.begin(), password.end(), L'D');
  return done && users->GetCurrentUser() ? 1 : 0;
}

// Given credentials are tried once. If they fail, an interactive run goes on to the dialog, while
// an unattended one returns 0.
int tcLogOn::NamedUser() {
  tcConfig* cfg = tApp()->Settings();
  tcUserManager* users = m_IO.GetDoc()->GetUserManager();
  const bool interactive = !(tApp() && tApp()->GetNoUserInteraction());
  const std::wstring userPath = tGetPerDatasourcePath(m_IO.GetDatasource()) + L"/User";
  wxString remembered;
  if (cfg) cfg->Read(wxString(userPath + L"/Username"), &remembered);
  std::wstring name = remembered.ToStdWstring(), password;
  bool done = false;
  if (!m_IO.GetAuthUser().empty()) {
    name = m_IO.GetAuthUser();
    password = m_IO.GetAuthPassword();
    if (m_ReadAhead.Applies()) {
      const int read = m_ReadAhead.LogOn(name, password);
      if (read < 0) {
        // This return bypasses the overwriting at the end, so the password is overwritten here
        // too.
        std::fill(password.begin(), password.end(), L'D');
        return -1;
      }
      // A result of 0 is a rejected log-on, not a read failure, and still leads to the dialog.
      done = read == 1;
    } else {
      done = users->Logon(name, password);
    }
  }
  while (!done && interactive) {
    if (!tReporterOf(&m_IO).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), name, password)) break;
    if (users->Logon(name, password)) {
      done = true;
      // Only a name accepted through the dialog is remembered; given credentials leave the setting
      // unchanged.
      if (cfg) cfg->Write(wxString(userPath + L"/Username"), wxString(name));
    }
  }
  // Overwritten only now, because the dialog loop reuses both strings and the setting needs the
  // name.
  std::fill(password.begin(), password.end(), L'D');
  std::fill(name.begin(), name.end(), L'D');
  return done && users->GetCurrentUser() ? 1 : 0;
}

// Retries for as long as reconnecting succeeds. A missing user row counts as a failure, like a
// lost connection, and loggedIn is set only on success.
bool tcLogOn::ReadLoggedInMark(int32_t id, int32_t& loggedIn) {
  for (;;) {
    if (!m_Tables.Users()->StartRead("", wxString::Format("%s = '%d'", m_Tables.Users()->Col("user_id"), id))) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    if (!m_Tables.Users()->GetRow()) {
      m_Tables.Users()->EndRead(true);
      return false;
    }
    loggedIn = m_Tables.Users()->GetInt(5);
    m_Tables.Users()->EndRead(true);
    return true;
  }
}

// True lets the log-on continue; nothing is converted here, the administrator's agreement is
// merely obtained.
bool tcLogOn::AcceptsTextHandling(const tcUser& current) {
  if (tSchemaHasOldTextHandling(m_Tables.Version())) {
    if (current.HasPrivilege(PRIV_STRUCTURE)) {
      const std::wstring question = loc::Tr("LOGON_OLD_TEXT_HANDLING_QUESTION");
      // Nobody to answer counts as Cancel.
      if (!tReporterOf(&m_IO).AskOkCancel(question, loc::Tr("MESSAGETITLE_WARNING"), false)) return false;
    } else {
      tReporterOf(&m_IO).Message(
          teReportSeverity::Info,
          loc::Tr("LOGON_OLD_TEXT_HANDLING_REFUSED"), loc::Tr("MESSAGETITLE_WARNING"));
      return false;
    }
  }
  return true;
}

