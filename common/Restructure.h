#pragma once
// Restructuring by element and attribute names, for scripts and command
// lists: an attribute inserted at a place, a new element type put between a
// parent and its children, children moved up to the grandparent, children
// sorted by an attribute, two attributes merged, nodes replaced by nodes of
// another type. Each changes the structure definition and every node of the
// document it concerns, after asking for every affected entry first
// (tRequestModifyEntriesOf: one refusal changes nothing). The changed
// entries are stamped and marked changed, the structure marked changed and
// the document dirty; no notice is sent: the caller ends its changes with
// tDTDStructureHasChanged. The int results count the nodes changed (0:
// nothing to do) or are -1 when refused (no document, unknown or invalid
// name, a relation that is not there, a refused entry).
#include <cstdint>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// AddElementAttribute (nodes get the default value) with the new attribute
// put at position (clamped to the element's attributes).
tcAttribute* InsertElementAttribute(tcDocument* doc, int position, tcElement* element, const std::wstring& name,
                                    int type, int defType, const std::wstring& def, uint32_t id, int flags);
// Every child of type `child` of a node of type `parent` is wrapped in a new
// node of type `between` (created when missing) at the child's place. The
// parent's relation to the child becomes a relation to `between` (same
// constraint); `between` holds exactly one `child`.
int tInsertParentBetweenEach(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                             const std::wstring& child);
// The children of the listed types of each node of type `parent` are moved
// together, in their order, into one new node of type `between` put at the
// place of the first of them. The parent's relations to those types give
// way to one relation to `between` (required when one of them was, else
// optional) at the first one's place; `between` takes the old relations.
int tInsertParentBetweenAll(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                            const std::vector<std::wstring>& children);
// The text form: the child type names separated by commas or blanks.
int tInsertParentBetweenAll(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                            const std::wstring& children);
// Every child of type `child` of a node of type `parent` moves up to
// follow its parent in the grandparent node (in order). Each grandparent
// type gets a zero-or-more relation to `child` when it has none.
int tMoveAllToGrandparent(tcDocument* doc, const std::wstring& parent, const std::wstring& child);
// In each node of type `parent`, the children of type `child` are sorted
// (stable) by their value of `attribute` within the places they hold:
// numbers numerically before texts, texts by code point. Counts the parent
// nodes whose order changed.
int tSortElementsByAttribute(tcDocument* doc, const std::wstring& parent, const std::wstring& child,
                             const std::wstring& attribute);
// For each node of type `element`, the value of attribute `from` goes into
// attribute `to` (joined after an existing value with ", "); then `from` is
// deleted from the structure, its styles and every node. Counts the nodes
// whose value moved.
int tMergeAttributes(tcDocument* doc, const std::wstring& element, const std::wstring& from,
                     const std::wstring& to);
// Replaces every node of type `from` below node (the whole document when
// null) by a node of type `to` (tDoReplaceNode: values by name, children
// moved). Counts the nodes replaced.
int tReplaceElementInPlace(tcDocument* doc, const std::wstring& from, const std::wstring& to, tcNode* node);
