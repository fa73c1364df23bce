#pragma once
// A part of the Structure page (CStructure): the allowed children of the
// element type shown, the list of all types to add from, the constraint of
// the selected child, the text permission and the direction of the type, and
// the children list's menu (output order, copy, duplicates). Its controls sit
// on the page; its handlers are bound there. Its buttons and menu items are
// the page's commands, which call the edits below.
#include <wx/event.h>
#include <wx/string.h>

class CStructure;
class tcElement;
class tcUIControlMap;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxSizer;
class wxStaticBox;
struct tcChildRelation;

class CStructureChildren : public wxEvtHandler {
 public:
  explicit CStructureChildren(CStructure& host) : m_Host(host) {}
  CStructureChildren(const CStructureChildren&) = delete;
  CStructureChildren& operator=(const CStructureChildren&) = delete;

  // Makes the part's controls on the page, names them in controls and binds
  // the handlers; returns the box to lay out.
  wxSizer* Build(tcUIControlMap& controls);

  // Shows the page's element type (its children, text and direction).
  void ShowElement();
  void RefreshChildList();
  void InsertChildRow(int row, const tcChildRelation& relation);
  void UpdateChildControls();
  // The user's rights changed: the controls that change the structure follow.
  void UpdateRights();

  // The rows of the types list, kept in step with the dialog's element list.
  void InsertTypeRow(int row, tcElement* e);
  void DeleteTypeRow(int row);
  void ClearTypes();
  // A type was renamed or removed: its rows (and the child row of a type
  // allowed under itself, self) follow.
  void TypeRenamed(int row, int self, const wxString& name);
  void TypeRemoved(int row, int self);

  // What the page's commands of the part do: the selected type to add
  // allowed under the shown one, the selected child relation removed or
  // moved; the list's menu's commands (by the page's offset:
  // ID_MENU_COPY_CHILDREN .. ID_MENU_SYNC_ORDER_ALL).
  void AddChild();
  void RemoveChild();
  void MoveChildUp();
  void MoveChildDown();
  void RunMenuCommand(int offset);

  // The handlers (public so that tests can drive them).
  void OnMoveInDocument(wxCommandEvent&);
  void OnConstraint(wxCommandEvent&);
  void OnCheckPCDATA(wxCommandEvent&);
  void OnElemDirection(wxCommandEvent&);
  void OnListChildRelations(wxListEvent& event);
  void OnListElements(wxListEvent& event);
  void OnListRightClick(wxListEvent& event);

  int GetChildRow() const { return m_nChild; }
  int GetTypeRow() const { return m_nType; }
  wxListCtrl* GetChildList() const { return m_pChildren; }
  wxListCtrl* GetTypeList() const { return m_pTypes; }
  // Selects a row as the list's selection event does.
  void SelectChildRow(int row);
  void SelectTypeRow(int row);

 private:
  CStructure& m_Host;
  int m_nChild = -1;
  int m_nType = -1;
  bool m_bMoveInDocument = true;
  wxStaticBox* m_pBox = nullptr;
  wxListCtrl* m_pChildren = nullptr;
  wxListCtrl* m_pTypes = nullptr;
  wxChoice* m_pConstraint = nullptr;
  wxCheckBox* m_pPCDATA = nullptr;
  wxChoice* m_pElemDirection = nullptr;
  wxCheckBox* m_pMoveInDocument = nullptr;
};
