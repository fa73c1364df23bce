#pragma once
// tcChangePoll: what other users did to a database document, taken in. The
// poll reads the info row, checks the document lock (another user's lock
// is told about, at most every 20 s) and takes in what was saved since the
// IO last looked: entries (tcEntryChanges), plug-in blocks, style sets,
// users. Another session's style sets wait while a window shows the styles
// (tcStyleSetsInUse), and are left out while this session has unsaved
// changes of its own to them, which the user is told once for each of
// their saves. The idle work runs it every 10 s, refreshes the check-out
// status cache every 60 s and, in between, loads entries not yet in memory
// in the background. The clock of those intervals is the steady clock
// unless a test sets its own.
//
// The main connection the poll reads is the document server's request
// threads' too, which use it under the document's write lock: the poll
// reads it under that lock as well, so the two never meet on it.
#include <wx/datetime.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class tcCallScopes;
class tcCheckoutKeeper;
class tcIO;
class tcLoadSteps;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;
struct tsODBCState;

class tcChangePoll {
 public:
  // io: the IO whose document takes the changes, which loads entries in the
  // background and tells of another user's lock; tables, connection: the
  // info row and the tables read, on the main connection (the worker
  // connections count for the background load); runner: the reconnect
  // after a lost connection; users: the users read again, this session's
  // sign of life, the lock's holder; checkouts, loaded, lostWork, calls:
  // the entries held, those in memory, the work lost and the copies kept
  // (tcEntryChanges), and the status cache the idle work refreshes;
  // loadSteps: the blocks and style sets read again; state: the stamps
  // known and taken, the document lock held, the batch size.
  tcChangePoll(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner, tcODBCUsers& users,
               tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcLoadSteps& loadSteps,
               tcLostWorkWarnings& lostWork, tcCallScopes& calls, tsODBCState& state)
      : m_IO(io),
        m_Tables(tables),
        m_Connection(connection),
        m_Runner(runner),
        m_Users(users),
        m_Checkouts(checkouts),
        m_Loaded(loaded),
        m_LoadSteps(loadSteps),
        m_LostWork(lostWork),
        m_Calls(calls),
        m_State(state) {}
  tcChangePoll(const tcChangePoll&) = delete;
  tcChangePoll& operator=(const tcChangePoll&) = delete;

  // The poll. invalidated: the given node was changed or deleted in the
  // database. False when a step failed. Off the window's thread the users
  // are left unread (TakeUsers reads them where the windows may hear it).
  bool Run(tcNode* node, bool& invalidated);
  // The poll, again after a reconnect.
  bool Update();
  // The users alone, read again when another session changed them (their
  // rights above all); false when the info row or the users could not be
  // read.
  bool TakeUsers();
  // Whether the info row's users stamp is later than the one known (the
  // users changed elsewhere), read without reading the users; none where
  // it could not be read.
  std::optional<bool> UsersChanged();
  // The idle work; false when the caller must let go of the selected
  // entry (deleted by someone else).
  bool Idle(tcNode* selectedEntry);

  // Whether an entry load that asks for an up-to-date check runs one: the
  // last poll is older than the refresh limit.
  bool IsDue() const;
  void NoteRun() { m_nLastRun = Now(); }
  // The clock (milliseconds); tests set their own.
  void SetClock(std::function<int64_t()> clock) { m_fnClock = std::move(clock); }
  // An entry load that asks for an up-to-date check runs it only when the
  // last check is older than this (milliseconds).
  int64_t GetStatusRefreshLimit() const { return m_nRefreshLimitMs; }
  void SetStatusRefreshLimit(int64_t ms) { m_nRefreshLimitMs = ms; }

 private:
  // Run's parts: the lock check on the info row in the read buffers (false
  // only when the check itself failed); the plug-in blocks and the style
  // sets read again where their stamps moved.
  // lockedBy gets the name of another user whose document lock is to be
  // told of (told by Run once it has let go of the document's lock).
  bool CheckForDocLock(std::optional<std::wstring>& lockedBy);
  // Run's reads and what it takes in, under the document's write lock.
  bool RunLocked(tcNode* node, bool& invalidated, std::optional<std::wstring>& lockedBy);
  // The info row's users stamp, read on the main connection (under the
  // document's write lock); false where it could not be read.
  bool ReadUsersStamp(wxDateTime& stamp);
  bool TakeBlocksAndStyles(const wxDateTime& blocksStamp, const wxDateTime& stylesStamp);
  // Idle's background load of entries not yet in memory.
  void LoadInBackground();
  int64_t Now() const;

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcLoadSteps& m_LoadSteps;
  tcLostWorkWarnings& m_LostWork;
  tcCallScopes& m_Calls;
  tsODBCState& m_State;
  int64_t m_nRefreshLimitMs = 10000;
  // Stopwatches of the idle jobs and the lock warning (clock times; -1
  // none yet).
  int64_t m_nLastRun = -1, m_nLastStatusRefresh = -1, m_nLastLockWarning = -1;
  std::function<int64_t()> m_fnClock;
};
