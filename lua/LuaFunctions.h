#pragma once
// Global script functions that take a step more than one core call:
// entity expansion with a structure's entities, GUIDs made from text, and
// the calls that change a node of a shared document (the entry is checked
// out first, as for the node classes' methods).
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "lua/LuaRuntime.h"

class tcDTD;
class tcDocument;

// Numeric references, the XML entities and the structure's entities (none
// when dtd is null).
std::wstring tlExpandEntities(const tcDTD* dtd, const std::wstring& text);
// The XML entities, numeric references and the document's entities.
std::wstring tlUnescapeXMLCharacters(const tcDocument* doc, const std::wstring& text);
// The GUID the text spells (the null GUID when it spells none).
tGUID tlGUIDFromText(const std::wstring& text);
// The calls whose work or output their arguments' check does not bound: in
// a document script's run each counts what it will cost before it starts
// (tlChargeWork: its steps against the instruction limit, the memory its
// result and tables take against the memory limit) and looks at the
// limits as it goes, refusing or stopping with the script's error.
//
// text with every find (or the first, all false) replaced by repl; the
// replacements made in *count where given.
std::wstring tlReplaced(lua_State* L, std::wstring text, const std::wstring& find, const std::wstring& repl,
                        bool all = true, size_t* count = nullptr);
// The same on text itself; the number of replacements.
int tlReplacedCount(lua_State* L, std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all);
// The distances of common/TextUtils.h: len(a) * len(b) steps.
unsigned tlLevenshteinDistance(lua_State* L, const std::wstring& a, const std::wstring& b, unsigned deleteCost,
                               unsigned insertCost, unsigned substituteCost);
unsigned tlLevenshteinDistance(lua_State* L, const std::wstring& a, const std::wstring& b, unsigned deleteCost,
                               unsigned insertCost, unsigned substituteCost, unsigned transposeCost);
// tExpandTilde (common/DocumentHelpers.h): every "~" the node's headword.
std::wstring tlExpandTilde(lua_State* L, tcDocument* doc, const std::wstring& text, const tcNode* node, bool flag);
// tRegReplaceW (fendcore/base/Regex.h), its output counted as it grows.
std::wstring tlRegReplace(lua_State* L, const std::wstring& text, const std::wstring& pattern,
                          const std::wstring& replacement, bool caseSensitive);

class tcElement;
class tcAttribute;
class tcAttrList;
class tcNode;
struct tsStyleValues;

// Structure lookups and edits by the arguments scripts pass.
tcAttrList* tlEnsureList(tcDTD* dtd, const std::wstring& name);
tcAttribute* tlAddElementListAttribute(tcDocument* doc, tcElement* e, const std::wstring& name,
                                       const std::wstring& list, int type, int defType, const std::wstring& def,
                                       uint32_t id, int flags);
tcAttribute* tlCreateAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int defType, int type);
// Whether tlEnsureElement would change the structure: the type is missing,
// or would take text it does not, or parent lacks the child relation.
bool tlEnsureElementChanges(const tcDocument* doc, const std::wstring& name, const tcElement* parent, bool allowText);
tcElement* tlEnsureElement(tcDocument* doc, const std::wstring& name, tcElement* parent, bool allowText,
                           int constraint);
tcAttribute* tlFindAttributeByName(const tcDTD* dtd, const std::wstring& element, const std::wstring& attribute);
// The element's attribute with that ID; of that type unless type is negative.
tcAttribute* tlCheckAttribute(const tcElement* e, uint32_t id, int type);
void tlDeleteAttributeByID(tcDocument* doc, uint32_t elementID, uint32_t attributeID);
void tlDeleteElementByID(lua_State* L, tcDocument* doc, uint32_t elementID);
bool tlChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int type, const std::wstring& list);
// Style values from the script's arguments: font, size, five switches
// (bold, italic, underline, superscript, subscript) and nine texts (before
// and after I and O, text and background colour, before and after G,
// between).
tsStyleValues tlStyleValues(const std::wstring& font, float size, int b, int i, int u, int sup, int sub,
                            const std::wstring& t1, const std::wstring& t2, const std::wstring& t3,
                            const std::wstring& t4, const std::wstring& t5, const std::wstring& t6,
                            const std::wstring& t7, const std::wstring& t8, const std::wstring& t9);

#include <wx/datetime.h>
// The change time of the node's entry (invalid when it has none).
wxDateTime tlChangedTimestamp(const tcNode* node);
class tcStyle;
// The attribute's style in every style set of the document, copied from style.
void tlAddStyleAttributeCopy(tcDocument* doc, const tcElement* e, const tcAttribute* a, const tcStyle& style);
// Seconds since 1970 of a date-time (0 when invalid) and back (invalid for 0).
int64_t tlSeconds(const wxDateTime& t);
wxDateTime tlDateTime(int64_t seconds);
class tcDictionary;
class tcLanguage;
// The calls below have every entry they change checked out first.
bool tlCombineHomonyms(lua_State* L, tcLanguage* section, tcDocument* doc);
// Before tSplitField below node (in a document's tree): each field split
// (attributes of element) and the field the parts go to (replaceAttr of
// replaceElement) must be one the user at work may edit
// (tlRequireFieldRightOf); tSplitField itself leaves them alone otherwise.
void tlRequireSplitRight(lua_State* L, const tcNode* node, const tcElement* element,
                         const std::vector<tcAttribute*>& attributes, const tcElement* replaceElement,
                         const tcAttribute* replaceAttr);
void tlRequireSplitRight(lua_State* L, const tcNode* node, const tcElement* element, const tcAttribute* attribute,
                         const tcElement* replaceElement, const tcAttribute* replaceAttr);
// tCloneAttribute as the user at work may: the target field one he may edit
// (tlRequireFieldRight), the entry asked for; a source field he may not see
// raises "'tCloneAttribute' refused: your user account may not see the
// field it copies", as its value would reach a field he sees.
void tlCloneAttribute(lua_State* L, const tcNode* from, const tcAttribute* fromAttr, tcNode* to,
                      const tcAttribute* toAttr, bool overwrite);
// tPullRug and tPullRugAllOfElementType from a script, by the rule of the
// tree's "Delete node only (pull rug)": in the document's tree only a node
// inside an entry goes (its children taking its place), never an entry, a
// section or the root, nor every node of an entry's, a section's or the
// root's type ("'tPullRug' refused: only a node inside an entry goes,
// ..."); a node holding a field of its own the user at work may not see or
// edit raises the field's refusal, and each node's entry is asked for as a
// change, all before anything goes. A tree the script holds apart is its
// own to reshape.
void tlPullRug(lua_State* L, tcNode* node);
// tPruneEmptyNodeBranches from a script: every node of the document's tree
// it would remove is judged first, as its own removal would be (a node
// inside an entry as a change of the entry, its fields the user's to edit;
// an entry as a deletion; a section or the root, the document's record,
// with the right to edit the structure and styles), and one refusal
// removes nothing.
void tlPruneEmptyNodeBranches(lua_State* L, tcDocument* doc, tcNode* node);
void tlPullRugAllOfElementType(lua_State* L, tcDocument* doc, tcNode* node, const tcElement* element);
void tlFixAutoNumbering(lua_State* L, tcDictionary* dictionary);
