#include "storage/DocLockRequest.h"

#include <memory>
#include <string>
#include <vector>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Assert.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/StorageUI.h"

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

bool tcDocLockRequest::Run() {
  if (!Take()) return false;
  if (WaitForOthersToLogOff()) return true;
  // Given up: the lock goes back (a reconnect on the way keeps it).
  if (GiveBack()) return true;
  m_State.bDocLocked = false;
  return false;
}

bool tcDocLockRequest::Take() {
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
    if (holder != 0 && holder != m_nUser) return false;
    // Held under this user's name by another session of the account.
    if (holder == m_nUser && !m_bTakeOverOwn) return false;
    info->StartAtomicTransaction();
    if (holder == 0 &&
        !info->Update("iWi", L"database_lock_user_id", m_nUser, L"database_lock_user_id", int32_t(0))) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      info->EndAtomicTransaction(false);
      return false;
    }
    m_State.bDocLocked = true;
    info->EndAtomicTransaction(true);
    // Read again: another user may have won the race.
    if (!info->StartRead("", "") || !info->GetRow()) {
      if (info->IsReading()) info->EndRead(true);
      m_State.bDocLocked = false;
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      m_Connection.EndReadTransaction();
      return false;
    }
    const int32_t now = info->GetInt(5);
    info->EndRead(true);
    m_Connection.EndReadTransaction();
    if (now != m_nUser) {
      m_State.bDocLocked = false;
      return false;
    }
  }
  return true;
}

bool tcDocLockRequest::WaitForOthersToLogOff() {
  std::unique_ptr<tcDocLockWindow> window;
  std::vector<std::wstring> shown;
  bool first = true;
  for (;;) {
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
    if (Lost()) {
      // The lock stays; the wait is given up with it held.
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return true;
      break;
    }
    m_Connection.EndReadTransaction();
    if (names.empty()) return true;
    // Nobody to wait with: the others are still on.
    if (tAppUnattended()) break;
    if (!window) {
      window.reset(tService<tiStorageWindows>().DocLockWindow(
          {[this] { return m_Users.MayForceLogoff(); },
           [this](const std::vector<std::wstring>& n) { m_Users.ForceLogoff(n); }}));
      if (!window) break;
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
