#pragma once
// Structure edits that keep a document's nodes and style sets in step.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"

class tcDocument;
class tcNode;
class tcLanguage;

// Adds an element type to dtd (the document's when null). id 0 takes the
// next type ID. With notify, triggers Evt_ElementAdded. Null on failure.
tcElement* AddElement(tcDocument* doc, const std::wstring& name, int classType, uint32_t id, int flags, bool notify,
                      tcDTD* dtd);
// Adds a child relation (false when it exists or an argument is missing).
bool AddElementChild(tcDocument* doc, tcElement* parent, tcElement* child, int constraint, int flags);
// Adds an attribute (id 0: the next type ID). def null: no default value.
// With updateNodes, nodes of the element get the default value; with
// markChanged the document's structure is marked changed.
tcAttribute* AddElementAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int type, int defType,
                                 const wchar_t* def, uint32_t id, int flags, bool updateNodes, bool markChanged);
// The element's attribute of that name, created (CDATA, implied) when missing.
tcAttribute* tCreateAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int type = ATTR_CDATA);
tcElement* tEnsureElementExists(tcDocument* doc, const std::wstring& name, int classType = NODE_NODE);
tcAttrList* tEnsureListExists(tcDocument* doc, const std::wstring& name);
// The item's ID, added when the list lacks it (0 on failure).
uint32_t Helper_AddListItem(tcDocument* doc, tcAttrList* list, const std::wstring& text);
// The nodes of the element type that go with it, outermost only (a node
// inside another of the type goes with that one), in document order.
std::vector<tcNode*> tNodesGoingWithElementType(tcDocument* doc, const tcElement* e);
// Deletes every node of the element type from the document, its styles
// and the type itself. False when the type may not be deleted. (It asks
// no right: a caller for a user judges each of those nodes' deletion
// first. It sees only the entries in memory: a caller on a document kept
// partly in memory, a database's or a server's, has the entries holding
// nodes of the type loaded first, tRequestLoadHoldersOf, and keeps the
// type where they could not all be.)
bool DeleteElementHelper(tcDocument* doc, tcElement* e);
// Removes the attribute's values from all nodes, its styles and the attribute.
bool DeleteAttributeHelper(tcDocument* doc, tcElement* e, tcAttribute* a);
// Changes an attribute's type, converting every node's value through its
// text (list items are created as needed).
bool tChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int newType, tcAttrList* list);
// A new cross-reference type with a fresh ID.
tcRefType* tCreateCrossRefType(tcDocument* doc, const std::wstring& name);
// The default database structure and styles (style set "Default styles").
void tCreateDefaultDTDDorvik(tcDocument* doc);
// Renames element types and attributes by "old=new" lines (attributes as
// "element/@old=new"). Refuses the whole table (false, nothing renamed) on a
// malformed line, an unknown name, an invalid new name or a clash.
bool tBulkElemAndAttrRename(tcDocument* doc, const std::wstring& table, std::wstring* error = nullptr);
// Checks the tree: parent links, unique indexed IDs, known element types.
// Returns the number of problems found (and logs nothing).
int tDoDocumentConsistencyChecks(tcDocument* doc);

// Converts a document of the older text model, in which an element type
// without text content kept its own text in its text attribute 1: every
// such element type (not the root, sections, entries or reference holders)
// is allowed text, and each of its nodes gets the attribute's value as its
// first text child; the attribute is then deleted. False when a step failed.
bool tConvertDocumentFromOldAttrPCDATAModel(tcDocument* doc);

// Section field descriptors.
bool tHasDesc(const std::vector<tcAttributeDesc>& list, const tcAttributeDesc& d);
bool tRemoveDesc(std::vector<tcAttributeDesc>& list, const tcAttributeDesc& d);
bool tIsFreqDesc(const tcLanguage* section, const tcAttributeDesc& d);
