#pragma once
// The marks at the ends of the lines the XML page wrapped. The page draws
// them itself: the styled text control draws its own mark right where the
// room of a wrapped line's text ends, so that the line's last glyph could
// touch it. The page keeps room on its right for the mark and, before it, a
// gap as wide as the room every line's text keeps from the page's edge.
class wxDC;
class wxStyledTextCtrl;

class CXMLEditorWrapMarks {
 public:
  // inset: the room (px) the page's text keeps from its edges.
  CXMLEditorWrapMarks(wxStyledTextCtrl& page, int inset) : m_Page(page), m_nInset(inset) {}
  CXMLEditorWrapMarks(const CXMLEditorWrapMarks&) = delete;
  CXMLEditorWrapMarks& operator=(const CXMLEditorWrapMarks&) = delete;

  // Wraps the page without the control's own marks and keeps the room of
  // the page's marks on its right (again after a zoom).
  void Init();
  // Draws the marks of the wrapped lines shown, on the page's paint dc
  // after the control painted its lines.
  void Draw(wxDC& dc) const;

 private:
  int MarkWidth() const;

  wxStyledTextCtrl& m_Page;
  const int m_nInset;
};
