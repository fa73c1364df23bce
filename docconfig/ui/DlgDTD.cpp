#include "docconfig/ui/DlgDTD.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/font.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statline.h>

#include "common/DataImages.h"
#include "common/StructureClipboard.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/Reporters.h"
#include "docconfig/StyleEdit.h"
#include "docconfig/StructureEdit.h"
#include "docconfig/ui/Entities.h"
#include "docconfig/ui/Lists.h"
#include "docconfig/ui/RolesPage.h"
#include "docconfig/ui/Masks.h"
#include "docconfig/ui/OutputOrder.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureElementTypes.h"
#include "docconfig/ui/Styles.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"

namespace {

using loc::Tr;

// Records a handler twice: the plain name goes to the log, the name with a "func," prefix to the
// usage log, so "CDlgDTD::OnElemMoveU" is counted as "func,CDlgDTD::OnElemMoveU".
void LogHandler(const char* name) {
  tcLog::LogStr(name);
  GetImprovementProgram().LogUsageEvent(std::string("func,") + name);
}

// The element-type buttons: each runs its command on the Structure page.
const std::pair<int, int> kElementButtons[] = {{CDlgDTD::ID_ELEMENT_ADD, CStructure::ID_TYPE_ADD},
                                               {CDlgDTD::ID_ELEMENT_RENAME, CStructure::ID_TYPE_RENAME},
                                               {CDlgDTD::ID_ELEMENT_REMOVE, CStructure::ID_TYPE_REMOVE},
                                               {CDlgDTD::ID_ELEMENT_MOVEUP, CStructure::ID_TYPE_MOVEUP},
                                               {CDlgDTD::ID_ELEMENT_MOVEDOWN, CStructure::ID_TYPE_MOVEDOWN},
                                               {CDlgDTD::ID_ELEMENTS_SORT, CStructure::ID_TYPES_SORT},
                                               {CDlgDTD::ID_COPY, CStructure::ID_TYPES_COPY},
                                               {CDlgDTD::ID_COPY_FULL, CStructure::ID_TYPES_COPY_FULL}};

}  // namespace

CDlgDTD::CDlgDTD(wxWindow* parent, tcDocument* doc, const wxSize& size, unsigned char mode, tcElement* preselect,
                 const tcDocDTDInfo* names)
    : wxDialog(parent, wxID_ANY, Tr(mode == MODE_STYLES ? "STYLES_TITLE" : "DTD_TITLE"), wxDefaultPosition, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_pDoc(doc), m_pDTD(doc ? doc->GetDTD() : nullptr), m_nMode(mode), m_pNames(names), m_StyleSetsInUse(doc) {
  GetImprovementProgram().LogUsageEvent("func,CDlgDTD::CDlgDTD");
  tcDebugContext context("DlgDTD");
  const std::wstring icon =
      tDataImageFile(g_AppFolders.sDataPath, mode == MODE_STYLES ? L"Images/Menu/Styles.png" : L"Images/Menu/EditDtd.png");
  if (!icon.empty()) tSetWindowIcon(this, icon);

  if (mode == MODE_STYLES && doc) m_pStylesAtOpening = std::make_unique<tcStyleSetsAtOpening>(doc);
  // The element list and the pages lie either side of a sash the user may
  // drag: a small screen has not the room for both whole.
  m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_LIVE_UPDATE | wxSP_3DSASH);
  m_pSplitter->SetMinimumPaneSize(kLeastElementPaneWidth);
  // A wider window widens the pages; the list keeps its width.
  m_pSplitter->SetSashGravity(0.0);
  m_pElementPane = new wxPanel(m_pSplitter);
  m_pElementPane->SetSizer(ElementColumn());
  AddPages(doc);
  m_pSplitter->SplitVertically(m_pElementPane, m_pNotebook, kLeastElementPaneWidth);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pSplitter, 1, wxEXPAND | wxALL, 2);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
  wxButton* close = new wxButton(this, wxID_OK, Tr("DIALOG_CLOSE"));
  close->SetDefault();
  sizer->Add(close, 0, wxALIGN_CENTER | wxALL, 4);
  SetSizer(sizer);
  Layout();
  BindEvents();
  for (int i = 0; m_pDTD && i < m_pDTD->GetNumElements(); ++i) List_InsertElement(i, m_pDTD->GetElement(i));
  FitElementListColumns();
  if (preselect && m_pDTD) SelectElementRow(m_pDTD->GetElementIndex(preselect));
  NameControls();
  // As wide and high as its pages need where the screen has room: the
  // share of a small screen's main window left the styles' General tab to
  // be scrolled sideways.
  tGrowToContent(this);
  m_bSized = true;
  Layout();
  // The pages at their best width till the window is up: GTK gives the
  // window its size as it shows it, in steps, and a book narrower than its
  // pages' least width on the way complained. The sash takes its place
  // once the window is shown.
  m_pSplitter->SetSashPosition(std::max(kLeastElementPaneWidth, m_pSplitter->GetClientSize().x -
                                                                    m_pSplitter->GetSashSize() -
                                                                    m_pNotebook->GetBestSize().x));
  FitElementListTo(ElementListRoom());
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown() && !m_bSashPlaced) CallAfter([this] {
        m_bSashPlaced = true;
        PlaceSash();
      });
  });
  // Dragged, the sash leaves the pages their least width.
  m_pSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING,
                    [this](wxSplitterEvent& event) { event.SetSashPosition(SashLimit(event.GetSashPosition())); });
  m_pElementPane->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    FitElementListTo(ElementListRoom());
  });
  // On the window it belongs to, kept on that window's display.
  tCentreDialogOnOwner(this);
}

