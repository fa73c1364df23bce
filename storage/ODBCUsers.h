#pragma once
// tcODBCUsers: the users of a database document and their log-on
// bookkeeping. The users table is read into the document's user manager at
// the opening and again when another session changed it (the poll), and
// written back from it; the privileges a users row keeps; the logged-on
// count of an account (each IO that logs on adds one and takes it off
// again when it goes); an administrator forcing stale logons off.
#include <wx/datetime.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fendcore/model/Users.h"
#include "storage/Sessions.h"

class tcCheckoutKeeper;
class tcDbTable;
class tcDocument;
class tcIO;
class tcLostWorkWarnings;
class tcODBCConnection;
class tcODBCTables;
class tiReporter;
struct tsODBCState;

class tcODBCUsers {
 public:
  // io: the IO whose document's user manager the users are read into and
  // written from, with its reporter (the log-on asked for again, the stale
  // logons); tables, connection: the users table and the info row on the
  // main connection; checkouts: a user forced off gives back its
  // check-outs; state: the users' stamp, and the copy beside the database
  // told of the users written; lostWork: what the user is told of an
  // account nobody can log on as.
  tcODBCUsers(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcCheckoutKeeper& checkouts,
              tsODBCState& state, tcLostWorkWarnings& lostWork);
  ~tcODBCUsers();
  tcODBCUsers(const tcODBCUsers&) = delete;
  tcODBCUsers& operator=(const tcODBCUsers&) = delete;

  // The users of the users table into the document's user manager. A row
  // whose password is not a well-formed hash (cut short, of a scheme not
  // known here, empty) is taken without a password, so that no password
  // logs on as it; the user is told, naming the account, once for each
  // such value of its row (not of a deleted user), here and when the poll
  // reads the users again. A save of the users writes that value back as
  // it stands until a new password is set.
  bool Read();
  // Full name, description, privileges, field privileges and the deleted
  // mark of a users row.
  void ApplyRow(tcUser* user, const tcDbTable& row) const;
  // Writes every user of the document's user manager (a stored user
  // removed here keeps his row, marked deleted) and stamps the info row;
  // inside a save the stamp waits for its commit (PendingStamp).
  bool Save();
  wxDateTime& PendingStamp() { return m_tPending; }
  // Inside a save the users it wrote count as stored once it commits
  // (as PendingStamp): called then; ForgetRowsWritten at a new attempt.
  void TakeRowsWritten();
  void ForgetRowsWritten() { m_PendingStored.reset(); }
  // The poll: the users read again when the info row's users stamp is
  // later than the one known, and the person logged on again under the
  // users as they are now, with what he logged on with. Where that fails
  // (his password changed elsewhere, his account marked deleted) he stays
  // logged off, and LogOnAgainWhenFree asks him. A read that fails (the
  // connection lost) changes nothing: the users, and the person logged on,
  // stay as they were, and he is told once for each change not read.
  // While the document holds unsaved changes to the users, a user added
  // or changed here and not saved keeps what this session gave him (a new
  // one whose ID another session gave a stored user takes the next free
  // ID); where another session changed such a user too, the user is told,
  // naming him, and what it withdrew from him (a right, a field, the
  // account) counts here at once. A user added here whose name another
  // session gave a user it stored meanwhile gives way to him, told.
  // The read changes the users (names, rights, passwords, users removed)
  // under the document's write lock, and logs the person off and on again,
  // which the windows hear of: it runs on the window's thread, or on a
  // thread whose events are held (a document server's request without
  // windows). Called on any other thread it reads nothing and answers
  // false: the window's next poll reads them.
  bool TakeChanges(const wxDateTime& stamp);
  // The person a read of the users left logged off asked for his password
  // once, and logged on with it (told where that fails, where his account
  // is gone or marked deleted, or where nobody may be asked). The box
  // waits for him, so it is shown on the window's thread with no lock of
  // the document held, so that the requests of a document server go on
  // meanwhile: at once where the caller is there and may ask; else (a
  // lock still held, another thread, a read for a request, which asks
  // nothing while it waits) after the event that read them, and failing
  // that at the next idle work.
  void LogOnAgainWhenFree();

  // The user at work (tcUserManager::GetActingUser) as the users table
  // holds him: a copy of him with his row's privileges, field privileges
  // and deleted mark; without a row (an administrator removed him), or
  // with his row marked deleted, a copy with no privilege. False where there is no user at work or the table
  // could not be read.
  bool ReadStoredUserAtWork(tcUser& out);
  // How many times ReadStoredUserAtWork has read the row (what a test
  // counts of the reads a run makes).
  uint64_t StoredUserReads() const { return m_nStoredUserReads; }

