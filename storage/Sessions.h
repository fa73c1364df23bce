#pragma once
// tcSessions: the open sessions of a database document's accounts, a row
// each in the sessions table (session id, user, started, last seen, host).
// A session writes its row when its user logs on and takes it away when it
// ends; while it runs, its polls renew its mark (the last-seen stamp, server
// time, at most once a minute). Another session of the account is stale
// when its own mark is older than ten minutes: it ended without logging off
// (the program or its computer stopped), or has not polled for that long.
//
// The users' loggedin column goes on counting the open sessions, as older
// programs read it: a session's row and its one in the count come and go
// together (a row removed by a take-over or a forced log-off takes its one
// along; a session that finds its row gone puts both back). Sessions an
// older program counted without a row are what the count holds beyond the
// rows. A database made before the table was kept gets it at the first
// log-on that may create it; where it may not, the count alone tells.
#include <wx/datetime.h>

#include <cstdint>
#include <string>
#include <vector>

class tcODBCConnection;
class tcODBCTables;
class tcODBCUsers;

class tcSessions {
 public:
  // tables: the sessions table; connection: the main connection it is on;
  // users: the logged-on counts a session's row comes and goes with.
  tcSessions(tcODBCTables& tables, tcODBCConnection& connection, tcODBCUsers& users)
      : m_Tables(tables), m_Connection(connection), m_Users(users) {}
  tcSessions(const tcSessions&) = delete;
  tcSessions& operator=(const tcSessions&) = delete;

  // No sign of life for this long: a session is stale.
  static constexpr int kStaleAfterSeconds = 600;
  // A session renews its mark at most this often.
  static constexpr int64_t kRenewEveryMs = 60000;

  struct tsOther {
    int32_t id;
    wxDateTime seen;
    std::wstring host;
    bool live;
  };

  // At the log-on, before this session counts itself in: its row written
  // (the table made where the database lacks it) and the account's other
  // sessions read; counted is the account's loggedin count as stored. False
  // where the database keeps no rows of sessions (the count tells alone).
  bool Open(uint32_t userID, int32_t counted);
  // The account's other sessions the opening found (rows), and those an
  // older program counted without a row.
  const std::vector<tsOther>& Others() const { return m_aOthers; }
  int Uncounted() const { return m_nUncounted; }
  bool AnyElsewhere() const { return !m_aOthers.empty() || m_nUncounted > 0; }
  bool AnyLiveElsewhere() const;
  // The user says the other sessions no longer run (their check-outs are
  // taken over): the rows whose marks show them stale go, each with its
  // one of the count; live ones stay, counted.
  void RemoveStale();
  // The poll: the mark renewed when kRenewEveryMs passed since the last
  // (nowMs: the poll's clock); a row that went (a forced log-off, a
  // take-over that found this session stale) is put back with its count.
  void KeepAlive(int64_t nowMs);
  // The session ends: its row goes (the caller takes its count off).
  void Close();
  // Every row of the user (a forced log-off), inside the caller's
  // transaction.
  bool RemoveOfUser(uint32_t userID);
  bool HasRow() const { return m_nID != 0; }
  int32_t ID() const { return m_nID; }
  // The text of an other session for the user: host and last sign of life.
  static std::wstring Describe(const tsOther& other);

  // Sessions of other accounts that ended without logging off: a row whose
  // process on this computer is gone (its host names this computer and the
  // process, "box (process 4242)"; one that runs is at work, whatever its
  // mark, unless it started more than kStaleAfterSeconds after the row:
  // the system gave the number to another program once the session's
  // process had ended), or one of another computer whose mark is older than
  // kStaleAfterSeconds by the server's time at this session's opening.
  // Only accounts none of whose rows is of a session that may run are
  // given, each with the ids of its rows. False when they could not be
  // read (none given then).
  bool ReadEndedAccounts(std::vector<std::pair<uint32_t, std::vector<int32_t>>>& ended);
  // Those rows taken away, inside the caller's transaction.
  bool RemoveRows(const std::vector<int32_t>& ids);
  // This session's host as its row names it: the computer and the process.
  static std::wstring OwnHost();
  // The computer and the process a row's host names; false for a host
  // without them (an older row, or one written by hand).
  static bool ProcessOf(const std::wstring& host, std::wstring& machine, long& pid);

 private:
  bool EnsureTable();
  bool InsertOwn();
  bool ReadOthers(const wxDateTime& now);
  // Whether the process that has the number on this computer now started
  // more than kStaleAfterSeconds after a session whose row was started
  // then (by the server's time at this session's opening); false where
  // either is not known.
  bool NumberTakenSince(long pid, const wxDateTime& started) const;

  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCUsers& m_Users;
  uint32_t m_nUser = 0;
  int32_t m_nID = 0;
  std::vector<tsOther> m_aOthers;
  // The server's time at the opening (invalid where unread).
  wxDateTime m_Now;
  int m_nUncounted = 0;
  int64_t m_nLastRenew = -1;
};
