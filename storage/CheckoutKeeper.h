#pragma once
// tcCheckoutKeeper: the check-outs of a database document's IO. It keeps
// the entries this IO holds checked out (asked for one by one through
// tcCheckoutRequest, held until a save or a release gives them back), the
// statuses of everyone's check-outs (the status cache the idle work polls),
// the user's own check-outs at the opening (those another session of the
// account holds are taken over only when the user says so), the headwords
// that follow their entry's first term, and the deletions a save must not
// write because the entry's check-out went to someone else.
//
// Check-outs are rows of the checkouts table whose primary key is the node
// id: the insert that succeeds grants the entry.
#include <wx/datetime.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"

class tcCallScopes;
class tcChangePoll;
class tcEntry;
class tcLoadedEntries;
class tcLostWorkWarnings;
class tcNode;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;

class tcCheckoutKeeper {
 public:
  // io: the IO whose document holds the entries, which loads those taken
  // over at the opening and asks whether to take another session's;
  // tables, connection: the check-outs table on the main connection;
  // runner: the reconnect after a lost connection; users: this IO's user
  // and the account's sessions; loaded: the entries in memory, which a
  // held entry leaves; poll: a request's first step (tcCheckoutRequest);
  // lostWork: an entry held that went; calls: a request and the opening's
  // check-outs are calls that may lose work.
  tcCheckoutKeeper(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                   tcODBCUsers& users, tcLoadedEntries& loaded, tcChangePoll& poll, tcLostWorkWarnings& lostWork,
                   tcCallScopes& calls)
      : m_IO(io),
        m_Tables(tables),
        m_Connection(connection),
        m_Runner(runner),
        m_Users(users),
        m_Loaded(loaded),
        m_Poll(poll),
        m_LostWork(lostWork),
        m_Calls(calls) {}
  tcCheckoutKeeper(const tcCheckoutKeeper&) = delete;
  tcCheckoutKeeper& operator=(const tcCheckoutKeeper&) = delete;

  // The entries held here, by id.
  bool Holds(uint32_t id) const { return m_Held.count(id) != 0; }
  // When the check-out of an entry held began (seconds since 1970); 0
  // where not held or not known.
  int64_t HeldSince(uint32_t id) const {
    auto it = m_HeldSince.find(id);
    return it == m_HeldSince.end() ? 0 : it->second;
  }
  size_t Count() const { return m_Held.size(); }
  const std::map<uint32_t, tcNode*>& Held() const { return m_Held; }
  // Holds a granted entry (a termbase entry's headword noted when it is
  // its first term); since: its check-out's time (seconds since 1970, 0
  // unknown).
  void Hold(uint32_t id, tcNode* node, int64_t since = 0);
  // Lets go of an entry without touching its row (the row went, or the
  // entry was deleted elsewhere).
  void LetGo(uint32_t id) {
    m_Held.erase(id);
    m_HeldSince.erase(id);
    m_ToldChangedElsewhere.erase(id);
  }
  // Forgets every entry held, rows untouched (a read of the document
  // dropped).
  void ForgetAll() {
    m_Held.clear();
    m_HeldSince.clear();
    m_ToldChangedElsewhere.clear();
    m_ToldChangedHereAndElsewhere.clear();
  }
  // Whether the store still gives the entry's check-out to this account
  // (what a save counts as held); true where the row cannot be read.
  bool StillHeldInStore(uint32_t id);
  // An entry held here that another session saved over, told: key names
  // what the user is told of it (whether he changed it here, whether the
  // store still gives it to him). True the first time since it was held,
  // and again whenever that is no longer what he was told last (told of
  // it unchanged, he has changed it since), so the user hears once of
  // each state of the entry, not of every save of the other's.
  bool FirstToldChangedElsewhere(uint32_t id, const std::string& key) {
    if (!m_Held.count(id)) return false;
    auto told = m_ToldChangedElsewhere.find(id);
    if (told != m_ToldChangedElsewhere.end() && told->second == key) return false;
    m_ToldChangedElsewhere[id] = key;
    return true;
  }
  // An entry changed here but not held that another session saved over:
  // true the first time since this IO last saved it (EndedBySave), read
  // it again as stored (ForgetToldChangedHere) or found it no longer
  // changed here (KeepToldChangedHere), so the user is told once per entry
  // however often the other saves it.
  bool FirstToldChangedHereAndElsewhere(uint32_t id) { return m_ToldChangedHereAndElsewhere.insert(id).second; }
  void ForgetToldChangedHere(uint32_t id) { m_ToldChangedHereAndElsewhere.erase(id); }
  // Keeps of those told only the entries changedHere still says true of.
  template <typename tChangedHere>
  void KeepToldChangedHere(tChangedHere changedHere) {
    for (auto it = m_ToldChangedHereAndElsewhere.begin(); it != m_ToldChangedHereAndElsewhere.end();)
      it = changedHere(*it) ? std::next(it) : m_ToldChangedHereAndElsewhere.erase(it);
  }

  // Asked: the status of an entry's check-out (this IO's, with this user
  // and the time it was checked out here where known; another user's; none),
  // from the status cache when it is on, else from its row; fromRow: from
  // its row always, the cache's status of it set by what the row says.
  void GetStatus(tcNode* node, tcCheckout& status, bool fromRow = false);
  // GetStatus as a window shows it beside the entry on every refresh: read
  // once per entry, then kept until the next change poll (ForgetShown) or
  // this IO's own request; what this IO holds, and the status cache when
  // it is on, answer as they stand.
  void ShownStatus(tcNode* node, tcCheckout& status);
  void ForgetShown() { m_Shown.Forget(); }
  // Asked: the entry checked out for this IO.
  bool Request(tcNode* node, tcCheckout& status, teChangedStatus& changed);

