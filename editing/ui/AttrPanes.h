#pragma once
// The attribute panes of a document window: F1 (CAttributes1) shows the
// fields of the entry as rows, reusing the windows of the previous rebuild
// row by row so that typing does not flicker; F2 (CAttributes2) shows one
// check-list column per multi-valued list. Both place and scroll their
// windows themselves. CF1Controller creates the children typed into new
// boxes and disables the rows of removed nodes.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "common/ui/ControlIds.h"
#include "editing/F1Config.h"
#include "editing/F1Rows.h"

class CAttributes2;
class CF1Controller;
class CTextCtrl;
class ZVXMLEditor;
class tcDocument;
class tcEntry;
class tcNode;
class tiAttrPaneHost;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxComboBox;
class wxScrollWinEvent;
class wxStaticText;

// Offsets into the block of control ids of the attribute panes (see
// AttrPaneControlIds()): the F1 rows' fields (a row's browse button has its
// field's id plus kF1BrowseOffset), the "incomplete" box and the F2 columns'
// check lists (column n at AttrPaneId(ID_F2_FIRST_COLUMN) + n).
enum {
  ID_F1_FIRST_ROW,
  ID_F1_FIRST_BROWSE = ID_F1_FIRST_ROW + kF1BrowseOffset,
  ID_F1_INCOMPLETE = ID_F1_FIRST_BROWSE + kF1MaxRows,
  ID_F2_FIRST_COLUMN,
  ID_ATTRPANES_COUNT = ID_F2_FIRST_COLUMN + kF2MaxColumns
};
static_assert(kF1BrowseOffset >= kF1MaxRows, "browse ids follow the field ids");
const CControlIds& AttrPaneControlIds();
inline int AttrPaneId(int offset) { return AttrPaneControlIds().Id(offset); }

// One row of the F1 pane and its windows.
struct tsAttrControl {
  teF1Row kind = teF1Row::Heading;
  tcNode* pNode = nullptr;
  uint32_t idElem = 0;
  uint32_t idAttr = 0;
  bool bNewBox = false;
  bool bReadOnly = false;
  bool bNote = false;
  wxStaticText* pLabel = nullptr;
  CTextCtrl* pText = nullptr;
  ZVXMLEditor* pXML = nullptr;
  wxComboBox* pCombo = nullptr;
  wxChoice* pChoice = nullptr;
  wxButton* pBrowse = nullptr;
  wxStaticText* pHeading = nullptr;
  int nID = 0;
  std::vector<tsAttrControl> members;  // a grouped row
  bool bLayout = false;
  std::shared_ptr<tsOnTextChangeData> pBox;  // a new box's data
};

class CAttributes1 : public wxPanel {
 public:
  CAttributes1(tiAttrPaneHost* host, wxWindow* parent, wxWindowID id);
  ~CAttributes1() override;

  void SetController(CF1Controller* controller) { m_pController = controller; }
  void LoadF1Settings(tcDocument* doc);
  void CreateIncompleteCheckBox();
  // Rebuilds F1 and F2 for the host's node.
  void Rebuild(CAttributes2* f2, bool keepScrollPosition);
  void ClearControls();
  void LayoutControls();
  bool UpdateScrollbar(bool keepPosition);
  void ScrollToControl(int row);
  // Whether the window is the XML field of a row (or of a grouped member).
  bool HasControlForNode(const wxWindow* window) const;
  // Disables the rows whose node left the entry (all without entry).
  void DisableRemovedNodeRows(const tcEntry* entry);
  // The entry's typing fields show that holder holds it (empty: nobody).
  void ShowEntryHeldBy(const std::wstring& holder);

  tcF1Config& GetConfig() { return m_Config; }
  const std::vector<tsAttrControl>& GetRows() const { return m_Rows; }
  int GetRowHeight() const { return m_nRowHeight; }
  int GetScrollPosition() const { return m_Scroll.pos; }
  bool IsScrollbarShown() const { return m_Scroll.shown; }
  wxCheckBox* GetIncompleteBox() const { return m_pIncomplete; }
  bool IsRebuilding() const { return m_bRebuilding; }
  tiAttrPaneHost* GetHost() const { return m_pHost; }
  // Label colours from the style set (or the menu colours without).
  void SetLabelColours(wxStaticText* label, uint32_t elem, uint32_t attr);

