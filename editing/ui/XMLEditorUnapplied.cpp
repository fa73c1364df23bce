#include "editing/ui/XMLEditorUnapplied.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/stc/stc.h>

#include "common/Services.h"
#include "common/TextUtils.h"
#include "editing/ui/XMLEditorNotes.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

namespace {
const int kProblemIndicator = 8;  // the first indicator free for containers

std::wstring WholeText(const wxStyledTextCtrl& c) { return c.GetText().ToStdWstring(); }
}  // namespace

void CXMLEditorUnapplied::Init() {
  m_Control.IndicatorSetStyle(kProblemIndicator, wxSTC_INDIC_SQUIGGLE);
  m_Control.IndicatorSetForeground(kProblemIndicator, wxColour(200, 0, 0));
}

bool CXMLEditorUnapplied::Take(const tsEditorParseCheck& check) {
  if (check.ok) {
    Drop();
    return true;
  }
  if (!m_bHolds) kwLog(L"XML editor: not applied, the text does not parse: %ls", check.message.c_str());
  m_bHolds = true;
  m_Problem = check;
  Show();
  return false;
}

void CXMLEditorUnapplied::Show() {
  const std::wstring text = WholeText(m_Control);
  m_Control.SetIndicatorCurrent(kProblemIndicator);
  m_Control.IndicatorClearRange(0, m_Control.GetLength());
  const int from = tIndexToUTF8Byte(text, static_cast<int>(m_Problem.at));
  const int to = tIndexToUTF8Byte(text, static_cast<int>(m_Problem.at + std::max<size_t>(m_Problem.length, 1)));
  m_Control.IndicatorFillRange(from, std::max(1, to - from));
  const std::wstring note = loc::TrFill("XML_EDITOR_NOT_APPLIED_NOTE", {m_Problem.what, m_Problem.hint});
  if (m_bPaneField)
    m_Control.SetToolTip(wxString(note));
  else
    m_Notes.Show(m_Problem.line - 1, note);
}

bool CXMLEditorUnapplied::Drop() {
  if (!m_bHolds) return false;
  m_bHolds = false;
  m_Problem = tsEditorParseCheck();
  m_Control.SetIndicatorCurrent(kProblemIndicator);
  m_Control.IndicatorClearRange(0, m_Control.GetLength());
  if (m_bPaneField)
    m_Control.UnsetToolTip();
  else
    m_Notes.Clear();
  return true;
}

bool CXMLEditorUnapplied::AskToLeave() {
  if (!m_bHolds) return true;
  const std::wstring question = loc::TrFill("XML_EDITOR_TEXT_NOT_APPLIED_ASK", {m_Problem.message});
  if (tMessages().Ask(question, loc::Tr("XML_EDITOR_CAPTION"), wxYES_NO | wxICON_WARNING, &m_Control) == wxYES) {
    // A page of a notebook (the XML editor page behind another) comes to
    // the front to be fixed.
    if (wxBookCtrlBase* book = dynamic_cast<wxBookCtrlBase*>(m_Control.GetParent())) {
      const int page = book->FindPage(&m_Control);
      if (page != wxNOT_FOUND && page != book->GetSelection()) book->SetSelection(static_cast<size_t>(page));
    }
    m_Control.SetFocus();
    const int at = tIndexToUTF8Byte(WholeText(m_Control), static_cast<int>(m_Problem.at));
    m_Control.SetSelection(at, at);
    m_Control.EnsureCaretVisible();
    return false;
  }
  kwLog(L"XML editor: the text that did not parse was discarded");
  Drop();
  return true;
}
