#include "section/ui/SearchPane.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/tipwin.h>

#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "search/SectionSearch.h"
#include "search/ui/FieldList.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionSearch.h"

namespace {

const wchar_t* kSearchGroup = L"/SectionSearch";

using loc::Tr;

// A check box label: the text without its mnemonic and accelerator.
wxString Plain(const char* key) { return wxString(tStripMenuCodes(g_LocEngine.FindTranslation(key))); }

// What every handler of the pane leaves behind: its name in the log and a
// usage event.
void Trace(const char* name) {
  tcLog::LogStr(name);
  // Trace("CSearch::OnFields") sends the usage event "func,CSearch::OnFields".
  GetImprovementProgram().LogUsageEvent(std::string("func,") + name);
}


}  // namespace

void FillInSearchQuicksetsMenu(wxMenu* menu, int firstId) {
  if (!menu) return;
  // A negative index marks a separator row. The other rows get firstId plus their index, so index
  // 5 with a firstId of 1000 becomes id 1005; OnShortcut subtracts the same base to get the index
  // back.
  for (const tsQuicksetRow& row : tSearchQuicksetRows()) {
    if (row.index < 0)
      menu->AppendSeparator();
    else
      menu->Append(firstId + row.index, wxString(row.label));
  }
}

void tBuildSearchQuicksetsMenu(wxMenu* menu, int firstId, int resetId, wxWindow& window, int room) {
  if (!menu) return;
  FillInSearchQuicksetsMenu(menu, firstId);
  menu->AppendSeparator();
  AppendMenuItem(menu, resetId, Tr("SEARCH_QUICKSET_RESET"), wxString());
  menu->AppendSeparator();
  AppendMenuItem(menu, wxID_CANCEL, Tr("DIALOG_CANCEL"), wxString());
  // The whole menu on the screen: GTK would scroll a menu taller than the
  // screen, Reset and Cancel out of sight.
  const int item = tMenuItemHeight(&window);
  tFitMenuIntoHeight(menu, room > 0 ? room : tMenuRoom(&window), item, std::max(2, item / 3),
                     [resetId](const wxMenuItem* i) { return i->GetId() == resetId; });
}

wxBEGIN_EVENT_TABLE(CSearch, wxPanel)
  EVT_SIZE(CSearch::OnSize)
wxEND_EVENT_TABLE()

CSearch::CSearch(CSearchPart* search, tcDocument* doc, std::function<bool(const std::wstring&)> followLink, wxWindow* parent,
                 wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style), m_pSearchPart(search), m_pDocument(doc), m_FollowLink(std::move(followLink)) {
  tcLog::LogStr("CSearch::CSearch");
  Bind(wxEVT_TEXT_ENTER, &CSearch::OnTextEnter, this, SearchPaneId(ID_SEARCH_TEXT));
  Bind(wxEVT_TEXT, &CSearch::OnText, this, SearchPaneId(ID_SEARCH_TEXT));
  Bind(wxEVT_BUTTON, &CSearch::OnSearchButton, this, SearchPaneId(ID_SEARCH_BUTTON));
  Bind(wxEVT_BUTTON, &CSearch::OnSearchButton, this, SearchPaneId(ID_SEARCH_ICON));
  Bind(wxEVT_CHECKBOX, &CSearch::OnSearchCaseSensitive, this, SearchPaneId(ID_SEARCH_CASE));
  Bind(wxEVT_CHECKBOX, &CSearch::OnSearchWholeWordOnly, this, SearchPaneId(ID_SEARCH_WHOLEWORD));
  Bind(wxEVT_CHECKBOX, &CSearch::OnSearchRegEx, this, SearchPaneId(ID_SEARCH_REGEX));
  Bind(wxEVT_CHECKBOX, &CSearch::OnSearchUseFilters, this, SearchPaneId(ID_SEARCH_USEFILTERS));
  Bind(wxEVT_BUTTON, &CSearch::OnHelpTip, this, SearchPaneId(ID_SEARCH_HELP));
  Bind(wxEVT_BUTTON, &CSearch::OnShortcuts, this, SearchPaneId(ID_SEARCH_QUICKSETS));
  Bind(wxEVT_MENU, &CSearch::OnShortcut, this, SearchPaneId(ID_SEARCH_QUICKSET_FIRST), SearchPaneId(ID_SEARCH_QUICKSET_LAST));
  Bind(wxEVT_BUTTON, &CSearch::OnFields, this, SearchPaneId(ID_SEARCH_FIELDS));
}

