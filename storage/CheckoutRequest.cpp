#include "storage/CheckoutRequest.h"

#include "common/Modify.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "storage/CacheFailure.h"
#include "storage/ChangePoll.h"
#include "storage/CheckoutKeeper.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/odbc/Db.h"
#include "storage/odbc/DbTable.h"

tcCheckoutRequest::tcCheckoutRequest(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection,
                                     tcODBCRunner& runner, tcODBCUsers& users, tcCheckoutKeeper& checkouts,
                                     tcLoadedEntries& loaded, tcChangePoll& poll, tcEntry* entry,
                                     tcCheckout& status, teChangedStatus& changed)
    : m_IO(io),
      m_Tables(tables),
      m_Connection(connection),
      m_Runner(runner),
      m_Checkouts(checkouts),
      m_Loaded(loaded),
      m_Poll(poll),
      m_pEntry(entry),
      m_Status(status),
      m_Changed(changed),
      m_nID(entry->GetID()),
      m_nUser(static_cast<int32_t>(users.CurrentID())) {
  if (m_nUser == 0) tAssert("ODBC", __LINE__, "current user");
}

bool tcCheckoutRequest::Lost() const {
  const tcDb* db = m_Connection.Main();
  return db && db->IsConnectionLost();
}

tcCheckoutRequest::teStep tcCheckoutRequest::AfterLostLink() {
  if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return STEP_AGAIN;
  m_Status.nStatus = CHECKOUT_FAILED;
  return STEP_REFUSED;
}

bool tcCheckoutRequest::Run() {
  for (;;) {  // retry point after a reconnect
    teStep step = Poll();
    if (step == STEP_ON) {
      bool inserted = false;
      step = Insert(inserted);
      if (step == STEP_ON) {
        bool failed = false;
        tcCheckout row;
        int32_t holder = 0;
        const bool found = m_Checkouts.ReadRow(m_nID, CHECKOUT_OTHER, row, holder, failed);
        if (!found && Lost() && m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
        m_Connection.EndReadTransaction();
        m_Checkouts.MarkStatusesDirty();
        return Conclude(inserted, found, row, holder);
      }
    }
    if (step == STEP_REFUSED) return false;
  }
}

tcCheckoutRequest::teStep tcCheckoutRequest::Poll() {
  bool invalidated = false;
  if (!m_Poll.Run(m_pEntry, invalidated) && Lost()) return AfterLostLink();
  if (!invalidated) return STEP_ON;
  // Changed or deleted by someone else: the copy here is stale.
  m_Changed = m_pEntry->GetParent() ? CHANGED_CONTENT : CHANGED_DELETED;
  m_Status.nStatus = CHECKOUT_FAILED;
  return STEP_REFUSED;
}

tcCheckoutRequest::teStep tcCheckoutRequest::Insert(bool& inserted) {
  tcDbTable* t = m_Tables.Checkouts();
  if (!t->StartAtomicTransaction()) {
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) return STEP_AGAIN;
    tAssert("ODBC", __LINE__, "StartAtomicTransaction");
  }
  inserted = t->InsertRow("??n", static_cast<int32_t>(m_nID), m_nUser);
  if (!inserted && Lost()) return AfterLostLink();
  // Ending the transaction ends the read snapshot with it, so the row read
  // next is the one that won.
  if (!t->EndAtomicTransaction(inserted) && inserted) m_bOwnInsertUncertain = true;
  return STEP_ON;
}

bool tcCheckoutRequest::Conclude(bool inserted, bool found, const tcCheckout& row, int32_t holder) {
  if (!found) {
    m_Status.nStatus = CHECKOUT_FAILED;
    return false;
  }
  if (!inserted && holder != m_nUser) {
    m_Status = row;
    return false;
  }
  // A row naming this user that this IO did not insert belongs to another
  // session of the same account: refused, so that one entry is never saved
  // from two places. (A row of this IO's own insert, committed before a
  // lost connection, is this IO's.)
  if (!inserted && !m_bOwnInsertUncertain) {
    kwLog(L"Check-out refused: the entry is checked out by this user in another session [%d]",
          static_cast<int>(m_nID));
    m_Status = row;
    m_Status.sUser = tHolderInAnotherSession(m_Status.sUser);
    return false;
  }
  m_Status = row;
  m_Status.nStatus = CHECKOUT_MINE;
  return Hold();
}

bool tcCheckoutRequest::Hold() {
  if (!m_Loaded.Has(m_nID)) {
    bool loadInvalidated = false;
    if (!m_IO.LoadEntry(m_pEntry, loadInvalidated, false)) {
      m_Status.nStatus = CHECKOUT_FAILED;
      return false;
    }
    if (loadInvalidated) {
      m_Changed = CHANGED_CONTENT;
      m_Status.nStatus = CHECKOUT_FAILED;
      return false;
    }
    // Loaded fresh: the caller works on the new content.
    m_Changed = CHANGED_CONTENT;
  }
  if (!m_Loaded.MarkNotLoaded(m_pEntry)) {
    tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
    return false;
  }
  m_Checkouts.Hold(m_nID, m_pEntry, m_Status.nTime);
  return true;
}
