/*
 * Changes the editor's text for keys and pop-up commands by replacing ranges of it, given as
 * indexes into the wide-character text. A key passes OnKeyDown first and goes on to OnChar if that
 * skipped it; either consumes a key by returning without event.Skip() and leaves it to the control
 * by calling it. The helpers that return bool answer whether the key is dealt with, which includes
 * an edit that MayEdit refused.
 */
#include "editing/ui/XMLEditorTyping.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/window.h>

#include "common/Clipboard.h"
#include "common/EditLogic.h"
#include "common/Services.h"
#include "common/TextUtils.h"
#include "common/ui/ControlHelpers.h"
#include "editing/EditQueue.h"
#include "editing/XMLText.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/log/Debug.h"

void CXMLEditorTyping::Init() {
  for (int id : {ZVXMLEditor::kPopupCut, ZVXMLEditor::kPopupPaste, ZVXMLEditor::kPopupDelete})
    m_Editor.Bind(wxEVT_MENU, &CXMLEditorTyping::OnPopupCommand, this, id);
}

void CXMLEditorTyping::TypeAhead(const std::vector<tsTypedKey>& keys) {
  if (!m_Editor.m_bActive || !m_Editor.MayEdit()) return;
  for (const tsTypedKey& k : keys) {
    if (k.kind == tsTypedKey::teKind::Character) {
      if (TypeOverSelection(k.character)) continue;
      // Read again for each key, since the key before it has changed the text and moved the caret.
      const std::wstring text = m_Editor.GetWholeText();
      // The control's caret counts UTF-8 bytes: behind a lone "é" it stands at 2, which is index 1
      // here.
      const int caret = tUTF8ByteToIndex(text, m_Editor.GetCurrentPos());
      m_Editor.ReplaceRange(caret, caret, std::wstring(1, k.character), caret + 1);
      m_Editor.ReportEdit(kEditDelayText, kEditIntervalText, L"TypeAhead:CallAddEditEvent:%ls");
    } else {
      DeleteAtCaret(k.kind == tsTypedKey::teKind::Backspace);
    }
  }
}

void CXMLEditorTyping::DeleteAtCaret(bool backwards) {
  int from = 0, to = 0;
  m_Editor.GetSelectionIndexes(from, to);
  const int length = static_cast<int>(m_Editor.GetWholeText().size());
  // An empty selection grows by one character: with the caret at 5, Backspace removes 4 to 5 and
  // Delete 5 to 6. At either end of the text the range stays empty and nothing is removed.
  if (from == to) {
    if (backwards)
      from = std::max(0, from - 1);
    else
      to = std::min(length, to + 1);
  }
  m_Editor.ReplaceRange(from, to, std::wstring(), from);
  m_Editor.ReportEdit(kEditDelayDelete, kEditIntervalDelete, L"BackspaceOrDelete:CallAddEditEvent:%ls");
}

// The control refuses to change a range holding hidden text (the node IDs),
// so a selection is replaced here, as the user expects of typing, pasting,
// cutting or deleting over it.
bool CXMLEditorTyping::TypeOverSelection(wchar_t typed) {
  int from = 0, to = 0;
  m_Editor.GetSelectionIndexes(from, to);
  if (from == to) return false;
  if (m_Editor.MayEdit()) {
    m_Editor.ReplaceRange(from, to, std::wstring(1, typed), from + 1);
    m_Editor.ReportEdit(kEditDelayText, kEditIntervalText, L"TypeOverSelection:CallAddEditEvent:%ls");
  }
  // True even when the gate refused: the caller then drops the key, and the control does not try
  // the selection itself.
  return true;
}

bool CXMLEditorTyping::PasteOverSelection() {
  int from = 0, to = 0;
  m_Editor.GetSelectionIndexes(from, to);
  if (from == to) return false;
  std::wstring text;
  // With no text on the clipboard the selection stays as it is, and the paste still counts as
  // dealt with.
  if (!tClipboard().GetText(text) || text.empty()) return true;
  if (m_Editor.MayEdit()) {
    m_Editor.ReplaceRange(from, to, text, from + static_cast<int>(text.size()));
    m_Editor.ReportEdit(kEditDelayText, kEditIntervalText, L"PasteOverSelection:CallAddEditEvent:%ls");
  }
  return true;
}

