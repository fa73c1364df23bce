// The entry tree's commands in the registry: the rows' node commands (their
// numbered ids), the tree's own row commands and the commands the rows'
// menus name with a node's or element's handle as arguments.
#include "app/ControllerCommands.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreeRowMenu.h"

#include "app/Controller.h"
#include "app/NodeCommands.h"
#include "app/ParserSearch.h"
#include "app/SectionWindowOps.h"
#include "app/SubtreeStats.h"
#include "common/CommandRegistry.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"

namespace {

// The node commands of the rows' menus in the registry. Their ids keep
// their numbers: the document controller's node signals and the editors'
// activation commands name them.
// Each with whether the row menu offers it (its rule asks the row).
const struct {
  int id;
  int count;
  const char* name;
  const char* label;  // the row menu's catalogue key
  bool inRowMenu = true;
} kNodeCommandRows[] = {
    {Node_DeleteThisOnly, 1, "tree.node.delete_this_only", "TREE_MENU_DELETE_NODE_ONLY"},
    {Node_Delete, 1, "tree.node.delete", "TREEVIEW_MENU_DELETE"},
    {Node_Cut, 1, "tree.node.cut", "TREEVIEW_MENU_CUT"},
    {Node_Copy, 1, "tree.node.copy", "TREEVIEW_MENU_COPY"},
    {Node_Paste, 1, "tree.node.paste", "TREEVIEW_MENU_PASTE"},
    {Node_PasteAfter, 1, "tree.node.paste_after", "TREE_MENU_PASTE_AFTER"},
    {Node_DeleteTextChild, 1, "tree.node.delete_text_child", "TREE_MENU_DELETE_TEXT_CHILD"},
    {Node_DeleteCDATAChild, 1, "tree.node.delete_cdata_child", "TREE_MENU_DELETE_CDATA_CHILD"},
    {Node_AddElement, kMaxAddElementItems, "tree.node.add_element", "TREEVIEW_MENU_ADD"},
    {Node_AddText, 1, "tree.node.add_text", "TREE_MENU_ADD_TEXT_CHILD"},
    {Node_AddOrEditTextDlg, 1, "tree.node.edit_text", "TREE_MENU_ADD_EDIT_TEXT_CHILD_DIALOG"},
    {Node_MakeSubElement, 1, "tree.node.make_subelement", "TREEVIEW_MENU_MAKE_SUBELEMENT"},
    {Node_AssignNewID, 1, "tree.node.assign_new_id", "TREEVIEW_MENU_ADMIN_ASSIGN_ID"},
    {Node_FixDuplicateIDsWithinEntry, 1, "tree.node.fix_duplicate_ids", "TREE_MENU_FIX_DUPLICATE_IDS_WITHIN_ENTRY_IF_PRESENT_BETA"},
    {Node_InsertTextAfter, 1, "tree.node.insert_text_after", "TREE_MENU_INSERT_TEXT_AFTER"},
    {Node_MoveUp, 1, "tree.node.move_up", "TREEVIEW_MENU_MOVE_UP"},
    {Node_MoveDn, 1, "tree.node.move_down", "TREEVIEW_MENU_MOVE_DOWN"},
    {Node_Element_Styles_EditStyle, 1, "tree.element.edit_style", "TREEVIEW_MENU_EDIT_STYLE"},
    {Node_Element_Styles_ToggleVisible, 1, "tree.element.toggle_visible", "TREEVIEW_MENU_TOGGLE_VISIBLE"},
    {Node_Element_Stats_Details, 1, "tree.element.stats_details", "TREE_MENU_STATISTICS_DETAILS"},
    {Node_Element_Stats_Sibling_Patterns, 1, "tree.element.stats_sibling_patterns", "TREE_MENU_STATISTICS_SIBLING_PATTERNS"},
    {Node_Element_Stats_Child_Values, 1, "tree.element.stats_child_values", "TREE_MENU_STATISTICS_CHILD_VALUES"},
    {Node_Element_Stats_Child_ValuesL, 1, "tree.element.stats_child_values_left", "TREE_MENU_STATISTICS_CHILD_VALUES_LEFT_OF"},
    {Node_Element_Stats_Child_ValuesR, 1, "tree.element.stats_child_values_right", "TREE_MENU_STATISTICS_CHILD_VALUES_RIGHT_OF"},
    {Node_Element_Stats_Child_ValuesBetween, 1, "tree.element.stats_child_values_between", "TREE_MENU_STATISTICS_CHILD_VALUES_BETWEEN_INSTANCES_OF_SAM"},
    {Node_Element_Filter, 1, "tree.element.filter", "TREE_MENU_FILTER_ALL_INSTANCES"},
    {Node_tQuery, 1, "tree.element.query", "TREE_MENU_RUN_TQUERY_EXPRESSION_XPATH_SUBSET"},
    {Ref_Edit, 1, "tree.references.edit", "TREEVIEW_MENU_REFERENCES_EDIT"},
    {TE_MakeSense, 1, "tree.term.make_sense", "COMMAND_TREE_TERM_MAKE_SENSE", false},
};

// The tree's own commands on a row.
// Each with the method of the tree's interface that runs it on the tree's
// menu row ("": none); a move's method clears the tags after it with a
// true flag (its second row).
const struct {
  teTreeRowCommand command;
  const char* name;
  const char* label;  // the row menu's catalogue key
  const char* method;
  teTreeRowCommand clearing;
} kTreeRowCommandRows[] = {
    {teTreeRowCommand::ExpandAllChildren, "tree.row.expand_all_children", "TREE_MENU_EXPAND_ALL_CHILDREN", "ExpandAllChildren", teTreeRowCommand::ExpandAllChildren},
    {teTreeRowCommand::CollapseAllChildren, "tree.row.collapse_all_children", "TREE_MENU_COLLAPSE_ALL_CHILDREN", "CollapseAllChildren", teTreeRowCommand::CollapseAllChildren},
    {teTreeRowCommand::TagNode, "tree.tag.node", "TREE_MENU_TAG_NODE_AS_ENTRY_SUBTREE_TAG_NOT_ENTRY_TAGGING", "TagNode", teTreeRowCommand::TagNode},
    {teTreeRowCommand::UntagNode, "tree.tag.untag_node", "TREE_MENU_UNTAG_NODE", "UntagNode", teTreeRowCommand::UntagNode},
    {teTreeRowCommand::TagToEndOfRow, "tree.tag.to_end_of_row", "TREE_MENU_TAG_NODES_FROM_HERE_TO_END_OF_ROW_LAST_SIBLING", "TagToEndOfRow", teTreeRowCommand::TagToEndOfRow},
    {teTreeRowCommand::TagToHere, "tree.tag.to_here", "TREE_MENU_TAG_NODES_FROM_FIRST_SIBLING_UNTIL_THIS_NODE", "TagToHere", teTreeRowCommand::TagToHere},
    {teTreeRowCommand::TagAllSiblings, "tree.tag.all_siblings", "TREE_MENU_TAG_NODE_PLUS_ALL_SIBLINGS", "TagAllSiblings", teTreeRowCommand::TagAllSiblings},
    {teTreeRowCommand::TagAllChildren, "tree.tag.all_children", "TREE_MENU_TAG_ALL_CHILD_NODES", "TagAllChildren", teTreeRowCommand::TagAllChildren},
    {teTreeRowCommand::ClearNodeTags, "tree.tag.clear", "TREE_MENU_CLEAR_TAGGED_NODES", "ClearNodeTags", teTreeRowCommand::ClearNodeTags},
    {teTreeRowCommand::MoveTaggedAsChildren, "tree.tag.paste_as_children", "TREE_MENU_PASTE_TAGGED_NODES_AS_CHILDREN", "MoveTaggedAsChildren",
     teTreeRowCommand::MoveTaggedAsChildrenAndClear},
    {teTreeRowCommand::MoveTaggedAfter, "tree.tag.paste_after", "TREE_MENU_PASTE_TAGGED_NODES_AFTER", "MoveTaggedAfter", teTreeRowCommand::MoveTaggedAfterAndClear},
    {teTreeRowCommand::MoveTaggedAsChildrenAndClear, "tree.tag.paste_as_children_and_clear", "TREE_MENU_PASTE_TAGGED_NODES_AS_CHILDREN_AND_CLEAR_TAGGED", "",
     teTreeRowCommand::MoveTaggedAsChildrenAndClear},
    {teTreeRowCommand::MoveTaggedAfterAndClear, "tree.tag.paste_after_and_clear", "TREE_MENU_PASTE_TAGGED_NODES_AFTER_AND_CLEAR_TAGGED", "", teTreeRowCommand::MoveTaggedAfterAndClear},
};

// Whether the row command moves the tagged nodes.
bool MovesNodes(teTreeRowCommand command) {
  return command == teTreeRowCommand::MoveTaggedAsChildren || command == teTreeRowCommand::MoveTaggedAfter ||
         command == teTreeRowCommand::MoveTaggedAsChildrenAndClear || command == teTreeRowCommand::MoveTaggedAfterAndClear;
}

// The owner of the node commands: every entry tree shares them.
const char kNodeCommandsOwner = 0;

// The entry trees that share the node commands: the last one removes them.
int g_nNodeCommandUsers = 0;

// The section window a command's context names (tSectionCommandTarget)
// when its tree shows; null otherwise.
CSection* WindowWithTree(const tsCommandContext& c) {
  CSection* window = tSectionCommandTarget(c);
  return window && window->Tree().IsShown() ? window : nullptr;
}

// The tree a node command acts on: the tree that chose it (its row menu,
// its keys), else the tree of the window the state or context names; null
// while none shows, and when they name no window.
CLemmaTree* TreeOf(tiCommandTarget* target) {
  if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(target)) return tree;
  CSection* window = dynamic_cast<CSection*>(target);
  return window && window->Tree().IsShown() ? tShownEntryTree(window) : nullptr;
}

