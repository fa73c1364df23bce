#include "storage/ODBCUsers.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>

#include "common/Services.h"
#include "common/StressTester.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"
#include "storage/CheckoutKeeper.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/odbc/Db.h"
#include "storage/odbc/DbTable.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

// Cuts the text at the commas and keeps a piece only when a number fills it, blanks around it
// aside. "3, x,7 ,5a" gives 3 and 7: " x" has no digits, and the "a" after 5 is neither blank nor
// the end. An empty text is one empty piece and gives an empty list.
std::vector<int> tParseIntList(const std::wstring& text) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos) comma = text.size();
    const std::wstring piece = text.substr(start, comma - start);
    const wchar_t* begin = piece.c_str();
    wchar_t* end = nullptr;
    const long v = std::wcstol(begin, &end, 10);
    if (end != begin) {
      while (*end == L' ' || *end == L'\t') ++end;
      if (*end == 0) out.push_back(static_cast<int>(v));
    }
    start = comma + 1;
  }
  return out;
}

std::wstring tPrivilegesToText(const tcDocument*, const tcUser* user) {
  std::wstring text;
  if (!user) return text;
  for (int priv : tcUserManager::GetPrivilegeTypes())
    if (!user->HasPrivilegeAsSet(priv)) {
      if (!text.empty()) text += L",";
      text += std::to_wstring(priv);
    }
  return text;
}

// Granting first makes the result depend on the text alone, not on what the user held before:
// "1,3" leaves all but 1 and 3, even for a user who lacked 2 until now.
void tSetUserPrivilegesFromText(const tcDocument*, tcUser* user, const std::wstring& text) {
  if (!user) return;
  user->SetAllPrivileges(true);
  for (int priv : tParseIntList(text)) user->RemovePrivilege(priv);
}

tcODBCUsers::tcODBCUsers(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcCheckoutKeeper& checkouts,
                         tsODBCState& state, tcLostWorkWarnings& lostWork)
    : m_IO(io),
      m_Tables(tables),
      m_Connection(connection),
      m_Checkouts(checkouts),
      m_State(state),
      m_LostWork(lostWork),
      m_Sessions(tables, connection, *this) {}

tcODBCUsers::~tcODBCUsers() { m_pAlive->alive = false; }

// Reads by column position, so the numbers must follow the order in which WriteRows inserts.
// Columns 0 to 2 (id, name, password hash) are left to the callers, and 5 is skipped because it
// holds the session count, not a property of the user.
void tcODBCUsers::ApplyRow(tcUser* user, const tcDbTable& row) const {
  user->SetFullName(row.GetString(3).ToStdWstring());
  user->SetNotes(row.GetString(4).ToStdWstring());
  tSetUserPrivilegesFromText(m_IO.GetDoc(), user, row.GetString(6).ToStdWstring());
  // The current layouts have the field privileges at 7, which moves the deleted mark to 8. In the
  // older ones the mark is at 7 and the user's field privileges stay untouched.
  if (tSchemaUsesCurrentLayouts(m_Tables.Version())) {
    user->SetFieldPrivileges(row.GetString(7).ToStdWstring());
    user->SetDeleted(row.GetInt(8) != 0);
  } else {
    user->SetDeleted(row.GetInt(7) != 0);
  }
}

bool tcODBCUsers::Read() {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  tcDbTable* t = m_Tables.Users();
  if (!users || !t) return false;
  if (!t->StartRead(t->Col("user_id"), "")) return false;
  int32_t last = 0;
  while (t->GetRow()) {
    const int32_t id = t->GetInt(0);
    // A row not taken keeps its ID all the same: a user added later must
    // not be given it, which would write his row over that one.
    last = std::max(last, id);
    const std::wstring name = t->GetString(1).ToStdWstring();
    const std::string hash = t->GetString(2).ToStdString(wxConvUTF8);
    tcUser* user = users->AddUserLoad(static_cast<uint32_t>(id), name, std::string());
    if (!user) user = users->FindUserByID(static_cast<uint32_t>(id));
    if (!user) {
      kwLog(L"Users table: the row of user %d (%ls) was not taken", id, name.c_str());
      continue;
    }
    ApplyRow(user, *t);
    TakeStoredPassword(*user, hash);
  }
  t->EndRead(true);
  users->SetNextID(static_cast<uint32_t>(last) + 1);
  NoteStored();
  return true;
}

std::string tcODBCUsers::RowText(const tcUser& user, const std::string& password) const {
  const tcDocument* doc = m_IO.GetDoc();
  std::wstring text = user.GetName() + L'\n' + user.GetFullName() + L'\n' + user.GetNotes() + L'\n' +
                      tPrivilegesToText(doc, &user) + L'\n' + user.GetFieldPrivileges() + L'\n' +
                      (user.IsDeleted() ? L"1" : L"0") + L'\n';
  return wxString(text).ToStdString(wxConvUTF8) + password;
}

