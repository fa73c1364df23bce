#include "network/DocServer.h"

#include <algorithm>
#include <atomic>

#include <wx/mstream.h>

#include "common/RequestLoad.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/HexStream.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/io/UserBlocks.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/JSON.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/base/Threads.h"
#include "network/FieldRights.h"
#include "network/ServedGate.h"
#include "network/ServerLog.h"
#include "network/ServerSettings.h"

namespace {
// The innermost use of the calling thread: a use within it, for the same
// server, works on the document the outer one found, so that one request
// never works on two.
thread_local const tcServedUse* t_pUse = nullptr;
thread_local const tcPlovServer* t_pUseServer = nullptr;

// The servers alive (for the gate's question about their documents' locks).
std::mutex& ServersMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::set<const tcPlovServer*>& Servers() {
  static auto* servers = new std::set<const tcPlovServer*>;
  return *servers;
}
}  // namespace

bool tHoldsAServedDocumentsLock() {
  std::lock_guard<std::mutex> lock(ServersMutex());
  for (const tcPlovServer* server : Servers())
    if (const tcDocument* doc = server->ServedDocument()) {
      const tcReadWriteLock& l = doc->GetLock();
      if (l.IsWritingThread() || l.GetReadDepth() > 0) return true;
    }
  return false;
}

tcServedUse::tcServedUse(tcPlovServer& server) : m_Server(server) {
  std::lock_guard<std::mutex> lock(server.m_ServedMutex);
  const bool nested = t_pUse && t_pUseServer == &server;
  m_pDoc = nested ? t_pUse->m_pDoc : server.m_pServed.load();
  m_nServing = nested ? t_pUse->m_nServing : server.m_nServing.load();
  if (m_pDoc) ++server.m_ServedUses[m_pDoc];
  m_pOuter = t_pUse;
  m_pOuterServer = t_pUseServer;
  t_pUse = this;
  t_pUseServer = &server;
}

tcServedUse::~tcServedUse() {
  t_pUse = m_pOuter;
  t_pUseServer = m_pOuterServer;
  if (!m_pDoc) return;
  std::lock_guard<std::mutex> lock(m_Server.m_ServedMutex);
  auto it = m_Server.m_ServedUses.find(m_pDoc);
  if (it != m_Server.m_ServedUses.end() && --it->second == 0) {
    m_Server.m_ServedUses.erase(it);
    m_Server.m_ServedLeft.notify_all();
  }
}

void tcPlovServer::Serve(tcDocument* doc) {
  tcDocument* before = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_ServedMutex);
    before = m_pServed.exchange(doc);
    if (before != doc) ++m_nServing;
    if (!before || before == doc || !m_ServedUses.count(before)) return;
  }
  kwLog(L"The document server waits for the requests that work on the document it no longer serves");
  // Those requests may wait at the gate, or for the window's thread (a save:
  // which gives up now, tiDocServerServices::SaveDocument).
  const tcServedGateWait outside;
  std::unique_lock<std::mutex> lock(m_ServedMutex);
  ++m_nLettingGo;
  m_ServedLeft.wait(lock, [&] { return m_ServedUses.count(before) == 0; });
  --m_nLettingGo;
}

// The header wins over the "authsessionid" parameter. An empty header counts as no header, so the
// parameter is still looked at; with neither, the result is "".
std::wstring tRequestSessionID(const tsServerRequest* request, const tcPTree& params) {
  if (request)
    if (const std::string* header = request->Header(kSessionHeader))
      if (!header->empty()) return tFromUTF8(*header);
  return tPTreeGetString(params, L"authsessionid", L"");
}

std::wstring tRequestSessionID(const tcPTree& params) {
  return tRequestSessionID(tCurrentMethodCall().request, params);
}

std::wstring tNoSessionText(teSessionFor what) {
  switch (what) {
    case teSessionFor::Reading: return loc::Tr("SERVER_NO_SUCH_SESSION_TO_READ");
    case teSessionFor::Changing: return loc::Tr("SERVER_NO_SUCH_SESSION_TO_CHANGE");
    case teSessionFor::Ending: break;
  }
  return loc::Tr("SERVER_NO_SUCH_SESSION");
}

tcEntry* tServerFindEntry(tcDocument* doc, uint32_t id) {
  if (!doc || !id) return nullptr;
  tcNode* n = doc->FindNodeInTree(id);
  if (!n || n->GetClassType() != NODE_ENTRY) return nullptr;
  tcEntry* e = static_cast<tcEntry*>(n);
  // An entry whose section is no longer one of the document's (taken out
  // and kept, by a script) is none of the served document's: no request
  // reads or changes it, nor files it in another section.
  const tcLanguage* section = e->GetSection();
  return section && doc->GetSectionIndex(section) >= 0 ? e : nullptr;
}

bool tServerEnsureLoaded(tcDocument* doc, const std::vector<uint32_t>& ids, std::unordered_set<uint32_t>* failed) {
  tcIO* io = tDocumentIO(doc);
  if (!doc || !io) return true;
  std::vector<uint32_t> missing;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    for (uint32_t id : ids) {
      tcEntry* e = tServerFindEntry(doc, id);
      if (e && !io->IsNodeLoaded(e)) missing.push_back(id);
    }
  }
  if (missing.empty()) return true;
  // The load takes the background-processing lock. The window's thread,
  // waiting now in its event loop, may hold it (a dialog that holds it is
  // open): waiting for it here, the request would keep that thread waiting
  // for the request once it is back, for ever.
  if (tServedGateHolderWaitsHoldingBackgroundLock()) {
    tServerLog(L"WARNING: %u entries not loaded: the server's window holds the document for a task of its own",
               (unsigned)missing.size());
    if (failed) failed->insert(missing.begin(), missing.end());
    return false;
  }
  // The background-processing lock before the document's: a load takes
  // them in that order (it writes the entries it read under the document's
  // lock), and the window's thread may be inside one now. One whose load
  // waits for this request's answer (a client window on this server)
  // lends it to this request, and to no other.
  const tcBackgroundProcessingLocker loading(tcBackgroundProcessingLocker::kForAPeer, tServedGateCallOfThisRequest());
  tcReadersWriterWriteLock lock(doc->GetLock());
  // Nobody at the server to ask: what the load reports goes to the log.
  tcUnattendedReporter reporter;
  const tcScopedReporter scope(io, &reporter, true);
  bool ok = true;
  for (uint32_t id : missing) {
    tcEntry* e = tServerFindEntry(doc, id);  // not deleted meanwhile, nor by a load before
    if (!e || io->IsNodeLoaded(e)) continue;
    // The load may read the stored header too (one a failed save left
    // unread): the windows learn of it on their own thread.
    const std::wstring headword = e->GetLemmaSignL();
    const int number = e->GetHomNum();
    // A load that says it succeeded but left the entry unmarked gave the
    // entry nothing the server can hand out as all it holds.
    if (!tRequestLoadSafe(e) || !io->IsNodeLoaded(e)) {
      ok = false;
      if (failed) failed->insert(id);
    }
    if (e->GetLemmaSignL() != headword || e->GetHomNum() != number)
      tService<tiDocServerServices>().EntryChanged(id);
  }
  return ok;
}

