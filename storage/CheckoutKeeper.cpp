#include "storage/CheckoutKeeper.h"

#include <algorithm>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"
#include "fendcore/model/Document.h"
#include "storage/CheckoutRequest.h"
#include "storage/EntryChanges.h"
#include "storage/CacheFailure.h"
#include "storage/CallScopes.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/odbc/DbTable.h"

namespace {

// Rows of the checkouts table above which the status cache is given up.
constexpr size_t kMaxCachedCheckouts = 101;

}  // namespace

bool tcCheckoutKeeper::Lost() const {
  const tcDb* db = m_Connection.Main();
  return db && db->IsConnectionLost();
}

void tcCheckoutKeeper::Hold(uint32_t id, tcNode* node, int64_t since) {
  m_Held[id] = node;
  // With since 0, a time already kept for this id stays as it is; GetStatus reports nTime 0 when
  // there is none.
  if (since > 0) m_HeldSince[id] = since;
  if (node && node->IsKindOfClass(NODE_ENTRY)) NoteHeadwordAsFirstTerm(static_cast<tcEntry*>(node));
}

// ---------------------------------------------------------------------------
// Statuses

void tcCheckoutKeeper::Fill(tcCheckout& out, int status, int32_t userID, const wxDateTime& when) const {
  out.nStatus = status;
  out.sUser.clear();
  out.nUserID = static_cast<uint32_t>(userID);
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (tcUser* u = users ? users->FindUserByID(static_cast<uint32_t>(userID)) : nullptr) out.sUser = u->GetName();
  if (out.sUser.empty()) out.sUser = L"#" + std::to_wstring(userID);
  out.nTime = when.IsValid() ? static_cast<int64_t>(when.GetTicks()) : 0;
}

void tcCheckoutKeeper::NameOtherSession(tcCheckout& out, int32_t holder) const {
  // A row of this account that this IO does not hold is another session's.
  if (out.nStatus == CHECKOUT_OTHER && holder != 0 && static_cast<uint32_t>(holder) == m_Users.CurrentID())
    out.sUser = tHolderInAnotherSession(out.sUser);
}

// False means either no row or no read, and only readFailed tells them apart. A connection that
// breaks in GetRow also looks like "no row", so callers test Lost() as well. The read transaction
// is left open for the caller to end, and out is written only when a row is found.
bool tcCheckoutKeeper::ReadRow(uint32_t id, int status, tcCheckout& out, int32_t& userID, bool& readFailed) {
  readFailed = false;
  userID = 0;
  tcDbTable* t = m_Tables.Checkouts();
  if (!t || !t->StartRead("", t->Col("node_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(id))})) {
    readFailed = true;
    return false;
  }
  if (!t->GetRow()) {
    t->EndRead(true);
    return false;
  }
  userID = t->GetInt(1);
  Fill(out, status, userID, t->GetDateTime(2));
  t->EndRead(true);
  return true;
}

bool tcCheckoutKeeper::StillHeldInStore(uint32_t id) {
  tcCheckout row;
  int32_t holder = 0;
  bool failed = false;
  const bool found = ReadRow(id, CHECKOUT_OTHER, row, holder, failed);
  return failed || (found && static_cast<uint32_t>(holder) == m_Users.CurrentID());
}

std::wstring tcCheckoutKeeper::OtherAccountHolding(uint32_t id) {
  tcCheckout row;
  int32_t holder = 0;
  bool failed = false;
  if (!ReadRow(id, CHECKOUT_OTHER, row, holder, failed) || holder == 0 ||
      static_cast<uint32_t>(holder) == m_Users.CurrentID())
    return L"";
  return row.sUser;
}

void tcCheckoutKeeper::ShownStatus(tcNode* node, tcCheckout& status) {
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  // The status cache, when on, answers without a read already.
  if (!entry || entry->IsNew() || m_Held.count(entry->GetID()) || m_bCacheEnabled) return GetStatus(node, status);
  m_Shown.Answer(entry->GetID(), status, [&](tcCheckout& read) { GetStatus(node, read); });
}

void tcCheckoutKeeper::GetStatus(tcNode* node, tcCheckout& status, bool fromRow) {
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
    if (!fromRow && m_bDirty && m_bCacheEnabled && !UpdateStatuses() && Lost() &&
        m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED)
      continue;
    if (m_Held.count(id)) {
      status.nStatus = CHECKOUT_MINE;
      status.nUserID = m_Users.CurrentID();
      if (tcUser* me = m_IO.GetDoc()->GetUserManager()->FindUserByID(m_Users.CurrentID()))
        status.sUser = me->GetName();
      auto since = m_HeldSince.find(id);
      if (since != m_HeldSince.end()) status.nTime = since->second;
      return;
    }
    if (m_bCacheEnabled && !fromRow) {
      auto it = m_Statuses.find(id);
      if (it != m_Statuses.end())
        status = it->second;
      else
        status.nStatus = CHECKOUT_NONE;
      return;
    }
    bool failed = false;
    int32_t holder = 0;
    const bool found = ReadRow(id, CHECKOUT_OTHER, status, holder, failed);
    if (found) NameOtherSession(status, holder);
    if (!found && Lost()) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
    }
    m_Connection.EndReadTransaction();
    if (!found) status.nStatus = failed ? CHECKOUT_FAILED : CHECKOUT_NONE;
    // The cache tells the same from now on, until its next refresh.
    if (m_bCacheEnabled && found)
      m_Statuses[id] = status;
    else if (m_bCacheEnabled && !failed)
      m_Statuses.erase(id);
    return;
  }
}

