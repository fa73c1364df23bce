#pragma once
// A part of the Structure page (CStructure): the attribute definitions of the
// element type shown, the data type, default type, default value and
// direction of the selected one, and the attribute list's menu (IDs, flags,
// copy). Its controls sit on the page; its handlers are bound there. Typing a
// default value stores it at each key; the structure notice waits until
// typing pauses, the field is left or the page goes.
#include <wx/event.h>
#include <wx/timer.h>

#include "docconfig/StructureEdit.h"

class CStructure;
class CTextCtrl;
class tcAttribute;
class tcEvent;
class tcUIControlMap;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxSizer;
class wxStaticBox;

class CStructureAttributes : public wxEvtHandler {
 public:
  explicit CStructureAttributes(CStructure& host);
  ~CStructureAttributes() override;
  CStructureAttributes(const CStructureAttributes&) = delete;
  CStructureAttributes& operator=(const CStructureAttributes&) = delete;

  // Makes the part's controls on the page, names them in controls and binds
  // the handlers; returns the box to lay out.
  wxSizer* Build(tcUIControlMap& controls);

  // Shows the attributes of the page's element type.
  void ShowElement();
  void InsertAttributeRow(int row, tcAttribute* a);
  void SetAttributeRowColumns(int row, tcAttribute* a);
  void FitAttributeColumns();
  void UpdateAttributeControls();
  void UpdateAttributeEnabling();
  // Sends the structure notice that typing a default value held back.
  void FlushDefaultValueNotice();

  // The handlers (public so that tests can drive them).
  void OnListAttr(wxListEvent& event);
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

  int GetAttrRow() const { return m_nAttr; }
  wxListCtrl* GetAttrList() const { return m_pAttributes; }
  // Selects a row as the list's selection event does.
  void SelectAttrRow(int row);

 private:
  static void OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  tcAttribute* SelectedAttribute() const;
  void ReloadAttributeControls(bool keepDataType);
  tListChooser ListChooser();
  bool AppendAttributeIdItems(wxMenu& menu, tcAttribute* a);

  CStructure& m_Host;
  int m_nAttr = -1;
  bool m_bUpdating = false;
  bool m_bDefaultPending = false;
  wxTimer m_DefaultTimer;
  wxStaticBox* m_pBox = nullptr;
  wxListCtrl* m_pAttributes = nullptr;
  wxChoice* m_pAttrDirection = nullptr;
  wxChoice* m_pDataType = nullptr;
  wxChoice* m_pDefaultType = nullptr;
  CTextCtrl* m_pDefault = nullptr;
};
