/*
 * Edits a tcOperandCompare in place: the handlers write each chosen field, operator or typed text
 * straight into it, and Changed then calls the listeners. Init has to follow the constructor, as
 * it creates the controls and stores the configuration the handlers work on. m_Fields links the
 * two field choices to attributes by index, with a null entry at 0 for the "-" row. A structure
 * event clears both chosen attributes, rebuilds those lists and tells the listeners.
 */
#include "search/ui/OperandCompareConfig.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/ui/ControlHelpers.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/search/OperandCompare.h"

namespace {
// The position in this list is the number kept in m_nOperator: choosing "<" stores 2. Reordering
// the texts would show an existing configuration under a different operator.
const wchar_t* const kOperators[] = {L"=",           L"!=",           L"<",
                                     L"<=",          L">",            L">=",
                                     L"contains",    L"not-contains", L"contained-in",
                                     L"not-contained-in", L"is-empty", L"is-not-empty"};
}  // namespace

COperandCompareConfig::COperandCompareConfig(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL | wxNO_BORDER) {
  kwLog(L"COperandCompareConfig::COperandCompareConfig");
  kwLog(L"[%p]", static_cast<void*>(this));
  // Events can arrive before Init has run; OnEvent ignores them while m_pConfig is null.
  g_EvtGroupDTD.AddHandlerAll(this, &COperandCompareConfig::OnEvent);
}

COperandCompareConfig::~COperandCompareConfig() {
  kwLog(L"COperandCompareConfig::~COperandCompareConfig");
  g_EvtGroupDTD.RemoveHandlerAll(this);
}

