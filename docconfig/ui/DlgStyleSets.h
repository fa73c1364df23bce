#pragma once
// The style-sets dialog: clone, add, rename, delete and reorder the
// document's style sets. Every action changes the document at once; the
// dialog only closes.
#include <wx/dialog.h>
#include "common/ui/ControlIds.h"

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

class CDlgStyleSets : public wxDialog {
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

  void OnListStyleSets(wxListEvent& event);
  void OnAddStyleSet(wxCommandEvent&);
  void OnRenStyleSet(wxCommandEvent&);
  void OnDelStyleSet(wxCommandEvent&);
  void OnStyleSetMoveU(wxCommandEvent&);
  void OnStyleSetMoveD(wxCommandEvent&);
  void UpdateControlStates();

  int GetCurrent() const { return m_nCurrent; }
  wxListCtrl* GetList() const { return m_pList; }
  wxButton* GetButton(int id) const;

 private:
  void SelectRow(int row);

  tcDocument* m_pDoc;
  int m_nCurrent = 0;
  wxListCtrl* m_pList = nullptr;
  wxButton* m_pClone = nullptr;
  wxButton* m_pRename = nullptr;
  wxButton* m_pDelete = nullptr;
  wxButton* m_pMoveUp = nullptr;
  wxButton* m_pMoveDown = nullptr;
};
