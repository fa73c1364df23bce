#pragma once
// The linked-mode interface for the corpus tool: a small JSON-RPC server on
// 127.0.0.1 port 31230 with "AddExampleFromXML" and "LinkedModeNewEntry"
// (handed to the GUI thread and answered at once), "FetchClientCommand"
// (the oldest queued command for the tool) and "ServerStatus".
//
// Every method but "ServerStatus" acts for the corpus tool alone: it must
// come as a POST that carries the secret made at the interface's start in
// the header "X-Linked-Secret". The secret is in a file only its owner can
// read, whose path the tool is given when it is started. A request that
// carries a browser's Origin or Sec-Fetch-Site header is refused whatever
// it asks, so no web page reaches the interface.
#include <functional>
#include <string>
#include <vector>

#include "common/Services.h"
#include "network/RpcEnvelope.h"

constexpr int kLinkedModePort = 31230;
// The header the secret travels in (lower case, as the frame keeps names).
constexpr const char* kLinkedModeSecretHeader = "x-linked-secret";

// What the interface needs of the section windows (GUI thread): a service
// of one subsystem (common/Services.h). Its own bodies are the answers
// without windows: the call is logged as an error and has no effect.
class tiLinkedModeWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "linked_mode_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Adds corpus examples to the selected node of the selected section
  // window (of the main window that started the linked-mode server).
  virtual void AddExampleFromXML(const std::wstring& xml);
  // Starts a new entry there with the headword (noDialog: as without user
  // interaction).
  virtual void NewEntry(const std::wstring& headword, bool noDialog);
};

class tcPlovServerCorpusJSONRPCInterface : public tcServerMethodMap {
 public:
  explicit tcPlovServerCorpusJSONRPCInterface(tcPlovServer* server);
  bool IsBuffered(const std::wstring& method) const override;
  void BufferCall(const std::wstring& method, const tcPTree& params) override;
};

// Port: kLinkedModePort unless a test gives another (0: a free port).
// Makes a new secret for each start.
bool tServerStart_SarvioInterface(int port = kLinkedModePort);
void tServerStop_SarvioInterface();
bool tSarvioInterfaceServerRunning();
// The port listened on (0 when stopped).
int tSarvioInterfacePort();
// The file holding the secret while the interface runs ("" otherwise):
// mode 0600 in the process's private temporary folder, removed at the stop.
std::wstring tLinkedModeSecretFile();
// The arguments the corpus tool is started with in linked mode: where the
// interface listens and where its secret is.
std::vector<std::wstring> tLinkedModeToolArguments();
void tTool_ServerStart_SarvioInterface();
void tTool_ServerStop_SarvioInterface();