std::map<uint32_t, std::string> tcODBCUsers::RowTexts() const {
  std::map<uint32_t, std::string> texts;
  const tcUserManager* users = m_IO.GetDoc() ? m_IO.GetDoc()->GetUserManager() : nullptr;
  if (!users) return texts;
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const tcUser& u = *users->GetUser(i);
    texts[u.GetID()] = RowText(u, StoredPasswordOf(u));
  }
  return texts;
}

void tcODBCUsers::NoteStored() {
  m_Stored = RowTexts();
  TakeStoredRights();
}

void tcODBCUsers::TakeStoredRights() {
  tcUserManager* users = m_IO.GetDoc() ? m_IO.GetDoc()->GetUserManager() : nullptr;
  for (int i = 0; users && i < users->GetNumUsers(); ++i) users->GetUser(i)->SetStoredRights(*users->GetUser(i));
}

void tcODBCUsers::TakeRowsWritten() {
  if (m_PendingStored) {
    m_Stored = std::move(*m_PendingStored);
    TakeStoredRights();
  }
  m_PendingStored.reset();
}

bool tcODBCUsers::ReadStoredUserAtWork(tcUser& out) {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  const tcUser* me = users ? users->GetActingUser() : nullptr;
  tcDbTable* t = m_Tables.Users();
  if (!me || !t || !t->IsOpen()) return false;
  // The row is read on the main connection, which the document server's
  // request threads share: under the document's write lock, as the
  // requests' own reads of the store and the main thread's saves and polls
  // take it, so that no request uses the connection meanwhile, whoever
  // asks (a check-out, the document lock, a script's rights, a save; a
  // client's read under tcODBC's AskAsClient holds it already).
  const tcWriteLocker writing(doc->GetLock());
  ++m_nStoredUserReads;
  const bool ownRead = tcDbTable::GetOpenTransactionCount(m_Connection.Main()) == 0;
  out = *me;
  // The row, not what this session last read of it, is what he may do.
  out.ForgetStoredRights();
  bool read = t->StartRead("", wxString::Format("%s = '%u'", t->Col("user_id"), me->GetID()));
  bool found = false;
  if (read) {
    found = t->GetRow();
    if (found) ApplyRow(&out, *t);
    // A fetch that failed read no row: it is unread, not gone.
    read = !t->ReadFailed();
    t->EndRead(true);
  }
  if (ownRead) m_Connection.EndReadTransaction();
  const tcDb* db = m_Connection.Main();
  if (!read || (db && db->IsConnectionLost())) return false;
  if (!found) out.SetDeleted(true);
  // A row an administrator removed or marked deleted since this session
  // logged on grants nothing, whatever rights it still lists.
  if (out.IsDeleted()) out.SetAllPrivileges(false);
  return true;
}

tcStoredRightsAtWork::tcStoredRightsAtWork(tcODBCUsers& users, tcDocument* doc)
    : m_pUsers(doc ? doc->GetUserManager() : nullptr) {
  if (!m_pUsers || !m_pUsers->GetActingUser()) return;
  if (!users.ReadStoredUserAtWork(m_Stored)) {
    // Nothing of his row is known: what this session holds of him grants
    // nothing meanwhile (the callers that can tell why they refuse ask
    // Unread).
    kwLog(L"The stored rights of the user at work could not be read: no right is granted");
    m_bUnread = true;
    m_Stored = *m_pUsers->GetActingUser();
    m_Stored.SetAllPrivileges(false);
    m_Acting.emplace(m_pUsers, &m_Stored, true);
    return;
  }
  const tcUser* acting = m_pUsers->GetActingUser();
  if (tPrivilegesToText(doc, acting) != tPrivilegesToText(doc, &m_Stored) ||
      acting->GetFieldRightsText() != m_Stored.GetFieldRightsText())
    kwLog(L"The rights of %ls in memory differ from his stored ones: the stored ones are asked",
          acting->GetName().c_str());
  // A database document is always worked on under its users: a copy with
  // the management switched off, or every user marked deleted, grants
  // nothing the row does not. A log-on again meanwhile (the poll read the
  // users again) puts the user at work back itself.
  m_Acting.emplace(m_pUsers, &m_Stored, true);
}

tcClientAtWork::tcClientAtWork(tcODBCUsers& users, tcDocument* doc, uint32_t clientID)
    : m_pUsers(clientID && doc ? doc->GetUserManager() : nullptr) {
  if (!m_pUsers) return;
  tcUser* client = m_pUsers->FindUserByID(clientID);
  if (!client) {
    m_Gone.SetID(clientID);
    m_Gone.SetAllPrivileges(false);
    m_Gone.SetDeleted(true);
    client = &m_Gone;
  }
  // A thread that acted for the window's user before goes back to him
  // after; one that acted for a user who may be gone stays nobody.
  m_Acting.emplace(m_pUsers, client, false);
  m_pSet = client;
  m_Stored.emplace(users, doc);
  tcUser* acting = m_pUsers->GetActingUser();
  // Asked of the stored copy (or of the one standing for a client gone),
  // never of the user in memory, whose rights the poll will read again.
  if ((m_Stored->Installed() || acting == &m_Gone) && acting->IsDeleted()) acting->SetAllPrivileges(false);
  if (m_Stored->Unread() && acting != &m_Gone)
    kwLog(L"The stored rights of the server's client %u could not be read: he has no right meanwhile", clientID);
}

