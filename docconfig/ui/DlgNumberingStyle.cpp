#include "docconfig/ui/DlgNumberingStyle.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/StyleEdit.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/styles/Numbering.h"

using docconfig::Tr;

namespace {
// Serves as both state and mask in SetItemState, so exactly these two bits are set and others are
// left alone.
const long kNumberingSelected = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
}

CDlgNumberingStyle::CDlgNumberingStyle(tcDocument*, wxWindow* parent, tcElement* element, tcAttribute* attribute,
                                       tcStyles* set)
    : wxDialog(parent, wxID_ANY, Tr("NUMBERING_TITLE"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(parent)))).GetClientArea();
  const wxSize size(std::max(640, screen.width * 5 / 6), std::max(440, screen.height * 5 / 6));
  SetSize(size);
  if (set && element && attribute)
    if (tcStyleAttribute* s = set->FindAttributeStyle((int32_t)element->GetID(), (int32_t)attribute->GetID()))
      m_aLevels = s->aAutoNumber;

  m_pLevels = new wxListCtrl(this, Id(ID_LEVELS), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pLevels);
  m_pLevels->AppendColumn(Tr("NUMBERING_DEPTH"), wxLIST_FORMAT_LEFT, 50);
  m_pLevels->AppendColumn(Tr("NUMBERING_STYLE"), wxLIST_FORMAT_LEFT, std::min(size.GetWidth() / 2, 200));
  for (size_t i = 0; i < m_aLevels.size(); ++i) {
    m_pLevels->InsertItem((long)i, wxString::Format(L"%d", (int)i + 1));
    m_pLevels->SetItem((long)i, 1, wxString(tGetAutoNumberStyleName(m_aLevels[i].eStyle)));
  }
  m_pShow = new wxStaticText(this, wxID_ANY, Tr("NUMBERING_SHOW"));
  m_pAlways = new wxCheckBox(this, Id(ID_ALWAYS), Tr("NUMBERING_SHOW_ALWAYS"));
  m_pBreadth = new wxCheckBox(this, Id(ID_BREADTH), Tr("NUMBERING_SHOW_TWO_OR_MORE"));
  m_pDepth = new wxCheckBox(this, Id(ID_DEPTH), Tr("NUMBERING_SHOW_TWO_OR_MORE_DEEP"));
  m_pAdd = new wxButton(this, Id(ID_ADD), Tr("NUMBERING_ADD"));
  m_pReplace = new wxButton(this, Id(ID_REPLACE), Tr("NUMBERING_REPLACE"));
  m_pRemove = new wxButton(this, Id(ID_REMOVE), Tr("NUMBERING_REMOVE"));
  m_pSchemes = new wxListCtrl(this, Id(ID_SCHEMES), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pSchemes);
  m_pSchemes->AppendColumn(Tr("NUMBERING_SCHEMES"), wxLIST_FORMAT_LEFT, 225);
  m_pSchemes->AppendColumn(Tr("NUMBERING_SCHEMES_DESCRIPTION"), wxLIST_FORMAT_LEFT, 225);
  m_pSchemes->AppendColumn(Tr("NUMBERING_SCHEMES_SAMPLE"), wxLIST_FORMAT_LEFT, 150);
  for (int s = 0; s < AUTONUMBER_MAX; ++s) {
    m_pSchemes->InsertItem(s, wxString(tGetAutoNumberStyleName(s)));
    m_pSchemes->SetItem(s, 1, wxString(tGetAutoNumberStyleDescription(s)));
    m_pSchemes->SetItem(s, 2, wxString(tNumberingSample(s)));
  }
  // Each column as wide as its widest text and its heading: held to 225
  // pixels, the names' column pushed the descriptions past the list's
  // edge on an 800x600 screen, where the list shows little more than the
  // two.
  for (int c = 0; c < 3; ++c) tFitColumnToTexts(m_pSchemes, c);
  // Beside the levels and their buttons the schemes' list shows its first
  // column or two: its scroll bars in sight tell that the descriptions and
  // samples go on to the right.
  for (wxListCtrl* list : {m_pLevels, m_pSchemes}) tKeepScrollBarsInSight(list);
  wxTextCtrl* help = new wxTextCtrl(this, wxID_ANY, Tr("NUMBERING_HELP"), wxDefaultPosition, wxSize(-1, 60),
                                    wxTE_MULTILINE | wxTE_READONLY);
  wxString label = wxString(Tr("NUMBERING_ATTRIBUTE")) + L": " + (element ? wxString(element->GetName()) : wxString()) + L"::" +
                   (attribute ? wxString(attribute->GetName()) : wxString());

  // The levels and the buttons beside them, the options to show the
  // number below the two: below the levels alone, their longest label
  // held the levels as wide as itself beside the buttons, and on an
  // 800x600 screen the schemes' list had the room for their names only.
  wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
  for (wxButton* b : {m_pAdd, m_pReplace, m_pRemove}) buttons->Add(b, 0, wxEXPAND | wxALL, 2);
  wxBoxSizer* levelRow = new wxBoxSizer(wxHORIZONTAL);
  m_pLevels->SetMinSize(wxSize(120, -1));
  tFitColumnsToClientWidth(m_pLevels, {50, 60});
  levelRow->Add(m_pLevels, 1, wxEXPAND | wxALL, 2);
  levelRow->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
  wxBoxSizer* levelSide = new wxBoxSizer(wxVERTICAL);
  levelSide->Add(levelRow, 1, wxEXPAND);
  levelSide->Add(m_pShow, 0, wxALL, 2);
  for (wxCheckBox* b : {m_pAlways, m_pBreadth, m_pDepth}) levelSide->Add(b, 0, wxALL, 2);
  wxBoxSizer* lists = new wxBoxSizer(wxHORIZONTAL);
  // The scheme list gets the room its three columns need (below).
  lists->Add(levelSide, 1, wxEXPAND);
  lists->Add(m_pSchemes, 3, wxEXPAND | wxALL, 2);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALL, 4);
  sizer->Add(lists, 1, wxEXPAND | wxALL, 2);
  sizer->Add(help, 0, wxEXPAND | wxALL, 4);
  wxStdDialogButtonSizer* ok = new wxStdDialogButtonSizer();
  wxButton* okButton = new wxButton(this, wxID_OK, Tr("DIALOG_OK"));
  okButton->SetDefault();
  ok->AddButton(okButton);
  ok->AddButton(new wxButton(this, wxID_CANCEL, Tr("DIALOG_CANCEL")));
  ok->Realize();
  sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizer(sizer);
  // The schemes' list as wide as its three columns, the dialog as wide as
  // that needs, to the screen's width at most: at five sixths of a 1024
  // pixel screen the list showed its names and a strip of the
  // descriptions, cut mid-word. What the screen has not the room for, the
  // list takes from its right, its scroll bar in sight.
  int columns = 0;
  for (int c = 0; c < m_pSchemes->GetColumnCount(); ++c) columns += m_pSchemes->GetColumnWidth(c);
  const int chrome = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pSchemes) + 6;
  m_pSchemes->SetMinSize(wxSize(columns + chrome, -1));
  const int frame = GetSize().x - GetClientSize().x;
  const int over = sizer->GetMinSize().x + frame - screen.width;
  if (over > 0) m_pSchemes->SetMinSize(wxSize(std::max(200, columns + chrome - over), -1));
  const int width = std::min(screen.width, std::max(size.x, sizer->GetMinSize().x + frame));
  if (width != GetSize().x) SetSize(width, size.y);
  Layout();

  m_pLevels->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgNumberingStyle::OnListLevels, this);
  m_pSchemes->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgNumberingStyle::OnListSchemes, this);
  Bind(wxEVT_BUTTON, &CDlgNumberingStyle::OnAddLevel, this, Id(ID_ADD));
  Bind(wxEVT_BUTTON, &CDlgNumberingStyle::OnReplaceLevel, this, Id(ID_REPLACE));
  Bind(wxEVT_BUTTON, &CDlgNumberingStyle::OnRemoveLevel, this, Id(ID_REMOVE));
  Bind(wxEVT_CHECKBOX, &CDlgNumberingStyle::OnCheckAlways, this, Id(ID_ALWAYS));
  Bind(wxEVT_CHECKBOX, &CDlgNumberingStyle::OnCheckBreadth, this, Id(ID_BREADTH));
  Bind(wxEVT_CHECKBOX, &CDlgNumberingStyle::OnCheckDepth, this, Id(ID_DEPTH));
  UpdateControlStates();
  Select(m_pSchemes, 0);
  Select(m_pLevels, 0);
  Centre();
}