  // The user whose check-outs are this IO's: the logged-on user, else the
  // user manager's default user (0 when none).
  uint32_t CurrentID() const;
  // The loggedin column counts the sessions of an account that are open:
  // each IO that logs on adds one and takes it off again when it goes
  // (never below 0; a column that older versions set to 1 counts as one
  // session); beside it each session has a row (Sessions()). The count
  // afterwards; -1 when it could not be changed. Only this session's own
  // account's (IsOwnAccount): another account's mark changes through the
  // checked ForceOff alone, or when its sessions have ended
  // (ReleaseEndedSessions).
  int ChangeLoggedOnCount(uint32_t userID, int by);
  // The count of the account's open sessions as stored; -1 when unread.
  int ReadLoggedOnCount(uint32_t userID);
  // Sets the loggedin column of this session's own account; false where it
  // could not be written or the account is another's.
  bool SetLoggedInState(int userID, unsigned state);
  // The account this IO logged on, else (not yet noted) the user manager's
  // logged-on user.
  bool IsOwnAccount(uint32_t userID) const;
  // This IO's session counted in for the user; elsewhere: the account was
  // already logged on in another session (or one that ended without
  // logging off), whose check-outs are taken over at the opening only when
  // the user says so.
  void NoteLoggedOn(uint32_t userID, bool elsewhere);
  // The user this IO logged on; 0 when none.
  uint32_t LoggedOnID() const { return m_nLoggedOn; }
  bool IsAccountLoggedOnElsewhere() const { return m_bElsewhere; }
  // The account's sessions, a row each, with their marks.
  tcSessions& Sessions() { return m_Sessions; }
  // This IO's session counted out again (when it goes, or the session
  // ends).
  void LogOff();

  // Marks the listed users as logged off and gives back their check-outs,
  // after confirmation (the lock window's "Force logoff"); needs the
  // user-management privilege (where the document has user management:
  // MayForceLogoff), which the window's button asks too.
  void ForceLogoff(const std::vector<std::wstring>& names);
  // What the windows ask (the users in memory, under the management as it
  // applies: tcUserManager::UserAtWorkMay); forcing off asks the user's
  // stored row (StoredMayForceLogoff).
  bool MayForceLogoff() const;
  bool StoredMayForceLogoff();
  // The user's logged-on mark, session rows and check-outs given back (a
  // logon the user left stale); inside a caller's transaction they go
  // together. Refused (false, nothing changed, the user told why) without
  // the stored right.
  bool ForceOff(uint32_t userID);
  // At a log-on: the check-outs of other accounts whose every session
  // ended without logging off (tcSessions::ReadEndedAccounts: its process
  // gone, or its mark old) given back, with those sessions' rows and their
  // ones of the count, each account's in one transaction; an account
  // counted beyond its rows (a session of an older program, which nothing
  // shows ended) keeps them. The number of accounts whose check-outs went.
  int ReleaseEndedSessions();
  // A document locked at the open by a user marked as logged on: an
  // administrator who confirms that the logon is stale (a session that
  // ended without logging off) forces it off; the lock and the holder's
  // check-outs go back. False where the lock stands.
  bool ForceStaleLockHolderOff(int32_t holder, const std::wstring& name);
  // The IO's reporter: what the users' and the lock's requests tell the
  // user.
  tiReporter& Reporter() const;

