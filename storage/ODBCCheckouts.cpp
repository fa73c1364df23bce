// Working beside other users of a database document: check-outs of
// entries, the check-out status cache, the document lock with its wait for
// the other users, the change poll and the idle work.
//
// Check-outs are rows of the checkouts table whose primary key is the node
// id: the insert that succeeds grants the entry. The document lock is the
// info row's database_lock_user_id, set only where it is 0.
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
// Rows of the checkouts table above which the status cache is given up.
constexpr size_t kMaxCachedCheckouts = 101;

}  // namespace

void tcODBC::RollBack(std::initializer_list<tcDbTable*> tables) {
  for (tcDbTable* t : tables)
    if (t && t->IsInTransaction()) t->EndAtomicTransaction(false);
}

// ---------------------------------------------------------------------------
// Check-out statuses

void tcODBC::FillCheckout(tcCheckout& out, int status, int32_t userID, const wxDateTime& when) {
  out.nStatus = status;
  out.sUser.clear();
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (tcUser* u = users ? users->FindUserByID(static_cast<uint32_t>(userID)) : nullptr) out.sUser = u->GetName();
  if (out.sUser.empty()) out.sUser = L"#" + std::to_wstring(userID);
  out.nTime = when.IsValid() ? static_cast<int64_t>(when.GetTicks()) : 0;
}

bool tcODBC::ReadCheckoutRow(uint32_t id, int status, tcCheckout& out, int32_t& userID, bool& readFailed) {
  readFailed = false;
  userID = 0;
  tcDbTable* t = m_pCheckouts.get();
  if (!t || !t->StartRead("", t->Col("node_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(id))})) {
    readFailed = true;
    return false;
  }
  if (!t->GetRow()) {
    t->EndRead(true);
    return false;
  }
  userID = t->GetInt(1);
  FillCheckout(out, status, userID, t->GetDateTime(2));
  t->EndRead(true);
  return true;
}

void tcODBC::GetCheckoutStatus(tcNode* node, tcCheckout& status) {
  tcDebugInfo scope("GCOS");
  status = tcCheckout();
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry) {
    status.nStatus = CHECKOUT_FAILED;
    return;
  }
  if (entry->IsNew()) {
    status.nStatus = CHECKOUT_MINE;
    return;
  }
  const uint32_t id = entry->GetID();
  for (;;) {
    if (m_bStatusesDirty && m_bStatusCacheEnabled && !UpdateDocCheckoutStatuses() && CheckoutConnectionLost(m_pDb.get()) &&
        HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED)
      continue;
    if (m_CheckedOut.count(id)) {
      status.nStatus = CHECKOUT_MINE;
      return;
    }
    if (m_bStatusCacheEnabled) {
      auto it = m_StatusCache.find(id);
      if (it != m_StatusCache.end())
        status = it->second;
      else
        status.nStatus = CHECKOUT_NONE;
      return;
    }
    bool failed = false;
    int32_t holder = 0;
    const bool found = ReadCheckoutRow(id, CHECKOUT_OTHER, status, holder, failed);
    if (!found && CheckoutConnectionLost(m_pDb.get())) {
      if (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    }
    EndMainReadTransaction();
    if (!found) status.nStatus = failed ? CHECKOUT_FAILED : CHECKOUT_NONE;
    return;
  }
}

bool tcODBC::UpdateDocCheckoutStatuses() {
  tcDebugInfo scope("UpdateDocCO");
  if (!m_bStatusCacheEnabled) return true;
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"UpdateDocCheckoutStatuses");
  m_bStatusesDirty = false;
  std::map<uint32_t, tcCheckout> fresh;
  tcDbTable* t = m_pCheckouts.get();
  if (!t || !t->StartRead("", "")) {
    m_bStatusesDirty = true;
    return false;
  }
  while (t->GetRow()) {
    tcCheckout c;
    FillCheckout(c, CHECKOUT_OTHER, t->GetInt(1), t->GetDateTime(2));
    fresh[static_cast<uint32_t>(t->GetInt(0))] = c;
    if (fresh.size() > kMaxCachedCheckouts) {
      // Too many to keep: every status is read from the table from now on.
      kwLog(L"More than %d check-outs: the status cache is switched off", static_cast<int>(kMaxCachedCheckouts));
      m_bStatusCacheEnabled = false;
      fresh.clear();
      break;
    }
  }
  t->EndRead(true);
  const bool lost = CheckoutConnectionLost(m_pDb.get());
  EndMainReadTransaction();
  if (lost) return false;
  m_StatusCache.swap(fresh);
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"UpdateDocCheckoutStatuses", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// ---------------------------------------------------------------------------
// Taking and giving back check-outs

bool tcODBC::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  tcDebugInfo scope("RequestCheckout");
  const tcCallScope call(*this);
  status = tcCheckout();
  changed = CHANGED_NONE;
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry || !m_pCheckouts) {
    status.nStatus = CHECKOUT_FAILED;
    return false;
  }
  if (entry->IsNew() || m_CheckedOut.count(entry->GetID())) {
    if (entry->IsNew()) NoteHeadwordAsFirstTerm(entry);
    status.nStatus = CHECKOUT_MINE;
    return true;
  }
  return tcCheckoutRequest(*this, entry, status, changed).Run();
}

