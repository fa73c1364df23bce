#include "network/LinkedMode.h"

#include <memory>

#include "fendcore/base/Files.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Text.h"

#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "network/DocServer.h"
#include "network/LinkedModeQueues.h"
#include "network/ServerLog.h"
#include "network/ServerManagement.h"

namespace {

tcServer* s_Server = nullptr;
std::unique_ptr<tcPocoHTTPServer> s_HTTP;
std::string s_Secret;          // this start's secret (GUI thread writes, request threads read while it runs)
// Set once the file is fully written, so a path here means the file holds the current secret.
std::wstring s_SecretFile;
// GUI thread: set while the interface runs; buffered calls run only then.
tcPlovServerCorpusJSONRPCInterface* s_Table = nullptr;

// Runs from the call buffer after the client has had its reply, so the "handled" put here goes
// into a tree that BufferCall's lambda discards.
void AddExampleFromXML(tcServerMethodMap*, const tcPTree& p, tcPTree& result) {
  std::wstring xml = tPTreeGetString(p, L"CorpusLineXML", L"");
  kwLog(L"MethodMap:AddExampleFromXML:[%ls]", tServerLogCut(xml).c_str());
  tService<tiLinkedModeWindows>().AddExampleFromXML(xml);
  result.put(L"handled", L"true");
  tcLog::LogStr("MethodMap:AddExampleFromXML:Done");
}

void LinkedModeNewEntry(tcServerMethodMap*, const tcPTree& p, tcPTree& result) {
  std::wstring value = tPTreeGetString(p, L"Value", L"");
  bool noDialog = tPTreeGetBool(p, L"NoDialog", false);
  kwLog(L"MethodMap:LinkedModeNewEntry:[%ls]", tServerLogCut(value).c_str());
  tService<tiLinkedModeWindows>().NewEntry(value, noDialog);
  result.put(L"handled", L"true");
  tcLog::LogStr("MethodMap:LinkedModeNewEntry:Done");
}

// Not buffered, so it runs on the request thread. Fetch removes the pair it returns, so a command
// is handed out once.
void FetchClientCommand(tcServerMethodMap*, const tcPTree&, tcPTree& result) {
  std::wstring command, parameter;
  tCorpusCommandQueue().Fetch(command, parameter);
  result.put(L"Command", command);
  result.put(L"Parameter", parameter);
}

void LinkedServerStatus(tcServerMethodMap*, const tcPTree&, tcPTree& result) { result.put(L"ok", L"true"); }

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of a guess was right. For "ab" against "ac" the XORs are 0 and 1, d ends as 1
// and the answer is false. An empty secret matches nothing, not even an empty header.
bool SameSecret(const std::string& given, const std::string& secret) {
  if (secret.empty() || given.size() != secret.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < given.size(); ++i) d |= (unsigned char)(given[i] ^ secret[i]);
  return d == 0;
}

// The JSON-RPC route with the interface's gate in front of it.
class tcLinkedModeHandler : public tcServerRequestHandlerJSONRPCMethodMap {
 public:
  using tcServerRequestHandlerJSONRPCMethodMap::tcServerRequestHandlerJSONRPCMethodMap;
  // The first rule that fails picks the refusal, and the method table is reached only when none
  // did.
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override {
    const char* refusal = nullptr;  // the catalogue key of the refusal
    int status = 403;
    // The presence of either header is enough; its value is not looked at.
    if (request.Header("origin") || request.Header("sec-fetch-site")) {
      refusal = "LINKED_REFUSED_FROM_WEB_PAGE";
    } else if (tRPCMethodName(request.target) != L"ServerStatus") {
      // A missing or unknown method name lands here too, so "Unknown method" is told only to a
      // caller that has the secret.
      const std::string* secret = request.Header(kLinkedModeSecretHeader);
      if (!request.post) {
        refusal = "LINKED_REFUSED_NOT_POST";
        status = 405;
      } else if (!secret || !SameSecret(*secret, s_Secret)) {
        refusal = "LINKED_REFUSED_SECRET";
      }
    }
    if (!refusal) return tcServerRequestHandlerJSONRPCMethodMap::handleRequest(request, response);
    kwLog(L"Linked mode: refused %ls from %hs: %hs", tServerLogCut(tRPCMethodName(request.target), 64).c_str(),
          request.peer.c_str(), refusal);
    // The status has to be set before SendResultToClient, which writes the body.
    response->SetStatus(status);
    tcPTree reply, error;
    error.put(L"ErrorInfo", loc::Tr(refusal));
    reply.add_child(L"error", error);
    SendResultToClient(response, reply);
    return true;
  }
};

// A new secret in a new file of the private temporary folder (0600).
bool MakeSecret() {
  s_Secret = tToUTF8(tGUIDToString(tCreateGUID()) + tGUIDToString(tCreateGUID()));
  std::wstring path;
  if (!tCreateTempFile(L"linked-mode-", L".key", path)) return false;
  std::wstring error;
  if (!tWriteFileAtomically(path, s_Secret, error, 0600)) {
    kwLogError(L"The linked-mode secret cannot be written: %ls", error.c_str());
    tRmFile(path);
    return false;
  }
  s_SecretFile = path;
  return true;
}

// The characters are overwritten first because clear() by itself only resets the length. Without a
// secret or a file this does nothing.
void DropSecret() {
  if (!s_SecretFile.empty()) tRmFile(s_SecretFile);
  s_SecretFile.clear();
  std::fill(s_Secret.begin(), s_Secret.end(), '\0');
  s_Secret.clear();
}

}  // namespace