namespace {

std::wstring StreamHex(const std::function<bool(wxOutputStream&)>& write, bool* ok = nullptr) {
  wxMemoryOutputStream out;
  bool written = write(out);
  // Bytes written before a failure are still returned as hex, so only ok tells a complete stream
  // from a broken one.
  if (ok) *ok = written;
  // The stream's own buffer holds the bytes: hexed from there, not copied.
  const size_t length = static_cast<size_t>(out.GetLength());
  if (length == 0) return std::wstring();
  return tBinToHex(out.GetOutputStreamBuffer()->GetBufferStart(), length);
}


}  // namespace

// ---------------------------------------------------------------- set-up

tcPlovServer::tcPlovServer() : m_AuthSessions(8) {
  m_AuthSessions.max_load_factor(1.0f);
  m_Sleep = [](unsigned ms) { tcSleep::MilliSleep(ms); };
  m_Now = [] { return std::chrono::steady_clock::now(); };
  m_UsersMarkNow = [] { return std::chrono::steady_clock::now(); };
  m_CheckPassword = [](const std::wstring& password, const std::string& hash) {
    return tCheckPasswordHash(password, hash);
  };
  {
    std::lock_guard<std::mutex> lock(ServersMutex());
    Servers().insert(this);
  }
  // The main window's check-outs and the clients' are one set.
  tSetServedCheckouts(this, [this](const tcDocument* doc, uint32_t id, std::wstring& holder) {
    return HeldForAClient(doc, id, holder);
  });
}

tcPlovServer::~tcPlovServer() {
  tClearServedCheckouts(this);
  std::lock_guard<std::mutex> lock(ServersMutex());
  Servers().erase(this);
}

// ---------------------------------------------------------------- sessions

namespace {

// The iteration count of a "pbkdf2-sha256$N$salt$hash" text (0 when none).
int HashIterations(const std::string& hash) {
  const std::string prefix = "pbkdf2-sha256$";
  if (hash.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t end = hash.find('$', prefix.size());
  // At most nine digits are taken, so the largest value, 999999999, still fits an int. In
  // "pbkdf2-sha256$120000$..." the prefix ends at 14 and the next "$" is at 20, which leaves the
  // six digits of 120000.
  if (end == std::string::npos || end == prefix.size() || end - prefix.size() > 9) return 0;
  int n = 0;
  for (size_t i = prefix.size(); i < end; ++i) {
    if (hash[i] < '0' || hash[i] > '9') return 0;
    n = n * 10 + (hash[i] - '0');
  }
  return n;
}

// Used when no user has a password hash whose count can be read.
const int kDefaultHashIterations = 120000;

}  // namespace

std::string tcPlovServer::StandInHash(tcDocument* doc) {
  int iterations = 0;
  if (tcUserManager* users = doc->GetUserManager())
    for (int i = 0; i < users->GetNumUsers() && !iterations; ++i)
      if (tcUser* u = users->GetUser(i)) iterations = HashIterations(u->GetPasswordHashed());
  if (iterations <= 0) iterations = kDefaultHashIterations;
  {
    tcMutexLocker guard(m_Mutex);
    auto it = m_StandInHashes.find(iterations);
    if (it != m_StandInHashes.end()) return it->second;
  }
  // Made once per strength, outside the mutex; a password nobody knows.
  std::string hash = tHashPassword(tGUIDToString(tCreateGUID()), iterations);
  tcMutexLocker guard(m_Mutex);
  // Two threads may both have made a hash for the same count. emplace keeps the one stored first,
  // and both return that one.
  return m_StandInHashes.emplace(iterations, hash).first->second;
}

void tcPlovServer::SetReadsErrorTexts(const std::wstring& sessionID) {
  tcMutexLocker guard(m_Mutex);
  if (auto session = m_AuthSessions.find(sessionID); session != m_AuthSessions.end())
    session->second.readsErrorTexts = true;
}

bool tcPlovServer::ReadsErrorTexts(const std::wstring& sessionID) {
  tcMutexLocker guard(m_Mutex);
  const auto session = m_AuthSessions.find(sessionID);
  return session != m_AuthSessions.end() && session->second.readsErrorTexts;
}

void tcPlovServer::SetReadsOrders(const std::wstring& sessionID) {
  tcMutexLocker guard(m_Mutex);
  if (auto session = m_AuthSessions.find(sessionID); session != m_AuthSessions.end())
    session->second.readsOrders = true;
}

bool tcPlovServer::ReadsOrders(const std::wstring& sessionID) {
  tcMutexLocker guard(m_Mutex);
  const auto session = m_AuthSessions.find(sessionID);
  return session != m_AuthSessions.end() && session->second.readsOrders;
}

tsAuthSession tcPlovServer::Auth(const std::wstring& userName, const std::wstring& password,
                                 const std::string& address, int* retryAfter, std::wstring* refusal) {
  kwLog(L"USERNAME:%ls", tServerLogCut(userName, 64).c_str());
  if (retryAfter) *retryAfter = 0;
  if (refusal) refusal->clear();
  tsAuthSession record;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return record;
  // A name is closed only for the address its failures came from (names
  // differing only in letter case alike): a stranger elsewhere cannot lock
  // its user out. The address alone is closed after failures for many
  // names (spraying). Local clients are one address, and an IPv6 client
  // its /64 network: either may take any address in it.
  const std::wstring addressKey = tFromUTF8(tBackoffAddress(address));
  const std::wstring userKey = tStrToLower(userName) + L'\n' + addressKey;
  {
    tcMutexLocker guard(m_Mutex);
    const auto now = m_Now();
    const auto wait = std::max(m_AddressBackoff.Wait(addressKey, now), m_UserBackoff.Wait(userKey, now));
    if (wait.count() > 0) {
      tServerLog(L"LOGON_DEFERRED[%ls]:%lld s", tServerLogCut(userName, 64).c_str(), (long long)wait.count());
      if (retryAfter) *retryAfter = (int)wait.count();
      return record;
    }
  }
  tcUser* user = nullptr;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    tcUserManager* users = doc->GetUserManager();
    tcUser* found = users ? users->FindUserByName(userName) : nullptr;
    const std::string hash = LogonHash(doc, found);
    if (!hash.empty()) {
      // Where the users page set him another password than his row holds
      // (not saved yet), he logs on only by one both accept: the old one,
      // perhaps reset because it leaked, stops at once, the new one counts
      // once it is saved.
      const std::string asSet = found->GetPasswordHashed();
      if (m_CheckPassword(password, hash) && (asSet == hash || m_CheckPassword(password, asSet))) user = found;
    } else {
      // An unknown name costs what a wrong password does.
      m_CheckPassword(password, StandInHash(doc));
    }
    if (user) {
      tcMutexLocker guard(m_Mutex);
      m_AddressBackoff.Succeeded(addressKey);
      m_UserBackoff.Succeeded(userKey);
      ExpireSessionsLocked();
      int own = 0;
      for (const auto& kv : m_AuthSessions) own += kv.second.userID == user->GetID();
      std::wstring full;
      if (own >= m_MaxSessionsPerUser)
        full = loc::TrFill("SERVER_SESSIONS_FULL_FOR_USER", {user->GetName(), std::to_wstring(own)});
      else if ((int)m_AuthSessions.size() >= m_MaxSessions)
        full = loc::TrFill("SERVER_SESSIONS_FULL", {std::to_wstring(m_AuthSessions.size())});
      if (!full.empty()) {
        tServerLog(L"LOGON_REFUSED[%ls]:too many sessions", tServerLogCut(userName, 64).c_str());
        if (refusal) *refusal = full;
        return record;
      }
      record.m_pDocument = doc;
      record.m_nServing = served.Serving();
      record.m_pUser = user;
      record.m_nUserID = user->GetID();
      record.m_sUserName = user->GetName();
      record.m_sAuthSessionID = tGUIDToString(tCreateGUID());
      tsSession& session = m_AuthSessions[record.m_sAuthSessionID] =
          tsSession{record, user->GetID(), user->GetName(), m_Now()};
      session.logonHash = hash;
      session.asSetHash = found->GetPasswordHashed();
    }
  }
  if (!user) {
    {
      tcMutexLocker guard(m_Mutex);
      const auto now = m_Now();
      m_AddressBackoff.Failed(addressKey, now);
      m_UserBackoff.Failed(userKey, now);
    }
    m_Sleep(10);
    return record;
  }
  // The id is a credential: the log keeps only its first characters. His
  // name as the logon read it: the users page may remove him once the
  // lock is let go.
  kwLog(L"NEW_AUTH_SESSION[%ls]_FOR_USER[%ls]", tServerLogSessionID(record.m_sAuthSessionID).c_str(),
        tServerLogCut(record.m_sUserName, 64).c_str());
  return record;
}