void CXMLEditorTyping::OnPopupCommand(wxCommandEvent& event) {
  int from = 0, to = 0;
  m_Editor.GetSelectionIndexes(from, to);
  if (event.GetId() == ZVXMLEditor::kPopupPaste && PasteOverSelection()) return;
  if ((event.GetId() == ZVXMLEditor::kPopupCut || event.GetId() == ZVXMLEditor::kPopupDelete) && from != to) {
    if (!m_Editor.MayEdit()) return;
    // Taken before the range is replaced, because the clipboard needs the text afterwards.
    const std::wstring cut = m_Editor.GetWholeText().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_Editor.ReplaceRange(from, to, std::wstring(), from);
    if (event.GetId() == ZVXMLEditor::kPopupCut) tCopyTextToClipboard(tStripNodeIDs(cut));
    m_Editor.ReportEdit(kEditDelayCut, kEditIntervalCut, L"PopupCutOrDelete:CallAddEditEvent:%ls");
    return;
  }
  // Paste, Cut and Delete without a selection go on to the control's own handling.
  event.Skip();
}

bool CXMLEditorTyping::HandleMarkupKey(const wxKeyEvent& event) {
  std::wstring before, after;
  if (!Helper_CheckWXKeyEventForMarkup(event, m_Editor.m_pDoc, before, after)) return false;
  // Still a markup key when the gate refuses, so it must not go on as a shortcut or as typed text.
  if (!m_Editor.MayEdit()) return true;
  int from = 0, to = 0;
  m_Editor.GetSelectionIndexes(from, to);
  if (from == to) {
    // Without a selection both marks go in with the caret behind them: "<b>" and "</b>" at 4 put
    // the caret at 11. Marks that are equal go in once.
    const std::wstring insert = before == after ? before : before + after;
    m_Editor.ReplaceRange(from, to, insert, from + static_cast<int>(insert.size()));
    return true;
  }
  const std::wstring selection = m_Editor.GetWholeText().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  const tsTextEdit e = tMarkupEdit(selection, from, to, before, after);
  m_Editor.ReplaceRange(static_cast<int>(e.from), static_cast<int>(e.to), e.text, static_cast<int>(e.caret));
  return true;
}

void CXMLEditorTyping::OnKeyDown(wxKeyEvent& event) {
  tcDebugInfo scope("XEKeyDown");
  if (!m_Editor.m_bActive) return;
  const int code = event.GetKeyCode();
  if (m_Editor.m_bPaneField && (code == WXK_TAB || code == WXK_RETURN || code == WXK_NUMPAD_ENTER)) {
    // On to the parent's next (or previous) field that takes the keyboard,
    // in the parent's order of its children.
    wxWindow* parent = m_Editor.GetParent();
    if (!parent) return;
    const wxWindowList& children = parent->GetChildren();
    std::vector<wxWindow*> order(children.begin(), children.end());
    // Shift walks the same list backwards: among A, editor, B the key moves to B, and with Shift
    // to A.
    if (event.ShiftDown()) std::reverse(order.begin(), order.end());
    auto self = std::find(order.begin(), order.end(), static_cast<wxWindow*>(&m_Editor));
    // The search ends at the last child without wrapping round. When no field qualifies the focus
    // stays here, and the key is consumed all the same.
    for (auto it = self == order.end() ? order.end() : self + 1; it != order.end(); ++it)
      if ((*it)->IsShown() && (*it)->IsEnabled() && (*it)->AcceptsFocusFromKeyboard()) {
        (*it)->SetFocus();
        break;
      }
    return;
  }
  if (code == WXK_BACK || code == WXK_DELETE || code == WXK_NUMPAD_DELETE) {
    if (!m_Editor.MayEdit()) return;
    DeleteAtCaret(code == WXK_BACK);
    return;
  }
  if (event.ControlDown() && code == 'X') {
    if (!m_Editor.MayEdit()) return;
    int from = 0, to = 0;
    m_Editor.GetSelectionIndexes(from, to);
    const std::wstring cut = m_Editor.GetWholeText().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_Editor.ReplaceRange(from, to, std::wstring(), from);
    // An empty selection leaves the clipboard's text alone; otherwise the hidden node IDs are
    // taken out of the copy.
    if (!cut.empty()) tCopyTextToClipboard(tStripNodeIDs(cut));
    m_Editor.ReportEdit(kEditDelayCut, kEditIntervalCut, L"BackspaceOrDelete:CallAddEditEvent:%ls");
    return;
  }
  if ((event.ControlDown() && !event.AltDown() && code == 'V') || (event.ShiftDown() && code == WXK_INSERT)) {
    // Without a selection the key goes on through the markup and shortcut checks below, and
    // reaches the control if neither takes it.
    if (PasteOverSelection()) return;
  }
  if (HandleMarkupKey(event)) return;
  std::wstring shortcut;
  const tsTextFieldOptions& options = tTextFieldOptions();
  if (options.shortcut &&
      options.shortcut(code, event.ControlDown(), event.AltDown(), event.ShiftDown(), shortcut)) {
    if (!m_Editor.MayEdit()) return;
    int from = 0, to = 0;
    m_Editor.GetSelectionIndexes(from, to);
    const std::wstring text = m_Editor.GetWholeText();
    // The six-character prefix selects the kind of shortcut: "$TAG$:b" hands "b" to the tag edit,
    // while text without a known prefix replaces the selection as it stands. Each kind consumes
    // the key.
    if (shortcut.compare(0, 6, L"$TAG$:") == 0) {
      const std::wstring selection = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
      const tsTextEdit e =
          tTagShortcutEdit(shortcut.substr(6), text.substr(0, static_cast<size_t>(from)), selection, from, to);
      m_Editor.ReplaceRange(static_cast<int>(e.from), static_cast<int>(e.to), e.text, static_cast<int>(e.caret));
    } else if (shortcut.compare(0, 6, L"$LUA$:") == 0) {
      // The application's event filter runs the script.
    } else {
      m_Editor.ReplaceRange(from, to, shortcut, from + static_cast<int>(shortcut.size()));
    }
    return;
  }
  event.Skip();
}

