#pragma once
// tcODBCRunner: what a failed database call of the database IO comes to.
// The steps that talk to the database run through it, and it alone
// reconnects:
//
// - a failure with the connection intact stands;
// - a failure on a lost connection reconnects: the reconnect window (the
//   reporter's progress window with Cancel) where a user watches, else
//   attempts for a bounded time (tGetUnattendedReconnectSeconds);
//   reconnected, the step runs again;
// - given up (Cancel, or the time is up), the session ends: automatic
//   backup, error log, this IO's check-outs given back and its user logged
//   off where the database answers once more, the application asked to
//   end.
//
// A transaction over several tables (a save) runs in attempts (tcAttempt):
// a failed step rolls back every table of the attempt, and the attempt
// starts again from its beginning after a reconnect, or when a step below
// reconnected on its own (the tables the attempt holds went with their
// connection).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "fendcore/io/Reporter.h"

class tcCheckoutKeeper;
class tcDbTable;
class tcIO;
class tcODBCConnection;
class tcODBCTables;
class tcDocument;
class tcODBCUsers;
class tcStoredRightsAtWork;
class tcReadAhead;

// Outcomes of the reconnect procedure.
enum teReconnect {
  RECONNECT_NOT_LOST,     // the connection is intact: the failure stands
  RECONNECT_RECONNECTED,  // repeat the step from its retry point
  RECONNECT_ABORTED,      // the application is ending: give up
};

// Where a database call was made, for the reconnect's log line.
struct tsCallSite {
  const char* file;
  int line;
};
#define ODBC_CALL_SITE (tsCallSite{__FILE__, __LINE__})

class tcODBCRunner {
 public:
  // io: the IO whose reporter shows the reconnect's progress and whose
  // save problems a save's failure goes to; connection, tables: closed and
  // opened again by a reconnect; users, checkouts: given back and logged
  // off at the end when the reconnect was given up; readAhead: a read ahead
  // of the log-on spoilt by a lost connection instead.
  tcODBCRunner(tcIO& io, tcODBCConnection& connection, tcODBCTables& tables, tcODBCUsers& users,
               tcCheckoutKeeper& checkouts, tcReadAhead& readAhead)
      : m_IO(io),
        m_Connection(connection),
        m_Tables(tables),
        m_Users(users),
        m_Checkouts(checkouts),
        m_ReadAhead(readAhead) {}
  tcODBCRunner(const tcODBCRunner&) = delete;
  tcODBCRunner& operator=(const tcODBCRunner&) = delete;

  // Run after a failed database call. A step reached while the reconnect
  // window waits (from its event loop), while a bulk load's workers use the
  // worker tables, or while the opening reads ahead of the log-on gets
  // RECONNECT_ABORTED at once.
  teReconnect HandleReconnect(const char* file, int line);
  teReconnect HandleReconnect(tsCallSite site) { return HandleReconnect(site.file, site.line); }
  // Closes the connection and opens it again, with its tables.
  bool Reconnect();
  // Closes every table object and connection and opens the main
  // connection and the worker connections again (the table objects are
  // made anew by tcODBCTables::Setup); silent: no prompt may be shown.
  bool Connect(bool silent);

  // Runs step until it succeeds. A failure on a lost connection reconnects
  // and runs it again, again() first (to drop what the failed run built).
  // False when the step failed with the connection intact or the
  // reconnect was given up.
  bool Retrying(tsCallSite site, const std::function<bool()>& step, const std::function<void()>& again = nullptr);
  // The user at work judged by his stored row for stored's life
  // (tcStoredRightsAtWork), the connection made again first where it was
  // lost. False where the row stays unread: he has no right then.
  bool ReadStoredRights(std::optional<tcStoredRightsAtWork>& stored, tcDocument* doc, tsCallSite site);
  // The same; where the row stays unread, the user is told through the
  // IO's reporter that what he asked for, which takes a right, is refused
  // for that (not for want of the right).
  bool ReadStoredRightsOrTell(std::optional<tcStoredRightsAtWork>& stored, tcDocument* doc, tsCallSite site);

  // One attempt of a transaction over tables of the main connection.
  class tcAttempt {
   public:
    tcAttempt(const tcODBCRunner& runner, std::vector<tcDbTable*> tables);
    tcAttempt(const tcAttempt&) = delete;
    tcAttempt& operator=(const tcAttempt&) = delete;
    // Ends every table's transaction without committing (a retired table
    // does nothing).
    void RollBack();
    // A connection was made since the attempt began: its tables are gone.
    bool Replaced() const;

   private:
    const tcODBCRunner& m_Runner;
    std::vector<tcDbTable*> m_aTables;
    uint64_t m_nGeneration;
  };
  // What a failed step of an attempt comes to: true to start the attempt
  // again (it was rolled back); false when the failure stands, with problem
  // as the save problem (none when empty), or the database could not be
  // reached, which the save problem then says instead.
  bool AfterFailedStep(tcAttempt& attempt, const std::wstring& problem, tsCallSite site);

