/*
 * Carries out the tree's commands that add, delete, tag and move nodes, together with the refusals
 * and questions that come before them. A command usually checks its arguments and the user's
 * rights, requests the entry, changes the node tree, marks entry and document as changed, and then
 * tells the tree view and the editing windows. Deletes and moves note the neighbours of a node
 * before it goes and hand those pairs to tJoinTextsThatMeet afterwards. The tree view may be null:
 * the commands then change the document without selecting or rebuilding rows. tcNodeTagSet holds
 * the tagged nodes that MoveTagged later moves in the order they were tagged.
 */
#include "editing/NodeEdits.h"

#include <algorithm>
#include <chrono>

#include <wx/defs.h>

#include "common/ElementCreation.h"
#include "common/LanguageSets.h"
#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "editing/F1Config.h"
#include "fendcore/actions/NodeAction.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "import/InterchangeSave.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/docstyles/StylesDoc.h"

// ---------------------------------------------------------------- names

const char* tGetEditCommandName(int id) {
  // The two ranges come before the switch, so every id inside one gets the same name. The custom
  // range ends just before Ref_Edit, which has a case of its own.
  if (id >= Node_AddElement && id <= Node_AddElementLast) return "Node_AddElement";
  if (id >= Node_CustomFirst && id < Ref_Edit) return "Custom";
  switch (id) {
    case EditCommandFirst: return "EditCommandFirst";
    case Node_DeleteThisOnly: return "Node_DeleteThisOnly";
    case Node_Delete: return "Node_Delete";
    case Node_Cut: return "Node_Cut";
    case Node_Copy: return "Node_Copy";
    case Node_Paste: return "Node_Paste";
    case Node_PasteAll: return "Node_PasteAll";
    case Node_DeleteTextChild: return "Node_DeleteTextChild";
    case Node_DeleteCDATAChild: return "Node_DeleteCDATAChild";
    case Node_AddText: return "Node_AddText";
    case Node_AddOrEditTextDlg: return "Node_AddOrEditTextDlg";
    case Node_MakeSubElement: return "Node_MakeSubElement";
    case Node_AssignNewID: return "Node_AssignNewID";
    case Node_FixDuplicateIDsWithinEntry: return "Node_FixDuplicateIDsWithinEntry";
    case Node_InsertAfter: return "Node_InsertAfter";
    case Node_InsertTextAfter: return "Node_InsertTextAfter";
    case Node_MoveUp: return "Node_MoveUp";
    case Node_MoveDn: return "Node_MoveDn";
    case Node_ElementCommandsSubmenu: return "Node_ElementCommandsSubmenu";
    case Node_Element_Styles_EditStyle: return "Node_Element_Styles_EditStyle";
    case Node_Element_Styles_ToggleVisible: return "Node_Element_Styles_ToggleVisible";
    case Node_Element_Stats_Details: return "Node_Element_Stats_Details";
    case Node_Element_Stats_Sibling_Patterns: return "Node_Element_Stats_Sibling_Patterns";
    case Node_Element_Stats_Child_Values: return "Node_Element_Stats_Child_Values";
    case Node_Element_Stats_Child_ValuesL: return "Node_Element_Stats_Child_ValuesL";
    case Node_Element_Stats_Child_ValuesR: return "Node_Element_Stats_Child_ValuesR";
    case Node_Element_Stats_Child_ValuesBetween: return "Node_Element_Stats_Child_ValuesBetween";
    case Node_Element_Filter: return "Node_Element_Filter";
    case Node_tQuery: return "Node_tQuery";
    case Ref_Edit: return "Ref_Edit";
    case TE_MakeSense: return "TE_MakeSense";
    case EditCommandLast: return "EditCommandLast";
    default: return "?";
  }
}

// ---------------------------------------------------------------- field list

std::vector<tsFieldExclusionPreset>& tFieldExclusionPresets() {
  // One list for the whole program, returned by reference: whatever a caller puts in it is read by
  // the next tBuildFieldsList_TempWrapper.
  static std::vector<tsFieldExclusionPreset> presets;
  return presets;
}

// Appends the fields that can be added below element. A preset applies when its title equals the
// dictionary node's attribute with ID 1, and several presets with the same title add up. A null
// element leaves the list as it was.
void tBuildFieldsList_TempWrapper(tcDocument* doc, std::vector<tcFieldsList>& list, tcElement* element) {
  tcDebugContext scope("tBuildFieldsList_TempWrapper");
  if (!element) return;
  std::set<const tcElement*> excluded;
  bool haveExclusions = false;
  const tcNode* root = doc ? doc->GetDictionary() : nullptr;
  const std::wstring title = root ? root->GetAttributeSByID(1) : std::wstring();
  for (const tsFieldExclusionPreset& p : tFieldExclusionPresets()) {
    if (p.sTitle != title) continue;
    // Set by the title match, not by a name found: a preset whose names the DTD doesn't know
    // passes an empty set on, while no matching preset passes null.
    haveExclusions = true;
    for (const std::wstring& name : p.elementNames)
      if (tcElement* e = doc->GetDTD()->FindElementByName(name)) excluded.insert(e);
  }
  // The depth setting is clamped before the walk, as the size of the list and the time taken grow
  // with it.
  const int depth = tClampFieldDepth(tFieldListMaxDepth());
  const auto start = std::chrono::steady_clock::now();
  tBuildFieldsList(list, element, true, false, depth, haveExclusions ? &excluded : nullptr);
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (ms > 500)
    kwLogVisibleWarning(
        L"BuildFieldsList slow - it is suggested to try lower your /TreeView MaxDepth setting (size %d took %d ms)",
        static_cast<int>(list.size()), static_cast<int>(ms));
}

