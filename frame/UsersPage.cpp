#include "frame/UsersPage.h"

#include "common/Privileges.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"

namespace {
int FieldRights(const tcUser* user, uint32_t element, uint32_t attribute) {
  return (user->HasAttrPrivileges(element, attribute, ATTRRIGHT_EDIT) ? ATTRRIGHT_EDIT : 0) |
         (user->HasAttrPrivileges(element, attribute, ATTRRIGHT_SHOW) ? ATTRRIGHT_SHOW : 0);
}

// The user's rights changed: the document is marked, and the open windows
// follow them at once where he is the user at work.
void RightsChanged(tcDocument* doc, tcUser* user) {
  tMarkUsersChanged(doc);
  Evt_PrivilegesChanged.Trigger(user, doc);
}

}  // namespace

std::wstring tPrivilegeName(int privilege) {
  switch (privilege) {
    case PRIV_STRUCTURE:
      return L"Edit structure and styles";
    case PRIV_USERMANAGEMENT:
      return L"Manage users and lock the document";
    case PRIV_ADDENTRIES:
      return L"Add entries";
    case PRIV_EDITENTRIES:
      return L"Edit entries";
    case PRIV_DELETEENTRIES:
      return L"Delete entries";
    case PRIV_EXPORT:
      return L"Export";
    default:
      return L"Privilege " + std::to_wstring(privilege);
  }
}

std::vector<tsPrivilegeLine> tUserPrivilegeLines(const tcDocument* doc) {
  std::vector<tsPrivilegeLine> lines;
  for (int p : tcUserManager::GetPrivilegeTypes()) {
    tsPrivilegeLine line;
    line.sLabel = tPrivilegeName(p);
    line.nPrivilege = p;
    lines.push_back(line);
  }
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
  if (line.nElement == 0) return line.nPrivilege != 0 && user->HasPrivilege(line.nPrivilege);
  return user->HasAttrPrivileges(line.nElement, line.nAttribute, line.nKind);
}

tcUser* tActingUser(const tcUserManager* users) { return users ? users->GetActingUser() : nullptr; }

bool tSetUserLine(tcDocument* doc, tcUser* user, const tsPrivilegeLine& line, bool on) {
  if (!doc || !user) return false;
  if (line.nElement == 0) {
    if (line.nPrivilege == 0) return false;
    if (!on && line.nPrivilege == PRIV_USERMANAGEMENT && user == tActingUser(doc->GetUserManager())) return false;
    if (on)
      user->SetPrivilege(line.nPrivilege);
    else
      user->RemovePrivilege(line.nPrivilege);
  } else {
    int rights = FieldRights(user, line.nElement, line.nAttribute);
    rights = on ? (rights | line.nKind) : (rights & ~line.nKind);
    user->SetAttrPrivileges(line.nElement, line.nAttribute, rights);
  }
  RightsChanged(doc, user);
  return true;
}

void tUserPrivilegesAll(tcDocument* doc, tcUser* user) {
  if (!user) return;
  user->SetAllPrivileges(true);
  user->ClearAttrPrivileges();  // no restriction: every field may be shown and edited
  RightsChanged(doc, user);
}

void tUserPrivilegesNone(tcDocument* doc, tcUser* user, const std::vector<tsPrivilegeLine>& lines) {
  if (!user) return;
  const bool keepManagement = user->HasPrivilege(PRIV_USERMANAGEMENT) &&
                              doc && user == tActingUser(doc->GetUserManager());
  user->SetAllPrivileges(false);
  if (keepManagement) user->SetPrivilege(PRIV_USERMANAGEMENT);
  for (const tsPrivilegeLine& line : lines) {
    if (line.nElement == 0) continue;
    const int rights = FieldRights(user, line.nElement, line.nAttribute) & ~line.nKind;
    user->SetAttrPrivileges(line.nElement, line.nAttribute, rights);
  }
  RightsChanged(doc, user);
}

std::vector<std::wstring> tUserRowTexts(const tcUser* user) {
  if (!user) return std::vector<std::wstring>(5);
  return {user->GetName(), user->GetFullName(), user->GetNotes(),
          user->IsDeleted() ? g_LocEngine.FindTranslation("USER_STATUS_DELETED") : std::wstring(),
          std::to_wstring(user->GetID())};
}

tsNewUserCheck tCheckNewUser(const tcUserManager* users, const std::wstring& name, const std::wstring& password,
                             const std::wstring& confirm) {
  tsNewUserCheck c;
  c.bEmptyName = name.empty();
  c.bNameTaken = !name.empty() && users && users->FindUserByName(name);
  c.bPasswordMismatch = password != confirm;
  return c;
}

tcUser* tAddDocumentUser(tcDocument* doc, const std::wstring& name, const std::wstring& password,
                         const std::wstring& fullName, const std::wstring& description, void* source) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return nullptr;
  const tcUser* templ = users->GetNumActiveUsers() > 0 ? tActingUser(users) : nullptr;
  tcUser* user = users->AddUser(name, password, templ);
  if (!user) return nullptr;
  user->SetFullName(fullName);
  user->SetNotes(description);
  Evt_UserAdded.Trigger(source, user);
  tMarkUsersChanged(doc);
  return user;
}

void tToggleUserDeleted(tcDocument* doc, tcUser* user) {
  if (!user) return;
  user->SetDeleted(!user->IsDeleted());
  // A deleted user has no rights; the last one deleted leaves none whose
  // rights apply.
  RightsChanged(doc, user);
}

bool tPurgeDocumentUser(tcDocument* doc, tcUser* user) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users || !user) return false;
  if (users->GetCurrentUser() == user) users->Logoff();
  if (!users->RemoveUser(user->GetID())) return false;
  tMarkUsersChanged(doc);
  return true;
}

void tMarkUsersChanged(tcDocument* doc) {
  if (!doc) return;
  doc->SetDirty(true);
  doc->m_cUsersChanged = 1;
}