void tcPlovServer::EndSessionLocked(const std::wstring& id, bool tell) {
  m_UpdateQueues.erase(id);
  for (auto c = m_Checkouts.begin(); c != m_Checkouts.end();) {
    if (c->second.sessionID != id) {
      ++c;
      continue;
    }
    if (tell) TellHoldLocked(c->first, id, nullptr);
    c = m_Checkouts.erase(c);
  }
  m_AuthSessions.erase(id);
}

bool tcPlovServer::SessionCurrentLocked(const tsSession& session) const {
  return session.auth.m_nServing == m_nServing.load() && m_Now() - session.lastUsed <= m_SessionIdleLimit;
}

void tcPlovServer::TellHoldLocked(uint32_t entryID, const std::wstring& bySession, const tsCheckout* hold) {
  for (auto& [id, session] : m_AuthSessions) {
    if (!session.hearsHolds) continue;
    // A session whose logon has ended (idle past the limit, or of a
    // document handed in before) is dropped at the next look at the
    // sessions: it hears of no hold meanwhile.
    if (!SessionCurrentLocked(session)) {
      session.heardHolds.clear();
      continue;
    }
    // Its own hold is the last word on the entry for the session that took
    // or gave it back: what it heard before of it goes.
    if (id == bySession) {
      session.heardHolds.erase(entryID);
      continue;
    }
    tsHeardHold& heard = session.heardHolds[entryID];
    heard.held = hold != nullptr;
    heard.userID = hold ? hold->userID : 0;
    heard.since = hold ? hold->since : 0;
  }
}

void tcPlovServer::ExpireSessionsLocked() {
  auto now = m_Now();
  const uint64_t serving = m_nServing.load();
  std::vector<std::wstring> idle, earlier;
  for (const auto& kv : m_AuthSessions) {
    if (kv.second.auth.m_nServing != serving)
      earlier.push_back(kv.first);
    else if (now - kv.second.lastUsed > m_SessionIdleLimit)
      idle.push_back(kv.first);
  }
  // A session of a document handed in before can do nothing any more (its
  // requests are refused): its check-outs would keep the entries of the
  // same IDs held for as long as it lived, and its queue fill for nobody.
  for (const std::wstring& id : earlier) EndSessionLocked(id, false);
  for (const std::wstring& id : idle) EndSessionLocked(id);
}

// Idle sessions are ended before the lookup, so logging off a session that has already idled out
// gives false, like an unknown ID.
bool tcPlovServer::LogOff(const std::wstring& id) {
  if (id.empty()) return false;
  tcMutexLocker guard(m_Mutex);
  ExpireSessionsLocked();
  if (!m_AuthSessions.count(id)) return false;
  EndSessionLocked(id);
  tServerLog(L"LOGOFF[%ls]", tServerLogSessionID(id).c_str());
  return true;
}

// A hit restarts the session's idle time, so any check that goes through here keeps the session
// alive. The caller gets a copy, which stays usable once m_Mutex is released.
bool tcPlovServer::FindSession(const std::wstring& id, tsSession& out) {
  tcMutexLocker guard(m_Mutex);
  ExpireSessionsLocked();
  auto it = m_AuthSessions.find(id);
  if (it == m_AuthSessions.end()) return false;
  it->second.lastUsed = m_Now();
  out = it->second;
  return true;
}

// Only looks: unlike FindSession it neither restarts the idle time nor ends idle sessions.
bool tcPlovServer::HasSession(const std::wstring& id) {
  if (id.empty()) return false;
  tcMutexLocker guard(m_Mutex);
  auto it = m_AuthSessions.find(id);
  return it != m_AuthSessions.end() && m_Now() - it->second.lastUsed <= m_SessionIdleLimit;
}

tsAuthSession tcPlovServer::GetAuthSessionIDUser(const std::wstring& id) {
  tsSession s;
  return FindSession(id, s) ? s.auth : tsAuthSession();
}

std::string tcPlovServer::LogonHash(tcDocument* doc, const tcUser* user) {
  if (!user || user->IsDeleted()) return std::string();
  // Where the store keeps the users, a user it holds no row for (added
  // in the users dialog, not saved) is nobody here yet, and a stored
  // user logs on by the password his row holds: one set in the users
  // dialog counts once it is saved.
  tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  const tiSharedStorage* store = io ? io->SharedStorage() : nullptr;
  if (!store || !store->KeepsUsers()) return user->GetPasswordHashed();
  return user->HasStoredRights() ? user->GetStoredPasswordHashed() : std::string();
}

bool tcPlovServer::CheckAuthSessionValid(tsAuthSession& record, tcDocument* doc, const std::wstring& id) {
  tsSession found;
  if (id.empty() || !FindSession(id, found)) return false;
  record = found.auth;
  if (!doc || doc != found.auth.m_pDocument || m_nServing.load() != found.auth.m_nServing) return false;
  // The user must still be the manager's (found by ID, so a removed user's
  // object is never touched), and let in by the password he logged on
  // with: one removed, deleted, or whose password was changed (in the
  // users page, saved or not, or reset by an administrator elsewhere)
  // would not be let in now, and his session ends; his client is told it
  // is gone and logs on again. A hash his password was not checked
  // against at logon, his row's or the page's, is such a change.
  // Read under the document's read lock: the users page changes a user
  // (his name, password, deleted mark) under its write lock.
  const wchar_t* why = nullptr;
  {
    const tcReadersWriterReadLock lock(doc->GetLock());
    tcUserManager* users = doc->GetUserManager();
    const tcUser* user = users ? users->FindUserByID(found.userID) : nullptr;
    const bool same = user && user == found.auth.m_pUser;
    const std::string hash = same ? LogonHash(doc, user) : std::string();
    const auto checked = [&found](const std::string& h) { return h == found.logonHash || h == found.asSetHash; };
    if (!hash.empty() && checked(hash) && checked(user->GetPasswordHashed())) {
      record.m_sUserName = user->GetName();
      return true;
    }
    why = !same               ? L"the user was removed"
          : user->IsDeleted() ? L"the user was deleted"
          : hash.empty()      ? L"the user can no longer log on"
                              : L"the user's password changed";
  }
  bool ended = false;
  {
    tcMutexLocker guard(m_Mutex);
    // Another request of the session may have ended it meanwhile.
    if (auto it = m_AuthSessions.find(id); it != m_AuthSessions.end() && it->second.userID == found.userID) {
      EndSessionLocked(id, true);
      ended = true;
    }
  }
  if (ended)
    tServerLog(L"SESSION_ENDED[%ls]_FOR_USER[%ls]: %ls", tServerLogSessionID(id).c_str(),
               tServerLogCut(found.userName, 64).c_str(), why);
  return false;
}