uint32_t tcODBCUsers::CurrentID() const {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return 0;
  if (tcUser* u = users->GetCurrentUser()) return u->GetID();
  if (tcUser* u = users->GetDefaultUser()) return u->GetID();
  return 0;
}

// ---------------------------------------------------------------------------
// Saving the users

bool tcODBCUsers::Save() {
  kwLog(L"Save users");
  kwLog(L"Users changed saving");
  tcDocument* doc = m_IO.GetDoc();
  tcDbTable* t = m_Tables.Users();
  tcDbTable* info = m_Tables.Info();
  if (!doc || !doc->GetUserManager() || !t || !info) return false;
  std::vector<int32_t> existing;
  if (t->StartRead("", "")) {
    while (t->GetRow()) existing.push_back(t->GetInt(0));
    t->EndRead(true);
  }
  t->StartAtomicTransaction();
  if (!WriteRows(existing)) {
    t->EndAtomicTransaction(false);
    return false;
  }
  const bool ownInfo = !info->IsInTransaction();
  if (ownInfo) info->StartAtomicTransaction();
  if (!Stamp()) {
    t->EndAtomicTransaction(false);
    if (ownInfo) info->EndAtomicTransaction(false);
    return false;
  }
  // Inside a save the stamp and the mark follow its commit.
  if (ownInfo)
    m_State.SetStamp(&tsODBCState::tsStamps::users, info->GetLastNow());
  else
    m_tPending = info->GetLastNow();
  bool ok = t->EndAtomicTransaction(true);
  if (ownInfo) ok = info->EndAtomicTransaction(true) && ok;
  if (ok && ownInfo) doc->m_cUsersChanged = 0;
  // Inside a save the users are stored once it commits (TakeRowsWritten):
  // a save that fails after them leaves them unsaved here.
  if (ok && ownInfo)
    NoteStored();
  else if (ok)
    m_PendingStored = RowTexts();
  tiODBCFollower* follower = m_State.pFollower;
  return follower ? follower->Wrote(tiODBCFollower::WRITE_USERS, ok) : ok;
}

bool tcODBCUsers::WriteRows(const std::vector<int32_t>& existingIDs) {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc->GetUserManager();
  tcDbTable* t = m_Tables.Users();
  const std::set<int32_t> existing(existingIDs.begin(), existingIDs.end());
  const bool current = tSchemaUsesCurrentLayouts(m_Tables.Version());
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const tcUser* u = users->GetUser(i);
    const int32_t id = static_cast<int32_t>(u->GetID());
    const std::wstring pass = wxString::FromUTF8(StoredPasswordOf(*u)).ToStdWstring();
    const std::wstring perms = tPrivilegesToText(doc, u);
    const std::wstring fields = u->GetFieldPrivileges();
    const int32_t deleted = u->IsDeleted() ? 1 : 0;
    bool ok;
    if (!existing.count(id)) {
      ok = current ? t->InsertRow("?????????", id, u->GetName().c_str(), pass.c_str(), u->GetFullName().c_str(),
                                  u->GetNotes().c_str(), int32_t(0), perms.c_str(), fields.c_str(), deleted)
                   : t->InsertRow("????????", id, u->GetName().c_str(), pass.c_str(), u->GetFullName().c_str(),
                                  u->GetNotes().c_str(), int32_t(0), perms.c_str(), deleted);
    } else {
      ok = current ? t->Update("ssssssiWi", L"name", u->GetName().c_str(), L"pass", pass.c_str(), L"fullname",
                               u->GetFullName().c_str(), L"description", u->GetNotes().c_str(), L"permissions",
                               perms.c_str(), L"fieldpermissions", fields.c_str(), L"deleted", deleted, L"user_id",
                               id)
                   : t->Update("sssssiWi", L"name", u->GetName().c_str(), L"pass", pass.c_str(), L"fullname",
                               u->GetFullName().c_str(), L"description", u->GetNotes().c_str(), L"permissions",
                               perms.c_str(), L"deleted", deleted, L"user_id", id);
    }
    if (!ok) return false;
  }
  // A stored user removed here (the users dialog's Purge) keeps his row,
  // marked deleted: nobody logs on as him, and what the entries' history
  // says of his ID stays his.
  for (const auto& [storedID, text] : m_Stored) {
    const int32_t id = static_cast<int32_t>(storedID);
    if (users->FindUserByID(storedID) || !existing.count(id)) continue;
    kwLog(L"Users table: user %d removed here is marked deleted", id);
    if (!t->Update("iWi", L"deleted", int32_t(1), L"user_id", id)) return false;
  }
  return true;
}

// The "n" takes a column name and no value; Save fetches the time written from GetLastNow
// afterwards.
bool tcODBCUsers::Stamp() { return m_Tables.Info()->Update("n", L"users_modified"); }

// ---------------------------------------------------------------------------
// The users another session changed