bool CSearch::ResultsLinkCallback(void* owner, const wchar_t* link) {
  // The owner is the pane that GetResultsView handed over with this callback. The test of
  // m_FollowLink matters because calling an empty std::function throws.
  CSearch* pane = static_cast<CSearch*>(owner);
  return pane && link && pane->m_FollowLink && pane->m_FollowLink(link);
}

CSearch::~CSearch() {
  tcLog::LogStr("CSearch::~CSearch");
  // The view came from CreateHTMLWindow, so it is given back through DeleteHTMLWindow before the
  // base class destroys the remaining children.
  if (m_pResultsView) DeleteHTMLWindow(m_pResultsView);
}

void CSearch::Init() {
  tcLog::LogStr("CSearch::Init");
  if (m_pSearchText) return;
  // The controls' events reach the pane through the query area.
  m_pQuery = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxTAB_TRAVERSAL | wxNO_BORDER,
                                  wxT("query"));
  m_pQuery->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
  // A query cut at the area's foot tells the user by its bar that it goes on.
  tKeepScrollBarsInSight(m_pQuery);
  // A control the keyboard goes to in a query cut short comes into sight.
  tScrollToFocusedChild(m_pQuery);
  wxWindow* query = m_pQuery;
  m_pSearchBox = new CSearchBox(query, SearchPaneId(ID_SEARCH_TEXT), SearchPaneId(ID_SEARCH_ICON));
  m_pSearchText = m_pSearchBox->GetText();
  m_pSearchButton = new wxButton(query, SearchPaneId(ID_SEARCH_BUTTON), Tr("SEARCH_SEARCH"));
  m_pFieldsButton = new wxButton(query, SearchPaneId(ID_SEARCH_FIELDS), Tr("SEARCH_FIELD_RESTRICTION_SHOW"));
  m_pFieldList = new CFieldList(m_pDocument, true, false, this,
                                SearchPaneId(ID_SEARCH_FIELDLIST), true);
  m_pFieldList->Hide();
  m_pCaseSensitive = new wxCheckBox(query, SearchPaneId(ID_SEARCH_CASE), Plain("SEARCH_CASE_SENSITIVE"));
  m_pWholeWordOnly = new wxCheckBox(query, SearchPaneId(ID_SEARCH_WHOLEWORD), Plain("SEARCH_WHOLE_WORD_ONLY"));
  m_pRegEx = new wxCheckBox(query, SearchPaneId(ID_SEARCH_REGEX), Plain("SEARCH_REGULAR_EXPRESSION"));
  m_pUseFilters = new wxCheckBox(query, SearchPaneId(ID_SEARCH_USEFILTERS), Plain("GENERIC_USE_FILTERS"));
  if (m_pSearchPart) {
    const tsSearchContext ctx = m_pSearchPart->GetOptions();
    m_pCaseSensitive->SetValue(ctx.bCaseSensitive);
    m_pWholeWordOnly->SetValue(ctx.bWholeWordOnly);
    m_pRegEx->SetValue(ctx.bRegEx);
  }
  m_pUseFilters->SetValue(tOptions()->GetBool(kSearchGroup, L"UseFilters", true));
  // A narrow pane cuts the labels short: the tip shows them whole.
  for (wxCheckBox* box : {m_pCaseSensitive, m_pWholeWordOnly, m_pRegEx, m_pUseFilters})
    box->SetToolTip(box->GetLabel());
  m_pHelpButton = new wxButton(query, SearchPaneId(ID_SEARCH_HELP), wxT("?"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  m_pShortcutsButton = new wxButton(query, SearchPaneId(ID_SEARCH_QUICKSETS), Tr("SEARCHANDREPLACE_QUICKSETS"), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT);
  // The pane places its controls itself: the notebook must not take their
  // extent as its minimum.
  SetMinSize(wxSize(20, 20));
  PlaceControls();
  UpdateSearchButton();
  if (wxBookCtrlBase* book = dynamic_cast<wxBookCtrlBase*>(GetParent()))
    book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSearch::OnBookPageChanged, this);
}