// Puts the paths of two elements (the starting one and a direct child) before the longer ones and
// drops those of fewer than two. The order within each group stays: lengths 3, 2, 1, 2, 4 become
// 2, 2, 3, 4. tPlanAddMenu looks for the step from 2 to 3 in such a list.
void tTrimAndReorderFieldsList(std::vector<tcFieldsList>& list) {
  std::vector<tcFieldsList> direct, deeper;
  for (tcFieldsList& f : list) {
    if (f.aFields.size() == 2)
      direct.push_back(std::move(f));
    else if (f.aFields.size() >= 3)
      deeper.push_back(std::move(f));
  }
  list = std::move(direct);
  for (tcFieldsList& f : deeper) list.push_back(std::move(f));
}

// A menu position is an index into this list. tNodeCmdAddElement builds the list again to look the
// index up, so both sides must use the same element, presets and depth, or the index names another
// field.
std::vector<tcFieldsList> tAddElementFields(tcDocument* doc, tcElement* element) {
  std::vector<tcFieldsList> list;
  tBuildFieldsList_TempWrapper(doc, list, element);
  tTrimAndReorderFieldsList(list);
  return list;
}

// Lays out the add menu for paths of the given lengths: which items open a submenu, where the
// separator stands and which shortcut an item has. With a screen of 1000 and items of 20 the
// quotient is 37.5, so first is 24 and per is 37: item 24 opens level 1 and item 61 opens level 2.
std::vector<tsAddMenuSlot> tPlanAddMenu(const std::vector<int>& lengths, int screenHeight, int itemHeight,
                                        bool letters) {
  const double quotient = screenHeight * 0.75 / std::max(1, itemHeight);
  // At least 1, since it is the divisor of the modulo below; the item height is raised to 1 in the
  // line above for the same reason.
  const int per = std::max(1, static_cast<int>(quotient));
  const int first = std::max(14, static_cast<int>(quotient - 13));
  // Items past kMaxAddElementItems get no slot, so the result can be shorter than lengths.
  const int n = std::min(static_cast<int>(lengths.size()), kMaxAddElementItems);
  std::vector<tsAddMenuSlot> slots(n);
  bool multi = false;
  int level = 0;
  for (int j = 0; j < n; ++j) {
    tsAddMenuSlot& s = slots[j];
    if (j >= first && (j - first) % per == 0) {
      ++level;
      s.newSubmenuBefore = true;
    }
    s.level = level;
    // The step from a direct child to a path of three sets the separator, and multi stays true
    // from there on. A list without that step, such as one of longer paths alone, has no separator
    // and multi false throughout.
    if (j > 0 && lengths[j] == 3 && lengths[j - 1] == 2) {
      s.separatorBefore = true;
      multi = true;
    }
    s.multi = multi;
    // The first nine items take the digits 1 to 9. They are never in a submenu, as first is at
    // least 14.
    if (j < 9) {
      s.prefix = L"&" + std::to_wstring(j + 1) + L" ";
    } else if (letters && j < 35 && level == 0) {
      // Item 9 gives character 65, "A", and item 34 gives 90, "Z". Items in a submenu get no
      // letter.
      s.prefix = std::wstring(L"&") + static_cast<wchar_t>(j + 56) + L" ";
    }
  }
  return slots;
}

// Joins the element names of a path with "+", leaving out the first entry, which is the element
// added to. A path of entry, sense and example reads "sense+example".
std::wstring tAddFieldName(const tcFieldsList& field) {
  std::wstring name;
  for (size_t i = 1; i < field.aFields.size(); ++i) {
    if (i > 1) name += L"+";
    if (field.aFields[i].pElement) name += field.aFields[i].pElement->GetName();
  }
  return name;
}

// ---------------------------------------------------------------- hooks and protocol

tiNodeTreeView::~tiNodeTreeView() = default;

namespace {

// Does nothing for a node outside any entry. Callers that delete pass the parent, since the
// deleted node can no longer lead to its entry.
void EntryChanged(tcNode* node) {
  if (tcEntry* entry = tGetNodeEntry(node)) Evt_EntryChanged.Trigger(tEditingWindowOf(node), entry);
}

void NodeAdded(tcNode* node) {
  tService<tiEditingWindows>().NodeAdded(node);
}

// Selects the node's row, else its parent's.
void SelectNodeOrParent(tiNodeTreeView* tree, tcNode* node, const char* what) {
  if (!tree || !node) return;
  if (tree->SelectNode(node)) {
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"FindTreeNode found exact node for text%hs", what);
    return;
  }
  const bool ok = tree->SelectNode(node->GetParent());
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"idItem%hs %ls", *what ? " (2)" : "", ok ? L"ok" : L"not ok");
}

// Tells whether a question may be put. Where it may not, each command has its own default:
// ConfirmDelete answers yes, tNodeCmdDeleteThisOnly gives up, and tNodeCmdAddOrEditText goes on
// with the text as it is.
bool UserInteraction() { return !tApp()->GetNoUserInteraction(); }