bool tcODBCUsers::TakeChanges(const wxDateTime& stamp) {
  tcDebugInfo scope("CIUM");
  const wxDateTime& known = m_State.stamps.users;
  if (!stamp.IsValid() || (known.IsValid() && !stamp.IsLaterThan(known))) return true;
  // Off the window's thread its windows would hear of the log-off and the
  // log-on, and of users renamed or gone, while they show them.
  if (!wxIsMainThread() && !tcEventsHeldOnThisThread::Held()) {
    kwLog(L"The users another session changed are left for the window's thread to read");
    return false;
  }
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc->GetUserManager();
  tcUser* me = users ? (users->GetCurrentUser() ? users->GetCurrentUser() : users->GetPreviousUser()) : nullptr;
  if (!me) return false;
  tcWriteLocker lock(doc->GetLock());
  // Read whole before anything is taken: a read that fails leaves the
  // users, and the window's user logged on, as they were.
  std::vector<tsRow> rows;
  if (!ReadRows(rows)) {
    TellUnread(stamp);
    return false;
  }
  std::wstring name = me->GetName();
  std::string hash = me->GetPasswordHashed();
  {
    // Left logged off by a read before: he logs on again with what he
    // logged on with then, not with what his row was read as since.
    const std::lock_guard<std::mutex> guard(m_LoggedOffMutex);
    if (m_LoggedOff && !users->GetCurrentUser()) {
      name = m_LoggedOff->name;
      hash = m_LoggedOff->hash;
    }
  }
  // The window's user goes and comes back around the read: a thread that
  // acts for another user (a request of the server's client) goes on
  // acting for him (a user the read removed: for nobody).
  users->Logoff(true);
  TakeRows(rows);
  m_State.SetStamp(&tsODBCState::tsStamps::users, stamp);
  const bool back = users->LogonHashed(name, hash, true);
  const std::lock_guard<std::mutex> guard(m_LoggedOffMutex);
  // Asked once the lock is let go (LogOnAgainWhenFree): the box waits for
  // the user, and requests wait for the lock.
  if (back)
    m_LoggedOff.reset();
  else
    m_LoggedOff = tsLoggedOff{name, hash, false};
  return true;
}

bool tcODBCUsers::ReadRows(std::vector<tsRow>& rows) {
  tcDbTable* t = m_Tables.Users();
  if (!t || !t->StartRead(t->Col("user_id"), "")) return false;
  while (t->GetRow()) {
    tsRow row;
    row.user.SetID(static_cast<uint32_t>(t->GetInt(0)));
    row.user.SetName(t->GetString(1).ToStdWstring());
    ApplyRow(&row.user, *t);
    row.password = t->GetString(2).ToStdString(wxConvUTF8);
    rows.push_back(std::move(row));
  }
  // A fetch that failed ends the rows short: the users after it are not
  // gone.
  const bool cutShort = t->ReadFailed();
  t->EndRead(true);
  const tcDb* db = m_Connection.Main();
  return !cutShort && !(db && db->IsConnectionLost());
}

void tcODBCUsers::TellUnread(const wxDateTime& stamp) {
  kwLog(L"The users another session changed could not be read again");
  if (m_tToldUnread.IsValid() && !stamp.IsLaterThan(m_tToldUnread)) return;
  m_tToldUnread = stamp;
  // The window's user's, whoever's call read them (a client's read: told
  // once it is over).
  const tcLostWorkWarnings::tcForWindowsUser windows(m_LostWork);
  m_LostWork.Warn(loc::Tr("ODBC_USERS_NOT_READ_AGAIN"));
}

