#include "editing/EditQueue.h"
#include "fendcore/base/UserText.h"

#include "fendcore/base/StrUtil.h"

#include <algorithm>

#include "common/Modify.h"
#include "common/ElementCreation.h"
#include "common/MarkupStructure.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "editing/EditingWindows.h"
#include "editing/XMLText.h"

#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"



namespace {
// The edit's node is not in the editor's document.
std::wstring OutsideDocWarning() { return loc::Tr("XML_EDIT_OUTSIDE_DOCUMENT"); }
// The edit's node went while its edit ran.
std::wstring DeletedWarning() { return loc::Tr("XML_EDIT_NODE_DELETED"); }
}  // namespace

std::wstring tTypedTextNotAppliedWarning(const std::vector<std::wstring>& texts, const char* key) {
  // Each text whole: the user types again from it (the message box shows a
  // long one in a field that scrolls, from which it can be copied).
  std::wstring typed;
  for (const std::wstring& t : texts) {
    if (!typed.empty()) typed += L"\n";
    typed += t;
  }
  return loc::TrFill(key, {typed});
}

int tcEditController::ParseEditText(tcNode* node, tcDocument* doc, const std::wstring& text, int firstChild, const char* docExpr,
                                    uint64_t source) {
  tcDocument* inDoc = tGetNodeDoc(node);
  if (!inDoc || inDoc != doc) {
    tTellWarning(OutsideDocWarning());
    tSoftAssert(false, "ZVXMLEditor", __LINE__, inDoc ? docExpr : "pInDoc!=NULL", nullptr);
    return 1;
  }
  tcNodeSet alive;
  alive.AddNode(node);
  tSoftAssert(m_pNodeBeingParsed == nullptr, "ZVXMLEditor", __LINE__, "m_pNodeBeingParsed==NULL", nullptr);
  m_pNodeBeingParsed = node;
  m_nParseSource = source;
  {
    // The windows hear of a structure made for the text once its nodes are
    // there too.
    const tcStructureNoticeCoalescer notices;
    tMakeMarkupStructure(node, doc, firstChild, text, tReporterOf(tDocumentIO(doc)));
    node->ParseXML(text, doc, firstChild, nullptr);
  }
  m_pNodeBeingParsed = nullptr;
  m_nParseSource = 0;
  return alive.NodeInSet(node) ? 0 : 2;
}

tcEditController::tcEditController() = default;
tcEditController::~tcEditController() = default;

void tcEditController::DropDeadEvents() {
  std::vector<std::wstring> dropped;
  m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                [this, &dropped](const EditEvent& e) {
                                  const bool dead = (e.m_pNode && m_Alive.NodeNotInSet(e.m_pNode)) ||
                                                    (e.m_pEntry && m_Alive.NodeNotInSet(e.m_pEntry));
                                  if (!dead) return false;
                                  dropped.push_back(e.m_sText);
                                  if (e.m_nNodeID) m_ToldGone.emplace_back(e.m_pDoc, e.m_nNodeID);
                                  return true;
                                }),
                 m_Events.end());
  if (m_Events.empty()) m_Alive.Clear();
  // Most controls let go of a gone node without asking (their window shows
  // another): the last few are enough to answer the ones that do ask.
  const size_t kKeptTold = 32;
  if (m_ToldGone.size() > kKeptTold) m_ToldGone.erase(m_ToldGone.begin(), m_ToldGone.end() - kKeptTold);
  // Deleted in another window, by a script or by another user of the
  // termbase before its turn: the edit is not carried out, and the user is
  // told once, with what was typed.
  if (!dropped.empty()) tTellWarning(tTypedTextNotAppliedWarning(dropped));
}

void tcEditController::AddEditEvent(const EditEvent& event, int delay) {
  tcDebugInfo scope("tcEditController::AddEditEvent");
  if (g_DebugSwitches.bShowDebugInfo) kwLog(L"AddEditEvent:%d,%ls", delay, event.m_sText.c_str());
  DropDeadEvents();
  if (event.m_pNode) {
    m_Alive.AddNode(event.m_pNode);
    const uint32_t id = event.m_pNode->GetDoc() ? event.m_pNode->GetID() : 0;
    if (event.m_pEntry) m_Alive.AddNode(event.m_pEntry);
    for (EditEvent& queued : m_Events) {
      if (queued.m_pNode != event.m_pNode) continue;
      queued = event;
      queued.m_nNodeID = id;
      queued.m_nDelay = delay;
      if (g_DebugSwitches.bShowDebugInfo) kwLog(L"AddEditEvent:REPLACE:%ls", event.m_sText.c_str());
      return;
    }
    m_Events.push_back(event);
    m_Events.back().m_nNodeID = id;
    m_Events.back().m_nDelay = delay;
    return;
  }
  m_Events.push_back(event);
  m_Events.back().m_nDelay = delay;
}