// Whether the row a node command acts on offers it: a tree's chosen row
// (its menu's, its key's), else the selected row of the window's tree.
bool RowOffers(tiCommandTarget* target, int id) {
  if (CLemmaTree* chosen = dynamic_cast<CLemmaTree*>(target)) return chosen->RowMenu().Offers(id);
  CLemmaTree* tree = TreeOf(target);
  const CEdit* edit = tree ? tree->EditOfItem(tree->GetSelection()) : nullptr;
  return edit && edit->Offers(id);
}

// What the user is told of a node command refused on the row it acts on
// (the row RowOffers asks): a move its place refuses says so first, to
// anyone (tNodeMoveStructureRefusal), then what his rights refuse
// (tNodeCommandRightsRefusal). Empty without a row, or where neither is
// why the row does not offer it.
std::wstring RowRefusal(tiCommandTarget* target, int id) {
  CLemmaTree* chosen = dynamic_cast<CLemmaTree*>(target);
  CLemmaTree* tree = chosen ? chosen : TreeOf(target);
  if (!tree) return std::wstring();
  const wxTreeItemId row = chosen ? chosen->RowMenu().Row() : tree->GetSelection();
  const tcNode* node = row.IsOk() ? tree->NodeOfItem(row) : nullptr;
  if (!node) return std::wstring();
  if (id == Node_MoveUp || id == Node_MoveDn) {
    const std::wstring place = tNodeMoveStructureRefusal(tree->GetDocument(), node, id == Node_MoveUp);
    if (!place.empty()) return place;
  }
  return tNodeCommandRightsRefusal(tree->GetDocument(), node, id);
}