void tcODBCUsers::TakeRows(const std::vector<tsRow>& rows) {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc->GetUserManager();
  // The users this session added or changed and has not saved: the read
  // leaves them as they are here.
  std::set<uint32_t> unsaved;
  // Stored users removed here (the users dialog's Purge) and not saved
  // yet: kept out, so the save still marks them deleted.
  std::set<uint32_t> removedHere;
  if (doc->m_cUsersChanged) {
    for (int i = 0; i < users->GetNumUsers(); ++i) {
      const tcUser* u = users->GetUser(i);
      auto stored = m_Stored.find(u->GetID());
      if (stored == m_Stored.end() || stored->second != RowText(*u, StoredPasswordOf(*u))) unsaved.insert(u->GetID());
    }
    for (const auto& [id, text] : m_Stored)
      if (!users->FindUserByID(id)) removedHere.insert(id);
  }
  uint32_t next = 1;
  for (const tsRow& row : rows) next = std::max(next, row.user.GetID() + 1);
  for (uint32_t id : unsaved) next = std::max(next, id + 1);
  // A user added here whose ID another session gave a user it stored
  // takes the next free ID: the stored user is not his.
  for (const tsRow& row : rows) {
    const uint32_t id = row.user.GetID();
    if (!unsaved.count(id) || m_Stored.count(id)) continue;
    if (tcUser* mine = users->FindUserByID(id)) {
      mine->SetID(next);
      unsaved.erase(id);
      unsaved.insert(next++);
    }
  }
  // A user added here whose name another session gave a user it stored
  // meanwhile gives way to him: two accounts of one name, of which only
  // one could ever log on, are not stored.
  std::wstring addedElsewhereToo;
  std::wstring renamedElsewhereToo;
  auto rowOf = [&rows](uint32_t id) -> const tsRow* {
    for (const tsRow& row : rows)
      if (row.user.GetID() == id) return &row;
    return nullptr;
  };
  for (const tsRow& row : rows) {
    if (row.user.IsDeleted()) continue;
    tcUser* mine = users->FindUserByName(row.user.GetName());
    if (!mine || mine->GetID() == row.user.GetID() || !unsaved.count(mine->GetID())) continue;
    if (m_Stored.count(mine->GetID())) {
      // A stored user renamed here to the name another session gave a
      // user it stored meanwhile keeps his stored name: the other's row
      // holds the name, and his other changes stay unsaved here.
      // Removed elsewhere meanwhile, he has no stored name left: he gives
      // way as a user added here does.
      if (const tsRow* own = rowOf(mine->GetID())) {
        // Stored under that name already: not renamed here.
        if (own->user.GetName() == mine->GetName()) continue;
        if (!renamedElsewhereToo.empty()) renamedElsewhereToo += L", ";
        renamedElsewhereToo += own->user.GetName() + L" (" + mine->GetName() + L")";
        mine->SetName(own->user.GetName());
        continue;
      }
      m_Stored.erase(mine->GetID());
    }
    if (!addedElsewhereToo.empty()) addedElsewhereToo += L", ";
    addedElsewhereToo += mine->GetName();
    unsaved.erase(mine->GetID());
    users->RemoveUser(mine->GetID());
  }
  std::set<uint32_t> seen;
  std::wstring changedHereAndElsewhere;
  for (const tsRow& row : rows) {
    const uint32_t id = row.user.GetID();
    seen.insert(id);
    if (removedHere.count(id)) {
      // Purged here, not saved: another session's change of him is told;
      // the save marks his row deleted all the same.
      const std::string text = RowText(row.user, row.password);
      if (m_Stored[id] != text && !row.user.IsDeleted()) {
        if (!changedHereAndElsewhere.empty()) changedHereAndElsewhere += L", ";
        changedHereAndElsewhere += row.user.GetName();
      }
      m_Stored[id] = text;
      continue;
    }
    tcUser* u = users->FindUserByID(id);
    if (u && unsaved.count(id)) {
      // Kept as changed here; another session's change of him is told
      // once (what it stored is known from now on).
      const std::string text = RowText(row.user, row.password);
      if (m_Stored[id] != text) {
        if (!changedHereAndElsewhere.empty()) changedHereAndElsewhere += L", ";
        changedHereAndElsewhere += u->GetName();
        // What the other session withdrew from him counts at once, for
        // his reads and for this session's save alike: the stricter of
        // both.
        TakeStricterRights(*u, row.user);
        // A password the other session set (an administrator's reset)
        // where this session left his as it was stored is taken: the
        // save must not bring the old one back.
        const std::string& before = m_Stored[id];
        const std::string storedBefore = before.substr(before.rfind('\n') + 1);
        if (StoredPasswordOf(*u) == storedBefore && row.password != storedBefore) TakeStoredPassword(*u, row.password);
      }
      // What this session gave him beyond his row counts once it is
      // saved, his password as well: the row's is his stored one (none
      // where it is not usable).
      tcUser stored = row.user;
      if (!stored.SetPasswordHashed(row.password)) stored.ClearPassword();
      u->SetStoredRights(stored);
      m_Stored[id] = text;
      continue;
    }
    if (u)
      u->SetName(row.user.GetName());
    else
      u = users->AddUserLoad(id, row.user.GetName(), std::string());
    // A new user gets the row's privileges too, never all of them.
    if (u) {
      u->SetFullName(row.user.GetFullName());
      u->SetNotes(row.user.GetNotes());
      tSetUserPrivilegesFromText(doc, u, tPrivilegesToText(doc, &row.user));
      if (tSchemaUsesCurrentLayouts(m_Tables.Version())) u->SetFieldPrivileges(row.user.GetFieldPrivileges());
      u->SetDeleted(row.user.IsDeleted());
      TakeStoredPassword(*u, row.password);
      u->SetStoredRights(*u);
      m_Stored[id] = RowText(*u, StoredPasswordOf(*u));
    }
  }
  users->SetNextID(next);
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const uint32_t id = users->GetUser(i)->GetID();
    if (seen.count(id)) continue;
    if (unsaved.count(id)) {
      // Removed elsewhere and changed here: kept (a save stores him again).
      if (m_Stored.erase(id)) {
        if (!changedHereAndElsewhere.empty()) changedHereAndElsewhere += L", ";
        changedHereAndElsewhere += users->GetUser(i)->GetName();
      }
      continue;
    }
    m_Stored.erase(id);
    users->PurgeUser(id);
  }
  // The window's user's own work, whoever's call read them (a client's
  // read: told once it is over).
  if (!changedHereAndElsewhere.empty() || !addedElsewhereToo.empty() || !renamedElsewhereToo.empty()) {
    const tcLostWorkWarnings::tcForWindowsUser windows(m_LostWork);
    if (!changedHereAndElsewhere.empty())
      m_LostWork.Warn(loc::TrFill("ODBC_USERS_CHANGED_HERE_AND_ELSEWHERE", {changedHereAndElsewhere}));
    if (!addedElsewhereToo.empty())
      m_LostWork.Warn(loc::TrFill("ODBC_USERS_ADDED_ELSEWHERE_TOO", {addedElsewhereToo}));
    if (!renamedElsewhereToo.empty())
      m_LostWork.Warn(loc::TrFill("ODBC_USERS_RENAMED_ELSEWHERE_TOO", {renamedElsewhereToo}));
  }
}

