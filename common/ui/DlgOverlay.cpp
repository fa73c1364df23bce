/*
 * Edits the text of one attached field in a separate window and keeps the two in step. SetF1
 * attaches the host, SetTextValue brings the field's text in, and OnEditText sends each edit back;
 * m_bUpdating keeps one direction from setting off the other. Moves and resizes are written to the
 * settings, from which the constructor takes the place and size of the next overlay.
 */
#include "common/ui/DlgOverlay.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "common/EditLogic.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"


namespace {
long ReadOverlaySetting(const char* key, long def) {
  tcConfig* cfg = tApp()->Settings();
  // Starting from def gives the caller its default even when there are no settings to read.
  long v = def;
  if (cfg) cfg->Read(wxString("/Window/Overlay/") + key, &v, def);
  return v;
}
}  // namespace

CDlgOverlay::CDlgOverlay(wxWindow* parent)
    : wxDialog(parent, wxID_ANY,
               wxString(L"[F12] " + tcApp::GetAppName() + L" - " + tLoc("OVERLAY_EDIT")), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER) {
  // With nothing stored both coordinates are -1, which leaves m_bPlaced false and the choice of
  // place to SetF1.
  int x = static_cast<int>(ReadOverlaySetting("XPos", -1));
  int y = static_cast<int>(ReadOverlaySetting("YPos", -1));
  int w = static_cast<int>(ReadOverlaySetting("XSize", 500));
  int h = static_cast<int>(ReadOverlaySetting("YSize", 200));
  // A place at (or beyond) the screen's corner is none of the user's: the
  // box goes below the field it is opened for.
  m_bPlaced = x > 0 || y > 0;
  wxRect work = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
  tOverlayClampPosition(x, y, w, h, work.width, work.height);

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  m_pEdit = new CTextCtrl(this, OverlayId(ID_OVERLAY_EDIT), true, wxString(), tGUID(), wxDefaultPosition, wxDefaultSize, false,
                          true, nullptr, 0);
  sizer->Add(m_pEdit, 1, wxEXPAND | wxALL, 2);
  sizer->Add(new wxButton(this, wxID_OK, wxString(tLoc("DIALOG_CLOSE"))), 0, wxALIGN_CENTER | wxALL, 2);
  SetSizer(sizer);
  wxAcceleratorEntry entry(wxACCEL_NORMAL, WXK_F12, wxID_OK);
  SetAcceleratorTable(wxAcceleratorTable(1, &entry));
  SetSize(x, y, w, h);

  Bind(wxEVT_TEXT, &CDlgOverlay::OnEditText, this, OverlayId(ID_OVERLAY_EDIT));
  Bind(wxEVT_BUTTON, &CDlgOverlay::OnClose, this, wxID_OK);
  // The F12 accelerator arrives as a menu event carrying wxID_OK, not as a button event, so
  // OnClose is bound to both.
  Bind(wxEVT_MENU, &CDlgOverlay::OnClose, this, wxID_OK);
  // Bound after SetSize, so events sent during that call don't write the geometry back to the
  // settings.
  Bind(wxEVT_MOVE, &CDlgOverlay::OnMove, this);
  Bind(wxEVT_SIZE, &CDlgOverlay::OnSize, this);
}

CDlgOverlay::~CDlgOverlay() = default;

CDlgOverlay* tFindOverlay() {
  // Destroy() on a top-level window only queues its deletion, so an overlay on its way out can
  // still be in this list and has to be passed over.
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* overlay = dynamic_cast<CDlgOverlay*>(w))
      if (!overlay->IsBeingDeleted() && !wxPendingDelete.Member(overlay)) return overlay;
  return nullptr;
}

CDlgOverlay* tOverlay() {
  CDlgOverlay* overlay = tFindOverlay();
  return overlay ? overlay : new CDlgOverlay(nullptr);
}

void tCloseOverlay(const COverlayableControl* host) {
  CDlgOverlay* overlay = tFindOverlay();
  if (overlay && (!host || overlay->GetAttached() == host)) overlay->Destroy();
}

