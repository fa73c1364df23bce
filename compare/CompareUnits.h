#pragma once
// Two TMX or two XLIFF documents compare unit by unit: a TMX document's one
// entry holds the whole file (header and body) and an XLIFF document's
// entries are its <file>s, so a comparison of entries would say only that
// the files differ. The translation units (TMX <tu>, XLIFF 1.x
// <trans-unit>, XLIFF 2.x <unit>) pair by their ID (tuid, id; in XLIFF
// within the file of the same "original"), else by their source text, and
// Add, Replace and Merge bring units across whole, inline codes and all,
// into the open document's one body.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct tsCompareContext;
class tcCloneContext;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;

// Whether the two documents compare unit by unit: both TMX or both XLIFF.
bool tComparesUnits(const tcDocument* left, const tcDocument* right);
// Whether the node is a translation unit of its document's format.
bool tIsTranslationUnit(const tcNode* node);
// The units of an entry, in document order (a unit holds no unit).
void tCollectUnits(const tcEntry* entry, std::vector<tcNode*>& out);
// The unit's ID as it pairs ("" without one): its tuid or id, in XLIFF
// behind the "original" of its file.
std::wstring tUnitPairingID(const tcNode* unit);
// The text of the unit's source segment (TMX: the variant of the header's
// source language, else the first one; XLIFF: <source>), inline codes'
// own text left out.
std::wstring tUnitSourceText(const tcNode* unit);
// The unit as a list row shows it: "[id] source text".
std::wstring tUnitLabel(const tcNode* unit);

// The context two units are judged in: element types and fields pair by
// their names (two files' structures number theirs apart), and what an
// import keeps to write a file back as it was read (tIsKeptFileAttribute:
// its layout, comments) is no difference.
void tMakeUnitContext(tsCompareContext& ctx, const tcDocument* left, const tcDocument* right);

// One row of the pairing: a unit of either side or a pair; its entries are
// the ones holding the units.
struct tsUnitPair {
  tcEntry* pLeft = nullptr;
  tcNode* pLeftUnit = nullptr;
  tcEntry* pRight = nullptr;
  tcNode* pRightUnit = nullptr;
};
// Pairs the units of the two entry lists, one pair per unit at most: by
// ID, then the rest by source text. The left units in their order, each
// unit only on the right after the last row of the unit before it there.
std::vector<tsUnitPair> tPairUnits(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right);

// Makes the target's structure hold every element type and field the
// source subtree uses (by name, as a copy between the two structures
// places them), so that a copy of it drops nothing; parent is the target
// element type the subtree goes under (null for none).
void tFitStructureTo(tcDocument* target, const tcNode* source, tcElement* parent, const tcCloneContext& ctx);
// Where a unit added to the entry goes: the element holding its units (the
// body), else its <body>, else the entry itself.
tcNode* tUnitContainer(tcEntry* entry);
// A copy of the source unit put into the container at index (-1: at the
// end); null when it could not be made. The copy's own id (id, tuid) and
// its xml:ids that the document has already are given ones of their own
// ("-2", "-3" ... after them; references "#id" in the copy follow), free
// ones stay; the comments that stood before the source are not copied.
// A run of copies into one document (a batch's or a selection's Adds)
// hands in the ids it found taken: each place's are collected once and kept
// up as the run's copies take theirs, where a copy alone walks the whole
// document. They hold while nothing else changes the document: the run
// forgets them (Forget) before anything else does.
struct tsTakenUnitIDs {
  // The ids taken of a field (of an element named so, none: any) where
  // they must be unique: within the scope node (null: the document).
  std::map<std::tuple<const tcNode*, std::wstring, std::wstring>, std::set<std::wstring>> places;
  void Forget() { places.clear(); }
};
tcNode* tAddUnitCopy(tcDocument* target, tcNode* container, int index, const tcNode* source, tcCloneContext& ctx,
                     tsTakenUnitIDs* taken = nullptr);
// The ids the unit holds now (a unit replaced or merged in the run) are
// taken too, at each place the run has collected that holds it.
void tNoteUnitIDs(const tcNode& unit, tsTakenUnitIDs& taken);
// The unit holds what the source unit holds (its values and children).
void tReplaceUnit(tcDocument* target, tcNode* unit, const tcNode* source, tcCloneContext& ctx);
// The source unit's values and the children the unit lacks are brought
// in: a child of the same element and language (a variant, a target, a
// segment) is replaced by the source's, one equal to a child there is not
// doubled, others are added; each child of the unit takes one of the
// source's at most (an XLIFF 2 unit's segments pair in order).
void tMergeUnit(tcDocument* target, tcNode* unit, const tcNode* source, tcCloneContext& ctx);
// Deletes the unit from its document.
void tDeleteUnit(tcDocument* doc, tcNode* unit);
