#pragma once
// Small operations on the nodes of a document tree for scripts and command
// lists: tests on nodes and section fields, lookups, cross-reference nodes,
// pulling out every node of a type, copying one attribute value, combining
// homonyms and the change timestamps of entries and date attributes.
// None of them requests a modification or triggers an event.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcAttrList;
class tcAttribute;
class tcCloneContext;
class tcDictionary;
class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;
class tcReferences;

// True when the node's element has a child relation to that element type
// and the relation's constraint still allows one more child ("1" and "?"
// allow one).
bool tMayAddMoreChildren(const tcNode* node, uint32_t elementID);
// True when one of the node's attributes of that list holds the item; with
// deep, also when a descendant's attribute does. A field ignored(node,
// field) names counts as holding none.
bool tHasListItem(const tcNode* node, const tcAttrList* list, uint32_t itemID, bool deep,
                  const std::function<bool(const tcNode*, const tcAttribute*)>& ignored = nullptr);
// Whether a list attribute's display text names only items of its list:
// each piece at sep (the one text of a single-item list), trimmed, as
// tcNode::SetAttributeDisplayByString reads it; an empty text names none.
// Always true for an attribute that is no list.
bool tListTextNamesOnlyItems(const tcAttribute* a, const std::wstring& text, const std::wstring& sep = L",");
// The (element, attribute) pair is one of the section's notes fields.
bool tIsNotesField(const tcLanguage* section, uint32_t elementID, uint32_t attributeID);
// No attribute values, no own text and no children at all (NodeIsEmpty
// also accepts empty children).
bool tElementIsEmpty(const tcNode* node);
// The attributes the node holds a value of, in the order their values were
// given: a file's order as it was read, an attribute set later after them
// (XML writers write a node's attributes so), into out (emptied first: a
// writer keeps one from node to node). A value its element has no
// attribute for is left out.
void tStoredAttributes(const tcNode& node, std::vector<const tcAttribute*>& out);
// The dictionary at or above the node.
tcDictionary* tGetNodeDictionary(const tcNode* node);
// The node a running script works on (gCurrentNode).
tcNode* tCurrentElement();
// Appends the cross-reference node, which must not be in a tree yet, as
// the node's last child. Its index, or -1 when refused.
int NodeAddReference(tcNode* node, tcReferences* refs);
// tPullRug on every node of the element type below node (the document's
// root when null), deepest first. The number of nodes removed.
int tPullRugAllOfElementType(tcDocument* doc, tcNode* node, const tcElement* element);
// Copies the value of one attribute to another node's attribute (by text,
// list items created in the target's list as needed). Without overwrite a
// target that holds a value keeps it. An empty source clears the target
// only with overwrite.
void tCloneAttribute(const tcNode* from, const tcAttribute* fromAttr, tcNode* to, const tcAttribute* toAttr,
                     bool overwrite);
// The element type a copy of a node of src's type takes where the
// context's copy goes (tcNode::Clone): src itself in the same structure or
// without a target document, else the target structure's type of src's ID
// and name, of its name, of its ID, in that order; null when it has none
// (with bMergeDTDs the copy then adds src's type to it).
// A name in a namespace (its prefix declared for one in the source: see
// tCloneTargetName) takes only the type of that name there, never one of
// its ID alone.
tcElement* tCloneTargetElement(tcElement* src, const tcCloneContext& ctx);
// An element of an interchange file that undeclares the default namespace
// (xmlns="", so that it and its children are in no namespace) keeps that in
// this attribute, in the place of the declaration ("1"): a value cannot be
// empty in the model. The TBX, TMX and XLIFF writers put xmlns="" back.
extern const wchar_t* const kXMLNoNamespaceAttribute;  // "nomyra-no-namespace"
// An element of the format's own namespace that a TBX, TMX or XLIFF file
// wrote under a prefix of its own, other than its root's (<x:note
// xmlns:x="urn:oasis:names:tc:xliff:document:1.2"> among unprefixed XLIFF
// elements): the model keeps its local name, as it keeps the format's, and
// this attribute holding the prefix ("x") on its node, so that the writers
// write it back under that prefix.
extern const wchar_t* const kXMLElementPrefixAttribute;  // "nomyra-prefix"
// The namespace name (as written, escaped as in an attribute value) that
// prefix ("" the default namespace) stands for at node: the nearest
// declaration the document keeps on the node or an element above it (an
// undeclared default namespace, kXMLNoNamespaceAttribute, stands for none:
// ""), else the document's (declared: tDocumentNamespaces). False where
// nothing declares it.
bool tNamespaceAt(const tcNode* node, const std::wstring& prefix, const std::map<std::wstring, std::wstring>& declared,
                  std::wstring& uri);
// The namespace prefixes of element and field names a document declares
// (prefix -> namespace name as written, escaped as in an attribute value):
// the xmlns: attributes of its dictionary and sections, and those of a TBX
// file's root, text and body its properties keep.
std::map<std::wstring, std::wstring> tDocumentNamespaces(const tcDocument& doc);
// The name a copy of an element type or field of that name takes in the
// copy's target document. A name whose prefix the source declares for a
// namespace takes the target's prefix for that namespace (the other file's
// "k:reviewer" is "okp:reviewer" where "okp" names its namespace), and is
// "" where the target declares no prefix for it: no name there stands for
// it, and one under the source's prefix would be a prefix the target's file
// does not declare. Other names (none, "xml:", a prefix the source does not
// declare), and copies within one structure, keep theirs. namespaced, where
// given, tells whether the name's prefix stands for a namespace.
std::wstring tCloneTargetName(const std::wstring& name, const tcCloneContext& ctx, bool* namespaced = nullptr);
// Moves the children of every later entry of a group of exact homonyms into
// the group's first entry, points the cross-references at the merged
// entries to that one, deletes the merged entries and renumbers the
// homonyms. True when entries were combined. A group whose headword the
// user at work may not see (tFoundByHeadwordShownToUser) is left as it is.
bool tCombineHomonyms(tcLanguage* section, tcDocument* doc);

// Change timestamps, in seconds since 1970 (0: none). The node form is the
// date-changed attribute of the node's entry; the attribute form reads and
// writes the value of a date attribute of the node itself. Setting 0 or a
// time before 1970 removes the value. Setters refuse (false) where there is
// no such attribute.
bool tSetChangedTimestamp(tcNode* node, int64_t seconds);
int64_t tGetChangedTimestampAttr(const tcNode* node, const tcAttribute* attribute);
bool tSetChangedTimestampAttr(tcNode* node, const tcAttribute* attribute, int64_t seconds);
