#pragma once
// tcLogOn: the person logged on to a database document at its opening, in
// these steps:
//
//  1. the user: the stress tester's own, or the given credentials (their
//     check beside the reading of the load's first phases where the IO
//     reads ahead), else asked for until they pass or the user gives up;
//  2. the user's logged-on count as stored;
//  3. a database of the old text handling: an administrator agrees to its
//     update, any other user is told it can't be opened;
//  4. this session's row (tcSessions) and the account's other sessions
//     read: another session of the account is told about;
//  5. this session counts itself in the account's sessions.
#include <cstdint>

class tcIO;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
class tcReadAhead;
class tcUser;

class tcLogOn {
 public:
  // io: the IO whose document's user manager takes the user, with its data
  // source, the credentials given and the reporter that asks for them;
  // tables and runner: the users table read, the reconnect; users: the
  // logged-on counts and the sessions; readAhead: the check of the given
  // credentials beside the load's first phases.
  tcLogOn(tcIO& io, tcODBCTables& tables, tcODBCRunner& runner, tcODBCUsers& users, tcReadAhead& readAhead)
      : m_IO(io), m_Tables(tables), m_Runner(runner), m_Users(users), m_ReadAhead(readAhead) {}
  tcLogOn(const tcLogOn&) = delete;
  tcLogOn& operator=(const tcLogOn&) = delete;
  // 1 logged on, 0 not (declined), -1 the users could not be read.
  int Run();

 private:
  int StressTester();
  int NamedUser();
  bool ReadLoggedInMark(int32_t id, int32_t& loggedIn);
  bool AcceptsTextHandling(const tcUser& current);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcReadAhead& m_ReadAhead;
};
