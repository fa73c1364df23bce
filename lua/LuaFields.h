#pragma once
// What the field accessors of the script API need beyond the records'
// members: styles name their element type and attribute by ID, and scripts
// see them as the definitions of the style set's structure.
#include <cstdint>

class tcStyle;
class tcElement;
class tcAttribute;

// The element type (and attribute) with these IDs in the structure of the
// style's style set, or of the current document when the style belongs to
// no style set; null when there is none.
tcElement* tlStyleElement(const tcStyle* style, int32_t elementID);
tcAttribute* tlStyleAttribute(const tcStyle* style, int32_t elementID, int32_t attributeID);

class tcEntry;
// The current document's element type, attribute and entry with these IDs;
// null when there is none.
tcElement* tlElementByID(uint32_t elementID);
tcAttribute* tlAttributeByID(uint32_t elementID, uint32_t attributeID);
tcEntry* tlEntryByID(uint32_t entryID);
