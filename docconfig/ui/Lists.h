#pragma once
// The Lists page of the structure editor: the structure's value lists, the
// items of the selected list, its label sets and the labels of the selected
// set. The edits are those of docconfig/ListEdit.h; the rows follow the
// core's list events, so changes made elsewhere show at once.
#include <wx/panel.h>

class tcAttrList;
class tcDocument;
class tcDTD;
class tcEvent;
class tcLabelSet;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
struct tsStructureEdit;

class CLists : public wxPanel {
 public:
  enum {
    ID_LISTS = 7112,
    ID_ITEMS = 7113,
    ID_LABELSETS = 7114,
    ID_LABELS = 7115,
    ID_LIST_ADD = 7116,
    ID_LIST_RENAME = 7117,
    ID_LIST_REMOVE = 7118,
    ID_LIST_UP = 7119,
    ID_LIST_DOWN = 7120,
    ID_ITEM_ADD = 7121,
    ID_ITEM_RENAME = 7122,
    ID_ITEM_REMOVE = 7123,
    ID_ITEM_UP = 7124,
    ID_ITEM_DOWN = 7125,
    ID_ITEM_LOAD = 7126,
    ID_ITEM_SAVE = 7127,
    ID_ITEM_COPY = 7128,
    ID_ITEM_COPY_IDS = 7129,
    ID_ITEM_SORT = 7130,
    ID_LABELSET_ADD = 7131,
    ID_LABELSET_RENAME = 7132,
    ID_LABELSET_REMOVE = 7133,
    ID_LABEL_RENAME = 7134,
    ID_LABEL_LOAD = 7135,
    ID_LABEL_SAVE = 7136,
    ID_LABEL_COPY = 7137,
  };
  explicit CLists(wxWindow* parent);
  ~CLists() override;
  void Init(tcDocument* doc);

  void RefreshListList();
  void OnListSelected();
  void RefreshLabelList();
  void UpdateHeadings();
  void UpdateHeadingLabels();

  tcAttrList* GetSelectedList() const;
  tcLabelSet* GetSelectedLabelSet() const;
  int GetListRow() const { return m_nList; }
  int GetItemRow() const { return m_nItem; }
  int GetLabelSetRow() const { return m_nLabelSet; }
  int GetLabelRow() const { return m_nLabel; }
  wxListCtrl* GetLists() const { return m_pLists; }
  wxListCtrl* GetItems() const { return m_pItems; }
  wxListCtrl* GetLabelSets() const { return m_pLabelSets; }
  wxListCtrl* GetLabels() const { return m_pLabels; }
  // Selects and focuses the row (its selection event follows, as for a
  // click; -1 or past the end: nothing) and shows it.
  static void SelectRow(wxListCtrl* list, int row);

 private:
  static void OnEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  tsStructureEdit Edit();
  void OnLists(wxListEvent& e);
  void OnItems(wxListEvent& e);
  void OnLabelSets(wxListEvent& e);
  void OnLabels(wxListEvent& e);
  void OnActivateI(wxListEvent& e);
  void OnActivateB(wxListEvent& e);
  void OnButton(wxCommandEvent& e);
  void DoLoadI();
  void DoSaveI();
  void DoLoadB();
  void DoSaveB();
  void DoSortI();

  tcDocument* m_pDoc = nullptr;
  tcDTD* m_pDTD = nullptr;
  wxListCtrl* m_pLists = nullptr;
  wxListCtrl* m_pItems = nullptr;
  wxListCtrl* m_pLabelSets = nullptr;
  wxListCtrl* m_pLabels = nullptr;
  wxStaticText* m_pItemsHeading = nullptr;
  wxStaticText* m_pLabelSetsHeading = nullptr;
  wxStaticText* m_pLabelsHeading = nullptr;
  int m_nList = -1, m_nItem = -1, m_nLabelSet = -1, m_nLabel = -1;
};
