// Working beside other users of a database document: the check-out calls
// of the IO (kept by tcCheckoutKeeper), the document lock with its wait for
// the other users, the change poll and the idle work.
//
// The document lock is the info row's database_lock_user_id, set only
// where it is 0.
#include <wx/utils.h>

#include <algorithm>
#include <optional>
#include <set>

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"
#include "storage/CheckoutRequest.h"
#include "storage/DocLockRequest.h"
#include "storage/EntryChanges.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Privileges.h"
#include "common/Reporters.h"

// ---------------------------------------------------------------------------
// Check-out statuses

void tcODBC::GetCheckoutStatus(tcNode* node, tcCheckout& status) { m_Checkouts.GetStatus(node, status); }

void tcODBC::ReadCheckoutStatus(tcNode* node, tcCheckout& status) { m_Checkouts.GetStatus(node, status, true); }

// ---------------------------------------------------------------------------
// Taking and giving back check-outs

bool tcODBC::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  // A new check-out keeps everyone else from the entry: the right to edit
  // entries it takes is the user's as stored (one held already, or of a new
  // entry, is not asked again). Inside a script run it is the run's
  // reading of his row, one read however many entries the run checks out.
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  std::unique_ptr<tiRightsAsStored> asRead;
  std::optional<tcStoredRightsAtWork> stored;
  if (entry && !entry->IsNew() && !m_Checkouts.Holds(entry->GetID())) {
    asRead = tRunRightsReading(m_pDoc);
    // Unread, the connection made again first: no right, the request
    // refused, saying why.
    if (!asRead && !m_Runner.ReadStoredRightsOrTell(stored, m_pDoc, ODBC_CALL_SITE)) {
      status = tcCheckout();
      status.nStatus = CHECKOUT_FAILED;
      changed = CHANGED_NONE;
      return false;
    }
  }
  return m_Checkouts.Request(node, status, changed);
}

bool tcODBC::ReleaseAllCheckouts() { return m_Checkouts.ReleaseAll(); }

// ---------------------------------------------------------------------------
// The document lock

bool tcODBC::RequestDocLock() {
  // Checked here, where the lock is stored, whoever asks for it, with the
  // user's rights as stored.
  std::optional<tcStoredRightsAtWork> stored;
  if (!m_Runner.ReadStoredRightsOrTell(stored, m_pDoc, ODBC_CALL_SITE)) return false;
  if (m_pDoc && !tMayLockDocument(m_pDoc)) {
    kwLog(L"RequestDocLock refused: the user may not edit the structure or manage the users");
    tReporterOf(this).Message(teReportSeverity::Warning, tDocLockRefused(), g_LocEngine.FindTranslation("LOCK_REFUSED_TITLE"));
    return false;
  }
  return TakeDocLock();
}

bool tcODBC::TakeDocLock() {
  tcDebugInfo scope("ReqDocLock");
  return tcDocLockRequest(m_Tables, m_Connection, m_Runner, m_Users, m_State).Run();
}

bool tcODBC::TakeDocLockForUpgrade() {
  const bool before = m_State.bDocLocked;
  const bool held = TakeDocLock();
  if (held && !before) m_State.bLockedForUpgrade = true;
  return held;
}

void tcODBC::GiveBackUpgradesLock(bool openingFailed) {
  if (!m_State.bLockedForUpgrade) return;
  m_State.bLockedForUpgrade = false;
  // A failed opening presents nothing: the structure's mark is the load's
  // own building of it, no change of the user's waiting for a save.
  if (openingFailed && m_pDoc) m_pDoc->m_cStructureChanged = 0;
  // A lock left in the store keeps everyone else from the structure: the
  // user hears of it, and of how it goes.
  if (m_State.bDocLocked && !RequestDocUnlock())
    m_LostWork.Warn(loc::Tr(openingFailed ? "UPGRADE_LOCK_NOT_GIVEN_BACK_OPENING_FAILED" : "UPGRADE_LOCK_NOT_GIVEN_BACK"));
}

void tcODBC::EndFailedOpening() {
  m_Checkouts.ForgetAll();
  GiveBackUpgradesLock(true);
}

