/*
 * Holds the program's one controller and gives each document a document controller and a checkout
 * controller for as long as it lives. The create and delete events drive this: OnDocEvent passes
 * them to OnCreateDoc and OnDeleteDoc, which keep two maps keyed by the document pointer, and
 * calls such as DocSignal look the document up there. tStartController and tStopController frame
 * the whole life, and documents must be gone before the stop, because it takes the event handlers
 * off.
 */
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

// The one controller the composition root made (tController()).
tcController* g_pController = nullptr;

}  // namespace

tcController* tController() { return g_pController; }
// Looks at the root's direct children only. Without a document or root the clipboard is left
// alone; a document without sections passes on an empty text.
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

// The height follows from the unclamped width: a frame 2000 wide gives base 1400, so 1200 by 900
// after clamping and 1260 by 920 with the additions; one 1000 wide gives 760 by 545.
void tCharacterToolSize(int frameWidth, int& width, int& height) {
  const int base = frameWidth * 7 / 10;
  const int w = std::min(std::max(base, 200), 1200);
  const int h = std::min(std::max(base * 3 / 4, 200), 900);
  width = w + 60;
  height = h + 20;
}

tcController::tcController() {
  m_pInterface = new tcInterfaceController;
  tcInterfaceRegistry::RegisterNamedInterface("controller", m_pInterface);
}

tcController::~tcController() {
  // Taken out of the registry before it is deleted, so that no lookup by name returns a freed
  // object.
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
  tRegisterOpenAIController(tOptions());
  // Handlers go on last, once the document manager exists; the pointer given here comes back as
  // owner in the static OnDocEvent.
  Evt_CreateDoc.AddHandler(this, &tcController::OnDocEvent);
  Evt_DeleteDoc.AddHandler(this, &tcController::OnDocEvent);
}

void tcController::ControllerDone() {
  tcDebugInfo scope("tcController::ControllerDone");
  Evt_DeleteDoc.RemoveHandler(this);
  Evt_CreateDoc.RemoveHandler(this);
  tUnregisterOpenAIController();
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

void tcController::OpenStylesDialog(tcDocument* doc, tcElement* element) {
  if (tcDocController* dc = doc ? GetDocController(doc) : nullptr) dc->OpenStylesDialog(element);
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
  dc->Init(doc);
  m_DocControllers[doc] = dc;
  // Links and command parameters name the document by handle.
  tcLiveObjects::Register(doc, tLiveDocument);
}

void tcController::OnDeleteDoc(tcDocument* doc) {
  // The handle goes first, so links and commands can't resolve the document while its controllers
  // are taken down.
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
  // Erased before Cleanup, so a lookup during it finds no controller and a DocSignal raised there
  // is dropped instead of reaching a half-closed one.
  m_DocControllers.erase(it);
  dc->Cleanup();
  delete dc;
}

// Appends to out without clearing it, skipping null entries.
void tcController::GetAllSectionWindows(std::vector<CZVWindowBase*>& out) const {
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow((uint32_t)i);
    if (w && w->GetWindowType() == 0) out.push_back(w);
  }
}

void tcController::OpenCharacterTool(CFrameWindowBase* frame, const std::wstring& text) {
  tcLog::Log(L"tcController::OpenCharacterTool");
  // The soft assert returns true when its condition fails, so a null frame ends the call here.
  if (tSOFTASSERT(frame != nullptr, nullptr)) return;
  int fw = 0, fh = 0, w = 0, h = 0;
  frame->GetFrameSize(fw, fh);
  tCharacterToolSize(fw, w, h);
  frame->ShowCharacterTool(text, w, h);
}

void tcController::OpenMultiDocumentManager(int n) {
  tcLog::Log(L"tcController::OpenMultiDocumentManager");
  if (m_pFrame) m_pFrame->OpenMultiDocumentManager(n);
}

// The global is set last, so tController() doesn't return the new controller while it is still
// being initialised. The result is to be handed to tStopController, which deletes it.
tcController* tStartController(tcProperties* store) {
  tcController* c = new tcController;
  c->ControllerInit(false);
  c->InitUserPreferenceProperties(store);
  tSetController(c);
  return c;
}

void tStopController(tcController* controller) {
  if (!controller) return;
  // Cleared only if it is this controller, and before the teardown, so code running meanwhile sees
  // null rather than a dying object.
  if (tController() == controller) tSetController(nullptr);
  // Must precede the delete: the destructor leaves the event handlers on, and they would then be
  // called with a freed owner.
  controller->ControllerDone();
  delete controller;
}