void CXMLEditorTyping::OnChar(wxKeyEvent& event) {
  tcDebugInfo scope("XEC");
  if (!m_Editor.m_bActive) return;
  tcWindowPaintFreezer freeze(&m_Editor);
  const int code = event.GetKeyCode();
  // Backspace has its deletion in OnKeyDown, so its character is dropped here.
  if (code == WXK_BACK) return;
  // Bold, italics and underline arrive as control characters.
  if (event.ControlDown() && code > 0 && code < 32 && HandleMarkupKey(event)) return;
  // Only a key that changes the text asks: the window's shortcuts go on
  // to it whatever the gate would say.
  if (tKeyEditsText(tFieldKeyOf(event), !m_Editor.m_bPaneField) && !m_Editor.MayEdit()) return;
  const wxChar typed = event.GetUnicodeKey();
  const bool printable = typed >= 32 && typed != 127 && !event.ControlDown() && !event.AltDown();
  // Comes before the replacement rules, so a character typed over a selection replaces it without
  // them.
  if (printable && TypeOverSelection(static_cast<wchar_t>(typed))) return;
  std::vector<tsRAYTRule> rules;
  // The rules are fetched for printable characters only; with none to apply, the control inserts
  // the character itself.
  if (!printable || !tReplaceAsYouTypeRules(rules)) {
    event.Skip();
    return;
  }
  const std::wstring text = m_Editor.GetWholeText();
  const int caret = tUTF8ByteToIndex(text, m_Editor.GetCurrentPos());
  int start = caret;
  std::wstring replacement;
  const bool consumed =
      tRAYT(rules, text.substr(0, static_cast<size_t>(caret)), static_cast<int>(typed), start, replacement);
  // The control will not see this key once the range is replaced here, so a character the rule did
  // not consume has to be added. If typing a space after "teh" gives start 0 and "the", then 0 to
  // 3 becomes "the " and the caret goes to 4.
  if (!consumed) replacement += static_cast<wchar_t>(typed);
  // A start still at the caret means no earlier text is to be replaced; the replacement is dropped
  // and the control inserts the character.
  if (start == caret) {
    event.Skip();
    return;
  }
  start = std::max(0, start);
  m_Editor.ReplaceRange(start, caret, replacement, start + static_cast<int>(replacement.size()));
  m_Editor.ReportEdit(kEditDelayReplace, kEditIntervalReplace, L"BackspaceOrDelete:CallAddEditEvent:%ls");
}
