// The entry tree's commands in the registry: the rows' node commands (their
// numbered ids), the tree's own row commands and the commands the rows'
// menus name with a node's or element's handle as arguments.
#include "section/ui/LemmaTree.h"

#include "app/Controller.h"
#include "app/NodeCommands.h"
#include "app/ParserSearch.h"
#include "app/SectionWindowOps.h"
#include "app/SubtreeStats.h"
#include "common/CommandRegistry.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "section/ui/Section.h"

namespace {

// The node commands of the rows' menus in the registry. Their ids keep
// their numbers: the document controller's node signals and the editors'
// activation commands name them.
const struct {
  int id;
  int count;
  const char* name;
} kNodeCommandRows[] = {
    {Node_DeleteThisOnly, 1, "tree.node.delete_this_only"},
    {Node_Delete, 1, "tree.node.delete"},
    {Node_Cut, 1, "tree.node.cut"},
    {Node_Copy, 1, "tree.node.copy"},
    {Node_Paste, 1, "tree.node.paste"},
    {Node_PasteAfter, 1, "tree.node.paste_after"},
    {Node_DeleteTextChild, 1, "tree.node.delete_text_child"},
    {Node_DeleteCDATAChild, 1, "tree.node.delete_cdata_child"},
    {Node_AddElement, kMaxAddElementItems, "tree.node.add_element"},
    {Node_AddText, 1, "tree.node.add_text"},
    {Node_AddOrEditTextDlg, 1, "tree.node.edit_text"},
    {Node_MakeSubElement, 1, "tree.node.make_subelement"},
    {Node_AssignNewID, 1, "tree.node.assign_new_id"},
    {Node_FixDuplicateIDsWithinEntry, 1, "tree.node.fix_duplicate_ids"},
    {Node_InsertTextAfter, 1, "tree.node.insert_text_after"},
    {Node_MoveUp, 1, "tree.node.move_up"},
    {Node_MoveDn, 1, "tree.node.move_down"},
    {Node_Element_Styles_EditStyle, 1, "tree.element.edit_style"},
    {Node_Element_Styles_ToggleVisible, 1, "tree.element.toggle_visible"},
    {Node_Element_Stats_Details, 1, "tree.element.stats_details"},
    {Node_Element_Stats_Sibling_Patterns, 1, "tree.element.stats_sibling_patterns"},
    {Node_Element_Stats_Child_Values, 1, "tree.element.stats_child_values"},
    {Node_Element_Stats_Child_ValuesL, 1, "tree.element.stats_child_values_left"},
    {Node_Element_Stats_Child_ValuesR, 1, "tree.element.stats_child_values_right"},
    {Node_Element_Stats_Child_ValuesBetween, 1, "tree.element.stats_child_values_between"},
    {Node_Element_Filter, 1, "tree.element.filter"},
    {Node_tQuery, 1, "tree.element.query"},
    {Ref_Edit, 1, "tree.references.edit"},
    {TE_MakeSense, 1, "tree.term.make_sense"},
};

// The tree's own commands on a row.
const struct {
  teTreeRowCommand command;
  const char* name;
} kTreeRowCommandRows[] = {
    {teTreeRowCommand::ExpandAllChildren, "tree.row.expand_all_children"},
    {teTreeRowCommand::CollapseAllChildren, "tree.row.collapse_all_children"},
    {teTreeRowCommand::TagNode, "tree.tag.node"},
    {teTreeRowCommand::UntagNode, "tree.tag.untag_node"},
    {teTreeRowCommand::TagToEndOfRow, "tree.tag.to_end_of_row"},
    {teTreeRowCommand::TagToHere, "tree.tag.to_here"},
    {teTreeRowCommand::TagAllSiblings, "tree.tag.all_siblings"},
    {teTreeRowCommand::TagAllChildren, "tree.tag.all_children"},
    {teTreeRowCommand::ClearNodeTags, "tree.tag.clear"},
    {teTreeRowCommand::MoveTaggedAsChildren, "tree.tag.paste_as_children"},
    {teTreeRowCommand::MoveTaggedAfter, "tree.tag.paste_after"},
    {teTreeRowCommand::MoveTaggedAsChildrenAndClear, "tree.tag.paste_as_children_and_clear"},
    {teTreeRowCommand::MoveTaggedAfterAndClear, "tree.tag.paste_after_and_clear"},
};

tcNode* NodeOfHandle(const std::wstring& handle) {
  return static_cast<tcNode*>(tcStringConv::StringDecToPointer(handle, tLiveNode));
}
tcDocument* DocumentOfHandle(const std::wstring& handle) {
  return static_cast<tcDocument*>(tcStringConv::StringDecToPointer(handle, tLiveDocument));
}
// The element type with that ID in the document the window shows; null for
// none.
tcElement* ElementOf(const tcSectionWindowOps* w, const std::wstring& id) {
  tcDocument* doc = w ? w->GetDocument() : nullptr;
  const int n = tStringToID(id);
  return doc && n > 0 ? doc->GetDTD()->FindElementByID(static_cast<uint32_t>(n)) : nullptr;
}

// The commands that take their arguments from the menu row (at least
// count of them; given fewer the registry refuses them), of the kinds
// listed: a handle that names nothing live is refused too.
constexpr teArgumentKind T = teArgumentKind::Text, Num = teArgumentKind::Number, N = teArgumentKind::Node,
                         D = teArgumentKind::Document;
const struct {
  const char* name;
  size_t count;
  void (*run)(const tsCommandArguments& arguments);
  std::vector<teArgumentKind> kinds;
} kNodeArgumentCommandRows[] = {
    // The node, then the new element type's ID.
    {"tree.node.replace_with", 2, [](const tsCommandArguments& a) { tReplaceNodeWith(a[0], a[1]); }, {N, Num}},
    // The node, then the action's name ("tcNodeActionMergeNext",
    // "InsertParent" and the parent's element name, ...).
    {"tree.node.action", 2, [](const tsCommandArguments& a) { tDoNodeAction(a.Texts()); }, {N, T}},
    // The node, then the new child's element name.
    {"tree.node.add_child_rug_insert", 2, [](const tsCommandArguments& a) { tAddChildRugInsert(a[0], a[1]); }, {N, T}},
    {"tree.node.filter_similar", 1,
     [](const tsCommandArguments& a) {
       if (tcNode* node = NodeOfHandle(a[0])) tFilterSimilar(node, false);
     }, {N}},
    {"tree.node.filter_similar_first_two", 1,
     [](const tsCommandArguments& a) {
       if (tcNode* node = NodeOfHandle(a[0])) tFilterSimilar(node, true);
     }, {N}},
    {"tree.node.similar_subtree_stats", 1,
     [](const tsCommandArguments& a) {
       tcNode* node = NodeOfHandle(a[0]);
       if (node && tController()) tController()->SubtreeStats().Run(node, false);
     }, {N}},
    {"tree.node.similar_subtree_stats_filtered", 1,
     [](const tsCommandArguments& a) {
       tcNode* node = NodeOfHandle(a[0]);
       if (node && tController()) tController()->SubtreeStats().Run(node, true);
     }, {N}},
    // The mode, the document, the node (none: "0"), then a flag.
    {"tree.parser.filter_matches", 2,
     [](const tsCommandArguments& a) {
       tcDocument* doc = DocumentOfHandle(a[1]);
       if (doc && tController())
         tFilterParserMatches(tController()->ParserAnalyzer(), a[0], doc, a.size() > 2 ? NodeOfHandle(a[2]) : nullptr,
                              a.size() > 3 ? a[3] : std::wstring());
     }, {T, D, N, T}},
    {"tree.parser.reload_rules", 1,
     [](const tsCommandArguments& a) {
       if (tController()) tReloadParserAnalyzerRules(tController()->ParserAnalyzer(), DocumentOfHandle(a[0]));
     }, {D}},
    // The element type's ID in the selected section window's document; the
    // window shows what it finds.
    {"tree.element.child_values_filtered", 1,
     [](const tsCommandArguments& a) {
       tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow());
       tcElement* element = ElementOf(w, a[0]);
       if (element) w->OnLinkClicked(L"plov://FILTERED_SHOW_CHILD_VALUES:" + std::to_wstring(element->GetID()) + L"/");
     }, {T}},
    {"tree.element.details_tagged", 1,
     [](const tsCommandArguments& a) {
       tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow());
       tcElement* element = ElementOf(w, a[0]);
       if (element) w->StatsElemDetailsTagged(element);
     }, {T}},
};

