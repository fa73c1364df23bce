#pragma once
// A text control that records the key combination the user presses (key
// code plus Ctrl, Alt and Shift) and shows it as text such as Ctrl+Shift+F5.
// Typing never edits the text; Backspace or Delete empties it.
#include <wx/textctrl.h>

class CKeyboardShortcutChooser : public wxTextCtrl {
 public:
  CKeyboardShortcutChooser(int keyCode, bool ctrl, bool alt, bool shift, wxWindow* parent, wxWindowID id,
                           const wxString& value, const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize);
  void SetShortcut(int keyCode, bool ctrl, bool alt, bool shift);
  void UpdateText();

  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);

  int m_nKeyCode = -1;
  bool m_bCtrl = false;
  bool m_bAlt = false;
  bool m_bShift = false;
  bool m_bComplete = false;
};
