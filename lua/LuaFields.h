#pragma once
// What the field accessors of the script API need beyond the records'
// members: styles name their element type and attribute by ID, and scripts
// see them as the definitions of the style set's structure.
#include <cstdint>
#include <vector>

class tcStyle;
class tcElement;
class tcAttribute;

// The structure of the document the running script works on
// (tScriptDocument); null without one.
class tcDTD;
tcDTD* tlScriptDTD();

// The element type (and attribute) with these IDs in the structure of the
// style's style set, or of the script's document when the style belongs to
// no style set; null when there is none.
tcElement* tlStyleElement(const tcStyle* style, int32_t elementID);
tcAttribute* tlStyleAttribute(const tcStyle* style, int32_t elementID, int32_t attributeID);

class tcEntry;
class tcNode;
// The script's document's element type, attribute and entry with these
// IDs; null when there is none.
tcElement* tlElementByID(uint32_t elementID);
tcAttribute* tlAttributeByID(uint32_t elementID, uint32_t attributeID);
tcEntry* tlEntryByID(uint32_t entryID);
// A reference's target senses in the script's document (IDs that name no
// node are left out).
struct tcRef;
std::vector<tcNode*> tlRefSenses(const tcRef* ref);
// The IDs of the entries deleted and not yet saved, in deletion order.
class tcDocument;
std::vector<uint32_t> tlDeletedIDs(const tcDocument* doc);
// Copies of the document's special types.
class tcSpecialType;
std::vector<tcSpecialType> tlSpecialTypes(const tcDocument* doc);