void tiLinkedModeWindows::AddExampleFromXML(const std::wstring&) {
  kwLogError(L"Linked mode: no section window takes the example");
}
void tiLinkedModeWindows::NewEntry(const std::wstring&, bool) {
  kwLogError(L"Linked mode: no section window takes the new entry");
}

// A buffered method must be in this map as well: the handler looks the name up here before
// RunMethod asks IsBuffered.
tcPlovServerCorpusJSONRPCInterface::tcPlovServerCorpusJSONRPCInterface(tcPlovServer* server) {
  m_pPlovServer = server;
  m_MethodMap[L"AddExampleFromXML"] = AddExampleFromXML;
  m_MethodMap[L"LinkedModeNewEntry"] = LinkedModeNewEntry;
  m_MethodMap[L"FetchClientCommand"] = FetchClientCommand;
  m_MethodMap[L"ServerStatus"] = LinkedServerStatus;
  if (!m_pPlovServer) kwLogError(L"Assertion failed: m_pPlovServer!=nullptr");
}

// These two act on windows and so must run on the GUI thread. Their client gets an empty result at
// once, whatever happens later.
bool tcPlovServerCorpusJSONRPCInterface::IsBuffered(const std::wstring& method) const {
  return method == L"AddExampleFromXML" || method == L"LinkedModeNewEntry";
}

// The lambda holds its own copy of the parameters, as the request they came from is over by the
// time it runs. It may hold the bare table pointer because tables are kept until the program ends;
// for the same reason a later start has a table at another address, and calls from the earlier run
// fail the comparison.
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

// A second start while one is in force changes nothing: its port is ignored and the secret stays.
bool tServerStart_SarvioInterface(int port) {
  kwLog(L"tServerStart_SarvioInterface");
  if (s_Server) return true;
  s_Server = new tcServer;
  tcPlovServer* logic = new tcPlovServer;  // lives until the program ends
  tServerListAdd(logic);
  s_Table = new tcPlovServerCorpusJSONRPCInterface(logic);  // likewise
  tServerTableKeep(s_Table);
  if (!MakeSecret()) {
    kwLogError(L"The linked-mode interface has no secret and does not start");
    delete s_Server;
    s_Server = nullptr;
    s_Table = nullptr;
    return false;
  }
  s_Server->AddRequestHandler("^/jsonrpc/", new tcLinkedModeHandler(s_Table));
  // One local program talks to it: a few threads and connections.
  tsListenerLimits limits;
  limits.workers = 2;
  limits.maxConnections = 64;
  limits.maxPerAddress = 64;
  s_HTTP.reset(new tcPocoHTTPServer(s_Server, port, "127.0.0.1", limits));
  if (!s_HTTP->StartServer()) kwLogError(L"The linked-mode interface cannot listen on port %d", port);
  if (tGetServerManager()) tGetServerManager()->AddServer(s_Server);
  return true;
}

// Clearing s_Table first makes waiting buffered calls drop out. The listener goes before the
// server it was given, and the secret last. Each step accepts that nothing was started.
void tServerStop_SarvioInterface() {
  kwLog(L"tServerStop_SarvioInterface");
  s_Table = nullptr;
  if (tGetServerManager() && s_Server) tGetServerManager()->RemoveServer(s_Server);
  s_HTTP.reset();
  delete s_Server;
  s_Server = nullptr;
  DropSecret();
}

std::wstring tLinkedModeSecretFile() { return s_SecretFile; }

std::vector<std::wstring> tLinkedModeToolArguments() {
  std::vector<std::wstring> args = {L"--linked", L"127.0.0.1"};
  if (s_HTTP && s_HTTP->IsRunning() && s_HTTP->GetPort() != kLinkedModePort) {
    args.push_back(L"--linked-port");
    args.push_back(std::to_wstring(s_HTTP->GetPort()));
  }
  if (!s_SecretFile.empty()) {
    args.push_back(L"--linked-secret-file");
    args.push_back(s_SecretFile);
  }
  return args;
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
