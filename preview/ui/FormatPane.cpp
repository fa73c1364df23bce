#include "preview/ui/FormatPane.h"

#include <algorithm>
#include <array>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/settings.h>

#include "common/ui/ControlHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "preview/Format.h"

namespace {
using loc::Tr;

// The list's one column as wide as the list, or as its widest name where
// that is wider (the list then scrolls sideways).
void FitColumn(wxListCtrl* list) {
  int widest = list->GetClientSize().x;
  for (long i = 0; i < list->GetItemCount(); ++i)
    widest = std::max(widest, list->GetTextExtent(list->GetItemText(i)).x + 12);
  list->SetColumnWidth(0, std::max(80, widest));
}
}  // namespace

CFormat::CFormat(tcFormatPaneOwner* owner, wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL),
      m_pOwner(owner) {
  Bind(wxEVT_LIST_ITEM_SELECTED, &CFormat::OnFormatLists, this, Id(ID_LISTS));
  Bind(wxEVT_LIST_ITEM_SELECTED, &CFormat::OnFormatLabelSets, this, Id(ID_LABELSETS));
  Bind(wxEVT_CHOICE, &CFormat::OnSortBy, this, Id(ID_SORTBY));
  Bind(wxEVT_CHOICE, &CFormat::OnFormatReferenceLabelSet, this, Id(ID_REFERENCE));
  Bind(wxEVT_CHECKBOX, &CFormat::OnFormatEntities, this, Id(ID_ENTITIES));
  Bind(wxEVT_CHECKBOX, &CFormat::OnFormatFrequency, this, Id(ID_FREQUENCY));
  Bind(wxEVT_CHECKBOX, &CFormat::OnFormatTimestamps, this, Id(ID_TIMESTAMPS));
  Bind(wxEVT_CHECKBOX, &CFormat::OnFormatUsernames, this, Id(ID_USERNAMES));
}

CFormat::~CFormat() = default;