// Keeps both pointers without copying what they point to, so the document and configuration must
// stay alive while the page uses them. Call it once, as each call with a configuration creates a
// new set of controls. With a null configuration no controls are made.
void COperandCompareConfig::Init(tcDocument* doc, tcOperandCompare* config) {
  kwLog(L"COperandCompareConfig::Init");
  m_pDoc = doc;
  m_pConfig = config;
  if (!config) {
    kwLog(L"Assertion failed: m_pCompareConfig!=NULL");
    return;
  }
  // Two columns: value 1 with the operator under it, value 2 beside them.
  // One above the other they stood taller than the find page, which sets
  // the dialog's height, and on a 1024x768 screen the page scrolled.
  const int column = ColumnWidth();
  auto label = [this, column](wxWindow* parent, const char* key) {
    wxStaticText* text = new wxStaticText(parent, wxID_ANY, loc::Tr(key));
    // The text is saved before Wrap() puts line breaks into the label, because WrapLabels needs
    // the unbroken text to wrap it again at another width.
    m_Labels.push_back({text, text->GetLabel()});
    text->Wrap(column);
    return text;
  };
  wxFlexGridSizer* top = new wxFlexGridSizer(1, 2, 0, 0);
  top->AddGrowableCol(0, 1);
  top->AddGrowableCol(1, 1);
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  // The controls inside are children of the static box, not of the page. WrapLabels depends on
  // this when it takes a label's parent as the box to measure.
  wxStaticBoxSizer* box1 = new wxStaticBoxSizer(wxVERTICAL, this, loc::Tr("COMPARE_VALUE_1"));
  m_pAttr1 = new wxChoice(box1->GetStaticBox(), OperandCompareId(ID_COMPARE_ATTR1));
  box1->Add(m_pAttr1, 0, wxEXPAND | wxALL, 3);
  box1->Add(label(box1->GetStaticBox(), "COMPARE_RESULTS_OF_QUERY"), 0, wxLEFT | wxRIGHT | wxTOP, 3);
  m_pExpr1 = new CTextCtrl(box1->GetStaticBox(), OperandCompareId(ID_COMPARE_EXPR1), false, config->m_sExpr1, tGUID(),
                           wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
  box1->Add(m_pExpr1, 0, wxEXPAND | wxALL, 3);
  left->Add(box1, 0, wxEXPAND | wxBOTTOM, 4);

  m_pOperator = new wxChoice(this, OperandCompareId(ID_COMPARE_OPERATOR));
  for (const wchar_t* op : kOperators) m_pOperator->Append(op);
  m_pOperator->SetSelection(config->m_nOperator);
  left->Add(m_pOperator, 0, wxEXPAND);
  top->Add(left, 0, wxEXPAND | wxALL, 4);

  wxStaticBoxSizer* box2 = new wxStaticBoxSizer(wxVERTICAL, this, loc::Tr("COMPARE_VALUE_2"));
  m_pAttr2 = new wxChoice(box2->GetStaticBox(), OperandCompareId(ID_COMPARE_ATTR2));
  box2->Add(m_pAttr2, 0, wxEXPAND | wxALL, 3);
  box2->Add(label(box2->GetStaticBox(), "COMPARE_AGAINST_VALUE"), 0, wxLEFT | wxRIGHT | wxTOP, 3);
  m_pValue = new CTextCtrl(box2->GetStaticBox(), OperandCompareId(ID_COMPARE_VALUE), false, config->m_sValue, tGUID(),
                           wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
  box2->Add(m_pValue, 0, wxEXPAND | wxALL, 3);
  box2->Add(label(box2->GetStaticBox(), "COMPARE_AGAINST_QUERY"), 0, wxLEFT | wxRIGHT | wxTOP, 3);
  m_pExpr2 = new CTextCtrl(box2->GetStaticBox(), OperandCompareId(ID_COMPARE_EXPR2), false, config->m_sExpr2, tGUID(),
                           wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
  box2->Add(m_pExpr2, 0, wxEXPAND | wxALL, 3);
  top->Add(box2, 0, wxEXPAND | wxALL, 4);
  // The choices list every field of the structure: as wide as the longest
  // field's name, they would widen the columns and the dialog with them.
  for (wxChoice* c : {m_pAttr1, m_pAttr2, m_pOperator}) c->SetMinSize(wxSize(column, -1));
  SetSizer(top);
  // The find page sets the dialog's height; this page, taller than it on a
  // small screen, scrolls below the tabs rather than squeezing its boxes.
  tScrollWhereSmaller(this, true);
  // The labels wrap at the columns' width as laid out.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Skip() lets the window's own size handling go on. The wrapping waits until this event is
    // done, as the boxes get their new widths from the layout and would otherwise be measured at
    // the old ones.
    e.Skip();
    CallAfter([this] { WrapLabels(); });
  });

  RebuildFieldLists();
  // Bound after the controls have their first values, so filling them in does not write to the
  // configuration or call the listeners.
  Bind(wxEVT_CHOICE, &COperandCompareConfig::OnChoice, this, OperandCompareId(ID_COMPARE_OPERATOR));
  Bind(wxEVT_CHOICE, &COperandCompareConfig::OnChoice, this, OperandCompareId(ID_COMPARE_ATTR1));
  Bind(wxEVT_CHOICE, &COperandCompareConfig::OnChoice, this, OperandCompareId(ID_COMPARE_ATTR2));
  Bind(wxEVT_TEXT, &COperandCompareConfig::OnText, this, OperandCompareId(ID_COMPARE_VALUE));
  Bind(wxEVT_TEXT, &COperandCompareConfig::OnText, this, OperandCompareId(ID_COMPARE_EXPR1));
  Bind(wxEVT_TEXT, &COperandCompareConfig::OnText, this, OperandCompareId(ID_COMPARE_EXPR2));
}

int COperandCompareConfig::ColumnWidth() const { return 32 * GetCharWidth(); }

void COperandCompareConfig::WrapLabels() {
  bool wrapped = false;
  for (tsLabel& l : m_Labels) {
    // As wide as the text box below it, which fills its column.
    wxWindow* box = l.text->GetParent();
    // With characters 7 pixels wide the least width is 32 * 7 = 224. A box 300 wide then gives
    // 284, while one 200 wide gives 184 and is raised to 224.
    const int width = std::max(ColumnWidth(), box->GetClientSize().x - 16);
    // A resize that leaves the width alone, such as a change of height, ends here and causes no
    // new layout.
    if (width == l.wrappedAt) continue;
    l.wrappedAt = width;
    // Put back unbroken first; otherwise the breaks of a narrower wrap would remain when the box
    // grows.
    l.text->SetLabel(l.label);
    l.text->Wrap(width);
    wrapped = true;
  }
  if (wrapped) Layout();
}

void COperandCompareConfig::RebuildFieldLists() {
  kwLog(L"COperandCompareConfig::RebuildFieldLists");
  m_Fields.clear();
  if (!m_pAttr1 || !m_pAttr2) return;
  std::vector<wxString> items;
  items.push_back("-");
  m_Fields.push_back(nullptr);
  int pos1 = 0, pos2 = 0;
  const tcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!e || tIsSpecialElementID(e->GetID()) || e->GetNumAttributes() == 0) continue;
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      tcAttribute* a = e->GetAttribute(k);
      if (!a) continue;
      items.push_back(wxString(tStrFormat(L"%ls:%ls", e->GetName().c_str(), a->GetName().c_str())));
      // The size before the push_back is the index this attribute is about to take. With "-" at 0,
      // the first attribute finds size 1 and the second size 2, so a configured second attribute
      // gives position 2. One that is not found leaves the position at 0, the "-" row.
      if (m_pConfig && a == m_pConfig->m_pAttr1) pos1 = static_cast<int>(m_Fields.size());
      if (m_pConfig && a == m_pConfig->m_pAttr2) pos2 = static_cast<int>(m_Fields.size());
      m_Fields.push_back(a);
    }
  }
  for (wxChoice* c : {m_pAttr1, m_pAttr2}) {
    c->Clear();
    for (const wxString& s : items) c->Append(s);
  }
  // SetSelection() sends no wxEVT_CHOICE, so showing the configured fields does not run OnChoice.
  m_pAttr1->SetSelection(pos1);
  m_pAttr2->SetSelection(pos2);
}