CHtmlProvider* CSearch::GetResultsView() {
  if (m_pResultsView || !m_pSearchText) return m_pResultsView;
  tcLog::LogStr("<CreateF3Window>");
  m_pResultsView = CreateHTMLWindow(this, this, &CSearch::ResultsLinkCallback, nullptr, -1);
  tcLog::LogStr("</CreateF3Window>");
  // Made as the page comes up, before GTK has told the page its size, the
  // view is not placed yet (PlaceControls waits for the room): at its
  // default size GTK allocated it lower than its scroll bars and warned.
  tRoomForScrollBars(m_pResultsView->GetWindow());
  PlaceControls();
  if (!m_sResultsPage.empty()) m_pResultsView->SetPage8(m_sResultsPage);
  return m_pResultsView;
}

void CSearch::ShowResultsPage(const std::string& page8) {
  m_sResultsPage = page8;
  if (m_pResultsView) m_pResultsView->SetPage8(m_sResultsPage);
}

void CSearch::OnBookPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  // Asked once the change is done: a window being built selects each page
  // as it adds it, and then its first.
  CallAfter([this] {
    wxBookCtrlBase* book = dynamic_cast<wxBookCtrlBase*>(GetParent());
    if (book && book->GetCurrentPage() == this) GetResultsView();
  });
}

wxString CSearch::GetSearchText() const { return m_pSearchText ? m_pSearchText->GetValue() : wxString(); }

void CSearch::SetSearchText(const wxString& text) {
  if (m_pSearchText) m_pSearchText->ChangeValue(text);
  UpdateSearchButton();
}

void CSearch::OnSelected() {
  if (!m_pSearchText) return;
  GetResultsView();
  m_pSearchText->SetFocus();
  // The pair -1, -1 selects the whole text, so typing replaces the previous search.
  m_pSearchText->SetSelection(-1, -1);
}

// ---------------------------------------------------------------- layout

void CSearch::OnSize(wxSizeEvent& event) {
  PlaceControls();
  event.Skip();
}