void CFormat::Init() {
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  // Each label beside its choice, the two lists side by side and the boxes
  // two a row where the pane is wide enough for that (ArrangeForWidth);
  // in a narrower pane each label above its choice and each list and box
  // as wide as the pane, one above the other (beside each other there,
  // their names were cut at a third of the pane).
  // A label and its choice: the choice takes the room the label leaves, and
  // a long entry of it is shortened in a narrow pane rather than widening
  // the pane past its room.
  auto row = [&](const wxString& label, wxChoice* choice) {
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALL, 1);
    choice->SetMinSize(wxSize(80, -1));
    sizer->Add(choice, 0, wxEXPAND | wxALL, 1);
    top->Add(sizer, 0, wxEXPAND | wxALL, 1);
    m_Rows.push_back(sizer);
  };
  m_pSortBy = new wxChoice(this, Id(ID_SORTBY));
  row(Tr("GENERIC_SORTBY"), m_pSortBy);
  Refresh();

  // The lists under their heading rather than in a box: GTK makes a box as
  // wide as its lists would be at their columns' width, wider than the
  // pane. Each list's column is as wide as the list or its widest name
  // (FitColumn). Each shows its heading and three rows at least: in a
  // low pane the pane scrolls rather than squeezing the lists to their
  // headings.
  top->Add(new wxStaticText(this, wxID_ANY, Tr("FORMAT_LABELSET_ALTERNATIVES")), 0, wxALL, 2);
  m_pListsBox = new wxBoxSizer(wxHORIZONTAL);
  m_pLists = new wxListCtrl(this, Id(ID_LISTS), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pLists->AppendColumn(Tr("FORMAT_LABELSET_LISTS"), wxLIST_FORMAT_LEFT, 80);
  m_pLabelSets =
      new wxListCtrl(this, Id(ID_LABELSETS), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pLabelSets->AppendColumn(Tr("FORMAT_LABELSET_SETS"), wxLIST_FORMAT_LEFT, 80);
  for (wxListCtrl* list : {m_pLists, m_pLabelSets}) {
    // Framed as the program's other lists are: unframed, they floated on
    // the page.
    tFrameAsTheToolkitsLists(list);
    list->SetMinSize(wxSize(80, 6 * list->GetCharHeight()));
    list->Bind(wxEVT_SIZE, [list](wxSizeEvent& event) {
      event.Skip();
      FitColumn(list);
    });
    m_pListsBox->Add(list, 1, wxEXPAND | wxALL, 1);
  }
  top->Add(m_pListsBox, 1, wxEXPAND | wxALL, 1);

  m_pReference = new wxChoice(this, Id(ID_REFERENCE));
  row(Tr("FORMAT_LABELSET_REFERENCES"), m_pReference);

  m_pBoxes = new wxFlexGridSizer(2);
  m_pFrequency = new wxCheckBox(this, Id(ID_FREQUENCY), Tr("FORMAT_SHOW_FREQUENCY"));
  m_pEntities = new wxCheckBox(this, Id(ID_ENTITIES), Tr("FORMAT_EXPAND_ENTITIES"));
  m_pTimestamps = new wxCheckBox(this, Id(ID_TIMESTAMPS), Tr("FORMAT_SHOW_TIMESTAMPS"));
  m_pUsernames = new wxCheckBox(this, Id(ID_USERNAMES), Tr("FORMAT_SHOW_USERNAMES"));
  for (wxCheckBox* c : {m_pFrequency, m_pEntities, m_pTimestamps, m_pUsernames}) m_pBoxes->Add(c, 0, wxALL, 2);
  top->Add(m_pBoxes, 0, wxEXPAND | wxALL, 1);
  SetSizer(top);
  Arrange(false);
  // A pane the user made narrower than its controls (the entry list
  // widened) scrolls sideways too: scrolling only down, it asked the
  // toolkit for the whole width of its controls, and the edit panels'
  // notebook could go no narrower than that.
  tScrollWhereSmaller(this, true);
  // The arrangement follows the page's own width: a wide pane on a small
  // screen shows two things a row, a narrow one on a large screen one.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    ArrangeForWidth();
  });
  // The area it scrolls over from the start: its first size event lays the
  // controls out in that area before the scrolling takes its new size, and
  // in the pane's first few pixels GTK gave the lists less than nothing.
  // Scrolling both ways, it then asks the toolkit for no room: a notebook
  // lower than the page's first 120 px and its tab row was given less than
  // it asked (GTK warned).
  tRoomForScrollBars(this);
  FitInside();

  const SFormat& f = m_pOwner->FormatShown();
  m_pFrequency->SetValue(f.bFrequency);
  m_pEntities->SetValue(f.bEntities);
  UpdateCheckBoxes();
  Rebuild_FormatLabelSets();
  Rebuild_FormatLabelSetR(f.nReferenceLabelSet);
}

void CFormat::Arrange(bool wide) {
  m_bWide = wide;
  for (wxBoxSizer* sizer : m_Rows) {
    sizer->SetOrientation(wide ? wxHORIZONTAL : wxVERTICAL);
    wxSizerItem* label = sizer->GetItem(static_cast<size_t>(0));
    wxSizerItem* choice = sizer->GetItem(static_cast<size_t>(1));
    label->SetFlag((wide ? static_cast<int>(wxALIGN_CENTER_VERTICAL) : static_cast<int>(wxEXPAND)) | wxALL);
    choice->SetProportion(wide ? 1 : 0);
  }
  m_pListsBox->SetOrientation(wide ? wxHORIZONTAL : wxVERTICAL);
  if (!wide && m_pBoxes->IsColGrowable(1)) m_pBoxes->RemoveGrowableCol(1);
  m_pBoxes->SetCols(wide ? 2 : 1);
  if (wide && !m_pBoxes->IsColGrowable(1)) m_pBoxes->AddGrowableCol(1);
}

namespace {
// What the list's own width gives its frame and upright bar, shown or not.
int ListFrame(const wxListCtrl* list) { return std::max(0, list->GetSize().x - list->GetClientSize().x); }
}  // namespace

