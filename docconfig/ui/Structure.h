#pragma once
// The Structure page of the structure editor. The page is a thin host: it
// lays out its parts and keeps what they share (the document, the element
// type shown, the dialog around it); each part keeps its own state, controls,
// commands and events:
//   CStructureChildren     the allowed children, text permission and
//                          direction of the element type (StructureChildren.h)
//   CStructureAttributes   its attribute definitions (StructureAttributes.h)
//   CStructureElementTypes the element-type operations behind the dialog's
//                          buttons (StructureElementTypes.h)
// The edits themselves are docconfig/StructureEdit.h; a part calls them and
// then keeps its lists in step. A part reaches another only through the
// page's accessors below.
#include <wx/scrolwin.h>

#include <memory>

#include "docconfig/StructureEdit.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class CDlgDTD;
class CStructureAttributes;
class CStructureChildren;
class CStructureElementTypes;
class wxListCtrl;

class CStructure : public wxScrolledWindow {
 public:
  // Offsets into the page's block of control ids (see Ids()); the parts'
  // controls and menu commands take their ids from it.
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
  // Makes the parts and lays them out.
  void Init(tcDocument* doc);
  // Set by the dialog after construction.
  void SetDialog(CDlgDTD* dlg, wxListCtrl* elementList) {
    m_pDlg = dlg;
    m_pDlgElementList = elementList;
  }

  // The parts.
  CStructureChildren& Children() const { return *m_pChildren; }
  CStructureAttributes& Attributes() const { return *m_pAttributes; }
  CStructureElementTypes& ElementTypes() const { return *m_pElementTypes; }

  // What the parts share.
  tcDocument* GetDocument() const { return m_pDoc; }
  tcDTD* GetDTD() const { return m_pDTD; }
  // The element type the page shows and its row in the dialog's list (-1
  // for none).
  tcElement* GetElement() const { return m_pElement; }
  int GetElementRow() const { return m_nElement; }
  void SetShownElement(int row, tcElement* e) {
    m_pElement = e;
    m_nElement = e ? row : -1;
  }
  CDlgDTD* GetDialog() const { return m_pDlg; }
  wxListCtrl* GetDialogElementList() const { return m_pDlgElementList; }
  // The names the lists show with the element types (null for the plain names).
  const tcDocDTDInfo* GetNames() const;
  // An edit of the open document, sent by this page.
  tsStructureEdit Edit();

  // Following the dialog's selection.
  void ShowElement(int row, tcElement* e);
  void InsertElementListRow(int row, tcElement* e);
  // Sends the structure notice that typing a default value held back.
  void FlushDefaultValueNotice();

  wxWindow* GetControl(int id) const { return FindWindow(id); }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }

 private:
  tcDocument* m_pDoc = nullptr;
  tcDTD* m_pDTD = nullptr;
  tcElement* m_pElement = nullptr;
  int m_nElement = -1;
  CDlgDTD* m_pDlg = nullptr;
  wxListCtrl* m_pDlgElementList = nullptr;
  tcUIControlMap m_ControlMap;
  std::unique_ptr<CStructureChildren> m_pChildren;
  std::unique_ptr<CStructureAttributes> m_pAttributes;
  std::unique_ptr<CStructureElementTypes> m_pElementTypes;
};
