#include "storage/ODBCRunner.h"

#include <wx/utils.h>

#include <memory>

#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/io/IO.h"
#include "storage/CheckoutKeeper.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/ReadAhead.h"
#include "storage/odbc/Db.h"
#include "storage/StorageUI.h"

namespace {
// How long an unattended reconnect waits (tests shorten it); read by any thread.
std::atomic<int> g_nUnattendedReconnectSeconds{300};
}
int tGetUnattendedReconnectSeconds() { return g_nUnattendedReconnectSeconds.load(); }
void tSetUnattendedReconnectSeconds(int seconds) { g_nUnattendedReconnectSeconds = seconds; }

bool tcODBCRunner::Lost() const {
  const tcDb* db = m_Connection.Main();
  return db && db->IsConnectionLost();
}

bool tcODBCRunner::Reconnect() {
  tcDebugInfo scope("Reconnect");
  kwLog(L"Attempting to re-open ODBC Datasource:%ls", tMaskConnectionString(m_Connection.Name()).c_str());
  return Connect(true) && m_Tables.Setup() && m_Tables.Open(false);
}

bool tcODBCRunner::Connect(bool silent) {
  m_Tables.RetireAll();
  m_Connection.Close();
  return m_Connection.Open(silent);
}

teReconnect tcODBCRunner::HandleReconnect(const char* file, int line) {
  if (!m_Connection.Main() || !Lost()) return RECONNECT_NOT_LOST;
  // Read ahead of the log-on: nobody is told; the read is dropped and the
  // steps run again after the log-on.
  if (m_ReadAhead.IsReading()) {
    m_ReadAhead.Spoil();
    return RECONNECT_ABORTED;
  }
  // A step reached from the event loop while the window waits gives up.
  if (m_bInReconnect) return RECONNECT_ABORTED;
  // So does a step reached while a bulk load's workers use the worker
  // tables: the load reconnects itself once they have ended.
  if (m_nBulkLoadsRunning > 0) {
    tcLog::LogStr("Reconnect left to the bulk load that is running");
    return RECONNECT_ABORTED;
  }
  const bool stress = tIsStressTestRunning();
  if (stress) tBeginStressTestReconnect();
  struct Guard {
    bool stress;
    bool& flag;
    ~Guard() {
      if (stress) tEndStressTestReconnect();
      flag = false;
    }
  } guard{stress, m_bInReconnect};
  m_bInReconnect = true;
  tcDebugInfo scope("HandleReconnect");
  kwLog(L"Handling ODBC reconnect in file [%ls] at line [%d]", wxString(file).wc_str(), line);
  if (WaitForConnection()) {
    tcLog::LogStr("Reconnect successful, attempting to resume operation");
    return RECONNECT_RECONNECTED;
  }
  GiveUp();
  return RECONNECT_ABORTED;
}

bool tcODBCRunner::WaitForConnection() {
  // The reconnect window: the reporter's progress window with Cancel
  // (abort), modal to the application, showing the time elapsed; none
  // without a user.
  const int kReconnectStyle = 0x01 | 0x02 | 0x04 | 0x08 | 0x20;
  // During a client's save on the document server (tcGiveUpAfter), the
  // window's thread waits for the reconnect, its window frozen meanwhile:
  // the window's user is shown it, as at a reconnect of his own. The
  // client's request waits no longer than its own time limit.
  tiReporter& reporter = m_nGiveUpDeferred > 0 ? WindowUsersReporter() : tReporterOf(&m_IO);
  std::unique_ptr<tcProgress> dialog;
  if (!tAppUnattended())
    dialog = reporter.StartProgress(loc::Tr("ODBC_RECONNECTING"), std::wstring(10, L'\n') + std::wstring(172, L' '),
                                    100, kReconnectStyle);
  const bool interactive = dialog && dialog->HasWindow();
  if (interactive) dialog->Update(0, loc::Tr("ODBC_RECONNECTMSG"));
  tcStopWatch watch;
  for (;;) {
    // The window pulses, so that its elapsed time counts the attempts.
    if (interactive && !dialog->Pulse()) return false;
    if (Reconnect()) return true;
    kwLogN(L".");
    // Unattended, one attempt at least, then more until the time is up.
    if (interactive ? !dialog->Pulse() : watch.Time() >= 1000L * tGetUnattendedReconnectSeconds()) return false;
    wxMilliSleep(500);
  }
}

void tcODBCRunner::GiveUp() {
  tcLog::LogStr("Reconnect aborted by user, saving automatic backup and terminating.");
  if (m_nGiveUpDeferred > 0) {
    tcLog::LogStr("The backup waits for the end of the client's save");
  } else {
    tService<tiStorageWindows>().CreateAutoBackup();
  }
  kwSaveErrorLog();
  // The check-outs go back, and the user is logged off, when the database
  // answers once more; otherwise they stay until this user opens the
  // document again or an administrator forces the stale logon off.
  if ((m_Checkouts.Count() > 0 || m_Users.LoggedOnID()) && Reconnect()) {
    tcLog::LogStr("Reconnected at the end: giving the check-outs back");
    m_Checkouts.ReleaseAll();
    m_Users.LogOff();
  }
  if (m_nGiveUpDeferred > 0) {
    m_bGiveUpPending = true;
    return;
  }
  tService<tiStorageWindows>().ExitApplication();
}

