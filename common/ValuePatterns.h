#pragma once
// Values and structural patterns collected from a document: attribute and
// child-sequence pattern counts, translation equivalents, and fan-outs
// (other entries of the section sharing an equivalent or fan-out value).
#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcIO;
class tcNode;
class tcEntry;
class tcLanguage;
class tcElement;
class tcAttribute;

typedef std::map<std::vector<const tcAttribute*>, int> tAttrPatternCounts;
// Element types of the children in order; null for a text or CDATA child.
typedef std::map<std::vector<const tcElement*>, int> tChildPatternCounts;

// Display values of the attribute on every descendant of the type, in
// document order, empty ones included.
void GetAttrValues(const tcNode* node, const tcElement* element, const tcAttribute* attribute,
                   std::vector<std::wstring>& out);
// Counts, for every descendant of the type, the filled attributes (in definition order).
void GetAttrPatternCounts(tcDocument* doc, const tcNode* node, const tcElement* element, tAttrPatternCounts& counts);
// Counts, for every descendant of the type, its children's types with runs
// of equal neighbours collapsed; text children only with includeText.
void GetChildPatternCounts(tcDocument* doc, const tcNode* node, const tcElement* element, tChildPatternCounts& counts,
                           bool includeText);
// The same for given instances of the element type.
void GetAttrPatternCountsOf(const std::vector<tcNode*>& instances, const tcElement* element, tAttrPatternCounts& counts);
void GetChildPatternCountsOf(const std::vector<tcNode*>& instances, tChildPatternCounts& counts, bool includeText);
// Appends the node's translation equivalents by the section's fields, of
// the fields the user at work may see (tFieldHiddenFromUser): what a list,
// a page or a script is given of them tells nothing of a hidden one.
void FindAllTEs(tcDocument* doc, const tcLanguage* section, const tcNode* node, std::vector<std::wstring>& out);
// Appends (once each) the other entries of the node's section that share a
// fan-out value (termbase: the fan-out fields; else: the translation
// equivalents), by the fields the user at work may see alone: an entry is
// never found by a value hidden from him. False when an entry could not be loaded or the termbase has
// no fan-out fields.
bool FindFanouts(tcDocument* doc, tcIO* io, tcNode* node, std::vector<tcEntry*>& out);