// Whether the row command would change something on the row it acts on: a
// tree's chosen row (its menu's), else the selected row of the window's
// tree; false while no tree shows.
bool RowCommandActs(tiCommandTarget* target, teTreeRowCommand command) {
  if (CLemmaTree* chosen = dynamic_cast<CLemmaTree*>(target)) return chosen->RowMenu().RowCommandActs(command);
  CLemmaTree* tree = TreeOf(target);
  return tree && tree->RowCommandActs(command, tree->GetSelection());
}

// A node command's run: on the row its tree chose, else (a script, a
// shortcut) on the selected row of the tree of the window the command acts
// on.
void RunNodeCommandOnRow(const tsCommandContext& c, int id) {
  if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(c.target)) {
    tree->RowMenu().RunNodeCommand(id);
    return;
  }
  if (CSection* window = WindowWithTree(c)) window->Tree().RunOnSelectedRow(id);
}

}  // namespace

const void* tNodeCommandsOwner() { return &kNodeCommandsOwner; }

int tTreeRowCommandId(teTreeRowCommand command) {
  for (const auto& row : kTreeRowCommandRows)
    if (row.command == command) {
      const tsCommand* registered = tCommands().Find(std::string(row.name));
      tSOFTASSERT(registered != nullptr, L"a tree row command that is not registered");
      return registered ? registered->id : wxID_NONE;
    }
  return wxID_NONE;
}

