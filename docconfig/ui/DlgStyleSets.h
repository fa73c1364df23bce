#pragma once
// The style-sets dialog: clone, add, rename, delete and reorder the
// document's style sets. Every action changes the document at once; the
// dialog only closes.
#include <wx/dialog.h>

class tcDocument;
class wxButton;
class wxListCtrl;
class wxListEvent;

class CDlgStyleSets : public wxDialog {
 public:
  enum {
    ID_LIST = 9970,
    ID_CLONE = 9971,
    ID_RENAME = 9972,
    ID_DELETE = 9973,
    ID_MOVE_UP = 9974,
    ID_MOVE_DOWN = 9975,
  };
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
