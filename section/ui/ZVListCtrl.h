#pragma once
// The entry list of a section window: a virtual list control that keeps no
// items of its own. The window's model owns the rows; the control asks the
// entry-list part for the text and colour of a row only when the row is
// painted.
#include <functional>

#include <wx/listctrl.h>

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

  // The cell text the control paints (public for the part).
  wxString CellText(long item, long column) const { return OnGetItemText(item, column); }
  bool IsTermbase() const { return m_bTerm; }
  // The look the control paints a row with (null: the list's own).
  wxItemAttr* RowAttr(long item) const { return OnGetItemAttr(item); }
  // Rows tall enough for the tallest line of samples in the list's font
  // (the fonts that draw its scripts, fallbacks included). The toolkit's
  // list takes its row height from its font's "H" or from its small
  // images: an image list of that height, never drawn, raises the rows.
  void FitRowsTo(const std::wstring& samples);

 protected:
  wxString OnGetItemText(long item, long column) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;
  // No row draws an image: the image list only sets the rows' height.
  int OnGetItemImage(long) const override { return -1; }
  int OnGetItemColumnImage(long, long) const override { return -1; }

 private:
  void OnEraseBackground(wxEraseEvent& event);

  tCells m_Cells;
  tcDocument* m_pDoc;
  wxItemAttr* m_pChangedAttr;
  wxItemAttr* m_pHeadingAttr;  // an XLIFF file's row
  bool m_bTerm;
  mutable bool m_bRowsShown = false;
  int m_nRowTextHeight = 0;  // the height the image list holds the rows to (0: none)  // the first row painted has been logged

  wxDECLARE_EVENT_TABLE();
};