// Declares the delete-warning preference and asks through the
// don't-show-again box; without user interaction the answer is yes.
bool ConfirmDelete(const std::wstring& what) {
  tcProperties* prefs = tPreferenceStore();
  // Declared before the early return, so the preference exists after an unattended run too.
  prefs->AddProperty(0, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0",
                     g_LocEngine.FindEnglish("PREF_USERINTERFACE_TREEVIEW_DONTSHOWNODEDELETEWARNING"));
  if (!UserInteraction()) return true;
  const std::wstring question = loc::TrFill("TREEVIEW_DELETE_ARE_YOU_SURE", {what});
  // "No" is the default button, and anything but an explicit yes counts as a refusal.
  return tMessages().AskDontShowAgain(prefs, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", question,
                                      g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                                      wxYES_NO | wxNO_DEFAULT | tMB_ICON_WARNING, nullptr, false) == wxYES;
}

// The name shown in the delete question. Text, CDATA and error nodes are sorted out by class
// first; the caller supplies the words for the last two. A node of another class without an
// element gives "?".
std::wstring KindName(const tcNode* node, const char* cdata, const char* error) {
  if (node->IsClass(NODE_TEXTNODE)) return g_LocEngine.FindTranslation("TEXTNODE");
  if (node->IsClass(NODE_CDATA)) return tFromUTF8(cdata);
  if (node->IsClass(NODE_ERROR)) return tFromUTF8(error);
  if (node->GetElement()) return node->GetElementName();
  return L"?";
}

}  // namespace

// Requests the node's entry before a change. On false the caller must return without touching the
// node. Flag 0 makes the request in the user's name; any other flag is passed on with the request.
bool AttemptModifyEntryHelper(tcNode* node, int flag) {
  if (!node) return false;
  // A refusal because the entry changed elsewhere reads it again: the node
  // may have gone with the stale copy, its entry stays.
  tcNode* entry = tGetNodeEntry(node);
  if (!entry) entry = node;
  teChangedStatus reason = CHANGED_NONE;
  if (flag ? tRequestModify(node, reason, flag, nullptr) : tRequestModifyByUser(node, reason, nullptr)) return true;
  // With reason 1 the windows are left alone; any other refusal has them bring the entry up to
  // date. The entry found before the request is passed, not the node.
  if (static_cast<int>(reason) != 1) {
    kwLog(L"CEdit:Call UpdateSectionUIIfEntryChanged");
    tService<tiEditingWindows>().UpdateIfEntryChanged(entry, static_cast<int>(reason));
  }
  return false;
}

void LemmaHasChanged(tcNode* node, bool content) {
  tService<tiEditingWindows>().LemmaHasChanged(node, content, true);
}

// The same notice as LemmaHasChanged, but with the last argument false.
void LemmaHasChangedNoRebuildAttr(tcNode* node, bool content) {
  tcDebugContext scope("LemmaHasChangedNoRebuildAttr");
  tService<tiEditingWindows>().LemmaHasChanged(node, content, false);
}

// Called with a node that is still there, such as the parent of the one deleted. The rows below it
// are rebuilt where a single text is left as its only child.
void tRefreshAfterTextEdit(tiNodeTreeView* tree, tcNode* node) {
  if (node) tService<tiEditingWindows>().SelectedNodeHasBeenDeleted(node);
  if (tree && node && node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE))
    tree->RebuildChildrenOf(node);
}

// ---------------------------------------------------------------- adding

namespace {

// The common ending of the text commands. The text must already stand in the tree, since its entry
// and its row are looked up from there; owner is the node it stands under. The mark goes into
// debug messages and nothing else.
tcNode* AfterTextAdded(tiNodeTreeView* tree, tcDocument* doc, tcNode* text, tcNode* owner, const char* mark) {
  tNodeModified(doc, text, true, true);
  EntryChanged(owner);
  SelectNodeOrParent(tree, text, mark);
  NodeAdded(text);
  return text;
}

}  // namespace

// An empty result means that text may be added. It is also what a null document or node gives, so
// callers test for null themselves. The reasons are tried from the widest to the narrowest:
// document and user, then element, then locked field.
std::wstring tNodeAddTextRefusal(const tcDocument* doc, const tcNode* node) {
  if (!doc || !node) return std::wstring();
  const std::wstring what = g_LocEngine.FindTranslation("REFUSED_NO_TEXT_ADDED");
  // A TMX, XLIFF or XML document, or a user who may not edit entries.
  const std::wstring rights = tEntryEditRefusal(doc, what);
  if (!rights.empty()) return rights;
  const tcElement* element = node->GetElement();
  if (!tElementTakesText(doc, element))
    return tFormatCatalogText(g_LocEngine.FindTranslation("REFUSED_TEXT_NOT_TAKEN"),
                              {what, element ? element->GetName() : g_LocEngine.FindTranslation("TEXTNODE")});
  std::wstring field;
  if (tNodeHoldsLockedField(doc, node, false, &field)) return tLockedFieldRefusalText(what, teFieldHolder::It, field);
  return std::wstring();
}

// Asks whether a text or CDATA node may be put inside a new element of the given type. For other
// nodes, and for null arguments, the answer is empty: no objection from here.
std::wstring tInsertParentRefusal(const tcDocument* doc, const tcNode* node, const tcElement* element) {
  if (!node || !element || !(node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA))) return std::wstring();
  if (tElementTakesText(doc, element)) return std::wstring();
  // The superuser switch lifts the refusal just for elements whose DTD definition allows no text.
  // An element that allows it by its DTD but is turned down by tElementTakesText stays refused.
  if (!element->AllowsPCDATA() && tsSuperuserSettings::bAllowAddChildWithNoChildRelation) return std::wstring();
  return tFormatCatalogText(g_LocEngine.FindTranslation("REFUSED_TEXT_NOT_TAKEN"),
                            {g_LocEngine.FindTranslation("REFUSED_NODE_ACTION_NOT_DONE"), element->GetName()});
}