// Collects the rows in a separate map and swaps it in at the end, so a read that breaks off leaves
// the earlier statuses in place. With the cache off there is nothing to do, which counts as
// success.
bool tcCheckoutKeeper::UpdateStatuses() {
  tcDebugInfo scope("UpdateDocCO");
  if (!m_bCacheEnabled) return true;
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"UpdateDocCheckoutStatuses");
  m_bDirty = false;
  std::map<uint32_t, tcCheckout> fresh;
  tcDbTable* t = m_Tables.Checkouts();
  if (!t || !t->StartRead("", "")) {
    m_bDirty = true;
    return false;
  }
  while (t->GetRow()) {
    tcCheckout c;
    Fill(c, CHECKOUT_OTHER, t->GetInt(1), t->GetDateTime(2));
    NameOtherSession(c, t->GetInt(1));
    fresh[static_cast<uint32_t>(t->GetInt(0))] = c;
    // 101 entries are still kept; the 102nd switches the cache off. The emptied map is then
    // swapped in, so no old statuses stay behind.
    if (fresh.size() > kMaxCachedCheckouts) {
      // Too many to keep: every status is read from the table from now on.
      kwLog(L"More than %d check-outs: the status cache is switched off", static_cast<int>(kMaxCachedCheckouts));
      m_bCacheEnabled = false;
      fresh.clear();
      break;
    }
  }
  t->EndRead(true);
  // A broken link ends the row loop just as the end of the table does. Without this test a partial
  // list would replace the cache, and entries missing from it would appear free.
  const bool lost = Lost();
  m_Connection.EndReadTransaction();
  if (lost) return false;
  m_Statuses.swap(fresh);
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"UpdateDocCheckoutStatuses", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// ---------------------------------------------------------------------------
// Asked and given back

bool tcCheckoutKeeper::Request(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  tcDebugInfo scope("RequestCheckout");
  const tcCallScopes::tcScope call(m_Calls);
  status = tcCheckout();
  changed = CHANGED_NONE;
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry || !m_Tables.Checkouts()) {
    status.nStatus = CHECKOUT_FAILED;
    return false;
  }
  if (entry->IsNew() || m_Held.count(entry->GetID())) {
    if (entry->IsNew()) NoteHeadwordAsFirstTerm(entry);
    status.nStatus = CHECKOUT_MINE;
    return true;
  }
  // A check-out keeps everyone else from the entry: it is stored only for a
  // user who may edit entries (as the rights are now), whoever asks for it
  // (the windows ask first; a script's or a tool's call may not).
  if (!tUserHasPrivilege(PRIV_EDITENTRIES, m_IO.GetDoc())) {
    const std::wstring name = tEntryNameForUser(entry);
    kwLog(L"Check-out refused: the user may not edit entries [%ls]", name.c_str());
    tReporterOf(&m_IO).Message(teReportSeverity::Warning, loc::TrFill("CHECKOUT_REFUSED_NO_RIGHT", {name}),
                               loc::Tr("CHECKOUT_REFUSED_TITLE"));
    status.nStatus = CHECKOUT_FAILED;
    return false;
  }
  return tcCheckoutRequest(m_IO, m_Tables, m_Connection, m_Runner, m_Users, *this, m_Loaded, m_Poll, entry, status,
                           changed)
      .Run();
}

bool tcCheckoutKeeper::ReleaseAll() { return ReleaseAllOf(m_Users.CurrentID()); }