  // While one lives, a bulk load's worker threads run on the worker
  // tables: a reconnect asked for meanwhile is left to the load, which
  // reconnects once they have ended.
  class tcBulkLoad {
   public:
    explicit tcBulkLoad(tcODBCRunner& runner) : m_Runner(runner) { ++m_Runner.m_nBulkLoadsRunning; }
    ~tcBulkLoad() { --m_Runner.m_nBulkLoadsRunning; }
    tcBulkLoad(const tcBulkLoad&) = delete;
    tcBulkLoad& operator=(const tcBulkLoad&) = delete;

   private:
    tcODBCRunner& m_Runner;
  };

  // While one lives (a save of a client's entries for the document
  // server), a reconnect given up leaves the automatic backup and the
  // program's end to the moment the last one goes: by then the save has
  // taken back what the client sent and the server did not store, which
  // the backup, the window's user's own work, must not hold as his.
  class tcGiveUpAfter {
   public:
    explicit tcGiveUpAfter(tcODBCRunner& runner) : m_Runner(runner) { ++m_Runner.m_nGiveUpDeferred; }
    ~tcGiveUpAfter();
    tcGiveUpAfter(const tcGiveUpAfter&) = delete;
    tcGiveUpAfter& operator=(const tcGiveUpAfter&) = delete;

   private:
    tcODBCRunner& m_Runner;
  };
  // A reconnect was given up and its ending waits for the last
  // tcGiveUpAfter: the connection is closed, the backup not yet written.
  bool GiveUpPending() const { return m_bGiveUpPending; }

  // While one lives, on the window's thread, the IO's saves run for a
  // client of the document server (the whole document saved at his
  // request, or his entries): what a save's poll finds of the window's own
  // work (an entry changed here that someone else changed too) is the
  // window's user's to hear (tcLostWorkWarnings::tcForWindowsUser), never
  // the client's, whose answer would carry it before the save's own words.
  class tcForAClient {
   public:
    explicit tcForAClient(tcODBCRunner& runner) : m_Runner(runner) { ++m_Runner.m_nForAClient; }
    ~tcForAClient() { --m_Runner.m_nForAClient; }
    tcForAClient(const tcForAClient&) = delete;
    tcForAClient& operator=(const tcForAClient&) = delete;

   private:
    tcODBCRunner& m_Runner;
  };
  bool SavesForAClient() const { return m_nForAClient > 0; }

  // A save run for a client of the document server, whose request may stop
  // waiting for it (the reconnect window may keep it long): once the
  // request has given it up (Abandon), the save commits nothing, however
  // its connection comes back; once the save has begun to commit
  // (Commits), the request can no longer give it up, and does not tell its
  // client that it failed. Either side may call from any thread.
  class tcSaveClaim {
   public:
    // False where the save commits already (or has committed).
    bool Abandon();
    // False where the request gave the save up.
    bool Commits();

   private:
    enum teState { kOpen, kAbandoned, kCommitting };
    std::mutex m_Mutex;
    teState m_State = kOpen;
  };
  // While one lives, on the thread of the save, the IO's saves commit only
  // as claim lets them (tcSaveClaim::Commits).
  class tcClaimedSave {
   public:
    tcClaimedSave(tcODBCRunner& runner, std::shared_ptr<tcSaveClaim> claim);
    ~tcClaimedSave();
    tcClaimedSave(const tcClaimedSave&) = delete;
    tcClaimedSave& operator=(const tcClaimedSave&) = delete;

   private:
    tcODBCRunner& m_Runner;
    std::shared_ptr<tcSaveClaim> m_pBefore;
  };
  // Whether the save may commit now: no claim, or one that lets it.
  bool MayCommit() const { return !m_pClaim || m_pClaim->Commits(); }
  // Tells the window's user (not the client whose save runs) text, as a
  // message of severity.
  void TellWindowsUser(teReportSeverity severity, const std::wstring& text) const;

 private:
  // The reconnect window's wait (none unattended): true when reconnected,
  // false when given up.
  bool WaitForConnection();
  // The reporter of the window's user: the IO's owner's (the windows' where
  // it has none). During a client's save the IO's own reporter is the
  // client's, yet the reconnect and its end are the window's user's.
  tiReporter& WindowUsersReporter() const;
  // The ending after a reconnect was given up; its backup and the
  // program's end (EndAfterGivingUp) wait for the last tcGiveUpAfter.
  void GiveUp();
  void EndAfterGivingUp();
  bool Lost() const;

  tcIO& m_IO;
  tcODBCConnection& m_Connection;
  tcODBCTables& m_Tables;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
  tcReadAhead& m_ReadAhead;
  // A reconnect is running: steps reached from the event loop meanwhile
  // fail at once.
  bool m_bInReconnect = false;
  int m_nBulkLoadsRunning = 0;
  // tcGiveUpAfter scopes living; a give-up whose ending waits for them.
  int m_nGiveUpDeferred = 0;
  bool m_bGiveUpPending = false;
  // The claim of the client's save running (tcClaimedSave).
  std::shared_ptr<tcSaveClaim> m_pClaim;
  int m_nForAClient = 0;  // tcForAClient scopes living
};
