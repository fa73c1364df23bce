#pragma once
// The Output order page of the structure editor: for the element selected on
// the structure page and a style set, the order in which the element's
// children, attributes and text are written, and whether each is shown.
#include <wx/panel.h>
#include "common/ui/ControlIds.h"

class tcDocument;
class tcElement;
class tcElementOrderItems;
class tcEvent;
class tcOrder;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;

class COutputOrder : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_STYLESETS,
    ID_EDIT,
    ID_ITEMS,
    ID_MOVE_UP,
    ID_MOVE_DOWN,
    ID_VISIBLE,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  COutputOrder(wxWindow* parent, tcDocument* doc);
  ~COutputOrder() override;

  void AddAllStyleSets();
  void SetElement(tcElement* element);
  void RefreshItems();
  void InsertItemRow(int i, const tcElementOrderItems* items);
  void UpdateVisibleCheck();
  void OnListStyleSets(wxListEvent& e);
  void OnEditStyleSets(wxCommandEvent&);
  void OnListItems(wxListEvent& e);
  void OnMoveUp(wxCommandEvent&);
  void OnMoveDown(wxCommandEvent&);
  void OnCheckVisible(wxCommandEvent&);

  tcElement* GetElement() const { return m_pElement; }
  int GetCurrentStyleSet() const { return m_nStyleSet; }
  int GetCurrentItem() const { return m_nItem; }
  wxListCtrl* GetStyleSets() const { return m_pStyleSets; }
  wxListCtrl* GetItems() const { return m_pItems; }
  wxCheckBox* GetVisible() const { return m_pVisible; }

 private:
  static void OnDocumentEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  tcElementOrderItems* Items() const;
  void SelectItem(int row);

  tcElement* m_pElement = nullptr;
  tcDocument* m_pDoc;
  tcOrder* m_pOrder = nullptr;
  wxListCtrl* m_pStyleSets = nullptr;
  int m_nStyleSet = -1;
  wxButton* m_pEdit = nullptr;
  wxListCtrl* m_pItems = nullptr;
  int m_nItem = -1;
  wxButton* m_pMoveUp = nullptr;
  wxButton* m_pMoveDown = nullptr;
  wxCheckBox* m_pVisible = nullptr;
};
