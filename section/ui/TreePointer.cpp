/*
 * Turns mouse events of the entry tree into a soft mark in the preview and into moves of nodes by
 * drag and drop. The handlers share two pieces of state: the node last marked, and the set with
 * the dragged node, which exists only while a drag is under way. Beginning a drag fills that set,
 * mouse moves scroll the tree while it is there, and ending or cancelling the drag empties it. A
 * drop that succeeds is reported to the section window's model.
 */
#include "section/ui/TreePointer.h"

#include "app/Options.h"
#include "app/Preferences.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "editing/NodeMoves.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/props/Properties.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"

CTreePointer::CTreePointer(CLemmaTree& tree) : m_Tree(tree) {
  tree.Bind(wxEVT_MOTION, &CTreePointer::OnMouseMove, this);
  tree.Bind(wxEVT_LEAVE_WINDOW, &CTreePointer::OnMouseLeave, this);
  tree.Bind(wxEVT_TREE_BEGIN_DRAG, &CTreePointer::OnBeginDrag, this);
  tree.Bind(wxEVT_TREE_END_DRAG, &CTreePointer::OnEndDrag, this);
}

CTreePointer::~CTreePointer() = default;

// ---------------------------------------------------------------- the soft mark

void CTreePointer::OnMouseMove(wxMouseEvent& event) {
  ScrollWhileDragging(event);
  // The node under the mouse is marked softly in the preview.
  CSection* window = m_Tree.GetSectionWindow();
  if (window && !event.Dragging()) {
    int flags = 0;
    const wxTreeItemId item = m_Tree.HitTest(event.GetPosition(), flags);
    // Only the label counts: over a row's button or the space beside it the node is null, which
    // clears the mark.
    tcNode* node = item.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL) ? m_Tree.NodeOfItem(item) : nullptr;
    // The pointer is only compared here, so the preview is called when the node changes and not at
    // each mouse move.
    if (node != m_pHoverNode) {
      m_pHoverNode = node;
      window->Preview().SoftHighlightNode(node, true);
    }
  }
  event.Skip();
}

void CTreePointer::OnMouseLeave(wxMouseEvent& event) {
  CSection* window = m_Tree.GetSectionWindow();
  if (window && m_pHoverNode) {
    // Forgetting the node lets the same row be marked again when the mouse comes back to it.
    m_pHoverNode = nullptr;
    window->Preview().SoftHighlightNode(nullptr, true);
  }
  event.Skip();
}

// ---------------------------------------------------------------- drag and drop

void CTreePointer::CancelDrag() { m_pDragNodes.reset(); }

void CTreePointer::OnBeginDrag(wxTreeEvent& event) {
  tcDebugContext scope("TreeBeginDrag");
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk() || item == m_Tree.GetRootItem() || !tInterfaceOptions().TreeViewDragAndDrop) return;
  // A user who may not edit the entries moves nothing: no drag starts.
  if (!tCanEditEntries(m_Tree.GetDocument())) return;
  // wxWidgets refuses a tree drag unless the handler allows it, so the returns above are enough to
  // stop one.
  event.Allow();
  m_pDragNodes.reset();
  tcNode* node = m_Tree.NodeOfItem(item);
  if (node) {
    m_pDragNodes.reset(new tcNodeSet);
    m_pDragNodes->AddNode(node);
  }
  m_dragScrollWatch.Start();
  kwLog(L"Tree::BeginDrag (%u)", node ? node->GetID() : 0);
}

void CTreePointer::OnEndDrag(wxTreeEvent& event) {
  tcDebugContext scope("TreeEndDrag");
  if (!m_pDragNodes) return;
  // Taking the set out of the member first ends the drag on every path below, so no scrolling goes
  // on while a message or the drop runs.
  std::unique_ptr<tcNodeSet> drag = std::move(m_pDragNodes);
  tcNode* source = drag->GetNumNodes() > 0 ? drag->GetNode(0) : nullptr;
  if (!source || !drag->NodeInSet(source)) {
    // Nothing moves: the user is told, the log keeps the line.
    const std::wstring gone = loc::Tr("TREE_DRAG_SOURCE_GONE");
    tTellWarning(gone, &m_Tree);
    return;
  }
  tcNode* target = m_Tree.NodeOfItem(event.GetItem());
  if (!target) {
    kwLog(L"Tree:EndDrag:DragTarget(SourceID=%u->NULL)", source->GetID());
  } else if (target != source && !target->IsDescendantOf(source)) {
    // A drag starts only with the option on, so it is asked again in case it was switched off
    // meanwhile.
    if (tInterfaceOptions().TreeViewDragAndDrop) {
      kwLog(L"Tree::OnTreeEndDrag: DragTarget (%u -> %u)", source->GetID(), target->GetID());
      DropNode(source, target);
    } else {
      tcProperties* prefs = tOptions();
      prefs->AddProperty(0, L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage", L"OFF",
                         L"Don't show message every time");
      tMessages().AskDontShowAgain(
          prefs, L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage",
          loc::Tr("TREE_DRAG_DROP_YOU_DRAGGED_A_NODE_ONTO_ANOTHER_NODE_IN_THE_TREE"),
          loc::Tr("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, &m_Tree, false);
    }
  }
  event.Skip();
}

void CTreePointer::ScrollWhileDragging(wxMouseEvent& event) {
  if (!m_pDragNodes || !event.Dragging()) return;
  int w = 0, h = 0;
  m_Tree.GetClientSize(&w, &h);
  m_dragScrollWatch.Pause();
  const wxPoint at = event.GetPosition();
  // Left or right of the tree the distance is 0: with a width of 200, x = 201 never scrolls.
  const int d = at.x < 0 || at.x > w ? 0 : tDragScrollDistance(at.y, h);
  if (d == 0) {
    m_dragScrollWatch.Resume();
    return;
  }
  if (tDragScrollDue(d, m_dragScrollWatch.Time())) {
    const int before = m_Tree.GetScrollPos(wxVERTICAL);
    m_Tree.ScrollLines(at.y < 0 ? -1 : 1);
    if (m_Tree.GetScrollPos(wxVERTICAL) != before) m_Tree.Refresh();
    // Restarts the paused watch from zero after a scroll. The other paths resume it, so the
    // waiting time adds up over mouse moves: 30 ms now and 40 ms until the next move count as 70.
    m_dragScrollWatch.Start(0);
  } else {
    m_dragScrollWatch.Resume();
  }
}

// Returns false when the move is refused, with a message only if a reason was given; the model
// hears only of moves that were made.
bool CTreePointer::DropNode(tcNode* source, tcNode* target) {
  std::wstring refusal;
  if (!tNodeDragDrop(&m_Tree, m_Tree.GetDocument(), source, target, &refusal)) {
    if (!refusal.empty())
      tMessages().Message(refusal, loc::Tr("MESSAGETITLE_WARNING"), wxOK | tMB_ICON_WARNING, &m_Tree);
    return false;
  }
  if (CSection* window = m_Tree.GetSectionWindow()) window->Model().SelectedEntryHasChanged(true);
  return true;
}
