#include "section/ui/ZVListCtrl.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/region.h>

#include <algorithm>

#include "common/ui/ControlHelpers.h"
#include "fendcore/base/System.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "section/EntryListCells.h"

namespace {
// The dark red of changed entries, shared by every list.
const wxColour& ChangedColour() {
  // Built at the first call rather than at program start.
  static const wxColour c(150, 20, 20, 255);
  return c;
}
}  // namespace

wxBEGIN_EVENT_TABLE(CZVListCtrl, wxListCtrl)
  EVT_ERASE_BACKGROUND(CZVListCtrl::OnEraseBackground)
wxEND_EVENT_TABLE()

CZVListCtrl::CZVListCtrl(tcDocument* doc, tCells cells, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                         const wxSize& size)
    : wxListCtrl(parent, id, pos, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | (tIsTermDocument(doc) ? 0 : wxLC_NO_HEADER)),
      m_Cells(std::move(cells)),
      m_pDoc(doc),
      m_pChangedAttr(new wxItemAttr(ChangedColour(), wxNullColour, wxNullFont)),
      m_pHeadingAttr(new wxItemAttr(wxNullColour, wxColour(228, 232, 240), wxNullFont)),
      m_bTerm(tIsTermDocument(m_pDoc)) {
  tcDebugContext scope("CZVListCtrl::CZVListCtrl");
  tcLog::Log(L"CZVListCtrl::CZVListCtrl");
  // The rows are painted by the toolkit's window inside the control; a
  // handler bound to it runs before the toolkit's own.
  if (wxWindow* rows = GetTargetWindow()) rows->Bind(wxEVT_PAINT, &CZVListCtrl::OnRowsPaint, this);
  Bind(wxEVT_IDLE, &CZVListCtrl::OnIdle, this);
}

CZVListCtrl::~CZVListCtrl() {
  tcDebugContext scope("CZVListCtrl::~CZVListCtrl");
  tcLog::Log(L"CZVListCtrl::~CZVListCtrl");
  delete m_pChangedAttr;
  delete m_pHeadingAttr;
  if (m_bHoldsHeapPages) tLetHeldHeapPagesGo();
}

void CZVListCtrl::SetRowCount(long count) {
  SetItemCount(count);
  if (count > 0 && !m_bHoldsHeapPages) {
    m_bHoldsHeapPages = true;
    tHoldFreeHeapPagesBack();
  }
}

void CZVListCtrl::LetHeapPagesGo() const {
  if (!m_bHoldsHeapPages) return;
  m_bHoldsHeapPages = false;
  tLetHeldHeapPagesGo();
  wxWakeUpIdle();  // what waited runs at the next idle time
}

void CZVListCtrl::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // The window's own handler has seen this idle time first; a list that is
  // not to be painted now (off the screen, or of no size) waits no longer.
  if (!m_bHoldsHeapPages) return;
  const wxSize size = GetClientSize();
  if (!IsShownOnScreen() || size.x <= 0 || size.y <= 0) LetHeapPagesGo();
}

void CZVListCtrl::FitRows() {
  m_Shown.Clear();
  m_bMeasureRows = true;
  Refresh();  // measured again before they are painted
}

void CZVListCtrl::OnRowsPaint(wxPaintEvent& event) {
  event.Skip();  // the toolkit paints the rows after
  FitRowsToShown();
}

void CZVListCtrl::FitRowsToShown() {
  const long count = GetItemCount();
  if (!m_Cells || count <= 0) return;
  // The rows the paint draws, the one cut at the foot too.
  const long first = std::max(0L, GetTopItem());
  const long last = std::min(count - 1, first + std::max(1, GetCountPerPage()));
  const int columns = GetColumnCount();
  bool added = false;
  for (long row = first; row <= last; ++row)
    for (int column = 0; column < columns; ++column)
      added = m_Shown.Add(tEntryListCellText(m_Cells(), row, column)) || added;
  if (!added && !m_bMeasureRows) return;
  m_bMeasureRows = false;
  wxCoord h = 0, latin = 0;
  GetTextExtent(wxT("H"), nullptr, &latin);
  if (!m_Shown.Samples().empty()) GetTextExtent(wxString(L"H" + m_Shown.Samples()), nullptr, &h);
  const int wanted = h > latin ? h : 0;
  if (wanted == m_nRowTextHeight) return;
  // The toolkit lays its rows out again before it draws them, the top row
  // where it was; the row the user is at (the program's choice or his
  // own), if it was in sight, is brought back into sight after.
  const long current = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (current >= first && current <= last)
    CallAfter([this, current] {
      if (current < GetItemCount()) EnsureVisible(current);
    });
  m_nRowTextHeight = wanted;
  if (!wanted) {
    SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  } else {
    auto* rows = new wxImageList(1, wanted, false, 1);
    rows->Add(wxBitmap(1, wanted));
    AssignImageList(rows, wxIMAGE_LIST_SMALL);
  }
}

