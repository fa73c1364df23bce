#pragma once
// The boxed note an XML editor shows under a line of its text: what is
// wrong with typed text that was not applied, or why the text is read
// only. It owns the note's style and its wrapping: the note goes on lines
// that fit the control's width, wrapped again whenever the control is
// resized (a note does not wrap by itself and was cut off in a narrow
// pane).
#include <string>

class wxSizeEvent;
class wxStyledTextCtrl;

class CXMLEditorNotes {
 public:
  explicit CXMLEditorNotes(wxStyledTextCtrl& control) : m_Control(control) {}
  CXMLEditorNotes(const CXMLEditorNotes&) = delete;
  CXMLEditorNotes& operator=(const CXMLEditorNotes&) = delete;

  // Allocates the note's style and follows the control's size (once, after
  // the control's own styles are set).
  void Init();
  // The note under line (0-based), in place of any other; its paragraphs
  // are the text's lines. The page scrolls to show it and its line.
  void Show(int line, const std::wstring& text);
  void Clear();
  // The note's colours set again (setting the control's colours resets
  // every style).
  void Restyle();

 private:
  void OnSize(wxSizeEvent& event);
  // Puts the note's text on lines of the control's width.
  void Lay();
  void BringIntoView();

  wxStyledTextCtrl& m_Control;
  int m_nStyle = -1;  // the annotations' extended style
  int m_nLine = -1;   // the line the note is under; -1: none
  std::wstring m_sText;
  int m_nLaidWidth = -1;
};