// Appends an empty text child. The refusal is cleared first, so null with an empty refusal means a
// missing argument or an entry that could not be had for editing.
tcNode* tNodeCmdAddText(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, std::wstring* refusal) {
  if (refusal) refusal->clear();
  if (!node || !doc) return nullptr;
  // Whoever calls (the tree, the pane, a script): the file's format and the
  // user's rights are asked here, not left to the caller's menu.
  const std::wstring refused = tNodeAddTextRefusal(doc, node);
  if (!refused.empty()) {
    kwLogVisibleWarning(L"%ls", refused.c_str());
    if (refusal) *refusal = refused;
    return nullptr;
  }
  if (!AttemptModifyEntryHelper(node, 0)) return nullptr;
  tcNode* text = doc->AllocateTextNodeWithValue(L"");
  node->AddChildLast(text);
  return AfterTextAdded(tree, doc, text, node, "");
}

tcNode* tNodeCmdAddOrEditText(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  if (!node || !doc) return nullptr;
  const std::wstring refused = tNodeAddTextRefusal(doc, node);
  if (!refused.empty()) {
    kwLogVisibleWarning(L"%ls", refused.c_str());
    return nullptr;
  }
  if (!AttemptModifyEntryHelper(node, 0)) return nullptr;
  // A text is edited only when it is the node's sole child. With a text and an element below the
  // node, for instance, the command adds a new text at the end instead.
  tcText* target = node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE)
                       ? static_cast<tcText*>(node->GetChild(0))
                       : nullptr;
  std::wstring value = target ? target->GetTextW() : std::wstring();
  if (UserInteraction()) {
    // The user reads and types the text as every field shows it (a "%"
    // once, a line break as its mark), not as the model's markup: a "%n"
    // typed stays those two characters. What the user left as it was stays
    // as the text holds it (a line mark or carriage return it holds as a
    // character beside the words changed).
    std::wstring typed = tMarkupToUserText(value, teUserText::EditLine);
    // Cancelling returns before anything in the tree has changed, though the entry has been
    // requested by then.
    if (!tMessages().AskText(L"val", L"Enter text for text-node child", typed, nullptr)) return nullptr;
    value = tUserTextOverMarkup(value, typed, teUserText::EditLine);
  }
  tcNode* text = target;
  // An existing text keeps its node and gets a new value, reported by the event here. Both
  // branches then share AfterTextAdded, so an edited text goes through the same notices as a new
  // one.
  if (target) {
    target->SetTextWithLen(value.c_str(), static_cast<int>(value.size()));
    Evt_NodeModified.Trigger(nullptr, target);
  } else {
    text = doc->AllocateTextNodeWithValue(value);
    node->AddChildLast(text);
  }
  return AfterTextAdded(tree, doc, text, node, "");
}

tcNode* tNodeCmdInsertTextAfter(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  tcDebugContext scope("InsertTextAfter");
  tcNode* parent = node ? node->GetParent() : nullptr;
  // A text beside the node becomes a child of the node's parent, so it is the parent's element
  // that must take text.
  if (!parent || !doc || !tElementTakesText(doc, parent->GetElement())) {
    kwLogError(L"CEdit: Unhandled command ID %d", static_cast<int>(Node_InsertTextAfter));
    return nullptr;
  }
  if (!AttemptModifyEntryHelper(node, 0)) return nullptr;
  tcNode* text = doc->AllocateTextNodeWithValue(L"");
  // The place is held between 0 and the number of children: after the last of three children,
  // index 2, it is 3, which appends.
  const int at = std::max(0, std::min(node->FindOurIndex() + 1, parent->GetNumChildren()));
  parent->InsertChild(text, at);
  return AfterTextAdded(tree, doc, text, parent, " (2)");
}

// Adds the whole path of elements that fieldIndex picks from tAddElementFields and returns the
// node the builder gives back. Null means that nothing was added.
tcNode* tNodeCmdAddElement(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, int fieldIndex) {
  tcDebugContext scope("AddElement");
  if (!node || !doc || !node->GetElement() || !AttemptModifyEntryHelper(node, 0)) return nullptr;
  std::vector<tcFieldsList> fields = tAddElementFields(doc, node->GetElement());
  // The negative index is caught first, since the cast to size_t would turn it into a very large
  // number.
  if (fieldIndex < 0 || tSoftAssert(static_cast<size_t>(fieldIndex) < fields.size(), __FILE__, __LINE__,
                                    "uFieldIndex<aFieldsLists.size()"))
    return nullptr;
  // Adding at the end takes both an element that accepts text and the preference; without the
  // preference stored, its default is false.
  const bool addLast = tElementTakesText(doc, node->GetElement()) && doc->GetProperties() &&
                       doc->GetProperties()->GetBool(L"TreeView", L"AlwaysAddLast", false);
  const std::vector<tcField>& field = fields[fieldIndex].aFields;
  tcNode* added =
      tBuildTreeFromFieldList(node, field, static_cast<int>(field.size()), true, true, addLast, -1);
  if (!added) return nullptr;
  if (tcEntry* entry = tGetNodeEntry(node)) entry->SetChanged(true, true);
  doc->SetDirty();
  NodeAdded(added);
  if (tree) tree->SelectNode(added);
  return added;
}

// ---------------------------------------------------------------- deleting

