#pragma once
// tcCheckoutRequest: one entry checked out in the database for this IO, in
// these steps, all of them again after a reconnect:
//
//  1. the change poll: an entry changed or deleted by someone else is
//     refused (the copy here is stale);
//  2. the check-out row inserted (its primary key lets one insert win),
//     in a transaction of its own;
//  3. the row that won read back: another user's refuses, with its holder;
//     one of this user that this IO did not insert belongs to another
//     session of the account and refuses too;
//  4. granted: an entry not in memory is loaded, and the entry is held.
#include <cstdint>

#include "fendcore/io/IO.h"

class tcChangePoll;
class tcCheckoutKeeper;
class tcEntry;
class tcLoadedEntries;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcODBCUsers;

class tcCheckoutRequest {
 public:
  // io: the IO whose entry (with the entries it refers to and that refer
  // to it) is loaded when it is not in memory; tables, connection: the
  // check-outs table on the main connection; runner: the reconnect after a
  // lost connection; users: this IO's user; checkouts: the rows read back
  // and the entry held; loaded: the entries in memory, which a held entry
  // leaves; poll: the change poll of step 1.
  tcCheckoutRequest(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                    tcODBCUsers& users, tcCheckoutKeeper& checkouts, tcLoadedEntries& loaded, tcChangePoll& poll,
                    tcEntry* entry, tcCheckout& status, teChangedStatus& changed);
  tcCheckoutRequest(const tcCheckoutRequest&) = delete;
  tcCheckoutRequest& operator=(const tcCheckoutRequest&) = delete;
  // Whether the entry is held here now (status says why not).
  bool Run();

 private:
  enum teStep { STEP_ON, STEP_AGAIN, STEP_REFUSED };
  // A failed call on a lost connection: STEP_AGAIN once reconnected, else
  // refused (the status failed).
  teStep AfterLostLink();
  teStep Poll();
  teStep Insert(bool& inserted);
  bool Conclude(bool inserted, bool found, const tcCheckout& row, int32_t holder);
  bool Hold();
  bool Lost() const;

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcCheckoutKeeper& m_Checkouts;
  tcLoadedEntries& m_Loaded;
  tcChangePoll& m_Poll;
  tcEntry* m_pEntry;
  tcCheckout& m_Status;
  teChangedStatus& m_Changed;
  uint32_t m_nID;
  int32_t m_nUser;
  // Set when this IO's insert may have been committed without it hearing
  // so (the connection broke at the commit): a row naming this user is then
  // its own.
  bool m_bOwnInsertUncertain = false;
};
