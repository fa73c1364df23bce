#pragma once
// The cross-reference resolver: turns references held as text (an attribute
// or an element's content) into cross-reference nodes that point at entries,
// or into plain elements carrying the parts of each reference; writes a
// report of every reference it saw.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/ToolCommon.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// A field: an element type with one of its attributes, or with none for the
// element's own content.
struct tsToolFieldRef {
  tcElement* element = nullptr;
  tcAttribute* attribute = nullptr;
  bool operator==(const tsToolFieldRef& o) const { return element == o.element && attribute == o.attribute; }
};

// Appends the fields that text names ("e/xrid;f/xrid;se1/"): "name/attr" an
// attribute (once), "name/" an element's content; other pieces and names the
// structure lacks are dropped.
void tGetFieldListFromStr(const tcDocument* doc, std::vector<tsToolFieldRef>& fields, const std::wstring& text);
// The text of a field on a node: the attribute's display text, or the XML of
// the node's children; as the user at work may see it: no text for a field
// he may not see, nor for the XML of a node that holds one.
std::wstring tToolFieldText(const tcNode* node, const tcAttribute* attribute);

// The settings of the resolver, in form order (group "/ReferenceResolver").
const std::vector<tsToolSetting>& tResolverSettings();

struct tsResolverCounts {
  int added = 0, unmatched = 0, empty = 0, skipped = 0, refSenses = 0;
};
// "Added: %d; Unmatched: %d; Empty: %d; Skipped: %d; RefSenses: %d".
std::wstring tResolverSummary(const tsResolverCounts& counts);

// One run over the whole document with the settings' values (form order),
// entries loaded already; report lines go to report when given. False when
// there is no usable source field, or the element to make has a field to
// fill that the user may not edit (nothing changed, the user told).
bool tResolveReferences(tcDocument* doc, const std::vector<std::wstring>& values, tcToolReport* report,
                        tsResolverCounts& counts);

// Tools menu: "[Experimental] Cross-reference resolver".
void Tools_CrossReferenceResolver(tcDocument* doc);