wxBoxSizer* CDlgDTD::ElementColumn() {
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  wxWindow* pane = m_pElementPane;
  m_pElementList = new wxListCtrl(pane, Id(ID_ELEMENT_LIST), wxDefaultPosition, wxSize(160, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pElementList);
  m_pElementList->SetMinSize(wxSize(160, -1));
  m_pElementList->AppendColumn(Tr("DTD_ELEMENT_ELEMENTS"), wxLIST_FORMAT_LEFT, 120);
  m_pElementList->AppendColumn(Tr("DTD_ELEMENT_TYPE"));
  m_pElementList->AppendColumn(Tr("DTD_ELEMENT_INTERNAL_ID"));
  m_pElementList->SetFont(tStructureListFont());
  // Its columns, as wide as their texts, run past a narrow dialog: the
  // scroll bars in sight tell that the list goes on to the right.
  tKeepScrollBarsInSight(m_pElementList);
  left->Add(m_pElementList, 1, wxEXPAND | wxALL, 2);
  if (m_nMode != MODE_STRUCTURE) return left;
  m_pAdd = new wxButton(pane, Id(ID_ELEMENT_ADD), Tr("DTD_ELEMENT_ADD"));
  m_pRename = new wxButton(pane, Id(ID_ELEMENT_RENAME), Tr("DTD_ELEMENT_RENAME"));
  m_pRemove = new wxButton(pane, Id(ID_ELEMENT_REMOVE), Tr("DTD_ELEMENT_REMOVE"));
  m_pMoveUp = new wxButton(pane, Id(ID_ELEMENT_MOVEUP), Tr("DTD_ELEMENT_MOVE_UP"));
  m_pMoveDown = new wxButton(pane, Id(ID_ELEMENT_MOVEDOWN), Tr("DTD_ELEMENT_MOVE_DOWN"));
  m_pSort = new wxButton(pane, Id(ID_ELEMENTS_SORT), Tr("DTD_ELEMENTS_SORT"));
  wxButton* copy = new wxButton(pane, Id(ID_COPY), Tr("GENERIC_COPY"));
  wxButton* copyFull = new wxButton(pane, Id(ID_COPY_FULL), Tr("DTD_ELEMENTS_COPY_FULL"));
  for (wxButton* b : {m_pAdd, m_pRename, m_pRemove}) left->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
  wxBoxSizer* moves = new wxBoxSizer(wxHORIZONTAL);
  moves->Add(m_pMoveUp, 1, wxEXPAND | wxRIGHT, 1);
  moves->Add(m_pMoveDown, 1, wxEXPAND | wxLEFT, 1);
  left->Add(moves, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
  for (wxButton* b : {m_pSort, copy, copyFull}) left->Add(b, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
  for (wxButton* b : {m_pMoveUp, m_pMoveDown, m_pRename, m_pRemove}) b->Disable();
  m_ControlMap.AddControl(L"elements_copy", copy, Id(ID_COPY));
  m_ControlMap.AddControl(L"elements_copy_full", copyFull, Id(ID_COPY_FULL));
  return left;
}

void CDlgDTD::AddPages(tcDocument* doc) {
  m_pNotebook = new wxNotebook(m_pSplitter, Id(ID_NOTEBOOK));
  tKeepTabPicturesBesideLabels(m_pNotebook);
  // The tab pictures, when this installation has them (no blank squares).
  int structureImage = -1;
  const std::wstring tab = tDataImageFile(g_AppFolders.sDataPath, L"Images/DtdStructure.png");
  wxImage picture;
  if (!tab.empty() && picture.LoadFile(wxString(tab), wxBITMAP_TYPE_ANY)) {
    wxImageList* images = new wxImageList(16, 16);
    structureImage = images->Add(wxBitmap(picture.Scale(16, 16, wxIMAGE_QUALITY_HIGH)));
    m_pNotebook->AssignImageList(images);
  }
  if (m_nMode == MODE_STRUCTURE) {
    m_pStructure = new CStructure(m_pNotebook);
    m_pNotebook->AddPage(m_pStructure, Tr("DTD_TAB_STRUCTURE"), true, structureImage);
    m_pStructure->Init(doc);
    m_pStructure->SetDialog(this, m_pElementList);
    m_pLists = new CLists(m_pNotebook);
    m_pNotebook->AddPage(m_pLists, Tr("DTD_TAB_LISTS"), true);
    m_pLists->Init(doc);
    m_pSpecial = new CSpecial(m_pNotebook);
    m_pNotebook->AddPage(m_pSpecial, Tr("DTD_TAB_SPECIALTYPES"), true);
    m_pSpecial->Init(doc);
    m_pEntities = new CEntities(m_pNotebook);
    m_pNotebook->AddPage(m_pEntities, Tr("DTD_TAB_ENTITIES"), true);
    m_pEntities->Init(doc);
  }
  m_pMasks = new CMasks(m_pNotebook, doc);
  m_pNotebook->AddPage(m_pMasks, Tr("DTD_TAB_MASKS"), false);
  m_pOutputOrder = new COutputOrder(m_pNotebook, doc);
  m_pNotebook->AddPage(m_pOutputOrder, Tr("DTD_TAB_OUTPUT_ORDER"), false);
  m_pStyles = new CStyles(m_pNotebook);
  m_pNotebook->AddPage(m_pStyles, Tr("DTD_TAB_STYLES"), m_nMode == MODE_STYLES);
  m_pStyles->Init(doc);
  if (m_nMode == MODE_STRUCTURE) m_pNotebook->SetSelection(0);
  // GTK gives a page its size only as it shows it: each page laid out at
  // its default size till then left its lists a few pixels, less than
  // their scroll bars need. (The structure page lays itself out.)
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
    if (m_pNotebook->GetPage(i) != m_pStructure) tRoomForScrollBars(m_pNotebook->GetPage(i));
}

void CDlgDTD::BindEvents() {
  m_pElementList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgDTD::OnListSelect, this);
  m_pElementList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgDTD::OnListDeselect, this);
  m_pElementList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDlgDTD::OnListElemRightClick, this);
  for (const auto& b : kElementButtons) Bind(wxEVT_BUTTON, &CDlgDTD::OnElementButton, this, Id(b.first));
  Bind(wxEVT_CLOSE_WINDOW, &CDlgDTD::OnClose, this);
  Bind(wxEVT_BUTTON, &CDlgDTD::OnDone, this, wxID_OK);
}

