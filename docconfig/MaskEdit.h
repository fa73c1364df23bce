#pragma once
// The Masks and Output order pages' edits: the masks of a style set (values
// of an attribute list whose nodes the set hides) and the order and
// visibility of an element's children, attributes and text in a set.
#include <cstdint>
#include <functional>
#include <string>

#include "docconfig/StructureEdit.h"

class tcDocument;
class tcElement;
class tcMask;
class tcOrderItem;
class tcStyles;

// The name of the mask's list ("" when the list is gone).
std::wstring tMaskListName(const tcDocument* doc, const tcMask* mask);
// Each edit below takes the user's right to change the structure and
// styles: without it he is told why and nothing changes (MayChangeStored).
//
// Adds a mask of a chosen list to the set: an existing list, or (ID 0) a new
// list named by askName. A chosen ID naming no list is reported and adds
// nothing. The new mask's index, -1 when nothing was added.
int tMaskAdd(tcDocument* doc, tcStyles* set, const tListChooser& chooser,
             const std::function<bool(std::wstring& name)>& askName);
bool tMaskDelete(tcDocument* doc, tcStyles* set, int mask);
// Names (on) or un-names the list item in the mask; its ID stays at most once.
bool tMaskSetItem(tcDocument* doc, tcStyles* set, int mask, uint32_t itemID, bool on);

// An output-order row: the item's name, "y" when visible, and its kind.
struct tsOrderRow {
  std::wstring sName, sVisible, sKind;
  int nType = -1;
};
tsOrderRow tOrderRow(const tcElement* owner, const tcOrderItem* item);
// The element the output-order page follows: none for a special element.
tcElement* tOrderPageElement(tcElement* element);
// Swaps item i with its neighbour in e's order of the set and announces it;
// the item's new index, or i when it can't move.
int tOrderMove(tcDocument* doc, tcStyles* set, const tcElement* e, int i, bool up, void* sender);
// Inverts the item's visible flag and announces it; the new flag (the flag
// as it stays where the edit is refused).
bool tOrderToggleVisible(tcDocument* doc, tcStyles* set, const tcElement* e, int i, void* sender);
