#pragma once
// The section window's three sashes and their sizes: the side panel with
// the entry list (its width in pixels), the editing panes' notebook (its
// height, a share of the window's) and the preview (its width, a share of
// the window's, when it stands beside the tools). Keeps the sizes the user
// dragged or stored in the options, and places the sashes and the tree on
// the window by them (tComputeSectionLayout).
#include <string>

// The window first: the sash window's header leans on it.
#include <wx/window.h>
#include <wx/sashwin.h>

class CCorpusPart;
class CPreviewPart;
class CTreePart;
class tcVar;

class CSectionSashes {
 public:
  CSectionSashes(wxWindow& window, CTreePart& tree, CPreviewPart& preview, CCorpusPart& corpus);

  // The stored sizes of the preview and the editing panes, and of the side
  // panel, repaired where they are out of range.
  void LoadStoredSizes();
  void LoadStoredSidePanelWidth();
  // A new sash on the window (its id one of ID_PREVIEW_SASH,
  // ID_SIDEPANEL_SASH, ID_EDITPANELS_SASH) with the edge the user drags.
  wxSashWindow* MakeSash(int index, wxSashEdgePosition edge, long style);
  // The notebook of the editing panes in its sash: the layout keeps it no
  // narrower than the toolkit lays it out in.
  void SetEditPanels(wxWindow* notebook) { m_pEditPanels = notebook; }

  // Places the sashes and the tree on the window.
  void Update();
  // The least width of the editing panes' sash: the toolkit's least width
  // of the notebook and the sash's frame around it (0 when unknown).
  int LeastEditPanelsWidth() const;
  // The same of the preview's sash: its toolbar's and the sash's frame.
  int LeastPreviewWidth() const;
  void SetSidePanelWidth(int width);
  // Makes the side panel a step narrower (-1) or wider.
  void StepSidePanelWidth(int step);
  void OnSashEvent(wxSashEvent& event);
  // An option of the window's sizes changed (in the options or by a script).
  void OnOptionChanged(const tcVar& var, const std::wstring& value);

  bool IsPreviewBeside() const { return m_bPreviewBeside; }
  wxSashWindow* PreviewSash() const { return m_pPreviewSash; }
  wxSashWindow* SidePanelSash() const { return m_pSideSash; }
  wxSashWindow* EditPanelsSash() const { return m_pEditSash; }
  int SidePanelWidth() const { return m_nSidePanelWidth; }
  double PreviewWidth() const { return m_dPreviewWidth; }
  double EditPanelsHeight() const { return m_dEditPanelsHeight; }

 private:
  wxWindow& m_Window;
  CTreePart& m_Tree;
  CPreviewPart& m_Preview;
  CCorpusPart& m_Corpus;
  wxSashWindow* m_pPreviewSash = nullptr;
  wxSashWindow* m_pEditSash = nullptr;
  wxSashWindow* m_pSideSash = nullptr;
  wxWindow* m_pEditPanels = nullptr;
  int m_nSidePanelWidth = 140;
  double m_dPreviewWidth = 0.55;
  double m_dEditPanelsHeight = 0.5;
  bool m_bPreviewBeside = false;
};
