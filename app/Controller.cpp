#include "app/Controller.h"
#include "app/NodeCommands.h"
#include "app/LaunchInterfaces.h"
#include "app/ControllerInterface.h"

#include <algorithm>

#include "app/DocController.h"
#include "app/DocumentManager.h"
#include "app/Options.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "app/ControllerCommands.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "common/Clipboard.h"
#include "terminology/AIController.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/io/CheckoutController.h"


namespace {

tcController* g_pController = nullptr;

// A named interface that the main window serves once it exists (it then
// registers its own under the name): until then every call by name is
// answered as unknown and logged.
class tcInterfaceStandIn : public tcInterface {
 public:
  explicit tcInterfaceStandIn(const char* name) : m_sName(name) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>&) override {
    kwLog(L"Interface %hs: no window serves %hs", m_sName.c_str(), method ? method : "");
    return false;
  }
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>&) override {
    kwLog(L"Interface %hs: no window serves %hs", m_sName.c_str(), method ? method : "");
    return tcVariant();
  }
  bool ICallMethod0(const char* method) override { return ICallMethod(method, {}); }

 private:
  std::string m_sName;
};

// The named interfaces ControllerInit registers, in order. The node command,
// node action and node statistics interfaces (tRegisterNodeCommandInterfaces)
// and the frame and launch interfaces (tRegisterFrameLaunchInterfaces) are
// real ones; the others stand in until their windows exist.
const char* const kInterfaceNames[] = {"WindowCommands"};

// "MiscCommands": "CopySectionNames" copies the names of the sections of the
// calling script's document (tCopySectionNames).
class tcInterfaceMiscCommands : public tcInterface {
 public:
  bool ICallMethod(const char* method, const std::vector<std::wstring>&) override {
    if (!method || std::string(method) != "CopySectionNames") return false;
    tCopySectionNames(tScriptDocument());
    return true;
  }
};

// "ElementCommand": the first parameter names an element type of the calling
// script's document by its ID (a live element, never an address); the
// selected section window acts on it.
class tcInterfaceElementCommand : public tcInterface {
 public:
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override {
    const std::string name = method ? method : "";
    if (name != "ChildValuesFiltered" && name != "StatsElemDetailsTagged") return false;
    if (params.empty()) return tInterfaceCallRefused("ElementCommand", method, 1, 0);
    tcDocument* doc = tScriptDocument();
    const int id = tStringToID(params[0]);
    tcElement* element = doc && id > 0 ? doc->GetDTD()->FindElementByID(static_cast<uint32_t>(id)) : nullptr;
    if (!element) return tInterfaceCallRefused("ElementCommand", method, L"no such element in the current document");
    tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow());
    if (name == "ChildValuesFiltered") {
      if (w) w->OnLinkClicked(L"plov://FILTERED_SHOW_CHILD_VALUES:" + std::to_wstring(element->GetID()) + L"/");
      return true;
    }
    if (name == "StatsElemDetailsTagged") {
      if (w) w->StatsElemDetailsTagged(element);
      return true;
    }
    return false;
  }
};

// "Clipboard": the variant call "Copy" with a text copies it (for scripts;
// the text commands' "Copy to clipboard" is the command "text.copy").
// Anything else is unknown.
class tcInterfaceClipboard : public tcInterface {
 public:
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override {
    if (!method || std::string(method) != "Copy") return tcVariant();
    if (args.empty() || args[0].GetType() != tVARIANT_STRING) return tcVariant(false);
    return tcVariant(tCopyTextToClipboard(args[0].GetString()));
  }
};

}  // namespace

tcController* tController() { return g_pController; }
void tCopySectionNames(const tcDocument* doc) {
  tcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
  if (!root) return;
  std::wstring text;
  for (int i = 0; i < root->GetNumChildren(); ++i) {
    tcNode* child = root->GetChild(i);
    if (child->GetClassType() == NODE_SECTION) text += child->GetAttributeSByID(1) + L"\r\n";
  }
  tCopyTextToClipboard(text);
}

void tSetController(tcController* controller) { g_pController = controller; }

tcFilterParser* tControllerParserAnalyzer() { return g_pController ? g_pController->ParserAnalyzer().Get() : nullptr; }

void tCharacterToolSize(int frameWidth, int& width, int& height) {
  const int base = frameWidth * 7 / 10;
  const int w = std::min(std::max(base, 200), 1200);
  const int h = std::min(std::max(base * 3 / 4, 200), 900);
  width = w + 60;
  height = h + 20;
}

tcController::tcController() {
  m_pInterface = new tcInterfaceController(this);
  tcInterfaceRegistry::RegisterNamedInterface("controller", m_pInterface);
}

tcController::~tcController() {
  tcInterfaceRegistry::UnregisterNamedInterface("controller");
  delete m_pInterface;
  m_pInterface = nullptr;
  // Every document, and its controller with it, is gone by now.
  m_DocControllers.clear();
}

void tcController::InitUserPreferenceProperties(tcProperties* store) { tInitUserPreferenceProperties(store); }