void CDlgDTD::NameControls() {
  m_ControlMap.AddControl(L"elements_new", m_pAdd, Id(ID_ELEMENT_ADD));
  m_ControlMap.AddControl(L"elements_rename", m_pRename, Id(ID_ELEMENT_RENAME));
  m_ControlMap.AddControl(L"elements_delete", m_pRemove, Id(ID_ELEMENT_REMOVE));
  m_ControlMap.AddControl(L"elements_moveup", m_pMoveUp, Id(ID_ELEMENT_MOVEUP));
  m_ControlMap.AddControl(L"elements_movedn", m_pMoveDown, Id(ID_ELEMENT_MOVEDOWN));
  m_ControlMap.AddControl(L"elements_sort", m_pSort, Id(ID_ELEMENTS_SORT));
  m_ToolTips[L"elements_new"] = Tr("DTD_TIP_ELEMENT_ADD");
  m_ToolTips[L"elements_rename"] = Tr("DTD_TIP_ELEMENT_RENAME");
  m_ToolTips[L"elements_delete"] = Tr("DTD_TIP_ELEMENT_REMOVE");
  m_ToolTips[L"elements_moveup"] = Tr("DTD_TIP_ELEMENT_MOVE");
  m_ToolTips[L"elements_movedn"] = Tr("DTD_TIP_ELEMENT_MOVE");
  m_ToolTips[L"elements_sort"] = Tr("DTD_TIP_ELEMENTS_SORT");
  m_ToolTips[L"elements_copy"] = Tr("DTD_ELEMENTS_COPY2");
  m_ToolTips[L"elements_copy_full"] = Tr("DTD_ELEMENTS_COPY_FULL2");
  tApplyControlTooltipsByName(m_ControlMap, m_ToolTips);
}

