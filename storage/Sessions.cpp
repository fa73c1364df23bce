#include "storage/Sessions.h"

#include <wx/utils.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>

#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"

#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"

namespace {
bool Lost(const tcDb* db) { return db && db->IsConnectionLost(); }
}  // namespace

bool tcSessions::EnsureTable() {
  tcDbTable* t = m_Tables.Sessions();
  tcDb* db = m_Connection.Main();
  if (!t || !db) return false;
  if (t->IsOpen() || t->Open(true)) return true;
  if (db->IsConnectionLost()) return false;
  // Nothing else is open at the log-on: on MariaDB a new table commits the
  // connection's transaction.
  m_Connection.EndReadTransaction();
  // The error text is copied before the rollback, which could replace it. The rollback is needed
  // because PostgreSQL refuses further statements in a transaction after one has failed, the
  // second Open included.
  if (t->CreateTable(true)) {
    kwLog(L"The sessions table was made: each session of an account has a row from now on");
    return true;
  }
  const std::wstring why = db->GetLastError();
  if (!db->IsConnectionLost()) db->RollbackTrans();
  // Another session may have made it meanwhile.
  if (t->Open(true)) return true;
  kwLog(L"The sessions table could not be made (%ls): the logged-on count alone tells the sessions", why.c_str());
  return false;
}

bool tcSessions::InsertOwn() {
  tcDbTable* t = m_Tables.Sessions();
  const std::wstring host = OwnHost();
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int32_t> pick(1, 0x7FFFFFFF);
  // A random id: a taken one (the key refuses it) is drawn again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int32_t id = pick(random);
    if (!t->StartAtomicTransaction()) return false;
    const bool ok = t->InsertRow("??nn?", id, static_cast<int32_t>(m_nUser), host.c_str());
    if (t->EndAtomicTransaction(ok) && ok) {
      m_nID = id;
      return true;
    }
    if (Lost(m_Connection.Main())) return false;
  }
  return false;
}

