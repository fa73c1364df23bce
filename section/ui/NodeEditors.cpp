// The node editors of the entry tree: one per kind of node, carrying out
// the node commands of the row's context menu.
#include "section/ui/LemmaTree.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/InterfaceFonts.h"
#include "app/NodeCommandItems.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/TextCommandMenus.h"
#include "common/ElementCreation.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "fendcore/props/Properties.h"
#include "editing/EditingWindows.h"
#include "editing/F1Config.h"
#include "editing/NodeMoves.h"
#include "editing/StructureCommands.h"
#include "common/DocumentHelpers.h"
#include "common/DuplicateIDs.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/unicode/Fonts.h"
#include "section/ui/RefEditDialog.h"
#include "section/ui/Section.h"
#include "terminology/TextCommands.h"
#include "fendcore/app/AppContext.h"
#include "section/ui/TreeMenuItems.h"

using loc::Tr;

// ---------------------------------------------------------------- node editors

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

// The kinds are tested in a fixed order and the first match wins: text and CDATA by class, then
// the translation equivalent type of the node's section, then entry and references by class type,
// and CEditElement for whatever is left. The editor comes from plain new, so the caller owns it
// until it is attached to a tree item; wxTreeCtrl then deletes it with the item.
CEdit* CEdit::Create(tcDocument* doc, tcNode* node) {
  if (!node || node->IsClass(NODE_ERROR)) return nullptr;
  CEdit* e = nullptr;
  if (node->IsClass(NODE_TEXTNODE)) {
    e = new CEditText(node);
  } else if (node->IsClass(NODE_CDATA)) {
    e = new CEditCDATA(node);
  } else {
    // What counts as a TE is set by the section's language, so a node without a section can't
    // become a CEditTE and goes on to the class type tests. Since this test comes first, a node of
    // the TE type gets CEditTE whatever its class type.
    tcLanguage* section = tGetNodeSection(node);
    if (section && node->IsSpecialType(section->m_aTEDesc))
      e = new CEditTE(node);
    else if (node->GetClassType() == NODE_ENTRY)
      e = new CEditEntry(node);
    else if (node->GetClassType() == NODE_REFERENCES) {
      e = new CEditRef(node);
      // Only reference rows get an activation command here; the other editors keep -1.
      e->m_nDoubleClickCmd = Ref_Edit;
    } else {
      e = new CEditElement(node);
    }
  }
  // MayCut and MayPaste read this stored document, whereas HandleCmd works on the document passed
  // to it.
  e->m_pDoc = doc;
  return e;
}

// GetNode is virtual and gives null in the base class, so the three May... checks hand the shared
// rule functions a null node for an editor that has none.
bool CEdit::MayCut() const {
  tcDebugContext scope("MayCut");
  return tNodeMayCut(m_pDoc, GetNode());
}

bool CEdit::MayCopy() const {
  tcDebugContext scope("MayCopy");
  return tNodeMayCopy(GetNode());
}

bool CEdit::MayPaste() const {
  tcDebugContext scope("MayPaste");
  return tNodeMayPaste(m_pDoc, GetNode());
}