bool tcCheckoutKeeper::DeleteRowsOf(uint32_t me, const std::vector<uint32_t>& ids) {
  tcDbTable* t = m_Tables.Checkouts();
  if (!t || !t->StartAtomicTransaction()) return false;
  // Only rows of this user go: a row another user took since (this logon
  // forced off as stale) stays with its holder.
  for (uint32_t id : ids)
    if (!t->Delete(t->Col("node_id") + wxString::Format(" = %u AND ", id) + t->Col("user_id") +
                   wxString::Format(" = '%u'", me))) {
      t->EndAtomicTransaction(false);
      return false;
    }
  return t->EndAtomicTransaction(true);
}

bool tcCheckoutKeeper::ReleaseAllOf(uint32_t me) {
  if (m_Held.empty()) return true;
  std::vector<uint32_t> ids;
  for (const auto& c : m_Held) ids.push_back(c.first);
  if (!DeleteRowsOf(me, ids)) return false;
  EndedBySave();
  return true;
}

bool tcCheckoutKeeper::Release(uint32_t id) {
  const auto held = m_Held.find(id);
  if (held == m_Held.end()) return true;
  tcNode* node = held->second;
  if (!DeleteRowsOf(m_Users.CurrentID(), {id})) return false;
  const std::set<uint32_t> one{id};
  EndedBySave(&one);
  m_Shown.Forget(id);
  // In memory as stored, as a save leaves an entry whose check-out it ended:
  // the change poll keeps it up to date again.
  if (node && !m_Loaded.MarkLoaded(node)) {
    tTerminateOnCacheError(&m_IO, "MarkNodeAsLoaded", __LINE__);
    return false;
  }
  return true;
}

bool tcCheckoutKeeper::ReleaseAtClose() {
  if (m_Held.empty()) return true;
  const uint32_t me = m_Users.LoggedOnID();
  if (!me) return false;
  // Rows that could not be deleted keep the entries from everyone else: the
  // user hears of it, not only the log, or he takes them for free.
  const size_t held = m_Held.size();
  auto kept = [&] {
    kwLog(L"Closing: the check-outs could not be given back");
    m_LostWork.Warn(loc::TrFill("CHECKOUTS_NOT_GIVEN_BACK_AT_CLOSE", {std::to_wstring(held)}));
    return false;
  };
  if (Lost()) return kept();
  // The rows name the account, not the session: while another session of
  // it is open it may have taken these over, and they stay.
  const int sessions = m_Users.ReadLoggedOnCount(me);
  if (sessions < 0) return kept();
  if (sessions != 1) {
    kwLog(L"Closing: %d check-outs kept, the account has %d sessions open", static_cast<int>(m_Held.size()),
          sessions);
    return false;
  }
  // The document may have gone already (closing detaches it first): the
  // rows name the user this IO logged on.
  if (!ReleaseAllOf(me)) return kept();
  kwLog(L"Closing: %d check-outs given back", static_cast<int>(held));
  return true;
}

void tcCheckoutKeeper::EndedBySave(const std::set<uint32_t>* only) {
  if (only) {
    for (uint32_t id : *only) {
      m_Statuses.erase(id);
      m_Held.erase(id);
      m_HeldSince.erase(id);
      m_HeadwordsAsFirstTerm.erase(id);
      m_ToldChangedElsewhere.erase(id);
      m_ToldChangedHereAndElsewhere.erase(id);
    }
    return;
  }
  for (const auto& c : m_Held) m_Statuses.erase(c.first);
  m_Held.clear();
  m_HeldSince.clear();
  m_ToldChangedElsewhere.clear();
  m_ToldChangedHereAndElsewhere.clear();
  m_HeadwordsAsFirstTerm.clear();
}

// Deletes by user and not by session, so rows from any session of that account go. It does not
// learn which ids went, so the cache is marked for a refresh instead of being edited; m_Held is
// not touched.
bool tcCheckoutKeeper::ReleaseOfUser(uint32_t userID) {
  tcDbTable* t = m_Tables.Checkouts();
  if (!t || !t->StartAtomicTransaction()) return false;
  if (!t->Delete(t->Col("user_id") + wxString::Format(" = '%u'", userID))) {
    t->EndAtomicTransaction(false);
    return false;
  }
  if (!t->EndAtomicTransaction(true)) return false;
  MarkStatusesDirty();
  return true;
}

// ---------------------------------------------------------------------------
// The opening's check-outs

