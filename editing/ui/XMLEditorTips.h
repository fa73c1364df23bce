#pragma once
// The entity tips of an XML editor: resting the mouse on an entity's name
// shows what the document's DTD says of it in a tip window, which goes
// when the mouse moves on or the control goes. The part owns the tip
// window and follows the control's dwell events.
class tcDocument;
class wxStyledTextCtrl;
class wxStyledTextEvent;
class wxTipWindow;

class CXMLEditorTips {
 public:
  // active: whether the control takes part (it has let go of a gone node
  // when it answers false).
  CXMLEditorTips(wxStyledTextCtrl& control, tcDocument*& doc, const bool& active)
      : m_Control(control), m_pDoc(doc), m_bActive(active) {}
  CXMLEditorTips(const CXMLEditorTips&) = delete;
  CXMLEditorTips& operator=(const CXMLEditorTips&) = delete;
  ~CXMLEditorTips() { Close(); }

  // Follows the control's dwell events (once).
  void Init();
  // The tip shown goes (the control goes).
  void Close();

 private:
  void OnHover(wxStyledTextEvent& event);
  void OnEndHover(wxStyledTextEvent& event);

  wxStyledTextCtrl& m_Control;
  tcDocument*& m_pDoc;
  const bool& m_bActive;
  wxTipWindow* m_pTipWindow = nullptr;
};
