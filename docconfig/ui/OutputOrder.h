#pragma once
// The Output order page of the structure editor: for the element selected on
// the structure page and a style set, the order in which the element's
// children, attributes and text are written, and whether each is shown.
#include <wx/panel.h>

#include <string>

#include "common/CommandRegistry.h"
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

// The page is what its buttons' commands act on
// ("output_order.edit_style_sets", "output_order.move_up",
// "output_order.move_down": its buttons run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class COutputOrder : public wxPanel, public tiCommandTarget {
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
  void OnListItems(wxListEvent& e);
  void OnCheckVisible(wxCommandEvent&);

  // What a button's command does (by the button's offset: ID_EDIT,
  // ID_MOVE_UP, ID_MOVE_DOWN); whether it may run now (its command's rule:
  // the selected item, and for a move the user's right to change the
  // structure and styles) and why not, for the user, where the user's
  // rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  // The buttons enabled as their commands' rules say, and the Visible box
  // as the selected item and the right to change the order say.
  void UpdateButtons();
  tiCommandTarget* OwningWindow() override { return nullptr; }

  tcElement* GetElement() const { return m_pElement; }
  int GetCurrentStyleSet() const { return m_nStyleSet; }
  int GetCurrentItem() const { return m_nItem; }
  wxListCtrl* GetStyleSets() const { return m_pStyleSets; }
  wxListCtrl* GetItems() const { return m_pItems; }
  wxCheckBox* GetVisible() const { return m_pVisible; }

 private:
  static void OnDocumentEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  void OnButton(wxCommandEvent& e);
  void EditStyleSets();
  void MoveItem(bool up);
  // The set shown when its order is the one the items come from.
  class tcStyles* ShownSet() const;
  tcElementOrderItems* Items() const;
  void SelectItem(int row);
  void UpdateVisibleEnabled();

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