tcUser* tcPlovServer::CheckAuthSessionID(const std::wstring& id, std::wstring* name) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || id.empty()) return nullptr;
  tsAuthSession record;
  if (!CheckAuthSessionValid(record, doc, id)) return nullptr;
  if (name) *name = record.m_sUserName;
  return record.m_pUser;
}

// Sessions past their idle limit but not yet ended are counted too, as nothing is expired here.
int tcPlovServer::GetNumSessions() {
  tcMutexLocker guard(m_Mutex);
  return (int)m_AuthSessions.size();
}

void tcPlovServer::APITest(std::map<std::wstring, std::wstring>& result,
                           const std::map<std::wstring, std::wstring>& params) {
  result[L"ok"] = L"true";
  for (const auto& kv : params) {
    std::wstring name = kv.first;
    tStrTrim(name);
    // Names that differ only in surrounding blanks share one key, and the last in map order stays:
    // of " a" and "a", the value of "a".
    result[L"args." + name] = kv.second;
  }
}

// "none" without a document or an active user, "required" when user management is enabled, and
// "optional" when there are users but it is not. Only "required" makes ReadAllowed ask for a
// session.
std::wstring tcPlovServer::AuthRequired(const tcDocument* doc) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || users->GetNumActiveUsers() < 1) return L"none";
  return users->IsEnabled() ? L"required" : L"optional";
}

tcFieldLimits tcPlovServer::FieldLimits(tcDocument* doc, const std::wstring& sessionID) {
  if (!doc) return tcFieldLimits::ForGuest(doc);
  tsAuthSession record;
  // The session's user is read while the lock keeps him.
  const tcReadersWriterReadLock lock(doc->GetLock());
  if (!sessionID.empty() && CheckAuthSessionValid(record, doc, sessionID)) return tcFieldLimits(doc, record.m_pUser);
  return tcFieldLimits::ForGuest(doc);
}

bool tiDocServerServices::TakeUsersChanges(const tcPlovServer&, tcDocument* doc) {
  const tcEventsHeldOnThisThread held;
  return tTakeUsersChanges(tDocumentIO(doc));
}

bool tcPlovServer::TakeUsersChangesWhenDue(tcDocument* doc, bool forAnEdit) {
  tcIO* io = doc ? tDocumentIO(doc) : nullptr;
  tiSharedStorage* store = io ? io->SharedStorage() : nullptr;
  // A request that holds a lock of doc, or the background lock, asked
  // before it took them (the read needs the window's thread, which may
  // wait for those locks).
  if (!store || tHoldsAServedDocumentsLock() || tcBackgroundProcessingLocker::GetLockDepth() > 0) return true;
  // While the window's thread waits holding the background lock (the
  // find-and-replace dialog's, a long job's), the users are not read there:
  // its work on them is not read over. The mark is read all the same, and
  // where another session changed the users the request is refused: the
  // users the server holds may grant what that session took.
  const bool windowHoldsTheDocument = tServedGateHolderWaitsHoldingBackgroundLock();
  {
    std::lock_guard<std::mutex> guard(m_UsersMarkMutex);
    const auto now = m_UsersMarkNow();
    if (m_UsersMarkAsked && now - *m_UsersMarkAsked < m_UsersMarkInterval) return true;
    m_UsersMarkAsked = now;
  }
  // Not known to hold the users as stored: the next request asks again.
  // An edit goes on: its check-out judges the client by his row as stored.
  auto unknown = [this, forAnEdit](const wchar_t* why) {
    {
      std::lock_guard<std::mutex> guard(m_UsersMarkMutex);
      m_UsersMarkAsked.reset();
    }
    tServerLog(L"WARNING: %ls: %ls", why,
               forAnEdit ? L"the edit is judged by the client's row as stored" : L"the read is refused");
    return false;
  };
  // The mark is read here, on the store's main connection under the
  // document's write lock (as every request's read of the store); the
  // users themselves where the windows may hear of them.
  const std::optional<bool> changed = store->UsersChangedElsewhere();
  if (!changed) return unknown(L"the users' mark could not be read");
  if (!*changed) return true;
  if (windowHoldsTheDocument)
    return unknown(L"the users were changed elsewhere, and the server's window holds the document for a task of its own");
  tServerLog(L"The users were changed elsewhere: they are read again before the request is judged");
  if (!tService<tiDocServerServices>().TakeUsersChanges(*this, doc)) return unknown(L"the users could not be read again");
  return true;
}

bool tcPlovServer::ReadAllowed(tcDocument* doc, const std::wstring& sessionID, bool guestAllowed, bool* usersUnread) {
  if (!doc) return false;
  if (!TakeUsersChangesWhenDue(doc)) {
    if (usersUnread) *usersUnread = true;
    return false;
  }
  tsAuthSession record;
  if (!sessionID.empty()) return CheckAuthSessionValid(record, doc, sessionID);
  return guestAllowed || AuthRequired(doc) != L"required";
}

std::wstring tcPlovServer::ReadRefusal(const std::wstring& sessionID, bool guestAllowed) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  bool unread = false;
  if (!doc || ReadAllowed(doc, sessionID, guestAllowed, &unread)) return std::wstring();
  return unread ? loc::Tr("SERVER_USERS_UNREAD") : tNoSessionText(teSessionFor::Reading);
}

bool tcPlovServer::SearchByIDAllowed(tcDocument* doc, const std::wstring& sessionID, bool* usersUnread) {
  if (!doc) return false;
  if (!TakeUsersChangesWhenDue(doc)) {
    if (usersUnread) *usersUnread = true;
    return false;
  }
  tsAuthSession record;
  if (!sessionID.empty()) return CheckAuthSessionValid(record, doc, sessionID);
  // Looked up, not indexed: request threads share the map, which only
  // InitSettings fills.
  const auto guest = m_GuestPermissions.find(L"SearchByID");
  return guest != m_GuestPermissions.end() && guest->second == L"true";
}

std::wstring tcPlovServer::SearchByIDRefusal(const std::wstring& sessionID) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  bool unread = false;
  if (!doc || SearchByIDAllowed(doc, sessionID, &unread)) return std::wstring();
  return unread ? loc::Tr("SERVER_USERS_UNREAD") : tNoSessionText(teSessionFor::Reading);
}

// ---------------------------------------------------------------- status