bool tcODBC::ReleaseAllCheckouts() {
  if (m_CheckedOut.empty()) return true;
  tcDbTable* t = m_pCheckouts.get();
  if (!t || !t->StartAtomicTransaction()) return false;
  for (const auto& c : m_CheckedOut)
    if (!t->Delete(t->Col("node_id") + wxString::Format(" = %u", c.first))) {
      t->EndAtomicTransaction(false);
      return false;
    }
  if (!t->EndAtomicTransaction(true)) return false;
  for (const auto& c : m_CheckedOut) m_StatusCache.erase(c.first);
  m_CheckedOut.clear();
  m_HeadwordsAsFirstTerm.clear();
  return true;
}

// ---------------------------------------------------------------------------
// The document lock

void tcODBC::ForceLogoffUsers(const std::vector<std::wstring>& names) {
  tcLog::LogStr("CDlgDocLockController::ForceLogoffUsers");
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (!users || names.empty()) return;
  if (users->IsEnabled() && !users->CurrentUserHasPrivilege(PRIV_USERMANAGEMENT)) {
    tReporterOf(this).Message(teReportSeverity::Info, g_LocEngine.FindTranslation("ODBC_FORCE_LOGOFF_PRIVILEGE"),
                              L"Warning");
    return;
  }
  // Unattended, the caller's request stands.
  if (!tReporterOf(this).Ask(kStaleLogonWarning, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), true)) return;
  for (const std::wstring& name : names)
    if (tcUser* u = users->FindUserByName(name)) ForceUserOff(u->GetID());
}

bool tcODBC::ForceUserOff(uint32_t userID) {
  // A stale logon's check-outs are stale too: they go with it.
  return SetUserLoggedInState(static_cast<int>(userID), 0) && ReleaseCheckoutsOfUser(userID);
}

bool tcODBC::ReleaseCheckoutsOfUser(uint32_t userID) {
  tcDbTable* t = m_pCheckouts.get();
  if (!t || !t->StartAtomicTransaction()) return false;
  if (!t->Delete(t->Col("user_id") + wxString::Format(" = '%u'", userID))) {
    t->EndAtomicTransaction(false);
    return false;
  }
  if (!t->EndAtomicTransaction(true)) return false;
  if (m_bStatusCacheEnabled) m_bStatusesDirty = true;
  return true;
}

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
    if (blocksStamp.IsValid() && (!m_tPluginsModified.IsValid() || blocksStamp.IsLaterThan(m_tPluginsModified))) {
      tcWriteLocker lock(m_pDoc->GetLock());
      if (!LoadPlugins()) return done(false);
      SetPluginsModifiedTime(blocksStamp);
    }
  }
  {
    tcDebugInfo cism("CISM");
    if (stylesStamp.IsValid() && (!m_tStylesModified.IsValid() || stylesStamp.IsLaterThan(m_tStylesModified))) {
      tcWriteLocker lock(m_pDoc->GetLock());
      const int current = m_pDoc->GetCurrentStyleSet();
      while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
      if (!LoadStyles(false)) return done(false);
      if (current < m_pDoc->GetNumStyleSets()) m_pDoc->SetCurrentStyleSet(current);
      SetStylesModifiedTime(stylesStamp);
    }
  }
  const bool ok = CheckIfUsersModified(usersStamp);
  const long ms = watch.Time();
  if (ok) kwLog(L"<~%ls:%d,%d>", L"CheckDocUpToDate", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return done(ok);
}