void tcODBCUsers::TakeStricterRights(tcUser& mine, const tcUser& stored) const {
  if (stored.IsDeleted()) mine.SetDeleted(true);
  for (int priv : tcUserManager::GetPrivilegeTypes())
    if (!stored.HasPrivilege(priv)) mine.RemovePrivilege(priv);
  for (const auto& [element, attribute, rights] : stored.GetFieldRights()) {
    int kept = rights;
    for (const auto& [e, a, r] : mine.GetFieldRights())
      if (e == element && a == attribute) kept &= r;
    mine.SetAttrPrivileges(element, attribute, kept);
  }
}

void tcODBCUsers::TakeStoredPassword(tcUser& user, const std::string& stored) {
  const uint32_t id = user.GetID();
  if (user.SetPasswordHashed(stored)) {
    m_UnusablePasswords.erase(id);
    m_ToldUnusable.erase(id);
    return;
  }
  // The password kept before (or the one this row held) must not log on
  // in place of what the row holds now.
  user.ClearPassword();
  m_UnusablePasswords[id] = stored;
  kwLog(L"Users table: user %u has no usable password; that user can't log on", id);
  if (user.IsDeleted()) return;
  auto told = m_ToldUnusable.find(id);
  if (told != m_ToldUnusable.end() && told->second == stored) return;
  m_ToldUnusable[id] = stored;
  // Read with nobody to ask now (for a client's read): told after the call.
  std::optional<tcLostWorkWarnings::tcForWindowsUser> later;
  if (tAppUnattended()) later.emplace(m_LostWork);
  m_LostWork.Warn(loc::TrFill("ODBC_USER_PASSWORD_UNUSABLE", {user.GetName()}));
}

std::string tcODBCUsers::StoredPasswordOf(const tcUser& user) const {
  if (!user.GetPasswordHashed().empty()) return user.GetPasswordHashed();
  // Another program's form (or a row cut short) stays as it was written.
  auto kept = m_UnusablePasswords.find(user.GetID());
  return kept == m_UnusablePasswords.end() ? std::string() : kept->second;
}

void tcODBCUsers::LogOnAgainWhenFree() {
  {
    const std::lock_guard<std::mutex> guard(m_LoggedOffMutex);
    if (!m_LoggedOff || m_LoggedOff->asked) return;
  }
  tcDocument* doc = m_IO.GetDoc();
  if (!doc) return;
  const tcReadWriteLock& lock = doc->GetLock();
  const bool free = wxIsMainThread() && !lock.IsWritingThread() && lock.GetReadDepth() == 0;
  if (free && !tAppUnattended()) return LogOnAgain();
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (!app) {
    // No event loop to come back to: told now (nobody to ask).
    if (free) LogOnAgain();
    return;
  }
  if (m_bAskPosted.exchange(true)) return;
  // The IO may be gone by then (its document closed): the job asks only
  // while it is there.
  app->CallAfter([this, alive = m_pAlive] {
    if (!alive->alive) return;
    m_bAskPosted = false;
    const tcDocument* doc = m_IO.GetDoc();
    if (!doc) return;
    const tcReadWriteLock& lock = doc->GetLock();
    // Come to inside a lock's scope (a progress that lets events through):
    // the idle work asks.
    if (lock.IsWritingThread() || lock.GetReadDepth() > 0) return;
    LogOnAgain();
  });
}

