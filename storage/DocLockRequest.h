#pragma once
// tcDocLockRequest: the document lock taken for this IO's user, in these
// steps:
//
//  1. the info row's lock set where it is 0, and read back: another user
//     may have won. A lock that names this user already is another
//     session's of the account (the lock is the session's that took it) and
//     is refused, unless the request takes over the lock an ended session
//     of the account left (the opening, where no other session of the
//     account runs);
//  2. the wait until every other user has logged off: the wait window lists
//     them (refreshed every 250 ms, with "Force logoff" for stale logons);
//     without user interaction the wait ends at once while others are on;
//  3. given up (the window closed, nobody to wait with): the lock goes back.
//
// A reconnect on the way keeps the lock and ends the request as granted.
#include <cstdint>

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
