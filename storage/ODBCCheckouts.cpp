// Working beside other users of a database document: the check-out calls
// of the IO (kept by tcCheckoutKeeper), the document lock with its wait for
// the other users, the change poll and the idle work.
//
// The document lock is the info row's database_lock_user_id, set only
// where it is 0.
#include <wx/utils.h>

#include <algorithm>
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
#include "common/Reporters.h"

namespace {


bool CheckoutConnectionLost(const tcDb* db) { return db && db->IsConnectionLost(); }

// Milliseconds between background up-to-date checks and status refreshes;
// the lock warning's least interval.
constexpr int64_t kUpToDateIntervalMs = 10000;
constexpr int64_t kStatusIntervalMs = 60000;
constexpr int64_t kLockWarningIntervalMs = 20000;

}  // namespace

void tcODBC::RollBack(std::initializer_list<tcDbTable*> tables) {
  for (tcDbTable* t : tables)
    if (t && t->IsInTransaction()) t->EndAtomicTransaction(false);
}

// ---------------------------------------------------------------------------
// Check-out statuses

void tcODBC::GetCheckoutStatus(tcNode* node, tcCheckout& status) { m_Checkouts.GetStatus(node, status); }

// ---------------------------------------------------------------------------
// Taking and giving back check-outs

bool tcODBC::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  return m_Checkouts.Request(node, status, changed);
}

bool tcODBC::ReleaseAllCheckouts() { return m_Checkouts.ReleaseAll(); }

// ---------------------------------------------------------------------------
// The document lock

bool tcODBC::RequestDocLock() {
  tcDebugInfo scope("ReqDocLock");
  return tcDocLockRequest(*this).Run();
}


