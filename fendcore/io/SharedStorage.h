#pragma once
// tiSharedStorage: what an IO offers whose document several sessions share
// at once (the database document, the same with its local cache, the
// client of a document server), and the windows ask for by asking the IO
// (tSharedStorage): the check-outs this session holds, the document lock,
// the change poll that takes in what the others saved, the idle work and
// the status the status bar shows. An IO whose document is its own (a file,
// an importer) offers none, and the windows leave these features out for
// it; nothing here but TakeUsersChanges, UsersChangedElsewhere and CheckoutSince
// has a default.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/model/Checkout.h"

class tcDocument;
class tcIO;
class tcNode;
class tcUser;
class wxDateTime;

class tiSharedStorage {
 public:
  virtual ~tiSharedStorage();

  // The check-outs of this session: how many it holds, whether it holds
  // the entry's, and all given back (false when that failed).
  virtual int GetNumCheckouts() = 0;
  virtual bool HoldsCheckout(uint32_t entryID) const = 0;
  virtual bool ReleaseAllCheckouts() = 0;
  // Gives back this session's check-out of one entry, taken for a change
  // that was then not made (the entry as it was when checked out), so that
  // another session may take it at once. True where the entry is no longer
  // held here (also where it was not); false when that failed.
  virtual bool ReleaseCheckout(uint32_t entryID) = 0;
  // When this session's check-out of the entry began (seconds since 1970),
  // as it knows without asking the store; 0 where not held or not known.
  virtual int64_t CheckoutSince(uint32_t) const { return 0; }
  // The entry's check-out as a window shows it beside the entry on every
  // refresh: asked of the store at most once per entry between two change
  // polls (the poll is when this session hears what the others did), so
  // that drawing the entries again asks a slow store nothing. Its own
  // check-outs are answered as they stand.
  virtual void ShownCheckoutStatus(tcNode* node, tcCheckout& status) = 0;

  // The document lock, which keeps the others from saving while this
  // session changes the structure: asked for (false when refused or
  // cancelled), given back, and whether this session holds it.
  virtual bool RequestDocLock() = 0;
  virtual bool RequestDocUnlock() = 0;
  virtual bool CheckDocLock() = 0;
  // Whether the structure may change without the document lock.
  virtual bool CanModifyDTDWithoutLocking() = 0;

  // The change poll: takes in what other sessions saved since this one
  // last looked; false when it failed.
  virtual bool IOUpdate() = 0;
  // The users alone read again where another session changed them (their
  // rights above all), as a save reads them before it asks for them; false
  // when they could not be read. A storage whose poll alone brings them in
  // answers true.
  virtual bool TakeUsersChanges() { return true; }
  // Whether another session changed the users since this one last read
  // them, asked without reading them (a database reads its users-changed
  // mark); any thread may ask. False where they did not change, or a
  // storage's poll alone brings them in; none where they could not be
  // asked (the connection lost).
  virtual std::optional<bool> UsersChangedElsewhere() { return false; }
  // Idle work after a spell without user activity (the poll among it),
  // given the time of the last activity and the selected entry (or null).
  // False asks the caller to clear the selection.
  virtual bool ProcessUserIdle(const wxDateTime& lastActivity, tcNode* selectedEntry) = 0;
  // The status values the status bar shows: "numloaded" (the entries whose
  // content is in memory), "numcheckouts".
  virtual void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) = 0;
  // Why this session adds, edits and deletes no entries whatever its
  // user's rights, in a sentence: the store could not tell what kind of
  // document it holds, so it may be one that takes no such change. Empty
  // where nothing but the rights decides.
  virtual std::wstring EntryEditsRefusal() const { return std::wstring(); }
  // Whether the document server's client (the ID of the user the server
  // logged him on as; 0 asks of the user at work) may add, edit and
  // delete entries, asked of the store as it judges what he stores: a
  // database asks his row as stored now, never the rights the session
  // holds for him in memory. A store that keeps no rights of its own
  // answers yes to all three (the server's own check stands).
  struct tsEntryRights {
    bool add = true, edit = true, remove = true;
  };
  virtual tsEntryRights ClientEntryRights(uint32_t /*client*/) { return {}; }
  // The document server's client (the ID of the user the server logged
  // him on as) as the store holds his row now: out takes its rights (none
  // for a row gone or marked deleted). False, out as it was, for a store
  // that keeps no rights of its own: the server's copy of him stands; so
  // too where the store keeps them but could not read his row now, which
  // unread then tells.
  virtual bool ClientAsStored(uint32_t /*client*/, tcUser& /*out*/, bool& unread) {
    unread = false;
    return false;
  }
  // Whether the store keeps the users (a row for each, whose rights the
  // users of the document carry as stored: tcUser::SetStoredRights). A
  // user there without stored rights is no user of it yet.
  virtual bool KeepsUsers() const { return false; }
  // For the life of what this hands back, the rights asked of the
  // document's user at work on this thread are those the store holds for
  // him now: a database reads his row, so a right another session took
  // from him since this one read the users is his no longer. Null (the
  // rights in memory stand) for a store that keeps no rights of its own.
  // Where the store keeps them but the row cannot be read (the connection
  // lost, the read refused) the rights in memory stand as well, and what
  // this hands back says so (Unread): a road no save judges again (an
  // export, a copy of the document) refuses rather than go on by them.
  class tiRightsAsStored {
   public:
    virtual ~tiRightsAsStored() = default;
    virtual bool Unread() const { return false; }
  };
  virtual std::unique_ptr<tiRightsAsStored> RightsAsStored() { return nullptr; }
};