void tcPlovServer::InitSettings() {
  m_bGuestAllowEntryList = tServerSettingBool(L"/Server/Permissions", L"GuestAllowEntryList", false);
  bool byID = tServerSettingBool(L"/Server/Permissions", L"GuestAllowSearchByID", false);
  m_GuestPermissions[L"SearchByID"] = byID ? L"true" : L"false";
  int hours = tServerSettingInt(L"/Server/Network", L"SessionIdleHours", 12);
  // Zero or a negative value leaves the limit as it was, and likewise for the two session limits
  // below. The default of 12 hours gives 43200 seconds; the cast makes the product 64-bit, as an
  // int would overflow from 596524 hours on.
  if (hours > 0) m_SessionIdleLimit = std::chrono::seconds((int64_t)hours * 3600);
  const int perUser = tServerSettingInt(L"/Server/Network", L"MaxSessionsPerUser", 32);
  if (perUser > 0) m_MaxSessionsPerUser = perUser;
  const int all = tServerSettingInt(L"/Server/Network", L"MaxSessions", 1024);
  if (all > 0) m_MaxSessions = all;
  kwLog(L"SERVER_SETTING:GuestAllowEntryList=%ls", m_bGuestAllowEntryList ? L"T" : L"F");
  kwLog(L"SERVER_SETTING:GuestAllowSearchByID=%ls", byID ? L"T" : L"F");
}

void tcPlovServer::GetServerStatusInfo(const std::wstring& prefix, std::map<std::wstring, std::wstring>& status) {
  tcMutexLocker guard(m_Mutex);
  status[prefix + L"Server/AuthSessions"] = std::to_wstring(m_AuthSessions.size());
  int n = 0;
  for (const auto& kv : m_AuthSessions) {
    ++n;
    // The number is only the position in this walk of the map, so a session may get another number
    // next time. With an empty prefix the first user name is under "AuthSessions[1]/Username".
    std::wstring p = prefix + L"AuthSessions[" + std::to_wstring(n) + L"]/";
    // Session ids are credentials: only their first characters are shown.
    status[p + L"AuthSessionID"] = tServerLogSessionID(kv.first);
    status[p + L"Username"] = kv.second.userName;
    auto q = m_UpdateQueues.find(kv.first);
    if (q != m_UpdateQueues.end()) status[p + L"UpdateQueueSize"] = std::to_wstring(q->second.Size());
  }
}

std::map<std::wstring, std::wstring> tcPlovServer::ServerStatus() {
  std::map<std::wstring, std::wstring> out;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) {
    out[L"databases"] = L"0";
    return out;
  }
  tcReadersWriterReadLock lock(doc->GetLock());
  out[L"databases"] = L"1";
  bool term = tIsTermDocument(doc);
  out[L"istermdocument"] = term ? L"true" : L"false";
  out[L"doctype"] = doc->GetDocumentType();
  out[L"authrequired"] = AuthRequired(doc);
  if (term) {
    tcSpecialType* s = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    if (s && s->GetNum() > 0) {
      std::wstring names;
      for (const tcAttributeDesc& d : s->aDesc) {
        tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
        if (!e || e->GetName().empty()) continue;
        if (!names.empty()) names += L"/";
        names += e->GetName();
      }
      out[L"termlanguages"] = names;
    }
  }
  return out;
}

// ---------------------------------------------------------------- reading

std::wstring tcPlovServer::EntryLabel(tcDocument* doc, tcEntry* entry, const tcFieldLimits& limits,
                                      std::wstring& firstTerm) {
  tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  firstTerm.clear();
  std::wstring label;
  if (terms) {
    bool first = true;
    for (const tcAttributeDesc& d : terms->aDesc) {
      if (!first) label += L"|";
      first = false;
      tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
      tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
      if (!a || limits.Hidden(e->GetID(), a->GetID())) continue;
      std::vector<tcNode*> nodes;
      entry->FindDescendantsOfElementType(e->GetID(), nodes);
      std::wstring piece;
      for (tcNode* n : nodes) {
        std::wstring t = n->GetAttributeDisplayAsString(a);
        if (t.empty()) continue;
        if (firstTerm.empty()) firstTerm = t;
        if (!piece.empty()) piece += L", ";
        piece += t;
      }
      label += piece;
    }
  }
  return label.empty() ? L"-" : label;
}

std::vector<tsEntryRow> tcPlovServer::EntryList(const std::wstring& sessionID, int section, size_t* notLoaded) {
  std::vector<tsEntryRow> rows;
  if (notLoaded) *notLoaded = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !ReadAllowed(doc, sessionID, m_bGuestAllowEntryList)) return rows;
  const bool term = tIsTermDocument(doc);
  std::vector<uint32_t> entries;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    if (section < 0 || section >= doc->GetNumSections()) return rows;
    if (term) {
      tcLanguage* s = doc->GetSection(section);
      for (int i = 0; i < s->GetNumEntries(); ++i)
        if (tcEntry* e = s->GetEntry(i)) entries.push_back(e->GetID());
    }
  }
  std::unordered_set<uint32_t> failed;
  if (term && !tServerEnsureLoaded(doc, entries, &failed))
    tServerLog(L"WARNING: EntryList: %u entries could not be loaded and are left out of the list",
               (unsigned)failed.size());
  tcReadersWriterReadLock lock(doc->GetLock());
  if (section >= doc->GetNumSections()) return rows;
  tcLanguage* s = doc->GetSection(section);
  tcIO* io = tDocumentIO(doc);
  const tcFieldLimits limits = FieldLimits(doc, sessionID);
  rows.reserve(s->GetNumEntries());
  bool headwordHidden = false;
  for (int i = 0; i < s->GetNumEntries(); ++i) {
    tcEntry* e = s->GetEntry(i);
    if (!e) continue;
    if (!term) {
      // A headword the user may not see is no label.
      const bool hidden = limits.Hidden(e->GetElementTypeID(), kHeadwordAttributeID);
      headwordHidden = headwordHidden || hidden;
      rows.push_back({e->GetID(), hidden ? std::wstring() : e->GetLemmaSignL()});
      continue;
    }
    if (failed.count(e->GetID()) || (io && !io->IsNodeLoaded(e))) {
      // Its headword alone is no label of its terms: left out, and the
      // reply says how many were (one unloaded again since counts too).
      if (notLoaded) ++*notLoaded;
      continue;
    }
    tsEntryRow row;
    row.id = e->GetID();
    row.label = EntryLabel(doc, e, limits, row.headword.emplace());
    rows.push_back(std::move(row));
  }
  if (term ? limits.TermFieldHidden(doc) : headwordHidden) {
    // The section's order follows its headwords or terms, hidden ones too:
    // the rows go by what the user may see of them, a hidden field empty,
    // and entries equal on that by their IDs.
    std::stable_sort(rows.begin(), rows.end(), [s](const tsEntryRow& a, const tsEntryRow& b) {
      const int c = s->CmpLemmaSignsSS(a.label, b.label);
      return c != 0 ? c < 0 : a.id < b.id;
    });
  }
  return rows;
}

void tcPlovServer::EntryLists(const std::wstring& sessionID, std::vector<std::vector<tsEntryRow>>& out,
                              size_t* notLoaded) {
  if (notLoaded) *notLoaded = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return;
  int n;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    n = doc->GetNumSections();
  }
  for (int i = 0; i < n; ++i) {
    size_t left = 0;
    out.push_back(EntryList(sessionID, i, &left));
    if (notLoaded) *notLoaded += left;
  }
}