bool tcODBC::RequestDocUnlock() {
  tcDebugInfo scope("ReqDocUnlock");
  while (m_bDocLocked) {
    if (m_pDoc && m_pDoc->m_cStructureChanged) {
      tReporterOf(this).Message(teReportSeverity::Info,
                                L"The DTD has changed, cannot unlock the document without first saving changes",
                                L"Warning");
      return false;
    }
    tcDbTable* info = m_pInfo.get();
    if (!info) return false;
    if (!info->StartAtomicTransaction()) {
      if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    if (info->Update("i", L"database_lock_user_id", int32_t(0))) {
      const bool ok = info->EndAtomicTransaction(true);
      if (!ok && HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      if (!ok) return false;
      m_bDocLocked = false;
      return true;
    }
    if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    info->EndAtomicTransaction(false);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The change poll

bool tcODBC::CheckDocUpToDate(tcNode* node, bool& invalidated) {
  const tcCallScope call(*this);
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"CheckDocUpToDate");
  invalidated = false;
  tcDbTable* info = m_pInfo.get();
  if (!m_pDoc || !info) return false;
  FreeGraveyard();
  // Inside a save the save's own transaction holds the read.
  const bool ownRead = tcDbTable::GetOpenTransactionCount(m_pDb.get()) == 0;
  auto done = [&](bool ok) {
    if (ownRead) EndMainReadTransaction();
    return ok;
  };
  if (!info->StartRead("", "")) {
    tcLog::LogStr("m_pInfoTable->StartRead failed aborting checkdocuptodate");
    return done(false);
  }
  if (!info->GetRow()) {
    info->EndRead(true);
    tcLog::LogStr("m_pInfoTable->GetRow failed aborting checkdocuptodate");
    return done(false);
  }
  const wxDateTime docStamp = info->GetDateTime(0), stylesStamp = info->GetDateTime(1),
                   usersStamp = info->GetDateTime(2), blocksStamp = info->GetDateTime(3);
  if (!CheckForDocLock()) {
    tcLog::LogStr("CheckDocLock failed aborting checkdocuptodate");
    if (info->IsReading()) info->EndRead(true);
    return done(false);
  }
  if (info->IsReading()) info->EndRead(true);
  if (!CheckIfDocModified(docStamp, node, invalidated)) return done(false);
  {
    tcDebugInfo cipm("CIPM");
    if (blocksStamp.IsValid() && (!m_Stamps.plugins.IsValid() || blocksStamp.IsLaterThan(m_Stamps.plugins))) {
      tcWriteLocker lock(m_pDoc->GetLock());
      if (!LoadPlugins()) return done(false);
      SetPluginsModifiedTime(blocksStamp);
    }
  }
  {
    tcDebugInfo cism("CISM");
    if (stylesStamp.IsValid() && (!m_Stamps.styles.IsValid() || stylesStamp.IsLaterThan(m_Stamps.styles))) {
      tcWriteLocker lock(m_pDoc->GetLock());
      const int current = m_pDoc->GetCurrentStyleSet();
      while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
      if (!LoadStyles(false)) return done(false);
      if (current < m_pDoc->GetNumStyleSets()) m_pDoc->SetCurrentStyleSet(current);
      SetStylesModifiedTime(stylesStamp);
    }
  }
  const bool ok = m_Users.TakeChanges(usersStamp);
  const long ms = watch.Time();
  if (ok) kwLog(L"<~%ls:%d,%d>", L"CheckDocUpToDate", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return done(ok);
}

bool tcODBC::CheckForDocLock() {
  tcDebugInfo scope("CFDL");
  const int32_t holder = m_pInfo->GetInt(5);
  if (m_bDocLocked || holder == 0) return true;
  const int32_t user = static_cast<int32_t>(m_Users.CurrentID());
  if (holder == user) {
    m_bDocLocked = true;
    return true;
  }
  m_pInfo->EndRead(true);
  std::wstring name;
  tcDbTable* users = m_pUsers.get();
  if (!users || !users->StartRead("", users->Col("user_id") + " = ?", {tsDbValue::Int(holder)})) {
    kwLog(L"CheckDocLock failed [user_id = %d]", holder);
    return false;
  }
  if (users->GetRow()) name = users->GetString(1).ToStdWstring();
  users->EndRead(true);
  if (CheckoutConnectionLost(m_pDb.get())) return false;
  const int64_t now = Now();
  if (m_nLastLockWarning < 0 || now - m_nLastLockWarning > kLockWarningIntervalMs) {
    m_nLastLockWarning = now;
    tReporterOf(this).Message(
        teReportSeverity::Info,
        L"Sorry, this database has been locked for maintenance (by user: " + name +
            L"). If you have unsaved work, please save now, and log out in order for them to finish their "
            L"maintenance work. If this persists, or you think it is in error, please contact your "
            L"administrator.",
        L"Warning");
  }
  return true;
}

bool tcODBC::CheckIfDocModified(const wxDateTime& stamp, tcNode* node, bool& invalidated) {
  return tcEntryChanges(*this, node, invalidated).Take(stamp);
}

// ---------------------------------------------------------------------------
// Updates and idle work

bool tcODBC::IOUpdate() {
  tcDebugInfo scope("tcODBC::IOUpdate");
  for (;;) {
    bool invalidated = false;
    const bool ok = CheckDocUpToDate(nullptr, invalidated);
    if (ok || !CheckoutConnectionLost(m_pDb.get())) return ok;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}

bool tcODBC::ProcessUserIdle(const wxDateTime&, tcNode* selectedEntry) {
  tcDebugInfo scope("UIdle");
  if (!m_pDoc || !m_pDb) return true;
  tcEntry* selected = selectedEntry ? tGetNodeEntry(selectedEntry) : nullptr;
  for (;;) {
    const int64_t now = Now();
    if (m_nLastUpToDate < 0 || now - m_nLastUpToDate > kUpToDateIntervalMs) {
      tcLog::LogStr("Background CheckDocUptodate()");
      m_nLastUpToDate = now;
      bool invalidated = false;
      const bool ok = CheckDocUpToDate(selectedEntry, invalidated);
      // The selected entry deleted by someone else: the caller lets go of it.
      if (ok) return !(invalidated && selected && !selected->GetParent());
      if (CheckoutConnectionLost(m_pDb.get()) && HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return true;
    }
    if (!m_Checkouts.IsStatusCacheEnabled()) return true;
    if (!m_Checkouts.StatusesDirty() && m_nLastStatusRefresh >= 0 && now - m_nLastStatusRefresh <= kStatusIntervalMs) {
      // Background loading of entries not yet in memory: a batch, or one
      // per worker connection once the user has been away for 3 minutes.
      size_t wanted = static_cast<size_t>(std::max(1, m_nBatchSize));
      if (tApp() && tApp()->GetLastActivity().IsValid() &&
          (wxDateTime::Now() - tApp()->GetLastActivity()).GetSeconds() > 180)
        wanted *= static_cast<size_t>(std::max(1, m_nThreads));
      std::vector<tcNode*> batch;
      for (int i = 0; i < m_pDoc->GetNumSections() && batch.size() < wanted; ++i) {
        tcLanguage* section = m_pDoc->GetSection(i);
        for (int j = 0; j < section->GetNumEntries() && batch.size() < wanted; ++j)
          if (!section->GetEntry(j)->IsNew() && !IsNodeLoaded(section->GetEntry(j)))
            batch.push_back(section->GetEntry(j));
      }
      if (batch.empty()) {
        if (tApp()) tApp()->SetLastActivity();
        return true;
      }
      kwLog(L"%ls[%d]", L"Background LoadEntry", static_cast<int>(batch.size()));
      bool invalidated = false, cancelled = false;
      LoadEntries(batch, false, nullptr, invalidated, cancelled, false);
      return true;
    }
    tcLog::LogStr("Background UpdateCachedCheckoutStatuses()");
    m_nLastStatusRefresh = now;
    if (m_Checkouts.UpdateStatuses() || !CheckoutConnectionLost(m_pDb.get())) return true;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return true;
  }
}
