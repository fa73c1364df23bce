#pragma once
// The colours of an XML editor: the default style (32) carries the entry
// element's colours of the document's current style set, each other
// element's colour a style of its own (tAllocateXMLElementStyles), the node
// IDs a hidden style unless IDs are shown; with colours off (or none set)
// the system's text colour on the window colour. A held entry and a pane
// field the user may not change get the read-only look of a text field.
// The part sets the styles and styles runs of the text.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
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
  // Styles the text in the runs (positions in UTF-8 bytes); with other
  // scripts drawn in their fonts, empty runs style the whole text.
  void StyleRuns(const std::vector<tsStyleRun>& runs);
  // Text in a script the control's font lacks (Han, Hangul, Arabic,
  // Hebrew, Thai, Devanagari) is drawn in the font the toolkit falls back
  // to for it, which stands taller: drawn in the control's style it stood
  // lower than the rest of its line. Such text gets a style of its own in
  // that font (beside each colour's), and the control places every style's
  // text on the line's one baseline. A font whose text would not stand on
  // it (its Latin letters drawn in yet another font) is left as it was.
  // Set before the first Apply.
  void DrawOtherScriptsInTheirFonts() { m_bOtherScripts = true; }
  bool DrawsOtherScripts() const { return m_bOtherScripts; }
  const tsXMLElementStyles& Styles() const { return m_Styles; }
  // The styles the node's text is generated with; null with colours off.
  const tsXMLElementStyles* ForText() const { return m_bUseColours ? &m_Styles : nullptr; }

 private:
  wxStyledTextCtrl& m_Control;
  CXMLEditorNotes& m_Notes;
  tcDocument*& m_pDoc;
  const bool m_bUseColours;
  tsXMLElementStyles m_Styles;

  // The font that draws the character: an index into m_Faces, -1 the
  // control's own (or one whose text would not stand on the baseline).
  int FaceOf(uint32_t ch);
  // The style of style's text in the face, made on first use; -1 when no
  // style number is free.
  int StyleInFace(int style, int face);
  void SetStyleInFace(int number, int style, int face);
  void ApplyOtherScripts();
  // A style number nothing here has yet; -1 when none is free.
  int FreeStyleNumber() const;
  // The style that looks as the style does, made on first use (see
  // StyleRuns); -1 when no style number is free.
  int TwinOf(int style);
  void SetTwin(int number, int style);
  std::map<int, int> m_Twins;  // style -> its twin's number
  bool m_bOtherScripts = false;
  std::wstring m_sFace;                      // the control's font's face
  std::wstring m_sOwnFamily;                 // the family that draws its Latin letters
  std::vector<std::wstring> m_Faces;         // the families other scripts are drawn in
  std::map<std::wstring, int> m_FaceIndex;   // family -> index into m_Faces, -1 unusable
  std::unordered_map<uint32_t, int> m_FaceOfChar;
  std::map<std::pair<int, int>, int> m_InFace;  // (style, face) -> style number
};
