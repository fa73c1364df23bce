#pragma once
// The Masks page of the structure editor: per style set, the masks that hide
// nodes carrying chosen values of an attribute list.
#include <wx/panel.h>

#include <string>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcEvent;
class tcMask;
class tcStyles;
class wxButton;
class wxCheckListBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

// The page is what its buttons' commands act on ("masks.add",
// "masks.delete": its buttons run them through the registry, scripts and
// the stress tester name them); it is part of no document window.
class CMasks : public wxPanel, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_STYLESETS,
    ID_MASKS,
    ID_ADD,
    ID_DELETE,
    ID_ITEMS,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  CMasks(wxWindow* parent, tcDocument* doc);
  ~CMasks() override;

  void AddAllStyleSets();
  void FillMasks();
  void FillItems();
  void InsertMaskRow(int row, const tcMask* mask);
  void OnListStyleSets(wxListEvent& e);
  void OnListMasks(wxListEvent& e);
  void OnCheckItem(wxCommandEvent& e);

  // What a button's command does (by the button's offset: ID_ADD,
  // ID_DELETE); whether it may run now (its command's rule: a style set,
  // for Delete a selected mask, and the user's right to change the
  // structure and styles) and why not, for the user, where the user's
  // rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  // The buttons enabled as their commands' rules say, and the ticks of the
  // selected mask as the right to change it says.
  void UpdateButtons();
  tiCommandTarget* OwningWindow() override { return nullptr; }

  int GetCurrentStyleSet() const { return m_nStyleSet; }
  int GetCurrentMask() const { return m_nMask; }
  wxListCtrl* GetStyleSets() const { return m_pStyleSets; }
  wxListCtrl* GetMasks() const { return m_pMasks; }
  wxCheckListBox* GetItems() const { return m_pItems; }
  // The line above the values that says why none are listed (hidden
  // while they are).
  wxStaticText* GetItemsNote() const { return m_pItemsNote; }

 private:
  static void OnDocumentEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  void OnButton(wxCommandEvent& e);
  void AddMask();
  void DeleteMask();
  tcStyles* CurrentSet() const;
  tcMask* CurrentMask() const;

  tcDocument* m_pDoc;
  wxListCtrl* m_pStyleSets = nullptr;
  int m_nStyleSet = -1;
  wxListCtrl* m_pMasks = nullptr;
  int m_nMask = -1;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pDelete = nullptr;
  wxCheckListBox* m_pItems = nullptr;
  wxStaticText* m_pItemsNote = nullptr;
  wxString m_sItemsNote;    // its text, before it is wrapped
  int m_nItemsNoteWidth = 0;  // the width it is wrapped to
  void ShowItemsNote(const char* key);
  void WrapItemsNote();
};
