/*
 * Turns the control's dwell events into entity tips: a dwell looks up the entity name under the
 * mouse in the text and opens a window, and its end closes it.
 */
#include "editing/ui/XMLEditorTips.h"

#include <string>

#include <wx/stc/stc.h>
#include <wx/tipwin.h>

#include "editing/XMLText.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"

void CXMLEditorTips::Init() {
  m_Control.Bind(wxEVT_STC_DWELLSTART, &CXMLEditorTips::OnHover, this);
  m_Control.Bind(wxEVT_STC_DWELLEND, &CXMLEditorTips::OnEndHover, this);
}

void CXMLEditorTips::Close() {
  if (!m_pTipWindow) return;
  wxTipWindow* tip = m_pTipWindow;
  // The tip window holds the address of m_pTipWindow and writes null there as it goes; detached
  // first, it cannot touch this object if it outlives it.
  tip->SetTipWindowPtr(nullptr);
  m_pTipWindow = nullptr;
  tip->Close();
}

void CXMLEditorTips::OnHover(wxStyledTextEvent& event) {
  tcDebugInfo scope("XEHover");
  if (!m_bActive || event.GetPosition() < 0) return;
  const std::wstring text = m_Control.GetText().ToStdWstring();
  // The event's position counts UTF-8 bytes, the name lookup wide characters.
  const std::wstring name = tEntityNameAt(text, tUTF8ByteToIndex(text, event.GetPosition()));
  if (name.empty()) return;
  const std::wstring tip = tEntityTip(m_pDoc ? m_pDoc->GetDTD() : nullptr, name);
  const wxPoint at = m_Control.ClientToScreen(wxPoint(event.GetX(), event.GetY()));
  wxRect bounds(at.x - 5, at.y - 5, 10, 10);
  if (m_pTipWindow) m_pTipWindow->Close();
  m_pTipWindow = new wxTipWindow(&m_Control, wxString(tip), 100, &m_pTipWindow, &bounds);
}

void CXMLEditorTips::OnEndHover(wxStyledTextEvent&) {
  tcDebugInfo scope("XEEndHover");
  Close();
}
