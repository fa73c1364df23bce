#pragma once
// tcDocLockRequest: the document lock taken for this IO's user, in these
// steps:
//
//  1. the info row's lock set where it is 0, and read back: another user
//     may have won. A lock that names this user already is another
//     session's of the account (the lock is the session's that took it) and
//     is waited for as another user's, unless the request takes over the
//     lock an ended session of the account left (the opening, where no
//     other session of the account runs). A lock another user holds is
//     waited for: the wait window names the holder (with "Force logoff"
//     for a stale logon of another account) until the lock is given back
//     or its holder logs off, whose lock is then taken over; a lock left by
//     a user no longer logged on is taken over at once. Without user
//     interaction, or with the window closed, the request is refused and
//     the user told who holds the lock;
//  2. the wait until every other user has logged off: the wait window lists
//     them (refreshed every 250 ms, with "Force logoff" for stale logons);
//     without user interaction the wait ends at once while others are on;
//  3. given up (the window closed, nobody to wait with): the lock goes back.
//
// A reconnect on the way keeps the lock and ends the request as granted.
#include <cstdint>
#include <string>

class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
struct tsODBCState;

class tcDocLockRequest {
 public:
  // tables: the info row and the users read; connection: the main
  // connection they are on; runner: the reconnect after a lost connection;
  // users: this IO's user, and the stale logons forced off; state: whether
  // this IO holds the lock.
  // takeOverOwn: a lock naming this user that this IO does not hold is
  // taken up as this IO's (one an ended session of the account left).
  tcDocLockRequest(tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner, tcODBCUsers& users,
                   tsODBCState& state, bool takeOverOwn = false);
  tcDocLockRequest(const tcDocLockRequest&) = delete;
  tcDocLockRequest& operator=(const tcDocLockRequest&) = delete;
  // Whether this IO holds the lock now.
  bool Run();

 private:
  bool Take();
  struct tsHolder {
    std::wstring name;
    bool loggedOn = false;
  };
  // The lock holder's name and logged-on mark (none: no such user); false
  // where the users could not be read.
  bool ReadHolder(int32_t holder, tsHolder& who);
  // The info row's lock holder; -1 where it could not be read.
  int32_t ReadLock();
  // The wait while the holder keeps the lock: true when it is to be read
  // again (given back, taken by another, its holder gone, a reconnect);
  // false when given up, the user told who holds it.
  bool AwaitRelease(int32_t holder, const std::wstring& name);
  std::wstring HeldSentence(int32_t holder, const std::wstring& name) const;
  // True when the others have gone (or a reconnect keeps the lock).
  bool WaitForOthersToLogOff();
  // True where a reconnect keeps the lock instead.
  bool GiveBack();
  bool Lost() const;

  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tsODBCState& m_State;
  const int32_t m_nUser;
  const bool m_bTakeOverOwn;
};
