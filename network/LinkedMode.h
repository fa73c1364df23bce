#pragma once
// The linked-mode interface for the corpus tool: a small JSON-RPC server on
// 127.0.0.1 port 31230 with "AddExampleFromXML" and "LinkedModeNewEntry"
// (handed to the GUI thread and answered at once), "FetchClientCommand"
// (the oldest queued command for the tool) and "ServerStatus".
#include <functional>
#include <string>

#include "common/Services.h"
#include "network/RpcEnvelope.h"

constexpr int kLinkedModePort = 31230;

// What the interface needs of the section windows (GUI thread): a service
// of one subsystem (common/Services.h). Its own bodies are the answers
// without windows: the call is logged as an error and has no effect.
class tiLinkedModeWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "linked_mode_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Adds corpus examples to the selected node of the selected section
  // window.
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
bool tServerStart_SarvioInterface(int port = kLinkedModePort);
void tServerStop_SarvioInterface();
bool tSarvioInterfaceServerRunning();
// The port listened on (0 when stopped).
int tSarvioInterfacePort();
void tTool_ServerStart_SarvioInterface();
void tTool_ServerStop_SarvioInterface();
