/*
 * Carries out the users dialog's changes to a document's users and their rights. Such a change is
 * handed a tcUsersChange and asks it for permission, alters the user or the manager under the
 * document's write lock, and marks the document and triggers events once that lock is released.
 * Rights come in two forms, numbered privileges and edit or show bits for one attribute of an
 * element, and a tsPrivilegeLine carries either. The last two functions deal with user management
 * that has just begun to apply while nobody who may manage users is at work.
 */
#include "frame/UsersPage.h"

#include "common/Privileges.h"

#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"

namespace {
// Reads both bits into one mask, because SetAttrPrivileges is given the whole mask for a field: a
// caller changes one bit and writes the result back without losing the other.
int FieldRights(const tcUser* user, uint32_t element, uint32_t attribute) {
  return (user->HasAttrPrivilegesAsSet(element, attribute, ATTRRIGHT_EDIT) ? ATTRRIGHT_EDIT : 0) |
         (user->HasAttrPrivilegesAsSet(element, attribute, ATTRRIGHT_SHOW) ? ATTRRIGHT_SHOW : 0);
}

// The user's rights changed: the document is marked, and the open windows
// follow them at once where he is the user at work.
void RightsChanged(tcDocument* doc, tcUser* user) {
  // Marked before the event, so its handlers already find the document dirty and its users
  // changed.
  tMarkUsersChanged(doc);
  Evt_PrivilegesChanged.Trigger(user, doc);
}

// A document server's request threads read the users (a log-on's name and
// password, a session's check, the rights) under the document's read
// lock: every change made here is made under its write lock.
class tcUsersWriteLock {
 public:
  // The lock is held until the object goes out of scope, which is why callers wrap it in a block
  // of its own. The document is dereferenced here, so May() or MayChange() must have succeeded
  // first.
  explicit tcUsersWriteLock(const tcUsersChange& change) : m_lock(change.Document()->GetLock()) {}

 private:
  tcReadersWriterWriteLock m_lock;
};

}  // namespace

std::wstring tPrivilegeName(int privilege) {
  switch (privilege) {
    case PRIV_STRUCTURE:
      return loc::Tr("PRIVILEGE_NAME_STRUCTURE");
    case PRIV_USERMANAGEMENT:
      return loc::Tr("PRIVILEGE_NAME_USERS");
    case PRIV_ADDENTRIES:
      return loc::Tr("PRIVILEGE_NAME_ADD_ENTRIES");
    case PRIV_EDITENTRIES:
      return loc::Tr("PRIVILEGE_NAME_EDIT_ENTRIES");
    case PRIV_DELETEENTRIES:
      return loc::Tr("PRIVILEGE_NAME_DELETE_ENTRIES");
    case PRIV_EXPORT:
      return loc::Tr("PRIVILEGE_NAME_EXPORT");
    default:
      // A number without a name of its own still gets a line text, with the number filled in, so a
      // further privilege type in the manager's list does not appear blank.
      return loc::TrFill("PRIVILEGE_NAME_OTHER", {std::to_wstring(privilege)});
  }
}

std::vector<tsPrivilegeLine> tUserPrivilegeLines(const tcDocument* doc) {
  std::vector<tsPrivilegeLine> lines;
  // These lines keep nElement at 0, which is how the functions below tell a privilege from a field
  // right.
  for (int p : tcUserManager::GetPrivilegeTypes()) {
    tsPrivilegeLine line;
    line.sLabel = tPrivilegeName(p);
    line.nPrivilege = p;
    lines.push_back(line);
  }
  // Without a document the list still holds the privilege types, only no fields.
  if (!doc) return lines;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (!e || e->GetNumAttributes() == 0) continue;
    for (int j = 0; j < e->GetNumAttributes(); ++j) {
      const tcAttribute* a = e->GetAttribute(j);
      // The root's and the sections' attributes are the document's own
      // settings, not fields of entries.
      if (!tFieldTakesRights(e, a)) continue;
      // Nor are what an interchange import keeps to write its file back
      // (which takes the rights of the fields it spells, tUserHasFieldRight),
      // and XML's own attributes: no user types them.
      if (tIsKeptFileAttribute(a) || tIsXMLMachineryAttribute(a)) continue;
      // Only the edit right gets a line. A "Subject" attribute of an element "Term" would read "
      // (Edit) Term: Subject", the leading spaces setting it off from the privilege types.
      tsPrivilegeLine line;
      line.sLabel = L"  (Edit) " + e->GetName() + L": " + a->GetName();
      line.nElement = e->GetID();
      line.nAttribute = a->GetID();
      line.nKind = ATTRRIGHT_EDIT;
      lines.push_back(line);
    }
  }
  return lines;
}