bool tcSessions::ReadOthers(const wxDateTime& now) {
  m_aOthers.clear();
  tcDbTable* t = m_Tables.Sessions();
  if (!t->StartRead(t->Col("session_id"), t->Col("user_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(m_nUser))}))
    return false;
  while (t->GetRow()) {
    const int32_t id = t->GetInt(0);
    if (id == m_nID) continue;
    const wxDateTime seen = t->GetDateTime(3);
    // A mark 599 seconds old is live, one of 600 is stale. Both times must be valid for a row to
    // count as live.
    const bool live = seen.IsValid() && now.IsValid() && (now - seen).GetSeconds() < kStaleAfterSeconds;
    m_aOthers.push_back({id, seen, t->GetString(4).ToStdWstring(), live});
  }
  t->EndRead(true);
  m_Connection.EndReadTransaction();
  // A connection lost midway ends the row loop like the last row does, so only this check tells a
  // full list from a cut one.
  return !Lost(m_Connection.Main());
}

bool tcSessions::Open(uint32_t userID, int32_t counted) {
  m_nUser = userID;
  m_nID = 0;
  m_aOthers.clear();
  m_nUncounted = std::max<int32_t>(0, counted);
  if (!EnsureTable() || !InsertOwn()) return false;
  // The server's time now, as the others' marks are stamped.
  tcDbTable* t = m_Tables.Sessions();
  wxDateTime now;
  if (t->StartAtomicTransaction()) {
    const bool ok = t->Update("nWi", L"seen", L"session_id", m_nID);
    if (ok && t->HasLastNow()) now = t->GetLastNow();
    t->EndAtomicTransaction(ok);
  }
  m_Now = now;
  if (!ReadOthers(now)) {
    kwLog(L"The other sessions of user %u could not be read", userID);
    m_aOthers.clear();
  }
  // What the count holds beyond the rows: sessions of older programs.
  m_nUncounted = std::max<int32_t>(0, counted - static_cast<int32_t>(m_aOthers.size()));
  kwLog(L"Session %d of user %u: %d other sessions with rows (%d live), %d counted without one", m_nID, userID,
        static_cast<int>(m_aOthers.size()),
        static_cast<int>(std::count_if(m_aOthers.begin(), m_aOthers.end(), [](const tsOther& o) { return o.live; })),
        m_nUncounted);
  return true;
}

bool tcSessions::AnyLiveElsewhere() const {
  return std::any_of(m_aOthers.begin(), m_aOthers.end(), [](const tsOther& o) { return o.live; });
}

void tcSessions::RemoveStale() {
  tcDbTable* t = m_Tables.Sessions();
  int removed = 0;
  if (m_nID && t && t->IsOpen() && t->StartAtomicTransaction()) {
    bool ok = true;
    for (const tsOther& o : m_aOthers)
      if (!o.live && ok) {
        // After the first failed delete the rest are skipped, and the whole transaction fails with
        // it.
        ok = t->Delete(t->Col("session_id") + wxString::Format(" = %d", o.id));
        ++removed;
      }
    // Nothing was removed for good unless the transaction ended well, so the count and the list
    // below then stay as they are.
    if (!t->EndAtomicTransaction(ok) || !ok) removed = 0;
  }
  // Only rows whose own marks show them stale: a live session stays
  // counted whatever the user answered, and so does one counted without a
  // row (an older program's: nothing shows whether it still runs).
  if (removed > 0) m_Users.ChangeLoggedOnCount(m_nUser, -removed);
  kwLog(L"Take-over: %d stale sessions taken off; %d live ones and %d counted without a row stay", removed,
        static_cast<int>(std::count_if(m_aOthers.begin(), m_aOthers.end(), [](const tsOther& o) { return o.live; })),
        m_nUncounted);
  if (removed > 0)
    m_aOthers.erase(std::remove_if(m_aOthers.begin(), m_aOthers.end(), [](const tsOther& o) { return !o.live; }),
                    m_aOthers.end());
}

void tcSessions::KeepAlive(int64_t nowMs) {
  if (!m_nID || (m_nLastRenew >= 0 && nowMs - m_nLastRenew < kRenewEveryMs)) return;
  tcDbTable* t = m_Tables.Sessions();
  if (!t || !t->IsOpen()) return;
  // Noted before the table is asked, so a poll that fails also waits out the interval instead of
  // trying again at once.
  m_nLastRenew = nowMs;
  bool present = false;
  if (t->StartRead("", t->Col("session_id") + " = ?", {tsDbValue::Int(m_nID)})) {
    present = t->GetRow();
    t->EndRead(true);
  }
  if (Lost(m_Connection.Main())) return;
  if (!present) {
    // Taken away (a forced log-off, or another session of the account that
    // found this one stale): this session runs, it counts again.
    kwLog(L"The row of session %d went: it is written again", m_nID);
    // InsertOwn draws a new id, so the session goes on under another one. If it fails, the old id
    // stays and a later poll finds the row missing and tries again.
    if (InsertOwn()) m_Users.ChangeLoggedOnCount(m_nUser, 1);
    return;
  }
  if (!t->StartAtomicTransaction()) return;
  const bool ok = t->Update("nWi", L"seen", L"session_id", m_nID);
  t->EndAtomicTransaction(ok);
}

void tcSessions::Close() {
  tcDbTable* t = m_Tables.Sessions();
  if (m_nID && t && t->IsOpen() && t->StartAtomicTransaction()) {
    const bool ok = t->Delete(t->Col("session_id") + wxString::Format(" = %d", m_nID));
    t->EndAtomicTransaction(ok);
  }
  // Cleared even if the delete failed, so that a late KeepAlive can't write the row back.
  m_nID = 0;
}

bool tcSessions::RemoveOfUser(uint32_t userID) {
  tcDbTable* t = m_Tables.Sessions();
  // Without an open table there are no rows to remove, which counts as success.
  if (!t || !t->IsOpen()) return true;
  if (!t->StartAtomicTransaction()) return false;
  const bool ok = t->Delete(t->Col("user_id") + wxString::Format(" = %u", userID));
  return t->EndAtomicTransaction(ok) && ok;
}

std::wstring tcSessions::Describe(const tsOther& other) {
  const std::wstring host = other.host.empty() ? loc::Tr("SESSION_HOST_NOT_NAMED") : other.host;
  if (!other.seen.IsValid()) return host;
  return loc::TrFill(other.live ? "SESSION_AT_WORK_AT" : "SESSION_LAST_AT_WORK_AT",
                     {host, other.seen.Format("%Y-%m-%d %H:%M").ToStdWstring()});
}

std::wstring tcSessions::OwnHost() {
  return tFromUTF8(tHostName()) + L" (process " + std::to_wstring(static_cast<long>(getpid())) + L")";
}

bool tcSessions::ProcessOf(const std::wstring& host, std::wstring& machine, long& pid) {
  static const std::wstring mark = L" (process ";
  const size_t at = host.rfind(mark);
  if (at == std::wstring::npos || at == 0 || host.back() != L')') return false;
  const std::wstring number = host.substr(at + mark.size(), host.size() - at - mark.size() - 1);
  if (number.empty() || number.size() > 9 || number.find_first_not_of(L"0123456789") != std::wstring::npos)
    return false;
  machine = host.substr(0, at);
  pid = std::stol(number);
  return pid > 0;
}

bool tcSessions::ReadEndedAccounts(std::vector<std::pair<uint32_t, std::vector<int32_t>>>& ended) {
  ended.clear();
  tcDbTable* t = m_Tables.Sessions();
  if (!m_nID || !t || !t->IsOpen()) return true;
  const std::wstring here = tFromUTF8(tHostName());
  // Per account: the rows of sessions that ended, and whether one may run.
  std::map<uint32_t, std::pair<std::vector<int32_t>, bool>> accounts;
  if (!t->StartRead("", "")) return false;
  while (t->GetRow()) {
    const int32_t id = t->GetInt(0);
    const uint32_t user = static_cast<uint32_t>(t->GetInt(1));
    if (id == m_nID || user == m_nUser) continue;
    const wxDateTime started = t->GetDateTime(2), seen = t->GetDateTime(3);
    std::wstring machine;
    long pid = 0;
    // A process of this computer is asked (one that runs may be busy past
    // its mark, a long save), and whether it is the session's or a younger
    // one the system gave its number since; one of another computer is
    // known by its mark alone.
    const bool ofHere = ProcessOf(t->GetString(4).ToStdWstring(), machine, pid) && machine == here;
    const bool gone = ofHere && pid != static_cast<long>(getpid()) && !tProcessRuns(pid);
    const bool ended = ofHere ? gone || NumberTakenSince(pid, started)
                              : seen.IsValid() && m_Now.IsValid() && (m_Now - seen).GetSeconds() >= kStaleAfterSeconds;
    auto& account = accounts[user];
    if (ended)
      account.first.push_back(id);
    else
      account.second = true;
  }
  t->EndRead(true);
  m_Connection.EndReadTransaction();
  if (Lost(m_Connection.Main())) return false;
  for (auto& [user, rows] : accounts)
    if (!rows.second && !rows.first.empty()) ended.emplace_back(user, std::move(rows.first));
  return true;
}

bool tcSessions::NumberTakenSince(long pid, const wxDateTime& started) const {
  if (!started.IsValid() || !m_Now.IsValid()) return false;
  const long long processMs = tProcessAgeMs(pid);
  if (processMs < 0) return false;
  // The session's age by the server's clock, the process's by this
  // computer's: each measured on one clock, so they compare whatever the
  // two clocks say. A session starts after its process; the margin leaves
  // room for a step of the server's clock meanwhile.
  const long long sessionMs = (m_Now - started).GetMilliseconds().GetValue();
  return sessionMs - processMs > static_cast<long long>(kStaleAfterSeconds) * 1000;
}

bool tcSessions::RemoveRows(const std::vector<int32_t>& ids) {
  tcDbTable* t = m_Tables.Sessions();
  if (!t || !t->IsOpen() || !t->StartAtomicTransaction()) return false;
  bool ok = true;
  for (int32_t id : ids)
    if (ok) ok = t->Delete(t->Col("session_id") + wxString::Format(" = %d", id));
  return t->EndAtomicTransaction(ok) && ok;
}
