/*
 * Turns key presses in a text control into a shortcut and shows it as text. The public fields hold
 * the current shortcut; each key event copies them into a tsShortcutState, lets that apply the
 * key, copies the result back and rewrites the text.
 */
#include "app/ui/KeyboardShortcutChooser.h"

#include "app/Options.h"
#include "common/EditLogic.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/log/Debug.h"

namespace {
tsShortcutState StateOf(const CKeyboardShortcutChooser& c) {
  tsShortcutState s;
  s.nKeyCode = c.m_nKeyCode;
  s.bCtrl = c.m_bCtrl;
  s.bAlt = c.m_bAlt;
  s.bShift = c.m_bShift;
  s.bComplete = c.m_bComplete;
  return s;
}
}  // namespace

CKeyboardShortcutChooser::CKeyboardShortcutChooser(int keyCode, bool ctrl, bool alt, bool shift, wxWindow* parent,
                                                   wxWindowID id, const wxString& value, const wxPoint& pos,
                                                   const wxSize& size)
    : wxTextCtrl(parent, id, value, pos, size, 0),
      m_nKeyCode(keyCode), m_bCtrl(ctrl), m_bAlt(alt), m_bShift(shift), m_bComplete(true) {
  tcDebugInfo scope("CKeyboardShortcutChooser::CKeyboardShortcutChooser");
  // Without a loaded interface configuration the control keeps the toolkit's default font.
  if (!tInterfaceOptions().m_aUIConfig.empty()) SetFont(tMakeInterfaceFont(UI_ID_DEFAULT));
  // Neither key handler calls Skip, so the control's own treatment of the keys doesn't run.
  Bind(wxEVT_KEY_DOWN, &CKeyboardShortcutChooser::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CKeyboardShortcutChooser::OnKeyUp, this);
  // Key presses never reach the text as characters.
  Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
}

void CKeyboardShortcutChooser::SetShortcut(int keyCode, bool ctrl, bool alt, bool shift) {
  m_nKeyCode = keyCode;
  m_bCtrl = ctrl;
  m_bAlt = alt;
  m_bShift = shift;
  // A shortcut set from code counts as complete at once, as it does in the constructor.
  m_bComplete = true;
  UpdateText();
}

void CKeyboardShortcutChooser::UpdateText() {
  // SetValue: the options page follows the chooser through its text event.
  SetValue(wxString(tShortcutText(m_nKeyCode, m_bCtrl, m_bAlt, m_bShift)));
}

void CKeyboardShortcutChooser::OnKeyDown(wxKeyEvent& event) {
  tsShortcutState s = StateOf(*this);
  s.KeyDown(event.GetKeyCode());
  m_nKeyCode = s.nKeyCode;
  m_bCtrl = s.bCtrl;
  m_bAlt = s.bAlt;
  m_bShift = s.bShift;
  m_bComplete = s.bComplete;
  UpdateText();
}

// Only the modifiers are copied back. The key code and m_bComplete stay as the last key press left
// them, so letting go of the keys cannot replace the recorded key.
void CKeyboardShortcutChooser::OnKeyUp(wxKeyEvent& event) {
  tsShortcutState s = StateOf(*this);
  s.KeyUp(event.GetKeyCode());
  m_bCtrl = s.bCtrl;
  m_bAlt = s.bAlt;
  m_bShift = s.bShift;
  UpdateText();
}