bool tUserHasLine(const tcUser* user, const tsPrivilegeLine& line) {
  if (!user) return false;
  // A default-constructed line, with neither element nor privilege, stands for nothing and is held
  // by nobody.
  if (line.nElement == 0) return line.nPrivilege != 0 && user->HasPrivilegeAsSet(line.nPrivilege);
  return user->HasAttrPrivilegesAsSet(line.nElement, line.nAttribute, line.nKind);
}

tcUser* tActingUser(const tcUserManager* users) { return users ? users->GetActingUser() : nullptr; }

tcUsersChange::tcUsersChange(tcDocument* doc)
    : m_pDoc(doc), m_bSettingUp(doc && doc->GetUserManager() && !tUserManagementApplies(doc)) {}

bool tcUsersChange::May() const {
  return m_pDoc && m_pDoc->GetUserManager() && (m_bSettingUp || tUserHasPrivilege(PRIV_USERMANAGEMENT, m_pDoc));
}

std::wstring tcUsersChange::Refusal() const {
  // Empty also when there is no document or no manager, where May() is false. An empty text alone
  // therefore does not mean that the change may go ahead.
  return m_pDoc && m_pDoc->GetUserManager() && !May() ? tPrivilegeRefusalText(PRIV_USERMANAGEMENT) : std::wstring();
}

namespace {
// The user is one of the document's own, and the change may be made.
bool MayChange(const tcUsersChange& change, const tcUser* user) {
  const tcDocument* doc = change.Document();
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  // Compares the pointer and not just the ID: a user of another document may well have the same
  // ID, and is turned away here. The ID is read from the user, so the pointer must still refer to
  // a living object.
  if (!users || !user || users->FindUserByID(user->GetID()) != user) return false;
  if (change.May()) return true;
  kwLog(L"Users: a change of %ls refused: the user at work may not manage the users", user->GetName().c_str());
  return false;
}
}  // namespace

bool tSetUserLine(const tcUsersChange& change, tcUser* user, const tsPrivilegeLine& line, bool on) {
  if (!MayChange(change, user)) return false;
  tcDocument* doc = change.Document();
  if (line.nElement == 0) {
    if (line.nPrivilege == 0) return false;
    // Tested before the lock is taken and before anything is altered. It holds during the first
    // setup too, as it looks only at who the acting user is.
    if (!on && line.nPrivilege == PRIV_USERMANAGEMENT && user == tActingUser(doc->GetUserManager())) return false;
    const tcUsersWriteLock lock(change);
    if (on)
      user->SetPrivilege(line.nPrivilege);
    else
      user->RemovePrivilege(line.nPrivilege);
  } else {
    const tcUsersWriteLock lock(change);
    // Read and written back under one lock, so no other change can slip in between. Withdrawing
    // edit from a user with edit and show leaves show.
    int rights = FieldRights(user, line.nElement, line.nAttribute);
    rights = on ? (rights | line.nKind) : (rights & ~line.nKind);
    user->SetAttrPrivileges(line.nElement, line.nAttribute, rights);
  }
  // Both branches have released their lock by now, so the event's handlers do not run while this
  // function holds the document for writing.
  RightsChanged(doc, user);
  return true;
}

bool tUserPrivilegesAll(const tcUsersChange& change, tcUser* user) {
  if (!MayChange(change, user)) return false;
  {
    const tcUsersWriteLock lock(change);
    user->SetAllPrivileges(true);
    user->ClearAttrPrivileges();  // no restriction: every field may be shown and edited
  }
  RightsChanged(change.Document(), user);
  return true;
}

bool tUserPrivilegesNone(const tcUsersChange& change, tcUser* user, const std::vector<tsPrivilegeLine>& lines) {
  if (!MayChange(change, user)) return false;
  tcDocument* doc = change.Document();
  // Must be read before SetAllPrivileges(false) below, which would wipe out the answer.
  const bool keepManagement = user->HasPrivilegeAsSet(PRIV_USERMANAGEMENT) &&
                              doc && user == tActingUser(doc->GetUserManager());
  {
    const tcUsersWriteLock lock(change);
    user->SetAllPrivileges(false);
    // Given back under the same lock that took it away, so a reader on another thread never sees
    // the acting user without it.
    if (keepManagement) user->SetPrivilege(PRIV_USERMANAGEMENT);
    for (const tsPrivilegeLine& line : lines) {
      if (line.nElement == 0) continue;
      // Clears only the line's own kind of right. A field's show bit survives a line for the edit
      // right, and fields that are not in the list keep everything they had.
      const int rights = FieldRights(user, line.nElement, line.nAttribute) & ~line.nKind;
      user->SetAttrPrivileges(line.nElement, line.nAttribute, rights);
    }
  }
  RightsChanged(doc, user);
  return true;
}