int CFormat::WidthSideBySide() {
  const bool was = m_bWide;
  Arrange(true);
  // Side by side each list shows its widest name whole, beside its
  // upright bar.
  const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  std::vector<wxSize> least;
  for (wxListCtrl* list : {m_pLists, m_pLabelSets}) {
    least.push_back(list->GetMinSize());
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(0, heading);
    int widest = list->GetTextExtent(heading.GetText()).x;
    for (long i = 0; i < list->GetItemCount(); ++i)
      widest = std::max(widest, list->GetTextExtent(list->GetItemText(i)).x);
    const int frame = ListFrame(list);
    list->SetMinSize(wxSize(std::max(least.back().x, widest + 12 + bar + frame), least.back().y));
  }
  const int need = GetSizer()->GetMinSize().x;
  m_pLists->SetMinSize(least[0]);
  m_pLabelSets->SetMinSize(least[1]);
  Arrange(was);
  return need;
}

void CFormat::ArrangeForWidth() {
  if (!m_pBoxes) return;
  // Measured by the page's outer width less its upright bar, shown or not:
  // the choice does not change as the bar comes and goes.
  const int room = GetSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  // The width side by side is measured again only when the lists were
  // filled or their frames changed (a bar of theirs came or went): every
  // size event, a sash dragged among them, measured every name.
  const std::array<int, 2> frames{ListFrame(m_pLists), ListFrame(m_pLabelSets)};
  if (m_nSideBySide < 0 || frames != m_SideBySideFrames) {
    m_nSideBySide = WidthSideBySide();
    m_SideBySideFrames = frames;
  }
  const bool wide = room >= m_nSideBySide;
  if (wide == m_bWide) return;
  Arrange(wide);
  Layout();
  FitInside();
}

// Hides wxWindow::Refresh, so a call on a CFormat refills the choice instead of repainting.
// Without a document the choices are asked for with a null DTD.
void CFormat::Refresh() {
  if (!m_pSortBy) return;
  m_pSortBy->Clear();
  tcDocument* doc = m_pOwner->GetFormatDocument();
  for (const std::wstring& t : tSortByChoices(doc ? doc->GetDTD() : nullptr)) m_pSortBy->Append(wxString(t));
  ShowSortBy();
}

// SetSelection sends no choice event, so showing the order does not sort the list again.
void CFormat::ShowSortBy() {
  if (!m_pSortBy) return;
  const std::wstring shown = tSortByChoiceOf(m_pOwner->GetFormatSortBy());
  m_pSortBy->SetSelection(shown.empty() ? wxNOT_FOUND : m_pSortBy->FindString(wxString(shown), true));
}

// Reloads two of the four boxes; Init sets frequency and entities itself. One null test serves
// both boxes because Init creates them together.
void CFormat::UpdateCheckBoxes() {
  if (!m_pTimestamps) return;
  const SFormat& f = m_pOwner->FormatShown();
  m_pTimestamps->SetValue(f.bTimestamps);
  m_pUsernames->SetValue(f.bUsernames);
}

void CFormat::Rebuild_FormatLabelSets() {
  if (!m_pLists) return;
  m_pLists->DeleteAllItems();
  m_nSideBySide = -1;  // measured again with the new names
  m_nSelList = -1;
  tcDocument* doc = m_pOwner->GetFormatDocument();
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumLists(); ++i) m_pLists->InsertItem(i, wxString(dtd->GetList(i)->GetName()));
  FitColumn(m_pLists);
  ArrangeForWidth();
  if (m_pLists->GetItemCount() > 0)
    m_pLists->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Fills the choice in DTD order, so a position in it is also the number of the reference label
// set.
void CFormat::Rebuild_FormatLabelSetR(int value) {
  if (!m_pReference) return;
  m_pReference->Clear();
  tcDocument* doc = m_pOwner->GetFormatDocument();
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumRefLabelSets(); ++i)
    m_pReference->Append(wxString(dtd->GetRefLabelSet(i)->GetName()));
  const int repaired = tRepairReferenceLabelSet(dtd, value, m_pOwner->FormatShown().nReferenceLabelSet);
  // The repaired number is stored only if it differs from the format's, so a plain refill causes
  // no format change.
  if (repaired != m_pOwner->FormatShown().nReferenceLabelSet)
    m_pOwner->ChangeFormat([repaired](SFormat& f) { f.nReferenceLabelSet = repaired; });
  if (m_pReference->GetCount() > 0) m_pReference->SetSelection(repaired);
}

