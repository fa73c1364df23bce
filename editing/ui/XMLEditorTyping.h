#pragma once
// What the keys and the pop-up menu of an XML editor do to its text: a
// typed character, a paste, Cut and Delete over a selection replace it
// (the control itself refuses to change a range that holds the hidden node
// IDs); Backspace and Delete, markup keys (bold, italics, underline), the
// options' shortcut keys, replace-as-you-type and, in a pane field, Tab and
// Return moving on to the next field. Each change asks the editor's gate
// first and is reported to the edit queue (or the editor's timer) with its
// key's delay. The part follows the editor's pop-up commands; the editor
// hands it its key events and the keys typed ahead in its overlay.
#include <vector>

class wxCommandEvent;
class wxKeyEvent;
class ZVXMLEditor;
struct tsTypedKey;

class CXMLEditorTyping {
 public:
  explicit CXMLEditorTyping(ZVXMLEditor& editor) : m_Editor(editor) {}
  CXMLEditorTyping(const CXMLEditorTyping&) = delete;
  CXMLEditorTyping& operator=(const CXMLEditorTyping&) = delete;

  // Follows the editor's pop-up commands (once).
  void Init();
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  // Keys typed while the overlay had the keyboard, in order.
  void TypeAhead(const std::vector<tsTypedKey>& keys);

 private:
  void OnPopupCommand(wxCommandEvent& event);
  bool HandleMarkupKey(const wxKeyEvent& event);
  // Replace a non-empty selection by the typed character or the
  // clipboard's text; false without a selection.
  bool TypeOverSelection(wchar_t typed);
  bool PasteOverSelection();
  // Backspace (backwards) or Delete at the caret, or over the selection.
  void DeleteAtCaret(bool backwards);

  ZVXMLEditor& m_Editor;
};