std::vector<std::wstring> tUserRowTexts(const tcUser* user) {
  // Null still gives five texts, all empty, so a caller can index the columns without checking the
  // size.
  if (!user) return std::vector<std::wstring>(5);
  return {user->GetName(), user->GetFullName(), user->GetNotes(),
          user->IsDeleted() ? g_LocEngine.FindTranslation("USER_STATUS_DELETED") : std::wstring(),
          std::to_wstring(user->GetID())};
}

tsNewUserCheck tCheckNewUser(const tcUserManager* users, const std::wstring& name, const std::wstring& password,
                             const std::wstring& confirm) {
  // The three checks are independent, so a form can report several problems at once. An empty name
  // is not looked up and counts only as empty, and without a manager no name counts as taken.
  tsNewUserCheck c;
  c.bEmptyName = name.empty();
  c.bNameTaken = !name.empty() && users && users->FindUserByName(name);
  c.bPasswordMismatch = password != confirm;
  return c;
}

tcUser* tAddDocumentUser(const tcUsersChange& change, const std::wstring& name, const std::wstring& password,
                         const std::wstring& fullName, const std::wstring& description, void* source) {
  tcDocument* doc = change.Document();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return nullptr;
  if (!change.May()) {
    kwLog(L"Users: adding a user refused: the user at work may not manage the users");
    return nullptr;
  }
  // With no active user there is nobody to copy rights from, and AddUser gets a null template.
  const tcUser* templ = users->GetNumActiveUsers() > 0 ? tActingUser(users) : nullptr;
  tcUser* user = nullptr;
  {
    // The full name and notes are filled in under the same lock as the adding, so a reader does
    // not meet a half-described user.
    const tcUsersWriteLock lock(change);
    user = users->AddUser(name, password, templ);
    // Leaving here releases the lock, and neither the event nor the marking below takes place.
    if (!user) return nullptr;
    user->SetFullName(fullName);
    user->SetNotes(description);
  }
  Evt_UserAdded.Trigger(source, user);
  tMarkUsersChanged(doc);
  return user;
}

teUserEdit tEditDocumentUser(const tcUsersChange& change, tcUser* user, const std::wstring& name,
                             const std::wstring& fullName, const std::wstring& description) {
  if (!MayChange(change, user)) return teUserEdit::Refused;
  if (name.empty()) return teUserEdit::NameEmpty;
  const tcUser* other = change.Document()->GetUserManager()->FindUserByName(name);
  // Finding the user himself is no clash, so the full name or description can be edited while the
  // name stays as it is.
  if (other && other != user) return teUserEdit::NameTaken;
  {
    const tcUsersWriteLock lock(change);
    user->SetName(name);
    user->SetFullName(fullName);
    user->SetNotes(description);
  }
  // Only marked, with no Evt_PrivilegesChanged: a new name or description leaves the rights as
  // they were.
  tMarkUsersChanged(change.Document());
  return teUserEdit::Edited;
}

bool tSetDocumentUserPassword(const tcUsersChange& change, tcUser* user, const std::wstring& password) {
  if (!MayChange(change, user)) return false;
  // Hashed before the lock: the hash takes its time on purpose.
  const std::string hashed = tHashPassword(password);
  {
    const tcUsersWriteLock lock(change);
    // One that could not be hashed leaves him with none, as SetPassword does.
    if (!user->SetPasswordHashed(hashed)) user->ClearPassword();
  }
  tMarkUsersChanged(change.Document());
  return true;
}

std::wstring tRemovingUserRefusal(const tcUsersChange& change, const tcUser* user) {
  const std::wstring rights = change.Refusal();
  // The missing right is reported ahead of any reason that concerns the user himself. A null user
  // has no such reason.
  if (!rights.empty() || !user) return rights;
  const tcDocument* doc = change.Document();
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  // The deleted test lets a user at work who is already marked be unmarked again, since
  // tToggleUserDeleted asks here in both directions. During the first setup the rule is off, so
  // the one setting up may remove his own entry.
  if (!change.SettingUp() && users && users->ManagementApplies() && !user->IsDeleted() && user == tActingUser(users))
    return loc::Tr("USERS_NOT_YOURSELF");
  return std::wstring();
}