bool tTreeRowCommandOf(int id, teTreeRowCommand& command) {
  const tsCommand* registered = tCommands().Find(id);
  if (!registered || registered->owner != &kNodeCommandsOwner) return false;
  for (const auto& row : kTreeRowCommandRows)
    if (registered->name == row.name) {
      command = row.command;
      return true;
    }
  return false;
}

const char* const kTreeInterface = "tree";

void tRetainNodeCommands() {
  if (g_nNodeCommandUsers++ > 0) return;
  tcCommandDeclarations d(tCommands(), &kNodeCommandsOwner);
  // A command runs where a tree shows; one of the row menu only when the
  // row it acts on offers it, as that row's menu does.
  const auto withTree = [](const tsCommandState& s) { return TreeOf(s.target) != nullptr; };
  const auto rowOffers = [](const tsCommandState& s, int id) { return RowOffers(s.target, id); };
  // A cut, paste or move the user's rights grey, or a move its place
  // refuses, run anyway (a script, a shortcut, the stress tester), tells
  // him why.
  const auto rowRefusal = [](const tsCommandState& s, int id) { return RowRefusal(s.target, id); };
  // The row stands for the entry a command of the row menu needs: in a
  // generic XML document's tree the selected row may be a node below the
  // selected unit, with no entry selected.
  for (const auto& row : kNodeCommandRows) {
    d.Add(row.name, row.id).Block(row.count).Label(row.label).Scope("TreeMenu").When(withTree).RefusedWith(rowRefusal).Run(RunNodeCommandOnRow);
    if (row.inRowMenu)
      d.WhenId(rowOffers);
    else
      d.Needs(teCommandNeed::Entry);
  }
  // A row command runs on the selected row of the selected window's tree,
  // or, chosen in a tree (its row menu, its interface), on that tree's menu
  // row: enabled while it would change something there. Moving tagged
  // nodes changes entries.
  for (const auto& row : kTreeRowCommandRows) {
    const teTreeRowCommand which = row.command, clearing = row.clearing;
    const std::string name = row.name;
    d.Add(row.name).Label(row.label).When([which](const tsCommandState& s) { return RowCommandActs(s.target, which); });
    // Greyed for a user who may not edit entries; run anyway, it tells him.
    if (MovesNodes(which))
      d.Rights(kRightEditEntries).RefusedWith([](const tsCommandState& s, int) {
        const CLemmaTree* tree = TreeOf(s.target);
        return tree ? tTaggedMoveRightsRefusal(tree->GetDocument()) : std::wstring();
      });
    if (*row.method) d.ObjectMethod(kTreeInterface, row.method);
    d.RunWith(
        [which, clearing, name](const tsCommandContext& c, const tsCommandArguments& a) {
          const teTreeRowCommand command = a.Flag(0) ? clearing : which;
          // A refused move of the tagged nodes has told the user why.
          if (CLemmaTree* tree = dynamic_cast<CLemmaTree*>(c.target)) {
            if (!tree->RowMenu().RunRowCommand(command, c.reporter)) a.Refuse(name, L"no row chosen, or refused");
            return;
          }
          if (CSection* window = WindowWithTree(c))
            if (!window->Tree().RunRowCommandOnSelected(command, c.reporter)) a.Refuse(name, L"refused");
        },
        {teArgumentKind::Flag}, 0);
  }

}

void tReleaseNodeCommands() {
  if (g_nNodeCommandUsers <= 0 || --g_nNodeCommandUsers > 0) return;
  tCommands().RemoveOwner(&kNodeCommandsOwner);
}