void CSearch::PlaceControls() {
  if (!m_pSearchText) return;
  const wxSize size = GetClientSize();
  // Until the notebook gives the page room, the controls keep their places;
  // a narrow pane lays them out in more rows (tLayoutSearchPane), where
  // below 200 pixels they kept the places of a wider pane, past its edge.
  if (size.x < 40 || size.y < 40) return;
  tsSearchPaneSizes s;
  s.width = size.x;
  s.height = size.y;
  s.textH = m_pSearchText->GetBestSize().y;
  s.searchButtonW = m_pSearchButton->GetBestSize().x;
  s.searchButtonH = m_pSearchButton->GetBestSize().y;
  s.fieldsButtonW = m_pFieldsButton ? m_pFieldsButton->GetBestSize().x : 0;
  s.checkH = m_pCaseSensitive->GetBestSize().y;
  s.caseW = m_pCaseSensitive->GetBestSize().x;
  s.wholeWordW = m_pWholeWordOnly->GetBestSize().x;
  s.regExW = m_pRegEx->GetBestSize().x;
  s.useFiltersW = m_pUseFilters->GetBestSize().x;
  // Fitted exactly, the toolkit left its label no margin at its sides.
  s.quicksetsW = m_pShortcutsButton->GetBestSize().x + 8;
  s.hasFieldList = m_pFieldList != nullptr;
  s.showFields = m_bShowFields;
  s.scrollBarW = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  const tsSearchPaneLayout l = tLayoutSearchPane(s);
  m_pQuery->SetSize(l.query.x, l.query.y, std::max(l.query.w, 1), std::max(l.query.h, 1));
  if (!l.queryScrolls) m_pQuery->Scroll(0, 0);
  m_pQuery->SetScrollRate(0, l.queryScrolls ? std::max(s.checkH, 1) : 0);
  m_pQuery->SetVirtualSize(l.queryScrolls ? l.query.w - s.scrollBarW : l.query.w, l.queryExtent);
  // The toolkit wants sizes above 0, also while the pane has no room yet.
  // The query's controls stand at their places in the area's extent, as far
  // as it is scrolled.
  auto place = [this](wxWindow* c, const tsPaneRect& r) {
    if (!c) return;
    int x = r.x, y = r.y;
    if (c->GetParent() == m_pQuery) m_pQuery->CalcScrolledPosition(r.x, r.y, &x, &y);
    c->SetSize(x, y, std::max(r.w, 1), std::max(r.h, 1), wxSIZE_ALLOW_MINUS_ONE);
  };
  place(m_pSearchBox, l.searchBox);
  m_pSearchBox->LayoutChildren();
  place(m_pSearchButton, l.searchButton);
  place(m_pFieldsButton, l.fieldsButton);
  // A check box never gets less than its label needs (the toolkit refuses
  // it); where the pane is narrower than one of them, the buttons to its
  // right, made later, cover the rest.
  auto placeBox = [&place](wxCheckBox* box, tsPaneRect r) {
    r.w = std::max(r.w, box->GetBestSize().x);
    place(box, r);
  };
  placeBox(m_pCaseSensitive, l.caseSensitive);
  placeBox(m_pWholeWordOnly, l.wholeWord);
  placeBox(m_pRegEx, l.regEx);
  placeBox(m_pUseFilters, l.useFilters);
  place(m_pShortcutsButton, l.quicksets);
  place(m_pHelpButton, l.help);
  if (m_pResultsView)
    m_pResultsView->SetSize(l.results.x, l.results.y, std::max(l.results.w, 1), std::max(l.results.h, 1));
  if (m_pFieldList && m_bShowFields) place(m_pFieldList, l.fields);
}

void CSearch::ToggleFields() {
  if (!m_pSearchText || !m_pFieldList) return;
  m_bShowFields = !m_bShowFields;
  m_pFieldList->Show(m_bShowFields);
  m_pFieldsButton->SetLabel(Tr(m_bShowFields ? "SEARCH_FIELD_RESTRICTION_HIDE" : "SEARCH_FIELD_RESTRICTION_SHOW"));
  PlaceControls();
}

// ---------------------------------------------------------------- handlers

// Enter, the button and the box's icon run the window's search command
// through the registry.
void CSearch::OnTextEnter(wxCommandEvent&) {
  tcDebugContext scope("CSearch::OnTextEnter");
  Trace("CSearch::OnTextEnter");
  if (m_pSearchPart) m_pSearchPart->ChooseSearch();
}

void CSearch::OnSearchButton(wxCommandEvent&) {
  if (m_pSearchPart) m_pSearchPart->ChooseSearch();
}

void CSearch::OnText(wxCommandEvent& event) {
  event.Skip();
  UpdateSearchButton();
}

void CSearch::UpdateSearchButton() {
  if (!m_pSearchButton) return;
  // Enabled as the search command's rule says on the window.
  const bool enabled = m_pSearchPart && m_pSearchPart->SearchEnabled();
  m_pSearchButton->Enable(enabled);
  if (wxWindow* icon = FindWindow(SearchPaneId(ID_SEARCH_ICON))) icon->Enable(enabled);
}

