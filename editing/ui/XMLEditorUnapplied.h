#pragma once
// Typed text of an XML editor that does not parse, and so was never
// applied to its node (the node stays as it was): the part holds what is
// wrong with it and where, marks the place in the text, says what is wrong
// (a note under its line; in a pane field, which has no room below it, the
// field's tip) and, before the node is left, asks whether to fix it or to
// discard it.
#include <string>

#include "editing/XMLText.h"

class CXMLEditorNotes;
class wxStyledTextCtrl;

class CXMLEditorUnapplied {
 public:
  CXMLEditorUnapplied(wxStyledTextCtrl& control, CXMLEditorNotes& notes, bool paneField)
      : m_Control(control), m_Notes(notes), m_bPaneField(paneField) {}
  CXMLEditorUnapplied(const CXMLEditorUnapplied&) = delete;
  CXMLEditorUnapplied& operator=(const CXMLEditorUnapplied&) = delete;

  // Sets the mark's style (once, with the control's other styles).
  void Init();
  bool Holds() const { return m_bHolds; }
  const tsEditorParseCheck& Problem() const { return m_Problem; }
  // The check of the control's text as it stands: true when it parses (a
  // problem held before is let go); false when it does not, the problem
  // held and shown.
  bool Take(const tsEditorParseCheck& check);
  // Lets the problem go (the text discarded, another node shown): its mark
  // and its note or tip go with it. False when none was held.
  bool Drop();
  // Asked before the node is left: false when the user chose to fix the
  // text (the control, brought to the front, has the caret at the
  // problem); true when he discarded it (the problem let go: the caller
  // shows the node's text again).
  bool AskToLeave();

 private:
  void Show();

  wxStyledTextCtrl& m_Control;
  CXMLEditorNotes& m_Notes;
  const bool m_bPaneField;
  bool m_bHolds = false;
  tsEditorParseCheck m_Problem;
};
