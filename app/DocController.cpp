/*
 * Carries out signals, commands and dialogs for one document by handing them to whichever main
 * window holds it at that moment. Init sets the document and subscribes to structure changes, and
 * Cleanup undoes both; outside that span GetFrame gives null, so the window-bound methods do
 * nothing or show a warning. A signal or filter request passes from GetFrame to a section window
 * and then to a call on the frame. A structure change rebuilds the document information and
 * discards the duplicate finder.
 */
#include "app/DocController.h"

#include <memory>

#include "app/ControllerCommands.h"
#include "app/QueryPrompt.h"
#include "app/ZVWindowList.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "editing/EditingWindows.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Variant.h"

CFrameWindowBase::~CFrameWindowBase() = default;
tcDupFinder::~tcDupFinder() = default;

// Eight ninths of the main window, but at least 620 by 440. The limits meet the formula without a
// jump: a width of 698 gives 8 * 698 = 5584 and so 620, while 699 gives 5592 / 9 = 621.
void tStylesDialogSize(int frameWidth, int frameHeight, int& width, int& height) {
  width = 8 * frameWidth < 5585 ? 620 : 8 * frameWidth / 9;
  height = 8 * frameHeight < 3969 ? 440 : 8 * frameHeight / 9;
}

tcDocController::tcDocController() : m_pDocInfo(new tcDocInfo) { tcLog::Log(L"tcDocController::tcDocController"); }

tcDocController::~tcDocController() {
  tcLog::Log(L"tcDocController::~tcDocController");
  CloseDupFinder();
  if (tSoftAssert(m_pDoc == nullptr, __FILE__, __LINE__, "m_pDoc==NULL")) Cleanup();
}

void tcDocController::Init(tcDocument* doc) {
  if (!doc) tAssert(__FILE__, __LINE__, "pDoc!=NULL");
  m_pDoc = doc;
  // The handler is static, so this is registered as the owner and comes back as its owner
  // argument. Cleanup removes the handler by the same pointer.
  Evt_DTDStructureHasChanged.AddHandler(this, &tcDocController::OnEvent_DTDChanged);
}

// A second call does nothing more: the finder pointer and the document are null by then, so the
// handler is not removed twice.
void tcDocController::Cleanup() {
  tcLog::Log(L"tcDocController::Cleanup");
  CloseDupFinder();
  if (m_pDoc) Evt_DTDStructureHasChanged.RemoveHandler(this);
  m_pDoc = nullptr;
}

CFrameWindowBase* tcDocController::GetFrame() const {
  return m_pDoc ? tService<tiControllerWindows>().MainWindowHolding(m_pDoc) : nullptr;
}

void tcDocController::CloseDupFinder() {
  tcLog::Log(L"tcDocController::CloseDupFinder");
  delete m_pDupFinder;
  // Cleared because ToggleDuplicateFinder makes a new finder only when this is null, and a later
  // close would otherwise delete it again.
  m_pDupFinder = nullptr;
}

void tcDocController::ToggleDuplicateFinder() {
  tcLog::Log(L"tcDocController::ToggleDuplicateFinder");
  CFrameWindowBase* frame = GetFrame();
  // A finder is made only when there is a frame to show it over; an existing one is kept and
  // restarted.
  if (!m_pDupFinder && frame) m_pDupFinder = tService<tiControllerWindows>().NewDupFinder();
  if (!m_pDupFinder || !frame) {
    tTellWarning(loc::Tr("DUPFINDER_NO_WINDOW"));
    return;
  }
  m_pDupFinder->DoneDupFinder();
  m_pDupFinder->InitDupFinder(frame, m_pDoc);
}

void tcDocController::OnEvent_DTDChanged(tcEvent*, void* owner, void*, void* p2) {
  tcDocController* self = static_cast<tcDocController*>(owner);
  if (!self || !self->m_pDoc) return;
  // Other documents' structure changes arrive here too, and p2 tells whose DTD changed. A null p2
  // names none and is taken as concerning this document.
  if (p2 && p2 != static_cast<void*>(self->m_pDoc->GetDTD())) return;
  self->m_pDocInfo->InitDocInfo(self->m_pDoc);
  self->CloseDupFinder();
}

void tcDocController::DoNodeCommand(tcNode* node, int id) {
  tcDebugContext scope("tcDocController::DoNodeCommand");
  // A null node skips the service call and logs the same warning.
  if (!node || !tService<tiEditingWindows>().NodeCommand(m_pDoc, node, id))
    kwLog(L"Warning:DoNodeCommand:Section not found");
}

