#include "network/LinkedMode.h"

#include <memory>

#include "fendcore/log/Log.h"
#include "network/DocServer.h"
#include "network/LinkedModeQueues.h"
#include "network/ServerManagement.h"

namespace {

tcServer* s_Server = nullptr;
std::unique_ptr<tcPocoHTTPServer> s_HTTP;
// GUI thread: set while the interface runs; buffered calls run only then.
tcPlovServerCorpusJSONRPCInterface* s_Table = nullptr;

void AddExampleFromXML(tcServerMethodMap*, const tcPTree& p, tcPTree& result) {
  std::wstring xml = tPTreeGetString(p, L"CorpusLineXML", L"");
  kwLog(L"MethodMap:AddExampleFromXML:[%ls]", xml.c_str());
  tService<tiLinkedModeWindows>().AddExampleFromXML(xml);
  result.put(L"handled", L"true");
  tcLog::LogStr("MethodMap:AddExampleFromXML:Done");
}

void LinkedModeNewEntry(tcServerMethodMap*, const tcPTree& p, tcPTree& result) {
  std::wstring value = tPTreeGetString(p, L"Value", L"");
  bool noDialog = tPTreeGetBool(p, L"NoDialog", false);
  kwLog(L"MethodMap:LinkedModeNewEntry:[%ls]", value.c_str());
  tService<tiLinkedModeWindows>().NewEntry(value, noDialog);
  result.put(L"handled", L"true");
  tcLog::LogStr("MethodMap:LinkedModeNewEntry:Done");
}

void FetchClientCommand(tcServerMethodMap*, const tcPTree&, tcPTree& result) {
  std::wstring command, parameter;
  tCorpusCommandQueue().Fetch(command, parameter);
  result.put(L"Command", command);
  result.put(L"Parameter", parameter);
}

void ServerStatus(tcServerMethodMap*, const tcPTree&, tcPTree& result) { result.put(L"ok", L"true"); }

}  // namespace

void tiLinkedModeWindows::AddExampleFromXML(const std::wstring&) {
  kwLogError(L"Linked mode: no section window takes the example");
}
void tiLinkedModeWindows::NewEntry(const std::wstring&, bool) {
  kwLogError(L"Linked mode: no section window takes the new entry");
}

tcPlovServerCorpusJSONRPCInterface::tcPlovServerCorpusJSONRPCInterface(tcPlovServer* server) {
  m_pPlovServer = server;
  m_MethodMap[L"AddExampleFromXML"] = AddExampleFromXML;
  m_MethodMap[L"LinkedModeNewEntry"] = LinkedModeNewEntry;
  m_MethodMap[L"FetchClientCommand"] = FetchClientCommand;
  m_MethodMap[L"ServerStatus"] = ServerStatus;
  if (!m_pPlovServer) kwLogError(L"Assertion failed: m_pPlovServer!=nullptr");
}

bool tcPlovServerCorpusJSONRPCInterface::IsBuffered(const std::wstring& method) const {
  return method == L"AddExampleFromXML" || method == L"LinkedModeNewEntry";
}

void tcPlovServerCorpusJSONRPCInterface::BufferCall(const std::wstring& method, const tcPTree& params) {
  tcServerMethodMap::tMethod run = m_MethodMap[method];
  tcPlovServerCorpusJSONRPCInterface* table = this;
  tServerCallBuffer().Add([run, table, params] {
    // A call still waiting when the interface stopped is dropped.
    if (s_Table != table) return;
    tcPTree result;
    run(table, params, result);
  });
}

bool tServerStart_SarvioInterface(int port) {
  kwLog(L"tServerStart_SarvioInterface");
  if (s_Server) return true;
  s_Server = new tcServer;
  tcPlovServer* logic = new tcPlovServer;  // lives until the program ends
  tServerListAdd(logic);
  s_Table = new tcPlovServerCorpusJSONRPCInterface(logic);  // likewise
  s_Server->AddRequestHandler("^/jsonrpc/", new tcServerRequestHandlerJSONRPCMethodMap(s_Table));
  s_HTTP.reset(new tcPocoHTTPServer(s_Server, port, "127.0.0.1"));
  if (!s_HTTP->StartServer()) kwLogError(L"The linked-mode interface cannot listen on port %d", port);
  if (tGetServerManager()) tGetServerManager()->AddServer(s_Server);
  return true;
}

void tServerStop_SarvioInterface() {
  kwLog(L"tServerStop_SarvioInterface");
  s_Table = nullptr;
  if (tGetServerManager() && s_Server) tGetServerManager()->RemoveServer(s_Server);
  s_HTTP.reset();
  delete s_Server;
  s_Server = nullptr;
}

bool tSarvioInterfaceServerRunning() { return s_Server != nullptr; }

int tSarvioInterfacePort() { return s_HTTP && s_HTTP->IsRunning() ? s_HTTP->GetPort() : 0; }

void tTool_ServerStart_SarvioInterface() {
  kwLog(L"tTool_ServerStart_SarvioInterface");
  tServerStart_SarvioInterface();
}

void tTool_ServerStop_SarvioInterface() {
  kwLog(L"tTool_ServerStop_SarvioInterface");
  tServerStop_SarvioInterface();
}