// Events behind the one carried out are not counted down in that call. With delays 20 and 100 and
// 50 ms elapsed, the first drops to -30 and runs, and the second still has 100.
void tcEditController::ProcessQueue(int elapsedMs) {
  if (m_bRunning || m_pNodeBeingParsed) return;  // the edit waits for the next tick
  DropDeadEvents();
  for (size_t i = 0; i < m_Events.size(); ++i) {
    m_Events[i].m_nDelay -= elapsedMs;
    // Zero is not yet due: a delay of 100 with ticks of 50 ms goes 50, 0, -50 and runs on the
    // third tick.
    if (m_Events[i].m_nDelay >= 0) continue;
    // A copy, because the edit may change m_Events and leave a reference into it dangling.
    const EditEvent event = m_Events[i];
    if (g_DebugSwitches.bShowDebugInfo) kwLog(L"DoEdit:%ls", event.m_sText.c_str());
    m_bRunning = true;
    DoEdit(event);
    m_bRunning = false;
    // The edit may have dropped events of deleted nodes: find it again.
    size_t at = i;
    // The old index counts only if it still holds the same node. Otherwise the queue is searched,
    // and at equal to the size means that the event is already gone.
    if (at >= m_Events.size() || m_Events[at].m_pNode != event.m_pNode) {
      at = m_Events.size();
      for (size_t k = 0; k < m_Events.size(); ++k)
        if (m_Events[k].m_pNode == event.m_pNode) {
          at = k;
          break;
        }
    }
    if (at < m_Events.size()) m_Events.erase(m_Events.begin() + static_cast<long>(at));
    DropDeadEvents();
    return;
  }
}

// Ignores the delays. The loop runs until the queue is empty, so edits queued by an edit are
// carried out too. Called from inside an edit, it does nothing.
void tcEditController::Flush() {
  if (m_bRunning) return;
  tcDebugInfo scope("tcEditController::Flush");
  m_bRunning = true;
  while (true) {
    // Repeated each round, since the previous edit may have deleted the nodes of later events.
    DropDeadEvents();
    if (m_Events.empty()) break;
    const EditEvent event = m_Events.front();
    m_Events.erase(m_Events.begin());
    DoEdit(event);
  }
  m_bRunning = false;
}

void tcEditController::Drop(const tcNode* node) {
  // Without this test a null node would match, and remove, the events queued without a node.
  if (!node) return;
  m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(), [node](const EditEvent& e) { return e.m_pNode == node; }),
                 m_Events.end());
  if (m_Events.empty()) m_Alive.Clear();
}

bool tcEditController::Holds(const tcNode* node) const {
  return node && std::any_of(m_Events.begin(), m_Events.end(), [node](const EditEvent& e) { return e.m_pNode == node; });
}

bool tcEditController::TakeGoneNode(const tcDocument* doc, uint32_t id) {
  if (!id) return false;
  const auto told = std::find(m_ToldGone.begin(), m_ToldGone.end(), std::make_pair(doc, id));
  if (told != m_ToldGone.end()) {
    m_ToldGone.erase(told);
    return true;
  }
  m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                [this, doc, id](const EditEvent& e) {
                                  return e.m_pDoc == doc && e.m_nNodeID == id && m_Alive.NodeNotInSet(e.m_pNode);
                                }),
                 m_Events.end());
  if (m_Events.empty()) m_Alive.Clear();
  return false;
}

void tcEditController::Clear() {
  tcDebugInfo scope("tClearEditEvents");
  m_Events.clear();
  m_Alive.Clear();
  m_ToldGone.clear();
}

