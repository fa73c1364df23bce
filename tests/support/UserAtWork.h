#pragma once
// A user at work in a document whose rights a test takes and gives back as
// an administrator's change would: user management on and the user logged
// on while it lives, each change told (Evt_PrivilegesChanged) as the users
// page tells it; logged off and management off again at its end.
#include <algorithm>
#include <vector>

#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

// The users of the rights tables, each by the privileges he lacks: a
// reader, an editor (of entries, not of the structure) and a structure
// editor (all but the users' management).
struct tsUserRole {
  const char* who;
  const wchar_t* name;
  std::vector<int> lacking;
  bool EditsStructure() const { return std::find(lacking.begin(), lacking.end(), PRIV_STRUCTURE) == lacking.end(); }
};
inline const std::vector<tsUserRole>& tReaderEditorStructureEditor() {
  static const std::vector<tsUserRole> roles = {
      {"a reader", L"rita", {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}},
      {"an editor", L"eddie", {PRIV_STRUCTURE, PRIV_USERMANAGEMENT}},
      {"a structure editor", L"sam", {PRIV_USERMANAGEMENT}},
  };
  return roles;
}

class tcUserAtWork {
 public:
  // The role's user, logged on, without the privileges the role lacks.
  tcUserAtWork(tcDocument* doc, const tsUserRole& role) : tcUserAtWork(doc, role.name) {
    if (LoggedOn())
      for (int p : role.lacking) Take(p);
  }
  tcUserAtWork(tcDocument* doc, const wchar_t* name) : m_doc(doc), m_users(doc->GetUserManager()) {
    m_users->SetEnabled(true);
    m_user = m_users->AddUser(name, L"pw");
    if (m_user) m_users->Logon(name, L"pw");
  }
  ~tcUserAtWork() {
    m_users->Logoff();
    m_users->SetEnabled(false);
  }
  tcUserAtWork(const tcUserAtWork&) = delete;
  tcUserAtWork& operator=(const tcUserAtWork&) = delete;

  bool LoggedOn() const { return m_user && m_users->GetCurrentUser() == m_user; }
  void Take(int privilege) {
    m_user->RemovePrivilege(privilege);
    Evt_PrivilegesChanged.Trigger(m_user, m_doc);
  }
  // The field locked for the user: he may neither see nor edit it.
  void LockField(uint32_t element, uint32_t attribute) {
    m_user->SetAttrPrivileges(element, attribute, 0);
    Evt_PrivilegesChanged.Trigger(m_user, m_doc);
  }
  void Give(int privilege) {
    m_user->SetPrivilege(privilege);
    Evt_PrivilegesChanged.Trigger(m_user, m_doc);
  }

 private:
  tcDocument* m_doc;
  tcUserManager* m_users;
  tcUser* m_user = nullptr;
};
