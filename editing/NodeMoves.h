#pragma once
// The entry tree's node clipboard (cut, copy, paste, paste after) and the
// node and entry moves (one step up or down) without windows. The tree
// takes part through tiNodeTreeView, the document window through
// the tiEditingWindows service (editing/EditingWindows.h).
#include <string>

#include "editing/NodeEdits.h"

class tcDocument;
class tcEntry;
class tcNode;

// ---------------------------------------------------------------- clipboard

// The tree's clipboard marks a node of the document: a cut node stays where
// it is until it is pasted (then it moves), a copied one is copied at each
// paste. A node deleted from the document leaves the clipboard.
enum { kNodeClipCut = 0, kNodeClipCopy = 1 };
tcNode* tNodeClipboard(const tcDocument* doc, int* mode = nullptr);
void tSetNodeClipboard(tcDocument* doc, tcNode* node, int mode);

bool tNodeMayCut(const tcDocument* doc, const tcNode* node);
bool tNodeMayCopy(const tcNode* node);
// Paste as a child of node: the clipboard node may go there, node does
// not lie inside it, and the field rights of the user at work let it go
// there (tFieldRightsLetNodeGo: a cut node moves, unless it goes to
// another section, where it is copied).
bool tNodeMayPaste(const tcDocument* doc, const tcNode* node);
// Paste after node, as its next sibling: something on the clipboard, and
// the field rights' word as tNodeMayPaste has it for the node's parent
// (the right to edit entries and the structure's word are the caller's).
bool tNodeMayPasteAfter(const tcDocument* doc, const tcNode* node);
// What the user at work is told of a cut, paste, paste after, move up or
// move down (Node_Cut, Node_Paste, Node_PasteAfter, Node_MoveUp,
// Node_MoveDn) on node that his rights refuse, in the words the other
// refusals use: he may not edit entries (tEntryEditRefusalText); the node
// cut or moved (an entry moved) holds a field he may not see or edit
// (tLockedFieldRefusalText);
// the clipboard node may not go there (tFieldRightsLetNodeGo). In a TMX,
// XLIFF or XML document, read only whoever works in it, that it is
// (tEntryEditRefusal: "Read only: TMX texts are shown as they are. The
// node was not cut."). Empty where his rights let it (whether it may run
// is then the row's word) and for another command. Adding text
// (Node_AddText, Node_AddOrEditTextDlg) says tNodeAddTextRefusal's word.
std::wstring tNodeCommandRightsRefusal(const tcDocument* doc, const tcNode* node, int id);
// What anyone is told of a move up or down of node that its place refuses,
// whatever his rights: it is already the first or the last of its
// parent's children, or the document's structure lets it go no higher or
// lower; an entry, that it is the first or last of its section (manually
// ordered) or of its homonyms, or has none (sorted: tCanMoveEntry). Empty
// where its place lets it move, for a root, and in a TMX or XLIFF document.
std::wstring tNodeMoveStructureRefusal(const tcDocument* doc, const tcNode* node, bool up);

bool tNodeCmdCut(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
bool tNodeCmdCopy(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
// after: as the node's next sibling instead of its last child. Paste after
// refuses a place inside the clipboard node as paste does.
bool tNodeCmdPaste(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, bool after);

// ---------------------------------------------------------------- moves

// Target positions among the siblings, -1 when the node can't move.
int tNodeMoveUpTarget(const tcNode* node);
int tNodeMoveDownTarget(const tcNode* node);
int tNodeMoveUpTargetByDTD(const tcNode* node);
int tNodeMoveDownTargetByDTD(const tcNode* node);
bool tCanMoveNodeUp(const tcNode* node);
bool tCanMoveNodeDown(const tcNode* node);

bool tNodeCmdMove(tiNodeTreeView* tree, tcDocument* doc, tcNode* node, bool up);
// Entry moves: free in a manually ordered section, among homonyms (their
// numbers exchanged) in a sorted one.
bool tEntryCmdMove(tiNodeTreeView* tree, tcDocument* doc, tcEntry* entry, bool up);
// Whether the section's order lets the entry change places with its
// neighbour above (up) or below, whoever asks: one in a manually ordered
// section, else the homonym of the next number.
bool tCanMoveEntry(const tcEntry* entry, bool up);

// ---------------------------------------------------------------- drag and drop

// Where a node dropped on target goes: into the target when it may hold
// it (at the end, index -1); else, unless the target is an entry, among
// the target's siblings (before the target when both are of one kind, at
// the end otherwise). False when it can go nowhere.
bool tDropPlacement(const tcNode* source, const tcNode* target, tcNode*& parent, int& index);
// The move of a drop within one section: asks for the source's entry,
// moves, renumbers, marks both entries changed. False when nothing moved;
// for a drop refused to a user at work who may not edit entries (why:
// tEntryEditRefusal, a TMX or XLIFF being read only), or one his field
// rights refuse (a source holding
// a field he may not see or edit, or a node it would go into holding one
// itself: tFieldRightsLetNodeGo) refusal (may be null) receives what he is
// told, else it is emptied.
bool tNodeDragDrop(tiNodeTreeView* tree, tcDocument* doc, tcNode* source, tcNode* target,
                   std::wstring* refusal = nullptr);
// Auto-scrolling while dragging: the distance of the pointer above (y < 0)
// or below (y > height) the window, at least 5 and at most 60; 0 inside.
int tDragScrollDistance(int y, int height);
// Whether a line is due after elapsedMs at that distance (one line per
// 1000 / distance milliseconds: 200 ms near the edge, 16 ms far from it).
bool tDragScrollDue(int distance, long elapsedMs);
