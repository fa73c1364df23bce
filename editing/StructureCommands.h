#pragma once
// The entry tree's structure commands without windows: wrapping a node in
// a new element of its own type, a new node ID, moving a translation
// equivalent into a sense of its own, the rug-style insert of a new child,
// and the reporting after a node was replaced by another element.
#include "editing/NodeEdits.h"

class tcDocument;
class tcElement;
class tcNode;

// The new element that now holds the node, or null (also for a node that
// holds a field the user at work may not see or edit).
tcNode* tNodeCmdMakeSubElement(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
// Asks first (with a user); a refused entry is reported.
bool tNodeCmdAssignNewID(tiNodeTreeView* tree, tcDocument* doc, tcNode* node);
// Moves the translation equivalent out of its sense into a new sense of
// the entry above; the new sense, or null (nothing changes) when there is
// no entry above the sense.
tcNode* MakeNewSense(tcDocument* doc, tcNode* sense, tcNode* te, tiNodeTreeView* tree);
tcNode* tNodeCmdMakeSense(tiNodeTreeView* tree, tcDocument* doc, tcNode* te);
// A new element of the type becomes the node's only child and takes the
// node's children, in order; nothing for a node that holds a field the
// user at work may not see or edit.
void tNodeAddChildRugInsert(tcNode* node, tcDocument* doc, tcElement* element);
// The editing protocol after a replacement gave the node fresh: its entry
// changed, the document dirty, the change reported.
void tNodeReplaced(tcDocument* doc, tcNode* fresh);