void CDlgOverlay::SetF1(COverlayableControl* host, wxWindow* hostWindow) {
  // Attached to its own edit control, the overlay would write each change back into itself. The
  // previous host stays attached.
  if (hostWindow && hostWindow == m_pEdit) {
    kwLogVisibleWarning(L"%ls",
                        L"F12 overlay: Attempt to attach to own edit control (please click Send to report this to us)");
    return;
  }
  // The host is held as a plain pointer and not owned. With null, OnEditText stops passing edits
  // on.
  m_pAttached = host;
  if (host) {
    m_pEdit->SetOverlayHandler(host->GetOverlayCallback(), host->GetOverlayCallbackData());
    m_pEdit->SetOverlayOwnerWindow(hostWindow);
  }
  if (!m_bPlaced && hostWindow) {
    // Below the field, so that the field and its label stay in sight (above
    // it when there is no room below).
    const wxRect field = hostWindow->GetScreenRect();
    const int display = wxDisplay::GetFromWindow(hostWindow);
    const wxRect work = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
    const wxSize size = GetSize();
    int x = field.x, y = field.GetBottom() + 4;
    // For example, with a work area ending at 1040 and a field at y 900, 24 high, y starts at 927.
    // A box 200 high would reach 1127, so it goes above the field, at 696.
    if (y + size.y > work.GetBottom() + 1) y = field.y - size.y - 4;
    x = std::max(work.x, std::min(x, work.GetRight() + 1 - size.x));
    // The outer max wins when the box is taller than the work area, so its top edge with the
    // caption stays in view.
    y = std::max(work.y, std::min(y, work.GetBottom() + 1 - size.y));
    SetPosition(wxPoint(x, y));
    // Set once, so attaching to another field later leaves the box where it is.
    m_bPlaced = true;
  }
}

void CDlgOverlay::SetTextValue(const wchar_t* text, bool moveToEnd) {
  // While OnEditText is writing to the field, a host that calls back here doesn't replace the text
  // being typed. The caret request below is still carried out.
  if (!m_bUpdating) {
    m_bUpdating = true;
    m_pEdit->ChangeValue(
        wxString(tOverlayTextFromField(text ? text : L"", m_pAttached && m_pAttached->ShowsUserText())));
    m_bUpdating = false;
  }
  if (moveToEnd) m_pEdit->SetInsertionPointEnd();
}

void CDlgOverlay::OnEditText(wxCommandEvent&) {
  if (m_bUpdating || !m_pAttached) return;
  m_bUpdating = true;
  m_pAttached->SetOverlayValue(
      wxString(tOverlayTextToField(m_pEdit->GetValue().ToStdWstring(), m_pAttached->ShowsUserText())));
  m_bUpdating = false;
}

void CDlgOverlay::OnClose(wxCommandEvent&) { tEndDialog(this, wxID_OK); }

void CDlgOverlay::SaveGeometry(const wxSize& size) {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  wxPoint pos = GetPosition();
  cfg->Write("/Window/Overlay/XPos", static_cast<long>(pos.x));
  cfg->Write("/Window/Overlay/YPos", static_cast<long>(pos.y));
  cfg->Write("/Window/Overlay/XSize", static_cast<long>(size.x));
  cfg->Write("/Window/Overlay/YSize", static_cast<long>(size.y));
}

void CDlgOverlay::OnMove(wxMoveEvent& event) {
  SaveGeometry(GetSize());
  event.Skip();
}

void CDlgOverlay::OnSize(wxSizeEvent& event) {
  SaveGeometry(event.GetSize());
  // Skip lets the default size handling run, which lays out the sizer again.
  event.Skip();
}

// The ids are reserved on the first call and shared by each overlay made afterwards.
const CControlIds& OverlayControlIds() {
  static const CControlIds ids(ID_OVERLAY_COUNT);
  return ids;
}