void CSearch::OnSearchCaseSensitive(wxCommandEvent& event) {
  tcDebugContext scope("CSearch::OnSearchCaseSensitive");
  Trace("CSearch::OnSearchCaseSensitive");
  if (!m_pSearchPart) return;
  // The member pointer names the option to change, so the three option handlers can share one
  // SetOption.
  m_pSearchPart->SetOption(&tsSearchContext::bCaseSensitive, event.IsChecked());
}

void CSearch::OnSearchWholeWordOnly(wxCommandEvent& event) {
  tcDebugContext scope("CSearch::OnSearchWholeWordOnly");
  Trace("CSearch::OnSearchWholeWordOnly");
  if (!m_pSearchPart) return;
  m_pSearchPart->SetOption(&tsSearchContext::bWholeWordOnly, event.IsChecked());
}

void CSearch::OnSearchRegEx(wxCommandEvent& event) {
  tcDebugContext scope("CSearch::OnSearchRegEx");
  Trace("CSearch::OnSearchRegEx");
  if (!m_pSearchPart) return;
  m_pSearchPart->SetOption(&tsSearchContext::bRegEx, event.IsChecked());
}

void CSearch::OnSearchUseFilters(wxCommandEvent& event) {
  tcDebugContext scope("CSearch::OnSearchUseFilters");
  Trace("CSearch::OnSearchUseFilters");
  // Needs no search part: the value goes to the key that Init reads.
  tOptions()->SetBool(kSearchGroup, L"UseFilters", event.IsChecked());
}

void CSearch::OnHelpTip(wxCommandEvent&) {
  tcDebugContext scope("CSearch::OnHelpTip");
  Trace("CSearch::OnHelpTip");
  // A tip window destroys itself when it is dismissed, so no pointer is kept; 500 limits the width
  // of its lines in pixels.
  new wxTipWindow(this, wxString(tSearchRegexHelpText()), 500);
}

void CSearch::OnShortcuts(wxCommandEvent&) {
  tcDebugContext scope("CSearch::OnShortcuts");
  Trace("CSearch::OnShortcuts");
  if (!m_pSearchText) return;
  wxMenu menu;
  tBuildSearchQuicksetsMenu(&menu, SearchPaneId(ID_SEARCH_QUICKSET_FIRST), SearchPaneId(ID_SEARCH_QUICKSET_RESET), *this);
  PopupMenu(&menu);
}

void CSearch::OnShortcut(wxCommandEvent& event) {
  tcDebugContext scope("CSearch::OnShortcut");
  Trace("CSearch::OnShortcut");
  ApplyQuickset(event.GetId() - SearchPaneId(ID_SEARCH_QUICKSET_FIRST));
}

void CSearch::ApplyQuickset(int index) {
  if (!m_pSearchText || !m_pSearchPart) return;
  const tsQuicksetOutcome q = tSearchQuickset(index);
  if (q.bSetText) SetSearchText(wxString(q.sText));
  const std::pair<int, std::pair<bool tsSearchContext::*, wxCheckBox*>> options[] = {
      {q.nRegEx, {&tsSearchContext::bRegEx, m_pRegEx}},
      {q.nWholeWord, {&tsSearchContext::bWholeWordOnly, m_pWholeWordOnly}},
      {q.nCaseSensitive, {&tsSearchContext::bCaseSensitive, m_pCaseSensitive}}};
  for (const auto& o : options) {
    if (o.first == 0) continue;
    m_pSearchPart->SetOption(o.second.first, o.first > 0);
    o.second.second->SetValue(o.first > 0);
  }
}

void CSearch::OnFields(wxCommandEvent&) {
  tcDebugContext scope("CSearch::OnFields");
  Trace("CSearch::OnFields");
  ToggleFields();
}

const CControlIds& SearchPaneControlIds() {
  // Made at the first call and shared from then on, so the panes use one block of ids;
  // ID_SEARCH_COUNT gives its size.
  static const CControlIds ids(ID_SEARCH_COUNT);
  return ids;
}
