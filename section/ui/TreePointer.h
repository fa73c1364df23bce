#pragma once
// A part of the entry tree (CLemmaTree): what the pointer does over the tree.
// The node under the mouse is marked softly in the preview; a row dragged
// onto another moves its node there (when the option allows it), and a drag
// near the tree's top or bottom edge scrolls it. Its handlers are bound on
// the tree.
#include <memory>

#include <wx/event.h>
#include <wx/stopwatch.h>

class CLemmaTree;
class tcNode;
class tcNodeSet;
class wxTreeEvent;

class CTreePointer : public wxEvtHandler {
 public:
  explicit CTreePointer(CLemmaTree& tree);
  ~CTreePointer() override;
  CTreePointer(const CTreePointer&) = delete;
  CTreePointer& operator=(const CTreePointer&) = delete;

  // Drops a pending drag (Esc, another entry).
  void CancelDrag();
  bool IsDragging() const { return m_pDragNodes != nullptr; }
  // Moves source onto target as a drop does; false when nothing moved.
  bool DropNode(tcNode* source, tcNode* target);

  void OnMouseMove(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnEndDrag(wxTreeEvent& event);

 private:
  void ScrollWhileDragging(wxMouseEvent& event);

  CLemmaTree& m_Tree;
  tcNode* m_pHoverNode = nullptr;  // the node under the mouse, marked softly
  std::unique_ptr<tcNodeSet> m_pDragNodes;
  wxStopWatch m_dragScrollWatch;
};