  // Given back: every check-out of this IO, in one transaction.
  bool ReleaseAll();
  // Given back: this IO's check-out of one entry, unchanged since it was
  // taken; the entry is in memory as stored again. True where it is not
  // held here.
  bool Release(uint32_t id);
  // Given back as the IO goes (the document closed without a save that
  // ended them): every check-out of this IO, when no other session of the
  // account is open (the rows name the account, so another session may
  // have taken them over; they then stay). False when they stay.
  bool ReleaseAtClose();
  // Given back: every check-out row of the user; false when that failed.
  bool ReleaseOfUser(uint32_t userID);
  // A save committed: every check-out of this IO ended with it (those of
  // only, where it saved those entries alone).
  void EndedBySave(const std::set<uint32_t>* only = nullptr);

  // Polled: the status cache of the whole database, refreshed (when it is
  // on; off for good above 101 rows).
  bool UpdateStatuses();
  void SetStatusCacheEnabled(bool on) { m_bCacheEnabled = on; }
  bool IsStatusCacheEnabled() const { return m_bCacheEnabled; }
  size_t GetStatusCacheSize() const { return m_Statuses.size(); }
  // Whether the cache waits for a refresh; marks it so (when it is on).
  bool StatusesDirty() const { return m_bDirty; }
  void MarkStatusesDirty() {
    m_Shown.Forget();
    if (m_bCacheEnabled) m_bDirty = true;
  }
  void ForgetStatus(uint32_t id) { m_Statuses.erase(id); }

  // Taken over at the opening: the user's check-outs read and their
  // entries loaded and held (one whose entry went is told). Those of an
  // account logged on elsewhere stay with that session unless the user
  // takes them over.
  bool LoadOwn();

  // Notes the entry when its headword is its first term now.
  void NoteHeadwordAsFirstTerm(tcEntry* entry);
  // Before a save: the headwords of those entries follow their first
  // terms, unless their user changed them (of only's, where given).
  void FollowFirstTerms(const std::set<uint32_t>* only = nullptr);

  // Entries deleted here whose check-out went to someone else meanwhile:
  // no save writes their deletion (until a save clears the deleted list).
  void KeepUndeleted(uint32_t id) { m_NotDeleted.insert(id); }
  bool IsKeptUndeleted(uint32_t id) const { return m_NotDeleted.count(id) != 0; }
  void ClearUndeleted() { m_NotDeleted.clear(); }
  void ClearUndeleted(const std::set<uint32_t>& ids) {
    for (uint32_t id : ids) m_NotDeleted.erase(id);
  }

  // A checkouts row of the node into a status (holder's id into userID);
  // false when no row.
  bool ReadRow(uint32_t id, int status, tcCheckout& out, int32_t& userID, bool& readFailed);
  // Fills a status: the holder's name (or "#id") and the check-out time.
  void Fill(tcCheckout& out, int status, int32_t userID, const wxDateTime& when) const;
  // The name of the user of another account whose row holds the entry now;
  // empty when there is none, it cannot be read or it is this account's (a
  // row of this account may be this session's own).
  std::wstring OtherAccountHolding(uint32_t id);
  // Another session of this account holding it is named so: "anna (in
  // another session)".
  void NameOtherSession(tcCheckout& out, int32_t holder) const;

 private:
  // LoadOwn's parts: whether the user takes over the check-outs another
  // session of the account holds (stale sessions then go); the user's
  // check-outs held here.
  bool TakeOverOtherSession(size_t count);
  // ReleaseAll of the rows of that user.
  bool ReleaseAllOf(uint32_t userID);
  // Deletes the check-out rows of that user for those entries, in one
  // transaction; false, nothing deleted, when that failed.
  bool DeleteRowsOf(uint32_t userID, const std::vector<uint32_t>& ids);
  bool HoldOwn(const std::vector<uint32_t>& ids);
  // Whether the main connection is lost.
  bool Lost() const;

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcODBCUsers& m_Users;
  tcLoadedEntries& m_Loaded;
  tcChangePoll& m_Poll;
  tcLostWorkWarnings& m_LostWork;
  tcCallScopes& m_Calls;
  std::map<uint32_t, tcNode*> m_Held;
  // When each was checked out here, where known (seconds since 1970).
  std::map<uint32_t, int64_t> m_HeldSince;
  // Termbase entries held here whose headword was their first term when
  // they were checked out (the importers store it so), by id, with that
  // headword: a save gives each whose first term has changed since, and
  // whose headword its user left alone, that term as its headword, so the
  // stored name follows the term as a script's edit makes it.
  std::map<uint32_t, std::wstring> m_HeadwordsAsFirstTerm;
  std::set<uint32_t> m_NotDeleted;
  // Held entries the user was told another session saved over, with what
  // he was told last of each.
  std::map<uint32_t, std::string> m_ToldChangedElsewhere;
  // Entries changed here, not held, the user was told another session
  // saved over.
  std::set<uint32_t> m_ToldChangedHereAndElsewhere;
  // Check-out statuses of the whole database (answers GetStatus when on).
  std::map<uint32_t, tcCheckout> m_Statuses;
  tcShownCheckouts m_Shown;  // ShownStatus: as read since the last poll
  bool m_bCacheEnabled = false;
  bool m_bDirty = true;
};
