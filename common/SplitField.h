#pragma once
// Splitting fields that hold several delimited values into one field per value.
#include <string>
#include <vector>

class tcDocument;
class tcNode;
class tcElement;
class tcAttribute;

// Walks the tree below node and splits, on every element of type element,
// the values of the listed attributes (a null entry: the element's own
// text) at the delimiters (several separated by "{|}"). Values matching the
// ignore pattern are left alone. With replaceElement and replaceAttr every
// part becomes a new replaceElement (as a child with createChild, else in
// the element's place); otherwise the first part stays and the others go
// into new siblings after the element. False when a change was due but the
// element belongs to no entry or its modification was refused, also where
// the split field or the parts' field is one the user at work may not edit
// (tFieldLockedForUser).
bool tSplitField(tcDocument* doc, tcNode* node, tcElement* element, const std::vector<tcAttribute*>& attributes,
                 const std::wstring& delimiters, const std::wstring& ignorePattern, tcElement* replaceElement,
                 tcAttribute* replaceAttr, bool skipBracketed, bool skipQuoted, bool createChild);
bool tSplitField(tcDocument* doc, tcNode* node, tcElement* element, tcAttribute* attribute,
                 const std::wstring& delimiters, const std::wstring& ignorePattern, tcElement* replaceElement,
                 tcAttribute* replaceAttr, bool skipBracketed, bool skipQuoted, bool createChild);
