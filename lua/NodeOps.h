#pragma once
// Node operations that scripts call by names the core spells another way:
// counts and n-th children or descendants by class or element type, the
// index among siblings of one type, replacing a child at a position and
// cloning into a given node. The n-th descendant lookups keep a cursor, so
// a script's loop over n = 0, 1, 2, ... walks the tree once.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/model/Node.h"

// What a child or descendant lookup matches.
enum teNodeMatch { tNodeAny, tNodeClassKind, tNodeClassType, tNodeElementType, tNodeSpecial };

int tlNumChildren(const tcNode* n, teNodeMatch m, uint32_t v);
tcNode* tlNthChild(const tcNode* n, teNodeMatch m, uint32_t v, int i);
// The i-th (0-based, document order, the node itself excluded) match.
tcNode* tlNthDescendant(const tcNode* n, teNodeMatch m, uint32_t v, int i,
                        const std::vector<tcAttributeDesc>* special = nullptr);
bool tlHasDescendant(const tcNode* n, teNodeMatch m, uint32_t v);
// Index among the parent's children of the same element type, -1 without parent.
int tlOurIndexOfSameType(const tcNode* n);
// Puts child at index i: the old child there is unlinked and freed.
void tlSetChildAt(tcNode* n, int i, tcNode* child);
// Adds or removes the list item of that text; false for an unknown item.
bool tlToggleListItem(tcNode* n, const tcAttribute* a, const std::wstring& text);
// One value a copy of a node's own content gives the target: a field's
// stored value (packed, tPackText), or a list field's items.
struct tsClonedValue {
  uint32_t id = 0;          // the target's field
  bool list = false;        // items holds the value, not packed
  std::string packed;
  std::vector<uint32_t> items;
};
// The values a copy of n's own content gives target, but those the context
// ignores. Between nodes of one element type (or where either has none)
// each value goes to the field of its ID, as it is. Between two element
// types each goes to the target's field of the same name, of the same kind
// (a text to a text field of its type; a list value's items, by their
// text, to a list holding them all, a list of one item where only one);
// the values the copy leaves out everywhere stay out (a field flagged not
// to be cloned: a number, a date, a stamp), and of the values of no field
// of the source's type only an entry's header goes, between entries.
// Empty, or why values have no place there, each reason once, joined by
// "; " ("a node of the type Definition has no field Source for the value
// of Example/Source"; the copy then changes nothing).
std::wstring tlClonedValues(const tcNode* n, const tcNode* target, const tcCloneContext& ctx,
                            std::vector<tsClonedValue>& values);
// Why a clone of n onto target would lose a value, empty when none would
// be: n's own values onto target (tlClonedValues), and with tree every
// node below n the copy takes (target and a node holding it left out),
// each onto a node of the element type its copy takes in the structure of
// the document it goes into (target's where that is another than n's,
// else the context's pTargetDoc; tCloneTargetElement,
// fendcore/model/NodeTools.h) by
// the same rule, list items the target's list lacks added where the
// context merges structures; a type that structure lacks loses the node
// ("the target's structure has no element type Sense for a node of that
// type") unless the context merges structures. Each reason once, joined
// by "; ".
std::wstring tlCloneRefusal(const tcNode* n, const tcNode* target, const tcCloneContext& ctx, bool tree);
// Copies the node's own content (the values tlClonedValues gives, text)
// into target; with tree, also appends copies of its children to target,
// made in the document tlCloneRefusal reads (the context's pTargetDoc is
// as it was after the call). Changes nothing where tlCloneRefusal gives a
// reason.
void tlCloneInto(const tcNode* n, tcNode* target, tcCloneContext& ctx, bool tree);
// Moves the node one place down or up among its siblings; the new index or -1.
int tlMoveRel(tcNode* n, int delta);
// MoveNode, MoveChild, MoveNodeDown and MoveNodeUp, SwopChildren: the
// moves as the tree's drop makes them, a term line's language sets keeping
// their fields on their first lines (tMoveKeepingLanguageSets).
void tlMoveNode(tcNode* n, tcNode* parent);
bool tlMoveChild(tcNode* parent, int from, int to);
bool tlMoveStep(tcNode* n, bool down);
void tlSwopChildren(tcNode* parent, int a, int b);
// After a node without a parent was put under one (InsertChild,
// AddChildLast, AddChildOrdered): a term line that joins a set of its
// language takes the set's fields and keeps none it brought.
void tlJoinedSet(tcNode* child);
// Announces that the node is about to leave its document: an entry of a
// section is announced with Evt_EntryPreDelete (the windows let go of it:
// rows, tags, selection, recent entries); other nodes are announced when
// the document removes them. Nothing is removed.
void tlPreDeleteFromDoc(tcNode* n);
// Forgets the descendant cursor (after a change of any tree).
void tlTreeChanged();
// CompareNode and CompareTree: the node compared with other as the user at
// work sees them, a field he may not see in either node's document
// counting as empty on both sides (ctx's own ignored fields stay as the
// script gave them).
bool tlCompareTree(const tcNode* n, const tcNode* other, tsCompareContext& ctx);
