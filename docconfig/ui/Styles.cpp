#include "docconfig/ui/Styles.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/DataImages.h"
#include "common/ui/ControlHelpers.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/DlgNumberingStyle.h"
#include "docconfig/ui/DlgStyleSets.h"
#include "docconfig/ui/StylesAdvanced.h"
#include "docconfig/ui/StylesBorders.h"
#include "docconfig/ui/StylesIndents.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/docstyles/FontInfo.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/unicode/Fonts.h"

using docconfig::Tr;

namespace {

tcEvent* const kStyleEvents[] = {&Evt_ElementsReordered,        &Evt_ElementDeleted,          &Evt_ElementAdded,
                            &Evt_ElementRenamed,           &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
                            &Evt_ElementAttributesChanged, &Evt_ElementChildOrderChanged, &Evt_StyleSetRenamed,
                            &Evt_StyleSetDeleted,          &Evt_StyleSetAdded};

const long kStyleSelected = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// A label that does not wrap at its spaces.
wxString MakeNonBreakingLabel(const wxString& s) {
  wxString out(s);
  out.Replace(L" ", wxString(wchar_t(0xA0)));
  return out;
}

// A menu text without its accelerator: cut at the tab, without "&".
wxString StripMenuAccelerator(const wxString& s) {
  wxString out = s.BeforeFirst(L'\t');
  out.Replace(L"&", L"");
  return out;
}

struct SChoiceDef {
  teStyleChoice choice;
  int id;
  const char* label;
  bool menuText;  // the key is the formatting toolbar's as well
  const wchar_t* name;
};

const SChoiceDef kChoices[] = {
    {STYLECHOICE_FONT, CStyles::Id(CStyles::ID_CHOICE_FONT), "STYLE_FONT", false, L"Choice_FontFace"},
    {STYLECHOICE_FONTSIZE, CStyles::Id(CStyles::ID_CHOICE_FONTSIZE), "STYLE_FONTSIZE", false, L"Choice_FontSize"},
    {STYLECHOICE_BOLD, CStyles::Id(CStyles::ID_CHOICE_BOLD), "STYLE_BOLD", true, L"Choice_Bold"},
    {STYLECHOICE_ITALIC, CStyles::Id(CStyles::ID_CHOICE_ITALIC), "STYLE_ITALICS", true, L"Choice_Italics"},
    {STYLECHOICE_UNDERLINE, CStyles::Id(CStyles::ID_CHOICE_UNDERLINE), "STYLE_UNDERLINE", true, L"Choice_Underline"},
    {STYLECHOICE_SUPERSCRIPT, CStyles::Id(CStyles::ID_CHOICE_SUPERSCRIPT), "STYLE_SUPERSCRIPT", true, L"Choice_Superscript"},
    {STYLECHOICE_SUBSCRIPT, CStyles::Id(CStyles::ID_CHOICE_SUBSCRIPT), "STYLE_SUBSCRIPT", true, L"Choice_Subscript"},
    {STYLECHOICE_SMALLCAPS, CStyles::Id(CStyles::ID_CHOICE_SMALLCAPS), "STYLE_SMALLCAPS", false, L"Choice_SmallCaps"},
    {STYLECHOICE_CAPS, CStyles::Id(CStyles::ID_CHOICE_CAPS), "STYLE_ALLCAPS", false, L"Choice_AllCaps"},
};

struct STextDef {
  teStyleText text;
  int id;
  const wchar_t* name;
};

const STextDef kTexts[] = {
    {STYLETEXT_BEFOREI, CStyles::Id(CStyles::ID_TEXT_BEFOREI), L"Text_BeforeI"},
    {STYLETEXT_AFTERI, CStyles::Id(CStyles::ID_TEXT_AFTERI), L"Text_AfterI"},
    {STYLETEXT_BEFOREO, CStyles::Id(CStyles::ID_TEXT_BEFOREO), L"Text_BeforeO"},
    {STYLETEXT_AFTERO, CStyles::Id(CStyles::ID_TEXT_AFTERO), L"Text_AfterO"},
    {STYLETEXT_COLOURF, CStyles::Id(CStyles::ID_TEXT_COLOURF), L"Text_ColourF"},
    {STYLETEXT_COLOURB, CStyles::Id(CStyles::ID_TEXT_COLOURB), L"Text_ColourB"},
    {STYLETEXT_BEFOREG, CStyles::Id(CStyles::ID_TEXT_BEFOREG), L"Text_BeforeG"},
    {STYLETEXT_AFTERG, CStyles::Id(CStyles::ID_TEXT_AFTERG), L"Text_AfterG"},
    {STYLETEXT_BETWEEN, CStyles::Id(CStyles::ID_TEXT_BETWEEN), L"Text_Between"},
};

}  // namespace

