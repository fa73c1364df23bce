#pragma once
// The served document of ServerFixture.h for clients of the program's own
// (tcClientIO): no proxy from the environment, privileges as the users
// hold them, and a logon prompt that answers with the logons of m_logons
// in turn (cancelled when none is left).
#include "ServerFixture.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/ServiceDoubles.h"

class tcServedClientsTest : public tcServerTest {
 protected:
  void SetUp() override {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    tcServerTest::SetUp();
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    m_logons.clear();
    services.messages->logonAnswer = [this](const std::wstring&, std::wstring& user, std::wstring& password) {
      if (m_logons.empty()) return false;
      user = m_logons.front().first;
      password = m_logons.front().second;
      m_logons.erase(m_logons.begin());
      return true;
    };
  }

  std::vector<std::pair<std::wstring, std::wstring>> m_logons;  // user and password
  tcServiceDoubles services;  // the logon prompt answers from m_logons
};