// Listeners run in the order they were added. One must not add another while it is called, as
// growing the vector would invalidate this loop.
void COperandCompareConfig::Changed() {
  for (const auto& fn : m_Listeners) fn();
}

void COperandCompareConfig::OnChoice(wxCommandEvent& event) {
  tcDebugInfo scope("COperandCompareConfig::OnChoice");
  if (!m_pConfig) return;
  const int index = event.GetSelection();
  switch (OperandCompareControlIds().Index(event.GetId())) {
    case ID_COMPARE_OPERATOR:
      if (index < 0 || index > OPCMP_NOTEMPTY) return;
      m_pConfig->m_nOperator = index;
      break;
    case ID_COMPARE_ATTR1:
    case ID_COMPARE_ATTR2: {
      if (index < 0 || index >= static_cast<int>(m_Fields.size())) return;
      // Row 0 holds null, so choosing "-" clears the field in the configuration.
      tcAttribute* a = m_Fields[index];
      const bool first = event.GetId() == OperandCompareId(ID_COMPARE_ATTR1);
      (first ? m_pConfig->m_pAttr1 : m_pConfig->m_pAttr2) = a;
      if (a) kwLog(first ? L"ATTR1[%ls]" : L"ATTR2[%ls]", a->GetName().c_str());
      break;
    }
    default: return;
  }
  Changed();
}

void COperandCompareConfig::OnText(wxCommandEvent& event) {
  kwLog(L"[%p]OnText", static_cast<void*>(this));
  if (m_pConfig) {
    const std::wstring text = event.GetString().ToStdWstring();
    if (event.GetId() == OperandCompareId(ID_COMPARE_VALUE)) m_pConfig->m_sValue = text;
    if (event.GetId() == OperandCompareId(ID_COMPARE_EXPR1)) m_pConfig->m_sExpr1 = text;
    if (event.GetId() == OperandCompareId(ID_COMPARE_EXPR2)) m_pConfig->m_sExpr2 = text;
  }
  Changed();
}

void COperandCompareConfig::OnEvent(tcEvent* evt, void* owner, void*, void*) {
  kwLog(L"COperandCompareConfig::OnEvent");
  COperandCompareConfig* self = static_cast<COperandCompareConfig*>(owner);
  if (!g_EvtGroupDTD.IsInGroup(evt) || !self->m_pConfig) return;
  // The old attributes may be gone after a structure change, so the pointers are dropped before
  // anything can use them. The rebuild then finds no match and both choices show "-"; the operator
  // and the three texts stay as they were.
  self->m_pConfig->m_pAttr1 = nullptr;
  self->m_pConfig->m_pAttr2 = nullptr;
  self->RebuildFieldLists();
  self->Changed();
}

const CControlIds& OperandCompareControlIds() {
  static const CControlIds ids(ID_OPCOMPARE_COUNT);
  return ids;
}
