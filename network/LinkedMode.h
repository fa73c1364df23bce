#pragma once
// The linked-mode interface for the corpus tool: a small JSON-RPC server on
// 127.0.0.1 port 31230 with "AddExampleFromXML" and "LinkedModeNewEntry"
// (handed to the GUI thread and answered at once), "FetchClientCommand"
// (the oldest queued command for the tool) and "ServerStatus".
#include <functional>
#include <string>

#include "network/RpcEnvelope.h"

constexpr int kLinkedModePort = 31230;

// What the interface needs from the layers above; the application installs
// these. postToGui runs a call later on the GUI thread (one per idle pass);
// fetchCommand takes the oldest queued (command, parameter).
struct tsLinkedModeHooks {
  std::function<void(std::function<void()> call)> postToGui;
  std::function<bool(std::wstring& command, std::wstring& parameter)> fetchCommand;
  // GUI thread: adds corpus examples to the selected node of the selected
  // section window; starts a new entry there with the headword.
  std::function<void(const std::wstring& xml)> addExampleFromXML;
  std::function<void(const std::wstring& headword, bool noDialog)> newEntry;
};
tsLinkedModeHooks& tLinkedModeHooks();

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
