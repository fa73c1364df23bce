/*
 * Sets this user's id in the lock column of the info row, reads it back to see who won, then polls
 * the users table until nobody else is logged on. Run drives the steps, and the state's bDocLocked
 * flag links them: Take loops until it is set, and Run clears it once the lock has gone back.
 * Database failures go through the runner's HandleReconnect, after which Take starts its round
 * again while the later steps end the request as granted. Reads are closed before any waiting, so
 * no read stays open while a window is shown.
 */
#include "storage/DocLockRequest.h"

#include <memory>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "common/Reporters.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/StorageUI.h"
#include "storage/odbc/DbTable.h"

tcDocLockRequest::tcDocLockRequest(tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                                   tcODBCUsers& users, tsODBCState& state, bool takeOverOwn)
    : m_Tables(tables),
      m_Connection(connection),
      m_Runner(runner),
      m_Users(users),
      m_State(state),
      m_nUser(static_cast<int32_t>(users.CurrentID())),
      m_bTakeOverOwn(takeOverOwn) {}

bool tcDocLockRequest::Lost() const {
  const tcDb* db = m_Connection.Main();
  return db && db->IsConnectionLost();
}

// When bDocLocked is already set, Take returns at once and only the wait for the others runs.
// Giving up that wait releases the lock even if it was held before this call.
bool tcDocLockRequest::Run() {
  if (!Take()) return false;
  if (WaitForOthersToLogOff()) return true;
  // Given up: the lock goes back (a reconnect on the way keeps it).
  if (GiveBack()) return true;
  m_State.bDocLocked = false;
  return false;
}

bool tcDocLockRequest::Take() {
  // Each retry starts from a fresh read of the row, because the holder may have changed during a
  // wait or a reconnect.
  while (!m_State.bDocLocked) {
    tcDbTable* info = m_Tables.Info();
    if (!info) return false;
    if (!info->StartRead("", "")) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    if (!info->GetRow()) {
      info->EndRead(true);
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      m_Connection.EndReadTransaction();
      return false;
    }
    const int32_t holder = info->GetInt(5);
    info->EndRead(true);
    m_Connection.EndReadTransaction();
    // The value the lock is set over: free, or left by a holder who is gone.
    int32_t from = 0;
    // Skipped for a free lock and for an own lock that may be taken up; in both cases from stays
    // 0.
    if (holder != 0 && !(holder == m_nUser && m_bTakeOverOwn)) {
      tsHolder who;
      if (!ReadHolder(holder, who)) {
        if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        return false;
      }
      // The logged-on mark is kept per user, so it cannot tell this account's sessions apart; an
      // own lock therefore goes to the wait instead.
      if (holder != m_nUser && !who.loggedOn) {
        // Left by a user no longer logged on (as the opening ignores it).
        tcLog::LogStr("Taking over the document lock of a user who is not logged on");
        from = holder;
      } else if (AwaitRelease(holder, who.name)) {
        continue;
      } else {
        return false;
      }
    }
    info->StartAtomicTransaction();
    // The update is conditional on the value just read. If users 7 and 9 both read 0 and 7 commits
    // first, the row no longer matches 0 for 9, whose read back then finds 7. An own lock being
    // taken up already holds the right value and needs no update.
    if (holder != m_nUser &&
        !info->Update("iWi", L"database_lock_user_id", m_nUser, L"database_lock_user_id", from)) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      info->EndAtomicTransaction(false);
      return false;
    }
    m_State.bDocLocked = true;
    info->EndAtomicTransaction(true);
    // Read again: another user may have won the race.
    if (!info->StartRead("", "") || !info->GetRow()) {
      // Either call may have failed, so the read is ended only if it was started.
      if (info->IsReading()) info->EndRead(true);
      // Cleared before the retry, since the loop would otherwise end as granted without the read
      // back having confirmed the winner.
      m_State.bDocLocked = false;
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      m_Connection.EndReadTransaction();
      return false;
    }
    const int32_t now = info->GetInt(5);
    info->EndRead(true);
    m_Connection.EndReadTransaction();
    if (now != m_nUser) {
      // Lost the race: the winner is waited for as any holder.
      m_State.bDocLocked = false;
      continue;
    }
  }
  return true;
}

bool tcDocLockRequest::ReadHolder(int32_t holder, tsHolder& who) {
  tcDbTable* users = m_Tables.Users();
  if (!users || !users->StartRead("", users->Col("user_id") + " = ?", {tsDbValue::Int(holder)})) return false;
  // A holder without a row in the users table keeps these defaults, so it counts as logged off and
  // its lock can be taken over.
  who = tsHolder();
  if (users->GetRow()) {
    who.name = users->GetString(1).ToStdWstring();
    who.loggedOn = users->GetInt(5) > 0;
  }
  users->EndRead(true);
  // A broken connection can also end the rows early. Without this check a holder who is still
  // working could pass for one who has logged off, and lose the lock.
  if (Lost()) return false;
  m_Connection.EndReadTransaction();
  return true;
}