bool tNodeCmdDeleteChild(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, int id) {
  // Deletes the first child if it is a text or a CDATA section and leaves the other children
  // alone. The id chooses the wording of the question, not the child.
  tcDebugContext scope("Node_DeleteChildN");
  if (!node || !doc || !tCanEditEntries(doc) || !AttemptModifyEntryHelper(node, 0)) return false;
  tcNode* child = node->GetFirstChild();
  if (!child || !(child->IsClass(NODE_TEXTNODE) || child->IsClass(NODE_CDATA))) return false;
  if (!ConfirmDelete(id == Node_DeleteCDATAChild ? L"[CDATA]" : g_LocEngine.FindTranslation("TEXTNODE")))
    return false;
  kwLog(L"Node_DeleteTextChild");
  kwLog(L"{");
  // The notices go out before DeleteTree, while the child can still lead to its entry. After the
  // delete only the node above is used.
  tNodeModified(doc, child, true, true);
  if (tcEntry* entry = tGetNodeEntry(child)) entry->SetChanged(true, true);
  doc->SetDirty();
  doc->DeleteTree(child);
  if (tree) {
    tree->RefreshNodeItem(node);
    tree->SelectNode(node);
  }
  EntryChanged(node);
  kwLog(L"}");
  return true;
}

// Removes the node and lets its children take its place in the parent, in their order.
bool tNodeCmdDeleteThisOnly(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  tcDebugContext scope("DeleteThisOnly");
  if (!node || !doc || !tCanEditEntries(doc) || !AttemptModifyEntryHelper(node, 0)) return false;
  // This command always needs a yes: unattended it does nothing.
  const std::wstring what = KindName(node, "CDATA", "ErrorNode");
  if (!UserInteraction()) {
    // Called for the preference it declares; its answer is yes here and is dropped on purpose.
    ConfirmDelete(what);
    return false;
  }
  if (!ConfirmDelete(what)) return false;
  tcNode* parent = node->GetParent();
  if (!parent) return false;
  // Both ends are noted before the children move, because the node has none left to ask for
  // afterwards.
  tcNode* first = node->GetFirstChild();
  tcNode* last = node->GetLastChild();
  // A text at either end may come to stand beside a text of the parent.
  std::vector<tsNodesMet> met;
  // With children there are two seams, one at each end of them; without any, the node's two
  // neighbours meet directly.
  if (first)
    met = {{node->GetPrevious(), first}, {last, node->GetNext()}};
  else
    met = {tNodesBeside(node)};
  // The index rises before each insert, so the children line up behind the node. For a node at 2
  // with children a and b, they go to 3 and 4 and slide to 2 and 3 once the node is deleted.
  int at = node->FindOurIndex();
  // The children move without being reported deleted: they stay in the
  // document.
  while (node->GetNumChildren() > 0) {
    tcNode* c = node->GetChild(0);
    c->RemoveNode();
    parent->InsertChild(c, ++at);
  }
  tNodeModified(doc, node, true, true);
  if (tcEntry* entry = tGetNodeEntry(node)) entry->SetChanged(true, true);
  doc->SetDirty();
  // The selection moves off the node before it is deleted.
  if (tree) tree->SelectNode(first ? first : parent);
  doc->DeleteTree(node);
  // The join may merge the first child into the text before it. The node set forgets a node that
  // goes, so it shows whether first can still be selected.
  tcNodeSet kept;
  if (first) kept.AddNode(first);
  // The join stands before the test of tree, so that it also runs when no tree view is given.
  if (tJoinTextsThatMeet(doc, met) && tree) {
    tree->RebuildChildrenOf(parent);
    tree->SelectNode(first && kept.NodeInSet(first) ? first : parent);
  }
  if (tree) tree->RefreshNodeItem(parent);
  EntryChanged(parent);
  return true;
}

// Decides whether a delete may skip its question. A node with children is not empty, and neither
// is a text holding so much as a space. Null and nodes that have no element and are no text count
// as not empty, which keeps the question.
bool tNodeIsEmptyForDelete(const tcNode* node) {
  if (!node || node->GetNumChildren() > 0) return false;
  if (node->IsKindOfClass(NODE_TEXTNODE)) return static_cast<const tcText*>(node)->GetTextW().empty();
  const tcElement* e = node->GetElement();
  if (!e) return false;
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    // An autonumber doesn't count as content: an element with nothing but its number is empty.
    if (a->GetDefaultType() != ATTRDEF_AUTONUMBER && tAttributeHasValue(node, a)) return false;
  }
  if (node->IsKindOfClass(NODE_REFERENCES) && static_cast<const tcReferences*>(node)->GetNumRefEntries() >= 1)
    return false;
  return true;
}

