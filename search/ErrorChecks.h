#pragma once
// The checks of the document error check and of an entry's error list:
// node visitors for the structure definition's child relations, child
// order and required values, empty definitions and entries, undefined
// entities, inline references to no entry, and duplicate translations.
// Each visitor takes a node and the list to fill (as void*, the node
// walk's form) and returns true, so a walk never stops early.
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcDTD;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;

// The child multiplicity a child-relation violation breaks: the structure
// definition's child modes 0..3, or 4 when the child type is not a child of
// the parent at all.
constexpr int kChildNotAllowed = 4;

struct SConstraintViolation {
  tcNode* pNode = nullptr;          // the node whose children break the rule
  tcElement* pParent = nullptr;     // its element type
  tcElement* pChild = nullptr;      // the child type; null for a text child
  int nChildClass = 0;              // the child's node class (NODE_TEXTNODE for text)
  int nRule = kChildNotAllowed;
};

struct SOrderViolation {
  tcElement* pParent = nullptr;
  tcElement* pElement = nullptr;  // the node's type
  tcElement* pNext = nullptr;     // its next sibling's type, ordered before it
  tcNode* pNode = nullptr;
};

struct SRequiredAttribute {
  tcNode* pNode = nullptr;
  tcElement* pElement = nullptr;
  tcAttribute* pAttribute = nullptr;
};

// list: std::vector<SConstraintViolation>. Children of types the parent
// does not allow, text where it allows none, more children of a type than
// the relation allows, and required children missing.
bool ErrCheck_BrokenConstraint(tcNode* node, void* list);
// list: std::vector<SOrderViolation>. The first child that its next
// sibling should precede; a node's own text (tHoldsOwnText) holds its
// inline elements in no order.
bool ErrCheck_BrokenOrder(tcNode* node, void* list);
// list: std::vector<SRequiredAttribute>.
bool ErrCheck_MissingRequired(tcNode* node, void* list);
// list: std::vector<tcNode*>. A definition whose element declares
// attribute 1 and whose definition text is missing or empty.
bool ErrCheck_EmptyDefinition(tcNode* node, void* list);
// list: std::vector<tcNode*>. An entry with nothing in it.
bool ErrCheck_EmptyEntry(tcNode* node, void* list);

// The definition text: attribute 1, else the node's own text.
std::wstring tDefinitionText(const tcNode* node);

// Whether the structure definition declares an entity of exactly that name.
bool tIsEntityDefined(const tcDTD* dtd, const std::wstring& name);
// The names of the entity references ("&name;") of a text, in order.
std::vector<std::wstring> tEntityReferences(const std::wstring& text);
// Appends, for every entry of the section, each text node once per
// undefined reference in its text and each node once per undefined
// reference in its attributes' display texts.
void tFindUndefinedEntities(tcLanguage* section, std::vector<tcNode*>& out);
// Appends each node once per reference-target attribute whose text names
// no entry of the section by a headword the user at work may see
// (tFoundByHeadwordShownToUser); a field he may not see is not looked
// into. Nothing without a reference-target type.
void tFindInvalidInlineRefs(tcLanguage* section, std::vector<tcNode*>& out);
// Whether two of the entry's translation equivalents are equal (case
// matters; empty texts count).
bool tHasDuplicateTranslations(tcDocument* doc, tcLanguage* section, tcEntry* entry);