CStyles::CStyles(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      m_RefreshTimer(this) {
  for (tcEvent* e : kStyleEvents) e->AddHandler(this, &CStyles::OnDocumentEvent);
  Bind(wxEVT_TIMER, &CStyles::OnRefreshTimer, this, m_RefreshTimer.GetId());
}

CStyles::~CStyles() {
  m_RefreshTimer.Stop();
  FlushStyleChange();
  for (tcEvent* e : kStyleEvents) e->RemoveHandler(this);
}

void CStyles::Init(tcDocument* doc) {
  tcWindowPaintFreezer freeze(this);
  m_pDoc = doc;
  m_nCurrentStyleSet = doc ? doc->GetCurrentStyleSet() : -1;
  m_pCurrentStyleSet = doc ? doc->GetStyleSet(m_nCurrentStyleSet) : nullptr;

  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  m_pStyleSetList = new wxListCtrl(this, Id(ID_LIST_STYLESETS), wxDefaultPosition, wxSize(200, 140),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pStyleSetList->AppendColumn(Tr("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 190);
  m_pEditStyleSets = new wxButton(this, Id(ID_EDIT_STYLESETS), Tr("STYLESETS_EDIT"));
  m_pStylesList = new wxListCtrl(this, Id(ID_LIST_STYLES), wxDefaultPosition, wxSize(200, -1),
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pStylesList->AppendColumn(Tr("STYLES_LIST_STYLES"), wxLIST_FORMAT_LEFT, 110);
  m_pStylesList->AppendColumn(Tr("STYLES_LIST_TYPE"), wxLIST_FORMAT_LEFT, 120);
  left->Add(m_pStyleSetList, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pEditStyleSets, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pStylesList, 1, wxEXPAND | wxALL, 1);

  wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
  m_pSignpost = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_READONLY | wxSTATIC_BORDER);
  tTryAdjustFont(m_pSignpost, true, 2);
  m_pNotebook = new wxNotebook(this, wxID_ANY);
  right->Add(m_pSignpost, 0, wxEXPAND | wxALL, 1);
  right->Add(m_pNotebook, 1, wxEXPAND | wxALL, 1);

  // Tab pictures that this installation has; a missing one leaves its tab bare.
  int generalImage = -1;
  const std::wstring picture = tDataImageFile(g_AppFolders.sDataPath, L"Images/Menu/Styles.png");
  wxImage image;
  if (!picture.empty() && image.LoadFile(wxString(picture), wxBITMAP_TYPE_PNG)) {
    wxImageList* images = new wxImageList(16, 16);
    generalImage = images->Add(wxBitmap(image.Scale(16, 16, wxIMAGE_QUALITY_HIGH)));
    m_pNotebook->AssignImageList(images);
  }
  wxScrolledWindow* general = new wxScrolledWindow(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL);
  general->SetScrollRate(20, 20);
  // A narrow notebook scrolls the tab instead of widening the dialog.
  general->SetMinSize(wxSize(100, 100));
  m_pNotebook->AddPage(general, Tr("STYLES_GENERAL"), true, generalImage);
  BuildGeneralTab(general);
  m_pIndents = new CStylesIndents(m_pNotebook);
  m_pIndents->Init(doc, this);
  m_pNotebook->AddPage(m_pIndents, Tr("STYLES_INDENTS"), false);
  m_pBorders = new CStylesBorders(m_pNotebook);
  m_pBorders->Init(doc, this);
  m_pNotebook->AddPage(m_pBorders, Tr("STYLES_BORDERS"), false);
  m_pAdvanced = new CStylesAdvanced(m_pNotebook);
  m_pAdvanced->Init(doc, this);
  m_pNotebook->AddPage(m_pAdvanced, L"Smart-styles [" + Tr("GENERIC_ADVANCED") + L"]", false);
  Bind(wxEVT_BUTTON, &CStyles::OnNextSmartStyle, this, CStylesAdvanced::Id(CStylesAdvanced::ID_NEXT));
  Bind(wxEVT_BUTTON, &CStyles::OnPreviousSmartStyle, this, CStylesAdvanced::Id(CStylesAdvanced::ID_PREVIOUS));

  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 0, wxEXPAND);
  top->Add(right, 1, wxEXPAND);
  SetSizer(top);

  m_pStyleSetList->Bind(wxEVT_LIST_ITEM_SELECTED, &CStyles::OnListStyleSets, this);
  m_pStylesList->Bind(wxEVT_LIST_ITEM_SELECTED, &CStyles::OnListStyles, this);
  Bind(wxEVT_BUTTON, &CStyles::OnEditStyleSets, this, Id(ID_EDIT_STYLESETS));
  m_ControlMap.AddControl(L"List_StyleSets", m_pStyleSetList, Id(ID_LIST_STYLESETS));
  m_ControlMap.AddControl(L"List_Styles", m_pStylesList, Id(ID_LIST_STYLES));

  Layout();
  AddAllStyleSets();
  AddAllStyles();
  UpdateEnabledStates();
}

void CStyles::BuildGeneralTab(wxWindow* parent) {
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  std::vector<std::wstring> documentFonts, installed = tGetFontFaces();
  tsFontInfo info;
  if (tGetFontInfo(m_pDoc, info)) documentFonts.assign(info.fonts.begin(), info.fonts.end());

  auto labelled = [&](const SChoiceDef& d) {
    wxString label = Tr(d.label);
    if (d.menuText) label = StripMenuAccelerator(label);
    wxBoxSizer* cell = new wxBoxSizer(wxHORIZONTAL);
    cell->Add(new wxStaticText(parent, wxID_ANY, MakeNonBreakingLabel(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    cell->AddStretchSpacer(0);
    const bool wideStart = d.choice == STYLECHOICE_FONT || d.choice == STYLECHOICE_FONTSIZE;
    wxChoice* c = new wxChoice(parent, d.id, wxDefaultPosition, wideStart ? wxSize(50, -1) : wxDefaultSize);
    for (const std::wstring& e : tStyleChoiceEntries(d.choice, documentFonts, installed)) c->Append(wxString(e));
    c->SetSelection(0);
    // Long font names widen the choice only as far as the tab allows.
    c->SetMinSize(wxSize(80, -1));
    m_pChoices[d.choice] = c;
    m_ControlMap.AddControl(d.name, c, d.id);
    cell->Add(c, 1, wxEXPAND | wxALL, 2);
    return cell;
  };
  // Rows of two cells: font | size, bold | superscript, italic | subscript,
  // underline | small capitals, numbering | capitals.
  wxFlexGridSizer* grid = new wxFlexGridSizer(2, 2, 2);
  grid->AddGrowableCol(0, 1);
  grid->AddGrowableCol(1, 1);
  const int order[][2] = {{0, 1}, {2, 5}, {3, 6}, {4, 7}};
  for (const auto& pair : order) {
    grid->Add(labelled(kChoices[pair[0]]), 1, wxEXPAND);
    grid->Add(labelled(kChoices[pair[1]]), 1, wxEXPAND);
  }
  wxBoxSizer* numbering = new wxBoxSizer(wxHORIZONTAL);
  numbering->Add(new wxStaticText(parent, wxID_ANY, MakeNonBreakingLabel(Tr("STYLE_NUMBERING"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pNumbering = new wxButton(parent, Id(ID_EDIT_NUMBERING), L"Edit Numbering");
  numbering->Add(m_pNumbering, 1, wxEXPAND | wxALL, 2);
  grid->Add(numbering, 1, wxEXPAND);
  grid->Add(labelled(kChoices[8]), 1, wxEXPAND);
  column->Add(grid, 0, wxEXPAND | wxALL, 3);

  auto text = [&](teStyleText which, wxWindow* p) {
    for (const STextDef& d : kTexts)
      if (d.text == which) {
        const bool colour = which == STYLETEXT_COLOURF || which == STYLETEXT_COLOURB;
        wxTextCtrl* t = new wxTextCtrl(p, d.id, wxEmptyString, wxDefaultPosition, colour ? wxSize(90, -1) : wxDefaultSize);
        m_pTexts[which] = t;
        m_ControlMap.AddControl(d.name, t, d.id);
        return t;
      }
    return static_cast<wxTextCtrl*>(nullptr);
  };

  // Colours: field, swatch, clear.
  column->Add(new wxStaticLine(parent, wxID_ANY), 0, wxEXPAND | wxALL, 3);
  wxFlexGridSizer* colours = new wxFlexGridSizer(4, 2, 2);
  colours->AddGrowableCol(0, 1);
  for (bool background : {false, true}) {
    colours->Add(new wxStaticText(parent, wxID_ANY, MakeNonBreakingLabel(Tr(background ? "STYLE_COLOURB" : "STYLE_COLOURF"))),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    colours->Add(text(background ? STYLETEXT_COLOURB : STYLETEXT_COLOURF, parent), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    wxButton* swatch = new wxButton(parent, background ? Id(ID_PICK_COLOURB) : Id(ID_PICK_COLOURF), L"...", wxDefaultPosition,
                                    wxSize(64, -1), wxBORDER_SIMPLE);
    wxButton* clear = new wxButton(parent, background ? Id(ID_CLEAR_COLOURB) : Id(ID_CLEAR_COLOURF), Tr("STYLE_CLEARCOLOUR"));
    (background ? m_pSwatchB : m_pSwatchF) = swatch;
    (background ? m_pClearB : m_pClearF) = clear;
    colours->Add(swatch, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    colours->Add(clear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  }
  m_DefaultSwatchColour = wxColour();
  column->Add(colours, 0, wxEXPAND | wxALL, 3);

  // The texts around a value.
  column->Add(new wxStaticLine(parent, wxID_ANY), 0, wxEXPAND | wxALL, 3);
  wxFlexGridSizer* around = new wxFlexGridSizer(2, 2, 2);
  around->AddGrowableCol(0, 1);
  around->AddGrowableCol(1, 1);
  const std::pair<const char*, teStyleText> pairs[][2] = {
      {{"STYLE_BEFOREI", STYLETEXT_BEFOREI}, {"STYLE_AFTERI", STYLETEXT_AFTERI}},
      {{"STYLE_BEFOREO", STYLETEXT_BEFOREO}, {"STYLE_AFTERO", STYLETEXT_AFTERO}}};
  for (const auto& row : pairs) {
    around->Add(new wxStaticText(parent, wxID_ANY, Tr(row[0].first)), 0, wxALL, 2);
    around->Add(new wxStaticText(parent, wxID_ANY, Tr(row[1].first)), 0, wxALL, 2);
    around->Add(text(row[0].second, parent), 1, wxEXPAND | wxALL, 2);
    around->Add(text(row[1].second, parent), 1, wxEXPAND | wxALL, 2);
  }
  column->Add(around, 0, wxEXPAND | wxALL, 3);

  // Several values shown together.
  column->Add(new wxStaticLine(parent, wxID_ANY), 0, wxEXPAND | wxALL, 3);
  wxStaticBoxSizer* multiple = new wxStaticBoxSizer(wxVERTICAL, parent, Tr("STYLE_MULTIPLE"));
  wxWindow* box = multiple->GetStaticBox();
  wxFlexGridSizer* group = new wxFlexGridSizer(2, 2, 2);
  group->AddGrowableCol(0, 1);
  group->AddGrowableCol(1, 1);
  group->Add(new wxStaticText(box, wxID_ANY, Tr("STYLE_MULTIPLE_BEFORE")), 0, wxALL, 2);
  group->Add(new wxStaticText(box, wxID_ANY, Tr("STYLE_MULTIPLE_AFTER")), 0, wxALL, 2);
  group->Add(text(STYLETEXT_BEFOREG, box), 1, wxEXPAND | wxALL, 2);
  group->Add(text(STYLETEXT_AFTERG, box), 1, wxEXPAND | wxALL, 2);
  multiple->Add(group, 0, wxEXPAND);
  multiple->Add(new wxStaticText(box, wxID_ANY, Tr("STYLE_MULTIPLE_BETWEEN")), 0, wxALL, 2);
  multiple->Add(text(STYLETEXT_BETWEEN, box), 0, wxEXPAND | wxALL, 2);
  column->Add(multiple, 0, wxEXPAND | wxALL, 3);
  parent->SetSizer(column);
  column->FitInside(parent);

  const std::pair<int, void (CStyles::*)(wxCommandEvent&)> choices[] = {
      {Id(ID_CHOICE_FONT), &CStyles::OnChoiceFont},           {Id(ID_CHOICE_FONTSIZE), &CStyles::OnChoiceFontSize},
      {Id(ID_CHOICE_BOLD), &CStyles::OnChoiceBold},           {Id(ID_CHOICE_ITALIC), &CStyles::OnChoiceItalic},
      {Id(ID_CHOICE_UNDERLINE), &CStyles::OnChoiceUnderline}, {Id(ID_CHOICE_SUPERSCRIPT), &CStyles::OnChoiceSuperscript},
      {Id(ID_CHOICE_SUBSCRIPT), &CStyles::OnChoiceSubscript}, {Id(ID_CHOICE_SMALLCAPS), &CStyles::OnChoiceSmallCaps},
      {Id(ID_CHOICE_CAPS), &CStyles::OnChoiceCaps}};
  for (const auto& c : choices) parent->Bind(wxEVT_CHOICE, c.second, this, c.first);
  const std::pair<int, void (CStyles::*)(wxCommandEvent&)> texts[] = {
      {Id(ID_TEXT_BEFOREI), &CStyles::OnTextBeforeI}, {Id(ID_TEXT_AFTERI), &CStyles::OnTextAfterI},
      {Id(ID_TEXT_BEFOREO), &CStyles::OnTextBeforeO}, {Id(ID_TEXT_AFTERO), &CStyles::OnTextAfterO},
      {Id(ID_TEXT_COLOURF), &CStyles::OnTextColourF}, {Id(ID_TEXT_COLOURB), &CStyles::OnTextColourB},
      {Id(ID_TEXT_BEFOREG), &CStyles::OnTextBeforeG}, {Id(ID_TEXT_AFTERG), &CStyles::OnTextAfterG},
      {Id(ID_TEXT_BETWEEN), &CStyles::OnTextBetween}};
  for (const auto& t : texts) parent->Bind(wxEVT_TEXT, t.second, this, t.first);
  parent->Bind(wxEVT_BUTTON, &CStyles::OnPickColourF, this, Id(ID_PICK_COLOURF));
  parent->Bind(wxEVT_BUTTON, &CStyles::OnPickColourB, this, Id(ID_PICK_COLOURB));
  parent->Bind(wxEVT_BUTTON, &CStyles::OnClearColourF, this, Id(ID_CLEAR_COLOURF));
  parent->Bind(wxEVT_BUTTON, &CStyles::OnClearColourB, this, Id(ID_CLEAR_COLOURB));
  parent->Bind(wxEVT_BUTTON, &CStyles::OnEditNumbering, this, Id(ID_EDIT_NUMBERING));
}

// ---------------------------------------------------------------------------
// Lists

void CStyles::AddAllStyleSets() {
  tcDebugInfo scope("CStyles::AddAllStyleSets");
  m_pCurrentStyleSet = nullptr;
  const int count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
  const int remembered = tStyleSetIndexToSelect(m_nCurrentStyleSet, count);
  m_nCurrentStyleSet = -1;
  m_pStyleSetList->DeleteAllItems();
  for (int i = 0; i < count; ++i) m_pStyleSetList->InsertItem(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  if (remembered >= 0) {
    m_pStyleSetList->SetItemState(remembered, kStyleSelected, kStyleSelected);
    m_nCurrentStyleSet = remembered;
  }
}

void CStyles::AddAllStyles() {
  tcDebugInfo scope("CStyles::AddAllStyles");
  m_pStylesList->DeleteAllItems();
  m_nCurrentRow = -1;
  m_aRows = tBuildStyleRows(m_pDoc ? m_pDoc->GetDTD() : nullptr);
  wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  unsigned char r = window.Red(), g = window.Green(), b = window.Blue(), a = window.Alpha();
  tDarkenColour(r, g, b, a, 16);
  const wxColour darker(r, g, b, a);
  for (size_t i = 0; i < m_aRows.size(); ++i) {
    const tsStyleRow& row = m_aRows[i];
    const long line = static_cast<long>(i);
    if (!row.pAttribute) {
      m_pStylesList->InsertItem(line, wxString(row.pElement->GetName()));
      m_pStylesList->SetItem(line, 1, Tr("STYLE_ELEMENT"));
      m_pStylesList->SetItemBackgroundColour(line, darker);
    } else {
      m_pStylesList->InsertItem(line, L"    " + wxString(row.pAttribute->GetName()));
      m_pStylesList->SetItem(line, 1, Tr(row.pAttribute->GetType() == 1 ? "STYLE_ATTRIBUTE_INTEGER" : "STYLE_ATTRIBUTE"));
    }
  }
  // Every name readable: the columns as wide as their texts, the list as
  // wide as its columns.
  int total = 0;
  for (int c = 0; c < 2; ++c) {
    m_pStylesList->SetColumnWidth(c, wxLIST_AUTOSIZE);
    const int content = m_pStylesList->GetColumnWidth(c);
    m_pStylesList->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    const int width = std::max({content, m_pStylesList->GetColumnWidth(c), c == 0 ? 110 : 60}) + 8;
    m_pStylesList->SetColumnWidth(c, width);
    total += width;
  }
  const int wide = std::max(200, total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) + 4);
  if (m_pStylesList->GetMinSize().GetWidth() != wide) {
    m_pStylesList->SetMinSize(wxSize(wide, -1));
    m_pStyleSetList->SetMinSize(wxSize(wide, 140));
    Layout();
  }
}

tcStyle* CStyles::GetStyle(int row) {
  if (row < 0 || row >= static_cast<int>(m_aRows.size()) || !m_pCurrentStyleSet) return nullptr;
  return tGetRowStyle(m_pCurrentStyleSet, m_aRows[row]);
}

void CStyles::SelectRow(int row) {
  if (row < 0 || row >= m_pStylesList->GetItemCount()) return;
  m_pStylesList->SetItemState(row, kStyleSelected, kStyleSelected);
}

void CStyles::OnListStyleSets(wxListEvent& event) {
  tcLog::Log(L"CStyles::OnListStyleSets");
  FlushStyleChange();
  m_nCurrentStyleSet = static_cast<int>(event.GetIndex());
  // The row to find again in the new set.
  tsStyleRow keep;
  if (tcStyle* style = GetStyle(m_nCurrentRow)) keep = m_aRows[m_nCurrentRow];
  m_pCurrentStyleSet = m_pDoc ? m_pDoc->GetStyleSet(m_nCurrentStyleSet) : nullptr;
  AddAllStyles();
  UpdateEnabledStates();
  if (keep.pElement) {
    for (size_t i = 0; i < m_aRows.size(); ++i) {
      if (m_aRows[i].pElement != keep.pElement || m_aRows[i].pAttribute != keep.pAttribute) continue;
      SelectRow(static_cast<int>(i));
      const int below = static_cast<int>(i) + keep.pElement->GetNumAttributes();
      if (below < m_pStylesList->GetItemCount()) m_pStylesList->EnsureVisible(below);
      m_pStylesList->EnsureVisible(static_cast<long>(i));
      break;
    }
  }
  UpdateCurrentStyleSignpost();
}

void CStyles::OnEditStyleSets(wxCommandEvent&) {
  FlushStyleChange();
  CDlgStyleSets dialog(m_pDoc, this);
  dialog.ShowModal();
  UpdateCurrentStyleSignpost();
}

void CStyles::OnListStyles(wxListEvent& event) {
  FlushStyleChange();
  m_nCurrentRow = static_cast<int>(event.GetIndex());
  UpdateEnabledStates();
  UpdateCurrentStyleSignpost();
  if (m_nCurrentRow >= 0) LoadStyle();
}

void CStyles::SelectElement(tcElement* element) {
  if (element == m_pFollowedElement) return;
  m_pFollowedElement = element;
  for (size_t i = 0; i < m_aRows.size(); ++i) {
    if (m_aRows[i].pElement != element) continue;
    SelectRow(static_cast<int>(i));
    const int below = static_cast<int>(i) + (element ? element->GetNumAttributes() : 0);
    if (below < m_pStylesList->GetItemCount()) m_pStylesList->EnsureVisible(below);
    m_pStylesList->EnsureVisible(static_cast<long>(i));
    break;
  }
}

void CStyles::UpdateCurrentStyleSignpost() {
  const tsStyleRow* row =
      m_nCurrentRow >= 0 && m_nCurrentRow < static_cast<int>(m_aRows.size()) ? &m_aRows[m_nCurrentRow] : nullptr;
  m_pSignpost->ChangeValue(wxString(tStyleSignpost(m_pCurrentStyleSet, row)));
}

void CStyles::UpdateEnabledStates() {
  if (m_pIndents) m_pIndents->StylesChanged();
  if (m_pBorders) m_pBorders->StylesChanged();
  if (m_pAdvanced) m_pAdvanced->StylesChanged();
  m_pStylesList->Enable(m_pCurrentStyleSet != nullptr);
  const tsStyleRow* row =
      m_nCurrentRow >= 0 && m_nCurrentRow < static_cast<int>(m_aRows.size()) ? &m_aRows[m_nCurrentRow] : nullptr;
  const tsStyleRowAbilities can = tStyleRowAbilities(m_pCurrentStyleSet, row);
  for (wxChoice* c : m_pChoices) c->Enable(can.bEditable);
  for (teStyleText t : {STYLETEXT_BEFOREI, STYLETEXT_AFTERI, STYLETEXT_BEFOREO, STYLETEXT_AFTERO, STYLETEXT_COLOURF,
                        STYLETEXT_COLOURB})
    m_pTexts[t]->Enable(can.bEditable);
  for (wxButton* b : {m_pSwatchF, m_pSwatchB, m_pClearF, m_pClearB}) b->Enable(can.bEditable);
  m_pNumbering->Enable(can.bNumbering);
  for (teStyleText t : {STYLETEXT_BEFOREG, STYLETEXT_AFTERG, STYLETEXT_BETWEEN}) m_pTexts[t]->Enable(can.bMultiple);
  UpdateColourButtons();
}

void CStyles::UpdateColourButtons() {
  tcStyle* style = GetStyle(m_nCurrentRow);
  for (bool background : {false, true}) {
    const std::wstring colour = style ? (background ? style->GetColourB() : style->GetColourF()) : std::wstring();
    wxButton* swatch = background ? m_pSwatchB : m_pSwatchF;
    swatch->SetBackgroundColour(colour.size() == 6 ? HexToColour(wxString(colour)) : m_DefaultSwatchColour);
    // The label stays readable on its own colour.
    swatch->SetForegroundColour(colour.size() == 6 ? (tIsColourDarkish(colour) ? *wxWHITE : *wxBLACK) : wxColour());
    swatch->SetLabel(wxString(tColourSwatchLabel(colour)));
  }
}

// ---------------------------------------------------------------------------
// The General tab

void CStyles::LoadStyle() {
  wxWindow* focus = wxWindow::FindFocus();
  tcStyle* style = GetStyle(m_nCurrentRow);
  for (int c = 0; c < STYLECHOICE_COUNT; ++c) {
    std::vector<std::wstring> entries;
    for (unsigned i = 0; i < m_pChoices[c]->GetCount(); ++i) entries.push_back(m_pChoices[c]->GetString(i).ToStdWstring());
    const int index = tStyleChoiceIndex(style, static_cast<teStyleChoice>(c), entries);
    // A value without an entry (a size outside the list, an unknown font)
    // keeps the entry shown before.
    if (index >= 0) m_pChoices[c]->SetSelection(index);
  }
  m_bLoading = true;
  for (int t = 0; t < STYLETEXT_COUNT; ++t)
    m_pTexts[t]->SetValue(wxString(tGetStyleText(style, static_cast<teStyleText>(t))));
  m_bLoading = false;
  if (focus) focus->SetFocus();
}

void CStyles::WriteChoice(teStyleChoice which, wxCommandEvent& e) {
  tcStyle* style = GetStyle(m_nCurrentRow);
  if (!style) return;
  tApplyStyleChoice(style, which, e.GetSelection(), e.GetString().ToStdWstring());
  FlushStyleChange();
  tStyleChanged(m_pDoc, style, true);
}

void CStyles::WriteText(teStyleText which) {
  if (m_bLoading) return;
  tcStyle* style = GetStyle(m_nCurrentRow);
  if (!style) return;
  tSetStyleText(style, which, m_pTexts[which]->GetValue().ToStdWstring());
  if (which == STYLETEXT_COLOURF || which == STYLETEXT_COLOURB) UpdateColourButtons();
  StyleTyped(style);
}

void CStyles::StyleTyped(tcStyle* style) {
  tStyleChanged(m_pDoc, style, false);
  m_bRefreshPending = true;
  m_RefreshTimer.StartOnce(kRefreshDelayMs);
}

void CStyles::FlushStyleChange() {
  m_RefreshTimer.Stop();
  if (!m_bRefreshPending) return;
  m_bRefreshPending = false;
  tStyleChanged(m_pDoc, nullptr, true);
}

void CStyles::OnRefreshTimer(wxTimerEvent&) { FlushStyleChange(); }

void CStyles::OnChoiceFont(wxCommandEvent& e) { WriteChoice(STYLECHOICE_FONT, e); }
void CStyles::OnChoiceFontSize(wxCommandEvent& e) { WriteChoice(STYLECHOICE_FONTSIZE, e); }
void CStyles::OnChoiceBold(wxCommandEvent& e) { WriteChoice(STYLECHOICE_BOLD, e); }
void CStyles::OnChoiceItalic(wxCommandEvent& e) { WriteChoice(STYLECHOICE_ITALIC, e); }
void CStyles::OnChoiceUnderline(wxCommandEvent& e) { WriteChoice(STYLECHOICE_UNDERLINE, e); }
void CStyles::OnChoiceSuperscript(wxCommandEvent& e) { WriteChoice(STYLECHOICE_SUPERSCRIPT, e); }
void CStyles::OnChoiceSubscript(wxCommandEvent& e) { WriteChoice(STYLECHOICE_SUBSCRIPT, e); }
void CStyles::OnChoiceSmallCaps(wxCommandEvent& e) { WriteChoice(STYLECHOICE_SMALLCAPS, e); }
void CStyles::OnChoiceCaps(wxCommandEvent& e) { WriteChoice(STYLECHOICE_CAPS, e); }
void CStyles::OnTextBeforeI(wxCommandEvent&) { WriteText(STYLETEXT_BEFOREI); }
void CStyles::OnTextAfterI(wxCommandEvent&) { WriteText(STYLETEXT_AFTERI); }
void CStyles::OnTextBeforeO(wxCommandEvent&) { WriteText(STYLETEXT_BEFOREO); }
void CStyles::OnTextAfterO(wxCommandEvent&) { WriteText(STYLETEXT_AFTERO); }
void CStyles::OnTextColourF(wxCommandEvent&) { WriteText(STYLETEXT_COLOURF); }
void CStyles::OnTextColourB(wxCommandEvent&) { WriteText(STYLETEXT_COLOURB); }
void CStyles::OnTextBeforeG(wxCommandEvent&) { WriteText(STYLETEXT_BEFOREG); }
void CStyles::OnTextAfterG(wxCommandEvent&) { WriteText(STYLETEXT_AFTERG); }
void CStyles::OnTextBetween(wxCommandEvent&) { WriteText(STYLETEXT_BETWEEN); }

void CStyles::PickColour(teStyleText which) {
  const wxColour start = HexToColour(m_pTexts[which]->GetValue());
  const wxColour chosen = wxGetColourFromUser(this, start, wxEmptyString);
  if (!chosen.IsOk()) return;
  m_pTexts[which]->SetValue(wxString(tColourToHexString(chosen)));
}

void CStyles::OnPickColourF(wxCommandEvent&) { PickColour(STYLETEXT_COLOURF); }
void CStyles::OnPickColourB(wxCommandEvent&) { PickColour(STYLETEXT_COLOURB); }
void CStyles::OnClearColourF(wxCommandEvent&) { m_pTexts[STYLETEXT_COLOURF]->SetValue(wxEmptyString); }
void CStyles::OnClearColourB(wxCommandEvent&) { m_pTexts[STYLETEXT_COLOURB]->SetValue(wxEmptyString); }

void CStyles::OnEditNumbering(wxCommandEvent&) {
  if (m_nCurrentRow < 0 || m_nCurrentRow >= static_cast<int>(m_aRows.size()) || !m_pCurrentStyleSet) return;
  const tsStyleRow row = m_aRows[m_nCurrentRow];
  if (!row.pAttribute || !GetStyle(m_nCurrentRow)) return;
  FlushStyleChange();
  CDlgNumberingStyle dialog(m_pDoc, this, row.pElement, row.pAttribute, m_pCurrentStyleSet);
  if (dialog.ShowModal() == wxID_CANCEL) return;
  if (tcStyleAttribute* s = m_pCurrentStyleSet->FindAttributeStyle((int32_t)row.pElement->GetID(),
                                                                   (int32_t)row.pAttribute->GetID()))
    s->aAutoNumber = dialog.GetLevels();
  tStyleChanged(m_pDoc, GetStyle(m_nCurrentRow), true);
}

void CStyles::OnNextSmartStyle(wxCommandEvent&) {
  tcDebugInfo scope("CStyles::OnNextSmartStyle");
  const int row = tFindSmartStyleRow(m_pCurrentStyleSet, m_aRows, m_nCurrentRow, true);
  if (row < 0) return;
  SelectRow(row);
  m_pStylesList->EnsureVisible(row);
  m_pStylesList->SetFocus();
}

void CStyles::OnPreviousSmartStyle(wxCommandEvent&) {
  tcDebugInfo scope("CStyles::OnPreviousSmartStyle");
  const int row = tFindSmartStyleRow(m_pCurrentStyleSet, m_aRows, m_nCurrentRow, false);
  if (row < 0) return;
  SelectRow(row);
  m_pStylesList->EnsureVisible(row);
  m_pStylesList->SetFocus();
}

void CStyles::OnDocumentEvent(tcEvent* evt, void* owner, void*, void*) {
  CStyles* page = static_cast<CStyles*>(owner);
  if (!page->m_pStyleSetList) return;  // not built yet
  page->FlushStyleChange();
  if (evt == &Evt_StyleSetRenamed || evt == &Evt_StyleSetAdded || evt == &Evt_StyleSetDeleted) page->AddAllStyleSets();
  page->AddAllStyles();
  page->UpdateEnabledStates();
}

const CControlIds& CStyles::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
