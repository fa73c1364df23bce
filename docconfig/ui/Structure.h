#pragma once
// The Structure page of the structure editor: the allowed children, text
// permission and direction of the current element type, its attribute
// definitions, and the element-type operations behind the dialog's buttons.
// The edits themselves are docconfig/StructureEdit.h; the page keeps its
// lists in step and enables its controls.
#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <string>
#include <vector>

#include "docconfig/StructureEdit.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class tcEvent;
class CDlgDTD;
class CTextCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticBox;
struct tcChildRelation;

class CStructure : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_CHILD_ADD,
    ID_CHILD_REMOVE,
    ID_CHILD_MOVEUP,
    ID_CHILD_MOVEDOWN,
    ID_CHILDREN,
    ID_TYPES,
    ID_ATTRIBUTES,
    ID_MOVE_IN_DOCUMENT,
    ID_CONSTRAINT,
    ID_ATTR_ADD,
    ID_ATTR_DELETE,
    ID_ATTR_RENAME,
    ID_ATTR_MOVEUP,
    ID_ATTR_MOVEDOWN,
    ID_ATTR_LIST,
    ID_ATTR_UNLIST,
    ID_PCDATA,
    ID_ELEM_DIRECTION,
    ID_ATTR_DIRECTION,
    ID_ATTR_DATATYPE,
    ID_ATTR_DEFTYPE,
    ID_ATTR_DEFAULT,
    ID_MENU_COPY_CHILDREN,
    ID_MENU_REMOVE_DUPLICATES,
    ID_MENU_SYNC_ORDER,
    ID_MENU_SYNC_ORDER_ALL,
    ID_MENU_COPY_ATTRIBUTES,
    ID_MENU_SET_ATTR_ID_FIRST,
    ID_MENU_SET_ATTR_ID_LAST = ID_MENU_SET_ATTR_ID_FIRST + 20,
    ID_MENU_NEW_ATTR_ID,
    ID_MENU_TOGGLE_READONLY,
    ID_MENU_CLEAR_FLAGS,
    ID_MENU_TOGGLE_NOF1,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }

  explicit CStructure(wxWindow* parent);
  ~CStructure() override;
  void Init(tcDocument* doc);
  // Set by the dialog after construction.
  void SetDialog(CDlgDTD* dlg, wxListCtrl* elementList) {
    m_pDlg = dlg;
    m_pDlgElementList = elementList;
  }

  // The element-type operations of the dialog's buttons.
  void DoElementAdd();
  void DoElementRename();
  void DoElementRemove();
  void DoElemMoveU();
  void DoElemMoveD();
  void DoSortElements();

  // Following the dialog's selection.
  tcElement* GetElement() const { return m_pElement; }
  void ShowElement(int row, tcElement* e);
  void InsertElementListRow(int row, tcElement* e);
  void RefreshChildList();
  void InsertChildRow(int row, const tcChildRelation& relation);
  void UpdateChildControls();
  void ShowElementAttributes();
  void InsertAttributeRow(int row, tcAttribute* a);
  void SetAttributeRowColumns(int row, tcAttribute* a);
  void FitAttributeColumns();
  void UpdateAttributeControls();
  void UpdateAttributeEnabling();
  // Sends the structure notice that typing a default value held back.
  void FlushDefaultValueNotice();

  // The handlers (public so that tests can drive them).
  void OnAddChild(wxCommandEvent&);
  void OnRemChild(wxCommandEvent&);
  void OnElementMoveUp(wxCommandEvent&);
  void OnElementMoveDn(wxCommandEvent&);
  void OnMoveInDocument(wxCommandEvent&);
  void OnConstraint(wxCommandEvent&);
  void OnCheckPCDATA(wxCommandEvent&);
  void OnElemDirection(wxCommandEvent&);
  void OnListChildRelations(wxListEvent& event);
  void OnListElements(wxListEvent& event);
  void OnListAttr(wxListEvent& event);
  void OnListRightClickChildRelations(wxListEvent& event);
  void OnListAttrRightClick(wxListEvent& event);
  void OnAttrCommand(wxCommandEvent& event);
  void OnAttrAdd(wxCommandEvent&);
  void OnAttrDel(wxCommandEvent&);
  void OnAttrRename(wxCommandEvent&);
  void OnAttrMoveUp(wxCommandEvent&);
  void OnAttrMoveDn(wxCommandEvent&);
  void OnAttrAttachList(wxCommandEvent&);
  void OnAttrDetachList(wxCommandEvent&);
  void OnAttrDirection(wxCommandEvent&);
  void OnAttrType(wxCommandEvent&);
  void OnAttrDefaultType(wxCommandEvent&);
  void OnAttrDefault(wxCommandEvent&);
  void OnDefaultTimer(wxTimerEvent&);
  void OnDefaultKillFocus(wxFocusEvent& event);

  // State for tests and the dialog.
  int GetChildRow() const { return m_nChild; }
  int GetTypeRow() const { return m_nType; }
  int GetAttrRow() const { return m_nAttr; }
  wxListCtrl* GetChildList() const { return m_pChildren; }
  wxListCtrl* GetTypeList() const { return m_pTypes; }
  wxListCtrl* GetAttrList() const { return m_pAttributes; }
  wxWindow* GetControl(int id) const { return FindWindow(id); }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }
  // Selects, focuses and shows a row of one of the page's lists, and makes
  // it the page's selection as the list's selection event does.
  void SelectChildRow(int row);
  void SelectTypeRow(int row);
  void SelectAttrRow(int row);
 private:
  void SelectListRow(wxListCtrl* list, int id, int current, int row, void (CStructure::*handler)(wxListEvent&));
  static void OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  tsStructureEdit Edit();
  tcAttribute* SelectedAttribute() const;
  void ReloadAttributeControls(bool keepDataType);
  tListChooser ListChooser();

  tcElement* m_pElement = nullptr;
  tcDocument* m_pDoc = nullptr;
  tcDTD* m_pDTD = nullptr;
  wxListCtrl* m_pDlgElementList = nullptr;
  CDlgDTD* m_pDlg = nullptr;
  int m_nElement = -1;
  int m_nChild = -1;
  int m_nType = -1;
  int m_nAttr = -1;
  wxListCtrl* m_pChildren = nullptr;
  wxListCtrl* m_pTypes = nullptr;
  wxListCtrl* m_pAttributes = nullptr;
  wxChoice* m_pConstraint = nullptr;
  wxCheckBox* m_pPCDATA = nullptr;
  wxChoice* m_pElemDirection = nullptr;
  wxChoice* m_pAttrDirection = nullptr;
  wxChoice* m_pDataType = nullptr;
  wxChoice* m_pDefaultType = nullptr;
  CTextCtrl* m_pDefault = nullptr;
  wxStaticBox* m_pChildrenBox = nullptr;
  wxStaticBox* m_pAttributesBox = nullptr;
  bool m_bUpdating = false;
  bool m_bMoveInDocument = true;
  bool m_bDefaultPending = false;
  wxTimer m_DefaultTimer;
  std::map<std::wstring, std::wstring> m_ToolTips;
  tcUIControlMap m_ControlMap;
};