bool tToggleUserDeleted(const tcUsersChange& change, tcUser* user) {
  // MayChange goes first because it also proves that the user belongs to this document, which the
  // refusal text does not check.
  if (!MayChange(change, user) || !tRemovingUserRefusal(change, user).empty()) return false;
  {
    const tcUsersWriteLock lock(change);
    user->SetDeleted(!user->IsDeleted());
  }
  // A deleted user has no rights; the last one deleted leaves none whose
  // rights apply.
  RightsChanged(change.Document(), user);
  return true;
}

bool tPurgeDocumentUser(const tcUsersChange& change, tcUser* user) {
  if (!MayChange(change, user) || !tRemovingUserRefusal(change, user).empty()) return false;
  tcUserManager* users = change.Document()->GetUserManager();
  tcDocument* doc = change.Document();
  {
    const tcUsersWriteLock lock(change);
    // Logged off before the removal, so that the manager is not left with a current user who is no
    // longer in its list.
    if (users->GetCurrentUser() == user) users->Logoff();
    if (!users->RemoveUser(user->GetID())) return false;
  }
  // The user is out of the list by now, so the pointer is not passed on to an event as
  // RightsChanged would do; only the document is marked.
  tMarkUsersChanged(doc);
  return true;
}

namespace {
// One of the dialog's switches set under the document's write lock.
template <typename Set>
bool SetSwitch(const tcUsersChange& change, Set set) {
  // May() is false without a document or a manager, so the setter passed in gets a manager that
  // exists.
  if (!change.May()) return false;
  {
    const tcUsersWriteLock lock(change);
    set(change.Document()->GetUserManager());
  }
  // Marks the document even when the switch already had the value asked for, as the old value is
  // not compared.
  tMarkUsersChanged(change.Document());
  return true;
}
}  // namespace

bool tSetUserManagementOn(const tcUsersChange& change, bool on) {
  return SetSwitch(change, [on](tcUserManager* users) { users->SetEnabled(on); });
}

bool tSetUsersAllowedWithoutLogon(const tcUsersChange& change, bool on) {
  return SetSwitch(change, [on](tcUserManager* users) { users->SetAllowWithoutLogon(on); });
}

void tMarkUsersChanged(tcDocument* doc) {
  if (!doc) return;
  doc->SetDirty(true);
  doc->m_cUsersChanged = 1;
}

namespace {
// Where the management did not apply before, whoever is logged on was let
// in by no rights (a new termbase logs on its first user): only one who may
// manage users is kept at work.
bool AManagerIsAtWork(const tcUserManager* users) {
  // Looks at who is logged on. Nobody, a user marked deleted and one without the right all give
  // false.
  const tcUser* current = users->GetCurrentUser();
  return current && !current->IsDeleted() && current->HasPrivilege(PRIV_USERMANAGEMENT);
}
}  // namespace

bool tTurnOffUnmanagedUsers(tcDocument* doc, bool applied) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  // Acts only on the step from not applying to applying. This test and the next match those of
  // tLogOnTheSetterOfUsers, so the two act on the same situation and differ in whether a manager
  // can be found.
  if (!users || applied || !users->ManagementApplies() || AManagerIsAtWork(users)) return false;
  if (tIsSharedIO(tDocumentIO(doc))) return false;
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const tcUser* u = users->GetUser(i);
    // One undeleted manager is enough to leave the management on, since he can still log on. With
    // a user lacking the right and a manager marked deleted, the loop finds none and the
    // management goes off.
    if (!u->IsDeleted() && u->HasPrivilege(PRIV_USERMANAGEMENT)) return false;
  }
  {
    const tcReadersWriterWriteLock lock(doc->GetLock());
    users->SetEnabled(false);
  }
  tMarkUsersChanged(doc);
  // Asks the manager again, so the result tells what holds now and not merely that the switch was
  // set.
  return !users->ManagementApplies();
}

tcUser* tLogOnTheSetterOfUsers(tcDocument* doc, bool applied) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || applied || !users->ManagementApplies() || AManagerIsAtWork(users)) return nullptr;
  if (tIsSharedIO(tDocumentIO(doc))) return nullptr;
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    tcUser* u = users->GetUser(i);
    // The logon is tried last, only for a user who passed both tests. If it fails the loop goes on
    // to the next candidate, so the user returned is one whose logon succeeded.
    if (!u->IsDeleted() && u->HasPrivilege(PRIV_USERMANAGEMENT) && users->ForceLogon(u->GetID())) return u;
  }
  return nullptr;
}