bool tcODBC::RequestDocUnlock() {
  tcDebugInfo scope("ReqDocUnlock");
  while (m_State.bDocLocked) {
    if (m_pDoc && m_pDoc->m_cStructureChanged) {
      tReporterOf(this).Message(teReportSeverity::Info,
                                loc::Tr("ODBC_UNLOCK_NEEDS_SAVE"), loc::Tr("MESSAGETITLE_WARNING"));
      return false;
    }
    tcDbTable* info = m_Tables.Info();
    if (!info) return false;
    if (!info->StartAtomicTransaction()) {
      if (Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    // Only a lock that names this user goes: one taken over meanwhile (this
    // session's logon forced off as stale, the lock then taken by another
    // user) stays with its holder.
    const int32_t own = static_cast<int32_t>(m_Users.CurrentID());
    if (info->Update("iWi", L"database_lock_user_id", int32_t(0), L"database_lock_user_id", own)) {
      const bool ok = info->EndAtomicTransaction(true);
      if (!ok && Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      if (!ok) return false;
      m_State.bDocLocked = false;
      // Given back: nothing is left for the upgrade's give-back.
      m_State.bLockedForUpgrade = false;
      return true;
    }
    if (Runner().HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    info->EndAtomicTransaction(false);
    return false;
  }
  return true;
}

bool tcODBC::ReleaseDocLockAtClose() {
  if (!m_State.bDocLocked) return true;
  // The document may have gone already (closing detaches it first): the
  // lock names the user this IO logged on.
  const uint32_t own = m_Users.LoggedOnID();
  tcDbTable* info = m_Tables.Info();
  const tcDb* db = m_Connection.Main();
  // A lock left in the store keeps everyone else from the structure: the
  // user hears of it, not only the log.
  auto kept = [this] {
    kwLog(L"Closing: the document lock could not be given back");
    m_LostWork.Warn(loc::Tr("DOCUMENT_LOCK_NOT_GIVEN_BACK_AT_CLOSE"));
    return false;
  };
  if (!own || !info || !db || db->IsConnectionLost() || !info->StartAtomicTransaction()) return kept();
  const bool ok = info->Update("iWi", L"database_lock_user_id", int32_t(0), L"database_lock_user_id",
                               static_cast<int32_t>(own));
  if (!info->EndAtomicTransaction(ok) || !ok) return kept();
  m_State.bDocLocked = false;
  kwLog(L"Closing: the document lock given back");
  return true;
}

// ---------------------------------------------------------------------------
// The change poll and the idle work (tcChangePoll)

bool tcODBC::IOUpdate() { return m_Poll.Update(); }

bool tcODBC::TakeUsersChanges() { return m_Poll.TakeUsers(); }

std::optional<bool> tcODBC::UsersChangedElsewhere() { return m_Poll.UsersChanged(); }

std::unique_ptr<tiSharedStorage::tiRightsAsStored> tcODBC::RightsAsStored() {
  struct tsHeld : tiRightsAsStored {
    tsHeld(tcODBCUsers& users, tcDocument* doc) : stored(users, doc) {}
    bool Unread() const override { return stored.Unread(); }
    tcStoredRightsAtWork stored;
  };
  auto held = std::make_unique<tsHeld>(m_Users, m_pDoc);
  if (!held->stored.Installed() && !held->stored.Unread()) return nullptr;
  return held;
}

namespace {

// ask() run with the server's client (0: the user at work) as the user at
// work, judged by his row as stored (tcClientAtWork). A client's row is
// read on the main connection, which the server's request threads share:
// under the document's write lock, as every read of the store from a
// request is, so that no other request uses the connection (or changes the
// user at work) meanwhile, whoever calls (the read of the row takes it
// again, on this thread). Without a client nothing is read: the read lock
// does.
template <typename Ask>
void AskAsClient(tcODBCUsers& users, tcDocument* doc, uint32_t client, Ask&& ask) {
  std::optional<tcReadLocker> reading;
  std::optional<tcWriteLocker> writing;
  if (client)
    writing.emplace(doc->GetLock());
  else
    reading.emplace(doc->GetLock());
  const tcClientAtWork atWork(users, doc, client);
  ask(atWork);
}

}  // namespace

tiSharedStorage::tsEntryRights tcODBC::ClientEntryRights(uint32_t client) {
  tsEntryRights rights;
  if (!m_pDoc) return rights;
  AskAsClient(m_Users, m_pDoc, client, [&](const tcClientAtWork&) {
    rights.add = tCanAddEntries(m_pDoc);
    rights.edit = tCanEditEntries(m_pDoc);
    rights.remove = tCanDeleteEntries(m_pDoc);
  });
  return rights;
}

bool tcODBC::ClientAsStored(uint32_t client, tcUser& out, bool& unread) {
  unread = false;
  if (!m_pDoc || !client) return false;
  bool read = false;
  AskAsClient(m_Users, m_pDoc, client, [&](const tcClientAtWork& atWork) {
    // His row unread: what the server holds in memory is not handed out
    // as stored.
    if ((unread = atWork.Unread())) return;
    tcUserManager* users = m_pDoc->GetUserManager();
    if (const tcUser* acting = users ? users->GetActingUser() : nullptr) {
      out = *acting;
      read = true;
    }
  });
  return read;
}

bool tcODBC::ProcessUserIdle(const wxDateTime&, tcNode* selectedEntry) { return m_Poll.Idle(selectedEntry); }