void tcEditController::DoEdit(const EditEvent& event) {
  tcNode* node = event.m_pNode;
  if (!node) return;
  // The right to edit entries as it is now: taken since the edit was
  // queued (an administrator's change, a log-on as another user, a served
  // document turned read only), the edit is not carried out, and the user
  // is told with what was typed.
  if (event.m_pDoc && !tCanEditEntries(event.m_pDoc)) {
    tTellWarning(tTypedTextNotAppliedWarning({event.m_sText}, "XML_EDIT_NOT_APPLIED_READ_ONLY"));
    return;
  }
  // The field rights as they are now (the control checked them when the
  // edit was queued): an edit of a field the user at work may not edit
  // leaves the node as it is.
  const std::wstring field =
      tMarkupChangesLockedField(node, event.m_pDoc, event.m_nFirstChild, tUserTextToMarkup(event.m_sText));
  if (!field.empty()) {
    tTellWarning(loc::TrFill("XML_EDIT_NOT_APPLIED_LOCKED_FIELD", {field}));
    return;
  }
  // Nor does it make a node where the tree has no place for its kind.
  const std::wstring place = tMarkupPlacementRefusal(node, event.m_pDoc, tUserTextToMarkup(event.m_sText));
  if (!place.empty()) {
    tTellWarning(loc::TrFill("XML_EDIT_NOT_APPLIED_NO_PLACE", {place}));
    return;
  }
  auto step = [this, &event, node] {
    tcDebugInfo scope("XETextModTimer");
    tcNodeSet alive;
    alive.AddNode(node);
    {
      tcDebugContext ctx("TMT-0");
      if (event.m_pEntry && event.m_pEntry->FindDescendant(node)) {
        {
          tcDebugContext c1("TMT-1");
          event.m_pEntry->SetChanged(true, true);
        }
        {
          tcDebugContext c2("TMT-2");
          if (event.m_pDoc) event.m_pDoc->SetDirty();
          tService<tiEditingWindows>().EntryRowChanged(event.m_pEntry);
        }
        tcDebugContext c3("TMT-3");
        tNodeModified(event.m_pDoc, node, true, true);
      }
    }
    const std::wstring text = tUserTextToMarkup(event.m_sText);
    const bool inEntry = event.m_pEntry && event.m_pEntry->FindDescendant(node);
    const tsConceptHeadword before = inEntry ? tConceptHeadwordOf(event.m_pEntry) : tsConceptHeadword();
    {
      tcDebugContext ctx("TMT-Parse");
      const int result = ParseEditText(node, event.m_pDoc, text, event.m_nFirstChild, "pInDoc==Edit.m_pDoc", event.m_nSource);
      if (result == 1) return;
      if (result == 2 || alive.NodeNotInSet(node)) {
        tTellWarning(DeletedWarning());
        return;
      }
    }
    // A concept's headword kept as its first term follows an edited term.
    if (inEntry && event.m_pEntry->FindDescendant(node)) tConceptHeadwordFollows(event.m_pDoc, event.m_pEntry, before);
    if (alive.NodeNotInSet(node)) {
      tTellWarning(DeletedWarning());
      return;
    }
    tcDebugContext ctx("TMT-Display");
    Evt_NodeModified.Trigger(node, node);
    if (alive.NodeNotInSet(node)) {
      tTellWarning(DeletedWarning());
      return;
    }
    tcNode* first = node->GetFirstChild();
    if (first && first->IsClass(NODE_TEXTNODE)) Evt_NodeModified.Trigger(first, first);
    // The list shows the entry's new index values in their place.
    if (event.m_pEntry && alive.NodeInSet(node) && event.m_pEntry->FindDescendant(node))
      tService<tiEditingWindows>().EntryRowChanged(event.m_pEntry);
    if (alive.NodeInSet(node)) tService<tiEditingWindows>().SoftHighlight(node, true);
    if (alive.NodeNotInSet(node)) tTellWarning(DeletedWarning());
  };
  tcDebugInfo scope("tcEditController::DoEdit");
  const tcEditScope edit(*this, event.m_nSource);
  tService<tiEditingWindows>().AroundEdit(node, step);
}

tcEditController::tcEditScope::tcEditScope(tcEditController& queue, uint64_t source)
    : m_Queue(queue), m_nOuterSource(queue.m_nEditSource) {
  ++m_Queue.m_nEditDepth;
  m_Queue.m_nEditSource = source;
}

tcEditController::tcEditScope::~tcEditScope() {
  m_Queue.m_nEditSource = m_nOuterSource;
  if (--m_Queue.m_nEditDepth > 0) return;
  // A step may carry out an edit of its own: it runs its own steps.
  std::vector<std::function<void()>> steps;
  steps.swap(m_Queue.m_AfterEdit);
  for (const std::function<void()>& step : steps) step();
}

void tcEditController::AfterEdit(std::function<void()> step) {
  if (!step) return;
  if (m_nEditDepth == 0) {
    step();
    return;
  }
  m_AfterEdit.push_back(std::move(step));
}

void tProcessEditEvents(int elapsedMs) {
  tcDebugInfo scope("tProcessEditEvents");
  tEditQueue().ProcessQueue(elapsedMs);
}

void tFlushEditEvents() { tEditQueue().Flush(); }

void tClearEditEvents() { tEditQueue().Clear(); }
