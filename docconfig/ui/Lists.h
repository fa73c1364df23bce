#pragma once
// The Lists page of the structure editor: the structure's value lists, the
// items of the selected list, its label sets and the labels of the selected
// set. The edits are those of docconfig/ListEdit.h; the rows follow the
// core's list events, so changes made elsewhere show at once.
#include <wx/scrolwin.h>

#include <string>
#include <utility>
#include <vector>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class tcAttrList;
class tcDocument;
class tcDTD;
class tcEvent;
class tcLabelSet;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
struct tsStructureEdit;

// The page is what its buttons' commands act on ("lists.add" ...
// "lists.copy_labels", one a button: its buttons run them through the
// registry, scripts and the stress tester name them); it is part of no
// document window.
class CLists : public wxScrolledWindow, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LISTS,
    ID_ITEMS,
    ID_LABELSETS,
    ID_LABELS,
    ID_LIST_ADD,
    ID_LIST_RENAME,
    ID_LIST_REMOVE,
    ID_LIST_UP,
    ID_LIST_DOWN,
    ID_ITEM_ADD,
    ID_ITEM_RENAME,
    ID_ITEM_REMOVE,
    ID_ITEM_UP,
    ID_ITEM_DOWN,
    ID_ITEM_LOAD,
    ID_ITEM_SAVE,
    ID_ITEM_COPY,
    ID_ITEM_COPY_IDS,
    ID_ITEM_SORT,
    ID_LABELSET_ADD,
    ID_LABELSET_RENAME,
    ID_LABELSET_REMOVE,
    ID_LABEL_RENAME,
    ID_LABEL_LOAD,
    ID_LABEL_SAVE,
    ID_LABEL_COPY,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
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

  // What a button's command does (by the button's offset, ID_LIST_ADD ..
  // ID_LABEL_COPY); whether it may run now (its command's rule: the
  // selected list, item, label set or label it acts on, and but for the
  // saves and copies, which change nothing stored, the user's right to
  // change the structure) and why not, for the user, where the user's
  // rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  // The buttons enabled as their commands' rules say.
  void UpdateButtons();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 protected:
  // As wide as its lists need to show their columns whole, where the
  // window has the room.
  wxSize DoGetBestSize() const override;

 private:
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  static void OnEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  tsStructureEdit Edit();
  void OnLists(wxListEvent& e);
  void OnItems(wxListEvent& e);
  void OnLabelSets(wxListEvent& e);
  void OnLabels(wxListEvent& e);
  void OnActivateI(wxListEvent& e);
  void OnActivateB(wxListEvent& e);
  // The selected label set's label of the row renamed (Rename, a
  // double-click).
  void RenameLabel();
  void OnButton(wxCommandEvent& e);
  // The buttons of the lists, of the selected list's items and of its
  // label sets and labels; false for another button.
  bool OnListButton(int offset, tcAttrList* list);
  bool OnItemButton(int offset, tcAttrList* list);
  bool OnLabelButton(int offset, tcAttrList* list);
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
  // The grid's columns: the least width each takes, the width its lists'
  // columns need, and its lists.
  struct tsGridColumns {
    std::vector<int> least, need, now;
    std::vector<std::vector<std::pair<wxListCtrl*, int>>> lists;  // with their borders
  };
  tsGridColumns GridColumns() const;
  // The two columns of lists share the page's width as their lists need
  // it, rather than in equal parts of what is left beside the least.
  void ShareWidthByNeed();
  std::vector<int> m_SharedFor;  // the width and rows last shared for
};
