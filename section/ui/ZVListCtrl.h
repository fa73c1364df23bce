#pragma once
// The entry list of a section window: a virtual list control that keeps no
// items of its own. The window's model owns the rows; the control asks the
// entry-list part for the text and colour of a row only when the row is
// painted.
#include <functional>

#include <wx/listctrl.h>

#include "common/ui/ControlHelpers.h"
#include "fendcore/unicode/UnicodeDB.h"

class tcDocument;
struct tsEntryListCellContext;

class CZVListCtrl : public wxListCtrl {
 public:
  // Report, virtual, single selection; the header is hidden outside termbases.
  // cells: what the rows' cells are drawn from, asked at each paint.
  typedef std::function<const tsEntryListCellContext&()> tCells;
  CZVListCtrl(tcDocument* doc, tCells cells, wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~CZVListCtrl() override;

  // The cell's whole text (public for the part); the control paints it cut
  // to its column where it is wider.
  wxString CellText(long item, long column) const;
  bool IsTermbase() const { return m_bTerm; }
  // The look the control paints a row with (null: the list's own).
  wxItemAttr* RowAttr(long item) const { return OnGetItemAttr(item); }
  // Rows tall enough for the texts shown in the list's font (the fonts
  // that draw their scripts, fallbacks included), measured again from the
  // rows shown next: after a change of the font. Before each paint the
  // rows to be drawn are looked through for characters of a script or a
  // symbol no row shown before held, and the rows grow to the line of a
  // sample of each met so far; they never shrink while the font stays. A
  // font is opened for what a row shows, never for a language no row
  // shows. The toolkit's list takes its row height from its font's "H" or
  // from its small images: an image list of that height, never drawn,
  // raises the rows.
  void FitRows();
  // The rows' count, set as the toolkit's. A list given rows holds the
  // heap's idle-time sweep back until it has painted a row, or until an
  // idle time finds it off the screen (see tHoldFreeHeapPagesBack): the
  // first rows of a long list come before the texts its sort left behind
  // are freed.
  void SetRowCount(long count);

 protected:
  wxString OnGetItemText(long item, long column) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;
  // No row draws an image: the image list only sets the rows' height.
  int OnGetItemImage(long) const override { return -1; }
  int OnGetItemColumnImage(long, long) const override { return -1; }

 private:
  void OnEraseBackground(wxEraseEvent& event);
  // Before the toolkit paints the rows: fits them to what they show.
  void OnRowsPaint(wxPaintEvent& event);
  void FitRowsToShown();
  void OnIdle(wxIdleEvent& event);
  void LetHeapPagesGo() const;  // the hold of SetRowCount, if any
  // The text cut to the column, its ellipsis at the end, where it is wider.
  wxString FitToColumn(const wxString& text, long item, long column) const;

  mutable tcColumnTextFitter m_Fitter;  // FitToColumn's measures

  tCells m_Cells;
  tcDocument* m_pDoc;
  wxItemAttr* m_pChangedAttr;
  wxItemAttr* m_pHeadingAttr;  // an XLIFF file's row
  bool m_bTerm;
  mutable bool m_bRowsShown = false;  // the first row painted has been logged
  mutable bool m_bHoldsHeapPages = false;  // rows given, none painted yet
  int m_nRowTextHeight = 0;  // the height the image list holds the rows to (0: none)
  tcLineSamples m_Shown;     // what the rows shown held, since the font was set
  bool m_bMeasureRows = true;  // the font is new: the rows are measured whatever they hold

  wxDECLARE_EVENT_TABLE();
};