// Selects through the list control, so the list's own event sets m_nLevel or m_nScheme. A row out
// of range is ignored, which covers an empty list.
void CDlgNumberingStyle::Select(wxListCtrl* list, long row) {
  if (row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, kNumberingSelected, kNumberingSelected);
  list->EnsureVisible(row);
}

// Adding needs a scheme, replacing needs a scheme and a level, and removing or setting a flag
// needs a level.
void CDlgNumberingStyle::UpdateControlStates() {
  m_pAdd->Enable(m_nScheme >= 0);
  m_pReplace->Enable(m_nScheme >= 0 && m_nLevel >= 0);
  const bool level = m_nLevel >= 0;
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pRemove, m_pShow, m_pAlways, m_pBreadth, m_pDepth})
    w->Enable(level);
}

void CDlgNumberingStyle::OnListLevels(wxListEvent& event) {
  m_nLevel = static_cast<int>(event.GetIndex());
  UpdateControlStates();
  // The flags are read only for a row that has an entry in the array. SetValue sends no check box
  // event, so loading them doesn't run the OnCheck handlers.
  if (m_nLevel < 0 || m_nLevel >= static_cast<int>(m_aLevels.size())) return;
  m_pAlways->SetValue(m_aLevels[m_nLevel].bAlways);
  m_pBreadth->SetValue(m_aLevels[m_nLevel].bBreadth);
  m_pDepth->SetValue(m_aLevels[m_nLevel].bDepth);
}

