// The Structure page's commands: the dialog's element-type buttons and its
// list's menu, the page's buttons and its lists' menus. Each is declared
// once here, with the page as its target; the buttons and menu items run
// it through the registry, scripts and the stress tester name it.
#include <wx/button.h>
#include <wx/menu.h>

#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/StructureClipboard.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureAttributes.h"
#include "docconfig/ui/StructureChildren.h"
#include "docconfig/ui/StructureElementTypes.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Users.h"

namespace {

// A command of the page: its offset (CStructure::ID_...), its name, its
// label (a catalogue key, whose help is the key with "2", or a text and its
// help), and whether it changes the structure (and so needs the right).
struct tsStructureCommand {
  // Must be unique in the table, since CommandAt returns the first row that matches. Id() turns it
  // into the window id that BindButtons and OnButton use.
  int offset;
  const char* name;
  const char* labelKey;
  const wchar_t* label;
  const wchar_t* help;
  // Read by ButtonRefusal and ButtonEnabled: true ties the command to tCanEditDTD for the page's
  // document. The copy commands have false, so a user without that right can still run them.
  bool changes;
};

// A row gives a command its declaration, its button binding and its rights rule. What it does and
// when it is enabled stand in the switches of RunButton and ButtonEnabled, so a new row needs a
// case in both: without one, ButtonEnabled answers false and RunButton hands the offset to the
// attributes part.
const tsStructureCommand kStructureCommands[] = {
    // The dialog's element-type buttons and its list's menu.
    {CStructure::ID_TYPE_ADD, "structure.add_element_type", "DTD_ELEMENT_ADD", nullptr, nullptr, true},
    {CStructure::ID_TYPE_RENAME, "structure.rename_element_type", "DTD_ELEMENT_RENAME", nullptr, nullptr, true},
    {CStructure::ID_TYPE_REMOVE, "structure.remove_element_type", "DTD_ELEMENT_REMOVE", nullptr, nullptr, true},
    {CStructure::ID_TYPE_MOVEUP, "structure.move_element_type_up", "DTD_ELEMENT_MOVE_UP", nullptr, nullptr, true},
    {CStructure::ID_TYPE_MOVEDOWN, "structure.move_element_type_down", "DTD_ELEMENT_MOVE_DOWN", nullptr, nullptr,
     true},
    {CStructure::ID_TYPES_SORT, "structure.sort_element_types", "DTD_ELEMENTS_SORT", nullptr, nullptr, true},
    {CStructure::ID_TYPES_COPY, "structure.copy_element_types", "DTD_ELEMENTS_COPY", nullptr, nullptr, false},
    {CStructure::ID_TYPES_COPY_FULL, "structure.copy_element_types_full", "DTD_ELEMENTS_COPY_FULL", nullptr, nullptr, false},
    {CStructure::ID_MENU_NEW_TYPE_ID, "structure.new_element_type_id", "DTD_ELEMENT_NEW_ID", nullptr, nullptr, true},
    {CStructure::ID_MENU_SET_TYPE_ID, "structure.set_element_type_id", "DTD_ELEMENT_SET_ID", nullptr, nullptr, true},
    // The allowed children and their list's menu.
    {CStructure::ID_CHILD_ADD, "structure.add_child", "DTD_CHILD_ADD", nullptr, nullptr, true},
    {CStructure::ID_CHILD_REMOVE, "structure.remove_child", "DTD_CHILD_REMOVE", nullptr, nullptr, true},
    {CStructure::ID_CHILD_MOVEUP, "structure.move_child_up", "DTD_CHILD_MOVE_UP", nullptr, nullptr, true},
    {CStructure::ID_CHILD_MOVEDOWN, "structure.move_child_down", "DTD_CHILD_MOVE_DOWN", nullptr, nullptr, true},
    {CStructure::ID_MENU_SYNC_ORDER, "structure.sync_output_order", "DTD_CHILDREN_SYNC_ORDER", nullptr, nullptr, true},
    {CStructure::ID_MENU_SYNC_ORDER_ALL, "structure.sync_output_order_all", "DTD_CHILDREN_SYNC_ORDER_ALL", nullptr, nullptr, true},
    {CStructure::ID_MENU_COPY_CHILDREN, "structure.copy_children", "DTD_CHILDREN_COPY", nullptr, nullptr, false},
    {CStructure::ID_MENU_REMOVE_DUPLICATES, "structure.remove_duplicate_children", "DTD_CHILDREN_REMOVE_DUPLICATES", nullptr, nullptr, true},
    // The attribute definitions and their list's menu.
    {CStructure::ID_ATTR_ADD, "structure.add_attribute", "DTD_ATTRIBUTE_ADD", nullptr, nullptr, true},
    {CStructure::ID_ATTR_DELETE, "structure.delete_attribute", "DTD_ATTRIBUTE_DELETE", nullptr, nullptr, true},
    {CStructure::ID_ATTR_RENAME, "structure.rename_attribute", "DTD_ATTRIBUTE_RENAME", nullptr, nullptr, true},
    {CStructure::ID_ATTR_MOVEUP, "structure.move_attribute_up", "DTD_ATTRIBUTE_MOVE_UP", nullptr, nullptr, true},
    {CStructure::ID_ATTR_MOVEDOWN, "structure.move_attribute_down", "DTD_ATTRIBUTE_MOVE_DOWN", nullptr, nullptr,
     true},
    {CStructure::ID_ATTR_LIST, "structure.attach_list", "DTD_ATTRIBUTE_ATTACH_LIST", nullptr, nullptr, true},
    {CStructure::ID_ATTR_UNLIST, "structure.detach_list", "DTD_ATTRIBUTE_DETACH_LIST", nullptr, nullptr, true},
    {CStructure::ID_MENU_COPY_ATTRIBUTES, "structure.copy_attributes", "DTD_ATTRIBUTES_COPY", nullptr, nullptr, false},
    {CStructure::ID_MENU_TOGGLE_READONLY, "structure.toggle_attribute_read_only", "DTD_ATTRIBUTE_TOGGLE_READ_ONLY", nullptr, nullptr, true},
    {CStructure::ID_MENU_CLEAR_FLAGS, "structure.clear_attribute_flags", "DTD_ATTRIBUTE_CLEAR_FLAGS", nullptr, nullptr, true},
    {CStructure::ID_MENU_TOGGLE_NOF1, "structure.toggle_attribute_nof1", "DTD_ATTRIBUTE_TOGGLE_NOF1", nullptr, nullptr, true},
    {CStructure::ID_MENU_NEW_ATTR_ID, "structure.new_attribute_id", "DTD_ATTRIBUTE_NEW_ID", nullptr, nullptr, true},
};

// The block of the special attribute IDs: its id n sets the ID n.
const char* const kSetAttributeID = "structure.set_attribute_id";
// Both ends belong to the block, hence the + 1: offsets 40 to 49 would make 10 ids. The first id
// stands for the attribute ID 0, which OffersAttributeID refuses.
const int kAttributeIDs = CStructure::ID_MENU_SET_ATTR_ID_LAST - CStructure::ID_MENU_SET_ATTR_ID_FIRST + 1;

// Null for an offset without a row. That includes ID_MENU_SET_ATTR_ID_FIRST, whose block is
// declared apart from the table, so callers that accept the block must handle the null themselves.
const tsStructureCommand* CommandAt(int offset) {
  for (const tsStructureCommand& c : kStructureCommands)
    if (c.offset == offset) return &c;
  return nullptr;
}

// An empty text means that rights are not what stands in the way. It is also the answer for a
// target that is no structure page and for a page without a document.
std::wstring RightsRefusal(const tsCommandState& s) {
  const CStructure* page = dynamic_cast<const CStructure*>(s.target);
  if (!page || !page->GetDocument() || tCanEditDTD(page->GetDocument())) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

// Run through the tcDialogCommands object in StructureCommands. The table's commands get their
// rules from the page by offset; the attribute ID block needs its own, as its answer depends on
// which id of the block is meant.
void DeclareStructureCommands(tcCommandDeclarations& d) {
  for (const tsStructureCommand& c : kStructureCommands)
    tDeclareButtonCommand<CStructure>(d, c.name, c.labelKey, c.label, c.help, c.offset);
  // One name covers kAttributeIDs consecutive ids. The functions below get the id itself and
  // subtract the block's first to find the attribute ID: with a block starting at 5000, id 5003
  // sets the ID 3.
  d.Add(kSetAttributeID)
      .Block(kAttributeIDs)
      .Label("DTD_SET_SPECIAL_ATTRIBUTE_ID")
      .RefusedWith([](const tsCommandState& s, int) { return RightsRefusal(s); })
      .WhenId([](const tsCommandState& s, int id) {
        // The cast gives null for a target of another class as well as for no target, so the
        // command is then disabled.
        const CStructure* page = dynamic_cast<const CStructure*>(s.target);
        const tsCommand* block = tCommands().Find(kSetAttributeID);
        // Two steps: ButtonEnabled tests the right and that some ID is on offer at all, then
        // OffersAttributeID tests this one. Without the second, every item of the block would be
        // enabled as soon as one is.
        return page && block && page->ButtonEnabled(CStructure::ID_MENU_SET_ATTR_ID_FIRST) &&
               page->OffersAttributeID(id - block->id);
      })
      .Run([](const tsCommandContext& c, int id) {
        CStructure* page = dynamic_cast<CStructure*>(c.target);
        // The block's first id is known only from its registration, so it is looked up at each
        // run.
        const tsCommand* block = tCommands().Find(kSetAttributeID);
        if (page && block) page->Attributes().SetAttributeID((uint32_t)(id - block->id));
      });
}

// The commands come with the first structure page and go with the last.
tcDialogCommands& StructureCommands() {
  // One object for all structure pages, made at the first call. Its address also marks the
  // commands as belonging here: OnMenu compares it with a command's owner.
  static tcDialogCommands commands(&DeclareStructureCommands);
  return commands;
}

}  // namespace

// Must be paired with RemoveCommands. The rights handler is registered with this page as its
// owner, so it has to be taken off before the page is destroyed, or the event would call into a
// dead object.
void CStructure::DeclareCommands() {
  StructureCommands().Made();
  g_EvtGroupRights.AddHandlerAll(this, &CStructure::OnRightsEvent);
  // Bound without an id, so every menu event that reaches the page comes to OnMenu, which sorts
  // out its own.
  Bind(wxEVT_MENU, &CStructure::OnMenu, this);
}

void CStructure::RemoveCommands() {
  g_EvtGroupRights.RemoveHandlerAll(this);
  StructureCommands().Destroyed();
}

// FindWindow searches the page's existing controls by id, so this has to run after the parts have
// built theirs; a button made later would get no handler. Offsets for which the page has no button
// are passed over.
void CStructure::BindButtons() {
  // The page's buttons that are its commands.
  for (const tsStructureCommand& c : kStructureCommands)
    if (dynamic_cast<wxButton*>(FindWindow(Id(c.offset)))) Bind(wxEVT_BUTTON, &CStructure::OnButton, this, Id(c.offset));
}

// Only the first offset of the attribute ID block stands for the block; AppendCommand's extra
// picks the id within it. An unknown offset gives null, which the callers take as no command.
const char* CStructure::CommandName(int offset) {
  if (offset == ID_MENU_SET_ATTR_ID_FIRST) return kSetAttributeID;
  const tsStructureCommand* c = CommandAt(offset);
  return c ? c->name : nullptr;
}

// Goes by name through the registry instead of calling RunButton, so a button, a menu item and a
// script take the same way. An offset without a command does nothing.
void CStructure::RunCommand(int offset) {
  if (const char* name = CommandName(offset)) tcDialogCommands::RunOn(this, name);
}

// The registry's target is not const, hence the cast in this const query.
bool CStructure::CommandEnabled(int offset) const {
  const char* name = CommandName(offset);
  return name && tcDialogCommands::EnabledOn(const_cast<CStructure*>(this), name);
}

// For a command of a single id extra is 0; in a block it chooses the id, so extra 3 with the
// attribute ID block adds the item that sets the ID 3. An empty label means the command's own.
void CStructure::AppendCommand(wxMenu& menu, int offset, int extra, const std::wstring& label) {
  const char* name = CommandName(offset);
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = name ? registry.Find(name) : nullptr;
  // An extra outside 0 .. count - 1 would give the id of some other command, so no item is added
  // for it.
  if (!command || extra < 0 || extra >= command->count) return;
  const int id = command->id + extra;
  bool enabled;
  {
    // The enabling rules read the page from the registry's target, so this page has to be the
    // target while Enabled runs. The inner braces end the scope before the menu is changed.
    tcCommandRegistry::tcTargetScope on(registry, this);
    enabled = registry.Enabled(*command, id);
  }
  // Append returns the new item, and Enable acts on that item alone. The state is fixed here, so a
  // menu has to be built afresh each time it is shown.
  menu.Append(id, label.empty() ? tCommandLabel(*command) : label, tCommandHelp(*command))->Enable(enabled);
}

// One handler serves all the buttons: the window id is matched back to its offset, and the command
// runs from there.
void CStructure::OnButton(wxCommandEvent& event) {
  for (const tsStructureCommand& c : kStructureCommands)
    if (event.GetId() == Id(c.offset)) RunCommand(c.offset);
}

void CStructure::OnMenu(wxCommandEvent& event) {
  // A chosen item of the page's menus: its command, on this page.
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(event.GetId());
  // Menu events of other owners arrive here too. Skip lets them travel on to their own handlers;
  // without it they would end at this page.
  if (!command || command->owner != &StructureCommands()) {
    event.Skip();
    return;
  }
  // Run by the event's id and not by the command's name, because in the attribute ID block the id
  // carries which ID was chosen.
  registry.RunOn(event.GetId(), this);
}

// A static handler: the page comes back as the owner given in DeclareCommands.
void CStructure::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CStructure*>(owner)->UpdateCommandStates();
}

