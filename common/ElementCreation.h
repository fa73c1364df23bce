#pragma once
// Creating and removing nodes the way the document's structure definition
// demands: may a child be added, new elements with their required
// children, adding an attribute definition to an element type, deleting a
// subtree, and the bookkeeping after a new entry was inserted.
//
// New nodes are allocated in the document of the node they go into (none
// when the node belongs to no document).
#include <cstdint>
#include <string>

class tcDocument;
class tcNode;
class tcEntry;
class tcElement;
class tcAttribute;

// Interface text of an occurrence mode (DTD_CHILD_ONE ...), "?" when unknown.
std::wstring tGetDTDChildModeName(int mode);

bool MayAddChild(const tcNode* parent, const tcNode* child);
bool MayAddChild(const tcNode* parent, const tcElement* element);

// A new node of the type with its required children (no change reports).
tcNode* AllocateElementHelper(tcElement* element, tcDocument* doc);
tcNode* AllocateElementByIDHelper(uint32_t elementID, tcDocument* doc);

// Adds a child of the type (and its required descendants) when the node's
// relation for it requires one and none exists.
void AutoAddRequiredChild(tcNode* node, tcElement* element, bool report);
// Adds every required child the node lacks, recursively. A type is not
// made again below a node of that type made in the same call, which ends
// self-requiring cycles; siblings each get their required children.
void AutoAddRequiredChildren(tcNode* node, bool report);

// A new attribute definition of the element type with a style and an
// output-order item in every style set; every node of the type gets it.
// Null without document or element, or when the modification of an entry
// holding a node of the type is refused (then nothing changes).
tcAttribute* tAddAttribute(tcDocument* doc, tcElement* element, const std::wstring& name, int type, int defType,
                           const std::wstring& defValue);

// Removes and frees the node's subtree and reports the entry changed (the
// caller has requested modification).
void Helper_DeleteTreeFromDoc(tcDocument* doc, tcNode* node, tcEntry* entry);
// After an entry was inserted into its section: homonym numbers and events.
void Helper_OnInsertNewLemma(tcEntry* entry, bool dirty);