// The owner of the node commands: every entry tree shares them.
const char kNodeCommandsOwner = 0;

int g_nNodeCommandUsers = 0;

// The selected section window when its tree shows; null otherwise.
CSection* WindowWithTree() {
  CSection* window = dynamic_cast<CSection*>(tSelectedSectionWindow());
  return window && window->Tree().IsShown() ? window : nullptr;
}

// A script's or a shortcut's run: the selected row of the selected section
// window's tree (the command is not enabled while no tree shows).
void RunNodeCommandOnSelectedRow(int id) {
  if (CSection* window = WindowWithTree()) window->Tree().RunOnSelectedRow(id);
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

void tRetainNodeCommands() {
  if (g_nNodeCommandUsers++ > 0) return;
  tcCommandDeclarations d(tCommands(), &kNodeCommandsOwner);
  const auto withTree = [](const tsCommandState&) { return WindowWithTree() != nullptr; };
  for (const auto& row : kNodeCommandRows)
    d.Add(row.name, row.id).Block(row.count).Needs(teCommandNeed::Entry).Scope("TreeMenu").When(withTree)
        .Run(RunNodeCommandOnSelectedRow);
  for (const auto& row : kTreeRowCommandRows) {
    const teTreeRowCommand which = row.command;
    d.Add(row.name).Needs(teCommandNeed::Entry).When(withTree).Run([which](int) {
      if (CSection* window = WindowWithTree()) window->Tree().RunRowCommandOnSelected(which);
    });
  }
  // The commands the rows' menus name with their arguments: a node's or
  // the document's live handle, an element type's ID or name, an action.
  for (const auto& row : kNodeArgumentCommandRows)
    d.Add(row.name).Needs(teCommandNeed::Document).Scope("TreeMenu").RunWith(row.run, row.kinds, row.count);
}

void tReleaseNodeCommands() {
  if (g_nNodeCommandUsers <= 0 || --g_nNodeCommandUsers > 0) return;
  tCommands().RemoveOwner(&kNodeCommandsOwner);
}