// Deletes a node with all below it, and first the cross-references that point into it from
// outside. Whatever can refuse (rights, the entry request, the questions, the entries of the
// referrers) comes before the delete itself. Entry nodes are not deleted here.
bool tNodeCmdDelete(tiNodeTreeView* tree, tcDocument* doc, tcNode* node) {
  tcDebugContext scope("Node_Delete");
  if (!node || !doc || !tCanEditEntries(doc) || node->IsClass(NODE_ENTRY)) return false;
  kwLog(L"Del:ReqModify");
  if (!AttemptModifyEntryHelper(node, 0) || tMayNotDelete(node)) return false;
  // Cross-references into senses of the subtree.
  std::vector<tcNode*> senses;
  // Elements of type 5 are the ones cross-references are looked up for. The node itself is added
  // by hand and those below it by the search.
  if (node->GetElementTypeID() == 5) senses.push_back(node);
  node->FindDescendantsOfElementType(5, senses);
  std::vector<tcReferences*> referrers;
  for (tcNode* s : senses) {
    std::vector<tcReferences*> found;
    SenseFindReferrers(s, found);
    for (tcReferences* r : found)
      if (!node->FindDescendant(r) && r != node && std::find(referrers.begin(), referrers.end(), r) == referrers.end())
        referrers.push_back(r);
  }
  kwLog(L"EDIT:");
  kwLog(L"Node_Delete:Referrers:%d", static_cast<int>(referrers.size()));
  if (!referrers.empty()) {
    if (UserInteraction()) {
      std::wstring message = g_LocEngine.FindTranslation("TREEVIEW_DELETE_REFCHECK");
      for (tcReferences* r : referrers) {
        const tcEntry* e = tGetNodeEntry(r);
        message += L"\n" + (e ? tMarkupToUserText(e->GetLemmaSignL(), teUserText::Line) : std::wstring());
      }
      message += L"\n\n" + g_LocEngine.FindTranslation("TREEVIEW_DELETE_REFCHECK_ARE_YOU_SURE");
      if (tMessages().Ask(message, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT,
                          nullptr) != wxYES)
        return false;
    }
    // Every referring entry is requested before any reference is touched. If one request fails,
    // the delete stops with the references and the node still in place; the loop still tries the
    // rest.
    bool all = true;
    for (tcReferences* r : referrers)
      if (!tRequestModify(tGetNodeEntry(r), 1, nullptr)) all = false;
    if (!all) {
      if (UserInteraction())
        tMessages().Message(loc::Tr("ENTRIES_NOT_ALL_CHECKED_OUT"),
                            g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK, nullptr);
      kwLog(L"DEL: Checkout Entries: Some Failed");
      return false;
    }
    // Takes the deleted senses out of each referrer. The reference to the entry goes once no sense
    // of it is left: one naming senses 1 and 2 keeps its entry when 1 is deleted and loses it when
    // both are.
    for (tcReferences* r : referrers) {
      for (tcNode* s : senses) {
        const tcEntry* owner = tGetNodeEntry(s);
        const uint32_t entryID = owner ? owner->GetID() : 0;
        if (!r->HasRefSense(entryID, s->GetID())) continue;
        r->RemoveRefSense(s->GetID());
        if (r->GetNumRefSenses(entryID) == 0) r->RemoveRefEntry(entryID);
      }
      if (tcEntry* e = tGetNodeEntry(r)) e->SetChanged(true, true);
      doc->SetDirty();
    }
  }
  const std::wstring what = node->IsClass(NODE_TEXTNODE) ? g_LocEngine.FindTranslation("TEXTNODE")
                            : node->IsClass(NODE_CDATA)  ? L"[CDATA]"
                            : node->IsClass(NODE_ERROR)  ? L"[error]"
                                                         : node->GetElementName();
  // The user is asked once at most: a yes to the question about referrers stands for this one too,
  // and an empty node needs none. The other branch declares the preference that ConfirmDelete
  // would have declared.
  if (!tNodeIsEmptyForDelete(node) && referrers.empty()) {
    if (!ConfirmDelete(what)) return false;
  } else {
    tPreferenceStore()->AddProperty(0, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0",
                                    g_LocEngine.FindEnglish("PREF_USERINTERFACE_TREEVIEW_DONTSHOWNODEDELETEWARNING"));
  }
  kwLog(L"Node_Delete");
  kwLog(L"{");
  tcNode* parent = node->GetParent();
  // Parent and type are read now, as the renumbering after the delete needs them and the node is
  // gone by then.
  const uint32_t type = node->GetElementTypeID();
  if (tree && parent) tree->SelectNode(parent);
  // Texts the node stood between come to stand side by side, and join
  // (a save and reopen would join them anyway).
  const tsNodesMet beside = tNodesBeside(node);
  if (tree) tree->DeleteNodeItem(node);
  // The first term line of a language set with more lines hands the set's
  // own fields to the next one before it goes.
  tcNode* heir = tcLanguageSetKeeper(node).Keep(node);
  doc->DeleteTree(node);
  const bool joined = tJoinTextsThatMeet(doc, {beside});
  if (tree && heir) {
    tree->RebuildChildrenOf(heir);
    tree->RefreshNodeItem(heir);
  }
  if (parent) {
    // The remaining siblings of the deleted type may have moved up in number. Their rows are drawn
    // again only if a number did change.
    const bool renumbered = CalculateAutoNumberingForElement(parent, type);
    tRefreshAfterTextEdit(tree, parent);
    if (renumbered && type != 0 && tree)
      for (tcNode* c : parent->GetChildren())
        if (c->GetElementTypeID() == type) tree->RefreshNodeItem(c);
    if (tcEntry* entry = tGetNodeEntry(parent)) entry->SetChanged(true, true);
    EntryChanged(parent);
    tNodeModified(doc, parent, true, true);
  }
  kwLog(L"}");
  // A join changes or removes text nodes below the parent, so its rows are built again before it
  // is selected.
  if (parent && joined && tree) tree->RebuildChildrenOf(parent);
  if (parent) {
    if (tree) tree->SelectNode(parent);
    tService<tiEditingWindows>().RecreateBilingualRefs(parent);
  }
  return true;
}

namespace {

// Null counts as neither a text nor an error node, so a loop over GetNext ends at the last sibling
// without a test of its own.
bool PlainText(const tcNode* n) { return n && n->IsClass(NODE_TEXTNODE); }
bool ErrorNode(const tcNode* n) { return n && n->IsClass(NODE_ERROR); }

}  // namespace