// The common end of the command path: the derived editors handle their own ids first and pass the
// rest here. The two id ranges are tested before the switch, so an id inside either range never
// reaches a case label.
void CEdit::HandleCmd(wxWindow* window, int id, tcDocument* doc) {
  // The buffer is declared before the scope object and so outlives it. A longer name is cut to 95
  // characters and still terminated.
  char name[96];
  snprintf(name, sizeof name, "HandleCmd(%d:%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  tcNode* node = GetNode();
  // The cast gives null when the window is not a CLemmaTree, and the commands below are then
  // called with a null tree.
  tiNodeTreeView* tree = dynamic_cast<CLemmaTree*>(window);
  if (!node) return;
  // The offset in the range is the index of the element to add: Node_AddElement itself gives 0,
  // Node_AddElement + 3 gives 3. Both ends of the range are included.
  if (id >= Node_AddElement && id <= Node_AddElementLast) {
    tNodeCmdAddElement(tree, doc, node, id - Node_AddElement);
    return;
  }
  if (id >= Node_Element_Stats_Details && id <= Node_tQuery) {
    // Statistics, filter and query pages of the element: the document
    // controller shows them.
    if (tController()) tController()->DocSignal(doc, id, node);
    return;
  }
  switch (id) {
    case Node_DeleteThisOnly: tNodeCmdDeleteThisOnly(tree, doc, node); return;
    case Node_Delete: tNodeCmdDelete(tree, doc, node); return;
    case Node_DeleteTextChild:
    case Node_DeleteCDATAChild: tNodeCmdDeleteChild(tree, doc, node, id); return;
    case Node_AddText: tNodeCmdAddText(tree, doc, node); return;
    case Node_AddOrEditTextDlg: tNodeCmdAddOrEditText(tree, doc, node); return;
    case Node_InsertTextAfter: tNodeCmdInsertTextAfter(tree, doc, node); return;
    case Node_Cut: tNodeCmdCut(tree, doc, node); return;
    case Node_Copy: tNodeCmdCopy(tree, doc, node); return;
    case Node_Paste:
    case Node_PasteAfter: tNodeCmdPaste(tree, doc, node, id == Node_PasteAfter); return;
    case Node_MoveUp:
    case Node_MoveDn: tNodeCmdMove(tree, doc, node, id == Node_MoveUp); return;
    case Node_MakeSubElement: tNodeCmdMakeSubElement(tree, doc, node); return;
    case Node_AssignNewID: tNodeCmdAssignNewID(tree, doc, node); return;
    case Node_FixDuplicateIDsWithinEntry:
      // The right to edit entries is asked before the log line and the change, so a refusal leaves
      // no trace in the log.
      if (!tCanEditEntries(doc)) return;
      kwLog(L"Node_FixDuplicateIDsWithinEntry");
      tFixDuplicateIDsWithinEntry(tGetNodeEntry(node));
      return;
    case Node_Element_Styles_EditStyle:
      if (tController()) tController()->OpenStylesDialog(doc, node->GetElement());
      return;
    case Node_Element_Styles_ToggleVisible:
      if (tCanEditDTD(doc)) tToggleElementStyleVisibility(node->GetElement(), doc, this);
      return;
    // An id that no range or case takes is only logged; the document stays as it was.
    default: kwLogError(L"CEdit: Unhandled command ID %d", id);
  }
}

void CEditEntry::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Entry");
  // Moving an entry goes through its own command instead of tNodeCmdMove. The static_cast relies
  // on Create making this editor only for nodes of class type NODE_ENTRY.
  if (id == Node_MoveUp || id == Node_MoveDn)
    tEntryCmdMove(dynamic_cast<CLemmaTree*>(tree), doc, static_cast<tcEntry*>(m_pNode), id == Node_MoveUp);
  else
    CEdit::HandleCmd(tree, id, doc);
}

void CEditRef::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Ref");
  if (id != Ref_Edit) return CEdit::HandleCmd(tree, id, doc);
  // The checks run left to right: the kind test guards the later cast to tcReferences, and
  // permission to modify the entry is sought only for a real references node, before the dialog
  // opens.
  if (!m_pNode || !m_pNode->IsKindOfClass(NODE_REFERENCES) || !AttemptModifyEntryHelper(m_pNode, 0)) return;
  // The preview's format of the window that shows the node, else a default.
  CLemmaTree* lemmaTree = dynamic_cast<CLemmaTree*>(tree);
  CSection* window = lemmaTree ? lemmaTree->GetSectionWindow() : nullptr;
  // With no section window the default-constructed format is used.
  SFormat format;
  if (window) format = window->Model().Settings().Format();
  // The dialog stands over the window whose tree asked for it.
  wxWindow* parent = window ? static_cast<wxWindow*>(window) : tree;
  // When the dialog returns false, everything below is skipped: no cache rebuild, no change mark,
  // no event.
  if (!tEditReferences(parent, static_cast<tcReferences*>(m_pNode), format)) return;
  tcLanguage* section = tGetNodeSection(m_pNode);
  // The cache is rebuilt before the row is refreshed and before the change is announced, so
  // whoever reacts to the later calls finds it already renewed.
  if (section) section->RebuildRefCache(false);
  LemmaHasChanged(m_pNode, true);
  if (lemmaTree) lemmaTree->RefreshNodeItem(m_pNode);
  tNodeModified(doc, m_pNode, true, true);
  // The event is sent only when the node lies in an entry; its window argument is null if the
  // command came from outside a section window's tree.
  if (tcEntry* entry = tGetNodeEntry(m_pNode)) Evt_EntryChanged.Trigger(window, entry);
}

void CEditTE::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_TE");
  // Only TE_MakeSense is special to this editor; moves, deletion, clipboard and the other ids take
  // the base path.
  if (id == TE_MakeSense)
    tNodeCmdMakeSense(dynamic_cast<CLemmaTree*>(tree), doc, m_pNode);
  else
    CEdit::HandleCmd(tree, id, doc);
}

// Adds only a debug scope, so the nested context names show that the command came through a text
// row; the base class does the work.
void CEditText::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_Text");
  CEdit::HandleCmd(tree, id, doc);
}

void CEditCDATA::HandleCmd(wxWindow* tree, int id, tcDocument* doc) {
  tcDebugContext scope("HandleCmd_CDATA");
  CEdit::HandleCmd(tree, id, doc);
}

