#pragma once
// The colours of an XML editor: the default style (32) carries the entry
// element's colours of the document's current style set, each other
// element's colour a style of its own (tAllocateXMLElementStyles), the node
// IDs a hidden style unless IDs are shown; with colours off (or none set)
// the system's text colour on the window colour. A held entry and a pane
// field the user may not change get the read-only look of a text field.
// The part sets the styles and styles runs of the text.
#include <vector>

#include "editing/XMLText.h"

class CXMLEditorNotes;
class tcDocument;
class wxStyledTextCtrl;

class CXMLEditorStyling {
 public:
  CXMLEditorStyling(wxStyledTextCtrl& control, CXMLEditorNotes& notes, tcDocument*& doc, bool useColours)
      : m_Control(control), m_Notes(notes), m_pDoc(doc), m_bUseColours(useColours) {}
  CXMLEditorStyling(const CXMLEditorStyling&) = delete;
  CXMLEditorStyling& operator=(const CXMLEditorStyling&) = delete;

  // Sets every style again (the style set may have changed): held, the
  // entry someone else holds; readOnlyField, a pane field the user may not
  // change.
  void Apply(bool held, bool readOnlyField);
  // Styles the text in the runs (positions in UTF-8 bytes).
  void StyleRuns(const std::vector<tsStyleRun>& runs);
  const tsXMLElementStyles& Styles() const { return m_Styles; }
  // The styles the node's text is generated with; null with colours off.
  const tsXMLElementStyles* ForText() const { return m_bUseColours ? &m_Styles : nullptr; }

 private:
  wxStyledTextCtrl& m_Control;
  CXMLEditorNotes& m_Notes;
  tcDocument*& m_pDoc;
  const bool m_bUseColours;
  tsXMLElementStyles m_Styles;
};
