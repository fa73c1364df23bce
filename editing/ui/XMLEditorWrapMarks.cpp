#include "editing/ui/XMLEditorWrapMarks.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/stc/stc.h>

int CXMLEditorWrapMarks::MarkWidth() const {
  // About a letter wide, as the control's own mark was.
  return std::max(m_Page.FromDIP(6), m_Page.TextWidth(wxSTC_STYLE_DEFAULT, "n"));
}

void CXMLEditorWrapMarks::Init() {
  m_Page.SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_NONE);
  // The text's room ends the gap and the mark before the page's inset.
  m_Page.SetMarginRight(m_nInset + MarkWidth() + m_nInset);
}

void CXMLEditorWrapMarks::Draw(wxDC& dc) const {
  const int lines = m_Page.GetLineCount();
  const int height = m_Page.TextHeight(0);
  if (lines <= 0 || height <= 0) return;
  const int shownLines = m_Page.VisibleFromDocLine(lines - 1) + m_Page.WrapCount(lines - 1);
  const int width = MarkWidth();
  const int clientHeight = m_Page.GetClientSize().GetHeight();
  // In the room kept for it: the gap before it, the inset after it.
  const int right = m_Page.GetClientSize().GetWidth() - m_nInset - 1;
  const int left = right - width + 1;
  // Where the line's text stands (the room below it for other scripts'
  // fonts left out): an arrow back to the start of the next line, its
  // stem a little below the middle of the letters.
  const int text = std::max(1, height - m_Page.GetExtraDescent() - m_Page.GetExtraAscent());
  const int rise = std::max(1, text / 5);
  dc.SetPen(wxPen(m_Page.StyleGetForeground(wxSTC_STYLE_DEFAULT), 1));
  const int first = m_Page.GetFirstVisibleLine();
  for (int shown = first, top = 0; shown < shownLines && top < clientHeight; ++shown, top += height) {
    const int line = m_Page.DocLineFromVisible(shown);
    // The last part of a line was not wrapped.
    if (shown - m_Page.VisibleFromDocLine(line) + 1 >= m_Page.WrapCount(line)) continue;
    const int y = top + m_Page.GetExtraAscent() + text / 2 + rise;
    const int head = left + 2 * (width - 1) / 3;
    dc.DrawLine(left, y, right, y);
    dc.DrawLine(right, y, right, y - 2 * rise - 1);
    dc.DrawLine(left, y, head, y - rise);
    dc.DrawLine(left, y, head, y + rise);
  }
}