// The row serves directly as the DTD's list index, because Rebuild_FormatLabelSets inserts the
// rows in that order.
tcAttrList* CFormat::GetSelectedList() const {
  tcDocument* doc = m_pOwner->GetFormatDocument();
  return (doc && m_nSelList >= 0) ? doc->GetDTD()->GetList(m_nSelList) : nullptr;
}

void CFormat::FillLabelSets() {
  m_pLabelSets->DeleteAllItems();
  m_nSideBySide = -1;
  m_nSelLabelSet = -1;
  tcAttrList* list = GetSelectedList();
  if (!list) return;
  m_pLabelSets->InsertItem(0, Tr("FORMAT_LABELSET_DONT_USE_ALTERNATIVES"));
  for (int k = 0; k < list->GetNumLabelSets(); ++k) m_pLabelSets->InsertItem(k + 1, wxString(list->GetLabelSet(k)->GetName()));
  FitColumn(m_pLabelSets);
  ArrangeForWidth();
  const int row = m_pOwner->FormatShown().LabelSetMap.Get(static_cast<int32_t>(list->GetID())) + 1;
  if (row >= 0 && row < m_pLabelSets->GetItemCount())
    m_pLabelSets->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CFormat::OnFormatLists(wxListEvent& event) {
  m_nSelList = static_cast<int>(event.GetIndex());
  FillLabelSets();
}

void CFormat::OnFormatLabelSets(wxListEvent& event) {
  m_nSelLabelSet = static_cast<int>(event.GetIndex());
  tcAttrList* list = GetSelectedList();
  if (!list) return;
  // Reverses the shift made in FillLabelSets: row 3 gives label set 2, row 0 gives -1.
  const int value = m_nSelLabelSet < 1 ? -1 : m_nSelLabelSet - 1;
  const tcLSMap& map = m_pOwner->FormatShown().LabelSetMap;
  const int32_t id = static_cast<int32_t>(list->GetID());
  // Selecting the stored row in FillLabelSets also ends up here; this test keeps that from being
  // saved as a change. A list without a map entry still gets one, even for -1.
  if (map.IsSet(id) && map.Get(id) == value) return;
  m_pOwner->ChangeFormat([id, value](SFormat& f) { f.LabelSetMap.Set(id, value); });
}

void CFormat::OnSortBy(wxCommandEvent& event) {
  const wxString text = m_pSortBy->GetStringSelection();
  tcLog::Log(L"OnSortBy:%ls", text.wc_str());
  m_pOwner->DoSortBy(text.ToStdWstring());
}

void CFormat::OnFormatReferenceLabelSet(wxCommandEvent& event) {
  const int chosen = m_pReference->GetSelection();
  m_pOwner->ChangeFormat([chosen](SFormat& f) { f.nReferenceLabelSet = chosen; });
}

// The state is copied into the lambda, so the change does not depend on the event when the owner
// applies it. The three handlers below work alike.
void CFormat::OnFormatEntities(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  m_pOwner->ChangeFormat([on](SFormat& f) { f.bEntities = on; });
}

void CFormat::OnFormatFrequency(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  m_pOwner->ChangeFormat([on](SFormat& f) { f.bFrequency = on; });
}

// The two boxes run their commands; the boxes then show the format, also
// where the command did not run.
void CFormat::OnFormatTimestamps(wxCommandEvent&) {
  m_pOwner->RunFormatCommand("preview_area.toggle_show_timestamps");
  UpdateCheckBoxes();
}

void CFormat::OnFormatUsernames(wxCommandEvent&) {
  m_pOwner->RunFormatCommand("preview_area.toggle_show_usernames");
  UpdateCheckBoxes();
}

// Built on the first call and then shared by all panes; equal ids do not clash because each pane
// binds its handlers on itself.
const CControlIds& CFormat::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