CDlgDTD::~CDlgDTD() {
  if (m_pStructure) m_pStructure->FlushDefaultValueNotice();
  if (m_pEntities) m_pEntities->FlushNotice();
  if (m_bPutStylesBack) {
    // The pages hold the style sets being replaced: gone first.
    DestroyChildren();
    m_pStylesAtOpening->PutBack();
  }
  tcLog::LogStr("~CDlgDTD()");
}

void CDlgDTD::OnClose(wxCloseEvent& event) {
  if (m_pStructure) m_pStructure->FlushDefaultValueNotice();
  if (m_pEntities) m_pEntities->FlushNotice();
  StylesMayStay();
  event.Skip();
}

void CDlgDTD::OnDone(wxCommandEvent& event) {
  StylesMayStay();
  event.Skip();
}

bool CDlgDTD::StylesMayStay() {
  if (!m_pStylesAtOpening || m_bPutStylesBack) return !m_bPutStylesBack;
  const std::wstring refusal = m_pStylesAtOpening->Refusal();
  if (refusal.empty()) return true;
  m_bPutStylesBack = true;
  kwLog(L"Styles dialog: %ls", refusal.c_str());
  tReporterOf(tDocumentIO(m_pDoc)).Message(teReportSeverity::Warning, refusal, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  return false;
}

namespace {
// The least width of the list's column that shows its heading and each of
// its texts whole: the list's margins beside the widest.
int LeastColumnWidth(wxListCtrl* list, int column) {
  wxListItem heading;
  heading.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(column, heading);
  int widest = list->GetTextExtent(heading.GetText()).x + 2;
  for (int row = 0; row < list->GetItemCount(); ++row)
    widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, column)).x);
  return widest + 12;
}
}  // namespace

void CDlgDTD::FitElementListColumns() {
  // Afterwards as wide as its pane, which the sash sets.
  if (m_bSized) {
    FitElementListTo(ElementListRoom());
    return;
  }
  // As wide as the main window (else the screen) leaves room for beside the
  // pages at their best width until the window has its size (it then grows
  // to what its parts need, to the screen's width at most). Where the pages
  // and the list's least width fit in the main window the dialog stays
  // within it, the list scrolling sideways: the list's whole columns made
  // it reach past a 1000 pixel main window's edge.
  const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const int chrome = (GetSize().x - GetClientSize().x) + 8;  // and the few pixels tGrowToContent adds
  const int pages = (m_pNotebook ? m_pNotebook->GetBestSize().x : 0) + m_pSplitter->GetSashSize();
  int width = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea().width - chrome;
  if (GetParent() && GetParent()->IsTopLevel())
    width = std::min(width, std::max(GetParent()->GetSize().x - chrome, pages + kLeastElementPaneWidth + 2 * 2 + 2 * 2));
  FitElementListTo(width - pages - 2 * 2 - 2 * 2 - ElementListChrome());
  wxDialog::Layout();
}

int CDlgDTD::ElementListChrome() const {
  // The list's frame, and an upright scroll bar in sight beside its rows
  // where they are more than it shows.
  wxRect row;
  const int rows = m_pElementList->GetItemCount();
  const bool tall = rows > 0 && m_pElementList->GetItemRect(0, row) &&
                    (rows + 1) * row.height > m_pElementList->GetClientSize().y;
  return 4 + (tall ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pElementList) : 0);
}

int CDlgDTD::ElementListRoom() const {
  // The list's pane less the list's border and frame.
  return m_pElementPane->GetClientSize().x - 2 * 2 - ElementListChrome();
}

int CDlgDTD::ElementListNeed() {
  // Each column as wide as its widest text.
  int total = 0;
  for (int c = 0; c < m_pElementList->GetColumnCount(); ++c) total += tFitColumnToTexts(m_pElementList, c);
  return total + ElementListChrome() + 2 * 2;
}