void CDlgNumberingStyle::OnListSchemes(wxListEvent& event) {
  m_nScheme = static_cast<int>(event.GetIndex());
  UpdateControlStates();
}

// The array grows first and returns the new level's index; a negative result means nothing was
// added. Index 2 becomes row 2 with the text "3". Select comes last, since its event reads the new
// entry's flags from the array.
void CDlgNumberingStyle::OnAddLevel(wxCommandEvent&) {
  const int level = tNumberingAddLevel(m_aLevels, m_nScheme);
  if (level < 0) return;
  m_pLevels->InsertItem(level, wxString::Format(L"%d", level + 1));
  m_pLevels->SetItem(level, 1, wxString(tGetAutoNumberStyleName(m_nScheme)));
  Select(m_pLevels, level);
}

void CDlgNumberingStyle::OnReplaceLevel(wxCommandEvent&) {
  if (!tNumberingReplaceLevel(m_aLevels, m_nLevel, m_nScheme)) return;
  m_pLevels->SetItem(m_nLevel, 1, wxString(tGetAutoNumberStyleName(m_nScheme)));
  tFitColumnsToClientWidth(m_pLevels, {50, 60});
}

void CDlgNumberingStyle::OnRemoveLevel(wxCommandEvent&) {
  if (!tNumberingRemoveLevel(m_aLevels, m_nLevel)) return;
  m_pLevels->DeleteItem(m_nLevel);
  // The selected row is gone, so the index must not linger: it would now point at the next level
  // or past the end. The level controls stay disabled until another row is selected.
  m_nLevel = -1;
  // The rows below moved up but kept their old texts. Removing the second of three leaves "1" and
  // "3", which this turns into "1" and "2".
  for (int i = 0; i < m_pLevels->GetItemCount(); ++i) m_pLevels->SetItemText(i, wxString::Format(L"%d", i + 1));
  UpdateControlStates();
}

// Like the two handlers below, stores the box's new state at once in the selected level. The boxes
// are enabled only while m_nLevel is 0 or more.
void CDlgNumberingStyle::OnCheckAlways(wxCommandEvent& event) {
  tNumberingSetFlag(m_aLevels, m_nLevel, NUMBERING_ALWAYS, event.IsChecked());
}
void CDlgNumberingStyle::OnCheckBreadth(wxCommandEvent& event) {
  tNumberingSetFlag(m_aLevels, m_nLevel, NUMBERING_BREADTH, event.IsChecked());
}
void CDlgNumberingStyle::OnCheckDepth(wxCommandEvent& event) {
  tNumberingSetFlag(m_aLevels, m_nLevel, NUMBERING_DEPTH, event.IsChecked());
}

// Created on first use and shared by all instances, so the ids stay the same for each dialog
// opened.
const CControlIds& CDlgNumberingStyle::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
