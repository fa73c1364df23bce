#pragma once
// Creating and removing nodes the way the document's structure definition
// demands: may a child be added, new elements with their required
// children, adding an attribute definition to an element type, deleting a
// subtree, the bookkeeping after a new entry was inserted, and the terms a
// new termbase entry is made with.
//
// New nodes are allocated in the document of the node they go into (none
// when the node belongs to no document).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"

class tcDocument;
class tcNode;
class tcEntry;
class tcElement;
class tcAttribute;
class tcDTD;
class tiReportMessages;

// Interface text of an occurrence mode (DTD_CHILD_ONE ...), "?" when unknown.
std::wstring tGetDTDChildModeName(int mode);

bool MayAddChild(const tcNode* parent, const tcNode* child);
bool MayAddChild(const tcNode* parent, const tcElement* element);
// MayAddChild by the structure alone, whoever works on the document.
bool tStructureAllowsChild(const tcNode* parent, const tcElement* element);
// Why child has no place under parent in a document's tree, empty when it
// has one, however many children parent holds already: the root holds
// sections, a section entries, and an entry and the nodes in it element
// nodes (their types by the structure's child relations, as the windows
// insert them), text and CDATA where the type takes text, and references;
// nothing holds a root, and sections and entries go nowhere else. A
// parent without a type (a bare node a script made) holds any node inside
// an entry.
std::wstring tChildPlacementRefusal(const tcNode* parent, const tcNode* child);
// Why source's content may not be copied onto target (a clone into an
// existing node), empty when it may: a root, a section and an entry take
// the content of their own kind only, and go onto no other kind (their
// values would land in fields of another meaning); with children, each
// child copied must have a place under target (tChildPlacementRefusal),
// target itself and a node holding it excepted, as the copy leaves them
// out.
std::wstring tCopyPlacementRefusal(const tcNode* source, const tcNode* target, bool children);
// Why the nodes markup parsed as node's content (tcNode::ParseXML; a text
// node's markup goes beside it, into its parent) would have no place in
// the tree, empty when each has one: every element node the parse would
// make, under the node (or its parent) or under the parsed node it is in,
// by the kinds of tChildPlacementRefusal (a root holds sections, a section
// entries, and nothing else holds either; the element types inside an
// entry follow the markup, as the parse makes them), so markup makes no
// entry, section or root inside an entry; and text at the markup's top
// under a root or a section, which hold none. withNewTypes: as the parse
// makes the nodes once the structure has the element types and fields the
// markup names and it lacks (tCheckNodeXML with a lack), the nodes inside
// elements of those types among them.
std::wstring tMarkupPlacementRefusal(const tcNode* node, tcDocument* doc, const std::wstring& markup,
                                     bool withNewTypes = false);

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
// The types of the children AutoAddRequiredChildren makes right under the
// node: each its relation requires and the node has none of.
std::vector<const tcElement*> tMissingRequiredChildren(const tcNode* node);

// The style and output-order entries a field just added to the element
// type takes in every style set of the document: a style that writes a
// space before its value and ", " between values, and a shown item at the
// end of the type's output order. The structure editor and tAddAttribute
// both add a field's with it.
void tAddNewFieldStyles(tcDocument* doc, const tcElement* element, const tcAttribute* attribute);

// A new attribute definition of the element type with a style and an
// output-order item in every style set; every node of the type gets it.
// A field whose default fills the nodes (tDefaultFillsNodes) changes the
// entries holding them, each asked for first; any other changes no entry
// and asks for none, as the structure editor adds a field. Null without
// document or element, where the element has a field of that name, or
// when the modification of an entry is refused: then nothing changes, and
// refusal (when given) receives why ("That name is already in use.", "“bank”
// is checked out by bob, who may be changing it: ...").
tcAttribute* tAddAttribute(tcDocument* doc, tcElement* element, const std::wstring& name, int type, int defType,
                           const std::wstring& defValue, std::wstring* refusal = nullptr);

// Removes and frees the node's subtree and reports the entry changed (the
// caller has requested modification).
void Helper_DeleteTreeFromDoc(tcDocument* doc, tcNode* node, tcEntry* entry);
// After an entry was inserted into its section: homonym numbers and events.
// The numbers change without a check-out or a changed mark, as for an entry
// another session stored and this one takes in.
void Helper_OnInsertNewLemma(tcEntry* entry, bool dirty);
// The same after the user at work inserted a new entry (a script's
// InsertEntry): the homonyms it joins are renumbered as the window
// renumbers them (tRenumberEntryHomonyms), refusals told through reporter.
void Helper_OnInsertNewLemmaOfUser(tcEntry* entry, tiReportMessages& reporter);

// Markup parsed as node's content by the user at work (tcNode::ParseXML
// from firstChild on, new nodes to newNodes): an entry it puts into a
// section beside a headword the section held is numbered as the window
// numbers a new homonym (tRenumberEntryHomonyms: the stored homonyms whose
// numbers change checked out and marked changed, refusals told through
// reporter), each headword once. The number of error nodes made.
int tParseMarkupOfUser(tcNode* node, const std::wstring& markup, tcDocument* doc, int firstChild,
                       std::vector<tcNode*>* newNodes, tiReportMessages& reporter);

// New entries by their text, one line each, as New entry makes them (the
// window's, and a served client's "newentry" with a headword on a
// termbase):
// The columns of one line. Without termbase the line is the one column.
// In a termbase "#" and tab separate columns, each trimmed; without
// preserveEmpty every empty column is dropped.
std::vector<std::wstring> tNewEntryColumns(const std::wstring& line, bool termbase, bool preserveEmpty);
// The document's term fields with the chosen one first (added when it is
// not one of them).
std::vector<tcAttributeDesc> tNewEntryTermFields(const tcDTD* dtd, const tcAttribute* chosen);
// Whether a term field may be written (the rights of the user at work).
typedef std::function<bool(const tcElement* element, const tcAttribute* attribute)> tNewTermRight;
// Writes the columns into the term fields of a new termbase entry: column i
// to field i, columns past the last field to the chosen (first) field, each
// into the entry's first node of the field's element, made where it has
// none and may have one. Where may is given it judges the rights (a field
// it refuses stays empty) and the structure the rest (tStructureAllowsChild);
// else MayAddChild judges, for the document's user at work.
void tFillNewEntryTerms(tcDocument* doc, tcEntry* entry, const std::vector<std::wstring>& columns,
                        const std::vector<tcAttributeDesc>& fields, const tNewTermRight& may = {});