bool tcODBC::CheckForDocLock() {
  tcDebugInfo scope("CFDL");
  const int32_t holder = m_pInfo->GetInt(5);
  if (m_bDocLocked || holder == 0) return true;
  const int32_t user = static_cast<int32_t>(CurrentUserID());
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

void tcODBC::NoteHeadwordAsFirstTerm(tcEntry* entry) {
  if (!entry || m_HeadwordsAsFirstTerm.count(entry->GetID())) return;
  const std::wstring headword = entry->GetLemmaSignL();
  if (!headword.empty() && headword == tFirstTermOf(entry)) m_HeadwordsAsFirstTerm[entry->GetID()] = headword;
}

void tcODBC::FollowFirstTerms() {
  for (auto& [id, headword] : m_HeadwordsAsFirstTerm) {
    tcNode* node = m_pDoc ? m_pDoc->FindNodeInTree(id) : nullptr;
    tcEntry* entry = node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(node) : nullptr;
    // A headword its user changed is theirs.
    if (!entry || !entry->HasChanged() || entry->GetLemmaSignL() != headword) continue;
    const std::wstring term = tFirstTermOf(entry);
    if (term.empty() || term == headword) continue;
    // The next homonym number of the term (0 when it is no other entry's
    // headword): the entries there keep theirs, as another user may hold
    // them.
    int number = 0;
    if (tcLanguage* section = entry->GetSection())
      for (int i = section->LowerBound(term, 0); i < section->GetNumEntries(); ++i) {
        tcEntry* other = section->GetEntry(i);
        if (!other || other->GetLemmaSignL() != term) break;
        if (other != entry) number = std::max({number, 1, other->GetHomNum() + 1});
      }
    kwLog(L"The headword of entry %u follows its first term", id);
    {
      tcWriteLocker lock(m_pDoc->GetLock());
      SetStoredHeader(entry, term, number);
    }
    headword = term;
  }
}

void tcODBC::SetStoredHeader(tcEntry* entry, const std::wstring& text, int number) {
  if (text == entry->GetLemmaSignL() && number == entry->GetHomNum()) return;
  entry->SetLemmaSign(text);
  tcLanguage* section = entry->GetSection();
  if (!section) {
    entry->SetHomNum(number);
    return;
  }
  // The stored number holds: the entry moves to its place among its
  // homonyms without renumbering them.
  section->RemoveChildByIndex(entry->FindOurIndex());
  entry->SetHomNum(number);
  section->InsertChild(entry, section->LowerBound(text, number));
  tService<tiDocumentWindows>().LemmaSignHasChanged(entry, {entry}, true);
}

void tcODBC::UpdateLemmaFromRow(tcEntry* entry, const tcDbTable& row) {
  tcDebugInfo scope("LEFT");
  SetStoredHeader(entry, row.GetString(2).ToStdWstring(), row.GetInt(3));
}

bool tcODBC::CheckIfDocModified(const wxDateTime& stamp, tcNode* node, bool& invalidated) {
  return tcEntryChanges(*this, node, invalidated).Take(stamp);
}

bool tcODBC::CheckIfUsersModified(const wxDateTime& stamp) {
  tcDebugInfo scope("CIUM");
  if (!stamp.IsValid() || (m_tUsersModified.IsValid() && !stamp.IsLaterThan(m_tUsersModified))) return true;
  tcUserManager* users = m_pDoc->GetUserManager();
  tcUser* me = users ? (users->GetCurrentUser() ? users->GetCurrentUser() : users->GetPreviousUser()) : nullptr;
  if (!me) return false;
  tcWriteLocker lock(m_pDoc->GetLock());
  const std::wstring name = me->GetName();
  const std::string hash = me->GetPasswordHashed();
  users->Logoff();
  tcDbTable* t = m_pUsers.get();
  if (!t->StartRead(t->Col("user_id"), "")) return false;
  std::set<uint32_t> seen;
  int32_t last = 0;
  while (t->GetRow()) {
    const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
    seen.insert(id);
    last = t->GetInt(0);
    tcUser* u = users->FindUserByID(id);
    if (u) {
      u->SetName(t->GetString(1).ToStdWstring());
      u->SetPasswordHashed(t->GetString(2).ToStdString(wxConvUTF8));
    } else {
      u = users->AddUserLoad(id, t->GetString(1).ToStdWstring(), t->GetString(2).ToStdString(wxConvUTF8));
    }
    // A new user gets the row's privileges too, never all of them.
    if (u) ApplyUserRow(u, *t);
  }
  t->EndRead(true);
  if (CheckoutConnectionLost(m_pDb.get())) return false;
  users->SetNextID(static_cast<uint32_t>(last) + 1);
  for (int i = 0; i < users->GetNumUsers(); ++i)
    if (!seen.count(users->GetUser(i)->GetID())) users->PurgeUser(users->GetUser(i)->GetID());
  if (!users->LogonHashed(name, hash)) {
    bool done = false;
    tcUser* same = users->FindUserByName(name);
    if (same && !same->IsDeleted() && !tAppUnattended()) {
      std::wstring user = name, password;
      done = tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password) && users->Logon(user, password);
      std::fill(password.begin(), password.end(), L'D');
    }
    if (!done)
      tReporterOf(this).Message(
          teReportSeverity::Info,
          L"Failed to log on with your supplied username and password; you have been logged out and may have "
          L"reduced access privileges as a result",
          L"Warning");
  }
  SetUsersModifiedTime(stamp);
  return true;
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
    if (!m_bStatusCacheEnabled) return true;
    if (!m_bStatusesDirty && m_nLastStatusRefresh >= 0 && now - m_nLastStatusRefresh <= kStatusIntervalMs) {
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
    if (UpdateDocCheckoutStatuses() || !CheckoutConnectionLost(m_pDb.get())) return true;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return true;
  }
}
