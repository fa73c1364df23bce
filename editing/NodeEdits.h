#pragma once
// The node commands of the entry tree without the windows: their ids and
// names, the field list behind the "add element" items and its menu
// layout, the adding and deleting commands, and the tree's node tags with
// the tagged moves. The tree control and the document window take part
// through tiNodeTreeView and the tiEditingWindows service; without them
// every command also runs headless.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/FieldList.h"
#include "editing/EditingWindows.h"
#include "fendcore/model/NodeSet.h"

class tcDocument;
class tcElement;
class tcEntry;
class tcNode;

// Node command ids (menu ids of the tree's context menu).
enum teNodeCommandID {
  EditCommandFirst = 10000,
  Node_DeleteThisOnly = 10001,
  Node_Delete = 10002,
  Node_Cut = 10003,
  Node_Copy = 10004,
  Node_Paste = 10005,
  Node_PasteAfter = 10006,
  Node_PasteAll = 10007,
  Node_DeleteTextChild = 10008,
  Node_DeleteCDATAChild = 10009,
  Node_AddElement = 10010,  // .. 10265, one per field
  Node_AddElementLast = 10265,
  Node_AddText = 10267,
  Node_AddOrEditTextDlg = 10268,
  Node_MakeSubElement = 10269,
  Node_AssignNewID = 10270,
  Node_FixDuplicateIDsWithinEntry = 10271,
  Node_InsertAfter = 10272,
  Node_InsertTextAfter = 10273,
  Node_MoveUp = 10274,
  Node_MoveDn = 10275,
  Node_ElementCommandsSubmenu = 10276,
  Node_Element_Styles_EditStyle = 10277,
  Node_Element_Styles_ToggleVisible = 10278,
  Node_Element_Stats_Details = 10279,
  Node_Element_Stats_Sibling_Patterns = 10280,
  Node_Element_Stats_Child_Values = 10281,
  Node_Element_Stats_Child_ValuesL = 10282,
  Node_Element_Stats_Child_ValuesR = 10283,
  Node_Element_Stats_Child_ValuesBetween = 10284,
  Node_Element_Filter = 10285,
  Node_tQuery = 10286,
  Node_CustomFirst = 10287,  // .. 10799
  Ref_Edit = 10800,
  TE_MakeSense = 10801,
  EditCommandLast = 10802,
};
constexpr int kMaxAddElementItems = Node_AddElementLast - Node_AddElement + 1;  // 256

// The name of a node command id for logs; "?" for ids without one.
const char* tGetEditCommandName(int id);

// ---------------------------------------------------------------- field list

// An element's fields for the add items: the depth is "/TreeView"
// "MaxDepth" (default 3) clamped to 1..100; a document whose title has an
// exclusion preset does not descend into the preset's elements below the
// top element.
void tBuildFieldsList_TempWrapper(tcDocument* doc, std::vector<tcFieldsList>& list, tcElement* element);
// Drops the element itself, then direct children first and deeper chains
// after them, each group in its order.
void tTrimAndReorderFieldsList(std::vector<tcFieldsList>& list);
// Both, as the menu and the add command build the list.
std::vector<tcFieldsList> tAddElementFields(tcDocument* doc, tcElement* element);

struct tsFieldExclusionPreset {
  std::wstring sTitle;
  std::vector<std::wstring> elementNames;
};
// None ship; extensions and tests add their own.
std::vector<tsFieldExclusionPreset>& tFieldExclusionPresets();

// Where the add item of field j goes in the context menu.
struct tsAddMenuSlot {
  int level = 0;                 // 0 the menu itself, n the n-th nested "more" submenu
  bool newSubmenuBefore = false; // a "more" submenu opens before this item
  bool separatorBefore = false;  // direct children end here, chains begin
  bool multi = false;            // the chain image instead of the add image
  std::wstring prefix;           // "&1 ".."&9 ", letters, or nothing
};
// fieldLengths: the number of steps of each field (at most 256 are
// planned). itemHeight below 1 counts as 1.
std::vector<tsAddMenuSlot> tPlanAddMenu(const std::vector<int>& fieldLengths, int screenHeight, int itemHeight,
                                        bool letterShortcuts);
// The label of field j's item without its prefix: "Add: a+b (friendly)".
std::wstring tAddFieldName(const tcFieldsList& field);

// ---------------------------------------------------------------- views and hooks

// What the commands ask of the tree control that shows the entry.
class tiNodeTreeView {
 public:
  virtual ~tiNodeTreeView();
  virtual bool SelectNode(tcNode* node) = 0;
  virtual bool EnsureNodeVisible(tcNode* node) = 0;
  virtual void DeleteNodeItem(tcNode* node) = 0;
  virtual void RefreshNodeItem(tcNode* node) = 0;
  // Rebuilds the child rows of the node's row.
  virtual void RebuildChildrenOf(tcNode* node) = 0;
  virtual void RefreshAutoNumberedItems(tcNode* node) = 0;
  // Builds the rows again from the tree's root, keeping the selected node.
  virtual void RebuildRows() {}
};

// ---------------------------------------------------------------- protocol

// Permission to change the node's entry (flag 1 for other entries a
// command touches). A refusal for a reason other than 1 refreshes the
// window when the entry was changed meanwhile.
bool AttemptModifyEntryHelper(tcNode* node, int flag);
void LemmaHasChanged(tcNode* node, bool content);
void LemmaHasChangedNoRebuildAttr(tcNode* node, bool content);
// After a child of the node was removed or replaced.
void tRefreshAfterTextEdit(tiNodeTreeView* tree, tcNode* node);

