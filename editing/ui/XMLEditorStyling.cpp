#include "editing/ui/XMLEditorStyling.h"

#include <algorithm>
#include <string>

#include <wx/settings.h>
#include <wx/stc/stc.h>

#include "common/ui/ControlHelpers.h"
#include "editing/ui/XMLEditorNotes.h"
#include "fendcore/log/Debug.h"

namespace {
wxColour Colour(const std::wstring& hash) { return wxColour(wxString(hash)); }
}  // namespace

void CXMLEditorStyling::Apply(bool held, bool readOnlyField) {
  if (m_bUseColours) m_Styles = tAllocateXMLElementStyles(m_pDoc);
  const wxColour fore = m_bUseColours && !m_Styles.entryFore.empty()
                            ? Colour(m_Styles.entryFore)
                            : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  // An entry someone else holds, or a field the user may not change: the
  // read-only look of a text field.
  const wxColour back = held            ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                        : readOnlyField ? tReadOnlyFieldColour()
                        : m_bUseColours && !m_Styles.entryBack.empty()
                            ? Colour(m_Styles.entryBack)
                            : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  m_Control.StyleSetForeground(wxSTC_STYLE_DEFAULT, fore);
  m_Control.StyleSetBackground(wxSTC_STYLE_DEFAULT, back);
  m_Control.StyleClearAll();
  m_Notes.Restyle();
  m_Control.SetCaretForeground(fore);
  m_Control.StyleSetVisible(kXMLStyleID, g_DebugSwitches.bShowIDs);
  m_Control.StyleSetChangeable(kXMLStyleID, true);
  for (const auto& f : m_Styles.foregrounds)
    if (f.first != kXMLStyleDefault) m_Control.StyleSetForeground(f.first, Colour(f.second));
}

void CXMLEditorStyling::StyleRuns(const std::vector<tsStyleRun>& runs) {
  const int length = m_Control.GetLength();
  for (size_t i = 0; i < runs.size(); ++i) {
    const int from = std::min(runs[i].pos, length);
    const int to = i + 1 < runs.size() ? std::min(runs[i + 1].pos, length) : length;
    if (to <= from) continue;
    m_Control.StartStyling(from);
    m_Control.SetStyling(to - from, runs[i].style);
  }
}