  // The handlers, public so that tests can drive them.
  void OnTextChange(wxCommandEvent& event);
  void OnAttrChoice(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnIncomplete(wxCommandEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  static bool OnAttemptEditCallback(wxWindow* control, void* pane);

 private:
  friend class CF1Controller;
  int AllocControlID();
  void ReleaseID(int id);
  void ApplyRow(tsAttrControl& rec, const tsF1Row& row, int index);
  void MakeLabel(tsAttrControl& rec, const std::wstring& text, int y, uint32_t elem, uint32_t attr, bool colours);
  // Destroys the row's edit windows other than the kind's own.
  void KeepOnly(tsAttrControl& rec, teF1Row kind);
  void MakeText(tsAttrControl& rec, const tsF1Row& row, int y);
  void MakeCombo(tsAttrControl& rec, const tsF1Row& row, int y);
  void MakeChoice(tsAttrControl& rec, const tsF1Row& row, int y);
  void MakeCDATA(tsAttrControl& rec, const tsF1Row& row, int y);
  void MakeXML(tsAttrControl& rec, const tsF1Row& row, int y, bool keepSize);
  void MakeHeading(tsAttrControl& rec, const tsF1Row& row, int y);
  void MakeBrowse(tsAttrControl& rec, bool wanted, int y);
  void DestroyRowControls(tsAttrControl& rec, bool keepLabel);
  void DestroyRows(std::vector<tsAttrControl>& rows);
  void PlaceRow(tsAttrControl& rec, int y, int available);
  void SortChildren();
  void SetScrollbarNow();
  void ScrollTo(int pos);
  void OnSize(wxSizeEvent& event);
  void BringIntoView(const wxWindow* w);
  // The pane follows the keyboard into the window (OnFocus, OnFieldKey).
  void FollowFocus(wxWindow* w);
  void OnFocus(wxFocusEvent& event);
  void OnFieldKey(wxKeyEvent& event);
  void FollowTabIntoChoice(const wxWindow* from, bool back);
  tsAttrControl* FindByID(int id);
  tsAttrControl* FindByWindow(const wxWindow* w, int* rowIndex = nullptr);
  tcAttribute* AttributeOf(const tsAttrControl& rec) const;
  wxSize Room() const;
  // The labels' column, as wide as the rows' room leaves it.
  int LabelWidth() const;
  // The read-only note in the lines the rows' width holds, a row each; how
  // many rows at the top are its lines.
  std::vector<std::wstring> NoteLines(const std::wstring& note) const;
  int NoteRows() const;

  tiAttrPaneHost* m_pHost;
  CF1Controller* m_pController = nullptr;
  tcF1Config m_Config;
  int m_nRowHeight = 22;
  int m_nScrollbarWidth = 16;
  bool m_bBarsInSight = false;
  tsF1Scroll m_Scroll;
  int m_nUsed = 0;
  bool m_bRebuilding = false;
  std::vector<tsAttrControl> m_Rows;
  std::wstring m_sNote;  // why the fields shown are read-only (empty: they are not)
  wxCheckBox* m_pIncomplete = nullptr;
  std::set<int> m_Ids;
};

// One column of the F2 pane.
struct tsAttrCheckList {
  tcNode* pNode = nullptr;
  uint32_t idAttr = 0;
  wxStaticText* pCaption = nullptr;
  wxCheckListBox* pList = nullptr;
};

class CAttributes2 : public wxPanel {
 public:
  CAttributes2(tiAttrPaneHost* host, CAttributes1* f1, wxWindow* parent, wxWindowID id);
  ~CAttributes2() override;

  void AddCheckList(tcNode* node, tcAttribute* attribute, bool readOnly);
  void ClearControls();
  bool UpdateScrollbar(bool keepPosition);
  void LayoutControls();
  void ScrollToColumn(int column);
  void DisableRemovedNodeColumns(const tcEntry* entry);
  const std::vector<tsAttrCheckList>& GetColumns() const { return m_Columns; }
  int GetColumnWidth() const { return m_nColumnWidth; }
  int GetScrollPosition() const { return m_nScrollPos; }

  void OnCheckLists(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);

 private:
  void OnScroll(wxScrollWinEvent& event);
  void SetScrollbarNow();
  tiAttrPaneHost* m_pHost;
  CAttributes1* m_pF1;
  // The columns side by side in a strip, laid out by its sizer; scrolling
  // moves the strip.
  wxPanel* m_pStrip = nullptr;
  wxBoxSizer* m_pStripSizer = nullptr;
  int m_nScrollbarHeight = 16;
  int m_nColumnWidth = 120;
  int m_nScrollPos = 0;
  bool m_bScrollbarShown = false;
  std::vector<tsAttrCheckList> m_Columns;
};

class CF1Controller {
 public:
  void InitF1Controller(tcDocument* doc, CAttributes1* f1, CAttributes2* f2);
  // The text typed into a new box: creates the child (or the text of the
  // empty child) and turns the box into the field of the new node.
  void OnTextChanged(tsOnTextChangeData* box, const std::wstring& text);
  void CheckForRemovedNodeControls(const tcEntry* entry);

 private:
  tcDocument* m_pDoc = nullptr;
  CAttributes1* m_pF1 = nullptr;
  CAttributes2* m_pF2 = nullptr;
};

// A list new box's choice: creates the child with the chosen value.
void tPROC_UI_CONTROL_CALLBACK_NewListElem(tsOnTextChangeData* box, int index);