// ---------------------------------------------------------------- commands

// Each asks first and returns whether it changed the document.
// An empty text child added last, or null: refused (the reason, as the
// user is told it, in *refusal and the visible log) where the node's type
// takes no text, the document is read only or the user may not edit it
// (tNodeAddTextRefusal), and where the entry is not to be had.
tcNode* tNodeCmdAddText(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, std::wstring* refusal = nullptr);
// Why text may not be added under the node, as the user is told it: a
// document read only (TMX, XLIFF, XML) or one whose entries his account may
// not edit, a node whose type takes no text, one that holds a field he may
// not edit. Empty where it may.
std::wstring tNodeAddTextRefusal(const tcDocument* doc, const tcNode* node);
// Why a text node may not go into a new parent of type element ("Insert
// parent", from the menu or a script), as the user is told it: a type that
// takes no text (tElementTakesText; one that allows none at all is let
// through only where the superuser setting lets any type be a parent).
// Empty where it may, and for a node that is no text.
std::wstring tInsertParentRefusal(const tcDocument* doc, const tcNode* node, const tcElement* element);
// With user interaction the value is asked for; without, the start value
// (the lone text child's text, or empty) stays.
tcNode* tNodeCmdAddOrEditText(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
tcNode* tNodeCmdInsertTextAfter(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
// Field index into tAddElementFields of the node's element; the new node of
// the field's last step, or null.
tcNode* tNodeCmdAddElement(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, int fieldIndex);
// Node_DeleteTextChild or Node_DeleteCDATAChild.
bool tNodeCmdDeleteChild(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, int id);
bool tNodeCmdDeleteThisOnly(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
bool tNodeCmdDelete(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
// Two children of one parent an edit left side by side (a delete, move,
// paste or drop): the node before and the one after. edited: they met
// through the edit itself, not through a join of others.
struct tsNodesMet {
  tcNode* prev = nullptr;
  tcNode* next = nullptr;
  bool edited = true;
};
// The siblings a node stands between: they meet once it goes.
tsNodesMet tNodesBeside(tcNode* node);
// After such an edit: where two plain texts meet, the first takes the text
// of the second (and of plain texts right after it), which goes through the
// document's delete (tcNodeActionCombineAdjacentTextNodes), so the first
// stays the node it was and the windows, node sets and held nodes hear of
// the one gone; where an error node meets a text or another error node,
// the two are written out and parsed back in their place, as a save and
// reopen would read them (an error node is written as its text, which never
// becomes markup: one text, or one error node where the element takes no
// text), and the texts that then meet the result join as above. Nothing
// else of the parent is touched: its elements, CDATA and the error nodes
// elsewhere stay the nodes they are, error nodes shown as such. The nodes
// kept and given more text are told modified (Evt_NodeModified). Null
// nodes, and nodes no longer side by side, are passed over. True when a
// node went: the rows of the parent's children are then of nodes gone.
bool tJoinTextsThatMeet(tcDocument* doc, std::vector<tsNodesMet> met);
// Whether a delete of the node asks nothing: no children, no text, no
// attribute value other than automatic numbers, no references.
bool tNodeIsEmptyForDelete(const tcNode* node);

// ---------------------------------------------------------------- node tags

// What the user at work is told of a move of the tagged nodes refused
// because he may not edit the document's entries (tEntryEditRefusal: "The
// tagged nodes were not moved: your user account may not edit entries.";
// in a TMX, XLIFF or XML document that it is read only); empty where he
// may.
std::wstring tTaggedMoveRightsRefusal(const tcDocument* doc);

// The tree's tagged nodes in tagging order; the node set is the authority
// (it forgets nodes deleted from the document).
class tcNodeTagSet {
 public:
  bool IsTagged(const tcNode* node) const { return node && m_set.NodeInSet(node); }
  // False for null; tagging again keeps one entry.
  bool Tag(tcNode* node);
  bool Untag(tcNode* node);
  // The nodes that were tagged (so their rows can be refreshed).
  std::vector<tcNode*> Clear();
  void Prune();
  // The listed nodes that are still tagged, in order.
  std::vector<tcNode*> Nodes() const;

  // "TagToEndOfRow", "TagToHere", "TagAllSiblings", "TagAllChildren": the
  // nodes tagged.
  std::vector<tcNode*> TagToEndOfRow(tcNode* node);
  std::vector<tcNode*> TagToHere(tcNode* node);
  std::vector<tcNode*> TagAllSiblings(tcNode* node);
  std::vector<tcNode*> TagAllChildren(tcNode* node);

  // Moves the tagged nodes under target (asChildren, at the end) or after
  // it, in tagging order. The target and its ancestors stay where they
  // are; nodes of an entry whose modification is refused stay too. Every
  // entry a node is taken from, and the target's entry, is marked changed.
  // The texts that come to stand side by side where a node was or where it
  // went join (tJoinTextsThatMeet): a tagged text may join the text before
  // it and go, and with it its tag. Returns the number moved; 0 when the target's entry is refused, and
  // 0, nothing moved, when the user at work may not edit entries (why:
  // tEntryEditRefusal, a TMX or XLIFF being read only) or the
  // field rights refuse one of the nodes it would move
  // (tFieldRightsLetNodeGo: one holding a field he may not see or edit, or
  // a node they would go into holding one itself); refusal (may be null)
  // then receives what he is told, else it is emptied.
  int MoveTagged(tcDocument* doc, tcNode* target, bool asChildren, std::wstring* refusal = nullptr);

 private:
  std::vector<tcNode*> m_nodes;
  tcNodeSet m_set;
};