void tcController::ControllerInit(bool flag) {
  tcDebugInfo scope("tcController::ControllerInit");
  if (m_pFrame) tAssert(__FILE__, __LINE__, "m_pFrame==NULL");
  m_bFlag = flag;
  m_pDocManager = new tcDocumentManager;
  for (const char* name : kInterfaceNames) {
    tcInterface* iface = new tcInterfaceStandIn(name);
    tcInterfaceRegistry::RegisterNamedInterface(name, iface);
    m_aInterfaces.emplace_back(name, iface);
  }
  for (auto named : {std::pair<const char*, tcInterface*>{"MiscCommands", new tcInterfaceMiscCommands},
                     {"ElementCommand", new tcInterfaceElementCommand}}) {
    tcInterfaceRegistry::RegisterNamedInterface(named.first, named.second);
    m_aInterfaces.emplace_back(named.first, named.second);
  }
  tcInterface* clipboard = new tcInterfaceClipboard;
  tcInterfaceRegistry::RegisterNamedInterface("Clipboard", clipboard);
  m_aInterfaces.emplace_back("Clipboard", clipboard);
  tRegisterNodeCommandInterfaces();
  tRegisterFrameLaunchInterfaces();
  tRegisterOpenAIController(tOptions());
  Evt_CreateDoc.AddHandler(this, &tcController::OnDocEvent);
  Evt_DeleteDoc.AddHandler(this, &tcController::OnDocEvent);
}

void tcController::ControllerDone() {
  tcDebugInfo scope("tcController::ControllerDone");
  Evt_DeleteDoc.RemoveHandler(this);
  Evt_CreateDoc.RemoveHandler(this);
  tUnregisterOpenAIController();
  tUnregisterFrameLaunchInterfaces();
  tUnregisterNodeCommandInterfaces();
  for (auto it = m_aInterfaces.rbegin(); it != m_aInterfaces.rend(); ++it) {
    tcInterfaceRegistry::UnregisterNamedInterface(it->first);
    delete it->second;
  }
  m_aInterfaces.clear();
  delete m_pDocManager;
  m_pDocManager = nullptr;
}

tcDocController* tcController::GetDocController(tcDocument* doc) const {
  auto it = m_DocControllers.find(doc);
  return it == m_DocControllers.end() ? nullptr : it->second;
}

void tcController::DocSignal(tcDocument* doc, int signal, tcNode* node) {
  if (!doc) return;
  if (tcDocController* dc = GetDocController(doc)) dc->OnSignal(signal, node);
}

void tcController::OnDocEvent(tcEvent* evt, void* owner, void*, void* p2) {
  tcController* self = static_cast<tcController*>(owner);
  tcDocument* doc = static_cast<tcDocument*>(p2);
  if (!self || !doc) return;
  if (evt == &Evt_CreateDoc)
    self->OnCreateDoc(doc);
  else if (evt == &Evt_DeleteDoc)
    self->OnDeleteDoc(doc);
}

void tcController::OnCreateDoc(tcDocument* doc) {
  // Never two controllers of either kind for one document.
  RemoveDocController(doc);
  RemoveCheckoutController(doc);
  // The controller becomes the document's modify gate.
  tcCheckoutControllerIO* checkout = new tcCheckoutControllerIO(doc, nullptr);
  m_CheckoutControllers[doc] = checkout;
  checkout->SetAutoCheckout(tInterfaceOptions().AutoCheckout);
  tcDocController* dc = new tcDocController;
  dc->Init(m_pFrame, doc);
  m_DocControllers[doc] = dc;
  // Links and command parameters name the document by handle.
  tcLiveObjects::Register(doc, tLiveDocument);
}

void tcController::OnDeleteDoc(tcDocument* doc) {
  tcLiveObjects::Unregister(doc, tLiveDocument);
  RemoveDocController(doc);
  RemoveCheckoutController(doc);
}

void tcController::RemoveCheckoutController(tcDocument* doc) {
  auto it = m_CheckoutControllers.find(doc);
  if (it == m_CheckoutControllers.end()) return;
  tcCheckoutController* checkout = it->second;
  m_CheckoutControllers.erase(it);
  delete checkout;  // takes it off the document
}

void tcController::RemoveDocController(tcDocument* doc) {
  auto it = m_DocControllers.find(doc);
  if (it == m_DocControllers.end()) return;
  tcDocController* dc = it->second;
  m_DocControllers.erase(it);
  dc->Cleanup();
  delete dc;
}

void tcController::GetAllSectionWindows(std::vector<CZVWindowBase*>& out) const {
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow((uint32_t)i);
    if (w && w->GetWindowType() == 0) out.push_back(w);
  }
}

bool tcController::IsSideBySideView() const {
  return m_pFrame && tGetNumZVWindows() == 2 && !m_pFrame->HasTabStrip();
}

void tcController::OpenCharacterTool(const std::wstring& text) {
  tcLog::Log(L"tcController::OpenCharacterTool");
  if (tSOFTASSERT(m_pFrame != nullptr, nullptr)) return;
  int fw = 0, fh = 0, w = 0, h = 0;
  m_pFrame->GetFrameSize(fw, fh);
  tCharacterToolSize(fw, w, h);
  m_pFrame->ShowCharacterTool(text, w, h);
}

void tcController::OpenMultiDocumentManager(int n) {
  tcLog::Log(L"tcController::OpenMultiDocumentManager");
  if (m_pFrame) m_pFrame->OpenMultiDocumentManager(n);
}

tcController* tStartController(tcProperties* store) {
  tcController* c = new tcController;
  c->ControllerInit(false);
  c->InitUserPreferenceProperties(store);
  tSetController(c);
  return c;
}

void tStopController(tcController* controller) {
  if (!controller) return;
  if (tController() == controller) tSetController(nullptr);
  controller->ControllerDone();
  delete controller;
}
