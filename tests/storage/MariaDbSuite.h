#pragma once
// A test suite whose tests share one private MariaDB server (started before
// its first test, stopped after its last), reached through MariaDB
// Connector/ODBC. The tests are skipped when MariaDB or its ODBC driver is
// not installed (under CI they fail, naming it); a server that is installed
// and fails to start fails them.
#include <gtest/gtest.h>

#include <wx/string.h>

#include <string>

#include "fendcore/base/Text.h"
#include "storage/odbc/Db.h"
#include "support/MariaDbServer.h"
#include "support/TestSupport.h"

class MariaDbTestSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new tsMariaDbServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server->Absent()) NOMYRA_SKIP_WITHOUT("MariaDB (" + server->Why() + ")");
    ASSERT_TRUE(server->Running()) << server->Why();
    std::wstring error;
    if (!Connects(error)) {
      // The driver manager's own states (IM...): no driver to load.
      if (error.find(L"IM0") != std::wstring::npos)
        NOMYRA_SKIP_WITHOUT("the MariaDB ODBC driver (odbc-mariadb): " + tToUTF8(error));
      FAIL() << "no connection to the private server: " << wxString(error);
    }
  }
  // The data source of a document under the prefix.
  static std::wstring Source(const std::wstring& prefix) { return server->ConnectionString() + L"|" + prefix; }
  // Ends every other session of the server's account (as a server restart
  // or a network failure would): their next call finds the link broken.
  static void KillOtherSessions() {
    for (const std::string& id :
         server->Rows("SELECT id FROM information_schema.processlist WHERE id <> CONNECTION_ID() AND "
                      "user = SUBSTRING_INDEX(CURRENT_USER(), '@', 1) AND command <> 'Daemon'"))
      server->Client("KILL " + id);
  }
  inline static tsMariaDbServer* server = nullptr;

 private:
  static bool Connects(std::wstring& error) {
    tsDbConnectInfo info;
    info.datasource = server->ConnectionString();
    return tOpenOdbcConnection(info, error) != nullptr;
  }
};
