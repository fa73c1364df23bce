#pragma once
// A user at work in a document whose rights a test takes and gives back as
// an administrator's change would: user management on and the user logged
// on while it lives, each change told (Evt_PrivilegesChanged) as the users
// page tells it; logged off and management off again at its end.
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"

class tcUserAtWork {
 public:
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
  void Give(int privilege) {
    m_user->SetPrivilege(privilege);
    Evt_PrivilegesChanged.Trigger(m_user, m_doc);
  }

 private:
  tcDocument* m_doc;
  tcUserManager* m_users;
  tcUser* m_user = nullptr;
};