// To be called while the node is still in place: after it is removed its neighbours can't be found
// from it. A null node gives an empty pair, which the join passes over.
tsNodesMet tNodesBeside(tcNode* node) {
  return node ? tsNodesMet{node->GetPrevious(), node->GetNext()} : tsNodesMet{};
}

// Works through the pairs as a queue, taking the list by value because it shortens, rewrites and
// extends it. True when at least one pair was joined or parsed again.
bool tJoinTextsThatMeet(tcDocument* doc, std::vector<tsNodesMet> met) {
  if (!doc) return false;
  bool went = false;
  // The nodes the joins kept and changed: told of once all is done.
  tcNodeSet kept;
  std::vector<tcNode*> keptOrder;
  // A node that went hands its places in the meetings still to do to the
  // one that took its text.
  const auto replace = [&met](const tcNode* gone, tcNode* by) {
    for (tsNodesMet& m : met) {
      if (m.prev == gone) m.prev = by;
      if (m.next == gone) m.next = by;
    }
  };
  while (!met.empty()) {
    const tsNodesMet m = met.front();
    met.erase(met.begin());
    // A pair counts only if its two nodes are still direct neighbours under a parent. Pairs noted
    // before a move, or noted twice, therefore do no harm.
    if (!m.prev || !m.next || m.prev->GetNext() != m.next || !m.prev->GetParent()) continue;
    if (PlainText(m.prev) && PlainText(m.next)) {
      // The first keeps its place and its identity; the others go through
      // the document's delete, so every window and node set hears of it.
      for (tcNode* n = m.next; PlainText(n); n = n->GetNext()) replace(n, m.prev);
      tcNodeActionCombineAdjacentTextNodes().Apply(doc, m.prev);
      if (!kept.NodeInSet(m.prev)) {
        kept.AddNode(m.prev);
        keptOrder.push_back(m.prev);
      }
      went = true;
    } else if (m.edited && (ErrorNode(m.prev) || ErrorNode(m.next)) &&
               (PlainText(m.prev) || ErrorNode(m.prev)) && (PlainText(m.next) || ErrorNode(m.next))) {
      // An error node met by a text or another error node: the two are
      // parsed again as a save and reopen would read them (an error node
      // is written as its text, which never becomes markup): one text, or
      // one error node where the element takes no text.
      tcNode* parent = m.prev->GetParent();
      // The nodes on either side of the pair survive the parsing, so they are kept as landmarks:
      // what was parsed is whatever stands between them afterwards.
      tcNode* before = m.prev->GetPrevious();
      tcNode* after = m.next->GetNext();
      // The text of both nodes must be taken before ParseXMLInPlaceOf puts the new nodes in their
      // place.
      const std::wstring xml =
          m.prev->GenerateXML(true, true, false) + m.next->GenerateXML(true, true, false);
      tcDebugContext regen("RegenParse");
      parent->ParseXMLInPlaceOf(xml, doc, m.prev->FindOurIndex(), 2);
      tcNode* first = before ? before->GetNext() : parent->GetFirstChild();
      tcNode* last = after ? after->GetPrevious() : parent->GetLastChild();
      if (first == after) first = last = nullptr;  // nothing parsed (blank where no text goes)
      // The old pointers serve only for comparison with those in the queue here; they are not
      // followed any more.
      replace(m.prev, first);
      replace(m.next, last);
      // The text parsed may now meet a text beside: those join too, but
      // an error node beside it stays as it was.
      if (first) {
        // These pairs carry false for edited, so the error branch doesn't take them and the same
        // nodes are not parsed over and over.
        met.push_back({before, first, false});
        met.push_back({last, after, false});
      } else {
        met.push_back({before, after, false});
      }
      went = true;
    }
  }
  // A text kept by one join can go in a later one; the node set has then forgotten it and no event
  // is sent. The others are reported once each, in the order they were joined.
  for (tcNode* n : keptOrder)
    if (kept.NodeInSet(n)) Evt_NodeModified.Trigger(nullptr, n);
  return went;
}

// ---------------------------------------------------------------- node tags

bool tcNodeTagSet::Tag(tcNode* node) {
  // Two containers work together: m_set forgets nodes that go, and m_nodes keeps the order of
  // tagging. Tagging a node again keeps its old place and still returns true, so the lists from
  // the methods below include nodes tagged earlier.
  if (!node) return false;
  m_set.AddNode(node);
  if (std::find(m_nodes.begin(), m_nodes.end(), node) == m_nodes.end()) m_nodes.push_back(node);
  return true;
}

bool tcNodeTagSet::Untag(tcNode* node) {
  if (!node || !m_set.NodeInSet(node)) return false;
  m_set.RemoveNode(node);
  auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
  if (it != m_nodes.end()) m_nodes.erase(it);
  return true;
}

// The nodes still present are collected before both containers are emptied, and returned to the
// caller.
std::vector<tcNode*> tcNodeTagSet::Clear() {
  std::vector<tcNode*> was = Nodes();
  m_set.Clear();
  m_nodes.clear();
  return was;
}

// Drops from the ordered list the pointers to nodes that have gone since they were tagged.
void tcNodeTagSet::Prune() { m_nodes = Nodes(); }