bool tcCheckoutKeeper::LoadOwn() {
  tcLog::LogStr("LoadCheckouts");
  const tcCallScopes::tcScope call(m_Calls);
  tcDocument* doc = m_IO.GetDoc();
  for (;;) {
    // Both lists start empty on each pass, so a retry after a reconnect does not add the same rows
    // twice.
    std::vector<uint32_t> ids;
    std::vector<tcNode*> nodes;
    tcDbTable* t = m_Tables.Checkouts();
    if (!t->StartRead("", t->Col("user_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(m_Users.CurrentID()))})) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
      continue;
    }
    while (t->GetRow()) {
      const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
      // Every id is kept, even one with no entry in the tree, so that HoldOwn can warn about it;
      // nodes takes only the entries that can be loaded.
      ids.push_back(id);
      tcNode* node = id ? doc->FindNodeInTree(id) : nullptr;
      if (node && node->IsKindOfClass(NODE_ENTRY)) nodes.push_back(node);
    }
    t->EndRead(true);
    // The account is on elsewhere too: its check-outs stay with that
    // session unless the user takes them over (that session's next save of
    // them is then refused).
    if (!ids.empty() && m_Users.IsAccountLoggedOnElsewhere() && !TakeOverOtherSession(ids.size())) return true;
    bool invalidated = false, cancelled = false;
    // Loading comes before holding, because HoldOwn takes each entry out of m_Loaded. A reconnect
    // here repeats the whole pass, including the read of the rows.
    if (!m_IO.LoadEntries(nodes, false, nullptr, invalidated, cancelled, true)) {
      if (Lost() && m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED) continue;
      return false;
    }
    return HoldOwn(ids);
  }
}

bool tcCheckoutKeeper::TakeOverOtherSession(size_t count) {
  // The other sessions as their own marks show them: one at work lately is
  // named as such, so that its user does not take its entries for a
  // session that ended.
  const tcSessions& sessions = m_Users.Sessions();
  std::wstring which;
  for (const tcSessions::tsOther& o : sessions.Others())
    if (o.live) which += (which.empty() ? L"" : L"; ") + tcSessions::Describe(o);
  std::wstring intro;
  if (!which.empty())
    intro = loc::TrFill("CHECKOUTS_OTHER_SESSION_AT_WORK", {which});
  else if (!sessions.Others().empty())
    intro = loc::TrFill("CHECKOUTS_LAST_SESSION_NOT_LOGGED_OFF", {tcSessions::Describe(sessions.Others().front())});
  else
    intro = loc::Tr("CHECKOUTS_OTHER_SESSION");
  // Unattended, the other session keeps them.
  const bool takeOver = tReporterOf(&m_IO).Ask(
      loc::TrFill("CHECKOUTS_TAKE_OVER_QUESTION", {intro, std::to_wstring(count)}),
      g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false);
  if (!takeOver) {
    kwLog(L"LoadCheckouts: %d check-outs left to the other session", static_cast<int>(count));
    return false;
  }
  // The check-outs move here; the count of sessions does not: only the
  // sessions whose own marks show them stale are taken off it.
  m_Users.Sessions().RemoveStale();
  kwLog(L"LoadCheckouts: %d check-outs of another session taken over", static_cast<int>(count));
  return true;
}

bool tcCheckoutKeeper::HoldOwn(const std::vector<uint32_t>& ids) {
  tcDocument* doc = m_IO.GetDoc();
  for (uint32_t id : ids) {
    tcNode* node = id ? doc->FindNodeInTree(id) : nullptr;
    if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
      m_LostWork.Warn(loc::TrFill("CHECKOUT_ENTRY_DELETED_ELSEWHERE", {std::to_wstring(id)}));
      continue;
    }
    Hold(id, node);
    if (!m_Loaded.MarkNotLoaded(node)) {
      tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Headwords that follow the first term

void tcCheckoutKeeper::NoteHeadwordAsFirstTerm(tcEntry* entry) {
  if (!entry || m_HeadwordsAsFirstTerm.count(entry->GetID())) return;
  if (tHeadwordIsFirstTerm(entry)) m_HeadwordsAsFirstTerm[entry->GetID()] = entry->GetLemmaSignL();
}

void tcCheckoutKeeper::FollowFirstTerms(const std::set<uint32_t>* only) {
  tcDocument* doc = m_IO.GetDoc();
  for (auto& [id, headword] : m_HeadwordsAsFirstTerm) {
    if (only && !only->count(id)) continue;
    tcNode* node = doc ? doc->FindNodeInTree(id) : nullptr;
    tcEntry* entry = node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(node) : nullptr;
    // A headword its user changed is theirs (tHeadwordFollowsFirstTerm
    // leaves it).
    if (!entry || !entry->HasChanged()) continue;
    tcWriteLocker lock(doc->GetLock());
    if (!tHeadwordFollowsFirstTerm(entry, headword)) continue;
    kwLog(L"The headword of entry %u follows its first term", id);
    if (entry->GetSection()) tService<tiDocumentWindows>().LemmaSignHasChanged(entry, {entry}, true);
    headword = entry->GetLemmaSignL();
  }
}
