#include "editing/ui/XMLEditorNotes.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/stc/stc.h>

#include "editing/XMLText.h"
#include "fendcore/base/TextWrap.h"

namespace {
// The box's frame and the text's inset inside it, on both sides.
const int kNoteFrame = 12;
// The narrowest a note is laid out for: a control shrunk to nothing.
const int kNoteMinRoom = 60;
}  // namespace

void CXMLEditorNotes::Init() {
  if (m_nStyle >= 0) return;
  m_nStyle = m_Control.AllocateExtendedStyles(1);
  m_Control.AnnotationSetStyleOffset(m_nStyle);
  m_Control.AnnotationSetVisible(wxSTC_ANNOTATION_BOXED);
  m_Control.Bind(wxEVT_SIZE, &CXMLEditorNotes::OnSize, this);
}

void CXMLEditorNotes::Show(int line, const std::wstring& text) {
  m_nLine = std::max(0, line);
  m_sText = text;
  m_nLaidWidth = -1;
  Lay();
  BringIntoView();
}

void CXMLEditorNotes::Clear() {
  m_nLine = -1;
  m_sText.clear();
  m_Control.AnnotationClearAll();
}

void CXMLEditorNotes::Restyle() {
  if (m_nStyle < 0) return;
  m_Control.StyleSetForeground(m_nStyle, wxColour(160, 0, 0));
  m_Control.StyleSetBackground(m_nStyle, wxColour(255, 244, 232));
}

void CXMLEditorNotes::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (m_nLine >= 0 && m_Control.GetClientSize().x != m_nLaidWidth) Lay();
}

void CXMLEditorNotes::Lay() {
  if (m_nStyle < 0 || m_nLine < 0) return;
  Restyle();
  m_nLaidWidth = m_Control.GetClientSize().x;
  // Room beside a vertical scroll bar that may come with the note's lines.
  const int room = std::max(kNoteMinRoom, m_nLaidWidth - kNoteFrame - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
  const int style = m_nStyle;
  const std::vector<std::wstring> lines =
      tWrapToRoom(m_sText, room, [this, style](const std::wstring& s) { return m_Control.TextWidth(style, wxString(s)); });
  std::wstring note;
  for (const std::wstring& l : lines) note += (note.empty() ? L"" : L"\n") + l;
  m_Control.AnnotationClearAll();
  const int line = std::min(m_nLine, std::max(0, m_Control.GetLineCount() - 1));
  m_Control.AnnotationSetText(line, wxString(note));
  m_Control.AnnotationSetStyle(line, 0);
}

void CXMLEditorNotes::BringIntoView() {
  if (m_nStyle < 0 || m_nLine < 0) return;
  const int line = std::min(m_nLine, std::max(0, m_Control.GetLineCount() - 1));
  // Display lines: the line's own (wrapped) lines, then the note's.
  const int top = m_Control.VisibleFromDocLine(line);
  const int end = top + std::max(1, m_Control.WrapCount(line)) + m_Control.AnnotationGetLines(line);
  const int first = m_Control.GetFirstVisibleLine();
  const int shown = std::max(1, m_Control.LinesOnScreen());
  // A note taller than the page shows from its line on.
  if (top < first || end - top > shown)
    m_Control.SetFirstVisibleLine(top);
  else if (end > first + shown)
    m_Control.SetFirstVisibleLine(end - shown);
}