void tcDocController::DoDocCommand(int command, const std::vector<tcVariant>& args) {
  if (!m_pDoc) tAssert(__FILE__, __LINE__, "m_pDoc!=NULL");
  if (!m_pDoc || command != DOCCMD_SET_STYLESET) return;
  int index = args.empty() ? 0 : args[0].GetInt();
  // The index comes from a link in a page: only a style set that exists is
  // taken.
  if (index < 0 || index >= m_pDoc->GetNumStyleSets()) {
    kwLog(L"tcDocController::DoDocCommand: no style set %d", index);
    return;
  }
  // Choosing the current set again triggers no event, which spares the listeners a needless
  // update.
  if (index == m_pDoc->GetCurrentStyleSet()) return;
  m_pDoc->SetCurrentStyleSet(index);
  Evt_StylesChanged.Trigger(m_pDoc, nullptr);
}

void tcDocController::FilterChildParent(int section, tcElement* parent, tcElement* child) {
  tcLog::Log(L"tcDocController::FilterChildParent");
  CFrameWindowBase* frame = GetFrame();
  if (!m_pDoc || !frame || !parent || !child) return;
  const int n = m_pDoc->GetNumSections();
  if (section < 0 || section > n) return;
  // With 5 sections, section 2 gives the range 2 to 2, section 5 gives 0 to 4, and 6 was refused
  // above. Without sections, 0 gives 0 to -1 and the loop does not run.
  const int first = section < n ? section : 0;
  const int last = section < n ? section : n - 1;
  for (int i = first; i <= last; ++i)
    if (CZVWindowBase* w = frame->GetSectionWindowByIndex(i))
      frame->SectionChildFilter(w, static_cast<int>(parent->GetID()), static_cast<int>(child->GetID()));
}

void tcDocController::OnSignal(int signal, tcNode* node) {
  if (!m_pDoc) tAssert(__FILE__, __LINE__, "m_pDoc!=NULL");
  if (!m_pDoc) return;
  // Statistics pages and the filter of the node's element type, in the
  // node's document window; child values run under a named context.
  static const struct {
    int signal;
    teStatsCommand page;  // none: the filter
    int side;
    bool between;
    const char* context;
  } kPages[] = {
      {DOCSIGNAL_STATS_DETAILS, STATSCMD_SHOW_DETAILS, 0, false, nullptr},
      {DOCSIGNAL_STATS_SIBLING_PATTERNS, STATSCMD_SHOW_SIBLING_PATTERNS, 0, false, nullptr},
      {DOCSIGNAL_STATS_CHILD_VALUES, STATSCMD_SHOW_CHILD_VALUES, 0, false, "Node_Element_Stats_Child_Values"},
      {DOCSIGNAL_STATS_CHILD_VALUES_L, STATSCMD_SHOW_CHILD_VALUES, -1, false, "Node_Element_Stats_Child_ValuesL"},
      {DOCSIGNAL_STATS_CHILD_VALUES_R, STATSCMD_SHOW_CHILD_VALUES, 1, false, "Node_Element_Stats_Child_ValuesR"},
      {DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN, STATSCMD_SHOW_CHILD_VALUES, 0, true,
       "Node_Element_Stats_Child_ValuesBetween"},
      {DOCSIGNAL_ELEMENT_FILTER, STATSCMD_NONE, 0, false, nullptr},
  };
  // The first matching row ends the call, so the switch below sees only signals without a row. For
  // example, DOCSIGNAL_STATS_CHILD_VALUES_L opens the child values page with side -1.
  for (const auto& p : kPages) {
    if (p.signal != signal) continue;
    // Held by pointer because a row may have no context; it lasts until the return, so it also
    // covers the page call.
    std::unique_ptr<tcDebugContext> ctx(p.context ? new tcDebugContext(p.context) : nullptr);
    // In the main window that holds the document, none when it has gone.
    CFrameWindowBase* frame = node && node->GetElement() ? GetFrame() : nullptr;
    CZVWindowBase* w = frame ? frame->GetSectionWindow(node) : nullptr;
    if (!w) return;
    const int element = static_cast<int>(node->GetElementTypeID());
    if (p.page == STATSCMD_NONE) {
      frame->SectionElementFilter(w, element);
      return;
    }
    tsStatsLink page;
    page.command = p.page;
    page.elementID = element;
    page.side = p.side;
    page.between = p.between;
    frame->SectionStatisticsPage(w, page);
    return;
  }
  switch (signal) {
    case DOCSIGNAL_QUERY: {
      tcDebugContext ctx("Node_tQuery");
      if (!node) break;
      tRunQueryPrompt(node);
      break;
    }
    default: break;
  }
}

void tcDocController::OpenStylesDialog(tcElement* element) {
  CFrameWindowBase* frame = GetFrame();
  // Checked before the DTD is used: the dialog needs a document, a window and the right to edit
  // the structure.
  if (!m_pDoc || !frame || !tCanEditDTD(m_pDoc)) return;
  if (!element) element = m_pDoc->GetDTD()->GetElementByID(4);
  int fw = 0, fh = 0, w = 0, h = 0;
  frame->GetFrameSize(fw, fh);
  tStylesDialogSize(fw, fh, w, h);
  frame->ShowStylesDialog(m_pDoc, element, w, h);
}