void tcODBCUsers::LogOnAgain() {
  tsLoggedOff off;
  {
    const std::lock_guard<std::mutex> guard(m_LoggedOffMutex);
    if (!m_LoggedOff || m_LoggedOff->asked) return;
    m_LoggedOff->asked = true;
    off = *m_LoggedOff;
  }
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return;
  auto forget = [this] {
    const std::lock_guard<std::mutex> guard(m_LoggedOffMutex);
    m_LoggedOff.reset();
  };
  // Logged on again meanwhile (a later read, or by himself).
  if (users->GetCurrentUser()) return forget();
  const tcUser* same = users->FindUserByName(off.name);
  // His account marked deleted or gone under that name (removed, renamed)
  // in another session: nothing he could type logs him on.
  const bool gone = !same || same->IsDeleted();
  if (!gone && !tAppUnattended()) {
    std::wstring user = off.name, password;
    const std::shared_ptr<tsAlive> alive = m_pAlive;
    const bool answered = tReporterOf(&m_IO).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password);
    // The box let events through: the document may have been closed.
    if (!alive->alive) {
      std::fill(password.begin(), password.end(), L'D');
      return;
    }
    bool done = false;
    if (answered) {
      // The requests of a document server read the users under the lock.
      const tcWriteLocker lock(doc->GetLock());
      done = users->Logon(user, password, true);
    }
    std::fill(password.begin(), password.end(), L'D');
    if (done) return forget();
  }
  // Each case its own sentence: a wrong or no password given, the
  // account gone, nobody there to ask.
  const std::wstring why = loc::Tr(gone               ? "ODBC_LOGON_AGAIN_ACCOUNT_GONE"
                                   : tAppUnattended() ? "ODBC_LOGON_AGAIN_NOT_ASKED"
                                                      : "ODBC_LOGON_AGAIN_FAILED");
  if (tAppUnattended()) {
    // Nobody to ask: the window's user is told after the call.
    const tcLostWorkWarnings::tcForWindowsUser windows(m_LostWork);
    m_LostWork.Warn(why);
    return;
  }
  tReporterOf(&m_IO).Message(teReportSeverity::Info, why, loc::Tr("MESSAGETITLE_WARNING"));
}

// ---------------------------------------------------------------------------
// The logged-on bookkeeping

bool tcODBCUsers::IsOwnAccount(uint32_t userID) const {
  if (m_nLoggedOn != 0) return userID == m_nLoggedOn;
  const tcDocument* doc = m_IO.GetDoc();
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  const tcUser* me = users ? users->GetCurrentUser() : nullptr;
  return me && me->GetID() == userID;
}

int tcODBCUsers::ChangeLoggedOnCount(uint32_t userID, int by) {
  if (!IsOwnAccount(userID)) {
    kwLog(L"The logged-on count of user %u is not this session's to change", userID);
    return -1;
  }
  return CountSessions(userID, by);
}

bool tcODBCUsers::SetLoggedInState(int userID, unsigned state) {
  if (userID <= 0 || !IsOwnAccount(static_cast<uint32_t>(userID))) {
    kwLog(L"The logged-on mark of user %d is not this session's to set", userID);
    return false;
  }
  return WriteLoggedInMark(static_cast<uint32_t>(userID), state);
}

int tcODBCUsers::CountSessions(uint32_t userID, int by) {
  tcDbTable* users = m_Tables.Users();
  tcDb* db = m_Connection.Main();
  if (!users || !users->IsOpen() || !db || !users->StartAtomicTransaction()) return -1;
  // One statement at the server, so that sessions logging on or off at
  // the same moment each count.
  const wxString col = users->Col("loggedin");
  const wxString value = by > 0 ? wxString::Format("CASE WHEN %s > 0 THEN %s + %d ELSE %d END", col, col, by, by)
                                : wxString::Format("CASE WHEN %s > %d THEN %s - %d ELSE 0 END", col, -by, col, -by);
  const wxString sql = wxString::Format("UPDATE %s SET %s = %s WHERE %s = %u", users->GetName(), col, value,
                                        users->Col("user_id"), userID);
  bool ok = db->ExecSql(sql.ToStdWstring());
  int count = -1;
  if (ok && users->StartRead("", wxString::Format("%s = '%u'", users->Col("user_id"), userID))) {
    if (users->GetRow()) count = users->GetInt(5);
    users->EndRead(true);
  }
  ok = users->EndAtomicTransaction(ok && count >= 0) && ok && count >= 0;
  if (!ok) kwLog(L"The logged-on count of user %u could not be changed", userID);
  return ok ? count : -1;
}

// An account without a row gives -1 too, so 0 means a stored count of no sessions.
int tcODBCUsers::ReadLoggedOnCount(uint32_t userID) {
  tcDbTable* users = m_Tables.Users();
  if (!users || !users->StartRead("", wxString::Format("%s = '%u'", users->Col("user_id"), userID))) return -1;
  const int count = users->GetRow() ? users->GetInt(5) : -1;
  users->EndRead(true);
  m_Connection.EndReadTransaction();
  return count;
}

bool tcODBCUsers::WriteLoggedInMark(uint32_t userID, unsigned state) {
  tcDbTable* users = m_Tables.Users();
  if (!users || !users->IsOpen() || !users->StartAtomicTransaction()) return false;
  const bool set =
      users->Update("iWi", L"loggedin", static_cast<int32_t>(state), L"user_id", static_cast<int32_t>(userID));
  return users->EndAtomicTransaction(set) && set;
}

// Only remembers the logon. The count must be raised separately, since LogOff takes one off for
// the id noted here.
void tcODBCUsers::NoteLoggedOn(uint32_t userID, bool elsewhere) {
  m_nLoggedOn = userID;
  m_bElsewhere = elsewhere;
}

