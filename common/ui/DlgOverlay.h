#pragma once
// The F12 overlay: a floating, resizable edit window that shows the text of
// the single-line field it is attached to as multi-line text ("%n" as line
// breaks) and writes every change straight back into that field. At most
// one exists: a top-level window without a parent, found among the
// top-level windows (tFindOverlay).
#include <wx/dialog.h>

#include "common/ui/ControlIds.h"

class COverlayableControl;
class CTextCtrl;

// Offsets into the block of control ids of the overlay editor (see OverlayControlIds()).
enum {
  ID_OVERLAY_EDIT,
  ID_OVERLAY_COUNT
};
const CControlIds& OverlayControlIds();
inline int OverlayId(int offset) { return OverlayControlIds().Id(offset); }

class CDlgOverlay : public wxDialog {
 public:
  explicit CDlgOverlay(wxWindow* parent);
  ~CDlgOverlay() override;
  // Attaches the overlay to a host (refused for its own edit control).
  void SetF1(COverlayableControl* host, wxWindow* hostWindow);
  // Shows the field text; moveToEnd puts the caret at the end.
  void SetTextValue(const wchar_t* text, bool moveToEnd);

  COverlayableControl* GetAttached() const { return m_pAttached; }
  CTextCtrl* GetEdit() const { return m_pEdit; }

 private:
  void OnEditText(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnSize(wxSizeEvent& event);
  void SaveGeometry(const wxSize& size);

  CTextCtrl* m_pEdit = nullptr;
  COverlayableControl* m_pAttached = nullptr;
  bool m_bUpdating = false;
  // Whether the box has a place (stored, or given below its first field).
  bool m_bPlaced = false;
};

// The program's one overlay window (not being destroyed), or null.
CDlgOverlay* tFindOverlay();
// The overlay window, made (hidden) when there is none.
CDlgOverlay* tOverlay();
// Destroys the overlay when it is attached to host (any host when null).
void tCloseOverlay(const COverlayableControl* host = nullptr);
