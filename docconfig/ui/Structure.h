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
//
// The page is what the structure editor's buttons and menu items act on:
// each is one of its commands ("structure.add_child", ...,
// StructureCommands.cpp), run through the registry by the button or item,
// named by scripts and the stress tester, enabled for what it acts on and,
// but for the copies, only with the right to change the structure.
#include <wx/scrolwin.h>

#include <memory>
#include <string>

#include "common/CommandRegistry.h"
#include "docconfig/StructureEdit.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class CDlgDTD;
class CStructureAttributes;
class CStructureChildren;
class CStructureElementTypes;
class wxListCtrl;

class wxMenu;

class CStructure : public wxScrolledWindow, public tiCommandTarget {
 public:
  // Offsets into the page's block of control ids (see Ids()); the parts'
  // controls take their ids from it. The offsets also name the page's
  // commands (ButtonEnabled, RunButton); those of the menus and of the
  // dialog's element-type buttons have no control on the page.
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
    ID_TYPE_ADD,
    ID_TYPE_RENAME,
    ID_TYPE_REMOVE,
    ID_TYPE_MOVEUP,
    ID_TYPE_MOVEDOWN,
    ID_TYPES_SORT,
    ID_TYPES_COPY,
    ID_TYPES_COPY_FULL,
    ID_MENU_NEW_TYPE_ID,
    ID_MENU_SET_TYPE_ID,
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

  // ---------------------------------------------------------- commands
  // (StructureCommands.cpp)
  // The command of an offset (null for an offset that is none).
  static const char* CommandName(int offset);
  // Runs it on the page through the registry, as the user's choice (its
  // button or item); whether its rule lets it run now.
  void RunCommand(int offset);
  bool CommandEnabled(int offset) const;
  // A menu item of the command (its id, label and help), greyed as its
  // rule says; a block's item of the id extra after its first.
  void AppendCommand(wxMenu& menu, int offset, int extra = 0, const std::wstring& label = std::wstring());
  // The page's and the dialog's buttons as their commands' rules say (the
  // selection or the user's rights changed).
  void UpdateCommandStates();
  // What a command does (by its offset); whether it may run now (the
  // element type, child, type to add or attribute it acts on and, but for
  // the copies, the user's right to change the structure) and why not, for
  // the user, where his rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }
  // Whether the shown type's selected attribute takes the attribute ID
  // that the menu's item of id extra of "structure.set_attribute_id" sets.
  bool OffersAttributeID(int extra) const;

 private:
  // The page's commands declared (with the first page), its menus' and
  // buttons' events bound and the user's rights followed; and undone.
  void DeclareCommands();
  void RemoveCommands();
  void BindButtons();
  void OnButton(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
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