 private:
  // The user told (and the log) that he may not force a logon off.
  void TellForceLogoffRefused() const;
  // Save's parts: each user's row written (inserted or updated); the info
  // row's users stamp.
  bool WriteRows(const std::vector<int32_t>& existing);
  bool Stamp();
  // TakeChanges' parts: every row of the users table read (false where
  // the read failed: nothing is taken then); the rows read into the user
  // manager; the user told that the users could not be read.
  struct tsRow {
    tcUser user;
    std::string password;
  };
  bool ReadRows(std::vector<tsRow>& rows);
  void TakeRows(const std::vector<tsRow>& rows);
  void TellUnread(const wxDateTime& stamp);
  // The logged-on bookkeeping of any account, unchecked: for this session's
  // own, the forced log-off and the ended sessions.
  int CountSessions(uint32_t userID, int by);
  bool WriteLoggedInMark(uint32_t userID, unsigned state);
  // LogOnAgainWhenFree's ask, on the window's thread, no lock held.
  void LogOnAgain();
  // A row's password into its user (after ApplyRow: a deleted user is not
  // told of).
  void TakeStoredPassword(tcUser& user, const std::string& stored);
  // The password column to write for a user.
  std::string StoredPasswordOf(const tcUser& user) const;
  // What a user's row holds (with the password column given), as one
  // text: what tells a user changed here since he was read or written.
  std::string RowText(const tcUser& user, const std::string& password) const;
  // Every user's RowText, as read or written (the users as stored).
  std::map<uint32_t, std::string> RowTexts() const;
  void NoteStored();
  // Every user's rights as they stand here are his stored ones
  // (tcUser::SetStoredRights): the users as read or written.
  void TakeStoredRights();
  // A user kept as changed here takes what another session withdrew from
  // him: its deleted mark, the privileges and field rights its row lacks.
  void TakeStricterRights(tcUser& mine, const tcUser& stored) const;

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcCheckoutKeeper& m_Checkouts;
  tsODBCState& m_State;
  tcLostWorkWarnings& m_LostWork;
  tcSessions m_Sessions;
  uint32_t m_nLoggedOn = 0;
  bool m_bElsewhere = false;
  wxDateTime m_tPending;
  // The password columns not usable, as their rows hold them, by user ID;
  // those the user was told of.
  std::map<uint32_t, std::string> m_UnusablePasswords, m_ToldUnusable;
  uint64_t m_nStoredUserReads = 0;
  // The users as last read or written, by ID (RowText).
  std::map<uint32_t, std::string> m_Stored;
  // What a save's users wrote, m_Stored at its commit.
  std::optional<std::map<uint32_t, std::string>> m_PendingStored;
  // The stamp of the last change of the users whose read failed and was
  // told.
  wxDateTime m_tToldUnread;
  // The person a read of the users left logged off: his name and the hash
  // he logged on with (a later read logs him on with it alone, never with
  // what his row holds now); whether he was asked since.
  struct tsLoggedOff {
    std::wstring name;
    std::string hash;
    bool asked = false;
  };
  std::mutex m_LoggedOffMutex;
  std::optional<tsLoggedOff> m_LoggedOff;
  // Whether this IO is still there, for the ask posted to the window's
  // thread (which may come to it after the document was closed).
  struct tsAlive {
    bool alive = true;
  };
  const std::shared_ptr<tsAlive> m_pAlive = std::make_shared<tsAlive>();
  std::atomic<bool> m_bAskPosted{false};
};

// For its life the rights asked of the document's user at work are those
// of his row in the users table (ReadStoredUserAtWork), not those of his
// copy in memory, which this session may have changed (a tool that changes
// the users without asking), and the users' rights are asked whatever that
// copy says of the management (tcUserManager::HoldManagementOnHere, for
// the thread at work only): a save
// writes only what the store lets him. The users in memory are left as
// they are, a change of them with them.
// Where the row cannot be read he has no right meanwhile (Unread tells
// the caller why it refuses).
class tcStoredRightsAtWork {
 public:
  tcStoredRightsAtWork(tcODBCUsers& users, tcDocument* doc);
  tcStoredRightsAtWork(const tcStoredRightsAtWork&) = delete;
  tcStoredRightsAtWork& operator=(const tcStoredRightsAtWork&) = delete;
  // Whether the rights asked are those of the row (none where it was
  // unread).
  bool Installed() const { return m_Acting.has_value(); }
  // Whether there was a user at work whose row could not be read.
  bool Unread() const { return m_bUnread; }

 private:
  tcUserManager* m_pUsers = nullptr;
  tcUser m_Stored;
  bool m_bUnread = false;
  std::optional<tcActingUserScope> m_Acting;  // m_Stored acting, once read
};

// For its life the user at work is the document server's client of that
// ID (0: nothing changes), judged by his row as stored
// (tcStoredRightsAtWork): the server's save of what he stored asks his
// rights, never those of the window's user. A client the document no
// longer holds, or whose row is gone or marked deleted, has no right.
class tcClientAtWork {
 public:
  tcClientAtWork(tcODBCUsers& users, tcDocument* doc, uint32_t clientID);
  tcClientAtWork(const tcClientAtWork&) = delete;
  tcClientAtWork& operator=(const tcClientAtWork&) = delete;
  // Whether the client is one the document holds whose row could not be
  // read: he has no right meanwhile.
  bool Unread() const { return m_pSet && m_pSet != &m_Gone && m_Stored && m_Stored->Unread(); }

 private:
  tcUserManager* m_pUsers = nullptr;
  tcUser* m_pSet = nullptr;  // the user this set acting
  tcUser m_Gone;  // stands for a client the document no longer holds
  std::optional<tcActingUserScope> m_Acting;  // m_pSet acting
  std::optional<tcStoredRightsAtWork> m_Stored;
};

// The numbers of a ","-separated text; pieces that are not numbers skipped
// (the privileges a users row lacks, the items of a style mask).
std::vector<int> tParseIntList(const std::wstring& text);
// Privileges as stored in the users table: the decimal numbers of the
// privilege types the user lacks, in the manager's order, joined by ",".
std::wstring tPrivilegesToText(const tcDocument* doc, const tcUser* user);
// Grants every privilege, then withdraws each number listed.
void tSetUserPrivilegesFromText(const tcDocument* doc, tcUser* user, const std::wstring& text);