void tcODBCUsers::LogOff() {
  if (m_nLoggedOn != 0) {
    m_Sessions.Close();
    CountSessions(m_nLoggedOn, -1);
  }
  m_nLoggedOn = 0;
}

// ---------------------------------------------------------------------------
// Stale logons forced off

bool tcODBCUsers::MayForceLogoff() const {
  const tcDocument* doc = m_IO.GetDoc();
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  // The users' rule as the other rights follow it: a copy whose management
  // was switched off grants nothing while a store holds it on.
  return users && users->UserAtWorkMay(PRIV_USERMANAGEMENT);
}

bool tcODBCUsers::StoredMayForceLogoff() {
  // Asked of the user at work's row as stored, not of his copy in memory.
  tcUser stored;
  if (!ReadStoredUserAtWork(stored)) return MayForceLogoff();
  return stored.HasPrivilege(PRIV_USERMANAGEMENT);
}

void tcODBCUsers::ForceLogoff(const std::vector<std::wstring>& names) {
  tcLog::LogStr("CDlgDocLockController::ForceLogoffUsers");
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || names.empty()) return;
  // Refused before he is asked to confirm.
  if (!StoredMayForceLogoff()) {
    TellForceLogoffRefused();
    return;
  }
  // Unattended, the caller's request stands.
  if (!tReporterOf(&m_IO).Ask(loc::Tr("ODBC_STALE_LOGON_WARNING"), g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), true))
    return;
  for (const std::wstring& name : names)
    if (tcUser* u = users->FindUserByName(name)) ForceOff(u->GetID());
}

bool tcODBCUsers::ForceOff(uint32_t userID) {
  // An administrator's only, whoever asks (the lock wait's button, the
  // opening's stale lock holder, another caller).
  if (!StoredMayForceLogoff()) {
    TellForceLogoffRefused();
    return false;
  }
  // A stale logon's check-outs are stale too: they go with it.
  return WriteLoggedInMark(userID, 0) && m_Sessions.RemoveOfUser(userID) &&
         m_Checkouts.ReleaseOfUser(userID);
}

void tcODBCUsers::TellForceLogoffRefused() const {
  kwLog(L"Forcing a logon off refused: the user may not manage the users");
  tReporterOf(&m_IO).Message(teReportSeverity::Info, g_LocEngine.FindTranslation("ODBC_FORCE_LOGOFF_PRIVILEGE"),
                             g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
}

tiReporter& tcODBCUsers::Reporter() const { return tReporterOf(&m_IO); }

int tcODBCUsers::ReleaseEndedSessions() {
  std::vector<std::pair<uint32_t, std::vector<int32_t>>> ended;
  if (!m_Sessions.ReadEndedAccounts(ended)) {
    kwLog(L"The sessions could not be read: no ended session's check-outs given back");
    return 0;
  }
  int released = 0;
  for (const auto& [user, rows] : ended) {
    const int counted = ReadLoggedOnCount(user);
    if (counted < 0 || counted > static_cast<int>(rows.size())) {
      kwLog(L"User %u: %d sessions ended, %d counted: the check-outs stay", user, static_cast<int>(rows.size()),
            counted);
      continue;
    }
    // The rows, the count and the check-outs go together or not at all
    // (the tables' transactions on the one connection end as one).
    tcDbTable* info = m_Tables.Info();
    if (!info || !info->StartAtomicTransaction()) return released;
    const bool done = m_Sessions.RemoveRows(rows) && m_Checkouts.ReleaseOfUser(user) &&
                      (counted == 0 || CountSessions(user, -static_cast<int>(rows.size())) >= 0);
    if (!info->EndAtomicTransaction(done) || !done) {
      kwLog(L"User %u: the check-outs of the ended sessions could not be given back", user);
      continue;
    }
    kwLog(L"User %u: %d sessions ended without logging off, their check-outs given back", user,
          static_cast<int>(rows.size()));
    ++released;
  }
  return released;
}

bool tcODBCUsers::ForceStaleLockHolderOff(int32_t holder, const std::wstring& name) {
  tcDocument* doc = m_IO.GetDoc();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || !StoredMayForceLogoff()) return false;
  // Nobody to answer: the lock stands.
  if (!tReporterOf(&m_IO).Ask(loc::TrFill("ODBC_FORCE_STALE_LOCK_HOLDER", {name, name}) + L"\n" +
                                  loc::Tr("ODBC_STALE_LOGON_WARNING"),
                              g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false))
    return false;
  tcLog::LogStr("Forcing the stale logon of the lock holder off");
  // The lock, the logon mark and the check-outs go together or not at all
  // (the tables' transactions on the one connection end as one).
  tcDbTable* info = m_Tables.Info();
  if (!info || !info->StartAtomicTransaction()) return false;
  const bool done = info->Update("iWi", L"database_lock_user_id", int32_t(0), L"database_lock_user_id", holder) &&
                    ForceOff(static_cast<uint32_t>(holder));
  if (!info->EndAtomicTransaction(done) || !done) {
    tcLog::LogStr("The stale logon could not be forced off; the lock stands");
    return false;
  }
  return true;
}