bool tcPlovServer::DocumentReadComplete(tcDocument* doc, uint64_t serving) {
  if (doc->WaitForPendingRead(std::chrono::milliseconds(0))) return true;
  tServerLog(L"The document is still being opened: the packed document waits for the rest of its read");
  bool done = false;
  {
    // The window's thread finishes the read: it is not held up meanwhile.
    // A document it closes instead (a failed or cancelled open) is let go
    // of at once.
    const tcServedGateWait outside;
    const auto until = std::chrono::steady_clock::now() + m_DocumentReadWait;
    while (!done && std::chrono::steady_clock::now() < until && m_pServed.load() == doc &&
           m_nServing.load() == serving)
      done = doc->WaitForPendingRead(std::chrono::milliseconds(100));
  }
  if (!done)
    tServerLog(L"WARNING: the document's open did not finish within %d ms: the packed document is not sent",
               (int)m_DocumentReadWait.count());
  return done;
}

bool tcPlovServer::GetDocumentConstructionData(const std::wstring& sessionID,
                                               std::map<std::wstring, std::wstring>& out, std::wstring* refusal) {
  tcLog::Log(L"tcPlovServer::GetDocumentConstructionData");
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !ReadAllowed(doc, sessionID, false)) return false;
  // A document handed out before its open has read all of it would lack
  // what the rest holds (the spelling of the file it was read from): a
  // client's save or export would write that file back in other words.
  if (!DocumentReadComplete(doc, served.Serving())) {
    if (refusal)
      *refusal = loc::Tr("SERVER_DOCUMENT_STILL_OPENING");
    return false;
  }
  tcReadersWriterReadLock lock(doc->GetLock());
  out[L"DTD"] = StreamHex([&](wxOutputStream& s) {
    return Save_DTDAndStylesHeader(doc, s) && Save_DTDAndStyles(s, doc);
  });
  tcLog::LogStr("Server:Pack:SortMethods");
  out[L"SortMethods"] = StreamHex([&](wxOutputStream& s) { return WriteSortOrdersToStream(doc, &s); });
  tcLog::LogStr("Server:Pack:RootNode");
  tcNode* root = doc->GetDocumentRoot();
  out[L"RootNodeID"] = std::to_wstring(root ? root->GetID() : 0);
  out[L"RootNodeData"] =
      StreamHex([&](wxOutputStream& s) { return root && tWriteNodeWithOrders(s, root, false); });
  out[L"NumSections"] = std::to_wstring(doc->GetNumSections());
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    kwLog(L"Server:Pack:Section(%d)", i);
    tcLanguage* s = doc->GetSection(i);
    std::wstring p = L"Section" + std::to_wstring(i);
    out[p + L"ID"] = std::to_wstring(s->GetID());
    out[p + L"Data"] = StreamHex([&](wxOutputStream& st) { return tWriteNodeWithOrders(st, s, false); });
    out[p + L"SortMethodIndex"] = std::to_wstring(doc->GetSortMethodIndex(s->GetSectionSortMethod()));
  }
  tcLog::LogStr("SaveBlock_Users");
  // The users' names and rights for every reader (who holds an entry,
  // what he may do); their emails and notes only for one who may manage
  // them, as the window's users dialog shows them.
  const bool manager = [&] {
    tsAuthSession record;
    const tcReadersWriterReadLock lock(doc->GetLock());
    const bool valid = CheckAuthSessionValid(record, doc, sessionID);
    return tService<tiDocServerServices>().CheckUserPrivilege(valid ? record.m_pUser : nullptr, PRIV_USERMANAGEMENT,
                                                             doc);
  }();
  out[L"Users"] = StreamHex([&](wxOutputStream& s) { return SaveBlock_Users(doc, s, false, manager); });
  tcLog::LogStr("SaveBlock_Masks");
  out[L"Masks"] = StreamHex([&](wxOutputStream& s) { return SaveBlock_Masks(doc, s); });
  // What the interchange writers read beside the tree (a client of the
  // version before passes over it); the file's own spellings of texts and
  // tags hold fields' values, so only for a reader who may see every field.
  const bool spellings = FieldLimits(doc, sessionID).HiddenFields().empty();
  out[L"InterchangeForm"] = StreamHex([&](wxOutputStream& s) { return tWriteInterchangeForm(s, *doc, spellings); });
  return true;
}

std::wstring tcPlovServer::GetEntryStructuredJSON(const std::wstring& sessionID, uint32_t id) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return std::wstring();
  if (!ReadAllowed(doc, sessionID, false)) return std::wstring();
  tcEntry* e;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    e = tServerFindEntry(doc, id);
    if (!e) return std::wstring();
  }
  if (!tServerEnsureLoaded(doc, {id})) return std::wstring();
  tcReadersWriterReadLock lock(doc->GetLock());
  e = tServerFindEntry(doc, id);  // the load may have replaced it
  const tcFieldLimits limits = FieldLimits(doc, sessionID);
  return e ? tGenerateJSON(e, limits.LeaveOut()) : std::wstring();
}

namespace {

// The entry as a peer is handed it, without the fields the caller may not
// see: in the transfer form to a peer that reads the orders (withOrders),
// else as the node record alone, the bytes a peer of the version before
// was handed and writes of its own copy, so that its comparison of the two
// (after logging on again, at a check-out, after a lost answer) finds an
// entry nobody changed unchanged. The error nodes' texts go only to a peer
// whose session reads them (errorTexts), for the same reason.
bool WriteEntryForPeer(wxOutputStream& out, const tcEntry* e, const tcFieldLimits& limits, bool withOrders,
                       bool errorTexts) {
  return withOrders ? tWriteNodeWithOrders(out, e, true, limits.LeaveOut(), errorTexts)
                    : tWriteNodeToStream(out, e, true, limits.LeaveOut());
}

}  // namespace

bool tcPlovServer::LoadEntries(const std::wstring& sessionID, const std::vector<uint32_t>& ids,
                               std::map<std::wstring, std::wstring>& out, bool withOrders) {
  tcLog::Log(L"tcPlovServer::LoadEntries");
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !ReadAllowed(doc, sessionID, false)) return false;
  // Those holding what a given-up save left of them, stored nowhere, are
  // left out of the answer (as io.LoadEntry refuses them): the client
  // hears that they were not sent, and reads them once the take-back has
  // run.
  std::vector<uint32_t> lent;
  lent.reserve(ids.size());
  for (uint32_t id : ids) {
    if (!TakeBackAheadOf(id)) {
      lent.push_back(id);
      continue;
    }
    tServerLog(L"LoadEntries: the entry %u waits for the take-back of a save given up", id);
  }
  tServerEnsureLoaded(doc, lent);
  const bool errorTexts = ReadsErrorTexts(sessionID);
  tcReadersWriterReadLock lock(doc->GetLock());
  tServerLog(L"LoadEntries");
  const tcFieldLimits limits = FieldLimits(doc, sessionID);
  tcIO* io = tDocumentIO(doc);
  for (uint32_t id : lent) {
    tcEntry* e = tServerFindEntry(doc, id);
    if (!e) continue;
    // Its headword alone is no entry: a client would take it for all the
    // entry holds, and its save would store it so.
    if (io && !io->IsNodeLoaded(e)) {
      tServerLog(L"LoadEntries: the entry %u could not be loaded", id);
      out.clear();
      return false;
    }
    bool ok = false;
    std::wstring hex = StreamHex(
        [&](wxOutputStream& s) { return WriteEntryForPeer(s, e, limits, withOrders, errorTexts); }, &ok);
    if (!ok) {
      kwLogError(L"tWriteNodeWithOrders failed");
      out.clear();
      return false;
    }
    out[std::to_wstring(id)] = hex;
  }
  return true;
}