// The reading of the rights a script run keeps: the rights of a
// document's user at work as the store held them at the run's first ask.
// While a run on a thread installs one (tSetRunRightsReading), what asks
// the rights as stored there (tcRightsAsStored, a store's own check before
// a check-out) is judged by that reading rather than reading the store
// again, however many entries the run touches.
class tiRunRightsReading {
 public:
  virtual ~tiRunRightsReading() = default;
  // For the life of what this hands back the user at work in doc on this
  // thread is the run's reading of him (taken now where the run had none).
  // Null where the run has none to give (the store keeps no rights of its
  // own, there is no user at work, or the store could not read them): the
  // caller reads the store as it would outside a run.
  virtual std::unique_ptr<tiSharedStorage::tiRightsAsStored> Take(const tcDocument* doc) = 0;
};
// The calling thread's run reading (null: none, as outside a run).
void tSetRunRightsReading(tiRunRightsReading* reading);
// What the calling thread's run reading hands back for doc (null without one).
std::unique_ptr<tiSharedStorage::tiRightsAsStored> tRunRightsReading(const tcDocument* doc);

// For its life the rights asked of doc's user at work on this thread are
// those the document's store holds now (tiSharedStorage::RightsAsStored):
// asked before a change that no store judges again as it is written (an
// export, a copy of the document) or that is refused at the call rather
// than at the save. A document no one else shares keeps its rights in
// memory. Inside a script run they are the run's reading of them
// (tiRunRightsReading).
class tcRightsAsStored {
 public:
  explicit tcRightsAsStored(const tcDocument* doc);
  tcRightsAsStored(const tcRightsAsStored&) = delete;
  tcRightsAsStored& operator=(const tcRightsAsStored&) = delete;
  // The store keeps the user's rights but could not read them now: the
  // rights asked are those in memory.
  bool Unread() const { return m_pStored && m_pStored->Unread(); }
  // The store keeps rights of its own (read now, or unread): false where
  // the rights in memory are the only ones there are.
  bool Kept() const { return m_pStored != nullptr; }

 private:
  std::unique_ptr<tiSharedStorage::tiRightsAsStored> m_pStored;
};

// The answers of ShownCheckoutStatus as a storage keeps them: each entry's
// read once, then given back until the storage forgets it (its change
// poll, its own request).
class tcShownCheckouts {
 public:
  // The kept answer of the entry, else read's (read(status)), kept.
  template <typename Read>
  void Answer(uint32_t entryID, tcCheckout& status, Read read) {
    const auto kept = m_Kept.find(entryID);
    if (kept != m_Kept.end()) {
      status = kept->second;
      return;
    }
    read(status);
    m_Kept[entryID] = status;
  }
  void Keep(uint32_t entryID, const tcCheckout& status) { m_Kept[entryID] = status; }
  void Forget(uint32_t entryID) { m_Kept.erase(entryID); }
  void Forget() { m_Kept.clear(); }
  // The entries whose answer is kept.
  std::vector<uint32_t> Entries() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_Kept.size());
    for (const auto& kept : m_Kept) ids.push_back(kept.first);
    return ids;
  }

 private:
  std::map<uint32_t, tcCheckout> m_Kept;
};

// The shared storage io offers; null for an IO whose document no one else
// shares, and for null.
tiSharedStorage* tSharedStorage(tcIO* io);
// Whether this session has the document to itself for a change of the
// whole (the structure, a sort of every entry): a shared document while
// this session holds its lock; a document no one else shares (and no IO)
// always.
bool tHoldsDocumentLock(tcIO* io);
// The users of io's shared document read again (TakeUsersChanges): a
// window asks before it keeps a change its user made while another session
// may have taken his right to it. True for a document no one else shares.
bool tTakeUsersChanges(tcIO* io);
// The document lock of a shared document asked for (false when refused or
// cancelled) and given back; true for a document no one else shares.
bool tRequestDocumentLock(tcIO* io);
bool tReleaseDocumentLock(tcIO* io);
