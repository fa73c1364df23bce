#pragma once
// A part of the Structure page (CStructure): the attribute definitions of the
// element type shown, the data type, default type, default value and
// direction of the selected one, and the attribute list's menu (IDs, flags,
// copy). Its controls sit on the page; its handlers are bound there; its
// buttons and menu items are the page's commands, which call the edits
// below. Typing a
// default value stores it at each key; the structure notice waits until
// typing pauses, the field is left or the page goes.
#include <wx/event.h>
#include <wx/timer.h>

#include <cstdint>
#include <vector>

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

  // What the page's commands of the part do: an attribute added to the
  // shown type, the selected one deleted, renamed, moved, bound to a list
  // or freed of it; the list's menu's commands (by the page's offset:
  // ID_MENU_COPY_ATTRIBUTES .. ID_MENU_TOGGLE_NOF1), the selected
  // attribute given the ID id.
  void AddAttribute();
  void DeleteAttribute();
  void RenameAttribute();
  void MoveAttributeUp();
  void MoveAttributeDown();
  void AttachList();
  void DetachList();
  void RunMenuCommand(int offset);
  void SetAttributeID(uint32_t id);
  // The selected attribute (null: none).
  tcAttribute* SelectedAttribute() const;
  // The special attribute IDs the list's menu offers the selected
  // attribute of the shown type (each an item of its own), and whether it
  // offers a newly made ID.
  std::vector<uint32_t> OfferedAttributeIDs() const;
  bool OffersNewAttributeID() const;

  // The handlers (public so that tests can drive them).
  void OnListAttr(wxListEvent& event);
  void OnListAttrRightClick(wxListEvent& event);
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
  void ReloadAttributeControls(bool keepDataType);
  tListChooser ListChooser();
  bool AppendAttributeIdItems(wxMenu& menu);
  // The list's ID column anew (an attribute's ID changed).
  void ShowAttributeIDs();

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