bool tcPlovServer::LoadEntry(const std::wstring& sessionID, uint32_t id, std::map<std::wstring, std::wstring>& out,
                             bool withOrders) {
  std::string hex;
  if (!LoadEntryHex(sessionID, id, hex, withOrders)) return false;
  out[L"entry"] = std::wstring(hex.begin(), hex.end());
  return true;
}

namespace {

// The entry's node stream as hex digits after hex, hexed as it is written,
// without the fields the caller may not see; under the document's read
// lock. On failure hex is left as it was.
bool AppendEntryHex(tcEntry* e, const tcFieldLimits& limits, bool withOrders, bool errorTexts, std::string& hex) {
  const size_t start = hex.size();
  bool written;
  {
    tcHexOutputStream stream(hex);
    written = WriteEntryForPeer(stream, e, limits, withOrders, errorTexts);
  }  // the stream's last bytes are hexed as it goes
  if (!written) {
    hex.resize(start);
    tServerLog(L"LoadEntry:WriteNode failed");
    kwLogError(L"tWriteNodeWithOrders failed");
    return false;
  }
  return true;
}

}  // namespace

bool tcPlovServer::LoadEntryHex(const std::wstring& sessionID, uint32_t id, std::string& hex, bool withOrders) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !ReadAllowed(doc, sessionID, false)) return false;
  // The document holds what a given-up save left of it, stored nowhere: its
  // sender, asking whether a save of before stored it, would take it for
  // stored. It is read again once the take-back has run.
  if (TakeBackAheadOf(id)) {
    tServerLog(L"LoadEntry: the entry %u waits for the take-back of a save given up", id);
    return false;
  }
  const bool errorTexts = ReadsErrorTexts(sessionID);
  tcEntry* e;
  {
    // An entry in memory already (the usual case) is written under this
    // one read lock.
    tcReadersWriterReadLock lock(doc->GetLock());
    e = tServerFindEntry(doc, id);
    tcIO* io = tDocumentIO(doc);
    if (e && (!io || io->IsNodeLoaded(e)))
      return AppendEntryHex(e, FieldLimits(doc, sessionID), withOrders, errorTexts, hex);
  }
  if (e) tServerEnsureLoaded(doc, {id});
  tcReadersWriterReadLock lock(doc->GetLock());
  e = tServerFindEntry(doc, id);
  if (!e) {
    kwLogError(L"LoadEntry: Failed to find entry %u", id);
    return false;
  }
  // Not its headword alone, taken by the client for the whole entry.
  if (tcIO* io = tDocumentIO(doc); io && !io->IsNodeLoaded(e)) {
    tServerLog(L"LoadEntry: the entry %u could not be loaded", id);
    return false;
  }
  return AppendEntryHex(e, FieldLimits(doc, sessionID), withOrders, errorTexts, hex);
}

bool tcPlovServer::ClientRightsAsStored(const std::wstring& sessionID, tcUser& out, bool& managed, bool& unread) {
  unread = false;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return false;
  uint32_t client = 0;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    tsAuthSession session;
    if (!CheckAuthSessionValid(session, doc, sessionID) || !session.m_pUser) return false;
    out = *session.m_pUser;
    client = out.GetID();
    const tcUserManager* users = doc->GetUserManager();
    managed = users && users->ManagementApplies();
  }
  // Out of the read lock: the store takes the document's write lock for
  // the row's read. A store's user is always judged by his rights.
  tcIO* io = tDocumentIO(doc);
  if (tiSharedStorage* store = io ? io->SharedStorage() : nullptr)
    if (store->ClientAsStored(client, out, unread) || unread) managed = true;
  return true;
}

bool tcPlovServer::FindEntriesHoldingElementType(const std::wstring& sessionID, uint32_t elementTypeID,
                                                 std::vector<uint32_t>& ids) {
  ids.clear();
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !ReadAllowed(doc, sessionID, false)) return false;
  tcIO* io = tDocumentIO(doc);
  // Under the document's lock: the entries holding the type, those in
  // memory as they are there, the others as the store found them.
  auto collect = [&](const std::set<uint32_t>& stored) {
    for (int s = 0; s < doc->GetNumSections(); ++s) {
      tcLanguage* section = doc->GetSection(s);
      for (int i = 0; i < section->GetNumEntries(); ++i) {
        const tcEntry* e = section->GetEntry(i);
        if (!e) continue;
        const bool holds = io && !io->IsNodeLoaded(e)
                               ? stored.count(e->GetID()) != 0
                               : e->GetElementTypeID() == elementTypeID ||
                                     e->GetNumDescendantsOfElementType(elementTypeID) > 0;
        if (holds) ids.push_back(e->GetID());
      }
    }
    std::sort(ids.begin(), ids.end());
  };
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    if (!doc->GetDTD() || !doc->GetDTD()->GetElementByID(static_cast<int>(elementTypeID))) return true;
    bool allInMemory = true;
    for (int s = 0; allInMemory && io && s < doc->GetNumSections(); ++s) {
      tcLanguage* section = doc->GetSection(s);
      for (int i = 0; allInMemory && i < section->GetNumEntries(); ++i)
        if (const tcEntry* e = section->GetEntry(i)) allInMemory = io->IsNodeLoaded(e);
    }
    if (allInMemory) {
      collect({});
      return true;
    }
  }
  // The store is asked under the background-processing lock, as a load
  // (see tServerEnsureLoaded).
  if (tServedGateHolderWaitsHoldingBackgroundLock()) {
    tServerLog(L"WARNING: the entries holding an element type not found: the server's window holds the document for "
               L"a task of its own");
    return false;
  }
  // Before the document's lock, as a load takes them (tServerEnsureLoaded).
  const tcBackgroundProcessingLocker loading(tcBackgroundProcessingLocker::kForAPeer, tServedGateCallOfThisRequest());
  tcReadersWriterWriteLock lock(doc->GetLock());
  tcUnattendedReporter reporter;
  const tcScopedReporter scope(io, &reporter, true);
  std::vector<uint32_t> found;
  // Without taking in what others saved meanwhile: that tells the
  // windows of the changes it makes, which no request thread may (an entry
  // another program stored since is named as the store holds it now).
  switch (tRequestStoreHolders(doc, elementTypeID, found, false)) {
    case tcIO::kFailed:
      return false;
    case tcIO::kUnknown:
      // Nothing but loading tells.
      for (int s = 0; s < doc->GetNumSections(); ++s) {
        tcLanguage* section = doc->GetSection(s);
        std::vector<uint32_t> missing;
        for (int i = 0; i < section->GetNumEntries(); ++i)
          if (tcEntry* e = section->GetEntry(i); e && !io->IsNodeLoaded(e)) missing.push_back(e->GetID());
        for (const uint32_t id : missing)
          if (tcEntry* e = tServerFindEntry(doc, id); e && !io->IsNodeLoaded(e) && (!tRequestLoadSafe(e) || !io->IsNodeLoaded(e)))
            return false;
      }
      break;
    case tcIO::kAnswered:
      break;
  }
  collect(std::set<uint32_t>(found.begin(), found.end()));
  return true;
}