wxString CZVListCtrl::OnGetItemText(long item, long column) const {
  tcDebugContext scope("CZVListCtrl::OnGetItemText");
  if (!m_Cells) return wxT("(?)");
  if (!m_bRowsShown) {
    // The first row painted: what a user opening a document waits for.
    m_bRowsShown = true;
    kwLog(L"InitTime[EntryListShown]:%ldms since the process started, %ld rows", tMillisecondsSinceProcessStart(),
          GetItemCount());
  }
  // A row is painted: the idle time after this paint may sweep the heap.
  // (The toolkit's list paints nothing before its idle time has laid the
  // rows out, so a paint alone does not tell.)
  LetHeapPagesGo();
  return FitToColumn(wxString(tEntryListCellText(m_Cells(), item, column)), item, column);
}

wxString CZVListCtrl::CellText(long item, long column) const {
  return m_Cells ? wxString(tEntryListCellText(m_Cells(), item, column)) : wxString(wxT("(?)"));
}

wxString CZVListCtrl::FitToColumn(const wxString& text, long item, long column) const {
  const wxItemAttr* attr = OnGetItemAttr(item);
  return m_Fitter.Fit(*this, text, column, attr && attr->HasFont() ? &attr->GetFont() : nullptr);
}

wxItemAttr* CZVListCtrl::OnGetItemAttr(long item) const {
  if (!m_Cells) return nullptr;
  // Heading is tested first, so a heading row never gets the changed colour. Callers must not
  // delete the returned look.
  if (tEntryListRowIsHeading(m_Cells(), item)) {
    // The list's own font made bold, once it is known.
    if (!m_pHeadingAttr->HasFont()) m_pHeadingAttr->SetFont(GetFont().Bold());
    return m_pHeadingAttr;
  }
  return tEntryListRowChanged(m_Cells(), item) ? m_pChangedAttr : nullptr;
}

void CZVListCtrl::OnEraseBackground(wxEraseEvent& event) {
  const long count = GetItemCount();
  if (count <= 0) {
    event.Skip();
    return;
  }
  wxDC* dc = event.GetDC();
  if (!dc) {
    event.Skip();
    return;
  }
  const wxSize client = GetClientSize();
  dc->SetClippingRegion(0, 0, client.x, client.y);
  wxCoord cx, cy, cw, ch;
  dc->GetClippingBox(&cx, &cy, &cw, &ch);
  long first = GetTopItem();
  long last = first + GetCountPerPage();
  // The page can reach past the last row: with 10 rows, top row 4 and 20 per page, last drops from
  // 24 to 9.
  if (last > count - 1) last = count - 1;
  if (first < 0 || first > count - 1) first = 0;
  if (last < 0 || last > count - 1) last = count - 1;
  wxRect top, bottom;
  // The left edge comes from the label and not the whole row, so what lies left of the label is
  // still cleared.
  GetItemRect(first, top, wxLIST_RECT_LABEL);
  GetItemRect(last, bottom, wxLIST_RECT_BOUNDS);
  wxRegion region(cx, cy, cw, ch);
  // What remains is the clip box minus the block of visible rows, such as the space below a short
  // list.
  region.Subtract(wxRect(top.GetTopLeft(), bottom.GetBottomRight()));
  dc->DestroyClippingRegion();
  dc->SetDeviceClippingRegion(region);
  dc->SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc->Clear();
  dc->DestroyClippingRegion();
  dc->SetClippingRegion(cx, cy, cw, ch);
}
