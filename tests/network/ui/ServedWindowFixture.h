#pragma once
// The main window of a client of a document server a test runs of its own,
// as a colleague's program runs it: it serves a document of the test on a
// loopback port, so that the main window opens it as a client (the
// program's own server would serve the document that window opens).
// Privileges as the users hold them; the server's services are doubles
// (serverServices). TearDown closes the window's document and stops the
// server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/ui/FrameTestFixture.h"
#include "network/DocServerMethods.h"
#include "network/ServerFixture.h"
#include "network/ServerFrame.h"

class tcServedWindowTest : public FrameTestFixture {
 protected:
  // Serves doc from now on; a port that could not be opened fails the test.
  void Serve(tcDocument* doc) {
    tSetPreferenceStore(tOptions());
    tOptions()->SetProperty(1, L"/Server/Network", L"Port", L"0");
    serverServices = std::make_shared<tcDocServerServicesDouble>();
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    serverServices->checkUserAttrPrivilege = tCheckUserAttrPrivilege;
    tInstallService<tiDocServerServices>(serverServices);
    m_logic = new tcPlovServer;  // kept to the end, as the program keeps it
    m_logic->Serve(doc);
    m_logic->InitSettings();
    m_table = new tcPlovServerRPCInterface(m_logic);
    tAddDocServerRoutes(&m_server, m_table);
    m_http = std::make_unique<tcPocoHTTPServer>(&m_server, 0, "127.0.0.1");
    ASSERT_TRUE(m_http->StartServer());
    m_port = m_http->GetPort();
    ASSERT_GT(m_port, 0);
  }
  void TearDown() override {
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    if (m_http) m_http->StopServer();
    m_http.reset();
    if (m_logic) m_logic->Serve(nullptr);
    m_server.DeleteAllRequestHandlers();
    delete m_table;  // its routes are gone with the handlers
    m_table = nullptr;
    tInstallNamedService(tiDocServerServices::kServiceName, nullptr);
    tSetPreferenceStore(nullptr);
    FrameTestFixture::TearDown();
  }
  // The data source the client's window opens.
  std::wstring Source() const { return L"zvclient|http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"; }
  // The port the server listens on (127.0.0.1).
  int Port() const { return m_port; }
  // The server's logic (its limits of sessions).
  tcPlovServer* Logic() const { return m_logic; }

  std::shared_ptr<tcDocServerServicesDouble> serverServices;

 private:
  tcPlovServer* m_logic = nullptr;
  tcServerMethodMap* m_table = nullptr;
  tcServer m_server;
  std::unique_ptr<tcPocoHTTPServer> m_http;
  int m_port = 0;
};