int CDlgDTD::PagesLeastWidth() const {
  // The widest least width of a page, and the book's frame about its pages:
  // narrower, a page's controls are cut off and GTK complains at every
  // layout of the book (the lists page's columns need about 460 pixels).
  int least = 0, widest = 0;
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i) {
    least = std::max(least, m_pNotebook->GetPage(i)->GetMinSize().x);
    widest = std::max(widest, m_pNotebook->GetPage(i)->GetBestSize().x);
  }
  return least + std::max(0, m_pNotebook->GetBestSize().x - widest) + 2 * m_pSplitter->GetBorderSize() + 4;
}

int CDlgDTD::SashLimit(int at) const {
  const int width = m_pSplitter->GetClientSize().x - m_pSplitter->GetSashSize();
  return std::max(kLeastElementPaneWidth, std::min(at, width - PagesLeastWidth()));
}

void CDlgDTD::PlaceSash() {
  // The pages at their best width, the list as wide as its columns where
  // the window has the room; on a small screen the list has what the pages
  // leave and scrolls sideways, and the user drags the sash for more of it,
  // down to the pages' least width.
  const int width = m_pSplitter->GetClientSize().x - m_pSplitter->GetSashSize();
  const int at = std::min(ElementListNeed(), width - m_pNotebook->GetBestSize().x);
  m_pSplitter->SetSashPosition(std::max(at, kLeastElementPaneWidth));
  m_pElementPane->Layout();
  FitElementListTo(ElementListRoom());
}

void CDlgDTD::FitElementListTo(int room) {
  // Every column as wide as its widest text, and the list as wide as its
  // columns, so that no text is cut, as far as the pages leave room. A
  // list held to a third of the screen, at most 340 pixels, cut the root
  // type's "1 [DocumentRoot/Dictionary/Termbase]" at any width.
  m_nListRoom = room;
  std::vector<int> widths;
  int total = 0;
  for (int c = 0; c < m_pElementList->GetColumnCount(); ++c) {
    widths.push_back(tFitColumnToTexts(m_pElementList, c));
    total += widths.back();
  }
  if (widths.size() == 3 && total > room) {
    // Where the room is short each column is as narrow as shows its texts
    // whole, and the type column gives way first, to nothing where it has
    // not the room for its heading: a built-in type's ID names its kind,
    // and the user's own types read in black, the built-in ones in grey.
    for (int c = 0; c < 3; ++c) widths[c] = LeastColumnWidth(m_pElementList, c);
    const int left = room - widths[0] - widths[2];
    if (left < widths[1]) widths[1] = left >= m_pElementList->GetTextExtent(Tr("DTD_ELEMENT_TYPE")).x + 24 ? left : 0;
    total = 0;
    for (int c = 0; c < 3; ++c) {
      m_pElementList->SetColumnWidth(c, widths[c]);
      total += widths[c];
    }
  }
  // Till the window has its size the list asks for the room its columns
  // need (the window grows to it as far as the screen has room); then the
  // sash gives it its width. What still has not the room scrolls sideways,
  // the bar in sight.
  if (!m_bSized)
    m_pElementList->SetMinSize(wxSize(std::max(160, std::min(total, std::max(room, 160)) + ElementListChrome()), -1));
  else if (m_pElementList->GetMinSize().x > kLeastElementPaneWidth)
    m_pElementList->SetMinSize(wxSize(kLeastElementPaneWidth - 2 * 2, -1));
}

// Fills one row and lets the structure page follow with its own row. The row has to be the
// element's index in the DTD, as the selection handlers look the type up by row. A null element
// adds nothing.
void CDlgDTD::List_InsertElement(int row, tcElement* e) {
  if (!e) return;
  m_pElementList->InsertItem(row, wxString(tGetElementListName(e, m_pNames)));
  m_pElementList->SetItem(row, 1, wxString(tGetElementClassText(e->GetClass())));
  m_pElementList->SetItem(row, 2, wxString(tGetElementIDText(e->GetID())));
  m_pElementList->SetItemData(row, (long)e->GetID());
  if (e->HasFlag(ELEMENTFLAG_NODELETE))
    m_pElementList->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  if (m_pStructure) m_pStructure->InsertElementListRow(row, e);
}

void CDlgDTD::SelectElementRow(int row) {
  // Any row outside the list clears the selection, not just -1. The members are reset directly as
  // well, so the pages are told even if no row was selected and no deselect event comes.
  if (row < 0 || row >= m_pElementList->GetItemCount()) {
    const long selected = m_pElementList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected >= 0) m_pElementList->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    m_nSelectedElement = -1;
    m_pSelectedElement = nullptr;
    OnElementSelectionChanged();
    return;
  }
  m_pElementList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pElementList->EnsureVisible(row);
  // The list reports the selection; make sure it took, whatever the toolkit sends.
  if (m_nSelectedElement != row || m_pSelectedElement != m_pDTD->GetElement(row)) {
    m_nSelectedElement = row;
    m_pSelectedElement = m_pDTD->GetElement(row);
    OnElementSelectionChanged();
  }
}