void tcODBCRunner::EndAfterGivingUp() {
  tiStorageWindows& windows = tService<tiStorageWindows>();
  const bool backedUp = windows.CreateAutoBackup();
  // Given up during a client's save on the document server, whose reporter
  // is the client's: the window's user is told why his program ends, and
  // whether his work is in a backup (a backup that failed was told why).
  WindowUsersReporter().Message(
      teReportSeverity::Error,
      loc::Tr(backedUp ? "ODBC_GIVEN_UP_DURING_CLIENTS_SAVE" : "ODBC_GIVEN_UP_DURING_CLIENTS_SAVE_NO_BACKUP"),
      loc::Tr("MESSAGETITLE_ERROR"));
  windows.ExitApplication();
}

void tcODBCRunner::TellWindowsUser(teReportSeverity severity, const std::wstring& text) const {
  WindowUsersReporter().Message(
      severity, text, loc::Tr(severity == teReportSeverity::Error ? "MESSAGETITLE_ERROR" : "MESSAGETITLE_WARNING"));
}

tiReporter& tcODBCRunner::WindowUsersReporter() const {
  tiReporter* own = m_IO.GetOwnerReporter();
  return own ? *own : tReporterOf(nullptr);
}

tcODBCRunner::tcGiveUpAfter::~tcGiveUpAfter() {
  if (--m_Runner.m_nGiveUpDeferred > 0 || !m_Runner.m_bGiveUpPending) return;
  m_Runner.m_bGiveUpPending = false;
  m_Runner.EndAfterGivingUp();
}

bool tcODBCRunner::tcSaveClaim::Abandon() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  if (m_State == kCommitting) return false;
  m_State = kAbandoned;
  return true;
}

bool tcODBCRunner::tcSaveClaim::Commits() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  if (m_State == kAbandoned) return false;
  m_State = kCommitting;
  return true;
}

tcODBCRunner::tcClaimedSave::tcClaimedSave(tcODBCRunner& runner, std::shared_ptr<tcSaveClaim> claim)
    : m_Runner(runner), m_pBefore(std::move(runner.m_pClaim)) {
  m_Runner.m_pClaim = std::move(claim);
}

tcODBCRunner::tcClaimedSave::~tcClaimedSave() { m_Runner.m_pClaim = std::move(m_pBefore); }

bool tcODBCRunner::Retrying(tsCallSite site, const std::function<bool()>& step, const std::function<void()>& again) {
  for (;;) {
    if (step()) return true;
    if (HandleReconnect(site) != RECONNECT_RECONNECTED) return false;
    if (again) again();
  }
}

bool tcODBCRunner::ReadStoredRights(std::optional<tcStoredRightsAtWork>& stored, tcDocument* doc, tsCallSite site) {
  return Retrying(site, [&] {
    stored.reset();
    stored.emplace(m_Users, doc);
    return !stored->Unread();
  });
}

bool tcODBCRunner::ReadStoredRightsOrTell(std::optional<tcStoredRightsAtWork>& stored, tcDocument* doc,
                                          tsCallSite site) {
  if (ReadStoredRights(stored, doc, site)) return true;
  kwLog(L"Refused: the stored rights of the user at work could not be read");
  tReporterOf(&m_IO).Message(teReportSeverity::Warning, loc::Tr("ODBC_RIGHTS_NOT_READ"),
                             loc::Tr("MESSAGETITLE_WARNING"));
  return false;
}

// ---------------------------------------------------------------------------
// Attempts of a transaction

tcODBCRunner::tcAttempt::tcAttempt(const tcODBCRunner& runner, std::vector<tcDbTable*> tables)
    : m_Runner(runner), m_aTables(std::move(tables)), m_nGeneration(runner.m_Connection.Generation()) {}

void tcODBCRunner::tcAttempt::RollBack() {
  // Tables replaced under the attempt stay valid (retired): rolling them
  // back does nothing.
  for (tcDbTable* t : m_aTables)
    if (t && t->IsInTransaction()) t->EndAtomicTransaction(false);
}

bool tcODBCRunner::tcAttempt::Replaced() const { return m_nGeneration != m_Runner.m_Connection.Generation(); }

bool tcODBCRunner::AfterFailedStep(tcAttempt& attempt, const std::wstring& problem, tsCallSite site) {
  if (attempt.Replaced() && m_Connection.Main() && !Lost()) {
    tcLog::LogStr("The connection was replaced during the save: starting again");
    attempt.RollBack();
    return true;
  }
  attempt.RollBack();
  if (!Lost()) {
    if (!problem.empty()) m_IO.AddSaveProblem(teReportSeverity::Error, problem);
    return false;
  }
  if (HandleReconnect(site) == RECONNECT_RECONNECTED) return true;
  // The step's own words would name a cause that is not the one.
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      loc::Tr("ODBC_UNREACHABLE_NOTHING_SAVED"));
  return false;
}
