#pragma once
// The style-sets dialog: clone, add, rename, delete and reorder the
// document's style sets. Every action changes the document at once; the
// dialog only closes.
#include <wx/dialog.h>

#include <string>

#include "common/CommandRegistry.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

// The dialog is what its buttons' commands act on ("style_sets.clone",
// "style_sets.rename", "style_sets.delete", "style_sets.move_up",
// "style_sets.move_down": its buttons run them through the registry,
// scripts and the stress tester name them); it is part of no document
// window.
class CDlgStyleSets : public wxDialog, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_CLONE,
    ID_RENAME,
    ID_DELETE,
    ID_MOVE_UP,
    ID_MOVE_DOWN,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  CDlgStyleSets(tcDocument* doc, wxWindow* parent);
  ~CDlgStyleSets() override;

  void OnListStyleSets(wxListEvent& event);
  // The buttons enabled as their commands' rules say.
  void UpdateControlStates();

  // What a button's command does (by the button's offset, ID_CLONE ..
  // ID_MOVE_DOWN); whether it may run now (its command's rule: the
  // selected set and the user's right to change the structure and styles)
  // and why not, for the user, where the user's rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }

  int GetCurrent() const { return m_nCurrent; }
  wxListCtrl* GetList() const { return m_pList; }
  wxButton* GetButton(int id) const;

 private:
  void SelectRow(int row);
  void OnButton(wxCommandEvent& e);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  void AddStyleSet();
  void RenameStyleSet();
  void DeleteStyleSet();
  void MoveStyleSet(bool up);

  tcDocument* m_pDoc;
  int m_nCurrent = 0;
  wxListCtrl* m_pList = nullptr;
  wxButton* m_pClone = nullptr;
  wxButton* m_pRename = nullptr;
  wxButton* m_pDelete = nullptr;
  wxButton* m_pMoveUp = nullptr;
  wxButton* m_pMoveDown = nullptr;
};