int32_t tcDocLockRequest::ReadLock() {
  tcDbTable* info = m_Tables.Info();
  if (!info || !info->StartRead("", "")) return -1;
  // Kept apart from 0, which means the lock is free: a failed read must not look like a release.
  int32_t holder = -1;
  if (info->GetRow()) holder = info->GetInt(5);
  info->EndRead(true);
  if (Lost()) return -1;
  m_Connection.EndReadTransaction();
  return holder;
}

std::wstring tcDocLockRequest::HeldSentence(int32_t holder, const std::wstring& name) const {
  const std::wstring who = name.empty() ? loc::Tr("DOCLOCK_ANOTHER_USER") : name;
  if (holder == m_nUser) return loc::TrFill("DOCLOCK_HELD_BY_OWN_SESSION", {who});
  return loc::TrFill("DOCLOCK_HELD_BY", {who, who});
}

// True does not grant the lock; it only sends Take round again. If holder 7 logs off, the next
// round reads 7 once more, finds it logged off and updates the row from 7 to this user.
bool tcDocLockRequest::AwaitRelease(int32_t holder, const std::wstring& name) {
  tcLog::LogStr("The document lock is held by another session");
  auto refuse = [&] {
    m_Users.Reporter().Message(teReportSeverity::Warning, HeldSentence(holder, name), loc::Tr("DOCLOCK_HELD_TITLE"));
    return false;
  };
  // Nobody to wait with.
  if (tAppUnattended()) return refuse();
  // Forcing off this account's own logon would end this session too.
  const bool other = holder != m_nUser;
  std::unique_ptr<tcDocLockWindow> window(tService<tiStorageWindows>().DocLockWindow(
      {[this, other] { return other && m_Users.MayForceLogoff(); },
       [this, other](const std::vector<std::wstring>& n) {
         if (other) m_Users.ForceLogoff(n);
       }}));
  if (!window) return refuse();
  window->SetNames({name.empty() ? L"?" : name});
  for (;;) {
    window->Pause(250);
    if (window->IsClosed()) return refuse();
    const int32_t now = ReadLock();
    if (now < 0) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
      return refuse();
    }
    // Given back, or taken over by yet another session: read again.
    if (now != holder) return true;
    // For this account's own other session only a change of the lock ends the wait, as its
    // logged-on mark says nothing about that session.
    if (other) {
      tsHolder who;
      if (!ReadHolder(holder, who)) {
        if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
        return refuse();
      }
      // Logged off (or forced off): the lock it left is taken over.
      if (!who.loggedOn) return true;
    }
  }
}

bool tcDocLockRequest::WaitForOthersToLogOff() {
  std::unique_ptr<tcDocLockWindow> window;
  std::vector<std::wstring> shown;
  bool first = true;
  for (;;) {
    // Tested before the next read, so closing the window during the pause gives up even if the
    // others have just left.
    if (window && window->IsClosed()) break;
    tcDbTable* users = m_Tables.Users();
    if (!users || !users->StartRead("", "")) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
      break;
    }
    std::vector<std::wstring> names;
    while (users->GetRow())
      if (users->GetInt(0) != m_nUser && users->GetInt(5) > 0) names.push_back(users->GetString(1).ToStdWstring());
    users->EndRead(true);
    // Checked before the names are used: a list cut short by a lost connection could be empty and
    // be taken for everyone having logged off.
    if (Lost()) {
      // The lock stays; the wait is given up with it held.
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
      break;
    }
    m_Connection.EndReadTransaction();
    if (names.empty()) return true;
    // Nobody to wait with: the others are still on, and the one who asked
    // is told who they are (closing the window, he gave up himself).
    auto stillOn = [this, &names] {
      m_Users.Reporter().Message(teReportSeverity::Warning,
                                 loc::TrFill("DOCLOCK_USERS_STILL_ON", {tEntryNamesListed(names)}),
                                 loc::Tr("DOCLOCK_HELD_TITLE"));
    };
    if (tAppUnattended()) {
      stillOn();
      break;
    }
    // Created only once somebody is found logged on, so no window appears when the user is alone;
    // later rounds reuse it.
    if (!window) {
      window.reset(tService<tiStorageWindows>().DocLockWindow(
          {[this] { return m_Users.MayForceLogoff(); },
           [this](const std::vector<std::wstring>& n) { m_Users.ForceLogoff(n); }}));
      if (!window) {
        stillOn();
        break;
      }
    }
    if (first || names.size() != shown.size()) {
      window->SetNames(names);
      shown = names;
    }
    first = false;
    window->Pause(250);
  }
  return false;
}

bool tcDocLockRequest::GiveBack() {
  for (;;) {
    tcDbTable* info = m_Tables.Info();
    if (!info) break;
    info->StartAtomicTransaction();
    // Zeroed only where the row still names this user, so a lock that has meanwhile passed to
    // somebody else is left alone.
    if (!info->Update("iWi", L"database_lock_user_id", int32_t(0), L"database_lock_user_id", m_nUser)) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
      info->EndAtomicTransaction(false);
      tAssert("ODBC", __LINE__, "unlock");
      break;
    }
    info->EndAtomicTransaction(true);
    break;
  }
  return false;
}