void CDlgDTD::OnListSelect(wxListEvent& event) {
  m_nSelectedElement = (int)event.GetIndex();
  m_pSelectedElement = m_pDTD->GetElement(m_nSelectedElement);
  kwLog(L"CDlgDTD::OnListSelect(%d)", m_nSelectedElement);
  OnElementSelectionChanged();
}

// When the selection moves to another row, this may run just before OnListSelect, so the pages
// must cope with a null type in between.
void CDlgDTD::OnListDeselect(wxListEvent&) {
  m_nSelectedElement = -1;
  m_pSelectedElement = nullptr;
  kwLog(L"CDlgDTD::OnListDeselect(%d)", -1);
  OnElementSelectionChanged();
}

void CDlgDTD::OnElementSelectionChanged() {
  if (m_pStructure && m_pStructure->GetElement() != m_pSelectedElement)
    m_pStructure->ShowElement(m_nSelectedElement, m_pSelectedElement);
  if (m_pOutputOrder) m_pOutputOrder->SetElement(m_pSelectedElement);
  if (m_pStyles) m_pStyles->SelectElement(m_pSelectedElement);
  if (m_nMode != MODE_STRUCTURE || !m_pStructure) return;
  UpdateElementButtons();
  Recolour();
}

void CDlgDTD::UpdateElementButtons() {
  if (m_nMode != MODE_STRUCTURE || !m_pStructure) return;
  for (const auto& b : kElementButtons)
    if (wxWindow* button = FindWindow(Id(b.first))) button->Enable(m_pStructure->CommandEnabled(b.second));
}

void CDlgDTD::OnElementButton(wxCommandEvent& event) {
  for (const auto& b : kElementButtons)
    if (event.GetId() == Id(b.first) && m_pStructure) {
      LogHandler(CStructure::CommandName(b.second));
      m_pStructure->RunCommand(b.second);
    }
}

// Marks the types that can contain the selected one. If the selected type has ID 7, each row whose
// type lists 7 among its children turns light green, the others get the window colour. Types
// flagged NOCHILD or NODELETE have dimmed text. On green the text colours are fixed, black or dark
// grey, so they stay readable whatever the system theme.
void CDlgDTD::Recolour() {
  const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  // Bounded by both counts, so it stays in range while list and DTD differ in length.
  for (int i = 0; i < m_pDTD->GetNumElements() && i < m_pElementList->GetItemCount(); ++i) {
    const tcElement* e = m_pDTD->GetElement(i);
    const bool contains = m_pSelectedElement && e->FindChildByID(m_pSelectedElement->GetID()) >= 0;
    const bool dim = e->HasFlag(ELEMENTFLAG_NOCHILD) || e->HasFlag(ELEMENTFLAG_NODELETE);
    m_pElementList->SetItemTextColour(i, dim ? (contains ? wxColour(64, 64, 64) : grey)
                                             : (contains ? wxColour(0, 0, 0) : text));
    m_pElementList->SetItemBackgroundColour(i, contains ? wxColour(200, 255, 200) : window);
  }
}

void CDlgDTD::ElementMoved(int row) {
  m_nSelectedElement = row;
  m_pSelectedElement = m_pDTD->GetElement(row);
  UpdateElementButtons();
  Recolour();
}

void CDlgDTD::OnListElemRightClick(wxListEvent&) {
  LogHandler("CDlgDTD::OnListElemRightClick");
  if (m_nMode != MODE_STRUCTURE || !m_pSelectedElement || !m_pStructure) return;
  // The Structure page's commands: the page takes the chosen item.
  wxMenu menu;
  m_pStructure->AppendCommand(menu, CStructure::ID_MENU_NEW_TYPE_ID);
  m_pStructure->AppendCommand(menu, CStructure::ID_MENU_SET_TYPE_ID);
  menu.AppendSeparator();
  menu.Append(wxID_CANCEL, Tr("DIALOG_CANCEL"));
  m_pStructure->PopupMenu(&menu);
}

// The block of ids is made on the first call and then shared by every instance of the dialog.
const CControlIds& CDlgDTD::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