// A rights event may come while a part or the dialog is absent, so each is tested by itself and
// the others are still updated.
void CStructure::UpdateCommandStates() {
  if (m_pChildren) m_pChildren->UpdateRights();
  if (m_pAttributes) m_pAttributes->UpdateAttributeEnabling();
  if (m_pDlg) m_pDlg->UpdateElementButtons();
}

bool CStructure::OffersAttributeID(int extra) const {
  if (!m_pAttributes || extra <= 0) return false;
  for (uint32_t id : m_pAttributes->OfferedAttributeIDs())
    if ((int)id == extra) return true;
  return false;
}

// Explains only a missing right. A command that is disabled for another reason, such as nothing
// being selected, gives an empty text. The attribute ID block has no row and so gets none here;
// RightsRefusal answers for it.
std::wstring CStructure::ButtonRefusal(int offset) const {
  const tsStructureCommand* c = CommandAt(offset);
  if (!c || !c->changes || !m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

// Works in two stages. The first switch settles what depends on the shown type or on the
// attributes part alone; offsets it does not know go on to the second, which needs the selected
// rows of the children, types and attribute lists.
bool CStructure::ButtonEnabled(int offset) const {
  const tsStructureCommand* c = CommandAt(offset);
  if (!m_pDTD || (!c && offset != ID_MENU_SET_ATTR_ID_FIRST)) return false;
  // A null row can only be the attribute ID block at this point, and setting an ID counts as a
  // change.
  if ((!c || c->changes) && !tCanEditDTD(m_pDoc)) return false;
  // Without a selected row the type counts as absent, even if m_pElement is still set.
  tcElement* e = m_nElement >= 0 ? m_pElement : nullptr;
  switch (offset) {
    case ID_TYPE_ADD:
    case ID_TYPES_SORT:
    case ID_TYPES_COPY:
    case ID_TYPES_COPY_FULL: return true;
    // Row -1 tells tGetElementButtons that no type is selected; the same holds for the next three
    // cases.
    case ID_TYPE_RENAME: return tGetElementButtons(m_pDTD, e ? m_nElement : -1).rename;
    case ID_TYPE_REMOVE: return tGetElementButtons(m_pDTD, e ? m_nElement : -1).remove;
    case ID_TYPE_MOVEUP: return tGetElementButtons(m_pDTD, e ? m_nElement : -1).moveUp;
    case ID_TYPE_MOVEDOWN: return tGetElementButtons(m_pDTD, e ? m_nElement : -1).moveDown;
    case ID_MENU_NEW_TYPE_ID:
    case ID_MENU_SET_TYPE_ID: return e != nullptr;
    // One child has no order to bring in step, so the item needs at least two.
    case ID_MENU_SYNC_ORDER: return e && e->GetNumChildElements() > 1;
    case ID_MENU_SYNC_ORDER_ALL:
    case ID_MENU_COPY_CHILDREN:
    case ID_MENU_REMOVE_DUPLICATES: return e != nullptr;
    case ID_MENU_COPY_ATTRIBUTES: return e && e->GetNumAttributes() > 0;
    case ID_MENU_TOGGLE_READONLY:
    case ID_MENU_CLEAR_FLAGS:
    case ID_MENU_TOGGLE_NOF1: return m_pAttributes->SelectedAttribute() != nullptr;
    case ID_MENU_NEW_ATTR_ID: return m_pAttributes->OffersNewAttributeID();
    case ID_MENU_SET_ATTR_ID_FIRST: return !m_pAttributes->OfferedAttributeIDs().empty();
    default: break;
  }
  const tsChildControls children =
      tGetChildControls(m_pDTD, m_pElement, m_pChildren->GetChildRow(), m_pChildren->GetTypeRow());
  const tsAttributeControls attributes = tGetAttributeControls(e, m_pAttributes->GetAttrRow());
  switch (offset) {
    case ID_CHILD_ADD: return children.add;
    case ID_CHILD_REMOVE: return children.remove;
    case ID_CHILD_MOVEUP: return children.moveUp;
    case ID_CHILD_MOVEDOWN: return children.moveDown;
    case ID_ATTR_ADD: return e && attributes.add;
    case ID_ATTR_DELETE: return attributes.remove;
    case ID_ATTR_RENAME: return attributes.rename;
    case ID_ATTR_MOVEUP: return attributes.moveUp;
    case ID_ATTR_MOVEDOWN: return attributes.moveDown;
    case ID_ATTR_LIST: return attributes.attachList;
    case ID_ATTR_UNLIST: return attributes.detachList;
    default: return false;
  }
}

// Does the work and tests no rule itself; those are in ButtonEnabled. The page only picks the
// part, and the part makes the edit and updates its lists.
void CStructure::RunButton(int offset) {
  switch (offset) {
    case ID_TYPE_ADD: m_pElementTypes->Add(); break;
    case ID_TYPE_RENAME: m_pElementTypes->Rename(); break;
    case ID_TYPE_REMOVE: m_pElementTypes->Remove(); break;
    case ID_TYPE_MOVEUP: m_pElementTypes->MoveUp(); break;
    case ID_TYPE_MOVEDOWN: m_pElementTypes->MoveDown(); break;
    case ID_TYPES_SORT: m_pElementTypes->Sort(); break;
    case ID_TYPES_COPY: tCopyElementListToClipboard(m_pDTD); break;
    case ID_TYPES_COPY_FULL: tCopyFullElementListToClipboard(m_pDTD); break;
    case ID_MENU_NEW_TYPE_ID: m_pElementTypes->NewTypeID(); break;
    case ID_MENU_SET_TYPE_ID: m_pElementTypes->SetTypeID(); break;
    case ID_CHILD_ADD: m_pChildren->AddChild(); break;
    case ID_CHILD_REMOVE: m_pChildren->RemoveChild(); break;
    case ID_CHILD_MOVEUP: m_pChildren->MoveChildUp(); break;
    case ID_CHILD_MOVEDOWN: m_pChildren->MoveChildDown(); break;
    case ID_MENU_SYNC_ORDER:
    case ID_MENU_SYNC_ORDER_ALL:
    case ID_MENU_COPY_CHILDREN:
    case ID_MENU_REMOVE_DUPLICATES: m_pChildren->RunMenuCommand(offset); break;
    case ID_ATTR_ADD: m_pAttributes->AddAttribute(); break;
    case ID_ATTR_DELETE: m_pAttributes->DeleteAttribute(); break;
    case ID_ATTR_RENAME: m_pAttributes->RenameAttribute(); break;
    case ID_ATTR_MOVEUP: m_pAttributes->MoveAttributeUp(); break;
    case ID_ATTR_MOVEDOWN: m_pAttributes->MoveAttributeDown(); break;
    case ID_ATTR_LIST: m_pAttributes->AttachList(); break;
    case ID_ATTR_UNLIST: m_pAttributes->DetachList(); break;
    // The attribute list's menu commands end here: copy, toggle read-only, clear flags, toggle
    // nof1 and new ID. The attribute ID block does not, as its own Run calls SetAttributeID.
    default: m_pAttributes->RunMenuCommand(offset); break;
  }
  // What the user may do next (a removed type leaves nothing selected).
  if (m_pDlg) m_pDlg->UpdateElementButtons();
}