void tcPlovServer::PollForUpdates(const std::wstring& sessionID, tcPTree& reply, bool holds) {
  // Only a valid session drains its own queue. A caller whose session is
  // gone (the server started again, the session ended) is told so: its
  // polls would otherwise stay quiet while others' saves pass it by.
  tsAuthSession record;
  const tcServedUse served(*this);
  if (!CheckAuthSessionValid(record, served.Document(), sessionID)) {
    if (!sessionID.empty()) reply.put(L"SessionIDValid", L"false");
    return;
  }
  tcMutexLocker guard(m_Mutex);
  if (auto session = m_AuthSessions.find(sessionID); holds && session != m_AuthSessions.end()) {
    // {"HoldsTold":"true","Holds":{"<id>":{"Status":"3","UserID":"<id>","Since":"<UTC>"}|{"Status":"1"}}}:
    // the holds as they stand after the last change of each.
    session->second.hearsHolds = true;
    reply.put(L"HoldsTold", L"true");
    tcPTree told;
    for (const auto& [entryID, heard] : session->second.heardHolds) {
      tcPTree one;
      one.put(L"Status", std::to_wstring(heard.held ? kCheckoutCheckedOut : kCheckoutNotCheckedOut));
      if (heard.held) one.put(L"UserID", std::to_wstring(heard.userID));
      if (heard.held && heard.since > 0) one.put(L"Since", tUTCTimeText(heard.since));
      told.push_back(std::make_pair(std::to_wstring(entryID), std::move(one)));
    }
    session->second.heardHolds.clear();
    if (!told.empty()) reply.add_child(L"Holds", told);
  }
  auto it = m_UpdateQueues.find(sessionID);
  if (it == m_UpdateQueues.end() || it->second.Size() == 0) return;
  tcPTree updates;
  for (tsServerUpdate& u : it->second.updates) {
    if (u.m_sUpdate.empty()) continue;
    tcPTree v;
    v.data().swap(u.m_sUpdate);
    updates.push_back(std::make_pair(std::to_wstring((long)u.m_nKey), std::move(v)));
  }
  reply.add_child(L"Updates", updates);
  m_UpdateQueues.erase(it);
}

// The caller holds m_Mutex. The session that deleted the entry is left out, as it knows already;
// the others each get a copy. Ending idle sessions first avoids filling queues that nobody will
// fetch.
void tcPlovServer::QueueDeletionLocked(const std::wstring& sessionID, uint32_t entryID) {
  ExpireSessionsLocked();
  tsServerUpdate deletion;
  // For entry 42 the text is {"":{"Command":"NodeDeleted","DeletedNodeID":"42"}}. It is put
  // together by hand, which works because the number needs no escaping.
  deletion.m_sUpdate = L"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"" + std::to_wstring(entryID) + L"\"}}";
  deletion.m_nEntryID = entryID;
  deletion.m_bDeletion = true;
  for (const auto& kv : m_AuthSessions)
    if (kv.first != sessionID) QueueUpdateLocked(kv.first, deletion);
}

namespace {
// The warnings and errors a save told, for its client (each once).
void AddWhatTheSaveSaid(const std::vector<tcUnattendedReporter::tsReport>& told, std::wstring& why) {
  for (const tcUnattendedReporter::tsReport& r : told)
    if (!r.question && (r.severity == teReportSeverity::Warning || r.severity == teReportSeverity::Error) &&
        why.find(r.text) == std::wstring::npos)
      why += (why.empty() ? L"" : L" ") + r.text;
}
}  // namespace

bool tcPlovServer::SaveDocument(std::set<uint32_t>* refused, std::wstring* why) {
  const tcServedUse served(*this);
  if (!served.Document()) return false;
  // A save a client asks for has nobody at the server to answer the IO's
  // questions: the thread that runs it hands the IO an unattended reporter
  // for the save alone (tiDocServerServices::SaveDocument), and what it
  // reports is the client's to hear. What it left unstored stays in the
  // document: the window's user keeps it, as after his own save.
  std::set<uint32_t> notStored;
  std::vector<tcUnattendedReporter::tsReport> told;
  bool unknown = false;
  const bool saved = tService<tiDocServerServices>().SaveDocument(*this, served.Document(), notStored, told, unknown);
  // A save that began committing before the wait was over may store it yet.
  if (unknown) {
    tServerLog(L"ERROR: The save of the document did not end in time: its outcome is not known");
    if (why) *why = loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN");
    return false;
  }
  if (!notStored.empty())
    tServerLog(L"The save of the document left %u entries unstored", static_cast<unsigned>(notStored.size()));
  if (refused) refused->insert(notStored.begin(), notStored.end());
  if (why) AddWhatTheSaveSaid(told, *why);
  if (!saved && why && why->empty()) *why = loc::Tr("SERVER_SAVE_FAILED");
  return saved;
}

bool tcPlovServer::SaveStored(const std::set<uint32_t>& ids, const std::wstring& sessionID, uint32_t client,
                              std::set<uint32_t>* refused, std::wstring* why) {
  const tcServedUse served(*this);
  if (!served.Document()) return false;
  std::set<uint32_t> notStored;
  // What the save told its user is the client's to hear: he is the one
  // whose entries it judged.
  std::vector<tcUnattendedReporter::tsReport> told;
  bool unknown = false;
  const bool saved = tService<tiDocServerServices>().SaveStoredEntries(*this, served.Document(), ids, sessionID,
                                                                       client, notStored, told, unknown);
  // A save that began and outlived the wait for it runs on: it may store
  // them yet. The client hears so and holds every one against what the
  // server has (refused); nothing is taken back under him now. Its job
  // takes back what it did not store once it ends
  // (tiDocServerServices::SaveStoredEntries).
  if (unknown) {
    tServerLog(L"ERROR: The save of the entries the client stored did not end in time: its outcome is not known");
    if (refused) refused->insert(ids.begin(), ids.end());
    if (why) *why = loc::Tr("SERVER_SAVE_OUTCOME_UNKNOWN");
    return false;
  }
  if (why) AddWhatTheSaveSaid(told, *why);
  if (!notStored.empty()) {
    tServerLog(L"The save refused %u of the entries the client stored", static_cast<unsigned>(notStored.size()));
    TakeBackRefused(sessionID, notStored);
  }
  if (refused) refused->insert(notStored.begin(), notStored.end());
  // A save of a database document that failed stored none of them: the
  // client hears so, with what the save said, and keeps his changes. (A
  // save whose wait gave up before it began never runs: the window's thread
  // takes them back in its place, and the server's other sessions hear of
  // it then. A file's failed save keeps them in the document, saved with
  // it.)
  tcIO* io = tDocumentIO(served.Document());
  if (!saved && io && io->SharedStorage()) {
    tServerLog(L"ERROR: The save of the entries the client stored failed");
    if (refused) refused->insert(ids.begin(), ids.end());
    if (why && why->empty()) *why = loc::Tr("SERVER_SAVE_FAILED");
  }
  return saved;
}