// The tagged nodes that still exist, in tagging order. A pointer in m_nodes may be out of date, so
// it is looked up in the set and not followed.
std::vector<tcNode*> tcNodeTagSet::Nodes() const {
  std::vector<tcNode*> out;
  for (tcNode* n : m_nodes)
    if (m_set.NodeInSet(n) && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

// Tags the node and the siblings after it. Of the children a, b, c, d, starting at c tags c and d,
// while TagToHere at c tags a, b and c.
std::vector<tcNode*> tcNodeTagSet::TagToEndOfRow(tcNode* node) {
  std::vector<tcNode*> out;
  for (tcNode* n = node; n; n = n->GetNext())
    if (Tag(n)) out.push_back(n);
  return out;
}

std::vector<tcNode*> tcNodeTagSet::TagToHere(tcNode* node) {
  std::vector<tcNode*> out;
  tcNode* parent = node ? node->GetParent() : nullptr;
  if (!parent) return out;
  // Goes through a copy of the child list, so the loop doesn't depend on the parent's own list.
  for (tcNode* c : std::vector<tcNode*>(parent->GetChildren())) {
    if (Tag(c)) out.push_back(c);
    if (c == node) break;
  }
  return out;
}

// The node itself is among those tagged; a node without a parent gives an empty list.
std::vector<tcNode*> tcNodeTagSet::TagAllSiblings(tcNode* node) {
  tcNode* parent = node ? node->GetParent() : nullptr;
  return parent ? TagAllChildren(parent) : std::vector<tcNode*>();
}

std::vector<tcNode*> tcNodeTagSet::TagAllChildren(tcNode* node) {
  std::vector<tcNode*> out;
  if (!node) return out;
  for (tcNode* c : std::vector<tcNode*>(node->GetChildren()))
    if (Tag(c)) out.push_back(c);
  return out;
}

namespace {
std::wstring TaggedNotMoved() { return g_LocEngine.FindTranslation("REFUSED_TAGGED_NOT_MOVED"); }
}  // namespace

std::wstring tTaggedMoveRightsRefusal(const tcDocument* doc) { return tEntryEditRefusal(doc, TaggedNotMoved()); }

// Moves the tagged nodes below target, at the end, or next to it as siblings, and returns how many
// moved. Nodes that can't go there stay behind, so the count may be lower than the number tagged.
// A refusal text is set when the user's rights or a field's rights stop the move.
int tcNodeTagSet::MoveTagged(tcDocument* doc, tcNode* target, bool asChildren, std::wstring* refusal) {
  if (refusal) refusal->clear();
  Prune();
  tcNode* parent = asChildren ? target : (target ? target->GetParent() : nullptr);
  if (!doc || !target || !parent) return 0;
  if (!tCanEditEntries(doc)) {
    if (refusal) *refusal = tEntryEditRefusal(doc, TaggedNotMoved());
    return 0;
  }
  // The field rights refuse the whole move before anything moves.
  for (tcNode* n : Nodes()) {
    // The same test as in the moving loop below: a node that will stay anyway must not make the
    // field rights refuse the rest. The two conditions have to be kept alike.
    if (n == target || target->IsDescendantOf(n) || n == parent) continue;
    std::wstring refused;
    if (!tFieldRightsLetNodeGo(doc, n, parent, true, TaggedNotMoved(), &refused, true)) {
      kwLog(L"%ls", refused.c_str());
      if (refusal) *refusal = refused;
      return 0;
    }
  }
  tcEntry* entry = tGetNodeEntry(target);
  // The receiving entry is requested before anything moves; without it nothing does.
  if (entry && !doc->RequestModify3(entry, false, nullptr)) return 0;
  int at = asChildren ? parent->GetNumChildren() : target->FindOurIndex() + 1;
  std::vector<tcEntry*> sources;
  // Where each node was and where it went: the texts that come to stand
  // side by side there join once all have moved.
  std::vector<tsNodesMet> met;
  std::vector<tcNode*> placed;
  int moved = 0;
  for (tcNode* n : Nodes()) {
    // A node can't go below itself: the target and its ancestors stay.
    if (n == target || target->IsDescendantOf(n) || n == parent) continue;
    tcEntry* from = tGetNodeEntry(n);
    // Where another entry can't be had for editing, its nodes are skipped and the rest still move.
    if (from != entry && from && !doc->RequestModify3(from, false, nullptr)) continue;
    // Taking a node out from before the insertion point shifts that point down by one. Moving a
    // behind c in a, b, c, d starts with at 3; the removal makes it 2, and the insert gives b, c,
    // a, d. The index then goes up, so the next node lands behind this one.
    const bool sameParentBefore = n->GetParent() == parent && n->FindOurIndex() < at;
    // Created while the node is still in its old place; Keep follows once the node stands in the
    // new one.
    tcLanguageSetKeeper set(n);
    met.push_back(tNodesBeside(n));
    n->RemoveNode();
    if (sameParentBefore) --at;
    parent->InsertChild(n, at++);
    set.Keep();
    ++moved;
    placed.push_back(n);
    if (from && std::find(sources.begin(), sources.end(), from) == sources.end()) sources.push_back(from);
  }
  // The neighbours at the new place are read only after the last move, since a later node may have
  // come in between. A pair listed twice is harmless to the join.
  for (tcNode* n : placed) {
    met.push_back({n->GetPrevious(), n});
    met.push_back({n, n->GetNext()});
  }
  tJoinTextsThatMeet(doc, met);
  if (entry) entry->SetChanged(true, true);
  for (tcEntry* e : sources) e->SetChanged(true, true);
  if (moved) doc->SetDirty();
  // The join may have merged a tagged text into its neighbour, so the list is cleared of nodes
  // that went.
  Prune();
  return moved;
}
